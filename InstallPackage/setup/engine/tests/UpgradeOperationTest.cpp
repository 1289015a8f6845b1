// The upgrade's stages: which of them run, what ends the operation and with which code, and that the
// take-over of an older product follows this product's entry in its folder, whatever failed after it.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "ExitCodes.h"
#include "engine/UpgradeOperation.h"

namespace SetUp {
namespace {

// Stands in for the engine: answers as the case says and notes each step it was asked for.
class Steps : public IUpgradeSteps {
public:
    // With this answer the operation goes straight from the check to the parts. The failure code
    // below it then has no effect: the first case keeps both defaults and still expects success.
    int checkType = 1;
    int checkCode = kExitDatabaseUpgradeFailed;
    bool implicitAccepted = true;
    int implicitCode = kExitSuccess;
    bool dataPartAccepted = true;
    int partsCode = kExitSuccess;
    bool entryWritten = true;
    // The steps in the order they were asked for. A step that must not run shows up as an extra
    // name, so the list proves what was left out as well as what ran.
    std::vector<std::string> called;

    DbUpgradeCheckAnswer CheckDatabase() override
    {
        called.push_back("check");
        return {checkType, checkCode};
    }
    bool ImplicitUpgradeAccepted() override { return Note("implicit question", implicitAccepted); }
    int ImplicitUpgrade() override { return Note("implicit", implicitCode); }
    bool DataPartAccepted() override { return Note("data question", dataPartAccepted); }
    void UndoDataPart() override { called.push_back("undo"); }
    int UpgradeInstalledParts() override { return Note("parts", partsCode); }
    // Answers without noting itself, so the expected lists never name this question, however often
    // the operation asks it.
    bool OwnEntryWritten() override { return entryWritten; }
    void TakeOver() override { called.push_back("take-over"); }

private:
    // Notes the step before handing back the prepared answer. It is a template because the
    // questions answer with a bool and the upgrades with an exit code.
    template <typename T> T Note(const char* step, T answer)
    {
        called.push_back(step);
        return answer;
    }
};

// One run: the plan, the answers of the steps and what must come of them. The cases name just the
// members that differ from the defaults, and designated initializers must follow the order of
// declaration, so a new member has to be placed with that in mind.
struct Case {
    const char* name;
    UpgradePlan plan;
    int checkType = 1;
    int checkCode = kExitDatabaseUpgradeFailed;
    bool implicitAccepted = true;
    int implicitCode = kExitSuccess;
    bool dataPartAccepted = true;
    int partsCode = kExitSuccess;
    bool entryWritten = true;
    // expected
    int exitCode = kExitSuccess;
    std::vector<std::string> called;
};

// A checked type of kDbUpgradeNotChecked lets the operation run the check itself. Any other type
// is taken as the caller's answer and "check" is not called: with kDbUpgradeCheckFailed the
// operation ends at once with kExitDatabaseUpgradeFailed and no step runs.
UpgradePlan Plan(int checkedType, bool asksUser, bool takesOver, bool checksDatabase = true)
{
    UpgradePlan plan;
    plan.checksDatabase = checksDatabase;
    plan.checkedType = checkedType;
    plan.asksUser = asksUser;
    plan.takesOver = takesOver;
    return plan;
}

TEST(UpgradeOperation, StagesRunUntilOneEndsTheOperationAndTheTakeOverFollowsTheEntry)
{
    const int unchecked = kDbUpgradeNotChecked;
    // The questions come only where the plan asks the user: one before the implicit upgrade, one
    // after it. Declining the first leaves nothing to undo, while declining the second calls
    // "undo" because the conversion has already run. The take-over needs both the plan's wish and
    // a written entry, whatever the parts returned: parts failing with the entry written give
    // "check", "parts", "take-over" and still the parts' code, while parts succeeding without an
    // entry give kExitInstallFailure and no take-over.
    std::vector<Case> cases = {
        {.name = "silent, nothing before the parts",
         .plan = Plan(unchecked, false, false),
         .called = {"check", "parts"}},
        {.name = "silent, the implicit upgrade first and no question",
         .plan = Plan(unchecked, false, false),
         .checkType = kDbUpgradeImplicit,
         .called = {"check", "implicit", "parts"}},
        {.name = "a product without the upgrade tool: no check, whatever the tool would say",
         .plan = Plan(unchecked, false, false, false),
         .checkType = kDbUpgradeCheckFailed,
         .called = {"parts"}},
        {.name = "failed check: 1627, nothing else",
         .plan = Plan(unchecked, false, true),
         .checkType = kDbUpgradeCheckFailed,
         .exitCode = kExitDatabaseUpgradeFailed,
         .called = {"check"}},
        {.name = "an earlier run's tool still runs: 1618",
         .plan = Plan(unchecked, true, true),
         .checkType = kDbUpgradeCheckFailed,
         .checkCode = kExitAnotherInstall,
         .exitCode = kExitAnotherInstall,
         .called = {"check"}},
        {.name = "the check's tool without progress: 1460",
         .plan = Plan(unchecked, false, false),
         .checkType = kDbUpgradeCheckFailed,
         .checkCode = kExitDatabaseUpgradeTimeout,
         .exitCode = kExitDatabaseUpgradeTimeout,
         .called = {"check"}},
        {.name = "the caller's failed check: 1627 without running it again",
         .plan = Plan(kDbUpgradeCheckFailed, true, false),
         .exitCode = kExitDatabaseUpgradeFailed,
         .called = {}},
        {.name = "the caller's check asked for the implicit upgrade",
         .plan = Plan(kDbUpgradeImplicit, true, false),
         .called = {"implicit question", "implicit", "data question", "parts"}},
        {.name = "declined implicit upgrade: 1602, nothing converted",
         .plan = Plan(unchecked, true, true),
         .checkType = kDbUpgradeImplicit,
         .implicitAccepted = false,
         .exitCode = kExitDatabaseUpgradeDeclined,
         .called = {"check", "implicit question"}},
        {.name = "declined data part: the tool's undo, 1602",
         .plan = Plan(unchecked, true, true),
         .checkType = kDbUpgradeImplicit,
         .dataPartAccepted = false,
         .exitCode = kExitDatabaseUpgradeDeclined,
         .called = {"check", "implicit question", "implicit", "data question", "undo"}},
        {.name = "implicit upgrade at its bound: its own code, no parts",
         .plan = Plan(unchecked, false, true),
         .checkType = kDbUpgradeImplicit,
         .implicitCode = kExitDatabaseUpgradeTimeout,
         .exitCode = kExitDatabaseUpgradeTimeout,
         .called = {"check", "implicit"}},
        {.name = "take-over after a successful upgrade",
         .plan = Plan(unchecked, true, true),
         .called = {"check", "parts", "take-over"}},
        {.name = "a failed unit before the entry keeps the old product",
         .plan = Plan(unchecked, true, true),
         .partsCode = kExitInstallFailure,
         .entryWritten = false,
         .exitCode = kExitInstallFailure,
         .called = {"check", "parts"}},
        {.name = "a busy port before the entry keeps the old product too",
         .plan = Plan(unchecked, false, true),
         .partsCode = kExitPortInUse,
         .entryWritten = false,
         .exitCode = kExitPortInUse,
         .called = {"check", "parts"}},
        {.name = "a stage after the entry failed: taken over all the same, the failure's code",
         .plan = Plan(unchecked, true, true),
         .partsCode = kExitInstallFailure,
         .exitCode = kExitInstallFailure,
         .called = {"check", "parts", "take-over"}},
        {.name = "a repair that wrote no entry: the old product keeps its own, 1603",
         .plan = Plan(unchecked, false, true),
         .entryWritten = false,
         .exitCode = kExitInstallFailure,
         .called = {"check", "parts"}},
        {.name = "no take-over asked: a failure after the entry is the failure's alone",
         .plan = Plan(unchecked, false, false),
         .partsCode = kExitInstallFailure,
         .exitCode = kExitInstallFailure,
         .called = {"check", "parts"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Steps and operation are made anew for each case, so neither the noted calls nor a
        // recorded failure reaches the next one.
        Steps steps;
        // All seven answers are copied from the case, so the defaults that count are those of
        // Case. An answer added to Steps needs its line here, or the cases cannot set it.
        steps.checkType = c.checkType;
        steps.checkCode = c.checkCode;
        steps.entryWritten = c.entryWritten;
        steps.implicitAccepted = c.implicitAccepted;
        steps.implicitCode = c.implicitCode;
        steps.dataPartAccepted = c.dataPartAccepted;
        steps.partsCode = c.partsCode;
        OperationRun operation("upgrade");
        std::vector<std::string> ends;
        const int code = RunUpgrade(c.plan, steps, operation,
                                    [&ends](const std::string& stage, StageEnd how) {
                                        // Other ways a stage can end are passed over, so the list
                                        // holds only the stages that ended the operation.
                                        if (how == StageEnd::kEndsOperation)
                                            ends.push_back(stage);
                                    });
        EXPECT_EQ(code, c.exitCode);
        EXPECT_EQ(steps.called, c.called);
        // Holds for failed and declined upgrades as well: the operation must be finished by the
        // time RunUpgrade returns, on every path.
        EXPECT_TRUE(operation.Outcome().Finished());
        // When the parts fail after the entry was written, the take-over still runs, yet one
        // ending stage is expected and not two.
        EXPECT_EQ(ends.size(), c.exitCode == kExitSuccess ? 0u : 1u) << "one stage ends a failed upgrade";
        // A declined question counts as a failure here too, since its exit code is 1602 and not
        // success.
        EXPECT_EQ(operation.Outcome().HasFailures(), c.exitCode != kExitSuccess);
    }
}

} // namespace
} // namespace SetUp
