// A component installed as one unit: the KPS steps' real plans, the unpack between them and the end
// checks, run through the unit against a runner that fails what a case names. What must never happen:
// an unpack over the folder or an `installed` step after a failed `installing`.
#include <gtest/gtest.h>

#include <algorithm>
#include <deque>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "StepPlansSupport.h"
#include "components/KpsAdsPlans.h"
#include "engine/ComponentUnit.h"

using namespace SetUp;
using namespace stepplans;

namespace {

const std::string kKps = "C:\\P\\VRX Servers\\KPS\\";
const std::string kUnpack = "unpack \"C:\\T\\KPS.7z\" into \"C:\\P\\VRX Servers\\KPS\"";

// Every action succeeds and every condition holds, except the ones a case names; a condition can
// also be given its answers in turn (the last one stays).
class UnitRunner : public IActionRunner {
public:
    ActionReport Perform(const Action& action) override
    {
        performed.push_back(action.description);
        if (failing.count(action.description))
            return {true, false, "exit code 1"};
        if (action.kind == ActionKind::kCheck) // a check is made when it runs
            return Holds(action.checked) ? ActionReport{true, true, ""} : ActionReport{true, false, "does not hold"};
        return {true, true, "exit code 0"};
    }
    bool Holds(const Postcondition& condition) override
    {
        const std::string text = condition.Describe();
        auto answers = inTurn.find(text);
        if (answers != inTurn.end() && !answers->second.empty()) {
            const bool answer = answers->second.front();
            if (answers->second.size() > 1)
                answers->second.pop_front();
            return answer;
        }
        return notHolding.count(text) == 0;
    }

    std::set<std::string> failing;
    std::set<std::string> notHolding;
    std::map<std::string, std::deque<bool>> inTurn;
    std::vector<std::string> performed;
};

// The KPS unit as the engine runs it: installing, the unpack, installed, the end checks.
bool RunKpsUnit(ComponentUnit& unit, UnitRunner& runner, const StepFacts& facts)
{
    UnitMoves moves;
    moves.installing = [&] { unit.Run("KPSInstalling", KPSInstallingPlan(facts), runner); };
    moves.unpack = [&] {
        unit.Run("deployComponent", Plan().Unpack("C:\\T\\KPS.7z", kKps.substr(0, kKps.size() - 1)), runner);
    };
    moves.installed = [&] { unit.Run("KPSInstalled", KPSInstalledPlan(facts), runner); };
    moves.endChecks = [&] { unit.Run("end", unit.EndChecks(), runner); };
    return RunUnit(unit, moves);
}

std::string CopyLine(const std::string& from, const std::string& to)
{
    return "cmd /c copy /y \"" + from + "\" \"" + to + "\"";
}

TEST(ComponentUnit, AFailedInstallingLeavesNoUnpackAndNoInstalled)
{
    const Action kKpsEnd = Plan().EndProcess(kKps + "kps.exe").Actions().front();
    const struct Case {
        const char* name;
        std::string failingAction;
        std::string failingCondition;
        std::string stoppedAt; // the action named in the unit's failure
    } cases[] = {
        // The copy fails; an earlier run's "_bak" would still be "present".
        {"the settings backup", CopyLine(kKps + "conf.xml", kKps + "conf_bak.xml"), "",
         CopyLine(kKps + "conf.xml", kKps + "conf_bak.xml")},
        {"the service's removal", "remove service \"KPS\"", "service \"KPS\" absent", "remove service \"KPS\""},
        {"the program's end", "", kKpsEnd.leaves.Describe(), kKpsEnd.description},
    };
    const StepFacts repair = Facts(true, false, "2.4.1");
    const std::vector<std::string> installing = KPSInstallingPlan(repair).Descriptions();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        UnitRunner runner;
        if (!c.failingAction.empty())
            runner.failing.insert(c.failingAction);
        if (!c.failingCondition.empty())
            runner.notHolding.insert(c.failingCondition);
        ComponentUnit unit;
        EXPECT_FALSE(RunKpsUnit(unit, runner, repair));

        // Only `installing` ran: no unpack over the folder, no restore, no install script.
        EXPECT_FALSE(Has(runner.performed, kUnpack)) << "unpacked over the folder";
        for (const std::string& action : runner.performed)
            EXPECT_TRUE(Has(installing, action)) << "ran after `installing` stopped: " << action;
        EXPECT_NE(unit.Failure().find("KPSInstalling"), std::string::npos) << unit.Failure();
        EXPECT_NE(unit.Failure().find(c.stoppedAt), std::string::npos) << unit.Failure();
        // Nothing ran after the failed action: the backups made before it stay for the next run.
        ASSERT_FALSE(runner.performed.empty());
        EXPECT_EQ(runner.performed.back(), c.stoppedAt) << "an action ran after the failed one";
    }
}

TEST(ComponentUnit, AFailedUnpackLeavesNoInstalled)
{
    UnitRunner runner;
    runner.failing.insert(kUnpack);
    ComponentUnit unit;
    EXPECT_FALSE(RunKpsUnit(unit, runner, Facts(true, false, "2.4.1")));
    ASSERT_FALSE(runner.performed.empty());
    EXPECT_EQ(runner.performed.back(), kUnpack) << "something ran after the failed unpack";
    EXPECT_NE(unit.Failure().find("deployComponent stopped at: " + kUnpack), std::string::npos) << unit.Failure();
}

TEST(ComponentUnit, TheInstallScriptsServiceIsCheckedAgainWhenTheUnitEnds)
{
    const std::string registered = "service \"KPS\" registered";
    const struct Case {
        const char* name;
        std::deque<bool> answers; // right after install.bat, then at the end
        bool completes;
    } cases[] = {
        {"registered and still there", {true}, true},
        {"vanished after the script", {true, false}, false},
        {"never registered", {false}, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        UnitRunner runner;
        runner.inTurn[registered] = c.answers;
        ComponentUnit unit;
        EXPECT_EQ(RunKpsUnit(unit, runner, Facts(false, false, "2.4.1")), c.completes) << unit.Failure();
        EXPECT_TRUE(Has(runner.performed, kUnpack));
        EXPECT_EQ(Has(runner.performed, "check " + registered), c.answers.front())
            << "the end checks the services the unit's scripts registered";
        if (!c.completes) {
            EXPECT_NE(unit.Failure().find(registered), std::string::npos) << unit.Failure();
        }
    }
}

TEST(ComponentUnit, PlansAfterTheStopRunNothingAndANewUnitStartsClean)
{
    UnitRunner runner;
    runner.failing.insert("remove service \"KPS\"");
    runner.notHolding.insert("service \"KPS\" absent");
    ComponentUnit unit;
    unit.Begin();
    EXPECT_FALSE(unit.Run("first", Plan().RemoveService("KPS", "C:\\P"), runner).Ok());
    const StepResult later = unit.Run("second", Plan().StopService("A").Copy("C:\\a", "C:\\b"), runner);
    EXPECT_EQ(later.status, StepResult::kFailed);
    ASSERT_EQ(later.actions.size(), 2u);
    for (const ActionResult& action : later.actions)
        EXPECT_EQ(action.outcome, ActionResult::kNotRun);
    EXPECT_EQ(runner.performed.size(), 1u);
    // A later reason does not replace the first one.
    unit.Stop("a step could not go on");
    EXPECT_NE(unit.Failure().find("step first stopped at: remove service \"KPS\""), std::string::npos);
    unit.End();

    // Outside a unit plans run as they are; a new unit forgets the old failure.
    EXPECT_TRUE(unit.Run("outside", Plan().StopService("A"), runner).Ok());
    unit.Begin();
    EXPECT_FALSE(unit.Stopped());
    EXPECT_TRUE(unit.Run("fresh", Plan().StopService("B"), runner).Ok());
    unit.End();
}

} // namespace
