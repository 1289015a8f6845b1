// The component steps' shared rules and the central server's plans, state by state, without touching
// the computer: a plan's descriptions are compared, and a recording runner plays the computer where a
// case needs the executor's judgement.
#include <gtest/gtest.h>

#include <algorithm>
#include <set>
#include <string>
#include <vector>

#include "StepPlansSupport.h"
#include "components/centralserver/CentralServerPlans.h"
#include "components/ComponentTable.h"
#include "components/sys/SysPlans.h"
#include "config/Codes.h"
#include "plan/PlanExecutor.h"

using namespace SetUp;
using namespace stepplans;

namespace {

// It ends in a backslash, so file names are appended to it directly; where a line needs the folder
// itself, as the "cd /d" before install.bat does, the last character is cut off with substr.
const std::string kVrx = "C:\\P\\VRX Servers\\VRX\\";

// Answers "ran" for everything, and holds the conditions a test names.
class RecordingRunner : public IActionRunner {
public:
    // Every action gets the same successful report, so when ExecutePlan fails with this runner the
    // reason is a condition that Holds denies, not an action that could not run.
    ActionReport Perform(const Action& action) override
    {
        // The text is stored before the report goes back, so an action whose condition then fails
        // is recorded too. That makes performed.back() the action at which the executor stopped.
        performed.push_back(action.description);
        return {true, true, "exit code 0"};
    }
    // A condition is found by its exact description, quotes and full path included. What is not
    // listed does not hold, so a runner with an empty set denies every condition it is asked
    // about.
    bool Holds(const Postcondition& condition) override { return holding.count(condition.Describe()) > 0; }

    // Texts as Postcondition::Describe() gives them, such as service "VRX" registered. If that
    // wording changes, the texts typed into the tests must change with it, or the condition
    // silently counts as not holding.
    std::set<std::string> holding;
    // In the order of execution. It grows over several ExecutePlan calls, so a test that reuses a
    // runner clears it between them.
    std::vector<std::string> performed;
};

// --- shared rules -------------------------------------------------------------------------------------

TEST(StepRules, VersionGatesPassOnlyOnUpgradeAndRepairKeepsWithoutAGate)
{
    // What the gate does: passes an upgrade, keeps what it guards.
    enum Does { kNeither = 0, kPasses = 1, kKeeps = 2 };
    struct Case {
        const char* name;
        StepFacts facts;
        // A version and the way the installed version is compared with it; kEveryUpgrade and
        // kRepairOnly are ready-made gates.
        VersionGate gate;
        // A mask of Does bits: kPasses | kKeeps is 3, and 0 means that the gate does neither.
        int does;
    };
    // A first installation does neither, even with 1.05.000 against a gate of 1.01.000, while a
    // repair keeps although its 1.00.000 is below the gate. In the upgrade rows the two answers go
    // together: an installed version that satisfies the gate both passes and keeps, any other does
    // neither.
    const Case cases[] = {
        {"fresh_never", FirstInstallFacts("1.05.000"), {"1.01.000", kInstalledIsVersionOrNewer}, kNeither},
        {"repair_keeps_without_gate", RepairFacts("1.00.000"), {"1.01.000", kInstalledIsVersionOrNewer}, kKeeps},
        {"upgrade_below_gate", UpgradeFacts("1.00.000"), {"1.01.000", kInstalledIsVersionOrNewer}, kNeither},
        {"upgrade_at_gate", UpgradeFacts("1.01.000"), {"1.01.000", kInstalledIsVersionOrNewer}, kPasses | kKeeps},
        {"upgrade_above_gate", UpgradeFacts("1.02.000"), {"1.01.000", kInstalledIsVersionOrNewer}, kPasses | kKeeps},
        {"older_gate_below", UpgradeFacts("1.01.000"), {"1.02.000", kInstalledIsOlder}, kPasses | kKeeps},
        {"older_gate_at", UpgradeFacts("1.02.000"), {"1.02.000", kInstalledIsOlder}, kNeither},
        // A patch of the gate's version (result code 5) or of a newer one (6) is not older, although
        // both codes carry the "older" bit; a patch of an older version is.
        {"older_gate_patch_of_it_does_not_pass",
         UpgradeFacts("1.02.000.patch1"),
         {"1.02.000", kInstalledIsOlder},
         kNeither},
        {"older_gate_patch_of_newer_does_not_pass",
         UpgradeFacts("2.3.0.patch2"),
         {"1.02.000", kInstalledIsOlder},
         kNeither},
        {"older_gate_patch_of_older_passes",
         UpgradeFacts("1.01.000.patch2"),
         {"1.02.000", kInstalledIsOlder},
         kPasses | kKeeps},
        {"every_upgrade", UpgradeFacts("9.0.0"), kEveryUpgrade, kPasses | kKeeps},
        {"repair_only_on_upgrade", UpgradeFacts("1.0.0"), kRepairOnly, kNeither},
        {"repair_only_on_repair", RepairFacts("1.0.0"), kRepairOnly, kKeeps},
    };
    for (const Case& c : cases) {
        // The two bits are tested apart. For "repair_keeps_without_gate" does is 2: 2 & 1 is 0, so
        // UpgradePasses must be false, and 2 & 2 is not 0, so Keeps must be true.
        EXPECT_EQ(UpgradePasses(c.gate, c.facts), (c.does & kPasses) != 0) << c.name;
        EXPECT_EQ(Keeps(c.gate, c.facts), (c.does & kKeeps) != 0) << c.name;
    }
}

// The names keep their folder, because a backup lies beside its original. The suffix goes before
// the last dot of the file name, or at the end when the name has no extension.
TEST(StepRules, BackupNamesGoBeforeTheExtension)
{
    EXPECT_EQ(BackupName("maintain\\DefaultCert\\A-server"), "maintain\\DefaultCert\\A-server_bak");
    EXPECT_EQ(BackupName("maintain\\Storage.xml"), "maintain\\Storage_bak.xml");
    EXPECT_EQ(BackupName("conf.xml"), "conf_bak.xml");
    // The only dot belongs to the folder. A search for the last dot of the whole path would
    // wrongly give "a_bak.d\file".
    EXPECT_EQ(BackupName("a.d\\file"), "a.d\\file_bak");
    // A dot that starts the file name begins no extension, so the suffix goes to the end and not
    // in front of ".hidden".
    EXPECT_EQ(BackupName("dir\\.hidden"), "dir\\.hidden_bak");
}

TEST(StepRules, RelativeResourcesAreFoundBesideTheProgram)
{
    StepFacts facts = FirstInstallFacts("1.0.0");
    EXPECT_EQ(InProgramFolder(facts, "res\\enable_ntp.bat"), "D:\\setup\\res\\enable_ntp.bat");
    // A program that lies in the root of a drive has a folder that already ends in a backslash;
    // the join must not add a second one.
    facts.programFolder = "D:\\";
    EXPECT_EQ(InProgramFolder(facts, "res"), "D:\\res");
}

TEST(StepRules, EveryRowNamesItsFolderAndTheServiceItsScriptLeaves)
{
    for (const ComponentRow& row : ComponentRows()) {
        // Addresses are compared, not contents: Row must return the table's own element. This also
        // proves the ids unique, since for two rows with one id Row could return the address of
        // only one of them.
        EXPECT_EQ(&Row(row.id), &row);
        // Only a row whose archive goes outside the root has no folder below it (the next test).
        if (row.archive.base == DeployBase::kCalderinData)
            continue;
        EXPECT_FALSE(row.folder.empty()) << row.id;
        if (!row.script.empty()) {
            EXPECT_FALSE(row.services.empty()) << row.id << ": a script must name the service it leaves";
        }
    }
    // An id that is not in the table gives a row with the id -1, so a caller can recognise a
    // failed look-up by the id.
    EXPECT_EQ(Row(9999).id, -1);
}

// The Calderin data are unpacked outside the install root: their row names no folder below it, and so
// nothing that the loops over the rows would stop, end or keep there (a program or a kept file of a
// row without a folder would be looked for in the root itself).
TEST(StepRules, ARowOutsideTheRootCarriesOnlyItsArchive)
{
    // Checked first because the loop below skips rows with another base: if no row had this one,
    // the loop would pass without having checked anything.
    EXPECT_EQ(Row(kComponentCalderinData).archive.base, DeployBase::kCalderinData);
    for (const ComponentRow& row : ComponentRows()) {
        if (row.archive.base != DeployBase::kCalderinData)
            continue;
        EXPECT_FALSE(row.archive.file.empty()) << row.id;
        EXPECT_TRUE(row.folder.empty()) << row.id;
        EXPECT_TRUE(row.services.empty()) << row.id;
        EXPECT_FALSE(row.streamServices) << row.id;
        EXPECT_TRUE(row.processes.empty()) << row.id;
        EXPECT_TRUE(row.keptFiles.empty()) << row.id;
        EXPECT_TRUE(row.certificate.folder.empty()) << row.id;
        EXPECT_TRUE(row.script.empty()) << row.id;
    }
}

TEST(StepRules, OnlyAServiceWhoseProgramLiesBelowTheRootIsTheProducts)
{
    struct Case {
        const char* commandLine;
        bool ours;
    };
    // A match needs a path separator after the root: "C:\Px\VRX.exe" starts with "C:\P", but the
    // next character is "x". The root alone names no program below it and is refused, as is an
    // empty command line. Quotes, letter case and forward slashes make no difference.
    const Case cases[] = {
        {"\"C:\\P\\VRX Servers\\VRX\\VRX.exe\" -service", true},
        {"c:\\p\\VRX Servers\\VRX\\VRX.exe", true}, // unquoted, other case
        {"C:/P/VRX Servers/VRX/VRX.exe", true},
        {"\"C:\\Program Files\\Other\\VRX.exe\"", false},
        {"\"C:\\Px\\VRX.exe\"", false}, // a sibling whose name starts like the root
        {"C:\\P", false},
        {"", false},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(ServiceBelongsToRoot(c.commandLine, "C:\\P"), c.ours) << c.commandLine;
        // The same answers are expected for a root that ends in a backslash, so callers need not
        // bring the root into one form first.
        EXPECT_EQ(ServiceBelongsToRoot(c.commandLine, "C:\\P\\"), c.ours) << c.commandLine;
    }
}

// --- central server -----------------------------------------------------------------------------------

CentralServerFacts Present()
{
    // Returned by value, so a test can change its own copy, as the one about SYS's files does with
    // dataPath and sysInRun. Fields not set here keep their defaults. The data path reappears in
    // the plans as DatabaseData/Path = "E:\data".
    CentralServerFacts server;
    server.present = true;
    server.storagePresent = true;
    server.dataPath = "E:\\data";
    return server;
}

// The one place that decides whether a run repairs or upgrades.
TEST(StepRules, RunKindIsDecidedByModeCrossUpgradeAndRepairFlag)
{
    // What the run was told besides the mode: a cross upgrade, the repair operation's restore.
    enum Told { kNothingTold = 0, kCrossUpgrade = 1, kRestore = 2 };
    enum Kind { kFresh, kRepair, kUpgrade };
    // The mode alone decides only when nothing else was told. A cross upgrade turns even a first
    // installation's mode into an upgrade, and an upgrade wins over a restore: with kCrossUpgrade
    // | kRestore, which is 3, the result is still kUpgrade.
    const struct Case {
        const char* name;
        int mode;
        int told;
        Kind kind;
    } cases[] = {
        {"first installation", kInstallModeFirstInstall, kNothingTold, kFresh},
        {"older version installed", kInstallModeUpgrade, kNothingTold, kUpgrade},
        {"a listed other product", kInstallModeFirstInstall, kCrossUpgrade, kUpgrade},
        {"the repair operation", kInstallModeFirstInstall, kRestore, kRepair},
        {"a newer patch over the same version", kInstallModePatchUpgrade, kNothingTold, kRepair},
        {"an upgrade is never also a repair", kInstallModeUpgrade, kRestore, kUpgrade},
        {"a cross upgrade in a repair is an upgrade", kInstallModePatchUpgrade, kCrossUpgrade | kRestore, kUpgrade},
    };
    for (const Case& c : cases) {
        const RunKind kind = DecideRunKind(c.mode, (c.told & kCrossUpgrade) != 0, (c.told & kRestore) != 0);
        // Both flags are compared in every row, so a run that set the two together would fail
        // whatever kind was expected; for kFresh both must be false.
        EXPECT_EQ(kind.repair, c.kind == kRepair) << c.name;
        EXPECT_EQ(kind.upgrade, c.kind == kUpgrade) << c.name;
    }
}

TEST(CentralServerPlans, FirstInstallationCreatesTheCertificateAndRegistersTheService)
{
    const StepFacts facts = FirstInstallFacts("2.0.0");
    const std::vector<std::string> before = VRXInstallingPlan(facts, Present()).Descriptions();
    // The whole list is compared, so the order counts and an additional step fails the test just
    // as a missing one does. The service is removed before its programs are ended, and the time
    // service is stopped before its registry values are written.
    const std::vector<std::string> expectedBefore = {
        "remove service \"VRX\"",
        "end process \"C:\\P\\VRX Servers\\VRX\\VRX.exe\"",
        "end process \"C:\\P\\VRX Servers\\VRX\\CrashServerDamon.exe\"",
        "stop service \"w32time\"",
        "set registry value HKLM\\SYSTEM\\CurrentControlSet\\services\\W32Time\\Config\\AnnounceFlags to 5 (DWORD)",
        "set registry value HKLM\\SYSTEM\\CurrentControlSet\\services\\W32Time\\TimeProviders\\NtpServer\\Enabled "
        "to 1 (DWORD)",
    };
    EXPECT_EQ(before, expectedBefore);

    const std::vector<std::string> after = VRXInstalledPlan(facts, Present()).Descriptions();
    // The order carries dependencies: the certificate is made in the temporary folder before it is
    // copied into DefaultCert, and it is in place before install.bat runs. The edits of SYS's two
    // XML files and the time script follow the registration.
    const std::vector<std::string> expectedAfter = {
        "make the server and internal certificates of \"VRX\" in \"C:\\T\\OpensslCreateCert-VRX\"",
        "cmd /c copy /y \"C:\\T\\OpensslCreateCert-VRX\\A-server\" \"" + kVrx + "maintain\\DefaultCert\\A-server\"",
        "cmd /c cd /d \"" + kVrx.substr(0, kVrx.size() - 1) + "\" && .\\install.bat \"\"",
        "SetPostgreSQLPath \"C:\\P\\VRX Servers\\SYS\\META_INFO\\SYS\\runtime_script\\maintain\\Config.xml\": "
        "PostgreSQLPath/Value = \"C:\\P\\VRX Servers\\PostgreSQL11.8\\\"",
        "UpgradeStorage \"C:\\P\\VRX Servers\\SYS\\META_INFO\\SYS\\runtime_script\\maintain\\Storage.xml\": "
        "DatabaseData/Path = \"E:\\data\"",
        "cmd /c cd /d \"D:\\setup\\res\" && .\\enable_ntp.bat",
    };
    EXPECT_EQ(after, expectedAfter);
}

// Marks of the gated branches in the two plans of one state.
struct Marks {
    // The values are filled in by position, both in MarksOf and in the rows of the test's table.
    // As all of them are bool, a member inserted or moved here shifts the meaning of the later
    // values without a compile error; change the three places together.
    bool certBackup, storageBackup, sdkDeleted, d3dDeleted, certRestored, certCreated, storageRestored, storageWritten,
        manualStart, clusterSettings, mirrorSetting;
};

// Builds the plans before and after the unpacking for one state and reduces them to yes or no for
// each gated branch. Nothing is executed; only the descriptions are searched.
Marks MarksOf(const StepFacts& facts)
{
    const std::vector<std::string> before = VRXInstallingPlan(facts, Present()).Descriptions();
    const std::vector<std::string> after = VRXInstalledPlan(facts, Present()).Descriptions();
    // Kept without quotes because the lines below put "_bak" inside the closing quote. sysConfig
    // carries its quotes, as it is used only as a whole.
    const std::string cert = kVrx + "maintain\\DefaultCert\\A-server";
    const std::string storage = kVrx + "maintain\\Storage.xml";
    const std::string sysConfig = "\"C:\\P\\VRX Servers\\SYS\\META_INFO\\SYS\\runtime_script\\maintain\\Config.xml\"";
    auto any = [](const std::vector<std::string>& lines, const std::string& part) {
        return std::any_of(lines.begin(), lines.end(),
                           [&](const std::string& line) { return line.find(part) != std::string::npos; });
    };
    // Whole lines are compared with Has where the exact command matters; "any" looks for a part
    // where the rest of the line is of no interest. A mark joined with && is 1 only if both lines
    // are in the plan, so a restored certificate means that it was copied back and its backup
    // deleted.
    return {Has(before, "cmd /c copy /y \"" + cert + "\" \"" + cert + "_bak\""),
            Has(before, "cmd /c copy /y \"" + storage + "\" \"" + kVrx + "maintain\\Storage_bak.xml\""),
            Has(before, "cmd /c del /q \"" + kVrx + "WyfeNetSDKCom\\libeay32.dll\"") &&
                Has(before, "cmd /c del /q \"" + kVrx + "WyfeNetSDKCom\\ssleay32.dll\""),
            Has(before, "cmd /c del /q \"" + kVrx + "D3DCompiler_43.dll\"") &&
                Has(before, "cmd /c del /q \"" + kVrx + "d3dx9_43.dll\""),
            Has(after, "cmd /c copy /y \"" + cert + "_bak\" \"" + cert + "\"") &&
                Has(after, "cmd /c del /q \"" + cert + "_bak\""),
            any(after, "certificates of \"VRX\""),
            Has(after, "cmd /c copy /y \"" + kVrx + "maintain\\Storage_bak.xml\" \"" + storage + "\""),
            any(after, "DatabaseData/Path = "),
            Has(after, "set start type of service \"VRX\" to on demand"),
            Has(after, "SetSetupXmlValues " + sysConfig +
                           ": Setup/IsSysPath = \"0\", Setup/StorePath = \"\", Setup/InstallType = \"1\""),
            Has(after, "SetXmlNodeText " + sysConfig + ": InstallType = \"2\"")};
}

// The rows stand on both sides of each version limit. On upgrades the certificate is kept from
// 1.01.000 on and created anew below it, the SDK libraries are deleted below 1.02.000, and the
// storage file is backed up at 1.03.000 but not at 1.02.000. Only the repair copies that storage
// backup back; the other rows write the data path instead.
TEST(CentralServerPlans, GatedBranchesByState)
{
    struct Case {
        const char* name;
        StepFacts facts;
        Marks marks;
    };
    // cert/storage backup, sdk/d3d deleted, cert restored/created, storage restored/written, manual start,
    // cluster settings, mirror setting
    const Case cases[] = {
        {"fresh", FirstInstallFacts("2.0.0"), {0, 0, 0, 0, 0, 1, 0, 1, 0, 0, 0}},
        {"repair", RepairFacts("2.0.0"), {1, 1, 0, 0, 1, 0, 1, 0, 0, 0, 0}},
        {"upgrade_1.00", UpgradeFacts("1.00.000"), {0, 0, 1, 1, 0, 1, 0, 1, 0, 0, 0}},
        {"upgrade_1.01", UpgradeFacts("1.01.000"), {1, 0, 1, 1, 1, 0, 0, 1, 0, 0, 0}},
        {"upgrade_1.02", UpgradeFacts("1.02.000"), {1, 0, 0, 1, 1, 0, 0, 1, 0, 0, 0}},
        // A patch of 1.02.000 is not older than 1.02.000: it keeps its libraries as 1.02.000 does.
        {"upgrade_1.02_patched", UpgradeFacts("1.02.000.patch1"), {1, 0, 0, 1, 1, 0, 0, 1, 0, 0, 0}},
        {"upgrade_1.03", UpgradeFacts("1.03.000"), {1, 1, 0, 1, 1, 0, 0, 1, 0, 0, 0}},
        {"mirror", FirstInstallFacts("2.0.0", kInstallTypeMirrorHotSpare), {0, 0, 0, 0, 0, 1, 0, 1, 1, 0, 1}},
        {"shared_hot_spare",
         FirstInstallFacts("2.0.0", kInstallTypeSharedStorageHotSpare),
         {0, 0, 0, 0, 0, 1, 0, 1, 0, 1, 0}},
    };
    for (const Case& c : cases) {
        const Marks m = MarksOf(c.facts);
        const Marks& e = c.marks;
        EXPECT_EQ(m.certBackup, e.certBackup) << c.name;
        EXPECT_EQ(m.storageBackup, e.storageBackup) << c.name;
        EXPECT_EQ(m.sdkDeleted, e.sdkDeleted) << c.name;
        EXPECT_EQ(m.d3dDeleted, e.d3dDeleted) << c.name;
        EXPECT_EQ(m.certRestored, e.certRestored) << c.name;
        EXPECT_EQ(m.certCreated, e.certCreated) << c.name;
        EXPECT_EQ(m.storageRestored, e.storageRestored) << c.name;
        EXPECT_EQ(m.storageWritten, e.storageWritten) << c.name;
        EXPECT_EQ(m.manualStart, e.manualStart) << c.name;
        EXPECT_EQ(m.clusterSettings, e.clusterSettings) << c.name;
        EXPECT_EQ(m.mirrorSetting, e.mirrorSetting) << c.name;
        // Both branches write the same A-server file, so in a plan with both the later one would
        // replace the certificate of the earlier.
        EXPECT_FALSE(m.certRestored && m.certCreated) << c.name;
    }
}

TEST(CentralServerPlans, WithoutTheLegacyFolderOnlyTheTimeServiceAndSysSettingsAreTouched)
{
    // Only the time service is described; the server's presence and its storage file stay at their
    // defaults, in contrast to Present().
    CentralServerFacts absent;
    absent.timeServiceRunning = true;
    // One state of each kind. The upgrade is also a mirror hot spare, so that the additional steps
    // of that install type are covered as well.
    for (const StepFacts& facts :
         {FirstInstallFacts("2.0.0"), RepairFacts("2.0.0"), UpgradeFacts("1.00.000", kInstallTypeMirrorHotSpare)}) {
        for (const Plan& plan : {VRXInstallingPlan(facts, absent), VRXInstalledPlan(facts, absent)})
            for (const std::string& line : plan.Descriptions()) {
                // Its programs are ended by their paths in the folder; nothing in it is touched.
                const bool endsAProgram = line.rfind("end process \"" + std::string(kVrx), 0) == 0;
                // The rfind above may match only at position 0, which makes it a test of the
                // line's beginning. An "end process" line for VRX.exe in this folder is therefore
                // allowed, while a copy or delete that names the folder anywhere in its line
                // fails.
                EXPECT_TRUE(endsAProgram || line.find(kVrx) == std::string::npos) << line;
                EXPECT_EQ(line.find("install.bat"), std::string::npos) << line;
                EXPECT_EQ(line.find("enable_ntp.bat"), std::string::npos) << line;
            }
    }
}

TEST(CentralServerPlans, AnInstallScriptThatRegistersNoServiceFailsTheStep)
{
    // A repair restores the certificate from its backup and creates none, so few conditions have
    // to be met before install.bat is reached.
    const StepFacts facts = RepairFacts("2.0.0");
    RecordingRunner runner;
    // The restore ends by deleting the backup. Without this condition the plan would already stop
    // there, and the test would say nothing about install.bat.
    runner.holding = {"\"" + kVrx + "maintain\\DefaultCert\\A-server_bak\" absent"};
    StepResult result = ExecutePlan("VRXInstalled", VRXInstalledPlan(facts, Present()), runner);
    EXPECT_EQ(result.status, StepResult::kFailed);
    // It must be an ASSERT: back() on an empty vector is undefined, and an EXPECT would go on to
    // call it.
    ASSERT_FALSE(runner.performed.empty());
    EXPECT_NE(runner.performed.back().find("install.bat"), std::string::npos);

    // The condition of the certificate stays in the set and that of the service joins it. The same
    // plan now succeeds, which shows that the missing registration was the sole cause of the
    // failure and that no other condition needed by the step was left out.
    runner.holding.insert("service \"VRX\" registered");
    runner.performed.clear();
    result = ExecutePlan("VRXInstalled", VRXInstalledPlan(facts, Present()), runner);
    EXPECT_EQ(result.status, StepResult::kOk);
}

TEST(CentralServerPlans, ABackupThatIsNotThereStopsTheStepBeforeAnythingIsOverwritten)
{
    RecordingRunner runner; // no "_bak" copy appears
    // The runner reports the copy commands as run, so a command's own success is not enough: the
    // step has to fail because the condition checked afterwards does not hold.
    const StepResult result = ExecutePlan("VRXInstalling", VRXInstallingPlan(RepairFacts("2.0.0"), Present()), runner);
    EXPECT_EQ(result.status, StepResult::kFailed);
}

} // namespace

// --- SYS ----------------------------------------------------------------------------------------------

namespace {

// Filled by position like Marks, here with twelve values, in SysMarksOf and in the rows of
// BranchesByState. Keep the order the same in all of them.
struct SysMarks {
    bool aServerBackup, internalBackup, storageBackup, restored, created, installer, repairScript, updateScript,
        storageWritten, manualStart, cluster, mirror;
};

// Does for SYS what MarksOf does for the central server, and also checks what must be true in
// every state, so each row of the table repeats those checks. fullGuid goes into the facts because
// the internal certificate's backup depends on it as well as on the version.
SysMarks SysMarksOf(const StepFacts& facts, bool fullGuid = true)
{
    SysFacts sys;
    sys.fullGuidPackage = fullGuid;
    sys.maintainStoragePresent = true;
    sys.dataPath = "E:\\data";
    sys.clusterSharePath = "\\\\share\\sys";
    // Empty hooks are enough because the plan's actions are never run here, only described.
    const std::vector<std::string> before = SYSInstallingPlan(facts, sys, {}).Descriptions();
    const std::vector<std::string> after = SYSInstalledPlan(facts, sys).Descriptions();
    const std::string scripts = "C:\\P\\VRX Servers\\SYS\\META_INFO\\SYS\\runtime_script\\";
    const std::string certs = scripts + "maintain\\DefaultCert\\";
    auto any = [](const std::vector<std::string>& lines, const std::string& part) {
        return std::any_of(lines.begin(), lines.end(),
                           [&](const std::string& line) { return line.find(part) != std::string::npos; });
    };
    // Every run stops SYS with its scripts and leaves no process of it, and runs preinstall.bat.
    EXPECT_EQ(before.front(), "cmd /c cd /d \"" + scripts.substr(0, scripts.size() - 1) + "\" && .\\stop.bat");
    EXPECT_TRUE(Has(before, "end process \"SYS.exe\" below \"C:\\P\\VRX Servers\\SYS\""));
    EXPECT_TRUE(any(after, ".\\preinstall.bat"));
    // "restored" needs all three files copied back, both certificates and the storage file, so it
    // stays 0 when fewer return. "installer" likewise needs three scripts with their arguments;
    // installer.bat gets the PostgreSQL folder without a trailing backslash, create_view.bat with
    // one.
    return {
        Has(before, "cmd /c copy /y \"" + certs + "A-server\" \"" + certs + "A-server_bak\""),
        Has(before, "cmd /c copy /y \"" + certs + "Distributed-Server\" \"" + certs + "Distributed-Server_bak\""),
        Has(before,
            "cmd /c copy /y \"" + scripts + "maintain\\Storage.xml\" \"" + scripts + "maintain\\Storage_bak.xml\""),
        Has(after, "cmd /c copy /y \"" + certs + "A-server_bak\" \"" + certs + "A-server\"") &&
            Has(after, "cmd /c copy /y \"" + certs + "Distributed-Server_bak\" \"" + certs + "Distributed-Server\"") &&
            Has(after,
                "cmd /c copy /y \"" + scripts + "maintain\\Storage_bak.xml\" \"" + scripts + "maintain\\Storage.xml\""),
        any(after, "certificates of \"SYS\"") && any(after, "OpensslCreateCert-SYS\\Distributed-Server\""),
        any(after, ".\\installer.bat \"C:\\P\\VRX Servers\\PostgreSQL11.8\" ") &&
            any(after, "create_view.bat \"C:\\P\\VRX Servers\\PostgreSQL11.8\\\" \"E:\\data\"") &&
            any(after, "instance_md5.bat"),
        any(after, ".\\repair.bat \"\""),
        any(after, ".\\update.bat \"\""),
        Has(after, "UpgradeStorage \"" + scripts + "maintain\\Storage.xml\": DatabaseData/Path = \"E:\\data\""),
        Has(after, "set start type of service \"SYS\" to on demand"),
        Has(after, "SetClusterConfig \"" + scripts +
                       "ClusterConfig.xml\": Setup/ClusterEnable = \"1\", Setup/ClusterSharePath = \"\\\\share\\sys\""),
        Has(after, "SetXmlNodeText \"" + scripts + "maintain\\Config.xml\": InstallType = \"2\"")};
}

} // namespace

// On upgrades the internal certificate is backed up only above 1.04.000: 1.03.000, 1.04.000 and
// its patch show 0, 1.05.000 shows 1. With the other package even 1.03.000 shows 1. The run's
// script follows the kind of run: installer.bat on a first installation, repair.bat on a repair,
// update.bat on an upgrade. In the repair row the data path is not written, because the storage
// file comes back from its backup.
TEST(SysPlans, BranchesByState)
{
    struct Case {
        const char* name;
        StepFacts facts;
        bool fullGuid;
        SysMarks marks;
    };
    // A-server/internal/storage backup, restored, created, installer, repair, update, storage written,
    // manual start, cluster, mirror
    const Case cases[] = {
        {"fresh", FirstInstallFacts("2.4.1"), true, {0, 0, 0, 0, 1, 1, 0, 0, 1, 0, 0, 0}},
        {"repair", RepairFacts("2.4.1"), true, {1, 1, 1, 1, 0, 0, 1, 0, 0, 0, 0, 0}},
        {"upgrade_1.03", UpgradeFacts("1.03.000"), true, {0, 0, 0, 0, 1, 0, 0, 1, 1, 0, 0, 0}},
        {"upgrade_at_1.04", UpgradeFacts("1.04.000"), true, {0, 0, 0, 0, 1, 0, 0, 1, 1, 0, 0, 0}},
        // A patch of 1.04.000 is not "newer" for this gate.
        {"upgrade_1.04_patched", UpgradeFacts("1.04.000.patch1"), true, {0, 0, 0, 0, 1, 0, 0, 1, 1, 0, 0, 0}},
        {"upgrade_1.05", UpgradeFacts("1.05.000"), true, {0, 1, 0, 0, 1, 0, 0, 1, 1, 0, 0, 0}},
        {"upgrade_1.03_other_package", UpgradeFacts("1.03.000"), false, {0, 1, 0, 0, 1, 0, 0, 1, 1, 0, 0, 0}},
        {"mirror", FirstInstallFacts("2.4.1", kInstallTypeMirrorHotSpare), true, {0, 0, 0, 0, 1, 1, 0, 0, 1, 1, 0, 1}},
        {"shared_hot_spare",
         FirstInstallFacts("2.4.1", kInstallTypeSharedStorageHotSpare),
         true,
         {0, 0, 0, 0, 1, 1, 0, 0, 1, 0, 1, 0}},
    };
    for (const Case& c : cases) {
        const SysMarks m = SysMarksOf(c.facts, c.fullGuid);
        const SysMarks& e = c.marks;
        EXPECT_EQ(m.aServerBackup, e.aServerBackup) << c.name;
        EXPECT_EQ(m.internalBackup, e.internalBackup) << c.name;
        EXPECT_EQ(m.storageBackup, e.storageBackup) << c.name;
        EXPECT_EQ(m.restored, e.restored) << c.name;
        EXPECT_EQ(m.created, e.created) << c.name;
        EXPECT_EQ(m.installer, e.installer) << c.name;
        EXPECT_EQ(m.repairScript, e.repairScript) << c.name;
        EXPECT_EQ(m.updateScript, e.updateScript) << c.name;
        EXPECT_EQ(m.storageWritten, e.storageWritten) << c.name;
        EXPECT_EQ(m.manualStart, e.manualStart) << c.name;
        EXPECT_EQ(m.cluster, e.cluster) << c.name;
        EXPECT_EQ(m.mirror, e.mirror) << c.name;
    }
}

// A shared-storage hot spare that is repaired or upgraded keeps the share its installed platform used,
// read before the unpacking replaces the cluster file.
// An upgrade that keeps the internal certificate deletes an earlier run's copy of it only while the
// certificate is there: without it, that copy is all that is left of it.
TEST(SysPlans, AnUpgradeDeletesAnEarlierCertificateCopyOnlyWhileTheCertificateIsThere)
{
    const std::string certs = "C:\\P\\VRX Servers\\SYS\\META_INFO\\SYS\\runtime_script\\maintain\\DefaultCert\\";
    const std::string certificate = certs + "Distributed-Server";
    const std::string backup = certs + "Distributed-Server_bak";
    enum Certificate { kCertificateMissing, kCertificateThere };
    enum EarlierCopy { kCopyKept, kCopyDeleted };
    struct Case {
        const char* name;
        Certificate certificate;
        EarlierCopy earlierCopy;
    };
    const Case cases[] = {
        {"the certificate is there", kCertificateThere, kCopyDeleted},
        {"the certificate is missing", kCertificateMissing, kCopyKept},
    };
    // Every condition holds but the certificate's presence when it is missing.
    struct Runner : RecordingRunner {
        // The reverse of the base class: there only listed conditions hold, here all but the one
        // named. The recording of the actions is inherited unchanged.
        bool Holds(const Postcondition& condition) override { return condition.Describe() != missing; }
        std::string missing;
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Runner runner;
        // The text is taken from the condition itself, not typed in, so it stays equal to the one
        // the plan asks about even if the wording changes.
        if (c.certificate == kCertificateMissing)
            runner.missing = FilePresent(certificate).Describe();
        // The plan is built from the same facts in both cases, so its descriptions could not show
        // a difference. The choice is made during execution, from the runner's answer about the
        // certificate.
        const StepResult result =
            ExecutePlan("SYSInstalling", SYSInstallingPlan(UpgradeFacts("2.4.1"), SysFacts(), {}), runner);
        // A missing certificate is no error for this step: the deletion is left out and the rest
        // goes on.
        EXPECT_TRUE(result.Ok());
        // The expected line comes from a plan with just this deletion, so it has the builder's own
        // wording. It is looked for among the performed actions, since an action can be in the
        // plan and still be skipped.
        EXPECT_EQ(Has(runner.performed, Plan().Delete(backup).Descriptions()[0]), c.earlierCopy == kCopyDeleted);
    }
}

TEST(SysPlans, SharedHotSpareReadsTheInstalledShareBeforeTheUnpacking)
{
    const std::string read = "read the cluster share path of C:\\P\\VRX Servers\\SYS\\META_INFO\\SYS\\runtime_script"
                             "\\ClusterConfig.xml";
    struct Case {
        const char* name;
        StepFacts facts;
        bool reads;
    };
    // Both parts of the rule are varied: the install type must be the shared-storage hot spare,
    // and something must already be installed. A first installation has no earlier share to read,
    // even with that type.
    const Case cases[] = {
        {"shared_repair", RepairFacts("2.4.1", kInstallTypeSharedStorageHotSpare), true},
        {"shared_upgrade", UpgradeFacts("1.03.000", kInstallTypeSharedStorageHotSpare), true},
        {"shared_fresh", FirstInstallFacts("2.4.1", kInstallTypeSharedStorageHotSpare), false},
        {"normal_repair", RepairFacts("2.4.1"), false},
        {"mirror_upgrade", UpgradeFacts("1.03.000", kInstallTypeMirrorHotSpare), false},
    };
    for (const Case& c : cases) {
        // Declared inside the loop so that each case starts empty; a value left from the case
        // before would look like a call of the hook.
        std::string asked;
        SysHooks hooks;
        // Stands in for reading the file: it notes which path it was asked for and reports
        // success. It holds a reference to "asked", so the plan must be run while that variable
        // still exists.
        hooks.readClusterSharePath = [&asked](const std::string& file) {
            asked = file;
            return true;
        };
        const Plan plan = SYSInstallingPlan(c.facts, SysFacts(), hooks);
        EXPECT_EQ(Has(plan.Descriptions(), read), c.reads) << c.name;
        // Only the reading action is run, picked by its description, so nothing else in the plan
        // is carried out.
        for (const Action& action : plan.Actions())
            if (action.description == read)
                action.run();
        // The expected path is cut from the description, from "C:" to the end. This ties the text
        // to the deed: the file the action names must be the one handed to the hook.
        EXPECT_EQ(asked, c.reads ? read.substr(read.find("C:")) : "") << c.name;
    }
}

TEST(SysPlans, TheRunsScriptIsJudgedByTheServiceItLeaves)
{
    // The three kinds of run lead to the three different scripts, so the rule is checked for each
    // of them.
    for (const StepFacts& facts : {FirstInstallFacts("2.4.1"), RepairFacts("2.4.1"), UpgradeFacts("1.00.000")}) {
        RecordingRunner runner;
        // These conditions let a run that creates certificates get past making them and clearing
        // the temporary folder. Nothing about the service is listed, so the plan can get as far as
        // the run's script but not beyond it.
        runner.holding = {"\"C:\\T\\OpensslCreateCert-SYS\\A-server\" present",
                          "\"C:\\T\\OpensslCreateCert-SYS\" absent"};
        const StepResult result = ExecutePlan("SYSInstalled", SYSInstalledPlan(facts, SysFacts()), runner);
        EXPECT_EQ(result.status, StepResult::kFailed);
        // The last action tried must be the script itself. A failure at an earlier action would
        // give the same kFailed status for another reason.
        EXPECT_TRUE(runner.performed.back().find("installer.bat") != std::string::npos ||
                    runner.performed.back().find("repair.bat") != std::string::npos ||
                    runner.performed.back().find("update.bat") != std::string::npos)
            << runner.performed.back();
    }
}

// The platform's scripts log when they start and how long they ran, as part of the plan: "script
// start" before the run's script, a run time for each script but installer.bat and preinstall.bat.
TEST(SysPlans, ScriptsLogTheirStartAndTheirRunTimes)
{
    struct Case {
        const char* name;
        StepFacts facts;
        const char* script;
        // Whether the run's own script has a run time in its description; installer.bat has none.
        bool timed;
    };
    const Case cases[] = {
        {"repair", RepairFacts("2.4.1"), "repair.bat", true},
        {"upgrade", UpgradeFacts("1.03.000"), "update.bat", true},
        {"fresh", FirstInstallFacts("2.4.1"), "installer.bat", false},
    };
    for (const Case& c : cases) {
        const std::vector<std::string> after = SYSInstalledPlan(c.facts, SysFacts()).Descriptions();
        const std::string script = c.script;
        const std::string start = "log \"" + script + " script start\"";
        // Stops the test here, as the position found below would otherwise be the end of the list
        // and say nothing about the order.
        ASSERT_TRUE(Has(after, start)) << c.name;
        const size_t at = std::find(after.begin(), after.end(), start) - after.begin();
        // Guards the reads of after[at + 1]: a start line at the very end of the plan would have
        // no script after it.
        ASSERT_LT(at + 1, after.size()) << c.name;
        EXPECT_NE(after[at + 1].find(".\\" + script), std::string::npos) << c.name << ": the start line comes first";
        // The %d is matched literally, because the description holds the format and not a measured
        // time. For a repair the part looked for is: , timed: "repair.bat run time: %d".
        EXPECT_EQ(after[at + 1].find(", timed: \"" + script + " run time: %d\"") != std::string::npos, c.timed)
            << c.name;
        // These two scripts belong to a first installation only, so their run times must be absent
        // from a repair or an upgrade.
        EXPECT_EQ(Mentions(after, ", timed: \"create_view.bat run time: %d\""), c.facts.Fresh()) << c.name;
        EXPECT_EQ(Mentions(after, ", timed: \"instance_md5.bat run time: %d\""), c.facts.Fresh()) << c.name;
        EXPECT_FALSE(Mentions(after, "preinstall.bat run time")) << c.name;
    }
}

// The central server's edits of SYS's files are made once SYS's files are this run's: by SYS's unit
// after its unpacking when the run installs both (the unpacking on another thread would otherwise
// make or replace the files after the edits), by the central server's step when SYS is not installed.
TEST(CentralServerPlans, SysFilesAreEditedAfterSysIsUnpacked)
{
    const std::string maintain = "C:\\P\\VRX Servers\\SYS\\META_INFO\\SYS\\runtime_script\\maintain\\";
    const std::string setupValues = "SetSetupXmlValues \"" + maintain +
                                    "Config.xml\": Setup/IsSysPath = \"0\", Setup/StorePath = \"\", "
                                    "Setup/InstallType = \"1\"";
    const std::string centralStorage = "UpgradeStorage \"" + maintain + "Storage.xml\": DatabaseData/Path = \"F:\\vrx\"";
    enum Run { kCentralServerAlone, kBothInRun };
    // Outside a repair, with the central server's storage file.
    enum Storage { kStorageLeft, kStorageWritten };
    struct Case {
        const char* name;
        StepFacts facts;
        Run run;
        Storage storage;
    };
    // All rows use the shared-storage hot spare because that type brings both the setup values and
    // SetClusterConfig, whose order is checked below. The repair row expects no data path from
    // either plan.
    const Case cases[] = {
        {"shared_first_installation", FirstInstallFacts("2.4.1", kInstallTypeSharedStorageHotSpare), kBothInRun,
         kStorageWritten},
        {"shared_repair", RepairFacts("2.4.1", kInstallTypeSharedStorageHotSpare), kBothInRun, kStorageLeft},
        {"shared_upgrade", UpgradeFacts("1.03.000", kInstallTypeSharedStorageHotSpare), kBothInRun, kStorageWritten},
        {"shared_central_server_alone", FirstInstallFacts("2.4.1", kInstallTypeSharedStorageHotSpare),
         kCentralServerAlone, kStorageWritten},
    };
    for (const Case& c : cases) {
        const bool bothInRun = c.run == kBothInRun;
        const bool storageWritten = c.storage == kStorageWritten;
        // The two sets of facts describe one run from two sides and must agree. By the checks
        // below, sysInRun takes the edits out of the central server's plan and centralServerInRun
        // puts them into SYS's; set differently, the edits would be in both plans or in neither.
        CentralServerFacts server = Present();
        server.dataPath = "F:\\vrx";
        server.sysInRun = bothInRun;
        SysFacts sys;
        sys.centralServerInRun = bothInRun;
        sys.centralStoragePresent = true;
        sys.centralDataPath = "F:\\vrx";
        const std::vector<std::string> central = VRXInstalledPlan(c.facts, server).Descriptions();
        const std::vector<std::string> sysAfter = SYSInstalledPlan(c.facts, sys).Descriptions();

        // Wider than the two checks after it: with both in the run, the central server's plan may
        // not contain any line that names SYS's maintain folder, whatever the edit.
        EXPECT_EQ(Mentions(central, maintain), !bothInRun) << c.name;
        EXPECT_EQ(Has(central, setupValues), !bothInRun) << c.name;
        EXPECT_EQ(Has(central, centralStorage), !bothInRun && storageWritten) << c.name;
        EXPECT_EQ(Has(sysAfter, setupValues), bothInRun) << c.name;
        EXPECT_EQ(Has(sysAfter, centralStorage), bothInRun && storageWritten) << c.name;
        if (bothInRun) {
            // After SYS's own script and settings, so nothing of SYS's overwrites the central server's values.
            const auto at = [&](const std::string& part) {
                // Gives the index of the first line with the text, or the size of the list if
                // there is none. A missing preinstall.bat or SetClusterConfig therefore fails the
                // comparison, since the size is not less than any index; that the setup values are
                // there was checked above.
                return std::find_if(sysAfter.begin(), sysAfter.end(),
                                    [&](const std::string& line) { return line.find(part) != std::string::npos; }) -
                       sysAfter.begin();
            };
            EXPECT_LT(at(".\\preinstall.bat"), at(setupValues)) << c.name;
            EXPECT_LT(at("SetClusterConfig"), at(setupValues)) << c.name;
        }
    }
}
