// Shortcuts made through the shell's link object in the prefix's desktop and start-menu folders.
#include <gtest/gtest.h>

#include <shlobj.h>
#include <shobjidl.h>

#include "ConfigXmlHandler.h"
#include "InstallState.h"
#include "MenuAndDesk.h"
#include "base/FileUtils.h"
#include "base/StringUtils.h"

using namespace SetUp;

namespace {
// Creates shortcuts in the desktop and start-menu folders of both scopes, then deletes them by
// name and checks the files after each step. LinkTarget loads a saved link back through the shell,
// so a test sees the stored target and not just that a file exists. The folders are looked up once
// and their paths kept, as looking up the start-menu folder creates it and would hide its removal.
// Each test deletes its own links first and the program folder after them, which goes only once it
// is empty.
std::wstring LinkTarget(const std::wstring& path)
{
    std::wstring target;
    CoInitialize(nullptr);
    IShellLinkW* link = nullptr;
    if (SUCCEEDED(CoCreateInstance(CLSID_ShellLink, nullptr, CLSCTX_INPROC_SERVER, IID_IShellLinkW,
                                   reinterpret_cast<void**>(&link)))) {
        IPersistFile* file = nullptr;
        // The link object reads files through its second interface, IPersistFile. If any step
        // fails the target stays empty and the caller's comparison reports it.
        if (SUCCEEDED(link->QueryInterface(IID_IPersistFile, reinterpret_cast<void**>(&file)))) {
            if (SUCCEEDED(file->Load(path.c_str(), STGM_READ))) {
                wchar_t buffer[MAX_PATH] = {};
                link->GetPath(buffer, MAX_PATH, nullptr, 0);
                target = buffer;
            }
            // Both interfaces are released before CoUninitialize, as COM objects must not be used
            // after it.
            file->Release();
        }
        link->Release();
    }
    CoUninitialize();
    return target;
}

bool Exists(const std::wstring& path)
{
    return GetFileAttributesW(path.c_str()) != INVALID_FILE_ATTRIBUTES;
}
} // namespace

TEST(Shortcuts, DesktopAndStartMenuOfEachScope)
{
    // The scope is set before the shortcuts object is made and the folders are looked up, so each
    // round works with the folders of its own scope.
    for (bool allUsers : {true, false}) {
        CInstallScope::GetInstance()->SetAllUsers(allUsers);
        CMenuAndDesk shortcuts("C:\\Program Files\\Tavlin");
        const std::wstring desktop = shortcuts.GetShortcutFolder(true);
        const std::wstring menu = shortcuts.GetShortcutFolder(false);
        // With an empty folder the paths built below would start at the root of the drive, so the
        // test stops here.
        ASSERT_FALSE(desktop.empty());
        EXPECT_NE(std::wstring::npos, menu.find(L"\\Programs\\Tavlin Platform")) << allUsers;
        EXPECT_TRUE(Exists(menu)) << "the program folder is created when looked up";

        shortcuts.createShortcutIcon("C:\\windows\\notepad.exe", "C:\\windows", L"Note: a <test>?", true, "");
        // Characters that Windows forbids in file names become underscores one by one: the colon,
        // both angle brackets and the question mark. The last two stand side by side, hence the
        // double underscore at the end.
        const std::wstring saved = desktop + L"\\Note_ a _test__.lnk";
        ASSERT_TRUE(Exists(saved)) << allUsers;
        EXPECT_EQ(L"C:\\windows\\notepad.exe", LinkTarget(saved));
        shortcuts.createShortcutIcon("C:\\windows\\notepad.exe", "C:\\windows", L"Keep", false, "C:\\x.ico");
        shortcuts.createShortcutIcon("C:\\windows\\notepad.exe", "C:\\windows", L"Remove", false, "");
        ASSERT_TRUE(Exists(menu + L"\\Remove.lnk"));

        // Deletion gets the original name, not the cleaned one, so it has to apply the same
        // replacement as creation to find the file.
        shortcuts.DelDesktopShortcut(L"Note: a <test>?");
        EXPECT_FALSE(Exists(saved));
        shortcuts.DelStartMenuShortcutIcon(L"Remove");
        EXPECT_FALSE(Exists(menu + L"\\Remove.lnk"));
        shortcuts.DelShortcutFolders();
        EXPECT_TRUE(Exists(menu)) << "a folder that still holds shortcuts is kept";
        // Keep was the last link in the folder; with it gone, the same call that left the folder
        // alone above now removes it.
        shortcuts.DelStartMenuShortcutIcon(L"Keep");
        shortcuts.DelShortcutFolders();
        EXPECT_FALSE(Exists(menu));
    }
    CInstallScope::GetInstance()->SetAllUsers(true);
}

// The stage runs here without a deployed agent, and the uninstall shortcut is still expected in
// the start menu.
TEST(Shortcuts, ShortcutStageOfTheLanguagePack)
{
    CMenuAndDesk shortcuts("C:\\Program Files\\Tavlin");
    shortcuts.CreateUninstallShortcuts(false);
    const std::wstring menu = shortcuts.GetShortcutFolder(false);
    const std::wstring uninstall = menu + L"\\Uninstall Tavlin Platform Language.lnk";
    ASSERT_TRUE(Exists(uninstall));
    // The language pack has no product GUID: its public folder is the brand's.
    EXPECT_EQ(Base::StringToWString(Base::CFileUtils::GetPublicDir() + "Tavlin Platform\\uninstall.exe"),
              LinkTarget(uninstall));
    shortcuts.DelStartMenuShortcutIcon(L"Uninstall Tavlin Platform Language");
    shortcuts.DelShortcutFolders();
}

TEST(Shortcuts, NamesOutsideTheAnsiCodePageAreDeleted)
{
    // Translated names may hold characters that the ANSI code page of the user's locale lacks
    // (Chinese under a Western code page): the shortcuts are found and deleted all the same.
    const wchar_t* const names[] = {L"\u6e05\u9664 \u5ba2\u6237\u7aef", L"Ren\u00e9e \u0160koda \u03a9", L"Plain"};
    // Names stay wide from creation to deletion. A conversion to the ANSI code page on the way
    // would turn missing characters into substitutes, and the deletion would then look for a file
    // that does not exist.
    CMenuAndDesk shortcuts("C:\\Program Files\\Tavlin");
    const std::wstring desktop = shortcuts.GetShortcutFolder(true);
    const std::wstring menu = shortcuts.GetShortcutFolder(false);
    for (const wchar_t* name : names) {
        const std::wstring file = std::wstring(name) + L".lnk";
        shortcuts.createShortcutIcon("C:\\windows\\notepad.exe", "C:\\windows", name, true, "");
        shortcuts.createShortcutIcon("C:\\windows\\notepad.exe", "C:\\windows", name, false, "");
        // Existence is asserted first; otherwise a shortcut that was never created would pass as
        // deleted.
        ASSERT_TRUE(Exists(desktop + L"\\" + file));
        ASSERT_TRUE(Exists(menu + L"\\" + file));
        shortcuts.DelDesktopShortcut(name);
        shortcuts.DelStartMenuShortcutIcon(name);
        EXPECT_FALSE(Exists(desktop + L"\\" + file)) << Base::WStringToString(name);
        EXPECT_FALSE(Exists(menu + L"\\" + file)) << Base::WStringToString(name);
    }
    // Succeeds in removing the folder only if the start-menu links of all three names are really
    // gone.
    shortcuts.DelShortcutFolders();
    EXPECT_FALSE(Exists(menu));
}
