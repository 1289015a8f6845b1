// The QuavServer component's plans without touching the computer: the actions of each state, and the
// executor's judgement with a runner that plays the computer (and runs the steps' own checks).
#include <gtest/gtest.h>

#include <algorithm>
#include <cstddef>
#include <set>
#include <string>
#include <vector>

#include "components/tests/StepPlansSupport.h"
#include "components/quavserver/QuavServerPlans.h"
#include "config/Codes.h"
#include "plan/PlanExecutor.h"

using namespace SetUp;
using namespace stepplans;

namespace {

const std::string kFolder = "C:\\P\\VRX Servers\\QuavServer";
const std::string kNpf = "C:\\Npf";
const std::string kStop = "cmd /c cd /d \"" + kFolder + "\" && .\\stop.bat";
const std::string kUninstall = "cmd /c cd /d \"" + kFolder + "\" && .\\uninstall.bat";
const std::string kRunDeleteNpf =
    "cmd /c cd /d \"C:\\T\\\" && .\\delete_npf.bat"; // the temporary folder as it is given
const std::string kRunNpfInstaller = "cmd /c cd /d \"C:\\Npf\" && .\\npf_Install.exe";
const std::string kInstall = "cmd /c cd /d \"" + kFolder + "\" && .\\install.bat \"\"";
const std::string kStart = "cmd /c cd /d \"" + kFolder + "\" && .\\start.bat";
const std::string kServiceGone = "check service \"QuavServer\" absent";

// What the run finds: the component's folder with its scripts, the installer's delete_npf.bat written by this run.
enum QuavFound { kQuavNothing = 0, kQuavFolder = 1, kNpfBatchWritten = 2 };

QuavServerFacts Quav(int found)
{
    QuavServerFacts quav;
    quav.stopScriptPresent = (found & kQuavFolder) != 0;
    quav.uninstallScriptPresent = (found & kQuavFolder) != 0;
    quav.deleteNpfWritten = (found & kNpfBatchWritten) != 0;
    quav.npfFolder = kNpf;
    return quav;
}

const Action* Find(const Plan& plan, const std::string& description)
{
    for (const Action& action : plan.Actions())
        if (action.description == description)
            return &action;
    return nullptr;
}

// Plays the computer: every action completes and succeeds unless its description is in `failing`;
// conditions (of checks and postconditions) hold when named.
class PlayingRunner : public IActionRunner {
public:
    ActionReport Perform(const Action& action) override
    {
        performed.push_back(action.description);
        if (action.kind == ActionKind::kCheck) {
            ++checks;
            return {true, Holds(action.checked), ""};
        }
        const bool ok = failing.count(action.description) == 0;
        return {true, ok, ok ? "exit code 0" : "exit code 1"};
    }
    bool Holds(const Postcondition& condition) override { return holding.count(condition.Describe()) > 0; }

    std::set<std::string> failing;
    std::set<std::string> holding;
    std::vector<std::string> performed;
    int checks = 0;
};

} // namespace

TEST(QuavServerPlans, InstallingStopsRemovesAndRunsTheInstallersBatchInOrder)
{
    const std::vector<std::string> expected = {
        kStop,
        "end process \"CrashServerDamon.exe\" below \"C:\\P\\VRX Servers\\QuavServer\"",
        "end process \"QuavServer.exe\" below \"C:\\P\\VRX Servers\\QuavServer\"",
        "remove service \"QuavServer\"",
        kUninstall,
        kRunDeleteNpf,
        "log \"execute file{delete_npf.bat} finished.\"",
        kServiceGone,
    };
    for (const StepFacts& facts : {FirstInstallFacts("2.4.1"), RepairFacts("2.4.1"), UpgradeFacts("2.4.1")}) {
        const Plan plan = QuavServerInstallingPlan(facts, Quav(kQuavFolder | kNpfBatchWritten));
        EXPECT_EQ(plan.Descriptions(), expected);
        // The stop script is ended after its time; the component's and the installer's scripts decide
        // nothing by themselves: the processes and the service's absence do.
        EXPECT_EQ(plan.Actions().front().timeoutMs, kQuavStopTimeoutMs);
        for (const std::string& script :
             {kStop, kUninstall, kRunDeleteNpf, std::string("remove service \"QuavServer\"")})
            EXPECT_FALSE(Find(plan, script)->vital) << script;
        EXPECT_TRUE(Find(plan, "end process \"QuavServer.exe\" below \"C:\\P\\VRX Servers\\QuavServer\"")->vital);
        EXPECT_TRUE(Find(plan, kServiceGone)->vital) << "a survivor would take the install script's name";
    }
}

TEST(QuavServerPlans, InstallingByFolderAndResource)
{
    struct Case {
        const char* name;
        int found;
    };
    const Case cases[] = {
        {"first_installation", kNpfBatchWritten},
        {"installed_before", kQuavFolder | kNpfBatchWritten},
        {"first_installation_without_batch", kQuavNothing},
        {"installed_before_without_batch", kQuavFolder},
    };
    for (const Case& c : cases) {
        const bool folderPresent = (c.found & kQuavFolder) != 0;
        const bool deleteNpfWritten = (c.found & kNpfBatchWritten) != 0;
        const std::vector<std::string> lines =
            QuavServerInstallingPlan(FirstInstallFacts("2.4.1"), Quav(c.found)).Descriptions();
        auto has = [&](const std::string& line) { return std::find(lines.begin(), lines.end(), line) != lines.end(); };
        EXPECT_EQ(has(kStop), folderPresent) << c.name;
        EXPECT_EQ(has(kUninstall), folderPresent) << c.name;
        // The batch runs only when this run wrote it: an earlier run's copy is never run in its place.
        EXPECT_EQ(has(kRunDeleteNpf), deleteNpfWritten) << c.name;
        EXPECT_EQ(has("log \"execute file{delete_npf.bat} finished.\""), deleteNpfWritten) << c.name;
        // The processes end and the service goes whatever was found.
        EXPECT_TRUE(has("end process \"QuavServer.exe\" below \"C:\\P\\VRX Servers\\QuavServer\"")) << c.name;
        EXPECT_TRUE(has("remove service \"QuavServer\"")) << c.name;
        EXPECT_EQ(lines.back(), kServiceGone) << c.name;
    }
}

TEST(QuavServerPlans, AServiceThatSurvivesItsRemovalIsReportedOnceAfterEverythingWasTriedAndStopsTheStep)
{
    PlayingRunner runner; // the service stays registered
    const std::string folder = "C:\\P\\VRX Servers\\QuavServer";
    runner.holding = {ProcessGoneIn("CrashServerDamon.exe", folder).Describe(),
                      ProcessGoneIn("QuavServer.exe", folder).Describe(),
                      ServiceNotForeign("QuavServer", "C:\\P").Describe()};
    StepResult result =
        ExecutePlan("QuavServerInstalling",
                    QuavServerInstallingPlan(FirstInstallFacts("2.4.1"), Quav(kQuavFolder | kNpfBatchWritten)), runner);
    // Every way of removing it was tried first: the removal's own failure passes, the uninstall script
    // and the installer's batch still run, and the survivor is reported once at the end, where it
    // stops the step.
    EXPECT_EQ(result.actions[3].outcome, ActionResult::kPassed);
    EXPECT_EQ(runner.performed.size(), 8u);
    EXPECT_EQ(runner.performed.back(), kServiceGone);
    EXPECT_EQ(runner.checks, 1);
    EXPECT_EQ(result.actions.back().outcome, ActionResult::kFailed);
    EXPECT_EQ(result.status, StepResult::kFailed);

    // The check is made when it runs: the service that is gone by then passes it.
    runner.holding.insert(ServiceAbsent("QuavServer").Describe());
    runner.performed.clear();
    result =
        ExecutePlan("QuavServerInstalling",
                    QuavServerInstallingPlan(FirstInstallFacts("2.4.1"), Quav(kQuavFolder | kNpfBatchWritten)), runner);
    EXPECT_EQ(result.actions.back().outcome, ActionResult::kDone);
    EXPECT_EQ(result.status, StepResult::kOk);
}

TEST(QuavServerPlans, InstalledInstallsNpfAndWaitsForItBeforeTheService)
{
    const std::vector<std::string> expected = {
        "write resource ZIP 398 as \"C:\\T\\Npf.7z\"",
        "unpack \"C:\\T\\Npf.7z\" into \"C:\\Npf\"",
        "check \"C:\\Npf\\npf_Install.exe\" present",
        kRunNpfInstaller,
        kInstall,
        kStart,
        "log \"Quav Server start.bat\"",
    };
    // The same on every run, whatever the folder held.
    const int foundEverything = kQuavFolder | kNpfBatchWritten;
    for (const StepFacts& facts : {FirstInstallFacts("2.4.1"), RepairFacts("2.4.1"), UpgradeFacts("2.4.1")})
        for (const int found : {static_cast<int>(kQuavNothing), foundEverything}) {
            const Plan plan = QuavServerInstalledPlan(facts, Quav(found));
            EXPECT_EQ(plan.Descriptions(), expected);
            const Action* npf = Find(plan, kRunNpfInstaller);
            EXPECT_EQ(npf->timeoutMs, kNpfInstallTimeoutMs);
            EXPECT_FALSE(npf->vital);
            const Action* install = Find(plan, kInstall);
            EXPECT_TRUE(install->vital);
            EXPECT_EQ(install->leaves.Describe(), "service \"QuavServer\" registered");
        }
}

TEST(QuavServerPlans, InstalledByNpfArchiveAndService)
{
    // What the run meets: the installer carries Npf.7z, it unpacked leaving npf_Install.exe, install.bat
    // left the service.
    enum Meets { kArchiveWritten = 1, kNpfUnpacked = 2, kServiceRegistered = 4 };
    enum Start { kNotStarted, kStarted };
    struct Case {
        const char* name;
        int meets;
        StepResult::Status status;
        Start start;
    };
    const Case cases[] = {
        {"everything", kArchiveWritten | kNpfUnpacked | kServiceRegistered, StepResult::kOk, kStarted},
        // Without the archive the component is installed all the same.
        {"no_archive", kServiceRegistered, StepResult::kOk, kStarted},
        {"archive_not_unpacked", kArchiveWritten | kServiceRegistered, StepResult::kOk, kStarted},
        // A script that registers no service fails the step before start.bat.
        {"no_service", kArchiveWritten | kNpfUnpacked, StepResult::kFailed, kNotStarted},
    };
    for (const Case& c : cases) {
        const bool archiveWritten = (c.meets & kArchiveWritten) != 0;
        const bool npfUnpacked = (c.meets & kNpfUnpacked) != 0;
        PlayingRunner runner;
        if (archiveWritten)
            runner.holding.insert("\"C:\\T\\Npf.7z\" present");
        else
            runner.failing.insert("write resource ZIP 398 as \"C:\\T\\Npf.7z\"");
        if (archiveWritten && npfUnpacked)
            runner.holding.insert("\"" + kNpf + "\\npf_Install.exe\" present");
        else
            runner.failing.insert({"unpack \"C:\\T\\Npf.7z\" into \"C:\\Npf\"", kRunNpfInstaller});
        if ((c.meets & kServiceRegistered) != 0)
            runner.holding.insert("service \"QuavServer\" registered");
        const StepResult result = ExecutePlan(
            "QuavServerInstalled", QuavServerInstalledPlan(FirstInstallFacts("2.4.1"), Quav(kQuavNothing)), runner);
        EXPECT_EQ(result.status, c.status) << c.name;
        const bool npfChecked = result.actions[2].outcome == ActionResult::kDone;
        EXPECT_EQ(npfChecked, archiveWritten && npfUnpacked) << c.name;
        // The package's installer is started in any case, and ended before install.bat starts.
        const auto at = [&](const std::string& line) {
            return std::find(runner.performed.begin(), runner.performed.end(), line) - runner.performed.begin();
        };
        EXPECT_LT(at(kRunNpfInstaller), at(kInstall)) << c.name;
        EXPECT_EQ(at(kStart) < static_cast<std::ptrdiff_t>(runner.performed.size()), c.start == kStarted) << c.name;
    }
}
