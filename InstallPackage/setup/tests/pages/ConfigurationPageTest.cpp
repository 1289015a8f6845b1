// The configuration-warning page opened on its own (the start-up opens it when the hardware check
// reports a shortfall): its texts in the UI language, shown whole, and Next ending it with IDOK.
#include <memory>

#include "PagesTest.h"
#include "config/ConfigXmlHandler.h"
#include "pages/ConfigurationDlg.h"
#include "res/pages/ConfigurationIds.h"

class ConfigurationPage : public ::testing::Test {
protected:
    void SetUp() override { ResetLastPageRect(); }
};

TEST_F(ConfigurationPage, ShowsItsTextsWholeAndGoesOnWithNext)
{
    auto page = std::make_unique<CConfigurationDlg>(nullptr);
    CConfigurationDlg* p = page.get();
    DWORD thread = 0;
    std::future<INT_PTR> run = RunModal([p] { return p->DoModal(); }, &thread);
    const HWND hwnd = WaitForPage(IDC_CONFIGURATION_REQUIREMENTS, nullptr, kWindowOpenTimeoutMs);
    ASSERT_TRUE(hwnd);
    const RECT window = UiDriver::WindowRect(hwnd);
    EXPECT_EQ(720, window.right - window.left);
    EXPECT_EQ(456, window.bottom - window.top);
    if (SetUp::CConfigXmlHandler::GetInstance()->GetLanguageType(true) == 0)
        EXPECT_EQ(L"Your computer is below the recommended configuration.",
                  UiDriver::Text(hwnd, IDC_CONFIGURATION_TITLE));
    EXPECT_EQ(L"1. Memory (RAM): 8 GB and above", UiDriver::Text(hwnd, IDC_CONFIGURATION_REQUIREMENTS));
    Screenshot(hwnd, L"configuration_page");

    ASSERT_TRUE(UiDriver::Click(hwnd, IDC_CONFIGURATION_NEXT));
    EXPECT_EQ(IDOK, ResultOf(run));
}
