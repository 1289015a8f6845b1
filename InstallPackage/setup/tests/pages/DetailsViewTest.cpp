// The start page's details view, opened and driven by clicks: each start mode's view opened and closed
// again, the part boxes' interlocks, the install-type radios, the folders chosen through the folder
// browser (a chooser of the test's stands in for the shell's) and the free-space headings. Run with
// the full platform's configuration for every start mode, and with the storage-access and open-API
// packages' for their own rules.
#include <cwctype>
#include <memory>
#include <string>

#include "PagesTest.h"
#include "base/FileUtils.h"
#include "base/StringUtils.h"
#include "config/Codes.h"
#include "config/ConfigXmlHandler.h"
#include "config/InstallState.h"
#include "config/RegeditInfo.h"
#include "pages/PageText.h"
#include "pages/StartDetails.h"
#include "pages/StartDlg.h"
#include "res/pages/StartIds.h"
#include "res/ui/UiResourceIds.h"

namespace {

std::string Package()
{
    const char* package = std::getenv("PAGES_PACKAGE");
    return package ? package : "";
}

struct DetailsPage {
    std::unique_ptr<CStartDlg> page{new CStartDlg(nullptr)};
    std::future<INT_PTR> run;
    DWORD thread = 0;
    HWND hwnd = nullptr;

    explicit DetailsPage(int startMode)
    {
        CStartDlg* p = page.get();
        p->SetStartMode(startMode);
        run = RunModal([p] { return p->DoModal(); }, &thread);
        hwnd = WaitForPage(IDC_START_NEXT, nullptr, kWindowOpenTimeoutMs);
    }
    ~DetailsPage()
    {
        if (run.valid()) {
            PostThreadMessageW(thread, WM_QUIT, 0, 0);
            ResultOf(run);
        }
    }
    void ClickAndSettle(int id)
    {
        EXPECT_TRUE(UiDriver::Click(hwnd, id)) << id;
        UiDriver::Settle(hwnd);
    }
    Pages::DetailsChoices Choices() const { return page->ReadChoices(); }
    std::future<bool> Validate()
    {
        CStartDlg* p = page.get();
        return std::async(std::launch::async, [p] { return p->InstallProcess(); });
    }
};

CString Brand()
{
    return Base::StringToWString(SetUp::CConfigXmlHandler::GetInstance()->GetBrandName());
}

bool English()
{
    return SetUp::CConfigXmlHandler::GetInstance()->GetLanguageType(true) == 0;
}

// The folder heading shows what it says of the free space on the drive of the folder. The page measured
// the drive a moment before the test does, and other programs write to the same disk meanwhile: a
// heading one whole GB off is the same measurement across a GB's boundary (seen: 62GB shown, 63GB now).
::testing::AssertionResult ShowsHeading(const char* key, const CString& folder, const std::wstring& shown)
{
    const int freeMB = CStartDlg::GetDriveFreeSpaceMB(folder);
    for (int off : {0, -1024, 1024})
        if (freeMB + off >= 0 &&
            shown == Pages::FreeSpaceHeading(Pages::Text(key), Pages::Text("FreeSpace"), freeMB + off))
            return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << "shown: \"" << shown << "\", expected "
                                         << std::wstring(Pages::FreeSpaceHeading(Pages::Text(key),
                                                                                 Pages::Text("FreeSpace"), freeMB));
}

// The folder the test's chooser answers with; cancelled while empty.
struct TestChooser {
    std::shared_ptr<CString> answer = std::make_shared<CString>();
    std::shared_ptr<int> asked = std::make_shared<int>(0);
    TestChooser()
    {
        auto answer_ = answer;
        auto asked_ = asked;
        CStartDlg::SetFolderChooser([answer_, asked_](HWND owner, const CString&, CString& folder) {
            ++*asked_;
            EXPECT_TRUE(IsWindow(owner)) << "the browser belongs to the page";
            if (answer_->empty())
                return false;
            folder = *answer_;
            return true;
        });
    }
    ~TestChooser() { CStartDlg::SetFolderChooser(nullptr); }
};

// An uninstall entry of a product in the machine-wide keys, removed again at the end.
struct RegisteredProduct {
    std::string path;
    RegisteredProduct(int productType, const std::string& location, const std::string& installMode)
    {
        SetUp::CRegeditInfo registry;
        path = registry.GetUninstallKeyPath(productType, HKEY_LOCAL_MACHINE);
        HKEY key = nullptr;
        const REGSAM view = path.find("Wow6432Node") == std::string::npos ? KEY_WOW64_32KEY : 0;
        EXPECT_EQ(ERROR_SUCCESS, RegCreateKeyExA(HKEY_LOCAL_MACHINE, path.c_str(), 0, nullptr, 0,
                                                 KEY_SET_VALUE | view, nullptr, &key, nullptr));
        for (const auto& value : {std::make_pair("InstallLocation", location), std::make_pair("InstallMode", installMode)})
            RegSetValueExA(key, value.first, 0, REG_SZ, reinterpret_cast<const BYTE*>(value.second.c_str()),
                           static_cast<DWORD>(value.second.size() + 1));
        RegCloseKey(key);
    }
    ~RegisteredProduct() { RegDeleteKeyA(HKEY_LOCAL_MACHINE, path.c_str()); }
};

} // namespace

class StartDetails : public ::testing::Test {
protected:
    void SetUp() override { ResetLastPageRect(); }
};

// Each start mode's view, opened with the details toggle and closed with the details link: what the
// mode shows is shown only while open and in its place, Next and (modes 0 and 9) the close button
// give way while it is open, and the compact view comes back whole.
TEST_F(StartDetails, EveryStartModeOpensAndClosesItsView)
{
    if (Package() != "full")
        GTEST_SKIP() << "every start mode, with the full platform's configuration";
    const int productType = SetUp::CConfigXmlHandler::GetInstance()->GetProductType();
    for (int mode = 0; mode <= 9; ++mode) {
        SCOPED_TRACE("start mode " + std::to_string(mode));
        DetailsPage open(mode);
        ASSERT_TRUE(open.hwnd);
        const HWND page = open.hwnd;
        const Pages::DetailsLayout layout = Pages::DetailsLayoutOf(mode, productType, false);
        open.ClickAndSettle(IDC_START_DETAILS_TOGGLE);
        if (!layout.exists) {
            EXPECT_FALSE(open.page->IsDetailsShown());
            EXPECT_TRUE(UiDriver::IsVisible(page, IDC_START_NEXT));
            EXPECT_FALSE(UiDriver::IsVisible(page, IDC_START_DETAILS_BG));
            continue;
        }
        EXPECT_TRUE(open.page->IsDetailsShown());
        EXPECT_FALSE(UiDriver::IsVisible(page, IDC_START_NEXT));
        EXPECT_TRUE(UiDriver::IsVisible(page, IDC_START_DETAILS_BG));
        const Pages::ControlRect& panel = layout.background;
        EXPECT_TRUE(HasRect(page, IDC_START_DETAILS_BG, panel.x, panel.y, panel.w, panel.h));
        EXPECT_EQ(!layout.closeButtonHiddenWhileOpen, UiDriver::IsVisible(page, IDC_START_CLOSE));
        for (int id : layout.shown)
            EXPECT_TRUE(UiDriver::IsVisible(page, id)) << id;
        for (int id : layout.alwaysHidden)
            EXPECT_FALSE(UiDriver::IsVisible(page, id)) << id;
        for (const Pages::ControlRect& r : layout.rects)
            EXPECT_TRUE(HasRect(page, r.id, r.x, r.y, r.w, r.h));
        // The folder headings name the free space of their drives; the folder can be chosen.
        if (UiDriver::IsVisible(page, IDC_START_PROGRAM_HEADING)) {
            EXPECT_TRUE(UiDriver::IsEnabled(page, IDC_START_PROGRAM_BROWSE));
            EXPECT_TRUE(ShowsHeading("SelectProgramInstalllXMqxnPE", open.page->GetProgramFolder(),
                                     UiDriver::Text(page, IDC_START_PROGRAM_HEADING)));
        }
        if (mode == SetUp::kStartModeVarnet) {
            EXPECT_TRUE(open.Choices().normal.checked);
            EXPECT_FALSE(UiDriver::IsEnabled(page, IDC_START_NORMAL)) << "the one install type is fixed";
            EXPECT_TRUE(open.Choices().server.checked);
            EXPECT_FALSE(open.Choices().client.checked);
        }
        Screenshot(page, (L"details_mode_" + std::to_wstring(mode)).c_str());

        ClickText(page, IDC_START_DETAILS_LINK);
        UiDriver::Settle(page);
        EXPECT_FALSE(open.page->IsDetailsShown());
        EXPECT_TRUE(UiDriver::IsVisible(page, IDC_START_NEXT));
        EXPECT_TRUE(UiDriver::IsVisible(page, IDC_START_CLOSE));
        EXPECT_FALSE(UiDriver::IsVisible(page, IDC_START_DETAILS_BG));
        for (int id : layout.shown)
            EXPECT_FALSE(UiDriver::IsVisible(page, id)) << id;
        if (mode == SetUp::kStartModeFull)
            Screenshot(page, L"details_mode_0_closed_again");
    }
}

// The full platform's parts by clicks: the interlocks, and the choices kept when the view closes.
TEST_F(StartDetails, PartBoxesInterlockByClicks)
{
    if (Package() != "full")
        GTEST_SKIP() << "the full platform's parts";
    DetailsPage open(SetUp::kStartModeFull);
    ASSERT_TRUE(open.hwnd);
    const HWND page = open.hwnd;
    open.ClickAndSettle(IDC_START_DETAILS_TOGGLE);
    ASSERT_TRUE(open.page->IsDetailsShown());
    EXPECT_FALSE(UiDriver::IsEnabled(page, IDC_START_STREAM));
    EXPECT_FALSE(UiDriver::IsEnabled(page, IDC_START_DATABASE));

    // The server part cleared while the client stays: streaming offered, the database not, and no hot
    // spare without the server.
    open.ClickAndSettle(IDC_START_SERVER);
    EXPECT_FALSE(open.Choices().server.checked);
    EXPECT_TRUE(UiDriver::IsEnabled(page, IDC_START_STREAM));
    EXPECT_FALSE(UiDriver::IsEnabled(page, IDC_START_DATABASE));
    EXPECT_FALSE(UiDriver::IsEnabled(page, IDC_START_MIRROR));
    EXPECT_FALSE(UiDriver::IsEnabled(page, IDC_START_SHARED));
    EXPECT_FALSE(UiDriver::IsEnabled(page, IDC_START_DATA_BROWSE));
    EXPECT_FALSE(UiDriver::IsEnabled(page, IDC_START_LANGUAGE));

    // The client cleared too: the database can be chosen; chosen, it takes the client away.
    open.ClickAndSettle(IDC_START_CLIENT);
    EXPECT_TRUE(UiDriver::IsEnabled(page, IDC_START_DATABASE));
    open.ClickAndSettle(IDC_START_DATABASE);
    Pages::DetailsChoices choices = open.Choices();
    EXPECT_TRUE(choices.database.checked);
    EXPECT_FALSE(choices.client.checked);
    EXPECT_FALSE(UiDriver::IsEnabled(page, IDC_START_CLIENT));
    EXPECT_FALSE(UiDriver::IsEnabled(page, IDC_START_SERVER));
    EXPECT_FALSE(UiDriver::IsEnabled(page, IDC_START_STREAM));
    EXPECT_TRUE(UiDriver::IsEnabled(page, IDC_START_MIRROR));
    EXPECT_FALSE(UiDriver::IsEnabled(page, IDC_START_SHARED));
    EXPECT_TRUE(UiDriver::IsEnabled(page, IDC_START_DATA_BROWSE));
    Screenshot(page, L"details_database_only");

    // The database cleared, the streaming part chosen: the server cannot be added to it.
    open.ClickAndSettle(IDC_START_DATABASE);
    open.ClickAndSettle(IDC_START_STREAM);
    choices = open.Choices();
    EXPECT_TRUE(choices.stream.checked);
    EXPECT_FALSE(UiDriver::IsEnabled(page, IDC_START_SERVER));
    EXPECT_FALSE(UiDriver::IsEnabled(page, IDC_START_DATABASE));
    Screenshot(page, L"details_streaming_only");

    // Closed, the view keeps what was chosen.
    ClickText(page, IDC_START_DETAILS_LINK);
    UiDriver::Settle(page);
    choices = open.Choices();
    EXPECT_TRUE(choices.stream.checked);
    EXPECT_FALSE(choices.server.checked || choices.client.checked || choices.database.checked);
}

// The install-type radios: one checked at a time, and the database folder follows the type.
TEST_F(StartDetails, InstallTypeRadiosRewriteTheDatabaseFolder)
{
    if (Package() != "full")
        GTEST_SKIP() << "the full platform's install types";
    DetailsPage open(SetUp::kStartModeFull);
    ASSERT_TRUE(open.hwnd);
    const HWND page = open.hwnd;
    open.ClickAndSettle(IDC_START_DETAILS_TOGGLE);
    const CString root = open.page->GetDataFolder().substr(0, open.page->GetDataFolder().find(L"\\" + Brand()));
    open.ClickAndSettle(IDC_START_SHARED);
    Pages::DetailsChoices choices = open.Choices();
    EXPECT_TRUE(choices.shared.checked);
    EXPECT_FALSE(choices.normal.checked || choices.mirror.checked);
    EXPECT_EQ(root + L"\\" + Brand() + L"\\VRX Servers", UiDriver::Text(page, IDC_START_DATA_EDIT));
    EXPECT_TRUE(ShowsHeading("QEND-ControlClient.1185e897244548428de43993a38d9fef.msg", root,
                             UiDriver::Text(page, IDC_START_DATA_HEADING)));
    if (English()) {
        EXPECT_EQ(0u, UiDriver::Text(page, IDC_START_DATA_HEADING)
                          .find(L"Select the shared disk path (3GB space required): Total Free Space"));
    }
    Screenshot(page, L"details_shared_storage");
    // Clicked again, the chosen radio stays chosen: one type is always chosen.
    open.ClickAndSettle(IDC_START_SHARED);
    EXPECT_TRUE(open.Choices().shared.checked);

    open.ClickAndSettle(IDC_START_MIRROR);
    choices = open.Choices();
    EXPECT_TRUE(choices.mirror.checked);
    EXPECT_FALSE(choices.normal.checked || choices.shared.checked);
    EXPECT_EQ(root + L"\\" + Brand() + L"\\VRX Servers\\PGData", UiDriver::Text(page, IDC_START_DATA_EDIT));
    EXPECT_TRUE(ShowsHeading("SelectTheDatabaseInsWrBLsOw", root, UiDriver::Text(page, IDC_START_DATA_HEADING)));
}

// The folder browser's answer becomes the folders: a drive root gets the brand, the product's own
// folder does not get it twice, a folder the path rule refuses is told and changes nothing, a cancel
// changes nothing; Install Now then hands the chosen folders over.
TEST_F(StartDetails, ChosenFoldersBecomeTheInstallationsFolders)
{
    if (Package() != "full")
        GTEST_SKIP() << "the full platform's folders";
    const std::string base = "C:\\setup pages details";
    Base::CFileUtils::delFolder(CString(Base::StringToWString(base)), false);
    TestChooser chooser;
    DetailsPage open(SetUp::kStartModeFull);
    ASSERT_TRUE(open.hwnd);
    const HWND page = open.hwnd;
    open.ClickAndSettle(IDC_START_DETAILS_TOGGLE);
    const CString brand = Brand();

    *chooser.answer = L"D:\\";
    open.ClickAndSettle(IDC_START_PROGRAM_BROWSE);
    EXPECT_EQ(1, *chooser.asked);
    EXPECT_EQ(L"D:\\" + brand, UiDriver::Text(page, IDC_START_PROGRAM_EDIT));
    EXPECT_TRUE(ShowsHeading("SelectProgramInstalllXMqxnPE", L"D:\\", UiDriver::Text(page, IDC_START_PROGRAM_HEADING)));
    Screenshot(page, L"details_program_folder_D");

    // A folder under a name the path rule refuses: told, and the edit keeps the drive root's folder.
    *chooser.answer = L"C:\\Jos\u00e9";
    EXPECT_TRUE(UiDriver::Click(page, IDC_START_PROGRAM_BROWSE));
    HWND box = WaitForPage(IDC_BOX_CLOSE, page);
    ASSERT_TRUE(box) << "the refusal of the folder";
    if (English()) {
        EXPECT_EQ(L"Invalid installation path. Please input a valid path.", UiDriver::Text(box, -1));
    }
    Screenshot(box, L"details_folder_refused");
    ASSERT_TRUE(UiDriver::Click(box, IDCANCEL));
    ASSERT_TRUE(UiDriver::WaitForClose(box, kTimeoutMs));
    UiDriver::Settle(page);
    EXPECT_EQ(L"D:\\" + brand, UiDriver::Text(page, IDC_START_PROGRAM_EDIT));

    // A cancelled browser changes nothing.
    chooser.answer->clear();
    open.ClickAndSettle(IDC_START_DATA_BROWSE);
    const CString defaultData = UiDriver::Text(page, IDC_START_DATA_EDIT);
    EXPECT_EQ(open.page->GetDataFolder(), defaultData);

    // The product's own folders chosen, in another case and with a trailing backslash.
    *chooser.answer = Base::StringToWString(base) + L"\\Programs\\" + brand + L"\\";
    for (wchar_t& c : *chooser.answer)
        c = static_cast<wchar_t>(towupper(c));
    open.ClickAndSettle(IDC_START_PROGRAM_BROWSE);
    const CString upperBase = chooser.answer->substr(0, chooser.answer->size() - brand.size() - 2);
    EXPECT_EQ(upperBase + L"\\" + brand, UiDriver::Text(page, IDC_START_PROGRAM_EDIT));
    *chooser.answer = Base::StringToWString(base) + L"\\Data\\" + brand;
    open.ClickAndSettle(IDC_START_DATA_BROWSE);
    const CString data = Base::StringToWString(base) + L"\\Data\\" + brand + L"\\VRX Servers\\PGData";
    EXPECT_EQ(data, UiDriver::Text(page, IDC_START_DATA_EDIT));
    EXPECT_EQ(data, open.page->GetDataFolder());
    EXPECT_TRUE(ShowsHeading("SelectTheDatabaseInsWrBLsOw", data, UiDriver::Text(page, IDC_START_DATA_HEADING)));
    Screenshot(page, L"details_folders_chosen");

    SetUp::CInstallState* state = SetUp::CInstallState::GetInstance();
    auto validated = open.Validate();
    UiDriver::WaitUntil([&] { return validated.wait_for(std::chrono::seconds(0)) == std::future_status::ready; },
                        kTimeoutMs);
    ASSERT_EQ(std::future_status::ready, validated.wait_for(std::chrono::seconds(0))) << "a box stopped Install Now";
    ASSERT_TRUE(validated.get());
    EXPECT_EQ(upperBase + L"\\" + brand, state->GetInstallPath());
    EXPECT_EQ(Base::WStringToString(data), state->GetDBDataPath());
    Base::CFileUtils::delFolder(CString(Base::StringToWString(base)), false);
}

// The storage-access package: shared storage shows the shared disk's folder, the normal type hides it;
// beside an installed platform the program folder is the platform's and the install type its own.
TEST_F(StartDetails, StorageAccessSharedDiskAndHostFolder)
{
    if (Package() != "sac")
        GTEST_SKIP() << "the storage-access package's rules";
    {
        DetailsPage open(SetUp::kStartModeStorage);
        ASSERT_TRUE(open.hwnd);
        const HWND page = open.hwnd;
        open.ClickAndSettle(IDC_START_DETAILS_TOGGLE);
        EXPECT_FALSE(UiDriver::IsVisible(page, IDC_START_DATA_EDIT));
        EXPECT_TRUE(UiDriver::IsEnabled(page, IDC_START_PROGRAM_BROWSE)) << "nothing installed: the folder is free";
        Screenshot(page, L"details_mode_5");
        open.ClickAndSettle(IDC_START_SHARED);
        for (int id : {IDC_START_DATA_HEADING, IDC_START_DATA_EDIT, IDC_START_DATA_BROWSE})
            EXPECT_TRUE(UiDriver::IsVisible(page, id)) << id;
        EXPECT_TRUE(UiDriver::IsEnabled(page, IDC_START_DATA_BROWSE));
        const CString root = open.page->GetDataFolder();
        EXPECT_EQ(root + L"\\" + Brand() + L"\\VRX Servers\\StorageAccessComponent",
                  UiDriver::Text(page, IDC_START_DATA_EDIT));
        EXPECT_TRUE(ShowsHeading("QEND-ControlClient.1185e897244548428de43993a38d9fef.msg", root,
                                 UiDriver::Text(page, IDC_START_DATA_HEADING)));
        Screenshot(page, L"details_mode_5_shared_disk");
        open.ClickAndSettle(IDC_START_NORMAL);
        for (int id : {IDC_START_DATA_HEADING, IDC_START_DATA_EDIT, IDC_START_DATA_BROWSE})
            EXPECT_FALSE(UiDriver::IsVisible(page, id)) << id;
        // Closed and opened again with shared storage not chosen: the shared disk stays hidden.
        ClickText(page, IDC_START_DETAILS_LINK);
        UiDriver::Settle(page);
        open.ClickAndSettle(IDC_START_DETAILS_TOGGLE);
        EXPECT_FALSE(UiDriver::IsVisible(page, IDC_START_DATA_EDIT));
    }
    // The platform installed here as a mirror hot spare: the storage access goes into its folder and
    // takes its install type. The folder lies on another drive than the default one (a drive this
    // machine lacks: 0GB free), so the heading shows whose free space it measured.
    const CString host = L"Q:\\Platform Here";
    ASSERT_NE(CStartDlg::GetDriveFreeSpaceMB(host) / 1024, CStartDlg::GetDriveFreeSpaceMB(L"C:\\") / 1024);
    RegisteredProduct platform(SetUp::kProductFull, Base::WStringToString(host), "2");
    DetailsPage open(SetUp::kStartModeStorage);
    ASSERT_TRUE(open.hwnd);
    const HWND page = open.hwnd;
    open.ClickAndSettle(IDC_START_DETAILS_TOGGLE);
    EXPECT_EQ(host, UiDriver::Text(page, IDC_START_PROGRAM_EDIT));
    EXPECT_TRUE(ShowsHeading("SelectProgramInstalllXMqxnPE", host, UiDriver::Text(page, IDC_START_PROGRAM_HEADING)));
    EXPECT_FALSE(UiDriver::IsEnabled(page, IDC_START_PROGRAM_BROWSE));
    const Pages::DetailsChoices choices = open.Choices();
    EXPECT_TRUE(choices.mirror.checked);
    EXPECT_FALSE(choices.normal.enabled || choices.shared.enabled);
    Screenshot(page, L"details_mode_5_beside_platform");
}

// The open-API package: its default placement offers no shared storage; beside a platform with the
// SYS service it offers only the install type, fixed to the platform's.
TEST_F(StartDetails, OpenApiPlacements)
{
    if (Package() != "openapi")
        GTEST_SKIP() << "the open-API package's placements";
    SetUp::CInstallState* state = SetUp::CInstallState::GetInstance();
    {
        state->SetOpenAPIMode(SetUp::kStartModeOpenApi);
        DetailsPage open(SetUp::kStartModeFull); // the page takes the placement as its start mode
        ASSERT_TRUE(open.hwnd);
        const HWND page = open.hwnd;
        open.ClickAndSettle(IDC_START_DETAILS_TOGGLE);
        EXPECT_EQ(SetUp::kStartModeOpenApi, open.page->GetStartMode());
        EXPECT_TRUE(HasRect(page, IDC_START_DETAILS_BG, 0, 120, 720, 294));
        EXPECT_FALSE(UiDriver::IsVisible(page, IDC_START_SHARED));
        EXPECT_TRUE(UiDriver::IsVisible(page, IDC_START_MIRROR));
        EXPECT_TRUE(HasRect(page, IDC_START_PROGRAM_EDIT, 52, 310, 535, 32));
        Screenshot(page, L"details_mode_1");
    }
    RegisteredProduct platform(SetUp::kProductFull, "C:\\Platform Here", "1");
    state->SetOpenAPIMode(SetUp::kStartModeOpenApiBesideSys);
    DetailsPage open(SetUp::kStartModeFull);
    ASSERT_TRUE(open.hwnd);
    const HWND page = open.hwnd;
    open.ClickAndSettle(IDC_START_DETAILS_TOGGLE);
    EXPECT_TRUE(HasRect(page, IDC_START_DETAILS_BG, 0, 290, 720, 121));
    const Pages::DetailsChoices choices = open.Choices();
    EXPECT_TRUE(choices.shared.checked);
    EXPECT_FALSE(choices.normal.enabled || choices.mirror.enabled);
    EXPECT_FALSE(UiDriver::IsVisible(page, IDC_START_PROGRAM_EDIT));
    Screenshot(page, L"details_mode_4");
    state->SetOpenAPIMode(SetUp::kStartModeOpenApi);
}
