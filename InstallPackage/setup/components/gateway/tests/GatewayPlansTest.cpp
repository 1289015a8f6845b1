// The device gateways' and SWMS's plans, state by state, without touching the computer.
#include <gtest/gtest.h>

#include <algorithm>
#include <set>
#include <string>
#include <vector>

#include "components/tests/StepPlansSupport.h"
#include "components/ComponentTable.h"
#include "components/gateway/GatewayPlans.h"
#include "config/Codes.h"
#include "plan/PlanExecutor.h"

using namespace SetUp;
using namespace stepplans;

namespace {

// The folders below the root "C:\P" of the test facts. Expected lines are compared with the plans'
// descriptions as text, so they must match to the character.
const std::string kSwms = "C:\\P\\VRX Servers\\SWMS";
const std::string kGateway = "C:\\P\\VRX Servers\\ThirdPluginServer";
const std::string kExtended = "C:\\P\\VRX Servers\\extendeddeviceaccessserver";

StepFacts Fresh()
{
    return FirstInstallFacts("2.4.1");
}
StepFacts Repair()
{
    return RepairFacts("2.4.1");
}
// `from` is the installed version, the one the plans' gates compare with 1.01.000.
StepFacts Upgrade(const std::string& from)
{
    return UpgradeFacts(from);
}

// The package that installs: the full package under its own GUID, or another one.
enum Package { kOtherPackage, kFullPackage };

// Runs everything; an action whose description contains one of `failing` fails (a batch file does
// not run to its end). Processes end; of the other conditions only those in `holding` hold.
class Runner : public IActionRunner {
public:
    // The description is recorded before the outcome is chosen, so after a plan that stopped,
    // `performed.back()` names the action it stopped at. One part can hit several actions: "remove
    // service" fails each service removal, while a full xcopy line fails just that copy.
    ActionReport Perform(const Action& action) override
    {
        performed.push_back(action.description);
        for (const std::string& part : failing)
            if (action.description.find(part) != std::string::npos)
                return {false, false, "failed"};
        return {true, true, "exit code 0"};
    }
    // Conditions do not hold unless a test lists them, so an action that reports success can still
    // fail on its outcome. The same set answers for the conditions that guard an action, such as
    // ServiceNotForeign.
    bool Holds(const Postcondition& condition) override
    {
        return condition.kind == Postcondition::kProcessGone || holding.count(condition.Describe()) > 0;
    }

    // Compared whole with Describe(), unlike `failing`, where a part of the description is enough.
    std::set<std::string> holding;
    std::vector<std::string> failing;
    std::vector<std::string> performed;
};

// --- the ThirdPluginServer gateway -----------------------------------------------------------------------

TEST(ThirdPluginServerPlans, TheOldServiceGoesOnlyOnAnUpgradeOfTheFullPackageFrom1_01_000OrOlder)
{
    enum OldService { kOldServiceLeft, kOldServiceRemoved };
    struct Case {
        const char* name;
        StepFacts facts;
        Package package;
        OldService oldService;
    };
    // Three things must come together: an upgrade, the full package and a version the mask
    // accepts. 1.01.000 equals the threshold and passes, 1.01.001 is newer and does not, and
    // 1.01.000 with the other package fails on the package alone.
    const Case cases[] = {
        {"fresh", Fresh(), kFullPackage, kOldServiceLeft},
        {"repair", Repair(), kFullPackage, kOldServiceLeft},
        {"upgrade_1.00", Upgrade("1.00.000"), kFullPackage, kOldServiceRemoved},
        {"upgrade_1.01", Upgrade("1.01.000"), kFullPackage, kOldServiceRemoved},
        // Patch results pass the "this version or older" mask, the newer one's as well.
        {"upgrade_1.01_patched", Upgrade("1.01.000.patch1"), kFullPackage, kOldServiceRemoved},
        {"upgrade_1.02_patched", Upgrade("1.02.000.patch1"), kFullPackage, kOldServiceRemoved},
        {"upgrade_1.01.001", Upgrade("1.01.001"), kFullPackage, kOldServiceLeft},
        {"upgrade_1.01_other_package", Upgrade("1.01.000"), kOtherPackage, kOldServiceLeft},
    };
    for (const Case& c : cases) {
        const std::vector<std::string> lines =
            ThirdPluginServerInstallingPlan(c.facts, c.package == kFullPackage).Descriptions();
        // Comparing two truth values checks both directions: the line must be there when the case
        // says removed and must be missing when it says left.
        EXPECT_EQ(Has(lines, "remove service \"External Device Server\""), c.oldService == kOldServiceRemoved)
            << c.name;
        EXPECT_TRUE(Has(lines, "remove service \"3rd Party Device Access Gateway\"")) << c.name;
    }

    // The whole list pins the order too: both services go before their processes are ended.
    const std::vector<std::string> expected = {
        "remove service \"External Device Server\"",
        "remove service \"3rd Party Device Access Gateway\"",
        "end process \"C:\\P\\VRX Servers\\ThirdPluginServer\\ThirdPluginServer.exe\"",
        "end process \"C:\\P\\VRX Servers\\ThirdPluginServer\\CrashServerDamon.exe\"",
    };
    EXPECT_EQ(ThirdPluginServerInstallingPlan(Upgrade("1.00.000"), true).Descriptions(), expected);
}

// A service still registered after its removal (waited for) would take the name its install script
// registers: the step stops there.
TEST(ThirdPluginServerPlans, AServiceThatSurvivesItsRemovalStopsTheStep)
{
    Runner runner;
    // Only the old service counts as gone. The runner reports success for the gateway's own
    // removal as well, but its "absent" condition does not hold, and that decides.
    runner.holding = {"service \"External Device Server\" absent"};
    StepResult result =
        ExecutePlan("ThirdPluginServerInstalling", ThirdPluginServerInstallingPlan(Upgrade("1.00.000"), true), runner);
    EXPECT_EQ(result.status, StepResult::kFailed);
    // Two removals and two processes make four results, although the run ended at the second:
    // actions that were not reached are still listed. The assertion guards the index below.
    ASSERT_EQ(result.actions.size(), 4u);
    EXPECT_EQ(result.actions[1].outcome, ActionResult::kFailed);
    EXPECT_EQ(runner.performed.back(), "remove service \"3rd Party Device Access Gateway\"");

    // The old service is another matter: it would hold what the new gateway needs.
    runner.holding.clear();
    // With nothing held, the first removal already fails, so the plan does not get as far as the
    // gateway's own service.
    result =
        ExecutePlan("ThirdPluginServerInstalling", ThirdPluginServerInstallingPlan(Upgrade("1.00.000"), true), runner);
    EXPECT_EQ(result.status, StepResult::kFailed);
}

// Both plans are built from the same two helpers, so one table checks them through a function
// pointer. The install script must come first, because the start type can only be set on a service
// that is registered.
TEST(GatewayPlans, TheInstalledStepsRegisterTheirServiceAndAMirrorStartsItOnDemand)
{
    struct Case {
        const char* name;
        Plan (*plan)(const StepFacts&);
        std::string folder;
        std::string service;
    };
    const Case cases[] = {
        {"gateway", ThirdPluginServerInstalledPlan, kGateway, "3rd Party Device Access Gateway"},
        {"extended", ExtendedDeviceAccessServerInstalledPlan, kExtended, "Extended Device Access Service"},
    };
    for (const Case& c : cases) {
        const std::string script = "cmd /c cd /d \"" + c.folder + "\" && .\\install.bat \"" + c.service + "\"";
        // Other than on a mirror the script is the only action, so the whole plan is compared with
        // a list of one line.
        EXPECT_EQ(c.plan(Repair()).Descriptions(), std::vector<std::string>{script}) << c.name;
        const std::vector<std::string> mirror = {script,
                                                 "set start type of service \"" + c.service + "\" to on demand"};
        EXPECT_EQ(c.plan(FirstInstallFacts("2.4.1", kInstallTypeMirrorHotSpare)).Descriptions(), mirror) << c.name;

        // The batch file reports exit code 0 here and the step still fails: what counts is that
        // the service is registered afterwards. The second run differs only in that condition.
        Runner runner; // the script registers nothing
        EXPECT_EQ(ExecutePlan(c.name, c.plan(Fresh()), runner).status, StepResult::kFailed) << c.name;
        runner.holding = {"service \"" + c.service + "\" registered"};
        EXPECT_EQ(ExecutePlan(c.name, c.plan(Fresh()), runner).status, StepResult::kOk) << c.name;
    }
}

// --- the extended device access service ---------------------------------------------------------------

TEST(ExtendedDeviceAccessPlans, TheRemovalScriptRunsOnEveryInstallationAndMayBeMissing)
{
    // The processes are ended before uninstall.bat runs. The empty quotes at the end are the
    // script's empty argument.
    const std::vector<std::string> expected = {
        "remove service \"Extended Device Access Service\"",
        "end process \"C:\\P\\VRX Servers\\extendeddeviceaccessserver\\extendeddeviceaccessserver.exe\"",
        "end process \"C:\\P\\VRX Servers\\extendeddeviceaccessserver\\CrashServerDamon.exe\"",
        "stop service \"Extended Device Access Service\"",
        "cmd /c cd /d \"" + kExtended + "\" && .\\uninstall.bat \"\"",
    };
    // The plan does not branch on the state, so a first installation, a repair and an upgrade give
    // the same five lines.
    for (const StepFacts& facts : {Fresh(), Repair(), Upgrade("1.00.000")})
        EXPECT_EQ(ExtendedDeviceAccessServerInstallingPlan(facts).Descriptions(), expected);

    Runner runner; // the service is gone; the stop and the script fail
    // The removal's outcome must hold or the plan would stop at its first action.
    // ServiceNotForeign must hold for the script to be tried at all, since it guards the script.
    runner.holding = {"service \"Extended Device Access Service\" absent",
                      ServiceNotForeign("Extended Device Access Service", "C:\\P").Describe()};
    runner.failing = {"stop service", "uninstall.bat"};
    const StepResult result =
        ExecutePlan("ExtendedDeviceAccessServerInstalling", ExtendedDeviceAccessServerInstallingPlan(Fresh()), runner);
    EXPECT_EQ(result.status, StepResult::kOk);
    // The last action is the script. It failed, but as best effort it is passed over and the step
    // stays Ok.
    EXPECT_EQ(result.actions.back().outcome, ActionResult::kPassed);
}

// --- SWMS ----------------------------------------------------------------------------------------------

std::set<std::string> AllItems()
{
    // Taken from the table rather than typed out, so an item added there joins the tests that use
    // this set.
    std::set<std::string> items;
    for (const SwmsKeptItem& kept : SwmsKeptItems())
        items.insert(kept.item);
    return items;
}

// The names the plans look for: "conf.xml" gives "conf_bak.xml", "cert\server.pem" gives
// "cert\server_bak.pem" and "data" gives "data_bak".
std::set<std::string> AllBackups()
{
    std::set<std::string> backups;
    for (const SwmsKeptItem& kept : SwmsKeptItems())
        backups.insert(BackupName(kept.item));
    return backups;
}

// Whether this run made every backup of its installing step.
enum Backups { kBackupsNotMade, kBackupsMade };

// Both scripts are present by default, so an installing plan built from these facts begins with
// five removal actions. `backups` matters to the installed plan only; the installing plan does not
// read it.
SwmsFacts Swms(Package package, const std::set<std::string>& present, Backups backups = kBackupsMade)
{
    SwmsFacts swms;
    swms.fullGuidPackage = package == kFullPackage;
    swms.stopScriptPresent = true;
    swms.uninstallScriptPresent = true;
    swms.present = present;
    swms.backupsMade = backups == kBackupsMade;
    return swms;
}

// Both names are relative to the SWMS folder, as in the table of kept items.
std::string Copy(const std::string& from, const std::string& to)
{
    return "cmd /c copy /y \"" + kSwms + "\\" + from + "\" \"" + kSwms + "\\" + to + "\"";
}
std::string Del(const std::string& file)
{
    return "cmd /c del /q \"" + kSwms + "\\" + file + "\"";
}
std::string Rd(const std::string& folder)
{
    return "cmd /c rd /s/q \"" + kSwms + "\\" + folder + "\"";
}
std::string Xcopy(const std::string& from, const std::string& to)
{
    // /E takes the subfolders along, empty ones too, /I makes the target a folder if it does not
    // exist, and /Y answers the overwrite question, which nobody could answer during a setup.
    return "cmd /c xcopy /E /Y /I \"" + kSwms + "\\" + from + "\" \"" + kSwms + "\\" + to + "\"";
}

TEST(SwmsPlans, TheStopScriptRunsOnlyWhenTheRemovalScriptIsThereToo)
{
    const std::string stop = "cmd /c \"" + kSwms + "\\stop.bat\"";
    // The service is removed twice: the first time as best effort while its processes may still
    // run, the second time after they have ended.
    const std::vector<std::string> withStop = {
        stop,
        "remove service \"SWMS\"",
        "end process \"C:\\P\\VRX Servers\\SWMS\\tvms.exe\"",
        "end process \"C:\\P\\VRX Servers\\SWMS\\CrashServerDamon.exe\"",
        "remove service \"SWMS\"",
    };
    const std::vector<std::string> withoutStop = {
        "remove service \"SWMS\"",
        "end process \"C:\\P\\VRX Servers\\SWMS\\tvms.exe\"",
        "end process \"C:\\P\\VRX Servers\\SWMS\\CrashServerDamon.exe\"",
    };
    struct Case {
        bool stop, uninstall;
    };
    // All four combinations: either script missing leads to the plan without the stop, where a
    // single removal comes first.
    for (const Case c : {Case{true, true}, Case{true, false}, Case{false, true}, Case{false, false}}) {
        // A first installation with the full package makes no backups, so the plan ends after the
        // removal and can be compared whole.
        SwmsFacts swms = Swms(kFullPackage, {});
        swms.stopScriptPresent = c.stop;
        swms.uninstallScriptPresent = c.uninstall;
        EXPECT_EQ(SWMSInstallingPlan(Fresh(), swms).Descriptions(), c.stop && c.uninstall ? withStop : withoutStop)
            << c.stop << c.uninstall;
    }

    // The first removal may only mark the service; the one after its processes are ended must succeed.
    Runner runner;
    // Lets stop.bat be tried, so its failure is really met. That the service is absent is not
    // listed, so neither removal reaches its goal.
    runner.holding = {ServiceNotForeign("SWMS", "C:\\P").Describe()};
    runner.failing = {"stop.bat", "remove service"};
    StepResult result = ExecutePlan("SWMSInstalling", SWMSInstallingPlan(Fresh(), Swms(kFullPackage, {})), runner);
    EXPECT_EQ(result.status, StepResult::kFailed);
    // Action 0 is stop.bat, 1 the first removal and 4 the second, after the two processes. The
    // first two are best effort and are passed over; the last one is not and fails the step.
    EXPECT_EQ(result.actions[0].outcome, ActionResult::kPassed);
    EXPECT_EQ(result.actions[1].outcome, ActionResult::kPassed);
    EXPECT_EQ(result.actions[4].outcome, ActionResult::kFailed);
    // The removals still report failure, yet the step is now Ok: a service that is gone counts as
    // removed, whatever the action said.
    runner.holding.insert("service \"SWMS\" absent");
    result = ExecutePlan("SWMSInstalling", SWMSInstallingPlan(Fresh(), Swms(kFullPackage, {})), runner);
    EXPECT_EQ(result.status, StepResult::kOk);
}

TEST(SwmsPlans, BackupsAndRestoresByState)
{
    // What the state does: backs the settings and data up, restores them, makes a new certificate.
    enum Does { kBacksUp = 1, kRestores = 2, kCreatesCertificate = 4 };
    const int keeps = kBacksUp | kRestores;
    struct Case {
        const char* name;
        StepFacts facts;
        Package package;
        int does;
    };
    // The threshold itself is not newer: 1.01.000 with the full package neither backs up nor
    // restores, while 1.01.001 does both. With the other package 1.01.000 backs up because of the
    // package, but restoring still asks for a newer version.
    const Case cases[] = {
        {"fresh", Fresh(), kFullPackage, kCreatesCertificate},
        {"repair", Repair(), kFullPackage, keeps},
        {"repair_other_package", Repair(), kOtherPackage, keeps},
        {"upgrade_1.00_full", Upgrade("1.00.000"), kFullPackage, kCreatesCertificate},
        {"upgrade_1.01_full", Upgrade("1.01.000"), kFullPackage, kCreatesCertificate},
        {"upgrade_1.01.001_full", Upgrade("1.01.001"), kFullPackage, keeps},
        {"upgrade_2.4_full", Upgrade("2.4.0"), kFullPackage, keeps},
        // Only the comparison's plain "newer" counts, not a patch result.
        {"upgrade_1.01_patched_full", Upgrade("1.01.000.patch1"), kFullPackage, kCreatesCertificate},
        {"upgrade_1.02_patched_full", Upgrade("1.02.000.patch1"), kFullPackage, kCreatesCertificate},
        // Another package backs up what it does not restore.
        {"upgrade_1.00_other", Upgrade("1.00.000"), kOtherPackage, kBacksUp | kCreatesCertificate},
        {"upgrade_1.01_other", Upgrade("1.01.000"), kOtherPackage, kBacksUp | kCreatesCertificate},
        {"upgrade_1.01.001_other", Upgrade("1.01.001"), kOtherPackage, keeps},
    };
    // Items and backups are all on disk, so a line missing from a plan is due to the state and not
    // to a missing file.
    std::set<std::string> everything = AllItems();
    for (const std::string& backup : AllBackups())
        everything.insert(backup);
    for (const Case& c : cases) {
        const bool backedUp = (c.does & kBacksUp) != 0;
        const bool restored = (c.does & kRestores) != 0;
        const bool certificateCreated = (c.does & kCreatesCertificate) != 0;
        const std::vector<std::string> before = SWMSInstallingPlan(c.facts, Swms(c.package, everything)).Descriptions();
        const std::vector<std::string> after = SWMSInstalledPlan(c.facts, Swms(c.package, everything)).Descriptions();
        // conf.xml stands for the files and "data" for the folder, which take different branches
        // in the plan.
        EXPECT_EQ(Has(before, Copy("conf.xml", "conf_bak.xml")), backedUp) << c.name;
        EXPECT_EQ(Has(before, Xcopy("data", "data_bak")), backedUp) << c.name;
        EXPECT_EQ(Has(after, Copy("conf_bak.xml", "conf.xml")), restored) << c.name;
        EXPECT_EQ(Has(after, Xcopy("data_bak", "data")), restored) << c.name;
        // The certificate is either put back or made anew: the two checks expect opposite answers
        // for each case.
        EXPECT_EQ(Has(after, Copy("cert\\server_bak.pem", "cert\\server.pem")), !certificateCreated) << c.name;
        EXPECT_EQ(Mentions(after, "certificates of \"SWMS\""), certificateCreated) << c.name;
        // The service is registered last, when the certificate, the configuration and the data are
        // already in place.
        EXPECT_EQ(after.back(), "cmd /c cd /d \"" + kSwms + "\" && .\\install.bat \"\"") << c.name;
    }
    // A mirror adds one action after the script, setting the start type of the service just
    // registered.
    const std::vector<std::string> mirror =
        SWMSInstalledPlan(FirstInstallFacts("2.4.1", kInstallTypeMirrorHotSpare), Swms(kFullPackage, {}))
            .Descriptions();
    EXPECT_EQ(mirror.back(), "set start type of service \"SWMS\" to on demand");
}

TEST(SwmsPlans, ARepairKeepsEveryItemInTheTablesOrder)
{
    std::set<std::string> before = AllItems();
    before.insert("data_bak"); // an earlier run's
    // "data_bak" is removed right before the copy, because xcopy would merge into it: a file
    // deleted from "data" since the earlier run would otherwise come back with the restore. The
    // single files need no such step, since copy /y replaces them.
    const std::vector<std::string> backups = {
        Copy("cert\\server.pem", "cert\\server_bak.pem"),
        Copy("conf.xml", "conf_bak.xml"),
        Copy("tvms_conf.xml", "tvms_conf_bak.xml"),
        Copy("script\\conf.lua", "script\\conf_bak.lua"),
        Rd("data_bak"),
        Xcopy("data", "data_bak"),
        Copy("tvms_path.xml", "tvms_path_bak.xml"),
    };
    std::vector<std::string> installing = SWMSInstallingPlan(Repair(), Swms(kFullPackage, before)).Descriptions();
    // Five actions: stop.bat, the first removal, two processes and the second removal. The number
    // depends on both scripts being present, as Swms() sets them.
    installing.erase(installing.begin(), installing.begin() + 5); // the stop and the removal
    EXPECT_EQ(installing, backups);

    std::set<std::string> after = AllItems();
    for (const std::string& backup : AllBackups())
        after.insert(backup);
    // The certificate comes first, on its own. The other files are all copied back before the
    // first of their backups is deleted, so a copy that fails leaves those backups there. The
    // folder comes last, which is why tvms_path.xml precedes "data" here although it follows it in
    // the table.
    const std::vector<std::string> restores = {
        Copy("cert\\server_bak.pem", "cert\\server.pem"),
        Del("cert\\server_bak.pem"),
        Copy("conf_bak.xml", "conf.xml"),
        Copy("tvms_conf_bak.xml", "tvms_conf.xml"),
        Copy("script\\conf_bak.lua", "script\\conf.lua"),
        Copy("tvms_path_bak.xml", "tvms_path.xml"),
        Del("conf_bak.xml"),
        Del("tvms_conf_bak.xml"),
        Del("script\\conf_bak.lua"),
        Del("tvms_path_bak.xml"),
        Rd("data"),
        Xcopy("data_bak", "data"),
        Rd("data_bak"),
        "cmd /c cd /d \"" + kSwms + "\" && .\\install.bat \"\"",
    };
    EXPECT_EQ(SWMSInstalledPlan(Repair(), Swms(kFullPackage, after)).Descriptions(), restores);
}

TEST(SwmsPlans, AnItemThatIsNotThereLeavesNoBackupOfAnEarlierRunToBeRestored)
{
    // No tvms_path.xml and no data folder, but backups of both from an earlier run.
    std::set<std::string> present = {"cert\\server.pem", "conf.xml",          "tvms_conf.xml",
                                     "script\\conf.lua", "tvms_path_bak.xml", "data_bak"};
    const std::vector<std::string> installing =
        SWMSInstallingPlan(Repair(), Swms(kFullPackage, present)).Descriptions();
    // Descriptions do not show conditions. Both removals wait for the item to be on disk when they
    // run, so while tvms_path.xml and "data" are missing, their backups stay as the last copy and
    // can be put back.
    EXPECT_TRUE(Has(installing, Del("tvms_path_bak.xml")));
    EXPECT_TRUE(Has(installing, Rd("data_bak")));
    // Without a "data" folder the plan leaves the item after the removal line, so no copy is
    // planned that would have to fail.
    EXPECT_FALSE(Mentions(installing, "xcopy"));
    EXPECT_FALSE(Mentions(installing, "copy /y \"" + kSwms + "\\tvms_path.xml\""));

    // After the unpacking: no backup of either, so neither is restored and "data" stays.
    present = {"cert\\server_bak.pem", "conf_bak.xml", "tvms_conf_bak.xml", "script\\conf_bak.lua", "data"};
    const std::vector<std::string> installed = SWMSInstalledPlan(Repair(), Swms(kFullPackage, present)).Descriptions();
    EXPECT_FALSE(Mentions(installed, "tvms_path"));
    // The backslash makes this match a path to "data" or "data_bak". Without a backup the whole
    // block is left out, its removal of "data" included, so the unpacked folder is not lost.
    EXPECT_FALSE(Mentions(installed, "\\data"));
    EXPECT_TRUE(Has(installed, Copy("conf_bak.xml", "conf.xml")));

    // A restore without a kept certificate makes one.
    present.erase("cert\\server_bak.pem");
    const std::vector<std::string> uncertified =
        SWMSInstalledPlan(Repair(), Swms(kFullPackage, present)).Descriptions();
    // The state still restores, but with no certificate backup the plan takes the branch of a new
    // installation: certificates are made in the temporary folder and "A-server" is copied into
    // place.
    EXPECT_TRUE(Has(uncertified,
                    "cmd /c copy /y \"C:\\T\\OpensslCreateCert-SWMS\\A-server\" \"" + kSwms + "\\cert\\server.pem\""));
    EXPECT_TRUE(Mentions(uncertified, "server and internal certificates of \"SWMS\""));
}

TEST(SwmsPlans, DataIsReplacedOnlyByAWholeBackupOfThisRun)
{
    // Everything is on disk, so the refusal below can come only from the flag.
    std::set<std::string> after = AllItems();
    for (const std::string& backup : AllBackups())
        after.insert(backup);

    // The installing step did not get through its backups: nothing is restored, nothing removed.
    const Plan refused = SWMSInstalledPlan(Repair(), Swms(kFullPackage, after, kBackupsNotMade));
    // Asserted, because front() on an empty list would be undefined. One action means that not
    // even install.bat is planned.
    ASSERT_EQ(refused.Actions().size(), 1u);
    const Action& only = refused.Actions().front();
    EXPECT_EQ(only.kind, ActionKind::kCustom);
    // The action is vital and returns false, so the step is sure to fail instead of going on
    // without the kept data.
    EXPECT_TRUE(only.vital);
    EXPECT_FALSE(only.run());
    // Without a restore there is nothing to hold back.
    EXPECT_TRUE(
        Mentions(SWMSInstalledPlan(Upgrade("1.01.000"), Swms(kOtherPackage, after, kBackupsNotMade)).Descriptions(),
                 "install.bat"));

    Runner runner;
    StepResult result;

    // A data backup copy that is incomplete fails the installing step, so the flag above stays unset.
    runner = Runner();
    // The second service removal must succeed for the plan to reach the backups; the stop and the
    // first removal are best effort and need nothing held.
    runner.holding = {"service \"SWMS\" absent"};
    runner.failing = {Xcopy("data", "data_bak")};
    // No backup counts as left over, so removing an old one cannot be what stops the plan; only
    // the copy of "data" can.
    for (const std::string& backup : AllBackups())
        runner.holding.insert("\"" + kSwms + "\\" + backup + "\" absent");
    result = ExecutePlan("SWMSInstalling", SWMSInstallingPlan(Repair(), Swms(kFullPackage, AllItems())), runner);
    EXPECT_EQ(result.status, StepResult::kFailed);
    // The plan ended at the data copy: tvms_path.xml, next in the table, is not backed up any
    // more. SWMSInstalling then leaves its flag false, and the installed step refuses.
    EXPECT_EQ(runner.performed.back(), Xcopy("data", "data_bak"));

    // "data_bak" goes only after it has been copied back whole; the old "data" must be gone before.
    runner = Runner();
    runner.failing = {Xcopy("data_bak", "data")};
    // The old "data" is gone, so the plan gets past its removal and meets the failing copy.
    runner.holding = {"\"" + kSwms + "\\data\" absent"};
    for (const std::string& backup : AllBackups())
        runner.holding.insert("\"" + kSwms + "\\" + backup + "\" absent");
    // The backup folder is still on disk at this point, unlike the file backups, which have been
    // put back and deleted.
    runner.holding.erase("\"" + kSwms + "\\data_bak\" absent");
    result = ExecutePlan("SWMSInstalled", SWMSInstalledPlan(Repair(), Swms(kFullPackage, after)), runner);
    EXPECT_EQ(result.status, StepResult::kFailed);
    EXPECT_EQ(runner.performed.back(), Xcopy("data_bak", "data"));
    // At this moment "data" is removed and not copied back whole, so "data_bak" is the only
    // complete copy. The failed copy must end the plan before that removal.
    EXPECT_FALSE(Has(runner.performed, Rd("data_bak")));

    runner = Runner();
    // The deletions of the file backups miss their outcome too, but they are best effort, so the
    // first action to stop the plan is the removal of "data".
    runner.holding = {}; // "data" does not go
    result = ExecutePlan("SWMSInstalled", SWMSInstalledPlan(Repair(), Swms(kFullPackage, after)), runner);
    EXPECT_EQ(result.status, StepResult::kFailed);
    // The copy is not started: xcopy would mix the backup with what is left of the folder.
    // "data_bak" is untouched.
    EXPECT_EQ(runner.performed.back(), Rd("data"));
}

} // namespace
