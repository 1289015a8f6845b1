// The executor loop and the judgement of an action's outcome; no operating system here.
#include "PlanExecutor.h"

#include "base/Log.h"

namespace SetUp {

namespace {

// Judges one action; the outcome's detail says why it failed.
bool Judge(const Action& action, IActionRunner& runner, ActionResult& outcome)
{
    std::string& detail = outcome.detail;
    if (action.UsesCmd() && !action.line.IsValid()) {
        detail = "refused: the value '" + action.line.Refused() +
                 "' cannot be passed to the command interpreter safely; nothing ran";
        return false;
    }
    const ActionReport report = runner.Perform(action);
    detail = report.detail;
    outcome.timedOut = report.timedOut;
    outcome.leftRunning = report.leftRunning;
    outcome.cancelled = report.cancelled;
    if (action.leaves.kind == Postcondition::kNone)
        return action.WithoutResultContract() ? report.completed : report.succeeded;

    // A removal that found nothing to remove has just seen the absence it is to leave: asking again
    // would ask the service manager or the process list the same question twice in a row.
    const bool absence = action.doneWhenAbsent && action.leaves.IsAbsence();
    const bool holds = (absence && report.foundAbsent) || runner.Holds(action.leaves);
    if (!holds)
        detail += (detail.empty() ? "" : "; ") + action.leaves.Describe() + " does not hold";
    // An absence that holds is what the action was for; batch files and programs have no result but
    // what they leave.
    if (absence || action.WithoutResultContract())
        return holds;
    if (!report.succeeded && holds)
        detail += (detail.empty() ? "" : "; ") + action.leaves.Describe() + " holds, but the action itself failed";
    return report.succeeded && holds;
}

} // namespace

const char* OutcomeName(ActionResult::Outcome outcome)
{
    switch (outcome) {
    case ActionResult::kDone: return "done";
    case ActionResult::kFailed: return "FAILED";
    case ActionResult::kPassed: return "failed, passed (best effort)";
    case ActionResult::kNotRun: return "not run";
    }
    return "";
}

StepResult ExecutePlan(const std::string& step, const Plan& plan, IActionRunner& runner, const CancelQuery& cancelled)
{
    StepResult result;
    const std::vector<Action>& actions = plan.Actions();
    const int count = static_cast<int>(actions.size());
    result.actions.reserve(actions.size());
    for (const Action& action : actions)
        result.actions.push_back({action.description, ActionResult::kNotRun, ""});

    for (int i = 0; i < count; ++i) {
        const Action& action = actions[i];
        ActionResult& outcome = result.actions[i];
        if (i > 0 && cancelled && cancelled()) {
            result.status = StepResult::kCancelled;
            LOG("%s [%d/%d] cancelled before: %s", step.c_str(), i + 1, count, action.description.c_str());
            break;
        }
        if (action.onlyIf.kind != Postcondition::kNone && !runner.Holds(action.onlyIf)) {
            outcome.outcome = ActionResult::kDone;
            outcome.skipped = true;
            outcome.detail = "skipped: " + action.onlyIf.Describe() + " does not hold";
            LOG("%s [%d/%d] skipped: %s -- %s does not hold", step.c_str(), i + 1, count, action.description.c_str(),
                action.onlyIf.Describe().c_str());
            continue;
        }
        LOG("%s [%d/%d] start: %s", step.c_str(), i + 1, count, action.description.c_str());
        const bool ok = Judge(action, runner, outcome);
        outcome.outcome = ok ? ActionResult::kDone : action.vital ? ActionResult::kFailed : ActionResult::kPassed;
        LOG("%s [%d/%d] %s: %s%s%s", step.c_str(), i + 1, count, OutcomeName(outcome.outcome),
            action.description.c_str(), outcome.detail.empty() ? "" : " -- ", outcome.detail.c_str());
        if (outcome.outcome == ActionResult::kFailed) {
            result.status = StepResult::kFailed;
            break;
        }
    }
    runner.StepEnded();
    return result;
}

} // namespace SetUp
