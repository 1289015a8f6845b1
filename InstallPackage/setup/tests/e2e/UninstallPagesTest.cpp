// The uninstall pages at the end of a removal that cannot take everything at once: a file of the install
// folder held open by a program of the machine, a crash monitor of ours and one of another product
// running. The removal ends our crash monitor before its clean-up and leaves the other product's running;
// the held file goes at the next restart, so the removal ends on the restart page, whose "restart later"
// restarts nothing and ends with 3010, as the unattended "d" would. The page keeps answering while the
// clean-up, slowed by the held folder, runs.
#include "E2eSupport.h"

#include <algorithm>
#include <string>
#include <vector>

#include "ExitCodes.h"
#include "base/ServerManager.h"

using namespace e2e;

namespace {

class UninstallPagesE2e : public FullE2e {};

TEST_F(UninstallPagesE2e, HeldFileEndsOnTheRestartPageAndOnlyOurCrashMonitorIsEnded)
{
    ASSERT_NO_FATAL_FAILURE(InstalledPlatform());
    const std::string guid = SetUp::CRegeditInfo().GetProductGUID(SetUp::kProductFull);
    const std::string ours = m_installRoot + "\\Crash Monitor\\CrashServerDamon.exe";
    const std::string theirs = m_root + "\\Other Product\\CrashServerDamon.exe";
    ASSERT_NE(StartStayingProgram(ours), 0u) << ours;
    ASSERT_NE(StartStayingProgram(theirs), 0u) << theirs;
    ASSERT_TRUE(UiDriver::WaitUntil(
        [&] {
            return !ProcessesOf(Base::StringToWString(ours)).empty() &&
                   !ProcessesOf(Base::StringToWString(theirs)).empty();
        },
        kPageTimeoutMs));
    const std::string heldFolder = m_installRoot + "\\Held";
    UnclearableFolder held(heldFolder);
    ASSERT_TRUE(held.Ready());

    m_logStart = ReadFile(m_logFile).size();
    SetupProcess list(SetupProcess::OtherProgram{L"uninstaller.exe --remove " + Base::StringToWString(guid)}, m_temp);
    ASSERT_TRUE(list.Started());
    std::vector<RunningProgram> copies;
    ASSERT_TRUE(
        UiDriver::WaitUntil([&] { return !(copies = UninstallerCopiesIn(m_temp, guid)).empty(); }, kPageTimeoutMs))
        << RunLog();
    RemovalSeen seen;
    RemovalAnswers answers;
    answers.shots = m_case;
    // The clean-up after the removal, from its first deletion (the installation log) to the held folder's
    // entries left to Windows: the install folder's deletion meets the held file and tries again.
    answers.cleanUpRunning = [this] {
        const std::string log = RunLog();
        return log.find("\\installation log") != std::string::npos &&
               log.find("entries left to be deleted at the next restart") == std::string::npos;
    };
    const long long code = DriveRemoval(copies[0].pid, answers, seen);
    EXPECT_GE(list.WaitExit(kPageTimeoutMs), 0) << "the started program did not end";
    const std::string log = RunLog();

    // The restart page after an uninstall; restart later restarts nothing and says that a restart is due.
    EXPECT_EQ(code, SetUp::kExitRestartRequired) << log;
    EXPECT_EQ(seen.pages, (std::vector<std::string>{"uninstall", "restart"})) << log;
    const bool chinese = GetUserDefaultLangID() == 0x0804;
    EXPECT_EQ(seen.restartHeading, chinese ? L"\u5378\u8f7d\u5b8c\u6210" : L"Uninstallation completed");
    EXPECT_EQ(seen.restartAdvice, chinese ? L"\u90e8\u5206\u6587\u4ef6\u5c06\u5728\u7535\u8111\u91cd\u65b0\u542f"
                                            L"\u52a8\u540e\u5220\u9664\u3002"
                                          : L"Some files will be removed after the computer restarts.");
    EXPECT_TRUE(seen.messages.empty());
    EXPECT_NE(log.find("restart later."), std::string::npos) << log;
    // The clean-up runs on the engine's worker: the page answered all along, also while the clean-up ran
    // (a page whose thread ran it would answer one probe at its end).
    EXPECT_GE(seen.probesInCleanUp, 3) << seen.pageProbes << " probes in all\n" << log;
    EXPECT_EQ(seen.unansweredProbes, 0);
    EXPECT_EQ(log.find("shutdown -r"), std::string::npos) << "no restart asked for";
    EXPECT_TRUE(Records("shutdown.exe").empty());

    // Our crash monitor was ended (before the clean-up, so its folder went with the rest); the other
    // product's runs on.
    EXPECT_TRUE(ProcessesOf(Base::StringToWString(ours)).empty()) << "our crash monitor still runs";
    EXPECT_NE(log.find("CrashServerDamon.exe terminate!!"), std::string::npos) << log;
    const std::vector<RunningProgram> other = ProcessesOf(Base::StringToWString(theirs));
    EXPECT_EQ(other.size(), 1u) << "the other product's crash monitor was ended";
    EXPECT_FALSE(Exists(ours)) << ours;

    // The product is removed; what stayed of its folder (the held file, and what the blocked recycle bin
    // did not take with it) is left to Windows to delete at the next restart.
    EXPECT_EQ(OutputOf(L"uninstaller.exe --list", kPageTimeoutMs).find(guid), std::string::npos);
    for (const std::string& service : PlatformServerServices())
        EXPECT_FALSE(Base::CServerManager::GetInstance()->isServiceExist(service)) << service;
    std::vector<std::string> left;
    ListFiles(m_installRoot, "", left);
    EXPECT_NE(std::find(left.begin(), left.end(), "Held\\held.dat"), left.end());
    EXPECT_NE(log.find("entries left to be deleted at the next restart"), std::string::npos) << log;

    for (const RunningProgram& program : other) {
        HANDLE process = OpenProcess(PROCESS_TERMINATE | SYNCHRONIZE, FALSE, program.pid);
        if (process) {
            TerminateProcess(process, 0);
            WaitForSingleObject(process, kPageTimeoutMs);
            CloseHandle(process);
        }
    }
    Note(m_case + ": restart page after the uninstall, restart later: exit code " + std::to_string(code) +
         "; our crash monitor ended, the other product's kept; " + std::to_string(left.size()) + " file(s) left");
    Note(m_case + ": the uninstall page answered " + std::to_string(seen.pageProbes - seen.unansweredProbes) + " of " +
         std::to_string(seen.pageProbes) + " probes (" + std::to_string(seen.probesInCleanUp) +
         " during the clean-up), the slowest in " + std::to_string(seen.slowestAnswerMs) + " ms");
}

} // namespace
