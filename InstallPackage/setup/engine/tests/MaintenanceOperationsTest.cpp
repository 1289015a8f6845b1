// The repair and modify operations decided without the system: the parts a modify adds and removes,
// the components it removes when parts share them, the parts a repair selects again, the stage lists and
// totals of both, and a modify run to its end on the runner, whose bar reaches 100 only with its last stage.
#include <gtest/gtest.h>

#include <atomic>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "config/Codes.h"
#include "engine/InstallStages.h"
#include "engine/MaintenanceOperations.h"
#include "engine/OperationRunner.h"
#include "engine/PartsAndComponents.h"
#include "engine/UninstallOperation.h"

namespace {

using namespace SetUp;
using Ids = std::vector<int>;
using Names = std::vector<std::string>;

// The parts' components as the engine expands them for a package of the type, the platform's system
// service present.
Ids ComponentsOf(int productType, const Ids& parts)
{
    PartExpansionFacts expansion;
    expansion.productType = productType;
    expansion.sysServiceExists = true;
    bool present = false;
    return ExpandPartsToComponents(parts, expansion, present);
}

ComponentStagePlan PlanOf(int productType, const Ids& parts)
{
    ComponentStageFacts facts;
    facts.productType = productType;
    return PlanComponentStage(parts, ComponentsOf(productType, parts), facts);
}

TEST(Modify, PartsAreASetWhateverOrderAndRepetitionTheyComeIn)
{
    const struct {
        const char* name;
        Ids wanted;
        Ids installed;
        Ids added;
        Ids removed;
        Ids kept;
    } cases[] = {
        {"the installed parts again: nothing changes", {0}, {0}, {}, {}, {0}},
        {"the database-only set beside the servers", {0, 7}, {0}, {7}, {}, {0}},
        {"the stream media server removed, the servers stay", {0}, {0, 3}, {}, {3}, {0}},
        {"one part for another", {4}, {0}, {4}, {0}, {}},
        {"unsorted and repeated wanted parts", {7, 0, 7, 0}, {0}, {7}, {}, {0}},
        {"a retried modify whose parts were appended twice changes nothing", {0, 3, 0, 3}, {0, 3}, {}, {}, {0, 3}},
        {"installed parts listed twice are removed once", {4}, {3, 3, 4}, {}, {3}, {4}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const PartChange change = DecidePartChange(c.wanted, c.installed);
        EXPECT_EQ(change.added, c.added);
        EXPECT_EQ(change.removed, c.removed);
        EXPECT_EQ(change.kept, c.kept);
    }
}

// Parts share components: the stream media server's part holds the web service and the agent, which the
// platform servers' part holds too. What a removed part shares with a wanted one stays.
TEST(Modify, RemovesOnlyWhatNoWantedPartHoldsTheLastInstalledFirst)
{
    const struct {
        const char* name;
        Ids removedParts;
        Ids wantedParts;
        Ids removals;
    } cases[] = {
        {"the stream media server beside the servers: only its own server goes", {3}, {0}, {102}},
        {"the stream media server alone: all of it, the last installed first", {3}, {4}, {103, 5, 102}},
        {"the servers beside the stream media server keep the web service and the agent",
         {0},
         {3},
         {10, 11, 9, 6, 3, 2, 1, 0}},
        {"the database-only set beside the servers: nothing of it goes", {7}, {0}, {}},
        {"the stream media server and the database-only set: the agent once", {3, 7}, {4}, {103, 3, 0, 5, 102}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(
            ComponentsToRemove(ComponentsOf(kProductFull, c.removedParts), ComponentsOf(kProductFull, c.wantedParts)),
            c.removals);
    }
}

// What the kept parts hold is not installed again: adding a part beside the platform servers installs only
// what that part brings of its own, on the runner the plan gave it.
TEST(Modify, InstallsOnlyWhatTheKeptPartsDoNotHold)
{
    const struct {
        const char* name;
        Ids added;
        Ids kept;
        std::vector<ComponentBatch> batches;
    } cases[] = {
        {"the stream media server beside the servers: its own server only",
         {3},
         {0},
         {{ComponentRunner::kWorker, {102}}}},
        {"the database-only set beside the servers: nothing", {7}, {0}, {}},
        {"the servers beside the stream media server: all but the web service and the agent",
         {0},
         {3},
         {{ComponentRunner::kDatabaseGroup, {0, 1, 3}},
          {ComponentRunner::kServerGroup1, {2, 6}},
          {ComponentRunner::kServerGroup2, {9, 11, 10}}}},
        {"the client beside the servers: its setup", {4}, {0}, {{ComponentRunner::kClientSetup, {101}}}},
        {"nothing kept: the whole stream media server", {3}, {}, {{ComponentRunner::kWorker, {102, 5, 103}}}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const ComponentStagePlan plan =
            ModifyAddPlan(PlanOf(kProductFull, c.added), ComponentsOf(kProductFull, c.kept));
        ASSERT_EQ(plan.batches.size(), c.batches.size());
        for (size_t i = 0; i < c.batches.size(); ++i) {
            EXPECT_EQ(plan.batches[i].runner, c.batches[i].runner) << RunnerName(c.batches[i].runner);
            EXPECT_EQ(plan.batches[i].components, c.batches[i].components) << RunnerName(c.batches[i].runner);
        }
    }
}

// The modify's works, each noted with the stages counted when it runs.
class Steps : public IModifySteps {
public:
    explicit Steps(const std::atomic<int>& counted) : m_counted(counted) {}
    void StopProcesses() override { Note("stop processes"); }
    bool Runtimes() override
    {
        Note("runtimes");
        return true;
    }
    UnitResult Remove(int componentId) override
    {
        Note("remove " + std::to_string(componentId));
        return UnitResult();
    }
    BatchWork Batch(const ComponentBatch&) override
    {
        BatchWork work;
        work.unit = [this](int id) {
            Note("install " + std::to_string(id));
            return UnitResult();
        };
        return work;
    }
    void InitData() override { Note("init data"); }
    void UninstallEntry() override { Note("uninstall entry"); }
    void AgentStart() override { Note("agent start"); }
    void Shortcuts() override { Note("shortcuts"); }

    // Each work with the stages counted before it began.
    Names Calls()
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        return m_calls;
    }

private:
    void Note(const std::string& call)
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_calls.push_back(call + " @" + std::to_string(m_counted.load()));
    }
    const std::atomic<int>& m_counted;
    std::mutex m_mutex;
    Names m_calls;
};

TEST(Modify, StageListAndTotal)
{
    const Names kFixedOnly = {"stop processes", "runtimes", "completion", "agent start", "shortcuts"};
    const struct {
        const char* name;
        Ids wanted;
        Ids installed;
        Names stages;
        int total;
    } cases[] = {
        {"nothing changes: the five fixed stages", {0}, {0}, kFixedOnly, 5},
        {"the database-only set added beside the servers: nothing of its own, no entry", {0, 7}, {0}, kFixedOnly, 5},
        {"the stream media server added: its own server and the entry, counted",
         {0, 3},
         {0},
         {"stop processes", "runtimes", "components", "uninstall entry", "completion", "agent start", "shortcuts"},
         1 + 5 + 1},
        {"the stream media server removed beside the servers: one removal",
         {0},
         {0, 3},
         {"stop processes", "runtimes", "removals", "completion", "agent start", "shortcuts"},
         1 + 5},
        {"the servers for the client: ten removals, the client's setup, no entry",
         {4},
         {0},
         {"stop processes", "runtimes", "removals", "components", "completion", "agent start", "shortcuts"},
         10 + 1 + 5},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const PartChange change = DecidePartChange(c.wanted, c.installed);
        const Ids removals =
            ComponentsToRemove(ComponentsOf(kProductFull, change.removed), ComponentsOf(kProductFull, change.wanted));
        const ComponentStagePlan plan =
            ModifyAddPlan(PlanOf(kProductFull, change.added), ComponentsOf(kProductFull, change.kept));
        const bool entry = ModifyWritesUninstallEntry(change.added);
        std::atomic<int> counted{0};
        Steps steps(counted);
        const Operation operation = ModifyOperation(removals, plan, entry, steps);
        EXPECT_EQ(operation.StageNames(), c.stages);
        EXPECT_EQ(operation.StageTotal(), c.total);
    }
}

// The engine's side as the runner sees it.
class Host : public IOperationHost {
public:
    bool CancelRequested() override { return false; }
    void RequestStop() override {}
    void setTotalStage(int total) override { m_total = total; }
    void updateStage() override { ++m_counted; }
    void RecordFailure(int, const std::string&) override {}
    void RecordRunFailure(const std::string&) override {}
    bool HasFailures() override { return false; }
    void ReportFailures() override {}
    std::vector<std::thread>& GroupThreads() override { return m_threads; }

    std::atomic<int> m_counted{0};
    int m_total = 0;

private:
    std::vector<std::thread> m_threads;
};

class Record : public IRunRecordWriter {
public:
    bool Begin(const std::string&, const RunRecordStart& start) override
    {
        m_text = RunRecordStartLines(start);
        return true;
    }
    void UnitBegins(int componentId) override { m_text += UnitBeginLine(componentId); }
    void UnitEnds(int componentId, UnitEnd how, const std::string& reason) override
    {
        m_text += UnitEndLine(componentId, how, reason);
    }
    void RunEnds(const RunEndFacts& end) override { m_text += RunEndLine(end); }
    std::string m_text;
};

// A page moves on when the bar reaches 100: that happens with the last stage, also when the entry is
// written, and the end is told once after every stage. The record tells the removal from the additions.
TEST(Modify, RunsItsStagesInOrderAndReaches100OnlyWithTheLastStage)
{
    Host host;
    Record record;
    OperationRunner runner(host, record);
    Steps steps(host.m_counted);
    ComponentStagePlan plan;
    plan.batches = {{ComponentRunner::kWorker, {102, 5, 103}}};
    Operation operation = ModifyOperation({9}, plan, true, steps);
    int ends = 0;
    int countedAtEnd = -1;
    operation.ended = [&](RunEnd, bool) {
        ++ends;
        countedAtEnd = host.m_counted;
    };
    host.setTotalStage(operation.StageTotal());
    RunRecordStart start;
    start.operation = "modify";
    start.root = "C:\\Brand";
    start.parts = {0, 3};
    start.components = {9, 102, 5, 103};
    runner.Begin("C:\\Users\\Public\\Brand\\RunRecord.txt", start);
    EXPECT_EQ(runner.Run(operation), RunEnd::kSucceeded);

    const int total = 1 + 3 + 5 + 1;
    EXPECT_EQ(host.m_total, total);
    EXPECT_EQ(steps.Calls(), (Names{"stop processes @0", "runtimes @1", "remove 9 @2", "install 102 @3", "install 5 @4",
                                    "install 103 @5", "uninstall entry @6", "agent start @8", "shortcuts @9"}));
    EXPECT_EQ(countedAtEnd, total) << "the shortcuts' stage brings the bar to 100";
    EXPECT_EQ(ends, 1);
    EXPECT_EQ(record.m_text, "operation modify\nroot C:\\Brand\ndata \nparts 0 3\ncomponents 9 102 5 103\n"
                             "begin 9\nend 9 removed\nbegin 102\nend 102 installed\nbegin 5\nend 5 installed\n"
                             "begin 103\nend 103 installed\nfinished succeeded\n");
}

TEST(Repair, SelectsTheInstalledPartsAgain)
{
    const struct {
        const char* name;
        Ids parts;
        PartSelection selection;
    } cases[] = {
        {"the servers", {0}, {true, false, false, false}},
        {"the servers, the stream media server and the client", {0, 3, 4}, {true, true, true, false}},
        {"the database-only set", {7}, {false, false, false, true}},
        {"parts without a flag: open-API stack, ADS, storage access, Calderin", {1, 2, 5, 6}, {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const PartSelection selection = SelectionOfParts(c.parts);
        EXPECT_EQ(selection.server, c.selection.server);
        EXPECT_EQ(selection.stream, c.selection.stream);
        EXPECT_EQ(selection.client, c.selection.client);
        EXPECT_EQ(selection.databaseSet, c.selection.databaseSet);
    }
}

// The repair's stages are the install operation's without the cleaner tool, whatever the package; its total
// is that of the component stage it runs (the installed components folded into parts and planned), so that
// it ends at 100: the installed components counted one by one (a component of two parts twice) would keep it
// below.
TEST(Repair, StageListAndTotalOfThePartsItInstallsAgain)
{
    const Names kRepairStages = {"stop processes",  "runtimes",   "preparation", "components",
                                 "uninstall entry", "completion", "agent start", "shortcuts"};
    // How the installed product is registered: a database-only set records the database service manager.
    enum Registered { kAsInstalled, kAsDatabaseServiceManager };
    const struct {
        const char* name;
        int productType;
        Ids installedComponents;
        Registered registered;
        Ids parts;
        int total;
    } cases[] = {
        {"the full platform's servers", kProductFull, ComponentsOf(kProductFull, {0}), kAsInstalled, {0}, 10 + 7},
        {"the servers and the stream media server, sharing two components",
         kProductFull,
         ComponentsOf(kProductFull, {0, 3}),
         kAsInstalled,
         {0, 3},
         11 + 7},
        {"the database-only set", kProductFull, {0, 3, 103}, kAsDatabaseServiceManager, {7}, 3 + 7},
        {"ADS", kProductAds, {0, 1, 4, 103}, kAsInstalled, {2}, 4 + 7},
        {"the open-API stack beside the platform",
         kProductOpenApi,
         ComponentsOf(kProductOpenApi, {1}),
         kAsInstalled,
         {1},
         9 + 7},
        {"storage access", kProductSac, {301, 300, 103}, kAsInstalled, {5}, 3 + 7},
        {"Calderin", kProductCalderin, {502, 503, 500, 501}, kAsInstalled, {6}, 4 + 7},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const Ids parts = FoldComponentsToParts(c.installedComponents, c.productType,
                                                c.registered == kAsDatabaseServiceManager, false);
        EXPECT_EQ(parts, c.parts);
        const ComponentStagePlan plan = PlanOf(c.productType, parts);
        class : public IInstallSteps {
            void StopProcesses() override {}
            bool CleanerTool() override { return true; }
            bool Runtimes() override { return true; }
            BatchWork Batch(const ComponentBatch&) override { return BatchWork(); }
            void InitData() override {}
            void UninstallEntry() override {}
            void AgentStart() override {}
            void Shortcuts() override {}
        } steps;
        const Operation operation = RepairOperation(plan, c.productType, steps);
        EXPECT_EQ(operation.StageNames(), kRepairStages);
        EXPECT_EQ(operation.StageTotal(), c.total);
    }
}

} // namespace
