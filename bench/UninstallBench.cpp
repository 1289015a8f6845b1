// The removal of the platform servers (part 0 of the full package) by the engine, against the same
// removal done directly:
//   engine   the silent removal's operation, waited for on this thread, as the silent removal of the
//            program runs it: the platform's programs ended, every installed component removed through
//            its own steps (its stop and uninstall scripts, its services, its programs, its folder), then
//            its clean-up stage (the data, the install folder, the start-menu folder) and the public data
//            folder with the uninstall entry;
//   direct   the same work without the engine: the agent's service stopped and the web server's stop
//            command run, then the components in the engine's batches (its component groups at once,
//            each group's components in the engine's removal order): a component's own scripts and
//            programs that its removal steps run (through cmd in their folder, waited for, each only
//            when it is there, as the steps run them), its services stopped (the end of their program
//            waited for) and deleted, the programs still running in its folder ended and its services
//            looked for once more (as the steps end its programs and the engine checks that its
//            services are gone), its folder deleted; then every program below the install root
//            ended, the capture driver's folder beside the root, the registry values, shortcuts and
//            start-menu folder that the steps and the clean-up delete, the product's public data folder
//            and its uninstall entry deleted, and the database data and what is left of the install
//            root deleted to the recycle bin, as the engine's clean-up deletes them. It writes a run
//            record of its own as the engine does (begun before the first change, a line at each
//            component's begin and end and at the end).
//
// Before each side the engine installs the platform servers from the full test package (not timed); the
// installation must end without a failure and with every service of its components registered. Both
// sides must leave no service of the components, no install root, no capture driver's folder, no
// shortcut or start-menu folder of the product, no public data folder and no uninstall entry: else the
// benchmark fails, with the installer's own lines saying what failed (its log stays in
// C:\uninstall bench\log of the prefix). The sides take turns at going first.
//
// The engine's median must stay within kLimitFactor of the direct work's.
//
// After the rounds, a table says where each side's time went, stage by stage (medians over the rounds):
// the engine's stages are timed at its progress reports and at the start of its clean-up, the direct
// side's with the clock; within the components' stage, the time of each kind of work summed over the
// groups that run at once (the engine's from the start and end lines of its steps in its log, which
// carries whole seconds, so that its figures are coarse).
//
//   uninstall_bench [rounds, default 3]    (run under Wine; one line per round, then the medians;
//                                           exit 1 when a side failed or the engine is too slow)
#include <windows.h>

#include <array>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <map>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "BenchSupport.h"
#include "PlatformBench.h"
#include "base/CommandLine.h"
#include "base/FileUtils.h"
#include "base/Log.h"
#include "base/ServerManager.h"
#include "base/StringUtils.h"
#include "components/Component.h"
#include "components/ComponentTable.h"
#include "config/CharacterMgr.h"
#include "config/Codes.h"
#include "config/ConfigXmlHandler.h"
#include "config/InstallState.h"
#include "config/MenuAndDesk.h"
#include "config/ModeMgr.h"
#include "config/RegeditInfo.h"
#include "config/VCRedist.h"
#include "engine/Deployment.h"
#include "engine/ProcessMgr.h"
#include "engine/UninstallOperation.h"
#include "plan/RunRecordFile.h"

namespace {

using namespace bench;

const std::string kBench = "C:\\uninstall bench";
const std::string kRoot = kBench + "\\Platform";
const std::string kLogDir = kBench + "\\log";
const std::string kDataPath = kRoot + "\\DBData";
const std::string kServers = kRoot + "\\VRX Servers";
// The capture driver's folder, which the installation puts beside the install root.
const std::string kNpf = kBench + "\\Npf";

// The engine may take at most this much longer than the same removal done directly: what it adds of its
// own (the checks of its steps, bounded waits, the log) must stay small beside the work.
constexpr double kLimitFactor = 1.10;

// The services of the platform servers' components that carry an archive, as their install scripts register
// them (the legacy central server has none: its steps find no folder).
std::vector<std::string> PlatformServices()
{
    const int brandType = SetUp::CConfigXmlHandler::GetInstance()->GetBrandType();
    std::vector<std::string> services;
    for (int id : SetUp::CProcessMgr::GetInstance()->GetComponentsOfParts({SetUp::kPartPlatformServers})) {
        if (!SetUp::FindDeploymentRow(id))
            continue;
        const SetUp::ComponentRow& row = SetUp::Row(id);
        if (row.streamServices)
            services.push_back(SetUp::MainStreamService(brandType));
        else
            services.insert(services.end(), row.services.begin(), row.services.end());
    }
    return services;
}

std::string PublicDataFolder()
{
    return Base::CFileUtils::GetPublicDir() + SetUp::CConfigXmlHandler::GetInstance()->GetBrandName() + "\\" +
           Base::CFileUtils::GetProductGUID(SetUp::kProductFull);
}

bool Registered()
{
    SetUp::CRegeditInfo registry;
    return registry.ProductKeyExists(SetUp::kProductFull);
}

bool Present(const std::wstring& path)
{
    return GetFileAttributesW(path.c_str()) != INVALID_FILE_ATTRIBUTES;
}

bool Present(const std::string& path)
{
    return Present(Base::StringToWString(path));
}

// The name of a shortcut the installation makes: the text's "%s" filled with the display name.
std::wstring ShortcutName(const char* text, int displayType)
{
    std::wstring name = SetUp::CCharacterMgr::GetInstance()->GetString(text);
    const size_t at = name.find(L"%s");
    if (at != std::wstring::npos)
        name.replace(at, 2, SetUp::CConfigXmlHandler::GetInstance()->MakeDisplayName(displayType, false));
    return name;
}

// The desktop shortcuts that the installation of the platform servers makes (the service manager's and
// the web client's); the rest of its shortcuts lie in the product's start-menu folder.
std::vector<std::wstring> DesktopShortcuts()
{
    SetUp::CMenuAndDesk places;
    return {places.ShortcutFile(true, ShortcutName("ZirkServerManger", SetUp::kProductFull)),
            places.ShortcutFile(true, ShortcutName("zirkprowebcut", -1))};
}

std::wstring StartMenuFolder()
{
    const std::wstring file = SetUp::CMenuAndDesk().ShortcutFile(false, L"x");
    return file.substr(0, file.find_last_of(L'\\'));
}

// What a removal left: services of the components, the install root, the capture driver's folder, the
// product's shortcuts and start-menu folder, its public data folder and its uninstall entry. "" when
// nothing.
std::string Left(const std::vector<std::string>& services)
{
    std::vector<std::string> left;
    for (const std::string& service : services)
        if (Base::CServerManager::GetInstance()->isServiceExist(service))
            left.push_back("the service " + service);
    for (const std::string& folder : {kRoot, kNpf, PublicDataFolder()})
        if (Present(folder))
            left.push_back(folder);
    std::vector<std::wstring> places = DesktopShortcuts();
    places.push_back(StartMenuFolder());
    for (const std::wstring& place : places)
        if (Present(place))
            left.push_back(Base::WStringToString(place));
    if (Registered())
        left.push_back("the uninstall entry");
    std::string text;
    for (const std::string& what : left)
        text += (text.empty() ? "" : ", ") + what;
    return text;
}

// A program of the installation that its removal runs: a component's script, the agent's tool, the web
// server's stop command; run through cmd in its folder and waited for, as the engine's steps run it.
struct Command {
    std::string folder;
    std::string file;      // in the folder
    std::string arguments; // after the file, as the steps give them
};

// What the removal steps of the component run of its own, before its services go and after, in their
// order.
struct ComponentCommands {
    std::vector<Command> before;
    std::vector<Command> after;
};

ComponentCommands CommandsOf(int component, const std::string& agentCode)
{
    switch (component) {
    case SetUp::kComponentAgent: {
        const std::string agent = kServers + "\\TuvoAgent";
        return {{},
                {{agent + "\\META_INFO\\TuvoAgentGUI\\runtime_script", "unins000.bat", ""},
                 {agent + "\\META_INFO\\TuvoAgent\\runtime_script", "uninstall.bat", "\"\""},
                 {agent, "PreInstall.exe", "UNINSTALL " + agentCode + " \"" + agentCode + "\" \"\" 0"}}};
    }
    case SetUp::kComponentQuavServer: return {{{kServers + "\\QuavServer", "stop.bat", ""}}, {}};
    case SetUp::kComponentExtendedDeviceAccess:
        return {{{kServers + "\\extendeddeviceaccessserver", "stop.bat", ""}}, {}};
    case SetUp::kComponentThirdPluginServer: return {{{kServers + "\\ThirdPluginServer", "stop.bat", ""}}, {}};
    case SetUp::kComponentStreamingGateway: return {{{kServers + "\\Streaming Gateway\\bin", "stop.bat", ""}}, {}};
    case SetUp::kComponentWebService:
        return {{{kServers + "\\Web Service\\nginx_cluster", "nginx_cluster_uninstall.bat", ""},
                 {kServers + "\\Web Service\\Nginx", "stop.bat", ""}},
                {}};
    case SetUp::kComponentSys: {
        const std::string scripts = kServers + "\\SYS\\META_INFO\\SYS\\runtime_script";
        return {{{scripts, "stop.bat", ""}, {scripts, "uninstaller.bat", ""}}, {}};
    }
    default: return {};
    }
}

// Runs the command when its file is there. "" when it ran to its end (its exit code is not read, as the
// steps judge a removal by what stays), else why not.
std::string Run(const Command& command)
{
    if (!Present(command.folder + "\\" + command.file))
        return "";
    const std::string line = "/c cd /d \"" + command.folder + "\" && .\\" + command.file +
                             (command.arguments.empty() ? "" : " " + command.arguments);
    const Base::ChildResult result = Base::RunHiddenCmd(line, INFINITE, true);
    return result.finished ? "" : command.file + " in " + command.folder + " did not run";
}

// The kinds of work within the components' stage that the table shows apart.
enum Work { kScripts, kServices, kPrograms, kFolders, kOtherSteps, kWorkKinds };
const char* const kWorkNames[kWorkKinds] = {"scripts and tools run", "services stopped and deleted", "programs ended",
                                            "component folders deleted", "other steps"};

// Seconds of each kind of work, summed over the threads that do it.
struct WorkTally {
    std::mutex lock;
    std::array<double, kWorkKinds> seconds = {};

    void Add(Work kind, Clock::time_point since)
    {
        const double spent = Seconds(Clock::now() - since);
        std::lock_guard<std::mutex> guard(lock);
        seconds[kind] += spent;
    }
};

// The removal's stages as the table shows them.
enum Stage { kStopStage, kComponentsStage, kCleanUpStage, kEndStage, kStages };
const char* const kStageNames[kStages] = {"programs and services stopped", "components (the groups at once)",
                                          "clean-up, data, recycle bin, entry", "run's end (outcome, record)"};

// Where one side's time went in one round.
struct Spent {
    std::array<double, kStages> stages = {};
    std::array<double, kWorkKinds> work = {};
};

void Add(std::string& problems, const std::string& problem)
{
    if (!problem.empty())
        problems += (problems.empty() ? "" : "; ") + problem;
}

// The machine without the installation, as quickly as it goes: its services stopped and deleted, its
// programs ended, its folders, public data folder, shortcuts, start-menu folder and uninstall entry
// deleted. Before each side; "" when done, else what stands in the way.
std::string Reset()
{
    const std::wstring root = Base::StringToWString(kRoot);
    std::string problem = RemoveServicesBelow(root);
    const std::string programs = EndProgramsBelow(root);
    if (!programs.empty())
        Add(problem, "programs still running: " + programs);
    for (const std::string& folder : {kRoot, kNpf, PublicDataFolder()})
        RemoveTree(folder);
    for (const std::wstring& shortcut : DesktopShortcuts())
        DeleteFileW(shortcut.c_str());
    RemoveTree(Base::WStringToString(StartMenuFolder()));
    SetUp::CProcessMgr::GetInstance()->deleteUninstallRegistry(SetUp::kProductFull, false);
    return problem;
}

// Deletes the folder to the recycle bin, with the engine's own deletion, as its clean-up deletes the install
// folder and the database data.
void RecycleTree(const std::string& folder)
{
    if (Present(folder))
        Base::CFileUtils::delFolder(CString(Base::StringToWString(folder)), true);
}

// One component's removal without the engine: its own commands before its services, its services stopped
// and deleted, its commands after them, then its folder deleted.
std::string RemoveComponentDirectly(int id, const std::string& agentCode, SetUp::CRunRecordFile& record,
                                    WorkTally& tally)
{
    const std::wstring root = Base::StringToWString(kRoot);
    const int brandType = SetUp::CConfigXmlHandler::GetInstance()->GetBrandType();
    std::string problems;
    Clock::time_point since = Clock::now();
    record.UnitBegins(id);
    const ComponentCommands commands = CommandsOf(id, agentCode);
    tally.Add(kOtherSteps, since);
    for (const Command& command : commands.before) {
        since = Clock::now();
        Add(problems, Run(command));
        tally.Add(kScripts, since);
    }
    const SetUp::ComponentRow& row = SetUp::Row(id);
    const std::vector<std::string> services =
        row.streamServices ? SetUp::StreamServices(brandType) : SetUp::RowServices(row, brandType);
    for (const std::string& service : services) {
        since = Clock::now();
        Add(problems, RemoveServiceIn(service, root));
        tally.Add(kServices, since);
    }
    for (const Command& command : commands.after) {
        since = Clock::now();
        Add(problems, Run(command));
        tally.Add(kScripts, since);
    }
    // As the removal steps end the component's programs in its folder once its services are gone, and the
    // engine then looks whether its services are still registered, before the folder goes.
    const std::string folder = SetUp::ComponentRemovalFolder(id, kRoot);
    since = Clock::now();
    if (!folder.empty()) {
        const std::string running = EndProgramsBelow(Base::StringToWString(folder));
        if (!running.empty())
            Add(problems, "programs still running: " + running);
    }
    tally.Add(kPrograms, since);
    since = Clock::now();
    for (const std::string& service : services)
        if (Base::CServerManager::GetInstance()->isServiceExist(service))
            Add(problems, "the service " + service + " is still registered");
    tally.Add(kServices, since);
    since = Clock::now();
    if (!folder.empty())
        RemoveTree(folder);
    tally.Add(kFolders, since);
    since = Clock::now();
    record.UnitEnds(id, SetUp::UnitEnd::kRemoved);
    tally.Add(kOtherSteps, since);
    return problems;
}

// The direct side: what the engine's removal does, without the engine. components: in the engine's
// removal order, taken in the engine's batches (the component groups at once, as its group threads take
// them). Its record is written as the engine writes its own: begun before the first change, a line at
// each component's begin and end, and one at the end.
std::string DirectRemoval(const std::vector<int>& components, const std::string& agentCode, Spent& spent)
{
    Clock::time_point since = Clock::now();
    const std::wstring root = Base::StringToWString(kRoot);
    std::string problems;
    SetUp::CRunRecordFile record;
    SetUp::RunRecordStart start;
    start.operation = "uninstall";
    start.root = kRoot;
    start.dataPath = kDataPath;
    start.components = components;
    const std::string recordPath = kBench + "\\direct record.txt";
    DeleteFileW(Base::StringToWString(recordPath).c_str());
    record.Begin(recordPath, start);
    // The running platform stopped: its agent, and its web server through its own stop command.
    Add(problems, RemoveServiceIn("TuvoAgent", root));
    const std::string nginx = kServers + "\\Web Service\\Nginx";
    Add(problems, Run({nginx, "nginx.exe", "-s stop -c \"" + nginx + "\\conf\\nginx.conf\""}));
    spent.stages[kStopStage] = Seconds(Clock::now() - since);
    since = Clock::now();

    WorkTally tally;
    const SetUp::ComponentStagePlan plan = SetUp::RemovalBatches(components, SetUp::kProductFull);
    std::vector<std::thread> groups;
    std::vector<std::string> groupProblems(plan.batches.size());
    for (size_t i = 0; i < plan.batches.size(); ++i) {
        const SetUp::ComponentBatch& batch = plan.batches[i];
        const auto removeBatch = [&batch, &agentCode, &record, &tally, &found = groupProblems[i]] {
            for (int id : batch.components)
                Add(found, RemoveComponentDirectly(id, agentCode, record, tally));
        };
        if (batch.runner == SetUp::ComponentRunner::kWorker)
            removeBatch();
        else
            groups.emplace_back(removeBatch);
    }
    for (std::thread& group : groups)
        group.join();
    for (const std::string& found : groupProblems)
        Add(problems, found);
    spent.stages[kComponentsStage] = Seconds(Clock::now() - since);
    spent.work = tally.seconds;
    since = Clock::now();

    const std::string programs = EndProgramsBelow(root);
    if (!programs.empty())
        Add(problems, "programs still running: " + programs);
    HKEY key = nullptr;
    if (RegOpenKeyExW(HKEY_LOCAL_MACHINE, L"SYSTEM\\CurrentControlSet\\services\\Nginx\\Parameters", 0,
                      KEY_SET_VALUE | KEY_WOW64_64KEY, &key) == ERROR_SUCCESS) {
        for (const wchar_t* value : {L"", L"Application", L"AppDirectory", L"AppParameters"})
            RegDeleteValueW(key, value);
        RegCloseKey(key);
    }
    RemoveTree(kNpf);
    RecycleTree(kDataPath);
    RecycleTree(kRoot);
    for (const std::wstring& shortcut : DesktopShortcuts())
        DeleteFileW(shortcut.c_str());
    RemoveTree(Base::WStringToString(StartMenuFolder()));
    RemoveTree(PublicDataFolder());
    SetUp::CProcessMgr::GetInstance()->deleteUninstallRegistry(SetUp::kProductFull, false);
    spent.stages[kCleanUpStage] = Seconds(Clock::now() - since);
    since = Clock::now();
    record.RunEnds(SetUp::RunEndFacts(problems.empty() ? SetUp::RunEnd::kSucceeded : SetUp::RunEnd::kFailed));
    spent.stages[kEndStage] = Seconds(Clock::now() - since);
    return problems;
}

// The engine's stages from the moments of its reports: its first progress report ends the stop of the
// programs, the start of its clean-up ends the components, its last progress report ends the uninstall
// entry's stage.
struct EngineMoments {
    std::mutex lock;
    std::vector<Clock::time_point> progress;
    Clock::time_point cleanUp;

    void Clear()
    {
        std::lock_guard<std::mutex> guard(lock);
        progress.clear();
        cleanUp = Clock::time_point();
    }
    // "" when every stage was seen, else what was missing.
    std::string Stages(Clock::time_point start, Clock::time_point end, Spent& spent)
    {
        std::lock_guard<std::mutex> guard(lock);
        if (progress.size() < 2 || cleanUp == Clock::time_point())
            return "the engine's progress reports or the start of its clean-up were not seen";
        spent.stages[kStopStage] = Seconds(progress.front() - start);
        spent.stages[kComponentsStage] = Seconds(cleanUp - progress.front());
        spent.stages[kCleanUpStage] = Seconds(progress.back() - cleanUp);
        spent.stages[kEndStage] = Seconds(end - progress.back());
        return "";
    }
};

// The seconds of the log line's time stamp ("[YYYY-MM-DD HH:MM:SS] ...", minutes and seconds padded with
// blanks) since the start of its month; false for a line without one.
bool StampSeconds(const std::string& line, long& seconds)
{
    int year = 0, month = 0, day = 0, hour = 0, minute = 0, second = 0;
    if (std::sscanf(line.c_str(), "[%d-%d-%d %d:%d:%d]", &year, &month, &day, &hour, &minute, &second) != 6)
        return false;
    seconds = ((day * 24L + hour) * 60 + minute) * 60 + second;
    return true;
}

// The kind of the step by its description as the plan's executor logs it.
Work KindOfStep(const std::string& description)
{
    const auto starts = [&description](const char* text) { return description.rfind(text, 0) == 0; };
    if (starts("cmd /c rd /s/q"))
        return kFolders;
    if (starts("cmd /c") || starts("run "))
        return kScripts;
    if (starts("remove service") || starts("stop service"))
        return kServices;
    if (starts("end process"))
        return kPrograms;
    return kOtherSteps;
}

// The seconds of each kind of step between the engine's "removing" line of the round and the bench's next
// line, from the log's start and end lines of the steps ("<plan> [i/n] start: <what>", "<plan> [i/n] done:
// <what> -- <detail>", or "failed..." in place of "done").
std::array<double, kWorkKinds> EngineWorkFromLog(const std::vector<std::string>& lines, int round)
{
    std::array<double, kWorkKinds> seconds = {};
    const std::string begin = "uninstall_bench: round " + std::to_string(round) + ", engine: removing";
    bool inside = false;
    std::map<std::string, long> started;
    for (const std::string& line : lines) {
        if (line.find("uninstall_bench: ") != std::string::npos) {
            if (inside)
                break;
            inside = line.find(begin) != std::string::npos;
            continue;
        }
        const size_t executor = line.find("[SetUp::ExecutePlan] ");
        long stamp = 0;
        if (!inside || executor == std::string::npos || !StampSeconds(line, stamp))
            continue;
        // After the function and line number: "<plan> [i/n] <status>: <what>".
        const size_t text = line.find("] ", executor + 21);
        const size_t step = line.find("/", text);
        const size_t status = step == std::string::npos ? step : line.find("] ", step);
        const size_t colon = status == std::string::npos ? status : line.find(": ", status);
        if (text == std::string::npos || colon == std::string::npos)
            continue;
        std::string what = line.substr(colon + 2);
        what = what.substr(0, what.find(" -- "));
        const std::string key = line.substr(text + 2, status - text) + what;
        if (line.compare(status + 2, 6, "start:") == 0) {
            started[key] = stamp;
        } else if (started.count(key)) {
            seconds[KindOfStep(what)] += static_cast<double>(stamp - started[key]);
            started.erase(key);
        }
    }
    return seconds;
}

// Every line of the bench's log, its files in the order of their dates.
std::vector<std::string> LogLines()
{
    std::vector<std::string> files;
    WIN32_FIND_DATAW found;
    HANDLE find = FindFirstFileW(Base::StringToWString(kLogDir + "\\log_*.log").c_str(), &found);
    if (find != INVALID_HANDLE_VALUE) {
        do
            files.push_back(kLogDir + "\\" + Base::WStringToString(found.cFileName));
        while (FindNextFileW(find, &found));
        FindClose(find);
    }
    std::sort(files.begin(), files.end());
    std::vector<std::string> lines;
    for (const std::string& file : files) {
        std::ifstream in(file); // the bench's own folder: a plain path
        for (std::string line; std::getline(in, line);)
            lines.push_back(line);
    }
    return lines;
}

// The table of the stages, medians over the rounds.
void PrintStages(const std::vector<Spent> (&spent)[2])
{
    const auto median = [&spent](int side, auto pick) {
        std::vector<double> values;
        for (const Spent& round : spent[side])
            values.push_back(pick(round));
        return Median(values);
    };
    std::printf("where the time went (seconds, medians of %d rounds):      engine   direct\n",
                static_cast<int>(spent[0].size()));
    for (int stage = 0; stage < kStages; ++stage) {
        const auto pick = [stage](const Spent& round) { return round.stages[stage]; };
        std::printf("  %-52s %7.2f  %7.2f\n", kStageNames[stage], median(0, pick), median(1, pick));
        if (stage != kComponentsStage)
            continue;
        for (int kind = 0; kind < kWorkKinds; ++kind) {
            const auto work = [kind](const Spent& round) { return round.work[kind]; };
            std::printf("    %-50s %7.2f  %7.2f\n", kWorkNames[kind], median(0, work), median(1, work));
        }
        std::printf("    (summed over the groups; the engine's from its log, whole seconds)\n");
    }
}

enum Side { kEngine, kDirect };
const char* const kSideNames[] = {"engine", "direct"};

} // namespace

int main(int argc, char** argv)
{
    const int rounds = argc > 1 ? std::max(1, std::atoi(argv[1])) : 3;
    PreparePlatformRun(kBench, kLogDir, kDataPath);

    SetUp::CProcessMgr* engine = SetUp::CProcessMgr::GetInstance();
    EngineMoments moments;
    engine->setProcessValueFunc([&moments](int) {
        std::lock_guard<std::mutex> guard(moments.lock);
        moments.progress.push_back(Clock::now());
    });
    engine->setBeforeCleanUpFunc([&moments] {
        std::lock_guard<std::mutex> guard(moments.lock);
        moments.cleanUp = Clock::now();
    });
    engine->setInstallFinishedFunc([] {});
    const std::vector<std::string> services = PlatformServices();
    // The engine's removal order, and the agent's product code as its removal hands it to its tool.
    const std::vector<int> components =
        SetUp::ComponentsToRemove(engine->GetComponentsOfParts({SetUp::kPartPlatformServers}), {});
    const std::string agentCode = std::to_string(SetUp::CModeMgr::GetInstance()->GetAgentServerType()) + "_0";

    std::vector<double> times[2], ratios;
    std::vector<Spent> spent[2];
    std::vector<int> engineRounds;
    std::vector<std::string> failures;
    for (int round = 1; round <= rounds && failures.empty(); ++round) {
        double seconds[2] = {};
        Spent roundSpent[2];
        std::string order;
        for (int turn = 0; turn < 2 && failures.empty(); ++turn) {
            const Side side = static_cast<Side>((round - 1 + turn) % 2);
            const std::string where = "round " + std::to_string(round) + ", " + kSideNames[side] + ": ";
            order += std::string(turn ? ", " : "") + kSideNames[side];
            const std::string problem = Reset();
            const std::string before = Left(services);
            if (!problem.empty() || !before.empty()) {
                failures.push_back(where + "the machine was not reset: " + problem + " " + before);
                break;
            }
            LOG("uninstall_bench: round %d, %s: installing", round, kSideNames[side]);
            size_t recorded = engine->GetFailures().size();
            SetUp::CInstallState::GetInstance()->SetOperateType(SetUp::kOperateNone);
            engine->install({SetUp::kPartPlatformServers}, kRoot, true);
            std::vector<std::string> found = engine->GetFailures();
            for (size_t i = recorded; i < found.size(); ++i)
                failures.push_back(where + "the installation: " + found[i]);
            for (const std::string& service : services)
                if (!Base::CServerManager::GetInstance()->isServiceExist(service))
                    failures.push_back(where + "the installation left the service " + service + " unregistered");
            if (!failures.empty())
                break;

            LOG("uninstall_bench: round %d, %s: removing", round, kSideNames[side]);
            recorded = engine->GetFailures().size();
            moments.Clear();
            const auto start = Clock::now();
            if (side == kEngine) {
                // As the program's silent removal runs it: the clean-up is a stage of the operation.
                SetUp::CInstallState::GetInstance()->SetOperateType(SetUp::kOperateRemove);
                if (!engine->Uninstall(true))
                    failures.push_back(where + "no installation found to remove");
            } else {
                const std::string problems = DirectRemoval(components, agentCode, roundSpent[side]);
                if (!problems.empty())
                    failures.push_back(where + problems);
            }
            const auto end = Clock::now();
            seconds[side] = Seconds(end - start);
            if (side == kEngine && failures.empty()) {
                const std::string missing = moments.Stages(start, end, roundSpent[side]);
                if (!missing.empty())
                    failures.push_back(where + missing);
            }
            found = engine->GetFailures();
            for (size_t i = recorded; i < found.size(); ++i)
                failures.push_back(where + found[i]);
            const std::string left = Left(services);
            if (!left.empty())
                failures.push_back(where + "left " + left);
        }
        if (!failures.empty())
            break;
        for (int side = 0; side < 2; ++side) {
            times[side].push_back(seconds[side]);
            spent[side].push_back(roundSpent[side]);
        }
        engineRounds.push_back(round);
        ratios.push_back(seconds[kEngine] / seconds[kDirect]);
        std::printf("round %d: engine %.2f s, direct %.2f s; engine / direct %.2f (%s)\n", round, seconds[kEngine],
                    seconds[kDirect], ratios.back(), order.c_str());
        std::fflush(stdout);
    }
    Reset();

    // The engine's steps from its log, once every line is written.
    Base::CLog::GetInstance()->Stop();
    int status = 0;
    if (!ratios.empty()) {
        const std::vector<std::string> lines = LogLines();
        for (size_t i = 0; i < engineRounds.size(); ++i)
            spent[kEngine][i].work = EngineWorkFromLog(lines, engineRounds[i]);
        PrintStages(spent);
        // Both the medians' ratio and the median of the rounds' ratios (each round's sides ran on the same
        // machine at nearly the same time) must be within the limit.
        const double engineMedian = Median(times[kEngine]);
        const double directMedian = Median(times[kDirect]);
        const double ofMedians = engineMedian / directMedian;
        const double ratio = Median(ratios);
        std::printf("engine median:         %.2f s\n", engineMedian);
        std::printf("direct median:         %.2f s  (the same removal without the engine)\n", directMedian);
        std::printf("engine / direct:       %.2f  (the medians' ratio; the rounds' ratios have the median %.2f, "
                    "%d rounds)\n",
                    ofMedians, ratio, static_cast<int>(ratios.size()));
        const bool within = ofMedians <= kLimitFactor && ratio <= kLimitFactor;
        std::printf("limit check: %s (engine / direct %.2f and %.2f, at most %.2f)\n", within ? "PASS" : "FAIL",
                    ofMedians, ratio, kLimitFactor);
        if (!within)
            status = 1;
    }
    if (!failures.empty()) {
        status = 1;
        for (const std::string& failure : failures)
            std::printf("uninstall_bench FAILED: %s\n", failure.c_str());
    }
    std::fflush(stdout);
    RemoveTree(kBench + "\\temp");
    Base::ExitProgram(status);
}
