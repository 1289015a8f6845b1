// The roll-back's plan: from what the selection was, what the record shows begun and which folders the
// record says the run created, to the units removed (last begun first) and the folders deleted whole.
#include <gtest/gtest.h>

#include <string>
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
        const RollbackPlan plan = PlanRollback(c.selection, reading.operations[0], c.firstInstall);
        EXPECT_EQ(plan.units, c.removed);
        EXPECT_EQ(plan.cleanUp, c.cleanUp);
        EXPECT_EQ(plan.folders, c.deleted);
    }
}

} // namespace
