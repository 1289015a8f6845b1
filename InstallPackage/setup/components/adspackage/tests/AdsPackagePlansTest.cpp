// The ADS package's own steps' plans (database, ADS server, agent), run by run, without touching the
// computer; a runner that keeps a set of files plays the folders where a case needs the executor.
#include <gtest/gtest.h>

#include <algorithm>
#include <set>
#include <string>
#include <vector>

#include "components/tests/StepPlansSupport.h"
#include "components/adspackage/AdsPackagePlans.h"
#include "config/Codes.h"
#include "run/InstallFolders.h"
#include "plan/PlanExecutor.h"

using namespace SetUp;
using namespace stepplans;

namespace {

// These constants are initialised from top to bottom, so each one must stay below those it is
// built from. kServers, kAds and kAgent end with a backslash and take a name directly; kDb, kDbBak
// and kTemplate end without one and need a separator. The plans derive their paths from the root
// in the run's facts, so the texts expected here hold only for the root C:\P.
const std::string kServers = "C:\\P\\VRX Servers\\";
const std::string kDb = kServers + "PostgreSQL11.8";
const std::string kDbBak = kDb + "_bak";
const std::string kTemplate = kDb + "\\data";
const std::string kAds = kServers + "ADS\\";
const std::string kAgent = kServers + "TuvoAgent\\";

// The facts of a run of the ADS package.
StepFacts Ads(StepFacts facts)
{
    facts.productType = kProductAds;
    return facts;
}

// Both data paths get the same value and languageId stays 0. A test that has to tell the
// database's path from the storage path must set one of them itself.
AdsFacts Node(const std::string& nodeType, const std::string& dataPath = "D:\\PgData")
{
    AdsFacts ads;
    ads.nodeType = nodeType;
    ads.dbDataPath = dataPath;
    ads.storageDataPath = dataPath;
    return ads;
}

// The expected text of a folder's removal. Tests compare it as a whole, so a changed switch or
// quote in the plan's command shows up as a failure. Rd(kDbBak) gives: cmd /c rd /s/q "C:\P\VRX
// Servers\PostgreSQL11.8_bak".
std::string Rd(const std::string& folder)
{
    return "cmd /c rd /s/q \"" + folder + "\"";
}

// The command sits in a second pair of quotes because cmd drops the first and the last quote of a
// line that starts with one and holds more than two. The outer pair goes, and both folder names
// keep their own quotes, which the space in "VRX Servers" needs.
std::string Xcopy(const std::string& from, const std::string& to)
{
    return "cmd /c \"xcopy /E /Y /I \"" + from + "\" \"" + to + "\"\"";
}

std::string Copy(const std::string& from, const std::string& to)
{
    return "cmd /c copy /y \"" + from + "\" \"" + to + "\"";
}

// Files as a set: copies need their source, xcopy copies what lies below its source, rd removes
// what lies below its folder. Every other action succeeds; a service an install script names is
// registered.
class FolderRunner : public IActionRunner {
public:
    // The action is recorded before its outcome is known, so the list of performed actions also
    // holds the one that failed. The second value of each report says whether the action
    // succeeded.
    ActionReport Perform(const Action& action) override
    {
        performed.push_back(action.description);
        switch (action.kind) {
        case ActionKind::kCopyFile:
            // The source must be in the set under exactly this spelling: the lookup knows neither
            // other letter case nor forward slashes.
            if (!files.count(action.source))
                return {true, false, "exit code 1"};
            files.insert(action.target);
            return {true, true, "exit code 0"};
        case ActionKind::kCopyTree: {
            // The copies are gathered apart and inserted after the loop. Inserted during it, they
            // could be visited in turn, and a target below the source would go on producing new
            // entries. The part after the source keeps its backslash: with the template as source
            // and D:\PgData as target, ...\data\base\1 becomes D:\PgData\base\1.
            std::set<std::string> copied;
            for (const std::string& file : files)
                if (file.rfind(action.source + "\\", 0) == 0)
                    copied.insert(action.target + file.substr(action.source.size()));
            files.insert(copied.begin(), copied.end());
            // A source with nothing below it counts as a failed copy, even if the folder itself is
            // in the set. That is how a missing template or program folder fails a step here.
            return {true, !copied.empty(), copied.empty() ? "exit code 4" : "exit code 0"};
        }
        case ActionKind::kRemoveFolder:
            // The backslash after the target keeps a neighbour with the same beginning: removing
            // PostgreSQL11.8 leaves PostgreSQL11.8_bak alone. Only entries below the folder go;
            // one for the folder itself would stay. The loop continues from the iterator that
            // erase returns, since the erased one is no longer valid.
            for (auto it = files.begin(); it != files.end();)
                it = it->rfind(action.target + "\\", 0) == 0 ? files.erase(it) : std::next(it);
            return {true, true, "exit code 0"};
        // The folder is entered under its own name, so that a later condition that it is present
        // holds although no file lies in it yet.
        case ActionKind::kCreateFolder: files.insert(action.target); return {true, true, ""};
        // A check succeeds exactly when its condition holds for the set of files. The plan's
        // refusal of an existing cluster reaches the executor as a failure this way.
        case ActionKind::kCheck: return {true, Holds(action.checked), ""};
        // File deletions end here too: they are reported as done while the set keeps the file. A
        // test that looks at a deleted file afterwards has to override this, as CopyFails does
        // below.
        default: return {true, true, "exit code 0"};
        }
    }
    // Presence needs an exact entry, while absence also fails on anything below the path. A folder
    // known only through its files is therefore neither: with just D:\PgData\PG_VERSION in the
    // set, D:\PgData is not present and not absent. Conditions of other kinds count as met.
    bool Holds(const Postcondition& condition) override
    {
        switch (condition.kind) {
        case Postcondition::kFilePresent: return files.count(condition.subject) > 0;
        case Postcondition::kFileAbsent: {
            for (const std::string& file : files)
                if (file == condition.subject || file.rfind(condition.subject + "\\", 0) == 0)
                    return false;
            return true;
        }
        default: return true;
        }
    }
    // Full paths. A folder is in the set only when a test or a create action enters it by name.
    std::set<std::string> files;
    // The descriptions of the actions in the order they were run, up to and including the one that
    // stopped the plan.
    std::vector<std::string> performed;
};

// --- the database ----------------------------------------------------------------------------------------

TEST(AdsDatabasePlans, OnlyAStandbyRepairKeepsTheProgramFolderAndOnlyAFirstInstallationCopiesTheData)
{
    // What the plans do.
    enum Does { kNeither = 0, kKeepsProgramFolder = 1, kCopiesData = 2 };
    // The expected effects are an int because they are bit flags: joining two enumerators with |
    // gives an int, which does not convert back to the enum by itself.
    struct Case {
        const char* name;
        StepFacts facts;
        const char* node;
        int does;
    };
    const Case cases[] = {
        {"repair of a standby node", Ads(RepairFacts("2.4.1")), kAdsStandbyNode, kKeepsProgramFolder},
        {"repair of a main node", Ads(RepairFacts("2.4.1")), "", kNeither},
        {"upgrade of a standby node", Ads(UpgradeFacts("1.05.000")), kAdsStandbyNode, kNeither},
        {"first installation", Ads(FirstInstallFacts("2.4.1")), "", kCopiesData},
        // A first installation has no program folder of its own to keep.
        {"first installation on a standby node", Ads(FirstInstallFacts("2.4.1")), kAdsStandbyNode, kCopiesData},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const bool keepsProgramFolder = (c.does & kKeepsProgramFolder) != 0;
        const bool copiesData = (c.does & kCopiesData) != 0;
        const std::vector<std::string> before = AdsDatabaseInstallingPlan(c.facts, Node(c.node)).Descriptions();
        const std::vector<std::string> after = AdsDatabaseInstalledPlan(c.facts, Node(c.node)).Descriptions();
        if (keepsProgramFolder) {
            // A stale backup goes first: xcopy would mix its files into this run's.
            EXPECT_EQ(before, (std::vector<std::string>{Rd(kDbBak), Xcopy(kDb, kDbBak)}));
            // After the unpacking the order is reversed: the backup is the source of the copy and
            // may go only once it has been copied back.
            EXPECT_EQ(after, (std::vector<std::string>{Xcopy(kDbBak, kDb), Rd(kDbBak)}));
        } else {
            EXPECT_EQ(before, std::vector<std::string>());
        }
        EXPECT_EQ(Mentions(after, Xcopy(kTemplate, "D:\\PgData")), copiesData);
        EXPECT_EQ(Has(after, Rd(kTemplate)), copiesData);
        EXPECT_EQ(Mentions(after, "InstallService.bat"), copiesData);
        // The repair of a main node and the upgrade must give an empty plan, not merely one
        // without copies: even the cluster check would be wrong there, because their data path
        // normally holds a cluster.
        if (!keepsProgramFolder && !copiesData) {
            EXPECT_EQ(after, std::vector<std::string>());
        }
    }
}

// A standby repair deletes an earlier run's copy of the program folder before it copies the folder anew,
// but only while the folder is there: without it, that copy is all that is left of it, and the step
// fails with the copy kept.
TEST(AdsDatabasePlans, AnEarlierRunsProgramFolderCopyStaysWhileTheFolderIsMissing)
{
    enum Folder { kFolderMissing, kFolderThere };
    enum Step { kFails, kSucceeds };
    enum EarlierCopy { kEarlierCopyGoes, kEarlierCopyStays };
    struct Case {
        const char* name;
        Folder folder;
        Step step;
        EarlierCopy earlierCopy;
    };
    const Case cases[] = {
        {"the program folder is there: the earlier copy goes, this run's is made", kFolderThere, kSucceeds,
         kEarlierCopyGoes},
        {"the program folder is missing: the earlier copy is kept", kFolderMissing, kFails, kEarlierCopyStays},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        FolderRunner runner;
        // The two file names tell the copies apart: pg_ctl.exe exists only in the earlier backup,
        // postgres.exe only in the program folder. Whichever is found in the backup folder
        // afterwards shows whose copy it is.
        runner.files = {kDbBak + "\\bin\\pg_ctl.exe"};
        // The folder is entered by name as well as through a file, because the runner finds a
        // folder present only by its exact entry, while its tree copy needs something below the
        // folder.
        if (c.folder == kFolderThere)
            runner.files.insert({kDb, kDb + "\\bin\\postgres.exe"});
        const StepResult result = ExecutePlan(
            "DatabaseInstalling", AdsDatabaseInstallingPlan(Ads(RepairFacts("2.4.1")), Node(kAdsStandbyNode)), runner);
        EXPECT_EQ(result.Ok(), c.step == kSucceeds);
        // With the program folder there, the removal takes pg_ctl.exe out of the backup and the
        // copy brings postgres.exe in. With the folder missing, the plan has to fail before the
        // removal, so pg_ctl.exe is still found and postgres.exe is not.
        EXPECT_EQ(runner.files.count(kDbBak + "\\bin\\pg_ctl.exe") > 0, c.earlierCopy == kEarlierCopyStays);
        EXPECT_EQ(runner.files.count(kDbBak + "\\bin\\postgres.exe") > 0, c.folder == kFolderThere);
    }
}

TEST(AdsDatabasePlans, AFirstInstallationRegistersTheServiceWithTheDataCopiedIntoTheDataPath)
{
    FolderRunner runner;
    // Nothing is entered below D:\PgData, so the check for a cluster passes and the plan runs to
    // its end.
    runner.files = {kTemplate + "\\PG_VERSION", kTemplate + "\\base\\1"};
    const StepResult result =
        ExecutePlan("DatabaseInstalled", AdsDatabaseInstalledPlan(Ads(FirstInstallFacts("2.4.1")), Node("")), runner);
    EXPECT_TRUE(result.Ok());
    EXPECT_TRUE(runner.files.count("D:\\PgData\\PG_VERSION"));
    EXPECT_TRUE(runner.files.count("D:\\PgData\\base\\1"));
    EXPECT_FALSE(runner.files.count(kTemplate + "\\PG_VERSION")) << "the template is removed";
    // An assertion that ends the test, since calling back() on an empty vector is undefined.
    ASSERT_FALSE(runner.performed.empty());
    // The registration has to be the last action: the service is given the data path, which holds
    // a database only after the template was copied. The command changes into the bin folder first
    // because the script is called by a relative name.
    EXPECT_NE(runner.performed.back().find("cd /d \"" + kDb + "\\bin\" && .\\InstallService.bat \"D:\\PgData\""),
              std::string::npos)
        << runner.performed.back();
}

// The user's database in the chosen path: the plan stops at its first action, before anything is
// copied over it, the template is not removed and no service is registered on it.
TEST(AdsDatabasePlans, ADataPathThatHoldsAClusterIsNeverOverwritten)
{
    FolderRunner runner;
    runner.files = {kTemplate + "\\PG_VERSION", "D:\\PgData\\PG_VERSION", "D:\\PgData\\base\\16384"};
    const StepResult result =
        ExecutePlan("DatabaseInstalled", AdsDatabaseInstalledPlan(Ads(FirstInstallFacts("2.4.1")), Node("")), runner);
    EXPECT_FALSE(result.Ok());
    // The whole list is compared, so the failed check must also be the only action run. A check
    // placed after the copy would find the marker the copy itself had just brought and refuse
    // every first installation.
    EXPECT_EQ(runner.performed, std::vector<std::string>{"check \"D:\\PgData\\PG_VERSION\" absent"});
    EXPECT_TRUE(runner.files.count(kTemplate + "\\PG_VERSION"));
    // A data path that already ends with a backslash gets no second one. DatabaseInstalled uses
    // the same function to recognise an old cluster, so its report and the plan's check look at
    // the same file.
    EXPECT_EQ(ClusterMarker("D:\\PgData\\"), "D:\\PgData\\PG_VERSION");
}

// Whatever the run and wherever the user put the data, no removal of these steps takes the data path
// or a folder that holds it.
TEST(AdsDatabasePlans, NoRemovalTakesTheDataPath)
{
    // The paths cover a folder outside the installation, the archive's data folder in two
    // spellings, the backup folder that a standby repair deletes, a folder inside that backup, and
    // no path at all. The spelling with small letters and a closing backslash calls for a
    // comparison of paths, not of texts.
    const char* const dataPaths[] = {"D:\\PgData", "C:\\P\\VRX Servers\\PostgreSQL11.8\\data",
                                     "c:\\p\\vrx servers\\postgresql11.8\\DATA\\", "C:\\P\\VRX Servers\\PostgreSQL11.8_bak",
                                     "C:\\P\\VRX Servers\\PostgreSQL11.8_bak\\data", ""};
    const StepFacts runs[] = {Ads(RepairFacts("2.4.1")), Ads(UpgradeFacts("1.05.000")),
                              Ads(FirstInstallFacts("2.4.1"))};
    for (const char* data : dataPaths)
        for (const StepFacts& facts : runs) {
            SCOPED_TRACE(std::string(data) + (facts.repair ? " repair" : facts.upgrade ? " upgrade" : " fresh"));
            // Every run is taken on a standby node, because a repair plans removals only there; on
            // a main node its plans are empty and nothing would be tested.
            const AdsFacts ads = Node(kAdsStandbyNode, data);
            for (const Plan& plan : {AdsDatabaseInstallingPlan(facts, ads), AdsDatabaseInstalledPlan(facts, ads)})
                for (const Action& action : plan.Actions()) {
                    // An empty data path names no folder to protect, so it is left out of this
                    // comparison. What the plan does without a path is tested at the end.
                    if (action.kind != ActionKind::kRemoveFolder || !*data)
                        continue;
                    // Both relations matter: deleting the data path itself and deleting a folder
                    // above it lose the same data. For the data path PostgreSQL11.8_bak\data, the
                    // removal of PostgreSQL11.8_bak is caught by the second one.
                    EXPECT_FALSE(IsSamePath(action.target, data) || IsPathInside(data, action.target))
                        << action.description;
                }
        }
    // The data path that is the archive's data folder is refused (AdsDatabasePlans.ADataPathInTheProgramFolder...):
    // nothing is copied onto itself and no service is registered on it.
    const std::vector<std::string> inPlace =
        AdsDatabaseInstalledPlan(Ads(FirstInstallFacts("2.4.1")), Node("", kTemplate)).Descriptions();
    EXPECT_FALSE(Mentions(inPlace, "xcopy"));
    EXPECT_FALSE(Mentions(inPlace, "InstallService.bat"));
    // No data path at all: nothing is copied to the current drive's root, and the step fails.
    FolderRunner runner;
    runner.files = {kTemplate + "\\PG_VERSION"};
    EXPECT_FALSE(ExecutePlan("DatabaseInstalled",
                             AdsDatabaseInstalledPlan(Ads(FirstInstallFacts("2.4.1")), Node("", "")), runner)
                     .Ok());
    // An unchanged set proves that neither the copy nor the removal ran. With an empty target the
    // runner would have entered \PG_VERSION, a file in the root of the current drive.
    EXPECT_EQ(runner.files, std::set<std::string>{kTemplate + "\\PG_VERSION"});
}

// A first installation refuses a data path in the database's program folder, the archive's own data
// folder among them: a later upgrade unpacks the archive over that folder and the cluster living there.
// The refusal fails the step before anything is copied or registered; a path beside the folder passes.
TEST(AdsDatabasePlans, ADataPathInTheProgramFolderIsRefusedOnAFirstInstallation)
{
    enum Path { kAccepted, kRefused };
    struct Case {
        const char* name;
        std::string dataPath;
        Path path;
    };
    // The folder beside the program folder is the case that a plain comparison of beginnings gets
    // wrong: PostgreSQL11.8_bak starts with PostgreSQL11.8 but does not lie in it.
    const Case cases[] = {
        {"the archive's data folder", kTemplate, kRefused},
        {"the same, spelt otherwise", "c:/p/vrx servers/postgresql11.8/DATA/", kRefused},
        {"the program folder itself", kDb, kRefused},
        {"a new folder in it", kDb + "\\mydata", kRefused},
        {"a folder beside it", kDbBak, kAccepted},
        {"another drive", "D:\\PgData", kAccepted},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const bool refused = c.path == kRefused;
        const StepFacts fresh = Ads(FirstInstallFacts("2.4.1"));
        // The rule and the plan are tested with the same paths because DatabaseInstalled relies on
        // both: the plan stops the step, and the rule decides whether the user is told that the
        // path is refused. If they disagreed, a step could stop without that message or show it
        // after a completed installation.
        EXPECT_EQ(AdsDataPathRefused(fresh, c.dataPath), refused);
        FolderRunner runner;
        runner.files = {kTemplate + "\\PG_VERSION"};
        const StepResult result = ExecutePlan("DatabaseInstalled", AdsDatabaseInstalledPlan(fresh, Node("", c.dataPath)), runner);
        EXPECT_EQ(result.Ok(), !refused);
        EXPECT_EQ(Mentions(runner.performed, "InstallService.bat"), !refused);
        if (refused) {
            EXPECT_EQ(runner.files, std::set<std::string>{kTemplate + "\\PG_VERSION"}) << "nothing copied or removed";
        }
    }
}

// --- the ADS server -------------------------------------------------------------------------------------

TEST(AdsServerPlans, CertificatesSurviveRepairAndUpgradeAndStorageSettingsARepair)
{
    // What the run keeps: the certificates, the storage settings.
    enum Keeps { kKeepsNothing = 0, kKeepsCertificates = 1, kKeepsStorage = 2 };
    struct Case {
        const char* name;
        StepFacts facts;
        int keeps;
    };
    const Case cases[] = {
        {"first installation", Ads(FirstInstallFacts("2.4.1")), kKeepsNothing},
        {"repair", Ads(RepairFacts("2.4.1")), kKeepsCertificates | kKeepsStorage},
        {"upgrade", Ads(UpgradeFacts("1.03.000")), kKeepsCertificates},
    };
    // The certificate names are appended directly, so this path ends with a backslash. The copy
    // kept aside has the same name followed by "_bak", in the same folder.
    const std::string certs = kAds + "maintain\\DefaultCert\\";
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const bool keepsCertificates = (c.keeps & kKeepsCertificates) != 0;
        const bool keepsStorage = (c.keeps & kKeepsStorage) != 0;
        const std::vector<std::string> before = AdsServerInstallingPlan(c.facts).Descriptions();
        const std::vector<std::string> after = AdsServerInstalledPlan(c.facts, Node("")).Descriptions();
        EXPECT_TRUE(Mentions(before, "service \"ADS\""));
        EXPECT_TRUE(Mentions(before, "ADS.exe"));
        EXPECT_TRUE(Mentions(before, kAds + "CrashServerDamon.exe"));
        for (const char* cert : {"A-server", "Distributed-Server"}) {
            EXPECT_EQ(Has(before, Copy(certs + cert, certs + cert + "_bak")), keepsCertificates) << cert;
            EXPECT_EQ(Has(after, Copy(certs + cert + "_bak", certs + cert)), keepsCertificates) << cert;
        }
        // Certificates are either restored or made, never both: making them in a run that kept the
        // old ones would put two sources on the same files.
        EXPECT_EQ(Mentions(after, "make the server and internal"), !keepsCertificates);
        EXPECT_EQ(Has(before, Copy(kAds + "maintain\\Storage.xml", kAds + "maintain\\Storage_bak.xml")), keepsStorage);
        EXPECT_EQ(Has(after, Copy(kAds + "maintain\\Storage_bak.xml", kAds + "maintain\\Storage.xml")), keepsStorage);
        // The storage file follows the same rule: a repair restores it, other runs write the data
        // path into it. This matches ADSInstalled, which fills storageDataPath only when the run
        // is not a repair.
        EXPECT_EQ(Mentions(after, "Storage.xml\": DatabaseData"), !keepsStorage);
        EXPECT_TRUE(Mentions(after, "PostgreSQLPath/Value"));
        // The closing backslash of kAds is cut off because the plan names the working folder
        // without one.
        EXPECT_TRUE(Mentions(after, "cd /d \"" + kAds.substr(0, kAds.size() - 1) + "\" && .\\install.bat"));
    }
}

// --- the agent ------------------------------------------------------------------------------------------

TEST(AdsAgentPlans, SettingsSurviveByVersionAndTheOldLayoutMovesIntoTheNestedOne)
{
    // What the run does: moves the old layout into the nested one, keeps the certificate, the component
    // detail file, the desktop program's setup.
    enum Does { kNothing = 0, kMigrates = 1, kKeepsCertificate = 2, kKeepsDetail = 4, kKeepsDesktopSetup = 8 };
    struct Case {
        const char* name;
        StepFacts facts;
        int does;
    };
    // Version 1.05.000 is the border: older installations still have the old layout and are moved.
    // The detail file is kept from 1.04.000 on, the desktop program's setup only when the agent
    // was already nested. Unlike the ADS server's, the agent's certificate survives a repair but
    // not an upgrade.
    const Case cases[] = {
        {"first installation", Ads(FirstInstallFacts("2.4.1")), kNothing},
        {"repair", Ads(RepairFacts("2.4.1")), kKeepsCertificate | kKeepsDetail | kKeepsDesktopSetup},
        {"upgrade from 1.03.000", Ads(UpgradeFacts("1.03.000")), kMigrates},
        {"upgrade from 1.04.000", Ads(UpgradeFacts("1.04.000")), kMigrates | kKeepsDetail},
        {"upgrade from 1.05.000", Ads(UpgradeFacts("1.05.000")), kKeepsDetail | kKeepsDesktopSetup},
    };
    // In the nested layout the service and the desktop program are two folders below TuvoAgent, so
    // the service's path holds that name twice.
    const std::string service = kAgent + "TuvoAgent\\";
    const std::string desktop = kAgent + "TuvoAgentGUI\\";
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const bool migrates = (c.does & kMigrates) != 0;
        const bool keepsCertificate = (c.does & kKeepsCertificate) != 0;
        const bool keepsDetail = (c.does & kKeepsDetail) != 0;
        const bool keepsDesktopSetup = (c.does & kKeepsDesktopSetup) != 0;
        const std::vector<std::string> before = AdsAgentInstallingPlan(c.facts).Descriptions();
        const std::vector<std::string> after = AdsAgentInstalledPlan(c.facts, Node("")).Descriptions();
        // Exactly one of the two services is taken off in each run, chosen by whether the old
        // layout is being moved.
        EXPECT_EQ(Mentions(before, "service \"wds\""), migrates);
        EXPECT_EQ(Mentions(before, "service \"TuvoAgent\""), !migrates);
        EXPECT_EQ(Mentions(before, "move /Y \"" + kServers + "Watchdog\" \"" + desktop.substr(0, desktop.size() - 1)),
                  migrates);
        EXPECT_TRUE(Mentions(before, service + "TuvoAgent.exe"));
        if (migrates) {
            // The predecessor's service and program are gone before its folder moves: a running program
            // holds its files.
            const auto at = [&](const std::string& part) {
                // The position of the first action that contains the text, or the length of the
                // list when there is none. A missing "wds" action therefore fails the comparisons
                // below, as its position would lie behind the move. A missing move would satisfy
                // them, which is why the move is expected separately above.
                return std::find_if(before.begin(), before.end(),
                                    [&](const std::string& line) { return line.find(part) != std::string::npos; }) -
                       before.begin();
            };
            EXPECT_LT(at("service \"wds\""), at("move /Y"));
            EXPECT_LT(at("wds.exe"), at("move /Y"));
        }
        const std::string cert = service + "maintain\\DefaultCert\\A-server";
        EXPECT_EQ(Has(before, Copy(cert, cert + "_bak")), keepsCertificate);
        EXPECT_EQ(Mentions(after, "make the server certificates"), !keepsCertificate);
        EXPECT_EQ(Has(before, Copy(service + "ComponentDetail.config", service + "ComponentDetail_bak.config")),
                  keepsDetail);
        EXPECT_EQ(Has(after, Copy(service + "ComponentDetail_bak.config", service + "ComponentDetail.config")),
                  keepsDetail);
        EXPECT_EQ(Has(before, Copy(desktop + "Setup.xml", desktop + "Setup_bak.xml")), keepsDesktopSetup);
        EXPECT_EQ(Has(after, Copy(desktop + "Setup_bak.xml", desktop + "Setup.xml")), keepsDesktopSetup);
        // Every run: the desktop program's script, then the service's, then the server type.
        const std::vector<std::string> tail(after.end() - 4, after.end());
        EXPECT_NE(tail[0].find("TuvoAgentGUI\" && .\\install.bat"), std::string::npos) << tail[0];
        EXPECT_NE(tail[1].find("TuvoAgent\\TuvoAgent\" && .\\install.bat"), std::string::npos) << tail[1];
        EXPECT_NE(tail[2].find("ServerType = \"ADS\""), std::string::npos) << tail[2];
        // The copy for the predecessor's folder comes last, so that it carries the setup file as
        // the restoring, the language setting and the install scripts have left it.
        EXPECT_EQ(tail[3], Copy(desktop + "Setup.xml", kServers + "Watchdog\\Setup.xml"));
    }
}

TEST(AdsAgentPlans, TheAgentDetailFileIsThePredecessorsUntilTheAgentMoved)
{
    // The version comes from the middle of the 1.04 range, to show that versions are compared by
    // order and not matched against one fixed number.
    EXPECT_EQ(AdsAgentDetailFile(Ads(UpgradeFacts("1.04.003"))),
              kServers + "Watchdog\\WatchDogServer\\ComponentDetail.config");
    // An upgrade from exactly 1.05.000 already counts as nested, and so does every run that is not
    // an upgrade. Reading the wrong file would give an empty node type or server type, which makes
    // a standby node look like a main one and the database upgrade be skipped.
    for (const StepFacts& facts :
         {Ads(UpgradeFacts("1.05.000")), Ads(RepairFacts("2.4.1")), Ads(FirstInstallFacts("2.4.1"))})
        EXPECT_EQ(AdsAgentDetailFile(facts), kAgent + "TuvoAgent\\ComponentDetail.config");
}

// --- the database upgrade -------------------------------------------------------------------------------

// What the machine holds for the database upgrade.
enum UpgradeFound { kServersFolderFound = 1, kDbServiceFound = 2 };

// setupBackupPresent stays false here; tests that depend on the backup set it themselves. For the
// previous code, 0 means that no earlier result was found or that it reported success, and -1 that
// it could not be read.
AdsUpgradeFacts Upgrade(const std::string& serverType, int found, int previous)
{
    AdsUpgradeFacts upgrade;
    upgrade.serverType = serverType;
    upgrade.serversFolderPresent = (found & kServersFolderFound) != 0;
    upgrade.databaseServicePresent = (found & kDbServiceFound) != 0;
    upgrade.previousErrorCode = previous;
    upgrade.packageVersion = "2.4.1";
    return upgrade;
}

TEST(AdsUpgradePlans, TheToolRunsOnlyOnAnUpgradeOfTheAdsPackagesOwnInstallation)
{
    const StepFacts upgrade = Ads(UpgradeFacts("1.05.000"));
    const int both = kServersFolderFound | kDbServiceFound;
    enum Tool { kSkipped, kRuns };
    struct Case {
        const char* name;
        StepFacts facts;
        AdsUpgradeFacts found;
        Tool tool;
    };
    // Each skipped case differs from the first one in a single fact, so a failure names the
    // condition that was lost. The last two differ only in the previous code: 6 makes up for the
    // missing service, 2 does not.
    const Case cases[] = {
        {"upgrade with the database service", upgrade, Upgrade("ADS", both, 0), kRuns},
        {"repair", Ads(RepairFacts("2.4.1")), Upgrade("ADS", both, 0), kSkipped},
        {"first installation", Ads(FirstInstallFacts("2.4.1")), Upgrade("ADS", both, 0), kSkipped},
        {"agent of another server type", upgrade, Upgrade("SYS", both, 0), kSkipped},
        {"agent without a server type", upgrade, Upgrade("", both, 0), kSkipped},
        {"no servers folder", upgrade, Upgrade("ADS", kDbServiceFound, 0), kSkipped},
        {"no database service", upgrade, Upgrade("ADS", kServersFolderFound, 0), kSkipped},
        // The tool had taken the database over when it failed: it runs again without the service.
        {"no database service after error 6", upgrade, Upgrade("ADS", kServersFolderFound, 6), kRuns},
        {"no database service after error 2", upgrade, Upgrade("ADS", kServersFolderFound, 2), kSkipped},
    };
    for (const Case& c : cases)
        EXPECT_EQ(AdsUpgradeRuns(c.facts, c.found), c.tool == kRuns) << c.name;
}

TEST(AdsUpgradePlans, PreparationPutsThePreviousInputBackStopsTheServersAndRemovesTheOldResultLast)
{
    const std::string tool = kServers + "DBUpgradeTool\\";
    // What the preparation does: puts the previous attempt's input back, starts the database.
    enum Does { kNeither = 0, kRestoresInput = 1, kStartsDatabase = 2 };
    struct Case {
        const char* name;
        StepFacts facts;
        const char* node;
        int previous;
        const char* agentService;
        int does;
    };
    const Case cases[] = {
        {"first attempt", Ads(UpgradeFacts("1.05.000")), "", 0, "TuvoAgent", kStartsDatabase},
        {"after error 2", Ads(UpgradeFacts("1.05.000")), "", 2, "TuvoAgent", kRestoresInput | kStartsDatabase},
        {"after an unreadable result", Ads(UpgradeFacts("1.05.000")), "", -1, "TuvoAgent",
         kRestoresInput | kStartsDatabase},
        {"after error 6", Ads(UpgradeFacts("1.05.000")), "", 6, "TuvoAgent", kRestoresInput},
        {"from before the agent moved", Ads(UpgradeFacts("1.04.000")), "", 0, "wds", kStartsDatabase},
        {"standby node", Ads(UpgradeFacts("1.05.000")), kAdsStandbyNode, 0, "TuvoAgent", kStartsDatabase},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const bool restoresInput = (c.does & kRestoresInput) != 0;
        AdsUpgradeFacts found = Upgrade("ADS", kServersFolderFound | kDbServiceFound, c.previous);
        // The backup is there in every case, so only the previous code decides whether it is put
        // back. After code 0 it has to be ignored, although it exists.
        found.setupBackupPresent = true;
        const std::vector<std::string> stops = AdsUpgradeStopPlan(c.facts, found).Descriptions();
        EXPECT_EQ(Has(stops, Copy(tool + "UpgradeSetup_bak.xml", tool + "UpgradeSetup.xml")), restoresInput);
        EXPECT_EQ(stops.front() == Copy(tool + "UpgradeSetup_bak.xml", tool + "UpgradeSetup.xml"), restoresInput);
        EXPECT_TRUE(Mentions(stops, std::string("stop service \"") + c.agentService + "\""));
        EXPECT_TRUE(Mentions(stops, "stop service \"ADS\""));
        // The programs are expected under the nested layout in every case, also when the upgrade
        // starts from 1.04.000 and the service to stop is still "wds".
        for (const char* program : {"TuvoAgent\\TuvoAgent\\TuvoAgent.exe", "ADS\\ADS.exe", "ADS\\CrashServerDamon.exe"})
            EXPECT_TRUE(Mentions(stops, kServers + program)) << program;
        // After error 6 the database service is not started. DBUpgradeInstalled then goes straight
        // from the stop plan to the setup plan.
        EXPECT_EQ(AdsUpgradeStartsDatabase(found), (c.does & kStartsDatabase) != 0);
        const Plan plan = AdsUpgradeSetupPlan(c.facts, Node(c.node), found);
        const std::vector<std::string> lines = plan.Descriptions();
        // Every attempt fills (and so load-checks) the setup file, a retry after error 6 too.
        const auto setup = std::find_if(plan.Actions().begin(), plan.Actions().end(), IsAdsSetupFileAction);
        // This ends the test when there is no such action, because the iterator is dereferenced
        // below.
        ASSERT_NE(setup, plan.Actions().end());
        if (setup != plan.Actions().end()) {
            EXPECT_TRUE(setup->vital) << "the tool never runs on a setup file that was not filled";
            EXPECT_EQ(setup->editor.file, tool + "UpgradeSetup.xml");
            const std::string values = setup->description;
            // The first value is left open after "1.0 because the cases start from both 1.04.000
            // and 1.05.000. The database folder is written with a closing backslash and the ADS
            // folder without one; both forms are part of what is expected.
            for (const char* value : {"UpgradeFrom/Version = \"1.0", "UpgradeTo/Version = \"2.4.1\"", "DstVer = \"11.8\"",
                                      "DstDataPath = \"D:\\PgData\"", "ResDBMSPath = \"C:\\P\\VRX Servers\\PostgreSQL11.8\\\"",
                                      "VRXPath = \"C:\\P\\VRX Servers\\ADS\""})
                EXPECT_NE(values.find(value), std::string::npos) << value << " in " << values;
            EXPECT_EQ(values.find("HotStandy = \"1\"") != std::string::npos, std::string(c.node) == kAdsStandbyNode);
        }
        // Only this run's result can be read afterwards.
        EXPECT_EQ(lines.back(), "cmd /c del /q \"" + tool + "UpgradeResult.xml\"");
        // A result file that cannot be deleted has to stop the step. DBUpgradeInstalled reads this
        // file once the tool has ended, and an ErrorCode of 0 left by an earlier run would pass
        // for this run's success.
        EXPECT_TRUE(plan.Actions().back().vital);
    }
}

// The failed attempt's setup goes back over this attempt's, and its backup is deleted only once that copy
// succeeded: a copy back that fails stops the step with the backup kept for the next attempt.
TEST(AdsUpgradePlans, TheSetupBackupIsDeletedOnlyAfterItsCopyBack)
{
    const std::string tool = kServers + "DBUpgradeTool\\";
    const std::string setup = tool + "UpgradeSetup.xml";
    const std::string backup = tool + "UpgradeSetup_bak.xml";
    // Copies onto the setup file fail when told (a file held open by another program).
    class CopyFails : public FolderRunner {
    public:
        ActionReport Perform(const Action& action) override
        {
            // The failed copy is recorded here because the base class, which normally does so, is
            // not reached. The set stays as it was, like a target that could not be written.
            if (action.kind == ActionKind::kCopyFile && failCopy) {
                performed.push_back(action.description);
                return {true, false, "exit code 1"};
            }
            // The base runner reports a deletion without carrying it out, so the file is taken
            // from the set here. The call then goes on to the base class, which records it.
            if (action.kind == ActionKind::kDeleteFile)
                files.erase(action.target);
            return FolderRunner::Perform(action);
        }
        bool failCopy = false;
    };
    // What the tool's folder holds and does: the setup's backup, copies onto the setup that fail.
    enum Folder { kNoBackup = 0, kBackupPresent = 1, kCopyFails = 2 };
    enum Step { kFails, kOk };
    enum Backup { kBackupDeleted, kBackupKept };
    struct Case {
        const char* name;
        int previous;
        int folder;
        Step step;
        Backup backupAfter;
    };
    // In the case without a backup, kBackupDeleted only means that none is found afterwards. Error
    // 6 is listed with a failing copy because it skips the database's start but not the restoring
    // of the input.
    const Case cases[] = {
        {"copied back, then deleted", 2, kBackupPresent, kOk, kBackupDeleted},
        {"the copy back fails: kept", 2, kBackupPresent | kCopyFails, kFails, kBackupKept},
        {"after error 6, the copy back fails: kept", 6, kBackupPresent | kCopyFails, kFails, kBackupKept},
        {"no backup: nothing to put back", 2, kNoBackup, kOk, kBackupDeleted},
        {"first attempt: the backup is not this attempt's", 0, kBackupPresent, kOk, kBackupKept},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const bool backupPresent = (c.folder & kBackupPresent) != 0;
        AdsUpgradeFacts found = Upgrade("ADS", kServersFolderFound | kDbServiceFound, c.previous);
        found.setupBackupPresent = backupPresent;
        CopyFails runner;
        runner.failCopy = (c.folder & kCopyFails) != 0;
        // The setup file of this attempt is there in every case, as the archive would have brought
        // it, so a successful copy back replaces an existing file.
        runner.files = {setup};
        if (backupPresent)
            runner.files.insert(backup);
        const StepResult result =
            ExecutePlan("DBUpgradeInstalled", AdsUpgradeStopPlan(Ads(UpgradeFacts("1.05.000")), found), runner);
        EXPECT_EQ(result.Ok(), c.step == kOk);
        EXPECT_EQ(runner.files.count(backup) > 0, c.backupAfter == kBackupKept)
            << testing::PrintToString(runner.performed);
    }
}

TEST(AdsUpgradePlans, TheToolRunsThroughCmdWithItsOutputAppendedToTheInstallationLog)
{
    const Base::CCmdLine line = AdsUpgradeToolLine(Ads(UpgradeFacts("1.05.000")));
    ASSERT_TRUE(line.IsValid());
    // The text starts with /c because it holds only the arguments for the command interpreter. The
    // && keeps the tool from starting when its folder cannot be entered. 2>&1 has to follow the
    // redirection to the log, or error output would not go into the file. The log's folder must
    // exist beforehand, otherwise the redirection fails and the tool does not start; the setup
    // plan makes it.
    EXPECT_EQ(line.Str(), "/c cd /d \"" + kServers + "DBUpgradeTool\" && .\\DBUpgradeTool.exe >> "
                          "\"C:\\P\\installation log\\InSDBUpgradeToolInstall.log\" 2>&1");
}

TEST(AdsUpgradePlans, EveryErrorCodeButZeroIsAFailureWithItsText)
{
    // The keys must match the text table letter by letter, so their spelling is not to be tidied
    // up here alone. Code 7 is the last with a text of its own and 8 the first with the general
    // one.
    const std::pair<int, const char*> cases[] = {
        {0, ""},
        {1, "RrrorCodeONE"},
        {2, "RrrorCodeTWO"},
        {3, "RrrorCodeTHREE"},
        {4, "RrrorCodeFOUR"},
        {5, "XYoHZAcQFtGYSWOoNk"},
        {6, "RrrorCodeFIFVE"},
        {7, "RrrorCodeSeven"},
        {8, "szUpgradefailed"},
        {9, "szUpgradefailed"},
        {15, "szUpgradefailed"},
        {-1, "szUpgradefailed"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(AdsUpgradeErrorKey(c.first), c.second) << c.first;
}

TEST(AdsUpgradePlans, TheSummaryNamesTheFailedRolesAndUsers)
{
    const auto text = [](const std::string& key) { return L"<" + std::wstring(key.begin(), key.end()) + L">"; };
    // Without failed names the summary is empty, and DBUpgradeInstalled then shows no message at
    // all after a successful upgrade.
    EXPECT_EQ(AdsUpgradeSummary(L"", L"", text), L"");
    EXPECT_EQ(AdsUpgradeSummary(L"r1,r2", L"", text), L"<szUpgradeComplete>\n<szRoleFailure>r1,r2.");
    EXPECT_EQ(AdsUpgradeSummary(L"", L"u1", text), L"<szUpgradeComplete>\n<szUserFailure>u1.");
    EXPECT_EQ(AdsUpgradeSummary(L"r1", L"u1", text), L"<szUpgradeComplete>\n<szRoleFailure>r1.\n<szUserFailure>u1");
}

TEST(AdsUpgradePlans, CleanupTakesTheToolFolderOnlyWithoutAnUpgradeAndNeverTheData)
{
    const std::string tool = Rd(kServers + "DBUpgradeTool");
    // The last argument says whether the data template is there. On an upgrade without it nothing
    // remains to be done: the tool's folder is kept, so the plan is empty.
    EXPECT_EQ(AdsUpgradeCleanupPlan(Ads(UpgradeFacts("1.05.000")), Node(""), false).Descriptions(),
              std::vector<std::string>());
    EXPECT_EQ(AdsUpgradeCleanupPlan(Ads(UpgradeFacts("1.05.000")), Node(""), true).Descriptions(),
              std::vector<std::string>{Rd(kTemplate)});
    EXPECT_EQ(AdsUpgradeCleanupPlan(Ads(RepairFacts("2.4.1")), Node(""), true).Descriptions(),
              (std::vector<std::string>{tool, Rd(kTemplate)}));
    // The data path is the archive's data folder: it stays.
    const std::vector<std::string> inPlace =
        AdsUpgradeCleanupPlan(Ads(FirstInstallFacts("2.4.1")), Node("", kTemplate), true).Descriptions();
    // Only the template's removal is dropped when it is the data path; the tool's folder still
    // goes, as in every run that is not an upgrade.
    EXPECT_FALSE(Has(inPlace, Rd(kTemplate)));
    EXPECT_TRUE(Has(inPlace, tool));
}

} // namespace
