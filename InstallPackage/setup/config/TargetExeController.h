#pragma once
// Finding the platform's running programs by executable name, reading their image paths, ending
// the ones that are this product's (ProcessImages.h), and stopping the agent and the web server
// before an installation.
#include <windows.h>

#include <functional>
#include <string>
#include <vector>

#include "ProcessImages.h"

namespace SetUp {

// A terminated process is gone once the system has closed its handles and files: milliseconds, a
// few seconds on a loaded machine. One still there after this long is reported, not waited for.
constexpr unsigned long kProcessEndTimeoutMs = 15000;

// One running process as a look at the system's processes saw it: its id and its image's file name.
struct ProcessEntry {
    DWORD id = 0;
    std::wstring exeFile;
};
// The running processes (one snapshot of the system's list); false when they cannot be listed.
bool ListProcesses(std::vector<ProcessEntry>& processes);
// The full path of a running process's program (long names); empty when the process cannot be asked.
std::wstring ProcessImagePath(DWORD processId);

// The ids of the running processes whose image the selection selects, this program excepted. The
// selection's paths and each image are compared in their long form, so a short (8.3) name of the
// same file matches.
std::vector<DWORD> FindProcesses(const ProcessImage& which);
// The same among the processes of a list the caller gives (ListProcesses, now or a moment before), asked
// for only when a program of the selection can run at all (its folder is there); a null list: none can
// be listed. Only those of the selection's file name are asked for their image; one that has ended since
// the list was taken is not found.
std::vector<DWORD> FindProcesses(const ProcessImage& which,
                                 const std::function<const std::vector<ProcessEntry>*()>& processes);
// Ends the processes and waits until each is gone, at most timeoutMs in all. True when each ended
// (one that had already ended counts); a process that cannot be opened is left and counts as not
// ended.
bool EndProcessIds(const std::vector<DWORD>& ids, unsigned long timeoutMs);
// Ends every selected process and waits for each (EndProcessIds). True when none is left running.
bool EndProcesses(const ProcessImage& which, unsigned long timeoutMs = kProcessEndTimeoutMs);

class CTargetExeController {
public:
    explicit CTargetExeController(std::string installRoot);

    // Names are compared as Windows compares file names: without regard to case.
    bool GetProcessidFromName(std::string name);
    DWORD FindProcessId(const wchar_t* name);
    bool GetProcessImagePath(std::string name, wchar_t path[MAX_PATH]);
    bool GetImagePathById(DWORD processId, wchar_t* path);
    // Ends the first process of that name whose image lies inside the install root given to the
    // constructor (a program of the name elsewhere is another product's) and waits until it has ended
    // (kProcessEndTimeoutMs); true when it has. With brandPrefix the brand name goes before the name.
    // Without an install root nothing is ours and nothing is ended.
    bool TerminateProcessByName(std::string name, bool brandPrefix);
    // The agent and the web server of this installation (their services' programs inside the install
    // root); another installation's keep running.
    bool StopServerProcesses();

private:
    std::string m_installRoot;
};

} // namespace SetUp
