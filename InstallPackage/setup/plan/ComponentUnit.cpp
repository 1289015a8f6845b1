// The unit of one component's installation (ComponentUnit.h); no operating system here.
#include "ComponentUnit.h"

#include <algorithm>

#include "base/Log.h"

namespace SetUp {

// Runs one component's step plans as a sequence that a first failure stops, and keeps what is
// needed to undo its saves. Run executes a plan, then notes from the finished actions which
// services must stay registered and which saves are still open. A non-empty m_failure is the
// stopped state, and later calls of Run in the open unit then execute nothing. RunUnit drives the
// order: Begin clears the state of the unit before, the moves follow, and a stopped unit gets its
// put-back before End.
void ComponentUnit::Begin()
{
    m_open = true;
    m_unpackBegun = false;
    m_failure.clear();
    m_registered.clear();
    m_saved.clear();
}

// Only the open flag changes: Stopped and Failure still answer for the finished unit until the
// next Begin.
void ComponentUnit::End()
{
    m_open = false;
}

void ComponentUnit::Stop(const std::string& reason)
{
    // An empty reason becomes "stopped", because an empty m_failure would read as a unit that has
    // not stopped.
    if (m_open && m_failure.empty())
        m_failure = reason.empty() ? std::string("stopped") : reason;
}

StepResult ComponentUnit::Run(const std::string& step, const Plan& plan, IActionRunner& runner,
                              const CancelQuery& cancelled)
{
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
    // Filled while the plan is composed: the index of each inserted put-back in the executed plan,
    // in ascending order.
    std::vector<std::pair<size_t, SavedCopy>> owed;
    const StepResult performed =
        ExecutePlan(step, m_open && m_record ? WithOwedPutBacks(plan, owed) : plan, runner, cancelled);
    // The plan's own actions, without the put-backs put before them.
    StepResult result;
    result.status = performed.status;
    // One pass is enough because owed ascends. For a plan A, B with a put-back before B, the
    // executed plan is A, P, B and owed holds index 1, so the result keeps A and B.
    auto next = owed.begin();
    for (size_t i = 0; i < performed.actions.size(); ++i) {
        if (next == owed.end() || next->first != i) {
            result.actions.push_back(performed.actions[i]);
            continue;
        }
        const SavedCopy& copy = next->second;
        const ActionResult::Outcome outcome = performed.actions[i].outcome;
        if (outcome == ActionResult::kDone) {
            LOG("%s: put back from %s, which an earlier run could not put back", copy.original.c_str(),
                copy.copy.c_str());
            // The record goes only after the copy succeeded; left standing, it would make a later
            // run put the same old content back again.
            if (!m_record->Remove(copy.copy))
                LOG("the record of %s could not be removed", copy.copy.c_str());
        } else if (outcome == ActionResult::kFailed) {
            LOG("%s could not be put back from %s again: the copy stays as it is, recorded, and the step stops "
                "before it would touch it",
                copy.original.c_str(), copy.copy.c_str());
        }
        ++next;
    }
    if (m_open) {
        for (size_t i = 0; i < result.actions.size(); ++i) {
            // The index fits both lists only because the inserted put-backs were filtered out
            // above.
            const Postcondition& leaves = plan.Actions()[i].leaves;
            if (result.actions[i].outcome != ActionResult::kDone || leaves.kind != Postcondition::kServiceRegistered)
                continue;
            const bool known = std::any_of(m_registered.begin(), m_registered.end(), [&](const Postcondition& seen) {
                return seen.subject == leaves.subject && seen.folder == leaves.folder;
            });
            if (!known)
                m_registered.push_back(leaves);
        }
    }
    // Also done for a failed step, since the actions finished before the failure may have saved
    // something that must go back.
    if (m_open)
        NoteSavesAndRestores(plan, result);
    if (m_open && !result.Ok()) {
        std::string where = "step " + step;
        // Searches the executed actions, not the filtered result, so that a failed put-back is
        // named as the place of the stop too.
        for (const ActionResult& action : performed.actions) {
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

void ComponentUnit::NoteSavesAndRestores(const Plan& plan, const StepResult& result)
{
    for (size_t i = 0; i < result.actions.size(); ++i) {
        const Action& action = plan.Actions()[i];
        // An action that was not done, or was done but marked skipped, changes neither the open
        // saves nor the restores.
        if (result.actions[i].outcome != ActionResult::kDone || result.actions[i].skipped)
            continue;
        // Restores are handled before saves, so an action that does both for the same thing leaves
        // its new save open.
        if (!action.restores.empty()) {
            for (auto saved = m_saved.begin(); saved != m_saved.end();)
                saved = saved->what == action.restores ? m_saved.erase(saved) : saved + 1;
        }
        if (action.saves.empty())
            continue;
        Plan putBack;
        // An action's own put-back wins; otherwise the copy is reversed. A save of a.ini to
        // a.ini_bak has the target a.ini_bak and saves a.ini, so the put-back copies a.ini_bak to
        // a.ini.
        if (action.putBack)
            putBack.Custom("put back " + action.saves, action.putBack);
        else if (action.kind == ActionKind::kCopyTree)
            putBack.CopyTree(action.target, action.saves);
        else if (action.kind == ActionKind::kCopyFile)
            putBack.Copy(action.target, action.saves);
        else
            continue; // nothing it saved can be put back by the unit
        // A later save of the same thing replaces the earlier one: this run's copy is the one to put back.
        for (auto saved = m_saved.begin(); saved != m_saved.end();)
            saved = saved->what == action.saves ? m_saved.erase(saved) : saved + 1;
        m_saved.push_back({action.saves, putBack.Actions().front()});
    }
}

Plan ComponentUnit::WithOwedPutBacks(const Plan& plan, std::vector<std::pair<size_t, SavedCopy>>& owed) const
{
    Plan with;
    std::vector<std::string> seen;
    for (const Action& action : plan.Actions()) {
        // These kinds delete or overwrite their target; the lookup uses the target alone, not the
        // source.
        const bool touches = action.kind == ActionKind::kDeleteFile || action.kind == ActionKind::kRemoveFolder ||
                             action.kind == ActionKind::kCopyFile || action.kind == ActionKind::kCopyTree ||
                             action.kind == ActionKind::kMove;
        SavedCopy copy;
        // The record still stands while the plan is composed, so seen is what keeps a second
        // action on the same copy from inserting a second put-back.
        if (touches && !action.target.empty() && std::find(seen.begin(), seen.end(), action.target) == seen.end() &&
            m_record->Find(action.target, copy)) {
            seen.push_back(action.target);
            LOG("%s is the saved copy of %s that an earlier run could not put back: it goes back first",
                copy.copy.c_str(), copy.original.c_str());
            // The size before the insertion is the index the put-back is about to get.
            owed.emplace_back(with.Actions().size(), copy);
            if (copy.folder)
                with.CopyTree(copy.copy, copy.original);
            else
                with.Copy(copy.copy, copy.original);
        }
        with.Append(action);
    }
    return with;
}

// Adds exactly one action per entry of m_saved, in the same order; PutBack relies on this to match
// results to saves by index.
Plan ComponentUnit::PutBackPlan() const
{
    Plan plan;
    for (const Saved& saved : m_saved) {
        if (saved.putBack.kind == ActionKind::kCustom)
            plan.Custom(saved.putBack.description, saved.putBack.run);
        else if (saved.putBack.kind == ActionKind::kCopyTree)
            plan.CopyTree(saved.putBack.source, saved.putBack.target);
        else
            plan.Copy(saved.putBack.source, saved.putBack.target);
    }
    return plan.AllBestEffort();
}

bool ComponentUnit::PutBack(IActionRunner& runner)
{
    const Plan plan = PutBackPlan();
    if (plan.Empty())
        return true;
    if (!m_unpackBegun) {
        LOG("the unit stopped (%s) before its unpacking: what it saved is where it was, and its copies stay",
            m_failure.c_str());
        // Dropping the saves makes a second call find nothing to do.
        m_saved.clear();
        return true;
    }
    LOG("the unit stopped (%s) before it put back what it saved: %d to put back", m_failure.c_str(),
        static_cast<int>(plan.Actions().size()));
    // Calls ExecutePlan directly, as Run would refuse a stopped unit, and passes no cancel query,
    // so a cancelled step does not cut the put-back short.
    const StepResult result = ExecutePlan("the put-back of the stopped unit", plan, runner);
    bool all = true;
    for (size_t i = 0; i < result.actions.size(); ++i) {
        if (result.actions[i].outcome == ActionResult::kDone)
            continue;
        all = false;
        const Action& putBack = m_saved[i].putBack;
        // A custom put-back is a function held in memory, with no source and target that a later
        // run could be given.
        if (putBack.kind == ActionKind::kCustom || !m_record) {
            LOG("not put back: %s -- its saved copy stays where it is", m_saved[i].what.c_str());
            continue;
        }
        // Beside the file that is there, the copy would pass for an old one: the record keeps it.
        const bool recorded = m_record->Add({putBack.source, putBack.target, putBack.kind == ActionKind::kCopyTree});
        LOG("not put back: %s -- its saved copy %s stays, %s", m_saved[i].what.c_str(), putBack.source.c_str(),
            recorded ? "recorded: a later run puts it back before it saves anew" : "but it could not be recorded");
    }
    m_saved.clear();
    return all;
}

// Gives an empty plan when no finished action left a service registered.
Plan ComponentUnit::EndChecks() const
{
    Plan plan;
    for (const Postcondition& registered : m_registered)
        plan.Check(registered);
    return plan;
}

bool RunUnit(ComponentUnit& unit, const UnitMoves& moves)
{
    unit.Begin();
    // Pointers let the loop recognise the unpack move by its address, without copying the
    // functions.
    for (const std::function<void()>* move : {&moves.installing, &moves.unpack, &moves.installed, &moves.endChecks}) {
        if (unit.Stopped())
            break;
        // Set before the move runs, so an unpacking that fails halfway already counts as begun and
        // its overwritten files are put back.
        if (move == &moves.unpack)
            unit.UnpackBegins();
        if (*move)
            (*move)();
    }
    const bool completed = !unit.Stopped();
    // Runs while the unit is still open, and after completed was read, so the outcome of the
    // put-back does not change the returned value.
    if (!completed && moves.putBack)
        moves.putBack();
    unit.End();
    return completed;
}

} // namespace SetUp
