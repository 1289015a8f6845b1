// The KPS and ADS server steps' plans, state by state, without touching the computer; a runner that
// keeps a small set of files plays the folder where a case needs the executor's judgement.
#include <gtest/gtest.h>

#include <algorithm>
#include <set>
#include <string>
#include <vector>

#include "components/tests/StepPlansSupport.h"
#include "components/kpsads/KpsAdsPlans.h"
#include "config/Codes.h"
#include "plan/PlanExecutor.h"

using namespace SetUp;
using namespace stepplans;

namespace {

// The plans are checked in two ways. Some cases compare the description texts of a plan's actions,
// either as a whole ordered list or by searching for single lines. Others pass the plan to
// ExecutePlan with a FolderRunner, whose sets of file and service names stand for the computer,
// and then look at the result, the sets and the last action performed. The paths here assume the
// install root C:\P and the temporary folder C:\T that the support facts produce.
const std::string kKps = "C:\\P\\VRX Servers\\KPS\\";
const std::string kAds = "C:\\P\\VRX Servers\\ADS\\";
// Built from kAds, so it has to stay below it: objects in one source file are initialised in the
// order they are written.
const std::string kAdsCerts = kAds + "maintain\\DefaultCert\\";

// Must match the plan's description character for character, quotes and spaces included, because
// the tests compare whole strings.
std::string CopyLine(const std::string& from, const std::string& to)
{
    return "cmd /c copy /y \"" + from + "\" \"" + to + "\"";
}

// The same exact-match rule as for CopyLine applies to a deletion's text.
std::string DeleteLine(const std::string& file)
{
    return "cmd /c del /q \"" + file + "\"";
}

// Copies, deletions and the certificate tool against a set of files: the tool's scripts make their
// certificate in their folder, an install script registers the service named by its folder. Every
// other action succeeds.
class FolderRunner : public IActionRunner {
public:
    // The description is recorded before the action is tried, so a failing action is recorded too.
    // After a stopped step, performed.back() therefore names the action it stopped at.
    ActionReport Perform(const Action& action) override
    {
        performed.push_back(action.description);
        switch (action.kind) {
        case ActionKind::kCopyFile:
            // A copy without its source fails and leaves the target as it was. Only names are
            // kept, not contents, so a test can tell that a file is there but not which version of
            // it.
            if (!files.count(action.source))
                return {true, false, "exit code 1"};
            files.insert(action.target);
            return {true, true, "exit code 0"};
        // Deleting a name that is not in the set also succeeds, which a first keeping run needs:
        // it has no earlier backup to delete.
        case ActionKind::kDeleteFile: files.erase(action.target); return {true, true, "exit code 0"};
        case ActionKind::kRemoveFolder:
            // The added backslash limits the match to what lies below the folder: removing "C:\a"
            // takes "C:\a\x" but not "C:\ab\x". The iterator moves on through erase's return
            // value, since the erased one is no longer valid.
            for (auto it = files.begin(); it != files.end();)
                it = it->rfind(action.target + "\\", 0) == 0 ? files.erase(it) : std::next(it);
            return {true, true, "exit code 0"};
        case ActionKind::kMakeCertificates:
            // As the maker: an earlier call's certificates go first, and it is judged by what it made.
            files.erase(action.target + "\\A-server");
            files.erase(action.target + "\\Distributed-Server");
            if (!toolWorks)
                return {true, false, "the certificates were not made"};
            files.insert(action.target + "\\A-server");
            // The ADS step copies both files afterwards, so an ADS plan that did not set the flag
            // would fail at its second copy.
            if (action.flag)
                files.insert(action.target + "\\Distributed-Server");
            return {true, true, ""};
        case ActionKind::kRunBatch:
            // The service name is the last part of the folder: "C:\P\VRX Servers\KPS" gives "KPS".
            // The script's own parameter cannot serve, because ADS passes an empty one. The folder
            // must come without a trailing backslash, or the name would be empty.
            if (action.name == "install.bat" && registers)
                services.insert(action.target.substr(action.target.rfind('\\') + 1));
            // Success is reported even when registers is false, as a script can exit with 0
            // without having done its work. Only the check of the service in Holds then reveals
            // it.
            return {true, true, "exit code 0"};
        default: return {true, true, "exit code 0"};
        }
    }
    // Answers from the two sets alone. Conditions on anything the runner does not model count as
    // met, so they cannot make a step fail here.
    bool Holds(const Postcondition& condition) override
    {
        switch (condition.kind) {
        case Postcondition::kFilePresent: return files.count(condition.subject) > 0;
        case Postcondition::kFileAbsent: return files.count(condition.subject) == 0;
        case Postcondition::kServiceRegistered: return services.count(condition.subject) > 0;
        case Postcondition::kServiceAbsent: return services.count(condition.subject) == 0;
        default: return true;
        }
    }

    // Full paths, compared with case, unlike on Windows: "A-server" (a certificate) and "A-Server"
    // (an item of the central server) are different entries.
    std::set<std::string> files;
    std::set<std::string> services;
    // When false, making certificates fails after the earlier ones have been erased, so the folder
    // ends up without either.
    bool toolWorks = true;
    // When false, install.bat still reports success but no service appears.
    bool registers = true;
    std::vector<std::string> performed;
};

// --- KPS ----------------------------------------------------------------------------------------------

TEST(KpsPlans, FirstInstallationMakesTheCertificateAsServerPemAndRegistersKps)
{
    const StepFacts facts = FirstInstallFacts("2.4.1");
    const std::vector<std::string> expectedBefore = {
        "remove service \"KPS\"",
        "end process \"C:\\P\\VRX Servers\\KPS\\kps.exe\"",
    };
    EXPECT_EQ(KPSInstallingPlan(facts).Descriptions(), expectedBefore);

    // The order matters: the certificate has to be in place as server.pem before install.bat
    // registers the service that uses the folder.
    const std::vector<std::string> expectedAfter = {
        "make the server and internal certificates of \"KPS\" in \"C:\\T\\OpensslCreateCert-KPS\"",
        CopyLine("C:\\T\\OpensslCreateCert-KPS\\A-server", kKps + "cert\\server.pem"),
        "cmd /c cd /d \"C:\\P\\VRX Servers\\KPS\" && .\\install.bat \"KPS\"",
    };
    EXPECT_EQ(KPSInstalledPlan(facts).Descriptions(), expectedAfter);
}

TEST(KpsPlans, AKeepingRunBacksUpAllFourAndLeavesTheSettingsBackupsBehind)
{
    const StepFacts facts = UpgradeFacts("1.01.001");
    // Each file's old backup is deleted before the new copy, so a backup found afterwards comes
    // from this run. The service and its process go first, ahead of any work on the files.
    const std::vector<std::string> expectedBefore = {
        "remove service \"KPS\"",
        "end process \"C:\\P\\VRX Servers\\KPS\\kps.exe\"",
        DeleteLine(kKps + "cert\\server_bak.pem"),
        CopyLine(kKps + "cert\\server.pem", kKps + "cert\\server_bak.pem"),
        DeleteLine(kKps + "conf_bak.xml"),
        CopyLine(kKps + "conf.xml", kKps + "conf_bak.xml"),
        DeleteLine(kKps + "kbp_bak.xml"),
        CopyLine(kKps + "kbp.xml", kKps + "kbp_bak.xml"),
        DeleteLine(kKps + "kbp_def_bak.xml"),
        CopyLine(kKps + "kbp_def.xml", kKps + "kbp_def_bak.xml"),
    };
    EXPECT_EQ(KPSInstallingPlan(facts).Descriptions(), expectedBefore);

    // Only the certificate's backup is deleted once restored, and only after its copy.
    const std::vector<std::string> expectedAfter = {
        CopyLine(kKps + "cert\\server_bak.pem", kKps + "cert\\server.pem"),
        DeleteLine(kKps + "cert\\server_bak.pem"),
        CopyLine(kKps + "conf_bak.xml", kKps + "conf.xml"),
        CopyLine(kKps + "kbp_bak.xml", kKps + "kbp.xml"),
        CopyLine(kKps + "kbp_def_bak.xml", kKps + "kbp_def.xml"),
        "cmd /c cd /d \"C:\\P\\VRX Servers\\KPS\" && .\\install.bat \"KPS\"",
    };
    EXPECT_EQ(KPSInstalledPlan(facts).Descriptions(), expectedAfter);
}

TEST(KpsPlans, BranchesByState)
{
    // What the state does: keeps the settings and the certificate, sets the service to start on demand.
    enum Does { kNeither = 0, kKeeps = 1, kManualStart = 2 };
    struct Case {
        const char* name;
        StepFacts facts;
        // A sum of Does bits: mirror_repair has kKeeps | kManualStart, that is 1 + 2 = 3, and each
        // bit is tested on its own below.
        int does;
    };
    // The upgrade rows sit on both sides of the gate: 1.01.000 itself does not keep, 1.01.001
    // does. A repair keeps whatever the version, even 1.00.000, which as an upgrade would not. Of
    // the two hot spare types, only the mirror changes the service's start.
    const Case cases[] = {
        {"fresh", FirstInstallFacts("2.4.1"), kNeither},
        {"repair", RepairFacts("2.4.1"), kKeeps},
        {"repair_of_an_old_version", RepairFacts("1.00.000"), kKeeps},
        {"upgrade_from_1.00.000", UpgradeFacts("1.00.000"), kNeither},
        {"upgrade_from_1.01.000", UpgradeFacts("1.01.000"), kNeither},
        {"upgrade_from_1.01.001", UpgradeFacts("1.01.001"), kKeeps},
        {"upgrade_from_1.02.000", UpgradeFacts("1.02.000"), kKeeps},
        // A patched installed version compares as "newer with a patch", which this gate does not take.
        {"upgrade_from_1.02.000_patched", UpgradeFacts("1.02.000.patch1"), kNeither},
        {"mirror", FirstInstallFacts("2.4.1", kInstallTypeMirrorHotSpare), kManualStart},
        {"mirror_repair", RepairFacts("2.4.1", kInstallTypeMirrorHotSpare), kKeeps | kManualStart},
        {"shared_hot_spare", FirstInstallFacts("2.4.1", kInstallTypeSharedStorageHotSpare), kNeither},
    };
    for (const Case& c : cases) {
        const bool keeps = (c.does & kKeeps) != 0;
        const std::vector<std::string> before = KPSInstallingPlan(c.facts).Descriptions();
        const std::vector<std::string> after = KPSInstalledPlan(c.facts).Descriptions();
        for (const auto& file :
             {std::make_pair("cert\\server.pem", "cert\\server_bak.pem"), std::make_pair("conf.xml", "conf_bak.xml"),
              std::make_pair("kbp.xml", "kbp_bak.xml"), std::make_pair("kbp_def.xml", "kbp_def_bak.xml")}) {
            const std::string kept = kKps + file.first;
            const std::string backup = kKps + file.second;
            // Comparing with keeps checks both directions: the copy must be there in a keeping
            // state and must be missing in any other. The backup and the restore have to agree, or
            // a restore would look for a file that was never made.
            EXPECT_EQ(Has(before, CopyLine(kept, backup)), keeps) << c.name << " " << file.first;
            EXPECT_EQ(Has(after, CopyLine(backup, kept)), keeps) << c.name << " " << file.first;
        }
        // Restoring and making a certificate exclude each other. A state that did both would
        // overwrite one server.pem with the other, and one that did neither would leave the
        // service without a certificate of this run.
        EXPECT_EQ(Mentions(after, "certificates of"), !keeps) << c.name;
        EXPECT_EQ(Has(after, CopyLine("C:\\T\\OpensslCreateCert-KPS\\A-server", kKps + "cert\\server.pem")), !keeps)
            << c.name;
        EXPECT_EQ(Has(after, "set start type of service \"KPS\" to on demand"), (c.does & kManualStart) != 0) << c.name;
        EXPECT_EQ(before.front(), "remove service \"KPS\"") << c.name;
        EXPECT_TRUE(Mentions(after, ".\\install.bat \"KPS\"")) << c.name;
    }
}

TEST(KpsPlans, AFailedSettingsBackupIsNeverCoveredByAnEarlierRunsBackup)
{
    // The earlier run's backups stay; this run's conf.xml cannot be copied (it is not there).
    FolderRunner runner;
    // The current conf.xml is the one file left out; the other three and all four of the earlier
    // settings' names that matter here are present, so the stop can only come from that copy.
    runner.files = {kKps + "cert\\server.pem", kKps + "kbp.xml",     kKps + "kbp_def.xml",
                    kKps + "conf_bak.xml",     kKps + "kbp_bak.xml", kKps + "kbp_def_bak.xml"};
    const StepResult result = ExecutePlan("KPSInstalling", KPSInstallingPlan(RepairFacts("2.4.1")), runner);
    EXPECT_EQ(result.status, StepResult::kFailed);
    // The plan lists the deletion of conf_bak.xml just before this copy, and the runner would
    // carry it out if asked. For the backup to survive, the deletion must be held back when
    // conf.xml is missing, while the copy is still tried and fails.
    EXPECT_EQ(runner.performed.back(), CopyLine(kKps + "conf.xml", kKps + "conf_bak.xml"));
    // With conf.xml gone, the earlier backup is all that is left of it: it is not deleted, and the
    // step failed all the same.
    EXPECT_TRUE(runner.files.count(kKps + "conf_bak.xml"));
    for (const ActionResult& action : result.actions)
        if (action.description == CopyLine(kKps + "conf.xml", kKps + "conf_bak.xml"))
            EXPECT_EQ(action.outcome, ActionResult::kFailed);
}

TEST(KpsPlans, AKeepingRunEndsWithTheInstalledFilesAndOnlyTheSettingsBackups)
{
    const StepFacts facts = UpgradeFacts("1.01.001");
    FolderRunner runner;
    const std::vector<std::string> installed = {kKps + "cert\\server.pem", kKps + "conf.xml", kKps + "kbp.xml",
                                                kKps + "kbp_def.xml"};
    // Nothing is unpacked between the two steps here, so the set shows only what the steps
    // themselves do. Four files become eight with the backups, and removing server_bak.pem after
    // its restore leaves the seven expected below.
    runner.files.insert(installed.begin(), installed.end());
    // ASSERT rather than EXPECT, because the second step restores what the first one backed up and
    // would say nothing useful without it.
    ASSERT_TRUE(ExecutePlan("KPSInstalling", KPSInstallingPlan(facts), runner).Ok());
    ASSERT_TRUE(ExecutePlan("KPSInstalled", KPSInstalledPlan(facts), runner).Ok());
    const std::set<std::string> expected = {kKps + "cert\\server.pem", kKps + "conf.xml",     kKps + "kbp.xml",
                                            kKps + "kbp_def.xml",      kKps + "conf_bak.xml", kKps + "kbp_bak.xml",
                                            kKps + "kbp_def_bak.xml"};
    EXPECT_EQ(runner.files, expected);
    EXPECT_TRUE(runner.services.count("KPS"));
}

TEST(KpsPlans, TheStepFailsWhenTheCertificateOrTheServiceIsNotThere)
{
    const StepFacts fresh = FirstInstallFacts("2.4.1");
    {
        FolderRunner runner;
        // The script reports exit code 0 but registers nothing, so the step can fail only through
        // its check that the service exists.
        runner.registers = false;
        const StepResult result = ExecutePlan("KPSInstalled", KPSInstalledPlan(fresh), runner);
        EXPECT_EQ(result.status, StepResult::kFailed);
        EXPECT_NE(runner.performed.back().find("install.bat"), std::string::npos);
    }
    {
        // The tool makes nothing: an earlier run's certificate in its folder must not be taken.
        FolderRunner runner;
        runner.toolWorks = false;
        runner.files = {"C:\\T\\OpensslCreateCert-KPS\\A-server"};
        const StepResult result = ExecutePlan("KPSInstalled", KPSInstalledPlan(fresh), runner);
        EXPECT_EQ(result.status, StepResult::kFailed);
        // The last action is the making itself, which shows that neither the copy to server.pem
        // nor install.bat was reached.
        EXPECT_NE(runner.performed.back().find("certificates of \"KPS\""), std::string::npos);
        EXPECT_FALSE(runner.files.count(kKps + "cert\\server.pem"));
        EXPECT_FALSE(runner.services.count("KPS"));
    }
    {
        // A repair whose certificate backup is gone does not register a KPS without its certificate.
        FolderRunner runner;
        // The three settings backups are present and only server_bak.pem is missing, so the
        // failure can come from nothing but the certificate. Its restore stands first in the plan,
        // well before install.bat.
        runner.files = {kKps + "conf_bak.xml", kKps + "kbp_bak.xml", kKps + "kbp_def_bak.xml"};
        const StepResult result = ExecutePlan("KPSInstalled", KPSInstalledPlan(RepairFacts("2.4.1")), runner);
        EXPECT_EQ(result.status, StepResult::kFailed);
        EXPECT_FALSE(runner.services.count("KPS"));
    }
}

// --- ADS ----------------------------------------------------------------------------------------------

TEST(AdsPlans, UpgradeMakesNewCertificatesAndTakesTheCentralServersItems)
{
    const StepFacts facts = UpgradeFacts("1.00.000");
    const std::vector<std::string> expectedBefore = {
        "remove service \"ADS\"",
        "end process \"C:\\P\\VRX Servers\\ADS\\ADS.exe\"",
        "end process \"C:\\P\\VRX Servers\\ADS\\CrashServerDamon.exe\"",
    };
    EXPECT_EQ(ADSInstallingPlan(facts).Descriptions(), expectedBefore);

    const std::string vrx = "C:\\P\\VRX Servers\\VRX\\";
    // Unlike KPS, ADS gets two certificates, and both are copied before the service is registered.
    // The central server's two items are also in place by then. The empty quotes are the script's
    // parameter and belong to the expected text.
    const std::vector<std::string> expectedAfter = {
        "make the server and internal certificates of \"ADS\" in \"C:\\T\\OpensslCreateCert-ADS\"",
        CopyLine("C:\\T\\OpensslCreateCert-ADS\\A-server", kAdsCerts + "A-server"),
        CopyLine("C:\\T\\OpensslCreateCert-ADS\\Distributed-Server", kAdsCerts + "Distributed-Server"),
        CopyLine(vrx + "DSetup", kAds + "DSetup"),
        CopyLine(vrx + "A-Server", kAds + "A-Server"),
        "cmd /c cd /d \"C:\\P\\VRX Servers\\ADS\" && .\\install.bat \"\"",
    };
    EXPECT_EQ(ADSInstalledPlan(facts).Descriptions(), expectedAfter);
}

TEST(AdsPlans, BranchesByState)
{
    struct Case {
        const char* name;
        StepFacts facts;
        // The three are independent of each other: keeps goes with a repair, takesCentral with an
        // upgrade and manualStart with the mirror type, so mirror_upgrade has the last two
        // together.
        bool keeps, takesCentral, manualStart;
    };
    const Case cases[] = {
        {"fresh", FirstInstallFacts("2.4.1"), false, false, false},
        {"repair", RepairFacts("2.4.1"), true, false, false},
        {"upgrade", UpgradeFacts("2.0.0"), false, true, false},
        {"mirror", FirstInstallFacts("2.4.1", kInstallTypeMirrorHotSpare), false, false, true},
        {"mirror_upgrade", UpgradeFacts("2.0.0", kInstallTypeMirrorHotSpare), false, true, true},
    };
    for (const Case& c : cases) {
        const std::vector<std::string> before = ADSInstallingPlan(c.facts).Descriptions();
        const std::vector<std::string> after = ADSInstalledPlan(c.facts).Descriptions();
        for (const std::string name : {"A-server", "Distributed-Server"}) {
            const std::string file = kAdsCerts + name;
            EXPECT_EQ(Has(before, CopyLine(file, file + "_bak")), c.keeps) << c.name << " " << name;
            // A keeping run needs both lines: the copy alone would leave the _bak file behind, and
            // the deletion alone would lose the certificate.
            EXPECT_EQ(Has(after, CopyLine(file + "_bak", file)) && Has(after, DeleteLine(file + "_bak")), c.keeps)
                << c.name << " " << name;
            EXPECT_EQ(Has(after, CopyLine("C:\\T\\OpensslCreateCert-ADS\\" + name, file)), !c.keeps)
                << c.name << " " << name;
        }
        // A repair keeps the ADS folder's own state, so it must not take these items over again; a
        // first installation must not look for them either.
        EXPECT_EQ(Mentions(after, "VRX Servers\\VRX\\DSetup"), c.takesCentral) << c.name;
        EXPECT_EQ(Mentions(after, "VRX Servers\\VRX\\A-Server"), c.takesCentral) << c.name;
        EXPECT_EQ(Has(after, "set start type of service \"ADS\" to on demand"), c.manualStart) << c.name;
        EXPECT_TRUE(Has(after, "cmd /c cd /d \"C:\\P\\VRX Servers\\ADS\" && .\\install.bat \"\"")) << c.name;
    }
}

TEST(AdsPlans, AnUpgradeWithoutTheCentralServersItemsStillRegistersAds)
{
    // An installation without the legacy central server has neither item to take over.
    const StepFacts upgrade = UpgradeFacts("2.0.0");
    FolderRunner runner;
    // The runner starts empty, and its copy fails without a source. The result can be kOk only if
    // a missing DSetup or A-Server does not count as a failure of the step, unlike a missing
    // certificate.
    EXPECT_EQ(ExecutePlan("ADSInstalled", ADSInstalledPlan(upgrade), runner).status, StepResult::kOk);
    EXPECT_TRUE(runner.services.count("ADS"));
    EXPECT_TRUE(runner.files.count(kAdsCerts + "Distributed-Server"));
    EXPECT_FALSE(runner.files.count(kAds + "DSetup"));

    // A new runner clears the services and the record as well as the files, so nothing from the
    // first half can satisfy the checks below.
    runner = FolderRunner();
    runner.files = {"C:\\P\\VRX Servers\\VRX\\DSetup", "C:\\P\\VRX Servers\\VRX\\A-Server"};
    EXPECT_EQ(ExecutePlan("ADSInstalled", ADSInstalledPlan(upgrade), runner).status, StepResult::kOk);
    EXPECT_TRUE(runner.files.count(kAds + "DSetup"));
    EXPECT_TRUE(runner.files.count(kAds + "A-Server"));
}

TEST(AdsPlans, ARepairRestoresBothCertificatesAndLeavesNoBackup)
{
    const StepFacts repair = RepairFacts("2.4.1");
    FolderRunner runner;
    runner.files = {kAdsCerts + "A-server", kAdsCerts + "Distributed-Server"};
    ASSERT_TRUE(ExecutePlan("ADSInstalling", ADSInstallingPlan(repair), runner).Ok());
    ASSERT_TRUE(ExecutePlan("ADSInstalled", ADSInstalledPlan(repair), runner).Ok());
    // The same two names as at the start: two backups were made, restored and deleted again.
    const std::set<std::string> expected = {kAdsCerts + "A-server", kAdsCerts + "Distributed-Server"};
    EXPECT_EQ(runner.files, expected);
    // The record covers both steps, so this rules out that new certificates replaced the installed
    // ones on the way; the file names alone could not show that.
    EXPECT_FALSE(Mentions(runner.performed, "certificates of"));

    // Without the backups the unpacked folder's certificates would be lost: the step stops first.
    runner = FolderRunner();
    // Distributed-Server is missing, so its backup cannot be made. One of the two certificates is
    // not enough for the step to go on.
    runner.files = {kAdsCerts + "A-server"};
    EXPECT_EQ(ExecutePlan("ADSInstalling", ADSInstallingPlan(repair), runner).status, StepResult::kFailed);
}

} // namespace
