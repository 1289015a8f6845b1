#include <gtest/gtest.h>

#include <windows.h>

#include <dbghelp.h>

#include <cstring>

#include "FileUtils.h"
#include "ProcessTestSupport.h"
#include "StringUtils.h"
#include "TestFolder.h"

using Base::CFileUtils;
using namespace ProcessTests;

namespace {
std::string DumpRoot()
{
    char windows[MAX_PATH + 1] = {};
    GetWindowsDirectoryA(windows, MAX_PATH);
    return std::string(1, windows[0]) + ":\\Users\\Public\\install_log";
}

// The test program's environment without "homepath" (any case), and with it when asked.
std::wstring Environment(bool withHomePath)
{
    std::wstring block;
    wchar_t* strings = GetEnvironmentStringsW();
    for (const wchar_t* entry = strings; *entry; entry += wcslen(entry) + 1) {
        if (_wcsnicmp(entry, L"HOMEPATH=", 9) != 0) {
            block += entry;
            block.push_back(L'\0');
        }
    }
    FreeEnvironmentStringsW(strings);
    if (withHomePath) {
        block += L"HOMEPATH=\\users\\tester";
        block.push_back(L'\0');
    }
    block.push_back(L'\0');
    return block;
}

// The exception code that a dump's exception stream records; 0 when the dump has no such stream.
DWORD RecordedException(const std::string& dump)
{
    MINIDUMP_HEADER header = {};
    if (dump.size() < sizeof(header))
        return 0;
    std::memcpy(&header, dump.data(), sizeof(header));
    for (ULONG32 i = 0; i < header.NumberOfStreams; ++i) {
        MINIDUMP_DIRECTORY entry = {};
        const size_t at = header.StreamDirectoryRva + i * sizeof(entry);
        if (at + sizeof(entry) > dump.size())
            return 0;
        std::memcpy(&entry, dump.data() + at, sizeof(entry));
        MINIDUMP_EXCEPTION_STREAM stream = {};
        if (entry.StreamType != ExceptionStream || entry.Location.Rva + sizeof(stream) > dump.size())
            continue;
        std::memcpy(&stream, dump.data() + entry.Location.Rva, sizeof(stream));
        return stream.ExceptionRecord.ExceptionCode;
    }
    return 0;
}

class CrashDump : public ::testing::Test {
protected:
    void SetUp() override
    {
        CFileUtils::delFolder(CString(Base::StringToWString(DumpRoot())), false);
        ASSERT_FALSE(CFileUtils::IsFileExist(DumpRoot()));
        // The crashing program, named as the installer is, for the name of the dump.
        const std::string crasher = ProgramDir() + "crash_helper.exe";
        ASSERT_TRUE(CopyFileW(Base::StringToWString(crasher).c_str(),
                              Base::StringToWString(m_folder / "setup.exe").c_str(), FALSE));
    }
    Captured Crash(const std::string& arguments, bool withHomePath)
    {
        const std::wstring environment = Environment(withHomePath);
        return RunAndCapture("\"" + m_folder / "setup.exe" + "\" crash " + arguments, environment.c_str());
    }
    static std::string Dump() { return DumpRoot() + "\\dump\\CrushDump_setup.dmp"; }

    TestFolder m_folder;
};
} // namespace

TEST_F(CrashDump, CrashWritesAFullDumpCreatingItsFolders)
{
    const Captured crashed = Crash("1", true);
    ASSERT_TRUE(crashed.started);
    EXPECT_NE(crashed.exitCode, 0u);
    const std::string dump = ReadAll(Dump());
    ASSERT_GT(dump.size(), 4u);
    EXPECT_EQ(dump.substr(0, 4), "MDMP");
    // A whole dump: it records the crash itself (the helper writes through a null pointer).
    EXPECT_EQ(RecordedException(dump), static_cast<DWORD>(EXCEPTION_ACCESS_VIOLATION));
    // That a later crash replaces a dump left by an earlier one: LaterFiltersCannotReplaceTheHandler.
}

TEST_F(CrashDump, NoDumpWhenSwitchedOffOrWithoutHomePath)
{
    Crash("0", true);
    Crash("1", false);
    EXPECT_FALSE(CFileUtils::IsFileExist(DumpRoot()));
}

// A dump of an earlier crash lies there: the handler, still the one installed, replaces it.
TEST_F(CrashDump, LaterFiltersCannotReplaceTheHandler)
{
    CFileUtils::CreateMultiDir(DumpRoot() + "\\dump");
    WriteAll(Dump(), "an earlier dump");
    ASSERT_EQ(ReadAll(Dump()), "an earlier dump");
    const Captured crashed = Crash("1 override", true);
    EXPECT_NE(crashed.output.find("override returned null"), std::string::npos) << crashed.output;
    EXPECT_EQ(ReadAll(Dump()).substr(0, 4), "MDMP");
}

TEST_F(CrashDump, EverythingTheFilterNeedsIsReadyBeforeTheCrash)
{
    // The filter runs in a broken process: the dump's path and folders are settled when the handler
    // is installed and switched on, and nothing found at the crash (here: "homepath" is gone by
    // then) changes them.
    const Captured crashed = Crash("1 late", true);
    EXPECT_NE(crashed.output.find("dump folder ready"), std::string::npos) << crashed.output;
    EXPECT_EQ(ReadAll(Dump()).substr(0, 4), "MDMP");
}
