// The upgrade page: its heading and version line in the run's language with the installed version read
// from the product's entry, its buttons, Esc ignored, and Later answered with anything but OK keeping the
// page. Later confirmed, Upgrade and its checks end the program: the end-to-end upgrade road drives them.
#include <memory>
#include <string>

#include "PagesTest.h"
#include "base/StringUtils.h"
#include "config/Codes.h"
#include "config/ConfigXmlHandler.h"
#include "config/RegeditInfo.h"
#include "pages/UpdataDlg.h"
#include "res/pages/UpgradeIds.h"

namespace {

// Used on both sides of the test: written to the registry as the installed version and expected
// again in the page's version line.
const char kInstalledVersion[] = "2.3.0";

bool Chinese()
{
    return SetUp::CConfigXmlHandler::GetInstance()->GetLanguageType(true) == 1;
}

std::wstring UninstallKey()
{
    return L"SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\Uninstall\\" +
           Base::StringToWString(SetUp::CRegeditInfo().GetProductGUID(SetUp::kProductFull));
}

// The product's entry with an older version, for as long as the case runs.
struct OlderVersionRegistered {
    // Writes the entry into the 32-bit and the 64-bit view of the registry, so the page finds it
    // whichever view it reads. A view whose key cannot be created is passed over.
    OlderVersionRegistered()
    {
        const std::wstring version = Base::StringToWString(kInstalledVersion);
        for (REGSAM view : {KEY_WOW64_32KEY, KEY_WOW64_64KEY}) {
            HKEY key = nullptr;
            if (RegCreateKeyExW(HKEY_LOCAL_MACHINE, UninstallKey().c_str(), 0, nullptr, 0, KEY_ALL_ACCESS | view,
                                nullptr, &key, nullptr) == ERROR_SUCCESS) {
                // The size is in bytes and includes the closing zero: "2.3.0" has 5 characters, so
                // (5 + 1) * 2 = 12 bytes.
                RegSetValueExW(key, L"DisplayVersion", 0, REG_SZ, reinterpret_cast<const BYTE*>(version.c_str()),
                               static_cast<DWORD>((version.size() + 1) * sizeof(wchar_t)));
                RegCloseKey(key);
            }
        }
    }
    ~OlderVersionRegistered()
    {
        // Removes the key itself in both views, not just the value written above; the results are
        // not checked.
        for (REGSAM view : {KEY_WOW64_32KEY, KEY_WOW64_64KEY})
            RegDeleteKeyExW(HKEY_LOCAL_MACHINE, UninstallKey().c_str(), view, 0);
    }
};

// Opens the page on a thread of its own and ends it when the scope is left, also when a failed
// assertion returns early. The destructor takes the run's result before the members are destroyed,
// since the running lambda uses the page through a bare pointer.
struct OpenUpgradePage {
    std::unique_ptr<CUpdataDlg> page{new CUpdataDlg(nullptr)};
    std::future<INT_PTR> run;
    DWORD thread = 0;
    HWND hwnd = nullptr;

    OpenUpgradePage()
    {
        CUpdataDlg* p = page.get();
        run = RunModal([p] { return p->DoModal(); }, &thread);
        // Stays null when the page does not appear in time, so a test has to check it before use.
        hwnd = WaitForPage(IDC_UPGRADE_LATER, nullptr, kWindowOpenTimeoutMs);
    }
    ~OpenUpgradePage()
    {
        // Every way out of the page ends the program.
        if (run.valid()) {
            PostThreadMessageW(thread, WM_QUIT, 0, 0);
            ResultOf(run);
        }
    }
};

} // namespace

class UpgradePage : public ::testing::Test {
protected:
    void SetUp() override
    {
        // Skipping in the set-up keeps the test body from running, so no registry entry is written
        // and no page is opened.
        if (!IsFullPackage())
            GTEST_SKIP() << "the upgrade page is shown with the full package's configuration";
        ResetLastPageRect();
    }
};

TEST_F(UpgradePage, ShowsBothVersionsAndKeepsThePageUnlessLaterIsConfirmed)
{
    // Must stand before the page, which reads the installed version from this entry. Destruction
    // runs in reverse, so the page is closed before the entry is removed.
    OlderVersionRegistered older;
    OpenUpgradePage open;
    ASSERT_TRUE(open.hwnd) << "the upgrade page did not open";
    HWND page = open.hwnd;
    SetUp::CConfigXmlHandler* config = SetUp::CConfigXmlHandler::GetInstance();
    // Brand and version come from the configuration, so the expected texts follow the package
    // under test; only the wording around them is fixed here.
    const std::wstring brand = Base::StringToWString(config->GetBrandName());
    const std::wstring version = Base::StringToWString(config->GetVersion());
    const std::wstring installed = Base::StringToWString(kInstalledVersion);

    if (Chinese()) {
        EXPECT_EQ(UiDriver::Text(page, IDC_UPGRADE_HEADING),
                  L"\u6b22\u8fce\u4f7f\u7528 " + brand + L" " + version + L" \u7ef4\u62a4\u5411\u5bfc");
        EXPECT_EQ(UiDriver::Text(page, IDC_UPGRADE_VERSIONS),
                  L"\u4ece\u7248\u672c " + installed + L" \u5347\u7ea7\u5230\u7248\u672c " + version);
        EXPECT_EQ(UiDriver::Text(page, IDC_UPGRADE_NOW), L"\u5347\u7ea7");
        EXPECT_EQ(UiDriver::Text(page, IDC_UPGRADE_LATER), L"\u7a0d\u540e");
    } else {
        EXPECT_EQ(UiDriver::Text(page, IDC_UPGRADE_HEADING), L"Welcome to the " + brand + L" " + version +
                                                                 L" Maintenance Wizard");
        EXPECT_EQ(UiDriver::Text(page, IDC_UPGRADE_VERSIONS),
                  L"Upgrade from version " + installed + L" to version " + version);
        EXPECT_EQ(UiDriver::Text(page, IDC_UPGRADE_NOW), L"Upgrade");
        EXPECT_EQ(UiDriver::Text(page, IDC_UPGRADE_LATER), L"Later");
    }
    // Position, then size. The heading ends at 150 + 64 = 214, 4 px above the version line;
    // Upgrade ends at 488 + 96 = 584, 12 px before Later.
    EXPECT_TRUE(HasRect(page, IDC_UPGRADE_HEADING, 242, 150, 460, 64));
    EXPECT_TRUE(HasRect(page, IDC_UPGRADE_VERSIONS, 242, 218, 460, 20));
    EXPECT_TRUE(HasRect(page, IDC_UPGRADE_NOW, 488, 396, 96, 32));
    EXPECT_TRUE(HasRect(page, IDC_UPGRADE_LATER, 596, 396, 96, 32));
    EXPECT_TRUE(UiDriver::IsEnabled(page, IDC_UPGRADE_NOW));
    EXPECT_TRUE(UiDriver::IsEnabled(page, IDC_UPGRADE_LATER));
    Screenshot(page, L"upgrade_page");

    // Esc and the system's close leave the page.
    PostMessageW(page, WM_KEYDOWN, VK_ESCAPE, 0);
    PostMessageW(page, WM_COMMAND, IDCANCEL, 0);
    // Both messages are only posted. Without waiting until they are handled, the visibility check
    // could run before the page had reacted to them.
    UiDriver::Settle(page);
    EXPECT_TRUE(IsWindowVisible(page));

    // Later answered with Cancel: the page stays as it was, its buttons open.
    EXPECT_TRUE(UiDriver::Click(page, IDC_UPGRADE_LATER));
    // Click posts its message and returns at once, so the test can go on and answer the box while
    // the page's handler is still waiting in it.
    HWND question = WaitForQuestionBox(page);
    ASSERT_TRUE(question) << "Later asks first";
    UiDriver::Settle(question);
    // -1 is the usual id of static texts that need none of their own; here it reaches the
    // question's text.
    EXPECT_EQ(UiDriver::Text(question, -1),
              Chinese() ? L"\u786e\u8ba4\u53d6\u6d88\u5b89\u88c5\u5417\uff1f" : L"Confirm to cancel installation?");
    Screenshot(question, L"upgrade_page_later_question");
    EXPECT_TRUE(UiDriver::Click(question, IDCANCEL));
    EXPECT_TRUE(UiDriver::WaitForClose(question, kTimeoutMs));
    // The box is gone, but the page's handler may still be working on the answer; its state is
    // read only after it has settled.
    UiDriver::Settle(page);
    EXPECT_TRUE(IsWindowVisible(page));
    EXPECT_TRUE(UiDriver::IsEnabled(page, IDC_UPGRADE_NOW));
}
