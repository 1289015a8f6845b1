// The uninstaller: the package's own program linked without its payload archives. The packages carry
// it as EXE 176 and write it into the product's public folder, where the uninstall entry
// (UninstallString, DisplayIcon) and the "Uninstall" shortcut name it. Started from there it copies
// itself into a new folder of its own in the user's temporary folder, starts the copy there, with that
// folder as its current folder, and ends, because the removal deletes the folder it was started from
// (and a program's current folder cannot be deleted). The copy waits for it to end, asks the removal's
// questions and removes the product through the uninstall pages (Pages::RunRemoveRoad), which end it
// with the removal's exit code; its file and folder are deleted at the next restart.
#include "SetupApp.h"

#include <aclapi.h>
#include <objbase.h>
#include <sddl.h>

#include <cstdint>
#include <cwchar>
#include <string>
#include <thread>
#include <vector>

#include "ExitCodes.h"
#include "app/BoxPrompt.h"
#include "base/FileUtils.h"
#include "base/Log.h"
#include "base/ServerManager.h"
#include "base/StringUtils.h"
#include "config/Codes.h"
#include "config/ConfigXmlHandler.h"
#include "config/InstallState.h"
#include "config/ModeMgr.h"
#include "controls/TipCertainDlg.h"
#include "controls/TipDlg.h"
#include "controls/UiText.h"
#include "engine/ProcessMgr.h"
#include "pages/PageText.h"
#include "pages/UninstallPages.h"

using Pages::Text;

namespace {

// The copy's command line: this marker and the handle of the started program, which the copy inherits.
const wchar_t kHandOverMarker[] = L"--handed-over";
// The started program ends as soon as the copy runs; one that takes longer hangs, and the removal
// goes on without it (its file then stays in the public folder).
const DWORD kOriginalEndBoundMs = 30 * 1000;
// A removal that left files in use, deleted at the next restart.
const int kExitRemovedAfterRestart = 3010;

std::wstring ModulePath()
{
    std::vector<wchar_t> path(MAX_PATH);
    for (;;) {
        const DWORD length = GetModuleFileNameW(nullptr, path.data(), static_cast<DWORD>(path.size()));
        if (length < path.size())
            return std::wstring(path.data(), length);
        path.resize(path.size() * 2);
    }
}

// How many names the hand-over tries for its copy's folder before it gives up.
const int kCopyFolderAttempts = 100;

std::wstring CopyName()
{
    return L"uninstall-" + Base::StringToWString(Base::CFileUtils::GetProductGUID(-1)) + L".exe";
}

std::wstring CopyFolderPrefix()
{
    return L"uninstall-" + Base::StringToWString(Base::CFileUtils::GetProductGUID(-1)) + L"-";
}

// 32 hexadecimal digits nobody can guess (a random GUID's); empty when none could be made.
std::wstring RandomName()
{
    GUID random{};
    if (FAILED(CoCreateGuid(&random)))
        return std::wstring();
    wchar_t text[40] = {};
    swprintf(text, sizeof(text) / sizeof(text[0]), L"%08lx%04x%04x%02x%02x%02x%02x%02x%02x%02x%02x",
             static_cast<unsigned long>(random.Data1), random.Data2, random.Data3, random.Data4[0], random.Data4[1],
             random.Data4[2], random.Data4[3], random.Data4[4], random.Data4[5], random.Data4[6], random.Data4[7]);
    return text;
}

// The security identifier of the account this program runs as.
std::vector<BYTE> AccountSid()
{
    std::vector<BYTE> sid;
    HANDLE token = nullptr;
    if (!OpenProcessToken(GetCurrentProcess(), TOKEN_QUERY, &token))
        return sid;
    DWORD size = 0;
    GetTokenInformation(token, TokenUser, nullptr, 0, &size);
    std::vector<BYTE> user(size);
    if (size && GetTokenInformation(token, TokenUser, user.data(), size, &size)) {
        PSID account = reinterpret_cast<TOKEN_USER*>(user.data())->User.Sid;
        sid.assign(static_cast<BYTE*>(account), static_cast<BYTE*>(account) + GetLengthSid(account));
    }
    CloseHandle(token);
    return sid;
}

std::wstring SidText(std::vector<BYTE> sid)
{
    LPWSTR text = nullptr;
    if (sid.empty() || !ConvertSidToStringSidW(sid.data(), &text))
        return std::wstring();
    std::wstring result = text;
    LocalFree(text);
    return result;
}

// The rights of the copy's folder and of what is made in it: owned by the account that runs the
// uninstaller, full control for it and for the system (which deletes the folder at the next restart),
// nothing inherited from the temporary folder, whose rights may let others in (the system's shared
// one when a management tool runs the uninstall entry as SYSTEM).
std::wstring CopyFolderSddl(const std::wstring& account)
{
    return L"O:" + account + L"D:P(A;OICI;FA;;;" + account + L")(A;OICI;FA;;;SY)";
}

// A folder for the copy, made new in the user's temporary folder under a name nobody can guess, with
// rights for this account only: a folder that exists already is never taken, so that nothing but the
// copy lies beside it (a library placed there beforehand would be loaded with the copy's own imports).
// Empty when none could be made.
std::wstring MakeCopyFolder()
{
    wchar_t temp[MAX_PATH + 1] = {};
    GetTempPathW(MAX_PATH, temp);
    const std::wstring account = SidText(AccountSid());
    PSECURITY_DESCRIPTOR descriptor = nullptr;
    if (account.empty() || !ConvertStringSecurityDescriptorToSecurityDescriptorW(
                               CopyFolderSddl(account).c_str(), SDDL_REVISION_1, &descriptor, nullptr)) {
        LOG("the rights for the uninstaller's copy could not be made: error %lu", GetLastError());
        return std::wstring();
    }
    SECURITY_ATTRIBUTES rights{sizeof(SECURITY_ATTRIBUTES), descriptor, FALSE};
    std::wstring made;
    for (int attempt = 0; attempt < kCopyFolderAttempts; ++attempt) {
        const std::wstring random = RandomName();
        if (random.empty()) {
            LOG("no name for the uninstaller's copy could be drawn");
            break;
        }
        const std::wstring folder = std::wstring(temp) + CopyFolderPrefix() + random;
        if (CreateDirectoryW(folder.c_str(), &rights)) {
            made = folder;
            break;
        }
        const DWORD error = GetLastError();
        if (error != ERROR_ALREADY_EXISTS) {
            LOG("the folder [%s] for the uninstaller's copy could not be made: error %lu",
                Base::WStringToString(folder).c_str(), error);
            break;
        }
    }
    LocalFree(descriptor);
    if (made.empty())
        LOG("no new folder for the uninstaller's copy could be made in [%s]", Base::WStringToString(temp).c_str());
    return made;
}

std::wstring FolderOf(const std::wstring& path)
{
    const size_t slash = path.find_last_of(L"\\/");
    return slash == std::wstring::npos ? std::wstring() : path.substr(0, slash);
}

std::wstring CurrentFolder()
{
    std::vector<wchar_t> folder(MAX_PATH + 1);
    const DWORD length = GetCurrentDirectoryW(static_cast<DWORD>(folder.size()), folder.data());
    if (length >= folder.size()) {
        folder.resize(length + 1);
        return std::wstring(folder.data(), GetCurrentDirectoryW(static_cast<DWORD>(folder.size()), folder.data()));
    }
    return std::wstring(folder.data(), length);
}

// The path with every folder's long name (the temporary folder may be given in short names).
std::wstring LongPath(const std::wstring& path)
{
    std::vector<wchar_t> buffer(MAX_PATH + 1);
    DWORD length = GetLongPathNameW(path.c_str(), buffer.data(), static_cast<DWORD>(buffer.size()));
    if (length >= buffer.size()) {
        buffer.resize(length + 1);
        length = GetLongPathNameW(path.c_str(), buffer.data(), static_cast<DWORD>(buffer.size()));
    }
    return length > 0 && length < buffer.size() ? std::wstring(buffer.data(), length) : path;
}

std::wstring WithoutTrailingSlash(std::wstring path)
{
    while (!path.empty() && (path.back() == L'\\' || path.back() == L'/'))
        path.pop_back();
    return path;
}

// Whether the folder's owner is the account this program runs as: the uninstaller names itself the owner
// of the copy's folder, and a folder someone else made under such a name is never taken for it.
bool OwnedByThisAccount(const std::wstring& folder)
{
    const std::vector<BYTE> account = AccountSid();
    PSID owner = nullptr;
    PSECURITY_DESCRIPTOR descriptor = nullptr;
    if (account.empty() || GetNamedSecurityInfoW(folder.c_str(), SE_FILE_OBJECT, OWNER_SECURITY_INFORMATION, &owner,
                                                 nullptr, nullptr, nullptr, &descriptor) != ERROR_SUCCESS)
        return false;
    const bool own = owner && EqualSid(owner, const_cast<BYTE*>(account.data()));
    LocalFree(descriptor);
    return own;
}

// Why this program may not act as the uninstaller's copy; empty when it may: it runs as the copy's
// file from a folder named as the uninstaller names the one it makes for it below the temporary folder,
// and the handle it was given is a process (the started uninstaller, whose end it waits for).
std::string HandOverRefusal(HANDLE original)
{
    const std::wstring self = ModulePath();
    const std::wstring folder = FolderOf(self);
    wchar_t temp[MAX_PATH + 1] = {};
    GetTempPathW(MAX_PATH, temp);
    if (folder.empty() || _wcsicmp(LongPath(FolderOf(folder)).c_str(), LongPath(WithoutTrailingSlash(temp)).c_str()) != 0)
        return "it does not run from a folder of its own in the temporary folder";
    const std::wstring folderName = folder.substr(folder.find_last_of(L"\\/") + 1);
    const std::wstring fileName = self.substr(folder.size() + 1);
    if (_wcsnicmp(folderName.c_str(), CopyFolderPrefix().c_str(), CopyFolderPrefix().size()) != 0 ||
        _wcsicmp(fileName.c_str(), CopyName().c_str()) != 0)
        return "its folder or file is not named as the uninstaller names its copy";
    if (!OwnedByThisAccount(folder))
        return "its folder was not made by this account";
    if (!original || GetProcessId(original) == 0)
        return "the handle it was given is not a process";
    return std::string();
}

// Windows deletes the file or the (then empty) folder at the next restart, in the order asked.
void DeleteAtNextRestart(const std::wstring& path)
{
    if (MoveFileExW(path.c_str(), nullptr, MOVEFILE_DELAY_UNTIL_REBOOT))
        LOG("[%s] is deleted at the next restart", Base::WStringToString(path).c_str());
    else
        LOG("[%s] could not be marked for deletion at the next restart: error %lu",
            Base::WStringToString(path).c_str(), GetLastError());
}

// The handle that follows the marker in the copy's command line; false for any other command line.
bool ParseHandOver(const std::wstring& cmdLine, HANDLE* original)
{
    const std::wstring marker = std::wstring(kHandOverMarker) + L" ";
    if (cmdLine.compare(0, marker.size(), marker) != 0)
        return false;
    const std::wstring number = cmdLine.substr(marker.size());
    if (number.empty() || number.size() > 19 || number.find_first_not_of(L"0123456789") != std::wstring::npos)
        return false;
    *original = reinterpret_cast<HANDLE>(static_cast<uintptr_t>(std::stoull(number)));
    return true;
}

// The uninstaller's own boxes are shown whatever the removal's flag says: a user started it.
void Tell(const CString& message)
{
    LOG("message: %s", Base::CStringToString(message).c_str());
    CBoxPrompt().Tell(message);
}

// Once the removal's pages (or the wait box) take over, the engine's and the steps' own boxes become log
// lines, as on the maintenance page's Remove: the pages tell the outcome.
void PagesTellTheOutcome()
{
    SetUp::CInstallState::GetInstance()->SetUnattended(true);
}

} // namespace

bool CsetupApp::IsUninstallerCopy(HANDLE* original) const
{
    return IsUninstallerProgram() && ParseHandOver(m_cmdLine, original);
}

BOOL CsetupApp::HandOverToCopy()
{
    // Another removal's copy (or another installer) runs: its copy would only refuse once started.
    const bool another = IsAnotherInstanceRunning();
    if (m_instanceMutex) {
        CloseHandle(m_instanceMutex);
        m_instanceMutex = nullptr;
    }
    if (another) {
        LOG("another instance of the installer runs: the uninstaller hands over to no copy");
        ShowTip(Text("ThisInstallationAlregEBrSkNy"));
        return Refuse(SetUp::kExitAnotherInstall, FALSE);
    }
    const std::wstring self = ModulePath();
    const std::wstring folder = MakeCopyFolder();
    if (folder.empty()) {
        ShowTip(Text("InitializationFailed"));
        return Refuse(SetUp::kExitInstallFailure, FALSE);
    }
    const std::wstring copy = folder + L"\\" + CopyName();
    LOG("the uninstaller [%s] hands over to its copy [%s]", Base::WStringToString(self).c_str(),
        Base::WStringToString(copy).c_str());
    if (!CopyFileW(self.c_str(), copy.c_str(), TRUE)) {
        LOG("the uninstaller could not be copied to [%s]: error %lu", Base::WStringToString(copy).c_str(),
            GetLastError());
        RemoveDirectoryW(folder.c_str());
        ShowTip(Text("InitializationFailed"));
        return Refuse(SetUp::kExitInstallFailure, FALSE);
    }
    // The copy inherits a handle of this process, so that it waits for exactly this process to end.
    HANDLE selfHandle = nullptr;
    if (!DuplicateHandle(GetCurrentProcess(), GetCurrentProcess(), GetCurrentProcess(), &selfHandle,
                         SYNCHRONIZE | PROCESS_QUERY_LIMITED_INFORMATION, TRUE, 0))
        selfHandle = nullptr;
    std::wstring command = L"\"" + copy + L"\" " + kHandOverMarker + L" " +
                           std::to_wstring(reinterpret_cast<uintptr_t>(selfHandle));
    std::vector<wchar_t> line(command.begin(), command.end());
    line.push_back(L'\0');
    STARTUPINFOW startup{};
    startup.cb = sizeof(startup);
    PROCESS_INFORMATION info{};
    // Its current folder is its own, whatever folder this program was started in.
    const BOOL started = CreateProcessW(copy.c_str(), line.data(), nullptr, nullptr, TRUE, 0, nullptr,
                                        folder.c_str(), &startup, &info);
    const DWORD error = GetLastError();
    if (selfHandle)
        CloseHandle(selfHandle);
    if (!started) {
        LOG("the copy [%s] did not start: error %lu", Base::WStringToString(copy).c_str(), error);
        DeleteFileW(copy.c_str());
        RemoveDirectoryW(folder.c_str());
        ShowTip(Text("InitializationFailed"));
        return Refuse(SetUp::kExitInstallFailure, FALSE);
    }
    LOG("the copy runs as process %lu; the uninstaller ends", info.dwProcessId);
    CloseHandle(info.hThread);
    CloseHandle(info.hProcess);
    return Refuse(SetUp::kExitSuccess, FALSE);
}

bool CsetupApp::RefusedHandOver(HANDLE original)
{
    const std::string refusal = HandOverRefusal(original);
    if (refusal.empty())
        return false;
    // Started so by anyone else, it would wait on whatever the number names and have its own file
    // deleted at the next restart.
    LOG("the command line [%s] is the uninstaller's copy's own and is refused: %s; nothing was done",
        Base::WStringToString(m_cmdLine).c_str(), refusal.c_str());
    Refuse(SetUp::kExitBadCommandLine, FALSE);
    return true;
}

void CsetupApp::TakeOverFromOriginal(HANDLE original)
{
    // The copy's command line is the hand-over, not a run without a user: a user started the uninstaller,
    // and the copy's refusals before the removal (the client registered for all users, this user no
    // administrator) are told in boxes.
    SetUp::CInstallState::GetInstance()->SetUnattended(false);
    if (original) {
        const DWORD waited = WaitForSingleObject(original, kOriginalEndBoundMs);
        if (waited == WAIT_OBJECT_0)
            LOG("the started uninstaller has ended; its copy removes the product");
        else
            LOG("the started uninstaller has not ended within %lu s (wait result %lu); the removal goes on",
                kOriginalEndBoundMs / 1000, waited);
        CloseHandle(original);
    }
    // Its own folder is its current folder, whatever started it: nothing of the removal holds another.
    const std::wstring self = ModulePath();
    const std::wstring folder = FolderOf(self);
    if (!folder.empty() && !SetCurrentDirectoryW(folder.c_str()))
        LOG("[%s] could not be made the current folder: error %lu", Base::WStringToString(folder).c_str(),
            GetLastError());
    LOG("the copy runs in its own folder; current folder [%s]", Base::WStringToString(CurrentFolder()).c_str());
    // The copy runs from its file until it ends: Windows deletes the file, then its folder, at the next
    // restart.
    DeleteAtNextRestart(self);
    if (!folder.empty())
        DeleteAtNextRestart(folder);
}

void CsetupApp::UninstallerDispatch(int mode, int productType)
{
    if (IsAnotherInstanceRunning()) {
        Tell(Text("ThisInstallationAlregEBrSkNy"));
        Refuse(SetUp::kExitAnotherInstall, FALSE);
        return;
    }
    ClearUnpackErrorLogs();
    // The installed product is removed through the pages, after the removal's questions; without an
    // installation the progress page says that there is nothing to remove (1605). The pages end the
    // program; a road that stopped before anything was removed returns its code.
    if (mode == SetUp::kInstallModeSameVersion) {
        Refuse(Pages::RunRemoveRoad(productType, PagesTellTheOutcome), FALSE);
        return;
    }
    if (mode == SetUp::kInstallModeFirstInstall) {
        PagesTellTheOutcome();
        Refuse(Pages::RunUninstallPages(), FALSE);
        return;
    }

    // Another version installed: the command line "d"'s own refusal, told in a box.
    RunRemovalBehindWaitBox(mode, productType);
}

int CsetupApp::RunRemovalBehindWaitBox(int mode, int productType)
{
    PagesTellTheOutcome();
    const std::wstring brand = Base::StringToWString(SetUp::CConfigXmlHandler::GetInstance()->GetBrandName());
    std::wstring waitLine = Text("uninstallsoft", {CString(brand)});
    // The wait box animates dots of its own.
    while (!waitLine.empty() && (waitLine.back() == L'.' || waitLine.back() == L'\x2026'))
        waitLine.pop_back();
    CTipDlg box(nullptr);
    box.SetWaitMode();
    box.SetWaitText(CString(waitLine));
    LOG("the removal runs as the command line \"%s\" does", Base::WStringToString(m_cmdLine).c_str());
    std::thread removal([&] {
        UnattendedDispatch(mode, productType);
        box.OnBnClickedClose();
    });
    box.DoModal();
    removal.join();

    const std::string logFolder =
        Base::CFileUtils::GetPublicDir() + SetUp::CConfigXmlHandler::GetInstance()->GetBrandName() + "\\install_log";
    switch (m_exitCode) {
    case SetUp::kExitSuccess: Tell(Text("uninstallcomplete")); break;
    case kExitRemovedAfterRestart: Tell(Text("uninstallfinishtip")); break;
    default:
        Tell(Text("uninstallfailedtip",
                  {CString(std::to_wstring(m_exitCode)), CString(Base::StringToWString(logFolder))}));
        break;
    }
    LOG("the uninstaller ends with exit code %d", m_exitCode);
    return m_exitCode;
}
