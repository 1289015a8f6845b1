// The uninstall pages at the end of a removal that cannot take everything at once: a file of the install
// folder held open by a program of the machine, a crash monitor of ours and one of another product
// running. The removal ends our crash monitor before its clean-up and leaves the other product's running;
// the held file goes at the next restart, so the removal ends on the restart page, whose "restart later"
// restarts nothing and ends with 3010, as the unattended "d" would. The page keeps answering while the
// clean-up, slowed by the held folder, runs. A removal that leaves a service of ours registered ends on
// the finish page, which says that it did not finish, in the failure colour, and ends with 1603.
#include "E2eSupport.h"

#include <algorithm>
#include <string>
#include <vector>

#include "ExitCodes.h"
#include "UninstallIds.h"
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

// One of the platform's services stays registered (a handle to it stays open, so it stays after its
// deletion, as Windows keeps a service marked for deletion): the removal goes on with the rest, logs what
// it could not remove as a removal's leftover (never as what did not install), and ends on the finish page,
// which names the code and the log folder in the failure colour; Complete ends the run with 1603. The
// uninstall page shows the removal's own status, never a cancel's.
TEST_F(UninstallPagesE2e, ServiceThatStaysEndsOnTheFinishPageThatSaysTheRemovalDidNotFinish)
{
    ASSERT_NO_FATAL_FAILURE(InstalledPlatform());
    const std::string guid = SetUp::CRegeditInfo().GetProductGUID(SetUp::kProductFull);
    const std::string service = PlatformServerServices().front();
    SC_HANDLE manager = OpenSCManagerA(nullptr, nullptr, SC_MANAGER_CONNECT);
    ASSERT_NE(manager, nullptr);
    SC_HANDLE held = OpenServiceA(manager, service.c_str(), SERVICE_QUERY_STATUS);
    ASSERT_NE(held, nullptr) << service;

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
    UiDriver::RedAndGreen colours;
    answers.onFinishPage = [&colours](HWND finish) {
        colours = UiDriver::RedAndGreenPixels(UiDriver::Control(finish, IDC_UNINSTALL_MESSAGE));
    };
    const long long code = DriveRemoval(copies[0].pid, answers, seen);
    EXPECT_GE(list.WaitExit(kPageTimeoutMs), 0) << "the started program did not end";
    const bool stayed = Base::CServerManager::GetInstance()->isServiceExist(service);
    CloseServiceHandle(held);
    CloseServiceHandle(manager);
    const std::string log = RunLog();

    EXPECT_TRUE(stayed) << service;
    EXPECT_EQ(code, SetUp::kExitInstallFailure) << log;
    EXPECT_EQ(seen.pages, (std::vector<std::string>{"uninstall", "finish"})) << log;
    const bool chinese = GetUserDefaultLangID() == 0x0804;
    const std::wstring logFolder = Base::StringToWString(Base::CFileUtils::GetPublicDir() + m_brand + "\\install_log");
    EXPECT_EQ(seen.finishMessage,
              chinese
                  ? L"\u5378\u8f7d\u672a\u5b8c\u6210\uff08\u4ee3\u7801 1603\uff09\u3002"
                    L"\u5b89\u88c5\u65e5\u5fd7\u4f4d\u4e8e " +
                        logFolder + L"\u3002"
                  : L"The uninstallation did not finish (code 1603). The installation log is in " + logFolder + L".");
    EXPECT_GT(colours.red, 0) << "the message is drawn in the failure colour";
    EXPECT_EQ(colours.green, 0) << "no part of the message in the success colour";
    // What stayed is told (in the log: the uninstaller's removal shows no box for it) as what the removal could
    // not take away, never as what did not install.
    if (!chinese)
        EXPECT_NE(log.find("The uninstallation has ended, but these components could not be removed completely:"),
                  std::string::npos)
            << log;
    EXPECT_EQ(log.find("did not install completely"), std::string::npos) << log;
    EXPECT_EQ(seen.status.find(chinese ? L"\u6b63\u5728\u53d6\u6d88" : L"Cancelling"), std::wstring::npos)
        << Base::WStringToString(seen.status);
    EXPECT_NE(log.find("the uninstall finish page ends the run (exit code 1603)"), std::string::npos) << log;
    Note(m_case + ": service " + service + " stayed; the finish page said the removal did not finish; exit code " +
         std::to_string(code));
}

} // namespace
