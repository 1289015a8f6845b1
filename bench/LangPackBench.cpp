// The language pack on a synthetic translation payload (about 2,000 files, 40 MB, as the package's
// resource ZIP 405) into one registered platform: the engine's worker against a baseline that does
// the same work directly (see BaselineRun), in alternating order over several rounds. Both sides
// start from the same state each time (nothing unpacked, no translations in the platform), run
// their children hidden with their output in files, and read the same freshly written archives.
// The ratio is the engine's own cost over the work itself: registry look-ups, plans, log, the check
// of every copied file. The progress page's pause after each report is the page's, not the
// engine's, and is left out.
//
//   langpack_bench <curl program to save as curl.exe> [rounds, default 5]
//       (run under Wine; one line per round, then the median of each side and of the ratio)
#include <winsock2.h>
#include <windows.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <condition_variable>
#include <cstdio>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "BenchSupport.h"
#include "base/CommandLine.h"
#include "base/FileUtils.h"
#include "base/Log.h"
#include "base/StringUtils.h"
#include "config/ConfigXmlHandler.h"
#include "config/RegeditInfo.h"
#include "engine/ProcessMgr.h"

namespace {

using namespace bench;

const std::string kRoot = "C:\\langpack bench";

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

// The language pack's work done directly, without the engine: the same resources written, the same
// three archives unpacked by the same 7-Zip program through cmd with its output in a log file (the
// two small archives beside the large one, as the engine does), the same xcopy into the platform and
// the same refresher run. What the engine adds is only its own: the registry look-ups, its plans,
// its log, the check of every copied file and the stage reports.
double BaselineRun(const std::string& temp, const std::string& platform)
{
    const auto start = Clock::now();
    Base::CFileUtils::liberateFileToTempDir("Language.7z", 405, "ZIP");
    Base::CFileUtils::liberateFileToTempDir("ClientLanguage.7z", 503, "ZIP");
    Base::CFileUtils::liberateFileToTempDir("Skelby.7z", 512, "ZIP");
    Base::CFileUtils::liberate7zaExe();
    const auto unpack = [&temp](const std::string& name) {
        const std::string line = "/c cd /d \"" + temp + "\" && .\\7za.exe x \"" + temp + name + ".7z\" -o\"" + temp +
                                 name + "\" -aoa >>\"" + temp + "baseline_" + name + ".log\" 2>&1";
        const Base::ChildResult result = Base::RunHiddenCmd(line, INFINITE, true);
        if (!result.finished || result.exitCode != 0)
            std::printf("baseline: unpacking %s failed\n", name.c_str());
    };
    std::thread small([&unpack] {
        unpack("ClientLanguage");
        unpack("Skelby");
    });
    unpack("Language");
    small.join();
    const std::string servers = platform + "\\VRX Servers";
    const Base::ChildResult copy =
        Base::RunHiddenCmd("/c \"xcopy /E /Y /I \"" + temp + "Language\" \"" + servers + "\"\"", INFINITE, true);
    const Base::ChildResult refresh = Base::RunHiddenCmd("/c cd /d \"" + temp + "Skelby\" && .\\Skelby.bat \"" +
                                                             servers + "\\Web Service\\Nginx\\conf\"",
                                                         INFINITE, true);
    const double seconds = Seconds(Clock::now() - start);
    if (copy.exitCode != 0 || !refresh.finished)
        std::printf("baseline: xcopy exit code %lu, refresher %s\n", copy.exitCode,
                    refresh.finished ? "ended" : "did not end");
    return seconds;
}

// The engine's worker, run on this thread (the operation's own thread adds nothing but its start).
double EngineRun()
{
    const auto start = Clock::now();
    SetUp::CProcessMgr* engine = SetUp::CProcessMgr::GetInstance();
    engine->installLanguageProcess(*engine->BeginLanguagePack());
    return Seconds(Clock::now() - start);
}

} // namespace

int main(int argc, char** argv)
{
    if (argc < 2) {
        std::fprintf(stderr, "usage: langpack_bench <curl program> [rounds]\n");
        return 2;
    }
    const int rounds = argc > 2 ? std::max(1, std::atoi(argv[2])) : 5;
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

    // Each side starts from the same state: nothing unpacked, the platform without translations.
    const std::string temp = Base::CFileUtils::GetTempDir();
    const auto reset = [&] {
        for (const char* name : {"Language", "ClientLanguage", "Skelby"}) {
            RemoveTree(temp + name);
            DeleteFileW(Base::StringToWString(temp + name + ".7z").c_str());
        }
        for (const char* folder : {"TuvoAgent", "SYS", "Web Service\\www"})
            RemoveTree(platform + "\\VRX Servers\\" + folder);
    };
    SetUp::CProcessMgr* engine = SetUp::CProcessMgr::GetInstance();
    engine->setTotalStage(5);
    engine->setProcessValueFunc([](int) {});

    std::vector<double> engineTimes, baselineTimes, ratios;
    for (int round = 1; round <= rounds; ++round) {
        // The sides take turns at going first, so that neither always meets a warmer machine.
        const bool engineFirst = round % 2 == 1;
        double engineSeconds = 0, baselineSeconds = 0;
        for (int side = 0; side < 2; ++side) {
            reset();
            if ((side == 0) == engineFirst)
                engineSeconds = EngineRun();
            else
                baselineSeconds = BaselineRun(temp, platform);
        }
        engineTimes.push_back(engineSeconds);
        baselineTimes.push_back(baselineSeconds);
        ratios.push_back(engineSeconds / baselineSeconds);
        std::printf("round %d: engine %.2f s, baseline %.2f s, ratio %.2f (%s first)\n", round, engineSeconds,
                    baselineSeconds, engineSeconds / baselineSeconds, engineFirst ? "engine" : "baseline");
        std::fflush(stdout);
    }
    std::printf("engine median:   %.2f s\n", Median(engineTimes));
    std::printf("baseline median: %.2f s\n", Median(baselineTimes));
    std::printf("ratio median:    %.2f  (engine / baseline, %d rounds; goal: at most 1.20)\n", Median(ratios), rounds);

    std::fflush(stdout);
    RegDeleteKeyExW(HKEY_LOCAL_MACHINE, Base::StringToWString(key).c_str(), KEY_WOW64_64KEY, 0);
    Base::ExitProgram(0);
}
