#pragma once
// Starting a program directly, without the command interpreter.
#include <string>

namespace Base {
namespace PublicFunc {

// Runs "<program>" <parameters> (the path quoted, the parameters as given) with the installer's
// environment and current folder and waits for it up to timeoutMs (0xFFFFFFFF: no limit). The
// program is left running when the time-out passes. True when it was started.
bool WaitForExec(const std::string& program, const std::string& parameters, unsigned long timeoutMs);

} // namespace PublicFunc
} // namespace Base
