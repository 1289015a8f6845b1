// The start page's details view in the real program: the folders chosen through the shell's folder
// browser and the installation into them; the free space its headings show and the refusal of a
// drive with too little of it, silently and through the pages, on a machine whose drive C: really is
// small (the harness mounts a 1 GiB file system as C:).
#include "E2eSupport.h"

#include <string>

using namespace e2e;

namespace {

// Free MiB of the drive of this machine's C:.
long long FreeMiBOfC()
{
    ULARGE_INTEGER available{}, total{}, free{};
    if (!GetDiskFreeSpaceExW(L"C:\\", &available, &total, &free))
        return -1;
    return static_cast<long long>(free.QuadPart / (1024 * 1024));
}

// The shell's folder browser the page opened (a dialog of the process with a tree of folders).
HWND WaitForFolderBrowser(SetupProcess& setup, HWND page, HWND* tree)
{
    UiDriver::WindowQuery query;
    query.processId = setup.Pid();
    query.className = L"#32770";
    query.exclude = page;
    HWND browser = nullptr;
    UiDriver::WaitUntil(
        [&] {
            for (HWND window : UiDriver::FindWindows(query)) {
                *tree = FindWindowExW(window, nullptr, WC_TREEVIEWW, nullptr);
                if (*tree) {
                    browser = window;
                    return true;
                }
            }
            return false;
        },
        kPageTimeoutMs);
    return browser;
}

// "C:\" chosen in the shell's browser for both folders: the program goes into "C:\<brand>", the
// database into "C:\<brand>\VRX Servers\PGData", and the installation through the pages puts them there.
TEST_F(FullE2e, InstallsIntoTheFoldersChosenInTheDetailsView)
{
    const std::string chosen = "C:\\" + m_brand;
    RemoveTree(chosen);
    SetupProcess setup(L"", m_temp);
    ASSERT_TRUE(setup.Started());
    HWND start = AcceptLicence(setup);
    ASSERT_TRUE(start);
    EXPECT_TRUE(UiDriver::Click(start, IDC_START_DETAILS_TOGGLE));
    ASSERT_TRUE(UiDriver::WaitUntil([&] { return UiDriver::IsVisible(start, IDC_START_PROGRAM_EDIT); }, kPageTimeoutMs));
    UiDriver::Settle(start);
    Shoot(start, m_case + "_3_details_view");
    for (int browse : {IDC_START_PROGRAM_BROWSE, IDC_START_DATA_BROWSE}) {
        SCOPED_TRACE(browse == IDC_START_PROGRAM_BROWSE ? "program folder" : "database folder");
        EXPECT_TRUE(UiDriver::Click(start, browse));
        HWND tree = nullptr;
        HWND browser = WaitForFolderBrowser(setup, start, &tree);
        ASSERT_TRUE(browser) << "the folder browser did not open";
        UiDriver::Settle(browser);
        std::wstring seen;
        ASSERT_TRUE(UiDriver::SelectTreePath(tree, {L"desktop", L"my computer|this pc|computer", L"c:"},
                                             kPageTimeoutMs, &seen))
            << Base::WStringToString(seen);
        UiDriver::Settle(browser);
        if (browse == IDC_START_PROGRAM_BROWSE)
            Shoot(browser, m_case + "_4_folder_browser");
        EXPECT_TRUE(UiDriver::Click(browser, IDOK));
        ASSERT_TRUE(UiDriver::WaitForClose(browser, kPageTimeoutMs));
        UiDriver::Settle(start);
    }
    const std::wstring brand = Base::StringToWString(m_brand);
    EXPECT_EQ(L"C:\\" + brand, UiDriver::Text(start, IDC_START_PROGRAM_EDIT));
    EXPECT_EQ(L"C:\\" + brand + L"\\VRX Servers\\PGData", UiDriver::Text(start, IDC_START_DATA_EDIT));
    Shoot(start, m_case + "_5_folders_chosen");

    EXPECT_TRUE(UiDriver::Click(start, IDC_START_DETAILS_TOGGLE));
    ASSERT_TRUE(UiDriver::WaitUntil([&] { return UiDriver::IsVisible(start, IDC_START_NEXT); }, kPageTimeoutMs));
    EXPECT_TRUE(UiDriver::Click(start, IDC_START_NEXT));
    ASSERT_TRUE(setup.WaitWindow(IDC_INSTALL_PROGRESS, kPageTimeoutMs)) << "the progress page did not open";
    HWND finish = setup.WaitWindow(IDC_FINISH_COMPLETE, kInstallTimeoutMs);
    ASSERT_TRUE(finish) << "the finish page did not open";
    UiDriver::Settle(finish);
    Shoot(finish, m_case + "_6_finish_page");
    EXPECT_TRUE(UiDriver::Click(finish, IDC_FINISH_COMPLETE));
    EXPECT_EQ(setup.WaitExit(kPageTimeoutMs), 0) << RunLog();

    SetUp::CRegeditInfo registry;
    EXPECT_EQ(chosen, registry.GetInstallLocationHKLM(SetUp::kProductFull));
    EXPECT_EQ(chosen + "\\VRX Servers\\PGData", registry.GetDataInstallString(SetUp::kProductFull));
    EXPECT_TRUE(Exists(chosen + "\\VRX Servers")) << chosen;
    EXPECT_FALSE(Exists(m_installRoot)) << "installed into the default folder";
    Note(m_case + ": C:\\ chosen in the folder browser; installed into " + chosen + ", exit code 0");
    RemoveTree(chosen);
}

TEST_F(FullE2e, SmallDriveIsRefusedSilentlyAndThroughThePages)
{
    const long long freeMiB = FreeMiBOfC();
    ASSERT_GE(freeMiB, 0);
    ASSERT_LT(freeMiB, 3072) << "the machine's drive C: is not the small one the test needs";
    Note(m_case + ": drive C: has " + std::to_string(freeMiB) + " MiB free");
    const std::string guid = SetUp::CRegeditInfo().GetProductGUID(SetUp::kProductFull);

    // Without a user: the log says why, the run ends with 112, nothing is installed.
    {
        SetupProcess setup(L"s", m_temp);
        ASSERT_TRUE(setup.Started());
        const long long code = setup.WaitExit(kInstallTimeoutMs);
        const std::string log = RunLog();
        EXPECT_EQ(code, 112) << log;
        EXPECT_NE(log.find("Disk space not enough!"), std::string::npos) << log;
        const long long logged = ValueAfter(log, "free space on the target drive: ");
        EXPECT_GE(logged, 0) << log;
        EXPECT_LT(logged, 3072) << log;
        EXPECT_EQ(log.find("installing start"), std::string::npos) << "no component starts";
        EXPECT_FALSE(Exists(m_installRoot));
        EXPECT_EQ(OutputOf(L"uninstaller.exe --list", kPageTimeoutMs).find(guid), std::string::npos);
    }

    // With a user: the details view's headings show the drive's free space (under 1 GB: 0GB), and
    // Install Now is refused with its message; the page stays, nothing is installed, and the X ends
    // the run with 0.
    m_logStart = ReadFile(m_logFile).size();
    SetupProcess setup(L"", m_temp);
    ASSERT_TRUE(setup.Started());
    HWND start = AcceptLicence(setup);
    ASSERT_TRUE(start);
    EXPECT_TRUE(UiDriver::Click(start, IDC_START_DETAILS_TOGGLE));
    ASSERT_TRUE(UiDriver::WaitUntil([&] { return UiDriver::IsVisible(start, IDC_START_PROGRAM_EDIT); }, kPageTimeoutMs));
    UiDriver::Settle(start);
    const std::wstring program = UiDriver::Text(start, IDC_START_PROGRAM_HEADING);
    const std::wstring data = UiDriver::Text(start, IDC_START_DATA_HEADING);
    EXPECT_EQ(L"Select Installation Directory for Program:  3 GB Required. Total Free Space 0GB", program);
    EXPECT_EQ(L"Select Installation Directory for Database: 3 GB Required. Total Free Space 0GB", data);
    Shoot(start, m_case + "_3_details_small_drive");
    EXPECT_TRUE(UiDriver::Click(start, IDC_START_DETAILS_TOGGLE));
    ASSERT_TRUE(UiDriver::WaitUntil([&] { return UiDriver::IsVisible(start, IDC_START_NEXT); }, kPageTimeoutMs));
    EXPECT_TRUE(UiDriver::Click(start, IDC_START_NEXT));
    HWND box = setup.WaitWindow(kBoxWaitLine, kPageTimeoutMs, L"#32770");
    ASSERT_TRUE(box) << "the refusal box";
    UiDriver::Settle(box);
    Shoot(box, m_case + "_4_space_refused");
    EXPECT_EQ(BoxMessage(box), L"Insufficient HDD space. Please change another path for installation.");
    EXPECT_TRUE(UiDriver::Click(box, kBoxAction));
    EXPECT_TRUE(UiDriver::WaitForClose(box, kPageTimeoutMs));
    UiDriver::Settle(start);
    EXPECT_TRUE(::IsWindowVisible(start)) << "the start page stays";
    EXPECT_EQ(setup.WaitWindow(IDC_INSTALL_PROGRESS, 1000), nullptr) << "nothing was installed";
    EXPECT_FALSE(Exists(m_installRoot));

    EXPECT_TRUE(UiDriver::Click(start, IDC_START_CLOSE));
    UiDriver::WindowQuery question;
    question.processId = setup.Pid();
    question.className = L"#32770";
    question.childId = IDCANCEL;
    question.exclude = start;
    HWND confirm = UiDriver::WaitForWindow(question, kPageTimeoutMs);
    ASSERT_TRUE(confirm);
    UiDriver::Settle(confirm);
    EXPECT_TRUE(UiDriver::Click(confirm, IDOK));
    EXPECT_EQ(setup.WaitExit(kPageTimeoutMs), 0) << RunLog();
    EXPECT_EQ(OutputOf(L"uninstaller.exe --list", kPageTimeoutMs).find(guid), std::string::npos);
    Note(m_case + ": silent exit code 112 with its log line, attended refusal box shown, nothing installed");
}

} // namespace
