// The roll-back's plan: from what the selection was, what the record shows begun and which folders the
// record says the run created, to the units removed (last begun first) and the folders deleted whole.
#include <gtest/gtest.h>

#include <string>
#include <thread>
#include <vector>

#include "engine/Rollback.h"
#include "plan/RunRecord.h"

namespace {

using namespace SetUp;
using Ids = std::vector<int>;
using Folders = std::vector<std::string>;

const char kRoot[] = "C:\\Program Files (x86)\\Brand";
const char kOwn[] = "C:\\Program Files (x86)\\Brand\\VRX Servers";
const char kData[] = "C:\\Program Files (x86)\\Brand\\VRX Servers\\PGData";
const char kOutsideData[] = "D:\\PGData";
const char kPublic[] = "C:\\users\\Public\\Brand\\{GUID}";

struct Case {
    const char* name;
    bool firstInstall;
    Ids selection;
    Folders created;
    // The record's unit lines after its start: "+<id>" a unit begun, "-<id>" its end, "r<id>" a removal's
    // unit begun.
    std::vector<std::string> units;
    Ids removed;
    bool cleanUp;
    Folders deleted;
};

std::string RecordOf(const Case& c)
{
    RunRecordStart start;
    start.operation = c.firstInstall ? "install" : "modify";
    start.root = kRoot;
    start.dataPath = kData;
    start.components = c.selection;
    start.created = c.created;
    std::string text = RunRecordStartLines(start);
    for (const std::string& unit : c.units) {
        const int id = std::stoi(unit.substr(1));
        if (unit[0] == '+')
            text += UnitBeginLine(id);
        else if (unit[0] == 'r')
            text += UnitBeginLine(id, true);
        else
            text += UnitEndLine(id, UnitEnd::kInstalled);
    }
    return text + RunEndLine(RunEndFacts(RunEnd::kCancelled, StopReason::kUserCancel, 0));
}

TEST(Rollback, TakesBackExactlyWhatTheRunBeganAndDeletesOnlyTheFoldersItCreated)
{
    const Case cases[] = {
        {"cancel before the first unit", true, {1, 5, 9, 11}, {kRoot, kPublic}, {}, {}, true, {kRoot, kPublic}},
        {"cancel during a unit's script: the unit begun and not ended comes off first",
         true,
         {1, 5, 9, 11},
         {kRoot, kPublic},
         {"+1", "+5", "-1", "+9", "-5"},
         {9, 5, 1},
         true,
         {kRoot, kPublic}},
        {"cancel after the last unit",
         true,
         {1, 5, 9, 11},
         {kRoot, kPublic},
         {"+1", "+5", "-5", "+9", "-9", "+11", "-11", "-1"},
         {11, 9, 5, 1},
         true,
         {kRoot, kPublic}},
        {"the user's own non-empty root stays: only the product's folder inside it and the public folder go",
         true,
         {1, 5},
         {kOwn, kData, kPublic},
         {"+1", "-1", "+5", "-5"},
         {5, 1},
         true,
         {kOwn, kPublic}},
        {"a data path outside the root goes beside it", true, {1}, {kRoot, kOutsideData, kPublic}, {"+1"}, {1}, true,
         {kRoot, kOutsideData, kPublic}},
        {"nothing created: no folder goes", true, {1}, {}, {"+1", "-1"}, {1}, true, {}},
        {"a folder listed twice or a drive root in the record: once, and never the drive root",
         true,
         {1},
         {"C:\\", kPublic, "c:/users/public/brand/{guid}/"},
         {"+1"},
         {1},
         true,
         {kPublic}},
        {"a unit begun twice (a component of two groups) comes off once, at its last begin",
         true,
         {1, 5},
         {kRoot},
         {"+1", "-1", "+5", "-5", "+1", "-1"},
         {1, 5},
         true,
         {kRoot}},
        {"a unit outside the selection is not the roll-back's", true, {1, 5}, {kRoot}, {"+1", "+7", "+5"}, {5, 1},
         true, {kRoot}},
        {"a modify's roll-back: only the units it added, no data, folders or records",
         false,
         {20, 21},
         {kOwn},
         {"r3", "-3", "+20", "-20", "+21"},
         {21, 20},
         false,
         {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const RunRecordReading reading = ReadRunRecord(RecordOf(c));
        ASSERT_EQ(reading.operations.size(), 1u);
        const RollbackPlan plan = PlanRollback({reading.operations[0]}, c.firstInstall);
        EXPECT_EQ(plan.units, c.removed);
        EXPECT_EQ(plan.cleanUp, c.cleanUp);
        EXPECT_EQ(plan.folders, c.deleted);
    }
}

// A record of several operations as the runs leave it: "install" starts an installation into kRoot (or
// "install D:\Other" into another root) with the selection {1, 5, 9, 11} and the created folders given in
// the case, "+<id>" / "-<id>" a unit begun / ended installed, "r<id>" a removal's unit begun, "cancelled"
// and "succeeded" end lines.
std::string RecordOfRuns(const std::vector<std::string>& lines, const Folders& created)
{
    std::string text;
    for (const std::string& line : lines) {
        if (line.compare(0, 7, "install") == 0 || line == "repair") {
            RunRecordStart start;
            start.operation = line == "repair" ? "repair" : "install";
            start.root = line.size() > 8 ? line.substr(8) : kRoot;
            start.dataPath = kData;
            start.components = {1, 5, 9, 11};
            start.created = created;
            text += RunRecordStartLines(start);
        } else if (line == "cancelled") {
            text += RunEndLine(RunEndFacts(RunEnd::kCancelled, StopReason::kUserCancel, 0));
        } else if (line == "succeeded") {
            text += RunEndLine(RunEndFacts(RunEnd::kSucceeded));
        } else {
            const int id = std::stoi(line.substr(1));
            text += line[0] == '-' ? UnitEndLine(id, UnitEnd::kInstalled) : UnitBeginLine(id, line[0] == 'r');
        }
    }
    return text;
}

// A run ended halfway leaves its installation unfinished; the completion of it that is then cancelled
// is taken back together with it: every unit either began, the later begun first, and the folders
// either created.
TEST(Rollback, TakesBackTheStoppedInstallationWithTheUnfinishedOnesBeforeItIntoTheSameRoot)
{
    struct Several {
        const char* name;
        std::vector<std::string> lines;
        size_t operations;
        Ids removed;
    };
    const Several cases[] = {
        {"a killed run and its completion, cancelled before its first unit",
         {"install", "+1", "-1", "+5", "+9", "-9", "install", "cancelled"},
         2,
         {9, 5, 1}},
        {"a killed run and its completion, cancelled inside a unit the killed run began too",
         {"install", "+1", "-1", "+5", "install", "+5", "-5", "+11", "cancelled"},
         2,
         {11, 5, 1}},
        {"a completion killed itself, then completed and cancelled",
         {"install", "+1", "-1", "install", "+5", "install", "+9", "cancelled"},
         3,
         {9, 5, 1}},
        {"a finished operation before them is settled",
         {"install", "+11", "-11", "succeeded", "install", "+1", "install", "+5", "cancelled"},
         2,
         {5, 1}},
        {"an unfinished installation into another root is not this roll-back's",
         {"install D:\\Other", "+11", "install", "+1", "cancelled"},
         1,
         {1}},
        {"an unfinished repair ends the walk back", {"install", "+9", "repair", "+11", "install", "+1", "cancelled"}, 1,
         {1}},
        {"a stopped run that wrote no end line is taken back all the same", {"install", "+9", "install", "+1"}, 2,
         {1, 9}},
    };
    for (const Several& c : cases) {
        SCOPED_TRACE(c.name);
        const std::vector<RecordedOperation> taken = OperationsToRollBack(ReadRunRecord(RecordOfRuns(c.lines, {})).operations);
        EXPECT_EQ(taken.size(), c.operations);
        EXPECT_EQ(PlanRollback(taken, true).units, c.removed);
    }
    EXPECT_TRUE(OperationsToRollBack(ReadRunRecord(RecordOfRuns({"install", "+1", "repair", "+5"}, {})).operations).empty())
        << "a repair is never rolled back";

    // The folders of both runs, once each, and none that lies in another.
    const std::string killed = RecordOfRuns({"install", "+1"}, {kRoot, kPublic});
    const std::string completion = RecordOfRuns({"install", "cancelled"}, {kOutsideData, kOwn, "c:/users/public/brand/{guid}"});
    const RollbackPlan plan = PlanRollback(OperationsToRollBack(ReadRunRecord(killed + completion).operations), true);
    EXPECT_EQ(plan.folders, (Folders{kRoot, kPublic, kOutsideData}));
}

// The record's lines are believed only where they agree with what the run knows: its root, its data path
// (inside the root or the product's own), the product's public folder, and never a folder that must not go.
TEST(Rollback, ARecordIsBelievedOnlyWhereItAgreesWithTheRun)
{
    const Folders system = {"C:\\Windows", "C:\\Program Files (x86)", "C:\\Users",
                            "C:\\Users\\admin\\Documents"};
    RecordTrust trust;
    trust.root = kRoot;
    trust.dataPath = kOutsideData;
    trust.ownFolders = {kPublic};
    trust.systemFolders = system;
    struct Check {
        const char* name;
        std::string root;
        std::string dataPath;
        Folders created;
        bool believed;
        Folders kept;
    };
    const Check cases[] = {
        {"the run's own record", kRoot, kData, {kRoot, kPublic}, true, {kRoot, kPublic}},
        {"the root spelled otherwise", "c:/program files (x86)/brand/", kData, {kRoot}, true, {kRoot}},
        {"a forged root", "C:\\Users\\victim", kData, {"C:\\Users\\victim"}, false, {}},
        {"a root only the record names", "D:\\Brand", "D:\\Brand\\PGData", {"D:\\Brand"}, false, {}},
        {"a system folder as the root", "C:\\Windows", kData, {}, false, {}},
        {"a data path outside the root that is not the product's", kRoot, "C:\\Users\\victim", {"C:\\Users\\victim"},
         false, {}},
        {"the product's own data path outside the root", kRoot, kOutsideData, {kRoot, kOutsideData}, true,
         {kRoot, kOutsideData}},
        {"created folders outside the root are left out, the rest kept",
         kRoot,
         kData,
         {kOwn, "C:\\Windows\\System32\\drivers", "C:\\Users\\victim", "D:\\PGData2", kPublic},
         true,
         {kOwn, kPublic}},
        {"a created folder that holds a system folder", kRoot, kData, {"C:\\"}, true, {}},
        {"a created folder that climbs out of the root", kRoot, kData, {std::string(kRoot) + "\\..\\..\\Windows"},
         true, {}},
        {"the data path as a created folder when it is the record's believed one", kRoot, kData, {kData}, true,
         {kData}},
    };
    for (const Check& c : cases) {
        SCOPED_TRACE(c.name);
        RunRecordStart start;
        start.operation = "install";
        start.root = c.root;
        start.dataPath = c.dataPath;
        start.components = {1};
        start.created = c.created;
        std::vector<std::string> notBelieved;
        const std::vector<RecordedOperation> believed =
            BelievedOperations(ReadRunRecord(RunRecordStartLines(start) + UnitBeginLine(1)).operations, trust,
                               notBelieved);
        ASSERT_EQ(believed.size(), c.believed ? 1u : 0u);
        if (!c.believed) {
            ASSERT_EQ(notBelieved.size(), 1u);
            EXPECT_NE(notBelieved[0].find("is not believed"), std::string::npos) << notBelieved[0];
            continue;
        }
        EXPECT_EQ(believed[0].start.created, c.kept);
        EXPECT_EQ(believed[0].begun, Ids{1});
        EXPECT_EQ(notBelieved.size(), c.created.size() - c.kept.size());
        for (const std::string& line : notBelieved)
            EXPECT_EQ(line.find("the record's line \"created "), 0u) << line;
    }
}

// A roll-back ended halfway is completed from its own record: the units it had not removed, then its
// folders; a roll-back that finished, or none, leaves nothing to complete.
TEST(Rollback, AnUnfinishedRollbackIsCompletedFromItsOwnRecord)
{
    RollbackPlan planned;
    planned.units = {9, 5, 1};
    planned.cleanUp = true;
    planned.folders = {kRoot, kPublic};
    const std::string record = RunRecordStartLines(RollbackRecordStart(planned, kRoot, kData));
    const auto removed = [](int id) { return UnitBeginLine(id, true) + UnitEndLine(id, UnitEnd::kRemoved); };
    const auto failed = [](int id) { return UnitBeginLine(id, true) + UnitEndLine(id, UnitEnd::kFailed, "stays"); };

    const RollbackCompletion halfway =
        RollbackToComplete(ReadRunRecord(record + removed(9) + UnitBeginLine(5, true)).Unfinished());
    ASSERT_TRUE(halfway.completes);
    EXPECT_EQ(halfway.root, kRoot);
    EXPECT_EQ(halfway.dataPath, kData);
    EXPECT_EQ(halfway.plan.units, (Ids{5, 1})) << "the unit begun and not ended is removed again";
    EXPECT_TRUE(halfway.plan.cleanUp);
    EXPECT_EQ(halfway.plan.folders, planned.folders);

    EXPECT_EQ(RollbackToComplete(ReadRunRecord(record + failed(9)).Unfinished()).plan.units, (Ids{9, 5, 1}))
        << "a unit whose removal failed is tried again";

    // Its completion ended halfway too: what that one began with and removed decides.
    RollbackPlan rest;
    rest.units = {5, 1};
    rest.cleanUp = true;
    rest.folders = planned.folders;
    const std::string twice = record + removed(9) + RunRecordStartLines(RollbackRecordStart(rest, kRoot, kData)) +
                              removed(5);
    EXPECT_EQ(RollbackToComplete(ReadRunRecord(twice).Unfinished()).plan.units, Ids{1});

    const std::string finished = record + removed(9) + removed(5) + removed(1) + RunEndLine(RunEndFacts());
    EXPECT_FALSE(RollbackToComplete(ReadRunRecord(finished).Unfinished()).completes);
    RunRecordStart removal;
    removal.operation = "uninstall";
    removal.root = kRoot;
    EXPECT_FALSE(RollbackToComplete(ReadRunRecord(RunRecordStartLines(removal)).Unfinished()).completes)
        << "an unfinished removal is the removal's own";
}

class Host : public IOperationHost {
public:
    bool CancelRequested() override { return false; }
    void RequestStop() override {}
    void setTotalStage(int) override {}
    void updateStage() override {}
    void RecordFailure(int componentId, const std::string& what) override
    {
        failures.push_back(std::to_string(componentId) + ": " + what);
    }
    void RecordRunFailure(const std::string& what) override { failures.push_back(what); }
    bool HasFailures() override { return !failures.empty(); }
    void ReportFailures() override {}
    std::vector<std::thread>& GroupThreads() override { return threads; }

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
    void RemovalBegins(int componentId) override { text += UnitBeginLine(componentId, true); }
    void UnitEnds(int componentId, UnitEnd how, const std::string& reason) override
    {
        text += UnitEndLine(componentId, how, reason);
    }
    void RunEnds(const RunEndFacts& end) override { text += RunEndLine(end); }
    std::string text;
};

class Steps : public IRollbackSteps {
public:
    void StopProcesses() override { done.push_back("stop"); }
    UnitResult RemoveComponent(int componentId) override
    {
        done.push_back("remove " + std::to_string(componentId));
        UnitResult result;
        result.completed = componentId != fails;
        if (!result.completed)
            result.failure = "its service is still registered";
        return result;
    }
    void CleanUp(const RollbackPlan&, const std::vector<int>& failed) override
    {
        done.push_back("clean-up");
        failedAtCleanUp = failed;
    }
    int fails = -1;
    std::vector<std::string> done;
    Ids failedAtCleanUp;
};

// The roll-back's stages: the programs stopped, the units removed in the plan's order, then the clean-up, which is told the units that could not be taken back (the folders they run
// from stay). Its record names what it set out to do, so that a run that finds it ended halfway takes up
// exactly the rest.
TEST(Rollback, RemovesItsUnitsBeforeItsCleanUpAndRecordsWhatIsLeftToDo)
{
    RollbackPlan plan;
    plan.units = {9, 5, 1};
    plan.cleanUp = true;
    plan.folders = {kRoot};
    Host host;
    Record record;
    Steps steps;
    steps.fails = 5;
    OperationRunner runner(host, record);
    runner.Begin("record", RollbackRecordStart(plan, kRoot, kData));
    EXPECT_EQ(runner.Run(RollbackOperation(plan, steps)), RunEnd::kFailed);
    EXPECT_EQ(steps.done, (std::vector<std::string>{"stop", "remove 9", "remove 5", "remove 1", "clean-up"}));
    EXPECT_EQ(steps.failedAtCleanUp, Ids{5});
    EXPECT_EQ(host.failures.size(), 1u);

    const RunRecordReading read = ReadRunRecord(record.text);
    ASSERT_EQ(read.operations.size(), 1u);
    EXPECT_EQ(read.operations[0].start.operation, "rollback");
    EXPECT_EQ(read.operations[0].removed, (Ids{9, 1}));
    EXPECT_FALSE(RollbackToComplete(read.Unfinished()).completes) << "it finished: nothing to complete";
    // Ended right after its second unit began: the rest, that unit first, is left to do.
    const size_t second = record.text.find(UnitBeginLine(5, true));
    ASSERT_NE(second, std::string::npos) << record.text;
    const std::string halfway = record.text.substr(0, second + UnitBeginLine(5, true).size());
    EXPECT_EQ(RollbackToComplete(ReadRunRecord(halfway).Unfinished()).plan.units, (Ids{5, 1}));
}

// A step's abort on the progress page, by why the installation had stopped before it: only an abort that
// comes first ends the run without a roll-back; one after the user's cancel or a failed database
// initialisation leaves that stop's roll-back to go on; one after a stage that ended the run keeps its code.
TEST(Rollback, AStepsAbortEndsTheRunOnlyWhenItCameFirst)
{
    const struct {
        StopReason before;
        AbortEnd end;
    } cases[] = {
        {StopReason::kNone, AbortEnd::kEndsTheRun},
        {StopReason::kAbort, AbortEnd::kEndsTheRun},
        {StopReason::kGroupBound, AbortEnd::kEndsTheRun},
        {StopReason::kUserCancel, AbortEnd::kEarlierStopGoesOn},
        {StopReason::kDatabaseInitFailed, AbortEnd::kEarlierStopGoesOn},
        {StopReason::kEndedByStage, AbortEnd::kEndsWithTheStagesCode},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(StopReasonWord(c.before));
        EXPECT_EQ(EndOfAnAbort(c.before), c.end);
    }
}

} // namespace
