#pragma once
// The run record's file on Windows (the lines: RunRecord.h). An operation begins its record before its
// first change and appends a line at each unit's boundary and at its end; each line is written whole
// and flushed, so a program ended at any moment loses at most the line it was writing. Threads may
// append at once. Without a begun file (it could not be written, or no operation began one) the appends
// write nothing: the record never stops an operation. The writer keeps its lines in memory besides (Text).
#include <mutex>
#include <string>

#include "RunRecord.h"

namespace SetUp {

class CRunRecordFile : public IRunRecordWriter {
public:
    CRunRecordFile() = default;
    ~CRunRecordFile() override;
    CRunRecordFile(const CRunRecordFile&) = delete;
    CRunRecordFile& operator=(const CRunRecordFile&) = delete;

    // Writes the record at `path` (its folder made when missing) for a new operation: what it keeps of
    // the record found there (RunRecordKept) and the start's lines, put in place of the old file at
    // once. Logged; false when it could not be written.
    bool Begin(const std::string& path, const RunRecordStart& start) override;
    void UnitBegins(int componentId) override;
    void RemovalBegins(int componentId) override;
    void UnitEnds(int componentId, UnitEnd how, const std::string& reason = std::string()) override;
    void StageEnds(const std::string& name, StageEnd how) override;
    void DataParked(const ParkedData& data) override;
    void DataBack(const std::string& path) override;
    // The operation's last line; the file is closed.
    void RunEnds(const RunEndFacts& end) override;
    // The record as this writer made it for the last operation begun: the lines it kept of the record
    // found, and every line of that operation, also those the file could not take. What that operation
    // began is known from here whatever became of the file since.
    std::string Text();

private:
    void Append(const std::string& line, bool flush);
    void CloseFile();

    std::mutex m_mutex;
    void* m_file = nullptr; // the open record's handle, or none
    std::string m_path;
    std::string m_text; // Text()
    bool m_begun = false; // an operation was begun: its lines are kept in m_text
};

// The record's text at `path`, empty when there is none.
std::string ReadRunRecordFile(const std::string& path);

// Logs a line for each operation that the record at `path` shows did not finish (RunRecordReading::
// Unfinished), naming the units it began and did not end; nothing for a settled record or none.
void LogUnfinishedOperations(const std::string& path);

} // namespace SetUp
