/*
 * Gives the process tests what they look at and act on: the run's log, running processes, captured
 * program output, small files and a service registered for one test. Before the first test a
 * global environment points the logger at a folder for this run and starts its thread, and the log
 * functions then read the file that thread writes. Because writing is asynchronous, LogHas polls
 * and LogCount first waits for a marker of its own, while LastLogLineWith reads just what is
 * there. TestService registers the service program in its constructor and removes it in its
 * destructor, so its lifetime bounds the registration.
 */
#include "ProcessTestSupport.h"

#include <gtest/gtest.h>
#include <tlhelp32.h>

#include <ctime>
#include <fstream>
#include <thread>
#include <vector>

#include "FileUtils.h"
#include "Log.h"
#include "StringUtils.h"

namespace ProcessTests {

namespace {
std::string g_logDir;

// The run's log goes to a folder of its own, written by the logger's thread as in the installer.
class LogEnvironment : public ::testing::Environment {
public:
    void SetUp() override
    {
        char temp[MAX_PATH + 1] = {};
        GetTempPathA(MAX_PATH, temp);
        // GetTempPathA ends its result with a backslash, so the name is appended directly. The
        // process id keeps test programs that run at the same time out of each other's folder.
        g_logDir = std::string(temp) + "process_tests_log_" + std::to_string(GetCurrentProcessId());
        // The folder has to be set before the thread starts, or the first lines could go
        // elsewhere.
        Base::CLog::GetInstance()->SetLogDir(g_logDir);
        std::thread([] { Base::CLog::GetInstance()->Run(); }).detach();
    }
};
// Initialising this global registers the environment before RUN_ALL_TESTS can start. GoogleTest
// owns the object and deletes it, so nothing here may.
const auto* const g_logEnvironment = ::testing::AddGlobalTestEnvironment(new LogEnvironment);

std::string LogPath()
{
    const std::time_t now = std::time(nullptr);
    const std::tm* tm = std::localtime(&now);
    // tm_year counts from 1900 and tm_mon from 0: the values 126 and 2 become year 2026 and month
    // 3.
    return Base::CLog::GetInstance()->LogFilePath(tm->tm_year + 1900, tm->tm_mon + 1, tm->tm_mday);
}

// Counts lines, not occurrences: a line that holds the text twice adds one. The file is opened
// afresh on each call to see what was written since, and a log that does not exist yet counts as
// 0.
int CountIn(const std::string& text)
{
    std::ifstream log(LogPath(), std::ios::binary);
    std::string line;
    int count = 0;
    while (std::getline(log, line))
        if (line.find(text) != std::string::npos)
            ++count;
    return count;
}
} // namespace

std::string ProgramDir()
{
    char path[MAX_PATH + 1] = {};
    GetModuleFileNameA(nullptr, path, MAX_PATH);
    std::string dir = path;
    // The + 1 keeps the backslash: in C:\t\tests.exe the last one is at index 4, so five
    // characters remain, C:\t\, and a file name can follow directly.
    return dir.substr(0, dir.find_last_of('\\') + 1);
}

std::string HelperPath()
{
    return ProgramDir() + "process_helper.exe";
}
std::string ServicePath()
{
    return ProgramDir() + "process_service.exe";
}

bool LogHas(const std::string& text)
{
    // The logger offers no notification of a written line: look again for a short while.
    for (int attempt = 0; attempt < 250; ++attempt) {
        if (CountIn(text) > 0)
            return true;
        Sleep(20);
    }
    return false;
}

int LogCount(const std::string& text)
{
    // A marker logged now is written after everything logged before it.
    static int markers = 0;
    // The closing full stop matters because the search is for a substring: without it, "log marker
    // 1" would also be found in the line of marker 10.
    const std::string marker = "log marker " + std::to_string(++markers) + ".";
    LOG("%s", marker.c_str());
    LogHas(marker);
    return CountIn(text);
}

std::string LastLogLineWith(const std::string& text)
{
    std::ifstream log(LogPath(), std::ios::binary);
    std::string line, last;
    while (std::getline(log, line))
        if (line.find(text) != std::string::npos)
            last = line;
    return last;
}

int CountProcesses(const wchar_t* exeName)
{
    HANDLE snapshot = CreateToolhelp32Snapshot(TH32CS_SNAPPROCESS, 0);
    if (snapshot == INVALID_HANDLE_VALUE)
        return 0;
    PROCESSENTRY32W entry = {};
    // Process32FirstW fails unless the size is filled in first.
    entry.dwSize = sizeof(entry);
    int count = 0;
    // Names are compared without regard to case, and szExeFile holds the file name without its
    // folder, so exeName must have no path.
    for (BOOL more = Process32FirstW(snapshot, &entry); more; more = Process32NextW(snapshot, &entry))
        if (lstrcmpiW(entry.szExeFile, exeName) == 0)
            ++count;
    CloseHandle(snapshot);
    return count;
}

bool IsProcessRunning(const wchar_t* exeName)
{
    return CountProcesses(exeName) > 0;
}

Captured RunAndCapture(const std::string& commandLine, const wchar_t* environment)
{
    Captured result;
    // TRUE makes both pipe ends inheritable, which the child needs for its output handle.
    SECURITY_ATTRIBUTES inherit = {sizeof(inherit), nullptr, TRUE};
    HANDLE readEnd = nullptr, writeEnd = nullptr;
    if (!CreatePipe(&readEnd, &writeEnd, &inherit, 0))
        return result;
    // The child gets the write end only; the read end stays with this process.
    SetHandleInformation(readEnd, HANDLE_FLAG_INHERIT, 0);
    STARTUPINFOW startup = {};
    startup.cb = sizeof(startup);
    startup.dwFlags = STARTF_USESTDHANDLES;
    startup.hStdOutput = writeEnd;
    startup.hStdError = writeEnd;
    startup.hStdInput = GetStdHandle(STD_INPUT_HANDLE);
    std::wstring line = Base::StringToWString(commandLine);
    // CreateProcessW may change the command line in place, so it gets a writable copy. The range
    // leaves out the terminator, which is added below.
    std::vector<wchar_t> buffer(line.begin(), line.end());
    buffer.push_back(L'\0');
    PROCESS_INFORMATION process = {};
    // Handle inheritance must be on for the redirected handles to reach the child. The flag tells
    // Windows that the environment block holds wide characters.
    result.started =
        CreateProcessW(nullptr, buffer.data(), nullptr, nullptr, TRUE, environment ? CREATE_UNICODE_ENVIRONMENT : 0,
                       const_cast<wchar_t*>(environment), nullptr, &startup, &process) != 0;
    // While this process held its own copy of the write end, ReadFile would never see the end of
    // the pipe and the loop below would hang.
    CloseHandle(writeEnd);
    if (result.started) {
        char chunk[512];
        DWORD read = 0;
        // The pipe is drained before the wait: a child that fills it would block on its next write
        // and never end.
        while (ReadFile(readEnd, chunk, sizeof(chunk), &read, nullptr) && read > 0)
            result.output.append(chunk, read);
        WaitForSingleObject(process.hProcess, INFINITE);
        GetExitCodeProcess(process.hProcess, &result.exitCode);
        CloseHandle(process.hProcess);
        CloseHandle(process.hThread);
    }
    CloseHandle(readEnd);
    return result;
}

// Through the wide file functions: the C runtime of Wine converts narrow file names with the code
// page of its "C" locale, not with the ANSI code page as Windows does.
std::string ReadAll(const std::string& path)
{
    std::string text;
    // Sharing for writing lets a file be read that another program still has open for writing. A
    // file that cannot be opened gives the same empty text as an empty file.
    HANDLE file = CreateFileW(Base::StringToWString(path).c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE,
                              nullptr, OPEN_EXISTING, 0, nullptr);
    if (file == INVALID_HANDLE_VALUE)
        return text;
    char chunk[4096];
    DWORD read = 0;
    while (ReadFile(file, chunk, sizeof(chunk), &read, nullptr) && read > 0)
        text.append(chunk, read);
    CloseHandle(file);
    return text;
}

void WriteAll(const std::string& path, const std::string& text)
{
    HANDLE file =
        CreateFileW(Base::StringToWString(path).c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr);
    if (file == INVALID_HANDLE_VALUE)
        return;
    DWORD written = 0;
    WriteFile(file, text.data(), static_cast<DWORD>(text.size()), &written, nullptr);
    CloseHandle(file);
}

std::string NonAsciiName()
{
    for (const wchar_t* wide : {L"\u4e2d\u6587 \u4e85\u4e5b", L"d\u00e9j\u00e0 vu"}) {
        const std::string narrow = Base::WStringToString(wide);
        // A character the code page cannot hold is lost on the way to narrow text, so only a name
        // that comes back unchanged is used.
        if (Base::StringToWString(narrow) == wide)
            return narrow;
    }
    return "deja vu";
}

bool CopyHelperAs(const std::string& target)
{
    // FALSE lets the copy replace an existing target.
    return CopyFileW(Base::StringToWString(HelperPath()).c_str(), Base::StringToWString(target).c_str(), FALSE) != 0;
}

// Registers the tests' own service program under a name, on demand, with a start delay.
TestService::TestService(const std::string& name, unsigned startDelayMs, const std::string& program) : m_name(name)
{
    SC_HANDLE manager = OpenSCManagerW(nullptr, nullptr, SC_MANAGER_ALL_ACCESS);
    if (!manager)
        return;
    // A service of this name left by an interrupted run would make CreateServiceW fail.
    Remove(manager);
    const std::string image = program.empty() ? ServicePath() : program;
    if (!program.empty())
        CopyFileW(Base::StringToWString(ServicePath()).c_str(), Base::StringToWString(program).c_str(), FALSE);
    // The quotes keep a path with blanks in one piece. The number after them reaches the service
    // program as argv[1], its start delay in milliseconds.
    const std::wstring binary = L"\"" + Base::StringToWString(image) + L"\" " + std::to_wstring(startDelayMs);
    SC_HANDLE service =
        CreateServiceW(manager, Base::StringToWString(name).c_str(), Base::StringToWString(name).c_str(),
                       SERVICE_ALL_ACCESS, SERVICE_WIN32_OWN_PROCESS, SERVICE_DEMAND_START, SERVICE_ERROR_NORMAL,
                       binary.c_str(), nullptr, nullptr, nullptr, nullptr, nullptr);
    m_created = service != nullptr;
    if (service)
        CloseServiceHandle(service);
    CloseServiceHandle(manager);
}

TestService::~TestService()
{
    SC_HANDLE manager = OpenSCManagerW(nullptr, nullptr, SC_MANAGER_ALL_ACCESS);
    if (manager) {
        Remove(manager);
        CloseServiceHandle(manager);
    }
}

DWORD TestService::StartType() const
{
    DWORD type = 0;
    SC_HANDLE manager = OpenSCManagerW(nullptr, nullptr, SC_MANAGER_CONNECT);
    SC_HANDLE service = OpenServiceW(manager, Base::StringToWString(m_name).c_str(), SERVICE_QUERY_CONFIG);
    DWORD needed = 0;
    // This first call has no buffer and is expected to fail; it only reports the size, which
    // covers the structure and the strings stored behind it.
    QueryServiceConfigW(service, nullptr, 0, &needed);
    std::string buffer(needed, '\0');
    auto* config = reinterpret_cast<QUERY_SERVICE_CONFIGW*>(&buffer[0]);
    if (needed && QueryServiceConfigW(service, config, needed, &needed))
        type = config->dwStartType;
    CloseServiceHandle(service);
    CloseServiceHandle(manager);
    return type;
}

// Stops the service when it runs and deletes it.
void TestService::Remove(SC_HANDLE manager)
{
    SC_HANDLE service = OpenServiceW(manager, Base::StringToWString(m_name).c_str(), SERVICE_ALL_ACCESS);
    if (!service)
        return;
    SERVICE_STATUS status = {};
    // The result is ignored because a service that is not running refuses the request.
    // DeleteService only marks the service; Windows drops it once it has stopped and its last
    // handle is closed, hence the close that follows.
    ControlService(service, SERVICE_CONTROL_STOP, &status);
    DeleteService(service);
    CloseServiceHandle(service);
}

} // namespace ProcessTests
