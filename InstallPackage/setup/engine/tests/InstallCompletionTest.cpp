// What a run completes of an installation that did not finish, read from the run record's own lines:
// which units it takes up and which it keeps, for records as a killed run leaves them.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/InstallCompletion.h"

namespace {

using namespace SetUp;
using Ids = std::vector<int>;

// Each test puts a run record together as text, reads it back with ReadRunRecord, hands the
// unfinished operations to InstallToComplete and compares the completion that comes out. Started
// and Installed use the engine's own line writers, so one cut-short line apart, the tests do not
// spell out the record's format. The order in which the pieces are joined is the order in which
// the runs happened, and the results depend on it. The records are strings in memory, and the
// tests share no state beyond this root and the helpers.
const char* const kRoot = "C:\\Program Files\\Brand";

// The opening lines of one run. The data path is derived as the root plus "\\data", which the
// tests count on when they compare it or treat it as lying inside a created root. Without the last
// argument the run names no created folder.
std::string Started(const std::string& operation, const std::string& root, const Ids& components,
                    const std::vector<std::string>& created = {})
{
    RunRecordStart start;
    start.operation = operation;
    start.root = root;
    start.dataPath = root + "\\data";
    start.parts = {0};
    start.components = components;
    start.created = created;
    return RunRecordStartLines(start);
}

// Both lines are needed for a unit to count as installed; the cases use UnitBeginLine alone for a
// unit in which the run was ended.
std::string Installed(int id)
{
    return UnitBeginLine(id) + UnitEndLine(id, UnitEnd::kInstalled);
}

// A name that differs from the bare id (5 gives "c5"), so that the expected text shows the name
// and the id each in its place.
std::string NameOf(int id)
{
    return "c" + std::to_string(id);
}

// Where completes is false, both lists are expected empty and the completion's start is not
// compared.
struct Case {
    const char* what;
    std::string record;
    bool completes;
    Ids takenUp;
    Ids kept;
};

TEST(InstallCompletion, TheUnitsTakenUpAndKeptFollowTheRecordsLastWordOnEachUnit)
{
    // In each completing case takenUp and kept together make up exactly this selection, both in
    // its ascending order; the vector comparison fails on another order too.
    const Ids selection = {1, 5, 9, 11, 14};
    const std::string install = Started("install", kRoot, selection);
    const std::string finished = RunEndLine(RunEndFacts(RunEnd::kSucceeded));
    const std::vector<Case> cases = {
        {"no record", "", false, {}, {}},
        {"ended before its first unit", install, true, selection, {}},
        {"ended inside a unit: the units before it are kept, the one begun is done again",
         install + Installed(1) + Installed(5) + UnitBeginLine(9), true, {9, 11, 14}, {1, 5}},
        {"ended with units of three groups begun", install + Installed(1) + UnitBeginLine(5) + Installed(11) +
                                                       UnitBeginLine(14),
         true, {5, 9, 14}, {1, 11}},
        {"a unit that failed or was stopped is done again",
         install + Installed(1) + UnitBeginLine(5) + UnitEndLine(5, UnitEnd::kFailed, "no archive") +
             UnitBeginLine(9) + UnitEndLine(9, UnitEnd::kStopped),
         true, {5, 9, 11, 14}, {1}},
        {"ended after every unit (the entry not yet written): nothing is redone", install + Installed(1) +
                                                                                 Installed(5) + Installed(9) +
                                                                                 Installed(11) + Installed(14),
         true, {}, selection},
        {"a completion that was ended itself: the first run's installed units stay kept, its own count too",
         install + Installed(1) + UnitBeginLine(5) + Started("install", kRoot, selection) + Installed(5) +
             UnitBeginLine(9),
         true, {9, 11, 14}, {1, 5}},
        {"a unit installed first and begun again by the completion is not kept",
         install + Installed(1) + Started("install", kRoot, selection) + UnitBeginLine(1), true, selection, {}},
        {"an earlier installation into another root counts for nothing",
         Started("install", "D:\\Other", selection) + Installed(1) + Started("install", kRoot, selection) +
             Installed(5),
         true, {1, 9, 11, 14}, {5}},
        {"an installation that finished is settled", install + Installed(1) + finished, false, {}, {}},
        {"an unfinished repair is no installation", Started("repair", kRoot, selection) + Installed(1), false, {}, {}},
        {"an unfinished roll-back is no installation", Started("rollback", kRoot, selection), false, {}, {}},
        {"a modify that removed units is no first installation",
         install + UnitBeginLine(5, true) + UnitEndLine(5, UnitEnd::kRemoved), false, {}, {}},
        {"a line cut short counts for nothing", install + Installed(1) + "end 5 inst", true, {5, 9, 11, 14}, {1}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // The last line on a unit decides. With 1 installed and 5 begun, then a second start, 5
        // installed and 9 begun, the units kept are 1 and 5, and 9 is taken up with 11 and 14,
        // which no run reached.
        const InstallCompletion completion = InstallToComplete(ReadRunRecord(c.record).Unfinished());
        EXPECT_EQ(completion.completes, c.completes);
        EXPECT_EQ(completion.takenUp, c.takenUp);
        EXPECT_EQ(completion.kept, c.kept);
        // The start must be that of the installation being completed: after an earlier one into
        // D:\Other the root is still kRoot. Its components stay the whole selection, not just the
        // units still to do.
        if (c.completes) {
            EXPECT_EQ(completion.start.root, kRoot);
            EXPECT_EQ(completion.start.dataPath, std::string(kRoot) + "\\data");
            EXPECT_EQ(completion.start.components, selection);
        }
    }
}

TEST(InstallCompletion, TheFoldersTheUnfinishedRunsCreatedAreTheCompletionsOnceEach)
{
    // Both runs name the same root and both list D:\data. The expected folders are the union in
    // order of first appearance, so four entries become three.
    const std::string record = Started("install", kRoot, {1, 5}, {"C:\\Program Files\\Brand", "D:\\data"}) +
                               Installed(1) + Started("install", kRoot, {1, 5}, {"D:\\data", "D:\\logs"});
    const InstallCompletion completion = InstallToComplete(ReadRunRecord(record).Unfinished());
    EXPECT_EQ(completion.start.created, (std::vector<std::string>{"C:\\Program Files\\Brand", "D:\\data", "D:\\logs"}));
}

// The database's unit (id 0) done again meets what its first run made in the data path: that goes first,
// but only from a data path the unfinished runs created.
TEST(InstallCompletion, TheDataPathIsClearedOnlyForTheDatabasesUnitAndOnlyWhereTheRunsCreatedIt)
{
    // Must be the same path that Started writes as the data path, or the first case would name an
    // unrelated folder.
    const std::string data = std::string(kRoot) + "\\data";
    struct DataCase {
        const char* what;
        std::vector<std::string> created;
        std::string units;
        bool clears;
    };
    // Two conditions meet here: unit 0 is still to be done, begun or not, and a created folder is
    // the data path or contains it. Brand\logs lies beside the data path, so it does not count. A
    // kept unit 0 keeps its data even though the root was created.
    const std::vector<DataCase> cases = {
        {"the database's unit begun, the data path created", {data}, UnitBeginLine(0), true},
        {"the database's unit begun, the data path inside the root created", {kRoot}, UnitBeginLine(0), true},
        {"the database's unit not begun yet", {kRoot}, "", true},
        {"the database's unit kept", {kRoot}, Installed(0), false},
        {"the data path was there before", {"C:\\Program Files\\Brand\\logs"}, UnitBeginLine(0), false},
        {"an older record without created lines", {}, UnitBeginLine(0), false},
    };
    for (const DataCase& c : cases) {
        SCOPED_TRACE(c.what);
        const std::string record = Started("install", kRoot, {0, 3, 5}, c.created) + c.units;
        EXPECT_EQ(InstallToComplete(ReadRunRecord(record).Unfinished()).clearsDataPath, c.clears);
    }
    // The root was created by the run, so only the absence of unit 0 from the selection can keep
    // the data path from being cleared.
    const std::string noDatabase = Started("install", kRoot, {3, 5}, {kRoot});
    EXPECT_FALSE(InstallToComplete(ReadRunRecord(noDatabase).Unfinished()).clearsDataPath) << "no database selected";
}

TEST(InstallCompletion, ItsLineNamesTheRootTheUnitsTakenUpAndThoseKept)
{
    // Of 1, 5 and 9 only 1 was installed, so the line has entries in both of its lists.
    const InstallCompletion completion =
        InstallToComplete(ReadRunRecord(Started("install", kRoot, {1, 5, 9}) + Installed(1)).Unfinished());
    EXPECT_EQ(InstallCompletionLine(completion, NameOf),
              "the installation into C:\\Program Files\\Brand did not finish: this run completes it; units taken up: "
              "c5 (5), c9 (9); units kept: c1 (1)");
}

} // namespace
