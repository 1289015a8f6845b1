// The checks before an installation and the roads of the ADS, open-API, storage-access and Calderin
// packages: each conflict with the product or service that causes it registered on the machine, told in
// a box through the pages and only logged without a user; the configuration-warning page; each package
// installed through the wizard, and the first three with "s".
#include "E2eSupport.h"

#include <cstdlib>
#include <string>
#include <vector>

#include "ConfigurationIds.h"
#include "RestartIds.h"
#include "engine/ProcessMgr.h"

using namespace e2e;

namespace {

// What a case registers on the machine before the run.
enum class Installed {
    kOtherLine,         // the product of the other product line
    kFull,              // the full platform
    kAds,               // the ADS product
    kOpenApi,           // the open-API product
    kSac,               // the storage-access product
    kOrlo,              // a product of brand type 2's line
    kPlatformLine,      // a product of brand type 1's line
    kDbServiceManager,  // the full platform with the database service manager
    kStreamService,     // a stream-media service without "SYS"
    kUpgradeListInside, // the product of the full package's upgrade list, inside its versions
    kUpgradeListOutside, // the same, older than its lowest version
    // The service of the other package (the open-API stack beside the storage access, the storage
    // access beside the open-API stack) older than the package's compatible rule for it allows.
    kOtherServiceOlderThanItsRule,
    // The "SYS" service with the platform's servers older than the package's compatible rule for them.
    kManagementServerOlderThanItsRule,
    kExclusiveProduct, // the first product of the package's exclusive list
    // This package's product of an earlier release (the run is an upgrade) beside the other package's
    // service older than the compatible rule for it allows.
    kOlderReleaseBesideOtherServiceOlderThanItsRule
};

const char kOtherLineGuid[] = "{47E18D35-3B57-497E-B6FB-F7DC682DCCE9}";
const char kUpgradeListGuid[] = "{E123EFEF-CB5C-41CB-99F0-2E7E894396FF}";
const char kStreamServiceName[] = "Vantrel STREAM";
const char kManagementServiceName[] = "SYS";
// What the uninstall key of a product of the exclusive list shows; the messages name it.
const char kExclusiveProductName[] = "Tessane Recording Server";
// Below the lowest version (2.4.0) of the test packages' compatible rules.
const char kOlderThanTheRules[] = "2.3.0";
// An earlier release of the test packages (2.4.1): a run over it is an upgrade.
const char kEarlierRelease[] = "2.4.0";

struct ConflictCase {
    const char* name;
    int productType;       // the package the case is for
    Installed installed;
    std::wstring message;  // the box's text; empty: no box (the attended run goes on to its start page)
    std::string logLine;   // what the run without a user logs
    // The run is an upgrade of an earlier release: only through the pages (the silent upgrade runs no check).
    bool upgrade = false;
};

const std::vector<ConflictCase>& Conflicts()
{
    static const std::vector<ConflictCase> cases = {
        // The ADS package.
        {"ads_beside_openapi", SetUp::kProductAds, Installed::kOpenApi,
         L"Vantrel Professional ADS product and Vantrel Professional OpenAPI product cannot be installed on the same "
         L"PC (server).",
         "OpenAPI installed"},
        {"ads_beside_sac", SetUp::kProductAds, Installed::kSac,
         L"Vantrel Professional ADS product and Vantrel Professional SAC product cannot be installed on the same PC "
         L"(server).",
         "SAC installed"},
        {"ads_beside_full", SetUp::kProductAds, Installed::kFull,
         L"Vantrel Professional ADS product and Vantrel Professional product cannot be installed on the same PC "
         L"(server).",
         "FULL installed"},
        {"ads_beside_orlo", SetUp::kProductAds, Installed::kOrlo,
         L"Vantrel Professional product and Orlo Center Professional product cannot be installed on the same PC "
         L"(server).",
         "OrloCenterInstalled"},
        {"ads_beside_platform_line", SetUp::kProductAds, Installed::kPlatformLine,
         L"Vantrel Professional product and VMS Platform product cannot be installed on the same PC (server).",
         "VMSPlatformInstalled"},
        // The storage-access package.
        {"sac_beside_ads", SetUp::kProductSac, Installed::kAds,
         L"Vantrel Professional ADS product and Vantrel Professional SAC product cannot be installed on the same PC "
         L"(server).",
         "ADS installed"},
        {"sac_beside_db_service_manager", SetUp::kProductSac, Installed::kDbServiceManager,
         L"The Vantrel Professional SAC Service and Database Service Manager cannot be installed in the same server.",
         "Database server manager installed"},
        {"sac_beside_orlo", SetUp::kProductSac, Installed::kOrlo,
         L"Vantrel Professional product and Orlo Center Professional product cannot be installed on the same PC "
         L"(server).",
         "OrloCenterInstalled"},
        {"sac_beside_openapi_of_another_version", SetUp::kProductSac, Installed::kOtherServiceOlderThanItsRule,
         L"The version of\u00a0Vantrel Professional OpenAPI\u00a0installed\u00a0\u00a0on your computer is not "
         L"consistent with the version of\u00a0Vantrel Professional SAC. Upgrade or uninstall\u00a0Vantrel "
         L"Professional OpenAPI\u00a0first. ",
         "Different other service version installed.[installed service: Vantrel Professional OpenAPI] [version: "
         "2.3.0]"},
        {"sac_beside_exclusive_product", SetUp::kProductSac, Installed::kExclusiveProduct,
         L"It cannot be installed on the same server with Tessane Recording Server.",
         "Tessane Recording Server installed"},
        // An upgrade through the pages is held against the compatible rules too.
        {"sac_upgrade_beside_openapi_of_another_version", SetUp::kProductSac,
         Installed::kOlderReleaseBesideOtherServiceOlderThanItsRule,
         L"The version of\u00a0Vantrel Professional OpenAPI\u00a0installed\u00a0\u00a0on your computer is not "
         L"consistent with the version of\u00a0Vantrel Professional SAC. Upgrade or uninstall\u00a0Vantrel "
         L"Professional OpenAPI\u00a0first. ",
         "Different other service version installed.[installed service: Vantrel Professional OpenAPI] [version: "
         "2.3.0]",
         /*upgrade=*/true},
        // Only the run without a user meets the open-API package's condition too.
        {"sac_beside_stream_service", SetUp::kProductSac, Installed::kStreamService, L"", "SMS installed"},
        // The open-API package.
        {"openapi_beside_ads", SetUp::kProductOpenApi, Installed::kAds,
         L"Vantrel Professional ADS product and Vantrel Professional OpenAPI product cannot be installed on the same "
         L"PC (server).",
         "ADS installed"},
        {"openapi_beside_stream_service", SetUp::kProductOpenApi, Installed::kStreamService,
         L"Vantrel Professional OpenAPI service cannot be installed on the same server with Streaming Service.",
         "SMS installed"},
        {"openapi_beside_platform_line", SetUp::kProductOpenApi, Installed::kPlatformLine,
         L"Vantrel Professional product and VMS Platform product cannot be installed on the same PC (server).",
         "VMSPlatformInstalled"},
        {"openapi_beside_sac_of_another_version", SetUp::kProductOpenApi, Installed::kOtherServiceOlderThanItsRule,
         L"The version of\u00a0Vantrel Professional SAC\u00a0installed\u00a0\u00a0on your computer is not "
         L"consistent with the version of\u00a0Vantrel Professional OpenAPI. Upgrade or uninstall\u00a0Vantrel "
         L"Professional SAC\u00a0first. ",
         "Different other service version installed.[installed service: Vantrel Professional SAC] [version: 2.3.0]"},
        // Beside the management service the platform's servers are held against the rules, not the
        // storage access.
        {"openapi_beside_management_server_of_another_version", SetUp::kProductOpenApi,
         Installed::kManagementServerOlderThanItsRule,
         L"The version of\u00a0Video Surveillance Management Server\u00a0installed\u00a0\u00a0on your computer is "
         L"not consistent with the version of\u00a0Vantrel Professional OpenAPI. Upgrade or "
         L"uninstall\u00a0Video Surveillance Management Server\u00a0first. ",
         "Different other service version installed.[installed service: Video Surveillance Management Server] "
         "[version: 2.3.0]"},
        {"openapi_beside_exclusive_product", SetUp::kProductOpenApi, Installed::kExclusiveProduct,
         L"It cannot be installed on the same server with Tessane Recording Server.",
         "Tessane Recording Server installed"},
        // The full platform.
        {"full_beside_other_line", SetUp::kProductFull, Installed::kOtherLine,
         L"You cannot install current version and Kestrow Vadoror on the same PC (server). Uninstall the Kestrow "
         L"Vadoror and then install this version.",
         "Kestrow installed"},
        {"full_beside_ads", SetUp::kProductFull, Installed::kAds,
         L"Vantrel Professional ADS product and Vantrel Professional product cannot be installed on the same PC "
         L"(server).",
         "ADS installed"},
        {"full_beside_openapi", SetUp::kProductFull, Installed::kOpenApi,
         L"Please install Vantrel Professional first and then install Vantrel Professional OpenAPI.",
         "OpenAPI installed"},
        {"full_beside_sac", SetUp::kProductFull, Installed::kSac,
         L"Please install Vantrel Professional first and then install Vantrel Professional SAC.", "SAC installed"},
        // (The full package's exclusive product is brand type 2's platform: the check above names it first.)
        {"full_beside_orlo", SetUp::kProductFull, Installed::kOrlo,
         L"Vantrel Professional product and Orlo Center Professional product cannot be installed on the same PC "
         L"(server).",
         "OrloCenterInstalled"},
        // The take-over of a product of the upgrade list is the wizard's: only the silent run refuses.
        {"full_beside_upgrade_list_product", SetUp::kProductFull, Installed::kUpgradeListInside, L"",
         "Orlo Center Professional 2.0.0 ({E123EFEF-CB5C-41CB-99F0-2E7E894396FF}) is installed"},
        {"full_beside_upgrade_list_product_too_old", SetUp::kProductFull, Installed::kUpgradeListOutside,
         L"Orlo Center Professional is installed. Please uninstall it first and then run this installation program.",
         "Orlo Center Professional is installed. Please uninstall it first"},
    };
    return cases;
}

class PackageE2e : public SetupE2e {
protected:
    void SetUp() override
    {
        SetupE2e::SetUp();
        // The package's rules about other products (compatible versions, exclusive list), as its start
        // reads them; once, as the start does.
        static const bool rulesRead = (SetUp::CConfigXmlHandler::GetInstance()->InitMultiProductGUID(), true);
        (void)rulesRead;
        m_type = SetUp::CConfigXmlHandler::GetInstance()->GetProductType();
        // Each package's pictures under a name of their own.
        m_shot = std::string(m_type == SetUp::kProductAds        ? "ads_"
                             : m_type == SetUp::kProductOpenApi  ? "openapi_"
                             : m_type == SetUp::kProductSac      ? "sac_"
                             : m_type == SetUp::kProductCalderin ? "calderin_"
                                                                 : "full_") +
                 m_case;
        ForgetStandinInstallation();
    }
    void TearDown() override
    {
        for (const ConflictCase& c : Conflicts())
            Register(c.installed, false);
        SetupE2e::TearDown();
        ForgetStandinInstallation();
    }

    static std::string UninstallKey(const std::string& guid) { return kWowUninstall + guid; }
    static std::string GuidOf(int productType) { return SetUp::CRegeditInfo().GetProductGUID(productType); }

    static void RegisterKey(const std::string& guid, bool on, const std::string& name = "",
                            const std::string& version = "2.0.0")
    {
        if (!on) {
            if (!guid.empty()) // never the whole uninstall root
                DeleteRegTree(HKEY_LOCAL_MACHINE, UninstallKey(guid), KEY_WOW64_64KEY);
            return;
        }
        ASSERT_FALSE(guid.empty());
        ASSERT_TRUE(SetRegString(HKEY_LOCAL_MACHINE, UninstallKey(guid), KEY_WOW64_64KEY, "DisplayVersion", version));
        if (!name.empty()) {
            ASSERT_TRUE(SetRegString(HKEY_LOCAL_MACHINE, UninstallKey(guid), KEY_WOW64_64KEY, "DisplayName", name));
        }
    }

    // Registers (or removes) what the case has installed.
    static void Register(Installed installed, bool on)
    {
        switch (installed) {
        case Installed::kOtherLine: RegisterKey(kOtherLineGuid, on); break;
        case Installed::kFull: RegisterKey(GuidOf(SetUp::kProductFull), on); break;
        case Installed::kAds: RegisterKey(GuidOf(SetUp::kProductAds), on); break;
        case Installed::kOpenApi: RegisterKey(GuidOf(SetUp::kProductOpenApi), on); break;
        case Installed::kSac: RegisterKey(GuidOf(SetUp::kProductSac), on); break;
        case Installed::kOrlo: RegisterKey(GuidOf(SetUp::kProductOrloProMain), on); break;
        case Installed::kPlatformLine: RegisterKey(GuidOf(SetUp::kProductDeridadeProMain), on); break;
        case Installed::kDbServiceManager:
            RegisterKey(GuidOf(SetUp::kProductFull), on);
            if (on) {
                ASSERT_TRUE(SetRegString(HKEY_LOCAL_MACHINE, UninstallKey(GuidOf(SetUp::kProductFull)),
                                         KEY_WOW64_64KEY, "DataBaseServiceManager", "1"));
            }
            break;
        case Installed::kStreamService: RegisterService(kStreamServiceName, "C:\\Streaming\\media.exe", on); break;
        case Installed::kUpgradeListInside: RegisterKey(kUpgradeListGuid, on, "Orlo Center Professional"); break;
        case Installed::kUpgradeListOutside:
            RegisterKey(kUpgradeListGuid, on, "Orlo Center Professional", "0.9.0");
            break;
        case Installed::kOlderReleaseBesideOtherServiceOlderThanItsRule: {
            // Registered as an installation of the package registers itself (its entry names its GUID).
            const std::string own = GuidOf(SetUp::CConfigXmlHandler::GetInstance()->GetProductType());
            RegisterKey(own, on, "", kEarlierRelease);
            if (on) {
                ASSERT_TRUE(SetRegString(HKEY_LOCAL_MACHINE, UninstallKey(own), KEY_WOW64_64KEY, "ProductGuid", own));
            }
        }
            [[fallthrough]];
        case Installed::kOtherServiceOlderThanItsRule: {
            const int type = SetUp::CConfigXmlHandler::GetInstance()->GetProductType();
            const std::string guid =
                FirstRuleGuid(type == SetUp::kProductSac ? SetUp::kProductOpenApi : SetUp::kProductSac);
            RegisterKey(guid, on, "", kOlderThanTheRules);
            break;
        }
        case Installed::kManagementServerOlderThanItsRule: {
            const std::string guid = FirstRuleGuid(SetUp::kProductFull);
            RegisterKey(guid, on, "", kOlderThanTheRules);
            RegisterService(kManagementServiceName, "C:\\Servers\\SYS\\sys.exe", on);
            break;
        }
        case Installed::kExclusiveProduct: {
            const std::vector<std::string> exclusive = SetUp::CConfigXmlHandler::GetInstance()->GetExclusiveList();
            RegisterKey(exclusive.empty() ? "" : exclusive.front(), on, kExclusiveProductName);
            break;
        }
        }
    }

    // The product of the package's first compatible rule for the other package type (empty: none).
    static std::string FirstRuleGuid(int packageType)
    {
        const auto rules = SetUp::CConfigXmlHandler::GetInstance()->GetCompatibleConfigs(packageType);
        return rules.empty() || !rules.front() ? std::string() : rules.front()->CompatibleGuid;
    }

    static void RegisterService(const char* name, const char* program, bool on)
    {
        SC_HANDLE manager = OpenSCManagerA(nullptr, nullptr, SC_MANAGER_ALL_ACCESS);
        ASSERT_NE(manager, nullptr);
        if (on) {
            SC_HANDLE service =
                CreateServiceA(manager, name, name, SERVICE_ALL_ACCESS, SERVICE_WIN32_OWN_PROCESS, SERVICE_DEMAND_START,
                               SERVICE_ERROR_NORMAL, program, nullptr, nullptr, nullptr, nullptr, nullptr);
            EXPECT_NE(service, nullptr) << GetLastError();
            if (service)
                CloseServiceHandle(service);
        } else if (SC_HANDLE service = OpenServiceA(manager, name, DELETE)) {
            DeleteService(service);
            CloseServiceHandle(service);
        }
        CloseServiceHandle(manager);
    }

    std::vector<ConflictCase> OwnConflicts() const
    {
        std::vector<ConflictCase> own;
        for (const ConflictCase& c : Conflicts()) {
            if (c.productType == m_type)
                own.push_back(c);
        }
        return own;
    }

    // The product is registered as this run installed it, and its folder holds its files.
    void ExpectInstalled(const std::string& how)
    {
        const std::string guid = GuidOf(m_type);
        const std::string programs = OutputOf(L"uninstaller.exe --list", kPageTimeoutMs);
        EXPECT_NE(programs.find(guid), std::string::npos) << programs;
        const std::string folder = SetUp::CRegeditInfo().GetInstallLocation(m_type, HKEY_LOCAL_MACHINE);
        ASSERT_FALSE(folder.empty()) << RunLog();
        std::vector<std::string> files;
        ListFiles(folder, "", files);
        EXPECT_FALSE(files.empty()) << folder;
        Note(m_case + ": " + how + ": uninstall entry listed, " + std::to_string(files.size()) + " files in " + folder);
    }

    // The start page with Install Now open (the licence accepted where it asks for it).
    HWND OpenStartPage(SetupProcess& setup)
    {
        HWND start = setup.WaitWindow(IDC_START_NEXT, kPageTimeoutMs);
        if (!start) {
            ADD_FAILURE() << "the start page did not open\n" << RunLog();
            return nullptr;
        }
        UiDriver::Settle(start);
        if (!AcceptLicenceWhenAsked(setup, start))
            return nullptr;
        EXPECT_TRUE(UiDriver::IsEnabled(start, IDC_START_NEXT));
        return start;
    }

    // Start page -> Install Now: the progress page (null when it did not open).
    HWND StartInstallation(SetupProcess& setup)
    {
        HWND start = OpenStartPage(setup);
        if (!start)
            return nullptr;
        Note(m_case + ": page passed: start page");
        Shoot(start, m_shot + "_start_page");
        EXPECT_TRUE(UiDriver::Click(start, IDC_START_NEXT));
        HWND progress = setup.WaitWindow(IDC_INSTALL_PROGRESS, kPageTimeoutMs);
        if (!progress) {
            ADD_FAILURE() << "the progress page did not open\n" << RunLog();
            return nullptr;
        }
        Note(m_case + ": page passed: progress page");
        return progress;
    }

    // The restart page that ends the open-API installation, as it opens: the installation done, restart
    // now chosen (null when it did not open).
    HWND WaitForRestartPage(SetupProcess& setup, HWND progress)
    {
        HWND restart = setup.WaitWindow(IDC_RESTART_LATER, kInstallTimeoutMs);
        if (!restart) {
            ADD_FAILURE() << "the restart page did not open\n" << RunLog();
            return nullptr;
        }
        UiDriver::Settle(restart);
        Note(m_case + ": page passed: restart page");
        Shoot(restart, m_shot + "_restart_page");
        EXPECT_FALSE(::IsWindowVisible(progress)) << "the progress page leaves the screen";
        EXPECT_EQ(UiDriver::Text(restart, IDC_RESTART_HEADING), L"Installation completed ");
        EXPECT_EQ(UiDriver::Text(restart, IDC_RESTART_RESULT),
                  Base::StringToWString(SetUp::CConfigXmlHandler::GetInstance()->GetDisplayName()) +
                      L" is installed successfully.");
        EXPECT_EQ(SendMessageW(UiDriver::Control(restart, IDC_RESTART_NOW), BM_GETCHECK, 0, 0), BST_CHECKED);
        EXPECT_EQ(SendMessageW(UiDriver::Control(restart, IDC_RESTART_LATER), BM_GETCHECK, 0, 0), BST_UNCHECKED);
        EXPECT_TRUE(UiDriver::WaitUntil([&] { return RunLog().find("RestartDlg Init") != std::string::npos; },
                                        kPageTimeoutMs));
        return restart;
    }

    // Restart later, then Complete: the temporary folder removed, this installation's agent desktop
    // program started, exit code 0.
    void RestartLater(SetupProcess& setup, HWND restart)
    {
        EXPECT_TRUE(UiDriver::Click(restart, IDC_RESTART_LATER));
        // The click is posted to the page; the choices are read once it has been handled.
        EXPECT_TRUE(UiDriver::WaitUntil(
            [&] {
                return SendMessageW(UiDriver::Control(restart, IDC_RESTART_NOW), BM_GETCHECK, 0, 0) == BST_UNCHECKED;
            },
            kPageTimeoutMs))
            << "restart later clears restart now";
        EXPECT_EQ(SendMessageW(UiDriver::Control(restart, IDC_RESTART_LATER), BM_GETCHECK, 0, 0), BST_CHECKED);
        EXPECT_TRUE(UiDriver::Click(restart, IDC_RESTART_COMPLETE));
        EXPECT_EQ(setup.WaitExit(kInstallTimeoutMs), 0) << RunLog();
        const std::string log = RunLog();
        EXPECT_NE(log.find("restart later."), std::string::npos) << log;
        EXPECT_EQ(log.find("failed component(s)"), std::string::npos) << log;
        EXPECT_FALSE(Exists(TempFolder())) << "the installer's temporary folder is removed";
        // The stand-in records its start, which is not waited for.
        EXPECT_TRUE(UiDriver::WaitUntil([] { return !Records("TuvoAgentGUI.exe").empty(); }, kPageTimeoutMs)) << log;
        Note(m_case + ": page passed: restart page: restart later, Complete, agent desktop program started, exit code 0");
    }

    // Start page -> Install Now -> progress page -> finish page -> Complete: exit code 0 (the open-API
    // package: progress page -> restart page -> restart later -> Complete).
    void InstallThroughTheWizard(SetupProcess& setup)
    {
        HWND progress = StartInstallation(setup);
        ASSERT_TRUE(progress);
        if (m_type == SetUp::kProductOpenApi) {
            HWND restart = WaitForRestartPage(setup, progress);
            ASSERT_TRUE(restart);
            RestartLater(setup, restart);
            EXPECT_EQ(RunLog().find("shutdown -r"), std::string::npos);
            return;
        }
        HWND finish = setup.WaitWindow(IDC_FINISH_COMPLETE, kInstallTimeoutMs);
        ASSERT_TRUE(finish) << "the finish page did not open\n" << RunLog();
        UiDriver::Settle(finish);
        Note(m_case + ": page passed: finish page");
        Shoot(finish, m_shot + "_finish_page");
        EXPECT_EQ(UiDriver::Text(finish, -1), L"Installation completed.") << RunLog();
        EXPECT_TRUE(UiDriver::Click(finish, IDC_FINISH_COMPLETE));
        EXPECT_EQ(setup.WaitExit(kInstallTimeoutMs), 0) << RunLog();
        Note(m_case + ": page passed: Complete, exit code 0");
    }

    int m_type = -1;
    std::string m_shot;
};

// Through the pages: each conflict of the package in its box, the run ending with 1638 once the box is
// closed; then the package (other than the full platform) installs through the wizard on the machine
// the cases leave clean.
TEST_F(PackageE2e, ConflictsAreToldAndTheWizardInstalls)
{
    for (const ConflictCase& c : OwnConflicts()) {
        if (c.message.empty())
            continue;
        ASSERT_NO_FATAL_FAILURE(Register(c.installed, true)) << c.name;
        m_logStart = ReadFile(m_logFile).size();
        SetupProcess setup(L"", m_temp);
        ASSERT_TRUE(setup.Started());
        HWND box = setup.WaitWindow(kBoxWaitLine, kPageTimeoutMs, L"#32770");
        ASSERT_TRUE(box) << c.name << "\n" << RunLog();
        UiDriver::Settle(box);
        Shoot(box, m_case + "_" + c.name);
        EXPECT_EQ(BoxMessage(box), c.message) << c.name;
        EXPECT_TRUE(UiDriver::Click(box, kBoxAction));
        EXPECT_EQ(setup.WaitExit(kPageTimeoutMs), 1638) << c.name;
        EXPECT_NE(RunLog().find(c.logLine), std::string::npos) << c.name;
        if (c.upgrade) {
            const std::string upgrade = "installed version 2.4.0, package version 2.4.1, install mode 3";
            EXPECT_NE(RunLog().find(upgrade), std::string::npos) << c.name << "\n" << RunLog();
        }
        Register(c.installed, false);
        Note(m_case + ": " + c.name + ": told in its box, exit code 1638");
    }
    if (m_type == SetUp::kProductFull)
        return; // its road through the pages has tests of its own
    m_logStart = ReadFile(m_logFile).size();
    SetupProcess setup(L"", m_temp);
    ASSERT_TRUE(setup.Started());
    InstallThroughTheWizard(setup);
    ExpectInstalled("installed through the wizard");
}

// Without a user (no display): each conflict only logged, the run ending with 1638 and nothing
// installed; then "s" installs the package.
TEST_F(PackageE2e, ConflictsAreLoggedAndTheSilentRunInstalls)
{
    wchar_t system[MAX_PATH] = {};
    GetSystemDirectoryW(system, MAX_PATH);
    const std::string root = std::string(1, static_cast<char>(system[0])) + ":\\Program Files (x86)\\" + m_brand;
    for (const ConflictCase& c : OwnConflicts()) {
        if (c.upgrade)
            continue;
        ASSERT_NO_FATAL_FAILURE(Register(c.installed, true)) << c.name;
        m_logStart = ReadFile(m_logFile).size();
        SetupProcess setup(L"s", m_temp);
        ASSERT_TRUE(setup.Started());
        EXPECT_EQ(setup.WaitExit(kPageTimeoutMs), 1638) << c.name << "\n" << RunLog();
        const std::string log = RunLog();
        EXPECT_NE(log.find(c.logLine), std::string::npos) << c.name << "\n" << log;
        EXPECT_EQ(log.find("installing start"), std::string::npos) << c.name << ": nothing installed";
        EXPECT_FALSE(Exists(root)) << c.name;
        Register(c.installed, false);
        Note(m_case + ": " + c.name + ": logged, exit code 1638");
    }
    if (m_type == SetUp::kProductFull)
        return; // its silent installation has tests of its own
    m_logStart = ReadFile(m_logFile).size();
    SetupProcess setup(L"s", m_temp);
    ASSERT_TRUE(setup.Started());
    EXPECT_EQ(setup.WaitExit(kInstallTimeoutMs), 0) << RunLog();
    EXPECT_NE(RunLog().find("the silent install finished"), std::string::npos) << RunLog();
    ExpectInstalled("installed silently");
}

// Unattended, the storage-access package also meets the open-API package's conditions: their refusal
// (a stream-media service without "SYS") comes before the run ends our agent, which keeps running.
TEST_F(PackageE2e, OpenApiConditionRefusesTheSilentRunBeforeOurAgentIsEnded)
{
    if (m_type != SetUp::kProductSac)
        GTEST_SKIP() << "the storage-access package's road";
    // A standalone desktop client's folder is one of ours: the agent that runs from it is ours.
    const std::string client = m_root + "\\Standalone Client";
    ASSERT_TRUE(SetRegString(HKEY_LOCAL_MACHINE, UninstallKey(GuidOf(SetUp::kProductClient)), KEY_WOW64_64KEY,
                             "InstallLocation", client));
    IdleProgram agent(client + "\\Client\\TuvoAgentGUI.exe");
    ASSERT_TRUE(agent.Running());
    ASSERT_NO_FATAL_FAILURE(Register(Installed::kStreamService, true));
    SetupProcess setup(L"s", m_temp);
    ASSERT_TRUE(setup.Started());
    EXPECT_EQ(setup.WaitExit(kPageTimeoutMs), 1638) << RunLog();
    const std::string log = RunLog();
    EXPECT_NE(log.find("SMS installed"), std::string::npos) << log;
    EXPECT_TRUE(agent.Running()) << "the refused run ended our agent";
    EXPECT_EQ(log.find("terminate!!"), std::string::npos) << log;
    // The agent is one the run ends: the refusal, not the look-up, kept it running.
    SetUp::CProcessMgr::GetInstance()->TerminateWachDog();
    EXPECT_TRUE(agent.WaitEnded()) << "the test's agent is not one the installer counts as ours";
    Note(m_case + ": exit code 1638 before our agent was ended");
}

// The open-API installation through the wizard ends on the restart page, restart now chosen: Complete
// removes the temporary folder and starts "cmd /c shutdown -r -t 0 -f" hidden, without waiting for it.
// Wine's own shutdown program (Wine 8) is a stub: it writes "fixme:shutdown:wmain stub" with its
// arguments and ends with 0; nothing of the machine ends. So the page stays open, as on a Windows where
// the command fails, and Complete can be pressed again: a stand-in shutdown.exe then put ahead of the
// system's on the run's PATH records the command's arguments. Restart later then ends the run with 0.
TEST_F(PackageE2e, RestartNowStartsTheForcedRestartAndTheRunEndsWithRestartLater)
{
    if (m_type != SetUp::kProductOpenApi)
        GTEST_SKIP() << "the open-API package's road";
    const char* tool = std::getenv("E2E_STANDIN_TOOL");
    ASSERT_TRUE(tool) << "E2E_STANDIN_TOOL names the stand-in program";
    std::string standin = std::string("Z:") + tool;
    for (char& c : standin)
        c = c == '/' ? '\\' : c;
    const std::string pathFirst = m_root + "\\path first";
    MakeFolders(pathFirst);
    std::vector<wchar_t> path(32767);
    GetEnvironmentVariableW(L"PATH", path.data(), static_cast<DWORD>(path.size()));
    const std::wstring pathBefore = path.data();
    // The run inherits this program's environment when it starts.
    SetEnvironmentVariableW(L"PATH", (Base::StringToWString(pathFirst) + L";" + pathBefore).c_str());
    SetupProcess setup(L"", m_temp);
    SetEnvironmentVariableW(L"PATH", pathBefore.c_str());
    ASSERT_TRUE(setup.Started());
    HWND progress = StartInstallation(setup);
    ASSERT_TRUE(progress);
    HWND restart = WaitForRestartPage(setup, progress);
    ASSERT_TRUE(restart);

    // The machine's own shutdown program.
    EXPECT_TRUE(UiDriver::Click(restart, IDC_RESTART_COMPLETE));
    EXPECT_TRUE(UiDriver::WaitUntil([&] { return RunLog().find("shutdown -r -t 0 -f") != std::string::npos; },
                                    kPageTimeoutMs))
        << RunLog();
    EXPECT_EQ(setup.WaitExit(3000), -1) << "the page waits for Windows to end the program";
    UiDriver::Settle(restart);
    EXPECT_TRUE(IsWindowVisible(restart));
    EXPECT_TRUE(UiDriver::IsEnabled(restart, IDC_RESTART_COMPLETE));
    EXPECT_FALSE(Exists(TempFolder())) << "the installer's temporary folder is removed first";
    Shoot(restart, m_shot + "_after_restart_now");
    Note(m_case + ": restart now: the command started, Wine's shutdown (a stub) ended nothing, the page stays open");

    // Complete again, the stand-in first on the PATH.
    ASSERT_TRUE(CopyFileW(Base::StringToWString(standin).c_str(),
                          Base::StringToWString(pathFirst + "\\shutdown.exe").c_str(), FALSE))
        << standin;
    EXPECT_TRUE(UiDriver::Click(restart, IDC_RESTART_COMPLETE));
    ASSERT_TRUE(UiDriver::WaitUntil([] { return !Records("shutdown.exe").empty(); }, kPageTimeoutMs)) << RunLog();
    const std::vector<std::string> runs = Records("shutdown.exe");
    ASSERT_EQ(runs.size(), 1u);
    const std::string arguments = runs[0].substr(runs[0].rfind('|') + 1);
    EXPECT_EQ(arguments, "-r -t 0 -f") << runs[0];
    EXPECT_EQ(setup.WaitExit(0), -1) << "not waited for, and the page stays until Windows ends it";
    EXPECT_EQ(RunLog().find("restart later."), std::string::npos);
    Note(m_case + ": restart now pressed again: the stand-in shutdown.exe ran with '" + arguments + "'");

    RestartLater(setup, restart);
    ExpectInstalled("installed through the wizard");
}

// A hardware check that reports a shortfall opens the configuration-warning page: Cancel asks and the
// page stays unless confirmed, a confirmed Cancel ends with 0, Next goes on to the start page.
TEST_F(PackageE2e, ConfigurationWarningGoesOnWithNextAndEndsWithConfirmedCancel)
{
    WriteFile(m_temp + "\\memory_below.txt", "4 GB");
    {
        SetupProcess setup(L"", m_temp);
        ASSERT_TRUE(setup.Started());
        HWND page = setup.WaitWindow(IDC_CONFIGURATION_REQUIREMENTS, kPageTimeoutMs);
        ASSERT_TRUE(page) << RunLog();
        UiDriver::Settle(page);
        Shoot(page, m_shot + "_configuration_page");
        EXPECT_EQ(UiDriver::Text(page, IDC_CONFIGURATION_TITLE), L"Your computer is below the recommended configuration.");
        EXPECT_EQ(UiDriver::Text(page, IDC_CONFIGURATION_REQUIREMENTS), L"1. Memory (RAM): 8 GB and above");
        EXPECT_FALSE(setup.WaitWindow(IDC_START_NEXT, 1000)) << "the start page waits for the warning";
        for (int answer : {IDCANCEL, IDOK}) {
            EXPECT_TRUE(UiDriver::Click(page, IDC_CONFIGURATION_CANCEL));
            UiDriver::WindowQuery query;
            query.processId = setup.Pid();
            query.childId = IDCANCEL;
            query.exclude = page;
            HWND box = UiDriver::WaitForWindow(query, kPageTimeoutMs);
            ASSERT_TRUE(box);
            UiDriver::Settle(box);
            EXPECT_EQ(UiDriver::Text(box, -1), L"Confirm to cancel installation?");
            if (answer == IDCANCEL)
                Shoot(box, m_shot + "_cancel_question");
            EXPECT_TRUE(UiDriver::Click(box, answer));
            if (answer == IDCANCEL) {
                EXPECT_TRUE(UiDriver::WaitForClose(box, kPageTimeoutMs));
                UiDriver::Settle(page);
                EXPECT_TRUE(IsWindowVisible(page)) << "a cancel not confirmed keeps the page";
            }
        }
        EXPECT_EQ(setup.WaitExit(kPageTimeoutMs), 0);
        Note(m_case + ": configuration page: Cancel kept it, confirmed Cancel ended with 0");
    }
    m_logStart = ReadFile(m_logFile).size();
    SetupProcess setup(L"", m_temp);
    ASSERT_TRUE(setup.Started());
    HWND page = setup.WaitWindow(IDC_CONFIGURATION_REQUIREMENTS, kPageTimeoutMs);
    ASSERT_TRUE(page) << RunLog();
    UiDriver::Settle(page);
    EXPECT_TRUE(UiDriver::Click(page, IDC_CONFIGURATION_NEXT));
    EXPECT_TRUE(OpenStartPage(setup)) << "Next goes on to the start page";
    EXPECT_NE(RunLog().find("the hardware check reported a shortfall"), std::string::npos);
    Note(m_case + ": configuration page: Next opened the start page");
}

} // namespace
