// The full platform's installation through its pages: the licence, Install Now, progress and finish,
// another installation's agent left running, a running client refused, a refused selection forgotten.
#include "E2eSupport.h"

#include <string>

using namespace e2e;

namespace {

TEST_F(FullE2e, AttendedRoadLeavesAnotherInstallationsWatchdog)
{
    // Another installation's agent, in a folder that carries the brand's name but is none of ours, runs
    // while this machine gets its first installation: nothing of it is ours, so Install Now leaves it
    // running (our own agent in the install root is ended: engine.processes).
    IdleProgram otherAgent(m_root + "\\" + m_brand + " Agent\\TuvoAgentGUI.exe");
    ASSERT_TRUE(otherAgent.Running());

    SetupProcess setup(L"", m_temp);
    ASSERT_TRUE(setup.Started());
    ASSERT_TRUE(AcceptAndInstall(setup));
    HWND progress = setup.WaitWindow(IDC_INSTALL_PROGRESS, kPageTimeoutMs);
    ASSERT_TRUE(progress) << "the progress page did not open";
    Note(m_case + ": page passed: progress page");
    // A first installation can be cancelled (and is then rolled back): its close and cancel are shown.
    EXPECT_TRUE(UiDriver::IsVisible(progress, IDC_INSTALL_CANCEL));
    EXPECT_TRUE(UiDriver::IsVisible(progress, IDC_PAGE_CLOSE));

    HWND bar = UiDriver::Control(progress, IDC_INSTALL_PROGRESS);
    if (UiDriver::WaitUntil([&] { return SendMessageW(bar, PBM_GETPOS, 0, 0) >= 20; }, kInstallTimeoutMs))
        Shoot(progress, m_case + "_3_progress_page");
    HWND finish = setup.WaitWindow(IDC_FINISH_COMPLETE, kInstallTimeoutMs);
    ASSERT_TRUE(finish) << "the finish page did not open";
    UiDriver::Settle(finish);
    Note(m_case + ": page passed: finish page");
    Shoot(finish, m_case + "_4_finish_page");
    EXPECT_EQ(UiDriver::Text(finish, -1), L"Installation completed.");
    EXPECT_TRUE(UiDriver::Click(finish, IDC_FINISH_COMPLETE));
    EXPECT_EQ(setup.WaitExit(kPageTimeoutMs), 0) << RunLog();
    Note(m_case + ": page passed: Complete, exit code 0");
    EXPECT_TRUE(InstallRootHolds("VRX Servers")) << m_installRoot;
    // Complete opened the agent's desktop program (on a worker the page waited for before it ended).
    EXPECT_TRUE(AgentUiStarted()) << RunLog();
    EXPECT_TRUE(otherAgent.Running());
    EXPECT_EQ(RunLog().find("TuvoAgentGUI.exe terminate!!"), std::string::npos);
}

TEST_F(FullE2e, RunningClientRefuses)
{
    // Without a user: a log line and its exit code, no box, nothing installed, the program untouched;
    // for either client name and for the video player.
    const struct {
        std::string exe;
        std::string logLine;
    } blockers[] = {
        {"VantrelProfessionalClient.exe", "Client is running."},
        {SetUp::CConfigXmlHandler::GetInstance()->GetClientName(), "Client is running."},
        {"Pelvane.exe", "Pelvane.exe is running."},
    };
    for (const auto& blocker : blockers) {
        IdleProgram program(m_root + "\\Blocker\\" + blocker.exe);
        ASSERT_TRUE(program.Running()) << blocker.exe;
        m_logStart = ReadFile(m_logFile).size();
        SetupProcess setup(L"s", m_temp);
        ASSERT_TRUE(setup.Started());
        EXPECT_EQ(setup.WaitExit(kPageTimeoutMs), 32) << blocker.exe;
        const std::string log = RunLog();
        EXPECT_NE(log.find(blocker.logLine), std::string::npos) << log;
        EXPECT_NE(log.find("packageClearUp false"), std::string::npos) << log;
        EXPECT_EQ(log.find("installing start"), std::string::npos) << "no component starts";
        EXPECT_FALSE(Exists(m_installRoot));
        EXPECT_TRUE(program.Running()) << blocker.exe;
    }

    // With a user: the box names the client, and the start page stays for another try.
    IdleProgram client(m_root + "\\Client\\VantrelProfessionalClient.exe");
    ASSERT_TRUE(client.Running());
    m_logStart = ReadFile(m_logFile).size();
    SetupProcess setup(L"", m_temp);
    ASSERT_TRUE(setup.Started());
    HWND start = AcceptAndInstall(setup);
    ASSERT_TRUE(start);
    HWND box = setup.WaitWindow(kBoxWaitLine, kPageTimeoutMs, L"#32770");
    ASSERT_TRUE(box) << "the refusal box";
    UiDriver::Settle(box);
    Shoot(box, m_case + "_3_client_running");
    EXPECT_EQ(BoxMessage(box), L"Please exit the " + Base::StringToWString(m_brand) + L" client program first.");
    EXPECT_TRUE(UiDriver::Click(box, kBoxAction));
    EXPECT_TRUE(UiDriver::WaitForClose(box, kPageTimeoutMs));
    UiDriver::Settle(start);
    EXPECT_TRUE(::IsWindowVisible(start)) << "the start page stays";
    EXPECT_EQ(setup.WaitWindow(IDC_INSTALL_PROGRESS, 1000), nullptr) << "nothing was installed";
    EXPECT_EQ(setup.WaitExit(0), -1) << "the run goes on";
    EXPECT_TRUE(client.Running()) << "the client is the user's to close";
    Note(m_case + ": silent exit code 32 for both clients and the player, attended box shown, start page kept");
}

// Install Now refused for its selection (the servers and the stream media server together), then
// pressed again with the desktop client alone: the second click installs the client alone, and the
// full package that installs only the client writes no uninstall entry of its own. A refused click
// whose parts stayed selected would make it a server installation.
TEST_F(FullE2e, RefusedInstallNowForgetsItsParts)
{
    SetupProcess setup(L"", m_temp);
    ASSERT_TRUE(setup.Started());
    HWND start = AcceptLicence(setup);
    ASSERT_TRUE(start);
    EXPECT_TRUE(UiDriver::Click(start, IDC_START_STREAM)); // servers, client and stream media server
    EXPECT_TRUE(UiDriver::Click(start, IDC_START_NEXT));
    HWND box = setup.WaitWindow(kBoxWaitLine, kPageTimeoutMs, L"#32770");
    ASSERT_TRUE(box) << "the refusal box";
    UiDriver::Settle(box);
    EXPECT_EQ(BoxMessage(box), L"Only one server and one streaming server can be installed");
    EXPECT_TRUE(UiDriver::Click(box, kBoxAction));
    EXPECT_TRUE(UiDriver::WaitForClose(box, kPageTimeoutMs));
    UiDriver::Settle(start);

    EXPECT_TRUE(UiDriver::Click(start, IDC_START_SERVER)); // the client alone now
    EXPECT_TRUE(UiDriver::Click(start, IDC_START_STREAM));
    EXPECT_TRUE(UiDriver::Click(start, IDC_START_NEXT));
    ASSERT_TRUE(setup.WaitWindow(IDC_INSTALL_PROGRESS, kPageTimeoutMs)) << "the progress page did not open";
    HWND finish = setup.WaitWindow(IDC_FINISH_COMPLETE, kInstallTimeoutMs);
    ASSERT_TRUE(finish) << "the finish page did not open";
    UiDriver::Settle(finish);
    Shoot(finish, m_case + "_finish_page");
    EXPECT_TRUE(UiDriver::Click(finish, IDC_FINISH_COMPLETE));
    EXPECT_EQ(setup.WaitExit(kPageTimeoutMs), 0) << RunLog();

    const std::string log = RunLog();
    EXPECT_NE(log.find("only the desktop client is installed"), std::string::npos) << log;
    EXPECT_EQ(log.find("installing start"), std::string::npos) << "a platform component was installed";
    const std::string guid = SetUp::CRegeditInfo().GetProductGUID(SetUp::kProductFull);
    EXPECT_EQ(OutputOf(L"uninstaller.exe --list", kPageTimeoutMs).find(guid), std::string::npos)
        << "the client-only installation wrote the platform's uninstall entry";
    EXPECT_TRUE(InstallRootHolds("Client"));
    Note(m_case + ": refused box shown, then the client alone installed without the platform's entry");
}

} // namespace
