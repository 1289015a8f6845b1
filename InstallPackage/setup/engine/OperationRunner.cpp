/*
 * Runs an operation's stages in order on the calling thread and hands batches of component units
 * to that thread or to group threads. Run passes each stage to RunStage, which calls a plain
 * action or goes through RunUnits and RunBatch down to RunUnit. The host's stop state is what all
 * of them share: it is read before stages, batches and units, so a stop raised anywhere reaches
 * the rest. Group threads report their end through a mutex-guarded block that they own jointly
 * with RunUnits. Begin has to come before Run, so that the record's first lines precede the
 * others.
 */
#include "OperationRunner.h"

#include <chrono>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <thread>

#include "ExitCodes.h"

namespace SetUp {

// The order of the tests matters: Run has already called Stop when a stage ended the operation, so
// CancelRequested() can be true as well, and testing it first would report that failure as a
// cancel. A cancel in turn outranks recorded failures.
RunEndFacts IOperationHost::Ending(bool endedByStage)
{
    return endedByStage        ? RunEnd::kFailed
           : CancelRequested() ? RunEnd::kCancelled
           : HasFailures()     ? RunEnd::kFailed
                               : RunEnd::kSucceeded;
}

int Operation::StageTotal() const
{
    int total = 0;
    // A stage of units ignores its own counts and takes the plan's number: a plain stage with
    // counts 2 and a plan whose StageCount() is 5 make 7.
    for (const OperationStage& stage : stages)
        total += stage.action ? stage.counts : stage.units.StageCount();
    return total;
}

std::vector<std::string> Operation::StageNames() const
{
    std::vector<std::string> names;
    for (const OperationStage& stage : stages)
        names.push_back(stage.name);
    return names;
}

bool OperationRunner::Begin(const std::string& recordPath, const RunRecordStart& start)
{
    return m_record.Begin(recordPath, start);
}

RunEnd OperationRunner::Run(const Operation& operation)
{
    bool endedByStage = false;
    for (const OperationStage& stage : operation.stages) {
        if (RunStage(stage) == StageOutcome::kEndsOperation) {
            // The stage's failure is recorded; the operation ends failed unless it stopped for a reason before.
            m_host.Stop(StopReason::kEndedByStage, kExitInstallFailure);
            endedByStage = true;
            break;
        }
        // A step can stop the host itself while its stage still returns kDone or kCutShort, so the
        // outcome alone is not enough. A user's cancel does not leave the loop: later stages still
        // come up, because those marked kRuns have work to do.
        if (m_host.Stopped() == StopReason::kEndedByStage) {
            endedByStage = true;
            break;
        }
    }
    m_host.ReportFailures();
    const RunEndFacts end = m_host.Ending(endedByStage);
    m_record.RunEnds(end);
    if (operation.ended)
        operation.ended(end.how, endedByStage);
    return end.how;
}

StageOutcome OperationRunner::RunStage(const OperationStage& stage)
{
    // An empty action marks a stage of units. RunUnits deals with the cancel itself and returns
    // false only for a group given up at the bound, so a cancelled stage of units still comes back
    // as kDone.
    if (!stage.action)
        return RunUnits(stage) ? StageOutcome::kDone : StageOutcome::kEndsOperation;
    // A step that ended the operation leaves nothing more to do, whatever a stage does after a cancel.
    if (m_host.CancelRequested() &&
        (stage.whenCancelled != WhenCancelled::kRuns || m_host.Stopped() == StopReason::kEndedByStage)) {
        if (stage.whenCancelled == WhenCancelled::kCountedOnly)
            for (int i = 0; i < stage.counts; ++i)
                m_host.updateStage();
        m_record.StageEnds(stage.name, StageEnd::kSkipped);
        return StageOutcome::kCutShort;
    }
    const StageOutcome outcome = stage.action();
    if (outcome == StageOutcome::kDone)
        for (int i = 0; i < stage.counts; ++i)
            m_host.updateStage();
    m_record.StageEnds(stage.name, outcome == StageOutcome::kDone       ? StageEnd::kDone
                                   : outcome == StageOutcome::kCutShort ? StageEnd::kCutShort
                                                                        : StageEnd::kEndsOperation);
    return outcome;
}

bool OperationRunner::RunUnit(int componentId, const std::function<UnitResult()>& body, bool stopsOnCancel,
                              UnitEnd completedAs)
{
    // A unit refused here leaves no record line and no count. With stopsOnCancel false the host is
    // not asked at all, so BeginUnit is not called for such a unit.
    if (stopsOnCancel && !m_host.BeginUnit(componentId))
        return false;
    if (completedAs == UnitEnd::kRemoved)
        m_record.RemovalBegins(componentId);
    else
        m_record.UnitBegins(componentId);
    const UnitResult result = body();
    if (result.completed) {
        m_record.UnitEnds(componentId, completedAs);
    } else {
        // The failure goes to the host even when the user's cancel caused it; only the end line
        // tells the two apart.
        m_host.RecordFailureOfKind(componentId, result.failure, result.failureKind);
        // Stopped: the user's cancel cut it short; any other end of a unit that did not complete is its failure.
        m_record.UnitEnds(componentId,
                          m_host.Stopped() == StopReason::kUserCancel ? UnitEnd::kStopped : UnitEnd::kFailed,
                          result.failure);
    }
    // Failed units count too, so the progress does not fall behind the total because of them.
    m_host.updateStage();
    return true;
}

void OperationRunner::RunBatch(const ComponentBatch& batch, const BatchWork& work)
{
    bool whole = true;
    // A failed unit does not end the batch, since RunUnit returns true for it; only a unit that
    // was not started does. With components 1, 2, 3 and a cancel during 1, unit 1 finishes, 2 is
    // refused, 3 is not tried, and the batch's end gets false.
    for (int id : batch.components)
        if (!RunUnit(
                id, [&work, id] { return work.unit(id); }, work.stopsOnCancel, work.completedAs)) {
            whole = false;
            break;
        }
    if (work.end)
        work.end(whole);
}

namespace {

// The group threads' ends, shared with the threads: a thread given up at the bound still signals here.
struct GroupEnds {
    std::mutex mutex;
    std::condition_variable ended;
    std::vector<bool> done;
};

} // namespace

bool OperationRunner::RunUnits(const OperationStage& stage)
{
    const bool runsWhenCancelled = stage.whenCancelled == WhenCancelled::kRuns;
    if (m_host.CancelRequested() && !runsWhenCancelled)
        return true;
    // Held by shared_ptr because a detached thread locks and signals it after this method has
    // returned.
    auto ends = std::make_shared<GroupEnds>();
    std::vector<std::thread>& groups = m_host.GroupThreads();
    groups.clear();
    std::vector<ComponentRunner> runners;
    for (const ComponentBatch& batch : stage.units.batches) {
        if (m_host.CancelRequested() && !runsWhenCancelled)
            break;
        // Runs to its end right here, so a group listed after a worker batch starts only once that
        // batch is through.
        if (batch.runner == ComponentRunner::kWorker) {
            RunBatch(batch, stage.work(batch));
            continue;
        }
        const size_t index = groups.size();
        {
            // Threads started earlier may be writing their flags while the vector grows, and
            // vector<bool> can pack neighbouring flags into one word, so even different indexes
            // need the lock.
            std::lock_guard<std::mutex> lock(ends->mutex);
            ends->done.push_back(false);
        }
        runners.push_back(batch.runner);
        // The batch and the work factory are captured by copy, as a thread left running can
        // outlive the stage. The owner is locked here, on the starting thread, and is null when
        // none was set.
        groups.emplace_back([this, batch, work = stage.work, ends, index, owner = m_owner.lock()] {
            RunBatch(batch, work(batch));
            std::lock_guard<std::mutex> lock(ends->mutex);
            ends->done[index] = true;
            ends->ended.notify_all();
        });
    }

    // Every group ends before the stage does, also after a cancel; one that does not end within the
    // bound is left to finish on its own, and nothing after the stage may rely on what it installs.
    const unsigned long boundMs = m_groupsEndBoundMs ? m_groupsEndBoundMs : kComponentGroupsEndTimeoutMs;
    std::vector<bool> done;
    bool allEnded = true;
    {
        std::unique_lock<std::mutex> lock(ends->mutex);
        // The predicate covers groups that ended before the wait began, and with no groups it
        // holds at once.
        ends->ended.wait_for(lock, std::chrono::milliseconds(boundMs), [&ends] {
            for (bool one : ends->done)
                if (!one)
                    return false;
            return true;
        });
        // One copy taken under the lock decides for each group; one that ends just afterwards
        // still counts as given up.
        done = ends->done;
    }
    for (size_t i = 0; i < groups.size(); ++i) {
        if (done[i]) {
            groups[i].join();
            continue;
        }
        // Clearing the vector with a thread still joinable would terminate the process.
        groups[i].detach();
        allEnded = false;
        m_host.RecordRunFailure(std::string("the component group \"") + RunnerName(runners[i]) +
                                "\" did not end within " + std::to_string(boundMs / 1000) + " s: the operation stops");
        m_host.Stop(StopReason::kGroupBound, 0);
    }
    groups.clear();

    // After a given-up group the host has been told to stop, so work that relies on the units'
    // results is held back by the same test as after a cancel.
    if (stage.afterUnits && !m_host.CancelRequested())
        stage.afterUnits();
    if (stage.reportsFailures)
        m_host.ReportFailures();
    return allEnded;
}

} // namespace SetUp
