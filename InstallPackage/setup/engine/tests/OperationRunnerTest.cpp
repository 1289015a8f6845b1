// The install operation as a stage list per product type, and the runner that runs it: the stages in
// order, the units with their failures and the cancel between them, the group threads and the bound
// on their end, and the run record's lines of a run that succeeds, one whose unit fails and one that
// is cancelled. The client-only installation's stage list, and its runs to their end.
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <set>
#include <string>
#include <vector>

#include "config/Codes.h"
#include "engine/ClientInstallOperation.h"
#include "engine/InstallOperation.h"
#include "engine/InstallStages.h"
#include "engine/OperationRun.h"
#include "engine/OperationRunner.h"
#include "engine/PartsAndComponents.h"

namespace {

using namespace SetUp;
using Ids = std::vector<int>;
using Names = std::vector<std::string>;

// The engine's side as the runner sees it: the operation's outcome (why it stops, its failures, the end
// its record names, as the engine keeps them), the counted stages, the failures as text.
class Host : public IOperationHost {
public:
    // A stop for whatever reason counts as a cancel here, so an abort or a group given up at its
    // bound makes this true as well as the user's cancel.
    bool CancelRequested() override { return m_outcome.Stopping(); }
    // Keeps the reason the outcome already has pending. With none set beforehand the record names
    // it user-cancel, which is what the cancel tests expect.
    void RequestStop() override { m_outcome.Stop(m_outcome.PendingReason()); }
    void Stop(StopReason reason, int exitCode) override { m_outcome.Stop(reason, exitCode); }
    StopReason Stopped() override { return m_outcome.Stopped(); }
    // The argument is ignored: how the run ended comes from the outcome alone, so the stops and
    // failures reported to this host decide the record's last line.
    RunEndFacts Ending(bool) override { return m_outcome.Ending(); }
    // The total is kept so that a test can compare it with the number of stages counted.
    // RunInstall sets it before the run starts.
    void setTotalStage(int total) override { m_total = total; }
    void updateStage() override { ++m_counted; }
    // Marks the outcome as failed and keeps the text with the unit's id in front: unit 5 with
    // "step installing stopped at: its script" gives "5: step installing stopped at: its script".
    void RecordFailure(int componentId, const std::string& what) override
    {
        // The outcome is told before the lock is taken, so m_mutex covers the failure list and not
        // m_outcome.
        m_outcome.Fail(FailureKind::kUnit, what);
        std::lock_guard<std::mutex> lock(m_mutex);
        m_failures.push_back(std::to_string(componentId) + ": " + what);
    }
    // A failure that belongs to no unit, such as the cleaner's timeout or a group past its bound.
    // It goes into the same list without an id in front and under another failure kind.
    void RecordRunFailure(const std::string& what) override
    {
        m_outcome.Fail(FailureKind::kOther, what);
        std::lock_guard<std::mutex> lock(m_mutex);
        m_failures.push_back(what);
    }
    bool HasFailures() override
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        return !m_failures.empty();
    }
    void ReportFailures() override { ++m_reports; }

    // Returns a copy made under the lock, so a test can read it while a group thread may still
    // report.
    std::vector<std::string> Failures()
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        return m_failures;
    }

    // Holds the stop reason and the failures together. CancelRequested, Stopped and Ending answer
    // from this one object, so they cannot disagree about why a run stopped.
    OperationOutcome m_outcome;
    // Atomic, so that counts made on several group threads at once are not lost.
    std::atomic<int> m_counted{0};
    std::atomic<int> m_reports{0};
    int m_total = 0;

private:
    std::mutex m_mutex;
    std::vector<std::string> m_failures;
    // Hands out the vector itself and not a copy, so the thread objects in it live as long as the
    // host and can outlast the runner.
    std::vector<std::thread>& GroupThreads() override { return threads; }
    std::vector<std::thread> threads;
};

// The record's lines as the file would hold them.
class Record : public IRunRecordWriter {
public:
    // Starts the text afresh with the start lines instead of appending, so one Record holds one
    // run. It reports success without writing a file.
    bool Begin(const std::string& path, const RunRecordStart& start) override
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_path = path;
        m_text = RunRecordStartLines(start);
        return true;
    }
    void UnitBegins(int componentId) override { Append(UnitBeginLine(componentId)); }
    void UnitEnds(int componentId, UnitEnd how, const std::string& reason) override
    {
        Append(UnitEndLine(componentId, how, reason));
    }
    void RunEnds(const RunEndFacts& end) override { Append(RunEndLine(end)); }

    std::string Text()
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        return m_text;
    }

private:
    // Adds a whole line under one lock, so lines from parallel groups can follow each other in a
    // varying order but cannot mix within a line.
    void Append(const std::string& line)
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_text += line;
    }
    std::mutex m_mutex;
    std::string m_path;
    std::string m_text;
};

// The install operation's works, each noted as it runs; a unit fails or stops the run as told.
class Steps : public IInstallSteps {
public:
    // Keeps a reference to the host, because a step reports failures and stops through it. The
    // host has to outlive the steps.
    explicit Steps(Host& host) : m_host(host) {}

    void StopProcesses() override { Note("stop processes"); }
    // With cleanerEndsInTime false it reports a run failure and returns false. The false is what
    // ends the operation at this stage; the report makes the end a failed one.
    bool CleanerTool() override
    {
        Note("cleaner tool");
        if (cleanerEndsInTime)
            return true;
        m_host.RecordRunFailure("the cleaner tool did not end within its time");
        return false;
    }
    bool Runtimes() override
    {
        Note("runtimes");
        return true;
    }
    // Builds the work for one batch. The lambda holds this object's address, so the Steps object
    // must live until the units have run.
    BatchWork Batch(const ComponentBatch& batch) override
    {
        BatchWork work;
        work.unit = [this](int id) {
            // Noted before the outcome is decided, so a failing unit shows up among the calls as
            // well.
            Note("unit " + std::to_string(id));
            UnitResult result;
            // The stop is requested before the unit returns, so it is already pending when the
            // runner decides about the next unit. The 0 passed with the abort is not what the
            // record shows: the failed unit makes it exit 1603.
            if (id == failingUnit) {
                result.completed = false;
                result.failure = "step installing stopped at: its script";
                // An unattended run stops after a step that cannot go on: an abort, no cancel.
                if (failureStopsTheRun)
                    m_host.Stop(StopReason::kAbort, 0);
            }
            // The cancel comes from inside the unit, yet the result still says completed. The
            // record therefore has "end 102 installed" followed by a cancelled end.
            if (id == unitAfterWhichCancelled)
                m_host.RequestStop();
            return result;
        };
        // A batch run by the client's setup program is marked as one that a cancel does not stop;
        // batches of the other runners are.
        work.stopsOnCancel = batch.runner != ComponentRunner::kClientSetup;
        return work;
    }
    void InitData() override { Note("init data"); }
    void UninstallEntry() override { Note("uninstall entry"); }
    void AgentStart() override { Note("agent start"); }
    void Shortcuts() override { Note("shortcuts"); }

    Names Calls()
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        return m_calls;
    }

    bool cleanerEndsInTime = true;
    // -1 stands for no unit. 0 would not do, since unit 0 is among the ids these tests run.
    int failingUnit = -1;
    bool failureStopsTheRun = false;
    int unitAfterWhichCancelled = -1;

private:
    // Units on different group threads note their calls at the same time, hence the lock.
    void Note(const std::string& call)
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_calls.push_back(call);
    }
    Host& m_host;
    std::mutex m_mutex;
    Names m_calls;
};

// Builds the component plan from parts: the parts are expanded to components, then the components
// are grouped into batches. The product type and the alternate package flag go into both sets of
// facts, so the two steps work from the same answers.
ComponentStagePlan PlanOf(int productType, const Ids& parts, bool upgrade = false, bool altFullPackage = false)
{
    ComponentStageFacts facts;
    facts.productType = productType;
    facts.upgrade = upgrade;
    facts.altFullPackage = altFullPackage;
    PartExpansionFacts expansion;
    expansion.productType = productType;
    expansion.altFullPackage = altFullPackage;
    // Fixed to true, so the plans these tests compare do not depend on the machine they run on.
    expansion.sysServiceExists = true;
    // Needed for the call; its value is not read afterwards.
    bool present = false;
    return PlanComponentStage(parts, ExpandPartsToComponents(parts, expansion, present), facts);
}

// The stages in running order. "components" is a single name however many batches and units the
// plan has, so the length of this list is not the stage total.
const Names kWithCleaner = {"stop processes",  "cleaner tool", "runtimes",    "preparation", "components",
                            "uninstall entry", "completion",   "agent start", "shortcuts"};
// The same order with the cleaner left out.
const Names kWithoutCleaner = {"stop processes",  "runtimes",   "preparation", "components",
                               "uninstall entry", "completion", "agent start", "shortcuts"};

// What the machine holds before the installation, and which package installs.
enum class Installed { kNothing, kOlderVersion };
// Kept apart from what is installed, because a first installation gets the cleaner from the own
// package and not from the alternate one.
enum class Package { kOwn, kAlternateFull };

TEST(InstallOperation, StageListAndTotalByProductType)
{
    // The total is seven fixed stages plus one for each unit. The cleaner has a name in the list
    // but adds nothing: the empty selection lists it and still gives 7. The desktop client gives 7
    // + 1 = 8, and the full platform's first installation gives 17, so ten units.
    const struct {
        const char* name;
        int productType;
        Ids parts;
        Installed installed;
        Package package;
        Names stages;
        int total;
    } cases[] = {
        {"full platform, first installation: the cleaner first",
         kProductFull,
         {0},
         Installed::kNothing,
         Package::kOwn,
         kWithCleaner,
         17},
        {"full platform and client over an older version",
         kProductFull,
         {0, 4},
         Installed::kOlderVersion,
         Package::kOwn,
         kWithoutCleaner,
         18},
        {"alternate full package: no cleaner",
         kProductFull,
         {0},
         Installed::kNothing,
         Package::kAlternateFull,
         kWithoutCleaner,
         15},
        {"Varnet Lite: no cleaner", kProductVarnetLite, {0}, Installed::kNothing, Package::kOwn, kWithoutCleaner, 15},
        {"stream media server and database set",
         kProductFull,
         {3, 7},
         Installed::kOlderVersion,
         Package::kOwn,
         kWithoutCleaner,
         12},
        {"ADS", kProductAds, {2}, Installed::kNothing, Package::kOwn, kWithoutCleaner, 11},
        {"desktop client", kProductClient, {4}, Installed::kNothing, Package::kOwn, kWithoutCleaner, 8},
        {"Calderin", kProductCalderin, {6}, Installed::kNothing, Package::kOwn, kWithoutCleaner, 11},
        {"nothing selected still counts the seven stages",
         kProductFull,
         {},
         Installed::kNothing,
         Package::kOwn,
         kWithCleaner,
         7},
    };
    for (const auto& c : cases) {
        // Names the case in a failure message, since the expectations below are shared by the
        // whole table.
        SCOPED_TRACE(c.name);
        Host host;
        Steps steps(host);
        InstallOperationFacts facts;
        facts.productType = c.productType;
        // First installation and upgrade come from the same enum value, so a case cannot claim
        // both: kNothing gives firstInstall true and upgrade false.
        facts.firstInstall = c.installed == Installed::kNothing;
        facts.altFullPackage = c.package == Package::kAlternateFull;
        const ComponentStagePlan plan =
            PlanOf(c.productType, c.parts, c.installed == Installed::kOlderVersion, facts.altFullPackage);
        // The operation is built but not run here. The steps are needed to bind the stage works,
        // and none of them is called by the checks below.
        const Operation operation = InstallOperation(plan, facts, steps);
        EXPECT_EQ(operation.StageNames(), c.stages);
        EXPECT_EQ(operation.StageTotal(), c.total);
    }
}

// A plan of two batches on the worker.
ComponentStagePlan TwoWorkerBatches()
{
    ComponentStagePlan plan;
    // Neither batch is in ascending order, so the expected order 102, 5, 0, 3 shows that the
    // plan's order is kept and nothing is sorted.
    plan.batches = {{ComponentRunner::kWorker, {102, 5}}, {ComponentRunner::kWorker, {0, 3}}};
    // Asks for the data initialisation, which then appears once in the calls, after unit 3 and
    // before the uninstall entry.
    plan.initData = true;
    return plan;
}

// The values written at the head of the record. The components come from the plan; the parts 3 and
// 7 are fixed and not derived from it, so kStartLines fits only runs of TwoWorkerBatches.
RunRecordStart StartOf(const ComponentStagePlan& plan)
{
    RunRecordStart start;
    start.operation = "install";
    start.root = "C:\\Brand";
    start.dataPath = "D:\\data";
    start.parts = {3, 7};
    start.components = plan.Components();
    return start;
}

// What a run left behind, copied out so that it can be checked after the runner and the record of
// RunInstall are gone.
struct Ran {
    RunEnd how = RunEnd::kSucceeded;
    bool endedByStage = false;
    int endCalls = 0;
    std::string record;
    Names calls;
    std::vector<std::string> failures;
    int counted = 0;
};

// Runs a whole installation: build the operation, set its end callback, set the total, begin the
// record, run, then collect the results. The host and steps belong to the caller, who sets up
// failures and cancels on them beforehand.
Ran RunInstall(Steps& steps, Host& host, const ComponentStagePlan& plan, bool firstInstall = false)
{
    Record record;
    OperationRunner runner(host, record);
    InstallOperationFacts facts;
    facts.productType = kProductFull;
    facts.firstInstall = firstInstall;
    Operation operation = InstallOperation(plan, facts, steps);
    Ran ran;
    // Set before the run, because the runner calls it at the end of the run. It writes into the
    // local ran, so the operation must not be run again after this function returns.
    operation.ended = [&ran](RunEnd how, bool endedByStage) {
        ran.how = how;
        ran.endedByStage = endedByStage;
        ++ran.endCalls;
    };
    // Without this the total in the host would stay 0 and the tests that compare it with the
    // counted stages would fail.
    host.setTotalStage(operation.StageTotal());
    runner.Begin("C:\\Users\\Public\\Brand\\RunRecord.txt", StartOf(plan));
    // The end returned and the end passed to the callback must agree. The expectation takes its
    // operands by reference, so ran.how is compared after the run has set it.
    EXPECT_EQ(runner.Run(operation), ran.how);
    ran.record = record.Text();
    ran.calls = steps.Calls();
    ran.failures = host.Failures();
    ran.counted = host.m_counted;
    return ran;
}

// Must match StartOf for TwoWorkerBatches line by line, as the tests compare the whole record text
// and not parts of it.
const char kStartLines[] = "operation install\nroot C:\\Brand\ndata D:\\data\nparts 3 7\ncomponents 102 5 0 3\n";

TEST(OperationRunner, ARunThatSucceedsRunsEveryStageCountsEachAndRecordsEveryUnit)
{
    Host host;
    Steps steps(host);
    // No first installation, so the cleaner is absent from the calls below. Preparation and
    // completion are stages too, but they have no step in this fake and so leave no call.
    const Ran ran = RunInstall(steps, host, TwoWorkerBatches());
    EXPECT_EQ(ran.calls, (Names{"stop processes", "runtimes", "unit 102", "unit 5", "unit 0", "unit 3", "init data",
                                "uninstall entry", "agent start", "shortcuts"}));
    // Seven stages and four units make 11. The data initialisation runs after the units and is not
    // counted on its own.
    EXPECT_EQ(ran.counted, host.m_total);
    // Worker units run one after another, so the begin and end lines come in pairs in a fixed
    // order and can be compared exactly.
    EXPECT_EQ(ran.record, std::string(kStartLines) +
                              "begin 102\nend 102 installed\nbegin 5\nend 5 installed\n"
                              "begin 0\nend 0 installed\nbegin 3\nend 3 installed\nfinished succeeded exit 0\n");
    EXPECT_TRUE(ran.failures.empty());
    EXPECT_EQ(ran.how, RunEnd::kSucceeded);
    EXPECT_EQ(ran.endCalls, 1);
    EXPECT_FALSE(ran.endedByStage);
    // After the component stage and at the end.
    EXPECT_EQ(host.m_reports, 2);
}

TEST(OperationRunner, AFailedUnitIsRecordedOnceAndTheRunGoesOnOrStopsAsItsStepSays)
{
    // Both cases fail unit 5, the second unit of the first batch. Units 0 and 3 in the second
    // batch then show whether the run went on past that batch.
    const struct {
        const char* name;
        bool failureStopsTheRun;
        Names calls;
        std::string unitLines;
        std::string end;
        RunEnd how;
    } cases[] = {
        {"the run goes on",
         false,
         {"stop processes", "runtimes", "unit 102", "unit 5", "unit 0", "unit 3", "init data", "uninstall entry",
          "agent start", "shortcuts"},
         "begin 102\nend 102 installed\nbegin 5\nend 5 failed: step installing stopped at: its script\n"
         "begin 0\nend 0 installed\nbegin 3\nend 3 installed\n",
         "finished failed exit 1603\n",
         RunEnd::kFailed},
        {"an unattended run stops (an abort, no cancel): no unit after it, no later stage",
         true,
         {"stop processes", "runtimes", "unit 102", "unit 5"},
         "begin 102\nend 102 installed\nbegin 5\nend 5 failed: step installing stopped at: its script\n",
         "finished failed stop abort exit 1603\n",
         RunEnd::kFailed},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Host host;
        Steps steps(host);
        // The same unit fails in both cases; what differs is whether the step also stops the run.
        steps.failingUnit = 5;
        steps.failureStopsTheRun = c.failureStopsTheRun;
        const Ran ran = RunInstall(steps, host, TwoWorkerBatches());
        EXPECT_EQ(ran.calls, c.calls);
        // One entry even when the run goes on to its end: later units and stages must not report
        // the same failure again.
        EXPECT_EQ(ran.failures, (std::vector<std::string>{"5: step installing stopped at: its script"}));
        // In the stopping case the record ends right after unit 5 and names the abort. In the
        // other it carries the later units and no stop reason, though both end with 1603.
        EXPECT_EQ(ran.record, kStartLines + c.unitLines + c.end);
        EXPECT_EQ(ran.how, c.how);
        EXPECT_EQ(ran.endCalls, 1);
    }
}

TEST(OperationRunner, ACancelStopsBetweenUnitsAndLaterStagesDoNoWork)
{
    Host host;
    Steps steps(host);
    // The first of four units asks for the cancel, so unit 5 in the same batch and units 0 and 3
    // in the next one must all stay out.
    steps.unitAfterWhichCancelled = 102;
    const Ran ran = RunInstall(steps, host, TwoWorkerBatches());
    // The unit in progress ends as it is; none begins after it, and the stages after the component
    // stage neither work nor count.
    EXPECT_EQ(ran.calls, (Names{"stop processes", "runtimes", "unit 102"}));
    // A cancel without a failed unit ends with exit 0 and the user's reason, and what was
    // installed before it stays listed as installed.
    EXPECT_EQ(ran.record,
              std::string(kStartLines) + "begin 102\nend 102 installed\nfinished cancelled stop user-cancel exit 0\n");
    EXPECT_EQ(ran.counted, 4) << "stop processes, runtimes, preparation, then the one unit";
    EXPECT_TRUE(ran.failures.empty());
    EXPECT_EQ(ran.how, RunEnd::kCancelled);
    EXPECT_EQ(ran.endCalls, 1);

    // Cancelled before it starts: the process stop is counted without its work, nothing else runs, and
    // the operation still ends through its end callback.
    Host cancelled;
    // Requested before the runner exists, so the stop is already pending when the first stage is
    // reached.
    cancelled.RequestStop();
    Steps idle(cancelled);
    const Ran before = RunInstall(idle, cancelled, TwoWorkerBatches());
    // The streamed text is evaluated only if the expectation fails, so front() is not called on an
    // empty list.
    EXPECT_TRUE(before.calls.empty()) << before.calls.front();
    EXPECT_EQ(before.counted, 1);
    EXPECT_EQ(before.record, std::string(kStartLines) + "finished cancelled stop user-cancel exit 0\n");
    EXPECT_EQ(before.endCalls, 1);
}

// Passing true for the first installation puts the cleaner into the stage list; without it
// cleanerEndsInTime would have no effect. The step returns false, so the run ends before the
// runtimes and the record has no unit lines.
TEST(OperationRunner, ACleanerThatDidNotEndEndsTheRunBeforeAnythingIsInstalled)
{
    Host host;
    Steps steps(host);
    steps.cleanerEndsInTime = false;
    const Ran ran = RunInstall(steps, host, TwoWorkerBatches(), true);
    EXPECT_EQ(ran.calls, (Names{"stop processes", "cleaner tool"}));
    EXPECT_EQ(ran.record, std::string(kStartLines) + "finished failed stop ended-by-stage exit 1603\n");
    EXPECT_EQ(ran.how, RunEnd::kFailed);
    // Tells a stage that ended the operation from a unit that failed: the callback's flag is set
    // here and not in the failing unit's case.
    EXPECT_TRUE(ran.endedByStage);
    EXPECT_EQ(ran.endCalls, 1);
}

TEST(OperationRunner, GroupThreadsRunTheirUnitsAndEndBeforeTheStageDoes)
{
    ComponentStagePlan plan;
    // Nine units over four runners, 3 + 3 + 2 + 1. Groups run beside each other, so the order
    // between them is not fixed.
    plan.batches = {{ComponentRunner::kDatabaseGroup, {0, 1, 3}},
                    {ComponentRunner::kServerGroup1, {2, 5, 6}},
                    {ComponentRunner::kServerGroup2, {10, 103}},
                    {ComponentRunner::kClientSetup, {101}}};
    Host host;
    Steps steps(host);
    const Ran ran = RunInstall(steps, host, plan);
    const Names calls = ran.calls;
    // Every unit once, all of them before the uninstall entry.
    const auto entry = std::find(calls.begin(), calls.end(), "uninstall entry");
    // An assertion and not an expectation, because the range built next would be meaningless if
    // the entry was not found.
    ASSERT_NE(entry, calls.end());
    // The calls before the uninstall entry as a multiset: the order is dropped and duplicates are
    // kept, so a unit that ran twice, or after the groups should have ended, fails the count of 1.
    std::multiset<std::string> units(calls.begin(), entry);
    for (int id : plan.Components())
        EXPECT_EQ(units.count("unit " + std::to_string(id)), 1u) << id;
    EXPECT_EQ(ran.counted, host.m_total);
    EXPECT_EQ(ran.how, RunEnd::kSucceeded);
}

// A step that cannot go on and tells the user first (the database that could not be initialised) stops
// the operation before its message opens: while the message is open on its group, every other group
// finishes the unit it is in and starts no other.
TEST(OperationRunner, NoGroupStartsAUnitWhileAnotherGroupsFailureMessageIsOpen)
{
    // The stage is built by hand and run through RunStage alone, with no operation around it, so
    // the test controls exactly when the stop comes in relation to both groups.
    Host host;
    Record record;
    OperationRunner runner(host, record);
    std::mutex mutex;
    std::condition_variable changed;
    bool stopped = false;
    bool otherGroupEnded = false;
    bool endedWhileOpen = false;
    std::vector<int> started;
    OperationStage stage;
    stage.name = "components";
    stage.units.batches = {{ComponentRunner::kDatabaseGroup, {0, 1}}, {ComponentRunner::kServerGroup1, {2, 5, 6}}};
    stage.work = [&](const ComponentBatch& batch) {
        BatchWork work;
        work.unit = [&](int id) {
            // The waits below give this mutex up while they sleep, which is how two units can be
            // in progress at once. It also guards started and the flags.
            std::unique_lock<std::mutex> lock(mutex);
            started.push_back(id);
            UnitResult result;
            if (id == 0) {
                // The database's step: the stop, then its message, open until the other group has ended
                // (or long past the time that group's next unit would have needed to start).
                host.RequestStop();
                // The stop is already requested when this is set, so once unit 2 sees stopped its
                // group cannot take unit 5 without the stop pending.
                stopped = true;
                changed.notify_all();
                // Plays the open message. It returns true once the server group has ended and
                // false after ten seconds, so a group that went on waiting makes the test fail
                // rather than hang.
                endedWhileOpen = changed.wait_for(lock, std::chrono::seconds(10), [&] { return otherGroupEnded; });
                result.completed = false;
                result.failure = "the database could not be initialised";
            } else if (id == 2) {
                // In its unit as the stop comes.
                changed.wait_for(lock, std::chrono::seconds(10), [&] { return stopped; });
            }
            // Returning unlocks the mutex. For unit 2 that lets the group's end callback take it,
            // set the flag and wake unit 0.
            return result;
        };
        // The server group alone gets an end callback, because its end is what the database unit
        // waits for.
        if (batch.runner == ComponentRunner::kServerGroup1)
            work.end = [&](bool) {
                std::lock_guard<std::mutex> lock(mutex);
                otherGroupEnded = true;
                changed.notify_all();
            };
        return work;
    };
    // The failed unit and the pending stop do not make this stage one that ends the operation;
    // that outcome is for a group that did not end.
    EXPECT_EQ(runner.RunStage(stage), StageOutcome::kDone);
    // True only if the server group ended while unit 0 was still waiting, so the groups did not
    // wait for each other's units.
    EXPECT_TRUE(endedWhileOpen) << "the other group was still running when the message closed";
    // Unit 1 follows the failed unit in its own group, 5 and 6 follow unit 2 in the other. Units 0
    // and 2 are left out because they do start.
    for (int later : {1, 5, 6})
        EXPECT_EQ(std::count(started.begin(), started.end(), later), 0) << "unit " << later << " started";
}

TEST(OperationRunner, AGroupThatDoesNotEndWithinTheBoundStopsTheOperation)
{
    // Lives past the test: the group given up at the bound reports to them until it ends.
    static Host host;
    // Static like the host, because the abandoned group still writes its unit's end here after
    // RunStage has returned.
    static Record record;
    std::mutex mutex;
    std::condition_variable changed;
    bool released = false;
    bool groupEnded = false;

    ComponentStagePlan plan;
    // One unit in each group: the first hangs until the test releases it, the second ends at once,
    // so just one group can exceed the bound.
    plan.batches = {{ComponentRunner::kServerGroup1, {2}}, {ComponentRunner::kServerGroup2, {10}}};
    OperationStage stage = ComponentsStage(
        plan,
        [&](const ComponentBatch& batch) {
            BatchWork work;
            // Whether the unit hangs is copied into the lambda, since the batch is a reference
            // that need not be valid once the unit runs. The mutex, the condition and the flags
            // are taken by reference and stay in the test.
            work.unit = [&, hangs = batch.runner == ComponentRunner::kServerGroup1](int) {
                std::unique_lock<std::mutex> lock(mutex);
                if (hangs)
                    changed.wait(lock, [&] { return released; });
                return UnitResult();
            };
            if (batch.runner == ComponentRunner::kServerGroup1)
                work.end = [&](bool) {
                    // The notification is sent with the mutex held, so the waiting test cannot go
                    // on and destroy the condition variable before notify_all has returned.
                    std::lock_guard<std::mutex> lock(mutex);
                    groupEnded = true;
                    changed.notify_all();
                };
            return work;
        },
        nullptr);
    bool after = false; // the database initialisation
    // Replaces whatever ComponentsStage put there, so the flag shows whether the runner reached
    // the work after the units.
    stage.afterUnits = [&after] { after = true; };

    OperationRunner runner(host, record);
    // Set before the stage runs. The hanging unit is released only further down, so this bound is
    // what lets RunStage return.
    runner.SetGroupsEndBound(200);
    EXPECT_EQ(runner.RunStage(stage), StageOutcome::kEndsOperation);
    EXPECT_FALSE(after) << "nothing after the units relies on a group that did not end";
    // No step of this test asks for a stop, so this one comes from the runner giving up on the
    // group.
    EXPECT_TRUE(host.CancelRequested());
    const std::vector<std::string> failures = host.Failures();
    // Checked with an assertion, because the next line reads the first element.
    ASSERT_EQ(failures.size(), 1u);
    // The message has to name the group that hung; the other group ended in time and must not be
    // reported.
    EXPECT_NE(failures[0].find("servers 1"), std::string::npos) << failures[0];

    // Let the group end, so that nothing of this test is in use when it returns.
    std::unique_lock<std::mutex> lock(mutex);
    // Changed under the mutex, so the hanging unit cannot miss it. The wait below then gives the
    // mutex up, which the unit needs in order to wake and end.
    released = true;
    changed.notify_all();
    changed.wait(lock, [&] { return groupEnded; });
}

// The client-only installation's works, each noted as it runs. The client's unit fails, or a cancel
// comes inside the runtimes or after the unit, as told; the removal of the MSI client's entry counts
// its stage itself, as the engine's does, when there is an entry to remove.
class ClientSteps : public IClientInstallSteps {
public:
    // The calls are noted without a lock: the runs below have a single batch on the worker, so no
    // two steps overlap.
    explicit ClientSteps(Host& host) : m_host(host) {}

    // The false comes together with a stop, so the run counts as cancelled and not as ended by the
    // stage, and the runtimes are not counted.
    bool Runtimes() override
    {
        m_calls.push_back("runtimes");
        if (!cancelInsideRuntimes)
            return true;
        m_host.RequestStop();
        return false;
    }
    // A failing unit and a cancel are set independently. The unit returns its result in both
    // cases, so a cancel does not hide what happened to the unit.
    BatchWork Batch(const ComponentBatch& batch) override
    {
        BatchWork work;
        work.unit = [this](int id) {
            m_calls.push_back("unit " + std::to_string(id));
            UnitResult result;
            if (unitFails) {
                result.completed = false;
                result.failure = "the client setup program left no C:\\Brand\\Client";
            }
            if (cancelAfterUnit)
                m_host.RequestStop();
            return result;
        };
        work.stopsOnCancel = batch.runner != ComponentRunner::kClientSetup;
        return work;
    }
    void InitData() override { m_calls.push_back("init data"); }
    void Player() override { m_calls.push_back("player"); }
    void UninstallEntry() override { m_calls.push_back("uninstall entry"); }
    void Shortcuts() override { m_calls.push_back("shortcuts"); }
    // The call is noted whether or not there is an entry to remove, so the cases with and without
    // a removal have the same calls and differ in the count: 6 against 5.
    void OlderMsiClientEntry() override
    {
        m_calls.push_back("MSI client entry");
        if (msiEntryGoes)
            m_host.updateStage();
    }

    bool cancelInsideRuntimes = false;
    bool unitFails = false;
    bool cancelAfterUnit = false;
    bool msiEntryGoes = true;
    // Public, as the tests read it directly once the run is over.
    Names m_calls;

private:
    Host& m_host;
};

// Six names for a total of five: the MSI client entry is listed as a stage but left out of the
// total, because it counts itself when it removes something.
const Names kClientStages = {"runtimes", "components", "player", "uninstall entry", "shortcuts", "MSI client entry"};

// The client package installs the client on the worker, a package of the full family through the
// client's setup program; either way the client is one stage of the five.
TEST(ClientInstallOperation, StageListAndTotal)
{
    const struct {
        const char* name;
        int productType;
        ComponentRunner clientRunner;
        bool initData;
    } cases[] = {
        {"client package: the client on the worker, then the data initialisation", kProductClient,
         ComponentRunner::kWorker, true},
        {"full package's client part: its setup program", kProductFull, ComponentRunner::kClientSetup, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Host host;
        ClientSteps steps(host);
        const ComponentStagePlan plan = PlanOf(c.productType, {kPartClient});
        // Stops the case here if the plan is not a single batch, as the next line indexes into it.
        ASSERT_EQ(plan.batches.size(), 1u);
        EXPECT_EQ(plan.batches[0].runner, c.clientRunner);
        const Operation operation = ClientInstallOperation(plan, steps);
        EXPECT_EQ(operation.StageNames(), kClientStages);
        // Runtimes, the one client unit, player, uninstall entry and shortcuts. The data
        // initialisation does not add to it, so both packages give 5.
        EXPECT_EQ(operation.StageTotal(), 5);
        // Index 1 is "components" in kClientStages. The function there is set only when the plan
        // asks for the data initialisation, so testing it for emptiness shows this without running
        // anything.
        EXPECT_EQ(static_cast<bool>(operation.stages[1].afterUnits), c.initData);
    }
}

// The client-only installation run to its end: the stages that work, the stages counted (the MSI
// entry's removal one beyond the five), the record's unit lines and how the run ended. The removal of
// an older MSI client's entry is looked at whatever a cancel says; the later stages are not.
TEST(ClientInstallOperation, RunsItsStagesAndEndsOnceWhateverHappens)
{
    // The moments at which a cancel can arrive. Each has its own case because the count differs: 1
    // when pending or inside the runtimes, 3 once the client is in.
    enum class Cancel { kNone, kPendingAtStart, kInsideRuntimes, kAfterTheClient };
    enum class Client { kInstalls, kFails };
    enum class MsiEntry { kGoes, kKept }; // an older MSI client's, or one of this very version
    // The full run counts runtimes, unit 101, player, uninstall entry and shortcuts, then the MSI
    // removal: 6. A cancel after the client leaves runtimes, the unit and the MSI removal: 3.
    const struct {
        const char* name;
        Cancel cancel;
        Client client;
        MsiEntry msiEntry;
        Names calls;
        int counted;
        std::string unitLines;
        RunEnd how;
        std::string end; // the record's end line, as the engine's outcome names it
    } cases[] = {
        {"succeeds: every stage, the MSI entry's removal one more",
         Cancel::kNone,
         Client::kInstalls,
         MsiEntry::kGoes,
         {"runtimes", "unit 101", "init data", "player", "uninstall entry", "shortcuts", "MSI client entry"},
         6,
         "begin 101\nend 101 installed\n",
         RunEnd::kSucceeded,
         "finished succeeded exit 0\n"},
        {"an MSI client of this version keeps its entry: five stages",
         Cancel::kNone,
         Client::kInstalls,
         MsiEntry::kKept,
         {"runtimes", "unit 101", "init data", "player", "uninstall entry", "shortcuts", "MSI client entry"},
         5,
         "begin 101\nend 101 installed\n",
         RunEnd::kSucceeded,
         "finished succeeded exit 0\n"},
        {"the client fails: recorded, the later stages still run",
         Cancel::kNone,
         Client::kFails,
         MsiEntry::kGoes,
         {"runtimes", "unit 101", "init data", "player", "uninstall entry", "shortcuts", "MSI client entry"},
         6,
         "begin 101\nend 101 failed: the client setup program left no C:\\Brand\\Client\n",
         RunEnd::kFailed,
         "finished failed exit 1603\n"},
        {"cancelled before it starts: only the MSI entry is looked at",
         Cancel::kPendingAtStart,
         Client::kInstalls,
         MsiEntry::kGoes,
         {"MSI client entry"},
         1,
         "",
         RunEnd::kCancelled,
         "finished cancelled stop user-cancel exit 0\n"},
        {"cancelled inside the runtimes: not counted, no unit begins",
         Cancel::kInsideRuntimes,
         Client::kInstalls,
         MsiEntry::kGoes,
         {"runtimes", "MSI client entry"},
         1,
         "",
         RunEnd::kCancelled,
         "finished cancelled stop user-cancel exit 0\n"},
        {"cancelled once the client is in: no data initialisation, no player, no entry, no shortcuts",
         Cancel::kAfterTheClient,
         Client::kInstalls,
         MsiEntry::kGoes,
         {"runtimes", "unit 101", "MSI client entry"},
         3,
         "begin 101\nend 101 installed\n",
         RunEnd::kCancelled,
         "finished cancelled stop user-cancel exit 0\n"},
    };
    // Built once for the table: the plan is not changed by a run, while host, steps, record and
    // runner are made anew for each case.
    const ComponentStagePlan plan = PlanOf(kProductClient, {kPartClient});
    RunRecordStart start;
    start.operation = "install";
    start.root = "C:\\Brand";
    start.parts = {kPartClient};
    start.components = plan.Components();
    // The data path is not set in start, so its line keeps the word and the space with nothing
    // after it. The comparison is exact, so that trailing space matters.
    const std::string startLines = "operation install\nroot C:\\Brand\ndata \nparts 4\ncomponents 101\n";
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Host host;
        // Asked for before the operation is built, so the runtimes stage must find the stop
        // pending and do no work.
        if (c.cancel == Cancel::kPendingAtStart)
            host.RequestStop();
        ClientSteps steps(host);
        steps.cancelInsideRuntimes = c.cancel == Cancel::kInsideRuntimes;
        steps.cancelAfterUnit = c.cancel == Cancel::kAfterTheClient;
        steps.unitFails = c.client == Client::kFails;
        steps.msiEntryGoes = c.msiEntry == MsiEntry::kGoes;
        Record record;
        OperationRunner runner(host, record);
        Operation operation = ClientInstallOperation(plan, steps);
        int endCalls = 0;
        RunEnd ended = RunEnd::kSucceeded;
        // Counts its calls, so an end reported twice, or not at all after a cancel, is caught
        // along with a wrong end.
        operation.ended = [&](RunEnd how, bool endedByStage) {
            ++endCalls;
            ended = how;
            // Holds for every case in the table: a cancel inside the runtimes or a failed client
            // must not be reported as a stage ending the operation.
            EXPECT_FALSE(endedByStage);
        };
        runner.Begin("C:\\Users\\Public\\Brand\\RunRecord.txt", start);
        EXPECT_EQ(runner.Run(operation), c.how);
        EXPECT_EQ(steps.m_calls, c.calls);
        EXPECT_EQ(host.m_counted, c.counted);
        EXPECT_EQ(record.Text(), startLines + c.unitLines + c.end);
        // A cancel leaves no failure behind; only the client that fails adds one entry.
        EXPECT_EQ(host.Failures().size(), c.client == Client::kFails ? 1u : 0u);
        EXPECT_EQ(endCalls, 1);
        // The callback and the return value must name the same end.
        EXPECT_EQ(ended, c.how);
    }
}

} // namespace
