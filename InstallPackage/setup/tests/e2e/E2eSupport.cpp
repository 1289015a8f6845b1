// The end-to-end tests' shared support (see E2eSupport.h).
#include "E2eSupport.h"

#include <tlhelp32.h>

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <cwctype>
#include <utility>

#include "RestartIds.h"
#include "UninstallIds.h"

#include "base/ServerManager.h"
#include "components/ComponentTable.h"
#include "config/Catalogue.h"
#include "config/VCRedist.h"
#include "engine/Deployment.h"
#include "engine/PartsAndComponents.h"
#include "res/ui/UiResourceIds.h"

namespace e2e {

// main fills this and g_translations from the command line and ends with 2 before the tests if
// either is empty, so a test may count on both being set.
std::wstring g_setup;
std::string g_translations;

// Returns the text of the first Edit control among the box's descendants, nested ones included, or
// an empty string if there is none. The callback captures nothing, because EnumChildWindows takes
// a plain function pointer; the result travels through its LPARAM.
std::wstring BoxMessage(HWND box)
{
    std::wstring text;
    EnumChildWindows(
        box,
        [](HWND child, LPARAM param) -> BOOL {
            wchar_t name[32] = {};
            GetClassNameW(child, name, 32);
            if (_wcsicmp(name, L"Edit") == 0) {
                *reinterpret_cast<std::wstring*>(param) = UiDriver::Text(child);
                // Ends the walk, so that a later edit field cannot overwrite the text found.
                return FALSE;
            }
            return TRUE;
        },
        reinterpret_cast<LPARAM>(&text));
    return text;
}

// Saves a picture of the window and checks that its texts fit. Failures are added without leaving
// the test, so the caller goes on driving the wizard after a cut text.
void Shoot(HWND window, const std::string& name)
{
    UiDriver::Settle(window);
    // RDW_UPDATENOW has the window and its children painted before the call returns, so the
    // picture does not show a stale or half-drawn state.
    RedrawWindow(window, nullptr, nullptr, RDW_INVALIDATE | RDW_ERASE | RDW_ALLCHILDREN | RDW_UPDATENOW);
    UiDriver::Settle(window);
    // Runs in another user language keep their own pictures.
    const LANGID language = GetUserDefaultLangID();
    // US English (0x0409) gets no tag; German (0x0407) would turn "case_3" into "case_3_1031".
    const std::string tag = language == 0x0409 ? "" : "_" + std::to_string(language);
    UiDriver::SaveScreenshot(window, Base::StringToWString(name + tag));
    // What the picture shows must be legible: every text of the window whole.
    std::wstring failure;
    // An empty list alone does not prove that the texts fit, since measuring may itself have
    // failed. That is reported through failure and checked separately below.
    for (const std::wstring& cut : UiDriver::TextsThatDoNotFit(window, &failure))
        ADD_FAILURE() << name << tag << ": text cut: " << cut;
    EXPECT_EQ(L"", failure) << name << tag << ": texts not measured";
}

// The name follows the local date, not UTC, with month and day padded to two digits (month 3
// becomes "03"). A call after midnight gives another name than one before it.
std::string Today()
{
    SYSTEMTIME now;
    GetLocalTime(&now);
    char text[32];
    std::snprintf(text, sizeof(text), "log_%04d-%02d-%02d.log", now.wYear, now.wMonth, now.wDay);
    return text;
}

// Reads the number after the last occurrence of the marker, so the newest entry of a growing log
// counts. With the marker "free: " the text "free: 700 MiB, free: 512 MiB" gives 512, as atoll
// stops at the first character that is no digit. A missing marker gives -1, but a marker with no
// number behind it gives 0.
long long ValueAfter(const std::string& text, const std::string& marker)
{
    const size_t at = text.rfind(marker);
    if (at == std::string::npos)
        return -1;
    return std::atoll(text.c_str() + at + marker.size());
}

void Note(const std::string& line)
{
    std::printf("%s\n", line.c_str());
    // Puts the line out at once, so it is not lost in the buffer if the program dies later.
    std::fflush(stdout);
    const char* dir = std::getenv("SCREENSHOT_DIR");
    // Wine shows the Unix root as drive Z:, so "/out/shots" becomes "Z:\out\shots" once the
    // slashes are turned. Without the variable the report goes into the current folder.
    std::string path = dir ? "Z:" + std::string(dir) : ".";
    for (char& c : path)
        if (c == '/')
            c = '\\';
    // Opened for appending, so the notes of all tests gather in one report. If it cannot be
    // opened, the line is still on the standard output.
    if (FILE* f = std::fopen((path + "\\e2e-report.txt").c_str(), "a")) {
        std::fprintf(f, "%s\n", line.c_str());
        std::fclose(f);
    }
}

// The output is read until the program ends, not until every writer of the pipe has closed it: a program
// started beside the command may inherit the pipe and hold it for the machine's life. (On a copy of an
// installed machine, where "uninstaller.exe --list" was the first program to start after the test's, the
// read never ended; the desktop's explorer.exe had started with it.)
std::string OutputOf(const std::wstring& command, DWORD timeoutMs)
{
    // The counter keeps the pipe names of this process apart, the process id those of test
    // programs running side by side.
    static std::atomic<unsigned> serial{0};
    const std::wstring name = L"\\\\.\\pipe\\e2e-output-" + std::to_wstring(GetCurrentProcessId()) + L"-" +
                              std::to_wstring(++serial);
    // A named pipe is used because anonymous pipes do not support overlapped reads, and without
    // those a read could not be given a time-out. FILE_FLAG_FIRST_PIPE_INSTANCE makes the creation
    // fail if the name is already taken.
    HANDLE read = CreateNamedPipeW(name.c_str(), PIPE_ACCESS_INBOUND | FILE_FLAG_OVERLAPPED | FILE_FLAG_FIRST_PIPE_INSTANCE,
                                   PIPE_TYPE_BYTE | PIPE_WAIT, 1, 0, 65536, 0, nullptr);
    if (read == INVALID_HANDLE_VALUE)
        return std::string();
    // Only the write end is inheritable. The read end was made with default security attributes
    // and stays in this process.
    SECURITY_ATTRIBUTES inherit{sizeof(inherit), nullptr, TRUE};
    HANDLE write = CreateFileW(name.c_str(), GENERIC_WRITE, 0, &inherit, OPEN_EXISTING, 0, nullptr);
    if (write == INVALID_HANDLE_VALUE) {
        CloseHandle(read);
        return std::string();
    }
    STARTUPINFOW startup{};
    startup.cb = sizeof(startup);
    startup.dwFlags = STARTF_USESTDHANDLES;
    startup.hStdOutput = write;
    startup.hStdError = write;
    PROCESS_INFORMATION info{};
    // CreateProcessW may write into its command line, so it gets a modifiable, terminated copy
    // instead of the caller's string.
    std::vector<wchar_t> line(command.begin(), command.end());
    line.push_back(L'\0');
    const BOOL started = CreateProcessW(nullptr, line.data(), nullptr, nullptr, TRUE, CREATE_NO_WINDOW, nullptr,
                                        nullptr, &startup, &info);
    // The child has its own copy by now. If this one stayed open, the pipe would never count as
    // closed and the end of the output could not be seen.
    CloseHandle(write);
    std::string text;
    if (started) {
        // One deadline for the whole output: a program that keeps writing small pieces does not
        // extend it.
        const ULONGLONG deadline = GetTickCount64() + timeoutMs;
        OVERLAPPED overlapped{};
        // The event is of the manual-reset kind, as overlapped operations expect; each ReadFile
        // sets it back when it starts.
        overlapped.hEvent = CreateEventW(nullptr, TRUE, FALSE, nullptr);
        char buffer[4096];
        bool ended = false;
        for (;;) {
            DWORD got = 0;
            BOOL done = ReadFile(read, buffer, sizeof(buffer), &got, &overlapped);
            if (!done && GetLastError() == ERROR_IO_PENDING) {
                // Data, or the program's end, within the time-out. Once it has ended, what it wrote is in the
                // pipe already: a read that still waits would wait for another writer.
                const ULONGLONG now = GetTickCount64();
                // After the program's end the wait is 0 ms: whatever is already in the pipe is
                // still collected, and the first read that finds nothing ends the loop.
                const DWORD left = ended || now >= deadline ? 0 : static_cast<DWORD>(deadline - now);
                const HANDLE waits[] = {overlapped.hEvent, info.hProcess};
                // If both handles are signalled, the lower index is reported, so data that has
                // arrived is taken before the program's end is noticed. Once the end is known,
                // only the read's event is watched, because the process handle would stay
                // signalled and win each wait without data.
                const DWORD woke = WaitForMultipleObjects(ended ? 1 : 2, waits, FALSE, left);
                if (woke != WAIT_OBJECT_0)
                    CancelIo(read);
                // Waits for the operation to finish even after CancelIo, because until then the
                // system may still write into buffer and overlapped. A read that completed just
                // before the cancellation still delivers its bytes here; a cancelled one returns
                // FALSE.
                done = GetOverlappedResult(read, &overlapped, &got, TRUE);
                if (done)
                    text.append(buffer, got);
                // The program has ended but the pipe may hold more of its output, so the loop goes
                // round again to drain it.
                if (woke == WAIT_OBJECT_0 + 1) {
                    ended = true;
                    continue;
                }
                // Reached on a time-out, a failed wait, a closed pipe or an empty read; the text
                // gathered so far is kept.
                if (woke != WAIT_OBJECT_0 || !done || got == 0)
                    break;
                continue;
            }
            if (!done || got == 0)
                break; // every writer closed the pipe
            text.append(buffer, got);
        }
        CloseHandle(overlapped.hEvent);
        // The output can end before the program does, so its end is waited for with the full
        // time-out again. A call can thus last about twice timeoutMs.
        WaitForSingleObject(info.hProcess, timeoutMs);
        CloseHandle(info.hProcess);
        CloseHandle(info.hThread);
    }
    CloseHandle(read);
    return text;
}

// Removes the uninstall key of each entry in the redistributable table, from the registry's 32-bit
// view, and then two folders at the root of the system drive.
void ForgetStandinInstallation()
{
    for (const auto& entry : SetUp::g_mapVCRedistGUID)
        DeleteRegTree(HKEY_LOCAL_MACHINE, SetUp::CVCRedist(entry.first.first, entry.first.second).GetUninstallKey(),
                      KEY_WOW64_32KEY);
    RemoveTree(Base::CFileUtils::GetEnvVariableA(Base::kEnvSystemDrive) + "\\StandinRecords");
    RemoveTree(Base::CFileUtils::GetEnvVariableA(Base::kEnvSystemDrive) + "\\RoziRaroz");
}

// Ends the process and its descendants, which are found through the parent ids of a process
// snapshot. The ended processes have exit code 1.
void EndProcessTree(DWORD pid)
{
    std::vector<DWORD> tree{pid};
    // The second pass catches children started between the first snapshot and the end of their
    // parent. The list is kept across the passes, so such a child is still found by the id of a
    // parent that is already gone.
    for (int pass = 0; pass < 2; ++pass) {
        std::vector<std::pair<DWORD, DWORD>> processes; // id, parent
        HANDLE snapshot = CreateToolhelp32Snapshot(TH32CS_SNAPPROCESS, 0);
        PROCESSENTRY32W entry{};
        // Process32FirstW fails unless the structure's size is set beforehand.
        entry.dwSize = sizeof(entry);
        for (BOOL more = Process32FirstW(snapshot, &entry); more; more = Process32NextW(snapshot, &entry))
            processes.emplace_back(entry.th32ProcessID, entry.th32ParentProcessID);
        CloseHandle(snapshot);
        // The list grows while it is walked, hence the index instead of an iterator, which
        // push_back could invalidate. With 20 a child of 10 and 30 a child of 20, the list {10}
        // grows to {10, 20} and then {10, 20, 30}. The search before adding prevents duplicates
        // and an endless walk if ids form a circle.
        for (size_t i = 0; i < tree.size(); ++i)
            for (const auto& process : processes)
                if (process.second == tree[i] && std::find(tree.begin(), tree.end(), process.first) == tree.end())
                    tree.push_back(process.first);
        for (DWORD id : tree) {
            // Fails for a process that has already ended, for example one ended by the first pass.
            HANDLE process = OpenProcess(PROCESS_TERMINATE | SYNCHRONIZE, FALSE, id);
            if (!process)
                continue;
            TerminateProcess(process, 1);
            // TerminateProcess only starts the ending; waiting for it, 10 seconds at most, keeps
            // the process out of what follows.
            WaitForSingleObject(process, 10000);
            CloseHandle(process);
        }
    }
}

// Builds the list from the program's own component tables rather than from fixed names: the
// platform server part is expanded into components, and those without a deployment row are passed
// over.
std::vector<std::string> PlatformServerServices()
{
    const int brandType = SetUp::CConfigXmlHandler::GetInstance()->GetBrandType();
    bool platformPresent = false;
    std::vector<std::string> services;
    for (int id : SetUp::ExpandPartsToComponents({SetUp::kPartPlatformServers}, {}, platformPresent)) {
        if (!SetUp::FindDeploymentRow(id))
            continue;
        const SetUp::ComponentRow& row = SetUp::Row(id);
        // For such a row the one service name depends on the brand, so it is asked for instead of
        // being read from the row.
        if (row.streamServices)
            services.push_back(SetUp::MainStreamService(brandType));
        else
            services.insert(services.end(), row.services.begin(), row.services.end());
    }
    return services;
}

// The result rests only on the service being gone within the page time-out, not on what the stop
// or the deletion returned.
bool RemoveService(const std::string& service)
{
    Base::CServerManager* services = Base::CServerManager::GetInstance();
    // The stop is waited for on the end of the service's program: the deleted service then goes at once.
    services->stopServiceUntilEnded(service);
    services->deleteService(service);
    return UiDriver::WaitUntil([&] { return !services->isServiceExist(service); }, kPageTimeoutMs);
}

// Gives the absent services as text for a failure message, each in quotes after a space, such as '
// "A" "B"'. An empty string means that each of them exists.
std::string MissingServices()
{
    std::string missing;
    for (const std::string& service : PlatformServerServices())
        if (!Base::CServerManager::GetInstance()->isServiceExist(service))
            missing += " \"" + service + "\"";
    return missing;
}

namespace {

// Where an uninstall entry lies. The view is a registry view flag that is added to the access
// rights on opening; 0 leaves the default view.
struct UninstallKey {
    HKEY hive;
    std::string path;
    REGSAM view;
};

// An empty result stands for a missing key, a missing value, a value of another type than REG_SZ
// and one too long for the buffer alike; callers cannot tell these apart.
std::string ReadRegString(const UninstallKey& key, const char* name)
{
    HKEY opened = nullptr;
    if (RegOpenKeyExW(key.hive, Base::StringToWString(key.path).c_str(), 0, KEY_QUERY_VALUE | key.view, &opened) !=
        ERROR_SUCCESS)
        return std::string();
    wchar_t value[1024] = {};
    // One character is held back: the registry does not guarantee a terminated string, and the
    // zeroed last element then ends it. Up to 1023 characters fit.
    DWORD size = sizeof(value) - sizeof(wchar_t);
    DWORD type = 0;
    const LONG read = RegQueryValueExW(opened, Base::StringToWString(name).c_str(), nullptr, &type,
                                       reinterpret_cast<BYTE*>(value), &size);
    RegCloseKey(opened);
    return read == ERROR_SUCCESS && type == REG_SZ ? Base::WStringToString(value) : std::string();
}

// The product's uninstall key that holds its install folder: the machine's, else this user's.
bool RegisteredKey(int productType, UninstallKey& found)
{
    const std::string guid = SetUp::CRegeditInfo().GetProductGUID(productType);
    // A key whose InstallLocation is missing or empty is passed over, so a leftover machine entry
    // does not hide the user's. When neither qualifies, found is left unchanged.
    for (const UninstallKey& key : {UninstallKey{HKEY_LOCAL_MACHINE, kWowUninstall + guid, KEY_WOW64_64KEY},
                                    UninstallKey{HKEY_CURRENT_USER, kUserUninstall + guid, 0}})
        if (!ReadRegString(key, "InstallLocation").empty()) {
            found = key;
            return true;
        }
    return false;
}

} // namespace

// Makes the installed product look like another release by changing its registered version and,
// where needed, its Product.xml. It returns false if the product is not registered or the registry
// cannot be written; the file step does not affect the result. Marked, version "4.1" puts
// "4.1.ROZ1" into a file that is written anew as a whole. Unmarked, the file is deleted only if it
// carries the mark and is otherwise left as it is.
bool SetInstalledReleaseBack(int productType, const std::string& version, bool rozMarked)
{
    UninstallKey key;
    if (!RegisteredKey(productType, key) || !SetRegString(key.hive, key.path, key.view, "DisplayVersion", version))
        return false;
    const std::string product = ReadRegString(key, "InstallLocation") + "\\VRX Servers\\Product.xml";
    if (rozMarked)
        WriteFile(product, "<Product><Version>" + version + ".ROZ1</Version></Product>");
    else if (ReadFile(product).find(".ROZ") != std::string::npos)
        DeleteFileA(product.c_str());
    return true;
}

// Empty both when the product is not registered and when its key has no version string.
std::string RegisteredVersion(int productType)
{
    UninstallKey key;
    return RegisteredKey(productType, key) ? ReadRegString(key, "DisplayVersion") : std::string();
}

} // namespace e2e

// --- the uninstaller's copy and its pages --------------------------------------------------------------

namespace e2e {

namespace {

// Works on its own copy of the text. Paths are lowered on both sides of a comparison because
// Windows ignores case in them.
std::wstring LowerW(std::wstring text)
{
    for (wchar_t& c : text)
        c = towlower(c);
    return text;
}

} // namespace

// Hands the full image path of each process to accept and collects those it takes. A process that
// cannot be opened or whose path cannot be read is left out, so an empty result does not prove
// that no such process runs.
std::vector<RunningProgram> ProcessesWhere(const std::function<bool(const std::wstring& image)>& accept)
{
    std::vector<RunningProgram> found;
    HANDLE snapshot = CreateToolhelp32Snapshot(TH32CS_SNAPPROCESS, 0);
    PROCESSENTRY32W entry{};
    entry.dwSize = sizeof(entry);
    for (BOOL more = Process32FirstW(snapshot, &entry); more; more = Process32NextW(snapshot, &entry)) {
        HANDLE process = OpenProcess(PROCESS_QUERY_LIMITED_INFORMATION, FALSE, entry.th32ProcessID);
        if (!process)
            continue;
        wchar_t image[MAX_PATH * 2] = {};
        // Counted in characters, not bytes, and overwritten by the call with the length of the
        // path.
        DWORD size = MAX_PATH * 2;
        if (QueryFullProcessImageNameW(process, 0, image, &size) && accept(std::wstring(image)))
            found.push_back({entry.th32ProcessID, image});
        CloseHandle(process);
    }
    CloseHandle(snapshot);
    return found;
}

// Compares the whole path without regard to case, so a bare file name would match nothing.
std::vector<RunningProgram> ProcessesOf(const std::wstring& program)
{
    return ProcessesWhere([&](const std::wstring& image) { return _wcsicmp(image.c_str(), program.c_str()) == 0; });
}

std::vector<RunningProgram> UninstallerCopiesIn(const std::string& temp, const std::string& guid)
{
    const std::wstring folderStart = LowerW(Base::StringToWString(temp + "\\uninstall-" + guid + "-"));
    const std::wstring name = LowerW(Base::StringToWString("\\uninstall-" + guid + ".exe"));
    return ProcessesWhere([&](const std::wstring& image) {
        const std::wstring lower = LowerW(image);
        return lower.size() > folderStart.size() + name.size() && lower.compare(0, folderStart.size(), folderStart) == 0 &&
               lower.compare(lower.size() - name.size(), name.size(), name) == 0 &&
               lower.find(L'\\', folderStart.size()) == lower.size() - name.size();
    });
}

// Starts the command with the token linked to this process's own, which for an elevated
// administrator is the limited one. Returns null if there is no linked token or the start fails;
// otherwise the caller owns the process handle and has to close it.
HANDLE StartAsNonAdministrator(const std::wstring& command, const std::string& temp)
{
    HANDLE own = nullptr;
    if (!OpenProcessToken(GetCurrentProcess(), TOKEN_QUERY, &own))
        return nullptr;
    TOKEN_LINKED_TOKEN linked{};
    DWORD size = 0;
    const bool limited =
        GetTokenInformation(own, TokenLinkedToken, &linked, sizeof(linked), &size) && linked.LinkedToken;
    CloseHandle(own);
    if (!limited)
        return nullptr;
    wchar_t before[MAX_PATH] = {};
    GetEnvironmentVariableW(L"TEMP", before, MAX_PATH);
    // The child inherits this process's environment, since no block is passed to it, so the
    // variables have to be changed here before the start and set back right after.
    for (const wchar_t* name : {L"TEMP", L"TMP"})
        SetEnvironmentVariableW(name, Base::StringToWString(temp).c_str());
    std::vector<wchar_t> line(command.begin(), command.end());
    line.push_back(L'\0');
    STARTUPINFOW startup{};
    startup.cb = sizeof(startup);
    PROCESS_INFORMATION info{};
    const BOOL started = CreateProcessAsUserW(linked.LinkedToken, nullptr, line.data(), nullptr, nullptr, FALSE, 0,
                                              nullptr, nullptr, &startup, &info);
    for (const wchar_t* name : {L"TEMP", L"TMP"})
        SetEnvironmentVariableW(name, before);
    CloseHandle(linked.LinkedToken);
    if (!started)
        return nullptr;
    CloseHandle(info.hThread);
    return info.hProcess;
}

DWORD StartStayingProgram(const std::string& path)
{
    const char* tool = std::getenv("E2E_STANDIN_TOOL");
    if (!tool)
        return 0;
    std::string standin = std::string("Z:") + tool;
    for (char& c : standin)
        c = c == '/' ? '\\' : c;
    MakeFolders(path.substr(0, path.find_last_of('\\')));
    if (!CopyFileW(Base::StringToWString(standin).c_str(), Base::StringToWString(path).c_str(), FALSE))
        return 0;
    // The quotes keep a path with spaces together, because CreateProcessW takes the program's name
    // from the command line here.
    std::wstring command = L"\"" + Base::StringToWString(path) + L"\" stay";
    STARTUPINFOW startup{};
    startup.cb = sizeof(startup);
    PROCESS_INFORMATION info{};
    if (!CreateProcessW(nullptr, &command[0], nullptr, nullptr, FALSE, CREATE_NO_WINDOW, nullptr, nullptr, &startup,
                        &info))
        return 0;
    // Closing the handles does not end the program; it runs on, and the caller has to end it by
    // its id.
    CloseHandle(info.hThread);
    CloseHandle(info.hProcess);
    return info.dwProcessId;
}

// Plays the user of a removal: waits for the next visible dialog of the process not yet dealt
// with, tells its kind by its controls, records it in seen and answers it as answers says, until
// the process ends or time runs out. Returns the exit code, or -1 if the process could not be
// opened or is still running.
long long DriveRemoval(DWORD pid, const RemovalAnswers& answers, RemovalSeen& seen)
{
    // Held until the end: the open handle keeps the exit code readable after the process has gone
    // and its id from being used again.
    HANDLE process = OpenProcess(SYNCHRONIZE | PROCESS_QUERY_LIMITED_INFORMATION, FALSE, pid);
    if (!process)
        return -1;
    UiDriver::WindowQuery query;
    query.processId = pid;
    query.className = L"#32770";
    enum class Kind { kNone, kUninstallPage, kFinishPage, kRestartPage, kQuestion, kMessage };
    // Windows already recorded. Each is dealt with once, even if it stays visible after its
    // answer, as the progress page does while the removal works.
    std::vector<HWND> handled;
    // A page whose thread works for the removal would leave a probe unanswered for as long as that work
    // takes; one that only shows it answers at once.
    const UINT kProbeTimeoutMs = 5000;
    HWND uninstallPage = nullptr;
    // Measures whether the progress page still answers, by sending it a message that does nothing.
    // Without a cleanUpRunning callback, or before the page has appeared, it does nothing.
    auto probePage = [&] {
        if (!answers.cleanUpRunning || !uninstallPage || !IsWindowVisible(uninstallPage))
            return;
        // Asked before sending, because the clean-up may be over by the time a slow answer
        // arrives.
        const bool inCleanUp = answers.cleanUpRunning();
        const ULONGLONG sent = GetTickCount64();
        DWORD_PTR reply = 0;
        const bool answered = SendMessageTimeoutW(uninstallPage, WM_NULL, 0, 0, SMTO_BLOCK, kProbeTimeoutMs, &reply) != 0;
        seen.slowestAnswerMs = std::max(seen.slowestAnswerMs, GetTickCount64() - sent);
        ++seen.pageProbes;
        seen.probesInCleanUp += inCleanUp ? 1 : 0;
        seen.unansweredProbes += answered ? 0 : 1;
    };
    auto isHandled = [&](HWND window) { return std::find(handled.begin(), handled.end(), window) != handled.end(); };
    // Each page is known by a control of its own, and a dialog with none of them counts as a
    // question. A new page therefore needs its test before the last return, or it would be
    // answered like a question.
    auto classify = [&](HWND window) -> Kind {
        if (!IsWindowVisible(window) || isHandled(window))
            return Kind::kNone;
        if (UiDriver::Control(window, IDC_RESTART_NOW))
            return Kind::kRestartPage;
        if (UiDriver::Control(window, IDC_UNINSTALL_COMPLETE))
            return Kind::kFinishPage;
        if (UiDriver::Control(window, IDC_UNINSTALL_PROGRESS))
            return Kind::kUninstallPage;
        if (UiDriver::Control(window, kBoxWaitLine))
            // The wait box (a one-button box without its button) only shows.
            return UiDriver::IsVisible(window, IDCANCEL) ? Kind::kMessage : Kind::kNone;
        return Kind::kQuestion;
    };
    // One time limit for the whole removal, not for each window.
    const ULONGLONG end = GetTickCount64() + kInstallTimeoutMs;
    for (;;) {
        HWND window = nullptr;
        Kind kind = Kind::kNone;
        const ULONGLONG now = GetTickCount64();
        // The deadline is tested first, as the unsigned end - now would otherwise wrap to a huge
        // wait. The loop also ends when the wait succeeded without a window, which means that the
        // process has ended.
        if (now >= end || !UiDriver::WaitUntil(
                              [&] {
                                  if (WaitForSingleObject(process, 0) == WAIT_OBJECT_0)
                                      return true;
                                  // Runs at each poll, so the page is probed over and over while
                                  // the removal works.
                                  probePage();
                                  for (HWND found : UiDriver::FindWindows(query))
                                      if ((kind = classify(found)) != Kind::kNone) {
                                          window = found;
                                          return true;
                                      }
                                  return false;
                              },
                              static_cast<DWORD>(end - now)) ||
            !window)
            break;
        handled.push_back(window);
        UiDriver::Settle(window);
        switch (kind) {
        case Kind::kUninstallPage:
            seen.pages.push_back("uninstall");
            uninstallPage = window;
            seen.status = UiDriver::Text(window, IDC_UNINSTALL_STATUS);
            Shoot(window, answers.shots + "_uninstall_page");
            // Goes on with the outer loop and so skips the wait for closing below. Waiting there
            // would hold up the answers to questions that appear while this page is open.
            continue; // it ends by itself
        case Kind::kFinishPage:
            seen.pages.push_back("finish");
            seen.finishMessage = UiDriver::Text(window, IDC_UNINSTALL_MESSAGE);
            Shoot(window, answers.shots + "_uninstall_finish_page");
            // Called while the page is still open, so the caller can examine it before the click.
            if (answers.onFinishPage)
                answers.onFinishPage(window);
            UiDriver::Click(window, IDC_UNINSTALL_COMPLETE);
            break;
        case Kind::kRestartPage:
            seen.pages.push_back("restart");
            seen.restartHeading = UiDriver::Text(window, IDC_RESTART_HEADING);
            seen.restartAdvice = UiDriver::Text(window, IDC_RESTART_ADVICE);
            Shoot(window, answers.shots + "_restart_page");
            // Restarting later is chosen before the page is completed, so that the test machine
            // keeps running.
            UiDriver::Click(window, IDC_RESTART_LATER);
            UiDriver::Settle(window);
            UiDriver::Click(window, IDC_RESTART_COMPLETE);
            break;
        case Kind::kMessage:
            // The number is taken before the message is added, so the first picture ends in
            // "_message_0"; the questions below are counted the same way.
            Shoot(window, answers.shots + "_message_" + std::to_string(seen.messages.size()));
            seen.messages.push_back(BoxMessage(window));
            UiDriver::Click(window, IDCANCEL);
            break;
        case Kind::kQuestion: {
            Shoot(window, answers.shots + "_question_" + std::to_string(seen.questions.size()));
            seen.questions.push_back(BoxMessage(window));
            // The first question is the removal's confirmation; a later one the keep-data question.
            int button = IDOK;
            // The question has just been added, so a size of 1 means the first. With confirm true
            // and kNo, the first gets IDOK and the second IDCANCEL; an answer not named below
            // leaves IDOK.
            if (seen.questions.size() == 1)
                button = answers.confirm ? IDOK : IDCANCEL;
            else if (answers.keepData == KeepDataAnswer::kNo)
                button = IDCANCEL;
            else if (answers.keepData == KeepDataAnswer::kClose)
                button = IDC_BOX_CLOSE;
            // Closes the box as its system menu would. The command is posted, not sent, so this
            // thread does not wait for the box to handle it.
            if (seen.questions.size() > 1 && answers.keepData == KeepDataAnswer::kSystemClose)
                PostMessageW(window, WM_SYSCOMMAND, SC_CLOSE, 0);
            else
                UiDriver::Click(window, button);
            break;
        }
        case Kind::kNone: break;
        }
        // A window that does not close in time is no obstacle: it is in handled and will not be
        // answered again.
        UiDriver::WaitForClose(window, kPageTimeoutMs);
    }
    DWORD code = 0;
    // The exit code is read only once the process has ended; for a running one Windows would give
    // 259 (STILL_ACTIVE), which could pass for a real code.
    const bool ended = WaitForSingleObject(process, 0) == WAIT_OBJECT_0 && GetExitCodeProcess(process, &code);
    CloseHandle(process);
    return ended ? static_cast<long long>(code) : -1;
}

// The file names in a folder matching the pattern ("*.lnk").
std::vector<std::wstring> FilesIn(const std::wstring& folder, const std::wstring& pattern)
{
    // Names of subfolders that match are included too. The order is the file system's, and a
    // missing folder gives an empty list just as one without a match does.
    std::vector<std::wstring> names;
    WIN32_FIND_DATAW entry;
    HANDLE search = FindFirstFileW((folder + L"\\" + pattern).c_str(), &entry);
    if (search == INVALID_HANDLE_VALUE)
        return names;
    do {
        const std::wstring name = entry.cFileName;
        if (name != L"." && name != L"..")
            names.push_back(name);
    } while (FindNextFileW(search, &entry));
    FindClose(search);
    return names;
}

// This machine's recycle bin, made ready: Wine's is the XDG trash of $XDG_DATA_HOME, which the harness points
// into the machine's own folder (never the host's), on the file system of its drive C: (Wine moves a folder
// there by renaming it). Wine makes "Trash" with its "files" and "info" there itself, but only inside a folder
// that exists: without it the trash is not available and a deletion to the recycle bin deletes outright.
// Returns the trash's folder ("" without XDG_DATA_HOME).
std::wstring RecycleBin()
{
    wchar_t data[MAX_PATH] = {};
    if (!GetEnvironmentVariableW(L"XDG_DATA_HOME", data, MAX_PATH))
        return L"";
    std::wstring home = std::wstring(L"Z:") + data;
    for (wchar_t& c : home)
        if (c == L'/')
            c = L'\\';
    const std::wstring trash = home + L"\\Trash";
    // Parents come before their children, since CreateDirectoryW makes one level at a time.
    // Folders that exist already just make it fail, so the function can be called repeatedly.
    for (const std::wstring& folder : {home, trash, trash + L"\\files", trash + L"\\info"})
        CreateDirectoryW(folder.c_str(), nullptr);
    return trash;
}

// The original paths (Unix paths, as Wine records them) of what lies in the trash: the "Path=" line of each
// entry's ".trashinfo", its %XX escapes decoded.
std::vector<std::string> TrashedPaths(const std::wstring& trash)
{
    std::vector<std::string> paths;
    for (const std::wstring& info : FilesIn(trash + L"\\info", L"*.trashinfo")) {
        const std::string text = ReadFile(Base::WStringToString(trash + L"\\info\\" + info));
        // The line break in front ties the match to the start of a line; the entry's header line
        // comes before it.
        const size_t at = text.find("\nPath=");
        if (at == std::string::npos)
            continue;
        // The 6 is the length of "\nPath=". If no line break follows, find gives npos and the
        // count becomes very large, which substr cuts to the end of the text.
        const std::string encoded = text.substr(at + 6, text.find('\n', at + 6) - at - 6);
        std::string path;
        for (size_t i = 0; i < encoded.size(); ++i) {
            // A percent sign with fewer than two characters behind it is copied as it stands.
            // Otherwise "%20" becomes one space, and i moves over the two digits while the loop
            // steps past the sign. Each escape yields one byte, so "%C3%A9" gives the two UTF-8
            // bytes of one letter.
            if (encoded[i] == '%' && i + 2 < encoded.size()) {
                path.push_back(static_cast<char>(std::stoi(encoded.substr(i + 1, 2), nullptr, 16)));
                i += 2;
            } else {
                path.push_back(encoded[i]);
            }
        }
        paths.push_back(path);
    }
    return paths;
}

// The Unix path of a Windows path, as Wine maps it ("" when it cannot).
std::string UnixPath(const std::string& path)
{
    using ToUnix = char*(CDECL*)(const wchar_t*);
    // Looked up at run time because only Wine's kernel32 exports this function; on Windows itself
    // the pointer is null and the result is empty.
    const auto toUnix =
        reinterpret_cast<ToUnix>(GetProcAddress(GetModuleHandleW(L"kernel32.dll"), "wine_get_unix_file_name"));
    char* unix = toUnix ? toUnix(Base::StringToWString(path).c_str()) : nullptr;
    if (!unix)
        return "";
    const std::string result = unix;
    // Wine allocates the name on the process heap and leaves it to the caller to free, which has
    // to wait until it has been copied.
    HeapFree(GetProcessHeap(), 0, unix);
    return result;
}

} // namespace e2e
