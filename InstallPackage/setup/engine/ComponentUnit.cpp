// The unit of one component's installation (ComponentUnit.h); no operating system here.
#include "ComponentUnit.h"

#include <algorithm>

#include "base/Log.h"

namespace SetUp {

void ComponentUnit::Begin()
{
    m_open = true;
    m_failure.clear();
    m_registered.clear();
}

void ComponentUnit::End()
{
    m_open = false;
}

// The first reason wins, and outside Begin and End a call changes nothing. An empty reason is
// stored as "stopped", since an empty m_failure stands for no failure yet.
void ComponentUnit::Stop(const std::string& reason)
{
    if (m_open && m_failure.empty())
        m_failure = reason.empty() ? std::string("stopped") : reason;
}

StepResult ComponentUnit::Run(const std::string& step, const Plan& plan, IActionRunner& runner,
                              const CancelQuery& cancelled)
{
    // A stopped unit runs nothing more: the result is failed, with one kNotRun entry for each
    // action of the plan, so the caller still sees the whole list.
    if (m_open && Stopped()) {
        StepResult skipped;
        skipped.status = StepResult::kFailed;
        const int count = static_cast<int>(plan.Actions().size());
        for (int i = 0; i < count; ++i) {
            const std::string& description = plan.Actions()[i].description;
            skipped.actions.push_back({description, ActionResult::kNotRun, ""});
            LOG("%s [%d/%d] not run: %s -- the unit stopped at %s", step.c_str(), i + 1, count, description.c_str(),
                m_failure.c_str());
        }
        return skipped;
    }

    if (plan.Actions().empty())
        LOG("%s: nothing to do", step.c_str()); // a reader of the log still sees the step was reached
    StepResult result = ExecutePlan(step, plan, runner, cancelled);
    if (m_open) {
        // Entries are matched to the plan by index. A service is noted once its action is done,
        // even if a later action fails the step, and a name already noted is not added again.
        for (size_t i = 0; i < result.actions.size(); ++i) {
            const Postcondition& leaves = plan.Actions()[i].leaves;
            if (result.actions[i].outcome == ActionResult::kDone && leaves.kind == Postcondition::kServiceRegistered &&
                std::find(m_registered.begin(), m_registered.end(), leaves.subject) == m_registered.end())
                m_registered.push_back(leaves.subject);
        }
    }
    if (m_open && !result.Ok()) {
        // A step "installed" failing at "copy x" with the detail "denied" gives "step installed
        // stopped at: copy x -- denied". A cancelled step stops the unit as well.
        std::string where = "step " + step;
        for (const ActionResult& action : result.actions) {
            if (action.outcome == ActionResult::kFailed) {
                where += " stopped at: " + action.description + (action.detail.empty() ? "" : " -- " + action.detail);
                break;
            }
        }
        if (result.status == StepResult::kCancelled)
            where += " was cancelled";
        Stop(where);
    }
    return result;
}

Plan ComponentUnit::EndChecks() const
{
    Plan plan;
    // One check per service, in the order they were first registered; End keeps the list and the
    // next Begin empties it.
    for (const std::string& service : m_registered)
        plan.Check(ServiceRegistered(service));
    return plan;
}

bool RunUnit(ComponentUnit& unit, const UnitMoves& moves)
{
    unit.Begin();
    for (const std::function<void()>* move : {&moves.installing, &moves.unpack, &moves.installed, &moves.endChecks}) {
        if (unit.Stopped())
            break;
        if (*move)
            (*move)();
    }
    // Read after the loop, so a failure in the last move counts too.
    const bool completed = !unit.Stopped();
    unit.End();
    return completed;
}

} // namespace SetUp
