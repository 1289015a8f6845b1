#pragma once
// One operation of the engine as one object: what was decided for it on the caller's thread (its run,
// gathered once; its stage list, built once; its stage total; its record's start) and what became of
// it on its worker (its outcome: the failures, each with its kind, why it stopped, the exit code both
// give, and the finished signal). The worker runs the object the caller built; nothing is decided
// again. The engine keeps the current one (CurrentOperation); a new operation replaces it, so that a
// second operation in the same process starts clean, while a worker of the one before still holds its
// own.
//
// No operating system here: the engine fills the run and the stages' works; the native tests drive the
// outcome table directly.
#include <atomic>
#include <condition_variable>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "OperationRunner.h"
#include "plan/RunRecord.h"
#include "run/Run.h"

namespace SetUp {

struct OperationFailure {
    FailureKind kind = FailureKind::kOther;
    std::string text;
};

// The exit code of an operation's outcome. A stage that ended the operation gives its own code; an
// abort, a failed database initialisation and a group given up at its bound end it failed (1603); a
// user's confirmed cancel ends it with 0. Without a stop the failures decide: none 0; every one a busy
// port 10049; every one files in use 3010; anything else 1603.
int OutcomeExitCode(StopReason stop, int stageExitCode, const std::vector<FailureKind>& failures);
// The record's word for the same outcome: cancelled only for the user's cancel; failed for any other
// stop or any failure; else succeeded.
RunEnd OutcomeRunEnd(StopReason stop, bool anyFailure);

// What became of an operation. Safe to use from every thread of the operation.
class OperationOutcome {
public:
    void Fail(FailureKind kind, const std::string& text);
    std::vector<OperationFailure> Failures() const;
    std::vector<std::string> FailureTexts() const;
    bool HasFailures() const;
    int CountOf(FailureKind kind) const;
    // The failures not told yet, from now on told.
    std::vector<std::string> TakeUntold();

    // Stops the operation for the reason; the first reason given stays (a cancel after an abort does not
    // make the abort a cancel). exitCode is the code of a stage that ends the operation (kEndedByStage).
    // True when this call stopped it.
    bool Stop(StopReason reason, int exitCode = 0);
    StopReason Stopped() const;
    bool Stopping() const { return Stopped() != StopReason::kNone; }
    // A reason a later stop without one (RequestStop: a page that ends the run after it was told) takes;
    // the operation goes on until then.
    void NoteStopReason(StopReason reason);
    // The reason a stop without one takes: the noted one, else the user's cancel.
    StopReason PendingReason() const;

    int ExitCode() const;
    RunEndFacts Ending() const;

    // The finished signal: the worker has ended (or the operation ended without one).
    void Finish();
    bool Finished() const;
    // Waits up to the time-out for the signal; true when it came.
    bool WaitFinished(unsigned long timeoutMs);

private:
    mutable std::mutex m_mutex;
    std::condition_variable m_finishedChanged;
    std::vector<OperationFailure> m_failures;
    size_t m_told = 0;
    StopReason m_stop = StopReason::kNone;
    StopReason m_noted = StopReason::kNone;
    int m_stageExitCode = 0;
    bool m_finished = false;
};

class OperationRun {
public:
    explicit OperationRun(std::string name = std::string()) : m_name(std::move(name)) {}
    OperationRun(const OperationRun&) = delete;
    OperationRun& operator=(const OperationRun&) = delete;

    // "install", "repair", "modify", "uninstall", ... ("" before the first operation).
    const std::string& Name() const { return m_name; }
    OperationOutcome& Outcome() { return m_outcome; }
    const OperationOutcome& Outcome() const { return m_outcome; }

    // --- the stage count --------------------------------------------------------------------------------
    // No stage counted yet, of this total.
    void SetStageTotal(int total);
    // Counts one stage (never beyond the total): the count and the total after it.
    void CountStage(int& current, int& total);
    int CountedStages() const;
    int StageTotal() const;
    // The cancel of a running operation: stops it for the reason unless it has counted its last stage
    // (it reached 100 %: it is complete, and a cancel takes nothing back). Decided against the count
    // atomically: a stage counted after the stop is the stopped operation's. False only when it was
    // complete; an operation stopped already (for another reason) answers true and keeps its reason.
    bool StopUnlessComplete(StopReason reason);

    // The worker takes the operation to run it: true the first time only, so that it runs once.
    bool Take() { return !m_taken.exchange(true); }

    // --- what the caller's thread decided ---------------------------------------------------------------
    // The run every component object of the operation shares, gathered once.
    std::shared_ptr<const Run> run;
    // The stages, built once; the worker runs them.
    Operation operation;
    // The record's first lines and where they go ("" for an operation without a record).
    RunRecordStart recordStart;
    std::string recordPath;
    // The engine's works the stages call, kept as long as the operation.
    std::shared_ptr<void> works;
    // Nobody is there to end the operation after an abort or a failed database initialisation (an
    // unattended run): the engine stops it itself.
    bool stopsOnAbort = false;

private:
    std::string m_name;
    std::atomic<bool> m_taken{false};
    OperationOutcome m_outcome;
    mutable std::mutex m_stageMutex;
    int m_currentStage = 0;
    int m_totalStage = 0;
};

// How long a page or a cancel waits for an operation's worker to end: the component groups within
// kComponentGroupsEndTimeoutMs, every stage within its own bound, and more than enough beside.
constexpr unsigned long kWorkerEndBoundMs = kComponentGroupsEndTimeoutMs + 30ul * 60 * 1000;

// Waits for the stopped operation's worker until it has ended or the bound has passed, then reports once,
// whichever came: ended true when the worker had ended. Every wait for a stopped worker ends this way, so
// that whoever waits (a wait box) is told in either case.
void AwaitStoppedWorker(OperationRun& operation, unsigned long boundMs, const std::function<void(bool ended)>& report);

// The engine's current operation: an idle one until the first begins, then the last one begun.
class CurrentOperation {
public:
    CurrentOperation() : m_current(std::make_shared<OperationRun>()) {}
    // A new operation, clean, from now on the current one.
    std::shared_ptr<OperationRun> Begin(const std::string& name);
    std::shared_ptr<OperationRun> Get() const;

private:
    mutable std::mutex m_mutex;
    std::shared_ptr<OperationRun> m_current;
};

} // namespace SetUp
