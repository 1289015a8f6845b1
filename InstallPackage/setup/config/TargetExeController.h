#pragma once
// Finding the platform's running programs by executable name, reading their image paths, ending
// them, and stopping the agent and the web server before an installation.
#include <windows.h>

#include <string>

namespace SetUp {

class CTargetExeController {
public:
    explicit CTargetExeController(std::string installRoot);

    // Names are compared as Windows compares file names: without regard to case.
    bool GetProcessidFromName(std::string name);
    DWORD FindProcessId(const wchar_t* name);
    bool GetProcessImagePath(std::string name, wchar_t path[MAX_PATH]);
    bool GetImagePathById(DWORD processId, wchar_t* path);
    // Ends the first process of that name; with brandPrefix the brand name goes before the name.
    bool TerminateProcessByName(std::string name, bool brandPrefix);
    bool StopServerProcesses();

private:
    std::string m_installRoot;
};

} // namespace SetUp
