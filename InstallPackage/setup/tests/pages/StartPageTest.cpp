// The start page: its compact view for the language pack and for the full platform, the licence
// acceptance, the close button's confirmation and the hand-over of "Install Now".
#include <memory>

#include "ExitCodes.h"
#include "PagesTest.h"
#include "pages/StartDlg.h"
#include "config/ConfigXmlHandler.h"
#include "config/InstallState.h"
#include "res/pages/LicenseIds.h"
#include "res/pages/StartIds.h"

namespace {

struct OpenStartPage {
    std::unique_ptr<CStartDlg> page{new CStartDlg(nullptr)};
    std::future<INT_PTR> run;
    DWORD thread = 0;
    HWND hwnd = nullptr;

    explicit OpenStartPage(std::shared_ptr<SetUp::UpgradeConfig> upgrade = nullptr)
    {
        CStartDlg* p = page.get();
        p->SetUpgradeConfig(upgrade);
        run = RunModal([p] { return p->DoModal(); }, &thread);
        hwnd = WaitForPage(IDC_START_NEXT, nullptr, kWindowOpenTimeoutMs);
    }
    ~OpenStartPage()
    {
        // The page has no way out but the confirmed X (which ends the process) and Next: end its
        // loop through the quit message (also a page that opened after the wait gave up on it).
        if (run.valid()) {
            PostThreadMessageW(thread, WM_QUIT, 0, 0);
            ResultOf(run);
        }
    }
};

} // namespace

class StartPage : public ::testing::Test {
protected:
    void SetUp() override { ResetLastPageRect(); }
};

TEST_F(StartPage, CompactViewOfThePackage)
{
    OpenStartPage start;
    ASSERT_TRUE(start.hwnd);
    const HWND page = start.hwnd;
    const RECT window = UiDriver::WindowRect(page);
    EXPECT_EQ(720, window.right - window.left);
    EXPECT_EQ(456, window.bottom - window.top);
    EXPECT_TRUE(HasRect(page, IDC_START_CLOSE, 688, 10, 24, 24));
    EXPECT_TRUE(HasRect(page, IDC_START_NEXT, 230, 305, 270, 32));
    EXPECT_TRUE(UiDriver::IsVisible(page, IDC_START_NEXT));
    EXPECT_TRUE(UiDriver::IsVisible(page, IDC_START_CLOSE));
    EXPECT_FALSE(UiDriver::IsVisible(page, IDC_START_TITLE));
    EXPECT_FALSE(UiDriver::IsVisible(page, IDC_START_UPGRADE_NOTICE));
    EXPECT_FALSE(UiDriver::IsVisible(page, IDC_START_DETAILS_BG));
    const bool chinese = SetUp::CConfigXmlHandler::GetInstance()->GetLanguageType(true) == 1;
    EXPECT_EQ(chinese ? L"\u7acb\u5373\u5b89\u88c5" : L"Install Now", UiDriver::Text(page, IDC_START_NEXT));

    if (!IsFullPackage()) {
        // The language pack's brand shows no licence acceptance; Next is ready at once; it offers
        // no details view.
        for (int id : {IDC_START_ACCEPT, IDC_START_ACCEPT_TEXT, IDC_START_LICENSE, IDC_START_DETAILS_LINK,
                       IDC_START_DETAILS_TOGGLE})
            EXPECT_FALSE(UiDriver::IsVisible(page, id)) << id;
        EXPECT_TRUE(UiDriver::IsEnabled(page, IDC_START_NEXT));
        EXPECT_TRUE(HasRect(page, IDC_START_TITLE, 24, 16, 250, 24));
        Screenshot(page, L"start");
        return;
    }
    for (int id :
         {IDC_START_ACCEPT, IDC_START_ACCEPT_TEXT, IDC_START_LICENSE, IDC_START_DETAILS_LINK, IDC_START_DETAILS_TOGGLE})
        EXPECT_TRUE(UiDriver::IsVisible(page, id)) << id;
    EXPECT_FALSE(UiDriver::IsEnabled(page, IDC_START_NEXT));
    EXPECT_TRUE(HasRect(page, IDC_START_ACCEPT, 8, 419, 24, 24));
    EXPECT_TRUE(HasRect(page, IDC_START_DETAILS_LINK, 540, 424, 144, 20));
    EXPECT_TRUE(HasRect(page, IDC_START_DETAILS_TOGGLE, 684, 418, 24, 24));
    EXPECT_TRUE(HasRect(page, IDC_START_TITLE, 30, 16, 250, 24));
    if (chinese) {
        EXPECT_TRUE(HasRect(page, IDC_START_ACCEPT_TEXT, 36, 423, 48, 20));
        EXPECT_TRUE(HasRect(page, IDC_START_LICENSE, 88, 423, 173, 20));
    } else {
        EXPECT_TRUE(HasRect(page, IDC_START_ACCEPT_TEXT, 36, 423, 152, 20));
        EXPECT_TRUE(HasRect(page, IDC_START_LICENSE, 191, 423, 190, 20));
        EXPECT_EQ(L"I agree to the terms in", UiDriver::Text(page, IDC_START_ACCEPT_TEXT));
        EXPECT_EQ(L"License Agreement", UiDriver::Text(page, IDC_START_LICENSE));
    }
    Screenshot(page, L"start");
}

TEST_F(StartPage, NextOfTheLanguagePackHandsOverToTheProgressPage)
{
    if (IsFullPackage())
        GTEST_SKIP() << "the language pack's road";
    const size_t partsBefore = SetUp::CInstallState::GetInstance()->GetParts().size();
    const int before = HandOver().count;
    OpenStartPage start;
    ASSERT_TRUE(start.hwnd);
    ASSERT_TRUE(UiDriver::Click(start.hwnd, IDC_START_NEXT));
    // The start page ends its own loop and has given way before the progress page runs.
    EXPECT_EQ(IDCANCEL, ResultOf(start.run));
    EXPECT_EQ(before + 1, HandOver().count.load());
    EXPECT_FALSE(HandOver().startPageVisible.load());
    EXPECT_EQ(partsBefore, SetUp::CInstallState::GetInstance()->GetParts().size())
        << "the language pack stores nothing";
}

TEST_F(StartPage, CloseAsksAndStaysWhenNotConfirmed)
{
    OpenStartPage start;
    ASSERT_TRUE(start.hwnd);
    // The box's cancel button, then its X: the page stays as it was.
    for (int answer : {IDCANCEL, IDC_LICENSE_CLOSE}) {
        ASSERT_TRUE(UiDriver::Click(start.hwnd, IDC_START_CLOSE));
        HWND box = WaitForQuestionBox(start.hwnd);
        ASSERT_TRUE(box);
        if (SetUp::CConfigXmlHandler::GetInstance()->GetLanguageType(true) == 0) {
            EXPECT_EQ(L"Confirm to cancel installation?", UiDriver::Text(box, -1));
        }
        if (answer == IDCANCEL)
            Screenshot(box, L"start_close_confirmation");
        ASSERT_TRUE(UiDriver::Click(box, answer));
        EXPECT_TRUE(UiDriver::WaitForClose(box, kTimeoutMs));
        UiDriver::Settle(start.hwnd);
        EXPECT_TRUE(IsWindowVisible(start.hwnd));
        EXPECT_EQ(std::future_status::timeout, start.run.wait_for(std::chrono::seconds(0)));
    }
}

TEST_F(StartPage, ConfirmedCloseEndsTheProgramWithExitCodeZero)
{
    wchar_t self[MAX_PATH] = {};
    GetModuleFileNameW(nullptr, self, MAX_PATH);
    std::wstring command = L"\"" + std::wstring(self) + L"\" --open-start-page";
    STARTUPINFOW startup{};
    startup.cb = sizeof(startup);
    PROCESS_INFORMATION process{};
    ASSERT_TRUE(CreateProcessW(nullptr, &command[0], nullptr, nullptr, FALSE, 0, nullptr, nullptr, &startup, &process));
    UiDriver::WindowQuery query;
    query.processId = process.dwProcessId;
    query.className = L"#32770";
    query.childId = IDC_START_NEXT;
    HWND page = UiDriver::WaitForWindow(query, 20000);
    ASSERT_TRUE(page);
    UiDriver::Settle(page);
    ASSERT_TRUE(UiDriver::Click(page, IDC_START_CLOSE));
    query.childId = IDCANCEL;
    query.exclude = page;
    HWND box = UiDriver::WaitForWindow(query, kTimeoutMs);
    ASSERT_TRUE(box);
    UiDriver::Settle(box);
    // While the question is open, nothing on the page (Install Now above all) can be clicked.
    EXPECT_FALSE(IsWindowEnabled(page));
    ASSERT_TRUE(UiDriver::Click(box, IDOK));
    ASSERT_EQ(WAIT_OBJECT_0, WaitForSingleObject(process.hProcess, 20000));
    DWORD code = 99;
    GetExitCodeProcess(process.hProcess, &code);
    EXPECT_EQ(0u, code);
    CloseHandle(process.hThread);
    CloseHandle(process.hProcess);
}

TEST_F(StartPage, PageThatCannotOpenEndsTheRunWithAFailureCode)
{
    wchar_t self[MAX_PATH] = {};
    GetModuleFileNameW(nullptr, self, MAX_PATH);
    std::wstring command = L"\"" + std::wstring(self) + L"\" --open-missing-page";
    STARTUPINFOW startup{};
    startup.cb = sizeof(startup);
    PROCESS_INFORMATION process{};
    ASSERT_TRUE(CreateProcessW(nullptr, &command[0], nullptr, nullptr, FALSE, 0, nullptr, nullptr, &startup, &process));
    ASSERT_EQ(WAIT_OBJECT_0, WaitForSingleObject(process.hProcess, 20000));
    DWORD code = 99;
    GetExitCodeProcess(process.hProcess, &code);
    EXPECT_EQ(static_cast<DWORD>(SetUp::kExitInstallFailure), code);
    CloseHandle(process.hThread);
    CloseHandle(process.hProcess);
}

TEST_F(StartPage, FirstClickOnTheAcceptBoxOpensTheLicence)
{
    if (!IsFullPackage())
        GTEST_SKIP() << "the language pack shows no licence acceptance";
    OpenStartPage start;
    ASSERT_TRUE(start.hwnd);
    ASSERT_TRUE(UiDriver::Click(start.hwnd, IDC_START_ACCEPT));
    HWND license = WaitForPage(IDC_LICENSE_PRINT, start.hwnd);
    ASSERT_TRUE(license) << "the first click opens the licence";
    Screenshot(license, L"license_from_start_page");
    // The click checked the box, so the licence opens accepted; leaving it so keeps the start page's
    // box checked and Next enabled.
    ASSERT_TRUE(UiDriver::Click(license, IDC_LICENSE_CLOSE));
    ASSERT_TRUE(UiDriver::WaitForClose(license, kTimeoutMs));
    UiDriver::Settle(start.hwnd);
    EXPECT_TRUE(UiDriver::IsEnabled(start.hwnd, IDC_START_NEXT));
    Screenshot(start.hwnd, L"start_accepted");

    // Later clicks only toggle Next; the licence does not open again.
    ASSERT_TRUE(UiDriver::Click(start.hwnd, IDC_START_ACCEPT));
    UiDriver::Settle(start.hwnd);
    EXPECT_FALSE(UiDriver::IsEnabled(start.hwnd, IDC_START_NEXT));
    ASSERT_TRUE(UiDriver::Click(start.hwnd, IDC_START_ACCEPT));
    UiDriver::Settle(start.hwnd);
    EXPECT_TRUE(UiDriver::IsEnabled(start.hwnd, IDC_START_NEXT));
    UiDriver::WindowQuery query;
    query.className = L"#32770";
    query.childId = IDC_LICENSE_PRINT;
    EXPECT_EQ(nullptr, UiDriver::FindWindowOf(query));

    // The licence link, left without accepting: box cleared, Next disabled.
    ClickText(start.hwnd, IDC_START_LICENSE);
    license = WaitForPage(IDC_LICENSE_PRINT, start.hwnd);
    ASSERT_TRUE(license);
    ASSERT_TRUE(UiDriver::Click(license, IDC_LICENSE_ACCEPT)); // was checked: now cleared
    UiDriver::Settle(license);
    ASSERT_TRUE(UiDriver::Click(license, IDC_LICENSE_CLOSE));
    ASSERT_TRUE(UiDriver::WaitForClose(license, kTimeoutMs));
    UiDriver::Settle(start.hwnd);
    EXPECT_FALSE(UiDriver::IsEnabled(start.hwnd, IDC_START_NEXT));
}

TEST(StartPageFreeSpace, MeasuresTheDriveOfAFolder)
{
    EXPECT_GT(CStartDlg::GetDriveFreeSpaceMB(L"C:\\Program Files (x86)\\Vantrel"), 0);
    // No such drive: nothing can be measured.
    EXPECT_EQ(0, CStartDlg::GetDriveFreeSpaceMB(L"Q:\\Program Files (x86)\\Vantrel"));
    EXPECT_EQ(0, CStartDlg::GetDriveFreeSpaceMB(L""));
}

TEST_F(StartPage, UpgradeEntryShowsTheNoticeAndFixesTheFolders)
{
    if (!IsFullPackage())
        GTEST_SKIP() << "packages that take over another product";
    const wchar_t* key = L"SOFTWARE\\Wow6432Node\\Microsoft\\Windows\\CurrentVersion\\Uninstall\\"
                         L"{5A1D0C3E-7B21-4C59-9E4A-0123456789AB}";
    HKEY entryKey = nullptr;
    ASSERT_EQ(ERROR_SUCCESS,
              RegCreateKeyExW(HKEY_LOCAL_MACHINE, key, 0, nullptr, 0, KEY_SET_VALUE, nullptr, &entryKey, nullptr));
    const std::wstring location = L"C:\\Old Suite";
    RegSetValueExW(entryKey, L"InstallLocation", 0, REG_SZ, reinterpret_cast<const BYTE*>(location.c_str()),
                   static_cast<DWORD>((location.size() + 1) * sizeof(wchar_t)));
    RegCloseKey(entryKey);

    auto entry = std::make_shared<SetUp::UpgradeConfig>();
    entry->updateGuid = "{5A1D0C3E-7B21-4C59-9E4A-0123456789AB}";
    // The full package's own upgrade entry names its product so (with a placeholder-like tail).
    entry->packageName = "Orlo Center Professional %s";
    OpenStartPage start(entry);
    ASSERT_TRUE(start.hwnd);
    const HWND page = start.hwnd;
    EXPECT_TRUE(UiDriver::IsVisible(page, IDC_START_UPGRADE_NOTICE));
    EXPECT_TRUE(HasRect(page, IDC_START_UPGRADE_NOTICE, 230, 272, 320, 72));
    EXPECT_TRUE(HasRect(page, IDC_START_NEXT, 230, 350, 270, 32));
    EXPECT_FALSE(UiDriver::IsVisible(page, IDC_START_DETAILS_LINK));
    EXPECT_FALSE(UiDriver::IsVisible(page, IDC_START_DETAILS_TOGGLE));
    // The package name is shown as it stands, even when it looks like a placeholder.
    const std::wstring notice = UiDriver::Text(page, IDC_START_UPGRADE_NOTICE);
    const std::wstring name = L"Orlo Center Professional %s";
    EXPECT_NE(std::wstring::npos, notice.find(name)) << notice;
    EXPECT_EQ(std::wstring::npos, notice.find(L"%s", notice.find(name) + name.size())) << notice;
    EXPECT_EQ(CString(L"C:\\Old Suite"), start.page->GetProgramFolder());
    EXPECT_EQ(CString(L"C:\\Old Suite\\VRX Servers\\PGData"), start.page->GetDataFolder());
    Screenshot(page, L"start_upgrade_entry");
    RegDeleteKeyW(HKEY_LOCAL_MACHINE, key);
}

// The notice has room for four lines: names that make it longer are cut, and the screenshot check says
// so for the notice's control (control 1195), not for another.
TEST_F(StartPage, UpgradeNoticeLongerThanItsRoomIsFoundCut)
{
    if (!IsFullPackage())
        GTEST_SKIP() << "packages that take over another product";
    auto entry = std::make_shared<SetUp::UpgradeConfig>();
    entry->updateGuid = "{5A1D0C3E-7B21-4C59-9E4A-0123456789AB}";
    entry->packageName = "Orlo Center Professional Edition for Very Large Installations with Many Sites and "
                         "Many Storage Servers in Several Countries, Each with Its Own Recording Servers and Operators";
    OpenStartPage start(entry);
    ASSERT_TRUE(start.hwnd);
    std::wstring failure;
    const std::vector<std::wstring> cut = UiDriver::TextsThatDoNotFit(start.hwnd, &failure);
    EXPECT_EQ(L"", failure);
    ASSERT_EQ(1u, cut.size()) << ::testing::PrintToString(cut);
    EXPECT_EQ(0u, cut[0].find(L"control 1195 ")) << cut[0];
}
