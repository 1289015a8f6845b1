// The stream services' plans (the stream media server and the streaming gateway), state by state and
// brand by brand, without touching the computer; a runner that plays the computer where a case needs
// the executor's judgement.
#include <gtest/gtest.h>

#include <algorithm>
#include <set>
#include <string>
#include <vector>

#include "components/tests/StepPlansSupport.h"
#include "components/ComponentTable.h"
#include "components/stream/StreamPlans.h"
#include "config/Codes.h"
#include "plan/PlanExecutor.h"

using namespace SetUp;
using namespace stepplans;

namespace {

// Checks the plans of both stream twins in two ways: as lists of description lines, and by
// executing them against a scripted runner that stands in for the computer. Small builders supply
// the facts, and empty hooks are passed throughout, so nothing outside the plan is called. The
// branch tests reduce a pair of plans to a set of flags and compare it with a bit mask per state.
// The execution tests depend on exact condition texts: a condition the runner was not told about
// does not hold, so a forgotten one makes a step fail.
const std::string kGateway = "C:\\P\\VRX Servers\\Streaming Gateway";
const std::string kServer = "C:\\P\\Stream Media Server";

// The defaults describe the commonest case here, the default brand with no stream.exe in the
// folder, so a test spells out only what it varies.
StreamFacts Stream(int brandType = kBrandDefault, bool streamProgram = false)
{
    StreamFacts stream;
    stream.brandType = brandType;
    stream.streamProgram = streamProgram;
    return stream;
}

// Gives the first line that contains the part, or lines.size() when there is none. A missing line
// therefore sorts after every real one, and a test that compares positions has to show that the
// last of them is below size().
size_t IndexOf(const std::vector<std::string>& lines, const std::string& part)
{
    for (size_t i = 0; i < lines.size(); ++i)
        if (lines[i].find(part) != std::string::npos)
            return i;
    return lines.size();
}

// Answers "ran" for everything but the actions it is told to fail, and holds the conditions it names.
class ScriptedRunner : public IActionRunner {
public:
    ActionReport Perform(const Action& action) override
    {
        // Recorded before the failure check, so performed also holds the actions that failed; an
        // action missing from it was never attempted.
        performed.push_back(action.description);
        for (const std::string& part : failing)
            if (action.description.find(part) != std::string::npos)
                return {true, false, "failed"};
        // Success here covers only the action itself. The executor still asks Holds about what the
        // action should leave, so an action can report exit code 0 and fail all the same.
        return {true, true, "exit code 0"};
    }
    // The whole text has to match, unlike the substring match in Perform. A change in the wording
    // of Describe() breaks the tests that fill holding by hand.
    bool Holds(const Postcondition& condition) override { return holding.count(condition.Describe()) > 0; }

    // Parts of descriptions: "cmd /c copy" fails any action whose text contains it.
    std::set<std::string> failing;
    std::set<std::string> holding;
    std::vector<std::string> performed;
};

// What the installing step's first actions must leave, as a computer where they worked leaves it.
void HoldTheStart(ScriptedRunner& runner, const std::string& folder)
{
    // The names come from the same function the plans use for the default brand, so the runner
    // follows a change in that list; the programs and files below are spelled out and have to be
    // kept in step by hand.
    for (const std::string& service : StreamServices(kBrandDefault))
        runner.holding.insert("service \"" + service + "\" absent");
    for (const char* program : {"stream.exe", "CrashServerDamon.exe", "bin\\media.exe", "bin\\CrashServerDamon.exe"})
        runner.holding.insert("process \"" + folder + "\\" + program + "\" gone");
    runner.holding.insert("\"" + folder + "\\bin\\api_config.xml\" absent");
    runner.holding.insert("\"" + folder + "\\bin\\domain_list\" absent");
}

TEST(StreamPlans, FirstInstallationOfTheGateway)
{
    const StepFacts facts = FirstInstallFacts("2.4.1");
    const std::vector<std::string> before =
        StreamInstallingPlan(kComponentStreamingGateway, facts, Stream(), {}).Descriptions();
    // Whole lists are compared, so an extra, missing or reordered action fails the test. Services
    // come before processes, and a first installation has no script to run and no generated file
    // to delete.
    const std::vector<std::string> expectedBefore = {
        "remove service \"Vantrel STREAM\"",
        "remove service \"Vantrel Professional STREAM\"",
        "remove service \"STREAM\"",
        "end process \"C:\\P\\VRX Servers\\Streaming Gateway\\stream.exe\"",
        "end process \"C:\\P\\VRX Servers\\Streaming Gateway\\CrashServerDamon.exe\"",
        "end process \"C:\\P\\VRX Servers\\Streaming Gateway\\bin\\media.exe\"",
        "end process \"C:\\P\\VRX Servers\\Streaming Gateway\\bin\\CrashServerDamon.exe\"",
    };
    EXPECT_EQ(before, expectedBefore);

    const std::vector<std::string> after =
        StreamInstalledPlan(kComponentStreamingGateway, facts, Stream(), {}).Descriptions();
    const std::vector<std::string> expectedAfter = {
        "cmd /c cd /d \"" + kGateway + "\\bin\" && .\\install.bat \"\"",
        "write the stream services' settings HKLM\\SOFTWARE\\Client\\YH",
    };
    EXPECT_EQ(after, expectedAfter);
}

// Marks of the branches in the two plans of one state.
struct Marks {
    // MarksOf fills this struct by position, so the order of the fields must match the order of
    // the expressions in its return statement. All are bool, and a swap would compile without
    // complaint.
    bool generatedDropped, repairPreInstall, portsSaved, folderRemoved, ownPreInstall, upgradeScript, portsWritten,
        repairScript, installScript, settings, manualStart;
};

// The same marks by name, for the case rows: each names a branch the state takes.
enum Mark {
    // One bit per mark, so a case row can join them with |. For example kInstallScript | kSettings
    // is 256 + 512 = 768.
    kGeneratedDropped = 1 << 0,
    kRepairPreInstall = 1 << 1,
    kPortsSaved = 1 << 2,
    kFolderRemoved = 1 << 3,
    kOwnPreInstall = 1 << 4,
    kUpgradeScript = 1 << 5,
    kPortsWritten = 1 << 6,
    kRepairScript = 1 << 7,
    kInstallScript = 1 << 8,
    kSettings = 1 << 9,
    kManualStart = 1 << 10,
};

Marks Expected(int marks)
{
    // Starts with every mark false, then sets each from its bit: 768 gives installScript and
    // settings true and the other nine false. A new mark needs a line here as well, or it would
    // stay false whatever the row says.
    Marks expected{};
    expected.generatedDropped = (marks & kGeneratedDropped) != 0;
    expected.repairPreInstall = (marks & kRepairPreInstall) != 0;
    expected.portsSaved = (marks & kPortsSaved) != 0;
    expected.folderRemoved = (marks & kFolderRemoved) != 0;
    expected.ownPreInstall = (marks & kOwnPreInstall) != 0;
    expected.upgradeScript = (marks & kUpgradeScript) != 0;
    expected.portsWritten = (marks & kPortsWritten) != 0;
    expected.repairScript = (marks & kRepairScript) != 0;
    expected.installScript = (marks & kInstallScript) != 0;
    expected.settings = (marks & kSettings) != 0;
    expected.manualStart = (marks & kManualStart) != 0;
    return expected;
}

Marks MarksOf(int componentId, const std::string& folder, const StepFacts& facts, bool streamProgram)
{
    // The two steps are planned from the same facts, so one set of marks describes a whole run,
    // before and after the archive is unpacked.
    const std::vector<std::string> before =
        StreamInstallingPlan(componentId, facts, Stream(kBrandDefault, streamProgram), {}).Descriptions();
    const std::vector<std::string> after =
        StreamInstalledPlan(componentId, facts, Stream(kBrandDefault, streamProgram), {}).Descriptions();
    const std::string scripts = "cmd /c cd /d \"" + folder + "\\script\\sms\" && .\\";
    // Every run removes the services and ends the processes first, and ends with the registry block
    // (and a mirror's start type).
    EXPECT_EQ(before.front(), "remove service \"Vantrel STREAM\"");
    // Index 5 follows from the default brand: three services at 0 to 2, then stream.exe at 3,
    // CrashServerDamon.exe at 4 and bin\media.exe at 5. A brand with fewer services would shift
    // it.
    EXPECT_EQ(before.at(5), "end process \"" + folder + "\\bin\\media.exe\"");
    // In field order of Marks. The two pre-install marks exclude each other: a repair runs the
    // PreInstall.bat of the folder and never mentions SMSPreInstall.bat, while the other branch
    // must both copy that file over PreInstall.bat and run the result. The generated files count
    // as dropped only when both deletions are planned.
    return {Mentions(before, "cmd /c del /q \"" + folder + "\\bin\\api_config.xml\"") &&
                Mentions(before, "cmd /c del /q \"" + folder + "\\bin\\domain_list\""),
            Mentions(before, scripts + "PreInstall.bat") && !Mentions(before, "SMSPreInstall.bat"),
            Mentions(before, "save the stream ports of \"" + folder + "\""),
            Mentions(before, "cmd /c rd /s/q \"" + folder + "\""),
            Mentions(before,
                     "cmd /c copy /y \"C:\\T\\SMSPreInstall.bat\" \"" + folder + "\\script\\sms\\PreInstall.bat\"") &&
                Mentions(before, scripts + "PreInstall.bat"),
            Mentions(after, scripts + "upgrade.bat \"\""),
            Mentions(after, "write the saved stream ports into \"" + folder + "\""),
            Mentions(after, scripts + "repair.bat"),
            Mentions(after, "cmd /c cd /d \"" + folder + "\\bin\" && .\\install.bat \"\""),
            Mentions(after, "write the stream services' settings"),
            Mentions(after, "set start type of service \"STREAM\" to on demand")};
}

TEST(StreamPlans, BranchesByStateAlikeForBothTwins)
{
    // Whether the component folder holds stream.exe (the old layout).
    enum Folder { kWithoutStreamExe, kHoldsStreamExe };
    struct Case {
        const char* name;
        StepFacts facts;
        Folder folder;
        int marks;
    };
    // Shared by the plain repair and the mirror's repair, which differ only in kManualStart. The
    // folder's layout does not matter to a repair: the plain row holds stream.exe and still saves
    // no ports and keeps its folder.
    const int repair = kGeneratedDropped | kRepairPreInstall | kRepairScript | kInstallScript | kSettings;
    // The layout decides only for an upgrade. From 2.1.0 with stream.exe the ports are saved and
    // the folder is removed, which leaves no place for a pre-install script; without stream.exe
    // the folder stays and this run's script is used. Both then run upgrade.bat and write the
    // ports. A mirror adds the manual start to its state's marks, a shared storage hot spare adds
    // nothing.
    const Case cases[] = {
        {"fresh", FirstInstallFacts("2.4.1"), kWithoutStreamExe, kInstallScript | kSettings},
        // A fresh installation over a folder that holds stream.exe is still fresh.
        {"fresh_over_old_folder", FirstInstallFacts("2.4.1"), kHoldsStreamExe, kInstallScript | kSettings},
        {"repair", RepairFacts("2.4.1"), kHoldsStreamExe, repair},
        {"upgrade_old_layout", UpgradeFacts("2.1.0"), kHoldsStreamExe,
         kGeneratedDropped | kPortsSaved | kFolderRemoved | kUpgradeScript | kPortsWritten | kInstallScript |
             kSettings},
        {"upgrade_new_layout", UpgradeFacts("2.1.0"), kWithoutStreamExe,
         kGeneratedDropped | kOwnPreInstall | kUpgradeScript | kPortsWritten | kInstallScript | kSettings},
        {"mirror", FirstInstallFacts("2.4.1", kInstallTypeMirrorHotSpare), kWithoutStreamExe,
         kInstallScript | kSettings | kManualStart},
        {"mirror_repair", RepairFacts("2.4.1", kInstallTypeMirrorHotSpare), kWithoutStreamExe, repair | kManualStart},
        {"shared_hot_spare", FirstInstallFacts("2.4.1", kInstallTypeSharedStorageHotSpare), kWithoutStreamExe,
         kInstallScript | kSettings},
    };
    for (const auto& twin :
         {std::make_pair(kComponentStreamingGateway, kGateway), std::make_pair(kComponentStreamMediaServer, kServer)}) {
        for (const Case& c : cases) {
            // Case and component id, such as "repair/6", since the same eight rows run once for
            // each twin.
            const std::string name = std::string(c.name) + "/" + std::to_string(twin.first);
            const Marks m = MarksOf(twin.first, twin.second, c.facts, c.folder == kHoldsStreamExe);
            const Marks e = Expected(c.marks);
            // Compared one by one, so a failure names the branch that went wrong and not just the
            // state.
            EXPECT_EQ(m.generatedDropped, e.generatedDropped) << name;
            EXPECT_EQ(m.repairPreInstall, e.repairPreInstall) << name;
            EXPECT_EQ(m.portsSaved, e.portsSaved) << name;
            EXPECT_EQ(m.folderRemoved, e.folderRemoved) << name;
            EXPECT_EQ(m.ownPreInstall, e.ownPreInstall) << name;
            EXPECT_EQ(m.upgradeScript, e.upgradeScript) << name;
            EXPECT_EQ(m.portsWritten, e.portsWritten) << name;
            EXPECT_EQ(m.repairScript, e.repairScript) << name;
            EXPECT_EQ(m.installScript, e.installScript) << name;
            EXPECT_EQ(m.settings, e.settings) << name;
            EXPECT_EQ(m.manualStart, e.manualStart) << name;
        }
    }
}

TEST(StreamPlans, TheTwinsDifferOnlyInTheirFolder)
{
    // Rewrites the server's folder to the gateway's in a copy of the lines, so equal plans become
    // equal text. The search can resume at the replaced spot without looping because the gateway's
    // path does not contain the server's.
    auto inGatewayTerms = [](std::vector<std::string> lines) {
        for (std::string& line : lines)
            for (size_t at = line.find(kServer); at != std::string::npos; at = line.find(kServer, at))
                line.replace(at, kServer.size(), kGateway);
        return lines;
    };
    for (const StepFacts& facts : {FirstInstallFacts("2.4.1"), RepairFacts("2.4.1"), UpgradeFacts("2.1.0"),
                                   FirstInstallFacts("2.4.1", kInstallTypeMirrorHotSpare)}) {
        // Both layouts are tried in every state, since an upgrade takes a different branch for
        // each and the twins have to agree in both.
        for (bool streamProgram : {false, true}) {
            const StreamFacts stream = Stream(kBrandDefault, streamProgram);
            EXPECT_EQ(
                inGatewayTerms(StreamInstallingPlan(kComponentStreamMediaServer, facts, stream, {}).Descriptions()),
                StreamInstallingPlan(kComponentStreamingGateway, facts, stream, {}).Descriptions());
            EXPECT_EQ(
                inGatewayTerms(StreamInstalledPlan(kComponentStreamMediaServer, facts, stream, {}).Descriptions()),
                StreamInstalledPlan(kComponentStreamingGateway, facts, stream, {}).Descriptions());
        }
    }
}

TEST(StreamPlans, ServicesByBrandType)
{
    struct Case {
        int brandType;
        std::vector<std::string> removed;
        std::string registered; // by install.bat, and set to manual start on a mirror
    };
    // The registered name is the last of the removed ones for the known brands. Brand types 7 and
    // -1 have no stream names, so they must give an empty list and an empty name, not those of the
    // default brand.
    const Case cases[] = {
        {kBrandDefault, {"Vantrel STREAM", "Vantrel Professional STREAM", "STREAM"}, "STREAM"},
        // Editions 0 and 1 share one name: removed once.
        {kBrandDeridade, {"Vantrel Professional STREAM", "STREAM"}, "STREAM"},
        {kBrandOrlo, {"Vantrel STREAM", "Vantrel Professional STREAM", "STREAM"}, "STREAM"},
        {7, {}, ""},
        {-1, {}, ""},
    };
    // Only a mirror's plan sets a start type, so this state shows the registered name in both
    // places that use it: the condition after install.bat and the start type action.
    const StepFacts mirror = FirstInstallFacts("2.4.1", kInstallTypeMirrorHotSpare);
    for (const Case& c : cases) {
        EXPECT_EQ(StreamServices(c.brandType), c.removed) << c.brandType;
        // The component table must agree with StreamServices for both twins, so that code working
        // from table rows handles the same services as the plans.
        EXPECT_EQ(RowServices(Row(kComponentStreamingGateway), c.brandType), c.removed) << c.brandType;
        EXPECT_EQ(RowServices(Row(kComponentStreamMediaServer), c.brandType), c.removed) << c.brandType;
        EXPECT_EQ(MainStreamService(c.brandType), c.registered) << c.brandType;

        const Plan before = StreamInstallingPlan(kComponentStreamMediaServer, mirror, Stream(c.brandType), {});
        std::vector<std::string> removed;
        for (const Action& action : before.Actions())
            if (action.kind == ActionKind::kRemoveService) {
                // Collected in plan order and compared with the row below, which also proves that
                // no name is removed twice.
                removed.push_back(action.name);
                EXPECT_EQ(action.leaves.Describe(), "service \"" + action.name + "\" absent");
            }
        EXPECT_EQ(removed, c.removed) << c.brandType;

        const Plan after = StreamInstalledPlan(kComponentStreamMediaServer, mirror, Stream(c.brandType), {});
        // On a first installation install.bat is the first action of the installed plan. With a
        // repair or an upgrade another script would stand here.
        const Action& install = after.Actions().front();
        // With no registered name there is nothing to wait for, so the action must carry the
        // default, empty condition; otherwise an unknown brand would fail on a service that cannot
        // exist.
        EXPECT_EQ(install.leaves.Describe(),
                  c.registered.empty() ? Postcondition().Describe() : "service \"" + c.registered + "\" registered")
            << c.brandType;
        const std::vector<std::string> lines = after.Descriptions();
        EXPECT_EQ(Mentions(lines, "set start type"), !c.registered.empty()) << c.brandType;
        if (!c.registered.empty()) {
            // The start type comes last because the service has to be registered by install.bat
            // before it can be changed.
            EXPECT_EQ(lines.back(), "set start type of service \"" + c.registered + "\" to on demand");
        }
    }
    // The other components keep their own services whatever the brand.
    EXPECT_EQ(RowServices(Row(kComponentSms), 7), std::vector<std::string>{"VRX"});
}

TEST(StreamPlans, AnUpgradeOfTheOldLayoutSavesThePortsBeforeTheFolderGoes)
{
    const std::vector<std::string> before =
        StreamInstallingPlan(kComponentStreamingGateway, UpgradeFacts("2.1.0"), Stream(kBrandDefault, true), {})
            .Descriptions();
    const size_t saved = IndexOf(before, "save the stream ports");
    const size_t removed = IndexOf(before, "cmd /c rd /s/q \"" + kGateway + "\"");
    ASSERT_LT(saved, before.size());
    // Nothing may stand between the two: the old port files lie in the folder that is deleted, so
    // the ports must be read while it still exists. This also proves that the removal was found,
    // since saved is already known to be below size().
    EXPECT_EQ(removed, saved + 1);
    EXPECT_EQ(removed, before.size() - 1) << "the step ends with the folder removed";
    EXPECT_LT(IndexOf(before, "domain_list"), saved);

    // The folder must be gone before the new archive is unpacked into it.
    ScriptedRunner runner;
    // Everything the earlier actions must leave is held, but not the folder's absence. The removal
    // command reports exit code 0 and the step must still fail, on that last action.
    HoldTheStart(runner, kGateway);
    const StepResult result = ExecutePlan(
        "StreamingGateway_Installing",
        StreamInstallingPlan(kComponentStreamingGateway, UpgradeFacts("2.1.0"), Stream(kBrandDefault, true), {}),
        runner);
    EXPECT_EQ(result.status, StepResult::kFailed);
    EXPECT_EQ(result.actions.back().outcome, ActionResult::kFailed);
}

TEST(StreamPlans, NoPreInstallScriptOfAnEarlierRunRunsInPlaceOfThisRunsOwn)
{
    const std::string script = kServer + "\\script\\sms\\PreInstall.bat";
    const std::vector<std::string> before =
        StreamInstallingPlan(kComponentStreamMediaServer, UpgradeFacts("2.1.0"), Stream(), {}).Descriptions();
    const size_t created = IndexOf(before, "create folder \"" + kServer + "\\script\\sms\"");
    const size_t written = IndexOf(before, "write resource BAT 516 as \"C:\\T\\SMSPreInstall.bat\"");
    const size_t deleted = IndexOf(before, "cmd /c del /q \"" + script + "\"");
    const size_t copied = IndexOf(before, "cmd /c copy /y \"C:\\T\\SMSPreInstall.bat\" \"" + script + "\"");
    // Matches only the line that runs the script. In the delete and copy lines the name follows
    // "sms\" or "SMS", never ".\".
    const size_t run = IndexOf(before, ".\\PreInstall.bat");
    ASSERT_LT(run, before.size());
    // Since run is known to be below size(), this chain also proves that the four earlier lines
    // exist. Deleting before copying matters: if the copy failed, a script left by an earlier run
    // would otherwise still be there to run.
    EXPECT_TRUE(created < written && written < deleted && deleted < copied && copied < run);

    enum Copy { kCopyMissing, kCopyThere };
    enum Script { kScriptNotRun, kScriptRan };
    struct Case {
        const char* name;
        std::set<std::string> failing;
        Copy copy;
        Script script;
    };
    // In resource_missing the check after the copy would pass, so the failed write alone has to
    // keep the script from running. In the two rows with kCopyMissing the check fails as well, as
    // it would with no file in place.
    const Case cases[] = {
        {"everything_there", {}, kCopyThere, kScriptRan},
        {"resource_missing", {"write resource BAT 516"}, kCopyThere, kScriptNotRun},
        {"copy_failed", {"cmd /c copy"}, kCopyMissing, kScriptNotRun},
        {"folder_not_made", {"create folder"}, kCopyMissing, kScriptNotRun},
    };
    for (const Case& c : cases) {
        ScriptedRunner runner;
        runner.failing = c.failing;
        HoldTheStart(runner, kServer);
        // Held in every row for the deletion's sake. The runner does not model time, so this stays
        // true even after the copy; that is why the missing copy is played through a failing check
        // and not through this set.
        runner.holding.insert("\"" + script + "\" absent");
        // What is made or written is there unless its action fails.
        if (!c.failing.count("create folder"))
            runner.holding.insert("\"" + kServer + "\\script\\sms\" present");
        if (!c.failing.count("write resource BAT 516"))
            runner.holding.insert("\"C:\\T\\SMSPreInstall.bat\" present");
        // The check after the copy: failing it plays the file not being there.
        if (c.copy == kCopyMissing)
            runner.failing.insert("check \"");
        const StepResult result =
            ExecutePlan("VemraStreamMediaService_Installing",
                        StreamInstallingPlan(kComponentStreamMediaServer, UpgradeFacts("2.1.0"), Stream(), {}), runner);
        EXPECT_EQ(result.Ok(), c.script == kScriptRan) << c.name;
        // Failed actions are recorded too, so this tells whether the script was attempted at all,
        // not merely whether it succeeded.
        EXPECT_EQ(Mentions(runner.performed, ".\\PreInstall.bat"), c.script == kScriptRan) << c.name;
    }
}

TEST(StreamPlans, AnInstallScriptThatRegistersNoStreamServiceFailsTheStep)
{
    ScriptedRunner runner;
    // One plan serves all three runs below; only what the runner holds or fails changes between
    // them.
    const Plan plan = StreamInstalledPlan(kComponentStreamingGateway, FirstInstallFacts("2.4.1"), Stream(), {});
    // The runner holds nothing yet, so install.bat reports exit code 0 while its service is not
    // registered. The step has to stop there, before the registry block is written.
    StepResult result = ExecutePlan("StreamingGateway_Installed", plan, runner);
    EXPECT_EQ(result.status, StepResult::kFailed);
    EXPECT_EQ(runner.performed.size(), 1u) << "nothing after the script that failed";

    // From here the script's condition holds, so the run gets past install.bat and the registry
    // write becomes the only thing that can fail.
    runner.holding.insert("service \"STREAM\" registered");
    runner.performed.clear();
    runner.failing = {"write the stream services' settings"};
    result = ExecutePlan("StreamingGateway_Installed", plan, runner);
    EXPECT_EQ(result.status, StepResult::kFailed) << "a registry block not written is the step's failure";

    // With the service registered and no action failing, the same plan succeeds, which shows that
    // the two failures above came from their own causes.
    runner.failing.clear();
    result = ExecutePlan("StreamingGateway_Installed", plan, runner);
    EXPECT_EQ(result.status, StepResult::kOk);
}

} // namespace
