// A first installation of the platform servers (part 0 of the full package) by the engine, on the
// full test package's stand-in archives made heavy with generated bulk (about 300 MB in 10,000 files
// over the eight archives of the platform servers, carried as the program's own resources, as the
// installer carries them), against the same work done directly and, for information, against the
// archives' unpacking alone:
//   direct       what the installation's steps do on a first installation, without the engine: the
//                cleaner tool, then each component group on a thread of its own (the engine's own stage
//                plan says which components and in which order, as the engine's group threads take
//                them), each component's archive written out of the resources and unpacked by the
//                same 7-Zip program and its own scripts run through cmd in the order of its steps,
//                the services its steps start or remove handled with the platform's own start and
//                stop procedure (DirectWork), then the uninstall entry's values written, the agent's
//                start and the shortcuts made with plain system calls (DirectCompletion);
//   unpack only  the archives of each group one after another, the groups at once, nothing run.
//
// The engine's side is the silent installation's operation, waited for on this thread: it ends the
// running programs, runs the cleaner tool and the runtime stage, writes each archive out of the
// resources and installs every component through its steps (their stand-in install scripts register
// and start the stand-in services), then writes the uninstall entry, starts the services and makes
// the shortcuts. It must end without a failure and with every service of its components registered:
// else the benchmark fails, with the installer's own lines saying what failed (its log stays in
// C:\install bench\log of the prefix). The direct side must leave the same services registered. The
// unpacking alone starts from the archives already written out. Every side starts from a machine without
// the installation (no service, program, folder, shortcut or uninstall entry of it); the sides take
// turns at going first. The runtimes are registered beforehand (machines that receive the platform have
// them), so no side runs their installers.
//
// The engine's median must stay within kDirectLimit of the direct work's and within kUnpackLimit of
// the unpacking alone. Each run prints where the time went, stage by stage, on both sides.
//
//   install_bench [rounds, default 3]      (run under Wine; one line per round, then the medians;
//                                           exit 1 when a side failed or the engine is too slow)
#include <windows.h>

#include <objbase.h>
#include <shobjidl.h>
#include <tlhelp32.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <map>
#include <string>
#include <thread>
#include <vector>

#include "BenchSupport.h"
#include "PlatformBench.h"
#include "base/CommandLine.h"
#include "base/FileUtils.h"
#include "base/Log.h"
#include "base/ServerManager.h"
#include "base/SevenZip.h"
#include "base/StringUtils.h"
#include "components/ComponentTable.h"
#include "config/Catalogue.h"
#include "config/CharacterMgr.h"
#include "config/Codes.h"
#include "config/ConfigXmlHandler.h"
#include "config/InstallState.h"
#include "config/MenuAndDesk.h"
#include "config/ModeMgr.h"
#include "config/RegeditInfo.h"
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

// The engine may take no longer than the same work done directly: what it adds of its own (plans,
// checks, waits, the log) must be won back by doing around the unpacking what can go beside it.
constexpr double kDirectLimit = 1.00;
// Nor much longer than the unpacking alone: the scripts and stages around the unpacking overlap it
// where their order allows.
constexpr double kUnpackLimit = 1.40;

// One component of the platform servers: its id, its archive's resource and file name and the folder
// it goes to (resource 0 and no file for a component without an archive of its own).
struct Archive {
    int component = 0;
    int resource = 0;
    std::string file;
    std::string folder;
};

// The components of each component group of the engine's stage plan, in the group's order.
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
            if (!row) {
                group.push_back({id, 0, "", ""});
                continue;
            }
            const std::string base = row->base == SetUp::DeployBase::kServers ? kRoot + "\\VRX Servers" : kRoot;
            group.push_back({id, row->resource, row->archive, base + "\\" + row->folder});
        }
        if (!group.empty())
            groups.push_back(group);
    }
    return groups;
}

// The resources of the tools that the steps of a first installation run beside the components' own
// scripts: the cleaner tool, the certificate tool, the capture driver's removal script and package.
struct Tool {
    int resource;
    const char* type;
    const char* file;
};
const Tool kCleanerTool = {397, "ZIP", "RoziRaroz.7z"};
const Tool kCertificateTool = {399, "ZIP", "OpensslCreateCert.7z"};
const Tool kNpfRemoval = {515, "BAT", "delete_npf.bat"};
const Tool kNpfPackage = {398, "ZIP", "Npf.7z"};

// A shortcut file and what it links to.
struct Link {
    std::wstring file;
    std::string target;
    std::string workFolder;
    std::string icon;
};

// One piece of the direct side's work: a resource written out as a file, an archive unpacked into a
// folder, a command line run through cmd in a folder (waited for, or only started), a program of a
// folder run, a service started, or stopped and deleted, a folder deleted, the uninstall entry's
// values written, or shortcuts made.
struct Step {
    enum Kind {
        kWrite,
        kUnpack,
        kCmd,
        kProgram,
        kServiceStart,
        kServiceRemoval,
        kRemoveFolder,
        kRegistryValues,
        kShortcuts
    } kind = kCmd;
    std::string folder; // also the key of kRegistryValues
    std::string text;   // the file (kWrite), the archive (kUnpack), the command line (kCmd), the arguments,
                        // the service's name
    std::string program;
    bool wait = true;
    int resource = 0;
    const char* type = "";
    std::vector<std::pair<std::string, std::string>> values; // kRegistryValues: name and text of each
    std::vector<Link> links;                                 // kShortcuts
};

Step MakeStep(Step::Kind kind, const std::string& folder, const std::string& text, const std::string& program,
              bool wait)
{
    Step step;
    step.kind = kind;
    step.folder = folder;
    step.text = text;
    step.program = program;
    step.wait = wait;
    return step;
}

// The resource written out into the folder under its file name.
Step WriteStep(const std::string& folder, int resource, const char* type, const std::string& file)
{
    Step step = MakeStep(Step::kWrite, folder, file, "", true);
    step.resource = resource;
    step.type = type;
    return step;
}
Step WriteStep(const std::string& folder, const Tool& tool)
{
    return WriteStep(folder, tool.resource, tool.type, tool.file);
}

Step UnpackStep(const std::string& archive, const std::string& folder)
{
    return MakeStep(Step::kUnpack, folder, archive, "", true);
}
Step CmdStep(const std::string& folder, const std::string& line, bool wait = true)
{
    return MakeStep(Step::kCmd, folder, line, "", wait);
}
Step ProgramStep(const std::string& folder, const std::string& program, const std::string& arguments)
{
    return MakeStep(Step::kProgram, folder, arguments, program, true);
}

// A service started, or stopped and deleted, with the platform's own start and stop procedure: a
// start or stop is confirmed by the service's state, which that procedure reads once a second. The
// helper service of the cluster's creation must have run before its result counts, so its start is
// waited for on both sides.
Step ServiceStep(Step::Kind kind, const std::string& service)
{
    return MakeStep(kind, "", service, "", true);
}

Step RemoveFolderStep(const std::string& folder)
{
    return MakeStep(Step::kRemoveFolder, folder, "", "", true);
}

std::string Quoted(const std::string& text)
{
    return "\"" + text + "\"";
}

// Where the sides find their archives and tools, and the paths the direct side's commands name.
struct DirectPaths {
    std::string baseline;  // the archives written out once, for the unpacking alone; ends in a backslash
    std::string temp;      // the direct side's own temporary folder, emptied before each side; ends in one
    std::string program;   // this program's folder
    std::string collation; // the database's collation, as the engine hands it to the cluster's set-up
    std::string agentCode; // the agent's product code for its pre-install tool
    std::string entryKey;  // the uninstall entry's key below HKEY_LOCAL_MACHINE, and its values in order
    std::vector<std::pair<std::string, std::string>> entryValues;
    std::vector<Link> links; // the shortcuts of the installation
};

// A certificate set made by the certificate tool in a folder of its own, as the steps make one (the
// tool's archive written out by the first).
void AddCertificates(std::vector<Step>& steps, const DirectPaths& paths, const std::string& name, bool internal)
{
    const std::string folder = paths.temp + "OpensslCreateCert-" + name;
    if (GetFileAttributesW(Base::StringToWString(paths.temp + kCertificateTool.file).c_str()) ==
        INVALID_FILE_ATTRIBUTES)
        steps.push_back(WriteStep(paths.temp, kCertificateTool));
    steps.push_back(UnpackStep(paths.temp + kCertificateTool.file, folder));
    steps.push_back(CmdStep(folder, "createCert.bat"));
    if (internal)
        steps.push_back(CmdStep(folder, "createInternalCert.bat"));
}

// What the steps of a first installation (normal install type) do for the component, in their order,
// around its archive's writing out of the resources and unpacking: the component's own scripts with
// the parameters the steps give them, the tools the steps run, and the service starts and removals
// the steps make. What the steps do without a child program (registry values, configuration edits,
// single files copied or written) is left out. The steps are built when the component's turn comes:
// the certificate tool's archive is written out by the first component that needs it.
std::vector<Step> DirectWork(const Archive& archive, const DirectPaths& paths)
{
    const std::string servers = kRoot + "\\VRX Servers";
    const std::string unpack = paths.temp + archive.file;
    std::vector<Step> steps;
    if (archive.resource)
        steps.push_back(WriteStep(paths.temp, archive.resource, "ZIP", archive.file));
    switch (archive.component) {
    case SetUp::kComponentDatabase: {
        const std::string db = archive.folder;
        const std::string data = Quoted(kDataPath);
        steps.push_back(UnpackStep(unpack, db));
        steps.push_back(CmdStep(db + "\\cms_init\\initdb", "install.bat " + data + " " + paths.collation + " 0"));
        steps.push_back(ServiceStep(Step::kServiceStart, "InitDBHelper"));
        steps.push_back(ServiceStep(Step::kServiceRemoval, "InitDBHelper"));
        steps.push_back(CmdStep(db, "rd /s/q " + Quoted(db + "\\data"), false));
        steps.push_back(CmdStep(db + "\\cms_init", "preinstall.bat INSTALL " + data + " 0"));
        steps.push_back(CmdStep(db + "\\bin", "InstallService.bat " + data));
        steps.push_back(CmdStep(db + "\\cms_init", "instance_init.bat " + Quoted(db + "\\") + " " + data + " 0"));
        break;
    }
    case SetUp::kComponentSys: {
        const std::string scripts = archive.folder + "\\META_INFO\\SYS\\runtime_script";
        const std::string db = servers + "\\PostgreSQL11.8";
        steps.push_back(UnpackStep(unpack, archive.folder));
        AddCertificates(steps, paths, "SYS", true);
        steps.push_back(CmdStep(scripts, "installer.bat " + Quoted(db) + " 0"));
        const std::string view = Quoted(db + "\\") + " " + Quoted(kDataPath);
        steps.push_back(CmdStep(db + "\\cms_init", "create_view.bat " + view));
        steps.push_back(CmdStep(db + "\\cms_init", "instance_md5.bat " + view));
        steps.push_back(CmdStep(scripts, "preinstall.bat"));
        break;
    }
    case SetUp::kComponentSms:
        // No archive of its own in this package; the time service's script beside the program.
        steps.push_back(CmdStep(paths.program + "\\res", "enable_ntp.bat"));
        break;
    case SetUp::kComponentWebService:
        steps.push_back(UnpackStep(unpack, archive.folder));
        steps.push_back(CmdStep(archive.folder + "\\Nginx\\", "install.bat \"Web Service\""));
        AddCertificates(steps, paths, "SSL", false);
        break;
    case SetUp::kComponentStreamingGateway:
        steps.push_back(UnpackStep(unpack, archive.folder));
        steps.push_back(CmdStep(archive.folder + "\\bin", "install.bat \"\""));
        break;
    case SetUp::kComponentThirdPluginServer:
        steps.push_back(UnpackStep(unpack, archive.folder));
        steps.push_back(CmdStep(archive.folder + "\\", "install.bat \"3rd Party Device Access Gateway\""));
        break;
    case SetUp::kComponentExtendedDeviceAccess:
        steps.push_back(UnpackStep(unpack, archive.folder));
        steps.push_back(CmdStep(archive.folder + "\\", "install.bat \"Extended Device Access Service\""));
        break;
    case SetUp::kComponentQuavServer: {
        // The capture driver's package goes beside the install root.
        const std::string npf = kBench + "\\Npf";
        steps.push_back(WriteStep(paths.temp, kNpfRemoval));
        steps.push_back(CmdStep(paths.temp, kNpfRemoval.file));
        steps.push_back(UnpackStep(unpack, archive.folder));
        steps.push_back(WriteStep(paths.temp, kNpfPackage));
        steps.push_back(UnpackStep(paths.temp + kNpfPackage.file, npf));
        // Waited for, as the steps wait for it: the component's service is registered after it.
        steps.push_back(CmdStep(npf, "npf_Install.exe"));
        steps.push_back(CmdStep(archive.folder, "install.bat \"\""));
        steps.push_back(CmdStep(archive.folder, "start.bat"));
        break;
    }
    case SetUp::kComponentAgent: {
        const std::string meta = archive.folder + "\\META_INFO";
        steps.push_back(UnpackStep(unpack, archive.folder));
        steps.push_back(CmdStep(archive.folder, "PreInstall.exe INSTALL " + paths.agentCode + " \"\" Restore 0"));
        AddCertificates(steps, paths, "WatchDog", false);
        steps.push_back(CmdStep(meta + "\\TuvoAgentGUI\\runtime_script", "install.bat"));
        steps.push_back(CmdStep(meta + "\\TuvoAgent\\runtime_script", "install.bat \"\""));
        break;
    }
    default:
        if (archive.resource)
            steps.push_back(UnpackStep(unpack, archive.folder));
        break;
    }
    return steps;
}

// The cleaner tool that a first installation runs before the components: unpacked, asked to check,
// run, then deleted.
std::vector<Step> DirectCleaner(const DirectPaths& paths)
{
    const std::string folder = paths.temp + "RoziRaroz";
    return {WriteStep(paths.temp, kCleanerTool), UnpackStep(paths.temp + kCleanerTool.file, folder),
            ProgramStep(folder, "RoziRaroz.exe", "check"), ProgramStep(folder, "RoziRaroz.exe", ""),
            RemoveFolderStep(folder)};
}

// What follows once every group has ended: the uninstall entry written; the agent's start (the web
// service's cluster script, the agent's pre-install tool handing the configuration over, then the
// agent's own stop and start scripts); the shortcuts made.
std::vector<Step> DirectCompletion(const DirectPaths& paths)
{
    const std::string servers = kRoot + "\\VRX Servers";
    const std::string agent = servers + "\\TuvoAgent";
    const std::string scripts = agent + "\\META_INFO\\TuvoAgent\\runtime_script";
    Step entry = MakeStep(Step::kRegistryValues, paths.entryKey, "", "", true);
    entry.values = paths.entryValues;
    Step shortcuts = MakeStep(Step::kShortcuts, "", "", "", true);
    shortcuts.links = paths.links;
    return {entry,
            CmdStep(servers + "\\Web Service\\nginx_cluster", "nginx_cluster_install.bat"),
            CmdStep(agent, "PreInstall.exe INSTALL " + paths.agentCode + " \"\" CopyConfig 0"),
            CmdStep(scripts, "stop.bat"),
            CmdStep(scripts, "start.bat"),
            shortcuts};
}

// The uninstall entry's values, written as strings below the key of the machine's 32-bit view.
std::string WriteValues(const std::string& key, const std::vector<std::pair<std::string, std::string>>& values)
{
    HKEY handle = nullptr;
    const LONG opened = RegCreateKeyExW(HKEY_LOCAL_MACHINE, Base::StringToWString(key).c_str(), 0, nullptr, 0,
                                        KEY_SET_VALUE | SetUp::CRegeditInfo::ViewOf(HKEY_LOCAL_MACHINE, key), nullptr,
                                        &handle, nullptr);
    if (opened != ERROR_SUCCESS)
        return "the key " + key + " did not open (" + std::to_string(opened) + ")";
    std::string failed;
    for (const auto& value : values) {
        const std::wstring data = Base::StringToWString(value.second);
        if (RegSetValueExW(handle, Base::StringToWString(value.first).c_str(), 0, REG_SZ,
                           reinterpret_cast<const BYTE*>(data.c_str()),
                           static_cast<DWORD>((data.size() + 1) * sizeof(wchar_t))) != ERROR_SUCCESS)
            failed += (failed.empty() ? "" : ", ") + value.first;
    }
    RegCloseKey(handle);
    return failed.empty() ? "" : "the values " + failed + " were not written";
}

// The shortcut files, each linking to its target, made through the shell's link object.
std::string MakeLinks(const std::vector<Link>& links)
{
    const HRESULT com = CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED);
    if (FAILED(com))
        return "COM did not start";
    std::string failed;
    for (const Link& link : links) {
        IShellLinkW* shell = nullptr;
        IPersistFile* file = nullptr;
        bool saved = false;
        if (SUCCEEDED(CoCreateInstance(CLSID_ShellLink, nullptr, CLSCTX_INPROC_SERVER, IID_IShellLinkW,
                                       reinterpret_cast<void**>(&shell)))) {
            shell->SetPath(Base::StringToWString(link.target).c_str());
            shell->SetWorkingDirectory(Base::StringToWString(link.workFolder).c_str());
            if (!link.icon.empty())
                shell->SetIconLocation(Base::StringToWString(link.icon).c_str(), 0);
            if (SUCCEEDED(shell->QueryInterface(IID_IPersistFile, reinterpret_cast<void**>(&file)))) {
                const std::wstring folder = link.file.substr(0, link.file.find_last_of(L'\\'));
                if (GetFileAttributesW(folder.c_str()) == INVALID_FILE_ATTRIBUTES)
                    MakeFolders(Base::WStringToString(folder));
                saved = SUCCEEDED(file->Save(link.file.c_str(), FALSE));
                file->Release();
            }
            shell->Release();
        }
        if (!saved)
            failed += (failed.empty() ? "" : ", ") + Base::WStringToString(link.file);
    }
    CoUninitialize();
    return failed.empty() ? "" : "the shortcuts " + failed + " were not made";
}

// Runs the step. "" when it ran to its end (a command's exit code is not read, as the steps read
// none), else why not.
std::string RunStep(const std::string& temp, const Step& step)
{
    switch (step.kind) {
    case Step::kWrite:
        if (!Base::CFileUtils::liberateFileToTargetDir(step.folder + step.text, step.resource, step.type))
            return step.text + " (" + step.type + " " + std::to_string(step.resource) + ") could not be written";
        return "";
    case Step::kUnpack: {
        const std::string name = step.text.substr(step.text.find_last_of('\\') + 1);
        const Base::ChildResult result =
            Base::Run7za(temp, step.text, step.folder, temp + "baseline\\" + name + ".log", INFINITE);
        if (!result.finished || result.exitCode != 0)
            return "unpacking " + name + " failed (exit code " + std::to_string(result.exitCode) + ")";
        return "";
    }
    case Step::kCmd: {
        // A script or program in the folder is named as such: "start.bat" alone is the interpreter's own
        // start.
        const std::string first = step.text.substr(0, step.text.find(' '));
        const bool inFolder = first.size() > 4 && (first.compare(first.size() - 4, 4, ".bat") == 0 ||
                                                   first.compare(first.size() - 4, 4, ".exe") == 0);
        const std::string line = inFolder ? ".\\" + step.text : step.text;
        const Base::ChildResult result =
            Base::RunHiddenCmd("/c cd /d " + Quoted(step.folder) + " && " + line, INFINITE, step.wait);
        if (!result.started || (step.wait && !result.finished))
            return "\"" + step.text + "\" in " + step.folder + " did not run";
        return "";
    }
    case Step::kProgram: {
        // Started in this program's working folder, as the steps start the cleaner tool (through the
        // shell, without a working folder of its own).
        const Base::ChildResult result =
            Base::RunHiddenProgram(step.folder + "\\" + step.program, step.text, "", "", INFINITE);
        if (!result.finished)
            return step.program + " in " + step.folder + " did not run";
        return "";
    }
    case Step::kServiceStart:
        if (!Base::CServerManager::GetInstance()->startService(step.text))
            return "the service " + step.text + " did not start";
        return "";
    case Step::kServiceRemoval: {
        Base::CServerManager* services = Base::CServerManager::GetInstance();
        services->stopService(step.text);
        if (!services->deleteService(step.text))
            return "the service " + step.text + " was not deleted";
        return "";
    }
    case Step::kRemoveFolder:
        RemoveTree(step.folder);
        if (GetFileAttributesW(Base::StringToWString(step.folder).c_str()) != INVALID_FILE_ATTRIBUTES)
            return step.folder + " was not deleted";
        return "";
    case Step::kRegistryValues: return WriteValues(step.folder, step.values);
    case Step::kShortcuts: return MakeLinks(step.links);
    }
    return "";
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

// What the step does, for the log.
std::string Describe(const Step& step)
{
    switch (step.kind) {
    case Step::kWrite:
        return "write " + std::string(step.type) + " " + std::to_string(step.resource) + " as " + step.text;
    case Step::kUnpack: return "unpack " + step.text + " into " + step.folder;
    case Step::kCmd: return std::string(step.wait ? "" : "start ") + step.text + " in " + step.folder;
    case Step::kProgram: return step.program + " " + step.text + " in " + step.folder;
    case Step::kServiceStart: return "start the service " + step.text;
    case Step::kServiceRemoval: return "stop and delete the service " + step.text;
    case Step::kRemoveFolder: return "delete " + step.folder;
    case Step::kRegistryValues:
        return "write " + std::to_string(step.values.size()) + " values of the uninstall entry " + step.folder;
    case Step::kShortcuts: return "make " + std::to_string(step.links.size()) + " shortcuts";
    }
    return "";
}

// Where a side's time went, stage by stage: seconds by the stage's name (StageName).
using StageTimes = std::map<std::string, double>;

std::string UnpackStage(const std::string& archive)
{
    return "unpack " + archive;
}
std::string GroupStage(size_t index)
{
    return "group " + std::to_string(index + 1);
}
const char kCleanerStage[] = "cleaner tool";
const char kAfterGroupsStage[] = "after the groups";

// Runs the steps in their order, each logged with its time beside the engine's own lines; the
// failures are added to the group's, the unpackings' times to its stage times.
void RunSteps(const std::string& temp, const std::vector<Step>& steps, std::string& failures, StageTimes& times)
{
    for (const Step& step : steps) {
        const auto start = Clock::now();
        const std::string failure = RunStep(temp, step);
        const double seconds = Seconds(Clock::now() - start);
        LOG("install_bench direct: %s: %.2f s%s%s", Describe(step).c_str(), seconds, failure.empty() ? "" : " -- ",
            failure.c_str());
        if (step.kind == Step::kUnpack)
            times[UnpackStage(step.text.substr(step.text.find_last_of('\\') + 1))] += seconds;
        if (!failure.empty())
            failures += (failures.empty() ? "" : "; ") + failure;
    }
}

// Each group on a thread of its own, its components one after another: their archives only (work
// false), or everything their steps do (work true), with the cleaner tool before the groups and the
// agent's start after them.
double BaselineRun(const std::string& temp, const DirectPaths& paths, const std::vector<std::vector<Archive>>& groups,
                   bool work, std::vector<std::string>& failures, StageTimes& times)
{
    std::vector<std::string> results(groups.size() + 1);
    std::vector<StageTimes> groupTimes(groups.size() + 1);
    const auto runGroup = [&](size_t index) {
        const auto start = Clock::now();
        for (const Archive& archive : groups[index]) {
            if (work)
                RunSteps(temp, DirectWork(archive, paths), results[index], groupTimes[index]);
            else if (archive.resource)
                RunSteps(temp, {UnpackStep(paths.baseline + archive.file, archive.folder)}, results[index],
                         groupTimes[index]);
        }
        groupTimes[index][GroupStage(index)] = Seconds(Clock::now() - start);
    };
    const auto start = Clock::now();
    if (work) {
        MakeFolders(paths.temp);
        RunSteps(temp, DirectCleaner(paths), results.back(), groupTimes.back());
        groupTimes.back()[kCleanerStage] = Seconds(Clock::now() - start);
    }
    std::vector<std::thread> threads;
    for (size_t index = 0; index < groups.size(); ++index)
        threads.emplace_back(runGroup, index);
    for (std::thread& thread : threads)
        thread.join();
    if (work) {
        const auto completion = Clock::now();
        RunSteps(temp, DirectCompletion(paths), results.back(), groupTimes.back());
        groupTimes.back()[kAfterGroupsStage] = Seconds(Clock::now() - completion);
    }
    const double seconds = Seconds(Clock::now() - start);
    for (const std::string& result : results)
        if (!result.empty())
            failures.push_back(result);
    for (const StageTimes& group : groupTimes)
        for (const auto& stage : group)
            times[stage.first] += stage.second;
    return seconds;
}

// The second of the day of a log line's stamp ("[YYYY-MM-DD HH:MM:SS]", minutes and seconds padded
// with blanks); -1 for a line without one. The engine's stages are read from its log at this grain.
int LogSecond(const std::string& line)
{
    int year = 0, month = 0, day = 0, hour = 0, minute = 0, second = 0;
    if (std::sscanf(line.c_str(), "[%d-%d-%d %d:%d:%d]", &year, &month, &day, &hour, &minute, &second) != 6)
        return -1;
    return (hour * 60 + minute) * 60 + second;
}

// The archive a line of the engine's unpacking names ('unpack "<folder>\<archive>" into ...'), or "".
std::string UnpackedArchive(const std::string& line)
{
    const size_t unpack = line.find("unpack \"");
    if (unpack == std::string::npos)
        return "";
    const size_t end = line.find('"', unpack + 8);
    const std::string path = line.substr(unpack + 8, end == std::string::npos ? std::string::npos : end - unpack - 8);
    return path.substr(path.find_last_of('\\') + 1);
}

// The engine's stage times of each round, read from its log: the cleaner tool (its unpacking to the
// removal of the unpacked tool), each archive's unpacking (one unpacked ahead of its unit: from its start
// to its end, as the line that moves it into place gives it), each group as the group measures itself, and
// what follows the last group (entry, agent start, shortcuts) to the operation's end.
std::map<int, StageTimes> EngineStageTimes(const std::string& logDir)
{
    static const char kRoundMark[] = "install_bench: round ";
    static const char kAheadDone[] = ": unpacked ahead into ";
    // The groups' own time lines, in the order of the groups.
    static const char* const kGroupLines[] = {"install and initialize database time: ", "Other server1 install time: ",
                                              "Other server2 install time: "};
    std::map<int, StageTimes> rounds;
    std::vector<std::string> lines;
    WIN32_FIND_DATAW entry;
    HANDLE find = FindFirstFileW(Base::StringToWString(logDir + "\\log_*.log").c_str(), &entry);
    if (find == INVALID_HANDLE_VALUE)
        return rounds;
    do {
        std::ifstream file((Base::StringToWString(logDir + "\\") + entry.cFileName).c_str());
        for (std::string line; std::getline(file, line);)
            lines.push_back(line);
    } while (FindNextFileW(find, &entry));
    FindClose(find);

    int round = 0;
    int cleanerStart = -1;
    int lastGroupEnd = -1;
    std::map<std::string, int> unpackStarts;
    for (const std::string& line : lines) {
        const int second = LogSecond(line);
        const size_t mark = line.find(kRoundMark);
        if (mark != std::string::npos) {
            round = std::atoi(line.c_str() + mark + sizeof(kRoundMark) - 1);
            cleanerStart = lastGroupEnd = -1;
            unpackStarts.clear();
            continue;
        }
        if (round == 0 || second < 0)
            continue;
        StageTimes& times = rounds[round];
        if (line.find("RoziRaroz: unpack [1/1] start") != std::string::npos)
            cleanerStart = second;
        else if (line.find("RoziRaroz: remove the unpacked tool [1/1] done") != std::string::npos && cleanerStart >= 0)
            times[kCleanerStage] = second - cleanerStart;
        else if (line.find("unrarComponents [1/1] start: ") != std::string::npos)
            unpackStarts[UnpackedArchive(line)] = second;
        else if (line.find("unrarComponents [1/1] done: ") != std::string::npos) {
            const auto start = unpackStarts.find(UnpackedArchive(line));
            if (start != unpackStarts.end())
                times[UnpackStage(start->first)] = second - start->second;
        } else if (line.find(kAheadDone) != std::string::npos) {
            // An archive unpacked ahead of its unit says how long its unpacking took.
            const size_t done = line.find(kAheadDone);
            const size_t name = line.rfind("] ", done);
            const size_t ms = line.find(" (", done);
            if (name != std::string::npos && ms != std::string::npos)
                times[UnpackStage(line.substr(name + 2, done - name - 2))] = std::atof(line.c_str() + ms + 2) / 1000.0;
        } else if (line.find("] install time = [") != std::string::npos && lastGroupEnd >= 0)
            times[kAfterGroupsStage] = second - lastGroupEnd;
        for (size_t group = 0; group < sizeof kGroupLines / sizeof kGroupLines[0]; ++group) {
            const size_t at = line.find(kGroupLines[group]);
            if (at != std::string::npos) {
                times[GroupStage(group)] = std::atoi(line.c_str() + at + std::strlen(kGroupLines[group]));
                lastGroupEnd = std::max(lastGroupEnd, second);
            }
        }
    }
    return rounds;
}

// The stages in the order they run, with the medians over the rounds of each side: the engine's read
// from its log (whole seconds), the direct side's as the benchmark timed them.
void PrintStageTable(const std::vector<std::vector<Archive>>& groups, const std::map<int, StageTimes>& engine,
                     const std::vector<StageTimes>& direct)
{
    std::vector<std::string> stages = {kCleanerStage};
    for (size_t index = 0; index < groups.size(); ++index) {
        for (const Archive& archive : groups[index])
            if (archive.resource)
                stages.push_back(UnpackStage(archive.file));
        stages.push_back(GroupStage(index));
    }
    stages.push_back(kAfterGroupsStage);
    const auto median = [](const std::string& stage, const std::vector<StageTimes>& rounds) {
        std::vector<double> values;
        for (const StageTimes& times : rounds) {
            const auto found = times.find(stage);
            if (found != times.end())
                values.push_back(found->second);
        }
        return values.empty() ? -1.0 : Median(values);
    };
    std::vector<StageTimes> engineRounds;
    for (const auto& round : engine)
        engineRounds.push_back(round.second);
    const auto figure = [](double seconds) {
        char text[16] = "-";
        if (seconds >= 0)
            std::snprintf(text, sizeof text, "%.2f", seconds);
        return std::string(text);
    };
    std::printf("stage medians, s (the engine's from its log, in whole seconds)   engine   direct\n");
    for (const std::string& stage : stages)
        std::printf("  %-60s %6s   %6s\n", stage.c_str(), figure(median(stage, engineRounds)).c_str(),
                    figure(median(stage, direct)).c_str());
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

// The machine without the installation: its services and programs gone, its folder, its archives
// in the temporary folder, its shortcuts and its uninstall entry removed. "" when done, else what
// stands in the way.
std::string Reset(const std::string& temp, const std::string& direct, const std::vector<Archive>& archives,
                  const std::vector<Link>& links)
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
    RemoveTree(direct);
    for (const Link& link : links)
        DeleteFileW(link.file.c_str());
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

std::wstring ShortcutName(const char* key, const std::string& displayName)
{
    return Base::FormatWString(SetUp::CCharacterMgr::GetInstance()->GetString(key).c_str(),
                               Base::StringToWString(displayName).c_str());
}

// The uninstall entry and the shortcuts that the engine's installation of the full package's platform
// servers leaves: the entry's values in the engine's order, the service manager's shortcuts on the
// desktop and in the start menu, the uninstaller's in the start menu and the web client's in both.
void AddEntryAndLinks(DirectPaths& paths)
{
    SetUp::CConfigXmlHandler* config = SetUp::CConfigXmlHandler::GetInstance();
    SetUp::CModeMgr* mode = SetUp::CModeMgr::GetInstance();
    SetUp::CRegeditInfo registry;
    paths.entryKey = registry.GetUninstallKeyPath(SetUp::kProductFull, HKEY_LOCAL_MACHINE);
    const std::string publicDir = Base::CFileUtils::GetProductPublicDir(-1);
    const std::string uninstaller = publicDir + "\\uninstall.exe";
    paths.entryValues = {{"DisplayVersion", config->GetVersion()},
                         {"InstallLocation", kRoot},
                         {"ProductGuid", registry.GetProductGUID(SetUp::kProductFull)},
                         {"DisplayName", config->GetDisplayName()},
                         {"Publisher", config->GetCompanyName()},
                         {"UninstallString", Quoted(uninstaller)},
                         {"DisplayIcon", Quoted(uninstaller)},
                         {"DataInstallString", kDataPath},
                         {"TuvoAgentServerType", std::to_string(mode->GetAgentServerType())},
                         {"DataBaseServiceManager", mode->IsDatabaseSetSelected() ? "1" : "0"},
                         {"InstallMode", std::to_string(mode->GetInstallType())}};

    SetUp::CMenuAndDesk places(kRoot);
    const std::string agent = kRoot + "/VRX Servers/TuvoAgent";
    const std::wstring manager = ShortcutName("ZirkServerManger", config->MakeDisplayNameA(SetUp::kProductFull, false));
    const std::wstring uninstall = ShortcutName("uninstallzirkpro", config->MakeDisplayNameA(-1, false));
    const std::wstring web = ShortcutName("zirkprowebcut", config->MakeDisplayNameA(-1, false));
    const std::string address = SetUp::CProcessMgr::GetInstance()->WebClientShortcutAddress(SetUp::kProductFull);
    const std::string icon = kRoot + "\\VRX Servers\\Web Service\\www\\Web Client.ico";
    paths.links = {{places.ShortcutFile(true, manager), agent + "/TuvoAgentGUI.exe", agent, ""},
                   {places.ShortcutFile(false, manager), agent + "/TuvoAgentGUI.exe", agent, ""},
                   {places.ShortcutFile(false, uninstall), uninstaller, publicDir, ""},
                   {places.ShortcutFile(false, web), address, "", icon},
                   {places.ShortcutFile(true, web), address, "", icon}};
}

enum Side { kEngine, kDirect, kUnpackOnly };
const char* const kSideNames[] = {"engine", "direct", "unpack only"};

} // namespace

int main(int argc, char** argv)
{
    const int rounds = argc > 1 ? std::max(1, std::atoi(argv[1])) : 3;
    PreparePlatformRun(kBench, kLogDir, kDataPath);

    const std::vector<std::vector<Archive>> groups = ArchiveGroups();
    std::vector<Archive> archives;
    for (const std::vector<Archive>& group : groups)
        for (const Archive& archive : group)
            if (archive.resource)
                archives.push_back(archive);
    std::printf("%d archives in %d groups:", static_cast<int>(archives.size()), static_cast<int>(groups.size()));
    for (const std::vector<Archive>& group : groups) {
        std::printf(" [");
        for (size_t i = 0; i < group.size(); ++i)
            std::printf("%s%s", i ? " " : "",
                        group[i].resource ? group[i].file.c_str()
                                          : SetUp::GetComponentName(group[i].component).c_str());
        std::printf("]");
    }
    std::printf("\n");

    // The other sides' archives and tools, written out once; the engine writes its own every time.
    const std::string temp = Base::CFileUtils::GetTempDir();
    DirectPaths paths;
    paths.baseline = temp + "baseline\\";
    paths.temp = temp + "direct\\";
    wchar_t program[MAX_PATH] = {};
    GetModuleFileNameW(nullptr, program, MAX_PATH);
    paths.program = Base::WStringToString(program);
    paths.program.erase(paths.program.find_last_of('\\'));
    // An empty collation is handed over as the first language's.
    paths.collation = SetUp::CModeMgr::GetInstance()->GetDatabaseCollation().second;
    if (paths.collation.empty())
        paths.collation = "en-x-icu";
    paths.agentCode = std::to_string(SetUp::CModeMgr::GetInstance()->GetAgentServerType()) + "_0";
    AddEntryAndLinks(paths);
    MakeFolders(temp + "baseline");
    Base::CFileUtils::liberate7zaExe();
    for (const Archive& archive : archives) {
        if (!Base::CFileUtils::liberateFileToTargetDir(paths.baseline + archive.file, archive.resource, "ZIP")) {
            std::printf("install_bench FAILED: the archive %s (ZIP %d) could not be written\n", archive.file.c_str(),
                        archive.resource);
            Base::ExitProgram(1);
        }
    }

    SetUp::CProcessMgr* engine = SetUp::CProcessMgr::GetInstance();
    engine->setProcessValueFunc([](int) {});
    engine->setInstallFinishedFunc([] {});

    std::vector<double> times[3], toDirect, toUnpack;
    std::vector<StageTimes> directStages;
    std::vector<std::string> failures;
    for (int round = 1; round <= rounds && failures.empty(); ++round) {
        double seconds[3] = {};
        long files[3] = {};
        std::string order;
        for (int turn = 0; turn < 3 && failures.empty(); ++turn) {
            const Side side = static_cast<Side>((round - 1 + turn) % 3);
            order += std::string(turn ? ", " : "") + kSideNames[side];
            const std::string problem = Reset(temp, paths.temp, archives, paths.links);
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
            } else {
                StageTimes stages;
                seconds[side] = BaselineRun(temp, paths, groups, side == kDirect, sideFailures, stages);
                if (side == kDirect)
                    directStages.push_back(stages);
            }
            if (side != kUnpackOnly)
                for (const std::string& service : MissingServices(archives))
                    sideFailures.push_back("the service " + service + " is not registered");
            files[side] = CountFiles(kRoot + "\\VRX Servers");
            for (const std::string& failure : sideFailures)
                failures.push_back("round " + std::to_string(round) + ", " + kSideNames[side] + ": " + failure);
        }
        if (!failures.empty())
            break;
        for (int side = 0; side < 3; ++side)
            times[side].push_back(seconds[side]);
        toDirect.push_back(seconds[kEngine] / seconds[kDirect]);
        toUnpack.push_back(seconds[kEngine] / seconds[kUnpackOnly]);
        std::printf("round %d: engine %.2f s (%ld files), direct %.2f s (%ld files), unpack only %.2f s (%ld files); "
                    "engine / direct %.2f, engine / unpack only %.2f (%s)\n",
                    round, seconds[kEngine], files[kEngine], seconds[kDirect], files[kDirect], seconds[kUnpackOnly],
                    files[kUnpackOnly], toDirect.back(), toUnpack.back(), order.c_str());
        std::fflush(stdout);
    }
    const std::string reset = Reset(temp, paths.temp, archives, paths.links);
    if (!reset.empty())
        failures.push_back("after the last round: the machine was not reset: " + reset);

    int status = 0;
    if (!times[kEngine].empty()) {
        const double directRatio = Median(toDirect);
        const double unpackRatio = Median(toUnpack);
        Base::CLog::GetInstance()->Stop();
        PrintStageTable(groups, EngineStageTimes(kLogDir), directStages);
        std::printf("engine median:         %.2f s\n", Median(times[kEngine]));
        std::printf("direct median:         %.2f s  (the same work without the engine)\n", Median(times[kDirect]));
        std::printf("unpack only median:    %.2f s  (the three groups' archives at once, nothing run)\n",
                    Median(times[kUnpackOnly]));
        std::printf("engine / direct:       %.2f  (median of %d rounds)\n", directRatio,
                    static_cast<int>(toDirect.size()));
        std::printf("engine / unpack only:  %.2f  (median of %d rounds)\n", unpackRatio,
                    static_cast<int>(toUnpack.size()));
        const bool within = directRatio <= kDirectLimit && unpackRatio <= kUnpackLimit;
        std::printf("limit check: %s (engine / direct %.2f, at most %.2f; engine / unpack only %.2f, at most %.2f)\n",
                    within ? "PASS" : "FAIL", directRatio, kDirectLimit, unpackRatio, kUnpackLimit);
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
