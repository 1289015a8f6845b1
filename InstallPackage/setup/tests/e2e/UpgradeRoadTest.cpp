// The upgrade over an earlier release through the pages: the test package installed silently and set back
// to an earlier release, then run again. The upgrade page and each of its ways out, on one machine, in
// the order a user may meet them: a ROZ-marked installation's question declined (1602, nothing changed),
// Later confirmed (nothing changed), the upgrade tool's error (1627), the
// implicit database upgrade declined (1602), the player running (its message, the page stays), then
// Upgrade with the tool reporting type 1, and after a second set-back type 2 with the implicit upgrade
// accepted; each upgrade ends on the finish page with the new version registered.
#include "E2eSupport.h"

#include <string>
#include <vector>

#include "ExitCodes.h"
#include "UpgradeIds.h"

using namespace e2e;

namespace {


bool RegKeyExists(const std::string& path)
{
    HKEY key = nullptr;
    if (RegOpenKeyExA(HKEY_LOCAL_MACHINE, path.c_str(), 0, KEY_READ | KEY_WOW64_64KEY, &key) != ERROR_SUCCESS)
        return false;
    RegCloseKey(key);
    return true;
}

enum class BoxKind { kNone, kMessage, kQuestion };

struct Box {
    HWND hwnd = nullptr;
    BoxKind kind = BoxKind::kNone;
};

// The next box of the run that asks or tells something (a wait box is only noted: waitSeen), or none
// once the run has ended or the time-out passed.
Box NextBox(SetupProcess& setup, DWORD timeoutMs, bool* waitSeen = nullptr)
{
    Box found;
    UiDriver::WaitUntil(
        [&] {
            UiDriver::WindowQuery query;
            query.processId = setup.Pid();
            query.className = L"#32770";
            for (HWND window : UiDriver::FindWindows(query)) {
                if (UiDriver::Control(window, kBoxWaitLine)) {
                    if (!UiDriver::IsVisible(window, IDCANCEL)) {
                        if (waitSeen)
                            *waitSeen = true;
                        continue;
                    }
                    found = {window, BoxKind::kMessage};
                    return true;
                }
                if (UiDriver::Control(window, IDOK) && UiDriver::Control(window, IDCANCEL)) {
                    found = {window, BoxKind::kQuestion};
                    return true;
                }
            }
            return setup.WaitExit(0) != -1;
        },
        timeoutMs);
    if (found.hwnd)
        UiDriver::Settle(found.hwnd);
    return found;
}

// The question after the implicit upgrade (the program and the data part) over the progress page: each
// shot once the box shows its text, the box first, so that the page's shot shows it drawn over the page.
void ShootDataPartQuestion(const Box& question, HWND progress, const std::string& shot)
{
    EXPECT_TRUE(UiDriver::WaitUntil([&] { return !UiDriver::Text(question.hwnd, -1).empty(); }, kPageTimeoutMs))
        << "the question has no text";
    Shoot(question.hwnd, shot + "_data_part_question");
    Shoot(progress, shot + "_implicit_progress");
}

// A text as the package shows it in the user's language (the tests run in English and in Chinese).
std::wstring InUsersLanguage(const wchar_t* english, const wchar_t* chinese)
{
    return PRIMARYLANGID(GetUserDefaultUILanguage()) == LANG_CHINESE ? chinese : english;
}

// Answers the box and waits for it to go.
void Answer(const Box& box, int button)
{
    EXPECT_TRUE(UiDriver::Click(box.hwnd, button));
    EXPECT_TRUE(UiDriver::WaitForClose(box.hwnd, kPageTimeoutMs));
}

// What the stand-in upgrade tool is told to answer (its record folder's files).
void TellTool(const std::string& what, const std::string& value)
{
    WriteFile(StandinRecordFolder() + "\\DBUpgradeTool." + what, value);
}
void ForgetTool()
{
    for (const char* what : {"step", "errorcode", "crawl"})
        DeleteFileA((StandinRecordFolder() + "\\DBUpgradeTool." + what).c_str());
}

class UpgradeE2e : public FullE2e {
protected:
    void SetUp() override
    {
        FullE2e::SetUp();
        if (IsSkipped())
            return;
        ForgetTool();
    }
    void TearDown() override
    {
        ForgetTool();
        FullE2e::TearDown();
    }

    HWND OpenUpgradePage(SetupProcess& setup, const std::string& shot)
    {
        HWND page = setup.WaitWindow(IDC_UPGRADE_NOW, kPageTimeoutMs);
        if (!page) {
            ADD_FAILURE() << "the upgrade page did not open\n" << RunLog();
            return nullptr;
        }
        UiDriver::Settle(page);
        if (!shot.empty())
            Shoot(page, m_case + "_" + shot);
        return page;
    }

    // Upgrade clicked: the wait box while the check runs, then its question or message.
    Box ClickUpgrade(SetupProcess& setup, HWND page, bool* waitSeen)
    {
        EXPECT_TRUE(UiDriver::Click(page, IDC_UPGRADE_NOW));
        return NextBox(setup, kInstallTimeoutMs, waitSeen);
    }

    // The progress page, then the finish page; Complete ends the run with 0.
    void ExpectProgressAndFinish(SetupProcess& setup, const std::string& shot)
    {
        HWND progress = setup.WaitWindow(IDC_INSTALL_PROGRESS, kPageTimeoutMs);
        ASSERT_TRUE(progress) << "the progress page did not open\n" << RunLog();
        HWND finish = setup.WaitWindow(IDC_FINISH_COMPLETE, kInstallTimeoutMs);
        ASSERT_TRUE(finish) << "the finish page did not open\n" << RunLog();
        UiDriver::Settle(finish);
        Shoot(finish, m_case + "_" + shot + "_finish_page");
        EXPECT_EQ(setup.WaitWindow(IDC_INSTALL_PROGRESS, 500), nullptr) << "one progress page only";
        EXPECT_TRUE(UiDriver::Click(finish, IDC_FINISH_COMPLETE));
        EXPECT_EQ(setup.WaitExit(kPageTimeoutMs), 0) << RunLog();
    }

    std::string Version() const
    {
        return SetUp::CConfigXmlHandler::GetInstance()->GetVersion();
    }
};

TEST_F(UpgradeE2e, UpgradePageChecksThenUpgradesAnEarlierRelease)
{
    ASSERT_NO_FATAL_FAILURE(InstalledPlatform());
    ASSERT_TRUE(SetInstalledReleaseBack(SetUp::kProductFull, kEarlierRelease));

    {
        SCOPED_TRACE("a ROZ-marked installation: the question declined");
        ASSERT_TRUE(SetInstalledReleaseBack(SetUp::kProductFull, kEarlierRelease, true));
        const std::string productFile = m_installRoot + "\\VRX Servers\\Product.xml";
        const std::string marked = ReadFile(productFile);
        m_logStart = ReadFile(m_logFile).size();
        SetupProcess setup(L"", m_temp);
        ASSERT_TRUE(setup.Started());
        HWND page = OpenUpgradePage(setup, "");
        ASSERT_TRUE(page);
        const Box question = ClickUpgrade(setup, page, nullptr);
        ASSERT_EQ(question.kind, BoxKind::kQuestion) << RunLog();
        EXPECT_NE(UiDriver::Text(question.hwnd, -1).find(L"Confirm to upgrade?"), std::wstring::npos);
        Shoot(question.hwnd, m_case + "_0_roz_question");
        Answer(question, IDCANCEL);
        EXPECT_EQ(setup.WaitExit(kPageTimeoutMs), SetUp::kExitDatabaseUpgradeDeclined) << RunLog();
        EXPECT_EQ(RegisteredVersion(SetUp::kProductFull), kEarlierRelease) << "nothing was upgraded";
        EXPECT_EQ(ReadFile(productFile), marked) << "the product file was changed";
        EXPECT_EQ(RunLog().find("start wait DBUpgrade check."), std::string::npos) << "no check after a no";
        EXPECT_EQ(setup.WaitWindow(IDC_INSTALL_PROGRESS, 0), nullptr);
        ASSERT_TRUE(SetInstalledReleaseBack(SetUp::kProductFull, kEarlierRelease));
    }

    {
        SCOPED_TRACE("Later, then OK");
        m_logStart = ReadFile(m_logFile).size();
        SetupProcess setup(L"", m_temp);
        ASSERT_TRUE(setup.Started());
        HWND page = OpenUpgradePage(setup, "1_upgrade_page");
        ASSERT_TRUE(page);
        EXPECT_EQ(UiDriver::Text(page, IDC_UPGRADE_VERSIONS),
                  L"Upgrade from version " + Base::StringToWString(kEarlierRelease) + L" to version " +
                      Base::StringToWString(Version()));
        EXPECT_TRUE(UiDriver::Click(page, IDC_UPGRADE_LATER));
        const Box question = NextBox(setup, kPageTimeoutMs);
        ASSERT_EQ(question.kind, BoxKind::kQuestion);
        EXPECT_EQ(UiDriver::Text(question.hwnd, -1), L"Confirm to cancel installation?");
        Answer(question, IDOK);
        EXPECT_EQ(setup.WaitExit(kPageTimeoutMs), 0) << RunLog();
        EXPECT_EQ(RegisteredVersion(SetUp::kProductFull), kEarlierRelease);
        EXPECT_EQ(RunLog().find("start wait DBUpgrade check."), std::string::npos) << "Later runs no check";
    }

    {
        SCOPED_TRACE("the upgrade tool's error");
        TellTool("errorcode", "3");
        m_logStart = ReadFile(m_logFile).size();
        SetupProcess setup(L"", m_temp);
        ASSERT_TRUE(setup.Started());
        HWND page = OpenUpgradePage(setup, "");
        ASSERT_TRUE(page);
        bool waitSeen = false;
        const Box message = ClickUpgrade(setup, page, &waitSeen);
        ASSERT_EQ(message.kind, BoxKind::kMessage) << RunLog();
        EXPECT_FALSE(UiDriver::IsEnabled(page, IDC_UPGRADE_NOW)) << "no second Upgrade while the check answers";
        Shoot(message.hwnd, m_case + "_2_tool_error");
        EXPECT_FALSE(BoxMessage(message.hwnd).empty());
        Answer(message, IDCANCEL);
        EXPECT_EQ(setup.WaitExit(kPageTimeoutMs), 1627) << RunLog();
        EXPECT_EQ(RegisteredVersion(SetUp::kProductFull), kEarlierRelease) << "nothing was upgraded";
        EXPECT_EQ(setup.WaitWindow(IDC_INSTALL_PROGRESS, 0), nullptr);
        EXPECT_NE(RunLog().find("start wait DBUpgrade check."), std::string::npos) << RunLog();
        Note(m_case + ": the tool's error ended with 1627; wait box seen: " + (waitSeen ? "yes" : "no"));
        ForgetTool();
    }

    {
        SCOPED_TRACE("the implicit upgrade declined");
        TellTool("step", "2");
        m_logStart = ReadFile(m_logFile).size();
        SetupProcess setup(L"", m_temp);
        ASSERT_TRUE(setup.Started());
        HWND page = OpenUpgradePage(setup, "");
        ASSERT_TRUE(page);
        bool waitSeen = false;
        const Box question = ClickUpgrade(setup, page, &waitSeen);
        ASSERT_EQ(question.kind, BoxKind::kQuestion) << RunLog();
        EXPECT_NE(UiDriver::Text(question.hwnd, -1).find(L"Silently upgrade the database?"), std::wstring::npos);
        EXPECT_EQ(UiDriver::Text(question.hwnd, IDOK), L"Yes");
        EXPECT_EQ(UiDriver::Text(question.hwnd, IDCANCEL), L"No");
        Shoot(question.hwnd, m_case + "_3_implicit_question");
        Answer(question, IDCANCEL);
        EXPECT_EQ(setup.WaitExit(kPageTimeoutMs), 1602) << RunLog();
        EXPECT_EQ(RegisteredVersion(SetUp::kProductFull), kEarlierRelease) << "nothing was upgraded";
        ForgetTool();
    }

    {
        SCOPED_TRACE("the player running, then Upgrade with the tool's type 1");
        m_logStart = ReadFile(m_logFile).size();
        SetupProcess setup(L"", m_temp);
        ASSERT_TRUE(setup.Started());
        HWND page = OpenUpgradePage(setup, "");
        ASSERT_TRUE(page);
        {
            IdleProgram player(m_root + "\\Player\\Pelvane.exe");
            ASSERT_TRUE(player.Running());
            const Box message = ClickUpgrade(setup, page, nullptr);
            ASSERT_EQ(message.kind, BoxKind::kMessage) << RunLog();
            EXPECT_EQ(BoxMessage(message.hwnd), L"Please exit Pelvane.exe first.");
            Shoot(message.hwnd, m_case + "_4_player_running");
            Answer(message, IDCANCEL);
            UiDriver::Settle(page);
            EXPECT_TRUE(::IsWindowVisible(page)) << "the page stays";
            EXPECT_TRUE(UiDriver::IsEnabled(page, IDC_UPGRADE_NOW));
            EXPECT_TRUE(UiDriver::IsEnabled(page, IDC_UPGRADE_LATER));
            EXPECT_TRUE(player.Running()) << "the player is the user's to close";
        }
        EXPECT_TRUE(UiDriver::Click(page, IDC_UPGRADE_NOW));
        ExpectProgressAndFinish(setup, "5_type_1");
        EXPECT_EQ(RegisteredVersion(SetUp::kProductFull), Version()) << RunLog();
        const std::string log = RunLog();
        EXPECT_NE(log.find("database upgrade type 1"), std::string::npos) << log;
        EXPECT_EQ(log.find("finished with failures"), std::string::npos) << log;
    }

    {
        SCOPED_TRACE("Upgrade with the tool's type 2, the implicit upgrade accepted");
        ASSERT_TRUE(SetInstalledReleaseBack(SetUp::kProductFull, kEarlierRelease));
        TellTool("step", "2");
        m_logStart = ReadFile(m_logFile).size();
        SetupProcess setup(L"", m_temp);
        ASSERT_TRUE(setup.Started());
        HWND page = OpenUpgradePage(setup, "");
        ASSERT_TRUE(page);
        const Box question = ClickUpgrade(setup, page, nullptr);
        ASSERT_EQ(question.kind, BoxKind::kQuestion) << RunLog();
        Answer(question, IDOK);
        HWND progress = setup.WaitWindow(IDC_INSTALL_PROGRESS, kPageTimeoutMs);
        ASSERT_TRUE(progress) << RunLog();
        const Box done = NextBox(setup, kInstallTimeoutMs);
        ASSERT_EQ(done.kind, BoxKind::kQuestion) << RunLog();
        EXPECT_NE(UiDriver::Text(done.hwnd, -1).find(L"The silent upgrade is done."), std::wstring::npos);
        EXPECT_NE(UiDriver::Text(progress, IDC_INSTALL_HEADING).find(L"is being upgraded silently"), std::wstring::npos);
        ShootDataPartQuestion(done, progress, m_case + "_6");
        Answer(done, IDOK);
        ExpectProgressAndFinish(setup, "7_type_2");
        EXPECT_EQ(RegisteredVersion(SetUp::kProductFull), Version()) << RunLog();
        const std::string log = RunLog();
        EXPECT_NE(log.find("Implicit upgrade finish."), std::string::npos) << log;
        EXPECT_EQ(log.find("finished with failures"), std::string::npos) << log;
    }
    Note(m_case + ": ROZ declined 1602, Later 0, tool error 1627, implicit declined 1602, player kept the page, type 1 and type 2 "
                  "upgraded to " + Version());
}

// The upgrade tool of an earlier run still runs: Upgrade's database-upgrade check refuses with its message
// and 1618, whether the tool is seen running in its folder or the agent's refusal marker says that the agent
// runs it, and it does so before any program is ended: the web engine's process and the agent's desktop
// program run on, the tool is never ended, the earlier version stays registered.
TEST_F(UpgradeE2e, UpgradePageRefusedByARunningUpgradeToolEndsWith1618AndEndsNothing)
{
    ASSERT_NO_FATAL_FAILURE(InstalledPlatform());
    ASSERT_TRUE(SetInstalledReleaseBack(SetUp::kProductFull, kEarlierRelease));
    IdleProgram agentGui(m_installRoot + "\\VRX Servers\\Desktop\\TuvoAgentGUI.exe");
    IdleProgram webEngine(m_installRoot + "\\Client Desktop\\TuvoPD.exe");
    ASSERT_TRUE(agentGui.Running());
    ASSERT_TRUE(webEngine.Running());
    // Upgrade clicked: the check's message, its text and the run's code once it is answered.
    const auto refusedUpgrade = [&](const std::string& shot, std::wstring& text) -> long long {
        m_logStart = ReadFile(m_logFile).size();
        SetupProcess setup(L"", m_temp);
        if (!setup.Started())
            return -1;
        HWND page = OpenUpgradePage(setup, "");
        if (!page)
            return -1;
        const Box message = ClickUpgrade(setup, page, nullptr);
        if (message.kind != BoxKind::kMessage) {
            ADD_FAILURE() << "no message\n" << RunLog();
            return -1;
        }
        text = BoxMessage(message.hwnd);
        Shoot(message.hwnd, m_case + "_" + shot);
        Answer(message, IDCANCEL);
        const long long code = setup.WaitExit(kPageTimeoutMs);
        EXPECT_EQ(setup.WaitWindow(IDC_INSTALL_PROGRESS, 0), nullptr);
        return code;
    };

    {
        SCOPED_TRACE("the tool seen running");
        const std::string tool = m_installRoot + "\\VRX Servers\\DBUpgradeTool\\DBUpgradeTool.exe";
        IdleProgram earlier(tool);
        ASSERT_TRUE(earlier.Running()) << tool;
        std::wstring text;
        const long long code = refusedUpgrade("tool_running", text);
        EXPECT_EQ(text, InUsersLanguage(L"The database upgrade tool is still running. Wait until it has finished, then "
                                        L"run the installation again.",
                                        L"数据库升级工具仍在运行。请等待其完成后再重新运行安装程序。"));
        EXPECT_EQ(code, SetUp::kExitAnotherInstall) << RunLog();
        EXPECT_TRUE(earlier.Running()) << "the earlier run's tool is never ended";
        Note(m_case + ": the running tool refused the upgrade page's Upgrade with " + std::to_string(code));
    }
    EXPECT_TRUE(agentGui.Running()) << "the refused upgrade ended the agent's desktop program\n" << RunLog();
    EXPECT_TRUE(webEngine.Running()) << "the refused upgrade ended the web engine's process\n" << RunLog();
    EXPECT_EQ(RegisteredVersion(SetUp::kProductFull), kEarlierRelease) << "nothing was upgraded";

    {
        SCOPED_TRACE("the agent's refusal marker");
        const std::string marker = m_installRoot + "\\VRX Servers\\TuvoAgent\\META_INFO\\TuvoAgent\\runtime_script"
                                                   "\\Processes\\DBUpgradeTool.poc.config";
        WriteFile(marker, "<Process/>");
        std::wstring text;
        const long long code = refusedUpgrade("refusal_marker", text);
        DeleteFileA(marker.c_str());
        EXPECT_EQ(text, InUsersLanguage(L"Upgrading the product failed. Database and product version mismatch. Please "
                                        L"contact technical support.",
                                        L"产品升级失败。数据库与产品版本不匹配。请联系技术支持。"));
        EXPECT_EQ(code, SetUp::kExitAnotherInstall) << RunLog();
        Note(m_case + ": the refusal marker refused the upgrade page's Upgrade with " + std::to_string(code));
    }
    EXPECT_TRUE(agentGui.Running()) << "the refused upgrade ended the agent's desktop program\n" << RunLog();
    EXPECT_TRUE(webEngine.Running()) << "the refused upgrade ended the web engine's process\n" << RunLog();
    EXPECT_EQ(RegisteredVersion(SetUp::kProductFull), kEarlierRelease) << "nothing was upgraded";
}

// Run with the test package that gives up on a database-upgrade tool after seconds without progress
// (setup-full-shortwait.exe) instead of the product's hour. The stand-in tool's progress stops at 40 % and
// it never ends: the upgrade page's Upgrade tells that the tool made no progress and ends with 1460, and so
// does the silent upgrade; the tool is left running each time (a conversion is never cut off), nothing is
// upgraded and no program of ours is ended.
TEST_F(UpgradeE2e, UpgradeToolWithoutProgressEndsWith1460OnTheUpgradePageAndSilently)
{
    ASSERT_NO_FATAL_FAILURE(InstalledPlatform());
    ASSERT_TRUE(SetInstalledReleaseBack(SetUp::kProductFull, kEarlierRelease));
    IdleProgram agentGui(m_installRoot + "\\VRX Servers\\Desktop\\TuvoAgentGUI.exe");
    ASSERT_TRUE(agentGui.Running());
    const std::wstring tool =
        Base::StringToWString(m_installRoot + "\\VRX Servers\\DBUpgradeTool\\DBUpgradeTool.exe");
    const std::string hang = StandinRecordFolder() + "\\DBUpgradeTool.hang";
    WriteFile(hang, "");
    // The hung tool, which nothing else ends, ended by the test.
    const auto endHungTool = [&] {
        for (const RunningProgram& program : ProcessesOf(tool))
            EndProcessTree(program.pid);
    };

    {
        SCOPED_TRACE("the upgrade page");
        m_logStart = ReadFile(m_logFile).size();
        SetupProcess setup(L"", m_temp);
        ASSERT_TRUE(setup.Started());
        HWND page = OpenUpgradePage(setup, "");
        ASSERT_TRUE(page);
        const Box message = ClickUpgrade(setup, page, nullptr);
        ASSERT_EQ(message.kind, BoxKind::kMessage) << RunLog();
        EXPECT_EQ(BoxMessage(message.hwnd),
                  InUsersLanguage(L"The database upgrade tool has made no progress for a long time. The installation no "
                                  L"longer waits for it; the tool keeps running. See the installation log for details.",
                                  L"数据库升级工具长时间没有进展。安装程序不再等待它，该工具仍在运行。详情请查看安装日志。"));
        Shoot(message.hwnd, m_case + "_no_progress");
        Answer(message, IDCANCEL);
        const long long code = setup.WaitExit(kPageTimeoutMs);
        const std::string log = RunLog();
        EXPECT_EQ(code, SetUp::kExitDatabaseUpgradeTimeout) << log;
        EXPECT_NE(log.find("without progress after 4000 ms"), std::string::npos) << "not the short-wait package\n" << log;
        EXPECT_NE(log.find("made no progress within its bound"), std::string::npos) << log;
        EXPECT_FALSE(ProcessesOf(tool).empty()) << "the tool was ended";
        EXPECT_EQ(setup.WaitWindow(IDC_INSTALL_PROGRESS, 0), nullptr);
        Note(m_case + ": the upgrade page ended with " + std::to_string(code));
    }
    endHungTool();
    EXPECT_TRUE(agentGui.Running()) << "the refused upgrade ended the agent's desktop program";
    EXPECT_EQ(RegisteredVersion(SetUp::kProductFull), kEarlierRelease) << "nothing was upgraded";

    {
        SCOPED_TRACE("the silent upgrade");
        m_logStart = ReadFile(m_logFile).size();
        SetupProcess setup(L"s", m_temp);
        ASSERT_TRUE(setup.Started());
        const long long code = setup.WaitExit(kInstallTimeoutMs);
        const std::string log = RunLog();
        EXPECT_EQ(code, SetUp::kExitDatabaseUpgradeTimeout) << log;
        EXPECT_NE(log.find("DbUpgradeToolNoProgressTip"), std::string::npos) << log;
        EXPECT_EQ(log.find("operation begins"), std::string::npos) << "nothing starts\n" << log;
        EXPECT_FALSE(ProcessesOf(tool).empty()) << "the tool was ended";
        Note(m_case + ": the silent upgrade ended with " + std::to_string(code));
    }
    endHungTool();
    DeleteFileA(hang.c_str());
    EXPECT_TRUE(agentGui.Running()) << "the refused upgrade ended the agent's desktop program";
    EXPECT_EQ(RegisteredVersion(SetUp::kProductFull), kEarlierRelease) << "nothing was upgraded";
}

// Run with the test package whose pages wait a minute for the database-upgrade check's answer
// (setup-full-shortwait.exe) instead of the product's hour. The stand-in tool keeps advancing and never
// ends, so the check, which waits for a tool that advances, never answers: the upgrade page stops waiting
// at its bound, tells that the check gave no answer and ends with 1460, before any program is ended; the
// tool is left running, nothing is upgraded.
TEST_F(UpgradeE2e, UpgradePageWithoutTheChecksAnswerEndsAtItsBoundWith1460)
{
    ASSERT_NO_FATAL_FAILURE(InstalledPlatform());
    ASSERT_TRUE(SetInstalledReleaseBack(SetUp::kProductFull, kEarlierRelease));
    IdleProgram agentGui(m_installRoot + "\\VRX Servers\\Desktop\\TuvoAgentGUI.exe");
    IdleProgram webEngine(m_installRoot + "\\Client Desktop\\TuvoPD.exe");
    ASSERT_TRUE(agentGui.Running());
    ASSERT_TRUE(webEngine.Running());
    const std::wstring tool =
        Base::StringToWString(m_installRoot + "\\VRX Servers\\DBUpgradeTool\\DBUpgradeTool.exe");
    TellTool("crawl", "");
    const size_t earlierToolRuns = Records("DBUpgradeTool.exe").size();

    m_logStart = ReadFile(m_logFile).size();
    SetupProcess setup(L"", m_temp);
    ASSERT_TRUE(setup.Started());
    HWND page = OpenUpgradePage(setup, "");
    ASSERT_TRUE(page);
    bool waitSeen = false;
    EXPECT_TRUE(UiDriver::Click(page, IDC_UPGRADE_NOW));
    // The page's minute and the time the check takes to start the tool; far below the product's hour.
    const Box message = NextBox(setup, 3 * 60 * 1000, &waitSeen);
    const bool toolRan = Records("DBUpgradeTool.exe").size() > earlierToolRuns;
    ASSERT_EQ(message.kind, BoxKind::kMessage) << "no message within three minutes\n" << RunLog();
    EXPECT_TRUE(waitSeen) << "no wait box while the check ran";
    EXPECT_EQ(BoxMessage(message.hwnd),
              InUsersLanguage(L"The database upgrade check gave no answer within an hour. Nothing was changed and the "
                              L"upgrade does not start. See the installation log for details.",
                              L"数据库升级检查在一小时内没有结果。未做任何更改，升级不会开始。详情请查看安装日志。"));
    Shoot(message.hwnd, m_case + "_no_answer");
    Answer(message, IDCANCEL);
    const long long code = setup.WaitExit(kPageTimeoutMs);
    const std::string log = RunLog();
    EXPECT_EQ(code, SetUp::kExitDatabaseUpgradeTimeout) << log;
    EXPECT_NE(log.find("wait 60000 ms for the database-upgrade check's answer"), std::string::npos)
        << "not the short-wait package\n" << log;
    EXPECT_NE(log.find("the database-upgrade check gave no answer within its bound"), std::string::npos) << log;
    EXPECT_EQ(log.find("made no progress within its bound"), std::string::npos) << "the check ended by itself\n" << log;
    EXPECT_TRUE(toolRan) << "the check never started the tool\n" << log;
    EXPECT_FALSE(ProcessesOf(tool).empty()) << "the tool was ended";
    EXPECT_EQ(setup.WaitWindow(IDC_INSTALL_PROGRESS, 0), nullptr);
    for (const RunningProgram& program : ProcessesOf(tool))
        EndProcessTree(program.pid);
    DeleteFileA((StandinRecordFolder() + "\\DBUpgradeTool.crawl").c_str());
    EXPECT_TRUE(agentGui.Running()) << "the refused upgrade ended the agent's desktop program\n" << log;
    EXPECT_TRUE(webEngine.Running()) << "the refused upgrade ended the web engine's process\n" << log;
    EXPECT_EQ(RegisteredVersion(SetUp::kProductFull), kEarlierRelease) << "nothing was upgraded";
    Note(m_case + ": the upgrade page stopped waiting for the check and ended with " + std::to_string(code));
}

// The product of the full test package's upgrade list (res/config/full/MultiProductGUID.xml) and its brand.
const char kListedProductGuid[] = "{E123EFEF-CB5C-41CB-99F0-2E7E894396FF}";
const char kListedBrand[] = "Orlo Center";

// An installation of the test package made into an older product of the upgrade list (its entry moved to
// that product's key with an older version, a public folder of its own): Install Now on the start page
// shows the notice, runs the database-upgrade check before anything is asked, and one click gives one
// progress page and the finish page. The upgrade runs in the older product's folder; only once it has
// succeeded is the older product's entry and public folder gone and this product's entry there.
TEST_F(UpgradeE2e, InstallNowTakesOverAnOlderProductOfTheUpgradeListOnlyAfterSuccess)
{
    ASSERT_NO_FATAL_FAILURE(InstalledPlatform());
    const std::string ownKey =
        std::string(kWowUninstall) + SetUp::CRegeditInfo().GetProductGUID(SetUp::kProductFull);
    const std::string listedKey = std::string(kWowUninstall) + kListedProductGuid;
    ASSERT_TRUE(SetRegString(HKEY_LOCAL_MACHINE, listedKey, KEY_WOW64_64KEY, "InstallLocation", m_installRoot));
    ASSERT_TRUE(SetRegString(HKEY_LOCAL_MACHINE, listedKey, KEY_WOW64_64KEY, "DisplayVersion", "2.0.0"));
    DeleteRegTree(HKEY_LOCAL_MACHINE, ownKey, KEY_WOW64_64KEY);
    const std::string listedPublic =
        Base::CFileUtils::GetPublicDir() + kListedBrand + "\\" + kListedProductGuid;
    WriteFile(listedPublic + "\\Config.xml", "<Config/>");

    {
        SCOPED_TRACE("a failing unit: the older product's entry and public folder stay");
        WriteFile(StandinRecordFolder() + "\\PreInstall.fail", "");
        m_logStart = ReadFile(m_logFile).size();
        SetupProcess setup(L"", m_temp);
        ASSERT_TRUE(setup.Started());
        ASSERT_TRUE(AcceptAndInstall(setup));
        HWND finish = nullptr;
        UiDriver::WaitUntil(
            [&] {
                const Box box = NextBox(setup, 0);
                if (box.hwnd)
                    Answer(box, IDCANCEL); // keeps whatever a question would clear; closes the failure's message
                finish = setup.WaitWindow(IDC_FINISH_COMPLETE, 0);
                return finish != nullptr || setup.WaitExit(0) != -1;
            },
            kInstallTimeoutMs);
        if (finish) {
            UiDriver::Settle(finish);
            Shoot(finish, m_case + "_failed_finish_page");
            EXPECT_TRUE(UiDriver::Click(finish, IDC_FINISH_COMPLETE));
        }
        const long long code = setup.WaitExit(kPageTimeoutMs);
        EXPECT_NE(code, 0) << RunLog();
        EXPECT_NE(code, -1) << RunLog();
        EXPECT_TRUE(RegKeyExists(listedKey)) << "the older product's entry went after a failed upgrade\n" << RunLog();
        EXPECT_TRUE(Exists(listedPublic)) << listedPublic;
        EXPECT_FALSE(RegKeyExists(ownKey)) << "the failed upgrade registered this product beside the older one\n"
                                           << RunLog();
        DeleteFileA((StandinRecordFolder() + "\\PreInstall.fail").c_str());
        DeleteRegTree(HKEY_LOCAL_MACHINE, ownKey, KEY_WOW64_64KEY);
        Note(m_case + ": a failing unit ended with " + std::to_string(code) + ", the older product's entry kept");
    }

    m_logStart = ReadFile(m_logFile).size();
    SetupProcess setup(L"", m_temp);
    ASSERT_TRUE(setup.Started());
    HWND start = AcceptLicence(setup);
    ASSERT_TRUE(start);
    EXPECT_TRUE(UiDriver::IsVisible(start, IDC_START_UPGRADE_NOTICE));
    EXPECT_NE(UiDriver::Text(start, IDC_START_UPGRADE_NOTICE).find(L"Orlo Center Professional"), std::wstring::npos)
        << Base::WStringToString(UiDriver::Text(start, IDC_START_UPGRADE_NOTICE));
    EXPECT_TRUE(UiDriver::Click(start, IDC_START_NEXT));
    // Whatever the page asks comes after the check; each is answered so that nothing is cleared, until the
    // progress page shows (it gives way to the finish page once the upgrade has ended).
    UiDriver::WaitUntil(
        [&] {
            const Box box = NextBox(setup, 0);
            if (box.kind == BoxKind::kMessage) {
                ADD_FAILURE() << Base::WStringToString(BoxMessage(box.hwnd)) << "\n" << RunLog();
                Answer(box, IDCANCEL);
                return true;
            }
            if (box.kind == BoxKind::kQuestion) {
                EXPECT_NE(RunLog().find("database upgrade type 1"), std::string::npos)
                    << "a question before the check has passed\n" << RunLog();
                Answer(box, IDCANCEL);
            }
            return setup.WaitWindow(IDC_INSTALL_PROGRESS, 0) != nullptr || setup.WaitExit(0) != -1;
        },
        kInstallTimeoutMs);
    ExpectProgressAndFinish(setup, "takeover");
    const std::string log = RunLog();
    EXPECT_NE(log.find("start wait DBUpgrade check."), std::string::npos) << log;
    EXPECT_NE(log.find("the upgrade's repair starts in [" + m_installRoot + "]"), std::string::npos) << log;
    EXPECT_EQ(log.find("finished with failures"), std::string::npos) << log;
    // The older product's entry and public folder are gone; this product's entry names the same folder.
    EXPECT_FALSE(RegKeyExists(listedKey)) << "the older product's entry stayed";
    EXPECT_FALSE(Exists(listedPublic)) << listedPublic;
    EXPECT_EQ(RegisteredVersion(SetUp::kProductFull), Version()) << log;
    EXPECT_EQ(SetUp::CRegeditInfo().GetInstallLocationHKLM(SetUp::kProductFull), m_installRoot);
    DeleteRegTree(HKEY_LOCAL_MACHINE, listedKey, KEY_WOW64_64KEY);
    RemoveTree(Base::CFileUtils::GetPublicDir() + kListedBrand);
    Note(m_case + ": one Install Now, the check, progress and finish pages; the listed product's entry taken over");
}

// Install Now over an older product of the upgrade list that holds no database-upgrade tool: its folder
// holds the stream part alone (the servers' part, which brings the tool, was never installed). No
// database-upgrade check runs (there is no database to check: the refusal marker in its agent's folder,
// which would refuse any check, is never read), nothing is refused, the take-over is done, and the
// user-data folder that is there (with the user's file) is never offered for clearing.
TEST_F(UpgradeE2e, InstallNowOverAnOlderProductWithoutTheUpgradeToolRunsNoCheckAndTakesItOver)
{
    const std::string ownKey =
        std::string(kWowUninstall) + SetUp::CRegeditInfo().GetProductGUID(SetUp::kProductFull);
    const std::string listedKey = std::string(kWowUninstall) + kListedProductGuid;
    ASSERT_TRUE(SetRegString(HKEY_LOCAL_MACHINE, listedKey, KEY_WOW64_64KEY, "InstallLocation", m_installRoot));
    ASSERT_TRUE(SetRegString(HKEY_LOCAL_MACHINE, listedKey, KEY_WOW64_64KEY, "DisplayVersion", "2.0.0"));
    // The stream part: its server's folder and the agent's (the agent's upgrade backs the older one up).
    WriteFile(m_installRoot + "\\Stream Media Server\\standin.txt", "the older product's stream part");
    WriteFile(m_installRoot + "\\VRX Servers\\TuvoAgent\\TuvoAgent\\standin.txt", "the older product's agent");
    const std::string marker = m_installRoot + "\\VRX Servers\\TuvoAgent\\META_INFO\\TuvoAgent\\runtime_script"
                                               "\\Processes\\DBUpgradeTool.poc.config";
    WriteFile(marker, "<Process/>");
    const std::string userFile = Base::CFileUtils::GetUserDataDir() + "\\settings.dat";
    WriteFile(userFile, "the user's settings");

    m_logStart = ReadFile(m_logFile).size();
    SetupProcess setup(L"", m_temp);
    ASSERT_TRUE(setup.Started());
    HWND start = AcceptLicence(setup);
    ASSERT_TRUE(start);
    EXPECT_TRUE(UiDriver::IsVisible(start, IDC_START_UPGRADE_NOTICE));
    EXPECT_TRUE(UiDriver::Click(start, IDC_START_NEXT));
    // Every box is noted and answered so that nothing is cleared, until the finish page shows.
    std::vector<std::wstring> boxes;
    HWND finish = nullptr;
    UiDriver::WaitUntil(
        [&] {
            const Box box = NextBox(setup, 0);
            if (box.hwnd) {
                boxes.push_back(BoxMessage(box.hwnd).empty() ? UiDriver::Text(box.hwnd, -1) : BoxMessage(box.hwnd));
                Shoot(box.hwnd, m_case + "_box_" + std::to_string(boxes.size()));
                Answer(box, IDCANCEL);
            }
            finish = setup.WaitWindow(IDC_FINISH_COMPLETE, 0);
            return finish != nullptr || setup.WaitExit(0) != -1;
        },
        kInstallTimeoutMs);
    for (const std::wstring& text : boxes)
        ADD_FAILURE() << "a box: " << Base::WStringToString(text);
    ASSERT_TRUE(finish) << "the finish page did not open\n" << RunLog();
    UiDriver::Settle(finish);
    Shoot(finish, m_case + "_finish_page");
    EXPECT_TRUE(UiDriver::Click(finish, IDC_FINISH_COMPLETE));
    const long long code = setup.WaitExit(kPageTimeoutMs);
    const std::string log = RunLog();
    EXPECT_EQ(code, 0) << log;
    EXPECT_NE(log.find("holds no database upgrade tool: its database is not checked"), std::string::npos) << log;
    EXPECT_EQ(log.find("start wait DBUpgrade check."), std::string::npos) << "a check ran\n" << log;
    EXPECT_EQ(log.find("the database-upgrade check refuses"), std::string::npos) << log;
    EXPECT_EQ(ReadFile(userFile), "the user's settings") << "the user-data folder was cleared";
    // The older product's entry is gone; this product's entry names its folder.
    EXPECT_FALSE(RegKeyExists(listedKey)) << "the older product's entry stayed\n" << log;
    EXPECT_EQ(SetUp::CRegeditInfo().GetInstallLocationHKLM(SetUp::kProductFull), m_installRoot) << log;
    EXPECT_EQ(RegisteredVersion(SetUp::kProductFull), Version()) << log;
    DeleteFileA(marker.c_str());
    DeleteRegTree(HKEY_LOCAL_MACHINE, listedKey, KEY_WOW64_64KEY);
    DeleteRegTree(HKEY_LOCAL_MACHINE, ownKey, KEY_WOW64_64KEY);
    Note(m_case + ": Install Now took the older product over with " + std::to_string(code) + ", no check, " +
         std::to_string(boxes.size()) + " boxes");
}

// Install Now over an older product of the upgrade list whose entry names no installation folder: the
// take-over has nowhere to run. The start page tells so in a box naming the older product before anything
// is checked, asked or changed, and the run ends with 1603; the older product's entry stays.
TEST_F(UpgradeE2e, InstallNowOverAnOlderProductWithoutARegisteredFolderTellsItAndEndsWith1603)
{
    const std::string listedKey = std::string(kWowUninstall) + kListedProductGuid;
    ASSERT_TRUE(SetRegString(HKEY_LOCAL_MACHINE, listedKey, KEY_WOW64_64KEY, "DisplayVersion", "2.0.0"));

    m_logStart = ReadFile(m_logFile).size();
    SetupProcess setup(L"", m_temp);
    ASSERT_TRUE(setup.Started());
    HWND start = AcceptLicence(setup);
    ASSERT_TRUE(start);
    EXPECT_TRUE(UiDriver::IsVisible(start, IDC_START_UPGRADE_NOTICE));
    EXPECT_TRUE(UiDriver::Click(start, IDC_START_NEXT));
    const Box message = NextBox(setup, kPageTimeoutMs);
    ASSERT_EQ(message.kind, BoxKind::kMessage) << RunLog();
    const std::wstring text = BoxMessage(message.hwnd);
    EXPECT_NE(text.find(L"Orlo Center"), std::wstring::npos) << Base::WStringToString(text);
    EXPECT_NE(text.find(InUsersLanguage(L" has no registered installation folder, so it cannot be upgraded. Nothing was "
                                        L"changed.",
                                        L" 没有已登记的安装文件夹，无法升级。未做任何更改。")),
              std::wstring::npos)
        << Base::WStringToString(text);
    Shoot(message.hwnd, m_case + "_no_folder");
    Answer(message, IDCANCEL);
    const long long code = setup.WaitExit(kPageTimeoutMs);
    const std::string log = RunLog();
    EXPECT_EQ(code, SetUp::kExitInstallFailure) << log;
    EXPECT_NE(log.find("has no registered folder: the take-over cannot start"), std::string::npos) << log;
    EXPECT_EQ(log.find("start wait DBUpgrade check."), std::string::npos) << "a check ran\n" << log;
    EXPECT_EQ(log.find("operation begins"), std::string::npos) << "an operation began\n" << log;
    EXPECT_EQ(setup.WaitWindow(IDC_INSTALL_PROGRESS, 0), nullptr);
    EXPECT_TRUE(RegKeyExists(listedKey)) << "the older product's entry went";
    EXPECT_TRUE(SetUp::CRegeditInfo().GetInstallLocationHKLM(SetUp::kProductFull).empty()) << "this product registered";
    DeleteRegTree(HKEY_LOCAL_MACHINE, listedKey, KEY_WOW64_64KEY);
    Note(m_case + ": the take-over without a folder was told and ended with " + std::to_string(code));
}

// The take-over of an older product of the upgrade list whose last stage fails: the agent does not start
// again after the upgrade. This product's entry was written before that stage, so the folder keeps exactly
// one entry, this product's: the older product's entry and public folder are gone (its uninstaller would
// remove this installation), and the run ends with the failure's 1603.
TEST_F(UpgradeE2e, InstallNowTakeOverWhoseAgentStageFailsLeavesOneEntryOnTheFolder)
{
    ASSERT_NO_FATAL_FAILURE(InstalledPlatform());
    const std::string ownKey =
        std::string(kWowUninstall) + SetUp::CRegeditInfo().GetProductGUID(SetUp::kProductFull);
    const std::string listedKey = std::string(kWowUninstall) + kListedProductGuid;
    ASSERT_TRUE(SetRegString(HKEY_LOCAL_MACHINE, listedKey, KEY_WOW64_64KEY, "InstallLocation", m_installRoot));
    ASSERT_TRUE(SetRegString(HKEY_LOCAL_MACHINE, listedKey, KEY_WOW64_64KEY, "DisplayVersion", "2.0.0"));
    DeleteRegTree(HKEY_LOCAL_MACHINE, ownKey, KEY_WOW64_64KEY);
    const std::string listedPublic = Base::CFileUtils::GetPublicDir() + kListedBrand + "\\" + kListedProductGuid;
    WriteFile(listedPublic + "\\Config.xml", "<Config/>");
    // The agent's unit unpacks its folder anew, so its stand-in service is told to refuse every start only
    // once the agent's start is held at its pre-install tool's configuration copy: this product's entry is
    // written by then (the stage before the agent's start), and the hold makes the order certain.
    const std::string agentStartFails = m_installRoot + "\\VRX Servers\\TuvoAgent\\TuvoAgent.fail-start";
    const std::string agentStartHold = StandinRecordFolder() + "\\PreInstall.exe.CopyConfig.hold";
    const auto agentStarts = [] {
        size_t starts = 0;
        for (const std::string& line : Records("PreInstall.exe"))
            starts += line.find("CopyConfig") != std::string::npos ? 1 : 0;
        return starts;
    };
    const size_t earlierAgentStarts = agentStarts();
    WriteFile(agentStartHold, "");

    m_logStart = ReadFile(m_logFile).size();
    SetupProcess setup(L"", m_temp);
    ASSERT_TRUE(setup.Started());
    ASSERT_TRUE(AcceptAndInstall(setup));
    HWND finish = nullptr;
    bool told = false;
    UiDriver::WaitUntil(
        [&] {
            if (!told && agentStarts() > earlierAgentStarts) {
                WriteFile(agentStartFails, "");
                DeleteFileA(agentStartHold.c_str());
                told = true;
            }
            const Box box = NextBox(setup, 0);
            if (box.hwnd)
                Answer(box, IDCANCEL); // keeps whatever a question would clear; closes a failure's message
            finish = setup.WaitWindow(IDC_FINISH_COMPLETE, 0);
            return finish != nullptr || setup.WaitExit(0) != -1;
        },
        kInstallTimeoutMs);
    if (finish) {
        UiDriver::Settle(finish);
        Shoot(finish, m_case + "_finish_page");
        EXPECT_TRUE(UiDriver::Click(finish, IDC_FINISH_COMPLETE));
    }
    const long long code = setup.WaitExit(kPageTimeoutMs);
    DeleteFileA(agentStartHold.c_str());
    DeleteFileA(agentStartFails.c_str());
    const std::string log = RunLog();
    EXPECT_TRUE(told) << log;
    EXPECT_EQ(code, SetUp::kExitInstallFailure) << log;
    EXPECT_TRUE(RegKeyExists(ownKey)) << "this product's entry was written\n" << log;
    EXPECT_EQ(SetUp::CRegeditInfo().GetInstallLocationHKLM(SetUp::kProductFull), m_installRoot) << log;
    EXPECT_FALSE(RegKeyExists(listedKey)) << "the older product's entry stayed beside this product's\n" << log;
    EXPECT_FALSE(Exists(listedPublic)) << listedPublic;
    DeleteRegTree(HKEY_LOCAL_MACHINE, listedKey, KEY_WOW64_64KEY);
    RemoveTree(Base::CFileUtils::GetPublicDir() + kListedBrand);
    Note(m_case + ": the agent's failed start ended the take-over with " + std::to_string(code) +
         "; one entry on the folder, this product's");
}

// The upgrade page of the ADS, open-API and storage-access packages over their earlier release, one body
// for the three (each package's test program runs it for its product). The page hands the upgrade to the
// progress page, which runs the database-upgrade check itself where the product holds the upgrade tool
// (the ADS server): the tool's error is told there and ends with 1627, nothing changed; then the tool's
// type 2 asks for the implicit upgrade on the progress page, answered yes, and its data part, answered
// yes. Every product ends on the finish page with the new version registered.
class PackageUpgradePageE2e : public SetupE2e {
protected:
    void SetUp() override
    {
        SetupE2e::SetUp();
        const int type = SetUp::CConfigXmlHandler::GetInstance()->GetProductType();
        if (type != SetUp::kProductSac && type != SetUp::kProductAds && type != SetUp::kProductOpenApi)
            GTEST_SKIP() << "a case of the ADS, open-API and storage-access packages";
        if (!OnInstalledMachine())
            ForgetStandinInstallation();
        ForgetTool();
    }
    void TearDown() override
    {
        ForgetTool();
        SetupE2e::TearDown();
        ForgetStandinInstallation();
    }

    HWND ClickUpgradeOnThePage(SetupProcess& setup, const std::string& shot)
    {
        HWND page = setup.WaitWindow(IDC_UPGRADE_NOW, kPageTimeoutMs);
        if (!page) {
            ADD_FAILURE() << "the upgrade page did not open\n" << RunLog();
            return nullptr;
        }
        UiDriver::Settle(page);
        if (!shot.empty())
            Shoot(page, m_case + "_" + shot);
        EXPECT_TRUE(UiDriver::Click(page, IDC_UPGRADE_NOW));
        HWND progress = setup.WaitWindow(IDC_INSTALL_PROGRESS, kPageTimeoutMs);
        if (!progress)
            ADD_FAILURE() << "the progress page did not open\n" << RunLog();
        return progress;
    }
};

TEST_F(PackageUpgradePageE2e, UpgradePageUpgradesAnEarlierRelease)
{
    const int type = SetUp::CConfigXmlHandler::GetInstance()->GetProductType();
    const std::string version = SetUp::CConfigXmlHandler::GetInstance()->GetVersion();
    const bool checksDatabase = type == SetUp::kProductAds;
    ASSERT_NO_FATAL_FAILURE(InstalledPackage());
    ASSERT_TRUE(SetInstalledReleaseBack(type));

    if (checksDatabase) {
        SCOPED_TRACE("the upgrade tool's error, told on the progress page");
        TellTool("errorcode", "3");
        m_logStart = ReadFile(m_logFile).size();
        SetupProcess setup(L"", m_temp);
        ASSERT_TRUE(setup.Started());
        ASSERT_TRUE(ClickUpgradeOnThePage(setup, "1_upgrade_page"));
        const Box message = NextBox(setup, kInstallTimeoutMs);
        ASSERT_EQ(message.kind, BoxKind::kMessage) << RunLog();
        const std::wstring text = BoxMessage(message.hwnd);
        EXPECT_FALSE(text.empty());
        Shoot(message.hwnd, m_case + "_2_tool_error");
        Answer(message, IDCANCEL);
        EXPECT_EQ(setup.WaitExit(kPageTimeoutMs), SetUp::kExitDatabaseUpgradeFailed) << RunLog();
        const std::string log = RunLog();
        EXPECT_NE(log.find("the database-upgrade check refuses the upgrade: " + Base::WStringToString(text)),
                  std::string::npos)
            << log;
        EXPECT_EQ(log.find("the repair operation begins"), std::string::npos) << "no part upgraded\n" << log;
        EXPECT_EQ(RegisteredVersion(type), kEarlierRelease) << "nothing was upgraded";
        ForgetTool();
        TellTool("step", "2");
    }

    {
        SCOPED_TRACE("Upgrade to the finish page");
        m_logStart = ReadFile(m_logFile).size();
        SetupProcess setup(L"", m_temp);
        ASSERT_TRUE(setup.Started());
        HWND progress = ClickUpgradeOnThePage(setup, checksDatabase ? "" : "1_upgrade_page");
        ASSERT_TRUE(progress);
        if (checksDatabase) {
            const Box question = NextBox(setup, kInstallTimeoutMs);
            ASSERT_EQ(question.kind, BoxKind::kQuestion) << RunLog();
            EXPECT_NE(UiDriver::Text(question.hwnd, -1).find(L"Silently upgrade the database?"), std::wstring::npos);
            Shoot(question.hwnd, m_case + "_3_implicit_question");
            Answer(question, IDOK);
            const Box done = NextBox(setup, kInstallTimeoutMs);
            ASSERT_EQ(done.kind, BoxKind::kQuestion) << RunLog();
            EXPECT_NE(UiDriver::Text(done.hwnd, -1).find(L"The silent upgrade is done."), std::wstring::npos);
            EXPECT_NE(UiDriver::Text(progress, IDC_INSTALL_HEADING).find(L"is being upgraded silently"),
                      std::wstring::npos);
            ShootDataPartQuestion(done, progress, m_case + "_4");
            Answer(done, IDOK);
        }
        HWND finish = setup.WaitWindow(IDC_FINISH_COMPLETE, kInstallTimeoutMs);
        ASSERT_TRUE(finish) << "the finish page did not open\n" << RunLog();
        UiDriver::Settle(finish);
        Shoot(finish, m_case + "_5_finish_page");
        EXPECT_EQ(setup.WaitWindow(IDC_INSTALL_PROGRESS, 500), nullptr) << "one progress page only";
        EXPECT_TRUE(UiDriver::Click(finish, IDC_FINISH_COMPLETE));
        EXPECT_EQ(setup.WaitExit(kPageTimeoutMs), 0) << RunLog();
        const std::string log = RunLog();
        EXPECT_NE(log.find("upgrade stage upgrade of the installed parts: done"), std::string::npos) << log;
        if (checksDatabase) {
            EXPECT_NE(log.find("upgrade stage implicit database upgrade: done"), std::string::npos) << log;
        }
        EXPECT_EQ(log.find("finished with failures"), std::string::npos) << log;
        EXPECT_EQ(RegisteredVersion(type), version) << log;
    }
    Note(m_case + ": the upgrade page of product type " + std::to_string(type) + " upgraded " + kEarlierRelease +
         " to " + version + (checksDatabase ? "; the tool's error told on the progress page, 1627" : ""));
}

} // namespace
