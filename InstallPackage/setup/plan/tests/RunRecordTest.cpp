// The run record's lines, written as an installation goes and read back: one that succeeds, one whose
// unit fails, one cut short while a line was written, and what a new operation keeps of an old record.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "plan/RunRecord.h"

namespace {

using namespace SetUp;
using Ids = std::vector<int>;

RunRecordStart Start()
{
    RunRecordStart start;
    start.operation = "install";
    start.root = "C:\\Program Files (x86)\\Brand";
    start.dataPath = "D:\\data base";
    start.parts = {0, 3};
    start.components = {1, 5, 9, 11};
    return start;
}

std::string NameOf(int id)
{
    return "component" + std::to_string(id);
}

TEST(RunRecord, AnInstallationThatSucceedsReadsBackFinishedWithEveryUnitEnded)
{
    const std::string text = RunRecordStartLines(Start()) + UnitBeginLine(1) + UnitBeginLine(9) +
                             UnitEndLine(9, UnitEnd::kInstalled) + UnitEndLine(1, UnitEnd::kInstalled) +
                             RunEndLine(RunEnd::kSucceeded);
    EXPECT_EQ(text, "operation install\n"
                    "root C:\\Program Files (x86)\\Brand\n"
                    "data D:\\data base\n"
                    "parts 0 3\n"
                    "components 1 5 9 11\n"
                    "begin 1\n"
                    "begin 9\n"
                    "end 9 installed\n"
                    "end 1 installed\n"
                    "finished succeeded\n");

    const RunRecordReading reading = ReadRunRecord(text);
    ASSERT_EQ(reading.operations.size(), 1u);
    const RecordedOperation& operation = reading.operations.front();
    EXPECT_EQ(operation.start.operation, "install");
    EXPECT_EQ(operation.start.root, "C:\\Program Files (x86)\\Brand");
    EXPECT_EQ(operation.start.dataPath, "D:\\data base");
    EXPECT_EQ(operation.start.parts, (Ids{0, 3}));
    EXPECT_EQ(operation.start.components, (Ids{1, 5, 9, 11}));
    EXPECT_EQ(operation.begun, (Ids{1, 9}));
    EXPECT_EQ(operation.notEnded, Ids{});
    EXPECT_TRUE(operation.finished);
    EXPECT_EQ(operation.outcome, "succeeded");
    EXPECT_FALSE(reading.cutShort);
    EXPECT_TRUE(reading.Unfinished().empty());
    EXPECT_EQ(RunRecordKept(text), "") << "a finished operation's record is replaced";
}

TEST(RunRecord, AUnitThatFailsEndsWithItsReasonOnOneLine)
{
    const std::string text = RunRecordStartLines(Start()) + UnitBeginLine(9) +
                             UnitEndLine(9, UnitEnd::kFailed, "step installing stopped at: remove service\r\nexit 5") +
                             UnitBeginLine(11) + UnitEndLine(11, UnitEnd::kStopped, "cancelled") +
                             RunEndLine(RunEnd::kFailed);
    EXPECT_NE(text.find("\nend 9 failed: step installing stopped at: remove service  exit 5\n"), std::string::npos)
        << text;
    EXPECT_NE(text.find("\nend 11 stopped: cancelled\n"), std::string::npos) << text;

    const RunRecordReading reading = ReadRunRecord(text);
    ASSERT_EQ(reading.operations.size(), 1u);
    EXPECT_EQ(reading.operations.front().begun, (Ids{9, 11}));
    EXPECT_EQ(reading.operations.front().notEnded, Ids{}) << "a failed or stopped unit has ended";
    EXPECT_EQ(reading.operations.front().outcome, "failed");
}

// A record whose program was killed: units begun and not ended, and a last line without its newline.
struct CutCase {
    const char* name;
    std::string cut; // what follows the complete lines
    Ids notEnded;
};

TEST(RunRecord, ACutShortRecordNamesTheUnitsBegunAndNotEnded)
{
    const std::string complete = RunRecordStartLines(Start()) + UnitBeginLine(1) + UnitBeginLine(11) +
                                 UnitEndLine(1, UnitEnd::kInstalled) + UnitBeginLine(9);
    const std::vector<CutCase> cases = {
        {"killed between lines", "", {11, 9}},
        // "end 11 installed" cut short: unit 11 has not ended.
        {"killed inside a unit's end line", "end 11 inst", {11, 9}},
        // "begin 5" cut after "begin": no unit of a number that was never written.
        {"killed inside a unit's begin line", "begin ", {11, 9}},
        // "finished succeeded" cut short: the operation did not finish.
        {"killed inside the finished line", "finished suc", {11, 9}},
    };
    for (const CutCase& c : cases) {
        const RunRecordReading reading = ReadRunRecord(complete + c.cut);
        ASSERT_EQ(reading.operations.size(), 1u) << c.name;
        EXPECT_EQ(reading.cutShort, !c.cut.empty()) << c.name;
        EXPECT_EQ(reading.operations.front().begun, (Ids{1, 11, 9})) << c.name;
        EXPECT_EQ(reading.operations.front().notEnded, c.notEnded) << c.name;
        ASSERT_EQ(reading.Unfinished().size(), 1u) << c.name;
        EXPECT_FALSE(reading.Unfinished().front().finished) << c.name;
        // The next operation keeps the complete lines and drops the cut one.
        EXPECT_EQ(RunRecordKept(complete + c.cut), complete) << c.name;
    }
    EXPECT_EQ(UnfinishedOperationLine(ReadRunRecord(complete).operations.front(), NameOf),
              "an earlier install operation into [C:\\Program Files (x86)\\Brand] did not finish; units begun and "
              "not ended: 11 (component11), 9 (component9)");
}

TEST(RunRecord, AnOperationBegunAfterAnUnfinishedOneKeepsItUntilOneFinishes)
{
    const std::string killed = RunRecordStartLines(Start()) + UnitBeginLine(9);
    RunRecordStart second = Start();
    second.root = "E:\\Other";
    const std::string rerun = RunRecordKept(killed + "end 9 f") + RunRecordStartLines(second) + UnitBeginLine(5);

    const RunRecordReading reading = ReadRunRecord(rerun);
    ASSERT_EQ(reading.operations.size(), 2u);
    const std::vector<RecordedOperation> unfinished = reading.Unfinished();
    ASSERT_EQ(unfinished.size(), 2u);
    EXPECT_EQ(unfinished[0].notEnded, Ids{9});
    EXPECT_EQ(unfinished[1].start.root, "E:\\Other");
    EXPECT_EQ(unfinished[1].notEnded, Ids{5});

    // Once an operation finishes, the record is settled and the next one starts afresh.
    const std::string settled = rerun + UnitEndLine(5, UnitEnd::kInstalled) + RunEndLine(RunEnd::kCancelled);
    EXPECT_TRUE(ReadRunRecord(settled).Unfinished().empty());
    EXPECT_EQ(RunRecordKept(settled), "");
}

TEST(RunRecord, LinesBeforeAnyOperationOrOfNoKnownKindAreIgnored)
{
    const std::string text =
        "garbage\nbegin 3\n" + RunRecordStartLines(Start()) + "begin\nend x\nnoise 7\n" + UnitBeginLine(5);
    const RunRecordReading reading = ReadRunRecord(text);
    ASSERT_EQ(reading.operations.size(), 1u);
    EXPECT_EQ(reading.operations.front().begun, Ids{5});
    EXPECT_EQ(reading.operations.front().notEnded, Ids{5});
}

TEST(RunRecord, TheFoldersAnInstallationCreatesAreReadBackAndAnOldRecordHasNone)
{
    RunRecordStart start = Start();
    start.created = {"C:\\Program Files (x86)\\Brand", "D:\\data base"};
    const std::string text = RunRecordStartLines(start) + UnitBeginLine(1) + RunEndLine(RunEnd::kCancelled);
    EXPECT_NE(text.find("components 1 5 9 11\ncreated C:\\Program Files (x86)\\Brand\ncreated D:\\data base\n"),
              std::string::npos)
        << text;
    const RunRecordReading reading = ReadRunRecord(text);
    ASSERT_EQ(reading.operations.size(), 1u);
    EXPECT_EQ(reading.operations[0].start.created, start.created);
    EXPECT_EQ(reading.operations[0].begun, Ids{1});

    // A record written before the created lines existed reads as before, with no folder created.
    const RunRecordReading old = ReadRunRecord(RunRecordStartLines(Start()) + UnitBeginLine(1));
    ASSERT_EQ(old.operations.size(), 1u);
    EXPECT_TRUE(old.operations[0].start.created.empty());
    EXPECT_EQ(old.operations[0].start.components, (Ids{1, 5, 9, 11}));
    EXPECT_EQ(old.operations[0].notEnded, Ids{1});
}

// Kept data parked while the install folder goes stay parked in the record until a line says they are
// back, whichever later operation of the record writes it; a run ended between the park and the move back
// leaves where they wait. A parked line without its newline, or without a place, counts for nothing.
TEST(RunRecord, ParkedDataStayParkedUntilALaterLineBringsThemBack)
{
    const ParkedData data{"C:\\Program Files (x86)\\Brand\\VRX Servers\\PGData", "C:\\Program Files (x86)\\PGData"};
    const ParkedData archive{"C:\\Program Files (x86)\\Brand\\PITR Archive", "C:\\Program Files (x86)\\PITR Archive"};
    RunRecordStart removal = Start();
    removal.operation = "uninstall";
    const std::string parked = RunRecordStartLines(removal) + ParkedLine(data) + ParkedLine(archive);
    const struct {
        const char* name;
        std::string text;
        std::vector<std::string> stillParked; // their paths
    } cases[] = {
        {"ended between the park and the move back", parked + UnitBeginLine(3, true), {data.path, archive.path}},
        {"the data back, the archive not", parked + UnparkedLine(data.path) + RunEndLine(RunEnd::kFailed),
         {archive.path}},
        {"both back in a later operation", parked + RunRecordStartLines(Start()) + UnparkedLine(archive.path) +
                                               UnparkedLine(data.path),
         {}},
        {"a parked line cut short", RunRecordStartLines(removal) + ParkedLine(data).substr(0, 20), {}},
        {"a parked line without a place", RunRecordStartLines(removal) + "parked C:\\Data|\nparked |C:\\X\n", {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<std::string> paths;
        for (const ParkedData& still : ReadRunRecord(c.text).StillParked())
            paths.push_back(still.path);
        EXPECT_EQ(paths, c.stillParked);
    }
    const std::vector<ParkedData> both = ReadRunRecord(parked).StillParked();
    ASSERT_EQ(both.size(), 2u);
    EXPECT_EQ(both[0].parked, data.parked);
    EXPECT_EQ(both[1].parked, archive.parked);
}

} // namespace
