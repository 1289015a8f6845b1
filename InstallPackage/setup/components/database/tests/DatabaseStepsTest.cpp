// The database steps run for real (StepsTestSupport.h). The database service "PostgreSQL" is the
// stand-in service, copied in as the component's "bin\postgres.exe" and registered as the component's
// InstallService.bat registers it; a file "postgres.fail-start" beside it makes every start fail. The
// stand-in initdb script answers what a file "initdb.<answer>" in the record folder tells it (0, 1, 2,
// none), or, untold, as the helper would.
#include "components/tests/StepsTestSupport.h"
#include "engine/tests/UnitSupport.h"
#include "components/tests/RunBoundsSupport.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "base/ServerManager.h"
#include "components/database/DatabasePlans.h"
#include "config/CharacterMgr.h"
#include "config/ConfigXmlHandler.h"
#include "config/InstallState.h"
#include "config/ModeMgr.h"
#include "config/RegeditInfo.h"
#include "components/Component.h"
#include "engine/ProcessMgr.h"

using namespace stepstest;
using namespace enginetest;

namespace {

const char* const kService = "PostgreSQL";

std::string Bin()
{
    return kRoot + "\\VRX Servers\\PostgreSQL11.8\\bin";
}

// How often the stand-in logged the event.
int Events(const std::string& event)
{
    const std::string log = ReadFile(Bin() + "\\postgres.log");
    int count = 0;
    for (size_t at = log.find(" " + event + "\r\n"); at != std::string::npos; at = log.find(" " + event + "\r\n", at + 1))
        ++count;
    return count;
}

void RegisterDatabaseService()
{
    Base::CServerManager::GetInstance()->stopService(kService);
    RemoveService(kService);
    WriteRegisteringScript(Bin(), "register.bat", kService, "postgres.exe");
    SetUp::CComponent(SetUp::kComponentDatabase, kRoot, enginetest::ComponentRun(kRoot))
        .InstallService("register.bat", Bin(), "");
    ASSERT_NE(ServiceStartType(kService), -1);
    DeleteFileA((Bin() + "\\postgres.log").c_str());
}

} // namespace

TEST(DbService, ARunningServiceIsLeftAsItIsAStoppedOneIsStarted)
{
    RegisterDatabaseService();
    Base::CServerManager* services = Base::CServerManager::GetInstance();
    ASSERT_TRUE(services->startService(kService));
    {
        SCOPED_TRACE("running");
        SetUp::CComponent upgradeTool(SetUp::kComponentDbUpgradeTool, kRoot, enginetest::ComponentRun(kRoot));
        EXPECT_TRUE(upgradeTool.EnsureDBServiceRunning());
        EXPECT_EQ(Events("started"), 1);
        EXPECT_EQ(Events("stop asked"), 0) << "a running service is not stopped";
    }
    {
        SCOPED_TRACE("stopped");
        ASSERT_TRUE(services->stopService(kService));
        SetUp::CComponent upgradeTool(SetUp::kComponentDbUpgradeTool, kRoot, enginetest::ComponentRun(kRoot));
        EXPECT_TRUE(upgradeTool.EnsureDBServiceRunning());
        EXPECT_TRUE(services->isServiceRunning(kService));
        EXPECT_EQ(Events("started"), 2);
    }
    services->stopService(kService);
    RemoveService(kService);
}

// Every start of the service fails: each attempt ends as soon as the service has stopped again, and
// the step gives up after its attempts, far within the time a single start that stays pending may take.
TEST(DbService, AServiceThatNeverStartsIsReportedWithinTheAttempts)
{
    RegisterDatabaseService();
    WriteFile(Bin() + "\\postgres.fail-start", "");
    const DWORD begin = GetTickCount();
    SetUp::CComponent upgradeTool(SetUp::kComponentDbUpgradeTool, kRoot, enginetest::ComponentRun(kRoot));
    EXPECT_FALSE(upgradeTool.EnsureDBServiceRunning());
    const DWORD elapsed = GetTickCount() - begin;
    EXPECT_EQ(Events("start failed"), 1 + SetUp::kDbServiceStartRetries);
    EXPECT_LT(elapsed, 60000u) << "ms";
    std::printf("a database service that never starts: false after %lu ms\n", static_cast<unsigned long>(elapsed));
    DeleteFileA((Bin() + "\\postgres.fail-start").c_str());
    RemoveService(kService);
}

namespace {

const std::string kData = kWork + "\\pg data";

std::string Db()
{
    return kRoot + "\\VRX Servers\\PostgreSQL11.8";
}

std::string Tell(const char* key)
{
    return Base::WStringToString(SetUp::CCharacterMgr::GetInstance()->GetString(key));
}

// The records of the database's stand-in scripts, and the told answer, forgotten.
void ForgetRecords()
{
    for (const char* script : {"install.bat", "preinstall.bat", "instance_init.bat", "InstallService.bat", "createDB.bat"})
        DeleteFileA((StandinRecordFolder() + "\\" + script + ".log").c_str());
    for (const char* answer : {"0", "1", "2", "none"})
        DeleteFileA((StandinRecordFolder() + "\\initdb." + answer).c_str());
}

void TellInitDb(const char* answer)
{
    if (answer)
        WriteFile(StandinRecordFolder() + "\\initdb." + answer, "");
}

// No database installed: no services, no folder, no data, no records.
void ForgetDatabase()
{
    Base::CServerManager* services = Base::CServerManager::GetInstance();
    for (const char* service : {kService, SetUp::kInitDbHelperService}) {
        services->stopService(service);
        RemoveService(service);
    }
    RemoveTree(Db());
    RemoveTree(kData);
    ForgetRecords();
    SetUp::CProcessMgr::GetInstance()->SetKeepDbData(false);
}

// The database's installed step after its archive was unpacked, as the engine runs it; the number of
// database-initialisation failures it reported.
int InstallDatabase(const SetUp::RunBounds& bounds = SetUp::RunBounds())
{
    int failures = 0;
    SetUp::CProcessMgr* engine = SetUp::CProcessMgr::GetInstance();
    engine->setDbInitFailedFunc([&failures] { ++failures; });
    SetUp::CInstallState::GetInstance()->SetDBDataPath(kData);
    SetUp::CComponent component(SetUp::kComponentDatabase, kRoot, enginetest::ComponentRun(kRoot));
    UseBounds(component, bounds);
    component.installing();
    EXPECT_TRUE(engine->deployComponent(kRoot, SetUp::kComponentDatabase));
    component.installed();
    engine->setDbInitFailedFunc(SetUp::FnNotify());
    return failures;
}

std::string InstanceRecord()
{
    return "instance_init.bat|" + Db() + "\\cms_init|\"" + Db() + "\\\" \"" + kData + "\" 0";
}

} // namespace

// A first installation of the full package: the cluster comes from the initdb script, whose answer
// decides. Created: the service is registered, runs, and the instance is made. Any other answer (or
// none within the bound, or an answer from an earlier run only): the user is told, the failure is
// reported, nothing is registered, and an old cluster in the data path is kept with everything in it.
TEST(DatabaseSteps, FirstInstallationByTheInitdbAnswer)
{
    struct Case {
        const char* name;
        const char* told;    // nullptr: the stand-in answers by the data path
        bool userCluster;    // the data path holds the user's cluster already
        bool staleCreated;   // an earlier run's "created" answer lies in the result folder
        int result;
    };
    const Case cases[] = {
        {"created", "0", false, false, SetUp::kInitDbCreated},
        {"an old cluster", "1", false, false, SetUp::kInitDbOldCluster},
        {"creation failed", "2", false, false, SetUp::kInitDbFailed},
        {"no answer", "none", false, false, SetUp::kInitDbNoAnswer},
        {"no answer over an earlier run's", "none", false, true, SetUp::kInitDbNoAnswer},
        {"the user's cluster in the data path", nullptr, true, false, SetUp::kInitDbOldCluster},
    };
    const unsigned long kBoundMs = 3000;
    SetUp::RunBounds bounds;
    bounds.initDbResultMs = kBoundMs;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ForgetDatabase();
        PrepareRun(Run::kFresh);
        TellInitDb(c.told);
        if (c.userCluster) {
            WriteFile(kData + "\\PG_VERSION", "11\r\n");
            WriteFile(kData + "\\base\\1\\user.dat", "the user's data");
        }
        if (c.staleCreated)
            WriteFile(Db() + "\\cms_init\\initdb\\initdb_result\\error_0.txt", "an earlier run");
        const size_t logBefore = StopLogAndRead(kLogDir).size();
        const DWORD begin = GetTickCount();

        const int failures = InstallDatabase(bounds);

        const DWORD elapsed = GetTickCount() - begin;
        const std::string log = StopLogAndRead(kLogDir).substr(logBefore);
        EXPECT_NE(log.find("InitDbBatExec result:" + std::to_string(c.result)), std::string::npos) << log;
        EXPECT_EQ(ServiceStartType(SetUp::kInitDbHelperService), -1) << "the helper is removed in every case";
        EXPECT_EQ(Records("install.bat").size(), 1u);
        const bool created = c.result == SetUp::kInitDbCreated;
        EXPECT_EQ(failures, created ? 0 : 1);
        EXPECT_EQ(SetUp::CProcessMgr::GetInstance()->GetKeepDbData(), c.result == SetUp::kInitDbOldCluster);
        if (created) {
            EXPECT_TRUE(Base::CServerManager::GetInstance()->isServiceRunning(kService));
            EXPECT_EQ(Records("preinstall.bat"),
                      std::vector<std::string>{"preinstall.bat|" + Db() + "\\cms_init|INSTALL \"" + kData + "\" 0"});
            EXPECT_EQ(Records("InstallService.bat"),
                      std::vector<std::string>{"InstallService.bat|" + Db() + "\\bin|\"" + kData + "\""});
            EXPECT_EQ(Records("instance_init.bat"), std::vector<std::string>{InstanceRecord()});
            EXPECT_TRUE(Exists(kData + "\\PG_VERSION"));
            EXPECT_FALSE(Exists(Db() + "\\data")) << "the archive's data template is removed";
            EXPECT_EQ(FailedActionsOf(log, "SetUp::CComponent::DatabaseInstalled"), "");
        } else {
            EXPECT_EQ(ServiceStartType(kService), -1) << "nothing is registered";
            EXPECT_TRUE(Records("InstallService.bat").empty());
            EXPECT_TRUE(Records("instance_init.bat").empty());
            const char* message = c.result == SetUp::kInitDbOldCluster
                                      ? "QEND-ControlClient.b70ba7da269c4d188fb89ad99c0e4152.msg"
                                      : "QEND-ControlClient.a737177c888f4d62afc7e5096a3f80f8.msg";
            EXPECT_NE(log.find("Slient install error: " + Tell(message)), std::string::npos) << log;
        }
        if (c.result == SetUp::kInitDbNoAnswer) {
            EXPECT_GE(elapsed, kBoundMs);
            EXPECT_LT(elapsed, kBoundMs + 30000) << "ms";
        }
        if (c.userCluster) {
            EXPECT_EQ(ReadFile(kData + "\\base\\1\\user.dat"), "the user's data");
            EXPECT_EQ(ReadFile(kData + "\\PG_VERSION"), "11\r\n");
        }
    }
    ForgetDatabase();
}

// Through the engine's unit, as an installation runs the component: a failed initialisation stops the
// unit and is recorded once as the database's failure (an unattended run then ends with its failure
// code, not 0).
TEST(DatabaseSteps, AFailedInitialisationIsTheComponentsRecordedFailure)
{
    ForgetDatabase();
    PrepareRun(Run::kFresh);
    TellInitDb("2");
    SetUp::CInstallState::GetInstance()->SetDBDataPath(kData);
    SetUp::CProcessMgr* engine = SetUp::CProcessMgr::GetInstance();
    const auto operation = enginetest::AloneOperation(kRoot, 2);
    std::shared_ptr<SetUp::CComponentImp> component = engine->CreateComponent(kRoot, operation->run);
    enginetest::InstallOneUnit(*operation, SetUp::kComponentDatabase, kRoot, component);
    const std::vector<std::string> failures = operation->Outcome().FailureTexts();
    ASSERT_EQ(failures.size(), 1u);
    EXPECT_NE(failures.back().find("(0)"), std::string::npos) << failures.back();
    EXPECT_NE(failures.back().find("the database could not be initialised"), std::string::npos) << failures.back();
    EXPECT_EQ(ServiceStartType(kService), -1);
    ForgetDatabase();
}

// A repair runs only preinstall.bat with REPAIR and restarts the service; an upgrade runs only
// preinstall.bat with UPGRADE. Neither initialises, registers or makes the instance again.
TEST(DatabaseSteps, RepairAndUpgradeOnlyPrepareTheInstalledDatabase)
{
    ForgetDatabase();
    PrepareRun(Run::kFresh);
    ASSERT_EQ(InstallDatabase(), 0);
    ASSERT_TRUE(Base::CServerManager::GetInstance()->isServiceRunning(kService));
    struct Case {
        const char* name;
        stepstest::Run run;
        const char* word;
        bool restarted;
    };
    const Case cases[] = {{"repair", Run::kRepair, "REPAIR", true}, {"upgrade", Run::kUpgrade, "UPGRADE", false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ForgetRecords();
        DeleteFileA((Bin() + "\\postgres.log").c_str());
        PrepareRun(c.run, "1.0.0");
        SetUp::CInstallState::GetInstance()->SetDBDataPath(kData);
        SetUp::CComponent(SetUp::kComponentDatabase, kRoot, enginetest::ComponentRun(kRoot)).installed();
        EXPECT_EQ(Records("preinstall.bat"),
                  std::vector<std::string>{"preinstall.bat|" + Db() + "\\cms_init|" + c.word + " \"" + kData + "\" 0"});
        EXPECT_TRUE(Records("install.bat").empty());
        EXPECT_TRUE(Records("InstallService.bat").empty());
        EXPECT_TRUE(Records("instance_init.bat").empty());
        EXPECT_EQ(Events("stop asked"), c.restarted ? 1 : 0);
        EXPECT_EQ(Events("started"), c.restarted ? 1 : 0);
        EXPECT_TRUE(Base::CServerManager::GetInstance()->isServiceRunning(kService));
    }
    PrepareRun(Run::kFresh);
    ForgetDatabase();
}

// Installed, then removed through the component object twice. The service, its programs and the folder
// go; the data go unless the user chose to keep them: kept data outside the install root stay where they
// are, kept data inside the component's folder are moved beside the install root before the folder goes,
// and where they could not be moved (the install root unknown) the folder stays with them.
TEST(DatabaseRemoval, InstalledThenRemovedLeavesOnlyTheKeptData)
{
    struct Case {
        const char* name;
        bool keep;
        std::string data;
        bool rootKnown;
        std::string keptAt; // "" when the data go
    };
    const Case cases[] = {
        {"data removed", false, kData, false, ""},
        {"data kept", true, kData, false, kData},
        {"data kept inside the folder, not movable", true, Db() + "\\pgdata", false, Db() + "\\pgdata"},
        {"data kept inside the folder", true, Db() + "\\pgdata", true, kWork + "\\pgdata"},
    };
    SetUp::CProcessMgr* engine = SetUp::CProcessMgr::GetInstance();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ForgetDatabase();
        RemoveTree(c.data);
        RemoveTree(kWork + "\\pgdata");
        PrepareRun(Run::kFresh);
        if (c.rootKnown) {
            // The engine's install root, as a removal knows it: the product's registered location.
            SetUp::CRegeditInfo registry;
            registry.SetProductType(SetUp::kProductFull);
            ASSERT_TRUE(registry.WriteInstallLocation(kRoot));
        }
        SetUp::CInstallState::GetInstance()->SetDBDataPath(c.data);
        engine->SetDataPath(c.data);
        SetUp::CComponent component(SetUp::kComponentDatabase, kRoot, enginetest::ComponentRun(kRoot));
        ASSERT_TRUE(engine->deployComponent(kRoot, SetUp::kComponentDatabase));
        component.installed();
        ASSERT_TRUE(Base::CServerManager::GetInstance()->isServiceRunning(kService));
        WriteFile(c.data + "\\base\\1\\user.dat", "the user's data");
        engine->SetKeepDbData(c.keep);

        for (int run = 1; run <= 2; ++run) {
            SCOPED_TRACE(run);
            SetUp::CComponent(SetUp::kComponentDatabase, kRoot, enginetest::ComponentRun(kRoot)).uninstall();
            EXPECT_EQ(ServiceStartType(kService), -1);
            const bool folderStays = c.keep && !c.rootKnown && c.data != kData;
            EXPECT_EQ(Exists(Db()), folderStays);
            if (c.keptAt.empty()) {
                EXPECT_FALSE(Exists(c.data));
            } else {
                EXPECT_EQ(ReadFile(c.keptAt + "\\base\\1\\user.dat"), "the user's data");
            }
        }
        engine->SetKeepDbData(false);
        RemoveTree(c.data);
        RemoveTree(kWork + "\\pgdata");
    }
    ForgetDatabase();
}

// The upgrade tool (id 1) has no removal step: its removal takes its folder, twice without a failure,
// and leaves the database's folder beside it alone.
TEST(DatabaseRemoval, TheUpgradeToolsRemovalTakesOnlyItsFolder)
{
    const std::string tool = kRoot + "\\VRX Servers\\DBUpgradeTool";
    WriteFile(tool + "\\DBUpgradeTool.exe", "the tool");
    WriteFile(tool + "\\UpgradeSetup.xml", "<UpgradeSetup/>");
    WriteFile(Db() + "\\standin.txt", "the database's");
    for (int run = 1; run <= 2; ++run) {
        SCOPED_TRACE(run);
        SetUp::CComponent(SetUp::kComponentDbUpgradeTool, kRoot, enginetest::ComponentRun(kRoot)).uninstall();
        EXPECT_FALSE(Exists(tool));
        EXPECT_EQ(ReadFile(Db() + "\\standin.txt"), "the database's");
    }
    RemoveTree(Db());
}

// The INITDATA stage's two operations through a component object of id 0. initDatabase (the full
// package with the servers selected) starts the database and runs the open-data server's createDB.bat
// with its output appended to the installation log's createDB.log. SetSYSHotSpareInstallType writes "2"
// into SYS's maintenance configuration only on the maintenance of a mirror hot spare.
TEST(DatabaseStages, InitDatabaseAndTheHotSpareType)
{
    RegisterDatabaseService();
    ForgetRecords();
    PrepareRun(Run::kFresh);
    SetUp::CModeMgr::GetInstance()->SetServerSelected(true);
    SetUp::CInstallState::GetInstance()->SetDBDataPath(kData);
    const std::string odsDb = kRoot + "\\VRX Servers\\OpenAPI\\OpenDataServer\\maintain\\ods_db";
    WriteFile(odsDb + "\\createDB.bat", "@echo off\r\nif not exist \"%SystemDrive%\\StandinRecords\" mkdir \"%SystemDrive%\\StandinRecords\"\r\n>>\"%SystemDrive%\\StandinRecords\\createDB.bat.log\" echo createDB.bat^|%CD%^|%*\r\necho created\r\n");
    MakeFolders(kRoot + "\\installation log");
    SetUp::CComponent(SetUp::kComponentDatabase, kRoot, enginetest::ComponentRun(kRoot)).initDatabase();
    EXPECT_TRUE(Base::CServerManager::GetInstance()->isServiceRunning(kService));
    const std::vector<std::string> createDb = Records("createDB.bat");
    ASSERT_EQ(createDb.size(), 1u);
    EXPECT_EQ(createDb[0].rfind("createDB.bat|" + odsDb + "|\"" + Db() + "\\\" \"" + kData + "\" 0", 0), 0u)
        << createDb[0];
    EXPECT_NE(ReadFile(kRoot + "\\installation log\\createDB.log").find("created"), std::string::npos);
    Base::CServerManager::GetInstance()->stopService(kService);

    // A database that does not start creates nothing and is the run's failure, also where no component
    // is being installed to record it against.
    ForgetRecords();
    WriteFile(Bin() + "\\postgres.fail-start", "");
    SetUp::CProcessMgr* engine = SetUp::CProcessMgr::GetInstance();
    const size_t before = engine->GetFailures().size();
    SetUp::CComponent(SetUp::kComponentDatabase, kRoot, enginetest::ComponentRun(kRoot)).initDatabase();
    EXPECT_TRUE(Records("createDB.bat").empty());
    ASSERT_EQ(engine->GetFailures().size(), before + 1);
    EXPECT_NE(engine->GetFailures().back().find("the database service did not start"), std::string::npos);
    DeleteFileA((Bin() + "\\postgres.fail-start").c_str());
    RemoveService(kService);

    const std::string config = kRoot + "\\VRX Servers\\SYS\\META_INFO\\SYS\\runtime_script\\maintain\\Config.xml";
    struct Case {
        const char* name;
        bool sameVersion;
        int installType;
        bool servers;
        const char* written;
    };
    const Case cases[] = {
        {"mirror maintenance", true, SetUp::kInstallTypeMirrorHotSpare, true, "2"},
        {"normal maintenance", true, SetUp::kInstallTypeNormal, true, "0"},
        {"mirror without the servers", true, SetUp::kInstallTypeMirrorHotSpare, false, "0"},
        {"mirror first installation", false, SetUp::kInstallTypeMirrorHotSpare, true, "0"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        WriteFile(config, "<?xml version=\"1.0\"?>\n<Config><InstallType>0</InstallType></Config>\n");
        SetUp::CRegeditInfo registry;
        registry.DeleteProductKey(SetUp::kProductFull);
        if (c.sameVersion) {
            registry.WriteUninstallValue("ProductGuid", registry.GetProductGUID(SetUp::kProductFull), SetUp::kProductFull);
            registry.WriteUninstallValue("DisplayVersion", SetUp::CConfigXmlHandler::GetInstance()->GetVersion(),
                                         SetUp::kProductFull);
        }
        SetUp::CModeMgr* mode = SetUp::CModeMgr::GetInstance();
        mode->DetectInstallMode();
        ASSERT_EQ(mode->GetRunMode(), c.sameVersion ? SetUp::kInstallModeSameVersion : SetUp::kInstallModeFirstInstall);
        mode->SetInstallType(c.installType);
        mode->SetServerSelected(c.servers);
        SetUp::CComponent(SetUp::kComponentDatabase, kRoot, enginetest::ComponentRun(kRoot))
            .SetSYSHotSpareInstallType();
        const std::string text = ReadFile(config);
        EXPECT_NE(text.find(std::string("<InstallType>") + c.written + "</InstallType>"), std::string::npos) << text;
    }
    SetUp::CModeMgr::GetInstance()->SetServerSelected(false);
    PrepareRun(Run::kFresh);
}
