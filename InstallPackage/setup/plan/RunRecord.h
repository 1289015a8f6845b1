#pragma once
// The run record: a small text file an operation writes before its first change and at each unit's
// boundary, so that a later run can tell what an operation that never ended had begun. These are its
// lines, written and read back; no operating system here (RunRecordFile.h writes the file).
//
// One line per fact, each ended by a newline and written whole:
//     operation install
//     root <install root>
//     data <data path>
//     parts <part ids>
//     components <component ids, the selection in its order>
//     created <folder>                       (one line per folder the operation makes, before it makes it)
//     begin <component id> [removal]
//     end <component id> installed | removed | failed: <reason> | stopped: <reason>
//     stage <stage name>: done | cut short | skipped | ends the operation
//     parked <data path>|<where they wait>   (kept data about to leave the install root while it goes)
//     unparked <data path>                   (those data back at their path)
//     finished succeeded | failed | cancelled [stop <stop reason>] [exit <exit code>]
// A unit that a removal stage takes begins with "removal" after its id, so that additions and removals
// stay apart; a plain stage (one without units) has one line when it is over. The end line names why the
// operation stopped early (user-cancel, abort, database-init-failed, group-bound, ended-by-stage) and the
// exit code its outcome gives. Earlier records lack the removal word, the stage lines and the end line's
// additions and the created lines; their readers take a line by its first word and its leading id, so the additions are never
// misread by them. A line without its newline was cut short (the program ended while it was written) and
// counts for nothing. A record whose last operation finished is replaced by the next operation's; one whose last
// operation did not finish is kept, and the next operation's lines follow it, so that what every
// unfinished operation began stays readable until an operation finishes.
#include <string>
#include <vector>

namespace SetUp {

// What an operation is about to do, as its record's first lines state it.
struct RunRecordStart {
    std::string operation; // "install", "uninstall"
    std::string root;
    std::string dataPath;
    std::vector<int> parts;
    std::vector<int> components;
    // The folders the operation is about to make (they were not there before it): only these may a
    // roll-back delete whole.
    std::vector<std::string> created;
};

enum class UnitEnd { kInstalled, kFailed, kStopped, kRemoved };
enum class RunEnd { kSucceeded, kFailed, kCancelled };

// Why an operation stopped before its stages were through (kNone: it ran them all). A user's cancel is
// the only stop that ends as "cancelled"; every other one ends the operation failed.
enum class StopReason {
    kNone,
    kUserCancel,         // the user cancelled
    kAbort,              // a component step could not go on
    kDatabaseInitFailed, // the database could not be initialised: nothing after it can run
    kGroupBound,         // a component group did not end within its bound
    kEndedByStage,       // a stage ended the operation with an exit code of its own
};
// The record's word for it ("none", "user-cancel", "abort", "database-init-failed", "group-bound",
// "ended-by-stage"); StopReasonOf reads it back (kNone for a word it does not know).
const char* StopReasonWord(StopReason reason);
StopReason StopReasonOf(const std::string& word);

// The end line's facts. Made from a RunEnd alone, it names no stop reason and no exit code.
struct RunEndFacts {
    RunEndFacts(RunEnd how = RunEnd::kSucceeded, StopReason stop = StopReason::kNone, int exitCode = -1)
        : how(how), stop(stop), exitCode(exitCode)
    {}
    RunEnd how;
    StopReason stop;
    int exitCode; // -1: not named
};

// How a plain stage ended, as its record line says it.
enum class StageEnd { kDone, kCutShort, kSkipped, kEndsOperation };

std::string RunRecordStartLines(const RunRecordStart& start);
std::string UnitBeginLine(int componentId, bool removal = false);
// A newline or carriage return in the reason becomes a space: one fact, one line.
std::string UnitEndLine(int componentId, UnitEnd how, const std::string& reason = std::string());
std::string StageLine(const std::string& name, StageEnd how);
std::string RunEndLine(const RunEndFacts& end);

// Kept database data moved out of the install root while its folder goes: "parked <path>|<where they
// wait>", written before the move, and "unparked <path>" once they are back (or when they never left), so
// that a later run finds data a run ended before it brought them back.
struct ParkedData {
    std::string path;   // where the data belong
    std::string parked; // where they wait
};
std::string ParkedLine(const ParkedData& data);
std::string UnparkedLine(const std::string& path);

// One operation as its record's lines tell it.
struct RecordedOperation {
    RunRecordStart start;
    std::vector<int> begun;    // units begun, in their order
    std::vector<int> notEnded; // of those, the ones without their end line, in their order
    std::vector<int> removals; // of the begun ones, those a removal stage took
    std::vector<int> installed; // of the begun ones, those whose last end line says "installed"
    std::vector<int> removed;   // of the begun ones, those whose last end line says "removed"
    // Each plain stage's line, "<name>: <how>", in their order.
    std::vector<std::string> stages;
    bool finished = false;
    std::string outcome; // the finished line's word
    StopReason stop = StopReason::kNone;
    int exitCode = -1; // the end line's exit code; -1 when it names none
    // Kept data this operation parked and did not bring back, in their order.
    std::vector<ParkedData> parked;
};

struct RunRecordReading {
    std::vector<RecordedOperation> operations;
    bool cutShort = false; // the last line lacks its newline and was dropped
    // The operations that did not finish, when the last one did not (after a finished one the record
    // is settled: it is replaced by the next operation's).
    std::vector<RecordedOperation> Unfinished() const;
    // The kept data every operation of the record parked and none brought back, in their order.
    std::vector<ParkedData> StillParked() const;
};

RunRecordReading ReadRunRecord(const std::string& text);

// Where an operation's record lines go (RunRecordFile.h writes the file). Without a begun record the
// other calls do nothing.
class IRunRecordWriter {
public:
    virtual ~IRunRecordWriter() = default;
    virtual bool Begin(const std::string& path, const RunRecordStart& start) = 0;
    virtual void UnitBegins(int componentId) = 0;
    // A unit of a removal stage; a writer that keeps no such difference writes it as any unit.
    virtual void RemovalBegins(int componentId) { UnitBegins(componentId); }
    virtual void UnitEnds(int componentId, UnitEnd how, const std::string& reason = std::string()) = 0;
    // A plain stage is over; a writer that keeps no stage lines ignores it.
    virtual void StageEnds(const std::string& name, StageEnd how) {}
    // Kept data about to be parked, and back (ParkedLine); a writer that keeps no such lines ignores them.
    virtual void DataParked(const ParkedData& data) {}
    virtual void DataBack(const std::string& path) {}
    virtual void RunEnds(const RunEndFacts& end) = 0;
};

// What a new operation's record keeps of the record found: nothing when the last operation finished
// (or there is none), else the complete lines of the record, the cut-short line dropped.
std::string RunRecordKept(const std::string& text);

// The start-up's line about an operation that did not finish: which operation, where, and which
// units it began and did not end (each with the name `name` gives it).
std::string UnfinishedOperationLine(const RecordedOperation& operation, std::string (*name)(int componentId));

} // namespace SetUp
