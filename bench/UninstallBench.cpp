// The removal of the platform servers (part 0 of the full package) by the engine, against the same
// removal done directly:
//   engine   the silent removal's operation, waited for on this thread, and the clean-up after it: the
//            platform's programs ended, every installed component removed through its own steps (its
//            stop and uninstall scripts, its services, its programs, its folder), the uninstall entry
//            deleted, then the data, the install folder, the public data folder and the start-menu folder;
//   direct   the same work without the engine: the agent's service stopped and the web server's stop
//            command run, then the components in the engine's batches (its component groups at once,
//            each group's components in the engine's removal order): a component's own scripts and
//            programs that its removal steps run (through cmd in their folder, waited for, each only
//            when it is there, as the steps run them), its services stopped (the end of their program
//            waited for) and deleted, its folder deleted; then every program below the install root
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
//   uninstall_bench [rounds, default 3]    (run under Wine; one line per round, then the medians;
//                                           exit 1 when a side failed or the engine is too slow)
#include <windows.h>

#include <cstdio>
#include <cstdlib>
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
std::string RemoveComponentDirectly(int id, const std::string& agentCode, SetUp::CRunRecordFile& record)
{
    const std::wstring root = Base::StringToWString(kRoot);
    const int brandType = SetUp::CConfigXmlHandler::GetInstance()->GetBrandType();
    std::string problems;
    record.UnitBegins(id);
    const ComponentCommands commands = CommandsOf(id, agentCode);
    for (const Command& command : commands.before)
        Add(problems, Run(command));
    const SetUp::ComponentRow& row = SetUp::Row(id);
    const std::vector<std::string> services =
        row.streamServices ? SetUp::StreamServices(brandType) : SetUp::RowServices(row, brandType);
    for (const std::string& service : services)
        Add(problems, RemoveServiceIn(service, root));
    for (const Command& command : commands.after)
        Add(problems, Run(command));
    const std::string folder = SetUp::ComponentRemovalFolder(id, kRoot);
    if (!folder.empty())
        RemoveTree(folder);
    record.UnitEnds(id, SetUp::UnitEnd::kRemoved);
    return problems;
}

// The direct side: what the engine's removal does, without the engine. components: in the engine's
// removal order, taken in the engine's batches (the component groups at once, as its group threads take
// them). Its record is written as the engine writes its own: begun before the first change, a line at
// each component's begin and end, and one at the end.
std::string DirectRemoval(const std::vector<int>& components, const std::string& agentCode)
{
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

    const SetUp::ComponentStagePlan plan = SetUp::RemovalBatches(components, SetUp::kProductFull);
    std::vector<std::thread> groups;
    std::vector<std::string> groupProblems(plan.batches.size());
    for (size_t i = 0; i < plan.batches.size(); ++i) {
        const SetUp::ComponentBatch& batch = plan.batches[i];
        const auto removeBatch = [&batch, &agentCode, &record, &found = groupProblems[i]] {
            for (int id : batch.components)
                Add(found, RemoveComponentDirectly(id, agentCode, record));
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
    record.RunEnds(SetUp::RunEndFacts(problems.empty() ? SetUp::RunEnd::kSucceeded : SetUp::RunEnd::kFailed));
    return problems;
}

enum Side { kEngine, kDirect };
const char* const kSideNames[] = {"engine", "direct"};

} // namespace

int main(int argc, char** argv)
{
    const int rounds = argc > 1 ? std::max(1, std::atoi(argv[1])) : 3;
    PreparePlatformRun(kBench, kLogDir, kDataPath);

    SetUp::CProcessMgr* engine = SetUp::CProcessMgr::GetInstance();
    engine->setProcessValueFunc([](int) {});
    engine->setInstallFinishedFunc([] {});
    const std::vector<std::string> services = PlatformServices();
    // The engine's removal order, and the agent's product code as its removal hands it to its tool.
    const std::vector<int> components =
        SetUp::ComponentsToRemove(engine->GetComponentsOfParts({SetUp::kPartPlatformServers}), {});
    const std::string agentCode = std::to_string(SetUp::CModeMgr::GetInstance()->GetAgentServerType()) + "_0";

    std::vector<double> times[2], ratios;
    std::vector<std::string> failures;
    for (int round = 1; round <= rounds && failures.empty(); ++round) {
        double seconds[2] = {};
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
            const auto start = Clock::now();
            if (side == kEngine) {
                SetUp::CInstallState::GetInstance()->SetOperateType(SetUp::kOperateRemove);
                if (!engine->uninstall(true))
                    failures.push_back(where + "no installation found to remove");
                engine->cleanupAfterUninstall(*engine->CurrentRun());
            } else {
                const std::string problems = DirectRemoval(components, agentCode);
                if (!problems.empty())
                    failures.push_back(where + problems);
            }
            seconds[side] = Seconds(Clock::now() - start);
            found = engine->GetFailures();
            for (size_t i = recorded; i < found.size(); ++i)
                failures.push_back(where + found[i]);
            const std::string left = Left(services);
            if (!left.empty())
                failures.push_back(where + "left " + left);
        }
        if (!failures.empty())
            break;
        for (int side = 0; side < 2; ++side)
            times[side].push_back(seconds[side]);
        ratios.push_back(seconds[kEngine] / seconds[kDirect]);
        std::printf("round %d: engine %.2f s, direct %.2f s; engine / direct %.2f (%s)\n", round, seconds[kEngine],
                    seconds[kDirect], ratios.back(), order.c_str());
        std::fflush(stdout);
    }
    Reset();

    int status = 0;
    if (!ratios.empty()) {
        const double ratio = Median(ratios);
        std::printf("engine median:         %.2f s\n", Median(times[kEngine]));
        std::printf("direct median:         %.2f s  (the same removal without the engine)\n",
                    Median(times[kDirect]));
        std::printf("engine / direct:       %.2f  (median of %d rounds)\n", ratio, static_cast<int>(ratios.size()));
        const bool within = ratio <= kLimitFactor;
        std::printf("limit check: %s (engine / direct %.2f, at most %.2f)\n", within ? "PASS" : "FAIL", ratio,
                    kLimitFactor);
        if (!within)
            status = 1;
    }
    if (!failures.empty()) {
        status = 1;
        for (const std::string& failure : failures)
            std::printf("uninstall_bench FAILED: %s\n", failure.c_str());
    }
    std::fflush(stdout);
    Base::CLog::GetInstance()->Stop();
    RemoveTree(kBench + "\\temp");
    Base::ExitProgram(status);
}
