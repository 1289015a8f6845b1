// What "Install Now" validates and stores for the full platform: the parts, the folders, the
// questions about folders that already hold files, and the refusals. The checks run on a thread of
// their own, as they would inside the Next handler, while the test answers their boxes.
#include <fstream>
#include <memory>

#include "PagesTest.h"
#include "pages/StartDlg.h"
#include "base/FileUtils.h"
#include "config/InstallState.h"
#include "config/ModeMgr.h"
#include "res/pages/StartIds.h"
#include "res/ui/UiResourceIds.h"

namespace {

constexpr int kBoxActionButton = IDCANCEL; // the one button of a message box
constexpr int kBoxClose = IDC_BOX_CLOSE;   // the X of a message box

struct OpenPage {
    std::unique_ptr<CStartDlg> page{new CStartDlg(nullptr)};
    std::future<INT_PTR> run;
    DWORD thread = 0;
    HWND hwnd = nullptr;
    OpenPage()
    {
        CStartDlg* p = page.get();
        run = RunModal([p] { return p->DoModal(); }, &thread);
        hwnd = WaitForPage(IDC_START_NEXT, nullptr, kWindowOpenTimeoutMs);
    }
    ~OpenPage()
    {
        // Also a page that opened after the wait gave up on it.
        if (run.valid()) {
            PostThreadMessageW(thread, WM_QUIT, 0, 0);
            ResultOf(run);
        }
    }
    std::future<bool> Validate()
    {
        CStartDlg* p = page.get();
        return std::async(std::launch::async, [p] { return p->InstallProcess(); });
    }
};

template <typename T> bool Ended(std::future<T>& f)
{
    UiDriver::WaitUntil([&] { return f.wait_for(std::chrono::seconds(0)) == std::future_status::ready; }, kTimeoutMs);
    return f.wait_for(std::chrono::seconds(0)) == std::future_status::ready;
}

// The box the checks opened (a dialog of this process other than the page), with its message.
HWND WaitForBox(HWND page, std::wstring* message)
{
    HWND box = WaitForPage(kBoxClose, page);
    if (box && message)
        *message = UiDriver::Text(box, -1);
    return box;
}

const std::string kProgramFolder = "C:\\Program Files (x86)\\Vantrel";

} // namespace

class StartPageChoices : public ::testing::Test {
protected:
    void SetUp() override
    {
        if (!IsFullPackage())
            GTEST_SKIP() << "the full platform's choices";
        ResetLastPageRect();
        Base::CFileUtils::delFolder(CString(L"C:\\Program Files (x86)\\Vantrel"), false);
    }
    void TearDown() override { Base::CFileUtils::delFolder(CString(L"C:\\Program Files (x86)\\Vantrel"), false); }
};

TEST_F(StartPageChoices, DefaultChoicesAreStored)
{
    OpenPage open;
    ASSERT_TRUE(open.hwnd);
    SetUp::CInstallState* state = SetUp::CInstallState::GetInstance();
    const size_t before = state->GetParts().size();
    auto validated = open.Validate();
    ASSERT_TRUE(Ended(validated));
    ASSERT_TRUE(validated.get());
    EXPECT_EQ(CString(L"C:\\Program Files (x86)\\Vantrel"), state->GetInstallPath());
    const std::vector<int> parts = state->GetParts();
    ASSERT_EQ(before + 2, parts.size());
    EXPECT_EQ(0, parts[before]);
    EXPECT_EQ(4, parts[before + 1]);
    EXPECT_EQ("C:\\Program Files (x86)\\Vantrel\\VRX Servers\\PGData", state->GetDBDataPath());
    EXPECT_TRUE(SetUp::CModeMgr::GetInstance()->IsNormalInstallType());
    const bool chinese = SetUp::CConfigXmlHandler::GetInstance()->GetLanguageType(true) == 1;
    EXPECT_EQ(chinese ? 1 : 0, SetUp::CModeMgr::GetInstance()->GetDatabaseCollation().first);
}

TEST_F(StartPageChoices, NoPartChosenIsRefused)
{
    OpenPage open;
    ASSERT_TRUE(open.hwnd);
    // Clear the server and client boxes of the (closed) details view.
    for (int id : {IDC_START_SERVER, IDC_START_CLIENT})
        ASSERT_TRUE(UiDriver::Click(open.hwnd, id));
    UiDriver::Settle(open.hwnd);
    auto validated = open.Validate();
    std::wstring message;
    HWND box = WaitForBox(open.hwnd, &message);
    ASSERT_TRUE(box);
    if (SetUp::CConfigXmlHandler::GetInstance()->GetLanguageType(true) == 0) {
        EXPECT_EQ(L"No software features are selected. Select at least one of them.", message);
    }
    Screenshot(box, L"start_no_part_refused");
    ASSERT_TRUE(UiDriver::Click(box, kBoxActionButton));
    ASSERT_TRUE(Ended(validated));
    EXPECT_FALSE(validated.get());
    EXPECT_TRUE(IsWindowVisible(open.hwnd)) << "the page stays for another try";
}

TEST_F(StartPageChoices, ProductFolderHoldingFilesIsAskedAbout)
{
    Base::CFileUtils::CreateMultiDir(kProgramFolder);
    std::ofstream(kProgramFolder + "\\left-over.txt") << "x";
    struct Case {
        int answer;
        bool result;
    } cases[] = {
        {IDCANCEL, true},   // keep the folder and go on
        {kBoxClose, false}, // the box's X stops Next without a message
    };
    for (const Case& c : cases) {
        OpenPage open;
        ASSERT_TRUE(open.hwnd);
        auto validated = open.Validate();
        std::wstring message;
        HWND box = WaitForBox(open.hwnd, &message);
        ASSERT_TRUE(box);
        if (SetUp::CConfigXmlHandler::GetInstance()->GetLanguageType(true) == 0) {
            EXPECT_EQ(L"The installation directory already exists. Clear the contents in it first?", message);
        }
        ASSERT_TRUE(UiDriver::Click(box, c.answer));
        ASSERT_TRUE(Ended(validated));
        EXPECT_EQ(c.result, validated.get()) << c.answer;
        EXPECT_TRUE(Base::CFileUtils::IsFileExist(kProgramFolder + "\\left-over.txt"));
    }
}

TEST_F(StartPageChoices, PerUserInstallOutsideTheProfileIsRefused)
{
    // The program folder lies outside the profile; without any profile folder nothing lies inside.
    const wchar_t* profiles[] = {L"C:\\users\\someone", nullptr};
    wchar_t saved[1024] = {};
    GetEnvironmentVariableW(L"USERPROFILE", saved, 1024);
    SetUp::CInstallScope::GetInstance()->SetAllUsers(false);
    for (const wchar_t* profile : profiles) {
        SetEnvironmentVariableW(L"USERPROFILE", profile);
        OpenPage open;
        ASSERT_TRUE(open.hwnd);
        auto validated = open.Validate();
        std::wstring message;
        HWND box = WaitForBox(open.hwnd, &message);
        ASSERT_TRUE(box) << (profile ? "outside the profile" : "no profile");
        if (SetUp::CConfigXmlHandler::GetInstance()->GetLanguageType(true) == 0) {
            EXPECT_EQ(0u, message.find(L"You are not administrator")) << message;
        }
        ASSERT_TRUE(UiDriver::Click(box, kBoxActionButton));
        ASSERT_TRUE(Ended(validated));
        EXPECT_FALSE(validated.get());
    }
    SetEnvironmentVariableW(L"USERPROFILE", saved);
    SetUp::CInstallScope::GetInstance()->SetAllUsers(true);
}
