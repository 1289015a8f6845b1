// A cancel the user confirms once the installation has reached its end: the cancel question was open
// when the last unit ended and the installation reached 100 %; no page opens inside the question, and the
// confirmed cancel then takes nothing back: the finish page opens and the installation is complete.
#include "E2eSupport.h"

#include <string>

#include "base/ServerManager.h"

using namespace e2e;

namespace {

TEST_F(FullE2e, CancelConfirmedAfterTheEndTakesNothingBackAndOpensTheFinishPage)
{
    const std::string hold = StandinRecordFolder() + "\\SYS.hold";
    WriteFile(hold, "");
    SetupProcess setup(L"", m_temp);
    ASSERT_TRUE(setup.Started());
    ASSERT_TRUE(AcceptAndInstall(setup));
    HWND progress = setup.WaitWindow(IDC_INSTALL_PROGRESS, kPageTimeoutMs);
    ASSERT_TRUE(progress) << "the progress page did not open";
    const auto sysScriptRuns = [] {
        for (const std::string& line : Records("installer.bat"))
            if (line.find("\\SYS\\") != std::string::npos)
                return true;
        return false;
    };
    ASSERT_TRUE(UiDriver::WaitUntil(sysScriptRuns, kInstallTimeoutMs)) << RunLog();

    // The question opens while SYS's unit holds; the hold ends and the installation runs to its end.
    ASSERT_TRUE(UiDriver::Click(progress, IDC_PAGE_CLOSE));
    UiDriver::WindowQuery query;
    query.processId = setup.Pid();
    query.childId = IDOK;
    query.exclude = progress;
    HWND question = UiDriver::WaitForWindow(query, kPageTimeoutMs);
    ASSERT_TRUE(question) << "the cancel question";
    ASSERT_TRUE(DeleteFileA(hold.c_str())) << hold;
    const bool reachedEnd = UiDriver::WaitUntil(
        [&] { return RunLog().find("the finish page waits for the answer") != std::string::npos; }, kInstallTimeoutMs);
    ASSERT_TRUE(reachedEnd) << RunLog();
    EXPECT_EQ(setup.WaitWindow(IDC_FINISH_COMPLETE, 0), nullptr) << "no page opens inside the question";
    UiDriver::Settle(question);
    EXPECT_TRUE(UiDriver::Click(question, IDOK));

    HWND finish = setup.WaitWindow(IDC_FINISH_COMPLETE, kPageTimeoutMs);
    ASSERT_TRUE(finish) << "the finish page\n" << RunLog();
    const std::string log = RunLog();
    EXPECT_NE(log.find("nothing is taken back"), std::string::npos) << log;
    EXPECT_EQ(log.find("the roll-back of the installation into"), std::string::npos) << log;
    std::string missing;
    for (const std::string& service : PlatformServerServices())
        if (!Base::CServerManager::GetInstance()->isServiceExist(service))
            missing += " service " + service + ";";
    if (SetUp::CRegeditInfo().GetInstallLocation(SetUp::kProductFull, HKEY_LOCAL_MACHINE).empty())
        missing += " the uninstall entry;";
    EXPECT_EQ(missing, "") << log;
    EXPECT_TRUE(UiDriver::Click(finish, IDC_FINISH_COMPLETE));
    EXPECT_EQ(setup.WaitExit(kPageTimeoutMs), 0) << RunLog();
    Note(m_case + ": the question was open at 100 %; confirmed, nothing taken back, finish page, exit 0" +
         (missing.empty() ? "" : "; missing:" + missing));
}

} // namespace
