// The repair and modify operations under Wine, one case per program run (the engine's stage counter and
// failure record belong to one process): each case installs its package's part first, as the silent
// installation does, and then repairs or modifies it. The program carries a package's configuration and its
// test payload; the case is chosen with --gtest_filter. The case Installed.ThePackagesPart installs the part
// only, on a machine that the harness keeps (add_wine_test's KEEP_MACHINE engine-installed-<package>), and
// Installed.TheServersAndTheStreamServer the full package's two server parts (engine-installed-full-stream);
// a case that runs on a copy of one (FROM_MACHINE) finds its parts installed and installs nothing.
//
//   engine_maintenance_tests      the full configuration and the full test payload
//   engine_maintenance_ads_tests  the ADS package with its own
#include "TestSupport.h"
#include "OperationDecision.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <mutex>
#include <string>
#include <vector>

#include "base/FileUtils.h"
#include "base/Log.h"
#include "base/ServerManager.h"
#include "base/StringUtils.h"
#include "components/ComponentTable.h"
#include "config/Catalogue.h"
#include "config/Codes.h"
#include "config/ConfigXmlHandler.h"
#include "config/InstallState.h"
#include "config/ModeMgr.h"
#include "config/RegeditInfo.h"
#include "engine/Deployment.h"
#include "engine/PartsAndComponents.h"
#include "engine/ProcessMgr.h"
#include "plan/RunRecordFile.h"
#include "ExitCodes.h"

using namespace enginetest;
using SetUp::CProcessMgr;

namespace {

const std::string kWork = "C:\\maintenance test";
const std::string kLogDir = kWork + "\\log";
const std::string kRoot = kWork + "\\Program";

struct Reports {
    std::mutex mutex;
    std::vector<int> progress;
    std::atomic<int> finished{0};

    std::vector<int> Progress()
    {
        std::lock_guard<std::mutex> lock(mutex);
        return progress;
    }
    void Clear()
    {
        std::lock_guard<std::mutex> lock(mutex);
        progress.clear();
        finished = 0;
    }
};

void Listen(Reports& reports)
{
    CProcessMgr* engine = CProcessMgr::GetInstance();
    engine->setProcessValueFunc([&reports](int percent) {
        std::lock_guard<std::mutex> lock(reports.mutex);
        reports.progress.push_back(percent);
    });
    engine->setInstallFinishedFunc([&reports] { ++reports.finished; });
}

// Every stage counted, 100 reached once and only by the last one.
void ExpectProgressOfWholeRun(const std::vector<int>& progress, int stages)
{
    EXPECT_EQ(static_cast<int>(progress.size()), stages);
    EXPECT_EQ(std::count(progress.begin(), progress.end(), 100), 1);
    ASSERT_FALSE(progress.empty());
    EXPECT_EQ(progress.back(), 100);
}

// The part the silent installation installs for the package.
int PackagePart()
{
    switch (SetUp::CConfigXmlHandler::GetInstance()->GetProductType()) {
    case SetUp::kProductAds: return SetUp::kPartAds;
    case SetUp::kProductOpenApi: return SetUp::kPartOpenApi;
    case SetUp::kProductSac: return SetUp::kPartStorageAccess;
    case SetUp::kProductCalderin: return SetUp::kPartCalderin;
    default: return SetUp::kPartPlatformServers;
    }
}

// The folder a component's archive is unpacked into below the test's root ("" for none or outside it).
std::string FolderOf(int componentId)
{
    const SetUp::DeploymentRow* row = SetUp::FindDeploymentRow(componentId);
    if (!row || row->base == SetUp::DeployBase::kCalderinData)
        return "";
    return kRoot + (row->base == SetUp::DeployBase::kServers ? "\\VRX Servers\\" : "\\") + row->folder;
}

std::vector<std::string> Failures()
{
    return CProcessMgr::GetInstance()->GetFailures();
}

// Whether this machine is a copy of one that an Installed case kept: its parts installed below kRoot, the
// services of their components started with the machine.
bool OnInstalledMachine()
{
    const char* from = std::getenv("WINE_MACHINE_FROM");
    return from && std::string(from).rfind("engine-installed-", 0) == 0;
}

// Where an Installed case lists the services of its parts that ran at the end of its installation, and the
// parts it installed.
const std::string kRunningServices = kWork + "\\running services.txt";
const std::string kInstalledParts = kWork + "\\installed parts.txt";

std::string PartsLine(const std::vector<int>& parts)
{
    std::string line;
    for (int part : parts)
        line += std::to_string(part) + " ";
    return line;
}

// The services of the parts' components that exist.
std::vector<std::string> ServicesOfParts(const std::vector<int>& parts)
{
    bool present = false;
    const int brandType = SetUp::CConfigXmlHandler::GetInstance()->GetBrandType();
    std::vector<std::string> services;
    for (int id : SetUp::ExpandPartsToComponents(parts, {}, present))
        for (const std::string& service : SetUp::RowServices(SetUp::Row(id), brandType))
            if (Base::CServerManager::GetInstance()->isServiceExist(service) &&
                std::find(services.begin(), services.end(), service) == services.end())
                services.push_back(service);
    return services;
}

// Installs the parts unattended as the silent installation does, each part's selection flag set, and detects
// the mode again: the same version is then installed. On a copy of an installed machine the parts are there
// (the machine must hold these parts): the same run state is set, and the services that ran at the end of
// the installation run again (each waited for).
void InstallPartsUnattended(Reports& reports, const std::vector<int>& parts)
{
    SetUp::CModeMgr* mode = SetUp::CModeMgr::GetInstance();
    mode->DetectInstallMode();
    ASSERT_EQ(mode->GetRunMode(),
              OnInstalledMachine() ? SetUp::kInstallModeSameVersion : SetUp::kInstallModeFirstInstall);
    for (int part : parts) {
        if (part == SetUp::kPartPlatformServers)
            mode->SetServerSelected(true);
        if (part == SetUp::kPartStreamMediaServer)
            mode->SetStreamServerSelected(true);
    }
    SetUp::CInstallState::GetInstance()->AddParts(parts);
    if (OnInstalledMachine()) {
        ASSERT_EQ(ReadFile(kInstalledParts), PartsLine(parts)) << "the machine holds other parts";
        std::FILE* file = std::fopen(kRunningServices.c_str(), "rb");
        ASSERT_NE(file, nullptr) << kRunningServices;
        char line[256];
        while (std::fgets(line, sizeof(line), file)) {
            std::string service(line);
            service.erase(service.find_last_not_of("\r\n") + 1);
            if (service.empty())
                continue;
            Base::CServerManager* services = Base::CServerManager::GetInstance();
            // Started by the machine's service manager as it started: a service that runs does not end again.
            for (int i = 0; i < 600 && !services->isServiceRunning(service); ++i)
                Sleep(50);
            EXPECT_TRUE(services->isServiceRunning(service)) << service << " did not start with the machine";
        }
        std::fclose(file);
        ASSERT_FALSE(testing::Test::HasFailure());
    } else {
        CProcessMgr::GetInstance()->install(parts, kRoot, true);
        ASSERT_EQ(Failures(), std::vector<std::string>());
        ASSERT_EQ(reports.finished.load(), 1);
    }
    mode->DetectInstallMode();
    ASSERT_EQ(mode->GetRunMode(), SetUp::kInstallModeSameVersion);
    reports.Clear();
}

// The package's part, as the silent installation installs it for the package.
void InstallThePackagesPart(Reports& reports)
{
    InstallPartsUnattended(reports, {PackagePart()});
}

// The installation a kept machine's copies start from: the parts installed without a failure, the parts and
// the services of their components that run at its end listed for them. The program leaves the machine as
// the installation left it.
void KeepInstalled(const std::vector<int>& parts)
{
    ASSERT_FALSE(OnInstalledMachine());
    Reports reports;
    Listen(reports);
    InstallPartsUnattended(reports, parts);
    std::string listed;
    for (const std::string& service : ServicesOfParts(parts))
        if (Base::CServerManager::GetInstance()->isServiceRunning(service))
            listed += service + "\n";
    std::FILE* file = std::fopen(kRunningServices.c_str(), "wb");
    ASSERT_NE(file, nullptr) << kRunningServices;
    std::fputs(listed.c_str(), file);
    ASSERT_EQ(std::fclose(file), 0);
    WriteFile(kInstalledParts, PartsLine(parts));
    ASSERT_EQ(ReadFile(kInstalledParts), PartsLine(parts)) << kInstalledParts;
    printf("installed parts %s below %s; running services:\n%s", PartsLine(parts).c_str(), kRoot.c_str(),
           listed.c_str());
}

// The package's part (engine-installed-<package>).
TEST(Installed, ThePackagesPart)
{
    KeepInstalled({PackagePart()});
}

// The full package's platform servers with the stream media server beside them (engine-installed-full-stream).
TEST(Installed, TheServersAndTheStreamServer)
{
    KeepInstalled({SetUp::kPartPlatformServers, SetUp::kPartStreamMediaServer});
}

int Count(const std::string& text, const std::string& what)
{
    int count = 0;
    for (size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1))
        ++count;
    return count;
}

// The repair of the package's installation: a component's file and its service deleted come back, every
// stage is counted to 100 at the end, the finished callback is called once, nothing failed, and the run
// record shows the repair finished.
TEST(Repair, BringsBackADeletedFileAndServiceOfThePackagesPart)
{
    Reports reports;
    Listen(reports);
    InstallThePackagesPart(reports);

    bool present = false;
    const std::vector<int> components = SetUp::ExpandPartsToComponents({PackagePart()}, {}, present);
    // The last installed component with a folder of its own and a service of its own: its marker file and
    // its service go. Not the database, whose repair keeps the installed database, service included; not the
    // system service or the agent, by whose services the installed parts are found.
    const int brandType = SetUp::CConfigXmlHandler::GetInstance()->GetBrandType();
    int broken = -1;
    for (auto at = components.rbegin(); at != components.rend(); ++at) {
        const int id = *at;
        if (id == SetUp::kComponentDatabase || id == SetUp::kComponentSys || id == SetUp::kComponentAgent)
            continue;
        const std::vector<std::string> services = SetUp::RowServices(SetUp::Row(id), brandType);
        if (!FolderOf(id).empty() && Exists(FolderOf(id) + "\\standin.txt") && !services.empty() &&
            Base::CServerManager::GetInstance()->isServiceExist(services.front())) {
            broken = id;
            break;
        }
    }
    ASSERT_NE(broken, -1) << "no component with a folder and a service";
    const std::string file = FolderOf(broken) + "\\standin.txt";
    const std::string service = SetUp::RowServices(SetUp::Row(broken), brandType).front();
    ASSERT_TRUE(DeleteFileA(file.c_str()));
    Base::CServerManager::GetInstance()->stopService(service);
    Base::CServerManager::GetInstance()->deleteService(service);
    for (int i = 0; i < 100 && Base::CServerManager::GetInstance()->isServiceExist(service); ++i)
        Sleep(100);
    ASSERT_FALSE(Base::CServerManager::GetInstance()->isServiceExist(service));

    const size_t logStart = StopLogAndRead(kLogDir).size();
    StartLog(kLogDir);
    SetUp::CInstallState::GetInstance()->SetOperateType(SetUp::kOperateRepair);
    CProcessMgr* engine = CProcessMgr::GetInstance();
    const std::shared_ptr<SetUp::OperationRun> repair = engine->startRestore(true);

    const std::vector<int> progress = reports.Progress();
    EXPECT_EQ(reports.finished.load(), 1);
    EXPECT_EQ(Failures(), std::vector<std::string>());
    // The caller holds the repair it started: its outcome is the one the engine reports.
    ASSERT_TRUE(repair);
    EXPECT_EQ(repair->Name(), "repair");
    EXPECT_TRUE(repair->Outcome().Finished());
    EXPECT_EQ(repair->Outcome().ExitCode(), static_cast<int>(SetUp::kExitSuccess));
    EXPECT_TRUE(Exists(file)) << file;
    EXPECT_TRUE(Base::CServerManager::GetInstance()->isServiceExist(service)) << service;
    const std::string log = StopLogAndRead(kLogDir).substr(logStart);
    ASSERT_FALSE(progress.empty()) << log;
    EXPECT_EQ(progress.back(), 100) << log;
    EXPECT_EQ(std::count(progress.begin(), progress.end(), 100), 1) << log;
    EXPECT_EQ(log.find("cleaner check:"), std::string::npos) << "a repair never runs the cleaner tool";
    const SetUp::RunRecordReading record =
        SetUp::ReadRunRecord(SetUp::ReadRunRecordFile(SetUp::InstallRunRecordPath()));
    ASSERT_FALSE(record.operations.empty());
    EXPECT_EQ(record.operations.back().start.operation, "repair");
    EXPECT_TRUE(record.operations.back().finished);
    EXPECT_EQ(record.operations.back().outcome, "succeeded");
    printf("repaired component %d: %s and service %s back, %d stages\n", broken, file.c_str(), service.c_str(),
           static_cast<int>(progress.size()));
}

// The database's service deleted: the repair registers it again for the installed database (its data path
// kept) and starts it; nothing fails.
TEST(Repair, RegistersADeletedDatabaseServiceAgain)
{
    Reports reports;
    Listen(reports);
    InstallThePackagesPart(reports);
    Base::CServerManager* services = Base::CServerManager::GetInstance();
    const std::string service = "PostgreSQL";
    ASSERT_TRUE(services->isServiceExist(service));
    services->stopService(service);
    services->deleteService(service);
    for (int i = 0; i < 300 && services->isServiceExist(service); ++i)
        Sleep(100);
    ASSERT_FALSE(services->isServiceExist(service));

    const size_t logStart = StopLogAndRead(kLogDir).size();
    StartLog(kLogDir);
    SetUp::CInstallState::GetInstance()->SetOperateType(SetUp::kOperateRepair);
    CProcessMgr::GetInstance()->startRestore(true);

    const std::string log = StopLogAndRead(kLogDir).substr(logStart);
    EXPECT_EQ(reports.finished.load(), 1);
    EXPECT_EQ(Failures(), std::vector<std::string>()) << log;
    std::string commandLine;
    EXPECT_TRUE(services->getServiceCommandLine(service, commandLine)) << log;
    EXPECT_NE(commandLine.find(kRoot + "\\"), std::string::npos) << commandLine;
    EXPECT_NE(log.find("InstallService.bat"), std::string::npos) << log;
}

// Without a registered install folder neither operation starts; each reports a failure to its caller (the
// finished callback once, the failure recorded for the exit code) instead of leaving it waiting for a 100 %.
TEST(Repair, WithoutAnInstallFolderReportsAFailureToItsCaller)
{
    const struct {
        const char* name;
        bool modify;
    } cases[] = {{"the repair", false}, {"the modify", true}};
    SetUp::CModeMgr::GetInstance()->DetectInstallMode();
    ASSERT_EQ(SetUp::CRegeditInfo().GetInstallLocation(SetUp::kProductFull, HKEY_LOCAL_MACHINE), "");
    CProcessMgr* engine = CProcessMgr::GetInstance();
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Reports reports;
        Listen(reports);
        if (c.modify)
            engine->modify({SetUp::kPartPlatformServers});
        else
            engine->startRestore(true);
        EXPECT_EQ(reports.finished.load(), 1);
        // Each is an operation of its own: its one failure, none of the one before.
        EXPECT_EQ(Failures().size(), 1u);
        EXPECT_TRUE(reports.Progress().empty() || reports.Progress().back() != 100);
        EXPECT_FALSE(Exists(kRoot));
    }
}

// Each entry returns its operation, and its caller reads the outcome from the object it holds: the repair
// and the modify that find no install folder end without a worker, each with its one failure and 1603; a
// later operation of the same process leaves the first one's outcome as it was; a modify refused at its
// start says so in the code it answered with; a removal with nothing registered returns no operation.
TEST(Repair, EachEntryReturnsItsOperationWhoseOutcomeTheCallerReads)
{
    SetUp::CModeMgr::GetInstance()->DetectInstallMode();
    ASSERT_EQ(SetUp::CRegeditInfo().GetInstallLocation(SetUp::kProductFull, HKEY_LOCAL_MACHINE), "");
    CProcessMgr* engine = CProcessMgr::GetInstance();
    Reports reports;
    Listen(reports);

    const std::shared_ptr<SetUp::OperationRun> repair = engine->startRestore(true);
    ASSERT_TRUE(repair);
    EXPECT_EQ(repair->Name(), "repair");
    EXPECT_TRUE(repair->Outcome().Finished());
    EXPECT_EQ(repair->startCode, static_cast<int>(SetUp::kExitSuccess));
    ASSERT_EQ(repair->Outcome().FailureTexts().size(), 1u);
    EXPECT_NE(repair->Outcome().FailureTexts().front().find("no install folder"), std::string::npos);
    EXPECT_EQ(repair->Outcome().ExitCode(), static_cast<int>(SetUp::kExitInstallFailure));

    const std::shared_ptr<SetUp::OperationRun> modify = engine->Modify({SetUp::kPartPlatformServers});
    ASSERT_TRUE(modify);
    EXPECT_NE(modify, repair);
    EXPECT_EQ(modify->startCode, static_cast<int>(SetUp::kExitInstallFailure));
    ASSERT_EQ(modify->Outcome().FailureTexts().size(), 1u);
    EXPECT_NE(modify->Outcome().FailureTexts().front().find("nothing was changed"), std::string::npos);
    EXPECT_EQ(repair->Outcome().FailureTexts().size(), 1u) << "the modify's failure reached the repair";

    const std::shared_ptr<SetUp::OperationRun> refused = engine->Modify({});
    ASSERT_TRUE(refused);
    EXPECT_EQ(refused->startCode, static_cast<int>(SetUp::kExitInstallFailure));
    ASSERT_EQ(refused->Outcome().FailureTexts().size(), 1u);
    EXPECT_NE(refused->Outcome().FailureTexts().front().find("at least one part"), std::string::npos);
    EXPECT_EQ(modify->Outcome().FailureTexts().size(), 1u);

    EXPECT_EQ(engine->Uninstall(true), nullptr);
    EXPECT_EQ(reports.finished.load(), 3);
}

// Adding the stream media server beside the platform servers installs its own server only: the platform
// servers' components (the web service and the agent, which the stream part holds too, among them) are
// neither installed again nor touched, a file of the user's in their folders stays, the uninstall entry is
// written again, and the bar reaches 100 with the last stage.
TEST(Modify, AddingAPartBesideThePlatformServersLeavesTheirComponentsUntouched)
{
    Reports reports;
    Listen(reports);
    InstallThePackagesPart(reports);
    bool present = false;
    const std::vector<int> servers = SetUp::ExpandPartsToComponents({SetUp::kPartPlatformServers}, {}, present);
    std::vector<std::string> userFiles;
    for (int id : servers)
        if (!FolderOf(id).empty() && Exists(FolderOf(id))) {
            userFiles.push_back(FolderOf(id) + "\\user file.txt");
            WriteFile(userFiles.back(), "the user's");
        }
    ASSERT_FALSE(userFiles.empty());
    // The platform servers' services as the installation left them.
    const int brandType = SetUp::CConfigXmlHandler::GetInstance()->GetBrandType();
    std::vector<std::string> services;
    for (int id : servers)
        for (const std::string& service : SetUp::RowServices(SetUp::Row(id), brandType))
            if (Base::CServerManager::GetInstance()->isServiceExist(service))
                services.push_back(service);
    ASSERT_FALSE(services.empty());

    const size_t logStart = StopLogAndRead(kLogDir).size();
    StartLog(kLogDir);
    SetUp::CInstallState::GetInstance()->SetOperateType(SetUp::kOperateModify);
    CProcessMgr::GetInstance()->modify({SetUp::kPartPlatformServers, SetUp::kPartStreamMediaServer});

    const std::string log = StopLogAndRead(kLogDir).substr(logStart);
    EXPECT_EQ(Failures(), std::vector<std::string>()) << log;
    EXPECT_EQ(reports.finished.load(), 1) << "the modify tells its end";
    ExpectProgressOfWholeRun(reports.Progress(), 1 + 5 + 1);
    ExpectDecidedHereAndRunByItsWorker(log, "modify", 1 + 5 + 1);
    EXPECT_TRUE(Exists(FolderOf(SetUp::kComponentStreamMediaServer) + "\\standin.txt")) << log;
    EXPECT_EQ(Count(log, "start installing component[102]"), 1) << log;
    for (int id : servers)
        EXPECT_EQ(Count(log, "start installing component[" + std::to_string(id) + "]"), 0) << "component " << id;
    for (const std::string& file : userFiles)
        EXPECT_EQ(ReadFile(file), "the user's") << file;
    EXPECT_EQ(SetUp::CRegeditInfo().GetInstallLocation(SetUp::kProductFull, HKEY_LOCAL_MACHINE), kRoot);
    for (const std::string& service : services)
        EXPECT_TRUE(Base::CServerManager::GetInstance()->isServiceExist(service)) << service;
}

// A modify that adds the database while its port is taken is refused as the installation is: the
// process ends with 10048 before anything changes. The refusal ends the process: a child run of this
// program meets it (MAINTENANCE_CHILD=port).
TEST(Modify, AddedDatabaseWithItsPortTakenEndsWith10048BeforeAnythingChanges)
{
    // The stream media server alone is installed: its service registered from the root, its entry written.
    const std::string stream = SetUp::MainStreamService(SetUp::CConfigXmlHandler::GetInstance()->GetBrandType());
    SC_HANDLE manager = OpenSCManagerA(nullptr, nullptr, SC_MANAGER_ALL_ACCESS);
    ASSERT_NE(manager, nullptr);
    const std::string program = "\"" + kRoot + "\\Stream Media Server\\bin\\media.exe\"";
    SC_HANDLE service = CreateServiceA(manager, stream.c_str(), stream.c_str(), SERVICE_ALL_ACCESS,
                                       SERVICE_WIN32_OWN_PROCESS, SERVICE_DEMAND_START, SERVICE_ERROR_NORMAL,
                                       program.c_str(), nullptr, nullptr, nullptr, nullptr, nullptr);
    ASSERT_NE(service, nullptr) << GetLastError();
    CloseServiceHandle(service);
    CloseServiceHandle(manager);
    SetUp::CRegeditInfo registry;
    registry.WriteUninstallValue("InstallLocation", kRoot, SetUp::kProductFull);
    registry.WriteUninstallValue("DisplayVersion", SetUp::CConfigXmlHandler::GetInstance()->GetVersion(),
                                 SetUp::kProductFull);

    SetEnvironmentVariableA("MAINTENANCE_CHILD", "port");
    char self[MAX_PATH] = {};
    GetModuleFileNameA(nullptr, self, MAX_PATH);
    std::string line = "\"" + std::string(self) + "\"";
    std::vector<char> buffer(line.begin(), line.end());
    buffer.push_back('\0');
    STARTUPINFOA startup = {};
    startup.cb = sizeof(startup);
    PROCESS_INFORMATION child = {};
    ASSERT_TRUE(CreateProcessA(nullptr, buffer.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr, &startup, &child));
    SetEnvironmentVariableA("MAINTENANCE_CHILD", nullptr);
    CloseHandle(child.hThread);
    EXPECT_EQ(WaitForSingleObject(child.hProcess, 100000), WAIT_OBJECT_0);
    DWORD code = 0;
    GetExitCodeProcess(child.hProcess, &code);
    CloseHandle(child.hProcess);

    const std::string logDir = kWork + "\\child log";
    std::vector<std::string> files;
    ListFiles(logDir, "", files);
    std::string log;
    for (const std::string& file : files)
        log += ReadFile(logDir + "\\" + file);
    EXPECT_EQ(code, static_cast<DWORD>(SetUp::kExitDatabasePortInUse)) << log;
    EXPECT_NE(log.find("Database 5432 port is disabled."), std::string::npos) << log;
    EXPECT_EQ(log.find("installing start"), std::string::npos) << log;
    EXPECT_EQ(log.find("uninstall component"), std::string::npos) << log;
    EXPECT_FALSE(Exists(kRoot + "\\VRX Servers\\PostgreSQL11.8")) << log;
    EXPECT_TRUE(Base::CServerManager::GetInstance()->isServiceExist(stream));
}

// The path of a service's program as it is registered, without quotes ("" when it is not registered).
std::string ServiceProgram(const std::string& service)
{
    std::string command;
    if (!Base::CServerManager::GetInstance()->getServiceCommandLine(service, command))
        return "";
    if (!command.empty() && command.front() == '"')
        command = command.substr(1, command.find('"', 1) - 1);
    return command;
}

// --- repairs of what the records and the services no longer show --------------------------------------------

bool DeleteServiceAndWait(const std::string& service)
{
    Base::CServerManager* services = Base::CServerManager::GetInstance();
    services->stopService(service);
    services->deleteService(service);
    for (int i = 0; i < 100 && services->isServiceExist(service); ++i)
        Sleep(100);
    return !services->isServiceExist(service);
}

// The repair, unattended; the log lines it wrote.
std::string RepairUnattended()
{
    const size_t logStart = StopLogAndRead(kLogDir).size();
    StartLog(kLogDir);
    SetUp::CInstallState::GetInstance()->SetOperateType(SetUp::kOperateRepair);
    CProcessMgr::GetInstance()->startRestore(true);
    return StopLogAndRead(kLogDir).substr(logStart);
}

std::vector<int> PartsOfLastRecordedOperation()
{
    const SetUp::RunRecordReading record =
        SetUp::ReadRunRecord(SetUp::ReadRunRecordFile(SetUp::InstallRunRecordPath()));
    return record.operations.empty() ? std::vector<int>() : record.operations.back().start.parts;
}

// A modify that removes the platform servers'
// part while its system service does not stop (it accepts the stop and runs on, and a handle held here keeps
// it registered, as Windows keeps a service marked for deletion): the removal unit of that component is
// judged by its removal report, told among the failures with the service named, recorded "failed" in the
// run record, the other removed components "removed", and the code is 1603. A modify to no parts is
// refused before it changes anything.
TEST(Modify, RemovalOfAPartWhoseServiceDoesNotStopIsReportedAndRecordedFailed)
{
    Reports reports;
    Listen(reports);
    InstallPartsUnattended(reports, {SetUp::kPartPlatformServers, SetUp::kPartStreamMediaServer});
    CProcessMgr* engine = CProcessMgr::GetInstance();
    const std::string program = ServiceProgram("SYS");
    ASSERT_GT(program.size(), 4u);
    WriteFile(program.substr(0, program.size() - 4) + ".ignore-stop", "");
    SetUp::RunBounds bounds;
    bounds.service.stopMs = 3000;
    bounds.service.removalMs = 3000;
    engine->SetRunBounds(bounds);
    SC_HANDLE manager = OpenSCManagerA(nullptr, nullptr, SC_MANAGER_CONNECT);
    SC_HANDLE held = OpenServiceA(manager, "SYS", SERVICE_QUERY_STATUS);
    ASSERT_NE(held, nullptr);
    reports.Clear();
    const size_t logStart = StopLogAndRead(kLogDir).size();
    StartLog(kLogDir);
    SetUp::CInstallState::GetInstance()->SetOperateType(SetUp::kOperateModify);
    const std::shared_ptr<SetUp::OperationRun> modify = engine->Modify({SetUp::kPartStreamMediaServer});
    // The modify is an operation of its own: its failures are all of the engine's now.
    const size_t failuresBefore = 0;
    engine->SetRunBounds(SetUp::RunBounds());
    const std::string log = StopLogAndRead(kLogDir).substr(logStart);
    StartLog(kLogDir);
    CloseServiceHandle(held);
    CloseServiceHandle(manager);

    EXPECT_EQ(reports.finished.load(), 1) << log;
    const std::vector<std::string> all = Failures();
    std::string named;
    for (size_t i = failuresBefore; i < all.size(); ++i)
        named += all[i] + "\n";
    EXPECT_NE(named.find("the service SYS is still registered"), std::string::npos) << named << log;
    EXPECT_EQ(engine->FailureExitCode(), static_cast<int>(SetUp::kExitInstallFailure)) << named;
    // The caller holds the modify it started: the same failures and code.
    ASSERT_TRUE(modify);
    EXPECT_EQ(modify->Outcome().FailureTexts(), all);
    EXPECT_EQ(modify->Outcome().ExitCode(), static_cast<int>(SetUp::kExitInstallFailure));
    const std::string record = ReadFile(SetUp::InstallRunRecordPath());
    EXPECT_NE(record.find("operation modify"), std::string::npos) << record;
    EXPECT_NE(record.find("end " + std::to_string(SetUp::kComponentSys) + " failed: "), std::string::npos) << record;
    EXPECT_NE(record.find(" removed\n"), std::string::npos) << "the other removals: " << record;
    EXPECT_EQ(record.find("end " + std::to_string(SetUp::kComponentSys) + " installed"), std::string::npos) << record;
    EXPECT_NE(record.find("finished failed"), std::string::npos) << record;
    // The removals' units shared the run the modify gathered once, on this thread.
    ExpectDecidedHereAndRunByItsWorker(log, "modify", modify->StageTotal());

    // Last: its refusal, told as the end of an operation that could not start.
    std::vector<std::string> before;
    ListFiles(kRoot, "", before);
    SetUp::CInstallState::GetInstance()->SetOperateType(SetUp::kOperateModify);
    EXPECT_EQ(engine->modify({}), static_cast<int>(SetUp::kExitInstallFailure));
    // An operation of its own, whose one failure is the refusal.
    ASSERT_EQ(Failures().size(), 1u);
    EXPECT_NE(Failures().back().find("at least one part"), std::string::npos) << Failures().back();
    EXPECT_EQ(ReadFile(SetUp::InstallRunRecordPath()), record) << "the refused modify began a record";
    std::vector<std::string> after;
    ListFiles(kRoot, "", after);
    EXPECT_EQ(after, before) << "the refused modify changed files";
}

// The platform servers' part installed, then one of its services deleted (the system service, by which
// the installed part is found, while the streaming gateway's stream service, which the stream media
// server's part would register too, stays; the database's, which its repair keeps with the installed
// database): the repair still repairs the platform servers' part and nothing else, and the service is back
// and running.
TEST(RepairOfADeletedService, RegistersItAgainAndRepairsOnlyTheInstalledPart)
{
    const struct {
        const char* name;
        const char* service;
    } cases[] = {
        {"the system service", "SYS"},
        {"the database service", "PostgreSQL"},
    };
    Reports reports;
    Listen(reports);
    InstallPartsUnattended(reports, {SetUp::kPartPlatformServers});
    Base::CServerManager* services = Base::CServerManager::GetInstance();
    const std::string stream = SetUp::MainStreamService(SetUp::CConfigXmlHandler::GetInstance()->GetBrandType());
    ASSERT_TRUE(services->isServiceExist(stream)) << "the streaming gateway's service";
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        reports.Clear();
        ASSERT_TRUE(services->isServiceRunning(c.service)) << c.service;
        ASSERT_TRUE(DeleteServiceAndWait(c.service)) << c.service;

        const std::string log = RepairUnattended();
        EXPECT_EQ(reports.finished.load(), 1) << log;
        EXPECT_EQ(Failures(), std::vector<std::string>()) << log;
        EXPECT_EQ(PartsOfLastRecordedOperation(), std::vector<int>{SetUp::kPartPlatformServers}) << log;
        EXPECT_EQ(Count(log, "start installing component[102]"), 0) << log;
        EXPECT_FALSE(Exists(FolderOf(SetUp::kComponentStreamMediaServer)));
        EXPECT_TRUE(services->isServiceExist(c.service)) << log;
        EXPECT_TRUE(services->isServiceRunning(c.service)) << log;
    }
}

// The platform servers and the stream media server installed together are both found installed (they share
// the stream service, the web service and the agent), so that the repair brings back what was deleted of
// the stream media server too.
TEST(RepairOfBothServerParts, FindsTheStreamMediaServerBesideThePlatformServers)
{
    const std::vector<int> both = {SetUp::kPartPlatformServers, SetUp::kPartStreamMediaServer};
    Reports reports;
    Listen(reports);
    InstallPartsUnattended(reports, both);
    CProcessMgr* engine = CProcessMgr::GetInstance();
    EXPECT_EQ(engine->GetInstalledParts(), both);
    const std::vector<int> components = engine->GetInstalledComponents();
    EXPECT_EQ(std::count(components.begin(), components.end(), SetUp::kComponentStreamMediaServer), 1);
    EXPECT_EQ(std::count(components.begin(), components.end(), SetUp::kComponentSys), 1);

    const std::string file = FolderOf(SetUp::kComponentStreamMediaServer) + "\\standin.txt";
    ASSERT_TRUE(DeleteFileA(file.c_str())) << file;
    const std::string log = RepairUnattended();
    EXPECT_EQ(reports.finished.load(), 1) << log;
    EXPECT_EQ(Failures(), std::vector<std::string>()) << log;
    EXPECT_EQ(PartsOfLastRecordedOperation(), both) << log;
    EXPECT_TRUE(Exists(file)) << log;
}

// The child of the refusal: holds the database's port as another program would and asks for the stream
// media server and the database-only set.
int PortChild()
{
    const std::string logDir = kWork + "\\child log";
    MakeFolders(logDir);
    StartLog(logDir);
    SetUp::CConfigXmlHandler::GetInstance()->InitProductGUID();
    SetUp::CInstallState::GetInstance()->SetUnattended(true);
    SetUp::CModeMgr::GetInstance()->DetectInstallMode();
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
    SetUp::CInstallState::GetInstance()->SetOperateType(SetUp::kOperateModify);
    // The refusal is returned; the child ends with it, as a run with a user would.
    const int refusal = CProcessMgr::GetInstance()->modify({SetUp::kPartStreamMediaServer, SetUp::kPartDatabaseOnly});
    Base::CLog::GetInstance()->Stop();
    return refusal;
}

} // namespace

int main(int argc, char** argv)
{
    testing::InitGoogleTest(&argc, argv);
    const char* child = std::getenv("MAINTENANCE_CHILD");
    if (child && std::string(child) == "port")
        return PortChild();
    if (OnInstalledMachine()) {
        // The installed part lies in the work folder: only its temporary folder is taken again.
        MakeFolders(kWork + "\\temp");
        SetEnvironmentVariableW(L"TMP", Base::StringToWString(kWork + "\\temp").c_str());
        SetEnvironmentVariableW(L"TEMP", Base::StringToWString(kWork + "\\temp").c_str());
    } else {
        UseFreshWorkFolder(kWork);
    }
    MakeFolders(kLogDir);
    StartLog(kLogDir);
    SetUp::CConfigXmlHandler::GetInstance()->InitProductGUID();
    SetUp::CInstallState::GetInstance()->SetUnattended(true);
    // The database's data folder, which an unattended run's defaults always give.
    SetUp::CInstallState::GetInstance()->SetDBDataPath(kRoot + "\\VRX Servers\\PGData");
    return RUN_ALL_TESTS();
}
