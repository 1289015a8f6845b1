// Plans, their executor and the language pack's stage plans, without touching the computer: a
// recording runner stands in for the system one.
#include <gtest/gtest.h>

#include <map>
#include <set>
#include <string>
#include <vector>

#include "plan/ComponentCommands.h"
#include "engine/LanguagePackPlans.h"
#include "plan/PlanExecutor.h"

using namespace SetUp;

namespace {

// Records what it was asked to do; answers with the reports and conditions a test gives it.
class RecordingRunner : public IActionRunner {
public:
    // The description and time-out are recorded before any answer is chosen, so an action that is
    // going to fail still counts as performed. An action the test gave no report succeeds with
    // exit code 0, which is why the tables below list failures only. A key in reports that differs
    // from the description by one character is never found, and the action then succeeds.
    ActionReport Perform(const Action& action) override
    {
        performed.push_back(action.description);
        timeouts.push_back(action.timeoutMs);
        // A custom action that has a callable answers with the callable's own return value; a
        // report stored under its description is not looked at. Without a callable it falls
        // through to the lookup in reports.
        if (action.kind == ActionKind::kCustom && action.run)
            return {true, action.run(), ""};
        // A check goes through Holds, so its condition also lands in checked, and it fails unless
        // the test put that condition's text into holding.
        if (action.kind == ActionKind::kCheck) // made when it runs
            return {true, Holds(action.checked), ""};
        const auto found = reports.find(action.description);
        return found != reports.end() ? found->second : ActionReport{true, true, "exit code 0"};
    }
    // Conditions are compared by their Describe() text, not by kind and path. With an empty
    // holding nothing holds, so an action with a postcondition, even an implicit one such as that
    // of RemoveFolder, needs its text listed there before the runner confirms it.
    bool Holds(const Postcondition& condition) override
    {
        checked.push_back(condition.Describe());
        return holding.count(condition.Describe()) > 0;
    }

    // Keyed by the full description, so two actions with the same description in one plan would
    // get the same report.
    std::map<std::string, ActionReport> reports;
    std::set<std::string> holding;
    std::vector<std::string> performed;
    std::vector<unsigned long> timeouts;
    // Grows by one for each question, whatever the answer. The test of found absences reads its
    // size to tell whether the executor asked at all, which the outcome alone would not show.
    std::vector<std::string> checked;
};

// The first flag says that the program came to its end, the second that it succeeded. The two are
// kept apart because a batch file without a postcondition is accepted with this report but not
// with kTimedOut.
const ActionReport kExit1{true, false, "exit code 1"};
const ActionReport kTimedOut{false, false, "no end"};

// --- builders: the lines that reach cmd and the descriptions -------------------------------------------

TEST(PlanBuilders, DescriptionsCarryTheExactCommandLines)
{
    // The calls append in order, and RemoveServices appends one action for each name, so these 24
    // calls give 25 descriptions. Whatever is inserted here needs its line at the same place in
    // the expected list.
    Plan plan;
    plan.Copy("C:\\a b\\x.dll", "C:\\t")
        .Delete("C:\\x\\*.log")
        .RemoveFolder("C:\\d")
        .CopyTree("C:\\s", "C:\\t u")
        .CopyTree("C:\\s", "C:\\t", commands::WaitForCmd("xcopy /E /Y /I", "C:\\s", "C:\\t"))
        .Move("C:\\a", "C:\\b c")
        .Command(commands::WaitForCmdExec("sc delete redis", ""))
        .RunBatch("C:\\npf", "npf_Install.exe")
        .RunBatch("C:\\p\\ThirdPluginServer\\", "install.bat", "3rd Party Device Access Gateway")
        .RunBatchArgs("C:\\f", "PreInstall.exe", "UNINSTALL 0_0 \"0_3,2_0\" \"\" 0")
        .RunProgram("C:\\r\\vc_redist.x64.exe", "/install /quiet")
        .RemoveServices({"Redis", "Minio"}, "C:\\P")
        .StopService("A")
        .RunService("B", "C:\\P")
        .SetStartType("C", true)
        .SetStartType("D", false)
        .EndProcess("C:\\P\\ADS\\ADS.exe")
        .EndProcessesIn("SYS.exe", "C:\\P\\SYS")
        .SetXmlValue("C:\\c.xml", "Config/Web/Port", "8080")
        .SetRegistryValue(RegistryRoot::kLocalMachine, "SOFTWARE\\K", "Path", "C:\\x")
        .DeleteRegistryValue(RegistryRoot::kCurrentUser, "Software\\K", "Old")
        .Unpack("C:\\T\\a.7z", "C:\\T\\a")
        .TellUser(L"Port 3306 is in use")
        .Custom("write the nginx ports back", [] { return true; });
    // Two quoting forms are pinned. The plain builders quote only the paths; lines from commands::
    // and Move have one more pair of quotes around everything after /c, which cmd strips before it
    // runs the rest. That is why such a line can end in two quotes: the first closes the path, the
    // second the whole line. In the batch lines, && runs the file only if the change of folder
    // succeeded.
    const std::vector<std::string> expected = {
        "cmd /c copy /y \"C:\\a b\\x.dll\" \"C:\\t\"",
        "cmd /c del /q \"C:\\x\\*.log\"",
        "cmd /c rd /s/q \"C:\\d\"",
        "cmd /c xcopy /E /Y /I \"C:\\s\" \"C:\\t u\"",
        "cmd /c \"xcopy /E /Y /I \"C:\\s\" \"C:\\t\"\"",
        "cmd /c \"move /Y \"C:\\a\" \"C:\\b c\"\"",
        "cmd /c \"sc delete redis\"",
        "cmd /c cd /d \"C:\\npf\" && .\\npf_Install.exe",
        "cmd /c cd /d \"C:\\p\\ThirdPluginServer\\\" && .\\install.bat \"3rd Party Device Access Gateway\"",
        "cmd /c cd /d \"C:\\f\" && .\\PreInstall.exe UNINSTALL 0_0 \"0_3,2_0\" \"\" 0",
        "run \"C:\\r\\vc_redist.x64.exe\" /install /quiet",
        "remove service \"Redis\"",
        "remove service \"Minio\"",
        "stop service \"A\"",
        "start service \"B\"",
        "set start type of service \"C\" to automatic",
        "set start type of service \"D\" to on demand",
        "end process \"C:\\P\\ADS\\ADS.exe\"",
        "end process \"SYS.exe\" below \"C:\\P\\SYS\"",
        "set Config/Web/Port in \"C:\\c.xml\" to \"8080\"",
        "set registry value HKLM\\SOFTWARE\\K\\Path to \"C:\\x\"",
        "delete registry value HKCU\\Software\\K\\Old",
        "unpack \"C:\\T\\a.7z\" into \"C:\\T\\a\"",
        "tell the user \"Port 3306 is in use\"",
        "write the nginx ports back",
    };
    // The vectors are compared whole, so a missing, additional or reordered action fails as well
    // as a changed character.
    EXPECT_EQ(plan.Descriptions(), expected);
}

// The kinds a step needs besides commands: what each carries to the runner, and what it must leave.
TEST(PlanBuilders, StepKindsCarryTheirDataAndTheirChecks)
{
    // LogsOutcome and Timed add no action of their own; they change the one added just before
    // them. The eleven calls therefore give nine actions, and the indexes used below count
    // actions, not calls: a[4] is the check, a[6] and a[7] the certificates, a[8] the batch file.
    Plan plan;
    plan.SetRegistryDword(RegistryRoot::kLocalMachine, "SYSTEM\\T\\Config", "AnnounceFlags", 5)
        .EditXml(configedit::StorageEditor("C:\\s.xml", 3, "C:\\P", "E:\\d"))
        .WriteResource(516, "BAT", "C:\\T\\a.bat")
        .CreateFolder("C:\\P\\script")
        .Check(ServiceAbsent("Quav"))
        .LogsOutcome("", "Quav uninstall failed")
        .LogLine("Quav Server start.bat")
        .MakeCertificates("C:\\T\\", "WatchDog", false)
        .MakeCertificates("C:\\T\\", "SYS", true)
        .RunBatch("C:\\s", "repair.bat", "")
        .Timed("repair.bat run time: %d");
    // The UpgradeStorage entry is two adjacent literals without a comma between them, so they join
    // into one string; a comma there would shift the entries after it. The last entry shows that
    // an empty third argument to RunBatch is passed on as "", whereas a call with two arguments
    // puts nothing behind the file name.
    const std::vector<std::string> expected = {
        "set registry value HKLM\\SYSTEM\\T\\Config\\AnnounceFlags to 5 (DWORD)",
        "UpgradeStorage \"C:\\s.xml\": PostgresSQL/DatabaseDataPath = \"E:\\d\", "
        "PostgresSQL/InstallPath = \"C:\\P\\VRX Servers\\PostgreSQL11.8\"",
        "write resource BAT 516 as \"C:\\T\\a.bat\"",
        "create folder \"C:\\P\\script\"",
        "check service \"Quav\" absent",
        "log \"Quav Server start.bat\"",
        "make the server certificates of \"WatchDog\" in \"C:\\T\\OpensslCreateCert-WatchDog\"",
        "make the server and internal certificates of \"SYS\" in \"C:\\T\\OpensslCreateCert-SYS\"",
        "cmd /c cd /d \"C:\\s\" && .\\repair.bat \"\", timed: \"repair.bat run time: %d\"",
    };
    EXPECT_EQ(plan.Descriptions(), expected);

    const std::vector<Action>& a = plan.Actions();
    EXPECT_EQ(a[0].number, 5u);
    // The editor's own table and log line travel with the action.
    EXPECT_EQ(a[1].editor.edits.size(), 2u);
    // The editor was given C:\P and E:\d, but the log line names only the file edited and the data
    // path; the install path shows in the action's description.
    EXPECT_EQ(a[1].editor.logLine, "Upgrade Storage.xml, xml file path: C:\\s.xml, database file path: E:\\d");
    // What is written or made must be there afterwards; a check carries its condition, not a postcondition.
    EXPECT_EQ(a[2].leaves.Describe(), "\"C:\\T\\a.bat\" present");
    EXPECT_EQ(a[3].leaves.Describe(), "\"C:\\P\\script\" present");
    EXPECT_EQ(a[4].checked.Describe(), "service \"Quav\" absent");
    EXPECT_EQ(a[4].leaves.kind, Postcondition::kNone);
    // LogsOutcome takes the text for success first and the text for failure second. An empty text
    // stays empty, so this check has something to log only when it fails.
    EXPECT_EQ(a[4].loggedOnFailure, "Quav uninstall failed");
    EXPECT_TRUE(a[4].loggedOnSuccess.empty());
    EXPECT_EQ(a[6].target, CertificateFolder("C:\\T\\", "WatchDog"));
    // The last argument of MakeCertificates travels as flag. False is described as the server
    // certificates alone, true as the server and internal ones.
    EXPECT_FALSE(a[6].flag);
    EXPECT_TRUE(a[7].flag);
    EXPECT_EQ(a[8].timing, "repair.bat run time: %d");
    // The action carries the text with its %d still in it, and RunTimeLine puts the number in its
    // place: 42 gives "repair.bat run time: 42". A text without %d comes back unchanged.
    EXPECT_EQ(RunTimeLine(a[8].timing, 42), "repair.bat run time: 42");
    EXPECT_EQ(RunTimeLine("no number", 42), "no number");
}

TEST(PlanBuilders, ImplicitChecksModifiersAndBoundedWaits)
{
    // Actions are numbered across the three statements: 0 to 3 from the first, 4 and 5 from the
    // batch files. Leaves, BestEffort and Within act on the action added last, so the copy at a[3]
    // stays vital and keeps the default time-out although a[4] changes both.
    Plan plan;
    plan.Delete("C:\\f.txt").RemoveFolder("C:\\d").EndProcess("C:\\p\\x.exe").Copy("C:\\a", "C:\\b");
    plan.RunBatch("C:\\s", "install.bat", "Svc").Leaves(ServiceRunning("Svc")).BestEffort().Within(5000);
    // 0xFFFFFFFF is what Windows waits take as INFINITE. Within turns it into kChildTimeoutMs, the
    // same bound that a[3] has without any call to Within, so a batch file that hangs cannot hold
    // the plan forever.
    plan.RunBatch("C:\\s", "wait.bat").Within(0xFFFFFFFFul);
    const std::vector<Action>& a = plan.Actions();
    // Deleting leaves the path absent; ending a program leaves no process of that file; a copy has its
    // exit code.
    EXPECT_EQ(a[0].leaves.Describe(), "\"C:\\f.txt\" absent");
    EXPECT_EQ(a[1].leaves.Describe(), "\"C:\\d\" absent");
    EXPECT_EQ(a[2].leaves.Describe(), "process \"C:\\p\\x.exe\" gone");
    EXPECT_EQ(a[3].leaves.kind, Postcondition::kNone);
    EXPECT_TRUE(a[3].vital);
    EXPECT_FALSE(a[4].vital);
    EXPECT_EQ(a[4].timeoutMs, 5000u);
    EXPECT_EQ(a[4].leaves.Describe(), "service \"Svc\" running");
    // "No limit" is bounded.
    EXPECT_EQ(a[5].timeoutMs, kChildTimeoutMs);
    EXPECT_EQ(a[3].timeoutMs, kChildTimeoutMs);
}

// --- executor ---------------------------------------------------------------------------------------------

TEST(PlanExecutor, OutcomesOfVitalAndBestEffortActions)
{
    // The quote after x would close the quoted path early, and cmd would read "& calc &" as a
    // command of its own. The row that uses this path expects the action to fail without reaching
    // the runner.
    const std::string bad = "C:\\x\" & calc & \"";
    const struct Row {
        const char* name;
        Plan plan;
        std::map<std::string, ActionReport> reports;
        // Texts of the conditions that are true for the row. A row with a removal that should end
        // as done must name the absence here, because the runner's default success does not make a
        // postcondition hold.
        std::set<std::string> holding;
        StepResult::Status status;
        // One entry for each action of the plan, also for those after a failure, which are
        // kNotRun. A best-effort action that fails is kPassed rather than kDone, so the failure
        // stays visible while the step's status is kOk.
        std::vector<ActionResult::Outcome> outcomes;
        // Counts calls that reached the runner, not successes. In the refused row it is 0 although
        // the plan has two actions; in the vital failure row it is 2 of 3, because the failing
        // copy was tried and the stop after it was not.
        size_t performed;
    } rows[] = {
        {"all succeed",
         Plan().Copy("C:\\a", "C:\\b").StopService("S"),
         {},
         {},
         StepResult::kOk,
         {ActionResult::kDone, ActionResult::kDone},
         2},
        {"vital failure stops the step",
         Plan().Copy("C:\\a", "C:\\b").Copy("C:\\c", "C:\\d").StopService("S"),
         {{"cmd /c copy /y \"C:\\c\" \"C:\\d\"", kExit1}},
         {},
         StepResult::kFailed,
         {ActionResult::kDone, ActionResult::kFailed, ActionResult::kNotRun},
         2},
        {"best-effort failure is passed",
         Plan().Copy("C:\\c", "C:\\d").BestEffort().StopService("S"),
         {{"cmd /c copy /y \"C:\\c\" \"C:\\d\"", kExit1}},
         {},
         StepResult::kOk,
         {ActionResult::kPassed, ActionResult::kDone},
         2},
        {"a refused line runs nothing",
         Plan().CopyTree("C:\\s", bad).StopService("S"),
         {},
         {},
         StepResult::kFailed,
         {ActionResult::kFailed, ActionResult::kNotRun},
         0},
        // A batch file's exit code means nothing: its postcondition decides, either way.
        {"batch judged by what it leaves, despite exit code 1",
         Plan().RunBatch("C:\\s", "install.bat", "Svc").Leaves(ServiceRegistered("Svc")),
         {{"cmd /c cd /d \"C:\\s\" && .\\install.bat \"Svc\"", kExit1}},
         {"service \"Svc\" registered"},
         StepResult::kOk,
         {ActionResult::kDone},
         1},
        {"batch with exit code 0 that leaves nothing fails",
         Plan().RunBatch("C:\\s", "install.bat", "Svc").Leaves(ServiceRunning("Svc")),
         {},
         {},
         StepResult::kFailed,
         {ActionResult::kFailed},
         1},
        {"batch without postcondition: exit code 1 is fine, a time-out is not",
         Plan().RunBatch("C:\\s", "a.bat").RunBatch("C:\\s", "b.bat"),
         {{"cmd /c cd /d \"C:\\s\" && .\\a.bat", kExit1}, {"cmd /c cd /d \"C:\\s\" && .\\b.bat", kTimedOut}},
         {},
         StepResult::kFailed,
         {ActionResult::kDone, ActionResult::kFailed},
         2},
        // An action with a result is judged by its result and by what it must leave.
        {"a failed copy fails although an older file of the target's name is there",
         Plan().Copy("C:\\a", "C:\\a_bak").Leaves(FilePresent("C:\\a_bak")),
         {{"cmd /c copy /y \"C:\\a\" \"C:\\a_bak\"", kExit1}},
         {"\"C:\\a_bak\" present"},
         StepResult::kFailed,
         {ActionResult::kFailed},
         1},
        {"a copy that ended with 0 and left nothing fails",
         Plan().Copy("C:\\a", "C:\\a_bak").Leaves(FilePresent("C:\\a_bak")),
         {},
         {},
         StepResult::kFailed,
         {ActionResult::kFailed},
         1},
        // What is asked of a removal is an absence: once that holds, the removal is done.
        {"removing a service that was never registered is done, although its deletion failed",
         Plan().RemoveService("S", "C:\\P").Delete("C:\\f.txt"),
         {{"remove service \"S\"", kExit1}, {"cmd /c del /q \"C:\\f.txt\"", kExit1}},
         {"service \"S\" absent", "\"C:\\f.txt\" absent"},
         StepResult::kOk,
         {ActionResult::kDone, ActionResult::kDone},
         2},
        {"a removed service that is still registered fails",
         Plan().RemoveService("S", "C:\\P").StopService("T"),
         {},
         {},
         StepResult::kFailed,
         {ActionResult::kFailed, ActionResult::kNotRun},
         1},
        {"a check is judged by its condition when it runs",
         Plan().Check(FilePresent("C:\\x")).Check(ServiceRegistered("S")),
         {},
         {"\"C:\\x\" present"},
         StepResult::kFailed,
         {ActionResult::kDone, ActionResult::kFailed},
         2},
        {"a deleted folder that is still there fails although rd ended with 0",
         Plan().RemoveFolder("C:\\d"),
         {},
         {},
         StepResult::kFailed,
         {ActionResult::kFailed},
         1},
        {"a custom action's false fails",
         Plan().Custom("custom", [] { return false; }),
         {},
         {},
         StepResult::kFailed,
         {ActionResult::kFailed},
         1},
    };
    for (const Row& row : rows) {
        // A new runner for each row, since the recorded lists only grow and performed would
        // otherwise include the actions of earlier rows.
        RecordingRunner runner;
        runner.reports = row.reports;
        runner.holding = row.holding;
        const StepResult result = ExecutePlan("test step", row.plan, runner);
        EXPECT_EQ(result.status, row.status) << row.name;
        // This has to be an ASSERT: the loop below indexes result.actions by the expected count
        // and would read past the end of a shorter vector. A failure here leaves the whole test,
        // so later rows are not run.
        ASSERT_EQ(result.actions.size(), row.outcomes.size()) << row.name;
        for (size_t i = 0; i < row.outcomes.size(); ++i)
            EXPECT_EQ(result.actions[i].outcome, row.outcomes[i]) << row.name << " #" << i;
        EXPECT_EQ(runner.performed.size(), row.performed) << row.name;
    }
}

// A program still running at its bound was ended: the result says so, also where the postcondition
// holds all the same (a caller that needs the program's end, like the cleaner's or the client
// setup's, does not take such a run for finished).
TEST(PlanExecutor, ATimeOutReachesTheActionsResult)
{
    // The fourth field marks a program ended at its bound and is what arrives as timedOut in the
    // action's result. It is separate from the first two flags, so it can survive an outcome of
    // kDone.
    const ActionReport endedAtBound{false, false, "no end after 10 ms", true};
    RecordingRunner runner;
    runner.reports["run \"C:\\t\\tool.exe\" check"] = endedAtBound;
    runner.reports["run \"C:\\t\\setup.exe\" C:\\R"] = endedAtBound;
    // Only the setup program's postcondition holds. That makes its action done in spite of the
    // report, unlike the failed copy in the table above, and lets the plan go on to the second
    // program, which has no postcondition and fails by its report.
    runner.holding = {"\"C:\\R\\Client\" present"};
    const StepResult result = ExecutePlan("test step",
                                          Plan()
                                              .RunProgram("C:\\t\\setup.exe", "C:\\R")
                                              .Leaves(FilePresent("C:\\R\\Client"))
                                              .RunProgram("C:\\t\\tool.exe", "check"),
                                          runner);
    ASSERT_EQ(result.actions.size(), 2u) << runner.performed.size();
    EXPECT_EQ(result.actions[0].outcome, ActionResult::kDone);
    EXPECT_TRUE(result.actions[0].timedOut);
    EXPECT_EQ(result.actions[1].outcome, ActionResult::kFailed);
    EXPECT_TRUE(result.actions[1].timedOut);

    // With no reports left the same program gets the default success, which shows that timedOut
    // comes from the report and does not stick to the runner or the description.
    runner.reports.clear();
    EXPECT_FALSE(ExecutePlan("test step", Plan().RunProgram("C:\\t\\tool.exe", "check"), runner).actions[0].timedOut);
}

// A removal that found nothing to remove has seen the absence it is to leave; only then is that
// absence not asked again. Whatever else an action reports, what it must leave is asked.
TEST(PlanExecutor, AnAbsenceTheRemovalFoundIsNotAskedAgain)
{
    // Both reports claim success and differ only in foundAbsent, so a difference in outcome
    // between rows with the same plan, such as the two for service S, comes from that flag.
    ActionReport foundAbsent{true, true, ""};
    foundAbsent.foundAbsent = true;
    const ActionReport removed{true, true, ""};
    // In the first two rows the postcondition would be answered with no, so kDone is possible only
    // if it was not asked. The last row gives the same report to a copy that must leave a file:
    // the flag does not count for a presence, the question is asked and the action fails.
    const struct Row {
        const char* name;
        Plan plan;
        ActionReport report;
        bool holds; // what asking for the action's postcondition would answer
        bool asked; // whether the executor asks for it
        ActionResult::Outcome outcome;
    } rows[] = {
        {"a service that was not registered", Plan().RemoveService("S", "C:\\P"), foundAbsent, false, false,
         ActionResult::kDone},
        {"a program that was not running", Plan().EndProcess("C:\\P\\a.exe"), foundAbsent, false, false,
         ActionResult::kDone},
        {"a service that was removed", Plan().RemoveService("S", "C:\\P"), removed, false, true,
         ActionResult::kFailed},
        {"programs that were ended", Plan().EndProcessesIn("a.exe", "C:\\P"), removed, true, true,
         ActionResult::kDone},
        {"a report of an absence where a presence is asked",
         Plan().Copy("C:\\a", "C:\\b").Leaves(FilePresent("C:\\b")), foundAbsent, false, true, ActionResult::kFailed},
    };
    for (const Row& row : rows) {
        RecordingRunner runner;
        // Each plan in this table has a single action. Its description and postcondition text are
        // taken from the action itself, so the rows need not spell out the implicit
        // postconditions.
        const Action& action = row.plan.Actions().front();
        runner.reports[action.description] = row.report;
        if (row.holds)
            runner.holding.insert(action.leaves.Describe());
        const StepResult result = ExecutePlan("test step", row.plan, runner);
        ASSERT_EQ(result.actions.size(), 1u) << row.name;
        EXPECT_EQ(result.actions[0].outcome, row.outcome) << row.name << ": " << result.actions[0].detail;
        EXPECT_EQ(runner.checked.size(), row.asked ? 1u : 0u) << row.name;
    }
}

TEST(PlanExecutor, CancelIsAskedBetweenActionsOnly)
{
    Plan plan;
    plan.StopService("A").StopService("B").StopService("C");
    RecordingRunner runner;
    // One question for a plan of three actions shows two things: nothing is asked before the first
    // action, and after the first yes the query is not called again.
    int asked = 0;
    // Cancelled all along: the first action still runs (a helper's one-action plan always does).
    StepResult result = ExecutePlan("step", plan, runner, [&] {
        ++asked;
        return true;
    });
    EXPECT_EQ(result.status, StepResult::kCancelled);
    EXPECT_EQ(runner.performed, std::vector<std::string>{"stop service \"A\""});
    EXPECT_EQ(asked, 1);
    EXPECT_EQ(result.actions[1].outcome, ActionResult::kNotRun);

    // A cancel that arrives during the second action stops the third.
    RecordingRunner second;
    // The runner records an action as it starts, so the query sees a size of 1 before B and
    // answers no, then 2 before C and answers yes. A and B run to their end; C is not started.
    result = ExecutePlan("step", plan, second, [&] { return second.performed.size() >= 2; });
    EXPECT_EQ(result.status, StepResult::kCancelled);
    EXPECT_EQ(second.performed.size(), 2u);
    EXPECT_EQ(result.actions[2].outcome, ActionResult::kNotRun);

    // No query: never cancelled.
    RecordingRunner third;
    EXPECT_TRUE(ExecutePlan("step", plan, third).Ok());
    EXPECT_EQ(third.performed.size(), 3u);
}

// --- the language pack's stage plans ---------------------------------------------------------------------

TEST(LanguagePackPlans, StagePlansFromWhatIsInstalled)
{
    const std::string t = "C:\\T\\";
    // The three sources differ only in their flags. Clearing the last one takes the refresher away
    // from the platform plan; clearing the two in the middle empties the plans for the agent and
    // the client. The folder ends with a backslash, and names such as Language are put directly
    // behind it.
    LanguagePackSources all{t, true, true, true, true};
    LanguagePackSources noRefresher{t, true, true, true, false};
    LanguagePackSources noClient{t, true, false, false, true};
    // The quote after /c opens the pair around the whole line and is not closed here. Each
    // expected string that starts with this prefix must therefore end in two quotes, one for the
    // target path and one for the line.
    const std::string xcopyLanguage = "cmd /c \"xcopy /E /Y /I \"C:\\T\\Language\" ";
    const struct Row {
        const char* name;
        Plan plan;
        // An empty list means that the plan has no action at all. The rows expect this for an
        // empty location, for a source that is not there, and for a location cmd would change:
        // %PATH% is expanded even inside quotes, and a quote would end the path early.
        std::vector<std::string> expected;
    } rows[] = {
        {"platform",
         PlatformLanguagePlan({"full platform", "D:\\P"}, all),
         {xcopyLanguage + "\"D:\\P\\VRX Servers\"\"",
          "cmd /c cd /d \"C:\\T\\Skelby\" && .\\Skelby.bat \"D:\\P\\VRX Servers\\Web Service\\Nginx\\conf\""}},
        {"trailing backslash doubles it",
         PlatformLanguagePlan({"full platform", "D:\\P\\"}, all),
         {xcopyLanguage + "\"D:\\P\\\\VRX Servers\"\"",
          "cmd /c cd /d \"C:\\T\\Skelby\" && .\\Skelby.bat \"D:\\P\\\\VRX Servers\\Web Service\\Nginx\\conf\""}},
        {"no refresher: copy only",
         PlatformLanguagePlan({"full platform", "D:\\P"}, noRefresher),
         {xcopyLanguage + "\"D:\\P\\VRX Servers\"\""}},
        {"not installed", PlatformLanguagePlan({"full platform", ""}, all), {}},
        {"location cmd cannot carry", PlatformLanguagePlan({"full platform", "D:\\100%PATH%"}, all), {}},
        {"ADS agent",
         AgentLanguagePlan({"ADS installation", "D:\\A"}, all),
         {"cmd /c xcopy /E /Y /I \"C:\\T\\Language\\TuvoAgent\\translations\" "
          "\"D:\\A\\VRX Servers\\TuvoAgent\\translations\""}},
        {"ADS agent without its translations", AgentLanguagePlan({"ADS installation", "D:\\A"}, noClient), {}},
        {"client",
         ClientLanguagePlan({"client", "D:\\C"}, all),
         {"cmd /c xcopy /E /Y /I \"C:\\T\\ClientLanguage\" \"D:\\C\\Client\""}},
        {"client whose archive did not unpack", ClientLanguagePlan({"client", "D:\\C"}, noClient), {}},
        {"client at a location with a quote", ClientLanguagePlan({"client", "D:\\x\" & echo y > \""}, all), {}},
        {"unpacking", LanguageUnpackPlan(t), {"unpack \"C:\\T\\Language.7z\" into \"C:\\T\\Language\""}},
        {"unpacking the small archives",
         SmallArchivesUnpackPlan(t),
         {"unpack \"C:\\T\\ClientLanguage.7z\" into \"C:\\T\\ClientLanguage\"",
          "unpack \"C:\\T\\Skelby.7z\" into \"C:\\T\\Skelby\""}},
    };
    for (const Row& row : rows) {
        // Only the built plans are compared; no row is executed. An empty plan passes the loop
        // below without a check, so for it the comparison here is the whole test.
        EXPECT_EQ(row.plan.Descriptions(), row.expected) << row.name;
        // The operation always goes on: nothing of the language pack is vital.
        for (const Action& action : row.plan.Actions())
            EXPECT_FALSE(action.vital) << row.name << ": " << action.description;
    }
    // The copies and the refresher are bounded.
    const Plan platform = PlatformLanguagePlan({"full platform", "D:\\P"}, all);
    // The two limits belong to separate actions, the copy at index 0 and the refresher at index 1.
    // The plan must be built from all: with noRefresher it has one action, and index 1 would be
    // out of range.
    EXPECT_EQ(platform.Actions()[0].timeoutMs, kLanguageCopyTimeoutMs);
    EXPECT_EQ(platform.Actions()[1].timeoutMs, kLanguageRefreshTimeoutMs);
}

} // namespace
