/*
 * Runs CVCRedist against the real registry and the temporary folder, so it needs the right to
 * write under HKEY_LOCAL_MACHINE. The uninstall key is made and removed around the installed
 * check; the later steps look at the command lines and at an installer file that was there before.
 */
#include <windows.h>

#include <gtest/gtest.h>

#include "VCRedist.h"
#include "base/FileUtils.h"
#include "base/StringUtils.h"

using namespace SetUp;

TEST(VCRedist, InstalledTestAndQuietSwitches)
{
    CVCRedist runtime2013(1, 0);
    EXPECT_FALSE(runtime2013.IsInstalled());
    HKEY key = nullptr;
    // Created in the 32-bit registry view; the deletion below names the same view, or it would
    // miss the key.
    ASSERT_EQ(ERROR_SUCCESS,
              RegCreateKeyExW(HKEY_LOCAL_MACHINE, Base::StringToWString(runtime2013.GetUninstallKey()).c_str(), 0,
                              nullptr, 0, KEY_WRITE | KEY_WOW64_32KEY, nullptr, &key, nullptr));
    RegCloseKey(key);
    EXPECT_TRUE(runtime2013.IsInstalled());
    // With the key present Install answers 1; the case without a runtime to unpack answers 2
    // further down.
    EXPECT_EQ(1, runtime2013.Install());
    RegDeleteKeyExW(HKEY_LOCAL_MACHINE, Base::StringToWString(runtime2013.GetUninstallKey()).c_str(), KEY_WOW64_32KEY,
                    0);

    const std::string quiet2008 = CVCRedist(0, 0).GetInstallParameters();
    EXPECT_EQ(0u, quiet2008.find("/c \""));
    EXPECT_NE(std::string::npos, quiet2008.find("vcredist2008x86.exe\" /q"));
    EXPECT_NE(std::string::npos,
              CVCRedist(3, 1).GetInstallParameters().find("vcredist2015x64.exe\" /install /quiet /norestart"));
    // This program carries no runtime installer: a file of that name already in the temporary folder
    // was not written by the package and is neither run nor touched.
    const std::string stale = Base::CFileUtils::GetTempDir() + "vcredist2010x86.exe";
    HANDLE file = CreateFileW(Base::StringToWString(stale).c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS,
                              FILE_ATTRIBUTE_NORMAL, nullptr);
    ASSERT_NE(INVALID_HANDLE_VALUE, file);
    DWORD written = 0;
    ASSERT_TRUE(WriteFile(file, "stale", 5, &written, nullptr));
    // The file was opened without sharing, so it has to be closed before Install and the size
    // check look at it.
    CloseHandle(file);
    EXPECT_EQ(2, CVCRedist(2, 0).Install());
    WIN32_FILE_ATTRIBUTE_DATA data = {};
    ASSERT_TRUE(GetFileAttributesExW(Base::StringToWString(stale).c_str(), GetFileExInfoStandard, &data));
    // Still the five bytes of "stale": the file was not overwritten.
    EXPECT_EQ(5u, data.nFileSizeLow);
    DeleteFileW(Base::StringToWString(stale).c_str());
}
