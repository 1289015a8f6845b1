// The run record's lines (RunRecord.h); no operating system here.
#include "RunRecord.h"

#include <algorithm>
#include <cstdlib>

namespace SetUp {

namespace {

// Each break character becomes one space, so "a\r\nb" turns into "a  b". ReadRunRecord splits at
// '\n'; a break left inside a value would make its remainder a line of its own, which could be
// taken for another key.
std::string OneLine(std::string text)
{
    std::replace(text.begin(), text.end(), '\n', ' ');
    std::replace(text.begin(), text.end(), '\r', ' ');
    return text;
}

// Joins the ids with single spaces, the form ParseIds takes back. An empty list gives an empty
// string, so "parts " with nothing after it reads back as no ids.
std::string Ids(const std::vector<int>& ids)
{
    std::string text;
    for (int id : ids)
        text += (text.empty() ? "" : " ") + std::to_string(id);
    return text;
}

// Reads ids up to the first thing that is not a number: "3 7 x 9" gives 3 and 7. strtol skips the
// blanks between ids itself.
std::vector<int> ParseIds(const std::string& text)
{
    std::vector<int> ids;
    const char* p = text.c_str();
    while (*p) {
        char* end = nullptr;
        const long id = std::strtol(p, &end, 10);
        // No digits were consumed, as with trailing blanks or a stray word. Without this exit p
        // would stay where it is and the loop would not end.
        if (end == p)
            break;
        ids.push_back(static_cast<int>(id));
        p = end;
    }
    return ids;
}

// "<key> <value>": the value, when the line has that key.
bool Field(const std::string& line, const char* key, std::string& value)
{
    // The space is part of the match, so "end" does not match a line starting with "ended". A line
    // that is shorter than the prefix fails the comparison, and value is then left as it was.
    const std::string prefix = std::string(key) + " ";
    if (line.compare(0, prefix.size(), prefix) != 0)
        return false;
    value = line.substr(prefix.size());
    return true;
}

// The leading id of a unit line; false when there is none.
bool LeadingId(const std::string& text, int& id)
{
    char* end = nullptr;
    const long value = std::strtol(text.c_str(), &end, 10);
    if (end == text.c_str())
        return false;
    id = static_cast<int>(value);
    return true;
}

std::string CreatedLines(const std::vector<std::string>& folders)
{
    std::string lines;
    for (const std::string& folder : folders)
        lines += "created " + OneLine(folder) + "\n";
    return lines;
}

} // namespace

// The operation line has to come first: ReadRunRecord opens a new operation at it and files the
// lines that follow under that operation.
std::string RunRecordStartLines(const RunRecordStart& start)
{
    return "operation " + OneLine(start.operation) + "\nroot " + OneLine(start.root) + "\ndata " +
           OneLine(start.dataPath) + "\nparts " + Ids(start.parts) + "\ncomponents " + Ids(start.components) + "\n" +
           CreatedLines(start.created);
}

// Gives "begin 5" or "begin 5 removal"; the reader recognises a removal by exactly this ending.
std::string UnitBeginLine(int componentId, bool removal)
{
    return "begin " + std::to_string(componentId) + (removal ? " removal" : "") + "\n";
}

// A reason is written only for a failed or stopped unit, as in "end 5 failed: disk full"; for
// installed and removed it is dropped, because the reader compares everything after the id with
// those bare words.
std::string UnitEndLine(int componentId, UnitEnd how, const std::string& reason)
{
    std::string line = "end " + std::to_string(componentId) + " ";
    switch (how) {
    case UnitEnd::kInstalled:
        return line + "installed\n";
    case UnitEnd::kRemoved:
        return line + "removed\n";
    case UnitEnd::kFailed:
        line += "failed";
        break;
    case UnitEnd::kStopped:
        line += "stopped";
        break;
    }
    return line + (reason.empty() ? "" : ": " + OneLine(reason)) + "\n";
}

namespace {
// Indexed by the numeric value of StopReason, so the order must follow the enumerators. A word
// must contain no space, since the reader ends it at the first one.
const char* const kStopWords[] = {"none",        "user-cancel",   "abort", "database-init-failed",
                                  "group-bound", "ended-by-stage"};
} // namespace

// The value is used as an index without a range check, so a new StopReason needs its word in the
// table first.
const char* StopReasonWord(StopReason reason)
{
    return kStopWords[static_cast<int>(reason)];
}

// An unknown word reads as kNone, the same as no stop reason at all.
StopReason StopReasonOf(const std::string& word)
{
    for (int i = 0; i < static_cast<int>(sizeof(kStopWords) / sizeof(kStopWords[0])); ++i)
        if (word == kStopWords[i])
            return static_cast<StopReason>(i);
    return StopReason::kNone;
}

// The reader keeps all that follows the key as one text, such as "copy: cut short", and does not
// split name from ending.
std::string StageLine(const std::string& name, StageEnd how)
{
    const char* word = "done";
    switch (how) {
    case StageEnd::kDone: break;
    case StageEnd::kCutShort: word = "cut short"; break;
    case StageEnd::kSkipped: word = "skipped"; break;
    case StageEnd::kEndsOperation: word = "ends the operation"; break;
    }
    return "stage " + OneLine(name) + ": " + word + "\n";
}

// Gives, for example, "finished failed stop user-cancel exit 3". Stop must precede exit, because
// the reader looks for them in that order. A negative exit code means there is none to record, and
// the part is left out.
std::string RunEndLine(const RunEndFacts& end)
{
    std::string line = "finished ";
    switch (end.how) {
    case RunEnd::kSucceeded: line += "succeeded"; break;
    case RunEnd::kFailed: line += "failed"; break;
    case RunEnd::kCancelled: line += "cancelled"; break;
    }
    if (end.stop != StopReason::kNone)
        line += std::string(" stop ") + StopReasonWord(end.stop);
    if (end.exitCode >= 0)
        line += " exit " + std::to_string(end.exitCode);
    return line + "\n";
}

// The reader splits at the first '|', so the path itself must not contain one, and it ignores the
// line when either side is empty.
std::string ParkedLine(const ParkedData& data)
{
    return "parked " + OneLine(data.path) + "|" + OneLine(data.parked) + "\n";
}

// The path goes through OneLine just as in ParkedLine, so that the reader's exact comparison finds
// the entry to drop.
std::string UnparkedLine(const std::string& path)
{
    return "unparked " + OneLine(path) + "\n";
}

// Finished operations count too: an entry goes away only through an unparked line, not through the
// end of its operation.
std::vector<ParkedData> RunRecordReading::StillParked() const
{
    std::vector<ParkedData> parked;
    for (const RecordedOperation& operation : operations)
        parked.insert(parked.end(), operation.parked.begin(), operation.parked.end());
    return parked;
}

std::vector<RecordedOperation> RunRecordReading::Unfinished() const
{
    std::vector<RecordedOperation> unfinished;
    // The last operation decides. Unfinished then finished gives nothing; unfinished, finished,
    // unfinished gives the first and the third.
    if (operations.empty() || operations.back().finished)
        return unfinished;
    for (const RecordedOperation& operation : operations)
        if (!operation.finished)
            unfinished.push_back(operation);
    return unfinished;
}

RunRecordReading ReadRunRecord(const std::string& text)
{
    RunRecordReading reading;
    size_t at = 0;
    while (at < text.size()) {
        const size_t newline = text.find('\n', at);
        if (newline == std::string::npos) {
            // A last line without its newline was not written completely, so it is reported and
            // not interpreted: half an id or path could pass for a whole one.
            reading.cutShort = true;
            break;
        }
        std::string line = text.substr(at, newline - at);
        at = newline + 1;
        if (!line.empty() && line.back() == '\r')
            line.pop_back();

        std::string value;
        if (Field(line, "operation", value)) {
            reading.operations.emplace_back();
            reading.operations.back().start.operation = value;
            continue;
        }
        // Lines before the first operation line belong to no operation.
        if (reading.operations.empty())
            continue;
        // Valid for this line only; a later operation line grows the vector and may move its
        // elements.
        RecordedOperation& operation = reading.operations.back();
        int id = 0;
        if (Field(line, "root", value)) {
            operation.start.root = value;
        } else if (Field(line, "data", value)) {
            operation.start.dataPath = value;
        } else if (Field(line, "parts", value)) {
            operation.start.parts = ParseIds(value);
        } else if (Field(line, "components", value)) {
            operation.start.components = ParseIds(value);
        } else if (Field(line, "created", value)) {
            operation.start.created.push_back(value);
        } else if (Field(line, "begin", value) && LeadingId(value, id)) {
            operation.begun.push_back(id);
            // begun keeps every start, while notEnded loses the id again at its end line, leaving
            // the units that were interrupted.
            operation.notEnded.push_back(id);
            // The suffix is 8 characters long, and the value must be longer, as "5 removal" with 9
            // is.
            if (value.size() > 8 && value.compare(value.size() - 8, 8, " removal") == 0)
                operation.removals.push_back(id);
        } else if (Field(line, "stage", value)) {
            operation.stages.push_back(value);
        } else if (Field(line, "parked", value)) {
            const size_t bar = value.find('|');
            if (bar != std::string::npos && bar > 0 && bar + 1 < value.size())
                operation.parked.push_back({value.substr(0, bar), value.substr(bar + 1)});
        } else if (Field(line, "unparked", value)) {
            // Back: no operation of the record holds them parked any longer.
            for (RecordedOperation& any : reading.operations)
                any.parked.erase(std::remove_if(any.parked.begin(), any.parked.end(),
                                                [&value](const ParkedData& data) { return data.path == value; }),
                                 any.parked.end());
        } else if (Field(line, "end", value) && LeadingId(value, id)) {
            const auto open = std::find(operation.notEnded.begin(), operation.notEnded.end(), id);
            if (open != operation.notEnded.end())
                operation.notEnded.erase(open);
            // The latest end of a unit counts. "end 5 installed" followed by "end 5 removed"
            // leaves 5 in removed only, and a later "end 5 failed" leaves it in neither list.
            for (std::vector<int>* last : {&operation.installed, &operation.removed}) {
                const auto was = std::find(last->begin(), last->end(), id);
                if (was != last->end())
                    last->erase(was);
            }
            const size_t how = value.find(' ');
            const std::string word = how == std::string::npos ? std::string() : value.substr(how + 1);
            if (word == "installed")
                operation.installed.push_back(id);
            else if (word == "removed")
                operation.removed.push_back(id);
        } else if (Field(line, "finished", value)) {
            operation.finished = true;
            // "<outcome> [stop <reason>] [exit <code>]"
            const size_t space = value.find(' ');
            operation.outcome = value.substr(0, space);
            // For "failed stop user-cancel exit 3" the rest is "stop user-cancel exit 3"; taking
            // the stop word off leaves "exit 3" for the last check. Without a stop part, the rest
            // already starts at exit.
            std::string rest = space == std::string::npos ? std::string() : value.substr(space + 1);
            std::string word;
            if (Field(rest, "stop", word)) {
                const size_t end = word.find(' ');
                operation.stop = StopReasonOf(word.substr(0, end));
                rest = end == std::string::npos ? std::string() : word.substr(end + 1);
            }
            if (Field(rest, "exit", word))
                operation.exitCode = std::atoi(word.c_str());
        }
    }
    return reading;
}

// Returns the part of the record still needed: nothing when no operation is unfinished, otherwise
// the whole text, finished operations included, up to its last newline. Dropping a cut-off last
// line keeps text appended later from joining it.
std::string RunRecordKept(const std::string& text)
{
    const RunRecordReading reading = ReadRunRecord(text);
    if (reading.Unfinished().empty())
        return std::string();
    const size_t last = text.rfind('\n');
    return last == std::string::npos ? std::string() : text.substr(0, last + 1);
}

// name may be null, and then the bare ids are listed: "3, 7" instead of "3 (first), 7 (second)".
std::string UnfinishedOperationLine(const RecordedOperation& operation, std::string (*name)(int componentId))
{
    std::string units;
    for (int id : operation.notEnded)
        units += (units.empty() ? "" : ", ") + std::to_string(id) + (name ? " (" + name(id) + ")" : std::string());
    return "an earlier " + operation.start.operation + " operation into [" + operation.start.root +
           "] did not finish; units begun and not ended: " + (units.empty() ? "none" : units);
}

} // namespace SetUp
