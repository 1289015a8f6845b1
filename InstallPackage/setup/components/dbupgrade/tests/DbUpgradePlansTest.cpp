// The database-upgrade step's decisions and plans without the computer: the Varnet gates, when the tool
// runs and the database service is restarted, what an earlier attempt's files become, the services and
// programs stopped, the data path kept, and the bound of the watch on the tool.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "ExitCodes.h"
#include "components/tests/StepPlansSupport.h"
#include "components/dbupgrade/DbUpgradePlans.h"
#include "config/Codes.h"

using namespace SetUp;
using namespace stepplans;

namespace {

// Has to agree with the install root in the facts from the shared test support, since the expected
// commands are built from it.
const std::string kTool = "C:\\P\\VRX Servers\\DBUpgradeTool";

// The installed paths hold a blank ("VRX Servers"), so a command line needs them in quotes to keep
// them as one argument.
std::string Quoted(const std::string& text)
{
    return "\"" + text + "\"";
}

TEST(DbUpgradeGates, VarnetScriptsByProductAndVersion)
{
    // The scripts that apply.
    enum Scripts { kNone = 0, kDeleteModule = 1, kPreScript = 2 };
    // Two independent gates are tested by one row. The scripts field holds the sum of the bits
    // whose gate should be open.
    struct Case {
        int productType;
        int runMode;
        const char* installed;
        int scripts;
    };
    // For kProductVarnetPro deleteModule is needed below 1.3.0, while the pre-script applies to
    // 1.0.0 but no longer to 1.2.9. For kProductVarnetLite the pre-script applies to 2.0.0 but to
    // neither 1.0.0 nor 2.2.0, and deleteModule is needed up to 2.2.0 but not for 2.3.0. The other
    // two products get neither script.
    const Case cases[] = {
        {kProductVarnetPro, kInstallModeUpgrade, "1.0.0", kDeleteModule | kPreScript},
        {kProductWyfeVarnet, kInstallModeUpgrade, "1.0.0", kDeleteModule | kPreScript},
        {kProductVarnetPro, kInstallModeUpgrade, "1.2.9", kDeleteModule},
        {kProductVarnetPro, kInstallModeUpgrade, "1.3.0", kNone},
        // A patch of 1.3.0 is not older than 1.3.0; a patch of 1.2.9 is.
        {kProductVarnetPro, kInstallModeUpgrade, "1.3.0.patch1", kNone},
        {kProductVarnetPro, kInstallModeUpgrade, "1.2.9.patch1", kDeleteModule},
        {kProductVarnetPro, kInstallModePatchUpgrade, "1.0.0", kDeleteModule}, // only run mode 3
        {kProductVarnetLite, kInstallModeUpgrade, "2.0.0", kDeleteModule | kPreScript},
        {kProductVarnetLite, kInstallModeUpgrade, "1.0.0", kDeleteModule},
        {kProductVarnetLite, kInstallModeUpgrade, "2.2.0", kDeleteModule},
        {kProductVarnetLite, kInstallModeUpgrade, "2.3.0", kNone},
        {kProductFull, kInstallModeUpgrade, "1.0.0", kNone},
        {kProductAds, kInstallModeUpgrade, "1.0.0", kNone},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.productType) + " " + c.installed + " mode " + std::to_string(c.runMode));
        // This gate takes no run mode, which is why the patch upgrade row still expects
        // deleteModule while the pre-script gate closes.
        EXPECT_EQ(IsVarnetDeleteModuleNeeded(c.productType, c.installed), (c.scripts & kDeleteModule) != 0);
        EXPECT_EQ(VarnetPreScriptApplies(c.productType, c.runMode, c.installed), (c.scripts & kPreScript) != 0);
    }
}

TEST(DbUpgradeGates, ToolRunAndDatabaseRestart)
{
    // What the machine holds, and what follows.
    enum Present { kServerFolder = 1, kService = 2, kBackup = 4 };
    enum Outcome { kNeither = 0, kToolRuns = 1, kRestart = 2 };
    struct Case {
        const char* name;
        int present;
        // The error code is kept as text, as it is read from the earlier result file. "0" stands
        // for no failure.
        const char* previous;
        const char* backupTo;
        int installType;
        int outcome;
    };
    // The tool needs the server folder. It also needs the database service, except after code 6
    // with a saved setup; code 2 does not lift that condition. The restart follows its own rule:
    // after a failure it needs a saved setup for the package's version 2.4.1, so a saved 2.3.0 or
    // none at all rules it out.
    const Case cases[] = {
        {"plain_upgrade", kServerFolder | kService, "0", "", kInstallTypeNormal, kToolRuns | kRestart},
        {"no_server_folder", kService, "0", "", kInstallTypeNormal, kRestart},
        {"no_database_service", kServerFolder, "0", "", kInstallTypeNormal, kRestart},
        {"after_code_6_without_service", kServerFolder | kBackup, "6", "2.4.1", kInstallTypeNormal,
         kToolRuns | kRestart},
        {"after_code_6_backup_for_another_version", kServerFolder | kBackup, "6", "2.3.0", kInstallTypeNormal,
         kToolRuns},
        {"after_code_6_without_backup", kServerFolder | kService, "6", "", kInstallTypeNormal, kToolRuns},
        {"after_another_code", kServerFolder | kBackup, "2", "2.4.1", kInstallTypeNormal, kRestart},
        {"mirror_hot_spare_never_restarts", kServerFolder | kService, "0", "", kInstallTypeMirrorHotSpare, kToolRuns},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        DbUpgradeFacts upgrade;
        upgrade.packageVersion = "2.4.1";
        upgrade.serverFolderPresent = (c.present & kServerFolder) != 0;
        upgrade.databaseServicePresent = (c.present & kService) != 0;
        upgrade.previousErrorCode = c.previous;
        upgrade.setupBackupPresent = (c.present & kBackup) != 0;
        upgrade.backupToVersion = c.backupTo;
        EXPECT_EQ(UpgradeToolRuns(upgrade), (c.outcome & kToolRuns) != 0);
        // The restart does not depend on the tool running: without a server folder the tool stays
        // idle and the service is still restarted.
        EXPECT_EQ(RestartsDatabaseService(UpgradeFacts("2.0.0", c.installType), upgrade), (c.outcome & kRestart) != 0);
    }
}

// An earlier failed attempt's saved setup goes back only when it targets the same version, and is deleted
// after that copy; a previous success leaves both files alone.
TEST(DbUpgradePlans, EarlierAttemptsFiles)
{
    const std::string setup = kTool + "\\UpgradeSetup.xml";
    const std::string backup = kTool + "\\UpgradeSetup_bak.xml";
    // The /y lets the copy overwrite the existing setup without a prompt, which nobody could
    // answer during an installation.
    const std::string copyBack = "cmd /c copy /y " + Quoted(backup) + " " + Quoted(setup);
    const std::string remove = "cmd /c del /q " + Quoted(backup);
    // The files the earlier attempt left.
    enum Present { kResult = 1, kBackup = 2 };
    struct Case {
        const char* name;
        int present;
        const char* previous;
        const char* setupTo;
        const char* backupTo;
        // Compared as a whole list, so the order counts: deleting before copying would lose the
        // saved setup.
        std::vector<std::string> actions;
    };
    // The match is between the target versions of the two setup files: 2.4.1 against 2.4.1 is
    // copied back and then deleted, 2.4.1 against 2.3.0 is deleted only. Without a result file
    // nothing is known to have failed, so the saved setup stays where it is.
    const Case cases[] = {
        {"failed_for_the_same_version", kResult | kBackup, "6", "2.4.1", "2.4.1", {copyBack, remove}},
        {"failed_for_another_version", kResult | kBackup, "3", "2.4.1", "2.3.0", {remove}},
        {"succeeded_before", kResult | kBackup, "0", "2.4.1", "2.4.1", {}},
        {"no_result_file", kBackup, "0", "2.4.1", "2.4.1", {}},
        {"failed_without_a_saved_setup", kResult, "6", "2.4.1", "", {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        DbUpgradeFacts upgrade;
        upgrade.resultPresent = (c.present & kResult) != 0;
        upgrade.previousErrorCode = c.previous;
        upgrade.setupBackupPresent = (c.present & kBackup) != 0;
        upgrade.setupToVersion = c.setupTo;
        upgrade.backupToVersion = c.backupTo;
        EXPECT_EQ(DbUpgradePreparePlan(UpgradeFacts("2.0.0"), upgrade).Descriptions(), c.actions);
    }
}

TEST(DbUpgradePlans, VarnetScriptsGetTheQuotedDataPath)
{
    // Version 1.0.0, this product and the upgrade run mode together open both script gates, so
    // what is left to decide is whether the script files are present.
    StepFacts facts = UpgradeFacts("1.0.0");
    facts.productType = kProductVarnetPro;
    DbUpgradeFacts upgrade;
    upgrade.runMode = kInstallModeUpgrade;
    // The blank in the path is deliberate: without quotes the script would receive two arguments.
    upgrade.dataPath = "E:\\pg data";
    upgrade.upgradeInstallerPresent = true;
    upgrade.deleteModulePresent = true;
    const std::string folder = kTool + "\\META_INFO\\varnet.s\\runtime_script\\db_init\\update_varnet";
    // The command first changes into the script's folder, with /d so that the drive changes too,
    // because the script is started by a relative path.
    EXPECT_EQ(DbUpgradePreparePlan(facts, upgrade).Descriptions(),
              (std::vector<std::string>{"log \"Varnet modify pgdata before DBUpgrade\"",
                                        "cmd /c cd /d " + Quoted(folder) + " && .\\upgradeInstaller.bat \"E:\\pg data\"",
                                        "log \"Varnet database bat: [" + folder +
                                            "\\upgradeInstaller.bat] exec finished.\""}));
    EXPECT_TRUE(Mentions(VarnetDeleteModulePlan(facts, upgrade).Descriptions(),
                         ".\\deleteModule.bat \"E:\\pg data\""));
    // An open gate is not enough: without the script file the plan is empty instead of holding a
    // command that must fail.
    upgrade.deleteModulePresent = false;
    EXPECT_TRUE(VarnetDeleteModulePlan(facts, upgrade).Empty());
    facts.installedVersion = "1.3.0";
    // The file is present again, so it is the version 1.3.0 alone that empties the plan.
    upgrade.deleteModulePresent = true;
    EXPECT_TRUE(VarnetDeleteModulePlan(facts, upgrade).Empty());
}

// The scripts that change the database's data and the tool's estimate are never ended at a time-out:
// each is watched by its own writes (the data path, the tool's folder) and left running at its bound.
TEST(DbUpgradePlans, DataChangingChildrenAreWatchedByTheirWritesNeverEnded)
{
    StepFacts facts = UpgradeFacts("1.0.0");
    facts.productType = kProductVarnetPro;
    DbUpgradeFacts upgrade;
    upgrade.runMode = kInstallModeUpgrade;
    upgrade.dataPath = "E:\\pg data";
    upgrade.upgradeInstallerPresent = true;
    upgrade.deleteModulePresent = true;
    // An arbitrary value, different from the estimate's 9876, so that a bound taken from the wrong
    // source shows up.
    upgrade.dataScriptStallMs = 4321;
    struct Case {
        const char* name;
        Plan plan;
        const char* program;
        std::string watched;
        unsigned long stallMs;
    };
    // The scripts are watched through the data path because that is where they write; the estimate
    // is watched through the tool's own folder.
    const Case cases[] = {
        {"pre-script", DbUpgradePreparePlan(facts, upgrade), "upgradeInstaller.bat", "E:\\pg data", 4321},
        {"deleteModule", VarnetDeleteModulePlan(facts, upgrade), "deleteModule.bat", "E:\\pg data", 4321},
        {"estimate", UpgradeEstimatePlan(facts, 9876), "DBUpgradeTool.exe", kTool, 9876},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A plan can begin with log lines, so the first action that runs a batch is picked instead
        // of the first action.
        const auto child = std::find_if(c.plan.Actions().begin(), c.plan.Actions().end(),
                                        [](const Action& action) { return action.kind == ActionKind::kRunBatch; });
        // Stops the test here, since the checks below would otherwise dereference the end
        // iterator.
        ASSERT_NE(child, c.plan.Actions().end());
        EXPECT_EQ(child->name, c.program);
        EXPECT_EQ(child->progressFolder, c.watched);
        EXPECT_EQ(child->stallMs, c.stallMs);
        EXPECT_TRUE(child->vital) << "a script that did not run to its end stops the upgrade";
    }
    EXPECT_TRUE(Mentions(UpgradeEstimatePlan(facts, 1).Descriptions(), ".\\DBUpgradeTool.exe 1"));
}

// The platform's services by name, only where their program is ours, then its programs by their paths;
// the agent's two layouts only where their program is.
TEST(DbUpgradePlans, StopAllServerServicesInOrder)
{
    DbUpgradeFacts upgrade;
    upgrade.streamServices = {"Stream0", "Stream1"};
    // With this fact set, the agent's program is expected in the nested TuvoAgent\TuvoAgent folder
    // and the other layout does not appear in the list.
    upgrade.nestedAgentPresent = true;
    const Plan plan = StopAllServerServicesPlan(UpgradeFacts("2.0.0"), upgrade);
    const std::vector<std::string> lines = plan.Descriptions();
    std::vector<std::string> services;
    // Keeps the service lines and cuts each one at its first quote, so the comparison rests on
    // names and order and not on the wording before them.
    for (const std::string& line : lines)
        if (line.find(" service ") != std::string::npos)
            services.push_back(line.substr(line.find('"')));
    // The stream services from the facts come right after nginx, in the order in which they were
    // given.
    EXPECT_EQ(services, (std::vector<std::string>{
                            "\"wds\"", "\"TuvoAgent\"", "\"VRX\"", "\"nginx\"", "\"Stream0\"", "\"Stream1\"",
                            "\"3rd Party Device Access Gateway\"", "\"Extended Device Access Service\"", "\"KPS\"",
                            "\"SWMS\"", "\"QuavServer\"", "\"SYS\"", "\"ADS\""}));
    std::vector<std::string> programs;
    // Searching backwards from position 0 is a starts-with test. The prefix "end process " is 12
    // characters long, so the rest of the line is the quoted path.
    for (const std::string& line : lines)
        if (line.rfind("end process ", 0) == 0)
            programs.push_back(line.substr(12));
    const std::string servers = "C:\\P\\VRX Servers\\";
    // Full paths are needed because a bare name is ambiguous: CrashServerDamon.exe is found in the
    // SYS, ADS and VRX folders.
    EXPECT_EQ(programs, (std::vector<std::string>{
                            Quoted(servers + "TuvoAgent\\TuvoAgent\\TuvoAgent.exe"),
                            Quoted(servers + "Watchdog\\WatchDogServer\\wds.exe"), Quoted(servers + "SYS\\SYS.exe"),
                            Quoted(servers + "SYS\\CrashServerDamon.exe"), Quoted(servers + "ADS\\ADS.exe"),
                            Quoted(servers + "ADS\\CrashServerDamon.exe"), Quoted(servers + "VRX\\VRX.exe"),
                            Quoted(servers + "VRX\\CrashServerDamon.exe")}));
    // A service or program that cannot be stopped must not end the upgrade, unlike the data
    // scripts, which are vital.
    for (const Action& action : plan.Actions())
        EXPECT_FALSE(action.vital) << action.description;
}

TEST(DbUpgradePlans, FoldersRemovedAndDataPathKept)
{
    const StepFacts facts = FirstInstallFacts("2.4.1");
    DbUpgradeFacts upgrade;
    upgrade.dataFolderEmpty = true;
    // The tool's folder goes in either case. The database's data folder is added only while it is
    // reported empty.
    EXPECT_EQ(DbUpgradeOutsideUpgradePlan(facts, upgrade).Descriptions(),
              (std::vector<std::string>{"cmd /c rd /s/q " + Quoted(kTool),
                                        "cmd /c rd /s/q \"C:\\P\\VRX Servers\\PostgreSQL11.8\\data\""}));
    upgrade.dataFolderEmpty = false;
    EXPECT_EQ(DbUpgradeOutsideUpgradePlan(facts, upgrade).Descriptions(),
              (std::vector<std::string>{"cmd /c rd /s/q " + Quoted(kTool)}));
    // With an empty data path there is nothing to protect, so the three folders are all removed.
    EXPECT_EQ(RetiredServerFoldersPlan(facts, "").Descriptions(),
              (std::vector<std::string>{"cmd /c rd /s/q \"C:\\P\\VRX Servers\\ADS\"",
                                        "cmd /c rd /s/q \"C:\\P\\VRX Servers\\KPS\"",
                                        "cmd /c rd /s/q \"C:\\P\\VRX Servers\\SWMS\""}));
    // A folder that is, or holds, the database data path is never removed.
    EXPECT_EQ(RetiredServerFoldersPlan(facts, "c:\\p\\vrx servers\\kps\\pgdata").Descriptions(),
              (std::vector<std::string>{"cmd /c rd /s/q \"C:\\P\\VRX Servers\\ADS\"",
                                        "log \"C:\\P\\VRX Servers\\KPS holds the database data path "
                                        "c:\\p\\vrx servers\\kps\\pgdata: kept\"",
                                        "cmd /c rd /s/q \"C:\\P\\VRX Servers\\SWMS\""}));
    // The data path takes precedence over the empty flag: a folder that is itself the data path is
    // kept even when reported empty.
    upgrade.dataFolderEmpty = true;
    upgrade.dataPath = "C:\\P\\VRX Servers\\PostgreSQL11.8\\data";
    EXPECT_EQ(DbUpgradeOutsideUpgradePlan(facts, upgrade).Descriptions(),
              (std::vector<std::string>{"cmd /c rd /s/q " + Quoted(kTool),
                                        "log \"C:\\P\\VRX Servers\\PostgreSQL11.8\\data holds the database data "
                                        "path C:\\P\\VRX Servers\\PostgreSQL11.8\\data: kept\""}));
    // A path given by the upgrade replaces the old one; an empty one means there is no new place,
    // and the old path stays.
    EXPECT_EQ(DataPathAfterUpgrade("E:\\data", "F:\\converted"), "F:\\converted");
    EXPECT_EQ(DataPathAfterUpgrade("E:\\data", ""), "E:\\data");
}

// The tool is waited for while it advances; the bound is reached only after the stall time without any
// advance and once its own estimate has passed.
TEST(DbUpgradeWatch, BoundFollowsProgressAndEstimate)
{
    // Builds a result that differs from the default in its two progress values alone, which are
    // what the watch is tested on.
    const auto at = [](int config, int record) {
        DBUpgradeToolResult result;
        result.ConfigUpgradeProgress = config;
        result.RecordUpgradeProgress = record;
        return result;
    };
    // The stall time is 1000 ms and there is no estimate. The current time is passed to each call,
    // so the test runs through seconds and minutes without waiting.
    UpgradeToolWatch watch(1000, 0, 0);
    watch.Observe(at(0, 0), 0);
    EXPECT_FALSE(watch.Expired(999));
    watch.Observe(at(10, 0), 900); // an advance restarts the stall time
    EXPECT_FALSE(watch.Expired(1800));
    // The same progress seen again does not restart the stall time. The last advance was at 900,
    // so the bound stays at 1900 and is reached exactly there.
    watch.Observe(at(10, 0), 1800);
    EXPECT_TRUE(watch.Expired(1900));
    watch.Observe(at(100, 1), 1950); // the records phase counts too
    // Having expired is not final. The advance at 1950 moves the bound to 2950, so 2900 is within
    // it again.
    EXPECT_FALSE(watch.Expired(2900));

    // Both conditions must hold. The stall time is long over after one minute, but two minutes are
    // 120,000 ms, so the bound is reached at exactly that value and not one millisecond earlier.
    UpgradeToolWatch estimated(1000, 2, 0); // two minutes estimated
    estimated.Observe(at(5, 0), 0);
    EXPECT_FALSE(estimated.Expired(60 * 1000));
    EXPECT_FALSE(estimated.Expired(2 * 60 * 1000 - 1));
    EXPECT_TRUE(estimated.Expired(2 * 60 * 1000));
}

// The tool's estimate lengthens the wait for a tool without progress up to a day: an absurd CostTime
// (a garbled file) never makes the wait endless.
TEST(DbUpgradeWatch, TheEstimateIsCappedAtADay)
{
    struct Case {
        int costTimeMinutes;
        unsigned long long waitMs;
    };
    // A day is 86,400,000 ms. The ull suffix makes the multiplication 64 bits wide, the same type
    // as the wait it is compared with.
    const unsigned long long day = 24ull * 60 * 60 * 1000;
    // Zero and negative estimates add no wait, and 90 minutes give 5,400,000 ms. The cap value
    // already gives the full day and one minute more changes nothing. The largest int must not
    // overflow when turned into milliseconds.
    const Case cases[] = {
        {0, 0}, {-5, 0}, {90, 90ull * 60 * 1000}, {kCostTimeCapMinutes, day}, {kCostTimeCapMinutes + 1, day},
        {2147483647, day},
    };
    for (const Case& c : cases)
        EXPECT_EQ(EstimateWaitMs(c.costTimeMinutes), c.waitMs) << c.costTimeMinutes;
    UpgradeToolWatch garbled(1000, 2147483647, 0);
    // A default result stands for a tool that reports no progress at all, so nothing but the
    // estimate holds the bound back.
    DBUpgradeToolResult stuck;
    garbled.Observe(stuck, 0);
    EXPECT_FALSE(garbled.Expired(day - 1));
    EXPECT_TRUE(garbled.Expired(day));
}

// The engine's check: what stops it before the tool runs, in the order it looks (a running tool is refused,
// never ended), and the type it reports from the tool's result.
TEST(DbUpgradeCheck, RefusalsAndTheTypeFound)
{
    // The check's facts that hold; the others do not.
    enum Holds { kMarker = 1, kToolRunning = 2, kDatabaseRuns = 4, kSetupWritten = 8, kToolPresent = 16 };
    // The message key and the exit code come from two separate functions, so each row checks that
    // both settle on the same reason.
    struct Refusal {
        const char* name;
        int holds;
        const char* key;
        int code;
    };
    // The order is marker, running tool, database service, setup file, tool file. Several rows
    // leave later conditions unmet as well: with only the tool present, the database is reported
    // and not the missing setup. The first two reasons give kExitAnotherInstall, the other three
    // kExitDatabaseUpgradeFailed.
    const Refusal refusals[] = {
        {"nothing_in_the_way", kDatabaseRuns | kSetupWritten | kToolPresent, "", kExitSuccess},
        {"marker_first", kMarker | kToolRunning, "QEND-InstallPackage.dd50be69d12c460a91fb82487823a0a3.msg",
         kExitAnotherInstall},
        {"marker_alone", kMarker | kDatabaseRuns | kSetupWritten | kToolPresent,
         "QEND-InstallPackage.dd50be69d12c460a91fb82487823a0a3.msg", kExitAnotherInstall},
        {"a_running_tool", kToolRunning | kSetupWritten | kToolPresent, "DbUpgradeToolRunningTip", kExitAnotherInstall},
        {"a_running_tool_and_the_database_down", kToolRunning, "DbUpgradeToolRunningTip", kExitAnotherInstall},
        {"database_service_down", kToolPresent, "STARTDATAUPGRA", kExitDatabaseUpgradeFailed},
        {"setup_missing_or_damaged", kDatabaseRuns, "szUpgradefailed", kExitDatabaseUpgradeFailed},
        {"tool_missing", kDatabaseRuns | kSetupWritten, "QEND-ControlClient.f9bec52c68134c00ac1bff76dc367957.msg",
         kExitDatabaseUpgradeFailed},
    };
    for (const Refusal& r : refusals) {
        SCOPED_TRACE(r.name);
        DbUpgradeCheckFacts facts;
        facts.refusalMarker = (r.holds & kMarker) != 0;
        facts.toolRunning = (r.holds & kToolRunning) != 0;
        facts.databaseRuns = (r.holds & kDatabaseRuns) != 0;
        facts.setupWritten = (r.holds & kSetupWritten) != 0;
        facts.toolPresent = (r.holds & kToolPresent) != 0;
        EXPECT_EQ(DbUpgradeCheckRefusal(facts), r.key);
        EXPECT_EQ(DbUpgradeCheckRefusalCode(facts), r.code);
    }
    struct Type {
        int step;
        int error;
        int type;
    };
    // Step 1 or 2 is passed on as the type when the error code is 0. Another step, or any error
    // code other than 0, gives -1: step 2 with code 8 is no type, and neither is step 3 with code
    // 0.
    const Type types[] = {
        {1, 0, 1}, {2, 0, 2}, {3, 0, -1}, {0, 0, -1}, {1, 4, -1}, {2, -1, -1}, {2, 8, -1},
    };
    for (const Type& t : types) {
        SCOPED_TRACE(std::to_string(t.step) + "/" + std::to_string(t.error));
        DBUpgradeToolResult result;
        result.UpgradeStep = t.step;
        result.ErrorCode = t.error;
        EXPECT_EQ(DbUpgradeTypeOf(result), t.type);
    }
    // The default error code is not 0, so a record that was never filled in cannot be taken for a
    // finished check.
    EXPECT_EQ(DbUpgradeTypeOf(DBUpgradeToolResult()), -1); // a result without ErrorCode
}

} // namespace
