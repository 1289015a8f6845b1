/*
 * Creates and removes the product's shortcuts on the desktop and in the start menu.
 * CreateUninstallShortcuts picks the set by product type, and each shortcut ends up in
 * createShortcutIcon, which saves one .lnk file through the shell. Deletion builds its path from
 * the same folder and file name helpers, so the name given at creation finds the file again.
 * CInstallScope decides between the all-users and the current user's folders, so it must hold the
 * same value at deletion as at creation. The install root and web address members must be filled
 * before shortcuts are made.
 */
#include "MenuAndDesk.h"

#include <windows.h>
#include <shlobj.h>
#include <shobjidl.h>

#include "CharacterMgr.h"
#include "Codes.h"
#include "ConfigXmlHandler.h"
#include "InstallState.h"
#include "ModeMgr.h"
#include "base/FileUtils.h"
#include "base/Log.h"
#include "base/StringUtils.h"

namespace SetUp {

namespace {
// Returns "" when the shell cannot name the folder; the last argument FALSE means a missing folder
// is not created.
std::wstring SpecialFolder(int csidl)
{
    wchar_t folder[MAX_PATH + 1] = {};
    if (!SHGetSpecialFolderPathW(nullptr, folder, csidl, FALSE))
        return std::wstring();
    return folder;
}

// The text found under the key is itself the format, with the display name as its only argument,
// so a translation must not ask for more.
std::wstring NameOf(const char* key, const std::string& displayName)
{
    const std::wstring format = CCharacterMgr::GetInstance()->GetString(key);
    return Base::FormatWString(format.c_str(), Base::StringToWString(displayName).c_str());
}

// True for folders as well as files.
bool PathExists(const std::wstring& path)
{
    return GetFileAttributesW(path.c_str()) != INVALID_FILE_ATTRIBUTES;
}

// A shortcut file, when it exists. The path stays UTF-16 all the way: a translated name may hold
// characters that the ANSI code page lacks.
void DeleteShortcutFile(const std::wstring& path)
{
    if (PathExists(path))
        Base::CFileUtils::delFolder(CString(path), false);
}

// Asking for the public folder also creates it, so this is more than a string lookup.
std::string UninstallerPath()
{
    return Base::CFileUtils::GetProductPublicDir(-1) + "\\uninstall.exe";
}

// COM kept initialised on this thread while a set of shortcuts is made: each shortcut's own
// initialisation then only counts up, instead of setting up and tearing down the apartment (and the
// shell's link class with it) once per shortcut.
class ComScope {
public:
    // CoInitialize also succeeds when the thread is already initialised, and that success needs
    // its own CoUninitialize; a failed call must not be balanced, hence the flag.
    ComScope() : m_initialised(SUCCEEDED(CoInitialize(nullptr))) {}
    ~ComScope()
    {
        if (m_initialised)
            CoUninitialize();
    }
    // A copy would uninitialise COM a second time for one initialisation.
    ComScope(const ComScope&) = delete;
    ComScope& operator=(const ComScope&) = delete;

private:
    bool m_initialised;
};
} // namespace

// Replaces each forbidden character one for one, so "A/B: C" becomes "A_B_ C". Creation and
// deletion must both use it, or a cleaned name would not be found again.
std::wstring ShortcutFileName(const std::wstring& name)
{
    std::wstring file = name;
    for (wchar_t& c : file)
        if (c < 32 || wcschr(L"\\/:*?\"<>|", c))
            c = L'_';
    return file;
}

// Only works out the path and creates nothing, which lets deletion use it. The desktop ignores
// folderName; in the start menu an empty one means the product's own folder.
std::wstring CMenuAndDesk::ShortcutFolderPath(bool desktop, const std::string& folderName)
{
    const bool allUsers = CInstallScope::GetInstance()->IsAllUsers();
    if (desktop)
        return SpecialFolder(allUsers ? CSIDL_COMMON_DESKTOPDIRECTORY : CSIDL_DESKTOPDIRECTORY);
    const std::wstring startMenu = SpecialFolder(allUsers ? CSIDL_COMMON_STARTMENU : CSIDL_STARTMENU);
    // Without this stop, the text appended below would turn an empty result into a path at the
    // root of the current drive.
    if (startMenu.empty())
        return std::wstring();
    const std::string name = folderName.empty() ? CConfigXmlHandler::GetInstance()->GetProductFolderName() : folderName;
    // Cleaning the name keeps it a single folder level even when it holds a slash.
    return startMenu + L"\\Programs\\" + ShortcutFileName(Base::StringToWString(name));
}

// The variant for saving: it makes a missing start menu folder, while the desktop folder is taken
// as it is.
std::wstring CMenuAndDesk::GetShortcutFolder(bool desktop, const std::string& folderName)
{
    const std::wstring folder = ShortcutFolderPath(desktop, folderName);
    if (!desktop && !folder.empty() && !PathExists(folder))
        SHCreateDirectoryExW(nullptr, folder.c_str(), nullptr); // with its parents
    return folder;
}

// Stays empty when the folder is unknown, so that a caller never gets a bare "\name.lnk".
std::wstring CMenuAndDesk::ShortcutFile(bool desktop, const std::wstring& name, const std::string& folderName)
{
    const std::wstring folder = ShortcutFolderPath(desktop, folderName);
    return folder.empty() ? std::wstring() : folder + L"\\" + ShortcutFileName(name) + L".lnk";
}

// The result tells whether the file is gone afterwards, so a shortcut that never existed counts as
// success; false means an unknown folder or a file that is still there.
bool CMenuAndDesk::DeleteShortcut(bool desktop, const std::wstring& name, const std::string& folderName)
{
    const std::wstring file = ShortcutFile(desktop, name, folderName);
    if (!desktop)
        LOG("program shortcut path = %s", Base::WStringToString(ShortcutFolderPath(false, folderName)).c_str());
    if (file.empty())
        return false;
    DeleteShortcutFile(file);
    return !PathExists(file);
}

// Failures are only logged, as the caller gets no result. An empty iconPath leaves the icon to the
// shell.
void CMenuAndDesk::createShortcutIcon(const std::string& target, const std::string& workDir, const std::wstring& name,
                                      bool desktop, const std::string& iconPath)
{
    LOG("Create shortcut icon: program path is: %s, work directory is: %s, name is: %s, is desk: %d", target.c_str(),
        workDir.c_str(), Base::WStringToString(name).c_str(), desktop ? 1 : 0);
    const std::wstring fileName = ShortcutFileName(name);
    if (fileName != name)
        LOG("shortcut name holds characters that no file name may hold, saved as %s",
            Base::WStringToString(fileName).c_str());
    // From here on each way out must call CoUninitialize once, to match this call.
    if (FAILED(CoInitialize(nullptr))) {
        LOG("CoInitialize failed, no shortcut");
        return;
    }
    IShellLinkW* link = nullptr;
    if (FAILED(CoCreateInstance(CLSID_ShellLink, nullptr, CLSCTX_INPROC_SERVER, IID_IShellLinkW,
                                reinterpret_cast<void**>(&link)))) {
        LOG("create shell link failed, no shortcut");
        CoUninitialize();
        return;
    }
    link->SetPath(Base::StringToWString(target).c_str());
    link->SetWorkingDirectory(Base::StringToWString(workDir).c_str());
    // Stays null if the link does not offer the interface; saving is then skipped.
    IPersistFile* file = nullptr;
    link->QueryInterface(IID_IPersistFile, reinterpret_cast<void**>(&file));
    if (!iconPath.empty())
        link->SetIconLocation(Base::StringToWString(iconPath).c_str(), 0);
    if (file) {
        // Save does not create folders, so the path comes from the variant that makes the start
        // menu folder first.
        const std::wstring path = GetShortcutFolder(desktop) + L"\\" + fileName + L".lnk";
        const HRESULT saved = file->Save(path.c_str(), FALSE);
        if (FAILED(saved))
            LOG("save shortcut %s failed: 0x%lx", Base::WStringToString(path).c_str(),
                static_cast<unsigned long>(saved));
        file->Release();
    }
    // Both interfaces are released before CoUninitialize, which may unload the class behind them.
    link->Release();
    CoUninitialize();
}

void CMenuAndDesk::CreateClientShortcuts()
{
    CConfigXmlHandler* config = CConfigXmlHandler::GetInstance();
    const std::wstring name = NameOf("zirkproclient", config->MakeDisplayNameA(-1, false));
    const std::string target = m_installRoot + "/Client/" + config->GetClientName();
    createShortcutIcon(target, m_installRoot + "/Client/", name, true, "");
    createShortcutIcon(target, m_installRoot + "/Client/", name, false, "");
}

void CMenuAndDesk::CreateServiceManagerShortcuts()
{
    CConfigXmlHandler* config = CConfigXmlHandler::GetInstance();
    const int type = config->GetProductType();
    // Outside the Varnet family the name is built for kProductFull, whatever the package's own
    // type is.
    const std::wstring name =
        NameOf("ZirkServerManger", config->MakeDisplayNameA(IsVarnetFamily(type) ? -1 : kProductFull, false));
    const std::string target = m_installRoot + "/VRX Servers/TuvoAgent/TuvoAgentGUI.exe";
    createShortcutIcon(target, m_installRoot + "/VRX Servers/TuvoAgent", name, true, "");
    createShortcutIcon(target, m_installRoot + "/VRX Servers/TuvoAgent", name, false, "");
}

// The four server types get a start menu and a desktop shortcut, kProductSac and kProductCalderin
// a desktop one only, and other types none.
void CMenuAndDesk::CreateWebClientShortcut(int productType)
{
    const std::wstring name = NameOf("zirkprowebcut", CConfigXmlHandler::GetInstance()->MakeDisplayNameA(-1, false));
    switch (productType) {
    case kProductFull:
    case kProductVarnetPro:
    case kProductVarnetLite:
    case kProductWyfeVarnet: {
        // These types can be installed without the server part, and then no web shortcut is made.
        if (!CModeMgr::GetInstance()->IsServerSelected())
            return;
        const std::string icon = m_installRoot + "\\VRX Servers\\Web Service\\www\\Web Client.ico";
        createShortcutIcon(m_webAddress, "", name, false, icon);
        createShortcutIcon(m_webAddress, "", name, true, icon);
        break;
    }
    case kProductSac:
        createShortcutIcon(m_webAddress, "", name, true,
                           m_installRoot + "\\VRX Servers\\StorageAccessComponent\\sac\\SAC Web Client.ico");
        break;
    case kProductCalderin:
        createShortcutIcon(m_webAddress, "", name, true, Base::CFileUtils::GetCalderinDataDir() + "logo.ico");
        break;
    default: break;
    }
}

// The uninstaller is written out before the shortcuts that point to it.
void CMenuAndDesk::CreateUninstallShortcuts(bool agentDeployed)
{
    const ComScope com;
    const std::string uninstaller = UninstallerPath();
    Base::CFileUtils::liberateFileToTargetDir(uninstaller, 176, "EXE");
    const std::string publicDir = Base::CFileUtils::GetProductPublicDir(-1);
    CConfigXmlHandler* config = CConfigXmlHandler::GetInstance();
    const int type = config->GetProductType();
    if (type == kProductClient) {
        CreateClientShortcuts();
        createShortcutIcon(uninstaller, publicDir, NameOf("uninstallzirkclient", config->MakeDisplayNameA(-1, false)),
                           false, "");
    } else {
        if (agentDeployed)
            CreateServiceManagerShortcuts();
        // Only kProductFull depends on the agent here: without it that type gets neither the
        // manager nor the uninstall shortcut, while another server type still gets the uninstall
        // one.
        if (type != kProductFull || agentDeployed)
            createShortcutIcon(uninstaller, publicDir, NameOf("uninstallzirkpro", config->MakeDisplayNameA(-1, false)),
                               false, "");
    }
    CreateWebClientShortcut(type);
}

// The unnamed flag has no effect: the start menu is used in either case, and the outcome is
// dropped.
void CMenuAndDesk::DelStartMenuShortcutIcon(const std::wstring& name, bool, const std::string& folderName)
{
    DeleteShortcut(false, name, folderName);
}

void CMenuAndDesk::DelDesktopShortcut(const std::wstring& name)
{
    DeleteShortcut(true, name);
}

// Call this after the shortcuts are deleted: a folder that still holds something is kept.
void CMenuAndDesk::DelShortcutFolders(const std::string& folderName)
{
    const std::wstring folder = GetShortcutFolder(false, folderName);
    if (folder.empty())
        return;
    if (Base::CFileUtils::isFolderEmpty(CString(folder)))
        Base::CFileUtils::delFolder(CString(folder), false);
}

} // namespace SetUp
