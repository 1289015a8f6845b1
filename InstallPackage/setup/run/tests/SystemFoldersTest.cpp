// The computer's own system and user folders are never deleted; the folders products install into
// below them may be.
#include <windows.h>

#include <gtest/gtest.h>

#include <string>
#include <thread>
#include <vector>

#include "run/InstallFolders.h"

namespace {

std::string Environment(const char* name)
{
    char value[MAX_PATH] = {};
    const DWORD length = GetEnvironmentVariableA(name, value, MAX_PATH);
    return length > 0 && length < MAX_PATH ? std::string(value, length) : std::string();
}

TEST(SystemFolders, ProtectTheSystemAndTheProfiles)
{
    const std::vector<std::string> system = SetUp::ProtectedSystemFolders();
    ASSERT_FALSE(system.empty());
    char windows[MAX_PATH] = {};
    ASSERT_GT(GetWindowsDirectoryA(windows, MAX_PATH), 0u);
    const std::string drive = std::string(windows, 2); // "C:"
    const std::string profile = Environment("USERPROFILE");
    ASSERT_FALSE(profile.empty());

    const std::vector<std::string> neverDeleted = {
        windows,
        std::string(windows) + "\\",
        std::string(windows) + "\\System32",
        drive,
        drive + "\\",
        Environment("ProgramFiles"),
        Environment("ProgramData"),
        profile,
        SetUp::ParentFolder(profile), // the profiles' root
        Environment("APPDATA"),
        Environment("TEMP"),
    };
    for (const std::string& folder : neverDeleted) {
        if (folder.empty())
            continue;
        EXPECT_TRUE(SetUp::IsProtectedFolder(folder, system)) << folder;
    }

    const std::vector<std::string> mayBeDeleted = {
        Environment("ProgramFiles") + "\\Brand",
        Environment("APPDATA") + "\\Brand",
        profile + "\\Brand Data",
        drive + "\\Brand\\VRX Servers\\PGData",
    };
    for (const std::string& folder : mayBeDeleted)
        EXPECT_FALSE(SetUp::IsProtectedFolder(folder, system)) << folder;
}

// Every profile is protected with its known folders, whoever runs: the ones below the profiles' root, one
// Windows registered elsewhere, and a known folder a loaded profile keeps elsewhere.
TEST(SystemFolders, ProtectEveryProfileAndItsKnownFolders)
{
    const std::string profile = Environment("USERPROFILE");
    ASSERT_FALSE(profile.empty());
    const std::string root = SetUp::ParentFolder(profile);
    const std::string other = root + "\\someone else";
    ASSERT_TRUE(CreateDirectoryA(other.c_str(), nullptr) || GetLastError() == ERROR_ALREADY_EXISTS);
    const std::string registered = "C:\\Staff\\eve";
    HKEY key = nullptr;
    ASSERT_EQ(RegCreateKeyExA(HKEY_LOCAL_MACHINE,
                              "SOFTWARE\\Microsoft\\Windows NT\\CurrentVersion\\ProfileList\\S-1-5-21-9-9-9-1234", 0,
                              nullptr, 0, KEY_SET_VALUE | KEY_WOW64_64KEY, nullptr, &key, nullptr),
              ERROR_SUCCESS);
    ASSERT_EQ(RegSetValueExA(key, "ProfileImagePath", 0, REG_EXPAND_SZ,
                             reinterpret_cast<const BYTE*>(registered.c_str()), static_cast<DWORD>(registered.size() + 1)),
              ERROR_SUCCESS);
    RegCloseKey(key);
    // The running profile keeps its Documents elsewhere, written as Windows writes it.
    const char moved[] = "%USERPROFILE%\\Moved Documents";
    ASSERT_EQ(RegSetKeyValueA(HKEY_CURRENT_USER, "Software\\Microsoft\\Windows\\CurrentVersion\\Explorer\\User Shell Folders",
                              "Personal", REG_EXPAND_SZ, moved, sizeof(moved)),
              ERROR_SUCCESS);

    const std::vector<std::string> system = SetUp::ProtectedSystemFolders();
    for (const std::string& folder :
         {root, other, other + "\\Downloads", other + "\\Pictures", other + "\\Music", other + "\\Videos",
          other + "\\Desktop", other + "\\Documents", other + "\\AppData\\Roaming", registered, registered + "\\Downloads",
          profile + "\\Moved Documents", profile + "\\Downloads"})
        EXPECT_TRUE(SetUp::IsProtectedFolder(folder, system)) << folder;
    for (const std::string& folder :
         {other + "\\AppData\\Roaming\\Brand", other + "\\Downloads\\Brand", registered + "\\Brand Data"})
        EXPECT_FALSE(SetUp::IsProtectedFolder(folder, system)) << folder;
}

// Work that asks several times in a row holds the folders once: while held, its thread is answered the
// folders gathered when the hold began; once it ends (and on any other thread) they are gathered afresh,
// so that a profile made since is protected.
TEST(SystemFolders, HeldFoldersServeOnlyTheirThreadAndTheirTime)
{
    const std::string root = SetUp::ParentFolder(Environment("USERPROFILE"));
    ASSERT_FALSE(root.empty());
    const std::string later = root + "\\made while held";
    RemoveDirectoryA(later.c_str());
    {
        const SetUp::ProtectedFoldersHeld held;
        ASSERT_TRUE(CreateDirectoryA(later.c_str(), nullptr));
        EXPECT_FALSE(SetUp::IsProtectedFolder(later, SetUp::ProtectedSystemFolders()))
            << "the held folders answer while the hold lasts";
        std::vector<std::string> elsewhere;
        std::thread other([&elsewhere] { elsewhere = SetUp::ProtectedSystemFolders(); });
        other.join();
        EXPECT_TRUE(SetUp::IsProtectedFolder(later, elsewhere)) << "another thread gathers its own";
        {
            const SetUp::ProtectedFoldersHeld inner;
            EXPECT_FALSE(SetUp::IsProtectedFolder(later, SetUp::ProtectedSystemFolders()))
                << "a hold within a hold serves the folders of the outer one";
        }
        EXPECT_FALSE(SetUp::IsProtectedFolder(later, SetUp::ProtectedSystemFolders()))
            << "the outer hold still answers once the inner one ends";
    }
    EXPECT_TRUE(SetUp::IsProtectedFolder(later, SetUp::ProtectedSystemFolders())) << "gathered afresh after the hold";
    RemoveDirectoryA(later.c_str());
}

} // namespace
