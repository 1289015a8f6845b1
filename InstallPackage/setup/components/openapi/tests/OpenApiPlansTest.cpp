// The open-API stack's plans without touching the computer: the branches of each member's steps by the
// run (first installation, repair, upgrade, mirror hot spare) and by what an earlier installation left,
// the orders that matter (a folder removed before the unpacking writes there, the database scripts
// copied before the step ends, a restore only of this run's copy), and the removal steps' plans.
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <string>
#include <vector>

#include "components/tests/StepPlansSupport.h"
#include "components/ComponentTable.h"
#include "components/openapi/OpenApiPlans.h"
#include "config/Codes.h"
#include "plan/PlanExecutor.h"

using namespace SetUp;
using namespace stepplans;

namespace {

const std::string kOpenApi = "C:\\P\\VRX Servers\\OpenAPI";
const std::string kJre = kOpenApi + "\\jre";
const std::string kBrevant = kOpenApi + "\\Brevant";
const std::string kOds = kOpenApi + "\\OpenDataServer";
const std::string kStorage = kOds + "\\maintain\\Storage.xml";
const std::string kStorageBak = kOds + "\\maintain\\Storage_bak.xml";

// The facts of a "fresh", "repair" or "upgrade" (from 2.3.0) run of the open-API package.
StepFacts RunOf(const char* run, int installType = kInstallTypeNormal)
{
    const std::string kind = run;
    StepFacts facts = kind == "repair"    ? RepairFacts("2.4.1", installType)
                      : kind == "upgrade" ? UpgradeFacts("2.3.0", installType)
                                          : FirstInstallFacts("2.4.1", installType);
    facts.productType = kProductOpenApi;
    return facts;
}

std::string Batch(const std::string& folder, const std::string& batch)
{
    return Plan().RunBatch(folder, batch).Descriptions().front();
}

std::string Batch(const std::string& folder, const std::string& batch, const std::string& parameter)
{
    return Plan().RunBatch(folder, batch, parameter).Descriptions().front();
}

std::string RemoveFolder(const std::string& folder)
{
    return Plan().RemoveFolder(folder).Descriptions().front();
}

std::string RemoveService(const std::string& service)
{
    return "remove service \"" + service + "\"";
}

std::string StopService(const std::string& service)
{
    return "stop service \"" + service + "\"";
}

const Action* Find(const Plan& plan, const std::string& description)
{
    for (const Action& action : plan.Actions())
        if (action.description == description)
            return &action;
    return nullptr;
}

size_t IndexOf(const Plan& plan, const std::string& description)
{
    const std::vector<std::string> lines = plan.Descriptions();
    return static_cast<size_t>(std::find(lines.begin(), lines.end(), description) - lines.begin());
}

std::vector<std::string> Kinds(const Plan& plan, ActionKind kind)
{
    std::vector<std::string> found;
    for (const Action& action : plan.Actions())
        if (action.kind == kind)
            found.push_back(action.name.empty() ? action.target : action.name);
    return found;
}

// Plays a computer on which everything fails and nothing holds.
class FailingRunner : public IActionRunner {
public:
    ActionReport Perform(const Action& action) override
    {
        performed.push_back(action.description);
        return {false, false, "nothing there"};
    }
    bool Holds(const Postcondition&) override { return false; }
    std::vector<std::string> performed;
};

} // namespace

// jre: a repair stops the platform's services, runs the earlier version's uninstall scripts while the
// folder that holds them is there, then removes the runtime's folder and waits for it (the unpacking
// writes there next); the scripts run in every case, the folder's removal never on a first
// installation or an upgrade.
TEST(OpenApiPlans, JreRepairRemovesItsFolderBeforeAnythingIsWrittenThere)
{
    const std::string scripts = kJre + "\\script\\jdk";
    const std::vector<std::string> oldScripts = {Batch(scripts, "preuninstall.bat"), Batch(scripts, "postuninstall.bat")};
    OpenApiFacts openApi;
    openApi.jreFolderPresent = true;
    openApi.platformServices = {"TuvoAgent", "redis"};

    const Plan repair = JreInstallingPlan(RunOf("repair"), openApi);
    EXPECT_EQ(repair.Descriptions(), (std::vector<std::string>{StopService("TuvoAgent"), StopService("redis"),
                                                               oldScripts[0], oldScripts[1], RemoveFolder(kJre)}));
    const Action* removal = Find(repair, RemoveFolder(kJre));
    ASSERT_NE(removal, nullptr);
    EXPECT_TRUE(removal->vital) << "an unfinished removal must stop the unit before the unpacking";
    EXPECT_EQ(removal->leaves.kind, Postcondition::kFileAbsent);

    openApi.jreFolderPresent = false;
    EXPECT_EQ(JreInstallingPlan(RunOf("repair"), openApi).Descriptions().size(), 4u) << "no folder: nothing to remove";
    for (const char* run : {"fresh", "upgrade"}) {
        openApi.jreFolderPresent = true;
        EXPECT_EQ(JreInstallingPlan(RunOf(run), openApi).Descriptions(), oldScripts) << run;
    }
}

// The runtimes' environment: the script runs only where the archive brought it, with the runtime's
// folder; Node.js's folder goes into the machine environment on a repair or an upgrade only.
TEST(OpenApiPlans, RuntimeEnvironmentScriptsAndTheNodejsValue)
{
    const std::string nodeScripts = kOpenApi + "\\nodejs\\script\\nodejs";
    const std::string runtime = kOpenApi + "\\nodejs\\node-v10.15.0-win-x64";
    const std::string value = "set registry value HKLM\\System\\CurrentControlSet\\Control\\Session "
                              "Manager\\Environment\\nodejs840win64_nodejs_PATH to \"" +
                              runtime + "\"";
    enum Script { kWithoutEnvScript, kWithEnvScript };
    enum Value { kValueLeft, kValueWritten };
    const struct {
        const char* run;
        Script script;
        Value nodeValue;
    } cases[] = {
        {"fresh", kWithEnvScript, kValueLeft},
        {"fresh", kWithoutEnvScript, kValueLeft},
        {"repair", kWithEnvScript, kValueWritten},
        {"upgrade", kWithoutEnvScript, kValueWritten},
    };
    for (const auto& c : cases) {
        const bool envScript = c.script == kWithEnvScript;
        const bool valueWritten = c.nodeValue == kValueWritten;
        SCOPED_TRACE(std::string(c.run) + (envScript ? " with" : " without") + " the environment script");
        OpenApiFacts openApi;
        openApi.envScriptPresent = envScript;
        const Plan node = NodejsInstalledPlan(RunOf(c.run), openApi);
        std::vector<std::string> expected = {Batch(nodeScripts, "preinstall.bat"), Batch(nodeScripts, "postinstall.bat")};
        if (envScript)
            expected.push_back(Batch(nodeScripts, "SetNodejsEnv.bat", runtime));
        if (valueWritten)
            expected.insert(expected.end(), {value, "log \"nodejs840win64_nodejs_PATH = " + runtime + "\""});
        EXPECT_EQ(node.Descriptions(), expected);
        if (valueWritten) {
            EXPECT_TRUE(Find(node, value)->vital) << "a value not written fails the step";
        }

        const Plan jre = JreInstalledPlan(RunOf(c.run), openApi);
        EXPECT_EQ(Has(jre.Descriptions(), Batch(kJre + "\\script\\jdk", "SetJREEnv.bat", kJre)), envScript);
    }
}

// The earlier version's uninstall scripts decide between running them and removing the service
// directly (minio and the gateway's three services); the gateway's upgrade removes its whole folder,
// its repair only the configuration folder, each before the unpacking.
TEST(OpenApiPlans, UninstallScriptsOrDirectRemovalAndTheGatewaysFolder)
{
    OpenApiFacts openApi;
    EXPECT_EQ(MinioInstallingPlan(RunOf("fresh"), openApi).Descriptions(), std::vector<std::string>{RemoveService("minio")});
    openApi.minioUninstallScriptPresent = true;
    EXPECT_EQ(MinioInstallingPlan(RunOf("repair"), openApi).Descriptions(),
              (std::vector<std::string>{StopService("minio"),
                                        Batch(kOpenApi + "\\minio\\script\\minio", "preuninstall.bat", "minio")}));

    const std::string conf = RemoveFolder(kBrevant + "\\conf");
    const std::string portalScript = Batch(kBrevant + "\\script\\Brevant-portal", "postuninstall.bat", "Brevant-portal");
    const struct {
        const char* run;
        std::vector<std::string> scriptsPresent;
        std::vector<std::string> expected;
    } cases[] = {
        // A first installation over an older layout: no script folder, the services go directly.
        {"fresh",
         {},
         {conf, RemoveService("Brevant-portal"), RemoveService("Brevant-web"), RemoveService("Brevant")}},
        {"repair",
         {"Brevant-portal"},
         {conf, StopService("Brevant-portal"), portalScript, RemoveService("Brevant-web"), RemoveService("Brevant")}},
        {"upgrade",
         {"Brevant-portal", "Brevant-web", "Brevant"},
         {conf, StopService("Brevant-portal"), portalScript, StopService("Brevant-web"),
          Batch(kBrevant + "\\script\\Brevant-web", "postuninstall.bat", "Brevant-web"), StopService("Brevant"),
          Batch(kBrevant + "\\script\\Brevant", "preuninstall.bat", "Brevant"), RemoveFolder(kBrevant)}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.run);
        OpenApiFacts brevant;
        brevant.brevantScriptsPresent = c.scriptsPresent;
        const Plan plan = BrevantInstallingPlan(RunOf(c.run), brevant);
        EXPECT_EQ(plan.Descriptions(), c.expected);
        for (const std::string& folder : {conf, RemoveFolder(kBrevant)})
            if (const Action* removal = Find(plan, folder)) {
                EXPECT_TRUE(removal->vital) << folder;
            }
    }
}

// Each install script is judged by the service it must leave; on a mirror hot spare every service of
// the stack starts on demand afterwards, otherwise none is touched.
TEST(OpenApiPlans, InstallScriptsLeaveTheirServicesAndAMirrorStartsThemOnDemand)
{
    const struct {
        const char* member;
        int component;
        std::function<Plan(const StepFacts&)> installed;
    } cases[] = {
        {"redis", kComponentRedis, [](const StepFacts& f) { return RedisInstalledPlan(f); }},
        {"minio", kComponentMinio, [](const StepFacts& f) { return MinioInstalledPlan(f); }},
        {"Brevant", kComponentBrevant, [](const StepFacts& f) { return BrevantInstalledPlan(f); }},
        {"OpenDataServer", kComponentOpenDataServer,
         [](const StepFacts& f) { return OpenDataServerInstalledPlan(f, OpenApiFacts()); }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.member);
        const std::vector<std::string>& services = Row(c.component).services;
        ASSERT_FALSE(services.empty());
        const Plan normal = c.installed(RunOf("fresh"));
        std::vector<std::string> left;
        for (const Action& action : normal.Actions())
            if (action.kind == ActionKind::kRunBatch && action.leaves.kind == Postcondition::kServiceRegistered) {
                EXPECT_TRUE(action.vital) << action.description;
                left.push_back(action.leaves.subject);
            }
        EXPECT_EQ(left, services);
        EXPECT_TRUE(Kinds(normal, ActionKind::kSetStartType).empty());

        const Plan mirror = c.installed(RunOf("fresh", kInstallTypeMirrorHotSpare));
        EXPECT_EQ(Kinds(mirror, ActionKind::kSetStartType), services);
        for (const Action& action : mirror.Actions())
            if (action.kind == ActionKind::kSetStartType) {
                EXPECT_FALSE(action.flag) << "on demand";
            }
    }
}

// The gateway's database scripts are copied into the database's folder, waited for and checked, before
// its step ends: the database initialisation, which comes after the components, runs them.
TEST(OpenApiPlans, GatewayDatabaseScriptsAreCopiedCompletelyBeforeTheStepEnds)
{
    const Plan plan = BrevantInstalledPlan(RunOf("fresh"));
    std::vector<std::string> targets;
    for (const Action& action : plan.Actions())
        if (action.kind == ActionKind::kCopyTree) {
            EXPECT_TRUE(action.vital) << action.description;
            targets.push_back(action.target);
        }
    EXPECT_EQ(targets, (std::vector<std::string>{"C:\\P\\VRX Servers\\PostgreSQL11.8\\Brevant_init",
                                                 "C:\\P\\VRX Servers\\PostgreSQL11.8\\Brevant_update",
                                                 kBrevant + "\\conf"}));
    const Action* first = Find(plan, Plan()
                                         .CopyTree(kBrevant + "\\bin\\Brevantdb\\Brevant_init",
                                                   "C:\\P\\VRX Servers\\PostgreSQL11.8\\Brevant_init")
                                         .Descriptions()
                                         .front());
    EXPECT_NE(first, nullptr) << "from the gateway's own folder";
}

// OpenDataServer's Storage.xml: a first installation writes the data path into it; every run sets the
// hot-spare type; a repair saves it before the unpacking (deleting an earlier copy first) and restores
// only the copy this run saved. The install script gets the full product's cluster share path.
TEST(OpenDataServerPlans, StorageFileByRunAndOnlyThisRunsCopyRestored)
{
    // What the folder holds: Storage.xml, the copy this run saved of it.
    enum Holds { kNoFile = 0, kStorageFile = 1, kThisRunsCopy = 2 };
    // What the plan does with the file besides its hot-spare type.
    enum Does { kNeither = 0, kWritesDataPath = 1, kRestores = 2 };
    struct Case {
        const char* label;
        StepFacts facts;
        int holds;
        const char* hotSpareType; // "" when the file is not touched
        int does;
    };
    const Case cases[] = {
        {"first installation", RunOf("fresh"), kStorageFile, "0", kWritesDataPath},
        {"first installation, mirror", RunOf("fresh", kInstallTypeMirrorHotSpare), kStorageFile, "2", kWritesDataPath},
        {"first installation, no file", RunOf("fresh"), kNoFile, "", kNeither},
        {"repair with this run's copy", RunOf("repair"), kStorageFile | kThisRunsCopy, "0", kRestores},
        {"repair, no copy made", RunOf("repair"), kStorageFile, "0", kNeither},
        {"upgrade", RunOf("upgrade"), kStorageFile, "0", kNeither},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        const bool restored = (c.does & kRestores) != 0;
        OpenApiFacts openApi;
        openApi.storagePresent = (c.holds & kStorageFile) != 0;
        openApi.storageBackupMade = (c.holds & kThisRunsCopy) != 0;
        openApi.dbDataPath = "D:\\data";
        const Plan plan = OpenDataServerInstalledPlan(c.facts, openApi);
        const std::vector<std::string> lines = plan.Descriptions();
        EXPECT_EQ(Mentions(lines, "UpgradeStorage"), (c.does & kWritesDataPath) != 0);
        EXPECT_EQ(Mentions(lines, "HotSpareInstallType"), *c.hotSpareType != '\0');
        if (*c.hotSpareType) {
            EXPECT_TRUE(Mentions(lines, std::string("\"") + c.hotSpareType + "\"")) << ::testing::PrintToString(lines);
        }
        const std::string restore = Plan().Copy(kStorageBak, kStorage).Descriptions().front();
        EXPECT_EQ(Has(lines, restore), restored);
        if (restored) {
            // The hot-spare type set on the unpacked file is replaced by the saved one.
            EXPECT_GT(IndexOf(plan, restore), IndexOf(plan, plan.Actions()[0].description));
            EXPECT_LT(IndexOf(plan, restore), IndexOf(plan, Batch(kOds, "install.bat", "")));
        }
    }

    OpenApiFacts saved;
    saved.storagePresent = true;
    const Plan repair = OpenDataServerInstallingPlan(RunOf("repair"), saved);
    const std::vector<std::string> deleteOld = Plan().Delete(kStorageBak).Descriptions();
    const std::string save = Plan().Copy(kStorage, kStorageBak).Descriptions().front();
    ASSERT_LT(IndexOf(repair, deleteOld.front()), IndexOf(repair, save));
    ASSERT_LT(IndexOf(repair, save), repair.Actions().size());
    EXPECT_TRUE(Find(repair, save)->vital) << "no unpacking over the only copy";
    EXPECT_EQ(Find(repair, save)->leaves.kind, Postcondition::kFilePresent);
    EXPECT_FALSE(Mentions(OpenDataServerInstallingPlan(RunOf("fresh"), saved).Descriptions(), "Storage"));

    saved.clusterSharePath = "\\\\share\\cluster";
    EXPECT_TRUE(Has(OpenDataServerInstalledPlan(RunOf("fresh"), saved).Descriptions(),
                    Batch(kOds, "install.bat", "\\\\share\\cluster")));
}

// Each removal step: what it runs, in its order, every action best effort; on a computer where nothing
// of the member is left every action still runs and the step does not fail.
TEST(OpenApiRemovalPlans, EachStepsActionsAndNothingLeftNeverFails)
{
    const StepFacts facts = RunOf("fresh");
    OpenApiFacts withScripts;
    withScripts.brevantScriptsPresent = {"Brevant-portal", "Brevant-web", "Brevant"};
    OpenApiFacts shared;
    shared.clusterSharePath = "\\\\share\\cluster";
    const std::string jre = kJre + "\\script\\jdk";
    const std::string node = kOpenApi + "\\nodejs\\script\\nodejs";
    const std::string cache = kOpenApi + "\\redis\\script\\cache";
    const std::string portal = kBrevant + "\\script\\Brevant-portal";
    const std::string web = kBrevant + "\\script\\Brevant-web";
    const std::string gateway = kBrevant + "\\script\\Brevant";
    const std::vector<std::string> gatewayServicesGone = {RemoveService("Brevant-portal"), RemoveService("Brevant-web"),
                                                          RemoveService("Brevant")};
    const struct {
        const char* step;
        Plan plan;
        std::vector<std::string> expected;
    } cases[] = {
        {"JreUninstalling",
         JreUninstallingPlan(facts),
         {Batch(jre, "preuninstall.bat"), Batch(jre, "postuninstall.bat")}},
        {"NodejsUninstalling",
         NodejsUninstallingPlan(facts),
         {Batch(node, "preuninstall.bat"), Batch(node, "postuninstall.bat")}},
        {"RedisUninstalling",
         RedisUninstallingPlan(facts),
         {StopService("redis"), Batch(cache, "preuninstall.bat", "redis"), Batch(cache, "postuninstall.bat", "redis"),
          RemoveService("redis")}},
        {"MinioUninstalling",
         MinioUninstallingPlan(facts),
         {StopService("minio"), Batch(kOpenApi + "\\minio\\script\\minio", "preuninstall.bat", "minio"),
          RemoveService("minio")}},
        {"BrevantUninstalling with its scripts",
         BrevantUninstallingPlan(facts, withScripts),
         {StopService("Brevant-portal"), StopService("Brevant-web"), StopService("Brevant"),
          RemoveFolder(kBrevant + "\\conf"), Batch(portal, "postuninstall.bat", "Brevant-portal"),
          Batch(web, "postuninstall.bat", "Brevant-web"), Batch(gateway, "preuninstall.bat", "Brevant"),
          gatewayServicesGone[0], gatewayServicesGone[1], gatewayServicesGone[2]}},
        {"BrevantUninstalling without its scripts",
         BrevantUninstallingPlan(facts, OpenApiFacts()),
         {StopService("Brevant-portal"), StopService("Brevant-web"), StopService("Brevant"),
          RemoveFolder(kBrevant + "\\conf"), gatewayServicesGone[0], gatewayServicesGone[1], gatewayServicesGone[2],
          gatewayServicesGone[0], gatewayServicesGone[1], gatewayServicesGone[2]}},
        {"OpenDataServerUninstalling",
         OpenDataServerUninstallingPlan(facts, OpenApiFacts()),
         {StopService("OpenDataServer"), Batch(kOds, "uninstall.bat", "")}},
        {"OpenDataServerUninstalling, shared-storage hot spare",
         OpenDataServerUninstallingPlan(facts, shared),
         {StopService("OpenDataServer"), Batch(kOds, "uninstall.bat", "\\\\share\\cluster")}},
        {"WyfeVideoSDKUninstalling",
         WyfeVideoSDKUninstallingPlan(facts, AgentFacts()),
         {"log \"TuvoAgent PreInstall.exe param: UNINSTALL 3_0 \"3_0\" \"\" 0\"",
          "check \"C:\\P\\VRX Servers\\TuvoAgent\\PreInstall.exe\" present",
          "cmd /c cd /d \"C:\\P\\VRX Servers\\TuvoAgent\" && .\\PreInstall.exe UNINSTALL 3_0 \"3_0\" \"\" 0",
          "delete the start-menu shortcut \"uninstallzirkpro\""}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.step);
        EXPECT_EQ(c.plan.Descriptions(), c.expected);
        FailingRunner runner;
        const StepResult result = ExecutePlan(c.step, c.plan, runner);
        EXPECT_TRUE(result.Ok());
        EXPECT_EQ(result.actions.size(), c.expected.size());
        for (const ActionResult& action : result.actions)
            EXPECT_NE(action.outcome, ActionResult::kFailed) << action.description;
    }
}

// A member's service of the name that another program registered (its program outside the install root) is
// neither stopped nor handed to the member's scripts, which act on a service by its name: its installing and
// removal steps leave it alone and say so. The removal of a service stays (it leaves another's alone).
TEST(OpenApiPlans, AnotherProgramsServiceIsNeitherStoppedNorGivenToTheScripts)
{
    const StepFacts repair = RunOf("repair");
    const StepFacts removal = RunOf("fresh");
    auto foreign = [](std::vector<std::string> services) {
        OpenApiFacts openApi;
        openApi.foreignServices = std::move(services);
        openApi.minioUninstallScriptPresent = true;
        openApi.brevantScriptsPresent = {"Brevant-portal", "Brevant-web", "Brevant"};
        openApi.storagePresent = true;
        return openApi;
    };
    const struct {
        const char* step;
        Plan plan;
        std::string service;
    } cases[] = {
        {"RedisInstalling", RedisInstallingPlan(repair, foreign({"redis"})), "redis"},
        {"RedisUninstalling", RedisUninstallingPlan(removal, foreign({"redis"})), "redis"},
        {"MinioInstalling", MinioInstallingPlan(repair, foreign({"minio"})), "minio"},
        {"MinioUninstalling", MinioUninstallingPlan(removal, foreign({"minio"})), "minio"},
        {"BrevantInstalling", BrevantInstallingPlan(repair, foreign({"Brevant-web"})), "Brevant-web"},
        {"BrevantUninstalling", BrevantUninstallingPlan(removal, foreign({"Brevant-web"})), "Brevant-web"},
        {"OpenDataServerInstalling", OpenDataServerInstallingPlan(repair, foreign({"OpenDataServer"})),
         "OpenDataServer"},
        {"OpenDataServerUninstalling", OpenDataServerUninstallingPlan(removal, foreign({"OpenDataServer"})),
         "OpenDataServer"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.step);
        const std::vector<std::string> lines = c.plan.Descriptions();
        EXPECT_TRUE(Mentions(lines, "service " + c.service + " is another program's"));
        EXPECT_FALSE(Has(lines, StopService(c.service)));
        for (const std::string& line : lines) {
            const bool script = line.find(".bat") != std::string::npos;
            const bool odsScript = c.service == "OpenDataServer" && line.find(kOds + "\" && .\\uninstall.bat") != std::string::npos;
            EXPECT_FALSE(script && (line.find("\"" + c.service + "\"") != std::string::npos || odsScript)) << line;
        }
    }
    // The gateway's other services are still stopped and handed to their scripts.
    const std::vector<std::string> brevant = BrevantUninstallingPlan(removal, foreign({"Brevant-web"})).Descriptions();
    EXPECT_TRUE(Has(brevant, StopService("Brevant-portal")));
    EXPECT_TRUE(Has(brevant, Batch(kBrevant + "\\script\\Brevant-portal", "postuninstall.bat", "Brevant-portal")));
}
