// The database steps' plans without touching the computer: the scripts' parameters, what a repair, an
// upgrade and a first installation do by product type, the cluster initialisation's result files, the
// INITDATA stage by product type, and the removal's recovery archive, which never takes the data.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "StepPlansSupport.h"
#include "components/DatabasePlans.h"
#include "config/Codes.h"

using namespace SetUp;
using namespace stepplans;

namespace {

// Kept without a final backslash so the tests can append subfolders directly; where a script
// expects one after the folder, the expected text adds it.
const std::string kDb = "C:\\P\\VRX Servers\\PostgreSQL11.8";
// The space makes a missing quote show up in the expected command lines. The path lies on another
// drive than the install root, so by default it is neither inside the component folder nor around
// it.
const std::string kData = "E:\\pg data";

// Sets only the data path and the collation; a test that needs an existing cluster sets
// clusterInDataPath itself. Passing an empty collation reaches the fallback to en-x-icu.
DatabaseFacts Db(const std::string& collation = "zh-x-icu")
{
    DatabaseFacts db;
    db.dataPath = kData;
    db.collation = collation;
    return db;
}

// Facts of a first installation: neither repair nor upgrade, and no earlier version. The product
// type is set afterwards because it is not among the arguments given to Facts.
StepFacts Fresh(int productType = kProductFull, int installType = kInstallTypeNormal)
{
    StepFacts facts = Facts(false, false, "", installType);
    facts.productType = productType;
    return facts;
}

std::string Script(const std::string& folder, const std::string& script, const std::string& arguments = "")
{
    return "cmd /c cd /d \"" + folder + "\" && .\\" + script + (arguments.empty() ? "" : " " + arguments);
}

} // namespace

TEST(DatabasePlans, ScriptParametersQuoteThePathsAndEndWithTheInstallType)
{
    // The run decides the first word (INSTALL, REPAIR or UPGRADE) and the install type the last
    // number: 0 for normal, 1 for shared storage, 2 for a mirror. The two are independent, so the
    // three calls below pair each word with a different number.
    const StepFacts mirror = Fresh(kProductFull, kInstallTypeMirrorHotSpare);
    EXPECT_EQ(PreinstallParameters(mirror, Db()), "INSTALL \"E:\\pg data\" 2");
    EXPECT_EQ(PreinstallParameters(Facts(true, false, "2.0.0"), Db()), "REPAIR \"E:\\pg data\" 0");
    EXPECT_EQ(PreinstallParameters(Facts(false, true, "1.0.0", kInstallTypeSharedStorageHotSpare), Db()),
              "UPGRADE \"E:\\pg data\" 1");
    // The initdb script gets no run word. The collation stands unquoted between the data path and
    // the install type, so an empty one left as it is would shift the type into its place.
    EXPECT_EQ(InitDbParameters(mirror, Db()), "\"E:\\pg data\" zh-x-icu 2");
    EXPECT_EQ(InitDbParameters(mirror, Db("")), "\"E:\\pg data\" en-x-icu 2") << "a record without a name";
    // The component folder keeps its final backslash inside the quotes.
    EXPECT_EQ(InstanceParameters(mirror, Db()), "\"" + kDb + "\\\" \"E:\\pg data\" 2");
}

TEST(DatabasePlans, RepairRestartsTheServiceAndAnUpgradeOnlyPreparesIt)
{
    // The whole list is compared, so the order counts too: the preparation script runs before the
    // service is stopped, and the start comes last.
    const std::vector<std::string> repair = DatabaseMaintenancePlan(Facts(true, false, "2.0.0"), Db()).Descriptions();
    EXPECT_EQ(repair, (std::vector<std::string>{
                          Script(kDb + "\\cms_init", "preinstall.bat", "REPAIR \"E:\\pg data\" 0"),
                          "stop service \"PostgreSQL\"",
                          "start service \"PostgreSQL\"",
                      }));
    // A list of one entry: a stop or start of the service added to the upgrade would fail here.
    const std::vector<std::string> upgrade = DatabaseMaintenancePlan(Facts(false, true, "1.0.0"), Db()).Descriptions();
    EXPECT_EQ(upgrade, (std::vector<std::string>{
                           Script(kDb + "\\cms_init", "preinstall.bat", "UPGRADE \"E:\\pg data\" 0"),
                       }));
}

TEST(DatabasePlans, TheProductTypeChoosesInitdbOrTheTemplateAndWhetherTheInstanceIsMade)
{
    struct Case {
        int productType;
        bool initdb;
        bool instance;
    };
    // Three groups: both true, where initdb makes the cluster; instance only, where the cluster
    // comes from the template; and neither, where the template is used and no instance is started.
    // No product type has initdb without an instance.
    const Case cases[] = {
        {kProductFull, true, true},          {kProductWyfeVarnet, true, true},  {kProductVarnetPro, false, true},
        {kProductVarnetLite, false, true},   {kProductAds, false, false},       {kProductOpenApi, false, false},
        {kProductSac, false, false},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(InitialisesClusterWithInitDb(c.productType), c.initdb) << c.productType;
        EXPECT_EQ(StartsDatabaseInstance(c.productType), c.instance) << c.productType;
    }
    // A cluster in the data path is kept by every product type: initdb reports it, the others never copy
    // the template over it.
    struct Source {
        int productType;
        const char* dataPath;
        bool cluster;
        ClusterSource source;
    };
    // The rows fix the precedence. An empty data path wins over the product type, so even
    // kProductFull gives kNoDataPath. Next come the initdb types, which ignore an existing
    // cluster. Only for the remaining types does the cluster flag choose between kExistingCluster
    // and kTemplate.
    const Source sources[] = {
        {kProductFull, "E:\\pg data", false, ClusterSource::kInitDb},
        {kProductFull, "E:\\pg data", true, ClusterSource::kInitDb},
        {kProductAds, "E:\\pg data", false, ClusterSource::kTemplate},
        {kProductAds, "E:\\pg data", true, ClusterSource::kExistingCluster},
        {kProductOpenApi, "E:\\pg data", true, ClusterSource::kExistingCluster},
        {kProductVarnetPro, "E:\\pg data", true, ClusterSource::kExistingCluster},
        {kProductVarnetPro, "", false, ClusterSource::kNoDataPath},
        {kProductFull, "", false, ClusterSource::kNoDataPath},
    };
    for (const Source& c : sources) {
        DatabaseFacts db = Db();
        db.dataPath = c.dataPath;
        db.clusterInDataPath = c.cluster;
        EXPECT_EQ(ChooseClusterSource(c.productType, db), c.source) << c.productType << " " << c.cluster;
    }
    // The folder is created before the copy into it. The "%d" is part of the expected text: a
    // description shows the timing message unfilled.
    EXPECT_EQ(DataTemplatePlan(Fresh(kProductAds), Db()).Descriptions(),
              (std::vector<std::string>{"create folder \"E:\\pg data\"",
                                        "cmd /c xcopy /E /Y /I \"" + kDb + "\\data\" \"E:\\pg data\", timed: "
                                        "\"copy data time: %d\""}));
}

TEST(DatabasePlans, RegistrationRemovesTheTemplateUnlessItIsTheData)
{
    struct Case {
        const char* name;
        std::string dataPath;
        int installType;
        bool templateRemoved;
    };
    // The template may go only if the data path is neither the template, nor inside it, nor around
    // it. "DATA\cluster" shows that the comparison ignores case. "data2" shows that it respects
    // folder boundaries: it begins with the same characters as "data", yet it is a different
    // folder, so the template is still removed.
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
        EXPECT_EQ(Has(lines, "cmd /c rd /s/q \"" + kDb + "\\data\""), c.templateRemoved);
        EXPECT_TRUE(Has(lines, Script(kDb + "\\cms_init", "preinstall.bat",
                                      "INSTALL \"" + c.dataPath + "\" " + std::to_string(c.installType))));
        // The timing message is part of the description, so the plain script text alone would not
        // match. This line also proves that the action is in the plan; the loop below would pass
        // silently without it.
        EXPECT_TRUE(Has(lines, Script(kDb + "\\bin", "InstallService.bat", "\"" + c.dataPath + "\"") +
                                   ", timed: \"install service time: %d\""));
        // Compared in both directions: the mirror must get the on demand start type and a normal
        // installation must not have it set.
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
    // The position in `present` is the number in the file name, so present[1] stands for
    // error_1.txt.
    struct Case {
        std::vector<bool> present;
        int result;
    };
    // The lowest number wins when several files exist: with {false, true, true} the first one
    // found is error_1.txt, which means kInitDbOldCluster, and error_2.txt is not considered.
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
    // Fatal, because the lines and actions are indexed from 0 to 3 below.
    ASSERT_EQ(lines.size(), 4u);
    for (int result = 0; result < 3; ++result) {
        const std::string file = initdb + "\\initdb_result\\error_" + std::to_string(result) + ".txt";
        EXPECT_EQ(lines[result], "cmd /c del /q \"" + file + "\"");
        // Vital: a stale result that cannot be removed would read as this run's.
        EXPECT_TRUE(plan.Actions()[result].vital);
        EXPECT_EQ(plan.Actions()[result].leaves.kind, Postcondition::kFileAbsent);
    }
    // The script is the fourth and last action, after the three deletions, so a result file found
    // afterwards comes from this run.
    EXPECT_EQ(lines[3], Script(initdb, "install.bat", "\"E:\\pg data\" zh-x-icu 0"));

    // The second argument tells whether the script answered. After an answer only the helper's
    // service is left to remove.
    EXPECT_EQ(InitDbCleanupPlan(Fresh(), true).Descriptions(),
              (std::vector<std::string>{"remove service \"InitDBHelper\""}));
    // Without an answer the helper may still be running, so its process is ended first and its
    // service removed after that.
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
    // Stop, three program ends and start. The number is fixed, so no further program can be ended
    // unnoticed.
    ASSERT_EQ(lines.size(), 5u);
    EXPECT_EQ(lines.front(), "stop service \"PostgreSQL\"");
    EXPECT_EQ(plan.Actions().front().target, "C:\\P") << "another program's service of the name is not stopped";
    // The full path is looked for, not just the program name, which ties each end to the
    // component's own bin folder. The order among the three is left open.
    for (const char* program : {"pg_ctl.exe", "postgres.exe", "psql.exe"})
        EXPECT_TRUE(Mentions(lines, kDb + "\\bin\\" + program)) << program;
    EXPECT_EQ(lines.back(), "start service \"PostgreSQL\"");
    // Unlike the deletion of stale initdb results, no action here is marked vital.
    for (const Action& action : plan.Actions())
        EXPECT_FALSE(action.vital) << action.description;
}

TEST(DatabasePlans, InitDatabaseRunsByRunAndProductTypeInItsFolder)
{
    // An empty folder means that the product type has no integration script and only createDB.bat
    // is expected.
    struct Case {
        const char* name;
        int productType;
        bool repair, upgrade, serverSelected;
        bool runs;
        std::string folder;
    };
    // OpenAPI runs on a first installation and on an upgrade, each with its own folder; ADS only
    // on a first installation. Neither needs the servers to be selected, while FULL runs only with
    // them. None of the repair rows runs.
    const Case cases[] = {
        {"OpenAPI fresh", kProductOpenApi, false, false, false, true, kDb + "\\Brevant_init"},
        {"OpenAPI upgrade", kProductOpenApi, false, true, false, true, kDb + "\\Brevant_update"},
        {"OpenAPI repair", kProductOpenApi, true, false, false, false, ""},
        {"ADS fresh", kProductAds, false, false, false, true, ""},
        {"ADS upgrade", kProductAds, false, true, false, false, ""},
        {"ADS repair", kProductAds, true, false, false, false, ""},
        {"FULL without the servers", kProductFull, false, false, false, false, ""},
        {"FULL with the servers", kProductFull, false, false, true, true, ""},
        {"VarnetLite without the servers", kProductVarnetLite, false, false, false, false, ""},
    };
    // The same for every product type that runs. The component folder keeps its final backslash
    // inside the quotes, and ">>" appends the output to the log instead of replacing it.
    const std::string createDb = Script("C:\\P\\VRX Servers\\OpenAPI\\OpenDataServer\\maintain\\ods_db", "createDB.bat",
                                        "\"" + kDb + "\\\" \"E:\\pg data\" 0 >>\"C:\\P\\installation log\\createDB.log\"");
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        StepFacts facts = Facts(c.repair, c.upgrade, "1.0.0");
        facts.productType = c.productType;
        EXPECT_EQ(InitDatabaseRuns(facts, c.serverSelected), c.runs);
        if (!c.runs)
            continue;
        EXPECT_EQ(InitDatabaseFolder(facts), c.folder);
        const std::vector<std::string> lines = InitDatabasePlan(facts, Db()).Descriptions();
        EXPECT_EQ(lines.back(), createDb);
        EXPECT_EQ(Mentions(lines, "x-createDB-Integration.bat"), !c.folder.empty());
        if (!c.folder.empty()) {
            // The integration script comes directly before createDB.bat, with the same arguments
            // and the same log, so both outputs end up in createDB.log in that order.
            EXPECT_EQ(lines[lines.size() - 2],
                      Script(c.folder, "x-createDB-Integration.bat",
                             "\"" + kDb + "\\\" \"E:\\pg data\" 0 >>\"C:\\P\\installation log\\createDB.log\""));
        }
    }
}

TEST(DatabasePlans, HotSpareTypeIsWrittenOnlyForAMirrorsMaintenanceWithTheServers)
{
    struct Case {
        int runMode;
        bool serverSelected;
        int installType;
        bool configPresent;
        bool writes;
    };
    // The first row is the only one that writes. Each row after it changes a single field: the
    // config file, the server selection, the install type, then the run mode twice. A failing row
    // therefore names the condition that was lost.
    const Case cases[] = {
        {kInstallModeSameVersion, true, kInstallTypeMirrorHotSpare, true, true},
        {kInstallModeSameVersion, true, kInstallTypeMirrorHotSpare, false, false},
        {kInstallModeSameVersion, false, kInstallTypeMirrorHotSpare, true, false},
        {kInstallModeSameVersion, true, kInstallTypeSharedStorageHotSpare, true, false},
        {kInstallModeFirstInstall, true, kInstallTypeMirrorHotSpare, true, false},
        {kInstallModeUpgrade, true, kInstallTypeMirrorHotSpare, true, false},
    };
    for (const Case& c : cases) {
        const Plan plan = SysHotSparePlan(Fresh(kProductFull, c.installType), c.runMode, c.serverSelected, c.configPresent);
        // Fatal, because the first action is read below; the streamed values identify the row.
        ASSERT_EQ(plan.Actions().size(), c.writes ? 1u : 0u) << c.runMode << c.serverSelected << c.installType;
        if (c.writes) {
            EXPECT_EQ(plan.Actions()[0].target, SysMaintainConfig(Fresh()));
            EXPECT_EQ(plan.Actions()[0].name, "*/InstallType");
            // The text is the number of the mirror install type, the same 2 that the scripts
            // receive as their last parameter.
            EXPECT_EQ(plan.Actions()[0].text, "2");
        }
    }
}

TEST(DatabasePlans, RemovalRecyclesOnlyAnArchiveWithABaseBackupThatHoldsNoDataOrRoot)
{
    struct Case {
        const char* name;
        std::vector<std::string> lines;
        bool folderExists, baseBackupExists, deletable;
        bool recycled;
        const char* logged;
    };
    // From "the data path" on, folder and base backup both exist, so only the location or the
    // `deletable` answer can keep the archive. "E:\" contains the data path and "C:\" the install
    // root. In "a base backup" the quotes and the carriage return are stripped from the first
    // line, and the second line is ignored.
    const Case cases[] = {
        {"an empty record", {}, false, false, true, false, "ArchivePath.txt is empty."},
        {"a missing folder", {"F:\\archive"}, false, false, true, false, "F:\\archive is not exist."},
        {"no base backup", {"F:\\archive"}, true, false, true, false, "Archive file path is: [F:\\archive]"},
        {"a base backup", {"\"F:\\archive\"\r", "second"}, true, true, true, true, "Delete archive file path is: [F:\\archive]"},
        {"the data path", {kData}, true, true, true, false, "it stays"},
        {"inside the data path", {kData + "\\wal"}, true, true, true, false, "it stays"},
        {"around the data path", {"E:\\"}, true, true, true, false, "it stays"},
        {"around the install root", {"C:\\"}, true, true, true, false, "it stays"},
        {"a system folder", {"F:\\Windows"}, true, true, false, false, "it stays"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        DbArchive archive;
        archive.recordFile = DbArchiveRecordFile(Fresh());
        archive.lines = c.lines;
        archive.folderExists = c.folderExists;
        archive.baseBackupExists = c.baseBackupExists;
        archive.dataPath = kData;
        // Replaces the check for system folders, so the case decides the answer and the disk is
        // not consulted. It refers to `c`, so it is valid only within this round of the loop.
        archive.deletable = [&](const std::string&) { return c.deletable; };
        std::vector<std::string> recycled;
        const Plan plan = DatabaseUninstallingPlan(Fresh(), archive);
        const std::vector<std::string> lines = plan.Descriptions();
        // The service is removed before anything else in the plan.
        EXPECT_EQ(lines[0], "remove service \"PostgreSQL\"");
        EXPECT_TRUE(Mentions(lines, kDb + "\\bin\\postgres.exe"));
        EXPECT_TRUE(Mentions(lines, c.logged)) << c.logged;
        EXPECT_EQ(Mentions(lines, "recycle bin"), c.recycled);
        for (const Action& action : plan.Actions()) {
            // No action of the removal is vital, whether or not an archive is recycled.
            EXPECT_FALSE(action.vital) << action.description;
            if (action.kind == ActionKind::kRecycleFolder)
                recycled.push_back(action.target);
        }
        // Compares the recycled folders by action kind and not by text. The exact list catches a
        // wrong folder, a second one, or a path that still has its quotes.
        EXPECT_EQ(recycled, c.recycled ? std::vector<std::string>{"F:\\archive"} : std::vector<std::string>{});
    }
}
