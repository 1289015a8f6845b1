#pragma once
// Operations as stages over units, on one runner. An operation is a list of stages taken in order: a
// stage is a plain action, or the component units of a ComponentStagePlan, each batch on the calling
// worker or on a group thread of its own. The runner counts the stages, checks the cancel flag before
// each stage and between units, records a failed unit once, writes the run record's lines (the start,
// each unit's begin and end, the end) and ends the operation through its end callback. It waits for
// the group threads within a bound: a group that is still running then is left to finish on its own
// (it starts no further unit), recorded as the run's failure, and the operation ends there, failed.
// The record gets a line per plain stage, the units of a removal stage begin as removals, and the end
// line names why the operation stopped and its exit code, as the host's outcome gives them.
//
// No operating system here: the engine is the host (the cancel flag, the stage counter, the failure
// record) and writes the record's file; the native tests stand in for both.
#include <functional>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "InstallStages.h"
#include "plan/RunRecord.h"

namespace SetUp {

// What a failure of an operation is: it decides the exit code (OperationRun.h, OutcomeExitCode).
enum class FailureKind {
    kUnit,       // a component's unit failed
    kBusyPort,   // a port a component wanted was in use and no other one was chosen
    kFilesInUse, // a removal left only files a running program holds, deleted at the next restart
    kOther,      // a stage outside the units failed
};

// What the runner asks of the engine it runs an operation for.
class IOperationHost {
public:
    virtual ~IOperationHost() = default;
    // The operation is stopping: no unit starts any more, and the later stages do as their
    // WhenCancelled says.
    virtual bool CancelRequested() = 0;
    // A unit of a group is about to start: false when the operation is stopping (it does not start). A host
    // whose stops may come from another thread decides and tells the start as one step with its stops, so
    // that its log never shows a unit started after the stop that should have kept it from starting.
    virtual bool BeginUnit(int componentId) { return !CancelRequested(); }
    // Stops the operation for the reason it is stopping for (the user's cancel unless another was noted).
    virtual void RequestStop() = 0;
    // Stops it for this reason (the first reason given stays); exitCode is a stage's own code
    // (StopReason::kEndedByStage). A host that keeps no reasons only stops.
    virtual void Stop(StopReason reason, int exitCode) { RequestStop(); }
    // Why it is stopping (kNone while it runs on). A host that keeps no reasons knows only the cancel.
    virtual StopReason Stopped() { return CancelRequested() ? StopReason::kUserCancel : StopReason::kNone; }
    // The record's end line once the stages are through; endedByStage: a stage ended the operation.
    virtual RunEndFacts Ending(bool endedByStage);
    // Begins the count of an operation: no stage counted yet, of this total.
    virtual void setTotalStage(int total) = 0;
    // Counts one stage and reports the progress.
    virtual void updateStage() = 0;
    virtual void RecordFailure(int componentId, const std::string& what) = 0;
    // The same with its kind; a host that keeps no kinds records it as any failure.
    virtual void RecordFailureOfKind(int componentId, const std::string& what, FailureKind kind)
    {
        RecordFailure(componentId, what);
    }
    virtual void RecordRunFailure(const std::string& what) = 0;
    virtual bool HasFailures() = 0;
    // Tells the failures not told yet.
    virtual void ReportFailures() = 0;
    // Where the component stage keeps its group threads while they run (empty between stages).
    virtual std::vector<std::thread>& GroupThreads() = 0;
};

// What a plain stage does when a cancel is pending as it comes up.
enum class WhenCancelled {
    kSkipped,     // no work, not counted
    kCountedOnly, // no work (its action is not called), counted
    kRuns,        // its action runs as without a cancel
};

// How a plain stage's action ended.
enum class StageOutcome {
    kDone,          // counted
    kCutShort,      // stopped by a cancel inside it: not counted
    kEndsOperation, // the operation cannot go on: no later stage runs, the run ends failed
};

// How one unit ended, as the engine's side of it tells.
struct UnitResult {
    bool completed = true;
    std::string failure; // where and why it stopped, when it did not complete
    FailureKind failureKind = FailureKind::kUnit;
};

// The engine's side of one batch of units: made on the thread that runs the batch (a group thread
// makes its own, so that no two threads share what a batch's units share, such as a component object).
struct BatchWork {
    std::function<UnitResult(int componentId)> unit;
    // After the batch; whole: no unit was left out for a cancel.
    std::function<void(bool whole)> end;
    // False for a batch that runs its units whatever the cancel flag says.
    bool stopsOnCancel = true;
    // How a unit that completed ends in the run record.
    UnitEnd completedAs = UnitEnd::kInstalled;
};
using BatchWorkOf = std::function<BatchWork(const ComponentBatch& batch)>;

struct OperationStage {
    std::string name;
    // The progress stages it counts: a plain stage when it is done (or cancelled, kCountedOnly); a
    // stage of units one per unit that ran, as each ends.
    int counts = 1;
    WhenCancelled whenCancelled = WhenCancelled::kSkipped;
    // A plain stage's work (empty for a stage of units).
    std::function<StageOutcome()> action;

    // A stage of units: skipped as a whole when a cancel is pending as it comes up, unless whenCancelled
    // is kRuns (its batches then decide, by stopsOnCancel, whether their units run).
    ComponentStagePlan units;
    BatchWorkOf work;
    // On the calling worker once every batch has ended (or was given up at the bound), unless a cancel
    // is pending then.
    std::function<void()> afterUnits;
    // The failures so far are told when the stage ends.
    bool reportsFailures = false;
};

struct Operation {
    std::vector<OperationStage> stages;
    // Called last, after the record's end line: how the run ended, and whether a stage ended it early.
    std::function<void(RunEnd how, bool endedByStage)> ended;

    // The stages the operation counts when nothing is cancelled.
    int StageTotal() const;
    std::vector<std::string> StageNames() const;
};

// How long the component stage waits for its group threads once the worker's own batches are done.
// Every step inside a unit is bounded; this bounds their sum, generously.
constexpr unsigned long kComponentGroupsEndTimeoutMs = 4ul * 60 * 60 * 1000;

class OperationRunner {
public:
    // The host and the record outlive every group thread the runner starts (the engine's live until
    // the process ends).
    OperationRunner(IOperationHost& host, IRunRecordWriter& record) : m_host(host), m_record(record) {}
    OperationRunner(const OperationRunner&) = delete;
    OperationRunner& operator=(const OperationRunner&) = delete;

    // The object that keeps the host and the record alive (an operation that is its own host): each group
    // thread holds it while it runs, also one left running at the bound.
    void KeepAlive(std::weak_ptr<void> owner) { m_owner = std::move(owner); }
    // A shorter bound for the group threads (0: kComponentGroupsEndTimeoutMs).
    void SetGroupsEndBound(unsigned long timeoutMs) { m_groupsEndBoundMs = timeoutMs; }

    // The record's first lines, written before the operation's first change.
    bool Begin(const std::string& recordPath, const RunRecordStart& start);
    // Runs the stages in order, then tells the failures not told yet, writes the record's end line and
    // calls the operation's end callback. A stage that ends the operation (StageOutcome::kEndsOperation)
    // stops it as ended by a stage with exit code 1603 unless it was stopped already; a stage whose step
    // stopped it so (StopReason::kEndedByStage, with the step's code) ends it after that stage. The stage total is the caller's to set (StageTotal), before
    // the worker starts.
    RunEnd Run(const Operation& operation);
    // One stage, alone or as a stage of an operation.
    StageOutcome RunStage(const OperationStage& stage);
    // One unit on the calling thread: nothing when a cancel is pending (and stopsOnCancel); else its
    // begin line, the body, its failure recorded once, its end line and its stage counted. False when
    // it did not run.
    bool RunUnit(int componentId, const std::function<UnitResult()>& body, bool stopsOnCancel = true,
                 UnitEnd completedAs = UnitEnd::kInstalled);

private:
    // False when a group thread was given up at the bound.
    bool RunUnits(const OperationStage& stage);
    // Runs a batch's units until a cancel leaves the rest out; then the batch's end.
    void RunBatch(const ComponentBatch& batch, const BatchWork& work);

    IOperationHost& m_host;
    IRunRecordWriter& m_record;
    unsigned long m_groupsEndBoundMs = 0;
    std::weak_ptr<void> m_owner;
};

} // namespace SetUp
