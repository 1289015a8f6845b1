// A first installation of the platform servers (part 0 of the full package) by the engine, on the
// full test package's stand-in archives made heavy with generated bulk (about 300 MB in 10,000 files
// over the eight archives of the platform servers, carried as the program's own resources, as the
// installer carries them), against two baselines that unpack the same archives with the same 7-Zip
// program:
//   sequential      the archives one after another;
//   physical limit  the archives of each component group one after another, the groups at once, as
//                   the engine's group threads take them (the engine's own stage plan says which).
//
// The engine's side is the silent installation's operation, waited for on this thread: it ends the
// running programs, runs the cleaner tool and the runtime stage, writes each archive out of the
// resources and installs every component through its steps (their stand-in install scripts register
// and start the stand-in services), then writes the uninstall entry, starts the services and makes
// the shortcuts. It must end without a failure and with every service of its components registered:
// else the benchmark fails, with the installer's own lines saying what failed (its log stays in
// C:\install bench\log of the prefix). The baselines start from the archives already written out.
// Every side starts from a machine without the installation (no service, program, folder or
// uninstall entry of it); the sides take turns at going first. The runtimes are registered
// beforehand (machines that receive the platform have them), so no side runs their installers.
//
// The engine's median must stay within kLimitFactor of the physical limit's.
//
//   install_bench [rounds, default 3]      (run under Wine; one line per round, then the medians;
//                                           exit 1 when a side failed or the engine is too slow)
#include <windows.h>

#include <tlhelp32.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include "BenchSupport.h"
#include "base/CommandLine.h"
#include "base/FileUtils.h"
#include "base/Log.h"
#include "base/ServerManager.h"
#include "base/SevenZip.h"
#include "base/StringUtils.h"
#include "components/ComponentTable.h"
#include "config/Catalogue.h"
#include "config/Codes.h"
#include "config/ConfigXmlHandler.h"
#include "config/InstallState.h"
#include "config/ModeMgr.h"
#include "config/VCRedist.h"
#include "engine/Deployment.h"
#include "engine/InstallStages.h"
#include "engine/ProcessMgr.h"

namespace {

using namespace bench;

const std::string kBench = "C:\\install bench";
const std::string kRoot = kBench + "\\Platform";
const std::string kLogDir = kBench + "\\log";
// The database's data path, as the start page or the silent start hands it over: below the root, so
// that every reset takes the cluster away with the installation.
const std::string kDataPath = kRoot + "\\DBData";

// The engine may take at most this much longer than the archives' unpacking with the engine's own
// parallelism: what the steps add (scripts, services, checks) must stay small beside the files.
constexpr double kLimitFactor = 1.10;
// A service or program of the installation that does not end within this long when asked (or
// ended) leaves the machine unfit for the next side.
constexpr DWORD kEndWaitMs = 15000;

// One archive of the platform servers: its component, its resource, its file name and the folder it
// goes to.
struct Archive {
    int component = 0;
    int resource = 0;
    std::string file;
    std::string folder;
};

// The archives of each component group of the engine's stage plan, in the group's order.
std::vector<std::vector<Archive>> ArchiveGroups()
{
    SetUp::ComponentStageFacts facts;
    facts.productType = SetUp::CConfigXmlHandler::GetInstance()->GetProductType();
    facts.altFullPackage = SetUp::CModeMgr::GetInstance()->IsAltFullPackage();
    const std::vector<int> parts = {SetUp::kPartPlatformServers};
    const SetUp::ComponentStagePlan plan =
        SetUp::PlanComponentStage(parts, SetUp::CProcessMgr::GetInstance()->GetComponentsOfParts(parts), facts);
    std::vector<std::vector<Archive>> groups;
    for (const SetUp::ComponentBatch& batch : plan.batches) {
        std::vector<Archive> group;
        for (int id : batch.components) {
            const SetUp::DeploymentRow* row = SetUp::FindDeploymentRow(id);
            if (!row)
                continue;
            const std::string base = row->base == SetUp::DeployBase::kServers ? kRoot + "\\VRX Servers" : kRoot;
            group.push_back({id, row->resource, row->archive, base + "\\" + row->folder});
        }
        if (!group.empty())
            groups.push_back(group);
    }
    return groups;
}

// Files below a folder, counted so that the sides can be seen to have unpacked the same.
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

// One archive unpacked by the 7-Zip program as the engine calls it (the program in the temporary
// folder started there, its output in a log file of its own). "" when it unpacked, else why not.
std::string Unpack(const std::string& temp, const Archive& archive)
{
    const Base::ChildResult result = Base::Run7za(temp, temp + "baseline\\" + archive.file, archive.folder,
                                                  temp + "baseline\\" + archive.file + ".log", INFINITE);
    if (!result.finished || result.exitCode != 0)
        return "unpacking " + archive.file + " failed (exit code " + std::to_string(result.exitCode) + ")";
    return "";
}

// Every group's archives one after another (parallel false), or each group on a thread of its own.
double BaselineRun(const std::string& temp, const std::vector<std::vector<Archive>>& groups, bool parallel,
                   std::vector<std::string>& failures)
{
    std::vector<std::string> results(groups.size());
    const auto unpackGroup = [&](size_t index) {
        for (const Archive& archive : groups[index]) {
            const std::string failure = Unpack(temp, archive);
            if (!failure.empty())
                results[index] += (results[index].empty() ? "" : "; ") + failure;
        }
    };
    const auto start = Clock::now();
    if (parallel) {
        std::vector<std::thread> threads;
        for (size_t index = 0; index < groups.size(); ++index)
            threads.emplace_back(unpackGroup, index);
        for (std::thread& thread : threads)
            thread.join();
    } else {
        for (size_t index = 0; index < groups.size(); ++index)
            unpackGroup(index);
    }
    const double seconds = Seconds(Clock::now() - start);
    for (const std::string& result : results)
        if (!result.empty())
            failures.push_back(result);
    return seconds;
}

double EngineRun()
{
    const auto start = Clock::now();
    SetUp::CProcessMgr::GetInstance()->install({SetUp::kPartPlatformServers}, kRoot, true);
    return Seconds(Clock::now() - start);
}

// The services that the components of the archives must leave registered and that are not: a
// complete installation registers every one.
std::vector<std::string> MissingServices(const std::vector<Archive>& archives)
{
    const int brandType = SetUp::CConfigXmlHandler::GetInstance()->GetBrandType();
    std::vector<std::string> missing;
    for (const Archive& archive : archives) {
        const SetUp::ComponentRow& row = SetUp::Row(archive.component);
        const std::vector<std::string> services =
            row.streamServices ? std::vector<std::string>{SetUp::MainStreamService(brandType)} : row.services;
        for (const std::string& name : services)
            if (!Base::CServerManager::GetInstance()->isServiceExist(name))
                missing.push_back(name + " (" + SetUp::GetComponentName(archive.component) + ")");
    }
    return missing;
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

// True when the path (a file, or a service's command line that may start with a quote) lies below
// the folder.
bool Below(std::wstring path, const std::wstring& folder)
{
    if (!path.empty() && path.front() == L'"')
        path.erase(0, 1);
    return path.size() > folder.size() && path[folder.size()] == L'\\' &&
           CompareStringOrdinal(path.c_str(), static_cast<int>(folder.size()), folder.c_str(),
                                static_cast<int>(folder.size()), TRUE) == CSTR_EQUAL;
}

// Ends the process and waits for it (bounded). True when it has ended.
bool EndProcess(HANDLE process)
{
    if (WaitForSingleObject(process, 0) == WAIT_OBJECT_0)
        return true;
    TerminateProcess(process, 1);
    return WaitForSingleObject(process, kEndWaitMs) == WAIT_OBJECT_0;
}

// Stops and deletes every service whose program lies below the folder: asked to stop, its process
// ended when it has not gone within the bound. "" when all are gone, else what is left.
std::string RemoveServicesBelow(const std::wstring& folder)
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

// Ends every process whose program lies below the folder. "" when all have ended, else which not.
std::string EndProgramsBelow(const std::wstring& folder)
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

// The machine without the installation: its services and programs gone, its folder, its archives
// in the temporary folder and its uninstall entry removed. "" when done, else what stands in the way.
std::string Reset(const std::string& temp, const std::vector<Archive>& archives)
{
    const std::wstring root = Base::StringToWString(kRoot);
    std::string problem = RemoveServicesBelow(root);
    const std::string programs = EndProgramsBelow(root);
    if (!programs.empty())
        problem += (problem.empty() ? "" : "; ") + std::string("programs still running: ") + programs;
    RemoveTree(kRoot);
    if (GetFileAttributesW(root.c_str()) != INVALID_FILE_ATTRIBUTES)
        problem += (problem.empty() ? "" : "; ") + kRoot + " could not be removed";
    for (const Archive& archive : archives)
        DeleteFileW(Base::StringToWString(temp + archive.file).c_str());
    SetUp::CProcessMgr::GetInstance()->deleteUninstallRegistry(SetUp::kProductFull, false);
    return problem;
}

// The lines of the installer's log that say an action ("] FAILED") or a component ("] failed: ")
// failed, each after the round of the engine's installation it belongs to.
std::vector<std::string> FailureLines(const std::string& logDir)
{
    static const char kRoundMark[] = "install_bench: ";
    std::vector<std::string> lines;
    WIN32_FIND_DATAW entry;
    HANDLE find = FindFirstFileW(Base::StringToWString(logDir + "\\log_*.log").c_str(), &entry);
    if (find == INVALID_HANDLE_VALUE)
        return lines;
    std::string round;
    do {
        const std::wstring path = Base::StringToWString(logDir + "\\") + entry.cFileName;
        std::ifstream file(path.c_str());
        for (std::string line; std::getline(file, line);) {
            if (!line.empty() && line.back() == '\r')
                line.pop_back();
            const size_t mark = line.find(kRoundMark);
            if (mark != std::string::npos)
                round = line.substr(mark + sizeof(kRoundMark) - 1);
            else if (line.find("] FAILED") != std::string::npos || line.find("] failed: ") != std::string::npos)
                lines.push_back(round + ": " + line);
        }
    } while (FindNextFileW(find, &entry));
    FindClose(find);
    return lines;
}

enum Side { kEngine, kSequential, kLimit };
const char* const kSideNames[] = {"engine", "sequential", "limit"};

} // namespace

int main(int argc, char** argv)
{
    const int rounds = argc > 1 ? std::max(1, std::atoi(argv[1])) : 3;
    RemoveTree(kBench);
    MakeFolders(kBench + "\\temp");
    SetEnvironmentVariableW(L"TMP", Base::StringToWString(kBench + "\\temp").c_str());
    SetEnvironmentVariableW(L"TEMP", Base::StringToWString(kBench + "\\temp").c_str());
    Base::CLog::GetInstance()->SetLogDir(kLogDir);
    std::thread([] { Base::CLog::GetInstance()->Run(); }).detach();
    SetUp::CConfigXmlHandler::GetInstance()->InitProductGUID();
    SetUp::CModeMgr::GetInstance()->DetectInstallMode();
    SetUp::CModeMgr::GetInstance()->SetServerSelected(true);
    SetUp::CInstallState::GetInstance()->SetUnattended(true);
    SetUp::CInstallState::GetInstance()->SetDBDataPath(kDataPath);
    SetUp::CInstallState::GetInstance()->AddParts({SetUp::kPartPlatformServers});
    RegisterRuntimes();

    const std::vector<std::vector<Archive>> groups = ArchiveGroups();
    std::vector<Archive> archives;
    for (const std::vector<Archive>& group : groups)
        archives.insert(archives.end(), group.begin(), group.end());
    std::printf("%d archives in %d groups:", static_cast<int>(archives.size()), static_cast<int>(groups.size()));
    for (const std::vector<Archive>& group : groups) {
        std::printf(" [");
        for (size_t i = 0; i < group.size(); ++i)
            std::printf("%s%s", i ? " " : "", group[i].file.c_str());
        std::printf("]");
    }
    std::printf("\n");

    // The baselines' archives, written out once; the engine writes its own every time.
    const std::string temp = Base::CFileUtils::GetTempDir();
    MakeFolders(temp + "baseline");
    Base::CFileUtils::liberate7zaExe();
    for (const Archive& archive : archives) {
        if (!Base::CFileUtils::liberateFileToTargetDir(temp + "baseline\\" + archive.file, archive.resource, "ZIP")) {
            std::printf("install_bench FAILED: the archive %s (ZIP %d) could not be written\n", archive.file.c_str(),
                        archive.resource);
            Base::ExitProgram(1);
        }
    }

    SetUp::CProcessMgr* engine = SetUp::CProcessMgr::GetInstance();
    engine->setProcessValueFunc([](int) {});
    engine->setInstallFinishedFunc([] {});

    std::vector<double> times[3], toSequential, toLimit;
    std::vector<std::string> failures;
    for (int round = 1; round <= rounds && failures.empty(); ++round) {
        double seconds[3] = {};
        long files[3] = {};
        std::string order;
        for (int turn = 0; turn < 3 && failures.empty(); ++turn) {
            const Side side = static_cast<Side>((round - 1 + turn) % 3);
            order += std::string(turn ? ", " : "") + kSideNames[side];
            const std::string problem = Reset(temp, archives);
            if (!problem.empty()) {
                failures.push_back("round " + std::to_string(round) + ", before the " + kSideNames[side] +
                                   ": the machine was not reset: " + problem);
                break;
            }
            std::vector<std::string> sideFailures;
            if (side == kEngine) {
                LOG("install_bench: round %d", round);
                const size_t before = engine->GetFailures().size();
                seconds[side] = EngineRun();
                const std::vector<std::string> recorded = engine->GetFailures();
                sideFailures.assign(recorded.begin() + static_cast<std::ptrdiff_t>(before), recorded.end());
                for (const std::string& service : MissingServices(archives))
                    sideFailures.push_back("the service " + service + " is not registered");
            } else {
                seconds[side] = BaselineRun(temp, groups, side == kLimit, sideFailures);
            }
            files[side] = CountFiles(kRoot + "\\VRX Servers");
            for (const std::string& failure : sideFailures)
                failures.push_back("round " + std::to_string(round) + ", " + kSideNames[side] + ": " + failure);
        }
        if (!failures.empty())
            break;
        if (files[kSequential] != files[kLimit])
            failures.push_back("round " + std::to_string(round) + ": the baselines unpacked " +
                               std::to_string(files[kSequential]) + " and " + std::to_string(files[kLimit]) + " files");
        for (int side = 0; side < 3; ++side)
            times[side].push_back(seconds[side]);
        toSequential.push_back(seconds[kEngine] / seconds[kSequential]);
        toLimit.push_back(seconds[kEngine] / seconds[kLimit]);
        std::printf("round %d: engine %.2f s (%ld files), sequential %.2f s (%ld files), limit %.2f s (%ld files); "
                    "engine / sequential %.2f, engine / limit %.2f (%s)\n",
                    round, seconds[kEngine], files[kEngine], seconds[kSequential], files[kSequential], seconds[kLimit],
                    files[kLimit], toSequential.back(), toLimit.back(), order.c_str());
        std::fflush(stdout);
    }
    const std::string reset = Reset(temp, archives);
    if (!reset.empty())
        failures.push_back("after the last round: the machine was not reset: " + reset);

    int status = 0;
    if (!times[kEngine].empty()) {
        const double limitRatio = Median(toLimit);
        std::printf("engine median:         %.2f s\n", Median(times[kEngine]));
        std::printf("sequential median:     %.2f s\n", Median(times[kSequential]));
        std::printf("physical limit median: %.2f s  (the three groups' archives at once)\n", Median(times[kLimit]));
        std::printf("engine / sequential:   %.2f  (median of %d rounds)\n", Median(toSequential),
                    static_cast<int>(toSequential.size()));
        std::printf("engine / limit:        %.2f  (median of %d rounds)\n", limitRatio,
                    static_cast<int>(toLimit.size()));
        const bool within = limitRatio <= kLimitFactor;
        std::printf("limit check: %s (engine / limit %.2f, at most %.2f)\n", within ? "PASS" : "FAIL", limitRatio,
                    kLimitFactor);
        if (!within)
            status = 1;
    }
    if (!failures.empty()) {
        status = 1;
        Base::CLog::GetInstance()->Stop();
        for (const std::string& failure : failures)
            std::printf("install_bench FAILED: %s\n", failure.c_str());
        const std::vector<std::string> lines = FailureLines(kLogDir);
        if (!lines.empty())
            std::printf("the installer's log says:\n");
        for (const std::string& line : lines)
            std::printf("  %s\n", line.c_str());
    }
    std::fflush(stdout);
    RemoveTree(kRoot);
    RemoveTree(kBench + "\\temp");
    Base::ExitProgram(status);
}
