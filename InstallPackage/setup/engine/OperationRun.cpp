#include "OperationRun.h"

#include <algorithm>
#include <chrono>

#include "ExitCodes.h"

namespace SetUp {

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
    if (failures.empty())
        return kExitSuccess;
    const auto all = [&failures](FailureKind kind) {
        return std::all_of(failures.begin(), failures.end(), [kind](FailureKind one) { return one == kind; });
    };
    if (all(FailureKind::kBusyPort))
        return kExitPortInUse;
    if (all(FailureKind::kFilesInUse))
        return kExitRestartRequired;
    return kExitInstallFailure;
}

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

std::vector<OperationFailure> OperationOutcome::Failures() const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_failures;
}

std::vector<std::string> OperationOutcome::FailureTexts() const
{
    std::vector<std::string> texts;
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
    for (size_t i = m_told; i < m_failures.size(); ++i)
        untold.push_back(m_failures[i].text);
    m_told = m_failures.size();
    return untold;
}

bool OperationOutcome::Stop(StopReason reason, int exitCode)
{
    std::lock_guard<std::mutex> lock(m_mutex);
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
    const int exitCode = ExitCode();
    std::lock_guard<std::mutex> lock(m_mutex);
    return RunEndFacts(OutcomeRunEnd(m_stop, !m_failures.empty()), m_stop, exitCode);
}

void OperationOutcome::Finish()
{
    {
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
    return m_finishedChanged.wait_for(lock, std::chrono::milliseconds(timeoutMs), [this] { return m_finished; });
}

// --- the operation ---------------------------------------------------------------------------------------

void OperationRun::SetStageTotal(int total)
{
    std::lock_guard<std::mutex> lock(m_stageMutex);
    m_currentStage = 0;
    m_totalStage = total;
}

void OperationRun::CountStage(int& current, int& total)
{
    std::lock_guard<std::mutex> lock(m_stageMutex);
    m_currentStage = std::min(m_currentStage + 1, m_totalStage);
    current = m_currentStage;
    total = m_totalStage;
}

bool OperationRun::StopUnlessComplete(StopReason reason)
{
    std::lock_guard<std::mutex> lock(m_stageMutex);
    if (m_totalStage > 0 && m_currentStage >= m_totalStage)
        return false;
    m_outcome.Stop(reason);
    return true;
}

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
    return fresh;
}

std::shared_ptr<OperationRun> CurrentOperation::Get() const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_current;
}

} // namespace SetUp
