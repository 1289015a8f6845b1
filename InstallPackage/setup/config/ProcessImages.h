#pragma once
// Which running programs are this product's. A program is ended because the file its process runs
// (its image) is ours: a given file of a component's folder, or, where only a program's name is
// known, a program of that name inside a folder of ours. A name alone never selects a process: the
// servers share names ("CrashServerDamon.exe" lies in every server's folder) and other products use
// the same names. OS-free; the processes are looked up in TargetExeController.h.
#include <string>

namespace SetUp {

// Paths compared as Windows compares file names: without regard to case, '/' and '\' alike, a
// trailing separator and a "\\?\" prefix ignored. Short (8.3) names are the file system's to
// resolve: the look-up turns both sides into long names before it compares them.
std::wstring ComparablePath(const std::wstring& path);
bool SamePath(const std::wstring& a, const std::wstring& b);
// Whether the path lies inside the folder, at any depth ("C:\P\Brand2\a.exe" is not inside "C:\P\Brand").
bool PathInFolder(const std::wstring& path, const std::wstring& folder);

// The processes a step ends: those whose image is one file, or those of an exe name whose image
// lies inside a folder. Both paths are full paths in the ANSI code page, as the steps build them.
struct ProcessImage {
    std::string file;    // the image; empty when selected by name
    std::string exeName; // with a folder: the exe name
    std::string folder;

    static ProcessImage File(const std::string& path);
    static ProcessImage NamedIn(const std::string& exeName, const std::string& folder);

    // "C:\R\VRX Servers\ADS\ADS.exe", or "SYS.exe" below "C:\R\VRX Servers\SYS", both quoted.
    std::string Describe() const;
    // The exe name a process snapshot lists (the file name of the image).
    std::string ExeName() const;
    // Whether a process whose image is that full path is selected. An empty selection (no file, no
    // folder) selects nothing.
    bool Selects(const std::wstring& imagePath) const;
};

} // namespace SetUp
