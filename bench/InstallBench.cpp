// A first installation of the platform servers (part 0 of the full package) on stand-in archives of
// realistic size (about 300 MB in 10,000 files over eight archives, made by install_payload_gen at
// build time and carried as the program's own resources, as the installer carries them), against a
// baseline that unpacks the same eight archives one after another with the same 7-Zip program.
//
// The engine's side is its install worker, run on this thread: it writes each archive out of the
// resources, unpacks it into the component's folder, steps through the components of its three
// groups at once and writes the uninstall entry and the shortcuts. The baseline starts from the
// archives already written out. Both sides start from an empty install root; they take turns at
// going first. The runtimes are registered beforehand (machines that receive the platform have them),
// so neither side runs an installer.
//
//   install_bench [rounds, default 3]      (run under Wine; one line per round, then the medians)
#include <windows.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <thread>
#include <vector>

#include "BenchSupport.h"
#include "base/CommandLine.h"
#include "base/FileUtils.h"
#include "base/Log.h"
#include "base/StringUtils.h"
#include "config/Catalogue.h"
#include "config/Codes.h"
#include "config/ConfigXmlHandler.h"
#include "config/InstallState.h"
#include "config/ModeMgr.h"
#include "config/VCRedist.h"
#include "engine/ProcessMgr.h"

namespace {

using namespace bench;

const std::string kBench = "C:\\install bench";
const std::string kRoot = kBench + "\\Platform";

// The archives of part 0: resource, file name, folder below "VRX Servers".
struct Payload {
    int resource;
    const char* archive;
    const char* folder;
};
const Payload kPayloads[] = {
    {240, "PostgreSQL11.8.7z", "PostgreSQL11.8"},
    {282, "SYS.7z", "SYS"},
    {246, "WebService.7z", "Web Service"},
    {244, "StreamingGateway.7z", "Streaming Gateway"},
    {284, "ThirdPluginServer.7z", "ThirdPluginServer"},
    {283, "extendeddeviceaccessserver.7z", "extendeddeviceaccessserver"},
    {241, "QuavServer.7z", "QuavServer"},
    {238, "TuvoAgent.7z", "TuvoAgent"},
};

// Files below a folder, counted so that both sides can be seen to have unpacked the same.
long CountFiles(const std::string& folder)
{
    long count = 0;
    WIN32_FIND_DATAW entry;
    HANDLE find = FindFirstFileW(Base::StringToWString(folder + "\\*").c_str(), &entry);
    if (find == INVALID_HANDLE_VALUE)
        return 0;
    do {
        const std::wstring name = entry.cFileName;
        if (name == L"." || name == L"..")
            continue;
        if (entry.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY)
            count += CountFiles(folder + "\\" + Base::WStringToString(name));
        else
            ++count;
    } while (FindNextFileW(find, &entry));
    FindClose(find);
    return count;
}

// The eight archives unpacked one after another by the 7-Zip program, as the engine calls it (the
// command interpreter in the temporary folder, the program's output in a log file).
double BaselineRun(const std::string& temp)
{
    const auto start = Clock::now();
    for (const Payload& payload : kPayloads) {
        Base::CCmdLine line;
        line.Text("/c cd /d ")
            .Quoted(temp)
            .Text(" && .\\7za.exe x ")
            .Quoted(temp + "baseline\\" + payload.archive)
            .Text(" -o")
            .Quoted(kRoot + "\\VRX Servers\\" + payload.folder)
            .Text(" -aoa >>")
            .Quoted(temp + "baseline.log")
            .Text(" 2>&1");
        const Base::ChildResult result = Base::RunHiddenCmd(line.Str(), INFINITE, true);
        if (!result.finished || result.exitCode != 0)
            std::printf("baseline: unpacking %s failed\n", payload.archive);
    }
    return Seconds(Clock::now() - start);
}

double EngineRun()
{
    const auto start = Clock::now();
    SetUp::CProcessMgr::GetInstance()->installAllProcess({SetUp::kPartPlatformServers}, kRoot);
    return Seconds(Clock::now() - start);
}

// Registers every runtime the install stage looks for, so that it finds them present.
void RegisterRuntimes()
{
    for (const auto& entry : SetUp::g_mapVCRedistGUID) {
        const std::wstring key =
            L"SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\Uninstall\\" + Base::StringToWString(entry.second);
        for (REGSAM view : {KEY_WOW64_64KEY, KEY_WOW64_32KEY}) {
            HKEY handle = nullptr;
            if (RegCreateKeyExW(HKEY_LOCAL_MACHINE, key.c_str(), 0, nullptr, 0, KEY_WRITE | view, nullptr, &handle,
                                nullptr) == ERROR_SUCCESS)
                RegCloseKey(handle);
        }
    }
}

} // namespace

int main(int argc, char** argv)
{
    const int rounds = argc > 1 ? std::max(1, std::atoi(argv[1])) : 3;
    RemoveTree(kBench);
    MakeFolders(kBench + "\\temp");
    SetEnvironmentVariableW(L"TMP", Base::StringToWString(kBench + "\\temp").c_str());
    SetEnvironmentVariableW(L"TEMP", Base::StringToWString(kBench + "\\temp").c_str());
    Base::CLog::GetInstance()->SetLogDir(kBench + "\\log");
    std::thread([] { Base::CLog::GetInstance()->Run(); }).detach();
    SetUp::CConfigXmlHandler::GetInstance()->InitProductGUID();
    SetUp::CModeMgr::GetInstance()->DetectInstallMode();
    SetUp::CModeMgr::GetInstance()->SetServerSelected(true);
    SetUp::CInstallState::GetInstance()->SetUnattended(true);
    SetUp::CInstallState::GetInstance()->AddParts({SetUp::kPartPlatformServers});
    RegisterRuntimes();

    // The baseline's archives, written out once; the engine writes its own every time.
    const std::string temp = Base::CFileUtils::GetTempDir();
    MakeFolders(temp + "baseline");
    Base::CFileUtils::liberate7zaExe();
    for (const Payload& payload : kPayloads) {
        Base::CFileUtils::liberateFileToTargetDir(temp + "baseline\\" + payload.archive, payload.resource, "ZIP");
    }

    SetUp::CProcessMgr* engine = SetUp::CProcessMgr::GetInstance();
    engine->setProcessValueFunc([](int) {});
    engine->setInstallFinishedFunc([] {});
    const auto reset = [&] {
        RemoveTree(kRoot);
        for (const Payload& payload : kPayloads)
            DeleteFileW(Base::StringToWString(temp + payload.archive).c_str());
    };

    std::vector<double> engineTimes, baselineTimes, ratios;
    long engineFiles = 0, baselineFiles = 0;
    for (int round = 1; round <= rounds; ++round) {
        const bool engineFirst = round % 2 == 1;
        double engineSeconds = 0, baselineSeconds = 0;
        for (int side = 0; side < 2; ++side) {
            reset();
            if ((side == 0) == engineFirst) {
                engine->setTotalStage(17);
                engineSeconds = EngineRun();
                engineFiles = CountFiles(kRoot + "\\VRX Servers");
            } else {
                baselineSeconds = BaselineRun(temp);
                baselineFiles = CountFiles(kRoot + "\\VRX Servers");
            }
        }
        engineTimes.push_back(engineSeconds);
        baselineTimes.push_back(baselineSeconds);
        ratios.push_back(engineSeconds / baselineSeconds);
        std::printf("round %d: engine %.2f s (%ld files), baseline %.2f s (%ld files), ratio %.2f (%s first)\n", round,
                    engineSeconds, engineFiles, baselineSeconds, baselineFiles, engineSeconds / baselineSeconds,
                    engineFirst ? "engine" : "baseline");
        std::fflush(stdout);
    }
    std::printf("engine median:   %.2f s\n", Median(engineTimes));
    std::printf("baseline median: %.2f s\n", Median(baselineTimes));
    std::printf("ratio median:    %.2f  (engine / baseline, %d rounds; goal: below 1.00, at most 1.20)\n",
                Median(ratios), rounds);
    std::fflush(stdout);
    RemoveTree(kBench);
    Base::ExitProgram(engine->HasFailures() ? 1 : 0);
}
