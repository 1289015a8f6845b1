#pragma once
// The Windows shortcuts of an installed product on the desktop and in the start menu's program
// folder, and the uninstaller they link to.
#include <string>

namespace SetUp {

// A shortcut name as a file name: characters that no file name may hold become '_'.
std::wstring ShortcutFileName(const std::wstring& name);

class CMenuAndDesk {
public:
    explicit CMenuAndDesk(const std::string& installRoot = std::string()) : m_installRoot(installRoot) {}

    void SetInstallRoot(const std::string& installRoot) { m_installRoot = installRoot; }
    // The web client's address, set by the engine before the shortcut stage: "http://127.0.0.1:"
    // and the chosen port, or the Calderin web address.
    void SetWebClientAddress(const std::string& address) { m_webAddress = address; }

    void createShortcutIcon(const std::string& target, const std::string& workDir, const std::wstring& name,
                            bool desktop, const std::string& iconPath);
    // The desktop, or the start menu's program folder (empty name: the product's), made when it is not there.
    std::wstring GetShortcutFolder(bool desktop, const std::string& folderName = std::string());
    // The shortcut's file there, whether or not it (or its folder) is there; empty when the system does
    // not name the desktop or the start menu.
    std::wstring ShortcutFile(bool desktop, const std::wstring& name, const std::string& folderName = std::string());
    // Deletes the shortcut's file when it is there; its start-menu folder is neither made nor deleted.
    // True when the file is not there afterwards.
    bool DeleteShortcut(bool desktop, const std::wstring& name, const std::string& folderName = std::string());
    void CreateClientShortcuts();
    void CreateServiceManagerShortcuts();
    void CreateWebClientShortcut(int productType);
    void CreateUninstallShortcuts(bool agentDeployed);
    void DelStartMenuShortcutIcon(const std::wstring& name, bool unused = false,
                                  const std::string& folderName = std::string());
    void DelDesktopShortcut(const std::wstring& name);
    void DelShortcutFolders(const std::string& folderName = std::string());

private:
    std::wstring ShortcutFolderPath(bool desktop, const std::string& folderName);

    std::string m_installRoot;
    std::string m_webAddress;
};

} // namespace SetUp
