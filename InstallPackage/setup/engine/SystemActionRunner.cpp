// Every kind of action, done for real on Windows.
#include "SystemActionRunner.h"

#include <windows.h>
#include <shellapi.h>

#include <atomic>
#include <sstream>
#include <utility>
#include <vector>

#include <tinyxml2.h>

#include "ConfigEdits.h"
#include "ProcessMgr.h"
#include "UserPrompt.h"
#include "base/CommandLine.h"
#include "base/FileUtils.h"
#include "base/ServerManager.h"
#include "base/StringUtils.h"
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
        report.detail = "no end after " + std::to_string(action.timeoutMs) +
                        " ms: the command and every program it started were ended";
    } else {
        report.completed = true;
        report.succeeded = child.exitCode == 0;
        report.detail = "exit code " + std::to_string(child.exitCode);
    }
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

ActionReport RunProgram(const Action& action)
{
    ActionReport report;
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
    if (WaitForSingleObject(info.hProcess, action.timeoutMs) == WAIT_OBJECT_0) {
        DWORD code = 0;
        GetExitCodeProcess(info.hProcess, &code);
        report.completed = true;
        report.succeeded = code == 0;
        report.detail = "exit code " + std::to_string(code);
    } else {
        TerminateProcess(info.hProcess, 1);
        WaitForSingleObject(info.hProcess, 5000);
        report.detail = "no end after " + std::to_string(action.timeoutMs) + " ms: the program was ended";
    }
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

std::atomic<IActionRunner*> g_runner{nullptr};

} // namespace

ActionReport CSystemActionRunner::Perform(const Action& action)
{
    Base::CServerManager* services = Base::CServerManager::GetInstance();
    switch (action.kind) {
    case ActionKind::kCopyTree: {
        ActionReport report = RunCmd(action);
        if (report.completed && !TreeCopied(action.source, action.target, report.detail))
            report.succeeded = false;
        return report;
    }
    case ActionKind::kCopyFile:
    case ActionKind::kDeleteFile:
    case ActionKind::kRemoveFolder:
    case ActionKind::kMove:
    case ActionKind::kCommand:
    case ActionKind::kRunBatch: return RunCmd(action);
    case ActionKind::kRunProgram: return RunProgram(action);
    case ActionKind::kRemoveService:
        services->stopService(action.name);
        return Result(services->deleteService(action.name), "the service was not deleted");
    case ActionKind::kStopService: return Result(services->stopService(action.name), "the service did not stop");
    case ActionKind::kStartService: return Result(services->startService(action.name), "the service did not start");
    case ActionKind::kSetStartType:
        return Result(services->setStartType(action.name, action.flag), "the start type was not changed");
    case ActionKind::kEndProcess: {
        const ProcessImage which =
            action.target.empty() ? ProcessImage::File(action.name) : ProcessImage::NamedIn(action.name, action.target);
        return Result(EndProcesses(which), "a process did not end within " + std::to_string(kProcessEndTimeoutMs) + " ms");
    }
    case ActionKind::kSetXmlValue: return SetXmlValue(action);
    case ActionKind::kSetRegistryValue: return SetRegistryValue(action);
    case ActionKind::kDeleteRegistryValue: return DeleteRegistryValue(action);
    case ActionKind::kUnpack:
        Base::CFileUtils::liberate7zaExe();
        return Result(Base::CFileUtils::unrarFile(action.target, action.source),
                      "not unpacked (see the unpack log in the temporary folder)");
    case ActionKind::kTellUser: TellUser(action.message); return Result(true, "");
    case ActionKind::kCustom: return Result(action.run && action.run(), "the action reported a failure");
    }
    return Result(false, "unknown action");
}

bool CSystemActionRunner::Holds(const Postcondition& condition)
{
    Base::CServerManager* services = Base::CServerManager::GetInstance();
    switch (condition.kind) {
    case Postcondition::kNone: return true;
    case Postcondition::kServiceRegistered: return services->isServiceExist(condition.subject);
    case Postcondition::kServiceRunning: return services->isServiceRunning(condition.subject);
    case Postcondition::kServiceAbsent: return !services->isServiceExist(condition.subject);
    case Postcondition::kFilePresent: return PathPresent(condition.subject);
    case Postcondition::kFileAbsent: return !PathPresent(condition.subject);
    case Postcondition::kProcessGone: return FindProcesses(condition.Process()).empty();
    }
    return false;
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

} // namespace SetUp
