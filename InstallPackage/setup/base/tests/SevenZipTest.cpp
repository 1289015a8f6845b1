#include <gtest/gtest.h>

#include <windows.h>

#include <set>
#include <thread>

#include "FileUtils.h"
#include "ProcessTestSupport.h"
#include "SevenZip.h"
#include "StringUtils.h"
#include "TestFolder.h"

using Base::CFileUtils;
using namespace ProcessTests;

namespace {
const int kSampleArchive = 330;
const int kTruncatedArchive = 331;

class SevenZip : public ::testing::Test {
protected:
    void SetUp() override
    {
        CFileUtils::liberate7zaExe();
        ASSERT_TRUE(CFileUtils::IsFileExist(CFileUtils::GetTempDir() + "7za.exe"));
        ASSERT_TRUE(CFileUtils::liberateFileToTargetDir(m_folder / "sample.7z", kSampleArchive, "ZIP"));
        ASSERT_TRUE(CFileUtils::liberateFileToTargetDir(m_folder / "truncated.7z", kTruncatedArchive, "ZIP"));
    }
    // The number that the next unpack of this run gets.
    static int NextLogNumber() { return LogCount("redirect log file is [") + 1; }
    static std::string RedirectLog(int number)
    {
        return CFileUtils::GetUnzipInfoDir() + "redirect_log_file_" + std::to_string(number) + ".log";
    }

    TestFolder m_folder;
};

} // namespace

TEST_F(SevenZip, UnpacksWithFoldersIntoAPathWithBlanksAndNonAscii)
{
    const int number = NextLogNumber();
    const std::string output = m_folder / ("out " + NonAsciiName());
    CFileUtils::CreateMultiDir(output);
    if (!CFileUtils::IsFileExist(output))
        GTEST_SKIP() << "the Linux locale of this run cannot hold non-ASCII file names";
    CFileUtils::delFolder(CString(Base::StringToWString(output)), false); // 7-Zip makes it
    EXPECT_TRUE(CFileUtils::unrarFile(output, m_folder / "sample.7z"));
    EXPECT_EQ(ReadAll(output + "\\top.txt"), "top level");
    EXPECT_EQ(ReadAll(output + "\\folder with blanks\\nested.txt"), "nested file");
    EXPECT_TRUE(LogHas("redirect log file is [redirect_log_file_" + std::to_string(number) + ".log]"));
    // 7-Zip's own report of the unpack is in the numbered log.
    EXPECT_NE(ReadAll(RedirectLog(number)).find("Everything is Ok"), std::string::npos);
}

TEST_F(SevenZip, ReplacesExistingFilesWithoutAsking)
{
    const std::string output = m_folder / "existing\\"; // a trailing backslash as well
    CFileUtils::CreateMultiDir(output);
    WriteAll(output + "top.txt", "old content");
    EXPECT_TRUE(CFileUtils::unrarFile(output, m_folder / "sample.7z"));
    EXPECT_EQ(ReadAll(output + "top.txt"), "top level");
}

TEST_F(SevenZip, BadArchivesFailWithAnErrorLine)
{
    // Missing: nothing runs and no log number is used.
    const int before = NextLogNumber();
    EXPECT_FALSE(CFileUtils::unrarFile(m_folder / "out", m_folder / "missing.7z"));
    EXPECT_TRUE(LogHas("File does not exist,file:" + m_folder / "missing.7z"));
    EXPECT_EQ(NextLogNumber(), before);

    // Damaged: 7-Zip's failure reaches the result and its log holds the "ERROR" line that the
    // finish page looks for.
    EXPECT_FALSE(CFileUtils::unrarFile(m_folder / "out", m_folder / "truncated.7z"));
    EXPECT_NE(ReadAll(RedirectLog(before)).find("ERROR"), std::string::npos);
    EXPECT_TRUE(LogHas("unpacking '" + m_folder / "truncated.7z" + "' failed"));
}

TEST_F(SevenZip, ProgramIsWrittenOnceAndItsAbsenceIsAnError)
{
    const std::string program = CFileUtils::GetTempDir() + "7za.exe";
    ASSERT_TRUE(DeleteFileA(program.c_str()));
    CFileUtils::liberate7zaExe(); // a second call writes nothing
    EXPECT_FALSE(CFileUtils::IsFileExist(program));

    // cmd says that it cannot find the program, but not with "ERROR": the line is added.
    const int number = NextLogNumber();
    EXPECT_FALSE(CFileUtils::unrarFile(m_folder / "out", m_folder / "sample.7z"));
    EXPECT_NE(ReadAll(RedirectLog(number)).find("ERROR"), std::string::npos);

    ASSERT_TRUE(CFileUtils::liberateFileToTempDir("7za.exe", 326, "EXE"));
}

TEST_F(SevenZip, ThreadsUnpackingAtOnceGetTheirOwnLogs)
{
    const int first = NextLogNumber();
    bool results[2] = {false, false};
    std::thread one([&] { results[0] = CFileUtils::unrarFile(m_folder / "one", m_folder / "sample.7z"); });
    std::thread two([&] { results[1] = CFileUtils::unrarFile(m_folder / "two", m_folder / "sample.7z"); });
    one.join();
    two.join();
    EXPECT_TRUE(results[0]);
    EXPECT_TRUE(results[1]);
    EXPECT_EQ(ReadAll(m_folder / "one\\top.txt"), "top level");
    EXPECT_EQ(ReadAll(m_folder / "two\\top.txt"), "top level");
    EXPECT_NE(ReadAll(RedirectLog(first)).find("Everything is Ok"), std::string::npos);
    EXPECT_NE(ReadAll(RedirectLog(first + 1)).find("Everything is Ok"), std::string::npos);
}

TEST_F(SevenZip, UnsafeOutputFolderIsRefused)
{
    EXPECT_FALSE(CFileUtils::unrarFile(m_folder / "out\" & echo pwned > pwned.txt & \"", m_folder / "sample.7z"));
    EXPECT_FALSE(CFileUtils::IsFileExist(CFileUtils::GetTempDir() + "pwned.txt"));
    EXPECT_FALSE(CFileUtils::unrarFile(m_folder / "%TEMP%", m_folder / "sample.7z"));
}

// Run in a process of its own, before anything else wrote the program: a first write that fails
// (a folder of that name is in the way) is tried again by the next unpack's caller.
TEST(SevenZipProgram, AFailedWriteIsTriedAgain)
{
    const std::string program = CFileUtils::GetTempDir() + "7za.exe";
    const std::wstring wide = Base::StringToWString(program);
    DeleteFileW(wide.c_str());
    ASSERT_TRUE(CreateDirectoryW(wide.c_str(), nullptr));
    EXPECT_FALSE(CFileUtils::liberate7zaExe());
    ASSERT_TRUE(RemoveDirectoryW(wide.c_str()));

    EXPECT_TRUE(CFileUtils::liberate7zaExe());
    EXPECT_TRUE(CFileUtils::IsFileExist(program)) << "the program was not written again after the failed write";
}
