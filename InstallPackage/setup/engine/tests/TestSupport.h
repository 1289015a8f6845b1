#pragma once
// Helpers of the engine tests: folders and files, registry fixtures, the log, and a small HTTP
// listener on 127.0.0.1 that records the requests it receives.
#include <winsock2.h>
#include <windows.h>

#include <condition_variable>
#include <fstream>
#include <map>
#include <memory>
#include <mutex>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "base/FileUtils.h"
#include "base/Log.h"
#include "base/StringUtils.h"
#include "engine/RunGather.h"

namespace enginetest {

// The run a test hands a component object it makes outside any operation: one gathered for the object.
inline std::shared_ptr<const SetUp::Run> ComponentRun(const std::string& root)
{
    return std::make_shared<const SetUp::Run>(SetUp::GatherRun(root));
}

inline bool Exists(const std::string& path)
{
    return GetFileAttributesW(Base::StringToWString(path).c_str()) != INVALID_FILE_ATTRIBUTES;
}

inline void MakeFolders(const std::string& path)
{
    for (size_t at = path.find('\\', 3); at != std::string::npos; at = path.find('\\', at + 1))
        CreateDirectoryW(Base::StringToWString(path.substr(0, at)).c_str(), nullptr);
    CreateDirectoryW(Base::StringToWString(path).c_str(), nullptr);
}

inline void WriteFile(const std::string& path, const std::string& text)
{
    MakeFolders(path.substr(0, path.rfind('\\')));
    std::ofstream out(Base::StringToWString(path).c_str(), std::ios::binary | std::ios::trunc);
    out << text;
}

inline std::string ReadFile(const std::string& path)
{
    std::ifstream in(Base::StringToWString(path).c_str(), std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

inline void RemoveTree(const std::string& folder)
{
    WIN32_FIND_DATAW found;
    HANDLE find = FindFirstFileW(Base::StringToWString(folder + "\\*").c_str(), &found);
    if (find != INVALID_HANDLE_VALUE) {
        do {
            const std::string name = Base::WStringToString(found.cFileName);
            if (name == "." || name == "..")
                continue;
            const std::string path = folder + "\\" + name;
            if (found.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY)
                RemoveTree(path);
            else
                DeleteFileW(Base::StringToWString(path).c_str());
        } while (FindNextFileW(find, &found));
        FindClose(find);
    }
    RemoveDirectoryW(Base::StringToWString(folder).c_str());
}

// Every file below a folder, as paths relative to it.
inline void ListFiles(const std::string& folder, const std::string& prefix, std::vector<std::string>& out)
{
    WIN32_FIND_DATAW found;
    HANDLE find = FindFirstFileW(Base::StringToWString(folder + "\\*").c_str(), &found);
    if (find == INVALID_HANDLE_VALUE)
        return;
    do {
        const std::string name = Base::WStringToString(found.cFileName);
        if (name == "." || name == "..")
            continue;
        if (found.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY)
            ListFiles(folder + "\\" + name, prefix + name + "\\", out);
        else
            out.push_back(prefix + name);
    } while (FindNextFileW(find, &found));
    FindClose(find);
}

// --- services ---------------------------------------------------------------------------------------

// The service's start type (SERVICE_AUTO_START, SERVICE_DEMAND_START, ...), or -1 when not registered.
inline int ServiceStartType(const std::string& service)
{
    SC_HANDLE manager = OpenSCManagerA(nullptr, nullptr, SC_MANAGER_CONNECT);
    SC_HANDLE handle = manager ? OpenServiceA(manager, service.c_str(), SERVICE_QUERY_CONFIG) : nullptr;
    int type = -1;
    if (handle) {
        DWORD needed = 0;
        QueryServiceConfigA(handle, nullptr, 0, &needed);
        std::vector<BYTE> buffer(needed ? needed : sizeof(QUERY_SERVICE_CONFIGA));
        if (QueryServiceConfigA(handle, reinterpret_cast<QUERY_SERVICE_CONFIGA*>(buffer.data()),
                                static_cast<DWORD>(buffer.size()), &needed))
            type = static_cast<int>(reinterpret_cast<QUERY_SERVICE_CONFIGA*>(buffer.data())->dwStartType);
        CloseServiceHandle(handle);
    }
    if (manager)
        CloseServiceHandle(manager);
    return type;
}

// --- registry ---------------------------------------------------------------------------------------

inline bool SetRegString(HKEY hive, const std::string& path, REGSAM view, const std::string& name,
                         const std::string& value)
{
    HKEY key = nullptr;
    if (RegCreateKeyExW(hive, Base::StringToWString(path).c_str(), 0, nullptr, 0, KEY_WRITE | view, nullptr, &key,
                        nullptr) != ERROR_SUCCESS)
        return false;
    const std::wstring data = Base::StringToWString(value);
    const LONG result =
        RegSetValueExW(key, Base::StringToWString(name).c_str(), 0, REG_SZ, reinterpret_cast<const BYTE*>(data.c_str()),
                       static_cast<DWORD>((data.size() + 1) * sizeof(wchar_t)));
    RegCloseKey(key);
    return result == ERROR_SUCCESS;
}

inline void DeleteRegTree(HKEY hive, const std::string& path, REGSAM view)
{
    HKEY key = nullptr;
    const std::wstring wide = Base::StringToWString(path);
    const size_t cut = wide.rfind(L'\\');
    if (RegOpenKeyExW(hive, wide.substr(0, cut).c_str(), 0, KEY_ALL_ACCESS | view, &key) != ERROR_SUCCESS)
        return;
    RegDeleteTreeW(key, wide.substr(cut + 1).c_str());
    RegCloseKey(key);
}

// A text form of a registry subtree (key names, value names, types and data), for before/after checks.
inline void DumpRegistry(HKEY hive, const std::wstring& path, REGSAM view, int depth, std::wstring& out)
{
    HKEY key = nullptr;
    if (RegOpenKeyExW(hive, path.c_str(), 0, KEY_READ | view, &key) != ERROR_SUCCESS)
        return;
    out += L"[" + path + L"]\n";
    wchar_t name[16384];
    BYTE data[4096];
    for (DWORD i = 0;; ++i) {
        DWORD nameLength = 16384, dataLength = sizeof(data), type = 0;
        const LONG result = RegEnumValueW(key, i, name, &nameLength, nullptr, &type, data, &dataLength);
        if (result == ERROR_NO_MORE_ITEMS)
            break;
        out += std::wstring(name, nameLength) + L"=" + std::to_wstring(type) + L":" +
               std::wstring(reinterpret_cast<wchar_t*>(data), result == ERROR_SUCCESS ? dataLength / 2 : 0) + L"\n";
    }
    std::vector<std::wstring> children;
    for (DWORD i = 0;; ++i) {
        DWORD nameLength = 16384;
        if (RegEnumKeyExW(key, i, name, &nameLength, nullptr, nullptr, nullptr, nullptr) != ERROR_SUCCESS)
            break;
        children.emplace_back(name, nameLength);
    }
    RegCloseKey(key);
    for (const std::wstring& child : children) {
        if (depth > 0)
            DumpRegistry(hive, path + L"\\" + child, view, depth - 1, out);
        else
            out += L"[" + path + L"\\" + child + L"]\n";
    }
}

// --- log ------------------------------------------------------------------------------------------

// Starts the logger as the program's start-up does, into a folder of the test.
inline void StartLog(const std::string& folder)
{
    Base::CLog::GetInstance()->SetLogDir(folder);
    std::thread([] { Base::CLog::GetInstance()->Run(); }).detach();
}

// Drains the log (the logger stops) and returns its text.
inline std::string StopLogAndRead(const std::string& folder)
{
    Base::CLog::GetInstance()->Stop();
    std::vector<std::string> files;
    ListFiles(folder, "", files);
    std::string text;
    for (const std::string& file : files)
        if (file.rfind("log_", 0) == 0)
            text += ReadFile(folder + "\\" + file);
    return text;
}

// What a failure that came once, on a loaded machine, leaves to read: the log's lines that name one of
// the words (the last 300), and the event logs ("<program>.log") of the stand-in services below the
// folder (the last 20 lines of each).
inline std::string FailureContext(const std::string& log, const std::vector<std::string>& words,
                                  const std::string& folder)
{
    std::vector<std::string> lines;
    std::istringstream in(log);
    for (std::string line; std::getline(in, line);)
        for (const std::string& word : words)
            if (line.find(word) != std::string::npos) {
                lines.push_back(line);
                break;
            }
    std::string text = "--- the log's lines that name " + std::to_string(words.size()) + " word(s):\n";
    for (size_t i = lines.size() > 300 ? lines.size() - 300 : 0; i < lines.size(); ++i)
        text += lines[i] + "\n";
    std::vector<std::string> files;
    ListFiles(folder, "", files);
    for (const std::string& file : files) {
        if (file.size() < 4 || file.compare(file.size() - 4, 4, ".log") != 0)
            continue;
        const std::string events = ReadFile(folder + "\\" + file);
        if (events.find(" started") == std::string::npos)
            continue; // not a stand-in service's event log
        std::vector<std::string> tail;
        std::istringstream eventLines(events);
        for (std::string line; std::getline(eventLines, line);)
            tail.push_back(line);
        text += "--- " + file + ":\n";
        for (size_t i = tail.size() > 20 ? tail.size() - 20 : 0; i < tail.size(); ++i)
            text += tail[i] + "\n";
    }
    return text;
}

// --- HTTP listener -----------------------------------------------------------------------------------

struct Request {
    std::string method;
    std::string target;
    int order = 0; // arrival order over all listeners of the process
};

class Listener {
public:
    Listener()
    {
        WSADATA data;
        WSAStartup(MAKEWORD(2, 2), &data);
        m_socket = socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in address = {};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        bind(m_socket, reinterpret_cast<sockaddr*>(&address), sizeof(address));
        listen(m_socket, 16);
        int length = sizeof(address);
        getsockname(m_socket, reinterpret_cast<sockaddr*>(&address), &length);
        m_port = ntohs(address.sin_port);
        m_thread = std::thread([this] { Serve(); });
    }

    ~Listener()
    {
        m_stopping = true;
        closesocket(m_socket); // ends the blocking accept
        m_thread.join();
    }

    int Port() const { return m_port; }

    std::vector<Request> Requests()
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        return m_requests;
    }

private:
    static int NextOrder()
    {
        static std::atomic<int> counter{0};
        return ++counter;
    }

    void Serve()
    {
        while (!m_stopping) {
            SOCKET client = accept(m_socket, nullptr, nullptr);
            if (client == INVALID_SOCKET)
                continue;
            std::string data;
            char buffer[4096];
            while (data.find("\r\n\r\n") == std::string::npos) {
                const int n = recv(client, buffer, sizeof(buffer), 0);
                if (n <= 0)
                    break;
                data.append(buffer, n);
            }
            const size_t a = data.find(' ');
            const size_t b = a == std::string::npos ? a : data.find(' ', a + 1);
            if (b != std::string::npos) {
                std::lock_guard<std::mutex> lock(m_mutex);
                m_requests.push_back({data.substr(0, a), data.substr(a + 1, b - a - 1), NextOrder()});
            }
            static const char reply[] = "HTTP/1.1 200 OK\r\nContent-Length: 0\r\nConnection: close\r\n\r\n";
            send(client, reply, sizeof(reply) - 1, 0);
            closesocket(client);
        }
    }

    SOCKET m_socket = INVALID_SOCKET;
    int m_port = 0;
    std::atomic<bool> m_stopping{false};
    std::thread m_thread;
    std::mutex m_mutex;
    std::vector<Request> m_requests;
};

// Holds a TCP port on every address, as another program's server would; released when the object goes.
class PortHolder {
public:
    explicit PortHolder(int port)
    {
        WSADATA data;
        WSAStartup(MAKEWORD(2, 2), &data);
        m_socket = socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in address = {};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_ANY);
        address.sin_port = htons(static_cast<u_short>(port));
        m_held =
            bind(m_socket, reinterpret_cast<sockaddr*>(&address), sizeof(address)) == 0 && listen(m_socket, 4) == 0;
        // Wine lists a socket with its owner only once the program has done input or output on it: a
        // refused send on the listener does (docs/wine-notes.md).
        u_long nonBlocking = 1;
        ioctlsocket(m_socket, FIONBIO, &nonBlocking);
        send(m_socket, "", 0, 0);
    }
    ~PortHolder() { closesocket(m_socket); }
    PortHolder(const PortHolder&) = delete;
    PortHolder& operator=(const PortHolder&) = delete;
    bool Held() const { return m_held; }

private:
    SOCKET m_socket = INVALID_SOCKET;
    bool m_held = false;
};

// A fresh working folder for a test program: emptied, with its "temp" folder as the program's TMP and
// TEMP (the installer's temporary folder).
inline void UseFreshWorkFolder(const std::string& work)
{
    RemoveTree(work);
    MakeFolders(work + "\\temp");
    SetEnvironmentVariableW(L"TMP", Base::StringToWString(work + "\\temp").c_str());
    SetEnvironmentVariableW(L"TEMP", Base::StringToWString(work + "\\temp").c_str());
}

// Where the test packages' stand-in programs and scripts record their runs.
inline std::string StandinRecordFolder()
{
    return Base::CFileUtils::GetEnvVariableA(Base::kEnvSystemDrive) + "\\StandinRecords";
}

// The lines a stand-in recorded under its name ("<name>.log"), without empty lines and line ends.
inline std::vector<std::string> Records(const std::string& name)
{
    std::vector<std::string> lines;
    const std::string text = ReadFile(StandinRecordFolder() + "\\" + name + ".log");
    for (size_t at = 0; at < text.size();) {
        size_t end = text.find('\n', at);
        if (end == std::string::npos)
            end = text.size();
        std::string line = text.substr(at, end - at);
        if (!line.empty() && line.back() == '\r')
            line.pop_back();
        if (!line.empty())
            lines.push_back(line);
        at = end + 1;
    }
    return lines;
}

// A stand-in for a program of the platform: a copy of the running test program under the program's
// exe name, started with "--idle" (the test program's main idles then until it is ended). Ended when
// the object goes.
class IdleProgram {
public:
    explicit IdleProgram(const std::string& path)
    {
        wchar_t self[MAX_PATH] = {};
        GetModuleFileNameW(nullptr, self, MAX_PATH);
        MakeFolders(path.substr(0, path.find_last_of('\\')));
        const std::wstring target = Base::StringToWString(path);
        if (!CopyFileW(self, target.c_str(), FALSE))
            return;
        std::wstring command = L"\"" + target + L"\" --idle";
        std::vector<wchar_t> line(command.begin(), command.end());
        line.push_back(L'\0');
        STARTUPINFOW startup{};
        startup.cb = sizeof(startup);
        PROCESS_INFORMATION info{};
        if (CreateProcessW(nullptr, line.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr, &startup, &info)) {
            m_process = info.hProcess;
            CloseHandle(info.hThread);
        }
    }
    ~IdleProgram()
    {
        if (!m_process)
            return;
        TerminateProcess(m_process, 0);
        WaitForSingleObject(m_process, 10000);
        CloseHandle(m_process);
    }
    IdleProgram(const IdleProgram&) = delete;
    IdleProgram& operator=(const IdleProgram&) = delete;
    bool Running() const { return m_process && WaitForSingleObject(m_process, 0) == WAIT_TIMEOUT; }
    bool WaitEnded(DWORD timeoutMs = 10000) const
    {
        return m_process && WaitForSingleObject(m_process, timeoutMs) == WAIT_OBJECT_0;
    }

private:
    HANDLE m_process = nullptr;
};

} // namespace enginetest
