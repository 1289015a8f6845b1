// The agent's steps run for real (StepsTestSupport.h): the agent (component 103) installed through the
// engine's one-component runner (installing, the full test package's TuvoAgent.7z unpacked, installed),
// over the old watchdog layout of an upgrade and an earlier agent of a repair; its cluster section; the
// programs and the service of another installation left alone. The stand-in PreInstall.exe records its
// runs, writes the backup for "Backup" and needs it for the "Restore" of a repair or an upgrade; the
// upgrade's backup script (resource 495) writes it too.
#include "components/tests/StepsTestSupport.h"
#include "engine/tests/UnitSupport.h"

#include <windows.h>

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "base/ServerManager.h"
#include "components/ComponentSteps.h"
#include "config/Codes.h"
#include "config/InstallState.h"
#include "config/TargetExeController.h"
#include "components/Component.h"
#include "engine/ProcessMgr.h"

using namespace stepstest;
using namespace enginetest;

namespace {

const std::string kAgent = kRoot + "\\VRX Servers\\TuvoAgent";
const std::string kOldWatchdog = kRoot + "\\VRX Servers\\Watchdog";

// The agent through the engine's runner; the failures it added.
std::vector<std::string> InstallAgent()
{
    SetUp::CProcessMgr* engine = SetUp::CProcessMgr::GetInstance();
    const auto operation = enginetest::AloneOperation(kRoot, 2);
    std::shared_ptr<SetUp::CComponentImp> component = engine->CreateComponent(kRoot, operation->run);
    enginetest::InstallOneUnit(*operation, SetUp::kComponentAgent, kRoot, component);
    return operation->Outcome().FailureTexts();
}

void RemoveAgent()
{
    PrepareRun(Run::kFresh);
    SetUp::CComponent(SetUp::kComponentAgent, kRoot, enginetest::ComponentRun(kRoot)).uninstall();
}

// The old watchdog layout an installation before 1.05.000 left.
void LayOutOldWatchdog()
{
    WriteFile(kOldWatchdog + "\\WatchDogServer\\WatchDogServer.cfg", "server settings");
    WriteFile(kOldWatchdog + "\\WatchDog.cfg", "desktop settings");
}

} // namespace

// A mirror hot spare's agent through the engine's one-component runner: the service set to start on demand
// and the state service registered; its removal tells the pre-install tool and leaves neither service,
// nor the folder, nor a program that would hold it.
TEST(AgentSteps, MirrorInstalledThroughTheRunnerThenRemovedLeavesNothing)
{
    RemoveTree(kRoot);
    PrepareRun(Run::kFresh, "", SetUp::kInstallTypeMirrorHotSpare);
    RemoveTree(StandinRecordFolder());
    ASSERT_EQ(InstallAgent(), std::vector<std::string>{});
    EXPECT_EQ(ServiceStartType("TuvoAgent"), SERVICE_DEMAND_START);
    EXPECT_NE(ServiceStartType("StateService"), -1);
    EXPECT_EQ(Records("install.bat").size(), 3u) << "the desktop program's, the service's, the state service's";
    EXPECT_TRUE(Exists(kAgent + "\\META_INFO\\TuvoAgent\\runtime_script\\maintain\\DefaultCert\\A-server"));

    PrepareRun(Run::kFresh, "", SetUp::kInstallTypeMirrorHotSpare);
    SetUp::CComponent(SetUp::kComponentAgent, kRoot, enginetest::ComponentRun(kRoot)).uninstall();
    for (const char* service : {"TuvoAgent", "StateService"}) {
        for (int attempt = 0; attempt < 100 && ServiceStartType(service) != -1; ++attempt)
            Sleep(100);
        EXPECT_EQ(ServiceStartType(service), -1) << service;
    }
    EXPECT_FALSE(Exists(kAgent));
    const std::vector<std::string> tool = Records("PreInstall.exe");
    ASSERT_FALSE(tool.empty());
    EXPECT_EQ(tool.back(), "PreInstall.exe|" + kAgent + "|UNINSTALL 0_0 \"0_0\" \"\" 1");
    EXPECT_EQ(Records("unins000.bat").size(), 1u);
    PrepareRun(Run::kFresh);
}

// An upgrade from 1.04.000 whose copy into the agent's layout fails keeps both old folders with their files,
// deletes nothing of the agent and unpacks nothing; once the copy can succeed the old layout is moved, its
// backup script runs in the nested layout it made, and the agent is installed and restored from it.
TEST(AgentSteps, OldWatchdogLayoutKeptWhenItsCopyFailsMovedWhenItSucceeds)
{
    RemoveTree(kRoot);
    PrepareRun(Run::kUpgrade, "1.04.000");
    RemoveTree(StandinRecordFolder());
    LayOutOldWatchdog();
    // A file of the new layout that another program holds open without sharing: xcopy cannot replace it.
    const std::string held = kAgent + "\\TuvoAgent\\WatchDogServer.cfg";
    WriteFile(held, "an earlier copy");
    HANDLE file = CreateFileA(held.c_str(), GENERIC_READ, 0, nullptr, OPEN_EXISTING, 0, nullptr);
    ASSERT_NE(file, INVALID_HANDLE_VALUE);

    EXPECT_NE(InstallAgent(), std::vector<std::string>{});
    CloseHandle(file);
    EXPECT_EQ(ReadFile(kOldWatchdog + "\\WatchDogServer\\WatchDogServer.cfg"), "server settings");
    EXPECT_EQ(ReadFile(kOldWatchdog + "\\WatchDog.cfg"), "desktop settings");
    EXPECT_FALSE(Exists(kAgent + "\\standin.txt")) << "the archive was unpacked over a failed step";
    EXPECT_EQ(Records("backup.bat"), std::vector<std::string>{});
    EXPECT_EQ(Records("PreInstall.exe"), std::vector<std::string>{});

    EXPECT_EQ(InstallAgent(), std::vector<std::string>{});
    EXPECT_FALSE(Exists(kOldWatchdog));
    EXPECT_EQ(Records("backup.bat"), std::vector<std::string>{"backup.bat|" + kAgent + "\\TuvoAgent|0"});
    EXPECT_TRUE(Exists(kAgent + "\\standin.txt"));
    EXPECT_FALSE(Exists(kAgent + "\\TuvoAgent\\WatchDogServer.cfg")) << "the agent folder is replaced after its backup";
    const std::vector<std::string> tool = Records("PreInstall.exe");
    ASSERT_EQ(tool.size(), 1u);
    EXPECT_NE(tool[0].find("|UPDATE "), std::string::npos) << tool[0];
    EXPECT_NE(tool[0].find(" Restore 0"), std::string::npos) << tool[0];
    EXPECT_NE(ServiceStartType("TuvoAgent"), -1);
    RemoveAgent();
}

// An upgrade whose backup script cannot be copied into the agent folder runs no script and keeps the agent
// folder with its configuration: the step fails before the folder is deleted and the archive is not
// unpacked over it.
TEST(AgentSteps, UpgradeWhoseBackupScriptIsNotInPlaceKeepsTheAgentFolder)
{
    RemoveTree(kRoot);
    PrepareRun(Run::kFresh);
    ASSERT_EQ(InstallAgent(), std::vector<std::string>{});
    const std::string marker = kAgent + "\\standin.txt";
    // A folder of the script's name, with a file in it, stands where the script must go.
    const std::string blocked = kAgent + "\\backup.bat";
    PrepareRun(Run::kUpgrade, "2.3.0");
    RemoveTree(StandinRecordFolder());
    WriteFile(blocked + "\\held.txt", "in the way");
    WriteFile(marker, "this installation's");
    EXPECT_NE(InstallAgent(), std::vector<std::string>{});
    EXPECT_EQ(ReadFile(marker), "this installation's") << "the agent folder was replaced without its backup";
    EXPECT_TRUE(Exists(kAgent + "\\META_INFO\\TuvoAgent\\runtime_script\\ComponentDetail.config"));
    EXPECT_EQ(Records("backup.bat"), std::vector<std::string>{}) << "nothing of that name runs";
    RemoveTree(blocked);
    RemoveAgent();
}

// An upgrade whose backup script runs and fails (it saved nothing) keeps the agent folder with its
// configuration: the step fails before the folder is deleted and the archive is not unpacked over it.
TEST(AgentSteps, UpgradeWhoseBackupScriptFailsKeepsTheAgentFolder)
{
    RemoveTree(kRoot);
    PrepareRun(Run::kFresh);
    ASSERT_EQ(InstallAgent(), std::vector<std::string>{});
    const std::string marker = kAgent + "\\standin.txt";
    const std::string failing = StandinRecordFolder() + "\\backup.fail";
    PrepareRun(Run::kUpgrade, "2.3.0");
    RemoveTree(StandinRecordFolder());
    WriteFile(failing, "");
    WriteFile(marker, "this installation's");
    EXPECT_NE(InstallAgent(), std::vector<std::string>{});
    EXPECT_EQ(Records("backup.bat").size(), 1u) << "the script ran";
    EXPECT_FALSE(Exists(StandinRecordFolder() + "\\PreInstall.backup"));
    EXPECT_EQ(ReadFile(marker), "this installation's") << "the agent folder was replaced without its backup";
    EXPECT_TRUE(Exists(kAgent + "\\META_INFO\\TuvoAgent\\runtime_script\\ComponentDetail.config"));
    DeleteFileA(failing.c_str());
    RemoveAgent();
}

// The platform's products share one agent: an agent service of another installation (its program in that
// installation's agent folder) serves this one. The stop of the servers, the agent's installation, the
// agent-start stage and the agent's removal neither stop nor delete it; the run that finds it not running
// has no agent and says so with a failure.
TEST(AgentSteps, AnotherInstallationsAgentIsUsedNeitherStoppedNorDeleted)
{
    RemoveTree(kRoot);
    PrepareRun(Run::kFresh);
    RemoveTree(StandinRecordFolder());
    const std::string other = kWork + "\\Other Root\\VRX Servers\\TuvoAgent";
    WriteRegisteringScript(other, "register.bat", "TuvoAgent", "TuvoAgent.exe");
    for (int attempt = 0; attempt < 50 && ServiceStartType("TuvoAgent") == -1; ++attempt) {
        if (attempt)
            Sleep(100);
        SetUp::CComponent(SetUp::kComponentAgent, kRoot, enginetest::ComponentRun(kRoot))
            .InstallService("register.bat", other, "");
    }
    Base::CServerManager* services = Base::CServerManager::GetInstance();
    ASSERT_TRUE(services->startService("TuvoAgent"));
    auto stillTheOther = [&](const char* after) {
        std::string commandLine;
        EXPECT_TRUE(services->getServiceCommandLine("TuvoAgent", commandLine)) << after;
        EXPECT_NE(commandLine.find(other), std::string::npos) << after << ": " << commandLine;
        EXPECT_TRUE(services->isServiceRunning("TuvoAgent")) << after;
    };

    SetUp::CTargetExeController(kRoot).StopServerProcesses();
    stillTheOther("the stop of the servers");
    EXPECT_EQ(InstallAgent(), std::vector<std::string>{});
    stillTheOther("the agent's installation");
    SetUp::CProcessMgr* engine = SetUp::CProcessMgr::GetInstance();
    const size_t failures = engine->GetFailures().size();
    engine->startServices(kRoot);
    EXPECT_EQ(engine->GetFailures().size(), failures) << "the shared agent runs";
    stillTheOther("the agent-start stage");
    RemoveAgent();
    stillTheOther("the agent's removal");
    for (const std::string& run : Records("uninstall.bat"))
        EXPECT_EQ(run.find(kAgent + "\\META_INFO\\TuvoAgent\\"), std::string::npos) << run;

    // Not running: this installation has no agent, and the run ends failed.
    ASSERT_TRUE(services->stopService("TuvoAgent"));
    engine->startServices(kRoot);
    EXPECT_EQ(engine->GetFailures().size(), failures + 1);
    EXPECT_FALSE(services->isServiceRunning("TuvoAgent")) << "nor did the stage start another's agent";

    RemoveService("TuvoAgent");
    RemoveTree(kWork + "\\Other Root");
    PrepareRun(Run::kFresh);
}

// A repair whose pre-install tool fails, or is missing, saves nothing: the step fails and the agent folder
// is not unpacked over; with the tool working the repair saves and restores.
TEST(AgentSteps, RepairThatCannotSaveTheConfigurationReplacesNothing)
{
    RemoveTree(kRoot);
    PrepareRun(Run::kFresh);
    ASSERT_EQ(InstallAgent(), std::vector<std::string>{});
    const std::string marker = kAgent + "\\standin.txt";
    const std::string tool = kAgent + "\\PreInstall.exe";
    const std::string toolCopy = kWork + "\\PreInstall.exe";
    ASSERT_TRUE(CopyFileA(tool.c_str(), toolCopy.c_str(), FALSE));

    const struct {
        const char* label;
        bool failing;
        bool missing;
    } cases[] = {{"the tool fails", true, false}, {"the tool is missing", false, true}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.label);
        PrepareRun(Run::kRepair, "2.4.0");
        RemoveTree(StandinRecordFolder());
        MakeFolders(StandinRecordFolder());
        if (c.failing)
            WriteFile(StandinRecordFolder() + "\\PreInstall.fail", "");
        if (c.missing)
            DeleteFileA(tool.c_str());
        WriteFile(marker, "this installation's");
        EXPECT_NE(InstallAgent(), std::vector<std::string>{});
        EXPECT_EQ(ReadFile(marker), "this installation's") << "unpacked over a configuration that was not saved";
        DeleteFileA((StandinRecordFolder() + "\\PreInstall.fail").c_str());
        CopyFileA(toolCopy.c_str(), tool.c_str(), FALSE);
    }

    PrepareRun(Run::kRepair, "2.4.0");
    RemoveTree(StandinRecordFolder());
    EXPECT_EQ(InstallAgent(), std::vector<std::string>{});
    const std::vector<std::string> runs = Records("PreInstall.exe");
    ASSERT_EQ(runs.size(), 2u);
    EXPECT_EQ(runs[0].rfind("PreInstall.exe|" + kAgent + "|REPAIR ", 0), 0u) << runs[0];
    EXPECT_NE(runs[0].find(" Backup "), std::string::npos) << runs[0];
    EXPECT_NE(runs[1].find(" Restore "), std::string::npos) << runs[1];
    RemoveAgent();
}

// The cluster section of ComponentDetail.config (the archive's has none) written by the agent's operation
// twice: the second run changes no byte. A shared-storage hot spare also runs the cluster script after
// the unpacking with the share.
TEST(AgentSteps, ClusterSectionWrittenTwiceIsByteIdentical)
{
    RemoveTree(kRoot);
    PrepareRun(Run::kFresh, "", SetUp::kInstallTypeSharedStorageHotSpare);
    const std::string share = "\\\\nas\\cluster share";
    SetUp::CInstallState::GetInstance()->SetClusterSharePath(share);
    RemoveTree(StandinRecordFolder());
    ASSERT_EQ(InstallAgent(), std::vector<std::string>{});
    EXPECT_EQ(Records("CopyConfigForCluster.bat"),
              std::vector<std::string>{"CopyConfigForCluster.bat|" + kAgent + "\\META_INFO|\"" + share + "\" INSTALL Restore"});

    const std::string config = kAgent + "\\META_INFO\\TuvoAgent\\runtime_script\\ComponentDetail.config";
    const std::string delivered = ReadFile(config);
    ASSERT_EQ(delivered.find("WinCluster"), std::string::npos);
    SetUp::CComponent agent(SetUp::kComponentAgent, kRoot, enginetest::ComponentRun(kRoot));
    ASSERT_TRUE(agent.UpdateTuvoAgentClusterConfig());
    const std::string once = ReadFile(config);
    EXPECT_NE(once.find("<ClusterEnable>1</ClusterEnable>"), std::string::npos) << once;
    EXPECT_NE(once.find("<ClusterSharePath>" + share + "</ClusterSharePath>"), std::string::npos) << once;
    EXPECT_NE(once.find("<ComponentName>TuvoAgent</ComponentName>"), std::string::npos) << once;
    ASSERT_TRUE(agent.UpdateTuvoAgentClusterConfig());
    EXPECT_EQ(ReadFile(config), once);

    SetUp::CInstallState::GetInstance()->SetClusterSharePath("");
    RemoveAgent();
}

// The step ends the service manager and the watchdogs of this installation only: a program of the same name
// of another product keeps running.
TEST(AgentSteps, AnotherProductsProgramOfTheSameNameKeepsRunning)
{
    RemoveTree(kRoot);
    PrepareRun(Run::kFresh);
    IdleProgram ours(kAgent + "\\TuvoAgentGUI.exe");
    IdleProgram oldOurs(kOldWatchdog + "\\WatchDog.exe");
    IdleProgram other(kWork + "\\Other Product\\TuvoAgentGUI.exe");
    IdleProgram otherOld(kWork + "\\Other Product\\Watchdog.exe");
    ASSERT_TRUE(ours.Running());
    ASSERT_TRUE(other.Running());
    SetUp::CComponent(SetUp::kComponentAgent, kRoot, enginetest::ComponentRun(kRoot)).WatchDogInstalling();
    EXPECT_TRUE(ours.WaitEnded());
    EXPECT_TRUE(oldOurs.WaitEnded());
    EXPECT_TRUE(other.Running());
    EXPECT_TRUE(otherOld.Running());
}

// The "TuvoAgent" service another installation of the platform registered (its program in that
// installation's agent folder) is the platform's shared agent: a first installation does not refuse it
// and its step does not remove it. One whose program lies anywhere else is refused as foreign.
TEST(AgentSteps, AnotherInstallationsAgentServiceIsNeitherRefusedNorRemoved)
{
    RemoveTree(kRoot);
    PrepareRun(Run::kFresh);
    const std::string platform = kWork + "\\Other Installation\\VRX Servers\\TuvoAgent";
    const std::string vendor = kWork + "\\Vendor";
    const struct {
        const char* label;
        std::string folder;
        const char* refused;
    } cases[] = {{"another installation's agent", platform, ""}, {"another vendor's program", vendor, "TuvoAgent"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.label);
        WriteRegisteringScript(c.folder, "register.bat", "TuvoAgent", "TuvoAgent.exe");
        for (int attempt = 0; attempt < 50 && ServiceStartType("TuvoAgent") == -1; ++attempt) {
            if (attempt)
                Sleep(100);
            SetUp::CComponent(SetUp::kComponentAgent, kRoot, enginetest::ComponentRun(kRoot))
                .InstallService("register.bat", c.folder, "");
        }
        ASSERT_NE(ServiceStartType("TuvoAgent"), -1);
        Base::CServerManager::GetInstance()->startService("TuvoAgent");
        EXPECT_EQ(SetUp::FindForeignService({SetUp::kComponentAgent}, kRoot), c.refused);
        SetUp::CComponent(SetUp::kComponentAgent, kRoot, enginetest::ComponentRun(kRoot)).WatchDogInstalling();
        EXPECT_TRUE(Base::CServerManager::GetInstance()->isServiceRunning("TuvoAgent")) << "removed by the step";
        Base::CServerManager::GetInstance()->stopService("TuvoAgent");
        RemoveService("TuvoAgent");
        for (int attempt = 0; attempt < 100 && ServiceStartType("TuvoAgent") != -1; ++attempt)
            Sleep(100);
    }
}
