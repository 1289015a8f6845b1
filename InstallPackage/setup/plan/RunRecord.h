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
//     begin <component id>
//     end <component id> installed | failed: <reason> | stopped: <reason>
//     finished succeeded | failed | cancelled
// A line without its newline was cut short (the program ended while it was written) and counts for
// nothing. A record whose last operation finished is replaced by the next operation's; one whose last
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
};

enum class UnitEnd { kInstalled, kFailed, kStopped, kRemoved };
enum class RunEnd { kSucceeded, kFailed, kCancelled };

std::string RunRecordStartLines(const RunRecordStart& start);
std::string UnitBeginLine(int componentId);
// A newline or carriage return in the reason becomes a space: one fact, one line.
std::string UnitEndLine(int componentId, UnitEnd how, const std::string& reason = std::string());
std::string RunEndLine(RunEnd how);

// One operation as its record's lines tell it.
struct RecordedOperation {
    RunRecordStart start;
    std::vector<int> begun;    // units begun, in their order
    std::vector<int> notEnded; // of those, the ones without their end line, in their order
    bool finished = false;
    std::string outcome; // the finished line's word
};

struct RunRecordReading {
    std::vector<RecordedOperation> operations;
    bool cutShort = false; // the last line lacks its newline and was dropped
    // The operations that did not finish, when the last one did not (after a finished one the record
    // is settled: it is replaced by the next operation's).
    std::vector<RecordedOperation> Unfinished() const;
};

RunRecordReading ReadRunRecord(const std::string& text);

// Where an operation's record lines go (RunRecordFile.h writes the file). Without a begun record the
// other calls do nothing.
class IRunRecordWriter {
public:
    virtual ~IRunRecordWriter() = default;
    virtual bool Begin(const std::string& path, const RunRecordStart& start) = 0;
    virtual void UnitBegins(int componentId) = 0;
    virtual void UnitEnds(int componentId, UnitEnd how, const std::string& reason = std::string()) = 0;
    virtual void RunEnds(RunEnd how) = 0;
};

// What a new operation's record keeps of the record found: nothing when the last operation finished
// (or there is none), else the complete lines of the record, the cut-short line dropped.
std::string RunRecordKept(const std::string& text);

// The start-up's line about an operation that did not finish: which operation, where, and which
// units it began and did not end (each with the name `name` gives it).
std::string UnfinishedOperationLine(const RecordedOperation& operation, std::string (*name)(int componentId));

} // namespace SetUp
