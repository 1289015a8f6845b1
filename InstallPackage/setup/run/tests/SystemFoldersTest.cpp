// The computer's own system and user folders are never deleted; the folders products install into
// below them may be.
#include <windows.h>

#include <gtest/gtest.h>

#include <string>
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

} // namespace
