// The desktop client's package: the quiet installation into the folder of its command line, and its
// road through the pages.
#include "E2eSupport.h"

#include <string>
#include <vector>

using namespace e2e;

namespace {

class ClientE2e : public SetupE2e {
protected:
    void SetUp() override
    {
        SetupE2e::SetUp();
        if (SetUp::CConfigXmlHandler::GetInstance()->GetProductType() != SetUp::kProductClient)
            GTEST_SKIP() << "a case of the desktop-client package";
        ForgetStandinInstallation();
    }
    void TearDown() override
    {
        SetupE2e::TearDown();
        ForgetStandinInstallation();
    }

    // The folder the client's registration records, machine-wide or for this user.
    static std::string RegisteredFolder()
    {
        SetUp::CRegeditInfo registry;
        std::string folder = registry.GetInstallLocation(SetUp::kProductClient, HKEY_LOCAL_MACHINE);
        if (folder.empty())
            folder = registry.GetInstallLocation(SetUp::kProductClient, HKEY_CURRENT_USER);
        return folder;
    }
};

TEST_F(ClientE2e, QuietInstallIntoTheFolderOfTheCommandLine)
{
    // The whole command line is the folder, spaces and all, without quotes.
    const std::string folder = m_root + "\\My Client";
    SetupProcess setup(Base::StringToWString(folder), m_temp);
    ASSERT_TRUE(setup.Started());
    const long long code = setup.WaitExit(kInstallTimeoutMs);
    const std::string log = RunLog();
    ASSERT_EQ(code, 0) << log;
    EXPECT_NE(log.find("quiet client install into [" + folder + "]"), std::string::npos) << log;
    EXPECT_NE(log.find("the quiet client install finished"), std::string::npos) << log;
    EXPECT_EQ(RegisteredFolder(), folder);
    std::vector<std::string> files;
    ListFiles(folder, "", files);
    EXPECT_FALSE(files.empty()) << "the client's files are in " << folder;
    Note(m_case + ": exit code 0, " + std::to_string(files.size()) + " files in " + folder);
    RemoveTree(folder);
}

TEST_F(ClientE2e, AttendedRoad)
{
    SetupProcess setup(L"", m_temp);
    ASSERT_TRUE(setup.Started());
    HWND start = setup.WaitWindow(IDC_START_NEXT, kPageTimeoutMs);
    ASSERT_TRUE(start) << "the start page did not open";
    UiDriver::Settle(start);
    Note(m_case + ": page passed: start page");
    Shoot(start, m_case + "_1_start_page");
    const std::string folder = Base::WStringToString(UiDriver::Text(start, IDC_START_PROGRAM_EDIT));
    ASSERT_FALSE(folder.empty());
    if (!UiDriver::IsEnabled(start, IDC_START_NEXT)) {
        // The licence first: its first click opens it, leaving it accepted enables Install Now.
        EXPECT_TRUE(UiDriver::Click(start, IDC_START_ACCEPT));
        UiDriver::WindowQuery query;
        query.processId = setup.Pid();
        query.childId = IDC_LICENSE_PRINT;
        query.exclude = start;
        HWND license = UiDriver::WaitForWindow(query, kPageTimeoutMs);
        ASSERT_TRUE(license) << "the licence page did not open";
        EXPECT_TRUE(UiDriver::Click(license, IDC_LICENSE_CLOSE));
        EXPECT_TRUE(UiDriver::WaitForClose(license, kPageTimeoutMs));
        UiDriver::Settle(start);
    }
    EXPECT_TRUE(UiDriver::Click(start, IDC_START_NEXT));
    HWND progress = setup.WaitWindow(IDC_INSTALL_PROGRESS, kPageTimeoutMs);
    ASSERT_TRUE(progress) << "the progress page did not open";
    Note(m_case + ": page passed: progress page");
    HWND finish = setup.WaitWindow(IDC_FINISH_COMPLETE, kInstallTimeoutMs);
    ASSERT_TRUE(finish) << "the finish page did not open";
    UiDriver::Settle(finish);
    Note(m_case + ": page passed: finish page");
    Shoot(finish, m_case + "_2_finish_page");
    EXPECT_TRUE(UiDriver::Click(finish, IDC_FINISH_COMPLETE));
    EXPECT_EQ(setup.WaitExit(kPageTimeoutMs), 0) << RunLog();
    Note(m_case + ": page passed: Complete, exit code 0, installed into " + folder);
    EXPECT_EQ(RegisteredFolder(), folder);
    RemoveTree(folder);
}

} // namespace
