// The removal steps' plans of the server components without touching the computer: what each step
// does with and without the stop script an installation leaves, the branches of the run's facts, and
// the executor's verdict when everything a removal meets is missing or fails.
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <string>
#include <vector>

#include "StepPlansSupport.h"
#include "components/calderin/CalderinPlans.h"
#include "components/centralserver/CentralServerPlans.h"
#include "components/ComponentTable.h"
#include "components/gateway/GatewayPlans.h"
#include "components/kpsads/KpsAdsPlans.h"
#include "components/quavserver/QuavServerPlans.h"
#include "components/sac/SacPlans.h"
#include "components/stream/StreamPlans.h"
#include "components/sys/SysPlans.h"
#include "config/Codes.h"
#include "plan/PlanExecutor.h"

using namespace SetUp;
using namespace stepplans;

namespace {

const std::string kServers = "C:\\P\\VRX Servers";

std::string StopScript(const std::string& folder)
{
    return "cmd /c cd /d \"" + folder + "\" && .\\stop.bat";
}

// What the shared helpers add for a row: the steps must use them, so that a change of how services
// are removed or programs ended reaches the removal as it reaches the installation.
std::vector<std::string> ServicesRemoved(const std::vector<std::string>& services)
{
    Plan plan;
    AddRemoveServices(plan, services, FirstInstallFacts("2.4.1"));
    return plan.Descriptions();
}

std::vector<std::string> ProgramsEnded(int componentId)
{
    Plan plan;
    AddEndProcesses(plan, Row(componentId), FirstInstallFacts("2.4.1"));
    return plan.Descriptions();
}

std::vector<std::string> Join(std::initializer_list<std::vector<std::string>> parts)
{
    std::vector<std::string> all;
    for (const auto& part : parts)
        all.insert(all.end(), part.begin(), part.end());
    return all;
}

void ExpectAllBestEffort(const Plan& plan, const std::string& step)
{
    for (const Action& action : plan.Actions())
        EXPECT_FALSE(action.vital) << step << ": " << action.description;
}

// Plays a computer on which everything fails and nothing holds: no script, no service, no program, no
// folder. Custom actions are counted, not run.
class FailingRunner : public IActionRunner {
public:
    ActionReport Perform(const Action& action) override
    {
        performed.push_back(action.description);
        return {false, false, "nothing there"};
    }
    // Nothing is there: neither, then, is a service of a name that another program holds.
    bool Holds(const Postcondition& condition) override
    {
        return condition.kind == Postcondition::kServiceNotForeign;
    }

    std::vector<std::string> performed;
};

struct RemovalCase {
    const char* step;
    int component;
    std::function<Plan(bool stopScriptPresent)> build;
    std::string stopFolder;     // where the step runs the stop script it found; "" when it has none
    bool servicesAfterPrograms; // otherwise the services go first
};

std::vector<RemovalCase> Cases()
{
    const StepFacts facts = FirstInstallFacts("2.4.1");
    StreamFacts stream;
    stream.brandType = kBrandDefault;
    auto quav = [facts](bool stop) {
        QuavServerFacts q;
        q.stopScriptPresent = stop;
        return QuavServerUninstallingPlan(facts, q);
    };
    return {
        {"VRXUninstalling", kComponentSms, [facts](bool) { return VRXUninstallingPlan(facts); }, "", false},
        {"ADSUninstalling", kComponentAds, [facts](bool) { return ADSUninstallingPlan(facts); }, "", false},
        {"KPSUninstalling", kComponentKps, [facts](bool stop) { return KPSUninstallingPlan(facts, stop); },
         kServers + "\\KPS", false},
        {"SWMSUninstalling", kComponentSwms, [facts](bool stop) { return SWMSUninstallingPlan(facts, stop); },
         kServers + "\\SWMS", false},
        {"ThirdPluginServerUninstalling", kComponentThirdPluginServer,
         [facts](bool stop) { return ThirdPluginServerUninstallingPlan(facts, true, stop); },
         kServers + "\\ThirdPluginServer", false},
        {"ExtendedDeviceAccessServerUninstalling", kComponentExtendedDeviceAccess,
         [facts](bool stop) { return ExtendedDeviceAccessServerUninstallingPlan(facts, stop); },
         kServers + "\\extendeddeviceaccessserver", false},
        {"StreamingGateway_Uninstalling", kComponentStreamingGateway,
         [facts, stream](bool stop) { return StreamUninstallingPlan(kComponentStreamingGateway, facts, stream, stop); },
         kServers + "\\Streaming Gateway\\bin", false},
        {"VemraStreamMediaService_Uninstalling", kComponentStreamMediaServer,
         [facts, stream](bool stop) {
             return StreamUninstallingPlan(kComponentStreamMediaServer, facts, stream, stop);
         },
         "C:\\P\\Stream Media Server", false},
        {"QuavServerUninstalling", kComponentQuavServer, quav, kServers + "\\QuavServer", true},
    };
}

} // namespace

// Each step: its stop script only where an installation left one; without it the services and the
// programs go all the same; every action best effort.
TEST(RemovalPlans, StopScriptWhenFoundThenServicesAndPrograms)
{
    for (const RemovalCase& c : Cases()) {
        for (const bool stopScript : {true, false}) {
            SCOPED_TRACE(std::string(c.step) + (stopScript ? " with stop.bat" : " without stop.bat"));
            const Plan plan = c.build(stopScript);
            const std::vector<std::string> services = ServicesRemoved(RowServices(Row(c.component), kBrandDefault));
            const std::vector<std::string> programs = ProgramsEnded(c.component);
            ASSERT_FALSE(services.empty());
            ASSERT_FALSE(programs.empty());
            std::vector<std::string> expected;
            if (stopScript && !c.stopFolder.empty())
                expected.push_back(StopScript(c.stopFolder));
            expected = Join({expected, c.servicesAfterPrograms ? programs : services,
                             c.servicesAfterPrograms ? services : programs});
            EXPECT_EQ(plan.Descriptions(), expected);
            ExpectAllBestEffort(plan, c.step);
        }
    }
}

// The stop script stops the component's service by its name: where another program's service holds that
// name it is skipped (that service stays as it is), and the services of ours and the programs still go.
TEST(RemovalPlans, NoStopScriptWhileAnotherProgramHoldsTheServiceName)
{
    for (const RemovalCase& c : Cases()) {
        if (c.stopFolder.empty())
            continue;
        SCOPED_TRACE(c.step);
        const Plan plan = c.build(true);
        // No condition holds: the service's name is another program's.
        struct : FailingRunner {
            bool Holds(const Postcondition&) override { return false; }
        } foreign;
        const StepResult result = ExecutePlan(c.step, plan, foreign);
        EXPECT_TRUE(result.Ok());
        const std::vector<std::string> descriptions = plan.Descriptions();
        ASSERT_EQ(result.actions.size(), descriptions.size());
        EXPECT_EQ(result.actions.front().description, StopScript(c.stopFolder));
        EXPECT_NE(result.actions.front().detail.find("skipped"), std::string::npos) << result.actions.front().detail;
        EXPECT_EQ(foreign.performed, std::vector<std::string>(descriptions.begin() + 1, descriptions.end()));
    }
}

// On a computer where nothing of the component is left (a second removal, an interrupted installation),
// every action of every step still runs and no step fails.
TEST(RemovalPlans, NothingLeftStillRunsEveryActionAndNeverFails)
{
    for (const RemovalCase& c : Cases()) {
        SCOPED_TRACE(c.step);
        const Plan plan = c.build(true);
        FailingRunner runner;
        const StepResult result = ExecutePlan(c.step, plan, runner);
        EXPECT_TRUE(result.Ok());
        EXPECT_EQ(runner.performed, plan.Descriptions());
        for (const ActionResult& action : result.actions)
            EXPECT_EQ(action.outcome, ActionResult::kPassed) << action.description;
    }
    const Plan sys = SYSUninstallingPlan(FirstInstallFacts("2.4.1"), true);
    FailingRunner runner;
    EXPECT_TRUE(ExecutePlan("SYSUninstalling", sys, runner).Ok());
    EXPECT_EQ(runner.performed, sys.Descriptions());
}

// SYS: its scripts run whether there or not, each within its time; the programs are ended before the
// uninstaller and again at the end; the service is removed only when the step found it registered.
TEST(RemovalPlans, SysScriptsProgramsTwiceAndTheServiceOnlyWhenRegistered)
{
    const std::string scripts = kServers + "\\SYS\\META_INFO\\SYS\\runtime_script";
    const std::string stop = "cmd /c cd /d \"" + scripts + "\" && .\\stop.bat";
    const std::string uninstaller = "cmd /c cd /d \"" + scripts + "\" && .\\uninstaller.bat";
    const std::vector<std::string> programs = ProgramsEnded(kComponentSys);
    for (const bool registered : {true, false}) {
        SCOPED_TRACE(registered ? "service registered" : "no service");
        const Plan plan = SYSUninstallingPlan(FirstInstallFacts("2.4.1"), registered);
        const std::vector<std::string> service = registered ? ServicesRemoved({"SYS"}) : std::vector<std::string>{};
        EXPECT_EQ(plan.Descriptions(), Join({{stop}, programs, {uninstaller}, service, programs}));
        ExpectAllBestEffort(plan, "SYSUninstalling");
        for (const Action& action : plan.Actions())
            if (action.kind == ActionKind::kRunBatch) {
                EXPECT_EQ(action.timeoutMs, kSysStopTimeoutMs) << action.description;
            }
    }
}

// The stream services of the brand, each removed once: brand type 1 names editions 0 and 1 alike, and
// a brand type without stream services removes none.
TEST(RemovalPlans, StreamServicesOfTheBrand)
{
    const struct {
        int brandType;
        std::vector<std::string> services;
    } cases[] = {
        {kBrandDefault, {"Vantrel STREAM", "Vantrel Professional STREAM", "STREAM"}},
        {kBrandDeridade, {"Vantrel Professional STREAM", "STREAM"}},
        {kBrandOrlo, {"Vantrel STREAM", "Vantrel Professional STREAM", "STREAM"}},
        {7, {}},
    };
    for (const auto& c : cases) {
        for (const int component : {kComponentStreamingGateway, kComponentStreamMediaServer}) {
            SCOPED_TRACE("brand type " + std::to_string(c.brandType) + ", component " + std::to_string(component));
            StreamFacts stream;
            stream.brandType = c.brandType;
            const Plan plan = StreamUninstallingPlan(component, FirstInstallFacts("2.4.1"), stream, false);
            std::vector<std::string> removed;
            for (const Action& action : plan.Actions())
                if (action.kind == ActionKind::kRemoveService)
                    removed.push_back(action.name);
            std::vector<std::string> expected = c.services;
            std::sort(expected.begin(), expected.end());
            std::sort(removed.begin(), removed.end());
            EXPECT_EQ(removed, expected);
            EXPECT_EQ(plan.Descriptions().size(), removed.size() + ProgramsEnded(component).size());
        }
    }
}

// The ThirdPluginServer gateway removes the service of before 1.01.000 instead of its own only on an
// upgrade of the standard full package from such a version (compared as text, as the version strings
// of the package family are written).
TEST(RemovalPlans, ThirdPluginServerOldServiceOnlyOnAnUpgradeOfTheFullPackageFromUpTo10100)
{
    // Whether the installed product is the full package's (its GUID entry) or another package's.
    enum Package { kOtherPackage, kFullPackage };
    const struct {
        StepFacts facts;
        Package package;
        const char* removed;
    } cases[] = {
        {UpgradeFacts("1.01.000"), kFullPackage, kOldGatewayService},
        {UpgradeFacts("1.00.005"), kFullPackage, kOldGatewayService},
        {UpgradeFacts("1.01.001"), kFullPackage, "3rd Party Device Access Gateway"},
        {UpgradeFacts("2.4.1"), kFullPackage, "3rd Party Device Access Gateway"},
        {UpgradeFacts("1.00.005"), kOtherPackage, "3rd Party Device Access Gateway"},
        {FirstInstallFacts("1.00.005"), kFullPackage, "3rd Party Device Access Gateway"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.facts.installedVersion + (c.facts.upgrade ? " upgrade" : " no upgrade") +
                     (c.package == kFullPackage ? ", full package" : ", other package"));
        const Plan plan = ThirdPluginServerUninstallingPlan(c.facts, c.package == kFullPackage, false);
        EXPECT_EQ(plan.Descriptions(),
                  Join({ServicesRemoved({c.removed}), ProgramsEnded(kComponentThirdPluginServer)}));
    }
}

// QuavServer: the stop script gets its own time; the clean-up deletes the Npf folder when there is one.
TEST(RemovalPlans, QuavServerStopTimeAndNpfFolder)
{
    QuavServerFacts quav;
    quav.stopScriptPresent = true;
    const Plan plan = QuavServerUninstallingPlan(FirstInstallFacts("2.4.1"), quav);
    ASSERT_EQ(plan.Actions().front().kind, ActionKind::kRunBatch);
    EXPECT_EQ(plan.Actions().front().timeoutMs, kQuavStopTimeoutMs);

    quav.npfFolder = "C:\\Npf";
    const Plan cleanUp = QuavServerUninstalledPlan(quav);
    EXPECT_EQ(cleanUp.Descriptions(), std::vector<std::string>{"cmd /c rd /s/q \"C:\\Npf\""});
    ExpectAllBestEffort(cleanUp, "QuavServerUninstalled");
    quav.npfFolder.clear();
    EXPECT_TRUE(QuavServerUninstalledPlan(quav).Empty()) << "no install path: no folder to take";
}

// The platform's records go when the product goes (a removal, the roll-back of an installation), and stay
// in a modify, where the product keeps its other parts; SYS's unit never takes them: the removal's end
// does, once every unit is removed (UninstallOperationTest).
TEST(RemovalPlans, PlatformRecordsGoOnlyWhenTheProductGoesAndNeverWithSys)
{
    const struct {
        int operateType;
        bool removed;
    } cases[] = {
        {kOperateRemove, true},
        {kOperateNone, true},
        {kOperateModify, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE("operate type " + std::to_string(c.operateType));
        int entries = 0;
        int folders = 0;
        EXPECT_EQ(RemovesPlatformRecords(c.operateType), c.removed);
        const Plan plan = SYSUninstalledPlan(c.operateType);
        class RecordsRunner : public IActionRunner {
        public:
            RecordsRunner(int& entries, int& folders) : m_entries(entries), m_folders(folders) {}
            ActionReport Perform(const Action& action) override
            {
                m_entries += action.kind == ActionKind::kDeleteUninstallKey && action.number == kProductFull;
                m_folders += action.kind == ActionKind::kDeletePublicData && action.number == kProductFull;
                return {true, true, ""};
            }
            bool Holds(const Postcondition&) override { return true; }

        private:
            int& m_entries;
            int& m_folders;
        } runner(entries, folders);
        EXPECT_TRUE(ExecutePlan("SYSUninstalled", plan, runner).Ok());
        EXPECT_EQ(entries, 0);
        EXPECT_EQ(folders, 0);
    }
}

// A service is removed only when its program lies in this installation: every service removal of the
// removal steps and of the install steps (first installation, repair, upgrade), and every stop of a
// component's service, names the install root as the place of ours, and a removal is judged by ours
// being gone (another program's service of the name is left alone: SystemRunnerTest).
TEST(RemovalPlans, EveryServiceRemovalIsConfinedToTheInstallRoot)
{
    std::vector<std::pair<std::string, Plan>> plans;
    for (const RemovalCase& c : Cases())
        plans.emplace_back(c.step, c.build(true));
    plans.emplace_back("SYSUninstalling", SYSUninstallingPlan(FirstInstallFacts("2.4.1"), true));
    const struct {
        const char* run;
        StepFacts facts;
    } runs[] = {
        {"first installation", FirstInstallFacts("2.4.1")},
        {"repair", RepairFacts("2.4.1")},
        {"upgrade", UpgradeFacts("1.00.005")},
    };
    for (const auto& run : runs) {
        const StepFacts& facts = run.facts;
        const std::string suffix = std::string(" (") + run.run + ")";
        CentralServerFacts central;
        central.present = true;
        StreamFacts stream;
        stream.brandType = kBrandDefault;
        SwmsFacts swms;
        swms.stopScriptPresent = swms.uninstallScriptPresent = true;
        plans.emplace_back("VRXInstalling" + suffix, VRXInstallingPlan(facts, central));
        plans.emplace_back("KPSInstalling" + suffix, KPSInstallingPlan(facts));
        plans.emplace_back("ADSInstalling" + suffix, ADSInstallingPlan(facts));
        plans.emplace_back("ThirdPluginServerInstalling" + suffix, ThirdPluginServerInstallingPlan(facts, true));
        plans.emplace_back("ExtendedDeviceAccessServerInstalling" + suffix,
                           ExtendedDeviceAccessServerInstallingPlan(facts));
        plans.emplace_back("SWMSInstalling" + suffix, SWMSInstallingPlan(facts, swms));
        plans.emplace_back("QuavServerInstalling" + suffix, QuavServerInstallingPlan(facts, QuavServerFacts()));
        for (const int id : {kComponentStreamingGateway, kComponentStreamMediaServer})
            plans.emplace_back("StreamInstalling " + std::to_string(id) + suffix,
                               StreamInstallingPlan(id, facts, stream, StreamHooks()));
    }
    for (const auto& named : plans) {
        SCOPED_TRACE(named.first);
        int removals = 0;
        for (const Action& action : named.second.Actions()) {
            // A stop of a component's service is confined as well (the time service is Windows' own).
            if (action.kind == ActionKind::kStopService && action.name != "w32time")
                EXPECT_EQ(action.target, "C:\\P") << action.description;
            if (action.kind != ActionKind::kRemoveService)
                continue;
            ++removals;
            EXPECT_EQ(action.target, "C:\\P") << action.description;
            EXPECT_EQ(action.leaves.kind, Postcondition::kServiceAbsent) << action.description;
            EXPECT_EQ(action.leaves.subject, action.name);
            EXPECT_EQ(action.leaves.folder, "C:\\P") << action.description << ": judged by any service of the name";
            EXPECT_TRUE(action.doneWhenAbsent) << action.description;
        }
        EXPECT_GT(removals, 0);
    }
}

// The storage-access, Calderin, SWMS and SYS scripts that stop and delete services by their names: each
// runs only while none of those names is held by another program's service. A computer on which one of
// the names is another program's skips the script (the step still passes); with every name free or ours
// it runs.
TEST(RemovalPlans, ScriptsThatDeleteServicesByNameSpareEachNameOfAnotherProgram)
{
    const StepFacts fresh = FirstInstallFacts("");
    const StepFacts repair = RepairFacts("2.4.1");
    const StepFacts removal = FirstInstallFacts("2.4.1");
    SacFacts sac;
    sac.uninstallScriptPresent = true;
    SwmsFacts swms;
    swms.stopScriptPresent = true;
    swms.uninstallScriptPresent = true;
    const std::string sysScripts = kServers + "\\SYS\\META_INFO\\SYS\\runtime_script";
    const std::vector<std::string> sacServices = {"tomcat8Sac", "common_server", "sam_server"};
    const std::string sacFolder = "C:\\P\\VRX Servers\\StorageAccessComponent\\sac";
    const std::string mdbFolder = "C:\\P\\VRX Servers\\StorageAccessComponent\\mdb";
    auto script = [](const std::string& folder, const std::string& name) {
        return "cmd /c cd /d \"" + folder + "\" && .\\" + name;
    };
    const struct {
        const char* step;
        Plan plan;
        std::string script;                 // the action that must be guarded
        std::vector<std::string> services; // the names it deletes
    } cases[] = {
        {"SacInstalling", SacInstallingPlan(fresh, sac), script(sacFolder, "uninstall.bat"), sacServices},
        {"SacUninstalling", SacUninstallingPlan(removal, true), script(sacFolder, "uninstall.bat"), sacServices},
        {"MdbInstalling", MdbInstallingPlan(fresh, sac), script(mdbFolder, "uninstall.bat"), {"sac_mdb"}},
        {"CalderinCore uninstall", CalderinUninstallingPlan(kComponentCalderinCore, removal),
         script("C:\\P\\CalderinCore\\META_INFO", "uninstall.bat"), {"CalderinCore"}},
        {"CalderinWebService uninstall", CalderinUninstallingPlan(kComponentCalderinWebService, removal),
         script("C:\\P\\WebService\\META_INFO", "uninstall.bat"), {"CalderinWeb"}},
        {"MongoDB uninstall", CalderinUninstallingPlan(kComponentMongoDb, removal),
         script("C:\\P\\MongoDB\\META_INFO", "uninstall.bat"), {"CalderinMongoDB"}},
        {"CalderinCore repair", CalderinPreInstallPlan(kComponentCalderinCore, repair, ""),
         script("C:\\P\\CalderinCore\\META_INFO", "PreInstall.bat"), {"CalderinCore"}},
        {"CalderinWebService repair", CalderinPreInstallPlan(kComponentCalderinWebService, repair, ""),
         script("C:\\P\\WebService\\META_INFO", "PreInstall.bat"), {"CalderinWeb"}},
        {"MongoDB repair", CalderinPreInstallPlan(kComponentMongoDb, repair, ""),
         script("C:\\P\\MongoDB\\META_INFO", "PreInstall.bat"), {"CalderinMongoDB"}},
        {"SWMS repair", SWMSInstallingPlan(repair, swms), "cmd /c \"" + kServers + "\\SWMS\\stop.bat\"", {"SWMS"}},
        {"SYS repair, its stop", SYSInstallingPlan(repair, SysFacts(), {}), script(sysScripts, "stop.bat"), {"SYS"}},
        {"SYS removal, its stop", SYSUninstallingPlan(removal, true), script(sysScripts, "stop.bat"), {"SYS"}},
        {"SYS removal, its uninstaller", SYSUninstallingPlan(removal, true), script(sysScripts, "uninstaller.bat"),
         {"SYS"}},
    };
    // A computer on which one name (or none) is held by another program's service.
    struct OneForeignName : FailingRunner {
        std::string foreign;
        bool Holds(const Postcondition& condition) override
        {
            if (condition.kind != Postcondition::kServiceNotForeign)
                return false;
            const std::vector<std::string> names = condition.Services();
            return std::find(names.begin(), names.end(), foreign) == names.end();
        }
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.step);
        ASSERT_TRUE(Has(c.plan.Descriptions(), c.script)) << "no such action";
        for (const std::string& foreign : c.services) {
            SCOPED_TRACE("another program's \"" + foreign + "\"");
            OneForeignName computer;
            computer.foreign = foreign;
            // Nothing else is there either: the installing steps fail later on their services, which is
            // not what this looks at.
            const StepResult result = ExecutePlan(c.step, c.plan, computer);
            EXPECT_FALSE(Has(computer.performed, c.script));
            const auto skipped = std::find_if(result.actions.begin(), result.actions.end(),
                                              [&](const ActionResult& action) { return action.description == c.script; });
            ASSERT_NE(skipped, result.actions.end());
            EXPECT_EQ(skipped->outcome, ActionResult::kDone);
            EXPECT_TRUE(skipped->skipped) << skipped->detail;
        }
        OneForeignName ours;
        ours.foreign = "some other name";
        ExecutePlan(c.step, c.plan, ours);
        EXPECT_TRUE(Has(ours.performed, c.script)) << "not run while every name is free or ours";
    }
}
