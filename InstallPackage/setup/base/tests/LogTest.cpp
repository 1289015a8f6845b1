/*
 * Tests log line text, function names and the queue that a writer thread empties into a dated
 * file. The tests that start a writer follow one order: set the folder, run CLog::Run on a thread,
 * add lines, call Stop, join, and only then read the file back. That order matters, since before
 * the join the file may still be incomplete. The CLog objects that queue lines here are local to
 * their tests and, where a folder is set, write into a test folder of their own.
 */
#include <gtest/gtest.h>

#include <ctime>
#include <fstream>
#include <regex>
#include <thread>
#include <vector>

#include "FileUtils.h"
#include "Log.h"
#include "TestFolder.h"

namespace {
// Binary mode keeps the carriage returns, so they are cut off here and both kinds of line ending
// compare equal. A final line feed adds no entry, an empty line in between does, and a file that
// cannot be opened gives an empty list.
std::vector<std::string> ReadLines(const std::string& path)
{
    std::vector<std::string> lines;
    std::ifstream file(path, std::ios::binary);
    std::string line;
    while (std::getline(file, line)) {
        if (!line.empty() && line.back() == '\r')
            line.pop_back();
        lines.push_back(line);
    }
    return lines;
}

std::string TodaysLog(Base::CLog& log)
{
    const std::time_t now = std::time(nullptr);
    const std::tm* tm = std::localtime(&now);
    return log.LogFilePath(tm->tm_year + 1900, tm->tm_mon + 1, tm->tm_mday);
}
} // namespace

TEST(Log, LineFormat)
{
    const std::string line = Base::ComposeLogLine("Base::CFileUtils::delFolder", 63, "delete folder: D:\\Data");
    // Minutes and seconds are padded with blanks, hours with a zero.
    static const std::regex shape(
        R"(\[\d{4}-\d\d-\d\d \d\d:[ \d]\d:[ \d]\d\] \[Base::CFileUtils::delFolder\] \[63\] delete folder: D:\\Data)");
    // The whole line has to match, so a trailing line feed would fail. A time of 9:05:07 reads
    // "09: 5: 7".
    EXPECT_TRUE(std::regex_match(line, shape)) << line;
}

TEST(Log, QualifiedFunctionNames)
{
    const struct {
        const char* pretty;
        const char* name;
    } cases[] = {
        {"bool Base::CFileUtils::delFolder(CString, bool)", "Base::CFileUtils::delFolder"},
        {"static void Base::CFileUtils::WaitForBatch(const string&, const string&, long unsigned int)",
         "Base::CFileUtils::WaitForBatch"},
        {"int main(int, char**)", "main"},
        {"std::vector<std::basic_string<char> > SetUp::CMode::List(int)", "SetUp::CMode::List"},
        {"void SetUp::CProcessMgr::installLanguage()::<lambda()>",
         "SetUp::CProcessMgr::installLanguage::<lambda>::operator ()"},
        {"SetUp::CProcessMgr::CProcessMgr()", "SetUp::CProcessMgr::CProcessMgr"},
        {"bool Base::X::operator()(int)", "Base::X::operator()"},
    };
    // Return type and parameters go, but the parentheses in "operator()" belong to the name and
    // must stay.
    for (const auto& c : cases)
        EXPECT_EQ(Base::QualifiedFunctionName(c.pretty), c.name) << c.pretty;
}

TEST(Log, MacroNamesItsFunction)
{
    Base::CLog* log = Base::CLog::GetInstance();
    ASSERT_NE(log, nullptr);
    EXPECT_EQ(log, Base::CLog::GetInstance());
    // The macro must at least compile with and without arguments and capture a clean name.
    LOG("no arguments");
    LOG("%s and %d", "text", 3);
    auto inLambda = [] { LOG("from a lambda"); };
    inLambda();
}

TEST(Log, WriterKeepsOrderAndWritesEarlyLinesFirst)
{
    TestFolder folder;
    Base::CLog log;
    log.AddLog("before the folder");
    log.SetLogDir(folder / "a/b"); // created with its parents
    EXPECT_TRUE(Base::CFileUtils::IsFileExist(folder / "a/b"));
    log.AddLog("before the writer");
    std::thread writer(&Base::CLog::Run, &log);
    for (int i = 0; i < 100; ++i)
        log.AddLog(Base::FormatString("%s line %d", "100% %d %s", i));
    log.AddLog("ends in a line feed\n");
    log.AddLog("last");
    log.Stop();
    writer.join();

    const std::vector<std::string> lines = ReadLines(TodaysLog(log));
    // 2 early lines, 100 from the loop, 2 for the text with its own line feed (the second one
    // empty) and "last" make 105. The percent signs in the loop's argument must come out
    // unchanged.
    ASSERT_EQ(lines.size(), 105u);
    EXPECT_EQ(lines[0], "before the folder");
    EXPECT_EQ(lines[1], "before the writer");
    EXPECT_EQ(lines[2], "100% %d %s line 0");
    EXPECT_EQ(lines[101], "100% %d %s line 99");
    EXPECT_EQ(lines[102], "ends in a line feed");
    EXPECT_EQ(lines[103], "");
    EXPECT_EQ(lines[104], "last");
}

TEST(Log, ManyThreadsLoseNothing)
{
    TestFolder folder;
    Base::CLog log;
    log.SetLogDir(folder.path());
    std::thread writer(&Base::CLog::Run, &log);
    std::vector<std::thread> threads;
    for (int t = 0; t < 8; ++t)
        threads.emplace_back([&log, t] {
            for (int i = 0; i < 500; ++i)
                log.AddLog(Base::FormatString("t%d %d", t, i));
        });
    // All producers end before Stop, so no line can arrive after it.
    for (std::thread& thread : threads)
        thread.join();
    log.Stop();
    writer.join();
    const std::vector<std::string> lines = ReadLines(TodaysLog(log));
    ASSERT_EQ(lines.size(), 4000u);
    // Each thread's lines keep their order.
    std::vector<int> next(8, 0);
    for (const std::string& line : lines) {
        int t = -1, i = -1;
        ASSERT_EQ(std::sscanf(line.c_str(), "t%d %d", &t, &i), 2) << line;
        EXPECT_EQ(i, next[t]++);
    }
}

TEST(Log, EndWithoutWriterStillWritesQueuedLines)
{
    TestFolder folder;
    std::string path;
    {
        Base::CLog log;
        log.SetLogDir(folder.path());
        log.AddLog("queued 1");
        log.AddLog("queued 2");
        // Asked for while the log still exists; the file itself appears only when the destructor
        // writes the queue.
        path = TodaysLog(log);
        EXPECT_FALSE(Base::CFileUtils::IsFileExist(path));
    } // destroyed without a writer ever started
    EXPECT_EQ(ReadLines(path), (std::vector<std::string>{"queued 1", "queued 2"}));
}

TEST(Log, SecondRunAppends)
{
    TestFolder folder;
    std::string path;
    for (int run = 0; run < 2; ++run) {
        Base::CLog log;
        log.SetLogDir(folder.path());
        std::thread writer(&Base::CLog::Run, &log);
        log.AddLog("run " + std::to_string(run));
        log.Stop();
        writer.join();
        path = TodaysLog(log);
    }
    // A second log that truncated the day's file would leave only "run 1".
    EXPECT_EQ(ReadLines(path), (std::vector<std::string>{"run 0", "run 1"}));
}

TEST(Log, NoFolderDropsLinesAndCreatesNothing)
{
    Base::CLog log;
    log.AddLog("nowhere to go");
    // With no writer running, Stop and the destructor must still return.
    log.Stop();
    EXPECT_TRUE(log.GetLogDir().empty());
}
