// The run record's file on Windows (RunRecordFile.h).
#include "RunRecordFile.h"

#include <windows.h>

#include "base/FileUtils.h"
#include "base/Log.h"
#include "base/StringUtils.h"
#include "config/Catalogue.h"

namespace SetUp {

namespace {

bool WriteAll(HANDLE file, const std::string& text)
{
    DWORD written = 0;
    return text.empty() ||
           (WriteFile(file, text.data(), static_cast<DWORD>(text.size()), &written, nullptr) && written == text.size());
}

std::string NameOf(int componentId)
{
    return GetComponentName(componentId);
}

} // namespace

CRunRecordFile::~CRunRecordFile()
{
    CloseFile();
}

bool CRunRecordFile::Begin(const std::string& path, const RunRecordStart& start)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    CloseFile();
    m_path = path;
    const size_t slash = path.find_last_of('\\');
    if (slash != std::string::npos && !Base::CFileUtils::IsFileExist(path.substr(0, slash)))
        Base::CFileUtils::CreateMultiDir(path.substr(0, slash));

    // The new record is written beside the old one and then takes its place: a program ended in between
    // leaves either the old record or the new one, never half of either.
    const std::string text = RunRecordKept(ReadRunRecordFile(path)) + RunRecordStartLines(start);
    const std::wstring target = Base::StringToWString(path);
    const std::wstring fresh = target + L".new";
    HANDLE file = CreateFileW(fresh.c_str(), GENERIC_WRITE, FILE_SHARE_READ, nullptr, CREATE_ALWAYS,
                              FILE_ATTRIBUTE_NORMAL, nullptr);
    bool written = file != INVALID_HANDLE_VALUE && WriteAll(file, text) && FlushFileBuffers(file);
    if (file != INVALID_HANDLE_VALUE)
        CloseHandle(file);
    written = written && MoveFileExW(fresh.c_str(), target.c_str(), MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH);
    if (written) {
        // Shared for deletion too: the record never keeps a removal of the product's folder from its work.
        file = CreateFileW(target.c_str(), FILE_APPEND_DATA, FILE_SHARE_READ | FILE_SHARE_DELETE, nullptr,
                           OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
        written = file != INVALID_HANDLE_VALUE;
        if (written)
            m_file = file;
    }
    if (!written) {
        LOG("the run record %s could not be written (error %lu); the operation goes on without it", path.c_str(),
            static_cast<unsigned long>(GetLastError()));
        DeleteFileW(fresh.c_str());
        return false;
    }
    LOG("the run record of this %s operation: %s", start.operation.c_str(), path.c_str());
    return true;
}

void CRunRecordFile::UnitBegins(int componentId)
{
    Append(UnitBeginLine(componentId), true);
}

void CRunRecordFile::RemovalBegins(int componentId)
{
    Append(UnitBeginLine(componentId, true), true);
}

void CRunRecordFile::StageEnds(const std::string& name, StageEnd how)
{
    // Flushed: what a stage changed outside the units (the entry, the shortcuts) is known when it is over.
    Append(StageLine(name, how), true);
}

void CRunRecordFile::DataParked(const ParkedData& data)
{
    // Flushed before the move: a run ended while the data wait outside leaves where they are.
    Append(ParkedLine(data), true);
}

void CRunRecordFile::DataBack(const std::string& path)
{
    Append(UnparkedLine(path), true);
}

void CRunRecordFile::UnitEnds(int componentId, UnitEnd how, const std::string& reason)
{
    // Written, not flushed: the next unit's beginning or the run's end takes it to the disk. Lost with
    // the computer's power, the unit reads as begun and never ended, which a later run treats as
    // unfinished, the safe reading. A flush here would wait for the other groups' unpacking too.
    Append(UnitEndLine(componentId, how, reason), false);
}

void CRunRecordFile::RunEnds(const RunEndFacts& end)
{
    Append(RunEndLine(end), true);
    std::lock_guard<std::mutex> lock(m_mutex);
    CloseFile();
}

void CRunRecordFile::Append(const std::string& line, bool flush)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    if (!m_file)
        return;
    // One write per line; a flushed one is on the disk before the unit goes on.
    if (!WriteAll(m_file, line) || (flush && !FlushFileBuffers(m_file))) {
        LOG("a line of the run record %s could not be written (error %lu)", m_path.c_str(),
            static_cast<unsigned long>(GetLastError()));
    }
}

void CRunRecordFile::CloseFile()
{
    if (m_file)
        CloseHandle(m_file);
    m_file = nullptr;
}

std::string ReadRunRecordFile(const std::string& path)
{
    HANDLE file = CreateFileW(Base::StringToWString(path).c_str(), GENERIC_READ,
                              FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr, OPEN_EXISTING,
                              FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE)
        return std::string();
    std::string text;
    char buffer[4096];
    DWORD got = 0;
    while (ReadFile(file, buffer, sizeof(buffer), &got, nullptr) && got > 0)
        text.append(buffer, got);
    CloseHandle(file);
    return text;
}

void LogUnfinishedOperations(const std::string& path)
{
    const RunRecordReading reading = ReadRunRecord(ReadRunRecordFile(path));
    for (const RecordedOperation& operation : reading.Unfinished())
        LOG("%s (run record %s)", UnfinishedOperationLine(operation, NameOf).c_str(), path.c_str());
}

} // namespace SetUp
