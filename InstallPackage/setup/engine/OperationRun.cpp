/*
 * Gathers what happens to one setup operation and turns it into an exit code and a closing word
 * for its record. Steps report through OperationReport, which Hold() puts into the run;
 * OperationRun passes the reports on to its OperationOutcome or to the page's callbacks. A stop is
 * a reason kept in the outcome, which BeginUnit and StatusText ask for; nothing here interrupts a
 * thread. The record writer has to be given before Runner() is first called, and Finish() releases
 * whoever waits in AwaitStoppedWorker. State is split over several mutexes, and page callbacks are
 * called with the callback mutex released.
 */
#include "OperationRun.h"

#include <algorithm>
#include <chrono>

#include "ExitCodes.h"
#include "base/Log.h"
#include "config/Catalogue.h"
#include "plan/ComponentUnit.h"

namespace SetUp {

// A stop reason outranks the failures: they are looked at only for kNone. A confirmed cancel
// therefore gives kExitSuccess even with failures recorded.
int OutcomeExitCode(StopReason stop, int stageExitCode, const std::vector<FailureKind>& failures)
{
    switch (stop) {
    case StopReason::kEndedByStage: return stageExitCode;
    case StopReason::kUserCancel: return kExitSuccess;
    case StopReason::kAbort:
    case StopReason::kDatabaseInitFailed:
    case StopReason::kGroupBound: return kExitInstallFailure;
    case StopReason::kNone: break;
    }
    // Has to come before the checks below: std::all_of is true for an empty range, so a run
    // without failures would otherwise answer kExitPortInUse.
    if (failures.empty())
        return kExitSuccess;
    const auto all = [&failures](FailureKind kind) {
        return std::all_of(failures.begin(), failures.end(), [kind](FailureKind one) { return one == kind; });
    };
    if (all(FailureKind::kBusyPort))
        return kExitPortInUse;
    if (all(FailureKind::kFilesInUse))
        return kExitRestartRequired;
    // Mixed kinds end here: with one kBusyPort and one kFilesInUse neither check above holds, so
    // the answer is kExitInstallFailure.
    return kExitInstallFailure;
}

// The stage's exit code plays no part: an operation ended by a stage counts as failed here,
// whatever code that stage gave.
RunEnd OutcomeRunEnd(StopReason stop, bool anyFailure)
{
    if (stop == StopReason::kUserCancel)
        return RunEnd::kCancelled;
    if (stop != StopReason::kNone || anyFailure)
        return RunEnd::kFailed;
    return RunEnd::kSucceeded;
}

// --- the outcome ---------------------------------------------------------------------------------------

void OperationOutcome::Fail(FailureKind kind, const std::string& text)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    m_failures.push_back({kind, text});
}

// Returns a copy, so the caller can walk the list without the lock while other threads go on
// adding failures.
std::vector<OperationFailure> OperationOutcome::Failures() const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_failures;
}

std::vector<std::string> OperationOutcome::FailureTexts() const
{
    std::vector<std::string> texts;
    // Failures() takes the lock itself; taking m_mutex here as well would deadlock, as std::mutex
    // is not recursive.
    for (const OperationFailure& failure : Failures())
        texts.push_back(failure.text);
    return texts;
}

bool OperationOutcome::HasFailures() const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return !m_failures.empty();
}

int OperationOutcome::CountOf(FailureKind kind) const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return static_cast<int>(std::count_if(m_failures.begin(), m_failures.end(),
                                          [kind](const OperationFailure& failure) { return failure.kind == kind; }));
}

std::vector<std::string> OperationOutcome::TakeUntold()
{
    std::lock_guard<std::mutex> lock(m_mutex);
    std::vector<std::string> untold;
    // m_told is an index into a list that only grows, so it stays valid. With three failures and
    // m_told at 2, this call returns the third and sets m_told to 3; a second call returns
    // nothing.
    for (size_t i = m_told; i < m_failures.size(); ++i)
        untold.push_back(m_failures[i].text);
    m_told = m_failures.size();
    return untold;
}

bool OperationOutcome::Stop(StopReason reason, int exitCode)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    // Check and assignment share one lock, so of several threads stopping at once exactly one gets
    // true. Callers use that answer to log the stop once. The exit code is stored only with the
    // winning reason.
    if (m_stop != StopReason::kNone || reason == StopReason::kNone)
        return false;
    m_stop = reason;
    m_stageExitCode = exitCode;
    return true;
}

StopReason OperationOutcome::Stopped() const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_stop;
}

void OperationOutcome::NoteStopReason(StopReason reason)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    // The first noted reason stays, as with Stop(), but noting one does not make Stopping() true.
    if (m_noted == StopReason::kNone)
        m_noted = reason;
}

StopReason OperationOutcome::PendingReason() const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_noted != StopReason::kNone ? m_noted : StopReason::kUserCancel;
}

int OperationOutcome::ExitCode() const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    std::vector<FailureKind> kinds;
    for (const OperationFailure& failure : m_failures)
        kinds.push_back(failure.kind);
    return OutcomeExitCode(m_stop, m_stageExitCode, kinds);
}

RunEndFacts OperationOutcome::Ending() const
{
    // ExitCode() locks m_mutex itself, so it has to run before the lock below is taken.
    const int exitCode = ExitCode();
    std::lock_guard<std::mutex> lock(m_mutex);
    return RunEndFacts(OutcomeRunEnd(m_stop, !m_failures.empty()), m_stop, exitCode);
}

void OperationOutcome::Finish()
{
    {
        // Setting the flag under the mutex keeps a waiter that has just tested it from going to
        // sleep and missing the signal. The notification follows after the lock is released, so
        // that a woken thread need not wait for it.
        std::lock_guard<std::mutex> lock(m_mutex);
        m_finished = true;
    }
    m_finishedChanged.notify_all();
}

bool OperationOutcome::Finished() const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_finished;
}

bool OperationOutcome::WaitFinished(unsigned long timeoutMs)
{
    std::unique_lock<std::mutex> lock(m_mutex);
    // The predicate covers spurious wake-ups and a Finish() that came before the wait, which
    // returns at once. On a time-out the result is the flag's value at that moment.
    return m_finishedChanged.wait_for(lock, std::chrono::milliseconds(timeoutMs), [this] { return m_finished; });
}

// --- the operation ---------------------------------------------------------------------------------------

namespace {

// The record of an operation that keeps none: every line goes nowhere.
class NoRecord : public IRunRecordWriter {
public:
    bool Begin(const std::string&, const RunRecordStart&) override { return false; }
    void UnitBegins(int) override {}
    void UnitEnds(int, UnitEnd, const std::string&) override {}
    void RunEnds(const RunEndFacts&) override {}
};

} // namespace

// Starting with a NoRecord keeps m_record from being null, so Runner() and Record() can
// dereference it unchecked.
OperationRun::OperationRun(std::string name) : m_name(std::move(name)), m_record(std::make_shared<NoRecord>()) {}

// Threads in m_threads have to be joined or detached by now: destroying a joinable std::thread
// terminates the process.
OperationRun::~OperationRun() = default;

// Made on first use rather than in the constructor, where weak_from_this() would still be empty.
// The operation therefore has to be owned by a shared_ptr before this is called. The lock makes
// threads that ask at the same time share one runner.
OperationRunner& OperationRun::Runner()
{
    std::lock_guard<std::mutex> lock(m_runnerMutex);
    if (!m_runner) {
        m_runner = std::make_unique<OperationRunner>(*this, *m_record);
        // A group thread left running at its bound keeps its operation (and so its runner) alive.
        m_runner->KeepAlive(weak_from_this());
    }
    return *m_runner;
}

void OperationRun::SetRecord(std::shared_ptr<IRunRecordWriter> record)
{
    std::lock_guard<std::mutex> lock(m_runnerMutex);
    // A null writer, or one that comes after the runner was made, is ignored silently. The runner
    // was built on *m_record, and replacing that could destroy the writer it was given.
    if (record && !m_runner)
        m_record = std::move(record);
}

IRunRecordWriter& OperationRun::Record()
{
    std::lock_guard<std::mutex> lock(m_runnerMutex);
    return *m_record;
}

OperationRun* OperationOfRun(const Run& run)
{
    // The cast gives null both for a run without a report and for one whose report is of another
    // type, so a run that did not go through Hold() yields no operation.
    auto* report = dynamic_cast<OperationReport*>(run.report);
    return report ? &report->Operation() : nullptr;
}

void OperationRun::Hold(Run gathered)
{
    // The gathered report has to be taken over before the next line replaces it; in the other
    // order m_report would become its own engine and WriteWebPort would call itself without end.
    // The held run points at m_report, a member of this object, so its report must not be used
    // once the operation is gone.
    m_report.SetEngine(gathered.report);
    gathered.report = &m_report;
    run = std::make_shared<const Run>(std::move(gathered));
}

void OperationRun::SetProgress(std::function<void(int)> progress)
{
    std::lock_guard<std::mutex> lock(m_callbackMutex);
    m_progress = std::move(progress);
}

void OperationRun::SetStatusText(std::function<void(const std::wstring&)> statusText)
{
    std::lock_guard<std::mutex> lock(m_callbackMutex);
    m_statusText = std::move(statusText);
}

void OperationRun::SetStageOperation(std::shared_ptr<OperationRun> operation)
{
    std::lock_guard<std::mutex> lock(m_callbackMutex);
    m_stageOperation = std::move(operation);
}

std::shared_ptr<OperationRun> OperationRun::StageOperation() const
{
    std::lock_guard<std::mutex> lock(m_callbackMutex);
    return m_stageOperation;
}

std::shared_ptr<OperationRun> OperationRun::Running()
{
    std::shared_ptr<OperationRun> stage = StageOperation();
    // Looks one level down only: a stage operation of the stage operation is not followed.
    // shared_from_this() needs an operation owned by a shared_ptr.
    return stage ? stage : shared_from_this();
}

void OperationRun::SetAbortHandler(std::function<void()> abort)
{
    std::lock_guard<std::mutex> lock(m_callbackMutex);
    m_abort = std::move(abort);
}

void OperationRun::SetDbInitFailedHandler(std::function<void()> failed)
{
    std::lock_guard<std::mutex> lock(m_callbackMutex);
    m_dbInitFailed = std::move(failed);
}

void OperationRun::SetFailureTeller(std::function<void(OperationRun&, const std::vector<std::string>&)> tell)
{
    std::lock_guard<std::mutex> lock(m_callbackMutex);
    m_tellFailures = std::move(tell);
}

void OperationRun::StatusText(const std::wstring& text)
{
    if (CancelRequested())
        return;
    // Copied under the lock and called without it, so the callback may itself set or clear
    // callbacks without a deadlock. Clearing one does not wait for a call already under way.
    std::function<void(const std::wstring&)> statusText;
    {
        std::lock_guard<std::mutex> lock(m_callbackMutex);
        statusText = m_statusText;
    }
    if (statusText)
        statusText(text);
}

void OperationRun::updateStage()
{
    // Counting and reporting happen in one order: a thread that counted a later stage reports after
    // the one that counted the earlier stage, so the bar never moves back. The count itself keeps
    // its own short lock for the readers of the counter.
    std::lock_guard<std::mutex> report(m_reportMutex);
    int current = 0;
    int total = 0;
    CountStage(current, total);
    // Whole-number division rounds down: the third of seven stages gives 300 / 7 = 42, and the
    // seventh exactly 100. A total of 0 reports 0 instead of dividing by zero.
    const int percent = total > 0 ? current * 100 / total : 0;
    std::function<void(int)> progress;
    {
        std::lock_guard<std::mutex> lock(m_callbackMutex);
        progress = m_progress;
    }
    // m_reportMutex is still held here, so the callback must not call updateStage() or wait for a
    // thread that does.
    if (progress)
        progress(percent);
    LOG("total stage = [%d], current stage = [%d]\n", total, current);
}

void OperationRun::RecordFailure(int componentId, const std::string& what)
{
    RecordFailureOfKind(componentId, what, FailureKind::kUnit);
}

void OperationRun::RecordFailureOfKind(int componentId, const std::string& what, FailureKind kind)
{
    LOG("component %d (%s) failed: %s", componentId, GetComponentName(componentId).c_str(), what.c_str());
    // The id is part of the text, which reads "name (7): what" for component 7; the kind is kept
    // apart, since the exit code is decided from it alone.
    m_outcome.Fail(kind, GetComponentName(componentId) + " (" + std::to_string(componentId) + "): " + what);
}

void OperationRun::RecordRunFailure(const std::string& what)
{
    LOG("the operation failed: %s", what.c_str());
    // One kOther failure is enough to rule out the busy-port and files-in-use exit codes, even if
    // the others are all of one such kind.
    m_outcome.Fail(FailureKind::kOther, what);
}

void OperationRun::ReportFailures()
{
    // Each failure is told once: the ones of the component stage when it ends, later ones at the end.
    const std::vector<std::string> untold = m_outcome.TakeUntold();
    if (untold.empty())
        return;
    std::function<void(OperationRun&, const std::vector<std::string>&)> tell;
    {
        std::lock_guard<std::mutex> lock(m_callbackMutex);
        tell = m_tellFailures;
    }
    if (tell) {
        tell(*this, untold);
        return;
    }
    LOG("the %s operation ended with %d failure(s)", m_name.c_str(), static_cast<int>(untold.size()));
    for (const std::string& failure : untold)
        LOG("failed: %s", failure.c_str());
}

// The unit is stopped in any case; what happens to the operation depends on who is there. With a
// handler, the reason is noted and the stop is left to it. Without one, stopsOnAbort decides, and
// if that is false the operation goes on.
void OperationRun::NotifyAbort(ComponentUnit* unit)
{
    if (unit)
        unit->Stop("a step could not go on");
    std::function<void()> abort;
    {
        std::lock_guard<std::mutex> lock(m_callbackMutex);
        abort = m_abort;
    }
    if (abort) {
        // The page stops the operation (RequestStop): the stop is the abort, never a cancel.
        m_outcome.NoteStopReason(StopReason::kAbort);
        abort();
        return;
    }
    // An unattended installation ends as an attended one does after an abort: the component groups
    // finish the component each is in and start no other, and the later stages do no work; the run
    // then reports its failures.
    if (stopsOnAbort && m_outcome.Stop(StopReason::kAbort))
        LOG("the installation stops: every component group finishes the component it is in and starts no other");
}

bool OperationRun::BeginUnit(int componentId)
{
    // Shared with NotifyDbInitFailing, so a unit's start falls either wholly before that stop, and
    // is logged before it, or after it and is refused.
    std::lock_guard<std::mutex> lock(m_unitStartMutex);
    if (m_outcome.Stopping())
        return false;
    LOG("a component group starts unit %d", componentId);
    return true;
}

// Comes before NotifyDbInitFailed and stops the operation at once, even when a page handler
// exists; that handler is only looked for here, not called.
void OperationRun::NotifyDbInitFailing(ComponentUnit* unit)
{
    if (unit)
        unit->Stop("the database could not be initialised");
    // The components after the database need it: whoever ends the run (the page, which rolls the
    // installation back, or the unattended run), no group starts another unit from now on, whatever the
    // user takes to answer the step's message or a cancel question that is open.
    // (Only an operation begun is stopped: a component step run on its own has the engine's idle one.)
    bool handled = false;
    {
        std::lock_guard<std::mutex> lock(m_callbackMutex);
        handled = static_cast<bool>(m_dbInitFailed);
    }
    // Taken after the callback lock is released, so the two are never held together. The outcome's
    // own lock is taken inside this one.
    std::lock_guard<std::mutex> starts(m_unitStartMutex);
    if (!m_name.empty() && (handled || stopsOnAbort) && m_outcome.Stop(StopReason::kDatabaseInitFailed))
        LOG("%s: every component group finishes the component it is in and starts no other",
            handled ? "the database could not be initialised"
                    : "the installation stops after the failed database initialisation");
}

void OperationRun::NotifyDbInitFailed(ComponentUnit* unit)
{
    // A failed database initialisation is the component's failure, as an abort is.
    if (unit)
        unit->Stop("the database could not be initialised");
    std::function<void()> failed;
    {
        std::lock_guard<std::mutex> lock(m_callbackMutex);
        failed = m_dbInitFailed;
    }
    if (failed) {
        // Matters when the operation has not been stopped yet; after NotifyDbInitFailing has
        // stopped it, the reason is already fixed and a later RequestStop() changes nothing.
        m_outcome.NoteStopReason(StopReason::kDatabaseInitFailed);
        failed();
        return;
    }
    // Without a page to cancel it, an unattended installation stops as after an abort: the components
    // after the database need it, so no group starts another component and the later stages do no work.
    if (stopsOnAbort && m_outcome.Stop(StopReason::kDatabaseInitFailed))
        LOG("the installation stops after the failed database initialisation: every component group finishes "
            "the component it is in and starts no other");
}

void OperationRun::EndByStage(ComponentUnit* unit, int exitCode, const std::string& why)
{
    if (unit)
        unit->Stop(why);
    // If the operation was already stopped, the earlier reason wins: this exit code is dropped and
    // nothing is logged, though the unit has been stopped all the same.
    if (m_outcome.Stop(StopReason::kEndedByStage, exitCode))
        LOG("a stage ends the %s operation: %s (exit code %d); no further unit or stage runs", m_name.c_str(),
            why.c_str(), exitCode);
}

// --- a step's report into its operation -------------------------------------------------------------------

void OperationReport::RecordFailure(const std::string& what)
{
    m_operation.RecordRunFailure(what);
}

void OperationReport::RecordBusyPort(int componentId, int port)
{
    // The kind is what counts for the exit code: if every failure is a busy port and nothing
    // stopped the operation, it ends with kExitPortInUse.
    m_operation.RecordFailureOfKind(componentId, "port " + std::to_string(port) + " is in use and no other port was chosen",
                                    FailureKind::kBusyPort);
}

void OperationReport::AbortInstall(ComponentUnit* unit)
{
    m_operation.NotifyAbort(unit);
}

void OperationReport::EndRun(ComponentUnit* unit, int exitCode, const std::string& why)
{
    m_operation.EndByStage(unit, exitCode, why);
}

void OperationReport::StatusText(const std::wstring& text)
{
    m_operation.StatusText(text);
}

void OperationReport::WriteWebPort(bool maintainCopy)
{
    // Without an engine report the request is dropped; AgentRunning() answers false in that case.
    if (m_engine)
        m_engine->WriteWebPort(maintainCopy);
}

bool OperationReport::AgentRunning()
{
    return m_engine && m_engine->AgentRunning();
}

void OperationReport::EndAgent()
{
    if (m_engine)
        m_engine->EndAgent();
}

void OperationReport::DatabaseInitFailing(ComponentUnit* unit)
{
    m_operation.NotifyDbInitFailing(unit);
}

void OperationReport::DatabaseInitFailed(ComponentUnit* unit)
{
    m_operation.NotifyDbInitFailed(unit);
}

void OperationReport::KeepDatabaseData()
{
    // A cast across to a sibling base: it succeeds only if the engine's report also implements
    // OperationDataWork, which is then told which operation the data belongs to. Otherwise the
    // plain call is used, and a null engine fails both tests.
    if (auto* work = dynamic_cast<OperationDataWork*>(m_engine))
        work->KeepDatabaseData(m_operation);
    else if (m_engine)
        m_engine->KeepDatabaseData();
}

void OperationReport::DeleteDatabaseData()
{
    if (auto* work = dynamic_cast<OperationDataWork*>(m_engine))
        work->DeleteDatabaseData(m_operation);
    else if (m_engine)
        m_engine->DeleteDatabaseData();
}

void OperationRun::SetStageTotal(int total)
{
    // Count and total change under one lock, so a reader that takes both through CountStage()
    // never sees the old count with the new total.
    std::lock_guard<std::mutex> lock(m_stageMutex);
    m_currentStage = 0;
    m_totalStage = total;
}

void OperationRun::CountStage(int& current, int& total)
{
    std::lock_guard<std::mutex> lock(m_stageMutex);
    // Capped at the total: with a total of 5 a sixth call still gives 5, so the percentage stays
    // at 100. With a total of 0 the count stays 0.
    m_currentStage = std::min(m_currentStage + 1, m_totalStage);
    current = m_currentStage;
    total = m_totalStage;
}

bool OperationRun::StopUnlessComplete(StopReason reason)
{
    std::lock_guard<std::mutex> lock(m_stageMutex);
    // A total of 0 means no stages were set, which does not count as complete, so such an
    // operation can still be stopped.
    if (m_totalStage > 0 && m_currentStage >= m_totalStage)
        return false;
    // Called with m_stageMutex held, so no thread can count the last stage between the check and
    // the stop. The result is ignored because an earlier stop also counts as stopped.
    m_outcome.Stop(reason);
    return true;
}

// Only waits: the caller has to have stopped the operation first. The report runs on the calling
// thread, and ended false means the worker may still be running.
void AwaitStoppedWorker(OperationRun& operation, unsigned long boundMs, const std::function<void(bool ended)>& report)
{
    const bool ended = operation.Outcome().WaitFinished(boundMs);
    if (report)
        report(ended);
}

int OperationRun::CountedStages() const
{
    std::lock_guard<std::mutex> lock(m_stageMutex);
    return m_currentStage;
}

int OperationRun::StageTotal() const
{
    std::lock_guard<std::mutex> lock(m_stageMutex);
    return m_totalStage;
}

std::shared_ptr<OperationRun> CurrentOperation::Begin(const std::string& name)
{
    auto fresh = std::make_shared<OperationRun>(name);
    std::lock_guard<std::mutex> lock(m_mutex);
    m_current = fresh;
    // This second reference keeps the operation alive after the next Begin() replaces m_current.
    // The idle operation from the constructor is not in this list and goes when its last holder
    // lets go.
    m_begun.push_back(fresh);
    return fresh;
}

// Returns a shared_ptr, so the caller keeps the same operation even if another one begins
// meanwhile.
std::shared_ptr<OperationRun> CurrentOperation::Get() const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_current;
}

} // namespace SetUp
