/*
 * Runs real batches, command lines and programs through the process helpers and judges them by
 * return value, log text and the files the children leave behind. The tests work mostly in a
 * TestFolder, where they write small batches and copy the helper program under a name of their
 * own, so that a search of the running processes finds that copy. Where timing matters, the test
 * creates a named event before it starts the child, because the helper only opens an existing
 * event and signals it once it runs. The tests of the check script use the shared temporary folder
 * instead.
 */
#include <gtest/gtest.h>

#include <windows.h>

#include <thread>

#include "CommandLine.h"
#include "FileUtils.h"
#include "ProcessTestSupport.h"
#include "PublicFunc.h"
#include "StringUtils.h"
#include "TestFolder.h"

using Base::CFileUtils;
using namespace ProcessTests;

namespace {
// For children that end by themselves: with no bound, a child that hangs would hang the test too.
const unsigned long kNoLimit = INFINITE;
} // namespace

TEST(ProcessRunner, BatchRunsInItsOwnFolderWithBlanksAndNonAsciiInThePath)
{
    TestFolder root;
    const std::string folder = root / NonAsciiName();
    Base::CFileUtils::CreateMultiDir(folder);
    // When the locale cannot hold the name, the folder does not turn up under it, and the rest
    // would test the file system rather than the runner.
    if (!CFileUtils::IsFileExist(folder))
        GTEST_SKIP() << "the Linux locale of this run cannot hold non-ASCII file names";
    // The batch writes to a relative name, so ran.txt lands in this folder only if the runner
    // changed to it first. No blank stands before the redirection, as echo would write it into the
    // file.
    WriteAll(folder + "\\run.bat", "@echo ran> ran.txt\r\n");
    EXPECT_TRUE(CFileUtils::WaitForBatch(folder, "run.bat", kNoLimit));
    EXPECT_EQ(ReadAll(folder + "\\ran.txt"), "ran\r\n");
    EXPECT_TRUE(LogHas("cmdline: /c cd /d \"" + folder + "\" && .\\run.bat"));
}

TEST(ProcessRunner, ExitCodesAndMissingPiecesAreFailures)
{
    TestFolder root;
    // The batch starts and ends normally, so only its code 3 can make the wait return false.
    WriteAll(root / "fails.bat", "@exit /b 3\r\n");
    EXPECT_FALSE(CFileUtils::WaitForBatch(root.path(), "fails.bat", kNoLimit));
    EXPECT_TRUE(LogHas("exit code 3"));
    // A missing batch and a missing folder must come back as false as well; with no bound here,
    // neither may leave the wait hanging.
    EXPECT_FALSE(CFileUtils::WaitForBatch(root.path(), "missing.bat", kNoLimit));
    EXPECT_FALSE(CFileUtils::WaitForBatch(root / "no such folder", "fails.bat", kNoLimit));
    EXPECT_TRUE(CFileUtils::WaitForCmdLine("exit 0", kNoLimit));
    EXPECT_FALSE(CFileUtils::WaitForCmdLine("exit 7", kNoLimit));
}

TEST(ProcessRunner, ValuesThatCmdCannotCarryAreRefusedAndNothingRuns)
{
    TestFolder root;
    // A batch that works, so that a missing ran.txt at the end means nothing was started, not that
    // there was nothing to start.
    WriteAll(root / "run.bat", "@echo ran> ran.txt\r\n");
    const std::string pwned = root / "pwned.txt";
    // The quote in the value would end the quotes put around a path, and the & would then begin a
    // second command that writes pwned.txt.
    const std::string inject = "C:\\x\" & echo pwned > " + pwned + " & \"";
    const std::string bare = "run.bat & echo pwned > " + pwned;

    // Each row passes one bad value to one entry point. The lambdas capture nothing, so they
    // convert to plain function pointers; those that need a valid folder besides the bad value get
    // the test folder as their second argument.
    const struct {
        const char* what;
        bool (*run)(const std::string& bad, const std::string& folder);
        std::string bad;
    } cases[] = {
        {"batch folder",
         [](const std::string& b, const std::string&) { return CFileUtils::WaitForBatch(b, "run.bat", 5000); }, inject},
        {"batch folder %",
         [](const std::string& b, const std::string&) { return CFileUtils::WaitForBatch(b, "run.bat", 5000); },
         "%COMSPEC%"},
        {"batch name", [](const std::string& b, const std::string& f) { return CFileUtils::WaitForBatch(f, b, 5000); },
         bare},
        {"batch parameter",
         [](const std::string& b, const std::string& f) { return CFileUtils::WaitForBatchWithParam(f, "run.bat", b); },
         "x & echo pwned > " + pwned},
        {"batch parameter quote",
         [](const std::string& b, const std::string& f) { return CFileUtils::WaitForBatchWithParam(f, "run.bat", b); },
         "\"" + inject + "\""},
        {"batch parameter %",
         [](const std::string& b, const std::string& f) { return CFileUtils::WaitForBatchWithParam(f, "run.bat", b); },
         "\"%COMSPEC%\""},
        {"command", [](const std::string& b, const std::string&) { return CFileUtils::WaitForCmdLine(b, 5000); },
         "echo pwned > " + pwned},
        {"command %", [](const std::string& b, const std::string&) { return CFileUtils::WaitForCmdLine(b, 5000); },
         "echo %COMSPEC%"},
        {"move source",
         [](const std::string& b, const std::string& f) { return CFileUtils::CmdMoveDir(b, f + "\\moved"); }, inject},
        {"move target", [](const std::string& b, const std::string& f) { return CFileUtils::CmdMoveDir(f, b); },
         "%TEMP%"},
        {"copy source", [](const std::string& b, const std::string& f) { return CFileUtils::CopyFileToDir(b, f); },
         inject},
        {"copy target",
         [](const std::string& b, const std::string& f) { return CFileUtils::CopyFileToDir(f + "\\run.bat", b); },
         "C:\\a\r\nb"},
    };
    // The log is searched for the value up to its first carriage return: "C:\a", CR, LF, "b" is
    // looked up as "C:\a". In the other rows find gives npos, and substr then keeps the whole
    // value.
    for (const auto& c : cases) {
        EXPECT_FALSE(c.run(c.bad, root.path())) << c.what;
        // Refused with the value named unchanged in the log.
        EXPECT_TRUE(LogHas("refused to run: the value '" + c.bad.substr(0, c.bad.find('\r')))) << c.what;
    }
    EXPECT_FALSE(CFileUtils::IsFileExist(pwned));
    EXPECT_FALSE(CFileUtils::IsFileExist(root / "ran.txt"));
    EXPECT_FALSE(CFileUtils::IsFileExist("C:\\pwned.txt"));
}

TEST(ProcessRunner, BatchWithQuotedParameter)
{
    TestFolder root;
    // %~1 is the first argument without its surrounding quotes. A path with blanks comes out whole
    // only if the quotes reached the batch; without them the argument would end at the first
    // blank.
    WriteAll(root / "Skelby.bat", "@echo %~1> param.txt\r\n");
    const std::string conf = root / "VRX Servers\\Web Service\\Nginx\\conf";
    EXPECT_TRUE(CFileUtils::WaitForBatchWithParam(root.path(), "Skelby.bat", "\"" + conf + "\""));
    EXPECT_EQ(ReadAll(root / "param.txt"), conf + "\r\n");
    EXPECT_TRUE(LogHas("ShellExecuteEx 1"));
}

TEST(ProcessRunner, TimeOutEndsTheWholeTree)
{
    TestFolder root;
    ASSERT_TRUE(CopyHelperAs(root / "tree_sleeper.exe"));
    // The grandchild says when it runs, so the time-out is known to meet it alive.
    HANDLE running = CreateEventW(nullptr, TRUE, FALSE, L"ProcessTestsSleeperRuns");
    // cmd waits for the sleeper before it goes on to the next line, so finished.txt appears only
    // if the batch itself outlived the sleeper.
    WriteAll(root / "long.bat",
             "@tree_sleeper.exe sleep 60000 ProcessTestsSleeperRuns\r\n"
             "@echo the sleeper ended with %errorlevel%.> finished.txt\r\n");

    const DWORD begin = GetTickCount();
    bool result = true;
    // WaitForBatch blocks until its time-out, so it runs on a second thread while this one waits
    // for the sleeper's signal. The result is read only after the join, which makes the shared
    // variable sound to read.
    std::thread runner([&] { result = CFileUtils::WaitForBatch(root.path(), "long.bat", 3000); });
    EXPECT_EQ(WaitForSingleObject(running, 10000), WAIT_OBJECT_0);
    runner.join();
    const DWORD elapsed = GetTickCount() - begin;
    CloseHandle(running);

    EXPECT_FALSE(result);
    // A little under the 3000 ms asked for, since GetTickCount moves in steps of some 10 to 16 ms.
    // The upper bound stays far below the sleeper's 60000 ms, so waiting for its natural end would
    // fail.
    EXPECT_GE(elapsed, 2900u);
    EXPECT_LT(elapsed, 15000u);
    EXPECT_FALSE(IsProcessRunning(L"tree_sleeper.exe"));
    // When the batch ran on, what became of the sleeper and of the batch says why.
    EXPECT_FALSE(CFileUtils::IsFileExist(root / "finished.txt")) << ReadAll(root / "finished.txt");
    EXPECT_TRUE(LogHas("no end after 3000 ms")) << LastLogLineWith("exit code");
}

TEST(ProcessRunner, ProgramsThatABatchLeavesRunningSurviveItsNormalEnd)
{
    TestFolder root;
    ASSERT_TRUE(CopyHelperAs(root / "left_running.exe"));
    HANDLE running = CreateEventW(nullptr, TRUE, FALSE, L"ProcessTestsLeftRunning");
    // The empty quotes are the window title that start takes as its first quoted argument. start
    // does not wait for the program, so the batch ends while the helper still sleeps.
    WriteAll(root / "starts.bat", "@start \"\" left_running.exe sleep 20000 ProcessTestsLeftRunning\r\n");
    // The bound of 10000 ms is shorter than the helper's sleep of 20000 ms: a runner that also
    // waited for the helper would time out here and return false.
    EXPECT_TRUE(CFileUtils::WaitForBatch(root.path(), "starts.bat", 10000));
    EXPECT_EQ(WaitForSingleObject(running, 10000), WAIT_OBJECT_0);
    EXPECT_TRUE(IsProcessRunning(L"left_running.exe"));
    CloseHandle(running);
    // Tidy up: the test folder cannot go while the program runs from it.
    CFileUtils::WaitForCmdLine("taskkill /f /im left_running.exe", 10000);
}

TEST(ProcessRunner, MoveAndCopy)
{
    TestFolder root;
    const std::string source = root / "data folder";
    CFileUtils::CreateMultiDir(source);
    WriteAll(source + "\\a.txt", "a");
    EXPECT_TRUE(CFileUtils::CmdMoveDir(source, root / "moved here"));
    EXPECT_EQ(ReadAll(root / "moved here\\a.txt"), "a");
    EXPECT_FALSE(CFileUtils::IsFileExist(source));
    // The / binds tighter than the +, so the target path is put together first and the closing
    // quote is added after it.
    EXPECT_TRUE(LogHas("move /Y \"" + source + "\" \"" + root / "moved here" + "\""));

    // The copy is done when the helper returns, and a copy that cannot happen is reported.
    const std::string target = root / "new\\target folder";
    // Neither level of the target exists yet, so the copy has to create both.
    EXPECT_TRUE(CFileUtils::CopyFileToDir(root / "moved here\\a.txt", target));
    EXPECT_EQ(ReadAll(target + "\\a.txt"), "a");
    EXPECT_FALSE(CFileUtils::CopyFileToDir(root / "moved here\\missing.txt", target));
}

TEST(ProcessRunner, WaitForExecStartsTheProgramDirectly)
{
    TestFolder root;
    const std::string program = root / "folder with blanks\\helper.exe";
    CFileUtils::CreateMultiDir(root / "folder with blanks");
    ASSERT_TRUE(CopyHelperAs(program));
    // Unlike WaitForBatch, this returns true for a program that ran and ended with a code other
    // than 0; the code shows only in the log.
    EXPECT_TRUE(Base::PublicFunc::WaitForExec(program, "exit 5", kNoLimit));
    EXPECT_TRUE(LogHas(program + " exit code 5"));

    // Left running when the time-out passes.
    HANDLE running = CreateEventW(nullptr, TRUE, FALSE, L"ProcessTestsExecRuns");
    const DWORD begin = GetTickCount();
    // Passing the bound gives true as well. The 3000 ms limit below lies under the sleep of 4000
    // ms, so a call that waited for the program's end would be noticed.
    EXPECT_TRUE(Base::PublicFunc::WaitForExec(program, "sleep 4000 ProcessTestsExecRuns", 300));
    EXPECT_LT(GetTickCount() - begin, 3000u);
    EXPECT_EQ(WaitForSingleObject(running, 10000), WAIT_OBJECT_0);
    EXPECT_TRUE(IsProcessRunning(L"helper.exe"));
    CloseHandle(running);
    // Ends the helper, because its file cannot be deleted with the test folder while it runs.
    Base::PublicFunc::WaitForExec("C:\\Windows\\system32\\taskkill.exe", "/f /im helper.exe", 10000);

    const std::string missing = root / "missing.exe";
    EXPECT_FALSE(Base::PublicFunc::WaitForExec(missing, "", kNoLimit));
    // 2 is the Windows error for a file that was not found.
    EXPECT_TRUE(LogHas("CreateProcess " + missing + " failed: 2"));
    EXPECT_FALSE(Base::PublicFunc::WaitForExec("C:\\x\" & calc.exe \"", "", kNoLimit));
}

TEST(ProcessRunner, CheckBatchWithoutItsResourceFindsNothingToReport)
{
    // A report of an earlier run is not taken for this run's.
    WriteAll(CFileUtils::GetTempDir() + "Wyfe_CheckInfo.txt", "old report");
    // True although the script's resource is not found: having no check to run does not count as a
    // failed check.
    EXPECT_TRUE(CFileUtils::RunCheckInfoBat());
    EXPECT_TRUE(LogHas("find resource[id = 471] failed"));
}

// Work that must not be cut off half-way is left running at its bound: the wait ends on time and
// reports the work as not done, and the child (with what it started) runs on to its end.
TEST(ProcessRunner, UncutChildIsLeftRunningAtItsBound)
{
    TestFolder root;
    ASSERT_TRUE(CopyHelperAs(root / "slow_worker.exe"));
    HANDLE running = CreateEventW(nullptr, TRUE, FALSE, L"ProcessTestsSlowWorkerRuns");
    WriteAll(root / "slow.bat", "@slow_worker.exe sleep 4000 ProcessTestsSlowWorkerRuns\r\n@echo done> done.txt\r\n");

    const DWORD begin = GetTickCount();
    // The worker sleeps 4000 ms against a bound of 1000 ms, so the call must return while the
    // batch is still on its first line.
    const Base::ChildResult result =
        Base::RunHiddenCmdUncut("/c cd /d \"" + root.path() + "\" && .\\slow.bat", 1000);
    const DWORD elapsed = GetTickCount() - begin;
    EXPECT_TRUE(result.started);
    EXPECT_TRUE(result.leftRunning);
    // A child left running is a third outcome: it has neither finished nor been ended by a
    // time-out, so its exit code means nothing yet.
    EXPECT_FALSE(result.finished || result.timedOut);
    EXPECT_LT(elapsed, 3500u) << "waited beyond the bound";
    // LogChildOutcome turns the result into the plain answer whether the work was done, and writes
    // the reason to the log.
    EXPECT_FALSE(Base::LogChildOutcome(result, 1000));
    EXPECT_TRUE(LogHas("no end after 1000 ms: left running"));

    EXPECT_EQ(WaitForSingleObject(running, 10000), WAIT_OBJECT_0);
    CloseHandle(running);
    // The batch goes on past the worker's end. cmd makes done.txt before it writes the line into it, so
    // the file is read until the line is there (or the bound has passed).
    const DWORD until = GetTickCount() + 30000;
    std::string done;
    while ((done = ReadAll(root / "done.txt")) != "done\r\n" && GetTickCount() < until)
        Sleep(100);
    EXPECT_EQ(done, "done\r\n");

    // Within its bound it is an ordinary waited child.
    const Base::ChildResult quick = Base::RunHiddenCmdUncut("/c exit 4", 10000);
    // finished tells only that the child ended within the bound; the code 4 is handed on for the
    // caller to judge.
    EXPECT_TRUE(quick.finished);
    EXPECT_FALSE(quick.leftRunning);
    EXPECT_EQ(quick.exitCode, 4u);
}

// A check script that an earlier run left in the temporary folder is not this run's: it does not run
// when this run could not write its own (this program carries no check script).
TEST(ProcessRunner, CheckScriptRunsOnlyWhenThisRunWroteIt)
{
    // File names are joined to this path without a separator, so it has to end with one.
    const std::string temp = CFileUtils::GetTempDir();
    // If it ran, this script would leave a report and also stale_check_ran.txt, a name used only
    // here, which tells its run apart from any other.
    WriteAll(temp + "Wyfe_CheckInfo.bat", "@echo short> Wyfe_CheckInfo.txt\r\n@echo ran> stale_check_ran.txt\r\n");
    EXPECT_TRUE(CFileUtils::RunCheckInfoBat());
    EXPECT_FALSE(CFileUtils::IsFileExist(temp + "stale_check_ran.txt")) << "the earlier run's script ran";
    EXPECT_TRUE(LogHas("the hardware check script was not written: no check runs"));
    for (const char* file : {"Wyfe_CheckInfo.bat", "Wyfe_CheckInfo.txt", "stale_check_ran.txt"})
        DeleteFileW(Base::StringToWString(temp + file).c_str());
}
