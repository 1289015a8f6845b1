/*
 * Starts a program directly, without a command interpreter, waits for it up to a time limit and
 * logs how it ended. The result tells only whether the program was started: a non-zero exit code
 * or a wait that ran out still returns true.
 */
#include "PublicFunc.h"

#include <windows.h>

#include <vector>

#include "Log.h"

namespace Base {
namespace PublicFunc {

bool WaitForExec(const std::string& program, const std::string& parameters, unsigned long timeoutMs)
{
    // A double quote in the path would end the quoted path early and turn the rest into arguments.
    if (program.find('"') != std::string::npos) {
        LOG("refused to start '%s': a double quote cannot stand in a program path", program.c_str());
        return false;
    }
    const std::string commandLine = "\"" + program + "\" " + parameters;
    // CreateProcessA takes a writable, zero-terminated command line, hence the copy.
    std::vector<char> buffer(commandLine.begin(), commandLine.end());
    buffer.push_back('\0');

    STARTUPINFOA startup = {};
    startup.cb = sizeof(startup);
    PROCESS_INFORMATION process = {};
    if (!CreateProcessA(nullptr, buffer.data(), nullptr, nullptr, TRUE, 0, nullptr, nullptr, &startup, &process)) {
        LOG("CreateProcess %s failed: %d\n", program.c_str(), static_cast<int>(GetLastError()));
        return false;
    }
    if (WaitForSingleObject(process.hProcess, timeoutMs) == WAIT_OBJECT_0) {
        DWORD code = 0;
        GetExitCodeProcess(process.hProcess, &code);
        LOG("%s exit code %lu", program.c_str(), static_cast<unsigned long>(code));
    } else {
        LOG("%s still runs after %lu ms", program.c_str(), timeoutMs);
    }
    // Closing the handles does not end the program: one that outlasted the wait runs on.
    CloseHandle(process.hThread);
    CloseHandle(process.hProcess);
    return true;
}

} // namespace PublicFunc
} // namespace Base
