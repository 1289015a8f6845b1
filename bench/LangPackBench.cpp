// The language pack, engine only, on a synthetic translation payload (about 2,000 files, 40 MB, as
// the package's resource ZIP 405) into one registered platform, against the same unpack and copy done
// directly: the 7-Zip program extracting the archive and xcopy copying the result, each started once.
// The engine's run includes everything it does (writing its archives, three unpacks, the copy, the
// refresher posting to a listener, five progress reports with the progress page's 100 ms pause).
//
//   langpack_bench <curl program to save as curl.exe>        (run under Wine; prints both and the ratio)
#include <winsock2.h>
#include <windows.h>

#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <mutex>
#include <string>
#include <thread>

#include "base/FileUtils.h"
#include "base/Log.h"
#include "base/StringUtils.h"
#include "config/ConfigXmlHandler.h"
#include "config/RegeditInfo.h"
#include "engine/ProcessMgr.h"

namespace {

using Clock = std::chrono::steady_clock;
const std::string kRoot = "C:\\langpack bench";

double Seconds(Clock::duration d)
{
    return std::chrono::duration<double>(d).count();
}

void MakeFolders(const std::string& path)
{
    for (size_t at = path.find('\\', 3); at != std::string::npos; at = path.find('\\', at + 1))
        CreateDirectoryW(Base::StringToWString(path.substr(0, at)).c_str(), nullptr);
    CreateDirectoryW(Base::StringToWString(path).c_str(), nullptr);
}

void RemoveTree(const std::string& folder)
{
    SHFILEOPSTRUCTW op = {};
    std::wstring from = Base::StringToWString(folder);
    from.push_back(L'\0');
    op.wFunc = FO_DELETE;
    op.pFrom = from.c_str();
    op.fFlags = FOF_NO_UI;
    SHFileOperationW(&op);
}

// Runs a program directly (no interpreter), hidden, and waits for it.
DWORD Run(const std::wstring& program, const std::wstring& arguments)
{
    std::wstring line = L"\"" + program + L"\" " + arguments;
    STARTUPINFOW startup = {};
    startup.cb = sizeof(startup);
    PROCESS_INFORMATION process = {};
    if (!CreateProcessW(program.c_str(), &line[0], nullptr, nullptr, FALSE, CREATE_NO_WINDOW, nullptr, nullptr,
                        &startup, &process))
        return static_cast<DWORD>(-1);
    WaitForSingleObject(process.hProcess, INFINITE);
    DWORD code = 0;
    GetExitCodeProcess(process.hProcess, &code);
    CloseHandle(process.hThread);
    CloseHandle(process.hProcess);
    return code;
}

// Answers every request with 200, so that the refresher's posts succeed.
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
        std::thread([this] {
            for (;;) {
                SOCKET client = accept(m_socket, nullptr, nullptr);
                if (client == INVALID_SOCKET)
                    return;
                char buffer[4096];
                std::string data;
                while (data.find("\r\n\r\n") == std::string::npos) {
                    const int n = recv(client, buffer, sizeof(buffer), 0);
                    if (n <= 0)
                        break;
                    data.append(buffer, n);
                }
                static const char reply[] = "HTTP/1.1 200 OK\r\nContent-Length: 0\r\nConnection: close\r\n\r\n";
                send(client, reply, sizeof(reply) - 1, 0);
                closesocket(client);
            }
        }).detach();
    }
    int Port() const { return m_port; }

private:
    SOCKET m_socket = INVALID_SOCKET;
    int m_port = 0;
};

// The direct run: 7-Zip extracts the archive, xcopy copies the result into the platform.
double DirectRun(const std::string& temp, const std::string& archive, const std::string& target)
{
    const std::string unpacked = kRoot + "\\direct unpacked";
    RemoveTree(unpacked);
    RemoveTree(target);
    MakeFolders(target);
    const auto start = Clock::now();
    // The same switches as the language pack's own commands.
    const DWORD unpack =
        Run(Base::StringToWString(temp + "7za.exe"),
            L"x \"" + Base::StringToWString(archive) + L"\" -o\"" + Base::StringToWString(unpacked) + L"\" -aoa");
    wchar_t system[MAX_PATH];
    GetSystemDirectoryW(system, MAX_PATH);
    const DWORD copy = Run(std::wstring(system) + L"\\xcopy.exe", L"/E /Y /I \"" + Base::StringToWString(unpacked) +
                                                                      L"\" \"" + Base::StringToWString(target) + L"\"");
    const double seconds = Seconds(Clock::now() - start);
    if (unpack != 0 || copy != 0)
        std::printf("direct run: 7-Zip exit code %lu, xcopy exit code %lu\n", unpack, copy);
    return seconds;
}

} // namespace

int main(int argc, char** argv)
{
    if (argc < 2) {
        std::fprintf(stderr, "usage: langpack_bench <curl program>\n");
        return 2;
    }
    RemoveTree(kRoot);
    MakeFolders(kRoot + "\\temp");
    SetEnvironmentVariableW(L"TMP", Base::StringToWString(kRoot + "\\temp").c_str());
    SetEnvironmentVariableW(L"TEMP", Base::StringToWString(kRoot + "\\temp").c_str());
    MakeFolders(kRoot + "\\tools");
    CopyFileW(Base::StringToWString(argv[1]).c_str(), Base::StringToWString(kRoot + "\\tools\\curl.exe").c_str(),
              FALSE);
    wchar_t path[32767];
    GetEnvironmentVariableW(L"PATH", path, 32767);
    SetEnvironmentVariableW(L"PATH", (Base::StringToWString(kRoot + "\\tools") + L";" + path).c_str());
    Base::CLog::GetInstance()->SetLogDir(kRoot + "\\log");
    std::thread([] { Base::CLog::GetInstance()->Run(); }).detach();
    SetUp::CConfigXmlHandler::GetInstance()->InitProductGUID();

    // One registered platform whose web service is a listener here.
    Listener http, http2;
    const std::string platform = kRoot + "\\Platform";
    MakeFolders(platform + "\\VRX Servers\\Web Service\\Nginx\\conf");
    {
        FILE* conf = _wfopen(
            Base::StringToWString(platform + "\\VRX Servers\\Web Service\\Nginx\\conf\\nginx.conf").c_str(), L"wb");
        std::fprintf(
            conf,
            "upstream http_backend {\n server 127.0.0.1:%d;\n}\nupstream http2_backend {\n server 127.0.0.1:%d;\n}\n",
            http.Port(), http2.Port());
        std::fclose(conf);
    }
    SetUp::CRegeditInfo registry;
    const std::string key =
        "SOFTWARE\\Wow6432Node\\Microsoft\\Windows\\CurrentVersion\\Uninstall\\" + registry.GetProductGUID(0);
    HKEY handle = nullptr;
    RegCreateKeyExW(HKEY_LOCAL_MACHINE, Base::StringToWString(key).c_str(), 0, nullptr, 0, KEY_WRITE | KEY_WOW64_64KEY,
                    nullptr, &handle, nullptr);
    const std::wstring location = Base::StringToWString(platform);
    RegSetValueExW(handle, L"InstallLocation", 0, REG_SZ, reinterpret_cast<const BYTE*>(location.c_str()),
                   static_cast<DWORD>((location.size() + 1) * sizeof(wchar_t)));
    RegCloseKey(handle);

    // The direct run needs the archive and the 7-Zip program on disk, as the engine writes them.
    const std::string temp = Base::CFileUtils::GetTempDir();
    const std::string archive = kRoot + "\\Language.7z";
    Base::CFileUtils::liberateFileToTargetDir(archive, 405, "ZIP");
    Base::CFileUtils::liberate7zaExe();
    const double directBefore = DirectRun(temp, archive, kRoot + "\\direct platform");

    std::mutex mutex;
    std::condition_variable done;
    bool finished = false;
    SetUp::CProcessMgr* engine = SetUp::CProcessMgr::GetInstance();
    engine->setProcessValueFunc([&](int percent) {
        Sleep(100); // the progress page's pause after each report
        if (percent == 100) {
            std::lock_guard<std::mutex> lock(mutex);
            finished = true;
            done.notify_all();
        }
    });
    const auto start = Clock::now();
    engine->installLanguage();
    {
        std::unique_lock<std::mutex> lock(mutex);
        done.wait(lock, [&] { return finished; });
    }
    const double engineSeconds = Seconds(Clock::now() - start);

    const double directAfter = DirectRun(temp, archive, kRoot + "\\direct platform");
    const double direct = (directBefore + directAfter) / 2;
    std::printf("language pack, engine:            %.2f s\n", engineSeconds);
    std::printf("7-Zip + xcopy directly (mean of 2): %.2f s  (%.2f s, %.2f s)\n", direct, directBefore, directAfter);
    std::printf("ratio engine / direct:            %.2f  (goal: at most 1.20)\n", engineSeconds / direct);

    std::fflush(stdout);
    RegDeleteKeyExW(HKEY_LOCAL_MACHINE, Base::StringToWString(key).c_str(), KEY_WOW64_64KEY, 0);
    Base::ExitProgram(0);
}
