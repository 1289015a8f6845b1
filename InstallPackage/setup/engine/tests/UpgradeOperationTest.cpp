// The upgrade's stages: which of them run, what ends the operation and with which code, and that the
// take-over of an older product follows only an upgrade that succeeded.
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
    int checkType = 1;
    bool implicitAccepted = true;
    int implicitCode = kExitSuccess;
    bool dataPartAccepted = true;
    int partsCode = kExitSuccess;
    std::vector<std::string> called;

    int CheckDatabase() override { return Note("check", checkType); }
    bool ImplicitUpgradeAccepted() override { return Note("implicit question", implicitAccepted); }
    int ImplicitUpgrade() override { return Note("implicit", implicitCode); }
    bool DataPartAccepted() override { return Note("data question", dataPartAccepted); }
    void UndoDataPart() override { called.push_back("undo"); }
    int UpgradeInstalledParts() override { return Note("parts", partsCode); }
    void TakeOver() override { called.push_back("take-over"); }

private:
    template <typename T> T Note(const char* step, T answer)
    {
        called.push_back(step);
        return answer;
    }
};

struct Case {
    const char* name;
    UpgradePlan plan;
    int checkType = 1;
    bool implicitAccepted = true;
    int implicitCode = kExitSuccess;
    bool dataPartAccepted = true;
    int partsCode = kExitSuccess;
    // expected
    int exitCode = kExitSuccess;
    std::vector<std::string> called;
};

UpgradePlan Plan(int checkedType, bool asksUser, bool takesOver, bool checksDatabase = true)
{
    UpgradePlan plan;
    plan.checksDatabase = checksDatabase;
    plan.checkedType = checkedType;
    plan.asksUser = asksUser;
    plan.takesOver = takesOver;
    return plan;
}

TEST(UpgradeOperation, StagesRunUntilOneEndsTheOperationAndTheTakeOverOnlyAfterSuccess)
{
    const int unchecked = kDbUpgradeNotChecked;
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
        {.name = "a failed unit keeps the old product",
         .plan = Plan(unchecked, true, true),
         .partsCode = kExitInstallFailure,
         .exitCode = kExitInstallFailure,
         .called = {"check", "parts"}},
        {.name = "a busy port keeps the old product too",
         .plan = Plan(unchecked, false, true),
         .partsCode = kExitPortInUse,
         .exitCode = kExitPortInUse,
         .called = {"check", "parts"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Steps steps;
        steps.checkType = c.checkType;
        steps.implicitAccepted = c.implicitAccepted;
        steps.implicitCode = c.implicitCode;
        steps.dataPartAccepted = c.dataPartAccepted;
        steps.partsCode = c.partsCode;
        OperationRun operation("upgrade");
        std::vector<std::string> ends;
        const int code = RunUpgrade(c.plan, steps, operation,
                                    [&ends](const std::string& stage, StageEnd how) {
                                        if (how == StageEnd::kEndsOperation)
                                            ends.push_back(stage);
                                    });
        EXPECT_EQ(code, c.exitCode);
        EXPECT_EQ(steps.called, c.called);
        EXPECT_TRUE(operation.Outcome().Finished());
        EXPECT_EQ(ends.size(), c.exitCode == kExitSuccess ? 0u : 1u) << "one stage ends a failed upgrade";
        EXPECT_EQ(operation.Outcome().HasFailures(), c.exitCode != kExitSuccess);
    }
}

} // namespace
} // namespace SetUp
