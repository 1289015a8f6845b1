// A component installed as one unit: the KPS steps' real plans, the unpack between them and the end
// checks, run through the unit against a runner that fails what a case names. What must never happen:
// an unpack over the folder or an `installed` step after a failed `installing`.
#include <gtest/gtest.h>

#include <algorithm>
#include <deque>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "components/tests/StepPlansSupport.h"
#include "components/adspackage/AdsPackagePlans.h"
#include "components/centralserver/CentralServerPlans.h"
#include "components/database/DatabasePlans.h"
#include "components/gateway/GatewayPlans.h"
#include "components/kpsads/KpsAdsPlans.h"
#include "components/openapi/OpenApiPlans.h"
#include "components/sac/SacPlans.h"
#include "components/stream/StreamPlans.h"
#include "components/sys/SysPlans.h"
#include "components/webservice/WebServicePlans.h"
#include "plan/ComponentUnit.h"

using namespace SetUp;
using namespace stepplans;

namespace {

const std::string kKps = "C:\\P\\VRX Servers\\KPS\\";
const std::string kUnpack = "unpack \"C:\\T\\KPS.7z\" into \"C:\\P\\VRX Servers\\KPS\"";

// Every action succeeds and every condition holds, except the ones a case names; a condition can
// also be given its answers in turn (the last one stays).
class UnitRunner : public IActionRunner {
public:
    ActionReport Perform(const Action& action) override
    {
        performed.push_back(action.description);
        if (failing.count(action.description))
            return {true, false, "exit code 1"};
        if (action.kind == ActionKind::kCheck) // a check is made when it runs
            return Holds(action.checked) ? ActionReport{true, true, ""} : ActionReport{true, false, "does not hold"};
        return {true, true, "exit code 0"};
    }
    bool Holds(const Postcondition& condition) override
    {
        const std::string text = condition.Describe();
        auto answers = inTurn.find(text);
        if (answers != inTurn.end() && !answers->second.empty()) {
            const bool answer = answers->second.front();
            if (answers->second.size() > 1)
                answers->second.pop_front();
            return answer;
        }
        return notHolding.count(text) == 0;
    }

    std::set<std::string> failing;
    std::set<std::string> notHolding;
    std::map<std::string, std::deque<bool>> inTurn;
    std::vector<std::string> performed;
};

// The KPS unit as the engine runs it: installing, the unpack, installed, the end checks.
bool RunKpsUnit(ComponentUnit& unit, UnitRunner& runner, const StepFacts& facts)
{
    UnitMoves moves;
    moves.installing = [&] { unit.Run("KPSInstalling", KPSInstallingPlan(facts), runner); };
    moves.unpack = [&] {
        unit.Run("deployComponent", Plan().Unpack("C:\\T\\KPS.7z", kKps.substr(0, kKps.size() - 1)), runner);
    };
    moves.installed = [&] { unit.Run("KPSInstalled", KPSInstalledPlan(facts), runner); };
    moves.endChecks = [&] { unit.Run("end", unit.EndChecks(), runner); };
    return RunUnit(unit, moves);
}

std::string CopyLine(const std::string& from, const std::string& to)
{
    return "cmd /c copy /y \"" + from + "\" \"" + to + "\"";
}

TEST(ComponentUnit, AFailedInstallingLeavesNoUnpackAndNoInstalled)
{
    const Action kKpsEnd = Plan().EndProcess(kKps + "kps.exe").Actions().front();
    const struct Case {
        const char* name;
        std::string failingAction;
        std::string failingCondition;
        std::string stoppedAt; // the action named in the unit's failure
    } cases[] = {
        // The copy fails; an earlier run's "_bak" would still be "present".
        {"the settings backup", CopyLine(kKps + "conf.xml", kKps + "conf_bak.xml"), "",
         CopyLine(kKps + "conf.xml", kKps + "conf_bak.xml")},
        {"the service's removal", "remove service \"KPS\"", "service \"KPS\" absent", "remove service \"KPS\""},
        {"the program's end", "", kKpsEnd.leaves.Describe(), kKpsEnd.description},
    };
    const StepFacts repair = RepairFacts("2.4.1");
    const std::vector<std::string> installing = KPSInstallingPlan(repair).Descriptions();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        UnitRunner runner;
        if (!c.failingAction.empty())
            runner.failing.insert(c.failingAction);
        if (!c.failingCondition.empty())
            runner.notHolding.insert(c.failingCondition);
        ComponentUnit unit;
        EXPECT_FALSE(RunKpsUnit(unit, runner, repair));

        // Only `installing` ran: no unpack over the folder, no restore, no install script.
        EXPECT_FALSE(Has(runner.performed, kUnpack)) << "unpacked over the folder";
        for (const std::string& action : runner.performed)
            EXPECT_TRUE(Has(installing, action)) << "ran after `installing` stopped: " << action;
        EXPECT_NE(unit.Failure().find("KPSInstalling"), std::string::npos) << unit.Failure();
        EXPECT_NE(unit.Failure().find(c.stoppedAt), std::string::npos) << unit.Failure();
        // Nothing ran after the failed action: the backups made before it stay for the next run.
        ASSERT_FALSE(runner.performed.empty());
        EXPECT_EQ(runner.performed.back(), c.stoppedAt) << "an action ran after the failed one";
    }
}

TEST(ComponentUnit, AFailedUnpackLeavesNoInstalled)
{
    UnitRunner runner;
    runner.failing.insert(kUnpack);
    ComponentUnit unit;
    EXPECT_FALSE(RunKpsUnit(unit, runner, RepairFacts("2.4.1")));
    ASSERT_FALSE(runner.performed.empty());
    EXPECT_EQ(runner.performed.back(), kUnpack) << "something ran after the failed unpack";
    EXPECT_NE(unit.Failure().find("deployComponent stopped at: " + kUnpack), std::string::npos) << unit.Failure();
}

TEST(ComponentUnit, TheInstallScriptsServiceIsCheckedAgainWhenTheUnitEnds)
{
    const std::string registered = "service \"KPS\" registered";
    // What the service manager answers when asked whether the service is registered.
    const bool kThere = true;
    const bool kGone = false;
    enum Unit { kStops, kCompletes };
    const struct Case {
        const char* name;
        std::deque<bool> answers; // right after install.bat, then at the end
        Unit unit;
    } cases[] = {
        {"registered and still there", {kThere}, kCompletes},
        {"vanished after the script", {kThere, kGone}, kStops},
        {"never registered", {kGone}, kStops},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        UnitRunner runner;
        runner.inTurn[registered] = c.answers;
        ComponentUnit unit;
        EXPECT_EQ(RunKpsUnit(unit, runner, FirstInstallFacts("2.4.1")), c.unit == kCompletes) << unit.Failure();
        EXPECT_TRUE(Has(runner.performed, kUnpack));
        EXPECT_EQ(Has(runner.performed, "check " + registered), c.answers.front())
            << "the end checks the services the unit's scripts registered";
        if (c.unit != kCompletes) {
            EXPECT_NE(unit.Failure().find(registered), std::string::npos) << unit.Failure();
        }
    }
}

// Each install script's registration is judged where the service's program lies (the install root), and
// so is the unit's check of it at its end: a service of the name that another program holds does not
// pass for ours.
TEST(ComponentUnit, RegistrationsAreJudgedByTheProgramsFolder)
{
    const StepFacts fresh = FirstInstallFacts("2.4.1");
    const StepFacts repair = RepairFacts("2.4.1");
    const StepFacts upgrade = UpgradeFacts("2.4.1");
    AdsFacts ads;
    ads.dbDataPath = "D:\\Data";
    DatabaseFacts db;
    db.dataPath = "D:\\Data";
    const auto none = [] { return true; };
    const struct {
        const char* step;
        Plan plan;
    } cases[] = {
        {"KPS (the rows' install script)", KPSInstalledPlan(fresh)},
        {"SYS fresh", SYSInstalledPlan(fresh, SysFacts())},
        {"SYS repair", SYSInstalledPlan(repair, SysFacts())},
        {"SYS upgrade", SYSInstalledPlan(upgrade, SysFacts())},
        {"stream", StreamInstalledPlan(kComponentStreamingGateway, fresh, StreamFacts(), {})},
        {"storage access", SacInstalledPlan(fresh, SacFacts(), 9012)},
        {"storage-access database", MdbInstalledPlan(fresh, SacFacts())},
        {"web", NginxInstalledPlan(fresh, WebFacts(), none, none)},
        {"database", DatabaseRegistrationPlan(fresh, db)},
        {"ADS database", AdsDatabaseInstalledPlan(fresh, ads)},
        {"ADS server", AdsServerInstalledPlan(fresh, ads)},
        {"ADS agent", AdsAgentInstalledPlan(fresh, ads)},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.step);
        int registrations = 0;
        for (const Action& action : c.plan.Actions()) {
            if (action.leaves.kind != Postcondition::kServiceRegistered)
                continue;
            ++registrations;
            EXPECT_EQ(action.leaves.folder, "C:\\P") << action.description;
        }
        EXPECT_GT(registrations, 0);
    }

    UnitRunner runner;
    ComponentUnit unit;
    ASSERT_TRUE(RunKpsUnit(unit, runner, fresh)) << unit.Failure();
    const Plan endChecks = unit.EndChecks();
    ASSERT_EQ(endChecks.Actions().size(), 1u);
    EXPECT_EQ(endChecks.Actions().front().checked.kind, Postcondition::kServiceRegistered);
    EXPECT_EQ(endChecks.Actions().front().checked.folder, "C:\\P") << "the end checks the same registration";
}

TEST(ComponentUnit, PlansAfterTheStopRunNothingAndANewUnitStartsClean)
{
    UnitRunner runner;
    runner.failing.insert("remove service \"KPS\"");
    runner.notHolding.insert("service \"KPS\" absent");
    ComponentUnit unit;
    unit.Begin();
    EXPECT_FALSE(unit.Run("first", Plan().RemoveService("KPS", "C:\\P"), runner).Ok());
    const StepResult later = unit.Run("second", Plan().StopService("A").Copy("C:\\a", "C:\\b"), runner);
    EXPECT_EQ(later.status, StepResult::kFailed);
    ASSERT_EQ(later.actions.size(), 2u);
    for (const ActionResult& action : later.actions)
        EXPECT_EQ(action.outcome, ActionResult::kNotRun);
    EXPECT_EQ(runner.performed.size(), 1u);
    // A later reason does not replace the first one.
    unit.Stop("a step could not go on");
    EXPECT_NE(unit.Failure().find("step first stopped at: remove service \"KPS\""), std::string::npos);
    unit.End();

    // Outside a unit plans run as they are; a new unit forgets the old failure.
    EXPECT_TRUE(unit.Run("outside", Plan().StopService("A"), runner).Ok());
    unit.Begin();
    EXPECT_FALSE(unit.Stopped());
    EXPECT_TRUE(unit.Run("fresh", Plan().StopService("B"), runner).Ok());
    unit.End();
}

// --- what a unit saved goes back when it stops ------------------------------------------------------------

// One component's unit: the plans of its steps before and after the unpacking, as the engine runs them.
struct SavingUnit {
    const char* name;
    std::vector<Plan> installing;
    std::vector<Plan> installed;
    std::string failing;              // a text of the description of the `installed` action that fails
    std::vector<std::string> putBack; // what must be performed after the failure, in order
};

const std::string kServers = "C:\\P\\VRX Servers\\";

std::string PutBackCopy(const std::string& folder, const std::string& file, const std::string& backup)
{
    return CopyLine(kServers + folder + "\\" + backup, kServers + folder + "\\" + file);
}

std::string PutBackTree(const std::string& folder, const std::string& item)
{
    const std::string in = folder.empty() ? kServers : kServers + folder + "\\";
    return Plan().CopyTree(in + item + "_bak", in + item).Descriptions()[0];
}

// Runs the unit with the put-back as the engine wires it; what was performed from the failed action on.
std::vector<std::string> RunFailing(const SavingUnit& c, UnitRunner& runner, ComponentUnit& unit, bool& completed)
{
    std::string failing;
    for (const Plan& plan : c.installed)
        for (const Action& action : plan.Actions())
            if (failing.empty() && action.description.find(c.failing) != std::string::npos) {
                failing = action.description;
                // A script is judged by what it leaves.
                if (action.leaves.kind != Postcondition::kNone)
                    runner.notHolding.insert(action.leaves.Describe());
            }
    EXPECT_FALSE(failing.empty()) << "no action of `installed` mentions " << c.failing;
    runner.failing.insert(failing);
    UnitMoves moves;
    moves.installing = [&] {
        for (const Plan& plan : c.installing)
            unit.Run("installing", plan, runner);
    };
    moves.unpack = [&] { unit.Run("deployComponent", Plan().Unpack("C:\\T\\x.7z", "C:\\P\\x"), runner); };
    moves.installed = [&] {
        for (const Plan& plan : c.installed)
            unit.Run("installed", plan, runner);
    };
    moves.putBack = [&] { unit.PutBack(runner); };
    completed = RunUnit(unit, moves);
    const auto at = std::find(runner.performed.begin(), runner.performed.end(), failing);
    EXPECT_NE(at, runner.performed.end()) << failing;
    return at == runner.performed.end() ? std::vector<std::string>() : std::vector<std::string>(at + 1, runner.performed.end());
}

const std::function<bool()> kHook = [] { return true; };

std::vector<SavingUnit> SavingUnits()
{
    const StepFacts repair = RepairFacts("2.4.1");
    const StepFacts upgrade = UpgradeFacts("2.0.0");
    const StepFacts upgradeKeeping = UpgradeFacts("2.4.1");
    std::vector<SavingUnit> units;

    WebFacts web;
    WebFacts webAfter;
    webAfter.configBackupMade = webAfter.certificateBackupMade = true;
    const std::string nginxBatch = ".\\install.bat \"Web Service\"";
    units.push_back({"web service, repair",
                     {NginxInstallingPlan(repair, web, kHook, kHook), WebSslInstallingPlan(repair, web)},
                     {NginxInstalledPlan(repair, webAfter, kHook, kHook), WebSslInstalledPlan(repair, webAfter)},
                     nginxBatch,
                     {PutBackCopy("Web Service", "Nginx\\conf\\nginx.conf", "Nginx\\conf\\nginx_bak.conf"),
                      PutBackCopy("Web Service", "ssl\\A-server", "ssl\\A-server_bak")}});
    units.push_back({"web service, upgrade: the recorded listen lines",
                     {NginxInstallingPlan(upgrade, web, kHook, kHook), WebSslInstallingPlan(upgrade, web)},
                     {NginxInstalledPlan(upgrade, webAfter, kHook, kHook), WebSslInstalledPlan(upgrade, webAfter)},
                     nginxBatch,
                     {"put back the listen lines of every nginx configuration",
                      PutBackCopy("Web Service", "ssl\\A-server", "ssl\\A-server_bak")}});

    OpenApiFacts ods;
    ods.storagePresent = ods.storageBackupMade = true;
    units.push_back({"OpenDataServer, repair: the XML edit before the restore",
                     {OpenDataServerInstallingPlan(repair, ods)},
                     {OpenDataServerInstalledPlan(repair, ods)},
                     "HotSpareInstallType",
                     {PutBackCopy("OpenAPI\\OpenDataServer", "maintain\\Storage.xml", "maintain\\Storage_bak.xml")}});

    units.push_back({"KPS, repair: the certificate's restore",
                     {KPSInstallingPlan(repair)},
                     {KPSInstalledPlan(repair)},
                     "server_bak.pem",
                     {PutBackCopy("KPS", "cert\\server.pem", "cert\\server_bak.pem"),
                      PutBackCopy("KPS", "conf.xml", "conf_bak.xml"), PutBackCopy("KPS", "kbp.xml", "kbp_bak.xml"),
                      PutBackCopy("KPS", "kbp_def.xml", "kbp_def_bak.xml")}});

    // The certificates are restored before the script; only what is restored after it goes back.
    const std::string sys = "SYS\\META_INFO\\SYS\\runtime_script";
    units.push_back({"SYS, repair: the repair script",
                     {SYSInstallingPlan(repair, SysFacts(), SysHooks())},
                     {SYSInstalledPlan(repair, SysFacts())},
                     "repair.bat",
                     {PutBackCopy(sys, "maintain\\Storage.xml", "maintain\\Storage_bak.xml")}});

    // An upgrade keeps its delivered Storage.xml: only the certificate goes back.
    CentralServerFacts server;
    server.present = true;
    server.timeServiceRunning = true;
    units.push_back({"central server, upgrade: the certificate's restore",
                     {VRXInstallingPlan(upgradeKeeping, server)},
                     {VRXInstalledPlan(upgradeKeeping, server)},
                     "A-server_bak",
                     {PutBackCopy("VRX", "maintain\\DefaultCert\\A-server", "maintain\\DefaultCert\\A-server_bak")}});
    units.push_back({"central server, repair: the install script",
                     {VRXInstallingPlan(repair, server)},
                     {VRXInstalledPlan(repair, server)},
                     ".\\install.bat",
                     {PutBackCopy("VRX", "maintain\\Storage.xml", "maintain\\Storage_bak.xml")}});

    // An upgrade that keeps the internal certificate saves it before the unpacking and makes new ones
    // after it: stopped before they are in place, the saved one goes back; after, it stays as its copy.
    const std::string certificates = sys + "\\maintain\\DefaultCert";
    units.push_back({"SYS, upgrade keeping the internal certificate: the new certificates",
                     {SYSInstallingPlan(upgradeKeeping, SysFacts(), SysHooks())},
                     {SYSInstalledPlan(upgradeKeeping, SysFacts())},
                     "make the server and internal certificates",
                     {PutBackCopy(certificates, "Distributed-Server", "Distributed-Server_bak")}});
    units.push_back({"SYS, upgrade keeping the internal certificate: the update script after the new certificates",
                     {SYSInstallingPlan(upgradeKeeping, SysFacts(), SysHooks())},
                     {SYSInstalledPlan(upgradeKeeping, SysFacts())},
                     "update.bat",
                     {}});

    // A standby node's repair keeps the database's program folder beside it and copies it back.
    AdsFacts standby;
    standby.nodeType = kAdsStandbyNode;
    standby.dbDataPath = "D:\\PgData";
    units.push_back({"ADS database, repair of a standby node: the program folder's copy back",
                     {AdsDatabaseInstallingPlan(repair, standby)},
                     {AdsDatabaseInstalledPlan(repair, standby)},
                     "PostgreSQL11.8_bak",
                     {PutBackTree("", "PostgreSQL11.8")}});

    SwmsFacts swms;
    for (const SwmsKeptItem& kept : SwmsKeptItems())
        swms.present.insert(kept.item);
    SwmsFacts swmsAfter = swms;
    swmsAfter.backupsMade = true;
    for (const SwmsKeptItem& kept : SwmsKeptItems())
        swmsAfter.present.insert(BackupName(kept.item));
    units.push_back({"SWMS, repair: the certificate's restore, the data folder with the files",
                     {SWMSInstallingPlan(repair, swms)},
                     {SWMSInstalledPlan(repair, swmsAfter)},
                     "server_bak.pem",
                     {PutBackCopy("SWMS", "cert\\server.pem", "cert\\server_bak.pem"),
                      PutBackCopy("SWMS", "conf.xml", "conf_bak.xml"),
                      PutBackCopy("SWMS", "tvms_conf.xml", "tvms_conf_bak.xml"),
                      PutBackCopy("SWMS", "script\\conf.lua", "script\\conf_bak.lua"), PutBackTree("SWMS", "data"),
                      PutBackCopy("SWMS", "tvms_path.xml", "tvms_path_bak.xml")}});
    return units;
}

TEST(ComponentUnit, AUnitThatStopsAfterItsUnpackPutsBackWhatItSavedAndDidNotRestore)
{
    for (const SavingUnit& c : SavingUnits()) {
        SCOPED_TRACE(c.name);
        UnitRunner runner;
        ComponentUnit unit;
        bool completed = true;
        const std::vector<std::string> after = RunFailing(c, runner, unit, completed);
        EXPECT_FALSE(completed);
        // The put-back is the unit's last act: nothing of the steps runs after the failure.
        EXPECT_EQ(after, c.putBack);
        EXPECT_TRUE(unit.PutBackPlan().Empty()) << "put back once";
    }
}

TEST(ComponentUnit, NothingIsPutBackBeforeTheUnpackOrAfterAUnitThatCompleted)
{
    const SavingUnit web = SavingUnits().front();
    {
        SCOPED_TRACE("stopped before the unpack: the files are where they were");
        UnitRunner runner;
        // The certificate's backup, after nginx.conf's.
        runner.failing.insert(CopyLine(kServers + "Web Service\\ssl\\A-server", kServers + "Web Service\\ssl\\A-server_bak"));
        ComponentUnit unit;
        UnitMoves moves;
        bool unpacked = false;
        moves.installing = [&] {
            for (const Plan& plan : web.installing)
                unit.Run("installing", plan, runner);
        };
        moves.unpack = [&] { unpacked = true; };
        moves.putBack = [&] { unit.PutBack(runner); };
        EXPECT_FALSE(RunUnit(unit, moves));
        EXPECT_FALSE(unpacked);
        EXPECT_FALSE(Mentions(runner.performed, "nginx_bak.conf\" \"")) << "a copy back before the unpack";
    }
    {
        SCOPED_TRACE("completed");
        UnitRunner runner;
        ComponentUnit unit;
        UnitMoves moves;
        moves.installing = [&] {
            for (const Plan& plan : web.installing)
                unit.Run("installing", plan, runner);
        };
        moves.installed = [&] {
            for (const Plan& plan : web.installed)
                unit.Run("installed", plan, runner);
        };
        bool putBack = false;
        moves.putBack = [&] { putBack = true; };
        EXPECT_TRUE(RunUnit(unit, moves));
        EXPECT_FALSE(putBack);
        EXPECT_TRUE(unit.PutBackPlan().Empty()) << "everything saved was restored by the steps";
    }
}

// --- a saved copy whose put-back failed -------------------------------------------------------------------

// The record of the failed put-backs, in memory (the engine keeps it on disk beside each copy).
class MemoryRecord : public ISavedCopyRecord {
public:
    bool Find(const std::string& copy, SavedCopy& found) override
    {
        const auto at = copies.find(copy);
        if (at == copies.end())
            return false;
        found = at->second;
        return true;
    }
    bool Add(const SavedCopy& saved) override
    {
        copies[saved.copy] = saved;
        return true;
    }
    bool Remove(const std::string& copy) override
    {
        copies.erase(copy);
        return true;
    }
    std::map<std::string, SavedCopy> copies;
};

// The web service's repair unit as the engine runs it, with the record; whether it completed.
bool RunWebRepair(const SavingUnit& web, UnitRunner& runner, MemoryRecord& record)
{
    ComponentUnit unit;
    unit.KeepFailedPutBacksIn(&record);
    UnitMoves moves;
    moves.installing = [&] {
        for (const Plan& plan : web.installing) {
            const StepResult result = unit.Run("installing", plan, runner);
            EXPECT_EQ(result.actions.size(), plan.Actions().size()) << "one entry per action of the step's own plan";
        }
    };
    moves.unpack = [&] { unit.Run("deployComponent", Plan().Unpack("C:\\T\\x.7z", "C:\\P\\x"), runner); };
    moves.installed = [&] {
        for (const Plan& plan : web.installed)
            unit.Run("installed", plan, runner);
    };
    moves.putBack = [&] { unit.PutBack(runner); };
    return RunUnit(unit, moves);
}

size_t IndexOf(const std::vector<std::string>& performed, const std::string& line)
{
    return static_cast<size_t>(std::find(performed.begin(), performed.end(), line) - performed.begin());
}

// The delivered nginx.conf is held open: the restore fails, and so does the put-back. The user's file is
// then only in nginx_bak.conf, beside a file that is there, which a later repair would take for an old
// copy and delete. The copy is recorded, and the next run puts it back before it touches it; while the
// file is still held, that run stops before anything touches the copy.
TEST(ComponentUnit, ACopyWhosePutBackFailedGoesBackBeforeALaterRunTouchesIt)
{
    const SavingUnit web = SavingUnits().front();
    const std::string conf = kServers + "Web Service\\Nginx\\conf\\nginx.conf";
    const std::string backup = kServers + "Web Service\\Nginx\\conf\\nginx_bak.conf";
    const std::string putBack = CopyLine(backup, conf); // the restore's copy and the put-back's
    const std::string deleteBackup = Plan().Delete(backup).Descriptions()[0];
    const std::string save = CopyLine(conf, backup);
    const std::string unpack = Plan().Unpack("C:\\T\\x.7z", "C:\\P\\x").Descriptions()[0];

    MemoryRecord record;
    {
        UnitRunner held;
        held.failing.insert(putBack);
        EXPECT_FALSE(RunWebRepair(web, held, record));
        EXPECT_EQ(held.performed.back(),
                  CopyLine(kServers + "Web Service\\ssl\\A-server_bak", kServers + "Web Service\\ssl\\A-server"))
            << "the other saved copy is put back all the same";
        ASSERT_EQ(record.copies.size(), 1u) << "only the copy that could not be put back is recorded";
        const SavedCopy& recorded = record.copies.begin()->second;
        EXPECT_EQ(recorded.copy, backup);
        EXPECT_EQ(recorded.original, conf);
        EXPECT_FALSE(recorded.folder);
    }

    enum File { kFreeAgain, kStillHeld };
    enum Unit { kStops, kCompletes };
    enum Record { kRecordDropped, kRecordStays };
    struct NextRun {
        const char* name;
        File file;
        Unit unit;
        Record record;
    };
    const NextRun runs[] = {
        {"the file is free again: put back, then saved anew", kFreeAgain, kCompletes, kRecordDropped},
        {"the file is still held: the run stops before it touches the copy", kStillHeld, kStops, kRecordStays},
    };
    for (const NextRun& c : runs) {
        SCOPED_TRACE(c.name);
        const bool completes = c.unit == kCompletes;
        MemoryRecord next = record;
        UnitRunner runner;
        if (c.file == kStillHeld)
            runner.failing.insert(putBack);
        EXPECT_EQ(RunWebRepair(web, runner, next), completes);
        EXPECT_EQ(next.copies.count(backup), c.record == kRecordStays ? 1u : 0u);
        const size_t first = IndexOf(runner.performed, putBack);
        ASSERT_LT(first, runner.performed.size()) << "the recorded copy is put back";
        EXPECT_LT(first, IndexOf(runner.performed, deleteBackup)) << "before the old copy's delete";
        if (completes) {
            EXPECT_LT(IndexOf(runner.performed, deleteBackup), IndexOf(runner.performed, save));
            continue;
        }
        // Nothing after the failed put-back deletes or replaces the copy, and nothing is unpacked.
        const std::vector<std::string> after(runner.performed.begin() + static_cast<std::ptrdiff_t>(first) + 1,
                                             runner.performed.end());
        EXPECT_FALSE(Mentions(after, "nginx_bak.conf")) << "touched after its put-back failed";
        EXPECT_FALSE(Mentions(after, unpack));
    }
}

// The download folder's installers are offered only: a build without one (its resource missing) logs it,
// and a first installation still gets its certificate.
TEST(ComponentUnit, AWebUnitWithoutADownloadInstallerStillGetsItsCertificate)
{
    const StepFacts fresh = FirstInstallFacts("2.4.1");
    const Plan downloads = WebDownloadInstalledPlan(fresh, "Vantrel", "2.4.1", "");
    const Plan certificate = WebSslInstalledPlan(fresh, WebFacts());
    for (const Action& missing : downloads.Actions()) {
        SCOPED_TRACE(missing.description);
        UnitRunner runner;
        runner.failing.insert(missing.description);
        ComponentUnit unit;
        UnitMoves moves;
        moves.installed = [&] {
            unit.Run("WebDownloadInstalled", downloads, runner);
            unit.Run("WebSslInstalled", certificate, runner);
        };
        EXPECT_TRUE(RunUnit(unit, moves)) << unit.Failure();
        EXPECT_TRUE(Mentions(runner.performed, "certificates of \"SSL\"")) << "no certificate made";
    }
}

} // namespace
