// Every kind of action, done for real on Windows.
#include "SystemActionRunner.h"

#include <windows.h>
#include <shellapi.h>
#include <tlhelp32.h>

#include <atomic>
#include <cstdlib>
#include <sstream>
#include <utility>
#include <vector>

#include <tinyxml2.h>

#include "components/Component.h"
#include "plan/ConfigEdits.h"
#include "Deployment.h"
#include "ProcessMgr.h"
#include "run/UserPrompt.h"
#include "base/CommandLine.h"
#include "base/FileUtils.h"
#include "base/Log.h"
#include "base/PortCheck.h"
#include "base/ServerManager.h"
#include "base/StringUtils.h"
#include "config/CharacterMgr.h"
#include "config/ConfigXmlHandler.h"
#include "config/MenuAndDesk.h"
#include "config/RegeditInfo.h"
#include "config/TargetExeController.h"

namespace SetUp {

namespace {

std::string ErrorDetail(const char* what, unsigned long code)
{
    return std::string(what) + ": system error " + std::to_string(code);
}

ActionReport RunCmd(const Action& action)
{
    ActionReport report;
    const Base::ChildResult child = Base::RunHiddenCmd(action.line.Str(), action.timeoutMs, true);
    if (!child.started) {
        report.detail = ErrorDetail("cannot start the command interpreter", child.error);
    } else if (child.timedOut) {
        report.timedOut = true;
        report.detail = "no end after " + std::to_string(action.timeoutMs) +
                        " ms: the command and every program it started were ended";
    } else {
        report.completed = true;
        report.succeeded = child.exitCode == 0;
        report.detail = "exit code " + std::to_string(child.exitCode);
    }
    return report;
}

// A child that changes the user's data: never ended. Waited for while it writes in its progress folder
// (or below it); once nothing has changed there for its stall bound it is left running. The folder's
// change notification wakes the wait; without one the child is waited for up to the stall bound.
ActionReport RunWatchedCmd(const Action& action)
{
    ActionReport report;
    void* started = nullptr;
    const Base::ChildResult start = Base::StartHiddenCmd(action.line.Str(), &started);
    if (!start.started) {
        report.detail = ErrorDetail("cannot start the command interpreter", start.error);
        return report;
    }
    const HANDLE process = static_cast<HANDLE>(started);
    HANDLE change = FindFirstChangeNotificationW(Base::StringToWString(action.progressFolder).c_str(), TRUE,
                                                 FILE_NOTIFY_CHANGE_LAST_WRITE | FILE_NOTIFY_CHANGE_SIZE |
                                                     FILE_NOTIFY_CHANGE_FILE_NAME | FILE_NOTIFY_CHANGE_DIR_NAME);
    ULONGLONG advanced = GetTickCount64();
    for (;;) {
        const ULONGLONG deadline = advanced + action.stallMs;
        const ULONGLONG now = GetTickCount64();
        if (now >= deadline) {
            report.leftRunning = true;
            report.detail = "nothing changed in " + action.progressFolder + " for " + std::to_string(action.stallMs) +
                            " ms: left running (it changes the database's data and is never ended), no longer "
                            "waited for";
            break;
        }
        HANDLE handles[] = {process, change};
        const DWORD count = change != INVALID_HANDLE_VALUE ? 2 : 1;
        const DWORD waited = WaitForMultipleObjects(count, handles, FALSE, static_cast<DWORD>(deadline - now));
        if (waited == WAIT_OBJECT_0) {
            DWORD code = 0;
            GetExitCodeProcess(process, &code);
            report.completed = true;
            report.succeeded = code == 0;
            report.detail = "exit code " + std::to_string(code);
            break;
        }
        if (waited == WAIT_OBJECT_0 + 1) {
            advanced = GetTickCount64();
            if (!FindNextChangeNotification(change)) {
                FindCloseChangeNotification(change);
                change = INVALID_HANDLE_VALUE;
            }
            continue;
        }
        if (waited == WAIT_FAILED && count == 2) {
            FindCloseChangeNotification(change);
            change = INVALID_HANDLE_VALUE;
            continue;
        }
        if (waited == WAIT_FAILED) {
            report.leftRunning = true;
            report.detail = ErrorDetail("cannot wait for it; left running", GetLastError());
            break;
        }
    }
    if (change != INVALID_HANDLE_VALUE)
        FindCloseChangeNotification(change);
    CloseHandle(process);
    return report;
}

using FileList = std::vector<std::pair<std::wstring, unsigned long long>>;

void ListFiles(const std::wstring& folder, const std::wstring& relative, FileList& files)
{
    WIN32_FIND_DATAW found;
    HANDLE find = FindFirstFileW((folder + L"\\*").c_str(), &found);
    if (find == INVALID_HANDLE_VALUE)
        return;
    do {
        const std::wstring name = found.cFileName;
        if (name == L"." || name == L"..")
            continue;
        if (found.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY)
            ListFiles(folder + L"\\" + name, relative + name + L"\\", files);
        else
            files.emplace_back(relative + name,
                               (static_cast<unsigned long long>(found.nFileSizeHigh) << 32) | found.nFileSizeLow);
    } while (FindNextFileW(find, &found));
    FindClose(find);
}

// Every file below the source must be in the target with its size: xcopy's exit code alone does not
// tell (some implementations end with 0 after a file could not be written).
bool TreeCopied(const std::string& source, const std::string& target, std::string& detail)
{
    FileList files;
    const std::wstring to = Base::StringToWString(target);
    ListFiles(Base::StringToWString(source), L"", files);
    int missing = 0;
    std::wstring first;
    for (const auto& file : files) {
        WIN32_FILE_ATTRIBUTE_DATA data;
        const bool present =
            GetFileAttributesExW((to + L"\\" + file.first).c_str(), GetFileExInfoStandard, &data) &&
            !(data.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) &&
            ((static_cast<unsigned long long>(data.nFileSizeHigh) << 32) | data.nFileSizeLow) == file.second;
        if (!present && missing++ == 0)
            first = file.first;
    }
    if (missing == 0)
        return true;
    detail += "; " + std::to_string(missing) + " of " + std::to_string(files.size()) +
              " files are not in the target (the first: " + Base::WStringToString(first) + ")";
    return false;
}

// Ends every process that descends from the process (children first found, then theirs), for the
// ones that a job could not hold: started before the program joined it.
void EndDescendants(DWORD parent)
{
    HANDLE snapshot = CreateToolhelp32Snapshot(TH32CS_SNAPPROCESS, 0);
    if (snapshot == INVALID_HANDLE_VALUE)
        return;
    std::vector<std::pair<DWORD, DWORD>> processes; // id, parent id
    PROCESSENTRY32W entry = {};
    entry.dwSize = sizeof(entry);
    for (BOOL more = Process32FirstW(snapshot, &entry); more; more = Process32NextW(snapshot, &entry))
        processes.emplace_back(entry.th32ProcessID, entry.th32ParentProcessID);
    CloseHandle(snapshot);
    std::vector<DWORD> tree = {parent};
    for (size_t i = 0; i < tree.size(); ++i)
        for (const auto& process : processes)
            if (process.second == tree[i] && process.first != tree[i] && process.first != GetCurrentProcessId())
                tree.push_back(process.first);
    for (size_t i = 1; i < tree.size(); ++i)
        if (HANDLE child = OpenProcess(PROCESS_TERMINATE | SYNCHRONIZE, FALSE, tree[i])) {
            TerminateProcess(child, 1);
            WaitForSingleObject(child, 5000);
            CloseHandle(child);
        }
}

// A plain path: no wildcard for the interpreter to expand.
bool Literal(const std::string& path)
{
    return path.find_first_of("*?") == std::string::npos;
}

DWORD Attributes(const std::string& path)
{
    return GetFileAttributesW(Base::StringToWString(path).c_str());
}

std::string InFolder(std::string folder, const std::string& name)
{
    while (!folder.empty() && (folder.back() == '\\' || folder.back() == '/'))
        folder.pop_back();
    return folder + "\\" + name;
}

// A batch file or program run in its folder that is not there: the interpreter would only fail to
// find it. Known only for a name with its extension (without one the interpreter tries each of
// PATHEXT); a first installation meets the old installation's scripts missing in every step.
bool ScriptMissing(const Action& action)
{
    const size_t name = action.name.find_last_of("\\/");
    const bool extension = action.name.find('.', name == std::string::npos ? 0 : name + 1) != std::string::npos;
    return !action.name.empty() && extension && Literal(action.name) &&
           Attributes(InFolder(action.target, action.name)) == INVALID_FILE_ATTRIBUTES;
}

// One file copied by the system, as "copy /y" copies it: into the target when that is a folder,
// else as the target. Only for a literal source that is a file; the rest (patterns, the files of a
// folder) stays with the interpreter.
bool CopiesDirectly(const Action& action)
{
    const DWORD source = Attributes(action.source);
    return Literal(action.source) && Literal(action.target) &&
           (source == INVALID_FILE_ATTRIBUTES || !(source & FILE_ATTRIBUTE_DIRECTORY));
}

ActionReport CopyOneFile(const Action& action)
{
    ActionReport report;
    report.completed = true;
    if (Attributes(action.source) == INVALID_FILE_ATTRIBUTES) {
        report.detail = "the source is not there: nothing copied";
        return report;
    }
    std::string target = action.target;
    const DWORD existing = Attributes(target);
    if (existing != INVALID_FILE_ATTRIBUTES && (existing & FILE_ATTRIBUTE_DIRECTORY)) {
        const size_t slash = action.source.find_last_of("\\/");
        target = InFolder(target, slash == std::string::npos ? action.source : action.source.substr(slash + 1));
    }
    report.succeeded =
        CopyFileW(Base::StringToWString(action.source).c_str(), Base::StringToWString(target).c_str(), FALSE) != 0;
    report.detail = report.succeeded ? "copied" : ErrorDetail("not copied", GetLastError());
    return report;
}

// One file copied by the system into a folder, as "xcopy /E /Y /I" copies it there: a file of the name
// in the folder is replaced, and the copy does not keep a read-only mark (xcopy drops it). Only for a
// literal source that is a file and a literal target that is a folder; folders, patterns and a target
// that is not there (xcopy then decides itself whether it names a file or a folder) stay with xcopy.
bool CopiesFileIntoFolder(const Action& action)
{
    const DWORD source = Attributes(action.source);
    const DWORD target = Attributes(action.target);
    return Literal(action.source) && Literal(action.target) && source != INVALID_FILE_ATTRIBUTES &&
           !(source & FILE_ATTRIBUTE_DIRECTORY) && target != INVALID_FILE_ATTRIBUTES &&
           (target & FILE_ATTRIBUTE_DIRECTORY);
}

ActionReport CopyFileIntoFolder(const Action& action)
{
    ActionReport report;
    report.completed = true;
    const size_t slash = action.source.find_last_of("\\/");
    const std::wstring copy = Base::StringToWString(
        InFolder(action.target, slash == std::string::npos ? action.source : action.source.substr(slash + 1)));
    report.succeeded = CopyFileW(Base::StringToWString(action.source).c_str(), copy.c_str(), FALSE) != 0;
    if (!report.succeeded) {
        report.detail = ErrorDetail("not copied", GetLastError());
        return report;
    }
    const DWORD attributes = GetFileAttributesW(copy.c_str());
    if (attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_READONLY))
        SetFileAttributesW(copy.c_str(), attributes & ~FILE_ATTRIBUTE_READONLY);
    report.detail = "copied";
    return report;
}

// One file deleted by the system, as "del /q" deletes it (a read-only file stays). Only for a literal
// target that is not a folder (del empties a folder it is given); patterns stay with the interpreter.
bool DeletesDirectly(const Action& action)
{
    const DWORD target = Attributes(action.target);
    return !action.target.empty() && Literal(action.target) &&
           (target == INVALID_FILE_ATTRIBUTES || !(target & FILE_ATTRIBUTE_DIRECTORY));
}

ActionReport DeleteOneFile(const Action& action)
{
    ActionReport report;
    report.completed = true;
    if (Attributes(action.target) == INVALID_FILE_ATTRIBUTES) {
        report.succeeded = true;
        report.detail = "not there: nothing to delete";
        return report;
    }
    report.succeeded = DeleteFileW(Base::StringToWString(action.target).c_str()) != 0;
    report.detail = report.succeeded ? "deleted" : ErrorDetail("not deleted", GetLastError());
    return report;
}

// Deletes what lies below the folder and the folder, as "rd /s/q" does: read-only files too, a link
// to a folder as the link only (never what it points at); what cannot go (a file in use) stays, and
// the rest goes. True when everything went.
bool DeleteTree(const std::wstring& folder)
{
    bool all = true;
    WIN32_FIND_DATAW found;
    // Names and attributes are all it needs: without the short names (which the system would make up for
    // every entry) and read in large batches.
    HANDLE find = FindFirstFileExW((folder + L"\\*").c_str(), FindExInfoBasic, &found, FindExSearchNameMatch, nullptr,
                                   FIND_FIRST_EX_LARGE_FETCH);
    if (find != INVALID_HANDLE_VALUE) {
        do {
            const std::wstring name = found.cFileName;
            if (name == L"." || name == L"..")
                continue;
            const std::wstring path = folder + L"\\" + name;
            if (found.dwFileAttributes & FILE_ATTRIBUTE_READONLY)
                SetFileAttributesW(path.c_str(), found.dwFileAttributes & ~FILE_ATTRIBUTE_READONLY);
            if (!(found.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY))
                all = DeleteFileW(path.c_str()) && all;
            else if (found.dwFileAttributes & FILE_ATTRIBUTE_REPARSE_POINT)
                all = RemoveDirectoryW(path.c_str()) && all;
            else
                all = DeleteTree(path) && all;
        } while (FindNextFileW(find, &found));
        FindClose(find);
    }
    return RemoveDirectoryW(folder.c_str()) && all;
}

ActionReport RemoveFolder(const Action& action)
{
    ActionReport report;
    report.completed = true;
    const DWORD attributes = Attributes(action.target);
    if (attributes == INVALID_FILE_ATTRIBUTES)
        report.detail = "not there";
    else if (!(attributes & FILE_ATTRIBUTE_DIRECTORY))
        report.detail = "not a folder";
    else if (attributes & FILE_ATTRIBUTE_REPARSE_POINT)
        report.succeeded = RemoveDirectoryW(Base::StringToWString(action.target).c_str()) != 0;
    else
        report.succeeded = DeleteTree(Base::StringToWString(action.target));
    if (attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY) && !report.succeeded)
        report.detail = ErrorDetail("not everything was deleted, the last", GetLastError());
    return report;
}

// The operation's cancel as an event, so that a program that ends on it is waited for together with it.
HANDLE OperationCancelEvent()
{
    static const HANDLE event = CreateEventW(nullptr, TRUE, FALSE, nullptr);
    return event;
}

ActionReport RunProgram(const Action& action)
{
    ActionReport report;
    const HANDLE cancel = action.endsOnCancel ? OperationCancelEvent() : nullptr;
    if (cancel && WaitForSingleObject(cancel, 0) == WAIT_OBJECT_0) {
        report.cancelled = true;
        report.detail = "not started: the operation is cancelled";
        return report;
    }
    const std::wstring file = Base::StringToWString(action.source);
    const std::wstring parameters = Base::StringToWString(action.text);
    SHELLEXECUTEINFOW info = {};
    info.cbSize = sizeof(info);
    info.fMask = SEE_MASK_NOCLOSEPROCESS | SEE_MASK_NOASYNC | SEE_MASK_FLAG_NO_UI;
    info.lpFile = file.c_str();
    info.lpParameters = parameters.c_str();
    info.nShow = SW_HIDE;
    if (!ShellExecuteExW(&info)) {
        report.detail = ErrorDetail("cannot start the program", GetLastError());
        return report;
    }
    if (!info.hProcess) { // handed to a program that was already running: nothing to wait for
        report.completed = report.succeeded = true;
        report.detail = "handed over, no process to wait for";
        return report;
    }
    // The shell starts the program (asking for the rights it declares); it joins a job at once, so
    // that a time-out can end everything it started. Programs it starts on purpose to outlive it
    // keep running when it ends in time: the job is closed without ending them.
    HANDLE job = CreateJobObjectW(nullptr, nullptr);
    if (job && !AssignProcessToJobObject(job, info.hProcess)) {
        CloseHandle(job);
        job = nullptr;
    }
    // A cancel that came between the look above and the start ends the program at once, as a later one does.
    const HANDLE ends[] = {info.hProcess, cancel};
    const DWORD waited = WaitForMultipleObjects(cancel ? 2 : 1, ends, FALSE, action.timeoutMs);
    if (waited == WAIT_OBJECT_0) {
        DWORD code = 0;
        GetExitCodeProcess(info.hProcess, &code);
        report.completed = true;
        report.succeeded = code == 0;
        report.detail = "exit code " + std::to_string(code);
    } else {
        EndDescendants(GetProcessId(info.hProcess));
        if (!job || !TerminateJobObject(job, 1))
            TerminateProcess(info.hProcess, 1);
        WaitForSingleObject(info.hProcess, 5000);
        report.cancelled = waited == WAIT_OBJECT_0 + 1;
        report.timedOut = !report.cancelled;
        report.detail = report.cancelled ? "the operation's cancel ended the program and every program it started"
                                         : "no end after " + std::to_string(action.timeoutMs) +
                                               " ms: the program and every program it started were ended";
    }
    if (job)
        CloseHandle(job);
    CloseHandle(info.hProcess);
    return report;
}

ActionReport Result(bool ok, const std::string& failure)
{
    ActionReport report;
    report.completed = true;
    report.succeeded = ok;
    if (!ok)
        report.detail = failure;
    return report;
}

// "a/b/c" names the element c below b below the root element a; "a/b/c@name" its attribute.
ActionReport SetXmlValue(const Action& action)
{
    tinyxml2::XMLDocument document;
    if (document.LoadFile(action.target.c_str()) != tinyxml2::XML_SUCCESS)
        return Result(false, std::string("cannot read the XML file: ") + document.ErrorStr());
    std::string path = action.name;
    std::string attribute;
    const size_t at = path.find('@');
    if (at != std::string::npos) {
        attribute = path.substr(at + 1);
        path.resize(at);
    }
    tinyxml2::XMLElement* element = nullptr;
    std::stringstream parts(path);
    std::string part;
    while (std::getline(parts, part, '/')) {
        // "*" names the document's root element whatever it is called.
        const char* name = part == "*" ? nullptr : part.c_str();
        element = element ? element->FirstChildElement(name) : document.FirstChildElement(name);
        if (!element)
            return Result(false, "no element " + part + " on the path " + action.name);
    }
    if (!element)
        return Result(false, "empty element path");
    if (attribute.empty())
        element->SetText(action.text.c_str());
    else
        element->SetAttribute(attribute.c_str(), action.text.c_str());
    // Through a temporary file that replaces the original: a crash never leaves half a file.
    if (!configedit::SaveXmlFile(document, action.target))
        return Result(false, "cannot write the XML file");
    return Result(true, "");
}

HKEY Hive(RegistryRoot root)
{
    return root == RegistryRoot::kLocalMachine ? HKEY_LOCAL_MACHINE : HKEY_CURRENT_USER;
}

// The key paths of the plans are literal (a 32-bit key names Wow6432Node itself), so the 64-bit view
// is used for the machine's part of the registry.
REGSAM View(RegistryRoot root)
{
    return root == RegistryRoot::kLocalMachine ? KEY_WOW64_64KEY : 0;
}

ActionReport SetRegistryValue(const Action& action)
{
    HKEY key = nullptr;
    LONG status = RegCreateKeyExW(Hive(action.root), Base::StringToWString(action.target).c_str(), 0, nullptr, 0,
                                  KEY_SET_VALUE | View(action.root), nullptr, &key, nullptr);
    if (status != ERROR_SUCCESS)
        return Result(false, ErrorDetail("cannot open the key", status));
    const std::wstring data = Base::StringToWString(action.text);
    status = RegSetValueExW(key, Base::StringToWString(action.name).c_str(), 0, REG_SZ,
                            reinterpret_cast<const BYTE*>(data.c_str()),
                            static_cast<DWORD>((data.size() + 1) * sizeof(wchar_t)));
    RegCloseKey(key);
    return Result(status == ERROR_SUCCESS, ErrorDetail("cannot write the value", status));
}

// A key that does not open at once may a moment later (a hive being loaded, a handle another program
// holds): the attempts follow one another without a pause.
ActionReport CreateRegistryKey(const Action& action)
{
    LONG status = ERROR_SUCCESS;
    for (unsigned long attempt = 1; attempt <= action.number; ++attempt) {
        HKEY key = nullptr;
        status = RegCreateKeyExW(Hive(action.root), Base::StringToWString(action.target).c_str(), 0, nullptr, 0,
                                 KEY_SET_VALUE | View(action.root), nullptr, &key, nullptr);
        if (status == ERROR_SUCCESS) {
            RegCloseKey(key);
            return Result(true, attempt == 1 ? "" : "created at attempt " + std::to_string(attempt));
        }
    }
    return Result(false, ErrorDetail(("not created in " + std::to_string(action.number) + " attempts").c_str(), status));
}

// The key must be there: a missing key is not made (see Plan::SetRegistryDword).
ActionReport SetRegistryDword(const Action& action)
{
    HKEY key = nullptr;
    LONG status = RegOpenKeyExW(Hive(action.root), Base::StringToWString(action.target).c_str(), 0,
                                KEY_SET_VALUE | View(action.root), &key);
    if (status != ERROR_SUCCESS)
        return Result(false, ErrorDetail("cannot open the key", status));
    const DWORD data = action.number;
    status = RegSetValueExW(key, Base::StringToWString(action.name).c_str(), 0, REG_DWORD,
                            reinterpret_cast<const BYTE*>(&data), sizeof data);
    RegCloseKey(key);
    return Result(status == ERROR_SUCCESS, ErrorDetail("cannot write the value", status));
}

// An earlier file of the name goes first: a write that fails must not leave it to pass for this one.
ActionReport WriteResource(const Action& action)
{
    const std::wstring file = Base::StringToWString(action.target);
    if (!DeleteFileW(file.c_str()) && GetLastError() != ERROR_FILE_NOT_FOUND && GetLastError() != ERROR_PATH_NOT_FOUND)
        return Result(false, ErrorDetail("cannot delete the earlier file", GetLastError()));
    return Result(Base::CFileUtils::liberateFileToTargetDir(action.target, static_cast<int>(action.number), action.text),
                  "the resource was not written (see the log line before)");
}

ActionReport CreateFolder(const Action& action)
{
    if (!Base::CFileUtils::IsFileExist(action.target))
        Base::CFileUtils::CreateMultiDir(action.target);
    return Result(Base::CFileUtils::IsFileExist(action.target), "the folder is not there");
}

ActionReport MakeCertificates(const Action& action)
{
    std::string folder;
    const bool made = MakeServerCertificates(action.name, action.flag, folder, ActionRunner());
    if (made && folder != action.target)
        return Result(false, "the certificates were made in " + folder);
    return Result(made, "the certificates were not made");
}

// A value (or key) that is already absent is the wanted state.
ActionReport DeleteRegistryValue(const Action& action)
{
    HKEY key = nullptr;
    LONG status = RegOpenKeyExW(Hive(action.root), Base::StringToWString(action.target).c_str(), 0,
                                KEY_SET_VALUE | View(action.root), &key);
    if (status == ERROR_FILE_NOT_FOUND)
        return Result(true, "");
    if (status != ERROR_SUCCESS)
        return Result(false, ErrorDetail("cannot open the key", status));
    status = RegDeleteValueW(key, Base::StringToWString(action.name).c_str());
    RegCloseKey(key);
    return Result(status == ERROR_SUCCESS || status == ERROR_FILE_NOT_FOUND,
                  ErrorDetail("cannot delete the value", status));
}

bool PathPresent(std::string path)
{
    while (path.size() > 3 && (path.back() == '\\' || path.back() == '/'))
        path.pop_back();
    WIN32_FIND_DATAW found;
    HANDLE find = FindFirstFileW(Base::StringToWString(path).c_str(), &found);
    if (find == INVALID_HANDLE_VALUE)
        return false;
    FindClose(find);
    return true;
}

// How often a service marked for deletion is looked at: the service manager tells no one when it
// finally drops a name, so its registration is read again at this pace until the removal's bound.
constexpr DWORD kServiceRemovalPollMs = 200;

// Waits, up to the removal's bound, while the service is still starting. A starting service accepts
// no stop (the manager refuses the request), and one deleted after that refusal goes on to run under
// its name, marked for deletion, for good: the one a script started a moment ago is often still
// starting on a busy machine.
void WaitWhileStarting(Base::CServiceSession& session, const std::string& service, unsigned long boundMs)
{
    const ULONGLONG start = GetTickCount64();
    SERVICE_STATUS status = {};
    bool starting = false;
    while (session.Status(status) && status.dwCurrentState == SERVICE_START_PENDING &&
           GetTickCount64() - start < boundMs) {
        starting = true;
        Sleep(kServiceRemovalPollMs);
    }
    if (starting)
        LOG("service %s was still starting; its start was waited for %lu ms", service.c_str(),
            static_cast<unsigned long>(GetTickCount64() - start));
}

// Whether a service of the name is registered whose program lies inside the folder (an empty folder:
// any service of the name). One whose configuration cannot be read is not taken for ours.
bool OwnServiceRegistered(const std::string& service, const std::string& folder)
{
    Base::CServerManager* services = Base::CServerManager::GetInstance();
    if (folder.empty())
        return services->isServiceExist(service);
    std::string commandLine;
    return services->getServiceCommandLine(service, commandLine) && ServiceBelongsToRoot(commandLine, folder);
}

// A service of the name registered for a program outside the folder: another program's, which a removal
// leaves alone (logged). Here for its registered command line, read already; below for its name.
bool ForeignService(const std::string& service, const std::string& commandLine, const std::string& folder,
                    ActionReport& report)
{
    if (ServiceBelongsToRoot(commandLine, folder))
        return false;
    LOG("service %s runs '%s', outside '%s': another program's, left alone", service.c_str(), commandLine.c_str(),
        folder.c_str());
    report = Result(true, "");
    report.detail = "another program's service (outside " + folder + "), left alone";
    return true;
}

bool ForeignService(const std::string& service, const std::string& folder, ActionReport& report)
{
    std::string commandLine;
    return Base::CServerManager::GetInstance()->getServiceCommandLine(service, commandLine) &&
           ForeignService(service, commandLine, folder, report);
}

// Whether a service of the name whose program lies inside the folder (an empty folder: any service of the
// name) is registered, looked up on the session's connection.
bool OwnServiceRegistered(Base::CServiceSession& session, const std::string& folder)
{
    std::string commandLine;
    return session.Registered(commandLine) && (folder.empty() || ServiceBelongsToRoot(commandLine, folder));
}

// Stops and deletes the service when its program lies inside the folder, then waits until it is no
// longer registered: a service marked for deletion keeps its name until its process has ended and the
// last handle is closed, and an install script run meanwhile would find the name taken. The stop waits
// for the end of its program (stopServiceUntilEnded), so that the name mostly goes with the deletion. A service of
// the name that another program registered is never touched. One connection to the service manager and
// one handle to the service serve the whole removal; a removal that last saw the name free says so
// (foundAbsent), as one that found no service of the name does.
ActionReport RemoveService(const std::string& service, const std::string& folder, const ServiceWaits& waits)
{
    Base::CServiceSession session(service);
    ActionReport absent = Result(true, "");
    absent.foundAbsent = true;
    if (!session.IsOpen()) {
        if (session.OpenError() == ERROR_SERVICE_DOES_NOT_EXIST)
            return absent;
        // Registered, but not to be opened for its removal: another program's is left alone; ours stays.
        std::string commandLine;
        if (!Base::CServerManager::GetInstance()->getServiceCommandLine(service, commandLine))
            return absent;
        ActionReport foreign;
        if (ForeignService(service, commandLine, folder, foreign))
            return foreign;
        return Result(false, ErrorDetail(("the service " + service + " cannot be opened to stop and delete it").c_str(),
                                         session.OpenError()));
    }
    // One look at the registration tells whose it is.
    std::string commandLine;
    session.CommandLine(commandLine);
    ActionReport foreign;
    if (ForeignService(service, commandLine, folder, foreign))
        return foreign;
    WaitWhileStarting(session, service, waits.removalMs);
    const bool stopped = session.StopUntilEnded(waits.stopMs);
    const bool deleted = session.DeleteAndClose();
    const ULONGLONG start = GetTickCount64();
    bool registered = OwnServiceRegistered(session, folder);
    while (deleted && registered && GetTickCount64() - start < waits.removalMs) {
        Sleep(kServiceRemovalPollMs);
        registered = OwnServiceRegistered(session, folder);
    }
    if (!registered)
        return absent;
    // What the service manager last said of it: a service that did not stop names its state and what it
    // accepts, so that the log tells a refused stop from one that never came.
    std::string state;
    SERVICE_STATUS status = {};
    if (Base::CServerManager::GetInstance()->queryServiceStatus(service, status))
        state = "; state " + std::to_string(status.dwCurrentState) + ", controls accepted " +
                std::to_string(status.dwControlsAccepted);
    return Result(false, "the service " + service + (stopped ? " stopped" : " did not stop") +
                             (deleted ? ", was deleted, but is still registered after " : ", was not deleted; registered after ") +
                             std::to_string(waits.removalMs) + " ms" + state);
}

// The shortcut's name: as it stands, or its text with the first "%s" replaced by the display name (the
// text is never used as a format).
std::wstring ShortcutName(const Shortcut& shortcut)
{
    if (!shortcut.name.empty())
        return shortcut.name;
    const std::wstring display =
        !shortcut.displayName.empty()
            ? shortcut.displayName
            : CConfigXmlHandler::GetInstance()->MakeDisplayName(shortcut.displayType, shortcut.brandName);
    std::wstring name = CCharacterMgr::GetInstance()->GetString(shortcut.text.c_str());
    const size_t at = name.find(L"%s");
    if (at != std::wstring::npos)
        name.replace(at, 2, display);
    return name;
}

ActionReport DeleteShortcut(const Shortcut& shortcut)
{
    const std::wstring name = ShortcutName(shortcut);
    if (name.empty())
        return Result(false, "the shortcut has no name (text " + shortcut.text + ")");
    CMenuAndDesk places;
    const std::wstring file = places.ShortcutFile(shortcut.desktop, name, shortcut.folder);
    if (file.empty())
        return Result(false, "the system names no desktop or start menu");
    const bool gone = places.DeleteShortcut(shortcut.desktop, name, shortcut.folder);
    ActionReport report = Result(gone, Base::WStringToString(file) + " is still there");
    if (gone)
        report.detail = Base::WStringToString(file) + " is not there";
    return report;
}

ActionReport DeleteUninstallEntry(int productType)
{
    CRegeditInfo registry;
    registry.DeleteProductKey(productType);
    return Result(!registry.ProductKeyExists(productType),
                  "the key " + registry.GetUninstallKeyPath(productType, HKEY_LOCAL_MACHINE) + " is still there");
}

std::atomic<IActionRunner*> g_runner{nullptr};

// Every action this runner has begun but the end-process ones, on any thread.
std::atomic<unsigned long> g_actionsBegun{0};

// This thread's latest list of the running processes, for the end-process actions right after it: the
// end-process actions of a step follow one another (a component's programs one by one), and one look at
// the processes serves them all. It serves only within its step, only while no other action has begun
// since it was taken (on any thread: a script or a program started may have started one of ours) and
// only until a process is ended (a monitor ended may have started its program again); the check that
// ended processes are gone takes a new one, which then serves the next.
struct ProcessLook {
    bool current = false;
    unsigned long actionsBegun = 0;
    std::vector<ProcessEntry> processes;
};

void WINAPI DeleteProcessLook(void* look)
{
    delete static_cast<ProcessLook*>(look);
}

// This thread's look, made on its first use and deleted by the fiber-local slot's callback when the thread
// ends. It is not a thread_local object: this compiler's thread-local storage is freed at a thread's end
// before the destructors of its thread_local objects run, and such a destructor would free a list read from
// freed memory. The pointer itself needs no destructor.
thread_local ProcessLook* t_look = nullptr;

ProcessLook& ThisThreadsLook()
{
    if (!t_look) {
        t_look = new ProcessLook;
        static const DWORD slot = FlsAlloc(DeleteProcessLook);
        if (slot != FLS_OUT_OF_INDEXES)
            FlsSetValue(slot, t_look);
    }
    return *t_look;
}

void ForgetProcesses()
{
    if (t_look) {
        t_look->current = false;
        t_look->processes.clear();
    }
}

// A new list, kept for the actions after; null when the processes cannot be listed.
const std::vector<ProcessEntry>* NewProcessList()
{
    ProcessLook& look = ThisThreadsLook();
    look.actionsBegun = g_actionsBegun.load();
    look.current = ListProcesses(look.processes);
    return look.current ? &look.processes : nullptr;
}

// The kept list while it is current, else a new one.
const std::vector<ProcessEntry>* CurrentProcessList()
{
    const ProcessLook& look = ThisThreadsLook();
    if (look.current && look.actionsBegun == g_actionsBegun.load())
        return &look.processes;
    return NewProcessList();
}

} // namespace

ActionReport CSystemActionRunner::Perform(const Action& action)
{
    if (action.kind != ActionKind::kEndProcess) {
        ++g_actionsBegun;
        ForgetProcesses();
    }
    const DWORD started = GetTickCount();
    const ActionReport report = PerformKind(action);
    if (!action.timing.empty())
        LOG("%s", RunTimeLine(action.timing, static_cast<unsigned long>((GetTickCount() - started) / 1000)).c_str());
    const std::string& outcome = report.succeeded ? action.loggedOnSuccess : action.loggedOnFailure;
    if (!outcome.empty())
        LOG("%s", outcome.c_str());
    return report;
}

ActionReport CSystemActionRunner::PerformKind(const Action& action)
{
    Base::CServerManager* services = Base::CServerManager::GetInstance();
    switch (action.kind) {
    case ActionKind::kCopyTree: {
        if (Literal(action.source) && Attributes(action.source) == INVALID_FILE_ATTRIBUTES) {
            ActionReport missing;
            missing.completed = true;
            missing.detail = "the source is not there: nothing copied";
            return missing;
        }
        // One file into a folder: without the interpreter and xcopy (two child processes for one file).
        if (CopiesFileIntoFolder(action))
            return CopyFileIntoFolder(action);
        ActionReport report = RunCmd(action);
        if (report.completed && !TreeCopied(action.source, action.target, report.detail))
            report.succeeded = false;
        return report;
    }
    case ActionKind::kRemoveFolder:
        if (!Base::CFileUtils::MayDeleteFolder(Base::StringToWString(action.target))) {
            ActionReport refused;
            refused.completed = true;
            refused.detail = "refused: \"" + action.target +
                             "\" is not a whole path, is a root, or holds the running program or the current folder";
            return refused;
        }
        return Literal(action.target) ? RemoveFolder(action) : RunCmd(action);
    case ActionKind::kCopyFile: return CopiesDirectly(action) ? CopyOneFile(action) : RunCmd(action);
    case ActionKind::kDeleteFile:
        if (DeletesDirectly(action))
            return DeleteOneFile(action);
        return RunCmd(action);
    case ActionKind::kMove:
    case ActionKind::kCommand:
    case ActionKind::kRunBatch:
        if (ScriptMissing(action)) {
            // Judged as the interpreter's run would be: it ended, and left nothing.
            ActionReport skipped;
            skipped.completed = true;
            skipped.detail = InFolder(action.target, action.name) + " is not there: skipped, nothing ran";
            return skipped;
        }
        if (action.kind == ActionKind::kRunBatch && action.stallMs)
            return RunWatchedCmd(action);
        return RunCmd(action);
    case ActionKind::kRunProgram: return RunProgram(action);
    case ActionKind::kRemoveService: return RemoveService(action.name, action.target, action.serviceWaits);
    case ActionKind::kStopService: {
        const std::string notStopped = "the service " + action.name + " did not stop within " +
                                       std::to_string(action.serviceWaits.stopMs) + " ms";
        // A stop of a service that is not there fails at once, and says so rather than naming a wait
        // that never happened.
        const std::string notThere = "the service " + action.name + " is not registered: nothing to stop";
        if (!action.target.empty()) {
            // One look at the registration tells whether there is a service of the name and whose it is:
            // one that is not registered has nothing to stop, as the stop itself would find.
            Base::CServiceSession session(action.name);
            if (!session.IsOpen() && session.OpenError() == ERROR_SERVICE_DOES_NOT_EXIST)
                return Result(false, notThere);
            // A registration that cannot be read counts as another program's, as below.
            std::string commandLine;
            if (session.IsOpen())
                session.CommandLine(commandLine);
            ActionReport foreign;
            if (session.IsOpen() ? ForeignService(action.name, commandLine, action.target, foreign)
                                 : ForeignService(action.name, action.target, foreign))
                return foreign;
        }
        if (services->stopService(action.name, action.serviceWaits.stopMs))
            return Result(true, "");
        return Result(false, services->isServiceExist(action.name) ? notStopped : notThere);
    }
    case ActionKind::kStartService:
        if (!action.target.empty() && services->isForeignService(action.name, action.target))
            return Result(false, "another program's service (outside " + action.target + "): not started");
        return Result(services->startServiceUntilRunning(action.name), "the service did not start");
    case ActionKind::kSetStartType:
        return Result(services->setStartType(action.name, action.flag), "the start type was not changed");
    case ActionKind::kEndProcess: {
        const ProcessImage which =
            action.target.empty() ? ProcessImage::File(action.name) : ProcessImage::NamedIn(action.name, action.target);
        const std::vector<DWORD> running = FindProcesses(which, CurrentProcessList);
        if (running.empty()) {
            ActionReport absent = Result(true, "");
            absent.foundAbsent = true;
            return absent;
        }
        ForgetProcesses();
        LOG("ending %d process(es) of %s", static_cast<int>(running.size()), which.Describe().c_str());
        return Result(EndProcessIds(running, kProcessEndTimeoutMs),
                      "a process did not end within " + std::to_string(kProcessEndTimeoutMs) + " ms");
    }
    case ActionKind::kSetXmlValue: return SetXmlValue(action);
    case ActionKind::kSetRegistryValue: return SetRegistryValue(action);
    case ActionKind::kDeleteRegistryValue: return DeleteRegistryValue(action);
    case ActionKind::kCreateRegistryKey: return CreateRegistryKey(action);
    case ActionKind::kUnpack:
        if (!Base::CFileUtils::liberate7zaExe())
            return Result(false, "the 7-Zip program could not be written");
        return Result(Base::CFileUtils::unrarFile(action.target, action.source, action.timeoutMs),
                      "not unpacked, or not within " + std::to_string(action.timeoutMs) +
                          " ms (see the unpack log in the temporary folder)");
    case ActionKind::kTellUser: TellUser(action.message); return Result(true, "");
    case ActionKind::kSetRegistryDword: return SetRegistryDword(action);
    case ActionKind::kEditXml:
        return Result(configedit::RunXmlEditor(action.editor), "the file did not load or was not written");
    case ActionKind::kWriteResource: return WriteResource(action);
    case ActionKind::kCreateFolder: return CreateFolder(action);
    case ActionKind::kCheck: return Result(Holds(action.checked), "does not hold");
    case ActionKind::kLogLine: LOG("%s", action.text.c_str()); return Result(true, "");
    case ActionKind::kMakeCertificates: return MakeCertificates(action);
    case ActionKind::kDeleteShortcut: return DeleteShortcut(action.shortcut);
    case ActionKind::kDeleteUninstallKey: return DeleteUninstallEntry(static_cast<int>(action.number));
    case ActionKind::kDeletePublicData:
        return Result(DeletePublicDataFolder(static_cast<int>(action.number)), "the folder is still there");
    case ActionKind::kRecycleFolder:
        return Result(Base::CFileUtils::delFolder(CString(Base::StringToWString(action.target).c_str()), true),
                      "not moved to the recycle bin (refused, or the shell failed)");
    case ActionKind::kDeployComponent:
        if (!action.deployment)
            return Result(false, "nothing describes the deployment");
        return Result(DeployComponentWork(*action.deployment), "not unpacked (see the lines of the unpack before)");
    case ActionKind::kCustom: return Result(action.run && action.run(), "the action reported a failure");
    }
    return Result(false, "unknown action");
}

bool CSystemActionRunner::Holds(const Postcondition& condition)
{
    Base::CServerManager* services = Base::CServerManager::GetInstance();
    switch (condition.kind) {
    case Postcondition::kNone: return true;
    case Postcondition::kServiceRegistered: return OwnServiceRegistered(condition.subject, condition.folder);
    case Postcondition::kServiceRunning: return services->isServiceRunning(condition.subject);
    case Postcondition::kServiceAbsent: return !OwnServiceRegistered(condition.subject, condition.folder);
    case Postcondition::kServiceNotForeign:
        // One look at each registration: the name is free, or its program lies inside the folder (without
        // a folder no name counts as another program's).
        for (const std::string& service : condition.Services()) {
            std::string commandLine;
            if (services->getServiceCommandLine(service, commandLine) && !condition.folder.empty() &&
                !ServiceBelongsToRoot(commandLine, condition.folder))
                return false;
        }
        return true;
    case Postcondition::kFilePresent: return PathPresent(condition.subject);
    case Postcondition::kFileAbsent: return !PathPresent(condition.subject);
    // Always a new look, which the end-process actions after it may use.
    case Postcondition::kProcessGone: return FindProcesses(condition.Process(), NewProcessList).empty();
    case Postcondition::kTcpPortFree: {
        const unsigned long port = std::strtoul(condition.subject.c_str(), nullptr, 10);
        return port >= 1 && port <= 65535 &&
               !Base::CPortCheck::GetInstance()->CheckPort(static_cast<unsigned short>(port), Base::CPortCheck::kTcp);
    }
    }
    return false;
}

void CSystemActionRunner::StepEnded()
{
    ForgetProcesses();
}

IActionRunner& ActionRunner()
{
    static CSystemActionRunner system;
    IActionRunner* installed = g_runner;
    return installed ? *installed : system;
}

void SetActionRunner(IActionRunner* runner)
{
    g_runner = runner;
}

void SignalOperationCancel()
{
    SetEvent(OperationCancelEvent());
}

void ClearOperationCancel()
{
    ResetEvent(OperationCancelEvent());
}

} // namespace SetUp
