#include "TargetExeController.h"

#include <tlhelp32.h>
#include <psapi.h>

#include <cstdio>
#include <utility>

#include "base/CommandLine.h"
#include "base/Log.h"
#include "base/ServerManager.h"
#include "base/StringUtils.h"
#include "config/ConfigXmlHandler.h"
#include "config/Catalogue.h"
#include "config/Codes.h"

namespace SetUp {

namespace {
bool SameExecutableName(const wchar_t* a, const wchar_t* b)
{
    return CompareStringOrdinal(a, -1, b, -1, TRUE) == CSTR_EQUAL;
}

// The id of the first process whose executable has that name; 0 when there is none.
DWORD FirstProcessNamed(const wchar_t* name)
{
    HANDLE snapshot = CreateToolhelp32Snapshot(TH32CS_SNAPPROCESS, 0);
    if (snapshot == INVALID_HANDLE_VALUE)
        return 0;
    PROCESSENTRY32W entry = {};
    entry.dwSize = sizeof(entry);
    DWORD id = 0;
    for (BOOL more = Process32FirstW(snapshot, &entry); more; more = Process32NextW(snapshot, &entry)) {
        if (SameExecutableName(entry.szExeFile, name)) {
            id = entry.th32ProcessID;
            break;
        }
    }
    CloseHandle(snapshot);
    return id;
}

// The path in the form Windows keeps for the file (long names), or as it is when the file system
// does not know it.
std::wstring LongPath(const std::wstring& path)
{
    std::wstring buffer(MAX_PATH * 2, L'\0');
    DWORD length = GetLongPathNameW(path.c_str(), &buffer[0], static_cast<DWORD>(buffer.size()));
    if (length >= buffer.size()) {
        buffer.assign(length + 1, L'\0');
        length = GetLongPathNameW(path.c_str(), &buffer[0], static_cast<DWORD>(buffer.size()));
    }
    if (length == 0 || length >= buffer.size())
        return path;
    buffer.resize(length);
    return buffer;
}

std::string LongPathA(const std::string& path)
{
    return path.empty() ? path : Base::WStringToString(LongPath(Base::StringToWString(path)));
}

// The full Win32 path of the process's image; empty when the process cannot be asked.
std::wstring ImageOf(DWORD processId)
{
    HANDLE process = OpenProcess(PROCESS_QUERY_LIMITED_INFORMATION, FALSE, processId);
    if (!process)
        return std::wstring();
    wchar_t path[MAX_PATH * 2] = {};
    DWORD length = MAX_PATH * 2;
    const bool read = QueryFullProcessImageNameW(process, 0, path, &length) != 0;
    CloseHandle(process);
    return read ? LongPath(std::wstring(path, length)) : std::wstring();
}
} // namespace

std::wstring ProcessImagePath(DWORD processId)
{
    return ImageOf(processId);
}

bool ListProcesses(std::vector<ProcessEntry>& processes)
{
    processes.clear();
    HANDLE snapshot = CreateToolhelp32Snapshot(TH32CS_SNAPPROCESS, 0);
    if (snapshot == INVALID_HANDLE_VALUE)
        return false;
    PROCESSENTRY32W entry = {};
    entry.dwSize = sizeof(entry);
    for (BOOL more = Process32FirstW(snapshot, &entry); more; more = Process32NextW(snapshot, &entry))
        processes.push_back({entry.th32ProcessID, entry.szExeFile});
    CloseHandle(snapshot);
    return true;
}

namespace {
// The selection in the long form of its paths, and whether a program of it can run at all: none runs
// from a folder that is not there (a first installation's folders). That is the folder named, or the
// folder of the file named.
bool LongSelection(const ProcessImage& which, ProcessImage& wanted)
{
    wanted = which;
    wanted.file = LongPathA(which.file);
    wanted.folder = LongPathA(which.folder);
    const std::string::size_type fileSlash = wanted.file.find_last_of("\\/");
    const std::string home = !wanted.file.empty()
                                 ? (fileSlash == std::string::npos ? std::string() : wanted.file.substr(0, fileSlash))
                                 : wanted.folder;
    return home.empty() || GetFileAttributesW(Base::StringToWString(home).c_str()) != INVALID_FILE_ATTRIBUTES;
}

std::vector<DWORD> SelectProcesses(const ProcessImage& wanted, const std::vector<ProcessEntry>& processes)
{
    std::vector<DWORD> found;
    const std::wstring name = Base::StringToWString(wanted.ExeName());
    const std::wstring::size_type slash = name.find_last_of(L"\\/");
    const std::wstring fileName = slash == std::wstring::npos ? name : name.substr(slash + 1);
    if (fileName.empty())
        return found;
    for (const ProcessEntry& process : processes) {
        // The list's name is the image's file name; only those of the name are asked for their image.
        if (process.id == GetCurrentProcessId() || !SameExecutableName(process.exeFile.c_str(), fileName.c_str()))
            continue;
        const std::wstring image = ImageOf(process.id);
        if (!image.empty() && wanted.Selects(image))
            found.push_back(process.id);
    }
    return found;
}
} // namespace

std::vector<DWORD> FindProcesses(const ProcessImage& which)
{
    std::vector<ProcessEntry> processes;
    return FindProcesses(which, [&processes] { return ListProcesses(processes) ? &processes : nullptr; });
}

std::vector<DWORD> FindProcesses(const ProcessImage& which,
                                 const std::function<const std::vector<ProcessEntry>*()>& processes)
{
    ProcessImage wanted;
    if (!LongSelection(which, wanted))
        return {};
    const std::vector<ProcessEntry>* listed = processes();
    return listed ? SelectProcesses(wanted, *listed) : std::vector<DWORD>();
}

bool EndProcessIds(const std::vector<DWORD>& ids, unsigned long timeoutMs)
{
    std::vector<HANDLE> ending;
    bool all = true;
    for (DWORD id : ids) {
        HANDLE process = OpenProcess(PROCESS_TERMINATE | SYNCHRONIZE, FALSE, id);
        if (!process) {
            // Already gone between the look-up and now, or not ours to end.
            const bool gone = GetLastError() == ERROR_INVALID_PARAMETER;
            if (!gone)
                LOG("process %lu cannot be opened to end it: %lu", static_cast<unsigned long>(id),
                    static_cast<unsigned long>(GetLastError()));
            all = all && gone;
            continue;
        }
        TerminateProcess(process, 0);
        ending.push_back(process);
    }
    // The termination is asynchronous: each process is gone once its handle is signalled.
    const ULONGLONG deadline = GetTickCount64() + timeoutMs;
    for (HANDLE process : ending) {
        const ULONGLONG now = GetTickCount64();
        const DWORD left = now < deadline ? static_cast<DWORD>(deadline - now) : 0;
        if (WaitForSingleObject(process, left) != WAIT_OBJECT_0) {
            LOG("process %lu did not end within %lu ms", static_cast<unsigned long>(GetProcessId(process)), timeoutMs);
            all = false;
        }
        CloseHandle(process);
    }
    return all;
}

bool EndProcesses(const ProcessImage& which, unsigned long timeoutMs)
{
    const std::vector<DWORD> ids = FindProcesses(which);
    if (ids.empty())
        return true;
    LOG("ending %d process(es) of %s", static_cast<int>(ids.size()), which.Describe().c_str());
    return EndProcessIds(ids, timeoutMs);
}

CTargetExeController::CTargetExeController(std::string installRoot) : m_installRoot(std::move(installRoot))
{}

bool CTargetExeController::GetProcessidFromName(std::string name)
{
    if (name.empty())
        return false;
    LOG("%s", name.c_str());
    const DWORD id = FirstProcessNamed(Base::StringToWString(name).c_str());
    if (id == 0)
        return false;
    LOG("%s process id is %d", name.c_str(), static_cast<int>(id));
    return true;
}

DWORD CTargetExeController::FindProcessId(const wchar_t* name)
{
    if (!name || !*name)
        return 0;
    return FirstProcessNamed(name);
}

bool CTargetExeController::GetProcessImagePath(std::string name, wchar_t path[MAX_PATH])
{
    const DWORD id = FindProcessId(Base::StringToWString(name).c_str());
    if (id == 0)
        return false;
    GetImagePathById(id, path);
    return true;
}

bool CTargetExeController::GetImagePathById(DWORD processId, wchar_t* path)
{
    if (!path)
        return false;
    path[0] = L'\0';
    HANDLE process = OpenProcess(PROCESS_QUERY_INFORMATION, FALSE, processId);
    if (!process)
        return false;
    const DWORD length = K32GetProcessImageFileNameW(process, path, MAX_PATH);
    CloseHandle(process);
    if (length == 0) {
        path[0] = L'\0';
        return false;
    }
    return true;
}

bool CTargetExeController::TerminateProcessByName(std::string name, bool brandPrefix)
{
    if (brandPrefix)
        name = CConfigXmlHandler::GetInstance()->GetBrandName() + name;
    if (m_installRoot.empty())
        return false;
    const std::vector<DWORD> ours = FindProcesses(ProcessImage::NamedIn(name, m_installRoot));
    if (ours.empty())
        return false;
    // The termination is asynchronous: the call returns once the process has ended, so that the next
    // call (the callers end a restarting program call by call) finds the next one, not this one again.
    return EndProcessIds({ours.front()}, kProcessEndTimeoutMs);
}

bool CTargetExeController::StopServerProcesses()
{
    const int productType = CConfigXmlHandler::GetInstance()->GetProductType();
    if (productType == kProductFull || productType == kProductAds || productType == kProductOpenApi ||
        productType == kProductSac) {
        // This installation's agent only: another installation's keeps running.
        Base::CServerManager::GetInstance()->stopOwnService("TuvoAgent", m_installRoot);
        TerminateProcessByName("TuvoGuard.exe", false);
    }
    if (productType != kProductFull && productType != kProductOpenApi)
        return true;

    const std::string nginx =
        m_installRoot + "\\" + GetServerDir(0) + "\\" + GetComponentName(kComponentWebService) + "\\Nginx";
    // Without its program (a first installation) there is no web server to stop.
    if (GetFileAttributesW(Base::StringToWString(nginx + "\\nginx.exe").c_str()) == INVALID_FILE_ATTRIBUTES) {
        LOG("%s\\nginx.exe is not there: no web server to stop", nginx.c_str());
        Base::CServerManager::GetInstance()->stopOwnService("nginx", m_installRoot);
        return true;
    }
    Base::CCmdLine line;
    line.Text("/c cd /d ").Quoted(nginx).Text(" && nginx.exe -s stop -c ").Quoted(nginx + "\\conf\\nginx.conf");
    if (!line.IsValid()) {
        LOG("refused to run: the value '%s' cannot be passed to the command interpreter safely",
            line.Refused().c_str());
        return true;
    }
    // The web server's files are written again by the installation that follows: its program must
    // have ended first. The stop command is waited for (bounded), and the service is stopped too.
    constexpr unsigned long kNginxStopTimeoutMs = 30 * 1000;
    const Base::ChildResult result = Base::RunHiddenCmd(line.Str(), kNginxStopTimeoutMs, true);
    if (!result.started)
        LOG("cannot start the command interpreter: %lu", result.error);
    else
        Base::LogChildOutcome(result, kNginxStopTimeoutMs);
    Base::CServerManager::GetInstance()->stopOwnService("nginx", m_installRoot);
    return true;
}

} // namespace SetUp
