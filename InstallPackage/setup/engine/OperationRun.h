#pragma once
// One operation of the engine as one object: what was decided for it on the caller's thread (its run,
// gathered once; its stage list, built once; its stage total; its record's start) and what became of
// it on its worker (its outcome: the failures, each with its kind, why it stopped, the exit code both
// give, and the finished signal). The worker runs the object the caller built; nothing is decided
// again. The operation is its own host: its runner, its record writer, its group threads, the failures
// it tells and the page's progress and status callbacks are its own, so that whatever a step of it does,
// also late, on a group thread left running, reaches this operation and no other. Whoever starts it
// holds it. The engine keeps the last one begun only for its members that the pages call by name
// (CurrentOperation); a second operation in the same process starts clean, while a worker of the one
// before still holds its own.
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

#include "InstallCompletion.h"
#include "OperationRunner.h"
#include "plan/RunRecord.h"
#include "run/InstallFolders.h"
#include "run/Run.h"

namespace SetUp {

class OperationRun;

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

// The engine's work on the database's data that a step hands over for its own operation: the keep answer
// and the park or deletion of the data (the operation's keptData). The engine's report implements it beside
// RunReport.
class OperationDataWork {
public:
    virtual ~OperationDataWork() = default;
    virtual void KeepDatabaseData(OperationRun& operation) = 0;
    virtual void DeleteDatabaseData(OperationRun& operation) = 0;
};

// A step's report (Run.h) into its own operation: its failures, its stop and its status line go to the
// operation whose run it reads; what a step hands over to the engine's own work (the web port's file, the
// agent, the database data) goes to the engine's report the run was gathered with, the database data's
// with this operation (OperationDataWork, where that report does it).
class OperationReport : public RunReport {
public:
    explicit OperationReport(OperationRun& operation) : m_operation(operation) {}
    void SetEngine(RunReport* engine) { m_engine = engine; }
    OperationRun& Operation() const { return m_operation; }
    void RecordFailure(const std::string& what) override;
    void RecordBusyPort(int componentId, int port) override;
    void AbortInstall(ComponentUnit* unit) override;
    void EndRun(ComponentUnit* unit, int exitCode, const std::string& why) override;
    void StatusText(const std::wstring& text) override;
    void WriteWebPort(bool maintainCopy) override;
    bool AgentRunning() override;
    void EndAgent() override;
    void DatabaseInitFailing(ComponentUnit* unit) override;
    void DatabaseInitFailed(ComponentUnit* unit) override;
    void KeepDatabaseData() override;
    void DeleteDatabaseData() override;

private:
    OperationRun& m_operation;
    RunReport* m_engine = nullptr;
};

// What a removal (or a roll-back) that keeps the database's data did with them: the folders it keeps (the
// data path, the point-in-time archive), noted when it starts or at its first park; whether it has parked
// them (once per operation: a second park would find the data gone from their path and take the failed move
// for data that never left); and those waiting beside the install root until they are moved back. Each
// operation starts with none: what another one parked is never this one's.
struct KeptDataParking {
    std::vector<std::string> kept;
    bool parked = false;
    std::vector<ParkedFolder> waiting;
};

class OperationRun : public IOperationHost, public std::enable_shared_from_this<OperationRun> {
public:
    explicit OperationRun(std::string name = std::string());
    ~OperationRun() override;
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

    // --- its own host -----------------------------------------------------------------------------------
    // The runner of its stages and units, on this operation and its record writer (made on first use:
    // the record writer is given before).
    OperationRunner& Runner();
    // Where its record's lines go: a writer that writes nothing until one is given (an operation without a
    // record); given once, before the runner is first used.
    void SetRecord(std::shared_ptr<IRunRecordWriter> record);
    IRunRecordWriter& Record();
    // The report a step of this operation's run reports into.
    RunReport& Report() { return m_report; }
    // Holds the run gathered for it: its report becomes this operation's (the engine's work the gathered
    // report did stays with that one).
    void Hold(Run gathered);

    // The page's callbacks (any of them may be empty: an empty one is skipped). Set before the operation
    // starts; a page that goes away clears them, also while the worker runs.
    void SetProgress(std::function<void(int percent)> progress);
    void SetStatusText(std::function<void(const std::wstring&)> statusText);
    // The page's answer to a step's abort and to a failed database initialisation (it stops the operation
    // as it tells the user); without one, an operation that stopsOnAbort stops itself.
    void SetAbortHandler(std::function<void()> abort);
    void SetDbInitFailedHandler(std::function<void()> failed);
    // How the failures not told yet are told (the engine's box or log); without it they are only logged.
    void SetFailureTeller(std::function<void(OperationRun&, const std::vector<std::string>& untold)> tell);
    // The status line, while the operation is not stopping.
    void StatusText(const std::wstring& text);

    // An operation one of this one's stages runs as its own (the upgrade's repair), set when it begins:
    // while and after it runs, it is the one whose stop, failures and run a page that holds this one
    // reads. None until then.
    void SetStageOperation(std::shared_ptr<OperationRun> operation);
    std::shared_ptr<OperationRun> StageOperation() const;
    // The operation that runs now on this one's behalf: its stage operation when it has one, else itself.
    std::shared_ptr<OperationRun> Running();

    // A step's abort, its failed database initialisation (before and after the user was told) and its end
    // of the operation with its exit code; the step's unit (none outside one) stops with each.
    void NotifyAbort(ComponentUnit* unit);
    void NotifyDbInitFailing(ComponentUnit* unit);
    void NotifyDbInitFailed(ComponentUnit* unit);
    void EndByStage(ComponentUnit* unit, int exitCode, const std::string& why);

    // IOperationHost: the runner asks this operation.
    bool CancelRequested() override { return m_outcome.Stopping(); }
    bool BeginUnit(int componentId) override;
    void RequestStop() override { m_outcome.Stop(m_outcome.PendingReason()); }
    void Stop(StopReason reason, int exitCode) override { m_outcome.Stop(reason, exitCode); }
    StopReason Stopped() override { return m_outcome.Stopped(); }
    RunEndFacts Ending(bool) override { return m_outcome.Ending(); }
    void setTotalStage(int total) override { SetStageTotal(total); }
    // Counts one stage and reports the progress through the page's callback.
    void updateStage() override;
    void RecordFailure(int componentId, const std::string& what) override;
    void RecordFailureOfKind(int componentId, const std::string& what, FailureKind kind) override;
    void RecordRunFailure(const std::string& what) override;
    bool HasFailures() override { return m_outcome.HasFailures(); }
    void ReportFailures() override;
    std::vector<std::thread>& GroupThreads() override { return m_threads; }

    // --- what the caller's thread decided ---------------------------------------------------------------
    // The run every component object of the operation shares, gathered once (Hold).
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
    // What the entry answered when it returned the operation: kExitSuccess once its worker started (or it
    // ended without one, its outcome telling why); a refusal's exit code when nothing started.
    int startCode = 0;

    // --- what this operation decided for itself, read by its own steps -------------------------------
    // The operation is a repair: its component objects are made as repairs unless the run mode makes them
    // upgrades, and the database's deployment keeps the installed database files (set before its run is
    // gathered). A roll-back of a repair is a repair's.
    bool repair = false;
    // The HTTP port chosen in this operation (-1: none): written by the web-server step on a group thread,
    // read by the shortcut stage, the maintenance Setup.xml and the finish page's web client.
    std::atomic<int> webPort{-1};
    // A group thread of this operation unpacked the agent (or the run it completes had): its shortcut stage
    // makes the agent's shortcuts.
    std::atomic<bool> agentDeployed{false};
    // The installation that did not finish which this install operation completes (its caller decided it
    // from the record before the operation began): its kept units are not done again, and the folders the
    // unfinished runs created count as this operation's. Completes nothing for any other operation.
    InstallCompletion completion;
    // The kept data this operation parked and brings back (written on its worker and its group threads, one
    // at a time: the database unit's removal, then the clean-up).
    KeptDataParking keptData;
    // A roll-back, while its units are removed (on its worker): the folders the installation it takes back
    // created, the only ones its database unit's removal may delete the data path in.
    bool rollingBack = false;
    std::vector<std::string> rollbackFolders;

private:
    std::string m_name;
    std::atomic<bool> m_taken{false};
    OperationOutcome m_outcome;
    mutable std::mutex m_stageMutex;
    int m_currentStage = 0;
    int m_totalStage = 0;
    // Held while a counted stage is reported: a thread that counted a later stage reports after the one
    // that counted the earlier one, so the bar never moves back.
    std::mutex m_reportMutex;
    mutable std::mutex m_callbackMutex;
    // A unit's start and the database failure's stop, each decided and logged as one step.
    std::mutex m_unitStartMutex;
    std::function<void(int)> m_progress;
    std::function<void(const std::wstring&)> m_statusText;
    std::function<void()> m_abort;
    std::function<void()> m_dbInitFailed;
    std::function<void(OperationRun&, const std::vector<std::string>&)> m_tellFailures;
    std::shared_ptr<OperationRun> m_stageOperation;
    std::mutex m_runnerMutex;
    std::shared_ptr<IRunRecordWriter> m_record;
    std::unique_ptr<OperationRunner> m_runner;
    std::vector<std::thread> m_threads;
    OperationReport m_report{*this};
};

// The operation a run was gathered for (OperationRun::Hold: its report is the operation's), or none for a
// run gathered outside one. What a step of the operation does reaches that operation, never the last one
// begun.
OperationRun* OperationOfRun(const Run& run);

// How long a page or a cancel waits for an operation's worker to end: the component groups within
// kComponentGroupsEndTimeoutMs, every stage within its own bound, and more than enough beside.
constexpr unsigned long kWorkerEndBoundMs = kComponentGroupsEndTimeoutMs + 30ul * 60 * 1000;

// Waits for the stopped operation's worker until it has ended or the bound has passed, then reports once,
// whichever came: ended true when the worker had ended. Every wait for a stopped worker ends this way, so
// that whoever waits (a wait box) is told in either case.
void AwaitStoppedWorker(OperationRun& operation, unsigned long boundMs, const std::function<void(bool ended)>& report);

// The engine's current operation: an idle one until the first begins, then the last one begun. Every
// operation begun is kept until the process ends, as the engine is: a step of it that reports late (a
// group thread left running at its bound, a component object that outlived it) still meets its own.
class CurrentOperation {
public:
    CurrentOperation() : m_current(std::make_shared<OperationRun>()) {}
    // A new operation, clean, from now on the current one.
    std::shared_ptr<OperationRun> Begin(const std::string& name);
    std::shared_ptr<OperationRun> Get() const;

private:
    mutable std::mutex m_mutex;
    std::shared_ptr<OperationRun> m_current;
    std::vector<std::shared_ptr<OperationRun>> m_begun;
};

} // namespace SetUp
