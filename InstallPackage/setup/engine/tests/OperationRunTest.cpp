// The operation object's outcome: the table of stop reason and failures by kind against the exit code and
// the record's end line; the runner's record of an operation that stops for each reason (an abort is no
// cancel); and two operations in one process, the second starting clean while the first's worker still
// holds its own.
#include <gtest/gtest.h>

#include <chrono>
#include <condition_variable>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "ExitCodes.h"
#include "engine/InstallOperation.h"
#include "engine/OperationRun.h"
#include "engine/OperationRunner.h"
#include "engine/Rollback.h"

namespace {

using namespace SetUp;

// --- the outcome table ---------------------------------------------------------------------------------

struct OutcomeCase {
    const char* name;
    StopReason stop;
    int stageExitCode;
    std::vector<FailureKind> failures;
    int exitCode;
    const char* endLine;
};

TEST(OperationOutcome, StopReasonAndFailuresGiveTheExitCodeAndTheRecordsEndLine)
{
    const std::vector<FailureKind> unit = {FailureKind::kUnit};
    const std::vector<FailureKind> ports = {FailureKind::kBusyPort, FailureKind::kBusyPort};
    const std::vector<FailureKind> inUse = {FailureKind::kFilesInUse, FailureKind::kFilesInUse};
    const std::vector<FailureKind> portAndUnit = {FailureKind::kBusyPort, FailureKind::kUnit};
    const std::vector<FailureKind> inUseAndOther = {FailureKind::kFilesInUse, FailureKind::kOther};
    const OutcomeCase cases[] = {
        {.name = "nothing stopped, nothing failed",
         .stop = StopReason::kNone,
         .stageExitCode = 0,
         .failures = {},
         .exitCode = kExitSuccess,
         .endLine = "finished succeeded exit 0\n"},
        {.name = "a unit failed",
         .stop = StopReason::kNone,
         .stageExitCode = 0,
         .failures = unit,
         .exitCode = kExitInstallFailure,
         .endLine = "finished failed exit 1603\n"},
        {.name = "only busy ports",
         .stop = StopReason::kNone,
         .stageExitCode = 0,
         .failures = ports,
         .exitCode = kExitPortInUse,
         .endLine = "finished failed exit 10049\n"},
        {.name = "a busy port and a unit",
         .stop = StopReason::kNone,
         .stageExitCode = 0,
         .failures = portAndUnit,
         .exitCode = kExitInstallFailure,
         .endLine = "finished failed exit 1603\n"},
        {.name = "only files in use",
         .stop = StopReason::kNone,
         .stageExitCode = 0,
         .failures = inUse,
         .exitCode = kExitRestartRequired,
         .endLine = "finished failed exit 3010\n"},
        {.name = "files in use and a stage's failure",
         .stop = StopReason::kNone,
         .stageExitCode = 0,
         .failures = inUseAndOther,
         .exitCode = kExitInstallFailure,
         .endLine = "finished failed exit 1603\n"},
        {.name = "the user cancelled",
         .stop = StopReason::kUserCancel,
         .stageExitCode = 0,
         .failures = {},
         .exitCode = kExitSuccess,
         .endLine = "finished cancelled stop user-cancel exit 0\n"},
        {.name = "the user cancelled a unit halfway",
         .stop = StopReason::kUserCancel,
         .stageExitCode = 0,
         .failures = unit,
         .exitCode = kExitSuccess,
         .endLine = "finished cancelled stop user-cancel exit 0\n"},
        {.name = "a step aborted",
         .stop = StopReason::kAbort,
         .stageExitCode = 0,
         .failures = unit,
         .exitCode = kExitInstallFailure,
         .endLine = "finished failed stop abort exit 1603\n"},
        {.name = "a step aborted, only a busy port recorded",
         .stop = StopReason::kAbort,
         .stageExitCode = 0,
         .failures = ports,
         .exitCode = kExitInstallFailure,
         .endLine = "finished failed stop abort exit 1603\n"},
        {.name = "the database initialisation failed",
         .stop = StopReason::kDatabaseInitFailed,
         .stageExitCode = 0,
         .failures = unit,
         .exitCode = kExitInstallFailure,
         .endLine = "finished failed stop database-init-failed exit 1603\n"},
        {.name = "a group did not end within its bound",
         .stop = StopReason::kGroupBound,
         .stageExitCode = 0,
         .failures = {FailureKind::kOther},
         .exitCode = kExitInstallFailure,
         .endLine = "finished failed stop group-bound exit 1603\n"},
        {.name = "a stage ended it with its code, no failure recorded",
         .stop = StopReason::kEndedByStage,
         .stageExitCode = kExitDatabaseUpgradeTimeout,
         .failures = {},
         .exitCode = kExitDatabaseUpgradeTimeout,
         .endLine = "finished failed stop ended-by-stage exit 1460\n"},
        {.name = "a stage ended it with its code, its unit failed",
         .stop = StopReason::kEndedByStage,
         .stageExitCode = kExitDatabaseUpgradeDeclined,
         .failures = unit,
         .exitCode = kExitDatabaseUpgradeDeclined,
         .endLine = "finished failed stop ended-by-stage exit 1602\n"},
    };
    for (const OutcomeCase& c : cases) {
        SCOPED_TRACE(c.name);
        OperationOutcome outcome;
        for (FailureKind kind : c.failures)
            outcome.Fail(kind, "a failure");
        outcome.Stop(c.stop, c.stageExitCode);
        EXPECT_EQ(outcome.ExitCode(), c.exitCode);
        EXPECT_EQ(RunEndLine(outcome.Ending()), c.endLine);
        EXPECT_EQ(OutcomeExitCode(c.stop, c.stageExitCode, c.failures), c.exitCode);

        // The reader takes the same facts back from the line.
        const RunRecordReading reading = ReadRunRecord("operation install\n" + std::string(c.endLine));
        ASSERT_EQ(reading.operations.size(), 1u);
        EXPECT_TRUE(reading.operations.front().finished);
        EXPECT_EQ(reading.operations.front().stop, c.stop);
        EXPECT_EQ(reading.operations.front().exitCode, c.exitCode);
    }
}

// The first reason stays: the page's stop after an abort keeps it an abort, and a cancel after a stage
// ended the run keeps the stage's code.
TEST(OperationOutcome, TheFirstStopReasonStays)
{
    OperationOutcome aborted;
    aborted.NoteStopReason(StopReason::kAbort);
    EXPECT_FALSE(aborted.Stopping()) << "a noted abort goes on until the page stops it";
    EXPECT_TRUE(aborted.Stop(aborted.PendingReason()));
    EXPECT_EQ(aborted.Stopped(), StopReason::kAbort);
    EXPECT_FALSE(aborted.Stop(StopReason::kUserCancel));
    EXPECT_EQ(aborted.Stopped(), StopReason::kAbort);

    OperationOutcome ended;
    EXPECT_TRUE(ended.Stop(StopReason::kEndedByStage, kExitDatabaseUpgradeFailed));
    EXPECT_FALSE(ended.Stop(StopReason::kUserCancel));
    EXPECT_EQ(ended.ExitCode(), kExitDatabaseUpgradeFailed);

    OperationOutcome cancelled;
    EXPECT_EQ(cancelled.PendingReason(), StopReason::kUserCancel);
    cancelled.Stop(cancelled.PendingReason());
    EXPECT_EQ(cancelled.Stopped(), StopReason::kUserCancel);
    // A step's abort after the user's cancel (its unit failed, the page's stop after it): still the cancel,
    // rolled back and ended with 0.
    cancelled.Fail(FailureKind::kUnit, "a step could not go on");
    cancelled.NoteStopReason(StopReason::kAbort);
    EXPECT_FALSE(cancelled.Stop(cancelled.PendingReason()));
    EXPECT_EQ(cancelled.Stopped(), StopReason::kUserCancel);
    EXPECT_EQ(EndOfAnAbort(cancelled.Stopped()), AbortEnd::kEarlierStopGoesOn);
    EXPECT_EQ(cancelled.ExitCode(), kExitSuccess);
    EXPECT_EQ(RunEndLine(cancelled.Ending()), "finished cancelled stop user-cancel exit 0\n");
    // The other order: the abort noted first ends the run; the user's cancel after it keeps it an abort.
    EXPECT_EQ(EndOfAnAbort(aborted.Stopped()), AbortEnd::kEndsTheRun);
    EXPECT_EQ(aborted.ExitCode(), kExitInstallFailure);
}

// --- the runner over the current operation -------------------------------------------------------------

// The engine's side as CProcessMgr is: every call goes to the current operation.
class Host : public IOperationHost {
public:
    explicit Host(CurrentOperation& operations) : m_operations(operations) {}
    bool CancelRequested() override { return Op().Outcome().Stopping(); }
    void RequestStop() override { Op().Outcome().Stop(Op().Outcome().PendingReason()); }
    void Stop(StopReason reason, int exitCode) override { Op().Outcome().Stop(reason, exitCode); }
    StopReason Stopped() override { return Op().Outcome().Stopped(); }
    RunEndFacts Ending(bool) override { return Op().Outcome().Ending(); }
    void setTotalStage(int total) override { Op().SetStageTotal(total); }
    void updateStage() override
    {
        int current = 0, total = 0;
        Op().CountStage(current, total);
    }
    void RecordFailure(int componentId, const std::string& what) override
    {
        RecordFailureOfKind(componentId, what, FailureKind::kUnit);
    }
    void RecordFailureOfKind(int componentId, const std::string& what, FailureKind kind) override
    {
        Op().Outcome().Fail(kind, std::to_string(componentId) + ": " + what);
    }
    void RecordRunFailure(const std::string& what) override { Op().Outcome().Fail(FailureKind::kOther, what); }
    bool HasFailures() override { return Op().Outcome().HasFailures(); }
    void ReportFailures() override { Op().Outcome().TakeUntold(); }
    std::vector<std::thread>& GroupThreads() override { return m_threads; }

private:
    OperationRun& Op() { return *m_operations.Get(); }
    CurrentOperation& m_operations;
    std::vector<std::thread> m_threads;
};

class Record : public IRunRecordWriter {
public:
    bool Begin(const std::string&, const RunRecordStart& start) override
    {
        m_text = RunRecordStartLines(start);
        return true;
    }
    void UnitBegins(int componentId) override { Append(UnitBeginLine(componentId)); }
    void RemovalBegins(int componentId) override { Append(UnitBeginLine(componentId, true)); }
    void UnitEnds(int componentId, UnitEnd how, const std::string& reason) override
    {
        Append(UnitEndLine(componentId, how, reason));
    }
    void StageEnds(const std::string& name, StageEnd how) override { Append(StageLine(name, how)); }
    void RunEnds(const RunEndFacts& end) override { Append(RunEndLine(end)); }
    std::string Text()
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        return m_text;
    }

private:
    void Append(const std::string& line)
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_text += line;
    }
    std::mutex m_mutex;
    std::string m_text;
};

// An operation of a plain stage, a stage of two units and a plain stage after them; the first unit does
// what the case says to the host (nothing, a cancel, an abort the page then stops, a stage's end), and fails.
enum class FirstUnit { kCompletes, kCancelled, kAborted, kEndsTheRun };

Operation TwoUnits(IOperationHost& host, FirstUnit first, UnitEnd completedAs = UnitEnd::kInstalled)
{
    Operation operation;
    operation.stages.push_back(CountingStage("preparation"));
    OperationStage units;
    units.name = "components";
    ComponentBatch batch;
    batch.runner = ComponentRunner::kWorker;
    batch.components = {3, 4};
    units.units.batches.push_back(batch);
    units.counts = 2;
    units.work = [&host, first, completedAs](const ComponentBatch&) {
        BatchWork work;
        work.completedAs = completedAs;
        work.unit = [&host, first](int id) {
            UnitResult result;
            if (id != 3 || first == FirstUnit::kCompletes)
                return result;
            if (first == FirstUnit::kCancelled)
                host.RequestStop();
            if (first == FirstUnit::kAborted) {
                host.RequestStop(); // the page's stop after it was told of the abort
            }
            if (first == FirstUnit::kEndsTheRun)
                host.Stop(StopReason::kEndedByStage, 1627);
            result.completed = false;
            result.failure = "its step";
            return result;
        };
        return work;
    };
    operation.stages.push_back(units);
    operation.stages.push_back(CountingStage("completion"));
    return operation;
}

TEST(OperationRun, TheRecordSaysWhyTheOperationStoppedAndHowEachUnitEnded)
{
    struct Case {
        const char* name;
        FirstUnit first;
        StopReason noted;
        UnitEnd completedAs;
        std::string lines;
        int exitCode;
    };
    const Case cases[] = {
        {"every unit installed", FirstUnit::kCompletes, StopReason::kNone, UnitEnd::kInstalled,
         "stage preparation: done\nbegin 3\nend 3 installed\nbegin 4\nend 4 installed\nstage completion: done\n"
         "finished succeeded exit 0\n",
         kExitSuccess},
        {"every unit removed", FirstUnit::kCompletes, StopReason::kNone, UnitEnd::kRemoved,
         "stage preparation: done\nbegin 3 removal\nend 3 removed\nbegin 4 removal\nend 4 removed\n"
         "stage completion: done\nfinished succeeded exit 0\n",
         kExitSuccess},
        {"the user cancelled inside the first unit", FirstUnit::kCancelled, StopReason::kNone, UnitEnd::kInstalled,
         "stage preparation: done\nbegin 3\nend 3 stopped: its step\nstage completion: skipped\n"
         "finished cancelled stop user-cancel exit 0\n",
         kExitSuccess},
        {"a step aborted and the page stopped the run", FirstUnit::kAborted, StopReason::kAbort, UnitEnd::kInstalled,
         "stage preparation: done\nbegin 3\nend 3 failed: its step\nstage completion: skipped\n"
         "finished failed stop abort exit 1603\n",
         kExitInstallFailure},
        {"a step ended the run with its code", FirstUnit::kEndsTheRun, StopReason::kNone, UnitEnd::kInstalled,
         "stage preparation: done\nbegin 3\nend 3 failed: its step\nfinished failed stop ended-by-stage exit 1627\n",
         1627},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        CurrentOperation operations;
        Host host(operations);
        Record record;
        OperationRunner runner(host, record);
        const std::shared_ptr<OperationRun> run = operations.Begin("install");
        run->operation = TwoUnits(host, c.first, c.completedAs);
        run->Outcome().NoteStopReason(c.noted);
        RunRecordStart start;
        start.operation = "install";
        runner.Begin("record", start);
        host.setTotalStage(run->operation.StageTotal());
        runner.Run(run->operation);
        EXPECT_EQ(record.Text(), RunRecordStartLines(start) + c.lines);
        EXPECT_EQ(run->Outcome().ExitCode(), c.exitCode);
        const RunRecordReading reading = ReadRunRecord(record.Text());
        ASSERT_EQ(reading.operations.size(), 1u);
        EXPECT_EQ(reading.operations.front().removals.size(), c.completedAs == UnitEnd::kRemoved ? 2u : 0u);
    }
}

// --- two operations in one process -------------------------------------------------------------------

TEST(OperationRun, ASecondOperationStartsCleanWhileTheFirstKeepsItsOwn)
{
    CurrentOperation operations;
    Host host(operations);
    const std::shared_ptr<OperationRun> first = operations.Begin("install");
    host.setTotalStage(5);
    host.updateStage();
    host.updateStage();
    host.RecordFailure(3, "its archive did not unpack");
    host.RecordFailureOfKind(7, "port 80", FailureKind::kBusyPort);
    host.RequestStop();
    first->Outcome().Finish();
    ASSERT_TRUE(host.CancelRequested());
    ASSERT_TRUE(host.HasFailures());

    const std::shared_ptr<OperationRun> second = operations.Begin("repair");
    EXPECT_EQ(operations.Get(), second);
    EXPECT_FALSE(host.CancelRequested());
    EXPECT_FALSE(host.HasFailures());
    EXPECT_EQ(second->Outcome().Stopped(), StopReason::kNone);
    EXPECT_FALSE(second->Outcome().Finished());
    EXPECT_FALSE(second->Outcome().WaitFinished(10));
    EXPECT_EQ(second->CountedStages(), 0);
    EXPECT_EQ(second->Outcome().ExitCode(), kExitSuccess);
    host.setTotalStage(3);
    host.updateStage();
    EXPECT_EQ(second->CountedStages(), 1);
    EXPECT_EQ(second->StageTotal(), 3);

    // What a worker of the first one still does stays with the first one.
    first->Outcome().Fail(FailureKind::kUnit, "late");
    EXPECT_FALSE(second->Outcome().HasFailures());
    EXPECT_EQ(first->Outcome().FailureTexts().size(), 3u);
    EXPECT_EQ(first->CountedStages(), 2);
    EXPECT_EQ(first->StageTotal(), 5);
    EXPECT_TRUE(first->Outcome().Finished());
    EXPECT_EQ(first->Outcome().Stopped(), StopReason::kUserCancel);
}

// The operation is its own host: a group thread of the first operation, given up at its bound and still
// running while a second operation has begun, reports its step's failure, its unit's failure and its stage
// count into the first (through the runner and through the run's report a step is handed), never into the
// second. The first's progress goes to the page callback it was started with.
TEST(OperationRun, AFirstOperationsLateFailureReachesItsOwnHostNotTheSecond)
{
    CurrentOperation operations;
    const std::shared_ptr<OperationRun> first = operations.Begin("install");
    std::vector<int> firstProgress;
    std::mutex progressMutex;
    first->SetProgress([&](int percent) {
        std::lock_guard<std::mutex> lock(progressMutex);
        firstProgress.push_back(percent);
    });
    auto record = std::make_shared<Record>();
    first->SetRecord(record);
    first->Hold(SetUp::Run());

    std::mutex mutex;
    std::condition_variable changed;
    bool released = false;
    bool lateDone = false;
    OperationStage units;
    units.name = "components";
    ComponentBatch batch;
    batch.runner = ComponentRunner::kDatabaseGroup;
    batch.components = {3};
    units.units.batches.push_back(batch);
    units.counts = 1;
    const std::shared_ptr<const SetUp::Run> run = first->run;
    units.work = [&, run](const ComponentBatch&) {
        BatchWork work;
        // The unit runs whenever its thread comes to it, also after the bound has stopped the operation
        // (on a loaded machine the thread may start only then): it is the late one either way.
        work.stopsOnCancel = false;
        work.unit = [&, run](int) {
            {
                std::unique_lock<std::mutex> lock(mutex);
                changed.wait(lock, [&] { return released; });
            }
            // The step reports through the run it was handed, as a component step does.
            run->report->RecordFailure("its step failed late");
            UnitResult result;
            result.completed = false;
            result.failure = "its unit failed late";
            return result;
        };
        work.end = [&](bool) {
            std::lock_guard<std::mutex> lock(mutex);
            lateDone = true;
            changed.notify_all();
        };
        return work;
    };
    first->operation.stages.push_back(units);
    first->SetStageTotal(first->operation.StageTotal());
    first->Runner().SetGroupsEndBound(50);
    first->Runner().Begin("record", RunRecordStart());
    first->Runner().Run(first->operation);
    EXPECT_EQ(first->Outcome().Stopped(), StopReason::kGroupBound);

    const std::shared_ptr<OperationRun> second = operations.Begin("rollback");
    std::vector<int> secondProgress;
    second->SetProgress([&](int percent) {
        std::lock_guard<std::mutex> lock(progressMutex);
        secondProgress.push_back(percent);
    });
    {
        std::unique_lock<std::mutex> lock(mutex);
        released = true;
        changed.notify_all();
        ASSERT_TRUE(changed.wait_for(lock, std::chrono::seconds(10), [&] { return lateDone; }));
    }

    EXPECT_FALSE(second->Outcome().HasFailures());
    EXPECT_FALSE(second->Outcome().Stopping());
    EXPECT_EQ(second->CountedStages(), 0);
    EXPECT_TRUE(secondProgress.empty());
    const std::vector<std::string> failures = first->Outcome().FailureTexts();
    ASSERT_EQ(failures.size(), 3u);
    EXPECT_NE(failures[0].find("did not end within"), std::string::npos);
    EXPECT_EQ(failures[1], "its step failed late");
    EXPECT_NE(failures[2].find("its unit failed late"), std::string::npos);
    EXPECT_EQ(first->CountedStages(), 1);
    {
        std::lock_guard<std::mutex> lock(progressMutex);
        EXPECT_EQ(firstProgress, std::vector<int>{100});
    }
    EXPECT_NE(record->Text().find("end 3 failed: its unit failed late"), std::string::npos);
}

// The engine's report a run is gathered with: it keeps for each operation what its steps handed over about
// the database's data, as the engine parks and brings back kept data on the operation it is given.
class DataWorkReport : public RunReport, public OperationDataWork {
public:
    void RecordFailure(const std::string&) override {}
    void RecordBusyPort(int, int) override {}
    void AbortInstall(ComponentUnit*) override {}
    void EndRun(ComponentUnit*, int, const std::string&) override {}
    void StatusText(const std::wstring&) override {}
    void WriteWebPort(bool) override {}
    bool AgentRunning() override { return false; }
    void EndAgent() override {}
    void DatabaseInitFailing(ComponentUnit*) override {}
    void DatabaseInitFailed(ComponentUnit*) override {}
    void KeepDatabaseData() override { ++withoutOperation; }
    void DeleteDatabaseData() override { ++withoutOperation; }
    void KeepDatabaseData(OperationRun& operation) override
    {
        operation.keptData.kept = {"D:\\Brand\\VRX Servers\\PGData"};
        operation.keptData.parked = false;
    }
    void DeleteDatabaseData(OperationRun& operation) override
    {
        if (operation.keptData.parked)
            return;
        operation.keptData.parked = true;
        operation.keptData.waiting.push_back({"D:\\Brand\\VRX Servers\\PGData", "D:\\PGData"});
    }
    int withoutOperation = 0;
};

// What a removal parks is its own: the database unit's step of the first operation, still running after a
// second one began, keeps and parks the data of the first, through the run it was handed; the second starts
// with nothing kept, parked or waiting to come back, and with no completion of an unfinished installation.
TEST(OperationRun, KeptDataAStepParksBelongToItsOwnOperation)
{
    DataWorkReport engine;
    SetUp::Run gathered;
    gathered.report = &engine;
    CurrentOperation operations;
    const std::shared_ptr<OperationRun> first = operations.Begin("uninstall");
    first->completion.completes = true;
    first->completion.kept = {3};
    first->Hold(gathered);
    const std::shared_ptr<const SetUp::Run> run = first->run;

    const std::shared_ptr<OperationRun> second = operations.Begin("rollback");
    second->Hold(gathered);
    run->report->KeepDatabaseData();
    run->report->DeleteDatabaseData();

    EXPECT_EQ(engine.withoutOperation, 0);
    EXPECT_TRUE(first->keptData.parked);
    ASSERT_EQ(first->keptData.waiting.size(), 1u);
    EXPECT_EQ(first->keptData.waiting[0].parked, "D:\\PGData");
    EXPECT_TRUE(second->keptData.kept.empty());
    EXPECT_FALSE(second->keptData.parked);
    EXPECT_TRUE(second->keptData.waiting.empty());
    EXPECT_FALSE(second->completion.completes);
    EXPECT_TRUE(second->completion.kept.empty());

    // The second's own step parks into the second.
    second->run->report->DeleteDatabaseData();
    EXPECT_TRUE(second->keptData.parked);
    EXPECT_EQ(first->keptData.waiting.size(), 1u);
}

// Whoever holds an operation reads the one that runs on its behalf: itself until one of its stages begins
// an operation of its own (the upgrade's repair), then that one; an operation begun later by anyone else
// changes neither what the holder reads nor where the stage's late failure goes.
TEST(OperationRun, TheHolderReadsTheOperationItsStageRunsNotTheLastOneBegun)
{
    CurrentOperation operations;
    const std::shared_ptr<OperationRun> upgrade = operations.Begin("upgrade");
    EXPECT_EQ(upgrade->Running(), upgrade);
    EXPECT_EQ(upgrade->StageOperation(), nullptr);

    const std::shared_ptr<OperationRun> repair = operations.Begin("repair");
    upgrade->SetStageOperation(repair);
    EXPECT_EQ(upgrade->Running(), repair);

    const std::shared_ptr<OperationRun> later = operations.Begin("rollback");
    ASSERT_EQ(operations.Get(), later);
    repair->RecordFailure(3, "its archive did not unpack");
    repair->Stop(StopReason::kDatabaseInitFailed, 0);

    const std::shared_ptr<OperationRun> read = upgrade->Running();
    ASSERT_EQ(read, repair);
    EXPECT_TRUE(read->Outcome().HasFailures());
    EXPECT_EQ(read->Outcome().Stopped(), StopReason::kDatabaseInitFailed);
    EXPECT_EQ(read->Outcome().ExitCode(), kExitInstallFailure);
    EXPECT_FALSE(upgrade->Outcome().HasFailures());
    EXPECT_FALSE(later->Outcome().HasFailures());
    EXPECT_FALSE(later->Outcome().Stopping());
}

// The finished signal reaches a waiter on another thread; the failures are told once each.
TEST(OperationRun, TheFinishedSignalWakesItsWaiterAndEachFailureIsToldOnce)
{
    OperationOutcome outcome;
    std::thread worker([&outcome] {
        outcome.Fail(FailureKind::kUnit, "one");
        outcome.Finish();
    });
    EXPECT_TRUE(outcome.WaitFinished(10000));
    worker.join();
    EXPECT_EQ(outcome.TakeUntold(), std::vector<std::string>{"one"});
    outcome.Fail(FailureKind::kOther, "two");
    EXPECT_EQ(outcome.TakeUntold(), std::vector<std::string>{"two"});
    EXPECT_TRUE(outcome.TakeUntold().empty());
}

// A cancel stops an operation only while it has stages left to count: once its last stage is counted
// (the bar at 100 %) it is complete and the cancel takes nothing back. An operation stopped for another
// reason keeps that reason, and a stage counted after the stop is the stopped operation's.
TEST(OperationRun, ACancelStopsOnlyAnOperationThatHasNotCountedItsLastStage)
{
    struct Case {
        const char* name;
        int total;
        int counted;
        StopReason before;
        bool stops;
        StopReason after;
    };
    const Case cases[] = {
        {"before the first stage", 5, 0, StopReason::kNone, true, StopReason::kUserCancel},
        {"half way", 5, 3, StopReason::kNone, true, StopReason::kUserCancel},
        {"one stage left", 5, 4, StopReason::kNone, true, StopReason::kUserCancel},
        {"every stage counted", 5, 5, StopReason::kNone, false, StopReason::kNone},
        {"no total set yet", 0, 0, StopReason::kNone, true, StopReason::kUserCancel},
        {"stopped by the database", 5, 2, StopReason::kDatabaseInitFailed, true, StopReason::kDatabaseInitFailed},
    };
    for (const Case& one : cases) {
        OperationRun operation("install");
        operation.SetStageTotal(one.total);
        int current = 0, total = 0;
        for (int i = 0; i < one.counted; ++i)
            operation.CountStage(current, total);
        operation.Outcome().Stop(one.before);
        EXPECT_EQ(operation.StopUnlessComplete(StopReason::kUserCancel), one.stops) << one.name;
        EXPECT_EQ(operation.Outcome().Stopped(), one.after) << one.name;
    }

    // The last stage and the cancel race: whichever comes first decides, and the other agrees with it.
    for (int round = 0; round < 200; ++round) {
        OperationRun operation("install");
        operation.SetStageTotal(3);
        int current = 0, total = 0;
        operation.CountStage(current, total);
        operation.CountStage(current, total);
        std::thread worker([&operation] {
            int at = 0, of = 0;
            operation.CountStage(at, of);
        });
        const bool stopped = operation.StopUnlessComplete(StopReason::kUserCancel);
        worker.join();
        EXPECT_EQ(operation.CountedStages(), 3);
        EXPECT_EQ(operation.Outcome().Stopping(), stopped) << "round " << round;
    }
}

// The wait for a stopped operation's worker reports once, whichever comes first: the worker's end (at
// once, long before the bound) or the bound (the worker still running), so that a wait box never stays open.
TEST(OperationRun, TheWaitForAStoppedWorkerReportsOnceByItsEndOrByItsBound)
{
    OperationRun hung("install");
    hung.Outcome().Stop(StopReason::kUserCancel);
    std::vector<bool> reports;
    const auto start = std::chrono::steady_clock::now();
    AwaitStoppedWorker(hung, 100, [&reports](bool ended) { reports.push_back(ended); });
    EXPECT_GE(std::chrono::steady_clock::now() - start, std::chrono::milliseconds(90));
    EXPECT_EQ(reports, std::vector<bool>{false}) << "the bound reports, the worker still running";

    OperationRun stopping("install");
    stopping.Outcome().Stop(StopReason::kUserCancel);
    reports.clear();
    std::thread worker([&stopping] {
        std::this_thread::sleep_for(std::chrono::milliseconds(50)); // the unit the worker is in
        stopping.Outcome().Finish();
    });
    const auto waited = std::chrono::steady_clock::now();
    AwaitStoppedWorker(stopping, 60000, [&reports](bool ended) { reports.push_back(ended); });
    worker.join();
    EXPECT_LT(std::chrono::steady_clock::now() - waited, std::chrono::seconds(30));
    EXPECT_EQ(reports, std::vector<bool>{true});

    // A worker that had ended before the wait began: reported at once.
    reports.clear();
    AwaitStoppedWorker(stopping, 60000, [&reports](bool ended) { reports.push_back(ended); });
    EXPECT_EQ(reports, std::vector<bool>{true});
}

} // namespace
