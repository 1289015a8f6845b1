// The licence page: the document of the UI language in the rich-text view, the accept box and the X
// button's result, the print dialog, and the dark appearance.
#include <fstream>
#include <memory>

#include "pages/LicenseDlg.h"
#include "PagesTest.h"
#include "base/FileUtils.h"
#include "config/ConfigXmlHandler.h"
#include "res/pages/LicenseIds.h"

namespace {

// Runs the licence page's modal loop on a thread of its own, so that the test's thread can drive
// the window while DoModal blocks. hwnd stays null when the page does not open in time, so each
// test asserts it first. page is declared before run and is therefore destroyed after it.
struct OpenLicensePage {
    std::unique_ptr<CLicenseDlg> page;
    std::future<INT_PTR> run;
    DWORD thread = 0;
    HWND hwnd = nullptr;

    explicit OpenLicensePage(int acceptState) : page(new CLicenseDlg(acceptState, nullptr))
    {
        // The lambda takes a plain pointer: ownership stays with page, which has to outlive the
        // modal loop on the other thread.
        CLicenseDlg* p = page.get();
        run = RunModal([p] { return p->DoModal(); }, &thread);
        hwnd = WaitForPage(IDC_LICENSE_PRINT, nullptr, kWindowOpenTimeoutMs);
    }
    INT_PTR CloseWithX()
    {
        UiDriver::Click(hwnd, IDC_LICENSE_CLOSE);
        return ResultOf(run);
    }
    // Also reached when a failed ASSERT leaves a test early. The modal loop has to end here,
    // before the members are destroyed, or the other thread would go on using a deleted dialog.
    ~OpenLicensePage()
    {
        if (run.valid() && hwnd && IsWindow(hwnd)) {
            CloseWithX();
        } else if (run.valid()) {
            // A page that opened after the wait gave up on it.
            PostThreadMessageW(thread, WM_QUIT, 0, 0);
            ResultOf(run);
        }
    }
};

std::wstring ViewText(HWND page)
{
    return UiDriver::Text(page, IDC_LICENSE_VIEW);
}

COLORREF ViewBackground(HWND page)
{
    // A point of the view's last line of pixels, left of the scroll bar: never covered by text.
    HWND view = GetDlgItem(page, IDC_LICENSE_VIEW);
    // Erases and repaints before returning, so that the pixel read below shows the present
    // background and not what was drawn earlier.
    RedrawWindow(view, nullptr, nullptr, RDW_INVALIDATE | RDW_ERASE | RDW_UPDATENOW);
    UiDriver::Settle(page);
    RECT client{};
    GetClientRect(view, &client);
    // The client rectangle's bottom is exclusive: with a height of 480 the rows are 0 to 479 and
    // the point lies in row 477.
    return UiDriver::PaintedPixel(view, 6, client.bottom - 3);
}

} // namespace

class LicensePage : public ::testing::Test {
protected:
    void SetUp() override { ResetLastPageRect(); }
};

TEST_F(LicensePage, ShowsTheDocumentOfTheUiLanguage)
{
    OpenLicensePage license(0);
    ASSERT_TRUE(license.hwnd);
    const RECT window = UiDriver::WindowRect(license.hwnd);
    EXPECT_EQ(600, window.right - window.left);
    EXPECT_EQ(640, window.bottom - window.top);
    EXPECT_TRUE(HasRect(license.hwnd, IDC_LICENSE_VIEW, 32, 88, 550, 480));
    EXPECT_TRUE(HasRect(license.hwnd, IDC_LICENSE_PRINT, 485, 588, 96, 32));
    EXPECT_TRUE(HasRect(license.hwnd, IDC_LICENSE_ACCEPT, 16, 586, 24, 24));
    EXPECT_TRUE(HasRect(license.hwnd, IDC_LICENSE_CLOSE, 568, 8, 24, 24));

    const bool chinese = SetUp::CConfigXmlHandler::GetInstance()->GetLanguageType(true) == 1;
    const std::string file = license.page->LicenseFile();
    // The leading backslash ties the match to the start of the file name, so a name that merely
    // ends in the same words does not pass.
    EXPECT_NE(std::string::npos, file.find(chinese ? "\\license.rtf" : "\\BrisoldeSoftwareUserLicenseAgreement.rtf"))
        << file;
    EXPECT_TRUE(Base::CFileUtils::IsFileExist(file));
    // The rich text is rendered, not shown as source.
    const std::wstring text = ViewText(license.hwnd);
    // A length above 500 rules out an empty view or a short error text.
    EXPECT_GT(text.size(), 500u);
    EXPECT_EQ(std::wstring::npos, text.find(L"\\rtf1"));
    if (chinese)
        EXPECT_NE(std::wstring::npos, text.find(L"\u8bb8\u53ef")) << "a Chinese licence";
    else
        EXPECT_NE(std::wstring::npos, text.find(L"Licence Agreement"));
    EXPECT_EQ(RGB(0x21, 0x21, 0x21), ViewBackground(license.hwnd));
    Screenshot(license.hwnd, L"license_page");
}

TEST_F(LicensePage, XReturnsWhetherTheBoxIsChecked)
{
    // A click toggles the box, so the result follows its final state: a page opened with 1 and
    // clicked once ends unchecked and returns IDCANCEL.
    struct Case {
        int acceptState;
        bool clickBox;
        INT_PTR expected;
    } cases[] = {
        {0, false, IDCANCEL},
        {0, true, IDOK},
        {1, false, IDOK},
        {1, true, IDCANCEL},
    };
    for (const Case& c : cases) {
        // A fresh page for each case, gone at the end of the pass, so no box state carries over.
        OpenLicensePage license(c.acceptState);
        ASSERT_TRUE(license.hwnd);
        if (c.clickBox) {
            ASSERT_TRUE(UiDriver::Click(license.hwnd, IDC_LICENSE_ACCEPT));
            UiDriver::Settle(license.hwnd);
        }
        if (c.acceptState == 0 && c.clickBox)
            Screenshot(license.hwnd, L"license_page_accepted");
        EXPECT_EQ(c.expected, license.CloseWithX()) << c.acceptState << " " << c.clickBox;
    }
}

TEST_F(LicensePage, EscapeAndEnterDoNotLeaveThePage)
{
    // Opened with the box checked, so the IDOK at the end also shows that neither key cleared it.
    OpenLicensePage license(1);
    ASSERT_TRUE(license.hwnd);
    UiDriver::PressKey(GetDlgItem(license.hwnd, IDC_LICENSE_VIEW), VK_ESCAPE);
    UiDriver::PressKey(GetDlgItem(license.hwnd, IDC_LICENSE_VIEW), VK_RETURN);
    UiDriver::Settle(license.hwnd);
    // A wait of zero seconds only polls: timeout means DoModal has not returned.
    EXPECT_EQ(std::future_status::timeout, license.run.wait_for(std::chrono::seconds(0)));
    EXPECT_EQ(IDOK, license.CloseWithX());
}

TEST_F(LicensePage, PrintDialogLeftWithoutPrintingKeepsTheDarkView)
{
    OpenLicensePage license(0);
    ASSERT_TRUE(license.hwnd);
    ASSERT_TRUE(UiDriver::Click(license.hwnd, IDC_LICENSE_PRINT));
    // With a printer the system's print dialog opens and is cancelled; without one it does not open.
    UiDriver::WindowQuery query;
    query.className = L"#32770";
    // The licence page is a dialog of the same window class and would otherwise match the query
    // itself.
    query.exclude = license.hwnd;
    HWND dialog = UiDriver::WaitForWindow(query, 3000);
    if (dialog) {
        // The print dialog is cancelled; without a printer the system only says so (one button).
        UiDriver::Settle(dialog);
        Screenshot(dialog, L"license_print_dialog");
        // Cancel is preferred where the dialog has it; OK is pressed only when there is no such
        // control.
        const int answer = UiDriver::Control(dialog, IDCANCEL) ? IDCANCEL : IDOK;
        EXPECT_TRUE(UiDriver::Click(dialog, answer));
        EXPECT_TRUE(UiDriver::WaitForClose(dialog, kTimeoutMs));
    }
    UiDriver::Settle(license.hwnd);
    EXPECT_EQ(RGB(0x21, 0x21, 0x21), ViewBackground(license.hwnd));
    EXPECT_EQ(std::future_status::timeout, license.run.wait_for(std::chrono::seconds(0)));
}

// A device mode count above one means the printer repeats a single document; otherwise the
// dialog's count decides, with at least one document. With 3 and 3, sending three documents would
// give nine sheets sets instead of three, so one is expected; with 3 and 1 the printer makes one
// of each, so three are needed.
TEST(LicencePrinting, CopiesAreMadeOnceByThePrinterOrOncePerDocument)
{
    struct Case {
        const char* what;
        int dialogCopies, deviceModeCopies;
        int documents;
    } cases[] = {
        {"one copy", 1, 1, 1},
        {"three copies made by the printer from one document", 1, 3, 1},
        {"three copies the printer cannot make: three documents", 3, 0, 3},
        {"three copies counted by the dialog, device mode at one", 3, 1, 3},
        {"both carry the count: still made once by the printer", 3, 3, 1},
        {"nothing counted at all", 0, 0, 1},
    };
    for (const Case& c : cases)
        EXPECT_EQ(LicencePrintDocuments(c.dialogCopies, c.deviceModeCopies), c.documents) << c.what;
}
