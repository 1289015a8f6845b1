// The waits for a stopped operation's worker end by their bound when a program holds the worker past it:
// the cancel's wait on the progress page and the uninstall page's wait, each in a box or page and an exit
// code. Run with the desktop client's short-wait test package, whose configuration bounds the wait by
// seconds instead of hours; the stand-in player programs hold the worker (their ".hold" files).
#include "E2eSupport.h"

#include <chrono>
#include <string>
#include <vector>

#include "ExitCodes.h"
#include "MaintenanceIds.h"

using namespace e2e;

namespace {

class WaitBoundE2e : public SetupE2e {
protected:
    void SetUp() override
    {
        SetupE2e::SetUp();
        SetUp::CConfigXmlHandler* config = SetUp::CConfigXmlHandler::GetInstance();
        if (config->GetProductType() != SetUp::kProductClient || config->WorkerEndBoundMs(0) == 0)
            GTEST_SKIP() << "a case of the desktop-client package with a short bound on the worker's wait";
        m_boundMs = config->WorkerEndBoundMs(0);
        ForgetStandinInstallation();
    }
    void TearDown() override
    {
        for (const std::string& hold : m_holds)
            DeleteFileA(hold.c_str());
        SetupE2e::TearDown();
        ForgetStandinInstallation();
    }

    // The stand-in of the program holds, once its run is recorded, until the test ends or lets it go.
    std::string Hold(const std::string& program)
    {
        const std::string file = StandinRecordFolder() + "\\" + program + ".hold";
        WriteFile(file, "");
        m_holds.push_back(file);
        return file;
    }

    // A visible box of the run with the wait line: the wait box (its button hidden) or a message.
    HWND WaitForBox(const SetupProcess& setup, bool waitBox, DWORD timeoutMs)
    {
        UiDriver::WindowQuery boxes;
        boxes.processId = setup.Pid();
        boxes.childId = kBoxWaitLine;
        HWND box = nullptr;
        UiDriver::WaitUntil(
            [&] {
                for (HWND found : UiDriver::FindWindows(boxes))
                    if (IsWindowVisible(found) && UiDriver::IsVisible(found, IDCANCEL) != waitBox)
                        box = found;
                return box != nullptr;
            },
            timeoutMs);
        return box;
    }

    static long long MsSince(std::chrono::steady_clock::time_point start)
    {
        return std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - start)
            .count();
    }

    unsigned long m_boundMs = 0;
    std::vector<std::string> m_holds;
};

// Cancelled while the player installer holds the installation's worker beyond the bound: the wait box
// gives way to the stop message once the bound has passed (not before), which says to look at the log;
// nothing is rolled back over the unit that still runs, and the run ends with 1603.
TEST_F(WaitBoundE2e, CancelWhoseWorkerOutlastsTheBoundEndsWith1603)
{
    const std::string hold = Hold("Pelvane.exe");
    SetupProcess setup(L"", m_temp);
    ASSERT_TRUE(setup.Started());
    HWND start = setup.WaitWindow(IDC_START_NEXT, kPageTimeoutMs);
    ASSERT_TRUE(start) << "the start page did not open";
    UiDriver::Settle(start);
    const std::string folder = Base::WStringToString(UiDriver::Text(start, IDC_START_PROGRAM_EDIT));
    ASSERT_TRUE(AcceptLicenceWhenAsked(setup, start));
    EXPECT_TRUE(UiDriver::Click(start, IDC_START_NEXT));
    HWND progress = setup.WaitWindow(IDC_INSTALL_PROGRESS, kPageTimeoutMs);
    ASSERT_TRUE(progress) << "the progress page did not open";
    ASSERT_TRUE(UiDriver::WaitUntil([] { return !Records("Pelvane.exe").empty(); }, kInstallTimeoutMs))
        << "the player installer did not run\n"
        << RunLog();

    ASSERT_TRUE(UiDriver::Click(progress, IDC_PAGE_CLOSE));
    UiDriver::WindowQuery question;
    question.processId = setup.Pid();
    question.childId = IDOK;
    question.exclude = progress;
    HWND ask = UiDriver::WaitForWindow(question, kPageTimeoutMs);
    ASSERT_TRUE(ask) << "the cancel question";
    UiDriver::Settle(ask);
    const auto confirmed = std::chrono::steady_clock::now();
    EXPECT_TRUE(UiDriver::Click(ask, IDOK));

    EXPECT_TRUE(WaitForBox(setup, true, kPageTimeoutMs)) << "the wait box\n" << RunLog();
    HWND stop = WaitForBox(setup, false, m_boundMs + kPageTimeoutMs);
    ASSERT_TRUE(stop) << "no message within the bound and a page's time-out after it\n" << RunLog();
    const long long waitedMs = MsSince(confirmed);
    EXPECT_GE(waitedMs, static_cast<long long>(m_boundMs) - 1000) << "the wait ended before its bound";
    UiDriver::Settle(stop);
    Shoot(stop, m_case + "_stop_message");
    EXPECT_EQ(BoxMessage(stop), L"The installation has been cancelled. See the installation log for details.");
    EXPECT_TRUE(UiDriver::Click(stop, kBoxAction));
    const long long code = setup.WaitExit(kPageTimeoutMs);
    DeleteFileA(hold.c_str());
    const std::string log = RunLog();
    EXPECT_EQ(code, SetUp::kExitInstallFailure) << log;
    EXPECT_NE(log.find("operation's worker did not end within " + std::to_string(m_boundMs) + " ms"),
              std::string::npos)
        << log;
    EXPECT_NE(log.find("nothing is rolled back"), std::string::npos) << log;
    EXPECT_EQ(log.find("operation rollback"), std::string::npos) << "no roll-back ran over the running unit\n" << log;
    Note(m_case + ": the stop message " + std::to_string(waitedMs) + " ms after the cancel (bound " +
         std::to_string(m_boundMs) + " ms), exit " + std::to_string(code));
    RemoveTree(folder);
}

// Remove on the maintenance page while the player's uninstaller holds the removal's worker beyond the
// bound: the uninstall page ends by its bound on the finish page that says the removal did not finish,
// and the run ends with 1603.
TEST_F(WaitBoundE2e, RemovalWhoseWorkerOutlastsTheBoundEndsOnTheFinishPageWith1603)
{
    const std::string folder = m_root + "\\My Client";
    {
        SetupProcess install(Base::StringToWString(folder), m_temp);
        ASSERT_TRUE(install.Started());
        ASSERT_EQ(install.WaitExit(kInstallTimeoutMs), 0) << RunLog();
    }
    Hold("unins000.exe");
    m_logStart = ReadFile(m_logFile).size();
    SetupProcess setup(L"", m_temp);
    ASSERT_TRUE(setup.Started());
    HWND page = setup.WaitWindow(IDC_MAINT_NEXT, kPageTimeoutMs);
    ASSERT_TRUE(page) << RunLog();
    UiDriver::Settle(page);
    EXPECT_TRUE(UiDriver::Click(page, IDC_MAINT_REMOVE));
    UiDriver::Settle(page);
    EXPECT_TRUE(UiDriver::Click(page, IDC_MAINT_NEXT));
    const auto chosen = std::chrono::steady_clock::now();
    RemovalAnswers answers;
    answers.shots = m_case;
    RemovalSeen seen;
    const long long code = DriveRemoval(setup.Pid(), answers, seen);
    const long long waitedMs = MsSince(chosen);
    const std::string log = RunLog();
    EXPECT_EQ(code, SetUp::kExitInstallFailure) << log;
    EXPECT_EQ(seen.pages, (std::vector<std::string>{"uninstall", "finish"})) << log;
    EXPECT_EQ(seen.finishMessage.rfind(L"The uninstallation did not finish (code 1603).", 0), 0u)
        << Base::WStringToString(seen.finishMessage);
    EXPECT_GE(waitedMs, static_cast<long long>(m_boundMs) - 1000) << "the page ended before its bound";
    EXPECT_FALSE(Records("unins000.exe").empty()) << "the player's uninstaller ran\n" << log;
    EXPECT_NE(log.find("the removal's worker did not end within " + std::to_string(m_boundMs / 1000) + " s"),
              std::string::npos)
        << log;
    Note(m_case + ": the finish page " + std::to_string(waitedMs) + " ms after Remove (bound " +
         std::to_string(m_boundMs) + " ms), exit " + std::to_string(code));
    RemoveTree(folder);
}

} // namespace
