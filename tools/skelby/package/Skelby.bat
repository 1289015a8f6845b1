@echo off
Skelby.exe %1