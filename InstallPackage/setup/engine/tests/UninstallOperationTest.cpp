// The uninstall operation as a stage list and its run on the runner (a roll-back's removal runs while
// the cancel that started it is still set), the components a removal of parts takes and keeps, and the
// exit code of an unattended removal.
#include <gtest/gtest.h>

#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "ExitCodes.h"
#include "components/sys/SysPlans.h"
#include "config/Codes.h"
#include "engine/OperationRunner.h"
#include "engine/PartsAndComponents.h"
#include "engine/UninstallOperation.h"

namespace {

using namespace SetUp;
using Ids = std::vector<int>;
using Names = std::vector<std::string>;

class Host : public IOperationHost {
public:
    bool CancelRequested() override { return cancel; }
    void RequestStop() override { cancel = true; }
    void setTotalStage(int) override {}
    void updateStage() override { ++counted; }
    void RecordFailure(int componentId, const std::string& what) override
    {
        failures.push_back(std::to_string(componentId) + ": " + what);
    }
    void RecordRunFailure(const std::string& what) override { failures.push_back(what); }
    bool HasFailures() override { return !failures.empty(); }
    void ReportFailures() override {}
    std::vector<std::thread>& GroupThreads() override { return threads; }

    bool cancel = false;
    int counted = 0;
    std::vector<std::string> failures;
    std::vector<std::thread> threads;
};

class Record : public IRunRecordWriter {
public:
    bool Begin(const std::string&, const RunRecordStart& start) override
    {
        text = RunRecordStartLines(start);
        return true;
    }
    void UnitBegins(int componentId) override { text += UnitBeginLine(componentId); }
    void UnitEnds(int componentId, UnitEnd how, const std::string& reason) override
    {
        text += UnitEndLine(componentId, how, reason);
    }
    void RunEnds(const RunEndFacts& end) override { text += RunEndLine(end); }
    std::string text;
};

// The operation's works, each noted as it runs; the components named in `stays` keep something.
class Steps : public IUninstallSteps {
public:
    void StopProcesses() override { done.push_back("stop processes"); }
    UnitResult RemoveComponent(int componentId) override
    {
        done.push_back("remove " + std::to_string(componentId));
        UnitResult result;
        for (int id : stays)
            if (id == componentId) {
                result.completed = false;
                result.failure = "the service is still registered";
            }
        return result;
    }
    void CalderinShortcuts() override { done.push_back("Calderin shortcuts"); }
    void UninstallEntry() override { done.push_back("uninstall entry"); }

    Ids stays;
    Names done;
};

const Ids kFullPlatform = {0, 1, 2, 3, 5, 6, 9, 11, 10, 103, 101};

TEST(UninstallOperation, StagesAndTheirTotal)
{
    const struct {
        const char* name;
        int productType;
        Ids components;
        Names stages;
        int total;
    } cases[] = {
        {"the full platform with its client", kProductFull, kFullPlatform,
         {"stop processes", "components", "uninstall entry"}, 13},
        {"a registered product without components", kProductFull, {}, {"stop processes", "components", "uninstall entry"}, 2},
        {"Calderin: its two shortcuts count nothing", kProductCalderin, {503, 502, 501, 500},
         {"stop processes", "components", "shortcuts", "uninstall entry"}, 6},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Steps steps;
        UninstallOperationFacts facts;
        facts.productType = c.productType;
        const Operation operation = UninstallOperation(c.components, facts, steps);
        EXPECT_EQ(operation.StageNames(), c.stages);
        EXPECT_EQ(operation.StageTotal(), c.total);
        EXPECT_EQ(UninstallStageTotal(c.components), c.total);
    }
}

// Every stage and every unit runs, in order, also while a cancel is set (the roll-back of a cancelled
// installation); a component that kept something is recorded failed and the others are still removed.
TEST(UninstallOperation, RemovesEveryComponentInOrderAndRecordsWhatStayed)
{
    const struct {
        const char* name;
        bool cancelSet;
        Ids stays;
        const char* recordEnd;
    } cases[] = {
        {"everything removed", false, {}, "finished succeeded\n"},
        {"a roll-back, the cancel still set", true, {}, "finished cancelled\n"},
        {"the gateway's service stayed", false, {9}, "finished failed\n"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Host host;
        host.cancel = c.cancelSet;
        Record record;
        OperationRunner runner(host, record);
        Steps steps;
        steps.stays = c.stays;
        RunRecordStart start;
        start.operation = "uninstall";
        start.components = {9, 10, 103};
        runner.Begin("record", start);
        runner.Run(UninstallOperation(start.components, UninstallOperationFacts(), steps));

        EXPECT_EQ(steps.done, (Names{"stop processes", "remove 9", "remove 10", "remove 103", "uninstall entry"}));
        EXPECT_EQ(host.counted, 5);
        const std::string nine = c.stays.empty() ? "end 9 removed\n" : "end 9 failed: the service is still registered\n";
        EXPECT_EQ(record.text, RunRecordStartLines(start) + "begin 9\n" + nine + "begin 10\nend 10 removed\n" +
                                   "begin 103\nend 103 removed\n" + c.recordEnd);
        EXPECT_EQ(host.failures.size(), c.stays.size());
    }
}

Ids Expanded(const Ids& parts)
{
    PartExpansionFacts facts;
    facts.productType = kProductFull;
    bool platformPresent = false;
    return ExpandPartsToComponents(parts, facts, platformPresent);
}

// The components installed last go first, each once; a component a staying part brings too stays, and
// with a part staying the product's records stay (the clean-up steps see a modify).
TEST(UninstallOperation, RemovalOfPartsKeepsWhatStayingPartsShare)
{
    const struct {
        const char* name;
        Ids installed;
        Ids removed;
        Ids removal;
        bool recordsRemoved;
    } cases[] = {
        {"the database-only part", {7}, {7}, {103, 3, 0}, true},
        {"the stream media server's part beside the platform servers", {0, 3}, {3}, {102}, false},
        {"the platform servers beside the stream media server", {0, 3}, {0}, {10, 11, 9, 6, 3, 2, 1, 0}, false},
        {"both parts", {0, 3}, {0, 3}, {103, 5, 102, 10, 11, 9, 6, 3, 2, 1, 0}, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const Ids staying = StayingParts(c.installed, c.removed);
        EXPECT_EQ(ComponentsToRemove(Expanded(c.removed), Expanded(staying)), c.removal);
        EXPECT_EQ(RemovesPlatformRecords(RemovalOperateType(kOperateRemove, staying)), c.recordsRemoved);
    }
}

TEST(UninstallOperation, ExitCodeOfAnUnattendedRemoval)
{
    const struct {
        const char* name;
        RemovalOutcome outcome;
        int code;
    } cases[] = {
        {"everything removed", {true, 0, 0}, kExitSuccess},
        {"only files in use stayed", {true, 2, 2}, kExitRestartRequired},
        {"a service stayed beside files in use", {true, 2, 1}, kExitInstallFailure},
        {"a service stayed", {true, 1, 0}, kExitInstallFailure},
        {"nothing registered", {false, 0, 0}, kExitNothingToRemove},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(RemovalExitCode(c.outcome), c.code);
    }
}

} // namespace
