// The removal steps of the server components run for real (StepsTestSupport.h): each component is
// installed as the engine installs it (its installing step, its stand-in archive unpacked, its installed
// step, its service started), then removed through the component object's uninstall, then removed a
// second time when nothing of it is left. What a removal must leave: no service of the component, no
// program running from its folder, no folder.
#include "StepsTestSupport.h"
#include "engine/tests/UnitSupport.h"
#include "components/tests/RunBoundsSupport.h"

#include <windows.h>

#include <tlhelp32.h>

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "base/FileUtils.h"
#include "base/ServerManager.h"
#include "components/ComponentTable.h"
#include "config/ConfigXmlHandler.h"
#include "config/InstallState.h"
#include "config/RegeditInfo.h"
#include "config/TargetExeController.h"
#include "components/Component.h"
#include "engine/ProcessMgr.h"

using namespace stepstest;
using namespace enginetest;

namespace {

struct RoundTrip {
    const char* label;
    int id;
    const char* folder; // below the install root: where the component's programs lie
    // The machine environment value the component's installation sets and its removal takes away.
    const char* environmentValue = nullptr;
};

std::string Lower(std::string text)
{
    for (char& c : text)
        c = static_cast<char>(tolower(static_cast<unsigned char>(c)));
    return text;
}

// The image paths of the running processes whose program lies below the folder.
std::vector<std::string> ProgramsRunningIn(const std::string& folder)
{
    std::vector<std::string> running;
    const std::string prefix = Lower(folder + "\\");
    HANDLE snapshot = CreateToolhelp32Snapshot(TH32CS_SNAPPROCESS, 0);
    if (snapshot == INVALID_HANDLE_VALUE)
        return running;
    PROCESSENTRY32 entry = {};
    entry.dwSize = sizeof entry;
    for (BOOL more = Process32First(snapshot, &entry); more; more = Process32Next(snapshot, &entry)) {
        HANDLE process = OpenProcess(PROCESS_QUERY_LIMITED_INFORMATION, FALSE, entry.th32ProcessID);
        if (!process)
            continue;
        char image[MAX_PATH] = {};
        DWORD size = MAX_PATH;
        if (QueryFullProcessImageNameA(process, 0, image, &size) && Lower(image).compare(0, prefix.size(), prefix) == 0)
            running.push_back(image);
        CloseHandle(process);
    }
    CloseHandle(snapshot);
    return running;
}

// Whether the service is registered after a bounded wait for a deletion that completes once the
// service's program has ended.
bool StillRegistered(const std::string& service)
{
    const DWORD begin = GetTickCount();
    while (ServiceStartType(service) != -1) {
        if (GetTickCount() - begin > 10000)
            return true;
        Sleep(50);
    }
    return false;
}

bool Running(const std::string& service)
{
    const DWORD begin = GetTickCount();
    while (!Base::CServerManager::GetInstance()->isServiceRunning(service)) {
        if (GetTickCount() - begin > 10000)
            return false;
        Sleep(50);
    }
    return true;
}

// A value of the machine environment ("" when there is none).
std::string MachineEnvironment(const char* name)
{
    char value[1024] = {};
    DWORD size = sizeof value;
    if (RegGetValueA(HKEY_LOCAL_MACHINE, "System\\CurrentControlSet\\Control\\Session Manager\\Environment", name,
                     RRF_RT_REG_SZ, nullptr, value, &size) != ERROR_SUCCESS)
        return "";
    return value;
}

std::vector<std::string> Services(int id)
{
    return SetUp::RowServices(SetUp::Row(id), SetUp::CConfigXmlHandler::GetInstance()->GetBrandType());
}

// The install root registered as the product's (the engine's install path, and with it the Npf
// folder beside it, follows from it), and the product's public data folder there.
void RegisterProduct()
{
    SetUp::CRegeditInfo registry;
    registry.SetProductType(SetUp::kProductFull);
    ASSERT_TRUE(registry.WriteInstallLocation(kRoot));
    Base::CFileUtils::GetProductPublicDir(SetUp::kProductFull); // made when missing
}

bool ProductRegistered()
{
    SetUp::CRegeditInfo registry;
    return registry.KeyExists(registry.GetUninstallKeyPath(SetUp::kProductFull, HKEY_LOCAL_MACHINE),
                              HKEY_LOCAL_MACHINE);
}

std::string PublicDataFolder()
{
    return Base::CFileUtils::GetPublicDir() + SetUp::CConfigXmlHandler::GetInstance()->GetBrandName() + "\\" +
           Base::CFileUtils::GetProductGUID(SetUp::kProductFull);
}

// The central server has no archive: an earlier installation left its folder with the install script
// and the folder its certificate goes into.
void LayOutCentralServer()
{
    const std::string folder = kRoot + "\\VRX Servers\\VRX";
    WriteRegisteringScript(folder, "install.bat", "VRX", "VRX.exe");
    MakeFolders(folder + "\\maintain\\DefaultCert");
}

void Install(const RoundTrip& c)
{
    PrepareRun(Run::kFresh);
    RegisterProduct();
    if (c.id == SetUp::kComponentSms)
        LayOutCentralServer();
    SetUp::CComponent component(c.id, kRoot, enginetest::ComponentRun(kRoot));
    component.installing();
    if (c.id != SetUp::kComponentSms) {
        ASSERT_TRUE(SetUp::CProcessMgr::GetInstance()->deployComponent(kRoot, c.id));
    }
    component.installed();
    // Running, as after the installation's service start.
    int registered = 0;
    for (const std::string& service : Services(c.id)) {
        if (ServiceStartType(service) == -1) {
            ASSERT_TRUE(SetUp::Row(c.id).streamServices) << service << " was not registered";
            continue; // another edition's name
        }
        ++registered;
        Base::CServerManager::GetInstance()->startService(service);
        ASSERT_TRUE(Running(service)) << service;
    }
    if (!Services(c.id).empty()) {
        ASSERT_GT(registered, 0) << "the installation registers the component's service";
    }
    if (c.environmentValue) {
        ASSERT_FALSE(MachineEnvironment(c.environmentValue).empty()) << c.environmentValue;
    }
}

class RemovalRoundTrip : public ::testing::TestWithParam<RoundTrip> {};

TEST_P(RemovalRoundTrip, InstalledThenRemovedTwiceLeavesNothing)
{
    const RoundTrip& c = GetParam();
    const std::string folder = kRoot + "\\" + c.folder;
    Install(c);
    if (!Services(c.id).empty()) {
        ASSERT_FALSE(ProgramsRunningIn(folder).empty()) << "the installation runs the component's program";
    }
    // What another component that stays installed has beside it is not the removal's to take.
    const std::string neighbour = kRoot + "\\VRX Servers\\Neighbour\\kept.txt";
    WriteFile(neighbour, "another component's");

    for (int run = 1; run <= 2; ++run) {
        SCOPED_TRACE(run == 1 ? "the removal" : "the removal again, on nothing");
        {
            SetUp::CComponent component(c.id, kRoot, enginetest::ComponentRun(kRoot));
            component.uninstall();
        }
        for (const std::string& service : Services(c.id))
            EXPECT_FALSE(StillRegistered(service)) << service;
        EXPECT_EQ(ProgramsRunningIn(folder), std::vector<std::string>{});
        if (Exists(folder)) {
            std::vector<std::string> left;
            ListFiles(folder, "", left);
            std::string names;
            for (const std::string& file : left)
                names += "\n  " + file;
            ADD_FAILURE() << folder << " is still there, with " << left.size() << " file(s):" << names;
        }
        EXPECT_TRUE(Exists(neighbour));
        if (c.environmentValue) {
            EXPECT_EQ(MachineEnvironment(c.environmentValue), "") << c.environmentValue;
        }
    }
    if (c.id == SetUp::kComponentQuavServer) {
        EXPECT_FALSE(Exists(kWork + "\\Npf")) << "the capture driver's folder beside the install root";
    }
    // The product's records are the removal's end's to take, once every unit is gone (UninstallOperation.h).
    if (c.id == SetUp::kComponentSys || c.id == SetUp::kComponentStreamMediaServer) {
        EXPECT_TRUE(ProductRegistered());
        EXPECT_TRUE(Exists(PublicDataFolder()));
    }
}

const RoundTrip kServers[] = {
    // The central server's component name is "SMS", its folder "VRX".
    {"CentralServer", SetUp::kComponentSms, "VRX Servers\\VRX"},
    {"SYS", SetUp::kComponentSys, "VRX Servers\\SYS"},
    {"ADS", SetUp::kComponentAds, "VRX Servers\\ADS"},
    {"SWMS", SetUp::kComponentSwms, "VRX Servers\\SWMS"},
    {"KPS", SetUp::kComponentKps, "VRX Servers\\KPS"},
};

const RoundTrip kGateways[] = {
    {"StreamingGateway", SetUp::kComponentStreamingGateway, "VRX Servers\\Streaming Gateway"},
    {"ThirdPluginServer", SetUp::kComponentThirdPluginServer, "VRX Servers\\ThirdPluginServer"},
    {"QuavServer", SetUp::kComponentQuavServer, "VRX Servers\\QuavServer"},
    {"ExtendedDeviceAccess", SetUp::kComponentExtendedDeviceAccess, "VRX Servers\\extendeddeviceaccessserver"},
    {"StreamMediaServer", SetUp::kComponentStreamMediaServer, "Stream Media Server"},
};

// The open-API stack: the runtimes have no service, their environment scripts set a value instead. (The
// gateway's database scripts that its installation copies into the database's folder are the database
// component's to remove.)
const RoundTrip kOpenApi[] = {
    {"Jre", SetUp::kComponentJre, "VRX Servers\\OpenAPI\\jre", "JAVA_HOME"},
    {"Nodejs", SetUp::kComponentNodejs, "VRX Servers\\OpenAPI\\nodejs", "nodejs840win64_nodejs_PATH"},
    {"Redis", SetUp::kComponentRedis, "VRX Servers\\OpenAPI\\redis"},
    {"Minio", SetUp::kComponentMinio, "VRX Servers\\OpenAPI\\minio"},
    {"Brevant", SetUp::kComponentBrevant, "VRX Servers\\OpenAPI\\Brevant"},
    {"OpenDataServer", SetUp::kComponentOpenDataServer, "VRX Servers\\OpenAPI\\OpenDataServer"},
    {"Document", SetUp::kComponentDocument, "VRX Servers\\OpenAPI\\Document"},
    {"WyfeVideoSDK", SetUp::kComponentWyfeVideoSdk, "VRX Servers\\OpenAPI\\WyfeVideoSDK"},
};

// The storage access service and its database (the database's step needs the host's port 3306 free).
const RoundTrip kStorageAccess[] = {
    {"StorageAccessService", SetUp::kComponentSac, "VRX Servers\\StorageAccessComponent\\sac"},
    {"StorageAccessDatabase", SetUp::kComponentMdb, "VRX Servers\\StorageAccessComponent\\mdb"},
};

// The agent: its service, its programs, its scripts and the pre-install tool told of the removal.
const RoundTrip kAgent[] = {
    {"Agent", SetUp::kComponentAgent, "VRX Servers\\TuvoAgent"},
};

const RoundTrip kWeb[] = {
    {"WebService", SetUp::kComponentWebService, "VRX Servers\\Web Service"},
};

std::string Label(const ::testing::TestParamInfo<RoundTrip>& info)
{
    return info.param.label;
}

INSTANTIATE_TEST_SUITE_P(Servers, RemovalRoundTrip, ::testing::ValuesIn(kServers), Label);
INSTANTIATE_TEST_SUITE_P(Gateways, RemovalRoundTrip, ::testing::ValuesIn(kGateways), Label);
INSTANTIATE_TEST_SUITE_P(OpenApi, RemovalRoundTrip, ::testing::ValuesIn(kOpenApi), Label);
INSTANTIATE_TEST_SUITE_P(StorageAccess, RemovalRoundTrip, ::testing::ValuesIn(kStorageAccess), Label);
INSTANTIATE_TEST_SUITE_P(Web, RemovalRoundTrip, ::testing::ValuesIn(kWeb), Label);
INSTANTIATE_TEST_SUITE_P(Agent, RemovalRoundTrip, ::testing::ValuesIn(kAgent), Label);

// Registers the stand-in service as `service` with its program copied as `program` into `folder`, as
// another program would, through the component's own registration call; a name an earlier case deleted
// may still be on its way out, so the registration is tried again until the name is free.
bool RegisterElsewhere(int id, const std::string& service, const std::string& folder, const std::string& program)
{
    const std::string script = "register-" + program + ".bat"; // one per program: a folder may hold several
    WriteRegisteringScript(folder, script, service, program);
    for (int attempt = 0; attempt < 50 && ServiceStartType(service) == -1; ++attempt) {
        if (attempt)
            Sleep(100);
        SetUp::CComponent(id, kRoot, enginetest::ComponentRun(kRoot)).InstallService(script, folder, "");
    }
    return ServiceStartType(service) != -1;
}

} // namespace

// A service of a row's name that another program registered (its program outside the install root) is
// never stopped or deleted: not by the removal of that row's component, not by its installing step's
// removal of the old service on a repair; the removal takes the component's own service all the same.
TEST(ForeignService, SurvivesRemovalAndRepairWhileOursGoes)
{
    const RoundTrip kps = {"KPS", SetUp::kComponentKps, "VRX Servers\\KPS"};
    Install(kps);
    const std::string foreign = "ADS";
    const std::string elsewhere = kWork + "\\Other Vendor";
    ASSERT_TRUE(RegisterElsewhere(SetUp::kComponentAds, foreign, elsewhere, "ADS.exe"));
    Base::CServerManager::GetInstance()->startService(foreign);
    ASSERT_TRUE(Running(foreign));

    for (const int id : {kps.id, SetUp::kComponentAds}) {
        SetUp::CComponent component(id, kRoot, enginetest::ComponentRun(kRoot));
        component.uninstall();
    }
    EXPECT_FALSE(StillRegistered("KPS")) << "ours";
    EXPECT_EQ(ProgramsRunningIn(kRoot + "\\" + kps.folder), std::vector<std::string>{});
    EXPECT_TRUE(Base::CServerManager::GetInstance()->isServiceRunning(foreign)) << "another program's, left running";
    EXPECT_EQ(ProgramsRunningIn(elsewhere).size(), 1u);

    PrepareRun(Run::kRepair);
    SetUp::CComponent(SetUp::kComponentAds, kRoot, enginetest::ComponentRun(kRoot)).installing();
    EXPECT_TRUE(Base::CServerManager::GetInstance()->isServiceRunning(foreign)) << "after a repair's installing step";
    EXPECT_EQ(ProgramsRunningIn(elsewhere).size(), 1u);

    PrepareRun(Run::kFresh);
    Base::CServerManager::GetInstance()->stopService(foreign);
    RemoveService(foreign);
}

// Services of the open-API stack's names and of the web service's that another program registered keep
// running through everything that stops services: the stack's removal steps (whose scripts act on a
// service by its name), a repair's installing steps, the stop of the servers before an installation and
// the engine's stop of the platform's services.
TEST(ForeignService, OpenApiAndWebServiceNamesOfAnotherProgramKeepRunning)
{
    const std::string elsewhere = kWork + "\\Other Vendor\\bin";
    const struct {
        const char* service;
        const char* program;
    } foreign[] = {{"redis", "redis-server.exe"},
                   {"minio", "minio.exe"},
                   {"OpenDataServer", "OpenDataServer.exe"},
                   {"nginx", "nginx.exe"}};
    Base::CServerManager* services = Base::CServerManager::GetInstance();
    for (const auto& f : foreign) {
        ASSERT_TRUE(RegisterElsewhere(SetUp::kComponentRedis, f.service, elsewhere, f.program)) << f.service;
        services->startService(f.service);
        ASSERT_TRUE(Running(f.service)) << f.service;
    }
    auto allRunning = [&](const char* after) {
        for (const auto& f : foreign)
            EXPECT_TRUE(services->isServiceRunning(f.service)) << f.service << " after " << after;
    };
    const int members[] = {SetUp::kComponentRedis, SetUp::kComponentMinio, SetUp::kComponentOpenDataServer};

    PrepareRun(Run::kFresh);
    for (const int id : members)
        SetUp::CComponent(id, kRoot, enginetest::ComponentRun(kRoot)).uninstall();
    allRunning("the open-API stack's removal");

    PrepareRun(Run::kRepair);
    for (const int id : members)
        SetUp::CComponent(id, kRoot, enginetest::ComponentRun(kRoot)).installing();
    allRunning("a repair's installing steps");

    SetUp::CTargetExeController(kRoot).StopServerProcesses();
    SetUp::CProcessMgr::GetInstance()->StopServices(kRoot);
    allRunning("the stop of the platform's services");

    PrepareRun(Run::kFresh);
    for (const auto& f : foreign) {
        services->stopService(f.service);
        RemoveService(f.service);
    }
}

// The device gateways', SWMS's, QuavServer's and SYS's own scripts stop or delete their service by its
// name. While another program's service holds that name (its program outside the install root, running),
// neither a repair's installing step nor the removal runs them: that service stays registered and running.
TEST(ForeignService, ComponentScriptsLeaveTheNameOfAnotherProgramAlone)
{
    const struct {
        const char* label;
        int id;
        const char* service;
        const char* stopScript;      // the script that stops the service
        const char* uninstallScript; // the one that deletes it; nullptr: none
        const char* scripts = "";    // their folder below the component's; "": the component's own
    } cases[] = {
        {"gateway", SetUp::kComponentThirdPluginServer, "3rd Party Device Access Gateway", "stop.bat", nullptr},
        {"extended", SetUp::kComponentExtendedDeviceAccess, "Extended Device Access Service", "stop.bat",
         "uninstall.bat"},
        {"quav", SetUp::kComponentQuavServer, "QuavServer", "stop.bat", "uninstall.bat"},
        // SWMS's uninstall.bat is only looked for, never run: its stop.bat is what a repair runs.
        {"swms", SetUp::kComponentSwms, "SWMS", "stop.bat", nullptr},
        {"sys", SetUp::kComponentSys, "SYS", "stop.bat", "uninstaller.bat", "META_INFO\\SYS\\runtime_script"},
    };
    Base::CServerManager* services = Base::CServerManager::GetInstance();
    SetUp::CProcessMgr* engine = SetUp::CProcessMgr::GetInstance();
    for (const auto& c : cases) {
        SCOPED_TRACE(c.label);
        PrepareRun(Run::kFresh);
        // The installed component's files, its scripts among them, without its service.
        ASSERT_TRUE(engine->deployComponent(kRoot, c.id));
        SetUp::StepFacts facts;
        facts.root = kRoot;
        const std::string folder = SetUp::ComponentFolder(SetUp::Row(c.id), facts);
        const std::string scripts = *c.scripts ? folder + "\\" + c.scripts : folder;
        ASSERT_TRUE(Exists(scripts + "\\" + c.stopScript)) << scripts;
        if (c.uninstallScript) {
            ASSERT_TRUE(Exists(scripts + "\\" + c.uninstallScript)) << scripts;
        }
        const std::string elsewhere = kWork + "\\Other Vendor\\" + c.label;
        ASSERT_TRUE(RegisterElsewhere(c.id, c.service, elsewhere, "other.exe"));
        services->startService(c.service);
        ASSERT_TRUE(Running(c.service));
        const int stops = static_cast<int>(Records(c.stopScript).size());
        const int uninstalls = c.uninstallScript ? static_cast<int>(Records(c.uninstallScript).size()) : 0;

        PrepareRun(Run::kRepair);
        SetUp::CComponent(c.id, kRoot, enginetest::ComponentRun(kRoot)).installing();
        EXPECT_TRUE(services->isServiceRunning(c.service)) << "after a repair's installing step";
        PrepareRun(Run::kFresh);
        SetUp::CComponent(c.id, kRoot, enginetest::ComponentRun(kRoot)).uninstall();
        EXPECT_TRUE(services->isServiceRunning(c.service)) << "after the removal";
        std::string commandLine;
        EXPECT_TRUE(services->getServiceCommandLine(c.service, commandLine));
        EXPECT_NE(Lower(commandLine).find(Lower(elsewhere)), std::string::npos) << commandLine;
        EXPECT_EQ(static_cast<int>(Records(c.stopScript).size()), stops);
        if (c.uninstallScript) {
            EXPECT_EQ(static_cast<int>(Records(c.uninstallScript).size()), uninstalls);
        }

        services->stopService(c.service);
        RemoveService(c.service);
        RemoveTree(folder);
    }
    PrepareRun(Run::kFresh);
}

// The storage-access component's uninstall.bat deletes its three services by their names, and each
// Calderin component's PreInstall.bat and uninstall.bat delete the component's service by its name.
// While another program's service holds one of those names (its program outside the install root,
// running), neither a first installation's or repair's installing step nor the removal runs them.
TEST(ForeignService, StorageAccessAndCalderinScriptsLeaveTheNameOfAnotherProgramAlone)
{
    const struct {
        const char* label;
        int id;
        const char* service; // another program's service of one of the names the scripts delete
        ::Run installing;    // the run whose installing step runs the component's script
        const char* script;  // the one that step runs; the removal runs uninstall.bat
        bool calderin;
    } cases[] = {
        {"storage access", SetUp::kComponentSac, "common_server", Run::kFresh, "uninstall.bat", false},
        {"Calderin core", SetUp::kComponentCalderinCore, "CalderinCore", Run::kRepair, "PreInstall.bat", true},
        {"MongoDB", SetUp::kComponentMongoDb, "CalderinMongoDB", Run::kRepair, "PreInstall.bat", true},
    };
    Base::CServerManager* services = Base::CServerManager::GetInstance();
    SetUp::CProcessMgr* engine = SetUp::CProcessMgr::GetInstance();
    for (const auto& c : cases) {
        SCOPED_TRACE(c.label);
        PrepareRun(Run::kFresh);
        RemoveTree(StandinRecordFolder());
        // The installed component's files, its scripts among them, without its services.
        ASSERT_TRUE(engine->deployComponent(kRoot, c.id));
        SetUp::StepFacts facts;
        facts.root = kRoot;
        const std::string folder = SetUp::ComponentFolder(SetUp::Row(c.id), facts);
        const std::string scripts = c.calderin ? folder + "\\META_INFO" : folder;
        ASSERT_TRUE(Exists(scripts + "\\" + c.script)) << scripts;
        ASSERT_TRUE(Exists(scripts + "\\uninstall.bat")) << scripts;
        const std::string elsewhere = kWork + "\\Other Vendor\\" + c.label;
        ASSERT_TRUE(RegisterElsewhere(c.id, c.service, elsewhere, "other.exe"));
        services->startService(c.service);
        ASSERT_TRUE(Running(c.service));

        PrepareRun(c.installing);
        if (c.calderin)
            SetUp::CCalderinComponent(c.id, kRoot, enginetest::ComponentRun(kRoot)).installing();
        else
            SetUp::CComponent(c.id, kRoot, enginetest::ComponentRun(kRoot)).installing();
        EXPECT_TRUE(services->isServiceRunning(c.service)) << "after the installing step";
        PrepareRun(Run::kFresh);
        SetUp::CComponent(c.id, kRoot, enginetest::ComponentRun(kRoot)).uninstall();
        EXPECT_TRUE(services->isServiceRunning(c.service)) << "after the removal";
        std::string commandLine;
        EXPECT_TRUE(services->getServiceCommandLine(c.service, commandLine));
        EXPECT_NE(Lower(commandLine).find(Lower(elsewhere)), std::string::npos) << commandLine;
        if (c.calderin) {
            EXPECT_TRUE(Records(c.script).empty());
            EXPECT_TRUE(Records("uninstall.bat").empty());
        }

        services->stopService(c.service);
        RemoveService(c.service);
        RemoveTree(folder);
    }
    PrepareRun(Run::kFresh);
}

// A service of a component's name that another program holds (its program outside the install root) is
// no registration of ours: the install script cannot register the name, and the component's unit fails
// on its check instead of passing on the name alone; the failure is recorded for the run. The other
// program's service stays as it was.
TEST(ForeignService, ANameHeldByAnotherProgramIsNoRegistrationOfOurs)
{
    const struct {
        const char* label;
        int id;
        const char* service;
    } cases[] = {{"KPS", SetUp::kComponentKps, "KPS"},
                 {"gateway", SetUp::kComponentThirdPluginServer, "3rd Party Device Access Gateway"},
                 {"extended", SetUp::kComponentExtendedDeviceAccess, "Extended Device Access Service"}};
    SetUp::CProcessMgr* engine = SetUp::CProcessMgr::GetInstance();
    Base::CServerManager* services = Base::CServerManager::GetInstance();
    for (const auto& c : cases) {
        SCOPED_TRACE(c.label);
        PrepareRun(Run::kFresh);
        RegisterProduct();
        const std::string elsewhere = kWork + "\\Other Vendor\\" + c.label;
        ASSERT_TRUE(RegisterElsewhere(c.id, c.service, elsewhere, "other.exe"));

        const auto operation = enginetest::AloneOperation(kRoot, 2);
        std::shared_ptr<SetUp::CComponentImp> component = engine->CreateComponent(kRoot, operation->run);
        enginetest::InstallOneUnit(*operation, c.id, kRoot, component);
        const std::vector<std::string> failures = operation->Outcome().FailureTexts();
        ASSERT_EQ(failures.size(), 1u) << "the unit fails on the registration, recorded once";
        EXPECT_NE(failures.back().find(std::string("service \"") + c.service + "\" registered"), std::string::npos)
            << failures.back();

        std::string commandLine;
        EXPECT_TRUE(services->getServiceCommandLine(c.service, commandLine));
        EXPECT_NE(Lower(commandLine).find(Lower(elsewhere)), std::string::npos)
            << "another program's service is left as it was: " << commandLine;
        RemoveService(c.service);
    }
    PrepareRun(Run::kFresh);
}

// The stream media server's removal never takes the platform's uninstall entry and public data folder
// (with the uninstaller): a modify keeps them, and the removal of the whole product takes them at its end,
// once every unit is removed (UninstallOperationTest), so that a removal ended halfway can be run again.
TEST(PlatformRecords, KeptByTheUnitInAModifyAndInARemoval)
{
    PrepareRun(Run::kFresh);
    RegisterProduct();
    ASSERT_TRUE(ProductRegistered());
    ASSERT_TRUE(Exists(PublicDataFolder()));
    SetUp::CInstallState* state = SetUp::CInstallState::GetInstance();

    state->SetOperateType(SetUp::kOperateModify);
    {
        SetUp::CComponent component(SetUp::kComponentStreamMediaServer, kRoot, enginetest::ComponentRun(kRoot));
        component.uninstall();
    }
    EXPECT_TRUE(ProductRegistered());
    EXPECT_TRUE(Exists(PublicDataFolder()));

    state->SetOperateType(SetUp::kOperateRemove);
    {
        SetUp::CComponent component(SetUp::kComponentStreamMediaServer, kRoot, enginetest::ComponentRun(kRoot));
        component.uninstall();
    }
    EXPECT_TRUE(ProductRegistered());
    EXPECT_TRUE(Exists(PublicDataFolder()));
    state->SetOperateType(SetUp::kOperateNone);
}

namespace {

// The pending file operations Windows does at its next start ("" when there are none).
std::string PendingFileRenames()
{
    char value[8192] = {};
    DWORD size = sizeof value;
    if (RegGetValueA(HKEY_LOCAL_MACHINE, "System\\CurrentControlSet\\Control\\Session Manager",
                     "PendingFileRenameOperations", RRF_RT_REG_MULTI_SZ, nullptr, value, &size) != ERROR_SUCCESS)
        return "";
    std::string text(value, size);
    for (char& c : text)
        if (c == '\0')
            c = '\n';
    return text;
}

} // namespace

// A removal reports what stayed instead of only logging it, and still takes everything else: files a
// program holds (told to Windows to delete at its next start: a restart finishes the removal) apart from
// a service that stays registered (nothing a restart finishes).
TEST(RemovalReport, NamesWhatStayed)
{
    const RoundTrip kps = {"KPS", SetUp::kComponentKps, "VRX Servers\\KPS"};
    const std::string folder = kRoot + "\\" + kps.folder;
    const std::string held = folder + "\\held.log";
    const std::string service = Services(kps.id).front();
    const struct {
        const char* name;
        bool fileHeld;
        bool serviceHeld;
        size_t stayed;
        bool onlyFilesInUse;
    } cases[] = {
        {"everything removed", false, false, 0, false},
        {"a file held open", true, false, 1, true},
        {"the service held open", false, true, 1, false},
        {"both", true, true, 2, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Install(kps);
        WriteFile(held, "a program's open log");
        HANDLE file = c.fileHeld ? CreateFileA(held.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING,
                                               FILE_ATTRIBUTE_NORMAL, nullptr)
                                 : INVALID_HANDLE_VALUE;
        SC_HANDLE manager = OpenSCManagerA(nullptr, nullptr, SC_MANAGER_ALL_ACCESS);
        SC_HANDLE serviceHandle = c.serviceHeld ? OpenServiceA(manager, service.c_str(), SERVICE_ALL_ACCESS) : nullptr;
        ASSERT_EQ(c.fileHeld, file != INVALID_HANDLE_VALUE);
        ASSERT_EQ(c.serviceHeld, serviceHandle != nullptr);

        // A service held open stays registered after its deletion however long it is waited for: the removal
        // gives it 8 s here (30 s in the product), still far more than an unheld one takes to go.
        SetUp::CComponent component(kps.id, kRoot, enginetest::ComponentRun(kRoot));
        SetUp::RunBounds bounds;
        bounds.service.removalMs = 8000;
        UseBounds(component, bounds);
        const SetUp::RemovalReport report = component.uninstall();
        std::string stayed;
        for (const std::string& line : report.stayed)
            stayed += "\n  " + line;
        EXPECT_EQ(report.stayed.size(), c.stayed) << stayed;
        EXPECT_EQ(report.Complete(), c.stayed == 0);
        EXPECT_EQ(report.onlyFilesInUse, c.onlyFilesInUse) << stayed;
        EXPECT_EQ(stayed.find("the service " + service + " is still registered") != std::string::npos, c.serviceHeld)
            << stayed;
        EXPECT_EQ(stayed.find("files in use in " + folder) != std::string::npos, c.fileHeld) << stayed;
        EXPECT_EQ(PendingFileRenames().find("held.log") != std::string::npos, c.fileHeld) << PendingFileRenames();
        // Everything else went: the component's program does not run, its other files are gone.
        EXPECT_EQ(ProgramsRunningIn(folder), std::vector<std::string>{});
        std::vector<std::string> left;
        if (Exists(folder))
            ListFiles(folder, "", left);
        EXPECT_EQ(left, c.fileHeld ? std::vector<std::string>{"held.log"} : std::vector<std::string>{});

        if (file != INVALID_HANDLE_VALUE)
            CloseHandle(file);
        if (serviceHandle)
            CloseServiceHandle(serviceHandle);
        CloseServiceHandle(manager);
        EXPECT_FALSE(StillRegistered(service)) << "deleted once its last handle closed";
        RemoveTree(folder);
        HKEY sessionManager = nullptr;
        if (RegOpenKeyExA(HKEY_LOCAL_MACHINE, "System\\CurrentControlSet\\Control\\Session Manager", 0, KEY_SET_VALUE,
                          &sessionManager) == ERROR_SUCCESS) {
            RegDeleteValueA(sessionManager, "PendingFileRenameOperations");
            RegCloseKey(sessionManager);
        }
    }
}
