// The uninstall operation as a stage list and its run on the runner (a roll-back's removal runs while
// the cancel that started it is still set), the components a removal of parts takes and keeps, and the
// exit code of an unattended removal.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "ExitCodes.h"
#include "components/sys/SysPlans.h"
#include "config/Codes.h"
#include "engine/InstallStages.h"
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
    // Group threads count and record at once.
    void updateStage() override
    {
        std::lock_guard<std::mutex> lock(mutex);
        ++counted;
    }
    void RecordFailure(int componentId, const std::string& what) override
    {
        std::lock_guard<std::mutex> lock(mutex);
        failures.push_back(std::to_string(componentId) + ": " + what);
    }
    void RecordRunFailure(const std::string& what) override { failures.push_back(what); }
    bool HasFailures() override { return !failures.empty(); }
    void ReportFailures() override {}
    std::vector<std::thread>& GroupThreads() override { return threads; }

    std::mutex mutex;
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
    void UnitBegins(int componentId) override
    {
        std::lock_guard<std::mutex> lock(mutex);
        text += UnitBeginLine(componentId);
    }
    void UnitEnds(int componentId, UnitEnd how, const std::string& reason) override
    {
        std::lock_guard<std::mutex> lock(mutex);
        text += UnitEndLine(componentId, how, reason);
    }
    std::mutex mutex;
    void RunEnds(const RunEndFacts& end) override { text += RunEndLine(end); }
    std::string text;
};

// The operation's works, each noted as it runs; the components named in `stays` keep something, and
// what stayed so far is `stayed` (counted by the host's failures, filesInUse of them files in use).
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
    void CleanUp() override { done.push_back("clean up"); }
    RemovalOutcome WhatStayed() override
    {
        RemovalOutcome outcome;
        outcome.leftovers = host ? static_cast<int>(host->failures.size()) : 0;
        outcome.filesInUseLeftovers = filesInUse;
        return outcome;
    }
    void UninstallEntry() override { done.push_back("uninstall entry"); }
    void KeepUninstallEntry(const RemovalOutcome&) override { done.push_back("uninstall entry kept"); }

    Ids stays;
    int filesInUse = 0;
    const Host* host = nullptr;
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
         {"stop processes", "components", "clean-up", "uninstall entry"}, 13},
        {"a registered product without components", kProductFull, {},
         {"stop processes", "components", "clean-up", "uninstall entry"}, 2},
        {"Calderin: its two shortcuts and the clean-up count nothing", kProductCalderin, {503, 502, 501, 500},
         {"stop processes", "components", "shortcuts", "clean-up", "uninstall entry"}, 6},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Steps steps;
        UninstallOperationFacts facts;
        facts.productType = c.productType;
        const Operation operation = UninstallOperation(c.components, facts, steps);
        EXPECT_EQ(operation.StageNames(), c.stages);
        EXPECT_EQ(operation.StageTotal(), c.total);
    }
}

// Every stage and every unit runs, in order, also while a cancel is set (the roll-back of a cancelled
// installation); a component that kept something is recorded failed and the others are still removed; the
// clean-up runs inside the operation, before its record's end; the product's uninstall entry (and public
// data folder) go last, and stay when something other than files in use stayed.
TEST(UninstallOperation, RemovesEveryComponentInOrderAndRecordsWhatStayed)
{
    const struct {
        const char* name;
        bool cancelSet;
        Ids stays;
        int filesInUse; // of what stayed, the failures where only files in use stayed
        const char* entry;
        const char* recordEnd;
    } cases[] = {
        {"everything removed", false, {}, 0, "uninstall entry", "finished succeeded\n"},
        {"a roll-back, the cancel still set", true, {}, 0, "uninstall entry", "finished cancelled\n"},
        {"the gateway's service stayed", false, {9}, 0, "uninstall entry kept", "finished failed\n"},
        {"only files in use stayed in the gateway's folder", false, {9}, 1, "uninstall entry", "finished failed\n"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Host host;
        host.cancel = c.cancelSet;
        Record record;
        OperationRunner runner(host, record);
        Steps steps;
        steps.stays = c.stays;
        steps.filesInUse = c.filesInUse;
        steps.host = &host;
        RunRecordStart start;
        start.operation = "uninstall";
        start.components = {9, 10, 103};
        runner.Begin("record", start);
        runner.Run(UninstallOperation(start.components, UninstallOperationFacts(), steps));

        EXPECT_EQ(steps.done,
                  (Names{"stop processes", "remove 9", "remove 10", "remove 103", "clean up", c.entry}));
        EXPECT_EQ(host.counted, 5);
        const std::string nine = c.stays.empty() ? "end 9 removed\n" : "end 9 failed: the service is still registered\n";
        EXPECT_EQ(record.text, RunRecordStartLines(start) + "begin 9\n" + nine + "begin 10\nend 10 removed\n" +
                                   "begin 103\nend 103 removed\n" + c.recordEnd);
        EXPECT_EQ(host.failures.size(), c.stays.size());
    }
}

std::string BatchesText(const ComponentStagePlan& plan)
{
    std::string text;
    for (const ComponentBatch& batch : plan.batches) {
        text += std::string(text.empty() ? "" : "; ") + RunnerName(batch.runner) + ":";
        for (int id : batch.components)
            text += " " + std::to_string(id);
    }
    return text;
}

// A removal of the platform servers takes the installation's three groups at once, each in the removal's
// order, after the units outside them; any other removal stays one list on the worker.
TEST(UninstallOperation, RemovalBatchesTakeTheInstallationsGroupsAtOnce)
{
    const Ids platform = {103, 10, 11, 9, 6, 5, 3, 2, 1, 0};
    const struct {
        const char* name;
        int productType;
        Ids components;
        const char* batches;
    } cases[] = {
        {"the platform servers", kProductFull, platform,
         "database group: 3 1 0; servers 1: 6 5 2; servers 2: 103 10 11 9"},
        {"the client first, on the worker", kProductFull, {101, 103, 10, 3, 2, 0},
         "worker: 101; database group: 3 0; servers 1: 2; servers 2: 103 10"},
        {"a unit outside the groups after a group unit keeps the one list", kProductFull, {103, 101, 2, 0},
         "worker: 103 101 2 0"},
        {"the database set without the central server", kProductFull, {103, 3, 0}, "worker: 103 3 0"},
        {"the stream media server part", kProductFull, {103, 5, 102}, "worker: 103 5 102"},
        {"a product outside the full family", kProductCalderin, {503, 502, 501, 500}, "worker: 503 502 501 500"},
        {"nothing to remove", kProductFull, {}, ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(BatchesText(RemovalBatches(c.components, c.productType)), c.batches);
    }
}

// The groups' removals run at once: a unit of each group waits until one of every other group has begun
// (else it gives up after a while and says so); each group keeps its order, and every unit counts.
TEST(UninstallOperation, TheGroupsRemovalsRunAtOnce)
{
    Host host;
    Record record;
    OperationRunner runner(host, record);
    std::mutex mutex;
    std::condition_variable changed;
    std::vector<int> begun;
    std::vector<std::string> waitedInVain;
    const ComponentStagePlan plan = RemovalBatches({103, 10, 5, 2, 3, 0}, kProductFull);
    Operation operation;
    operation.stages.push_back(RemovalStage(plan, [&](int id) {
        std::unique_lock<std::mutex> lock(mutex);
        begun.push_back(id);
        changed.notify_all();
        const auto seen = [&begun](const Ids& group) {
            return std::any_of(group.begin(), group.end(), [&begun](int member) {
                return std::find(begun.begin(), begun.end(), member) != begun.end();
            });
        };
        if (!changed.wait_for(lock, std::chrono::seconds(10),
                              [&] { return seen({103, 10}) && seen({5, 2}) && seen({3, 0}); }))
            waitedInVain.push_back(std::to_string(id));
        return UnitResult();
    }));
    runner.Run(operation);

    EXPECT_TRUE(waitedInVain.empty()) << "units that saw no other group begin: " << waitedInVain.size();
    EXPECT_EQ(host.counted, 6);
    const auto before = [&begun](int first, int second) {
        return std::find(begun.begin(), begun.end(), first) < std::find(begun.begin(), begun.end(), second);
    };
    EXPECT_TRUE(before(103, 10) && before(5, 2) && before(3, 0));
    EXPECT_EQ(begun.size(), 6u);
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

// What stayed decides the exit code and whether the product stays registered for a second removal: 0 only
// when nothing stayed, 3010 only when all that stayed is files Windows was told to delete at its next
// restart (the product's records then go), 1603 for anything else (a data folder outside the root, a
// shortcut, kept data not moved back, files Windows could not be told of), with the records kept.
TEST(UninstallOperation, ExitCodeOfAnUnattendedRemoval)
{
    const struct {
        const char* name;
        RemovalOutcome outcome;
        int code;
        bool recordsKept;
    } cases[] = {
        {"everything removed", {true, 0, 0}, kExitSuccess, false},
        {"only files in use stayed, each left for the restart", {true, 2, 2}, kExitRestartRequired, false},
        {"a service stayed beside files in use", {true, 2, 1}, kExitInstallFailure, true},
        {"a service stayed", {true, 1, 0}, kExitInstallFailure, true},
        {"files Windows could not be told to delete at the restart", {true, 1, 0}, kExitInstallFailure, true},
        {"the data folder outside the root and files in use", {true, 2, 1}, kExitInstallFailure, true},
        {"nothing registered", {false, 0, 0}, kExitNothingToRemove, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(RemovalExitCode(c.outcome), c.code);
        if (c.outcome.registered)
            EXPECT_EQ(RemovalKeepsProductRecords(c.outcome), c.recordsKept);
    }
}

// A removal ended halfway (killed after SYS's unit, whose folder and service were what told the product's
// components) or ended with something left is completed by the next: the components of its record come
// first, in its order, then any the product lists besides; a record of another root, a removal that
// succeeded, or an operation after it, adds nothing.
TEST(UninstallOperation, ASecondRemovalTakesWhatAnIncompleteOneBegan)
{
    RecordedOperation killed;
    killed.start.operation = "uninstall";
    killed.start.root = "C:\\Program Files (x86)\\Brand";
    killed.start.components = {103, 10, 9, 6, 5, 3, 2, 1, 0};
    RecordedOperation failed = killed;
    failed.finished = true;
    failed.outcome = "failed";
    RecordedOperation succeeded = killed;
    succeeded.finished = true;
    succeeded.outcome = "succeeded";
    RecordedOperation elsewhere = killed;
    elsewhere.start.root = "D:\\Brand";
    RecordedOperation install = killed;
    install.start.operation = "install";
    const struct {
        const char* name;
        Ids installed;
        std::vector<RecordedOperation> unfinished;
        Ids removal;
    } cases[] = {
        {"ended with 1603: a service stayed", {}, {failed}, {103, 10, 9, 6, 5, 3, 2, 1, 0}},
        {"a removal that succeeded", {0}, {succeeded}, {0}},
        {"a removal that ended 3010 deleted its entry: the product registered now is a later installation's",
         {0},
         {[&] {
             RecordedOperation restart = failed;
             restart.exitCode = kExitRestartRequired;
             return restart;
         }()},
         {0}},
        {"an installation after the killed removal", {0}, {killed, install}, {0}},
        {"no unfinished removal", {103, 10, 3, 0}, {}, {103, 10, 3, 0}},
        {"killed after SYS: the product lists nothing", {}, {killed}, {103, 10, 9, 6, 5, 3, 2, 1, 0}},
        {"the root written otherwise", {2, 1, 0}, {[&] {
             RecordedOperation other = killed;
             other.start.root = "c:/program files (x86)/brand/";
             return other;
         }()},
         {103, 10, 9, 6, 5, 3, 2, 1, 0}},
        {"a component listed besides", {101, 0}, {killed}, {103, 10, 9, 6, 5, 3, 2, 1, 0, 101}},
        {"another root's removal", {0}, {elsewhere}, {0}},
        {"an unfinished installation", {0}, {install}, {0}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(ComponentsOfRemoval(c.installed, c.unfinished, killed.start.root), c.removal);
    }
}

// An installation of a root makes history of the removal record of that root, however it ended; the record
// of another root, or one whose last operation is no removal, stays as it is.
TEST(UninstallOperation, AnInstallationSupersedesTheRemovalRecordOfItsRoot)
{
    RecordedOperation removal;
    removal.start.operation = "uninstall";
    removal.start.root = "C:\\Program Files (x86)\\Brand";
    RecordedOperation failed = removal;
    failed.finished = true;
    failed.outcome = "failed";
    failed.exitCode = kExitInstallFailure;
    RecordedOperation rollback = removal;
    rollback.start.operation = "rollback";
    const struct {
        const char* name;
        std::vector<RecordedOperation> recorded;
        const char* root;
        bool supersedes;
    } cases[] = {
        {"a removal ended 1603", {failed}, "C:\\Program Files (x86)\\Brand", true},
        {"a removal ended halfway, the root written otherwise", {removal}, "c:/program files (x86)/brand/", true},
        {"another root's removal", {failed}, "D:\\Brand", false},
        {"a roll-back after the removal", {removal, rollback}, "C:\\Program Files (x86)\\Brand", false},
        {"no record", {}, "C:\\Program Files (x86)\\Brand", false},
    };
    for (const auto& c : cases)
        EXPECT_EQ(InstallationSupersedesRemovalRecord(c.recorded, c.root), c.supersedes) << c.name;
}

// The removal's data path is the product's live one; an earlier removal's record names it only when nothing
// live does, and only when the record is believed: its data path lies inside its root or is the value the
// product wrote. A record naming any other folder (a folder of the user's) is not believed, and said so.
TEST(UninstallOperation, TheRemovalsDataPathIsTheLiveOneAndARecordsOnlyWhenBelieved)
{
    const std::string root = "C:\\Program Files (x86)\\Brand";
    const std::string inside = root + "\\VRX Servers\\PGData";
    const std::string fallback = inside;
    auto earlier = [&](const std::string& dataPath) {
        RecordedOperation removal;
        removal.start.operation = "uninstall";
        removal.start.root = root;
        removal.start.dataPath = dataPath;
        return removal;
    };
    const RecordedOperation recordInside = earlier(root + "\\Data");
    const RecordedOperation recordUsers = earlier("C:\\users\\me\\Projects");
    const RecordedOperation recordWritten = earlier("D:\\DB\\PGData");
    const RecordedOperation recordIsRoot = earlier(root);
    const struct {
        const char* name;
        std::string settings, written;
        const RecordedOperation* record;
        std::string path;
        bool fromRecord;
        std::string notBelieved;
    } cases[] = {
        {"the settings tell it", "E:\\Data", "D:\\DB\\PGData", &recordInside, "E:\\Data", false, ""},
        {"the written value when the settings do not read", "", "D:\\DB\\PGData", nullptr, "D:\\DB\\PGData", false,
         ""},
        {"a record inside the root, nothing live", "", "", &recordInside, root + "\\Data", true, ""},
        {"a record naming the written value", "", "D:\\DB\\PGData", &recordWritten, "D:\\DB\\PGData", false, ""},
        {"a user's folder in the record, nothing live", "", "", &recordUsers, fallback, false,
         "C:\\users\\me\\Projects"},
        {"a user's folder in the record, the settings live", "E:\\Data", "", &recordUsers, "E:\\Data", false,
         "C:\\users\\me\\Projects"},
        {"the root itself is no data path", "", "", &recordIsRoot, fallback, false, root},
        {"nothing at all", "", "", nullptr, fallback, false, ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        RemovalDataPathFacts facts;
        facts.settings = c.settings;
        facts.written = c.written;
        facts.fallback = fallback;
        facts.earlier = c.record;
        const RemovalDataPath chosen = ChooseRemovalDataPath(facts);
        EXPECT_EQ(chosen.path, c.path);
        EXPECT_EQ(chosen.fromRecord, c.fromRecord);
        EXPECT_EQ(chosen.notBelieved, c.notBelieved);
    }
}

} // namespace
