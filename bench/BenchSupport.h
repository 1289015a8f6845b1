#pragma once
// What the Windows benchmarks share: the clock, folders made and removed, the median of the rounds, and
// the machine's reset: the services and programs of an installation's folder ended and removed.
#include <windows.h>

#include <tlhelp32.h>

#include <algorithm>
#include <chrono>
#include <string>
#include <vector>

#include "base/StringUtils.h"

namespace bench {

using Clock = std::chrono::steady_clock;

inline double Seconds(Clock::duration d)
{
    return std::chrono::duration<double>(d).count();
}

inline void MakeFolders(const std::string& path)
{
    for (size_t at = path.find('\\', 3); at != std::string::npos; at = path.find('\\', at + 1))
        CreateDirectoryW(Base::StringToWString(path.substr(0, at)).c_str(), nullptr);
    CreateDirectoryW(Base::StringToWString(path).c_str(), nullptr);
}

// Deletes the folder and everything below it, file by file (the shell's folder deletion takes about a
// minute for the install benchmark's 10,000 files under Wine). What cannot be deleted stays.
inline void RemoveTree(const std::string& folder)
{
    const std::wstring root = Base::StringToWString(folder);
    WIN32_FIND_DATAW entry;
    HANDLE find = FindFirstFileExW((root + L"\\*").c_str(), FindExInfoBasic, &entry, FindExSearchNameMatch, nullptr,
                                   FIND_FIRST_EX_LARGE_FETCH);
    if (find != INVALID_HANDLE_VALUE) {
        do {
            const std::wstring name = entry.cFileName;
            if (name == L"." || name == L"..")
                continue;
            const std::wstring path = root + L"\\" + name;
            if (entry.dwFileAttributes & FILE_ATTRIBUTE_REPARSE_POINT) {
                // A link is removed, never followed.
                if (!RemoveDirectoryW(path.c_str()))
                    DeleteFileW(path.c_str());
            } else if (entry.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) {
                RemoveTree(Base::WStringToString(path));
            } else {
                if (entry.dwFileAttributes & FILE_ATTRIBUTE_READONLY)
                    SetFileAttributesW(path.c_str(), FILE_ATTRIBUTE_NORMAL);
                DeleteFileW(path.c_str());
            }
        } while (FindNextFileW(find, &entry));
        FindClose(find);
    }
    RemoveDirectoryW(root.c_str());
}

inline double Median(std::vector<double> values)
{
    std::sort(values.begin(), values.end());
    const size_t n = values.size();
    return n % 2 ? values[n / 2] : (values[n / 2 - 1] + values[n / 2]) / 2;
}

// A service or program of the installation that does not end within this long when asked (or
// ended) leaves the machine unfit for the next side.
constexpr DWORD kEndWaitMs = 15000;

// True when the path (a file, or a service's command line that may start with a quote) lies below
// the folder.
inline bool Below(std::wstring path, const std::wstring& folder)
{
    if (!path.empty() && path.front() == L'"')
        path.erase(0, 1);
    return path.size() > folder.size() && path[folder.size()] == L'\\' &&
           CompareStringOrdinal(path.c_str(), static_cast<int>(folder.size()), folder.c_str(),
                                static_cast<int>(folder.size()), TRUE) == CSTR_EQUAL;
}

// Ends the process and waits for it (bounded). True when it has ended.
inline bool EndProcess(HANDLE process, DWORD waitMs = kEndWaitMs)
{
    if (WaitForSingleObject(process, 0) == WAIT_OBJECT_0)
        return true;
    TerminateProcess(process, 1);
    return WaitForSingleObject(process, waitMs) == WAIT_OBJECT_0;
}

// Stops and deletes every service whose program lies below the folder: asked to stop, its process
// ended when it has not gone within the bound. "" when all are gone, else what is left.
inline std::string RemoveServicesBelow(const std::wstring& folder)
{
    SC_HANDLE manager = OpenSCManagerW(nullptr, nullptr, SC_MANAGER_ENUMERATE_SERVICE | SC_MANAGER_CONNECT);
    if (!manager)
        return "the service manager does not open";
    DWORD needed = 0, count = 0, resume = 0;
    EnumServicesStatusExW(manager, SC_ENUM_PROCESS_INFO, SERVICE_WIN32, SERVICE_STATE_ALL, nullptr, 0, &needed, &count,
                          &resume, nullptr);
    std::vector<BYTE> buffer(needed + 4096);
    resume = 0;
    std::string left;
    if (!EnumServicesStatusExW(manager, SC_ENUM_PROCESS_INFO, SERVICE_WIN32, SERVICE_STATE_ALL, buffer.data(),
                               static_cast<DWORD>(buffer.size()), &needed, &count, &resume, nullptr)) {
        CloseServiceHandle(manager);
        return "the services cannot be listed";
    }
    const auto* services = reinterpret_cast<const ENUM_SERVICE_STATUS_PROCESSW*>(buffer.data());
    for (DWORD i = 0; i < count; ++i) {
        const std::wstring name = services[i].lpServiceName;
        SC_HANDLE service = OpenServiceW(manager, name.c_str(), SERVICE_QUERY_CONFIG | SERVICE_STOP | DELETE);
        if (!service)
            continue;
        DWORD size = 0;
        QueryServiceConfigW(service, nullptr, 0, &size);
        std::vector<BYTE> config(size + 16);
        const bool ours = QueryServiceConfigW(service, reinterpret_cast<QUERY_SERVICE_CONFIGW*>(config.data()),
                                              static_cast<DWORD>(config.size()), &size) &&
                          Below(reinterpret_cast<QUERY_SERVICE_CONFIGW*>(config.data())->lpBinaryPathName, folder);
        if (ours) {
            const DWORD processId = services[i].ServiceStatusProcess.dwProcessId;
            HANDLE process = processId ? OpenProcess(SYNCHRONIZE | PROCESS_TERMINATE, FALSE, processId) : nullptr;
            SERVICE_STATUS status = {};
            ControlService(service, SERVICE_CONTROL_STOP, &status);
            bool ended = true;
            if (process) {
                ended = WaitForSingleObject(process, kEndWaitMs) == WAIT_OBJECT_0 || EndProcess(process);
                CloseHandle(process);
            }
            if (!DeleteService(service) && GetLastError() != ERROR_SERVICE_MARKED_FOR_DELETE)
                left += (left.empty() ? "" : ", ") + Base::WStringToString(name) + " (not deleted)";
            else if (!ended)
                left += (left.empty() ? "" : ", ") + Base::WStringToString(name) + " (its program did not end)";
        }
        CloseServiceHandle(service);
    }
    CloseServiceHandle(manager);
    return left;
}

// Stops and deletes the service of the name when its program lies below the folder: asked to stop, the
// end of its program waited for (as Windows wants it stopped before it goes), ended when it has not gone
// within the bound, then deleted. "" when it is gone or was never there (or is another program's), else
// what is left.
inline std::string RemoveServiceIn(const std::string& name, const std::wstring& folder)
{
    SC_HANDLE manager = OpenSCManagerW(nullptr, nullptr, SC_MANAGER_CONNECT);
    if (!manager)
        return "the service manager does not open";
    SC_HANDLE service = OpenServiceW(manager, Base::StringToWString(name).c_str(),
                                     SERVICE_QUERY_CONFIG | SERVICE_QUERY_STATUS | SERVICE_STOP | DELETE);
    if (!service) {
        CloseServiceHandle(manager);
        return "";
    }
    DWORD size = 0;
    QueryServiceConfigW(service, nullptr, 0, &size);
    std::vector<BYTE> config(size + 16);
    std::string left;
    if (QueryServiceConfigW(service, reinterpret_cast<QUERY_SERVICE_CONFIGW*>(config.data()),
                            static_cast<DWORD>(config.size()), &size) &&
        Below(reinterpret_cast<QUERY_SERVICE_CONFIGW*>(config.data())->lpBinaryPathName, folder)) {
        SERVICE_STATUS_PROCESS state = {};
        DWORD needed = 0;
        HANDLE process = nullptr;
        if (QueryServiceStatusEx(service, SC_STATUS_PROCESS_INFO, reinterpret_cast<BYTE*>(&state), sizeof state,
                                 &needed) &&
            state.dwProcessId)
            process = OpenProcess(SYNCHRONIZE | PROCESS_TERMINATE, FALSE, state.dwProcessId);
        SERVICE_STATUS status = {};
        ControlService(service, SERVICE_CONTROL_STOP, &status);
        bool ended = true;
        if (process) {
            ended = WaitForSingleObject(process, kEndWaitMs) == WAIT_OBJECT_0 || EndProcess(process);
            CloseHandle(process);
        }
        if (!DeleteService(service) && GetLastError() != ERROR_SERVICE_MARKED_FOR_DELETE)
            left = name + " (not deleted)";
        else if (!ended)
            left = name + " (its program did not end)";
    }
    CloseServiceHandle(service);
    CloseServiceHandle(manager);
    return left;
}

// Ends every process whose program lies below the folder. "" when all have ended, else which not.
inline std::string EndProgramsBelow(const std::wstring& folder)
{
    HANDLE snapshot = CreateToolhelp32Snapshot(TH32CS_SNAPPROCESS, 0);
    if (snapshot == INVALID_HANDLE_VALUE)
        return "the processes cannot be listed";
    std::string left;
    PROCESSENTRY32W entry = {};
    entry.dwSize = sizeof(entry);
    for (BOOL more = Process32FirstW(snapshot, &entry); more; more = Process32NextW(snapshot, &entry)) {
        HANDLE process = OpenProcess(PROCESS_QUERY_LIMITED_INFORMATION | PROCESS_TERMINATE | SYNCHRONIZE, FALSE,
                                     entry.th32ProcessID);
        if (!process)
            continue;
        wchar_t path[MAX_PATH * 2] = {};
        DWORD length = MAX_PATH * 2;
        if (QueryFullProcessImageNameW(process, 0, path, &length) && Below(path, folder) && !EndProcess(process))
            left += (left.empty() ? "" : ", ") + Base::WStringToString(path);
        CloseHandle(process);
    }
    CloseHandle(snapshot);
    return left;
}

} // namespace bench
