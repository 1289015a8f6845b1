// The agent's plans (components/AgentPlans.h), natively: what its pre-install tool is told in each
// state of the machine, when the cluster script runs and with what, the steps' actions by run, that the
// agent folder and the old watchdog folders survive a backup or a copy that failed, the removal, and
// the cluster section of its configuration file.
#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "components/tests/StepPlansSupport.h"
#include "components/agent/AgentPlans.h"
#include "config/Codes.h"
#include "run/InstallFolders.h"
#include "plan/PlanExecutor.h"

using namespace SetUp;
using namespace stepplans;

namespace {

const std::string kAgent = "C:\\P\\VRX Servers\\TuvoAgent";
const std::string kWatchdog = "C:\\P\\VRX Servers\\Watchdog";

// The facts of a "fresh", "repair" or "upgrade" run of the product type.
StepFacts RunOf(const char* run, int productType = kProductFull, const std::string& installed = "2.4.0",
              int installType = kInstallTypeNormal)
{
    const std::string kind = run;
    StepFacts facts = kind == "repair"    ? RepairFacts(installed, installType)
                      : kind == "upgrade" ? UpgradeFacts(installed, installType)
                                          : FirstInstallFacts(installed, installType);
    facts.productType = productType;
    return facts;
}

InstalledAgentProduct Found(int recordedType = kAgentServerNone)
{
    return {true, recordedType};
}

// Plays the computer: every action succeeds and every condition holds, except the actions whose
// description contains `failing`.
class ScriptedRunner : public IActionRunner {
public:
    explicit ScriptedRunner(std::string failing = "") : m_failing(std::move(failing)) {}
    ActionReport Perform(const Action& action) override
    {
        const bool fails = !m_failing.empty() && action.description.find(m_failing) != std::string::npos;
        if (action.kind == ActionKind::kCustom && action.run)
            action.run();
        return {true, !fails, fails ? "failed" : "exit code 0"};
    }
    bool Holds(const Postcondition&) override { return true; }

private:
    std::string m_failing;
};

ActionResult::Outcome OutcomeOf(const StepResult& result, const std::string& part)
{
    for (const ActionResult& action : result.actions)
        if (action.description.find(part) != std::string::npos)
            return action.outcome;
    ADD_FAILURE() << "no action mentions " << part;
    return ActionResult::kDone;
}

size_t IndexOf(const std::vector<std::string>& lines, const std::string& part)
{
    for (size_t i = 0; i < lines.size(); ++i)
        if (lines[i].find(part) != std::string::npos)
            return i;
    ADD_FAILURE() << "no line mentions " << part;
    return lines.size();
}

std::string RemoveFolderLine(const std::string& folder)
{
    return Plan().RemoveFolder(folder).Descriptions().front();
}

std::string DeleteLine(const std::string& file)
{
    return Plan().Delete(file).Descriptions().front();
}

std::string ReadAll(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    std::ostringstream content;
    content << in.rdbuf();
    return content.str();
}

void WriteAll(const std::string& path, const std::string& content)
{
    std::ofstream(path, std::ios::binary) << content;
}

} // namespace

TEST(AgentProductCode, TypeAndDatabaseSetSuffix)
{
    enum Parts { kWithoutDatabaseSet, kWithDatabaseSet };
    const struct {
        int type;
        Parts parts;
        const char* code;
    } cases[] = {
        {kAgentServerCentral, kWithDatabaseSet, "0_3"},    {kAgentServerCentral, kWithoutDatabaseSet, "0_0"},
        {kAgentServerAltCentral, kWithDatabaseSet, "5_0"}, {kAgentServerStreaming, kWithDatabaseSet, "2_0"},
        {kAgentServerOpenApi, kWithoutDatabaseSet, "3_0"}, {kAgentServerStorage, kWithDatabaseSet, "4_0"},
        {kAgentServerNone, kWithoutDatabaseSet, "-1_0"},
    };
    for (const auto& c : cases) {
        const bool databaseSet = c.parts == kWithDatabaseSet;
        EXPECT_EQ(AgentProductCode(c.type, databaseSet), c.code) << c.type << " " << databaseSet;
    }
}

// What PreInstall.exe is told before an installation, repair or upgrade, for each state of the package
// and of the machine.
TEST(AgentPreInstall, ParametersForEachState)
{
    struct Case {
        const char* label;
        StepFacts facts;
        AgentFacts agent;
        const char* mode;
        const char* verb;
        const char* expected;
    };
    AgentFacts serverAndDatabase; // fresh type 0, parts 0 and 7
    serverAndDatabase.ownServerType = kAgentServerCentral;
    serverAndDatabase.serverSelected = serverAndDatabase.databaseSetSelected = true;
    AgentFacts serverOnly = serverAndDatabase;
    serverOnly.databaseSetSelected = false;
    AgentFacts openApiPartOnly; // a FULL package with none of parts 0, 3, 7
    AgentFacts upgradeServer = serverOnly;
    upgradeServer.full = Found();
    AgentFacts upgradeRecorded = upgradeServer;
    upgradeRecorded.full = Found(kAgentServerAltCentral);
    AgentFacts upgradeStream;
    upgradeStream.ownServerType = kAgentServerStreaming;
    upgradeStream.streamSelected = true;
    upgradeStream.full = Found();
    AgentFacts freshBesideFull = serverAndDatabase;
    freshBesideFull.full = Found(kAgentServerCentral);
    AgentFacts openApiBesideSys;
    openApiBesideSys.ownServerType = kAgentServerOpenApi;
    openApiBesideSys.full = Found();
    openApiBesideSys.sysServiceExisted = true;
    openApiBesideSys.sac = Found();
    AgentFacts openApiBesideStream = openApiBesideSys;
    openApiBesideStream.sysServiceExisted = false;
    openApiBesideStream.streamServiceExisted = true;
    openApiBesideStream.sac = InstalledAgentProduct();
    AgentFacts sacBesideOpenApi;
    sacBesideOpenApi.ownServerType = kAgentServerStorage;
    sacBesideOpenApi.openApi = Found();
    AgentFacts varnetServer;
    varnetServer.ownServerType = kAgentServerCentral;
    varnetServer.serverSelected = true;
    AgentFacts varnetStream;
    varnetStream.ownServerType = kAgentServerStreaming;
    varnetStream.streamSelected = true;

    const Case cases[] = {
        {"fresh type 0, parts 0 and 7", RunOf("fresh"), serverAndDatabase, "INSTALL", "Backup",
         "INSTALL 0_3 \"\" Backup 0"},
        {"fresh type 0, part 0", RunOf("fresh"), serverOnly, "INSTALL", "Restore", "INSTALL 0_0 \"\" Restore 0"},
        {"the open-API part alone", RunOf("fresh"), openApiPartOnly, "INSTALL", "Backup", "INSTALL -1_0 \"\" Backup 0"},
        {"mirror hot spare", RunOf("fresh", kProductFull, "", kInstallTypeMirrorHotSpare), serverAndDatabase, "INSTALL",
         "Backup", "INSTALL 0_3 \"\" Backup 1"},
        {"shared-storage hot spare", RunOf("repair", kProductFull, "2.4.0", kInstallTypeSharedStorageHotSpare),
         serverOnly, "REPAIR", "Backup", "REPAIR 0_0 \"\" Backup 0"},
        {"a first installation does not list the FULL product", RunOf("fresh"), freshBesideFull, "INSTALL", "Backup",
         "INSTALL 0_3 \"\" Backup 0"},
        {"upgrade, FULL without a recorded type", RunOf("upgrade"), upgradeServer, "UPDATE", "Restore",
         "UPDATE 0_0 \"0_0\" Restore 0"},
        {"upgrade, FULL with its recorded type", RunOf("upgrade"), upgradeRecorded, "UPDATE", "Restore",
         "UPDATE 0_0 \"5_0\" Restore 0"},
        {"repair of a streaming-only machine", RunOf("repair"), upgradeStream, "REPAIR", "CopyConfig",
         "REPAIR 2_0 \"2_0\" CopyConfig 0"},
        {"open-API beside SYS and SAC", RunOf("fresh", kProductOpenApi), openApiBesideSys, "INSTALL", "Backup",
         "INSTALL 3_0 \"0_0,4_0\" Backup 0"},
        {"open-API beside a streaming machine", RunOf("fresh", kProductOpenApi), openApiBesideStream, "INSTALL",
         "Backup", "INSTALL 3_0 \"2_0\" Backup 0"},
        {"storage access beside open-API", RunOf("fresh", kProductSac), sacBesideOpenApi, "INSTALL", "Backup",
         "INSTALL 4_0 \"3_0\" Backup 0"},
        {"Varnet upgrade, server part", RunOf("upgrade", kProductVarnetPro), varnetServer, "UPDATE", "Restore",
         "UPDATE 0_0 \"0_0\" Restore 0"},
        {"Varnet repair, streaming part", RunOf("repair", kProductWyfeVarnet), varnetStream, "REPAIR", "Backup",
         "REPAIR 2_0 \"2_0\" Backup 0"},
        {"Varnet first installation", RunOf("fresh", kProductVarnetLite), varnetServer, "INSTALL", "Backup",
         "INSTALL 0_0 \"\" Backup 0"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        EXPECT_EQ(PreInstallParameters(c.mode, c.verb, c.facts, c.agent), c.expected);
        // The whole line is one the command line builder accepts.
        Plan plan;
        AddPreInstall(plan, c.facts, c.agent, c.mode, c.verb);
        EXPECT_EQ(plan.Descriptions().back(), "cmd /c cd /d \"" + kAgent + "\" && .\\PreInstall.exe " + c.expected);
        EXPECT_TRUE(plan.Actions().back().line.IsValid());
    }
}

// The install root reaches cmd as the folder the tool and the scripts run in: a root cmd cannot carry is
// refused and nothing runs.
TEST(AgentPreInstall, InstallRootThatCmdCannotCarryIsRefused)
{
    StepFacts facts = RunOf("repair");
    facts.root = "C:\\100%PATH%\\P";
    Plan plan;
    AddPreInstall(plan, facts, AgentFacts(), "REPAIR", "Backup");
    AddReleasePreInstall(plan, facts, AgentFacts(), true);
    for (const Action& action : plan.Actions())
        if (action.UsesCmd())
            EXPECT_FALSE(action.line.IsValid()) << action.description;
    ScriptedRunner runner;
    EXPECT_FALSE(ExecutePlan("WatchDogInstalling", plan, runner).Ok());
}

TEST(AgentPreInstall, RemovalParameters)
{
    struct Case {
        const char* label;
        StepFacts facts;
        AgentFacts agent;
        const char* expected; // "" for no run
    };
    AgentFacts alone;
    AgentFacts ownManager;
    ownManager.ownDbServiceManager = true;
    AgentFacts alt;
    alt.altFullPackage = true;
    AgentFacts fullManaging;
    fullManaging.full = Found();
    fullManaging.fullDbServiceManager = true;
    AgentFacts besideAltFull;
    besideAltFull.full = Found();
    besideAltFull.fullIsAltGuid = true;
    besideAltFull.sac = Found();
    AgentFacts besideStream;
    besideStream.full = Found();
    besideStream.streamServiceExisted = true;
    besideStream.varnetInstalled = true;
    besideStream.openApi = Found();

    const Case cases[] = {
        {"FULL alone", RunOf("fresh"), alone, "UNINSTALL 0_0 \"0_0\" \"\" 0"},
        {"FULL managing the database service", RunOf("fresh"), ownManager, "UNINSTALL 0_3 \"0_3\" \"\" 0"},
        {"alternate full package", RunOf("fresh"), alt, "UNINSTALL 5_0 \"5_0\" \"\" 0"},
        {"open-API beside a FULL product managing the database", RunOf("fresh", kProductOpenApi), fullManaging, ""},
        {"storage access beside a FULL product managing the database", RunOf("fresh", kProductSac), fullManaging,
         "UNINSTALL 4_0 \"0_3\" \"\" 0"},
        {"open-API beside the alternate FULL and SAC", RunOf("fresh", kProductOpenApi), besideAltFull,
         "UNINSTALL 3_0 \"5_0,4_0\" \"\" 0"},
        {"storage access beside stream, Varnet, open-API", RunOf("fresh", kProductSac), besideStream,
         "UNINSTALL 4_0 \"2_0,0_0,3_0\" \"\" 0"},
        {"Varnet alone, mirror", RunOf("fresh", kProductVarnetPro, "", kInstallTypeMirrorHotSpare), alone,
         "UNINSTALL 0_0 \"0_0\" \"\" 1"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        std::string parameters;
        const bool runs = PreInstallUninstallParameters(c.facts, c.agent, parameters);
        EXPECT_EQ(runs, std::string(c.expected) != "");
        if (runs)
            EXPECT_EQ(parameters, c.expected);
        Plan plan;
        AddPreInstallUninstall(plan, c.facts, c.agent);
        EXPECT_EQ(Mentions(plan.Descriptions(), "PreInstall.exe UNINSTALL"), runs);
    }
}

// Only a shared-storage hot spare of product type 0 or 4 runs the cluster script; storage access gives the
// share without its last component; a share cmd cannot carry is refused, never run.
TEST(AgentClusterScript, WhoRunsItAndWithWhat)
{
    AgentFacts agent;
    agent.clusterSharePath = "\\\\nas\\cluster\\sac";
    const struct {
        int productType;
        int installType;
        const char* expected; // "" when the script does not run
    } cases[] = {
        {kProductFull, kInstallTypeSharedStorageHotSpare, "\"\\\\nas\\cluster\\sac\" INSTALL Backup"},
        {kProductSac, kInstallTypeSharedStorageHotSpare, "\"\\\\nas\\cluster\" INSTALL Backup"},
        {kProductOpenApi, kInstallTypeSharedStorageHotSpare, ""},
        {kProductVarnetPro, kInstallTypeSharedStorageHotSpare, ""},
        {kProductFull, kInstallTypeMirrorHotSpare, ""},
        {kProductFull, kInstallTypeNormal, ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::to_string(c.productType) + "/" + std::to_string(c.installType));
        Plan plan;
        AddClusterScript(plan, RunOf("fresh", c.productType, "", c.installType), agent, "INSTALL", "Backup");
        if (std::string(c.expected).empty()) {
            EXPECT_TRUE(plan.Empty());
            continue;
        }
        ASSERT_EQ(plan.Actions().size(), 1u);
        EXPECT_EQ(plan.Descriptions()[0],
                  "cmd /c cd /d \"" + kAgent + "\\META_INFO\" && .\\CopyConfigForCluster.bat " + c.expected);
    }
    EXPECT_EQ(ClusterScriptParameters("\\\\nas\\c", "UNINSTALL", ""), "\"\\\\nas\\c\" UNINSTALL ");
    EXPECT_EQ(AgentClusterShare(kProductSac, "share"), "share");

    const StepFacts shared = RunOf("upgrade", kProductFull, "2.3.0", kInstallTypeSharedStorageHotSpare);
    for (const char* share : {"\\\\nas\\%PATH%", "\\\\nas\\a\"b", "\\\\nas\\a\nb"}) {
        SCOPED_TRACE(share);
        agent.clusterSharePath = share;
        Plan uninstall;
        AddClusterScript(uninstall, shared, agent, "UNINSTALL", "");
        ASSERT_FALSE(uninstall.Empty());
        EXPECT_FALSE(uninstall.Actions().back().line.IsValid());
        Plan release;
        AddReleaseClusterScript(release, shared, agent);
        EXPECT_FALSE(release.Actions().back().line.IsValid());
        // The refused run fails the step: the backup it stands for did not happen.
        ScriptedRunner runner;
        EXPECT_FALSE(ExecutePlan("release", release, runner).Ok());
    }
}

// The actions of the step before the unpacking, by run.
TEST(AgentInstallingPlan, ActionsByRun)
{
    AgentFacts agent;
    agent.ownServerType = kAgentServerCentral;
    agent.fullGuidPackage = true;

    // A first installation: no old service of ours, nothing to save without the tool in the folder; no
    // watchdog or agent program outside the install root is a target.
    const std::vector<std::string> fresh = WatchDogInstallingPlan(RunOf("fresh"), agent).Descriptions();
    EXPECT_EQ(fresh[0], Plan().EndProcessesIn("TuvoAgentGUI.exe", "C:\\P").Descriptions().front());
    EXPECT_TRUE(Has(fresh, "remove service \"TuvoAgent\""));
    EXPECT_TRUE(Has(fresh, "end process \"" + kAgent + "\\TuvoAgent\\TuvoAgent.exe\""));
    EXPECT_TRUE(Has(fresh, "end process \"" + kAgent + "\\StateService.exe\""));
    EXPECT_FALSE(Mentions(fresh, ".\\PreInstall.exe"));
    EXPECT_FALSE(Mentions(fresh, "rd /s/q"));

    // A first installation over an earlier agent's folder saves its configuration first.
    AgentFacts leftOver = agent;
    leftOver.preInstallPresent = true;
    EXPECT_TRUE(Mentions(WatchDogInstallingPlan(RunOf("fresh"), leftOver).Descriptions(),
                         ".\\PreInstall.exe INSTALL 0_0 \"\" Backup 0"));

    // A repair: the tool must be there and run.
    const std::vector<std::string> repair = WatchDogInstallingPlan(RunOf("repair"), agent).Descriptions();
    EXPECT_TRUE(Has(repair, "check \"" + kAgent + "\\PreInstall.exe\" present"));
    EXPECT_TRUE(Mentions(repair, ".\\PreInstall.exe REPAIR 0_0 \"\" Backup 0"));
    EXPECT_FALSE(Mentions(repair, "rd /s/q"));

    // An upgrade: the backup script, then the older shortcuts, and the agent folder last.
    const std::vector<std::string> upgrade =
        WatchDogInstallingPlan(RunOf("upgrade", kProductFull, "1.06.000"), agent).Descriptions();
    const size_t backup = IndexOf(upgrade, ".\\backup.bat 0");
    EXPECT_LT(IndexOf(upgrade, "resource BAT 495"), backup);
    EXPECT_LT(IndexOf(upgrade, DeleteLine(kAgent + "\\TuvoAgent\\backup.bat")), backup);
    EXPECT_TRUE(Mentions(upgrade, "with the brand name"));         // older than 1.07.000
    EXPECT_TRUE(Mentions(upgrade, "\"Vantrel Professional\""));    // older than 2.0.0
    EXPECT_EQ(upgrade.back(), RemoveFolderLine(kAgent));
    EXPECT_FALSE(Mentions(upgrade, "Watchdog\\WatchDogServer")); // 1.06.000 has the agent's layout
    EXPECT_FALSE(Mentions(upgrade, "Services_Pro"));

    // With the flat layout the backup runs in the agent folder with "1".
    AgentFacts flat = agent;
    flat.flatAgentExe = true;
    EXPECT_TRUE(Has(WatchDogInstallingPlan(RunOf("upgrade"), flat).Descriptions(),
                    "cmd /c cd /d \"" + kAgent + "\" && .\\backup.bat 1"));

    // A Varnet upgrade from an old version never migrates, removes the three service configurations and
    // names the shortcuts with its own type.
    AgentFacts varnet = agent;
    varnet.oldWatchdog = varnet.oldWatchdogServer = true;
    const std::vector<std::string> varnetUpgrade =
        WatchDogInstallingPlan(RunOf("upgrade", kProductVarnetPro, "1.04.000"), varnet).Descriptions();
    EXPECT_FALSE(Mentions(varnetUpgrade, "xcopy"));
    EXPECT_TRUE(Has(varnetUpgrade, "remove service \"TuvoAgent\""));
    for (const char* config : {"Vemra STREAM.config", "Vemra Streaming Gateway.config", "External Device Server.config"})
        EXPECT_TRUE(Mentions(varnetUpgrade, std::string("Services_Pro\\") + config)) << config;
    EXPECT_TRUE(Mentions(varnetUpgrade, "display name of type 15"));
}

// An upgrade of the full package from before 1.05.000 moves the old watchdog layout into the agent's: each
// old folder is removed only after its copy, and a copy that fails keeps both old folders and the agent
// folder, and fails the step.
TEST(AgentInstallingPlan, OldWatchdogLayoutMovedOnlyAfterACompleteCopy)
{
    AgentFacts agent;
    agent.fullGuidPackage = true;
    agent.oldWatchdog = agent.oldWatchdogServer = true;
    const StepFacts facts = RunOf("upgrade", kProductFull, "1.04.000");
    const Plan plan = WatchDogInstallingPlan(facts, agent);
    const std::vector<std::string> lines = plan.Descriptions();
    const size_t serverCopy = IndexOf(lines, "xcopy /E /Y /I \"" + kWatchdog + "\\WatchDogServer\"");
    const size_t serverRemoved = IndexOf(lines, RemoveFolderLine(kWatchdog + "\\WatchDogServer"));
    const size_t guiCopy = IndexOf(lines, "xcopy /E /Y /I \"" + kWatchdog + "\" \"" + kAgent + "\\TuvoAgentGUI\"");
    const size_t oldRemoved = IndexOf(lines, RemoveFolderLine(kWatchdog));
    EXPECT_LT(serverCopy, serverRemoved);
    EXPECT_LT(serverRemoved, guiCopy);
    EXPECT_LT(guiCopy, oldRemoved);
    EXPECT_TRUE(Has(lines, "remove service \"wds\""));
    EXPECT_FALSE(Has(lines, "remove service \"TuvoAgent\""));
    EXPECT_TRUE(Mentions(lines, ".\\backup.bat 0")); // the nested layout the move made

    const struct {
        std::string failing;
        std::vector<std::string> kept;
    } cases[] = {
        {"\\WatchDogServer\" \"", {RemoveFolderLine(kWatchdog + "\\WatchDogServer"), RemoveFolderLine(kWatchdog)}},
        {"\\TuvoAgentGUI\"", {RemoveFolderLine(kWatchdog)}},
        {"resource BAT 495", {}},
        // The backup script that ran and failed saved nothing.
        {".\\backup.bat 0", {}},
        {Plan().Copy("C:\\T\\PreInstall.bat", kAgent + "\\TuvoAgent\\backup.bat").Descriptions().front(), {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.failing);
        ScriptedRunner runner(c.failing);
        const StepResult result = ExecutePlan("WatchDogInstalling", plan, runner);
        EXPECT_EQ(OutcomeOf(result, c.failing), ActionResult::kFailed);
        EXPECT_FALSE(result.Ok());
        for (const std::string& removal : c.kept)
            EXPECT_EQ(OutcomeOf(result, removal), ActionResult::kNotRun) << removal;
        EXPECT_EQ(OutcomeOf(result, RemoveFolderLine(kAgent)), ActionResult::kNotRun);
    }
    ScriptedRunner everything;
    EXPECT_TRUE(ExecutePlan("WatchDogInstalling", plan, everything).Ok());
}

// The installed version decides the layout once: the upgrade step moves the old watchdog layout exactly when
// the engine reads the agent's details from the old watchdog's folder. A patch of 1.05.000 or of a later
// version has the agent's layout; a patch of an older version has the watchdog's.
TEST(AgentInstallingPlan, StepAndEngineTakeOneLayoutForAnInstalledVersion)
{
    AgentFacts agent;
    agent.fullGuidPackage = true;
    agent.oldWatchdog = agent.oldWatchdogServer = true;
    enum Layout { kAgentLayout, kWatchdogLayout };
    const struct {
        const char* installed;
        Layout layout;
    } cases[] = {
        {"1.04.000", kWatchdogLayout},     {"1.04.000.patch2", kWatchdogLayout}, {"1.05.000", kAgentLayout},
        {"1.05.000.patch1", kAgentLayout}, {"2.3.0.patch2", kAgentLayout},       {"2.3.0", kAgentLayout},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.installed);
        const bool watchdogLayout = c.layout == kWatchdogLayout;
        const std::vector<std::string> lines =
            WatchDogInstallingPlan(RunOf("upgrade", kProductFull, c.installed), agent).Descriptions();
        EXPECT_EQ(Has(lines, "remove service \"wds\""), watchdogLayout);
        EXPECT_EQ(Mentions(lines, "Watchdog move to TuvoAgentGUI"), watchdogLayout);
        EXPECT_EQ(Has(lines, "remove service \"TuvoAgent\""), !watchdogLayout);
        const std::string details = AgentDetailFile("C:\\P", true, c.installed);
        EXPECT_EQ(details.rfind(kWatchdog + "\\", 0) == 0, watchdogLayout) << details;
    }
}

// A repair whose tool is missing or fails stops the step: the unit unpacks nothing over the folder.
TEST(AgentInstallingPlan, FailedSaveStopsTheStep)
{
    AgentFacts agent;
    for (const char* failing : {"PreInstall.exe\" present", ".\\PreInstall.exe REPAIR"}) {
        SCOPED_TRACE(failing);
        ScriptedRunner runner(failing);
        EXPECT_FALSE(ExecutePlan("WatchDogInstalling", WatchDogInstallingPlan(RunOf("repair"), agent), runner).Ok());
    }
}

TEST(AgentInstalledPlan, ActionsByRun)
{
    AgentFacts agent;
    agent.ownServerType = kAgentServerCentral;
    const std::string scripts = kAgent + "\\META_INFO\\TuvoAgent\\runtime_script";
    enum Folder { kWithoutWdsConfig, kWithWdsConfig };
    // What the plan does besides the restore and the service: makes the certificate, starts the state
    // service of a mirror.
    enum Does { kNeither = 0, kCertificate = 1, kMirror = 2 };
    const struct {
        const char* label;
        StepFacts facts;
        Folder folder;
        int does;
        const char* restore;
        const char* wdsLine; // "" for none
    } cases[] = {
        {"fresh", RunOf("fresh"), kWithoutWdsConfig, kCertificate, "INSTALL 0_0 \"\" Restore 0", ""},
        {"repair", RunOf("repair"), kWithoutWdsConfig, kNeither, "REPAIR 0_0 \"\" Restore 0", ""},
        {"upgrade", RunOf("upgrade"), kWithWdsConfig, kCertificate, "UPDATE 0_0 \"\" Restore 0",
         "log \"Copy DBUpgradeTool.poc.config to TuvoAgent.\""},
        {"upgrade without WDSConfigFile", RunOf("upgrade"), kWithoutWdsConfig, kCertificate,
         "UPDATE 0_0 \"\" Restore 0", "log \"There is no WDSConfigFile folder.\""},
        {"mirror", RunOf("fresh", kProductFull, "", kInstallTypeMirrorHotSpare), kWithoutWdsConfig,
         kCertificate | kMirror, "INSTALL 0_0 \"\" Restore 1", ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.label);
        const bool certificate = (c.does & kCertificate) != 0;
        const bool mirror = (c.does & kMirror) != 0;
        AgentFacts facts = agent;
        facts.wdsConfigFolder = c.folder == kWithWdsConfig;
        const std::vector<std::string> lines = WatchDogInstalledPlan(c.facts, facts).Descriptions();
        const size_t restore = IndexOf(lines, std::string(".\\PreInstall.exe ") + c.restore);
        const size_t service = IndexOf(lines, "cmd /c cd /d \"" + scripts + "\" && .\\install.bat \"\"");
        EXPECT_LT(restore, service);
        EXPECT_EQ(Mentions(lines, "WatchDog"), certificate);
        EXPECT_EQ(Mentions(lines, "TuvoStateService"), mirror);
        EXPECT_EQ(Mentions(lines, "start type"), mirror);
        if (std::string(c.wdsLine).empty())
            EXPECT_FALSE(Mentions(lines, "WDSConfigFile"));
        else
            EXPECT_TRUE(Has(lines, c.wdsLine));
    }
}

// A mirror hot spare's removal runs the state service's uninstall.bat, which deletes "StateService" by
// its name: only while that name is free or ours, never for another program's service of the name.
TEST(AgentRemovalPlans, TheStateServiceScriptSparesAnotherProgramsServiceOfItsName)
{
    const StepFacts mirror = RunOf("fresh", kProductFull, "", kInstallTypeMirrorHotSpare);
    const std::string script = ".\\uninstall.bat";
    enum Holder { kFreeOrOurs, kAnotherProgram };
    const struct {
        const char* name;
        Holder holder;
        bool runs;
    } cases[] = {{"free or ours", kFreeOrOurs, true}, {"another program's", kAnotherProgram, false}};
    // Every action succeeds; of the conditions, only the state service's not being another program's
    // depends on the case.
    struct Computer : IActionRunner {
        ActionReport Perform(const Action& action) override
        {
            performed.push_back(action.description);
            return {true, true, "exit code 0"};
        }
        bool Holds(const Postcondition& condition) override
        {
            if (condition.kind == Postcondition::kServiceNotForeign && condition.subject == "StateService")
                return !stateServiceForeign;
            return true;
        }
        bool stateServiceForeign = false;
        std::vector<std::string> performed;
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Computer computer;
        computer.stateServiceForeign = c.holder == kAnotherProgram;
        EXPECT_TRUE(ExecutePlan("WatchDogUninstalling", WatchDogUninstallingPlan(mirror, AgentFacts()), computer).Ok());
        const bool ran = std::any_of(computer.performed.begin(), computer.performed.end(), [&](const std::string& line) {
            return line.find("TuvoStateService\\runtime_script\" && " + script) != std::string::npos;
        });
        EXPECT_EQ(ran, c.runs);
    }
}

// The removal: every action runs whatever fails; programs only of this installation; the pre-install
// tool told unless an open-API package stands beside a FULL product that manages the database.
TEST(AgentRemovalPlans, EveryActionRunsAndOnlyOurProgramsAreEnded)
{
    AgentFacts agent;
    const StepFacts mirror = RunOf("fresh", kProductFull, "", kInstallTypeMirrorHotSpare);
    const std::vector<std::string> lines = WatchDogUninstallingPlan(mirror, agent).Descriptions();
    EXPECT_EQ(lines.front(), "remove service \"TuvoAgent\"");
    EXPECT_TRUE(Has(lines, Plan().EndProcessesIn("TuvoGuard.exe", "C:\\P").Descriptions().front()));
    EXPECT_TRUE(Mentions(lines, "TuvoStateService\\runtime_script\" && .\\uninstall.bat \"\""));
    EXPECT_TRUE(Mentions(lines, ".\\PreInstall.exe UNINSTALL 0_0 \"0_0\" \"\" 1"));
    EXPECT_FALSE(Mentions(WatchDogUninstallingPlan(RunOf("fresh"), agent).Descriptions(), "TuvoStateService"));

    int shortcutCalls = 0;
    int dataCalls = 0;
    const Plan cleanUp = WatchDogUninstalledPlan(RunOf("fresh"), true);
    EXPECT_EQ(cleanUp.Descriptions().front(), RemoveFolderLine(kWatchdog));
    for (const Plan& plan : {WatchDogUninstallingPlan(mirror, agent), cleanUp}) {
        ScriptedRunner failing("");
        class Failing : public IActionRunner {
        public:
            Failing(int& shortcuts, int& data) : m_shortcuts(shortcuts), m_data(data) {}
            ActionReport Perform(const Action& action) override
            {
                m_shortcuts += action.kind == ActionKind::kDeleteShortcut;
                m_data += action.kind == ActionKind::kDeletePublicData;
                return {true, false, "failed"};
            }
            bool Holds(const Postcondition&) override { return false; }

        private:
            int& m_shortcuts;
            int& m_data;
        } runner(shortcutCalls, dataCalls);
        const StepResult result = ExecutePlan("removal", plan, runner);
        EXPECT_TRUE(result.Ok());
        for (const ActionResult& action : result.actions)
            EXPECT_NE(action.outcome, ActionResult::kNotRun) << action.description;
    }
    // The manager's shortcut from the start menu and the desktop, and the uninstall shortcut.
    EXPECT_EQ(shortcutCalls, 3);
    // The public data folder holds the uninstaller: the removal's end takes it, never the agent's unit.
    EXPECT_EQ(dataCalls, 0);
    EXPECT_FALSE(Mentions(WatchDogUninstalledPlan(RunOf("fresh"), false).Descriptions(), "delete the public data"));
    EXPECT_FALSE(Mentions(WatchDogUninstalledPlan(RunOf("fresh", kProductOpenApi), true).Descriptions(),
                          "delete the public data"));
}

TEST(AgentService, ThePlatformsAgentIsToldFromAnotherProgram)
{
    enum Program { kAnotherProgram, kPlatformAgent };
    const struct {
        const char* commandLine;
        Program program;
    } cases[] = {
        {"\"D:\\Other Root\\VRX Servers\\TuvoAgent\\TuvoAgent.exe\" -service", kPlatformAgent},
        {"d:\\sac\\vrx servers\\tuvoagent\\TuvoAgent.exe", kPlatformAgent},
        {"\"C:\\Vendor\\TuvoAgent\\TuvoAgent.exe\"", kAnotherProgram},
        {"C:\\VRX Servers\\TuvoAgentX\\TuvoAgent.exe", kAnotherProgram},
        {"", kAnotherProgram},
    };
    for (const auto& c : cases)
        EXPECT_EQ(IsPlatformAgentProgram(c.commandLine), c.program == kPlatformAgent) << c.commandLine;
}

// The cluster section: made where missing, set where present, nothing else touched; a second run gives
// the same bytes; a file that does not load is left as it is.
TEST(AgentClusterConfig, WrittenOnceAndAgainByteIdentical)
{
    const std::string file = ::testing::TempDir() + "agent_ComponentDetail.config";
    const struct {
        const char* label;
        const char* content;
    } cases[] = {
        {"without WinCluster",
         "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<ComponentDetail>\n    <Name>agent</Name>\n</ComponentDetail>\n"},
        {"with both", "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<ComponentDetail>\n    <WinCluster>\n        "
                      "<ClusterEnable>0</ClusterEnable>\n        <ClusterSharePath></ClusterSharePath>\n    "
                      "</WinCluster>\n</ComponentDetail>\n"},
        {"with WinCluster alone", "<ComponentDetail><Other a=\"1\"/><WinCluster/></ComponentDetail>"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.label);
        WriteAll(file, c.content);
        ASSERT_TRUE(UpdateAgentClusterConfig(file, "\\\\nas\\share"));
        const std::string once = ReadAll(file);
        EXPECT_NE(once.find("<ClusterEnable>1</ClusterEnable>"), std::string::npos) << once;
        EXPECT_NE(once.find("<ClusterSharePath>\\\\nas\\share</ClusterSharePath>"), std::string::npos) << once;
        EXPECT_LT(once.find("<ClusterEnable>"), once.find("<ClusterSharePath>"));
        EXPECT_EQ(once.find("<WinCluster>"), once.rfind("<WinCluster>")) << "one section";
        if (std::string(c.content).find("<Name>agent</Name>") != std::string::npos)
            EXPECT_NE(once.find("<Name>agent</Name>"), std::string::npos);
        ASSERT_TRUE(UpdateAgentClusterConfig(file, "\\\\nas\\share"));
        EXPECT_EQ(ReadAll(file), once);
    }
    for (const char* broken : {"", "<ComponentDetail><WinCluster>", "not xml"}) {
        WriteAll(file, broken);
        EXPECT_FALSE(UpdateAgentClusterConfig(file, "\\\\nas\\share")) << broken;
        EXPECT_EQ(ReadAll(file), broken);
    }
    std::remove(file.c_str());
    EXPECT_FALSE(UpdateAgentClusterConfig(file, "\\\\nas\\share"));
    EXPECT_EQ(ReadAll(file), "") << "a missing file is not made";
}
