/*
 * Unpacks embedded resources to disk, creates, lists, reads and deletes folders and files, and
 * builds the well-known paths the setup works with. The two ways of removing a folder, at once
 * through the shell or at the next restart, both pass the same check first, which spares the
 * running program and the current folder. Asking for one of the temporary folders also creates it.
 * The folder names that depend on the product come from shared identity values guarded by a mutex,
 * so SetProductIdentity has to run before the user data names are asked for or client leftovers
 * are removed.
 */
#include "FileUtils.h"

#include <windows.h>
#include <shellapi.h>

#include <atomic>
#include <cstring>
#include <fstream>
#include <mutex>

#include "Log.h"
#include "StringUtils.h"

namespace Base {

namespace {
// Guards the three values below as one set, so that a reader never combines the brand of one
// product with the type of another. It is not recursive: code holding it must not call a function
// that takes it again.
std::mutex g_identityMutex;
std::string g_brandName;
std::string g_productName;
int g_productType = -1;

// Wide form of a narrow path, with the "\\?\" prefix for absolute paths that are too long for the
// plain Windows calls.
std::wstring WidePath(const std::string& path)
{
    std::wstring wide = StringToWString(path);
    // MAX_PATH is 260, so the prefix starts at 248 characters, the length at which
    // CreateDirectoryW already refuses a plain path; 247 stays as it is. Relative and network
    // paths have no colon in second place and are left alone, as is a path that already carries
    // the prefix.
    if (wide.size() >= MAX_PATH - 12 && wide.size() > 2 && wide[1] == L':') {
        // The prefix switches off the system's own path clean-up, so forward slashes would no
        // longer count as separators.
        for (wchar_t& c : wide)
            if (c == L'/')
                c = L'\\';
        wide.insert(0, L"\\\\?\\");
    }
    return wide;
}

// Whether the file holds exactly these bytes.
bool HoldsContent(const std::wstring& path, const void* data, DWORD size)
{
    // Sharing reading, writing and deletion lets this open succeed beside most handles that block
    // the replacement. A file that cannot be opened counts as different.
    HANDLE file = CreateFileW(path.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                              nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE)
        return false;
    // One byte more than expected is asked for, so that a longer file shows itself: with size 3, a
    // file of 5 bytes reads 4 and is not the same.
    std::vector<char> content(static_cast<size_t>(size) + 1);
    DWORD read = 0;
    const bool same = ReadFile(file, content.data(), size + 1, &read, nullptr) && read == size &&
                      std::memcmp(content.data(), data, size) == 0;
    CloseHandle(file);
    return same;
}

// Moves a complete temporary file over the target. The replacement is refused while another
// handle has the target open: another thread replacing it at the same moment, or a program that
// runs the file. A target that already holds the same content is as good as replaced; otherwise the
// move is tried again for a short while (nothing signals when the other handle closes).
bool ReplaceWithComplete(const std::wstring& partial, const std::wstring& target, const void* data, DWORD size,
                         DWORD& error)
{
    // Twenty attempts with 25 ms after each make about half a second of waiting at most.
    const int kAttempts = 20;
    const DWORD kPauseMs = 25;
    for (int attempt = 0; attempt < kAttempts; ++attempt) {
        if (MoveFileExW(partial.c_str(), target.c_str(), MOVEFILE_REPLACE_EXISTING))
            return true;
        error = GetLastError();
        // Only these two errors can mean that someone holds the target open. With another one,
        // such as a missing folder, waiting would not help, and its code goes back to the caller
        // through error.
        if (error != ERROR_ACCESS_DENIED && error != ERROR_SHARING_VIOLATION)
            return false;
        // The temporary file still exists in this case; the caller removes it.
        if (HoldsContent(target, data, size))
            return true;
        Sleep(kPauseMs);
    }
    return false;
}

// The first character of the system folder: "C:\Windows\system32" gives "C". "C" is also the
// answer when the folder cannot be read.
std::string SystemDriveLetter()
{
    char folder[MAX_PATH + 1] = {};
    if (GetSystemDirectoryA(folder, MAX_PATH) == 0 || folder[0] == '\0')
        return "C";
    return std::string(1, folder[0]);
}

// GetEnvVariable uses an EnvVarIndex directly as the position in this table, so the order must
// match the enumeration. PATH stays last because kEnvPath is the upper bound checked there.
const char* const kEnvNames[] = {
    "WINDIR",
    "SYSTEMROOT",
    "SYSTEMDRIVE",
    "HOMEDRIVE",
    "USERPROFILE",
    "HOMEPATH",
    "TMP",
    "TEMP",
    "APPDATA",
    "PROGRAMFILES",
    "COMMONPROGRAMFILES",
    "USERNAME",
    "ALLUSERSPROFILE",
    "OS",
    "COMPUTERNAME",
    "NUMBER_OF_PROCESSORS",
    "PROCESSOR_ARCHITECTURE",
    "PROCESSOR_LEVEL",
    "PROCESSOR_REVISION",
    "USERDOMAIN",
    "COMSPEC",
    "PATHEXT",
    "PATH",
};
} // namespace

void SetProductIdentity(const std::string& brandName, int productType, const std::string& productName)
{
    std::lock_guard<std::mutex> lock(g_identityMutex);
    g_brandName = brandName;
    g_productType = productType;
    g_productName = productName;
}

// --- resources ---------------------------------------------------------------------------------
bool CFileUtils::liberateFileToTargetDir(const std::string& target, int id, const std::string& type)
{
    // An existing file of that name is left as it is until the new content is complete: it may be
    // a program the machine still needs (the uninstaller the shortcuts point at).
    const std::wstring wideTarget = WidePath(target);
    const std::wstring wideType = StringToWString(type);
    HRSRC resource = FindResourceW(nullptr, MAKEINTRESOURCEW(id), wideType.c_str());
    if (!resource) {
        LOG("find resource[id = %d] failed", id);
        return false;
    }
    HGLOBAL loaded = LoadResource(nullptr, resource);
    // The pointer leads into the loaded program itself; it stays valid while the program runs and
    // is not freed.
    const void* data = loaded ? LockResource(loaded) : nullptr;
    const DWORD size = SizeofResource(nullptr, resource);
    if (!data) {
        LOG("load resource[id = %d] failed", id);
        return false;
    }

    // Written under a name of this writer's own and moved over the target only when complete, so
    // that two threads writing the same file never truncate or remove each other's result.
    static std::atomic<unsigned long> s_writer{0};
    // For example "tool.exe.1200.34.1.part". It lies beside the target, so the later move is a
    // rename on the same volume; the counter keeps two writes by one thread apart.
    const std::wstring partial = wideTarget + L"." + std::to_wstring(GetCurrentProcessId()) + L"." +
                                 std::to_wstring(GetCurrentThreadId()) + L"." + std::to_wstring(++s_writer) + L".part";
    DWORD written = 0;
    bool complete = false;
    DWORD error = 0;
    // CREATE_NEW fails rather than writing into a file that already has this name, and no sharing
    // keeps others out while the content is incomplete.
    HANDLE file = CreateFileW(partial.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE) {
        error = GetLastError();
    } else {
        complete = WriteFile(file, data, size, &written, nullptr) && written == size;
        // CloseHandle stands first so that it runs even after a failed write. The handle must be
        // closed before the move, since it shares nothing.
        complete = CloseHandle(file) && complete;
        if (!complete)
            error = GetLastError();
        else if (!ReplaceWithComplete(partial, wideTarget, data, size, error))
            complete = false;
        DeleteFileW(partial.c_str()); // still there when it did not replace the target
    }
    if (!complete) {
        LOG("write resource[id = %d] to '%s' failed: %lu; an existing file of that name is unchanged", id,
            target.c_str(), static_cast<unsigned long>(error));
        // The line below is logged on failure too and then reports 0 bytes.
        written = 0;
    }
    LOG("create file '%s', write size [%lu]", target.c_str(), static_cast<unsigned long>(written));
    return complete;
}

bool CFileUtils::liberateFileToTempDir(const std::string& fileName, int id, const std::string& type)
{
    return liberateFileToTargetDir(GetTempDir() + fileName, id, type);
}

// --- folders and files -------------------------------------------------------------------------
std::string CFileUtils::GetTempDir()
{
    wchar_t temp[MAX_PATH + 1] = {};
    GetTempPathW(MAX_PATH, temp);
    // The system's temporary path already ends with a backslash, so the name is appended directly.
    std::string folder = WStringToString(temp) + "InstallationTempFile";
    if (!IsFileExist(folder))
        CreateMultiDir(folder);
    return folder + "\\";
}

std::string CFileUtils::GetUnzipInfoDir()
{
    // Lies inside the temporary folder, so delTempDir removes it along with the rest.
    const std::string folder = GetTempDir() + "unzip_info\\";
    if (!IsFileExist(folder))
        CreateMultiDir(folder);
    return folder;
}

void CFileUtils::delTempDir()
{
    // GetTempDir creates the folder if it is missing, so there is something to delete even when
    // nothing was unpacked. delFolder takes off the trailing backslash.
    delFolder(CString(StringToWString(GetTempDir())), true);
}

// The folder of the running program and the current folder. One that cannot be determined is left
// out, so the list may hold fewer than two.
std::vector<std::wstring> CFileUtils::RunningFolders()
{
    std::vector<std::wstring> folders;
    wchar_t buffer[MAX_PATH + 1] = {};
    const DWORD length = GetModuleFileNameW(nullptr, buffer, MAX_PATH);
    // A returned length of MAX_PATH means the path was cut off, and a cut path would name the
    // wrong folder.
    if (length > 0 && length < MAX_PATH) {
        const std::wstring program(buffer, length);
        const size_t slash = program.find_last_of(L"\\/");
        if (slash != std::wstring::npos)
            folders.push_back(program.substr(0, slash));
    }
    const DWORD size = GetCurrentDirectoryW(0, nullptr);
    // The first call counts the terminating zero, the second does not: for "C:\Temp" they answer 8
    // and 7. If the current folder changes to a longer one in between, written is not below size
    // and the entry is skipped.
    if (size > 0) {
        std::wstring current(size, L'\0');
        const DWORD written = GetCurrentDirectoryW(size, &current[0]);
        if (written > 0 && written < size) {
            current.resize(written);
            folders.push_back(current);
        }
    }
    return folders;
}

// Asked by delFolder and DeleteAtRestart before they touch anything. The running folders are read
// anew each time because the current folder can change during the run.
bool CFileUtils::MayDeleteFolder(const std::wstring& folder)
{
    if (!IsFolderUnsafeToDelete(folder, RunningFolders()))
        return true;
    LOG("refuse to delete folder [%s]: not a whole path, a root, or it holds the running program or the current "
        "folder",
        WStringToString(folder).c_str());
    return false;
}

bool CFileUtils::delFolder(CString path, bool toRecycleBin)
{
    // Nothing to delete counts as success.
    if (path.IsEmpty())
        return true;
    LOG("delete folder: %s", CStringToString(path).c_str());
    // The shell wants the path without a trailing separator and ended by two zeros.
    while (path.size() > 3 && (path.back() == L'\\' || path.back() == L'/'))
        path.pop_back();
    // Checked after the trimming, so the path judged is the one the shell receives. The trimming
    // stops at three characters because "C:" without its backslash would mean the current folder
    // of that drive, not its root.
    if (!MayDeleteFolder(path))
        return false;
    std::wstring from = path;
    from.push_back(L'\0');
    SHFILEOPSTRUCTW operation = {};
    operation.wFunc = FO_DELETE;
    operation.pFrom = from.c_str();
    operation.fFlags = FOF_SILENT | FOF_NOCONFIRMATION | FOF_NOERRORUI;
    if (toRecycleBin)
        operation.fFlags |= FOF_ALLOWUNDO;
    return SHFileOperationW(&operation) == 0;
}

bool CFileUtils::isFolderEmpty(CString folder)
{
    WIN32_FIND_DATAW entry;
    const std::wstring pattern = folder + L"\\*.*";
    HANDLE search = FindFirstFileW(pattern.c_str(), &entry);
    // A folder that is missing or cannot be listed counts as empty.
    if (search == INVALID_HANDLE_VALUE)
        return true;
    bool empty = true;
    do {
        const std::wstring name = entry.cFileName;
        if (name != L"." && name != L"..") {
            empty = false;
            break;
        }
    } while (FindNextFileW(search, &entry));
    FindClose(search);
    return empty;
}

namespace {

// Works from the inside out and returns how many entries were registered; notTold is only added
// to, so it sums up over the whole recursion. A folder with two files and one empty subfolder
// gives 4: the files, the subfolder and the folder itself.
int TellDeleteAtRestart(const std::wstring& folder, int& notTold)
{
    int told = 0;
    // A junction or link goes as itself, whatever it points at: what lies behind it is never listed,
    // neither below the folder nor when the folder itself is one.
    const DWORD top = GetFileAttributesW(folder.c_str());
    const bool link = top != INVALID_FILE_ATTRIBUTES && (top & FILE_ATTRIBUTE_REPARSE_POINT);
    WIN32_FIND_DATAW entry;
    HANDLE search = link ? INVALID_HANDLE_VALUE : FindFirstFileW((folder + L"\\*").c_str(), &entry);
    if (search != INVALID_HANDLE_VALUE) {
        do {
            const std::wstring name = entry.cFileName;
            if (name == L"." || name == L"..")
                continue;
            const std::wstring path = folder + L"\\" + name;
            const DWORD attributes = entry.dwFileAttributes;
            if ((attributes & FILE_ATTRIBUTE_DIRECTORY) && !(attributes & FILE_ATTRIBUTE_REPARSE_POINT))
                told += TellDeleteAtRestart(path, notTold);
            else if (MoveFileExW(path.c_str(), nullptr, MOVEFILE_DELAY_UNTIL_REBOOT))
                ++told;
            else
                ++notTold;
        } while (FindNextFileW(search, &entry));
        FindClose(search);
    }
    // Registered after its contents, because Windows carries out these deletions in the order they
    // were registered and removes a folder only when it is empty.
    if (MoveFileExW(folder.c_str(), nullptr, MOVEFILE_DELAY_UNTIL_REBOOT))
        ++told;
    else
        ++notTold;
    return told;
}

} // namespace

int CFileUtils::DeleteAtRestart(const std::string& folder, int* notTold)
{
    int failed = 0;
    int told = 0;
    if (folder.empty() || !MayDeleteFolder(StringToWString(folder))) {
        // An empty or refused folder is reported as one failure, with 0 entries registered.
        failed = 1;
    } else {
        told = TellDeleteAtRestart(StringToWString(folder), failed);
        LOG("%s: %d entries are deleted at the next restart", folder.c_str(), told);
        if (failed > 0)
            LOG("%s: %d entries could not be left to be deleted at the next restart", folder.c_str(), failed);
    }
    if (notTold)
        *notTold = failed;
    return told;
}

void CFileUtils::CreateMultiDir(const std::string& path)
{
    if (path.empty())
        return;
    std::string copy = path;
    for (char& c : copy)
        if (c == '/')
            c = '\\';
    // For "C:/a/b/c" the loop skips "C:" and creates "C:\a" and "C:\a\b"; the full path follows
    // after the loop. With a trailing separator the loop already creates the last folder.
    for (size_t pos = copy.find('\\'); pos != std::string::npos; pos = copy.find('\\', pos + 1)) {
        const std::string prefix = copy.substr(0, pos);
        if (prefix.empty() || (prefix.size() == 2 && prefix[1] == ':'))
            continue;
        // A failure here is not reported: if a parent is really missing, creating the last folder
        // fails as well and that is logged.
        if (!IsFileExist(prefix))
            CreateDirectoryW(WidePath(prefix).c_str(), nullptr);
    }
    if (!IsFileExist(path) && !CreateDirectoryW(WidePath(path).c_str(), nullptr))
        LOG("create folder '%s' failed: %lu", path.c_str(), GetLastError());
}

bool CFileUtils::IsFileExist(const std::string& path)
{
    if (path.empty())
        return false;
    // True for folders as well as files. A path whose attributes cannot be read, for whatever
    // reason, counts as not existing.
    return GetFileAttributesW(WidePath(path).c_str()) != INVALID_FILE_ATTRIBUTES;
}

std::vector<std::string> CFileUtils::GetFilesInDir(const std::string& folder)
{
    std::vector<std::string> files;
    std::string prefix = folder;
    // The prefix serves both the search and the results, so "C:\logs" yields entries such as
    // "C:\logs\a.txt". Subfolders are listed too, but not entered.
    if (!prefix.empty() && prefix.back() != '\\' && prefix.back() != '/')
        prefix += '\\';
    WIN32_FIND_DATAW entry;
    HANDLE search = FindFirstFileW(WidePath(prefix + "*.*").c_str(), &entry);
    if (search == INVALID_HANDLE_VALUE)
        return files;
    do {
        const std::wstring name = entry.cFileName;
        if (name != L"." && name != L"..")
            files.push_back(prefix + WStringToString(name));
    } while (FindNextFileW(search, &entry));
    FindClose(search);
    return files;
}

void CFileUtils::ReadTextFile(std::vector<std::string>& lines, const std::string& path)
{
    if (!IsFileExist(path)) {
        LOG("%s is not exist.", path.c_str());
        return;
    }
    std::ifstream file(path);
    if (!file.is_open()) {
        LOG("%s cannot be opened.", path.c_str());
        return;
    }
    LOG("%s context:", path.c_str());
    std::string line;
    while (std::getline(file, line)) {
        // Text mode already turns CR LF into LF on Windows; this removes a further CR left before
        // the line end.
        if (!line.empty() && line.back() == '\r')
            line.pop_back();
        LOG("%s", line.c_str());
        // Lines are added to what the caller's vector already holds; it is not cleared first.
        lines.push_back(line);
    }
}

bool CFileUtils::CreateFileBySelf(const std::string& path)
{
    // OPEN_ALWAYS creates a missing file and leaves the content of an existing one alone, so both
    // cases count as success.
    HANDLE file =
        CreateFileW(WidePath(path).c_str(), FILE_APPEND_DATA, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                    nullptr, OPEN_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE) {
        LOG("Create file failed: %s", path.c_str());
        return false;
    }
    CloseHandle(file);
    LOG("Create file success: %s", path.c_str());
    return true;
}

void CFileUtils::delClientResidue()
{
    std::string brand;
    int type;
    {
        // Held only while copying, so that other threads do not wait for the folders to be
        // deleted.
        std::lock_guard<std::mutex> lock(g_identityMutex);
        brand = g_brandName;
        type = g_productType;
    }
    if (type != kIdentityFullPlatform && type != kIdentityDesktopClient)
        return;
    const std::string folders[] = {GetPublicDir() + brand + "Client", "C:\\Users\\Public\\EXPelvane"};
    for (const std::string& folder : folders)
        if (IsFileExist(folder))
            delFolder(CString(StringToWString(folder)), true);
}

// --- well-known folders ------------------------------------------------------------------------
std::string CFileUtils::GetPublicDir()
{
    return SystemDriveLetter() + ":\\Users\\Public\\";
}

std::string CFileUtils::GetCalderinDataDir()
{
    return SystemDriveLetter() + ":\\ProgramData\\brisolde\\Calderin\\";
}

std::pair<std::string, std::string> CFileUtils::GetUserDataFolderNames()
{
    std::lock_guard<std::mutex> lock(g_identityMutex);
    // Product types without a short name in the catalogue use the brand alone.
    const std::string product = g_productName.empty() ? g_brandName : g_brandName + " " + g_productName;
    // With brand "Acme" and product "View" the pair is "Acme View" and "Acme View Client"; for the
    // full platform the second is "Acme Client". Without a product name it is "Acme" and "Acme
    // Client".
    const std::string client = g_productType == kIdentityFullPlatform ? g_brandName + " Client" : product + " Client";
    return {product, client};
}

std::string CFileUtils::GetUserDataFolderName()
{
    return GetUserDataFolderNames().first;
}

std::string CFileUtils::GetUserDataDir()
{
    // Has no trailing separator, unlike GetPublicDir and GetCalderinDataDir.
    return GetPublicDir() + GetUserDataFolderName();
}

CString CFileUtils::GetEnvVariable(EnvVarIndex index)
{
    if (index < 0 || index > kEnvPath)
        return CString();
    const std::wstring name = StringToWString(kEnvNames[index]);
    std::wstring value(1024, L'\0');
    DWORD length = GetEnvironmentVariableW(name.c_str(), &value[0], static_cast<DWORD>(value.size()));
    // On success the length excludes the terminating zero and is below the buffer size; when the
    // buffer is too small it is the size needed, zero included. A value of 3000 characters answers
    // 3001 first and 3000 on the second call. A variable that is not set gives 0 and so an empty
    // result.
    if (length >= value.size()) {
        // A long value (PATH often is): ask again with the size the system asked for.
        value.assign(length, L'\0');
        length = GetEnvironmentVariableW(name.c_str(), &value[0], static_cast<DWORD>(value.size()));
        // The value grew between the two calls; it is then treated as not set.
        if (length >= value.size())
            length = 0;
    }
    value.resize(length);
    return CString(value);
}

std::string CFileUtils::GetEnvVariableA(EnvVarIndex index)
{
    return CStringToString(GetEnvVariable(index));
}

bool CFileUtils::isX64()
{
    SYSTEM_INFO info = {};
    // The native call describes the machine even when this is a 32-bit process on 64-bit Windows,
    // where GetSystemInfo would report a 32-bit processor.
    GetNativeSystemInfo(&info);
    return info.wProcessorArchitecture == PROCESSOR_ARCHITECTURE_AMD64 ||
           info.wProcessorArchitecture == PROCESSOR_ARCHITECTURE_IA64;
}

} // namespace Base
