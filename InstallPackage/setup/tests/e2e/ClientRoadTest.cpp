// The desktop client's package: the quiet installation into the folder of its command line, its road
// through the pages, and its cancel on the progress page.
#include "E2eSupport.h"

#include <shlobj.h>

#include <string>
#include <vector>

#include "config/MenuAndDesk.h"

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
    ASSERT_TRUE(AcceptLicenceWhenAsked(setup, start));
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

// Cancelled through the pages while the client's player installer runs (its stand-in holds; this package
// carries no client setup program), after the client's unit: the client is taken back (its folder, entry
// and shortcuts gone), the stop message is shown, and the run ends with 0.
TEST_F(ClientE2e, CancelWhileThePlayerInstallerRunsLeavesNoClientAndEndsWith0)
{
    const auto specialFolder = [](int csidl) {
        wchar_t path[MAX_PATH] = {};
        return SUCCEEDED(SHGetFolderPathW(nullptr, csidl, nullptr, SHGFP_TYPE_CURRENT, path))
                   ? Base::WStringToString(path)
                   : std::string();
    };
    const std::string menuName = Base::WStringToString(
        SetUp::ShortcutFileName(Base::StringToWString(SetUp::CConfigXmlHandler::GetInstance()->GetProductFolderName())));
    std::vector<std::string> shortcutPlaces;
    for (int csidl : {CSIDL_COMMON_STARTMENU, CSIDL_STARTMENU})
        shortcutPlaces.push_back(specialFolder(csidl) + "\\Programs\\" + menuName);
    size_t desktopShortcuts = 0;
    for (int csidl : {CSIDL_COMMON_DESKTOPDIRECTORY, CSIDL_DESKTOPDIRECTORY})
        desktopShortcuts += FilesIn(Base::StringToWString(specialFolder(csidl)), L"*.lnk").size();

    const std::string hold = StandinRecordFolder() + "\\Pelvane.exe.hold";
    WriteFile(hold, "");
    SetupProcess setup(L"", m_temp);
    ASSERT_TRUE(setup.Started());
    HWND start = setup.WaitWindow(IDC_START_NEXT, kPageTimeoutMs);
    ASSERT_TRUE(start) << "the start page did not open";
    UiDriver::Settle(start);
    const std::string folder = Base::WStringToString(UiDriver::Text(start, IDC_START_PROGRAM_EDIT));
    ASSERT_FALSE(folder.empty());
    ASSERT_FALSE(Exists(folder)) << "the run creates the client's folder";
    ASSERT_TRUE(AcceptLicenceWhenAsked(setup, start));
    EXPECT_TRUE(UiDriver::Click(start, IDC_START_NEXT));
    HWND progress = setup.WaitWindow(IDC_INSTALL_PROGRESS, kPageTimeoutMs);
    ASSERT_TRUE(progress) << "the progress page did not open";
    ASSERT_TRUE(UiDriver::WaitUntil([] { return !Records("Pelvane.exe").empty(); }, kInstallTimeoutMs))
        << "the player installer did not run\n"
        << RunLog();
    EXPECT_TRUE(Exists(folder)) << "the client's archive was unpacked";
    EXPECT_TRUE(UiDriver::IsVisible(progress, IDC_PAGE_CLOSE)) << "the client's installation can be cancelled";

    ASSERT_TRUE(UiDriver::Click(progress, IDC_PAGE_CLOSE));
    UiDriver::WindowQuery question;
    question.processId = setup.Pid();
    question.childId = IDOK;
    question.exclude = progress;
    HWND ask = UiDriver::WaitForWindow(question, kPageTimeoutMs);
    ASSERT_TRUE(ask) << "the cancel question";
    UiDriver::Settle(ask);
    EXPECT_EQ(UiDriver::Text(ask, -1), L"Confirm to cancel installation?");
    const auto confirmed = std::chrono::steady_clock::now();
    EXPECT_TRUE(UiDriver::Click(ask, IDOK));

    // The wait box (the one-button box with its button hidden) while the player installer holds, then
    // the stop message (its button shown).
    UiDriver::WindowQuery boxes;
    boxes.processId = setup.Pid();
    boxes.childId = kBoxWaitLine;
    const auto boxShown = [&](bool waitBox) {
        HWND box = nullptr;
        UiDriver::WaitUntil(
            [&] {
                for (HWND found : UiDriver::FindWindows(boxes))
                    if (IsWindowVisible(found) && UiDriver::IsVisible(found, IDCANCEL) != waitBox)
                        box = found;
                return box != nullptr;
            },
            waitBox ? kPageTimeoutMs : kInstallTimeoutMs);
        return box;
    };
    EXPECT_TRUE(boxShown(true)) << "the wait box\n" << RunLog();
    EXPECT_TRUE(DeleteFileA(hold.c_str())) << hold;
    HWND stop = boxShown(false);
    ASSERT_TRUE(stop) << "the stop message\n" << RunLog();
    const long long cancelMs =
        std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - confirmed).count();
    UiDriver::Settle(stop);
    Shoot(stop, m_case + "_stop_message");
    EXPECT_EQ(BoxMessage(stop), L"The installation has been cancelled.");
    EXPECT_TRUE(UiDriver::Click(stop, kBoxAction));
    EXPECT_EQ(setup.WaitExit(kPageTimeoutMs), 0) << RunLog();

    const std::string log = RunLog();
    std::string left;
    if (Exists(folder))
        left += " the client's folder " + folder + ";";
    if (!RegisteredFolder().empty())
        left += " the client's entry;";
    const std::string guid = SetUp::CRegeditInfo().GetProductGUID(SetUp::kProductClient);
    if (OutputOf(L"uninstaller.exe --list", kPageTimeoutMs).find(guid) != std::string::npos)
        left += " the entry in the list of programs;";
    for (const std::string& place : shortcutPlaces)
        if (Exists(place))
            left += " " + place + ";";
    size_t desktopAfter = 0;
    for (int csidl : {CSIDL_COMMON_DESKTOPDIRECTORY, CSIDL_DESKTOPDIRECTORY})
        desktopAfter += FilesIn(Base::StringToWString(specialFolder(csidl)), L"*.lnk").size();
    if (desktopAfter != desktopShortcuts)
        left += " desktop shortcuts;";
    EXPECT_EQ(left, "") << log;
    Note(m_case + ": cancel confirmed while the player installer ran; stop message after " + std::to_string(cancelMs) +
         " ms, exit 0" + (left.empty() ? ", no client left" : ", left:" + left));
}

} // namespace
