// Windows: the command line goes to the command interpreter, which finds curl.exe in the current
// folder or on the search path. The interpreter runs in a job object, so that a run that takes too
// long is ended together with the curl it started.
#include <windows.h>

#include "refresh.hpp"
#include "scan.hpp"

namespace skelby {
namespace {

struct Handle {
    HANDLE h = nullptr;
    Handle() = default;
    explicit Handle(HANDLE handle) : h(handle) {}
    Handle(const Handle&) = delete;
    Handle& operator=(const Handle&) = delete;
    ~Handle()
    {
        if (h)
            CloseHandle(h);
    }
};

std::wstring interpreterPath()
{
    wchar_t dir[MAX_PATH];
    const UINT n = GetSystemDirectoryW(dir, MAX_PATH);
    if (n == 0 || n >= MAX_PATH)
        return L"cmd.exe";
    return std::wstring(dir, n) + L"\\cmd.exe";
}

} // namespace

RunResult runRefresh(const std::string& port, std::chrono::milliseconds limit)
{
    RunResult result;
    const std::string command = refreshCommand(port); // ASCII only: the port is digits
    std::wstring commandLine = L"cmd.exe /c " + std::wstring(command.begin(), command.end());
    const std::wstring interpreter = interpreterPath();

    // Ended with its processes when the handle closes, whatever way this function is left.
    Handle job(CreateJobObjectW(nullptr, nullptr));
    if (job.h) {
        JOBOBJECT_EXTENDED_LIMIT_INFORMATION info{};
        info.BasicLimitInformation.LimitFlags = JOB_OBJECT_LIMIT_KILL_ON_JOB_CLOSE;
        SetInformationJobObject(job.h, JobObjectExtendedLimitInformation, &info, sizeof info);
    }

    STARTUPINFOW startup{};
    startup.cb = sizeof startup;
    PROCESS_INFORMATION process{};
    if (!CreateProcessW(interpreter.c_str(), commandLine.data(), nullptr, nullptr, TRUE, CREATE_SUSPENDED, nullptr,
                        nullptr, &startup, &process))
        return result;
    Handle processHandle(process.hProcess);
    Handle threadHandle(process.hThread);
    // Without a job (an older system that refuses nested jobs) a late run can still end the
    // interpreter, though not what it started.
    const bool inJob = job.h && AssignProcessToJobObject(job.h, process.hProcess);
    ResumeThread(process.hThread);

    const DWORD wait = WaitForSingleObject(process.hProcess, static_cast<DWORD>(limit.count()));
    if (wait != WAIT_OBJECT_0) {
        if (inJob)
            TerminateJobObject(job.h, 1);
        else
            TerminateProcess(process.hProcess, 1);
        WaitForSingleObject(process.hProcess, 5000);
        result.outcome = RunOutcome::TimedOut;
        return result;
    }
    DWORD code = 0;
    GetExitCodeProcess(process.hProcess, &code);
    result.outcome = RunOutcome::Completed;
    result.exitCode = code;
    return result;
}

} // namespace skelby
