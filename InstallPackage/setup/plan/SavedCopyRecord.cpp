// The saved copies' record on disk (SavedCopyRecord.h).
#include "SavedCopyRecord.h"

#include <windows.h>

#include "base/Log.h"
#include "base/StringUtils.h"

namespace SetUp {

namespace {
// Add writes these prefixes and Find compares against them, so both must change together; the
// prefix alone tells a folder's copy from a file's.
const char kFile[] = "file|";
const char kFolder[] = "folder|";

bool Exists(const std::string& path)
{
    // Asks for attributes instead of opening, so it answers for folders as well as files.
    return GetFileAttributesW(Base::StringToWString(path).c_str()) != INVALID_FILE_ATTRIBUTES;
}
} // namespace

std::string CSavedCopyRecord::RecordFile(const std::string& copy)
{
    return copy + ".not-put-back";
}

bool CSavedCopyRecord::Find(const std::string& copy, SavedCopy& found)
{
    const std::wstring record = Base::StringToWString(RecordFile(copy));
    HANDLE file = CreateFileW(record.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING,
                              FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE)
        return false;
    std::string text(4 * MAX_PATH, '\0');
    DWORD got = 0;
    const bool read = ReadFile(file, &text[0], static_cast<DWORD>(text.size()), &got, nullptr) != 0;
    // Closed before the Remove further down: this handle does not share deletion, so the record
    // could not be deleted while it is open.
    CloseHandle(file);
    // A failed read leaves the text empty, which ends below as a record that names no file.
    text.resize(read ? got : 0);
    while (!text.empty() && (text.back() == '\r' || text.back() == '\n'))
        text.pop_back();
    SavedCopy saved;
    saved.copy = copy;
    // sizeof counts the closing zero, hence the minus 1: for "file|C:\a" five characters are
    // compared and "C:\a" is left.
    if (text.compare(0, sizeof(kFile) - 1, kFile) == 0) {
        saved.original = text.substr(sizeof(kFile) - 1);
    } else if (text.compare(0, sizeof(kFolder) - 1, kFolder) == 0) {
        saved.original = text.substr(sizeof(kFolder) - 1);
        saved.folder = true;
    }
    if (saved.original.empty()) {
        LOG("the record %s names no file: it is left as it is and not followed", RecordFile(copy).c_str());
        return false;
    }
    if (!Exists(copy)) {
        // Nothing is left to put back: the record would stop every later run for nothing.
        LOG("the record %s stands for a copy that is gone: dropped", RecordFile(copy).c_str());
        Remove(copy);
        return false;
    }
    // Set only on success; on every false return the caller's value is untouched.
    found = saved;
    return true;
}

bool CSavedCopyRecord::Add(const SavedCopy& saved)
{
    const std::string text = std::string(saved.folder ? kFolder : kFile) + saved.original + "\r\n";
    // CREATE_ALWAYS replaces an earlier record of the same copy, so a copy has one record at most.
    HANDLE file = CreateFileW(Base::StringToWString(RecordFile(saved.copy)).c_str(), GENERIC_WRITE, 0, nullptr,
                              CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE)
        return false;
    DWORD written = 0;
    const bool ok =
        WriteFile(file, text.data(), static_cast<DWORD>(text.size()), &written, nullptr) != 0 && written == text.size();
    const bool flushed = FlushFileBuffers(file) != 0;
    CloseHandle(file);
    return ok && flushed;
}

bool CSavedCopyRecord::Remove(const std::string& copy)
{
    const std::wstring record = Base::StringToWString(RecordFile(copy));
    // A record that is already gone counts as removed, so a repeated call succeeds.
    return DeleteFileW(record.c_str()) != 0 || GetLastError() == ERROR_FILE_NOT_FOUND;
}

} // namespace SetUp
