// The ADS package (product type 2) under Wine, with its configuration and its own stand-in payload:
// its road through the engine (the first installation of its four components), and its steps through
// the one-step runner (the engine's component object for the package, one component installed as the
// engine installs it). Each case runs in a process and on a machine of its own (--gtest_filter).
#include "engine/tests/TestSupport.h"
#include "engine/tests/UnitSupport.h"
#include "engine/tests/RemovalSupport.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cstdlib>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "base/FileUtils.h"
#include "base/ServerManager.h"
#include "base/StringUtils.h"
#include "config/CharacterMgr.h"
#include "config/Codes.h"
#include "config/ConfigXmlHandler.h"
#include "config/InstallState.h"
#include "config/ModeMgr.h"
#include "config/RegeditInfo.h"
#include "components/Component.h"
#include "engine/ProcessMgr.h"
#include "ExitCodes.h"

using namespace enginetest;
using SetUp::CProcessMgr;

namespace {

const std::string kWork = "C:\\ads test";
const std::string kLogDir = kWork + "\\log";
const std::string kRoot = kWork + "\\Program";
const std::string kData = kWork + "\\Database data";
const std::string kServers = kRoot + "\\VRX Servers\\";
const std::string kDb = kServers + "PostgreSQL11.8";
const std::string kAdsFolder = kServers + "ADS\\";
const std::string kAgent = kServers + "TuvoAgent\\TuvoAgent\\";
const std::string kDesktop = kServers + "TuvoAgent\\TuvoAgentGUI\\";

enum class Run { kFresh, kRepair, kUpgrade };

// What the engine sees: the ADS product installed in this version (repair) or an older one (upgrade),
// or none; the database data path the pages would have set.
void PrepareRun(Run run, const std::string& installedVersion = "")
{
    SetUp::CRegeditInfo registry;
    registry.DeleteProductKey(SetUp::kProductAds);
    if (run != Run::kFresh) {
        registry.WriteUninstallValue("ProductGuid", registry.GetProductGUID(SetUp::kProductAds), SetUp::kProductAds);
        registry.WriteUninstallValue("DisplayVersion", run == Run::kUpgrade ? installedVersion : "2.4.1",
                                     SetUp::kProductAds);
        registry.WriteUninstallValue("InstallLocation", kRoot, SetUp::kProductAds);
    }
    SetUp::CModeMgr::GetInstance()->DetectInstallMode();
    SetUp::CInstallState* state = SetUp::CInstallState::GetInstance();
    state->SetOperateType(run == Run::kRepair ? SetUp::kOperateRepair : SetUp::kOperateNone);
    state->SetInstallPath(CString(Base::StringToWString(kRoot)));
    state->SetDBDataPath(kData);
}

// One component installed by the engine's one-step runner with the package's component object, on an
// operation of its own (`dbInitFailed`: the page's answer to a failed database initialisation), which is
// returned: its failures and its end are the unit's.
std::shared_ptr<SetUp::OperationRun> InstallOne(int id, std::function<void()> dbInitFailed = nullptr)
{
    CProcessMgr* engine = CProcessMgr::GetInstance();
    const auto operation = enginetest::AloneOperation(kRoot, 4);
    operation->SetDbInitFailedHandler(std::move(dbInitFailed));
    std::shared_ptr<SetUp::CComponentImp> component = engine->CreateComponent(kRoot, operation->run);
    EXPECT_NE(dynamic_cast<SetUp::CADSComponent*>(component.get()), nullptr);
    if (dynamic_cast<SetUp::CADSComponent*>(component.get()))
        enginetest::InstallOneUnit(*operation, id, kRoot, component);
    return operation;
}

// The element's text, whether the file has it as <e>...</e> or as the empty <e/> a rewrite leaves.
void SetElement(const std::string& file, const std::string& element, const std::string& text)
{
    std::string xml = ReadFile(file);
    const std::string empty = "<" + element + "/>";
    const std::string open = "<" + element + ">";
    const std::string close = "</" + element + ">";
    const size_t at = xml.find(empty);
    if (at != std::string::npos) {
        xml.replace(at, empty.size(), open + text + close);
    } else {
        const size_t start = xml.find(open);
        const size_t end = xml.find(close);
        ASSERT_TRUE(start != std::string::npos && end != std::string::npos) << file << ": " << element;
        xml.replace(start + open.size(), end - start - open.size(), text);
    }
    WriteFile(file, xml);
}

std::string Record(const std::string& script)
{
    return ReadFile(StandinRecordFolder() + "\\" + script + ".log");
}

std::atomic<int> g_dbInitFailed{0};
std::string g_sleeper; // a program that sleeps a minute (the first argument)
std::string g_service; // the stand-in service program (the second argument)

std::string WinePath(std::string path)
{
    if (!path.empty() && path[0] == '/')
        path = "Z:" + path;
    std::replace(path.begin(), path.end(), '/', '\\');
    return path;
}

} // namespace

// The package's four components, unattended: the database's data template copied into the chosen
// data path and its service registered with it, the ADS server with both certificates made and its
// settings pointed at the database, the agent in the nested layout with its certificate, both install
// scripts run and the server type "ADS" written.
TEST(AdsInstall, FirstInstallationOfTheFourComponents)
{
    PrepareRun(Run::kFresh);
    ASSERT_EQ(SetUp::CConfigXmlHandler::GetInstance()->GetProductType(), SetUp::kProductAds);
    ASSERT_EQ(SetUp::CModeMgr::GetInstance()->GetRunMode(), SetUp::kInstallModeFirstInstall);
    std::atomic<int> finished{0};
    CProcessMgr* engine = CProcessMgr::GetInstance();
    engine->setInstallFinishedFunc([&finished] { ++finished; });
    engine->install({SetUp::kPartAds}, kRoot, true);

    EXPECT_EQ(finished.load(), 1);
    EXPECT_EQ(engine->GetFailures(), std::vector<std::string>());
    // The database.
    EXPECT_TRUE(Exists(kData + "\\PG_VERSION"));
    EXPECT_FALSE(Exists(kDb + "\\data")) << "the template goes once copied";
    EXPECT_NE(ServiceStartType("PostgreSQL"), -1);
    EXPECT_NE(Record("InstallService.bat").find("|\"" + kData + "\""), std::string::npos) << Record("InstallService.bat");
    // The ADS server.
    for (const char* cert : {"A-server", "Distributed-Server"})
        EXPECT_TRUE(Exists(kAdsFolder + "maintain\\DefaultCert\\" + cert)) << cert;
    EXPECT_NE(ServiceStartType("ADS"), -1);
    EXPECT_NE(ReadFile(kAdsFolder + "maintain\\Config.xml").find("PostgreSQL11.8\\</Value>"), std::string::npos)
        << ReadFile(kAdsFolder + "maintain\\Config.xml");
    EXPECT_NE(ReadFile(kAdsFolder + "maintain\\Storage.xml").find("<Path>" + kData + "</Path>"), std::string::npos)
        << ReadFile(kAdsFolder + "maintain\\Storage.xml");
    // The agent.
    EXPECT_TRUE(Exists(kAgent + "maintain\\DefaultCert\\A-server"));
    EXPECT_NE(ServiceStartType("TuvoAgent"), -1);
    EXPECT_NE(ReadFile(kAgent + "ComponentDetail.config").find("<ServerType>ADS</ServerType>"), std::string::npos);
    EXPECT_NE(Record("install.bat").find(kDesktop.substr(0, kDesktop.size() - 1) + "|"), std::string::npos)
        << Record("install.bat");
    EXPECT_NE(ReadFile(kDesktop + "Setup.xml").find("<Value>0,1</Value>"), std::string::npos)
        << ReadFile(kDesktop + "Setup.xml");

    const std::string log = StopLogAndRead(kLogDir);
    for (const char* step : {"DatabaseInstalled", "ADSInstalling", "ADSInstalled", "WatchDogInstalling",
                             "WatchDogInstalled"})
        EXPECT_NE(log.find(std::string("SetUp::CADSComponent::") + step + " ["), std::string::npos) << step;
    EXPECT_EQ(log.find("] FAILED"), std::string::npos);
}

// Whether the service runs, given the time a start takes.
bool RunsWithin(const std::string& service, DWORD timeoutMs = 20000)
{
    const DWORD begin = GetTickCount();
    while (!Base::CServerManager::GetInstance()->isServiceRunning(service)) {
        if (GetTickCount() - begin > timeoutMs)
            return false;
        Sleep(100);
    }
    return true;
}

// The agent service of another installation in place of ours (which goes), registered from that
// installation's folder and running: the stand-in service program copied there. Its command line.
std::string RegisterAnotherInstallationsAgent()
{
    const std::string folder = kWork + "\\Other Installation\\VRX Servers\\TuvoAgent";
    const std::string program = folder + "\\TuvoAgent.exe";
    Base::CServerManager::GetInstance()->stopService("TuvoAgent");
    Base::CServerManager::GetInstance()->deleteService("TuvoAgent");
    for (int i = 0; i < 300 && ServiceStartType("TuvoAgent") != -1; ++i)
        Sleep(100);
    MakeFolders(folder);
    if (!CopyFileA(g_service.c_str(), program.c_str(), FALSE))
        return "";
    SC_HANDLE manager = OpenSCManagerA(nullptr, nullptr, SC_MANAGER_ALL_ACCESS);
    const std::string command = "\"" + program + "\"";
    SC_HANDLE service = CreateServiceA(manager, "TuvoAgent", "TuvoAgent", SERVICE_ALL_ACCESS, SERVICE_WIN32_OWN_PROCESS,
                                       SERVICE_DEMAND_START, SERVICE_ERROR_NORMAL, command.c_str(), nullptr, nullptr,
                                       nullptr, nullptr, nullptr);
    if (!service) {
        CloseServiceHandle(manager);
        return "";
    }
    StartServiceA(service, 0, nullptr);
    CloseServiceHandle(service);
    CloseServiceHandle(manager);
    return command;
}

// The package's removal after its installation, unattended: every component through its removal steps
// (one stage each and two more), then the clean-up after it. Nothing of the product is left: no service of
// its components (the agent's, registered from the nested layout in our folder, among them), no uninstall
// entry, no start-menu folder, no install root, no public data folder; the database's data path goes with
// it, as nobody asked to keep it. With `otherAgent` the agent service is another installation's by the
// time of the removal: it stays registered as it was, and running.
void InstallAndRemove(bool otherAgent)
{
    PrepareRun(Run::kFresh);
    std::atomic<int> finished{0};
    std::vector<int> progress;
    CProcessMgr* engine = CProcessMgr::GetInstance();
    engine->setInstallFinishedFunc([&finished] { ++finished; });
    engine->install({SetUp::kPartAds}, kRoot, true);
    ASSERT_EQ(engine->GetFailures(), std::vector<std::string>());
    ASSERT_EQ(finished.load(), 1);
    ASSERT_NE(ServiceStartType("ADS"), -1);
    ASSERT_NE(ServiceStartType("PostgreSQL"), -1);
    ASSERT_TRUE(Exists(kAgent + "maintain\\DefaultCert\\A-server"));
    std::string agentLine;
    Base::CServerManager::GetInstance()->getServiceCommandLine("TuvoAgent", agentLine);
    ASSERT_NE(agentLine.find(kServers + "TuvoAgent\\"), std::string::npos) << "ours: " << agentLine;
    std::string otherLine;
    if (otherAgent) {
        ASSERT_FALSE(g_service.empty()) << "the stand-in service program (second argument)";
        otherLine = RegisterAnotherInstallationsAgent();
        ASSERT_FALSE(otherLine.empty());
        ASSERT_TRUE(RunsWithin("TuvoAgent"));
    }

    SetUp::CInstallState::GetInstance()->SetOperateType(SetUp::kOperateRemove);
    SetUp::CModeMgr::GetInstance()->DetectInstallMode();
    ASSERT_EQ(SetUp::CModeMgr::GetInstance()->GetRunMode(), SetUp::kInstallModeSameVersion);
    const std::vector<int> installed = engine->GetInstalledComponents();
    finished = 0;
    engine->setProcessValueFunc([&progress](int percent) { progress.push_back(percent); });
    // The clean-up after the components is a stage of the removal.
    ASSERT_TRUE(engine->uninstall(true));

    const std::string log = StopLogAndRead(kLogDir);
    EXPECT_EQ(engine->GetFailures(), std::vector<std::string>()) << log;
    EXPECT_EQ(finished.load(), 1);
    EXPECT_EQ(progress.size(), installed.size() + 2);
    ASSERT_FALSE(progress.empty());
    EXPECT_EQ(progress.back(), 100);
    std::vector<std::string> services = {"PostgreSQL", "ADS"};
    if (!otherAgent)
        services.push_back("TuvoAgent");
    EXPECT_EQ(RemovalLeftovers(SetUp::kProductAds, kRoot, services), std::vector<std::string>()) << log;
    EXPECT_FALSE(Exists(kData)) << kData;
    for (int id : installed)
        EXPECT_NE(log.find("uninstall component " + std::to_string(id)), std::string::npos) << id;
    if (otherAgent) {
        std::string line;
        EXPECT_TRUE(Base::CServerManager::GetInstance()->getServiceCommandLine("TuvoAgent", line));
        EXPECT_EQ(line, otherLine);
        EXPECT_TRUE(RunsWithin("TuvoAgent"));
        EXPECT_TRUE(Exists(kWork + "\\Other Installation\\VRX Servers\\TuvoAgent\\TuvoAgent.exe"));
    }
}

TEST(AdsUninstall, NothingOfTheProductIsLeft)
{
    InstallAndRemove(false);
}

TEST(AdsUninstall, AnotherInstallationsAgentStaysRegisteredAndRunning)
{
    InstallAndRemove(true);
}

// A repair of a hot-standby node keeps its database program folder as it was: copied aside before the
// unpacking (a backup an earlier run left is removed first, or its files would come back) and copied
// back afterwards; the backup goes and the data stay untouched.
TEST(AdsSteps, RepairOfAStandbyNodeKeepsItsDatabaseProgramFolder)
{
    PrepareRun(Run::kFresh);
    for (int id : {SetUp::kComponentDatabase, SetUp::kComponentAgent})
        InstallOne(id);
    ASSERT_TRUE(Exists(kData + "\\PG_VERSION"));
    SetElement(kAgent + "ComponentDetail.config", "ADSNodeType", "standy");
    WriteFile(kDb + "\\standby.conf", "this node's settings");
    WriteFile(kDb + "\\bin\\InstallService.bat", "@echo off\r\nrem this node's own script\r\n");
    MakeFolders(kDb + "_bak");
    WriteFile(kDb + "_bak\\left by an earlier run.txt", "stale");
    WriteFile(kData + "\\base.dat", "the node's data");
    const size_t failures = CProcessMgr::GetInstance()->GetFailures().size();

    PrepareRun(Run::kRepair);
    std::string node;
    std::string serverType;
    CProcessMgr::GetInstance()->ReadAgentNodeType(*enginetest::ComponentRun(CProcessMgr::GetInstance()->GetInstallPath()),
                                                  &node, &serverType);
    EXPECT_EQ(node, "standy") << "the engine's reader finds the nested layout's agent";
    EXPECT_EQ(serverType, "ADS");
    EXPECT_EQ(InstallOne(SetUp::kComponentDatabase)->Outcome().FailureTexts(), std::vector<std::string>());

    EXPECT_EQ(CProcessMgr::GetInstance()->GetFailures().size(), failures);
    EXPECT_EQ(ReadFile(kDb + "\\standby.conf"), "this node's settings");
    EXPECT_EQ(ReadFile(kDb + "\\bin\\InstallService.bat"), "@echo off\r\nrem this node's own script\r\n");
    EXPECT_FALSE(Exists(kDb + "\\left by an earlier run.txt"));
    EXPECT_FALSE(Exists(kDb + "_bak"));
    EXPECT_EQ(ReadFile(kData + "\\base.dat"), "the node's data");
    const std::string log = StopLogAndRead(kLogDir);
    EXPECT_NE(log.find("SetUp::CADSComponent::DatabaseInstalling ["), std::string::npos);
    EXPECT_EQ(log.find("] FAILED"), std::string::npos);
}

// A repair keeps what makes the node itself: the ADS server's certificates and storage settings, the
// agent's certificate, its ComponentDetail.config (the standby marking with it) and the desktop program's
// Setup.xml; no backup is left behind and both services are registered again.
TEST(AdsSteps, RepairKeepsTheServersAndTheAgentsSettings)
{
    PrepareRun(Run::kFresh);
    for (int id : {SetUp::kComponentAds, SetUp::kComponentAgent})
        InstallOne(id);
    const std::string adsCerts = kAdsFolder + "maintain\\DefaultCert\\";
    const std::vector<std::string> kept = {adsCerts + "A-server", adsCerts + "Distributed-Server",
                                           kAdsFolder + "maintain\\Storage.xml",
                                           kAgent + "maintain\\DefaultCert\\A-server", kDesktop + "Setup.xml"};
    for (const std::string& file : kept)
        WriteFile(file, "this node's " + file);
    SetElement(kAgent + "ComponentDetail.config", "ADSNodeType", "standy");
    const std::string detail = ReadFile(kAgent + "ComponentDetail.config");
    const size_t failures = CProcessMgr::GetInstance()->GetFailures().size();

    PrepareRun(Run::kRepair);
    for (int id : {SetUp::kComponentAds, SetUp::kComponentAgent})
        EXPECT_EQ(InstallOne(id)->Outcome().FailureTexts(), std::vector<std::string>()) << id;

    EXPECT_EQ(CProcessMgr::GetInstance()->GetFailures().size(), failures);
    for (const std::string& file : kept) {
        if (file == kDesktop + "Setup.xml") // its language is set again
            EXPECT_NE(ReadFile(file).find("this node's"), std::string::npos) << file;
        else
            EXPECT_EQ(ReadFile(file), "this node's " + file);
        const size_t dot = file.rfind('.');
        const std::string backup = dot != std::string::npos && dot > file.rfind('\\')
                                       ? file.substr(0, dot) + "_bak" + file.substr(dot)
                                       : file + "_bak";
        EXPECT_FALSE(Exists(backup)) << backup;
    }
    const std::string repaired = ReadFile(kAgent + "ComponentDetail.config");
    EXPECT_NE(repaired.find("<ADSNodeType>standy</ADSNodeType>"), std::string::npos) << repaired;
    EXPECT_NE(repaired.find("<ServerType>ADS</ServerType>"), std::string::npos) << repaired;
    EXPECT_NE(ServiceStartType("ADS"), -1);
    EXPECT_NE(ServiceStartType("TuvoAgent"), -1);
    EXPECT_EQ(StopLogAndRead(kLogDir).find("] FAILED"), std::string::npos);
}

// An upgrade from 1.04.000, whose agent is still the predecessor "Watchdog" with its running service
// "wds": the service goes before its folder moves (a running program holds its files), the folders move
// into the nested layout, the agent's settings of that version are kept and its service is registered.
TEST(AdsSteps, UpgradeFromBeforeTheNestedLayoutMovesTheRunningPredecessor)
{
    PrepareRun(Run::kFresh);
    InstallOne(SetUp::kComponentAgent);
    const std::string watchdog = kServers + "Watchdog\\";
    MakeFolders(watchdog + "WatchDogServer");
    ASSERT_TRUE(CopyFileA((kAgent + "TuvoAgent.exe").c_str(), (watchdog + "WatchDogServer\\wds.exe").c_str(), FALSE));
    WriteFile(watchdog + "WatchDogServer\\ComponentDetail.config",
              "<?xml version=\"1.0\"?>\n<ComponentDetail><ServerType>ADS</ServerType><ADSNodeType>standy</ADSNodeType>"
              "</ComponentDetail>\n");
    WriteFile(watchdog + "Setup.xml", "<?xml version=\"1.0\"?>\n<Setup><Mark>the predecessor's</Mark></Setup>\n");
    Base::CServerManager* services = Base::CServerManager::GetInstance();
    services->stopService("TuvoAgent");
    services->deleteService("TuvoAgent");
    RemoveTree(kServers + "TuvoAgent");
    SC_HANDLE manager = OpenSCManagerW(nullptr, nullptr, SC_MANAGER_ALL_ACCESS);
    ASSERT_NE(manager, nullptr);
    const std::wstring program = L"\"" + Base::StringToWString(watchdog) + L"WatchDogServer\\wds.exe\"";
    SC_HANDLE wds = CreateServiceW(manager, L"wds", L"wds", SERVICE_ALL_ACCESS, SERVICE_WIN32_OWN_PROCESS,
                                   SERVICE_DEMAND_START, SERVICE_ERROR_NORMAL, program.c_str(), nullptr, nullptr,
                                   nullptr, nullptr, nullptr);
    ASSERT_NE(wds, nullptr);
    CloseServiceHandle(wds);
    CloseServiceHandle(manager);
    ASSERT_TRUE(services->startService("wds"));
    const size_t failures = CProcessMgr::GetInstance()->GetFailures().size();

    PrepareRun(Run::kUpgrade, "1.04.000");
    EXPECT_EQ(InstallOne(SetUp::kComponentAgent)->Outcome().FailureTexts(), std::vector<std::string>());

    EXPECT_EQ(CProcessMgr::GetInstance()->GetFailures().size(), failures);
    EXPECT_FALSE(services->isServiceExist("wds"));
    EXPECT_FALSE(Exists(watchdog)) << "moved into the nested layout";
    EXPECT_TRUE(Exists(kAgent + "wds.exe"));
    const std::string detail = ReadFile(kAgent + "ComponentDetail.config");
    EXPECT_NE(detail.find("<ADSNodeType>standy</ADSNodeType>"), std::string::npos) << detail;
    EXPECT_EQ(ReadFile(kDesktop + "Setup.xml").find("the predecessor's"), std::string::npos)
        << "1.04.000 does not keep the desktop program's settings";
    EXPECT_NE(ServiceStartType("TuvoAgent"), -1);
    EXPECT_EQ(StopLogAndRead(kLogDir).find("] FAILED"), std::string::npos);
}

// A first installation into a data path that holds a database cluster: the cluster is the user's and
// stays as it was; nothing is copied over it, no service is registered on it, the data are kept through
// a roll-back, and the run reports it (the message, logged in an unattended run) and fails the component.
TEST(AdsSteps, ADataPathHoldingAClusterIsKeptAndReported)
{
    PrepareRun(Run::kFresh);
    WriteFile(kData + "\\PG_VERSION", "11\n");
    WriteFile(kData + "\\base.dat", "the user's database");
    CProcessMgr* engine = CProcessMgr::GetInstance();
    const std::shared_ptr<SetUp::OperationRun> operation =
        InstallOne(SetUp::kComponentDatabase, [] { ++g_dbInitFailed; });

    EXPECT_EQ(ReadFile(kData + "\\PG_VERSION"), "11\n");
    EXPECT_EQ(ReadFile(kData + "\\base.dat"), "the user's database");
    EXPECT_EQ(ServiceStartType("PostgreSQL"), -1);
    EXPECT_EQ(g_dbInitFailed.load(), 1);
    EXPECT_EQ(engine->GetFailures(), std::vector<std::string>()) << "the unit's operation's, not the engine's";
    const std::vector<std::string> failures = operation->Outcome().FailureTexts();
    ASSERT_EQ(failures.size(), 1u) << testing::PrintToString(failures);
    EXPECT_NE(failures[0].find("PG_VERSION"), std::string::npos) << failures[0];
    const std::string log = StopLogAndRead(kLogDir);
    EXPECT_NE(log.find("There is an old database cluster in the database installation path"), std::string::npos);
    EXPECT_EQ(log.find("copy data time"), std::string::npos);
}

namespace {

const std::string kTool = kServers + "DBUpgradeTool\\";

// An installed ADS package of version 1.05.000 (its database, server and agent, the agent marked "ADS"),
// the upgrade tool in its folder, with the result file an earlier attempt left: a success, which this run
// must never take for its own.
void LayOutInstalledForUpgrade()
{
    PrepareRun(Run::kFresh);
    for (int id : {SetUp::kComponentDatabase, SetUp::kComponentAds, SetUp::kComponentAgent})
        InstallOne(id);
    ASSERT_NE(ReadFile(kAgent + "ComponentDetail.config").find("<ServerType>ADS</ServerType>"), std::string::npos);
    // The tool's own archive deploys nothing: the database-upgrade check puts the tool in place first.
    ASSERT_TRUE(CProcessMgr::GetInstance()->unrarComponents(kTool.substr(0, kTool.size() - 1), "DBUpgradeTool.7z", 281,
                                                            "ZIP"));
    WriteFile(kTool + "UpgradeResult.xml", "<UpgradeResult><ErrorCode>0</ErrorCode></UpgradeResult>\r\n");
}

// The upgrade tool's step run by the engine's one-step runner, as an upgrade from 1.05.000; the operation
// it ran on.
std::shared_ptr<SetUp::OperationRun> UpgradeTheDatabase()
{
    PrepareRun(Run::kUpgrade, "1.05.000");
    EXPECT_EQ(SetUp::CModeMgr::GetInstance()->GetRunMode(), SetUp::kInstallModeUpgrade);
    return InstallOne(SetUp::kComponentDbUpgradeTool);
}

struct ChildRun {
    DWORD exitCode = 0;
    std::string log;
};

// This program again as ADS_CHILD=upgrade: a failed upgrade ends the run with the operation's exit code.
ChildRun RunUpgradeChild()
{
    ChildRun run;
    char self[MAX_PATH] = {};
    GetModuleFileNameA(nullptr, self, MAX_PATH);
    SetEnvironmentVariableA("ADS_CHILD", "upgrade");
    STARTUPINFOA startup = {};
    startup.cb = sizeof(startup);
    PROCESS_INFORMATION process = {};
    std::string line = "\"" + std::string(self) + "\"";
    const BOOL started = CreateProcessA(self, &line[0], nullptr, nullptr, FALSE, 0, nullptr, nullptr, &startup, &process);
    SetEnvironmentVariableA("ADS_CHILD", nullptr);
    EXPECT_TRUE(started);
    if (!started)
        return run;
    EXPECT_EQ(WaitForSingleObject(process.hProcess, 100000), WAIT_OBJECT_0);
    GetExitCodeProcess(process.hProcess, &run.exitCode);
    CloseHandle(process.hThread);
    CloseHandle(process.hProcess);
    std::vector<std::string> files;
    ListFiles(kWork + "\\child log", "", files);
    for (const std::string& file : files)
        run.log += ReadFile(kWork + "\\child log\\" + file);
    return run;
}

std::string Element(const std::string& xml, const std::string& element)
{
    const size_t start = xml.find("<" + element + ">");
    const size_t end = xml.find("</" + element + ">", start);
    if (start == std::string::npos || end == std::string::npos)
        return "<missing>";
    return xml.substr(start + element.size() + 2, end - start - element.size() - 2);
}

bool Running(const std::string& service)
{
    return Base::CServerManager::GetInstance()->isServiceRunning(service);
}

} // namespace

// An upgrade of an installed ADS package: the agent and the server stopped, the database running, the
// tool's setup filled for this installation, the tool run through cmd with its output appended to the
// installation log, its success read from this run's result file (the earlier run's is gone first), and
// the run goes on with the tool's folder kept.
TEST(AdsUpgrade, TheToolConvertsAndTheRunGoesOn)
{
    LayOutInstalledForUpgrade();
    const size_t failures = CProcessMgr::GetInstance()->GetFailures().size();
    EXPECT_EQ(UpgradeTheDatabase()->Outcome().FailureTexts(), std::vector<std::string>());

    EXPECT_EQ(CProcessMgr::GetInstance()->GetFailures().size(), failures);
    const std::vector<std::string> runs = Records("DBUpgradeTool.exe");
    ASSERT_EQ(runs.size(), 1u) << testing::PrintToString(runs);
    EXPECT_EQ(runs[0], "DBUpgradeTool.exe|" + kTool.substr(0, kTool.size() - 1) + "|");
    EXPECT_TRUE(Exists(kRoot + "\\installation log\\InSDBUpgradeToolInstall.log"));
    const std::string setup = ReadFile(kTool + "UpgradeSetup.xml");
    EXPECT_NE(setup.find("<UpgradeFrom>\n        <Version>1.05.000</Version>"), std::string::npos) << setup;
    EXPECT_NE(setup.find("<UpgradeTo>\n        <Version>2.4.1</Version>"), std::string::npos) << setup;
    EXPECT_EQ(Element(setup, "DstVer"), "11.8");
    EXPECT_EQ(Element(setup, "DstDataPath"), kData);
    EXPECT_EQ(Element(setup, "ResDBMSPath"), kDb + "\\");
    EXPECT_EQ(Element(setup, "VRXPath"), kServers + "ADS");
    EXPECT_EQ(Element(setup, "HotStandy"), "0") << "a main node";
    EXPECT_TRUE(Running("PostgreSQL"));
    EXPECT_FALSE(Running("ADS"));
    EXPECT_FALSE(Running("TuvoAgent"));
    EXPECT_TRUE(Exists(kTool + "DBUpgradeTool.exe")) << "an upgrade keeps the tool's folder";
    EXPECT_FALSE(Exists(kTool + "UpgradeSetup_bak.xml"));
    const std::string log = StopLogAndRead(kLogDir);
    EXPECT_NE(log.find("database upgrade tool error code: 0"), std::string::npos);
    EXPECT_EQ(log.find("Slient install error"), std::string::npos);
}

// The tool reports an error: its message (logged in an unattended run), the setup file saved for the next
// attempt, the services left stopped, and the run ends with the upgrade's exit code. An error code the ADS
// texts do not name (9) is a failure as well, never read as success; neither is the earlier run's success.
TEST(AdsUpgrade, AnErrorCodeEndsTheRunWithTheUpgradeExitCode)
{
    LayOutInstalledForUpgrade();
    struct Case {
        const char* code;
        const char* message;
    };
    const Case cases[] = {{"2", "Database operation failed."}, {"9", "Upgrading database failed."}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.code);
        WriteFile(StandinRecordFolder() + "\\DBUpgradeTool.errorcode", std::string(c.code) + "\r\n");
        DeleteFileA((kTool + "UpgradeSetup_bak.xml").c_str());
        RemoveTree(kWork + "\\child log");
        const ChildRun run = RunUpgradeChild();

        EXPECT_EQ(run.exitCode, static_cast<DWORD>(SetUp::kExitDatabaseUpgradeFailed)) << run.log;
        EXPECT_NE(run.log.find("Slient install error: " + std::string(c.message)), std::string::npos) << run.log;
        EXPECT_NE(run.log.find("error code " + std::string(c.code)), std::string::npos) << run.log;
        EXPECT_EQ(Element(ReadFile(kTool + "UpgradeSetup_bak.xml"), "DstDataPath"), kData);
        EXPECT_EQ(Element(ReadFile(kTool + "UpgradeResult.xml"), "ErrorCode"), c.code);
        EXPECT_FALSE(Running("ADS"));
        EXPECT_FALSE(Running("TuvoAgent"));
    }
}

// A tool that ends without writing a result: the earlier run's success (left in the folder) is never read
// as this run's; the upgrade failed, and the run ends with its exit code.
TEST(AdsUpgrade, AToolThatLeavesNoResultFailsAndTheEarlierSuccessIsNotRead)
{
    LayOutInstalledForUpgrade();
    ASSERT_TRUE(Exists(kTool + "UpgradeResult.xml"));
    char system[MAX_PATH] = {};
    GetSystemDirectoryA(system, MAX_PATH);
    ASSERT_TRUE(CopyFileA((std::string(system) + "\\hostname.exe").c_str(), (kTool + "DBUpgradeTool.exe").c_str(), FALSE));
    RemoveTree(kWork + "\\child log");
    const ChildRun run = RunUpgradeChild();

    EXPECT_EQ(run.exitCode, static_cast<DWORD>(SetUp::kExitDatabaseUpgradeFailed)) << run.log;
    EXPECT_NE(run.log.find("no result file"), std::string::npos) << run.log;
    EXPECT_NE(run.log.find("Slient install error: Upgrading database failed."), std::string::npos) << run.log;
    EXPECT_FALSE(Exists(kTool + "UpgradeResult.xml"));
    // The tool's output went to the installation log.
    EXPECT_NE(ReadFile(kRoot + "\\installation log\\InSDBUpgradeToolInstall.log"), "");
}

// A database service that does not start: the tool never runs on a database it cannot reach; the message
// (logged when unattended) and the upgrade's exit code end the run, the setup file is not filled.
TEST(AdsUpgrade, ADatabaseThatDoesNotStartEndsTheRunBeforeTheTool)
{
    LayOutInstalledForUpgrade();
    ASSERT_TRUE(Base::CServerManager::GetInstance()->stopService("PostgreSQL"));
    WriteFile(kDb + "\\bin\\postgres.fail-start", "");
    RemoveTree(kWork + "\\child log");
    const ChildRun run = RunUpgradeChild();

    EXPECT_EQ(run.exitCode, static_cast<DWORD>(SetUp::kExitDatabaseUpgradeFailed)) << run.log;
    EXPECT_NE(run.log.find("Slient install error: Failed to start the database service."), std::string::npos)
        << run.log;
    EXPECT_EQ(Records("DBUpgradeTool.exe").size(), 0u) << "the tool did not run";
    EXPECT_EQ(Element(ReadFile(kTool + "UpgradeSetup.xml"), "DstVer"), "");
    EXPECT_FALSE(Running("PostgreSQL"));
}

// A retry after error code 6 (the tool had taken the database over) fills this installation's values into
// its setup file and loads it first: the tool never runs on a setup nobody filled, nor on a half-written one.
TEST(AdsUpgrade, ARetryAfterErrorSixFillsAndChecksItsSetup)
{
    LayOutInstalledForUpgrade();
    const std::string shipped = ReadFile(kTool + "UpgradeSetup.xml");
    ASSERT_NE(Element(shipped, "DstDataPath"), kData) << "the shipped setup names another data path";
    enum Tool { kToolSkipped, kToolRuns };
    struct Case {
        const char* name;
        std::string setup;
        DWORD exitCode;
        Tool tool;
    };
    const Case cases[] = {
        {"the shipped setup, never filled", shipped, 0, kToolRuns},
        {"a half-written setup", "<UpgradeSetup><UpgradeInfo><DstDataPath>", SetUp::kExitDatabaseUpgradeFailed,
         kToolSkipped},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        RemoveTree(StandinRecordFolder());
        MakeFolders(StandinRecordFolder());
        WriteFile(kTool + "UpgradeResult.xml", "<UpgradeResult><ErrorCode>6</ErrorCode></UpgradeResult>\r\n");
        DeleteFileA((kTool + "UpgradeSetup_bak.xml").c_str());
        WriteFile(kTool + "UpgradeSetup.xml", c.setup);
        RemoveTree(kWork + "\\child log");
        const ChildRun run = RunUpgradeChild();

        EXPECT_EQ(run.exitCode, c.exitCode) << run.log;
        EXPECT_EQ(Records("DBUpgradeTool.exe").size(), c.tool == kToolRuns ? 1u : 0u) << run.log;
        if (c.tool == kToolRuns) {
            EXPECT_EQ(Element(ReadFile(StandinRecordFolder() + "\\DBUpgradeTool.setup.xml"), "DstDataPath"), kData);
        } else {
            EXPECT_NE(run.log.find("setup file is missing or damaged"), std::string::npos) << run.log;
        }
    }
}

// The failed attempt's setup cannot be copied back (another program holds the setup file open for reading
// only): its backup is kept for the next attempt, and the tool does not run.
TEST(AdsUpgrade, TheSetupBackupIsKeptWhenItsCopyBackFails)
{
    LayOutInstalledForUpgrade();
    RemoveTree(StandinRecordFolder());
    MakeFolders(StandinRecordFolder());
    WriteFile(kTool + "UpgradeResult.xml", "<UpgradeResult><ErrorCode>2</ErrorCode></UpgradeResult>\r\n");
    const std::string saved = "<UpgradeSetup><GUID>saved attempt</GUID></UpgradeSetup>\r\n";
    WriteFile(kTool + "UpgradeSetup_bak.xml", saved);
    HANDLE held = CreateFileA((kTool + "UpgradeSetup.xml").c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr,
                              OPEN_EXISTING, 0, nullptr);
    ASSERT_NE(held, INVALID_HANDLE_VALUE);
    RemoveTree(kWork + "\\child log");
    const ChildRun run = RunUpgradeChild();
    CloseHandle(held);

    EXPECT_EQ(run.exitCode, static_cast<DWORD>(SetUp::kExitDatabaseUpgradeFailed)) << run.log;
    EXPECT_EQ(ReadFile(kTool + "UpgradeSetup_bak.xml"), saved);
    EXPECT_TRUE(Records("DBUpgradeTool.exe").empty());
    EXPECT_NE(run.log.find("the database upgrade could not be prepared"), std::string::npos) << run.log;
}

// A tool that has stopped advancing: once its result file has shown no progress for the stall bound (a
// few seconds here) the run stops waiting, says so and ends with the timeout's exit code; the tool is
// never cut off mid-way and still runs afterwards.
TEST(AdsUpgrade, AToolWithoutProgressIsLeftRunningAtItsBound)
{
    ASSERT_FALSE(g_sleeper.empty()) << "the sleeping program is the first argument";
    LayOutInstalledForUpgrade();
    ASSERT_TRUE(CopyFileA(g_sleeper.c_str(), (kTool + "DBUpgradeTool.exe").c_str(), FALSE));
    RemoveTree(kWork + "\\child log");
    SetEnvironmentVariableA("ADS_STALL_MS", "3000");
    const ULONGLONG started = GetTickCount64();
    const ChildRun run = RunUpgradeChild();
    const ULONGLONG took = GetTickCount64() - started;
    SetEnvironmentVariableA("ADS_STALL_MS", nullptr);

    EXPECT_EQ(run.exitCode, static_cast<DWORD>(SetUp::kExitDatabaseUpgradeTimeout)) << run.log;
    EXPECT_LT(took, 45000u) << "the bound, not the tool's end, ended the wait";
    EXPECT_NE(run.log.find("made no progress within its bound: left running"), std::string::npos) << run.log;
    EXPECT_TRUE(CProcessMgr::GetInstance()->IsProcessRunning("DBUpgradeTool.exe", kTool.substr(0, kTool.size() - 1)));
    CProcessMgr::GetInstance()->TerminateProcessByName("DBUpgradeTool.exe", kTool.substr(0, kTool.size() - 1));
}

int main(int argc, char** argv)
{
    testing::InitGoogleTest(&argc, argv);
    if (argc > 1)
        g_sleeper = WinePath(argv[1]);
    if (argc > 2)
        g_service = WinePath(argv[2]);
    const char* child = std::getenv("ADS_CHILD");
    if (child && std::string(child) == "upgrade") {
        if (const char* stall = std::getenv("ADS_STALL_MS")) {
            // The engine's runs carry the shorter bound to the component object it makes.
            SetUp::RunBounds bounds;
            bounds.adsUpgradeStallMs = std::strtoul(stall, nullptr, 10);
            CProcessMgr::GetInstance()->SetRunBounds(bounds);
        }
        MakeFolders(kWork + "\\child log");
        StartLog(kWork + "\\child log");
        SetUp::CConfigXmlHandler::GetInstance()->InitProductGUID();
        SetUp::CInstallState::GetInstance()->SetUnattended(true);
        // As the unattended run ends: with the code the step ended the operation with.
        return UpgradeTheDatabase()->Outcome().ExitCode();
    }
    UseFreshWorkFolder(kWork);
    MakeFolders(kLogDir);
    StartLog(kLogDir);
    SetUp::CConfigXmlHandler::GetInstance()->InitProductGUID();
    SetUp::CInstallState::GetInstance()->SetUnattended(true);
    return RUN_ALL_TESTS();
}
