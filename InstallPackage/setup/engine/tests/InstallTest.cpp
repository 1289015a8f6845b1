// The install operation, the client-only install and the removal of what an installation left under
// Wine, each run once per program (the
// engine's stage counter and failure record belong to one run): the program carries the package's
// configuration and, where the case needs them, the test package's component archives. The case
// is chosen with --gtest_filter.
//
//   engine_install_checks_tests   full configuration, the client setup stand-in as its resource;
//                                 the cases that need no component archive
//   engine_install_tests          full configuration and the full test payload
//   engine_install_damaged_tests  the same with damaged archives (INSTALL_DAMAGED_IDS)
//   engine_client_install_tests   the client configuration and the client test payload
//
// The case Installed.TheOpenApiStack installs the open-API package's part only, on a machine that the harness
// keeps (add_wine_test's KEEP_MACHINE engine-install-openapi); the removals that start with that part
// installed run on a copy of it (FROM_MACHINE), where the part is there and nothing is installed again.
#include "TestSupport.h"
#include "engine/tests/UnitSupport.h"
#include "OperationDecision.h"
#include "RemovalSupport.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <atomic>
#include <cstdlib>
#include <memory>
#include <mutex>
#include <set>

#include "base/FileUtils.h"
#include "base/Log.h"
#include "base/ServerManager.h"
#include "base/StringUtils.h"
#include "config/Catalogue.h"
#include "config/CharacterMgr.h"
#include "config/Codes.h"
#include "config/ConfigXmlHandler.h"
#include "config/InstallState.h"
#include "config/MenuAndDesk.h"
#include "config/ModeMgr.h"
#include "config/RegeditInfo.h"
#include "config/TargetExeController.h"
#include "components/ComponentTable.h"
#include "components/sac/SacPlans.h"
#include "components/Component.h"
#include "engine/Deployment.h"
#include "plan/Plan.h"
#include "plan/RunRecordFile.h"
#include "engine/ProcessMgr.h"
#include "engine/UninstallOperation.h"
#include "ExitCodes.h"

using namespace enginetest;
using SetUp::CProcessMgr;

// The machines kept for the removals that start with a product installed (see KeepForTheCopies).
bool OnInstalledMachine();
void KeepForTheCopies(int productType, std::string& listed);
void InstalledOnTheCopy(int productType);

namespace {

const std::string kWork = "C:\\install test";
const std::string kLogDir = kWork + "\\log";
const std::string kRoot = kWork + "\\Program";

// What one run reported through the engine's callbacks.
struct Reports {
    std::mutex mutex;
    std::vector<int> progress;
    std::vector<std::wstring> status;
    std::atomic<int> finished{0};
};

void Listen(Reports& reports)
{
    CProcessMgr* engine = CProcessMgr::GetInstance();
    engine->setProcessValueFunc([&reports](int percent) {
        std::lock_guard<std::mutex> lock(reports.mutex);
        reports.progress.push_back(percent);
    });
    engine->setProcessTextFunc([&reports](const std::wstring& text) {
        std::lock_guard<std::mutex> lock(reports.mutex);
        reports.status.push_back(text);
    });
    engine->setInstallFinishedFunc([&reports] { ++reports.finished; });
}

// The progress and the status lines of an operation the test holds.
void Listen(Reports& reports, SetUp::OperationRun& operation)
{
    operation.SetProgress([&reports](int percent) {
        std::lock_guard<std::mutex> lock(reports.mutex);
        reports.progress.push_back(percent);
    });
    operation.SetStatusText([&reports](const std::wstring& text) {
        std::lock_guard<std::mutex> lock(reports.mutex);
        reports.status.push_back(text);
    });
}

// The progress of a whole run: every stage counted, 100 reached once and only by the last stage.
void ExpectProgressOfWholeRun(const std::vector<int>& progress, int stages)
{
    ASSERT_EQ(static_cast<int>(progress.size()), stages);
    EXPECT_EQ(std::count(progress.begin(), progress.end(), 100), 1);
    EXPECT_EQ(progress.back(), 100);
}

std::vector<std::wstring> Links(const std::wstring& folder)
{
    std::vector<std::wstring> names;
    WIN32_FIND_DATAW entry;
    HANDLE search = FindFirstFileW((folder + L"\\*.lnk").c_str(), &entry);
    if (search == INVALID_HANDLE_VALUE)
        return names;
    do
        names.push_back(entry.cFileName);
    while (FindNextFileW(search, &entry));
    FindClose(search);
    return names;
}

int Count(const std::string& text, const std::string& what)
{
    int count = 0;
    for (size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1))
        ++count;
    return count;
}

std::string UninstallValue(int productType, const std::string& name)
{
    SetUp::CRegeditInfo registry;
    return registry.ReadUninstallValue(name, productType, HKEY_LOCAL_MACHINE);
}

HANDLE Start(const std::string& program)
{
    std::string line = "\"" + program + "\"";
    std::vector<char> buffer(line.begin(), line.end());
    buffer.push_back('\0');
    STARTUPINFOA startup = {};
    startup.cb = sizeof(startup);
    PROCESS_INFORMATION process = {};
    if (!CreateProcessA(nullptr, buffer.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr, &startup, &process))
        return nullptr;
    CloseHandle(process.hThread);
    return process.hProcess;
}

// The name of the last operation the engine began, as its log tells it ("" when none began).
std::string LastOperationBegun(const std::string& log)
{
    const std::string begins = " operation begins";
    const size_t end = log.rfind(begins);
    const std::string intro = "the ";
    const size_t start = end == std::string::npos ? std::string::npos : log.rfind(intro, end);
    return start == std::string::npos ? std::string() : log.substr(start + intro.size(), end - start - intro.size());
}

std::string OwnPath()
{
    char path[MAX_PATH] = {};
    GetModuleFileNameA(nullptr, path, MAX_PATH);
    return path;
}

std::string g_sleeper; // a program that sleeps a minute (first argument of the checks program)
std::string g_service; // the stand-in service program (second argument)

// A build path as the first or second argument: Unix paths are reached through drive Z:.
std::string WinePath(std::string path)
{
    if (!path.empty() && path[0] == '/')
        path = "Z:" + path;
    std::replace(path.begin(), path.end(), '/', '\\');
    return path;
}

// --- without component archives ---------------------------------------------------------------------

// The client setup program is written to the temporary folder, where a copy left running by an
// earlier run may still hold the file: only that copy is ended, and it is replaced by the package's
// own. A program of the same name elsewhere (another installer, this one) keeps running.
TEST(ClientSetup, EndsOnlyTheStaleCopyAndRunsThePackagesOwn)
{
    ASSERT_FALSE(g_sleeper.empty()) << "the sleeper's path is the first argument";
    const std::string temp = Base::CFileUtils::GetTempDir();
    const std::string stale = temp + "setup.exe";
    const std::string elsewhere = kWork + "\\other installer\\setup.exe";
    MakeFolders(kWork + "\\other installer");
    ASSERT_TRUE(CopyFileA(g_sleeper.c_str(), stale.c_str(), FALSE));
    ASSERT_TRUE(CopyFileA(g_sleeper.c_str(), elsewhere.c_str(), FALSE));
    HANDLE staleProcess = Start(stale);
    HANDLE otherProcess = Start(elsewhere);
    ASSERT_NE(staleProcess, nullptr);
    ASSERT_NE(otherProcess, nullptr);

    Reports reports;
    CProcessMgr* engine = CProcessMgr::GetInstance();
    const auto operation = enginetest::AloneOperation(kRoot, 4);
    Listen(reports, *operation);
    enginetest::RunBatchUnitAlone(*operation, SetUp::kComponentClient,
                                  engine->installClientSetup(kRoot, operation->run, {}));

    EXPECT_EQ(WaitForSingleObject(staleProcess, 0), WAIT_OBJECT_0) << "the stale copy still runs";
    EXPECT_EQ(WaitForSingleObject(otherProcess, 0), static_cast<DWORD>(WAIT_TIMEOUT)) << "another setup.exe was ended";
    // The package's own program ran, with the install root as its parameters.
    EXPECT_NE(ReadFile(temp + "client-setup.txt").find(kRoot), std::string::npos);
    EXPECT_EQ(reports.progress, std::vector<int>{25});
    EXPECT_FALSE(operation->HasFailures());
    EXPECT_FALSE(engine->HasFailures());

    TerminateProcess(otherProcess, 0);
    WaitForSingleObject(otherProcess, 10000);
    CloseHandle(staleProcess);
    CloseHandle(otherProcess);
    const std::string log = StopLogAndRead(kLogDir);
    EXPECT_EQ(Count(log, "setup.exe is running!!"), 1);
}

// The client setup program has no exit-code contract: it is judged by the client folder it must
// leave. One that ends without leaving it has not installed the client.
TEST(ClientSetup, IsJudgedByTheClientFolderItLeaves)
{
    CProcessMgr* engine = CProcessMgr::GetInstance();
    const auto operation = enginetest::AloneOperation(kRoot, 4);
    RemoveTree(kRoot + "\\Client");
    enginetest::RunBatchUnitAlone(*operation, SetUp::kComponentClient,
                                  engine->installClientSetup(kRoot, operation->run, {}));
    EXPECT_TRUE(Exists(kRoot + "\\Client"));
    EXPECT_FALSE(operation->HasFailures());

    RemoveTree(kRoot + "\\Client");
    SetEnvironmentVariableA("CLIENT_SETUP_LEAVES_NOTHING", "1");
    enginetest::RunBatchUnitAlone(*operation, SetUp::kComponentClient,
                                  engine->installClientSetup(kRoot, operation->run, {}));
    SetEnvironmentVariableA("CLIENT_SETUP_LEAVES_NOTHING", nullptr);
    const std::vector<std::string> failures = operation->Outcome().FailureTexts();
    ASSERT_EQ(failures.size(), 1u);
    EXPECT_NE(failures[0].find("left no " + kRoot + "\\Client"), std::string::npos) << failures[0];
    const std::string log = StopLogAndRead(kLogDir);
    EXPECT_NE(log.find("installClientSetup [1/1] FAILED"), std::string::npos) << log;
}

struct ChildRun {
    DWORD exitCode = 0;
    std::string log;
};

// Runs this program again as INSTALL_CHILD=<mode> (see PortChild) and returns how it ended.
ChildRun RunChild(const char* mode)
{
    ChildRun run;
    SetEnvironmentVariableA("INSTALL_CHILD", mode);
    HANDLE child = Start(OwnPath());
    SetEnvironmentVariableA("INSTALL_CHILD", nullptr);
    EXPECT_NE(child, nullptr);
    if (!child)
        return run;
    EXPECT_EQ(WaitForSingleObject(child, 100000), WAIT_OBJECT_0);
    GetExitCodeProcess(child, &run.exitCode);
    CloseHandle(child);
    const std::string logDir = kWork + "\\child log " + mode;
    std::vector<std::string> files;
    ListFiles(logDir, "", files);
    for (const std::string& file : files)
        run.log += ReadFile(logDir + "\\" + file);
    return run;
}

// The database's port is taken: the run ends before anything changes, with its own exit code. The
// install call returns the refusal, and a child run of this program ends with it as the unattended run
// does.
TEST(Install, DatabasePortInUseEndsTheRunBeforeAnythingChanges)
{
    const ChildRun run = RunChild("port");
    EXPECT_EQ(run.exitCode, static_cast<DWORD>(SetUp::kExitDatabasePortInUse));
    EXPECT_EQ(static_cast<DWORD>(SetUp::kExitDatabasePortInUse), 10048u);
    EXPECT_NE(run.log.find("Database 5432 port is disabled."), std::string::npos) << run.log;
    EXPECT_EQ(run.log.find("installing start"), std::string::npos);
    EXPECT_FALSE(Exists(kWork + "\\port"));
    EXPECT_EQ(UninstallValue(SetUp::kProductFull, "InstallLocation"), "");
}

// Upgrading another listed product: the port is not checked (the old database holds it), and the
// database group runs on the worker and ends before the server groups start.
TEST(Install, CrossProductUpgradeKeepsThePortAndUpgradesTheDatabaseFirst)
{
    const ChildRun run = RunChild("cross");
    EXPECT_EQ(run.exitCode, 0u);
    const std::string& log = run.log;
    EXPECT_EQ(log.find("Database 5432 port is disabled."), std::string::npos);
    const size_t upgrade = log.find("Perform database upgrade......");
    const size_t lastDatabase = log.find("] SYS install time:");
    const size_t firstServer =
        std::min(log.find("] SMS installing start"), log.find("] ThirdPluginServer installing start"));
    ASSERT_NE(upgrade, std::string::npos) << log;
    ASSERT_NE(lastDatabase, std::string::npos);
    ASSERT_NE(firstServer, std::string::npos);
    EXPECT_LT(upgrade, log.find("] PostgreSQL11.8 installing start"));
    EXPECT_LT(lastDatabase, firstServer);
    EXPECT_EQ(UninstallValue(SetUp::kProductFull, "InstallLocation"), kWork + "\\cross");
}

// A child run: holds the database's port as another program would and installs the platform
// servers, unattended; "cross" as the upgrade of another listed product.
int PortChild(const std::string& mode)
{
    const std::string logDir = kWork + "\\child log " + mode;
    MakeFolders(logDir);
    StartLog(logDir);
    SetUp::CConfigXmlHandler::GetInstance()->InitProductGUID();
    SetUp::CInstallState::GetInstance()->SetUnattended(true);
    SetUp::CModeMgr::GetInstance()->SetServerSelected(true);
    SetUp::CModeMgr::GetInstance()->SetCrossUpgrade(mode == "cross");
    if (mode == "service" || mode == "pgservice" || mode == "redis") {
        const int part = mode == "redis" ? SetUp::kPartOpenApi : SetUp::kPartPlatformServers;
        const int refusal = CProcessMgr::GetInstance()->install({part}, kWork + "\\" + mode, true);
        Base::CLog::GetInstance()->Stop();
        return refusal;
    }
    WSADATA data;
    WSAStartup(MAKEWORD(2, 2), &data);
    SOCKET holder = socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in address = {};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    address.sin_port = htons(5432);
    if (bind(holder, reinterpret_cast<sockaddr*>(&address), sizeof(address)) != 0 || listen(holder, 1) != 0)
        return 2;
    // Wine lists a socket with its owner only once the program has done input or output on it: a
    // refused send on the listener does.
    u_long nonBlocking = 1;
    ioctlsocket(holder, FIONBIO, &nonBlocking);
    send(holder, "", 0, 0);
    const int refusal = CProcessMgr::GetInstance()->install({SetUp::kPartPlatformServers}, kWork + "\\" + mode, true);
    Base::CLog::GetInstance()->Stop();
    return refusal;
}

// A service of a component's name that another program registered: a first installation does not
// remove it, and ends before anything changes, with its own exit code.
TEST(Install, ForeignServiceNameEndsAFirstInstallationBeforeAnythingChanges)
{
    struct Case {
        const char* mode; // the child run's, and the folder it would install into
        const wchar_t* service;
        const wchar_t* program;
    };
    const Case cases[] = {
        {"service", L"VRX", L"\"C:\\Other\\VRX.exe\""},
        // Another program's database server, under the name the database component registers.
        {"pgservice", L"PostgreSQL", L"\"C:\\Other\\PostgreSQL\\bin\\pg_ctl.exe\" runservice -N \"PostgreSQL\""},
    };
    SC_HANDLE manager = OpenSCManagerW(nullptr, nullptr, SC_MANAGER_ALL_ACCESS);
    ASSERT_NE(manager, nullptr);
    for (const Case& c : cases) {
        const std::string name = Base::WStringToString(c.service);
        SCOPED_TRACE(name);
        SC_HANDLE service = CreateServiceW(manager, c.service, c.service, SERVICE_ALL_ACCESS, SERVICE_WIN32_OWN_PROCESS,
                                           SERVICE_DEMAND_START, SERVICE_ERROR_NORMAL, c.program, nullptr, nullptr,
                                           nullptr, nullptr, nullptr);
        ASSERT_NE(service, nullptr);

        const ChildRun run = RunChild(c.mode);
        EXPECT_EQ(run.exitCode, static_cast<DWORD>(SetUp::kExitServiceConflict));
        EXPECT_EQ(static_cast<DWORD>(SetUp::kExitServiceConflict), 1078u);
        EXPECT_NE(run.log.find("service " + name + " belongs to another program"), std::string::npos) << run.log;
        EXPECT_EQ(run.log.find("installing start"), std::string::npos);
        EXPECT_FALSE(Exists(kWork + "\\" + c.mode));
        // Someone else's service stays as it was: registered, with its own program, not started.
        std::vector<BYTE> buffer(8192);
        DWORD needed = 0;
        ASSERT_TRUE(QueryServiceConfigW(service, reinterpret_cast<QUERY_SERVICE_CONFIGW*>(buffer.data()),
                                        static_cast<DWORD>(buffer.size()), &needed));
        EXPECT_EQ(std::wstring(reinterpret_cast<QUERY_SERVICE_CONFIGW*>(buffer.data())->lpBinaryPathName), c.program);
        SERVICE_STATUS status = {};
        ASSERT_TRUE(QueryServiceStatus(service, &status));
        EXPECT_EQ(status.dwCurrentState, static_cast<DWORD>(SERVICE_STOPPED));

        DeleteService(service);
        CloseServiceHandle(service);
    }
    CloseServiceHandle(manager);
}

// The open-API package: a "redis" service that another program registered is not this installation's to
// remove; a first installation ends before anything changes, with its own exit code.
TEST(OpenApiInstall, ForeignRedisServiceEndsAFirstInstallationBeforeAnythingChanges)
{
    SC_HANDLE manager = OpenSCManagerW(nullptr, nullptr, SC_MANAGER_ALL_ACCESS);
    ASSERT_NE(manager, nullptr);
    const wchar_t* program = L"\"C:\\Other\\redis-server.exe\" --service";
    SC_HANDLE service = CreateServiceW(manager, L"redis", L"redis", SERVICE_ALL_ACCESS, SERVICE_WIN32_OWN_PROCESS,
                                       SERVICE_DEMAND_START, SERVICE_ERROR_NORMAL, program, nullptr, nullptr, nullptr,
                                       nullptr, nullptr);
    ASSERT_NE(service, nullptr);

    const ChildRun run = RunChild("redis");
    EXPECT_EQ(run.exitCode, static_cast<DWORD>(SetUp::kExitServiceConflict));
    EXPECT_NE(run.log.find("service redis belongs to another program"), std::string::npos) << run.log;
    EXPECT_EQ(run.log.find("installing start"), std::string::npos);
    EXPECT_FALSE(Exists(kWork + "\\redis"));
    EXPECT_EQ(UninstallValue(SetUp::kProductOpenApi, "InstallLocation"), "");
    // Someone else's service stays as it was: registered, with its own program.
    std::vector<BYTE> buffer(8192);
    DWORD needed = 0;
    ASSERT_TRUE(QueryServiceConfigW(service, reinterpret_cast<QUERY_SERVICE_CONFIGW*>(buffer.data()),
                                    static_cast<DWORD>(buffer.size()), &needed));
    EXPECT_EQ(std::wstring(reinterpret_cast<QUERY_SERVICE_CONFIGW*>(buffer.data())->lpBinaryPathName), program);

    DeleteService(service);
    CloseServiceHandle(service);
    CloseServiceHandle(manager);
}

// The legacy central server's two steps, run for real on a repair: its certificate and storage file
// come through their "_bak" copies (which are gone afterwards), and its install script leaves the
// service registered.
TEST(Steps, CentralServerRepairKeepsItsFilesAndRegistersItsService)
{
    ASSERT_FALSE(g_service.empty()) << "the stand-in service's path is the second argument";
    const std::string vrx = kRoot + "\\VRX Servers\\VRX";
    const std::string cert = vrx + "\\maintain\\DefaultCert\\A-server";
    const std::string storage = vrx + "\\maintain\\Storage.xml";
    MakeFolders(vrx + "\\maintain\\DefaultCert");
    ASSERT_TRUE(CopyFileA(g_service.c_str(), (vrx + "\\VRX.exe").c_str(), FALSE));
    WriteFile(cert, "kept certificate");
    WriteFile(storage, "<Storage>kept</Storage>");
    WriteFile(vrx + "\\install.bat", "@echo off\r\nsc create VRX binPath= \"\\\"%~dp0VRX.exe\\\"\" start= demand\r\n");

    SetUp::CInstallState::GetInstance()->SetUnattended(true);
    SetUp::CInstallState::GetInstance()->SetOperateType(SetUp::kOperateRepair);
    SetUp::CComponent component(SetUp::kComponentSms, kRoot, enginetest::ComponentRun(kRoot));
    ASSERT_TRUE(component.IsRepair());
    component.VRXInstalling();
    EXPECT_TRUE(Exists(cert + "_bak"));
    component.VRXInstalled();
    SetUp::CInstallState::GetInstance()->SetOperateType(SetUp::kOperateNone);

    EXPECT_EQ(ReadFile(cert), "kept certificate");
    EXPECT_EQ(ReadFile(storage), "<Storage>kept</Storage>");
    EXPECT_FALSE(Exists(cert + "_bak"));
    EXPECT_FALSE(Exists(vrx + "\\maintain\\Storage_bak.xml"));
    EXPECT_TRUE(Base::CServerManager::GetInstance()->isServiceExist("VRX"));

    const std::string log = StopLogAndRead(kLogDir);
    for (const char* step : {"SetUp::CComponent::VRXInstalling [", "SetUp::CComponent::VRXInstalled ["}) {
        size_t at = log.find(step);
        EXPECT_NE(at, std::string::npos) << step;
        for (; at != std::string::npos; at = log.find(step, at + 1)) {
            const std::string line = log.substr(at, log.find('\n', at) - at);
            EXPECT_EQ(line.find("] FAILED"), std::string::npos) << line;
        }
    }
    EXPECT_EQ(log.find("createCert.bat"), std::string::npos) << "a repair keeps its certificate";
    Base::CServerManager::GetInstance()->deleteService("VRX");
}

// Nothing selected: no component, but the whole run around it. Of the renames Windows makes at its next
// start, only those in this product's folders (left by an earlier removal that ended 3010) are dropped and
// logged; another program's pending deletion and replacement stay as they were. The entry is written with
// its values; the finished callback comes once at the end.
TEST(Install, NothingSelectedRunsEveryOtherStage)
{
    const std::wstring sessionManager = L"SYSTEM\\CurrentControlSet\\Control\\Session Manager";
    HKEY key = nullptr;
    ASSERT_EQ(RegCreateKeyExW(HKEY_LOCAL_MACHINE, sessionManager.c_str(), 0, nullptr, 0, KEY_SET_VALUE, nullptr, &key,
                              nullptr),
              ERROR_SUCCESS);
    const std::wstring others = std::wstring(L"\\??\\C:\\other\\old.dll\0\0\\??\\C:\\other\\new.tmp\0!\\??\\C:\\other\\lib.dll\0", 65);
    const std::wstring renames = others + std::wstring(L"\\??\\C:\\install test\\Program\\VRX Servers\\old.dll\0\0\0", 50);
    ASSERT_EQ(RegSetValueExW(key, L"PendingFileRenameOperations", 0, REG_MULTI_SZ,
                             reinterpret_cast<const BYTE*>(renames.data()),
                             static_cast<DWORD>(renames.size() * sizeof(wchar_t))),
              ERROR_SUCCESS);
    RegCloseKey(key);

    Reports reports;
    Listen(reports);
    SetUp::CInstallState::GetInstance()->SetUnattended(true);
    CProcessMgr* engine = CProcessMgr::GetInstance();
    engine->install({}, kRoot, true); // returns after the worker

    ExpectProgressOfWholeRun(reports.progress, 7);
    EXPECT_EQ(reports.finished.load(), 1);
    EXPECT_FALSE(engine->HasFailures());

    EXPECT_EQ(UninstallValue(SetUp::kProductFull, "InstallLocation"), kRoot);
    EXPECT_EQ(UninstallValue(SetUp::kProductFull, "DisplayVersion"), "2.4.1");
    EXPECT_EQ(UninstallValue(SetUp::kProductFull, "Publisher"), "Vantrel");
    EXPECT_EQ(UninstallValue(SetUp::kProductFull, "DataBaseServiceManager"), "0");
    EXPECT_FALSE(UninstallValue(SetUp::kProductFull, "UninstallString").empty());

    ASSERT_EQ(RegOpenKeyExW(HKEY_LOCAL_MACHINE, sessionManager.c_str(), 0, KEY_QUERY_VALUE, &key), ERROR_SUCCESS);
    DWORD type = 0;
    DWORD size = 0;
    ASSERT_EQ(RegQueryValueExW(key, L"PendingFileRenameOperations", nullptr, &type, nullptr, &size), ERROR_SUCCESS);
    std::wstring kept(size / sizeof(wchar_t), L'\0');
    ASSERT_EQ(RegQueryValueExW(key, L"PendingFileRenameOperations", nullptr, &type, reinterpret_cast<BYTE*>(&kept[0]),
                               &size),
              ERROR_SUCCESS);
    RegCloseKey(key);
    EXPECT_EQ(type, static_cast<DWORD>(REG_MULTI_SZ));
    EXPECT_EQ(kept, others + std::wstring(1, L'\0'));

    const std::string log = StopLogAndRead(kLogDir);
    EXPECT_NE(log.find("a pending deletion of this product's files is dropped: \\??\\C:\\install test\\Program\\VRX "
                       "Servers\\old.dll"),
              std::string::npos)
        << log;
    EXPECT_NE(log.find("1 pending rename(s) of this product's files dropped, 2 of other programs kept"),
              std::string::npos);
    EXPECT_NE(log.find("product [0] install time = ["), std::string::npos);
}

// The agent-start stage starts the platform's agent through the agent's start step when it is
// registered (a package of the platform servers with its server part; without scripts in the agent's
// folder the service manager starts it) and counts one stage either way; stopping the platform's
// services goes through the package's whole list, in order, and logs what became of each.
TEST(Services, AgentStartStageAndPlatformStop)
{
    ASSERT_FALSE(g_service.empty()) << "the stand-in service's path is the second argument";
    const std::string agent = kRoot + "\\agent\\TuvoAgent.exe";
    MakeFolders(kRoot + "\\agent");
    ASSERT_TRUE(CopyFileA(g_service.c_str(), agent.c_str(), FALSE));

    Reports reports;
    Listen(reports);
    CProcessMgr* engine = CProcessMgr::GetInstance();
    engine->setTotalStage(4);

    // Not registered: no status line, nothing started, one stage.
    engine->startServices(kRoot);
    EXPECT_EQ(reports.progress, std::vector<int>{25});
    EXPECT_TRUE(reports.status.empty());

    SC_HANDLE manager = OpenSCManagerW(nullptr, nullptr, SC_MANAGER_ALL_ACCESS);
    ASSERT_NE(manager, nullptr);
    const std::wstring binary = L"\"" + Base::StringToWString(agent) + L"\"";
    SC_HANDLE service = CreateServiceW(manager, L"TuvoAgent", L"TuvoAgent", SERVICE_ALL_ACCESS,
                                       SERVICE_WIN32_OWN_PROCESS, SERVICE_DEMAND_START, SERVICE_ERROR_NORMAL,
                                       binary.c_str(), nullptr, nullptr, nullptr, nullptr, nullptr);
    ASSERT_NE(service, nullptr);

    SetUp::CModeMgr::GetInstance()->SetServerSelected(true);
    engine->startServices(kRoot);
    SetUp::CModeMgr::GetInstance()->SetServerSelected(false);
    EXPECT_EQ(reports.progress, (std::vector<int>{25, 50}));
    ASSERT_EQ(reports.status.size(), 1u);
    EXPECT_NE(reports.status[0].find(L"TuvoAgent"), std::wstring::npos);
    EXPECT_TRUE(Base::CServerManager::GetInstance()->isServiceRunning("TuvoAgent"));

    engine->StopServices(kRoot);
    EXPECT_FALSE(Base::CServerManager::GetInstance()->isServiceRunning("TuvoAgent"));
    EXPECT_EQ(reports.progress.size(), 2u) << "stopping the services is no stage";

    DeleteService(service);
    CloseServiceHandle(service);
    CloseServiceHandle(manager);

    const std::string log = StopLogAndRead(kLogDir);
    EXPECT_EQ(Count(log, "start TuvoAgent service..."), 1);
    EXPECT_EQ(Count(log, "start TuvoAgent Service failed..."), 0);
    EXPECT_EQ(Count(log, "service TuvoAgent stopped"), 1);
    // The full package's list, in order, each service once whatever became of the one before.
    size_t at = 0;
    for (const char* name : {"TuvoAgent", "VRX", "PostgreSQL", "nginx", "3rd Party Device Access Gateway", "KPS",
                             "QuavServer", "SYS", "ADS", "SWMS"}) {
        const size_t found = log.find(std::string("] service ") + name + " ", at);
        ASSERT_NE(found, std::string::npos) << name;
        at = found;
    }
}

// A component's steps that meet failures: a helper whose result the step judges itself, a best-effort
// action, a vital action that stops a step's plan, and a step that cannot go on.
class FailingSteps : public SetUp::CComponentImp {
public:
    explicit FailingSteps(bool vitalFailure)
        : CComponentImp(0, kRoot, enginetest::ComponentRun(kRoot)), m_vitalFailure(vitalFailure)
    {}
    void installing() override
    {
        CmdDelFile(kWork + "\\no such file.txt"); // the step's own business; absent is deleted
        RunPlan("TolerantStep", SetUp::Plan().Custom("best effort", [] { return false; }).BestEffort());
        if (m_vitalFailure) {
            RunPlan("VitalStep", SetUp::Plan().Custom("vital", [] { return false; }));
            RunPlan("LaterStep", SetUp::Plan().Custom("later", [this] { return ++m_laterRuns > 0; }));
        }
    }
    void installed() override
    {
        ++m_installedRuns;
        CProcessMgr::GetInstance()->NotifyAbortInstall(InstallingUnit());
    }
    int m_laterRuns = 0;
    int m_installedRuns = 0;

private:
    bool m_vitalFailure;
};

TEST(Failures, StepFailuresCountAgainstTheComponentBeingInstalled)
{
    Reports reports;
    Listen(reports);
    SetUp::CInstallState::GetInstance()->SetUnattended(true);
    CProcessMgr* engine = CProcessMgr::GetInstance();
    int aborts = 0;
    engine->setAbortInstallFunc([&aborts] { ++aborts; });

    // Outside an installation a step's abort is only passed on.
    engine->NotifyAbortInstall();
    EXPECT_EQ(aborts, 1);
    EXPECT_FALSE(engine->HasFailures());

    // 999 has no archive: its deployment has nothing to unpack. A vital failure in `installing` stops
    // the unit: the step's later plan, the unpack and `installed` do not run, and the failure is
    // recorded once with the step and the action, for the operation that ran the unit.
    const auto operation = enginetest::AloneOperation(kRoot, 3);
    Listen(reports, *operation);
    auto stopped = std::make_shared<FailingSteps>(true);
    std::shared_ptr<SetUp::CComponentImp> component = stopped;
    enginetest::InstallOneUnit(*operation, 999, kRoot, component);
    EXPECT_EQ(stopped->m_laterRuns, 0);
    EXPECT_EQ(stopped->m_installedRuns, 0);
    EXPECT_EQ(aborts, 1);
    EXPECT_EQ(reports.progress, std::vector<int>{33}) << "the failed component still counts its stage";
    std::vector<std::string> failures = operation->Outcome().FailureTexts();
    ASSERT_EQ(failures.size(), 1u);
    EXPECT_NE(failures[0].find("step VitalStep stopped at: vital"), std::string::npos) << failures[0];

    // An abort in `installed` is passed on and recorded once for the component.
    auto aborting = std::make_shared<FailingSteps>(false);
    component = aborting;
    enginetest::InstallOneUnit(*operation, 999, kRoot, component);
    EXPECT_EQ(aborting->m_installedRuns, 1);
    EXPECT_EQ(aborts, 2);
    failures = operation->Outcome().FailureTexts();
    ASSERT_EQ(failures.size(), 2u);
    EXPECT_NE(failures[1].find("could not go on"), std::string::npos) << failures[1];
    for (const std::string& failure : failures)
        EXPECT_NE(failure.find("(999)"), std::string::npos) << failure;

    // None of them is the engine's own: the operation that ran the units tells them, once.
    EXPECT_FALSE(engine->HasFailures());
    operation->ReportFailures();
    operation->ReportFailures();
    const std::string log = StopLogAndRead(kLogDir);
    EXPECT_EQ(Count(log, "the alone operation ended with 2 failure(s)"), 1);
    EXPECT_NE(log.find("LaterStep [1/1] not run: later -- the unit stopped at step VitalStep"), std::string::npos);
}

// --- with the test package's component archives ----------------------------------------------------

std::vector<int> DamagedIds()
{
    std::vector<int> ids;
    std::stringstream text(std::getenv("INSTALL_DAMAGED_IDS") ? std::getenv("INSTALL_DAMAGED_IDS") : "");
    for (std::string id; std::getline(text, id, ',');)
        ids.push_back(Base::StringToInt(id));
    return ids;
}

// The marker of each component's stand-in archive in the folder the component's archive goes to
// (components without an archive have nothing to look for).
void ExpectArchivesUnpacked(const std::vector<int>& ids, const std::vector<int>& except = {})
{
    for (int id : ids) {
        const SetUp::DeploymentRow* row = SetUp::FindDeploymentRow(id);
        if (!row || std::find(except.begin(), except.end(), id) != except.end())
            continue;
        const std::string base = row->base == SetUp::DeployBase::kServers ? kRoot + "\\VRX Servers\\" : kRoot + "\\";
        EXPECT_TRUE(Exists(base + row->folder + "\\standin.txt")) << id << ": " << base + row->folder;
    }
}

// Every service of the components' step rows: registered by the component's install script (the
// stand-in scripts register them with automatic start), with the start type given when one is. Of the
// brand's stream services the install script registers edition 2's.
void ExpectServicesRegistered(const std::vector<int>& ids, DWORD startType = 0)
{
    const int brandType = SetUp::CConfigXmlHandler::GetInstance()->GetBrandType();
    for (int id : ids) {
        const SetUp::ComponentRow& row = SetUp::Row(id);
        const std::vector<std::string> services =
            row.streamServices ? std::vector<std::string>{SetUp::MainStreamService(brandType)} : row.services;
        for (const std::string& name : services) {
            const int type = ServiceStartType(name);
            EXPECT_NE(type, -1) << id << ": service " << name << " not registered";
            if (startType && type != -1) {
                EXPECT_EQ(type, static_cast<int>(startType)) << id << ": service " << name;
            }
        }
    }
}

// Each installed component's log lines, once per component.
void ExpectEachComponentOnce(const std::string& log, const std::vector<int>& ids)
{
    for (int id : ids) {
        const std::string name = SetUp::GetComponentName(id);
        EXPECT_EQ(Count(log, "] " + name + " installing start"), 1) << name;
    }
}

// The platform servers of the full package, unattended: 10 components + 7 stages, every component's
// archive in its folder, the uninstall entry and the shortcuts, the finished callback once.
TEST(Install, PlatformServersUnattended)
{
    Reports reports;
    Listen(reports);
    SetUp::CInstallState::GetInstance()->SetUnattended(true);
    SetUp::CModeMgr::GetInstance()->SetServerSelected(true);
    SetUp::CModeMgr::GetInstance()->DetectInstallMode();
    ASSERT_EQ(SetUp::CModeMgr::GetInstance()->GetRunMode(), SetUp::kInstallModeFirstInstall);
    CProcessMgr* engine = CProcessMgr::GetInstance();
    engine->install({SetUp::kPartPlatformServers}, kRoot, true);

    ExpectProgressOfWholeRun(reports.progress, 17);
    EXPECT_EQ(reports.finished.load(), 1);
    EXPECT_EQ(engine->GetFailures(), std::vector<std::string>());
    ExpectArchivesUnpacked({0, 1, 2, 3, 5, 6, 9, 11, 10, 103});
    // The components' steps ran their install scripts, which registered the stand-in services; SYS's
    // with its certificates. (The legacy central server, 2, has no archive: its steps find no folder.)
    ExpectServicesRegistered({0, 1, 3, 5, 6, 9, 11, 10, 103});
    EXPECT_TRUE(Base::CServerManager::GetInstance()->isServiceExist("SYS"));
    EXPECT_TRUE(Exists(kRoot + "\\VRX Servers\\SYS\\META_INFO\\SYS\\runtime_script\\maintain\\DefaultCert\\A-server"));
    EXPECT_TRUE(Exists(
        kRoot + "\\VRX Servers\\SYS\\META_INFO\\SYS\\runtime_script\\maintain\\DefaultCert\\Distributed-Server"));
    // The runtime stage went through the redistributables (the deployment's own tests say how).
    EXPECT_TRUE(std::any_of(reports.status.begin(), reports.status.end(),
                            [](const std::wstring& text) { return text.find(L"vcredist2015") != std::wstring::npos; }));
    EXPECT_EQ(UninstallValue(SetUp::kProductFull, "InstallLocation"), kRoot);
    EXPECT_EQ(UninstallValue(SetUp::kProductFull, "DisplayVersion"), "2.4.1");
    EXPECT_EQ(UninstallValue(SetUp::kProductFull, "Publisher"), "Vantrel");
    EXPECT_EQ(UninstallValue(SetUp::kProductFull, "DataBaseServiceManager"), "0");
    EXPECT_FALSE(UninstallValue(SetUp::kProductFull, "DisplayName").empty());
    EXPECT_FALSE(UninstallValue(SetUp::kProductFull, "UninstallString").empty());

    // The agent was deployed: its service manager and the uninstaller in the start menu.
    const std::vector<std::wstring> links = Links(SetUp::CMenuAndDesk(kRoot).GetShortcutFolder(false));
    EXPECT_TRUE(std::any_of(links.begin(), links.end(),
                            [](const std::wstring& name) { return name.rfind(L"Uninstall ", 0) == 0; }));
    EXPECT_TRUE(std::any_of(links.begin(), links.end(), [](const std::wstring& name) {
        return name.find(L" Service Manager.lnk") != std::wstring::npos;
    }));

    const std::string log = StopLogAndRead(kLogDir);
    ExpectEachComponentOnce(log, {0, 1, 2, 3, 5, 6, 9, 11, 10, 103});
    for (size_t at = log.find("] FAILED"); at != std::string::npos; at = log.find("] FAILED", at + 1)) {
        const size_t begin = log.rfind('\n', at) + 1;
        ADD_FAILURE() << log.substr(begin, log.find('\n', at) - begin);
    }
    // A first installation of the full package runs the cleaner tool before the runtimes.
    EXPECT_NE(log.find("cleaner check:"), std::string::npos);
    EXPECT_NE(log.find("install and initialize database time:"), std::string::npos);
    EXPECT_NE(log.find("Other server1 install time:"), std::string::npos);
    EXPECT_NE(log.find("Other server2 install time:"), std::string::npos);
    // The operation's run was gathered once, before it started: the component objects of its groups and
    // of its stages shared it.
    EXPECT_EQ(Count(log, "the run is gathered for"), 1) << FailureContext(log, {"gathered"}, kRoot);
    // The machine is kept for the removal that starts with the platform servers installed
    // (engine-install-full; kept only when this case passed).
    std::string listed;
    ASSERT_NO_FATAL_FAILURE(KeepForTheCopies(SetUp::kProductFull, listed));
    EXPECT_NE(listed.find("SYS\n"), std::string::npos) << listed;
}

// Every server's folder has its crash monitor "CrashServerDamon.exe", and the groups install at once.
// A component's steps end its own monitor (it holds the component's files) and no other: each monitor
// is started before the run (an earlier installation's) and again as soon as its component is
// installed (as its service would start it). Those started again, and those of components this part
// does not install, still run when the installation ends, and no step fails for any of them.
TEST(Install, EachComponentEndsOnlyItsOwnCrashMonitor)
{
    struct Monitor {
        int componentId;
        std::string path;
        std::unique_ptr<IdleProgram> before, after;
    };
    std::vector<Monitor> monitors;
    for (const SetUp::ComponentRow& row : SetUp::ComponentRows()) {
        for (const std::string& program : row.processes) {
            if (program.size() >= 20 && program.compare(program.size() - 20, 20, "CrashServerDamon.exe") == 0)
                monitors.push_back({row.id, kRoot + "\\" + row.folder + "\\" + program, nullptr, nullptr});
        }
    }
    ASSERT_GE(monitors.size(), 8u);
    for (Monitor& monitor : monitors) {
        monitor.before = std::make_unique<IdleProgram>(monitor.path);
        ASSERT_TRUE(monitor.before->Running()) << monitor.path;
    }

    Reports reports;
    Listen(reports);
    CProcessMgr* engine = CProcessMgr::GetInstance();
    const std::wstring installed = SetUp::CCharacterMgr::GetInstance()->GetString("installed") + L" ";
    std::mutex mutex;
    engine->setProcessTextFunc([&](const std::wstring& text) {
        std::lock_guard<std::mutex> lock(mutex);
        for (Monitor& monitor : monitors) {
            if (!monitor.after &&
                text == installed + Base::StringToWString(SetUp::GetComponentName(monitor.componentId)))
                monitor.after = std::make_unique<IdleProgram>(monitor.path);
        }
    });
    SetUp::CInstallState::GetInstance()->SetUnattended(true);
    SetUp::CModeMgr::GetInstance()->SetServerSelected(true);
    SetUp::CModeMgr::GetInstance()->DetectInstallMode();
    engine->install({SetUp::kPartPlatformServers}, kRoot, true);

    EXPECT_EQ(reports.finished.load(), 1);
    EXPECT_EQ(engine->GetFailures(), std::vector<std::string>());
    std::lock_guard<std::mutex> lock(mutex);
    for (const Monitor& monitor : monitors) {
        if (monitor.after) {
            EXPECT_TRUE(monitor.after->Running()) << monitor.path << ": ended by another component's step";
            EXPECT_FALSE(monitor.before->Running()) << monitor.path << ": not ended by its own component's step";
        } else {
            EXPECT_TRUE(monitor.before->Running()) << monitor.path << ": its component was not installed";
        }
    }
    // The components of the part that have a crash monitor were all installed.
    for (int id : {SetUp::kComponentSys, SetUp::kComponentStreamingGateway, SetUp::kComponentThirdPluginServer,
                   SetUp::kComponentExtendedDeviceAccess, SetUp::kComponentQuavServer}) {
        EXPECT_TRUE(std::any_of(monitors.begin(), monitors.end(),
                                [id](const Monitor& m) { return m.componentId == id && m.after; }))
            << "component " << id;
    }
    const std::string log = StopLogAndRead(kLogDir);
    for (size_t at = log.find("] FAILED"); at != std::string::npos; at = log.find("] FAILED", at + 1)) {
        const size_t begin = log.rfind('\n', at) + 1;
        ADD_FAILURE() << log.substr(begin, log.find('\n', at) - begin);
    }
}

// A mirror hot spare's servers: the steps set the services that the spare must not start by itself to
// start on demand, and SYS's configuration says what the machine is.
TEST(Install, MirrorHotSpareServersStartOnDemand)
{
    Reports reports;
    Listen(reports);
    SetUp::CInstallState::GetInstance()->SetUnattended(true);
    SetUp::CModeMgr::GetInstance()->SetServerSelected(true);
    SetUp::CModeMgr::GetInstance()->DetectInstallMode();
    SetUp::CModeMgr::GetInstance()->SetInstallType(SetUp::kInstallTypeMirrorHotSpare);
    CProcessMgr* engine = CProcessMgr::GetInstance();
    engine->install({SetUp::kPartPlatformServers}, kRoot, true);
    EXPECT_EQ(reports.finished.load(), 1);
    EXPECT_EQ(engine->GetFailures(), std::vector<std::string>());

    ExpectServicesRegistered({3, 6, 9, 11}, SERVICE_DEMAND_START);
    const std::string config =
        ReadFile(kRoot + "\\VRX Servers\\SYS\\META_INFO\\SYS\\runtime_script\\maintain\\Config.xml");
    EXPECT_NE(config.find("<InstallType>2</InstallType>"), std::string::npos) << config;
    EXPECT_NE(config.find("<Value>" + kRoot + "\\VRX Servers\\PostgreSQL11.8\\</Value>"), std::string::npos) << config;
    const std::string log = StopLogAndRead(kLogDir);
    for (size_t at = log.find("] FAILED"); at != std::string::npos; at = log.find("] FAILED", at + 1)) {
        const size_t begin = log.rfind('\n', at) + 1;
        ADD_FAILURE() << log.substr(begin, log.find('\n', at) - begin);
    }
}

// The text of the first element of that name in the XML text, "" when there is none.
std::string ElementText(const std::string& xml, const std::string& name)
{
    const size_t open = xml.find("<" + name + ">");
    if (open == std::string::npos)
        return "";
    const size_t begin = open + name.size() + 2;
    return xml.substr(begin, xml.find("</" + name + ">", begin) - begin);
}

// A shared-storage hot spare: the central server's settings of SYS reach SYS's files on a first
// installation, where SYS's archive is unpacked on the database group's thread while the central
// server's step runs on another, and again on a repair, whose unpacking replaces SYS's files.
TEST(Install, SharedHotSpareSettingsReachSysFilesOnFirstInstallationAndRepair)
{
    Reports reports;
    Listen(reports);
    SetUp::CInstallState* state = SetUp::CInstallState::GetInstance();
    state->SetUnattended(true);
    state->SetDBDataPath(kRoot + "\\DBData");
    SetUp::CModeMgr::GetInstance()->SetServerSelected(true);
    SetUp::CModeMgr::GetInstance()->DetectInstallMode();
    SetUp::CModeMgr::GetInstance()->SetInstallType(SetUp::kInstallTypeSharedStorageHotSpare);
    CProcessMgr* engine = CProcessMgr::GetInstance();
    const std::string maintain = kRoot + "\\VRX Servers\\SYS\\META_INFO\\SYS\\runtime_script\\maintain";
    const auto expectSettings = [&](const char* run) {
        const std::string config = ReadFile(maintain + "\\Config.xml");
        const std::string setup = ElementText(config, "Setup");
        ASSERT_FALSE(setup.empty()) << run << ": " << config;
        EXPECT_EQ(ElementText(setup, "IsSysPath"), "0") << run << ": " << config;
        EXPECT_EQ(ElementText(setup, "InstallType"), "1") << run << ": " << config;
        EXPECT_EQ(setup.find("SysStore"), std::string::npos) << run << ": the store path is emptied: " << config;
        EXPECT_EQ(ElementText(config, "Value"), kRoot + "\\VRX Servers\\PostgreSQL11.8\\") << run;
        const std::string storage = ReadFile(maintain + "\\Storage.xml");
        EXPECT_EQ(ElementText(storage, "Path"), kRoot + "\\DBData") << run << ": " << storage;
    };

    engine->install({SetUp::kPartPlatformServers}, kRoot, true);
    EXPECT_EQ(engine->GetFailures(), std::vector<std::string>());
    expectSettings("first installation");

    const char* const kRepairStarts = "--- the repair starts ---";
    LOG("%s", kRepairStarts);
    state->SetOperateType(SetUp::kOperateRepair);
    engine->install({SetUp::kPartPlatformServers}, kRoot, true);
    state->SetOperateType(SetUp::kOperateNone);
    // Here only SYS and the central server are looked at in the repair: the repair of the other
    // components is the subject of their own tests.
    for (const std::string& failure : engine->GetFailures()) {
        EXPECT_EQ(failure.find("(2):"), std::string::npos) << failure;
        EXPECT_EQ(failure.find("(3):"), std::string::npos) << failure;
    }
    expectSettings("repair");
    EXPECT_EQ(reports.finished.load(), 2);

    const std::string log = StopLogAndRead(kLogDir);
    EXPECT_NE(log.find("SetSetupXmlValues"), std::string::npos);
    // No failed action in either run, whatever component's: the repair removes and registers again the
    // services that the first installation's scripts started moments before.
    const size_t repair = log.find(kRepairStarts);
    for (size_t at = log.find("] FAILED"); at != std::string::npos; at = log.find("] FAILED", at + 1)) {
        const size_t begin = log.rfind('\n', at) + 1;
        ADD_FAILURE() << (repair != std::string::npos && at > repair ? "repair: " : "first installation: ")
                      << log.substr(begin, log.find('\n', at) - begin);
    }
    if (HasFailure())
        std::printf("%s", FailureContext(log, {"service", "FAILED", kRepairStarts}, kRoot).c_str());
}

// The servers and the stream media server: the web service and the agent that both parts bring are
// installed once, and the bar ends at 100 once.
TEST(Install, ServersAndStreamServerInstallSharedComponentsOnce)
{
    Reports reports;
    Listen(reports);
    SetUp::CInstallState::GetInstance()->SetUnattended(true);
    SetUp::CModeMgr::GetInstance()->SetServerSelected(true);
    SetUp::CModeMgr::GetInstance()->SetStreamServerSelected(true);
    CProcessMgr* engine = CProcessMgr::GetInstance();
    engine->install({SetUp::kPartPlatformServers, SetUp::kPartStreamMediaServer}, kRoot, true);

    ExpectProgressOfWholeRun(reports.progress, 18);
    EXPECT_EQ(reports.finished.load(), 1);
    // The streaming gateway and the stream media server carry the same stream service; their units
    // take turns, so neither removes the service while the other registers it.
    EXPECT_EQ(engine->GetFailures(), std::vector<std::string>());
    ExpectServicesRegistered({6, 102});
    ExpectArchivesUnpacked({0, 1, 2, 3, 5, 6, 9, 11, 10, 103, 102});
    const std::string log = StopLogAndRead(kLogDir);
    ExpectEachComponentOnce(log, {0, 1, 2, 3, 5, 6, 9, 11, 10, 103, 102});
    if (HasFailure())
        std::printf("%s", FailureContext(log, {"STREAM", "Stream", "FAILED"}, kRoot).c_str());
}

// A component whose archive does not unpack is recorded; the others are installed, every stage is
// counted, the uninstall entry is written, and the failure is told once at the end.
TEST(Install, DamagedArchiveIsRecordedAndTheRunGoesOn)
{
    const std::vector<int> damaged = DamagedIds();
    ASSERT_FALSE(damaged.empty()) << "INSTALL_DAMAGED_IDS";
    Reports reports;
    Listen(reports);
    SetUp::CInstallState::GetInstance()->SetUnattended(true);
    SetUp::CModeMgr::GetInstance()->SetServerSelected(true);
    CProcessMgr* engine = CProcessMgr::GetInstance();
    engine->install({SetUp::kPartPlatformServers}, kRoot, true);

    ExpectProgressOfWholeRun(reports.progress, 17);
    EXPECT_EQ(reports.finished.load(), 1);
    const std::vector<std::string> failures = engine->GetFailures();
    ASSERT_TRUE(engine->HasFailures());
    for (int id : damaged) {
        const std::string tag = "(" + std::to_string(id) + ")";
        EXPECT_TRUE(std::any_of(failures.begin(), failures.end(), [&](const std::string& f) {
            return f.find(tag) != std::string::npos;
        })) << id;
    }
    ExpectArchivesUnpacked({0, 1, 2, 3, 5, 6, 9, 11, 10, 103}, damaged);
    EXPECT_EQ(UninstallValue(SetUp::kProductFull, "InstallLocation"), kRoot);

    const std::string log = StopLogAndRead(kLogDir);
    EXPECT_EQ(Count(log, "Slient install error: The installation has ended, but these components"), 1);
}

// The database's cluster not created in an unattended installation of the platform servers: with no
// page to cancel the run, the engine stops it as after an abort. The database group starts neither the
// upgrade tool nor the central server, which need the database; no later stage runs (no uninstall entry
// claims the platform), the finished callback still comes; then the engine rolls the installation back
// by itself (the database's unit, begun, is taken back), and the run's code is the failure's.
TEST(Install, DatabaseInitFailureUnattendedStopsTheRun)
{
    WriteFile(StandinRecordFolder() + "\\initdb.2", ""); // the stand-in initdb script: creation failed
    Reports reports;
    Listen(reports);
    SetUp::CInstallState::GetInstance()->SetUnattended(true);
    SetUp::CInstallState::GetInstance()->SetDBDataPath(kWork + "\\data");
    SetUp::CModeMgr::GetInstance()->SetServerSelected(true);
    SetUp::CModeMgr::GetInstance()->DetectInstallMode();
    ASSERT_EQ(SetUp::CModeMgr::GetInstance()->GetRunMode(), SetUp::kInstallModeFirstInstall);
    CProcessMgr* engine = CProcessMgr::GetInstance();
    const std::shared_ptr<SetUp::OperationRun> install = engine->Install({SetUp::kPartPlatformServers}, kRoot, true);

    EXPECT_EQ(reports.finished.load(), 1);
    EXPECT_EQ(engine->RollbackCause(), SetUp::StopReason::kDatabaseInitFailed);
    // The caller holds the installation it started: it stopped for its database, and its end was signalled.
    ASSERT_TRUE(install);
    EXPECT_EQ(install->Name(), "install");
    EXPECT_EQ(install->Outcome().Stopped(), SetUp::StopReason::kDatabaseInitFailed);
    EXPECT_EQ(install->Outcome().ExitCode(), static_cast<int>(SetUp::kExitInstallFailure));
    EXPECT_TRUE(install->Outcome().Finished());
    const std::vector<std::string> failures = engine->GetFailures();
    EXPECT_TRUE(std::any_of(failures.begin(), failures.end(), [](const std::string& failure) {
        return failure.find("rolled back after it stopped (database-init-failed)") != std::string::npos;
    })) << testing::PrintToString(failures);
    EXPECT_EQ(engine->FailureExitCode(), static_cast<int>(SetUp::kExitInstallFailure));
    const SetUp::DeploymentRow* database = SetUp::FindDeploymentRow(SetUp::kComponentDatabase);
    ASSERT_TRUE(database);
    EXPECT_FALSE(Exists(kRoot + "\\VRX Servers\\" + database->folder)) << "the database's unit is taken back";
    EXPECT_FALSE(Exists(kRoot + "\\VRX Servers\\SYS"));
    EXPECT_FALSE(Base::CServerManager::GetInstance()->isServiceExist("SYS"));
    EXPECT_EQ(UninstallValue(SetUp::kProductFull, "InstallLocation"), "");
    const std::string log = StopLogAndRead(kLogDir);
    for (int id : {SetUp::kComponentDbUpgradeTool, SetUp::kComponentSys}) {
        const std::string name = SetUp::GetComponentName(id);
        EXPECT_EQ(log.find("] " + name + " installing start"), std::string::npos) << name << " started after the failure";
    }
    EXPECT_NE(log.find("Slient install error: Generating database cluster failed."), std::string::npos) << log;
    EXPECT_NE(log.find("the installation stops after the failed database initialisation"), std::string::npos);
    EXPECT_NE(log.find("the roll-back of the installation into"), std::string::npos) << log;
    // The engine's last operation is the roll-back it began by itself: its failures are those read above.
    EXPECT_EQ(LastOperationBegun(log), "rollback") << log;
}

// The desktop-client package: five stages (and the MSI client's entry check, counted beyond them),
// the client below the install root, its uninstall entry; no finished callback from this worker.
// The open-API package's part on a computer without a platform, unattended: the stack's members, the
// agent, the web service and the database, each once on the worker, every stage counted. The stack's
// install scripts registered its services, the runtimes' environment scripts made them known, the
// gateway's database scripts wait in the database's folder for its initialisation, and the package's
// uninstall entry is written. (The web service's, the database's and the agent's steps come with their
// components; their archives are unpacked all the same.)
TEST(OpenApiInstall, InstallsTheStackUnattended)
{
    Reports reports;
    Listen(reports);
    SetUp::CInstallState::GetInstance()->SetUnattended(true);
    SetUp::CModeMgr::GetInstance()->DetectInstallMode();
    ASSERT_EQ(SetUp::CModeMgr::GetInstance()->GetRunMode(), SetUp::kInstallModeFirstInstall);
    CProcessMgr* engine = CProcessMgr::GetInstance();
    engine->install({SetUp::kPartOpenApi}, kRoot, true);

    const std::vector<int> stack = {200, 201, 202, 203, 204, 205, 206, 207};
    ExpectProgressOfWholeRun(reports.progress, 18);
    EXPECT_EQ(reports.finished.load(), 1);
    for (const std::string& failure : engine->GetFailures())
        for (int id : stack)
            EXPECT_EQ(failure.find(SetUp::GetComponentName(id)), std::string::npos) << failure;
    ExpectArchivesUnpacked({200, 201, 202, 203, 204, 205, 206, 207, 103, 5, 0});
    ExpectServicesRegistered({202, 203, 204, 205});
    const std::string openApi = kRoot + "\\VRX Servers\\OpenAPI";
    EXPECT_TRUE(Exists(kRoot + "\\VRX Servers\\PostgreSQL11.8\\Brevant_init\\x-createDB-Integration.bat"));
    EXPECT_TRUE(Exists(kRoot + "\\VRX Servers\\PostgreSQL11.8\\Brevant_update\\x-createDB-Integration.bat"));
    EXPECT_EQ(ReadFile(openApi + "\\Brevant\\conf\\gateway.conf"), ReadFile(openApi + "\\Brevant\\conf-backup\\gateway.conf"));
    const std::string storage = ReadFile(openApi + "\\OpenDataServer\\maintain\\Storage.xml");
    EXPECT_NE(storage.find("<HotSpareInstallType>0</HotSpareInstallType>"), std::string::npos) << storage;
    EXPECT_NE(storage.find("<InstallPath>" + kRoot), std::string::npos) << storage;
    EXPECT_EQ(UninstallValue(SetUp::kProductOpenApi, "InstallLocation"), kRoot);

    const std::string log = StopLogAndRead(kLogDir);
    ExpectEachComponentOnce(log, stack);
    for (const char* step : {"Jre", "Nodejs", "Redis", "Minio", "Brevant", "OpenDataServer"})
        for (const char* when : {"Installing", "Installed"}) {
            const std::string name = std::string("SetUp::CComponent::") + step + when;
            EXPECT_NE(log.find(name + " ["), std::string::npos) << name;
            for (size_t at = log.find(name + " ["); at != std::string::npos; at = log.find(name + " [", at + 1)) {
                const std::string line = log.substr(at, log.find('\n', at) - at);
                EXPECT_EQ(line.find("] FAILED"), std::string::npos) << line;
            }
        }
}

TEST(ClientInstall, InstallsTheClientInFiveStages)
{
    Reports reports;
    Listen(reports);
    SetUp::CInstallState::GetInstance()->SetUnattended(true);
    CProcessMgr* engine = CProcessMgr::GetInstance();
    const std::shared_ptr<SetUp::OperationRun> install = engine->InstallClient(kRoot, true);

    // No MSI client here: its (absent) entry is removed and counted as a sixth stage at 100.
    ASSERT_EQ(reports.progress.size(), 6u);
    EXPECT_EQ(reports.progress[4], 100);
    EXPECT_EQ(reports.progress[5], 100);
    EXPECT_EQ(reports.finished.load(), 0);
    EXPECT_EQ(engine->GetFailures(), std::vector<std::string>());
    // The caller holds the installation it started: its outcome is the one the engine reports.
    ASSERT_TRUE(install);
    EXPECT_TRUE(install->Outcome().Finished());
    EXPECT_EQ(install->Outcome().FailureTexts(), std::vector<std::string>());
    EXPECT_EQ(install->Outcome().ExitCode(), static_cast<int>(SetUp::kExitSuccess));
    EXPECT_EQ(UninstallValue(SetUp::kProductClient, "InstallLocation"), kRoot);
    EXPECT_TRUE(Exists(kRoot + "\\Client\\standin.txt"));

    const std::string log = StopLogAndRead(kLogDir);
    ExpectEachComponentOnce(log, {SetUp::kComponentClient});
    EXPECT_NE(log.find("product [1] install time = ["), std::string::npos);
}

// The client-only installation records what it begins before its first change, as the install
// operation does: where, the client's part and unit, the unit's end and the operation's.
TEST(ClientInstall, RecordsItsOperationInTheRunRecord)
{
    Reports reports;
    Listen(reports);
    SetUp::CInstallState::GetInstance()->SetUnattended(true);
    const std::string path = SetUp::InstallRunRecordPath();
    DeleteFileW(Base::StringToWString(path).c_str());
    CProcessMgr::GetInstance()->installClient(kRoot, true);

    const std::string text = SetUp::ReadRunRecordFile(path);
    const SetUp::RunRecordReading reading = SetUp::ReadRunRecord(text);
    ASSERT_EQ(reading.operations.size(), 1u) << path << ":\n" << text;
    const SetUp::RecordedOperation& operation = reading.operations.front();
    EXPECT_EQ(operation.start.operation, "install");
    EXPECT_EQ(operation.start.root, kRoot);
    EXPECT_EQ(operation.start.parts, std::vector<int>{SetUp::kPartClient});
    EXPECT_EQ(operation.start.components, std::vector<int>{SetUp::kComponentClient});
    EXPECT_EQ(operation.begun, std::vector<int>{SetUp::kComponentClient});
    EXPECT_TRUE(operation.notEnded.empty()) << text;
    EXPECT_TRUE(operation.finished) << text;
    EXPECT_EQ(operation.outcome, "succeeded") << text;
    EXPECT_TRUE(reading.Unfinished().empty()) << text;
}

// An MSI-based client of this very version keeps its entry: five stages, no sixth.
TEST(ClientInstall, MsiClientOfThePackagesVersionKeepsItsEntry)
{
    SetUp::CRegeditInfo registry;
    ASSERT_TRUE(registry.WriteUninstallValue("DisplayVersion", "2.4.1", SetUp::kProductClientMsi));
    Reports reports;
    Listen(reports);
    SetUp::CInstallState::GetInstance()->SetUnattended(true);
    CProcessMgr::GetInstance()->installClient(kRoot, true);

    ASSERT_EQ(reports.progress.size(), 5u);
    EXPECT_EQ(reports.progress.back(), 100);
    EXPECT_EQ(UninstallValue(SetUp::kProductClientMsi, "DisplayVersion"), "2.4.1");
    registry.DeleteProductKey(SetUp::kProductClientMsi);
}

// Two operations one after another in one process (a silent repair after a modify, a second run from the
// same pages): the second counts its own stages from none, so its bar goes as the first one's did
// instead of going on from where the first one stopped.
TEST(ClientInstall, ASecondRunInTheSameProcessCountsItsOwnStages)
{
    SetUp::CInstallState::GetInstance()->SetUnattended(true);
    CProcessMgr* engine = CProcessMgr::GetInstance();
    std::vector<std::vector<int>> runs;
    for (int run = 0; run < 2; ++run) {
        Reports reports;
        Listen(reports);
        engine->installClient(kRoot, true);
        runs.push_back(reports.progress);
    }
    engine->setProcessValueFunc(nullptr);
    engine->setProcessTextFunc(nullptr);
    engine->setInstallFinishedFunc(nullptr);

    EXPECT_EQ(runs[0], (std::vector<int>{20, 40, 60, 80, 100, 100}));
    EXPECT_EQ(runs[1], runs[0]) << "the second run counted on from the first one's stages";
    EXPECT_EQ(engine->GetFailures(), std::vector<std::string>());
}

} // namespace

// The storage-access package, unattended with its ports free: the database, then the service, then
// the agent; both install scripts registered their services, the product configuration records the
// install type, the uninstall entry is the storage-access product's.
TEST(SacInstall, StorageAccessPackageInstallsDatabaseThenService)
{
    Reports reports;
    Listen(reports);
    SetUp::CInstallState::GetInstance()->SetUnattended(true);
    SetUp::CModeMgr::GetInstance()->DetectInstallMode();
    ASSERT_EQ(SetUp::CConfigXmlHandler::GetInstance()->GetProductType(), SetUp::kProductSac);
    ASSERT_EQ(SetUp::CModeMgr::GetInstance()->GetRunMode(), SetUp::kInstallModeFirstInstall);
    CProcessMgr* engine = CProcessMgr::GetInstance();
    engine->install({SetUp::kPartStorageAccess}, kRoot, true);

    EXPECT_EQ(reports.finished.load(), 1);
    EXPECT_EQ(engine->GetFailures(), std::vector<std::string>());
    ExpectArchivesUnpacked({SetUp::kComponentMdb, SetUp::kComponentSac, SetUp::kComponentAgent});
    ExpectServicesRegistered({SetUp::kComponentMdb, SetUp::kComponentSac});
    const std::string config = ReadFile(Base::CFileUtils::GetProductPublicDir(SetUp::kProductSac) + "\\Config.xml");
    EXPECT_NE(config.find("<InstallType>0</InstallType>"), std::string::npos) << config;
    EXPECT_EQ(UninstallValue(SetUp::kProductSac, "InstallLocation"), kRoot);

    const std::string log = StopLogAndRead(kLogDir);
    ExpectEachComponentOnce(log, {SetUp::kComponentMdb, SetUp::kComponentSac});
    const size_t database = log.find("] mdb installing start");
    const size_t service = log.find("] sac installing start");
    ASSERT_NE(database, std::string::npos);
    EXPECT_LT(database, service) << "the database is installed first";
    EXPECT_EQ(log.find("] FAILED"), std::string::npos);
    // The machine is kept for the removal that starts with the package installed (engine-install-sac).
    std::string listed;
    ASSERT_NO_FATAL_FAILURE(KeepForTheCopies(SetUp::kProductSac, listed));
}

// The storage-access service's web port taken in an unattended run: nobody can choose another one, so
// the service is not installed on it and its Tomcat configuration keeps the delivered port; the rest of
// the package installs, and the run's one failure is the busy port, which its exit code says.
TEST(SacInstall, BusyWebPortUnattendedEndsWithThePortCode)
{
    PortHolder web(SetUp::kSacWebPort);
    ASSERT_TRUE(web.Held()) << "port 9012 is taken on this machine already";
    Reports reports;
    Listen(reports);
    SetUp::CInstallState::GetInstance()->SetUnattended(true);
    SetUp::CModeMgr::GetInstance()->DetectInstallMode();
    ASSERT_EQ(SetUp::CModeMgr::GetInstance()->GetRunMode(), SetUp::kInstallModeFirstInstall);
    CProcessMgr* engine = CProcessMgr::GetInstance();
    engine->install({SetUp::kPartStorageAccess}, kRoot, true);

    EXPECT_EQ(reports.finished.load(), 1);
    const std::vector<std::string> failures = engine->GetFailures();
    ASSERT_EQ(failures.size(), 1u) << testing::PrintToString(failures);
    EXPECT_NE(failures[0].find("port 9012 is in use"), std::string::npos) << failures[0];
    EXPECT_EQ(engine->FailureExitCode(), static_cast<int>(SetUp::kExitPortInUse));
    const std::string tomcat = kRoot + "\\VRX Servers\\StorageAccessComponent\\sac\\" + SetUp::kSacTomcatConfig;
    EXPECT_NE(ReadFile(tomcat).find("<Connector port=\"9012\""), std::string::npos) << "no port nobody chose";
    for (const std::string& service : SetUp::Row(SetUp::kComponentSac).services)
        EXPECT_EQ(ServiceStartType(service), -1) << service << " registered on a taken port";
    ExpectServicesRegistered({SetUp::kComponentMdb});
    ExpectArchivesUnpacked({SetUp::kComponentMdb, SetUp::kComponentSac, SetUp::kComponentAgent});
    const std::string log = StopLogAndRead(kLogDir);
    EXPECT_NE(log.find("no port prompt in an unattended run"), std::string::npos) << log;
}

// The storage-access database's port taken in an unattended run: the database step's abort ends the
// run as an attended one ends: no component starts after it (neither the service nor the agent is
// unpacked or registered without their database), no later stage runs (no uninstall entry claims the
// package), the finished callback still comes, and the run's code is the failure's.
TEST(SacInstall, BusyDatabasePortUnattendedStopsTheRun)
{
    PortHolder database(SetUp::kSacDatabasePort);
    ASSERT_TRUE(database.Held()) << "port 3306 is taken on this machine already";
    Reports reports;
    Listen(reports);
    SetUp::CInstallState::GetInstance()->SetUnattended(true);
    SetUp::CModeMgr::GetInstance()->DetectInstallMode();
    ASSERT_EQ(SetUp::CModeMgr::GetInstance()->GetRunMode(), SetUp::kInstallModeFirstInstall);
    CProcessMgr* engine = CProcessMgr::GetInstance();
    engine->install({SetUp::kPartStorageAccess}, kRoot, true);

    EXPECT_EQ(reports.finished.load(), 1);
    const std::vector<std::string> failures = engine->GetFailures();
    ASSERT_EQ(failures.size(), 1u) << testing::PrintToString(failures);
    EXPECT_NE(failures[0].find("port 3306"), std::string::npos) << failures[0];
    EXPECT_EQ(engine->FailureExitCode(), static_cast<int>(SetUp::kExitInstallFailure));
    for (int id : {SetUp::kComponentSac, SetUp::kComponentAgent}) {
        const SetUp::DeploymentRow* row = SetUp::FindDeploymentRow(id);
        ASSERT_NE(row, nullptr);
        const std::string base = row->base == SetUp::DeployBase::kServers ? kRoot + "\\VRX Servers\\" : kRoot + "\\";
        EXPECT_FALSE(Exists(base + row->folder)) << id << " installed after the abort";
    }
    for (const std::string& service : SetUp::Row(SetUp::kComponentSac).services)
        EXPECT_EQ(ServiceStartType(service), -1) << service;
    EXPECT_EQ(ServiceStartType("TuvoAgent"), -1);
    EXPECT_EQ(UninstallValue(SetUp::kProductSac, "InstallLocation"), "");
    const std::string log = StopLogAndRead(kLogDir);
    EXPECT_NE(log.find("Slient install error: The port 3306 is occupied."), std::string::npos) << log;
    EXPECT_NE(log.find("the installation stops"), std::string::npos) << log;
    EXPECT_EQ(log.find("] sac installing start"), std::string::npos) << log;
}

// A "tomcat8Sac" service of another program (a Tomcat of the same name): a first installation of the
// storage-access package refuses before anything changes, and the service stays.
TEST(SacInstall, ForeignTomcatServiceRefusesTheFirstInstallation)
{
    SetUp::CInstallState::GetInstance()->SetUnattended(true);
    SetUp::CModeMgr::GetInstance()->DetectInstallMode();
    SC_HANDLE manager = OpenSCManagerW(nullptr, nullptr, SC_MANAGER_ALL_ACCESS);
    ASSERT_NE(manager, nullptr);
    SC_HANDLE service = CreateServiceW(manager, L"tomcat8Sac", L"tomcat8Sac", SERVICE_ALL_ACCESS,
                                       SERVICE_WIN32_OWN_PROCESS, SERVICE_DEMAND_START, SERVICE_ERROR_NORMAL,
                                       L"\"C:\\Other\\tomcat8.exe\"", nullptr, nullptr, nullptr, nullptr, nullptr);
    ASSERT_NE(service, nullptr);
    const std::string root = kWork + "\\foreign";
    EXPECT_EQ(CProcessMgr::GetInstance()->InstallRefusal({SetUp::kPartStorageAccess}, root),
              static_cast<int>(SetUp::kExitServiceConflict));
    EXPECT_TRUE(Base::CServerManager::GetInstance()->isServiceExist("tomcat8Sac")) << "someone else's service stays";
    EXPECT_FALSE(Exists(root));
    DeleteService(service);
    CloseServiceHandle(service);
    CloseServiceHandle(manager);
}

// --- removal of what an installation left ---------------------------------------------------------------

// Whether this machine is a copy of one that an installation case kept: Installed.TheOpenApiStack
// (engine-install-openapi), Install.PlatformServersUnattended (engine-install-full) or
// SacInstall.StorageAccessPackageInstallsDatabaseThenService (engine-install-sac).
bool OnInstalledMachine()
{
    const char* from = std::getenv("WINE_MACHINE_FROM");
    return from && std::string(from).rfind("engine-install-", 0) == 0;
}

// Where the kept machine's installation lists the services of the installed components that ran at its end,
// and the installed components as the engine finds them.
const std::string kRunningServices = kWork + "\\running services.txt";
const std::string kInstalledComponents = kWork + "\\installed components.txt";

std::string ComponentsLine(const std::vector<int>& ids)
{
    std::string line;
    for (int id : ids)
        line += std::to_string(id) + " ";
    return line;
}

// At the end of an installation case whose machine is kept (its program ends with 0 only when the case
// passed): the product registered in kRoot, the services of the installed components that run (listed) and the
// installed components written for the copies.
void KeepForTheCopies(int productType, std::string& listed)
{
    ASSERT_EQ(UninstallValue(productType, "InstallLocation"), kRoot);
    CProcessMgr* engine = CProcessMgr::GetInstance();
    const std::vector<int> components = engine->GetInstalledComponents();
    ASSERT_FALSE(components.empty());
    const int brandType = SetUp::CConfigXmlHandler::GetInstance()->GetBrandType();
    listed.clear();
    for (int id : components)
        for (const std::string& service : SetUp::RowServices(SetUp::Row(id), brandType))
            if (Base::CServerManager::GetInstance()->isServiceRunning(service) &&
                listed.find(service + "\n") == std::string::npos)
                listed += service + "\n";
    ASSERT_FALSE(listed.empty()) << "no service of the installation runs";
    WriteFile(kRunningServices, listed);
    ASSERT_EQ(ReadFile(kRunningServices), listed) << kRunningServices;
    WriteFile(kInstalledComponents, ComponentsLine(components));
    ASSERT_EQ(ReadFile(kInstalledComponents), ComponentsLine(components)) << kInstalledComponents;
    std::printf("installed below %s; running services:\n%s", kRoot.c_str(), listed.c_str());
}

// On a copy of a kept machine: the product is registered in kRoot, the engine finds the components the
// installation left, and the services that ran at the end of the installation run again (each waited for;
// the machine's service manager started them as it started).
void InstalledOnTheCopy(int productType)
{
    ASSERT_EQ(UninstallValue(productType, "InstallLocation"), kRoot) << "not a copy of the installed machine";
    ASSERT_EQ(ComponentsLine(CProcessMgr::GetInstance()->GetInstalledComponents()), ReadFile(kInstalledComponents))
        << "the components the installation left";
    const std::string listed = ReadFile(kRunningServices);
    ASSERT_FALSE(listed.empty()) << kRunningServices;
    Base::CServerManager* services = Base::CServerManager::GetInstance();
    size_t begin = 0;
    while (begin < listed.size()) {
        size_t end = listed.find('\n', begin);
        if (end == std::string::npos)
            end = listed.size();
        const std::string service = listed.substr(begin, end - begin);
        begin = end + 1;
        if (service.empty())
            continue;
        for (int i = 0; i < 600 && !services->isServiceRunning(service); ++i)
            Sleep(50);
        EXPECT_TRUE(services->isServiceRunning(service)) << service << " did not start with the machine";
    }
    ASSERT_FALSE(testing::Test::HasFailure());
}

// The open-API package's part, installed unattended into kRoot. On a copy of the machine that
// Installed.TheOpenApiStack kept it is there.
void InstallTheOpenApiStack()
{
    SetUp::CInstallState::GetInstance()->SetUnattended(true);
    SetUp::CModeMgr::GetInstance()->DetectInstallMode();
    if (!OnInstalledMachine()) {
        CProcessMgr::GetInstance()->install({SetUp::kPartOpenApi}, kRoot, true);
        return;
    }
    ASSERT_NO_FATAL_FAILURE(InstalledOnTheCopy(SetUp::kProductOpenApi));
}

// The installation the copies start from: the open-API package's part installed without a failure, the
// finished callback once, the product registered in kRoot; the services of its components that run at its
// end listed for the copies. The program leaves the machine as the installation left it.
TEST(Installed, TheOpenApiStack)
{
    ASSERT_FALSE(OnInstalledMachine());
    Reports reports;
    Listen(reports);
    ASSERT_NO_FATAL_FAILURE(InstallTheOpenApiStack());
    CProcessMgr* engine = CProcessMgr::GetInstance();
    ASSERT_EQ(engine->GetFailures(), std::vector<std::string>());
    ASSERT_EQ(reports.finished.load(), 1);
    std::string listed;
    ASSERT_NO_FATAL_FAILURE(KeepForTheCopies(SetUp::kProductOpenApi, listed));
    ASSERT_NE(listed.find("OpenDataServer\n"), std::string::npos) << listed;
}

// The removal of the installed product, unattended, after its installation in the same run: one stage for
// each installed component and two more, the finished callback once, nothing left behind (no failure,
// no service of the removed components, no uninstall entry, no install root; the clean-up after the
// removal included), and the removal's run record finished. Failures of the installation are its own
// cases' to judge.
void ExpectRemovedUnattended(int productType)
{
    SetUp::CInstallState::GetInstance()->SetOperateType(SetUp::kOperateRemove);
    SetUp::CModeMgr::GetInstance()->DetectInstallMode();
    ASSERT_EQ(SetUp::CModeMgr::GetInstance()->GetRunMode(), SetUp::kInstallModeSameVersion);
    CProcessMgr* engine = CProcessMgr::GetInstance();
    const std::vector<int> installed = engine->GetInstalledComponents();
    ASSERT_FALSE(installed.empty());
    // The removal is an operation of its own: it starts without the installation's failures.
    const size_t failuresBefore = 0;
    Reports reports;
    Listen(reports);
    const size_t logStart = StopLogAndRead(kLogDir).size();
    StartLog(kLogDir);
    // The clean-up after the components is a stage of the removal.
    const std::shared_ptr<SetUp::OperationRun> removal = engine->Uninstall(true);
    ASSERT_TRUE(removal);

    // The removal's status line is its own from the first: never a cancel's.
    const std::wstring brand = Base::StringToWString(SetUp::CConfigXmlHandler::GetInstance()->GetBrandName());
    ASSERT_FALSE(reports.status.empty());
    EXPECT_EQ(reports.status.front(), L"Uninstalling " + brand + L"...");
    for (const std::wstring& status : reports.status)
        EXPECT_EQ(status.find(L"Cancelling"), std::wstring::npos) << Base::WStringToString(status);
    ExpectProgressOfWholeRun(reports.progress, static_cast<int>(installed.size()) + 2);
    EXPECT_EQ(reports.finished.load(), 1);
    const std::vector<std::string> failures = engine->GetFailures();
    EXPECT_EQ(std::vector<std::string>(failures.begin() + static_cast<std::ptrdiff_t>(failuresBefore), failures.end()),
              std::vector<std::string>());
    // The caller holds the removal it started: its outcome is the one the engine reports.
    EXPECT_TRUE(removal->Outcome().Finished());
    EXPECT_EQ(removal->Outcome().FailureTexts(), failures);
    const int brandType = SetUp::CConfigXmlHandler::GetInstance()->GetBrandType();
    for (int id : installed)
        for (const std::string& service : SetUp::RowServices(SetUp::Row(id), brandType))
            EXPECT_EQ(ServiceStartType(service), -1) << id << ": service " << service << " still registered";
    EXPECT_EQ(UninstallValue(productType, "InstallLocation"), "");
    EXPECT_FALSE(Exists(kRoot)) << kRoot;
    EXPECT_EQ(RemovalLeftovers(productType, kRoot, {}), std::vector<std::string>());
    EXPECT_FALSE(Exists(Base::CFileUtils::GetPublicDir() + SetUp::CConfigXmlHandler::GetInstance()->GetBrandName() +
                        "\\" + Base::CFileUtils::GetProductGUID(productType)));
    const std::string record = SetUp::ReadRunRecordFile(SetUp::UninstallRunRecordPath());
    EXPECT_NE(record.find("operation uninstall\n"), std::string::npos) << record;
    EXPECT_NE(record.find("\nfinished "), std::string::npos) << record;
    for (int id : installed)
        EXPECT_NE(record.find("end " + std::to_string(id) + " removed\n"), std::string::npos) << record;
    const std::string log = StopLogAndRead(kLogDir).substr(logStart);
    for (int id : installed)
        EXPECT_NE(log.find("uninstall component " + std::to_string(id)), std::string::npos) << id;
    // Decided once on this thread (its run, its stage list and total), run by its worker.
    ExpectDecidedHereAndRunByItsWorker(log, "uninstall", static_cast<int>(installed.size()) + 2);
}

// The platform servers as Install.PlatformServersUnattended installs them; on a copy of the machine it kept
// (engine-install-full) they are there.
TEST(Uninstall, PlatformServersRemovedUnattended)
{
    SetUp::CInstallState::GetInstance()->SetUnattended(true);
    SetUp::CModeMgr::GetInstance()->SetServerSelected(true);
    SetUp::CModeMgr::GetInstance()->DetectInstallMode();
    if (OnInstalledMachine()) {
        ASSERT_NO_FATAL_FAILURE(InstalledOnTheCopy(SetUp::kProductFull));
    } else {
        CProcessMgr::GetInstance()->install({SetUp::kPartPlatformServers}, kRoot, true);
    }
    ASSERT_EQ(CProcessMgr::GetInstance()->GetFailures(), std::vector<std::string>());
    ExpectRemovedUnattended(SetUp::kProductFull);
}

TEST(OpenApiUninstall, StackRemovedUnattended)
{
    ASSERT_NO_FATAL_FAILURE(InstallTheOpenApiStack());
    ExpectRemovedUnattended(SetUp::kProductOpenApi);
}

// One of the stack's services that does not stop (it accepts the stop and runs on) is given up at the run's
// stop bound, shortened here (the product's own is two minutes, which the whole removal stays below), and the
// removal goes on: every other service, the uninstall entry, the shortcuts and every other file go, the
// service that stayed is named among what could not be removed, and the unattended removal's exit code is
// 1603. Windows keeps a service marked for deletion registered while its process runs; Wine drops it, and
// ends its process, once no handle to it is open: a handle held here keeps it as Windows does.
TEST(OpenApiUninstall, ServiceThatDoesNotStopIsGivenUpAtItsBoundAndReported)
{
    ASSERT_NO_FATAL_FAILURE(InstallTheOpenApiStack());
    CProcessMgr* engine = CProcessMgr::GetInstance();
    ASSERT_EQ(engine->GetFailures(), std::vector<std::string>());
    const std::string kService = "OpenDataServer";
    const std::string folder = kRoot + "\\VRX Servers\\OpenAPI\\OpenDataServer";
    Base::CServerManager* services = Base::CServerManager::GetInstance();
    ASSERT_TRUE(services->isServiceRunning(kService));
    WriteFile(folder + "\\OpenDataServer.ignore-stop", "");
    SetUp::RunBounds bounds;
    bounds.service.stopMs = 3000;
    bounds.service.removalMs = 3000;
    engine->SetRunBounds(bounds);
    SC_HANDLE manager = OpenSCManagerA(nullptr, nullptr, SC_MANAGER_CONNECT);
    SC_HANDLE held = OpenServiceA(manager, kService.c_str(), SERVICE_QUERY_STATUS);
    ASSERT_NE(held, nullptr);

    SetUp::CInstallState::GetInstance()->SetOperateType(SetUp::kOperateRemove);
    SetUp::CModeMgr::GetInstance()->DetectInstallMode();
    const std::vector<int> installed = engine->GetInstalledComponents();
    const size_t failuresBefore = 0; // the removal starts clean, without the installation's failures
    const ULONGLONG start = GetTickCount64();
    // The clean-up after the components is a stage of the removal.
    ASSERT_TRUE(engine->uninstall(true));
    const ULONGLONG took = GetTickCount64() - start;
    engine->SetRunBounds(SetUp::RunBounds());

    const std::string log = StopLogAndRead(kLogDir);
    EXPECT_LT(took, SetUp::kServiceStopWaitMs) << "the stop was waited for beyond the run's bound";
    EXPECT_NE(log.find("the service OpenDataServer did not stop within 3000 ms"), std::string::npos)
        << FailureContext(log, {kService}, kRoot);
    const std::vector<std::string> all = engine->GetFailures();
    const std::vector<std::string> failures(all.begin() + static_cast<std::ptrdiff_t>(failuresBefore), all.end());
    std::string named;
    for (const std::string& failure : failures)
        named += failure + "\n";
    EXPECT_NE(named.find("the service OpenDataServer is still registered"), std::string::npos) << named;
    // What stayed is told as what the removal could not take away, never as what did not install.
    EXPECT_NE(log.find("Slient install error: The uninstallation has ended, but these components could not be "
                       "removed completely:"),
              std::string::npos)
        << log;
    EXPECT_EQ(log.find("did not install completely"), std::string::npos) << log;
    SetUp::RemovalOutcome outcome;
    outcome.leftovers = static_cast<int>(failures.size());
    outcome.filesInUseLeftovers = engine->FilesInUseFailures();
    EXPECT_EQ(SetUp::RemovalExitCode(outcome), static_cast<int>(SetUp::kExitInstallFailure)) << named;

    // Everything else went.
    const int brandType = SetUp::CConfigXmlHandler::GetInstance()->GetBrandType();
    for (int id : installed)
        for (const std::string& service : SetUp::RowServices(SetUp::Row(id), brandType))
            if (service != kService)
                EXPECT_EQ(ServiceStartType(service), -1) << id << ": service " << service << " still registered";
    // What stayed is not files in use: the product stays registered, its uninstaller with it, for a second
    // removal.
    EXPECT_NE(UninstallValue(SetUp::kProductOpenApi, "InstallLocation"), "");
    EXPECT_TRUE(Exists(Base::CFileUtils::GetPublicDir() + SetUp::CConfigXmlHandler::GetInstance()->GetBrandName() +
                       "\\" + Base::CFileUtils::GetProductGUID(SetUp::kProductOpenApi)));
    EXPECT_EQ(Links(SetUp::CMenuAndDesk(kRoot).GetShortcutFolder(false)), std::vector<std::wstring>());
    std::vector<std::string> left;
    if (Exists(kRoot))
        ListFiles(kRoot, "", left);
    for (const std::string& file : left)
        EXPECT_EQ(file.rfind("VRX Servers\\OpenAPI\\OpenDataServer\\", 0), 0u) << file;
    // The service that did not stop runs on, marked for deletion: its component's removal steps end no program.
    EXPECT_TRUE(services->isServiceRunning(kService));
    CloseServiceHandle(held);
    CloseServiceHandle(manager);
    SetUp::EndProcesses(SetUp::ProcessImage::File(folder + "\\OpenDataServer.exe"));
}

// A roll-back that cannot take everything back (one of the open-API stack's services accepts the stop and
// runs on, given up at the run's shortened bound) tells what stayed as what it could not take back, never
// as components that did not install.
TEST(OpenApiRollback, WhatStayedIsToldAsWhatTheRollBackCouldNotTakeBack)
{
    SetUp::CInstallState::GetInstance()->SetUnattended(true);
    SetUp::CModeMgr::GetInstance()->DetectInstallMode();
    CProcessMgr* engine = CProcessMgr::GetInstance();
    engine->install({SetUp::kPartOpenApi}, kRoot, true);
    ASSERT_EQ(engine->GetFailures(), std::vector<std::string>());
    const std::string kService = "OpenDataServer";
    const std::string folder = kRoot + "\\VRX Servers\\OpenAPI\\OpenDataServer";
    ASSERT_TRUE(Base::CServerManager::GetInstance()->isServiceRunning(kService));
    WriteFile(folder + "\\OpenDataServer.ignore-stop", "");
    SetUp::RunBounds bounds;
    bounds.service.stopMs = 3000;
    bounds.service.removalMs = 3000;
    engine->SetRunBounds(bounds);
    SC_HANDLE manager = OpenSCManagerA(nullptr, nullptr, SC_MANAGER_CONNECT);
    SC_HANDLE held = OpenServiceA(manager, kService.c_str(), SERVICE_QUERY_STATUS);
    ASSERT_NE(held, nullptr);
    const size_t logStart = StopLogAndRead(kLogDir).size();
    StartLog(kLogDir);

    // The installation taken back as after a cancel.
    const std::shared_ptr<SetUp::OperationRun> rollback = engine->RollBack(true);
    engine->SetRunBounds(SetUp::RunBounds());

    const std::string log = StopLogAndRead(kLogDir).substr(logStart);
    EXPECT_EQ(LastOperationBegun(log), "rollback") << log;
    // The caller holds the roll-back it asked for: the engine's failures are its own.
    ASSERT_TRUE(rollback);
    EXPECT_EQ(rollback->Name(), "rollback");
    EXPECT_EQ(rollback->Outcome().FailureTexts(), engine->GetFailures());
    std::string named;
    for (const std::string& failure : engine->GetFailures())
        named += failure + "\n";
    EXPECT_NE(named.find("OpenDataServer"), std::string::npos) << named;
    EXPECT_NE(log.find("Slient install error: The installation has been rolled back, but these components could not "
                       "be removed completely:"),
              std::string::npos)
        << log;
    EXPECT_EQ(log.find("did not install completely"), std::string::npos) << log;
    CloseServiceHandle(held);
    CloseServiceHandle(manager);
    SetUp::EndProcesses(SetUp::ProcessImage::File(folder + "\\OpenDataServer.exe"));
}

// The package as SacInstall.StorageAccessPackageInstallsDatabaseThenService installs it; on a copy of the
// machine it kept (engine-install-sac) it is there.
TEST(SacUninstall, StorageAccessPackageRemovedUnattended)
{
    SetUp::CInstallState::GetInstance()->SetUnattended(true);
    SetUp::CModeMgr::GetInstance()->DetectInstallMode();
    if (OnInstalledMachine()) {
        ASSERT_NO_FATAL_FAILURE(InstalledOnTheCopy(SetUp::kProductSac));
    } else {
        CProcessMgr::GetInstance()->install({SetUp::kPartStorageAccess}, kRoot, true);
    }
    ASSERT_EQ(CProcessMgr::GetInstance()->GetFailures(), std::vector<std::string>());
    ExpectRemovedUnattended(SetUp::kProductSac);
}

// The desktop client of the client package, removed unattended after its installation.
TEST(ClientUninstall, ClientRemovedUnattended)
{
    SetUp::CInstallState::GetInstance()->SetUnattended(true);
    CProcessMgr::GetInstance()->installClient(kRoot, true);
    ASSERT_EQ(CProcessMgr::GetInstance()->GetFailures(), std::vector<std::string>());
    ASSERT_TRUE(Exists(kRoot + "\\Client\\standin.txt"));
    ExpectRemovedUnattended(SetUp::kProductClient);
}

int main(int argc, char** argv)
{
    if (argc == 2 && std::string(argv[1]) == "--idle") {
        Sleep(5 * 60 * 1000); // a stand-in program of the platform (IdleProgram); the test ends it
        return 0;
    }
    testing::InitGoogleTest(&argc, argv);
    const char* child = std::getenv("INSTALL_CHILD");
    if (child && *child)
        return PortChild(child);
    if (argc > 1)
        g_sleeper = WinePath(argv[1]);
    if (argc > 2)
        g_service = WinePath(argv[2]);
    if (OnInstalledMachine()) {
        // The installed part lies in the work folder: only its temporary folder and the log are taken again.
        RemoveTree(kLogDir);
        MakeFolders(kWork + "\\temp");
        SetEnvironmentVariableW(L"TMP", Base::StringToWString(kWork + "\\temp").c_str());
        SetEnvironmentVariableW(L"TEMP", Base::StringToWString(kWork + "\\temp").c_str());
    } else {
        UseFreshWorkFolder(kWork);
    }
    MakeFolders(kLogDir);
    StartLog(kLogDir);
    SetUp::CConfigXmlHandler::GetInstance()->InitProductGUID();
    // CTest gives each case a fresh machine; a run by hand may meet an earlier run's installation,
    // which must not turn this one into a repair, nor pass its entry or links for this run's work.
    // (A copy of the installed machine keeps the installation it was made for.)
    if (!OnInstalledMachine()) {
        SetUp::CRegeditInfo registry;
        for (int product : {SetUp::kProductFull, SetUp::kProductClient, SetUp::kProductClientMsi, SetUp::kProductOpenApi})
            registry.DeleteKeyByGuid(registry.GetProductGUID(product));
        const std::wstring menu = SetUp::CMenuAndDesk(kRoot).GetShortcutFolder(false);
        for (const std::wstring& link : Links(menu))
            DeleteFileW((menu + L"\\" + link).c_str());
    }
    // The database's data folder, which the start page or an unattended run's defaults always give; the
    // database's step makes its cluster there.
    SetUp::CInstallState::GetInstance()->SetDBDataPath(kRoot + "\\DBData");
    return RUN_ALL_TESTS();
}
