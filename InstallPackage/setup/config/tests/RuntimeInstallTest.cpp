// Runtime installers started from a temporary folder whose name holds characters that the command
// interpreter reads as operators. The program carries a stand-in installer as the resources of the
// 2008 and 2015 x86 runtimes; the stand-in writes down the arguments it got.
#include <windows.h>

#include <gtest/gtest.h>

#include <fstream>
#include <iterator>

#include "VCRedist.h"
#include "base/FileUtils.h"
#include "base/StringUtils.h"

using namespace SetUp;

namespace {
std::string ReadAll(const std::string& path)
{
    std::ifstream file(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>());
}

// The process's temporary folder moved to a folder of the given name for one test.
class TempFolderNamed {
public:
    explicit TempFolderNamed(const std::wstring& name)
    {
        wchar_t original[MAX_PATH + 1] = {};
        GetTempPathW(MAX_PATH, original);
        m_original = original;
        m_folder = m_original + name;
        CreateDirectoryW(m_folder.c_str(), nullptr);
        SetEnvironmentVariableW(L"TMP", m_folder.c_str());
        SetEnvironmentVariableW(L"TEMP", m_folder.c_str());
    }
    ~TempFolderNamed()
    {
        Base::CFileUtils::delFolder(CString(m_folder), false);
        SetEnvironmentVariableW(L"TMP", m_original.c_str());
        SetEnvironmentVariableW(L"TEMP", m_original.c_str());
    }

private:
    std::wstring m_original;
    std::wstring m_folder;
};
} // namespace

TEST(RuntimeInstall, TemporaryFolderWithCmdOperators)
{
    const struct {
        int version;
        const char* arguments;
    } runtimes[] = {
        {0, "/q"},                         // 2008
        {3, "/install /quiet /norestart"}, // 2015
    };
    for (const wchar_t* folder : {L"R&D (x86) tmp", L"a&b", L"plain"}) {
        TempFolderNamed temp(folder);
        const std::string working = Base::CFileUtils::GetTempDir();
        ASSERT_NE(std::string::npos, working.find(Base::WStringToString(folder))) << working;
        for (const auto& runtime : runtimes) {
            const std::string report = working + "args.txt";
            DeleteFileW(Base::StringToWString(report).c_str());
            EXPECT_EQ(0, CVCRedist(runtime.version, 0).Install());
            EXPECT_EQ(runtime.arguments, ReadAll(report)) << Base::WStringToString(folder) << " " << runtime.version;
        }
    }
}

// The program carries no installer of the 2013 x86 runtime. A file of that name in the temporary
// folder (here a copy of the stand-in, which would write down its arguments) was left by someone
// else and is not run.
TEST(RuntimeInstall, AnInstallerThePackageCannotWriteIsNotRun)
{
    TempFolderNamed temp(L"stale installer");
    const std::string working = Base::CFileUtils::GetTempDir();
    const std::string report = working + "args.txt";
    ASSERT_EQ(0, CVCRedist(0, 0).Install()); // writes the stand-in as the 2008 installer
    ASSERT_EQ("/q", ReadAll(report));
    DeleteFileW(Base::StringToWString(report).c_str());
    ASSERT_TRUE(CopyFileW(Base::StringToWString(working + "vcredist2008x86.exe").c_str(),
                          Base::StringToWString(working + "vcredist2013x86.exe").c_str(), FALSE));

    EXPECT_EQ(2, CVCRedist(1, 0).Install());
    EXPECT_EQ(GetFileAttributesW(Base::StringToWString(report).c_str()), INVALID_FILE_ATTRIBUTES)
        << "the file left in the temporary folder was run: " << ReadAll(report);
}
