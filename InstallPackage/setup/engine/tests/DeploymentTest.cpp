// The deployment table and the decisions around it: where each component's archive goes, the
// database's repair path, the agent's product file, the ADS package's payloads, the order of the
// runtime redistributables and the cleaner tool's second run.
#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <ostream>
#include <set>
#include <string>
#include <vector>

#include "config/Catalogue.h"
#include "components/ComponentTable.h"
#include "config/Codes.h"
#include "engine/Deployment.h"
#include "run/InstallFolders.h"

namespace {

using namespace SetUp;

// The blank in the root makes the expected command lines below show their quoting: without quotes
// a path would split into "D:\Plat" and "form".
const std::string kRoot = "D:\\Plat form";
const std::string kServers = kRoot + "\\VRX Servers";
// Ends with a backslash, unlike kRoot and kServers, so names are appended to it directly: kTemp +
// "Product.xml", but kServers + "\\SYS".
const std::string kTemp = "C:\\Temp\\InstallationTempFile\\";

// Gives the facts of a plain first installation. The repair and platformPresent facts keep their
// defaults, and the tests rely on both being false: the agent test expects the product file from
// these facts unchanged. Cases that need either one set wrap the result in Repair() or
// PlatformPresent().
DeployFacts Facts(int productType)
{
    DeployFacts facts;
    facts.productType = productType;
    facts.installRoot = kRoot;
    facts.tempDir = kTemp;
    // Keeps its trailing backslash on purpose: the calderin_data_outside_the_root case expects the
    // planned folder without it, so the plan has to strip it.
    facts.calderinDataDir = "C:\\ProgramData\\brisolde\\Calderin\\";
    return facts;
}

// The id and the facts are the input of PlanDeployment, the other members what it must answer. An
// empty unpacks stands for an id without an archive in that package, which is a valid plan and no
// error.
struct DeployCase {
    // Becomes part of the test's name in GoogleTest, so it may hold letters, digits and
    // underscores only and must be unique within its table.
    const char* name;
    int componentId;
    DeployFacts facts;
    std::vector<ArchiveUnpack> unpacks;
    // Whether a log folder is planned. The test turns it into the full path below the root, or
    // into an empty string.
    bool logFolder;
};

// GoogleTest finds this overload through the type's namespace and uses it to show the parameter.
// Without it the parameter would be printed as the raw bytes of the struct.
void PrintTo(const DeployCase& c, std::ostream* os)
{
    *os << c.name;
}

// The outer braces make the list and the inner ones its single ArchiveUnpack. One element is
// enough, as no case here expects more than one archive for an id.
std::vector<ArchiveUnpack> Into(const char* archive, int resource, const std::string& folder)
{
    return {{archive, resource, folder}};
}

// Has to stand above the case table, which copies it: namespace-scope objects of one file are
// initialised in the order of their definitions. The same holds for kRoot, kServers and kTemp.
const std::vector<ArchiveUnpack> kNothing;

// Takes the facts by value and changes the copy, so it can wrap Facts(...) inside a table's
// initialiser.
DeployFacts Repair(DeployFacts facts)
{
    facts.repair = true;
    return facts;
}

// The package matters as well as the id: kComponentClient has an archive under kProductClient, but
// none under kProductFull or kProductOrloClient. A resource number or archive name does not
// identify a component either: 244 is written as StreamingGateway.7z for one id and as SMS.7z for
// another, and WebService.7z (246) goes to "VRX Servers\Web Service" or to "WebService" right
// below the root. The log folder follows the package alone: kProductClient and kProductCalderin
// have none, even for an id without an archive.
const DeployCase kDeployCases[] = {
    {"database", kComponentDatabase, Facts(kProductFull), Into("PostgreSQL11.8.7z", 240, kServers + "\\PostgreSQL11.8"),
     true},
    {"database_repair_unpacks_into_temp", kComponentDatabase, Repair(Facts(kProductFull)),
     Into("PostgreSQL11.8.7z", 240, kTemp + "PostgreSQL11.8"), true},
    {"upgrade_tool_has_no_archive", kComponentDbUpgradeTool, Facts(kProductFull), kNothing, true},
    {"sms_id_2_has_no_archive", kComponentSms, Facts(kProductFull), kNothing, true},
    {"sys", kComponentSys, Facts(kProductFull), Into("SYS.7z", 282, kServers + "\\SYS"), true},
    {"ads", kComponentAds, Facts(kProductAds), Into("ADS.7z", 237, kServers + "\\ADS"), true},
    {"web_service", kComponentWebService, Facts(kProductFull), Into("WebService.7z", 246, kServers + "\\Web Service"),
     true},
    {"streaming_gateway", kComponentStreamingGateway, Facts(kProductFull),
     Into("StreamingGateway.7z", 244, kServers + "\\Streaming Gateway"), true},
    {"swms", kComponentSwms, Facts(kProductFull), Into("SWMS.7z", 245, kServers + "\\SWMS"), true},
    {"kps", kComponentKps, Facts(kProductFull), Into("KPS.7z", 285, kServers + "\\KPS"), true},
    {"third_plugin_server", kComponentThirdPluginServer, Facts(kProductFull),
     Into("ThirdPluginServer.7z", 284, kServers + "\\ThirdPluginServer"), true},
    {"quav_server", kComponentQuavServer, Facts(kProductFull), Into("QuavServer.7z", 241, kServers + "\\QuavServer"),
     true},
    {"extended_device_access", kComponentExtendedDeviceAccess, Facts(kProductFull),
     Into("extendeddeviceaccessserver.7z", 283, kServers + "\\extendeddeviceaccessserver"), true},
    {"client_in_the_client_package", kComponentClient, Facts(kProductClient),
     Into("Client.7z", 403, kRoot + "\\Client"), false},
    {"client_not_in_the_full_package", kComponentClient, Facts(kProductFull), kNothing, true},
    {"client_not_in_the_alternate_client_package", kComponentClient, Facts(kProductOrloClient), kNothing, true},
    {"stream_media_server", kComponentStreamMediaServer, Facts(kProductFull),
     Into("SMS.7z", 244, kRoot + "\\Stream Media Server"), true},
    {"agent", kComponentAgent, Facts(kProductFull), Into("TuvoAgent.7z", 238, kServers + "\\TuvoAgent"), true},
    {"jre", kComponentJre, Facts(kProductOpenApi), Into("jre.7z", 482, kServers + "\\OpenAPI\\jre"), true},
    {"nodejs", kComponentNodejs, Facts(kProductOpenApi), Into("nodejs.7z", 484, kServers + "\\OpenAPI\\nodejs"), true},
    {"redis", kComponentRedis, Facts(kProductOpenApi), Into("redis.7z", 486, kServers + "\\OpenAPI\\redis"), true},
    {"minio", kComponentMinio, Facts(kProductOpenApi), Into("minio.7z", 483, kServers + "\\OpenAPI\\minio"), true},
    {"brevant", kComponentBrevant, Facts(kProductOpenApi), Into("Brevant.7z", 479, kServers + "\\OpenAPI\\Brevant"),
     true},
    {"open_data_server", kComponentOpenDataServer, Facts(kProductOpenApi),
     Into("OpenDataServer.7z", 485, kServers + "\\OpenAPI\\OpenDataServer"), true},
    {"document", kComponentDocument, Facts(kProductOpenApi), Into("Document.7z", 480, kServers + "\\OpenAPI\\Document"),
     true},
    {"wyfe_video_sdk", kComponentWyfeVideoSdk, Facts(kProductOpenApi),
     Into("WyfeVideoSDK.7z", 481, kServers + "\\OpenAPI\\WyfeVideoSDK"), true},
    {"sac", kComponentSac, Facts(kProductSac), Into("sac.7z", 501, kServers + "\\StorageAccessComponent\\sac"), true},
    {"mdb", kComponentMdb, Facts(kProductSac), Into("mdb.7z", 502, kServers + "\\StorageAccessComponent\\mdb"), true},
    {"calderin_core", kComponentCalderinCore, Facts(kProductCalderin),
     Into("CalderinCore.7z", 507, kRoot + "\\CalderinCore"), false},
    {"calderin_web_service", kComponentCalderinWebService, Facts(kProductCalderin),
     Into("WebService.7z", 246, kRoot + "\\WebService"), false},
    // Outside the install root, and without the folder's trailing backslash (which would escape the
    // closing quote of -o"...\" for a program that splits its command line by the C runtime's rules).
    {"calderin_data_outside_the_root", kComponentCalderinData, Facts(kProductCalderin),
     Into("CalderinData.7z", 508, "C:\\ProgramData\\brisolde\\Calderin"), false},
    {"mongodb", kComponentMongoDb, Facts(kProductCalderin), Into("MongoDB.7z", 509, kRoot + "\\MongoDB"), false},
    {"unknown_id", 104, Facts(kProductFull), kNothing, true},
    {"negative_id", -1, Facts(kProductAds), kNothing, true},
    {"varnet_keeps_a_log_folder", kComponentSys, Facts(kProductVarnetPro), Into("SYS.7z", 282, kServers + "\\SYS"),
     true},
    {"no_log_folder_in_the_client_package_even_without_archive", kComponentDbUpgradeTool, Facts(kProductClient),
     kNothing, false},
};

class Deploy : public testing::TestWithParam<DeployCase> {};

TEST_P(Deploy, UnpacksIntoItsFolder)
{
    const DeployCase& c = GetParam();
    const DeploymentWork work = PlanDeployment(c.componentId, c.facts);
    // Compares whole lists, so the number of archives, their names, their resource numbers and
    // their folders must all agree.
    EXPECT_EQ(work.unpacks, c.unpacks);
    EXPECT_EQ(work.logFolder, c.logFolder ? kRoot + "\\installation log" : "");
    // Expected from the id and the facts and not from a column of the table, so a new case needs
    // no further entry for the repair path or the agent.
    EXPECT_EQ(work.databaseRepair, c.componentId == kComponentDatabase && c.facts.repair);
    EXPECT_EQ(work.agent, c.componentId == kComponentAgent);
}

// The last argument names each test after its case instead of its index, for example
// Cases/Deploy.UnpacksIntoItsFolder/database.
INSTANTIATE_TEST_SUITE_P(Cases, Deploy, testing::ValuesIn(kDeployCases),
                         [](const testing::TestParamInfo<DeployCase>& info) { return info.param.name; });

TEST(DeploymentTable, EveryArchiveIdIsACaseAndNoFolderIsShared)
{
    // Ids that have a case with an archive. Cases that expect nothing do not count, so an id
    // listed only with kNothing still fails below if the table has a row for it.
    std::set<int> tested;
    for (const DeployCase& c : kDeployCases)
        if (!c.unpacks.empty())
            tested.insert(c.componentId);
    // The insertion reports false for a folder that is there already, which is how two components
    // unpacking into one folder are found.
    std::set<std::string> folders;
    for (const DeploymentRow& row : DeploymentTable()) {
        EXPECT_TRUE(tested.count(row.componentId)) << row.componentId;
        // The client's archive is planned in the client package only; with the full package's
        // facts its list would be empty and the size check below would end the test. The other
        // rows are planned as the full package, also those whose cases use another product type,
        // so their archive must not depend on the package.
        DeployFacts facts = Facts(row.componentId == kComponentClient ? kProductClient : kProductFull);
        const DeploymentWork work = PlanDeployment(row.componentId, facts);
        // An ASSERT, since the next line reads element 0, which an empty list does not have.
        ASSERT_EQ(work.unpacks.size(), 1u) << row.componentId;
        EXPECT_TRUE(folders.insert(work.unpacks[0].folder).second) << work.unpacks[0].folder;
    }
    // The loop shows that each row has a case, but not that each case still has a row: a row
    // dropped from the table would pass it. The count closes that gap. It equals the distinct ids
    // with an archive among the cases, where the database and SYS appear twice. A new archive
    // therefore needs a case and a higher number here.
    EXPECT_EQ(DeploymentTable().size(), 27u);
}

// The table is read from the component rows, which are not in id order. An archive below the root
// fills its row's folder: the folder whose programs the rows end and whose files they keep.
TEST(DeploymentTable, AscendingAndEachArchiveFillsItsRowsFolder)
{
    // Null for the first row, which has nothing before it to compare with. The comparison is
    // strict, so an id that appears twice fails as well as one out of order.
    const DeploymentRow* previous = nullptr;
    for (const DeploymentRow& row : DeploymentTable()) {
        if (previous) {
            EXPECT_LT(previous->componentId, row.componentId);
        }
        previous = &row;
        // Compares addresses, not contents: the lookup must hand out the very row that
        // DeploymentTable() holds, not a copy of it.
        EXPECT_EQ(FindDeploymentRow(row.componentId), &row);
        // The component row's folder is relative to the root. For SYS the plan gives "D:\Plat
        // form\VRX Servers\SYS", so the row must hold "VRX Servers\SYS". If the two drifted apart,
        // the archive would land in one folder while the component's programs and files were
        // looked for in another.
        const ComponentRow& component = Row(row.componentId);
        const DeploymentWork work =
            PlanDeployment(row.componentId, Facts(row.componentId == kComponentClient ? kProductClient : kProductFull));
        ASSERT_EQ(work.unpacks.size(), 1u) << row.componentId;
        // This archive goes outside the root, so no folder relative to the root can describe it
        // and the component row must leave its folder empty.
        if (row.base == DeployBase::kCalderinData)
            EXPECT_TRUE(component.folder.empty()) << row.componentId;
        else
            EXPECT_EQ(work.unpacks[0].folder, kRoot + "\\" + component.folder) << row.componentId;
    }
}

TEST(DeploymentTable, DatabaseRepairCopiesOverTheInstalledDatabase)
{
    // With the repair fact the archive itself is planned into the temporary folder; the installed
    // folder is reached through the copies checked below.
    const DeploymentWork work = PlanDeployment(kComponentDatabase, Repair(Facts(kProductFull)));
    ASSERT_TRUE(work.databaseRepair);
    // The copy tool is an archive of its own, unpacked beside the database's in the temporary
    // folder, and must be there before the first command of the plan can run.
    EXPECT_EQ(work.repair.copyTool, (ArchiveUnpack{"CopyNoCover.7z", 4, kTemp + "CopyNoCover"}));
    const std::string unpacked = kTemp + "PostgreSQL11.8";
    const std::string installed = kServers + "\\PostgreSQL11.8";
    // The installed database folder is touched only by the copy tool and the two script copies.
    const Plan copies = DatabaseRepairCopyPlan(work.repair);
    // The order counts: the tool's copy first, then the two script folders. "cd /d" also changes
    // the drive, and the batch file is then started from its own folder with the source before the
    // target. In the xcopy lines the outer pair of quotes belongs to cmd: with more than two
    // quotes after /c it removes the first and the last, which leaves the quotes around both
    // paths. /Y and /I keep xcopy from stopping at a question.
    EXPECT_EQ(copies.Descriptions(),
              (std::vector<std::string>{
                  "cmd /c cd /d \"" + kTemp + "CopyNoCover\" && .\\CopyNoCover.bat \"" + unpacked + "\" \"" +
                      installed + "\"",
                  "cmd /c \"xcopy /E /Y /I \"" + unpacked + "\\qend_scripts\" \"" + installed + "\\qend_scripts\"\"",
                  "cmd /c \"xcopy /E /Y /I \"" + unpacked + "\\cms_init\" \"" + installed + "\\cms_init\"\"",
              }));
    for (const Action& action : copies.Actions())
        EXPECT_FALSE(action.vital) << action.description; // every copy is tried
}

TEST(DeploymentTable, AgentWritesTheProductFileUnlessAPlatformWasThere)
{
    DeployFacts facts = Facts(kProductFull);
    // The facts are unchanged here, so no platform was there before and the product file is
    // planned.
    DeploymentWork work = PlanDeployment(kComponentAgent, facts);
    EXPECT_TRUE(work.agent);
    EXPECT_TRUE(work.productFile);
    EXPECT_EQ(work.productFileTemp, kTemp + "Product.xml");
    // A folder, not a file name: copy keeps the name, so the file ends up as "VRX
    // Servers\Product.xml", beside the agent's folder and not in it.
    EXPECT_EQ(work.productFileTarget, kServers);
    EXPECT_EQ(ProductFileCopyPlan(work.productFileTemp, work.productFileTarget).Descriptions(),
              (std::vector<std::string>{"cmd /c copy /y \"" + kTemp + "Product.xml\" \"" + kServers + "\""}));

    // A platform that was there first keeps its own Product.xml. The agent is still recognised as
    // such; only the product file is dropped, and its target stays empty.
    facts.platformPresent = true;
    work = PlanDeployment(kComponentAgent, facts);
    EXPECT_TRUE(work.agent);
    EXPECT_FALSE(work.productFile);
    EXPECT_TRUE(work.productFileTarget.empty());
    // No other id writes it.
    EXPECT_FALSE(PlanDeployment(kComponentSys, Facts(kProductFull)).productFile);
}

// --- archives unpacked ahead of their units ----------------------------------------------------------

struct AheadCase {
    const char* name;
    // In the order the group's units run. An id may appear twice; its archive is still expected
    // once.
    std::vector<int> components;
    DeployFacts facts;
    // True for a first installation. False stands for a run over installed folders, where nothing
    // may be unpacked ahead.
    bool fresh;
    // Ids whose units are left out although they have an archive: with kComponentSys here the
    // database group yields PostgreSQL11.8.7z alone.
    std::vector<int> kept;
    std::vector<std::string> archives; // unpacked ahead, in the group's order
};

void PrintTo(const AheadCase& c, std::ostream* os)
{
    *os << c.name;
}

// The counterpart of Repair(): changes its own copy, so the caller's facts stay as they are.
DeployFacts PlatformPresent(DeployFacts facts)
{
    facts.platformPresent = true;
    return facts;
}

// The id in the middle has no archive, so this group also shows that such a unit is skipped
// without ending the list.
const std::vector<int> kDatabaseGroup = {kComponentDatabase, kComponentDbUpgradeTool, kComponentSys};
// The archives of this group have the resources 284, 283, 241 and 238 in that order, so an answer
// sorted by resource would come out reversed and fail.
const std::vector<int> kServerGroup2 = {kComponentThirdPluginServer, kComponentExtendedDeviceAccess,
                                        kComponentQuavServer, kComponentAgent};

// Each condition that forbids unpacking ahead has a case where it stands alone: the repair and
// platform cases keep fresh true, so their empty answer comes from the fact itself. In the last
// case Web Service, agent and Web Service again give WebService.7z and TuvoAgent.7z, the repeat
// adding nothing.
const AheadCase kAheadCases[] = {
    {"first_installation_every_archive_of_its_own_in_order", kServerGroup2, Facts(kProductFull), true, {},
     {"ThirdPluginServer.7z", "extendeddeviceaccessserver.7z", "QuavServer.7z", "TuvoAgent.7z"}},
    {"component_without_archive_left_out", kDatabaseGroup, Facts(kProductFull), true, {},
     {"PostgreSQL11.8.7z", "SYS.7z"}},
    {"unit_the_completed_run_kept_left_out", kDatabaseGroup, Facts(kProductFull), true, {kComponentSys},
     {"PostgreSQL11.8.7z"}},
    // Over installed folders the units' own steps come first (their backups, their old services).
    {"upgrade_or_repair_run_nothing", kServerGroup2, Facts(kProductFull), false, {}, {}},
    {"database_repair_path_nothing", kDatabaseGroup, Repair(Facts(kProductFull)), true, {}, {}},
    {"platform_there_before_nothing", kServerGroup2, PlatformPresent(Facts(kProductFull)), true, {}, {}},
    // Right below the root (or outside it) a staging folder would lie where no roll-back takes it whole.
    {"folder_outside_the_servers_folder_left_to_its_unit",
     {kComponentStreamMediaServer, kComponentWebService},
     Facts(kProductFull),
     true,
     {},
     {"WebService.7z"}},
    {"each_folder_and_archive_once", {kComponentWebService, kComponentAgent, kComponentWebService}, Facts(kProductFull),
     true, {}, {"WebService.7z", "TuvoAgent.7z"}},
};

class UnpackedAhead : public testing::TestWithParam<AheadCase> {};

TEST_P(UnpackedAhead, OnlyFreshArchivesBelowTheServersFolder)
{
    const AheadCase& c = GetParam();
    std::vector<std::string> archives;
    // For a case that expects nothing this loop has no turn, and the comparison after it is the
    // whole check.
    for (const ArchiveUnpack& unpack : UnpackAheadOf(c.components, c.facts, c.fresh, c.kept)) {
        archives.push_back(unpack.archive);
        // Exactly what the unit itself would unpack, and its staging folder beside it.
        bool planned = false;
        // Looks for a component of the group whose own plan is exactly this one archive. Archive,
        // resource and folder must match, because the unit later takes over what was unpacked
        // ahead in place of its own unpacking.
        for (int id : c.components)
            planned = planned || PlanDeployment(id, c.facts).unpacks == std::vector<ArchiveUnpack>{unpack};
        EXPECT_TRUE(planned) << unpack.archive;
        // The staging folder needs a name of its own but the same parent, so that it can be moved
        // into place within one folder. For Web Service both lie in "D:\Plat form\VRX Servers".
        const std::string staging = StagingFolderOf(unpack.folder);
        EXPECT_NE(staging, unpack.folder);
        // Cuts both paths at their last backslash to get the parents. This counts on folders
        // without a trailing backslash: "...\SYS\" would give "...\SYS" as its parent and fail.
        EXPECT_EQ(staging.substr(0, staging.find_last_of('\\')),
                  unpack.folder.substr(0, unpack.folder.find_last_of('\\')));
    }
    // Compared as a list, so the group's order and the absence of repeats are checked along with
    // the names.
    EXPECT_EQ(archives, c.archives);
}

INSTANTIATE_TEST_SUITE_P(Cases, UnpackedAhead, testing::ValuesIn(kAheadCases),
                         [](const testing::TestParamInfo<AheadCase>& info) { return info.param.name; });

// --- the ADS package and the runtimes -----------------------------------------------------------------

TEST(AdsPayloads, ArchivesAndRuntimesAscendingByResource)
{
    EXPECT_EQ(AdsArchivePayloads(),
              (std::vector<ResourceFile>{
                  {237, "ADS.7z"}, {238, "TuvoAgent.7z"}, {240, "PostgreSQL11.8.7z"}, {281, "DBUpgradeTool.7z"}}));
    // Ordered by resource number, which is not the order of installation: 258 puts the 2010
    // runtime first here, while RuntimeInstallOrder starts with 2008.
    EXPECT_EQ(AdsRuntimePayloads(g_mapVCRedistExe, g_mapVCRedistResID, true),
              (std::vector<ResourceFile>{{258, "vcredist2010x86.exe"},
                                         {286, "vcredist2008x86.exe"},
                                         {287, "vcredist2013x86.exe"},
                                         {288, "vcredist2013x64.exe"},
                                         {289, "vcredist2008x64.exe"},
                                         {290, "vcredist2015x86.exe"},
                                         {291, "vcredist2015x64.exe"}}));
    // Without x64 the entries 288, 289 and 291 drop out and the rest keep their order.
    EXPECT_EQ(AdsRuntimePayloads(g_mapVCRedistExe, g_mapVCRedistResID, false),
              (std::vector<ResourceFile>{{258, "vcredist2010x86.exe"},
                                         {286, "vcredist2008x86.exe"},
                                         {287, "vcredist2013x86.exe"},
                                         {290, "vcredist2015x86.exe"}}));
}

// Turns the keys of the install order into file names, so that the expected lists below can be
// read. The lookup uses at(), which throws for a key without an installer and so fails the test.
std::vector<std::string> InstallerNames(bool x64)
{
    std::vector<std::string> names;
    for (const RuntimeKey& key : RuntimeInstallOrder(g_mapVCRedistExe, x64))
        names.push_back(g_mapVCRedistExe.at(key));
    return names;
}

TEST(Runtimes, OrderByArchitecture)
{
    // x86 comes before x64 within a year, and 2010, which has an x86 installer only, comes after
    // 2013. The order is thus sorted neither by year nor by resource number, and both lists have
    // to be kept by hand.
    EXPECT_EQ(InstallerNames(true),
              (std::vector<std::string>{"vcredist2008x86.exe", "vcredist2008x64.exe", "vcredist2013x86.exe",
                                        "vcredist2013x64.exe", "vcredist2010x86.exe", "vcredist2015x86.exe",
                                        "vcredist2015x64.exe"}));
    EXPECT_EQ(InstallerNames(false), (std::vector<std::string>{"vcredist2008x86.exe", "vcredist2013x86.exe",
                                                               "vcredist2010x86.exe", "vcredist2015x86.exe"}));
}

// --- the cleaner tool -------------------------------------------------------------------------------------

struct CleanerCase {
    const char* name;
    // What is known after the tool's check run: the facts about the run and the text it answered.
    CleanerCheckRun run;
    bool second;
};

void PrintTo(const CleanerCase& c, std::ostream* os)
{
    *os << c.name;
}

// A run in which everything went well, so the answer's text alone decides. With "1" it is the one
// kind of run that leads to a second.
CleanerCheckRun Answered(const char* check)
{
    CleanerCheckRun run;
    run.staleResultCleared = true;
    run.started = true;
    run.resultWritten = true;
    run.check = check;
    return run;
}

// Takes a pointer to a bool member, so one helper can clear whichever fact a case names. Used on
// Answered("1"), it leaves a single difference from a run that does want the second, and the
// changed answer can be put down to that fact.
CleanerCheckRun Without(CleanerCheckRun run, bool CleanerCheckRun::*fact)
{
    run.*fact = false;
    return run;
}

// The text is compared as a whole, neither trimmed nor read as a number: "1 " and " 1" would both
// pass as the number 1, and "11" begins with it, yet none of them may start the second run.
const CleanerCase kCleanerCases[] = {
    {"check_1", Answered("1"), true},
    {"check_0", Answered("0"), false},
    {"check_empty", Answered(""), false},
    {"check_1_and_blank", Answered("1 "), false},
    {"check_blank_and_1", Answered(" 1"), false},
    {"check_11", Answered("11"), false},
    {"check_yes", Answered("true"), false},
    // A file from an earlier run (or put there by someone else) that could not be removed.
    {"stale_result_not_removed", Without(Answered("1"), &CleanerCheckRun::staleResultCleared), false},
    {"tool_did_not_start", Without(Answered("1"), &CleanerCheckRun::started), false},
    {"no_result_written", Without(Answered("1"), &CleanerCheckRun::resultWritten), false},
};

class Cleaner : public testing::TestWithParam<CleanerCase> {};

TEST_P(Cleaner, SecondRunOnlyOnThisRunsCheckOfExactlyOne)
{
    EXPECT_EQ(WantsSecondCleanerRun(GetParam().run), GetParam().second);
}

// The prefix puts these tests in the suite Cases/Cleaner, apart from the plain TEST(Cleaner, ...)
// below, which has no parameter and does not use the fixture class.
INSTANTIATE_TEST_SUITE_P(Cases, Cleaner, testing::ValuesIn(kCleanerCases),
                         [](const testing::TestParamInfo<CleanerCase>& info) { return info.param.name; });

// The tool's answer as the engine reads it (root / Check): the text exactly as written, so that a
// "1" with a blank does not pass for "1".
TEST(Cleaner, CheckTextIsReadExactly)
{
    // The rows without a Check right below the root expect an empty text: an empty element, a
    // missing one, one nested deeper and a file that does not load all read the same, and an empty
    // text never wants the second run.
    struct {
        const char* xml;
        const char* check;
        bool second;
    } const cases[] = {
        {"<RoziRaroz><Check>1</Check><Result>0</Result></RoziRaroz>", "1", true},
        {"<RoziRaroz><Check>1 </Check></RoziRaroz>", "1 ", false},
        {"<RoziRaroz><Check>0</Check></RoziRaroz>", "0", false},
        {"<RoziRaroz><Check/></RoziRaroz>", "", false},
        {"<RoziRaroz><Result>1</Result></RoziRaroz>", "", false},
        {"<RoziRaroz><Other><Check>1</Check></Other></RoziRaroz>", "", false},
        {"<RoziRaroz><Check>1</Check>", "", false}, // cut short: does not load
    };
    // GoogleTest's TempDir() ends with a separator, so the name is appended directly.
    const std::string file = testing::TempDir() + "cleaner_result.xml";
    for (const auto& c : cases) {
        // The stream is a temporary that closes at the end of this statement, so the text is on
        // disk before the next lines read it. Each turn replaces the previous case's content.
        std::ofstream(file, std::ios::trunc) << c.xml;
        // Starts from a run whose other facts are all good, so the second run depends on nothing
        // but the text read from the file.
        CleanerCheckRun run = Answered("");
        run.check = ReadXmlElementText(file, {"Check"});
        EXPECT_EQ(run.check, c.check) << c.xml;
        EXPECT_EQ(WantsSecondCleanerRun(run), c.second) << c.xml;
    }
    // The loop uses EXPECT and not ASSERT, so a failed case does not leave the test early and the
    // file is still removed.
    std::remove(file.c_str());
}

} // namespace
