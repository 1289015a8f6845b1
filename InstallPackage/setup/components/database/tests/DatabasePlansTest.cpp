// The database steps' plans without touching the computer: the scripts' parameters, what a repair, an
// upgrade and a first installation do by product type, the cluster initialisation's result files, the
// INITDATA stage by product type, and the removal's recovery archive, which never takes the data.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "components/tests/StepPlansSupport.h"
#include "components/database/DatabasePlans.h"
#include "config/Codes.h"

using namespace SetUp;
using namespace stepplans;

namespace {

// The space in the folder name makes a missing quote show at once, since the descriptions are
// mostly compared as whole strings.
const std::string kDb = "C:\\P\\VRX Servers\\PostgreSQL11.8";
// The data lie on another drive than the install root "C:\P", so a folder around the one is not
// around the other: "E:\" holds just the data and "C:\" just the root. The removal cases below
// need the two told apart.
const std::string kData = "E:\\pg data";

// Members not set here keep their defaults, and the tests lean on one of them: with these facts a
// repair stops and starts the service without registering it, so the service counts as registered
// until a test sets serviceRegistered to false.
DatabaseFacts Db(const std::string& collation = "zh-x-icu")
{
    DatabaseFacts db;
    db.dataPath = kData;
    db.collation = collation;
    return db;
}

// The builder takes no product type, so it is set afterwards. The defaults give the full package
// with install type 0.
StepFacts Fresh(int productType = kProductFull, int installType = kInstallTypeNormal)
{
    StepFacts facts = FirstInstallFacts("", installType);
    facts.productType = productType;
    return facts;
}

// Builds the text a plan gives for a script run in its own folder. It has to match to the
// character: without arguments no space follows the script's name.
std::string Script(const std::string& folder, const std::string& script, const std::string& arguments = "")
{
    // "/d" lets cd change the drive as well as the folder, and "&&" keeps the script from running
    // when the folder cannot be entered. Folder "X", script "a.bat" and argument "1" give: cmd /c
    // cd /d "X" && .\a.bat 1
    return "cmd /c cd /d \"" + folder + "\" && .\\" + script + (arguments.empty() ? "" : " " + arguments);
}

} // namespace

TEST(DatabasePlans, ScriptParametersQuoteThePathsAndEndWithTheInstallType)
{
    // The last parameter is the install type's number: 0 normal, 1 shared storage hot spare, 2
    // mirror hot spare. The word before the path follows the run: INSTALL, REPAIR or UPGRADE.
    const StepFacts mirror = Fresh(kProductFull, kInstallTypeMirrorHotSpare);
    EXPECT_EQ(PreinstallParameters(mirror, Db()), "INSTALL \"E:\\pg data\" 2");
    EXPECT_EQ(PreinstallParameters(RepairFacts("2.0.0"), Db()), "REPAIR \"E:\\pg data\" 0");
    EXPECT_EQ(PreinstallParameters(UpgradeFacts("1.0.0", kInstallTypeSharedStorageHotSpare), Db()),
              "UPGRADE \"E:\\pg data\" 1");
    // The initdb script gets no word for the run, and the collation stands between the path and
    // the install type.
    EXPECT_EQ(InitDbParameters(mirror, Db()), "\"E:\\pg data\" zh-x-icu 2");
    // An empty collation falls back to "en-x-icu". Left empty, it would move the 2 from third to
    // second place, because the script reads its parameters by position.
    EXPECT_EQ(InitDbParameters(mirror, Db("")), "\"E:\\pg data\" en-x-icu 2") << "a record without a name";
    // The component folder keeps its final backslash inside the quotes.
    EXPECT_EQ(InstanceParameters(mirror, Db()), "\"" + kDb + "\\\" \"E:\\pg data\" 2");
}

TEST(DatabasePlans, RepairRestartsTheServiceAndAnUpgradeOnlyPreparesIt)
{
    // The whole list is compared, so the order counts too: preinstall.bat runs before the service
    // is stopped and started.
    const std::vector<std::string> repair = DatabaseMaintenancePlan(RepairFacts("2.0.0"), Db()).Descriptions();
    EXPECT_EQ(repair, (std::vector<std::string>{
                          Script(kDb + "\\cms_init", "preinstall.bat", "REPAIR \"E:\\pg data\" 0"),
                          "stop service \"PostgreSQL\"",
                          "start service \"PostgreSQL\"",
                      }));
    // The service gone: registered again on the data path, then started; a mirror's starts on demand.
    DatabaseFacts gone = Db();
    gone.serviceRegistered = false;
    // The "timed" ending belongs to the description of a step whose duration is logged. Its %d
    // stays unfilled, as the plan is only described here and never run.
    const std::string registers = Script(kDb + "\\bin", "InstallService.bat", "\"E:\\pg data\"") +
                                  ", timed: \"install service time: %d\"";
    EXPECT_EQ(DatabaseMaintenancePlan(RepairFacts("2.0.0"), gone).Descriptions(),
              (std::vector<std::string>{
                  Script(kDb + "\\cms_init", "preinstall.bat", "REPAIR \"E:\\pg data\" 0"),
                  registers,
                  "start service \"PostgreSQL\"",
              }));
    // Index 2 is the step straight after preinstall.bat and the registration: the start type can
    // be set only once the service exists.
    EXPECT_EQ(DatabaseMaintenancePlan(RepairFacts("2.0.0", kInstallTypeMirrorHotSpare), gone).Descriptions()[2],
              "set start type of service \"PostgreSQL\" to on demand");
    EXPECT_EQ(DatabaseMaintenancePlan(UpgradeFacts("1.0.0"), gone).Descriptions().size(), 1u)
        << "an upgrade registers nothing";
    // Even with the service registered, an upgrade neither stops nor starts it here.
    const std::vector<std::string> upgrade = DatabaseMaintenancePlan(UpgradeFacts("1.0.0"), Db()).Descriptions();
    EXPECT_EQ(upgrade, (std::vector<std::string>{
                           Script(kDb + "\\cms_init", "preinstall.bat", "UPGRADE \"E:\\pg data\" 0"),
                       }));
}

// A repair that finds the database service deleted registers it again for the kept data and starts it (the
// registration judged by the service it leaves); an upgrade leaves the service to its own steps either way.
TEST(DatabasePlans, RepairRegistersADeletedServiceAgainAndStartsIt)
{
    // The text ends just before the install type's digit, so each case adds its own "0" or "2".
    const std::string preinstall = Script(kDb + "\\cms_init", "preinstall.bat", "REPAIR \"E:\\pg data\" ");
    const std::string registration =
        Script(kDb + "\\bin", "InstallService.bat", "\"E:\\pg data\"") + ", timed: \"install service time: %d\"";
    const struct {
        const char* name;
        int installType;
        std::vector<std::string> expected;
    } cases[] = {
        {"normal", kInstallTypeNormal, {preinstall + "0", registration, "start service \"PostgreSQL\""}},
        {"mirror hot spare",
         kInstallTypeMirrorHotSpare,
         {preinstall + "2", registration, "set start type of service \"PostgreSQL\" to on demand",
          "start service \"PostgreSQL\""}},
    };
    DatabaseFacts deleted = Db();
    deleted.serviceRegistered = false;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const Plan plan = DatabaseMaintenancePlan(RepairFacts("2.0.0", c.installType), deleted);
        EXPECT_EQ(plan.Descriptions(), c.expected);
        // The loop looks inside the registration step, which the comparison of the descriptions
        // above has already shown to be in the plan.
        for (const Action& action : plan.Actions())
            if (action.name == "InstallService.bat") {
                EXPECT_EQ(action.leaves.kind, Postcondition::kServiceRegistered);
                EXPECT_EQ(action.leaves.subject, "PostgreSQL");
            }
    }
    EXPECT_EQ(DatabaseMaintenancePlan(UpgradeFacts("1.0.0"), deleted).Descriptions(),
              (std::vector<std::string>{Script(kDb + "\\cms_init", "preinstall.bat", "UPGRADE \"E:\\pg data\" 0")}));
}

// Initialising with initdb and making the instance are two separate answers: the VarnetPro and
// VarnetLite types make the instance without running initdb.
TEST(DatabasePlans, TheProductTypeChoosesInitdbOrTheTemplateAndWhetherTheInstanceIsMade)
{
    // What the product type does.
    enum Does { kNeither = 0, kInitDb = 1, kInstance = 2 };
    struct Case {
        int productType;
        int does;
    };
    // Each case adds up its flags, and the loop masks them out again. The full package has 1 | 2 =
    // 3, so both 3 & 1 and 3 & 2 are nonzero and both functions must say true; kNeither is 0 and
    // both must say false.
    const Case cases[] = {
        {kProductFull, kInitDb | kInstance},
        {kProductWyfeVarnet, kInitDb | kInstance},
        {kProductVarnetPro, kInstance},
        {kProductVarnetLite, kInstance},
        {kProductAds, kNeither},
        {kProductOpenApi, kNeither},
        {kProductSac, kNeither},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(InitialisesClusterWithInitDb(c.productType), (c.does & kInitDb) != 0) << c.productType;
        EXPECT_EQ(StartsDatabaseInstance(c.productType), (c.does & kInstance) != 0) << c.productType;
    }
    // A cluster in the data path is kept by every product type: initdb reports it, the others never copy
    // the template over it.
    enum DataPath { kWithoutCluster, kHoldsCluster };
    struct Source {
        int productType;
        const char* dataPath;
        DataPath cluster;
        ClusterSource source;
    };
    // The rows fix which condition wins. An empty data path comes first, even for the full
    // package. Next, a type that uses initdb keeps to it with or without a cluster in the path.
    // For the other types a cluster already there is kept, and the template is used only when
    // there is none.
    const Source sources[] = {
        {kProductFull, "E:\\pg data", kWithoutCluster, ClusterSource::kInitDb},
        {kProductFull, "E:\\pg data", kHoldsCluster, ClusterSource::kInitDb},
        {kProductAds, "E:\\pg data", kWithoutCluster, ClusterSource::kTemplate},
        {kProductAds, "E:\\pg data", kHoldsCluster, ClusterSource::kExistingCluster},
        {kProductOpenApi, "E:\\pg data", kHoldsCluster, ClusterSource::kExistingCluster},
        {kProductVarnetPro, "E:\\pg data", kHoldsCluster, ClusterSource::kExistingCluster},
        {kProductVarnetPro, "", kWithoutCluster, ClusterSource::kNoDataPath},
        {kProductFull, "", kWithoutCluster, ClusterSource::kNoDataPath},
    };
    for (const Source& c : sources) {
        DatabaseFacts db = Db();
        db.dataPath = c.dataPath;
        // The cluster is a given fact, not looked up on the disk, so both states can be tried for
        // the same path.
        db.clusterInDataPath = c.cluster == kHoldsCluster;
        EXPECT_EQ(ChooseClusterSource(c.productType, db), c.source) << c.productType << " " << c.cluster;
    }
    // The folder is created before the copy. In xcopy, /E also takes empty folders, which a
    // PostgreSQL cluster contains and needs, /I treats the target as a folder, and /Y overwrites
    // without a question that would hold up the installation.
    EXPECT_EQ(DataTemplatePlan(Fresh(kProductAds), Db()).Descriptions(),
              (std::vector<std::string>{"create folder \"E:\\pg data\"",
                                        "cmd /c xcopy /E /Y /I \"" + kDb + "\\data\" \"E:\\pg data\", timed: "
                                        "\"copy data time: %d\""}));
}

// The template goes by "rd /s/q", which deletes a whole tree without asking. It must therefore not
// run when the data path is the template, lies inside it or contains it.
TEST(DatabasePlans, RegistrationRemovesTheTemplateUnlessItIsTheData)
{
    struct Case {
        const char* name;
        std::string dataPath;
        int installType;
        bool templateRemoved;
    };
    // The paths are compared without regard to case and by whole folder names. "\DATA\cluster" is
    // inside "\data", so the template stays; "\data2" merely begins with the same letters, so the
    // template goes. A plain prefix comparison would get the second one wrong.
    const Case cases[] = {
        {"elsewhere", kData, kInstallTypeNormal, true},
        {"mirror", kData, kInstallTypeMirrorHotSpare, true},
        {"the template itself", kDb + "\\data", kInstallTypeNormal, false},
        {"inside the template", kDb + "\\DATA\\cluster", kInstallTypeNormal, false},
        {"around the template", kDb, kInstallTypeNormal, false},
        {"a neighbour with a longer name", kDb + "\\data2", kInstallTypeNormal, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        DatabaseFacts db = Db();
        db.dataPath = c.dataPath;
        const Plan plan = DatabaseRegistrationPlan(Fresh(kProductFull, c.installType), db);
        const std::vector<std::string> lines = plan.Descriptions();
        // Checked in both directions: the command must be there when the template may go and be
        // absent when it may not.
        EXPECT_EQ(Has(lines, "cmd /c rd /s/q \"" + kDb + "\\data\""), c.templateRemoved);
        // The install type constant itself is the script's argument, so its numeric value is part
        // of what the script expects and cannot be renumbered freely.
        EXPECT_TRUE(Has(lines, Script(kDb + "\\cms_init", "preinstall.bat",
                                      "INSTALL \"" + c.dataPath + "\" " + std::to_string(c.installType))));
        EXPECT_TRUE(Has(lines, Script(kDb + "\\bin", "InstallService.bat", "\"" + c.dataPath + "\"") +
                                   ", timed: \"install service time: %d\""));
        // Just the mirror's service is set to start on demand; a normal installation must not
        // contain this step.
        EXPECT_EQ(Has(lines, "set start type of service \"PostgreSQL\" to on demand"),
                  c.installType == kInstallTypeMirrorHotSpare);
        // The service script is judged by the service it leaves.
        for (const Action& action : plan.Actions())
            if (action.name == "InstallService.bat") {
                EXPECT_EQ(action.leaves.kind, Postcondition::kServiceRegistered);
                EXPECT_EQ(action.leaves.subject, "PostgreSQL");
            }
    }
}

TEST(DatabasePlans, InitdbResultIsTheFirstFileFoundAndStaleFilesGoBeforeTheScript)
{
    struct Case {
        std::vector<bool> present;
        int result;
    };
    // The position in the list is the number in the file's name: error_0 means created, error_1 an
    // old cluster, error_2 failed. The lowest number present wins, so {false, true, true} gives
    // the old cluster and {true, true, true} gives created. With no file there is no answer.
    const Case cases[] = {
        {{false, false, false}, kInitDbNoAnswer},
        {{true, false, false}, kInitDbCreated},
        {{false, true, true}, kInitDbOldCluster},
        {{false, false, true}, kInitDbFailed},
        {{true, true, true}, kInitDbCreated},
    };
    for (const Case& c : cases)
        EXPECT_EQ(InitDbResultOf(c.present), c.result);

    const std::string initdb = kDb + "\\cms_init\\initdb";
    const Plan plan = InitDbScriptPlan(Fresh(), Db());
    const std::vector<std::string> lines = plan.Descriptions();
    // Three deletions and the script. The assertion ends the test on any other count, because the
    // lines below index up to 3.
    ASSERT_EQ(lines.size(), 4u);
    for (int result = 0; result < 3; ++result) {
        const std::string file = initdb + "\\initdb_result\\error_" + std::to_string(result) + ".txt";
        EXPECT_EQ(lines[result], "cmd /c del /q \"" + file + "\"");
        // Vital: a stale result that cannot be removed would read as this run's.
        EXPECT_TRUE(plan.Actions()[result].vital);
        // The deletion is judged by the file being gone afterwards, so a run that had no earlier
        // result passes as well.
        EXPECT_EQ(plan.Actions()[result].leaves.kind, Postcondition::kFileAbsent);
    }
    EXPECT_EQ(lines[3], Script(initdb, "install.bat", "\"E:\\pg data\" zh-x-icu 0"));

    // After an answer the helper's service is all that is left to remove.
    EXPECT_EQ(InitDbCleanupPlan(Fresh(), true).Descriptions(),
              (std::vector<std::string>{"remove service \"InitDBHelper\""}));
    // Without an answer the helper may still be running, so a step aimed at its program comes
    // before the removal of its service.
    const std::vector<std::string> unanswered = InitDbCleanupPlan(Fresh(), false).Descriptions();
    ASSERT_EQ(unanswered.size(), 2u);
    EXPECT_NE(unanswered[0].find("InitDBHelper.exe"), std::string::npos) << unanswered[0];
    EXPECT_NE(unanswered[0].find(kDb), std::string::npos) << "only the helper in the component folder";
    EXPECT_EQ(unanswered[1], "remove service \"InitDBHelper\"");
}

TEST(DatabasePlans, AServiceThatDoesNotRunIsRecoveredByItsOwnProgramsOnly)
{
    const Plan plan = DbServiceRecoveryPlan(Fresh());
    const std::vector<std::string> lines = plan.Descriptions();
    // The stop, one step for each of the three programs, and the start. The order of the three is
    // left open; the stop has to be first and the start last.
    ASSERT_EQ(lines.size(), 5u);
    EXPECT_EQ(lines.front(), "stop service \"PostgreSQL\"");
    EXPECT_EQ(plan.Actions().front().target, "C:\\P") << "another program's service of the name is not stopped";
    for (const char* program : {"pg_ctl.exe", "postgres.exe", "psql.exe"})
        EXPECT_TRUE(Mentions(lines, kDb + "\\bin\\" + program)) << program;
    EXPECT_EQ(lines.back(), "start service \"PostgreSQL\"");
    // No step is vital, so one that fails, for instance on a program that has already ended, does
    // not keep the start from being tried.
    for (const Action& action : plan.Actions())
        EXPECT_FALSE(action.vital) << action.description;
}

TEST(DatabasePlans, InitDatabaseRunsByRunAndProductTypeInItsFolder)
{
    enum Servers { kWithoutServers, kWithServers };
    enum Runs { kSkipped, kRuns };
    // The folder is that of x-createDB-Integration.bat. It is empty when the stage is skipped,
    // where it is not looked at, and when the stage runs createDB.bat without that script.
    struct Case {
        const char* name;
        int productType;
        StepFacts facts;
        Servers servers;
        Runs runs;
        std::string folder;
    };
    const StepFacts fresh = FirstInstallFacts("1.0.0");
    const StepFacts repair = RepairFacts("1.0.0");
    const StepFacts upgrade = UpgradeFacts("1.0.0");
    // OpenAPI runs on a first installation and on an upgrade, each from its own folder, and not on
    // a repair. ADS runs on a first installation only. The full package and VarnetLite depend on
    // the servers being selected.
    const Case cases[] = {
        {"OpenAPI fresh", kProductOpenApi, fresh, kWithoutServers, kRuns, kDb + "\\Brevant_init"},
        {"OpenAPI upgrade", kProductOpenApi, upgrade, kWithoutServers, kRuns, kDb + "\\Brevant_update"},
        {"OpenAPI repair", kProductOpenApi, repair, kWithoutServers, kSkipped, ""},
        {"ADS fresh", kProductAds, fresh, kWithoutServers, kRuns, ""},
        {"ADS upgrade", kProductAds, upgrade, kWithoutServers, kSkipped, ""},
        {"ADS repair", kProductAds, repair, kWithoutServers, kSkipped, ""},
        {"FULL without the servers", kProductFull, fresh, kWithoutServers, kSkipped, ""},
        {"FULL with the servers", kProductFull, fresh, kWithServers, kRuns, ""},
        {"VarnetLite without the servers", kProductVarnetLite, fresh, kWithoutServers, kSkipped, ""},
    };
    // ">>" appends, so the integration script and createDB.bat can share one log without the
    // second wiping out the first one's output. The backslash before the closing quote is harmless
    // in a batch file, as cmd does not read it as an escape.
    const std::string createDb = Script("C:\\P\\VRX Servers\\OpenAPI\\OpenDataServer\\maintain\\ods_db", "createDB.bat",
                                        "\"" + kDb + "\\\" \"E:\\pg data\" 0 >>\"C:\\P\\installation log\\createDB.log\"");
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A copy, because several cases share the same prepared facts and each puts in its own
        // product type.
        StepFacts facts = c.facts;
        facts.productType = c.productType;
        EXPECT_EQ(InitDatabaseRuns(facts, c.servers == kWithServers), c.runs == kRuns);
        if (c.runs != kRuns)
            continue;
        EXPECT_EQ(InitDatabaseFolder(facts), c.folder);
        const std::vector<std::string> lines = InitDatabasePlan(facts, Db()).Descriptions();
        // createDB.bat is the last step in every case that runs; the integration script, where
        // there is one, comes directly before it.
        EXPECT_EQ(lines.back(), createDb);
        EXPECT_EQ(Mentions(lines, "x-createDB-Integration.bat"), !c.folder.empty());
        if (!c.folder.empty()) {
            EXPECT_EQ(lines[lines.size() - 2],
                      Script(c.folder, "x-createDB-Integration.bat",
                             "\"" + kDb + "\\\" \"E:\\pg data\" 0 >>\"C:\\P\\installation log\\createDB.log\""));
        }
    }
}

// All four conditions are needed together: a run over the same version, the servers selected, the
// configuration present and a mirror hot spare.
TEST(DatabasePlans, HotSpareTypeIsWrittenOnlyForAMirrorsMaintenanceWithTheServers)
{
    // What the run has: the servers selected, SYS's maintain configuration present.
    enum Has { kServers = 1, kConfig = 2 };
    enum Writes { kWritesNothing, kWrites };
    struct Case {
        int runMode;
        int has;
        int installType;
        Writes writes;
    };
    // The first row is the one that writes. Every other row changes exactly one of its conditions,
    // so a failing row names the condition that was not respected.
    const Case cases[] = {
        {kInstallModeSameVersion, kServers | kConfig, kInstallTypeMirrorHotSpare, kWrites},
        {kInstallModeSameVersion, kServers, kInstallTypeMirrorHotSpare, kWritesNothing},
        {kInstallModeSameVersion, kConfig, kInstallTypeMirrorHotSpare, kWritesNothing},
        {kInstallModeSameVersion, kServers | kConfig, kInstallTypeSharedStorageHotSpare, kWritesNothing},
        {kInstallModeFirstInstall, kServers | kConfig, kInstallTypeMirrorHotSpare, kWritesNothing},
        {kInstallModeUpgrade, kServers | kConfig, kInstallTypeMirrorHotSpare, kWritesNothing},
    };
    for (const Case& c : cases) {
        // The run mode is an argument of its own. The facts here are those of a first
        // installation, yet the first row still writes, so the plan goes by the argument and not
        // by the facts.
        const Plan plan = SysHotSparePlan(Fresh(kProductFull, c.installType), c.runMode, (c.has & kServers) != 0,
                                          (c.has & kConfig) != 0);
        ASSERT_EQ(plan.Actions().size(), c.writes == kWrites ? 1u : 0u)
            << c.runMode << " " << c.has << " " << c.installType;
        if (c.writes == kWrites) {
            EXPECT_EQ(plan.Actions()[0].target, SysMaintainConfig(Fresh()));
            // The star stands for the root element, so the entry is found whatever the root is
            // called.
            EXPECT_EQ(plan.Actions()[0].name, "*/InstallType");
            EXPECT_EQ(plan.Actions()[0].text, "2");
        }
    }
}

TEST(DatabasePlans, RemovalRecyclesOnlyAnArchiveWithABaseBackupThatHoldsNoDataOrRoot)
{
    // What the archive folder is: there, holding a base backup, one the recycle bin may take; and whether
    // the user keeps the database's data.
    enum Is { kFolder = 1, kBaseBackup = 2, kDeletable = 4, kDataKept = 8 };
    enum Recycled { kStays, kRecycled };
    // The lines are the content of the archive's record file, and "logged" is a piece of text that
    // some step's description must contain.
    struct Case {
        const char* name;
        std::vector<std::string> lines;
        int is;
        Recycled recycled;
        const char* logged;
    };
    // The first line of the record counts, without its quotes and carriage return: "F:\archive" in
    // quotes with a trailing \r becomes F:\archive, and "second" is ignored. The rows around the
    // data path and the root have kDeletable set, so it is the comparison of the paths that keeps
    // those folders. In the row of the system folder, the missing flag does.
    const Case cases[] = {
        {"an empty record", {}, kDeletable, kStays, "ArchivePath.txt is empty."},
        {"a missing folder", {"F:\\archive"}, kDeletable, kStays, "F:\\archive is not exist."},
        {"no base backup", {"F:\\archive"}, kFolder | kDeletable, kStays, "Archive file path is: [F:\\archive]"},
        {"a base backup",
         {"\"F:\\archive\"\r", "second"},
         kFolder | kBaseBackup | kDeletable,
         kRecycled,
         "Delete archive file path is: [F:\\archive]"},
        {"the data path", {kData}, kFolder | kBaseBackup | kDeletable, kStays, "it stays"},
        {"inside the data path", {kData + "\\wal"}, kFolder | kBaseBackup | kDeletable, kStays, "it stays"},
        {"around the data path", {"E:\\"}, kFolder | kBaseBackup | kDeletable, kStays, "it stays"},
        {"around the install root", {"C:\\"}, kFolder | kBaseBackup | kDeletable, kStays, "it stays"},
        {"a system folder", {"F:\\Windows"}, kFolder | kBaseBackup, kStays, "it stays"},
        {"the data kept", {"F:\\archive"}, kFolder | kBaseBackup | kDeletable | kDataKept, kStays, "stays with them"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        DbArchive archive;
        archive.recordFile = DbArchiveRecordFile(Fresh());
        archive.lines = c.lines;
        archive.folderExists = (c.is & kFolder) != 0;
        archive.baseBackupExists = (c.is & kBaseBackup) != 0;
        archive.dataPath = kData;
        // Stands in for the real check of the folder and answers from the case's flags, whatever
        // path it is asked about. It refers to the loop's variables, so the archive must not
        // outlive this round.
        archive.deletable = [&](const std::string&) { return (c.is & kDeletable) != 0; };
        archive.keepData = (c.is & kDataKept) != 0;
        std::vector<std::string> recycled;
        const Plan plan = DatabaseUninstallingPlan(Fresh(), archive);
        const std::vector<std::string> lines = plan.Descriptions();
        // The service goes first, before the steps for its programs, and does so whatever happens
        // to the archive.
        EXPECT_EQ(lines[0], "remove service \"PostgreSQL\"");
        EXPECT_TRUE(Mentions(lines, kDb + "\\bin\\postgres.exe"));
        EXPECT_TRUE(Mentions(lines, c.logged)) << c.logged;
        EXPECT_EQ(Mentions(lines, "recycle bin"), c.recycled == kRecycled);
        for (const Action& action : plan.Actions()) {
            // A removal goes on past a step that fails, so that one leftover does not keep the
            // rest in place.
            EXPECT_FALSE(action.vital) << action.description;
            if (action.kind == ActionKind::kRecycleFolder)
                recycled.push_back(action.target);
        }
        // The description alone could be right while the step aims elsewhere, so the targets are
        // compared too: exactly one, the cleaned path F:\archive, or none at all.
        EXPECT_EQ(recycled,
                  c.recycled == kRecycled ? std::vector<std::string>{"F:\\archive"} : std::vector<std::string>{});
    }
}
