// The run record's file on Windows (RunRecordFile.h).
#include "RunRecordFile.h"

#include <windows.h>
#include <ntsecapi.h>

#include <cstdio>

#include "base/FileUtils.h"
#include "base/FolderRights.h"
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

// A name beside the record that nobody can guess ahead: 128 random bits.
bool FreshNameBeside(const std::wstring& target, std::wstring& fresh)
{
    unsigned char random[16] = {};
    if (!RtlGenRandom(random, sizeof(random)))
        return false;
    wchar_t hex[sizeof(random) * 2 + 1] = {};
    for (size_t i = 0; i < sizeof(random); ++i)
        swprintf(hex + i * 2, 3, L"%02x", random[i]);
    fresh = target + L"." + hex + L".new";
    return true;
}

// The record's folder: one that only administrators change when it lies in the public users' folder,
// where every user may create files. False when it cannot be made so.
bool PrepareFolder(const std::string& folder)
{
    const std::string publicDir = Base::CFileUtils::GetPublicDir();
    if (folder.size() > publicDir.size() && _strnicmp(folder.c_str(), publicDir.c_str(), publicDir.size()) == 0)
        return Base::MakeAdminOnlyPublicFolder(folder);
    if (!Base::CFileUtils::IsFileExist(folder))
        Base::CFileUtils::CreateMultiDir(folder);
    return true;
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
    if (slash != std::string::npos && !PrepareFolder(path.substr(0, slash))) {
        LOG("the run record %s could not be written: its folder is not safe; the operation goes on without it",
            path.c_str());
        return false;
    }

    // The new record is written beside the old one and then takes its place: a program ended in between
    // leaves either the old record or the new one, never half of either. The new file has a name nobody
    // could have chosen before and must not exist yet: a file someone placed there is never written
    // through. Its handle stays open for the appends; the move does not close it.
    const std::string text = RunRecordKept(ReadRunRecordFile(path)) + RunRecordStartLines(start);
    m_text = text;
    m_begun = true;
    const std::wstring target = Base::StringToWString(path);
    std::wstring fresh;
    HANDLE file = INVALID_HANDLE_VALUE;
    if (FreshNameBeside(target, fresh))
        file = CreateFileW(fresh.c_str(), GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_DELETE, nullptr, CREATE_NEW,
                           FILE_ATTRIBUTE_NORMAL, nullptr);
    bool written = file != INVALID_HANDLE_VALUE && WriteAll(file, text) && FlushFileBuffers(file) &&
                   MoveFileExW(fresh.c_str(), target.c_str(), MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH);
    if (!written) {
        LOG("the run record %s could not be written (error %lu); the operation goes on without it", path.c_str(),
            static_cast<unsigned long>(GetLastError()));
        if (file != INVALID_HANDLE_VALUE) {
            CloseHandle(file);
            DeleteFileW(fresh.c_str());
        }
        return false;
    }
    // Shared for deletion too: the record never keeps a removal of the product's folder from its work.
    m_file = file;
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

std::string CRunRecordFile::Text()
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_text;
}

void CRunRecordFile::Append(const std::string& line, bool flush)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    if (m_begun)
        m_text += line;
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
    // A record someone other than an administrator could have written is not one of ours.
    if (!Base::OnlyAdministratorsWriteFile(file, path)) {
        CloseHandle(file);
        return std::string();
    }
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
