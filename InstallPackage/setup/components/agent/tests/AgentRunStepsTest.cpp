// The agent's start and stop run for real (StepsTestSupport.h): the stand-in service registered as
// "TuvoAgent" from the agent's folder with the start and stop scripts of its archive, told to start
// late or never; and the engine's service stage, which prepares the platform and restarts the agent.
// Each suite runs in a process and on a machine of its own.
#include "components/tests/StepsTestSupport.h"
#include "components/tests/RunBoundsSupport.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "ExitCodes.h"
#include "base/ServerManager.h"
#include "components/agent/AgentRunPlans.h"
#include "config/ModeMgr.h"
#include "config/RegeditInfo.h"
#include "components/Component.h"
#include "engine/ProcessMgr.h"

using namespace stepstest;
using namespace enginetest;

namespace {

std::string AgentFolder()
{
    return kRoot + "\\VRX Servers\\TuvoAgent";
}

// Registers the stand-in service under the name with its program copied into the folder as `program`
// (start on demand, as a mirror's services are), told to start after `startDelay` ("" at once, a
// number of milliseconds, or "never"), and to fail its start when asked.
void RegisterStandin(const std::string& service, const std::string& folder, const std::string& program,
                     const std::string& startDelay, bool failStart = false)
{
    MakeFolders(folder);
    const std::string image = folder + "\\" + program;
    ASSERT_TRUE(CopyFileA(StandinService().c_str(), image.c_str(), FALSE)) << image;
    const std::string base = image.substr(0, image.rfind('.'));
    if (!startDelay.empty())
        WriteFile(base + ".start-delay", startDelay);
    if (failStart)
        WriteFile(base + ".fail-start", "");
    SC_HANDLE manager = OpenSCManagerA(nullptr, nullptr, SC_MANAGER_ALL_ACCESS);
    ASSERT_NE(manager, nullptr);
    const std::string binary = "\"" + image + "\"";
    SC_HANDLE handle = CreateServiceA(manager, service.c_str(), service.c_str(), SERVICE_ALL_ACCESS,
                                      SERVICE_WIN32_OWN_PROCESS, SERVICE_DEMAND_START, SERVICE_ERROR_NORMAL,
                                      binary.c_str(), nullptr, nullptr, nullptr, nullptr, nullptr);
    ASSERT_NE(handle, nullptr) << GetLastError();
    CloseServiceHandle(handle);
    CloseServiceHandle(manager);
}

// The agent as its archive and install script leave it: TuvoAgent.exe registered as "TuvoAgent", and
// start.bat and stop.bat in its script folder, which ask the service manager and return at once.
void LayOutAgent(const std::string& startDelay)
{
    const std::string scripts = AgentFolder() + "\\META_INFO\\TuvoAgent\\runtime_script";
    MakeFolders(scripts);
    WriteFile(scripts + "\\start.bat", "@echo off\r\nsc start TuvoAgent\r\n");
    WriteFile(scripts + "\\stop.bat", "@echo off\r\nsc stop TuvoAgent\r\n");
    RegisterStandin("TuvoAgent", AgentFolder(), "TuvoAgent.exe", startDelay);
}

DWORD StateOf(const std::string& service)
{
    SERVICE_STATUS status = {};
    return Base::CServerManager::GetInstance()->queryServiceStatus(service, status) ? status.dwCurrentState : 0;
}

int Count(const std::string& text, const std::string& what)
{
    int count = 0;
    for (size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1))
        ++count;
    return count;
}

// A batch file that leaves a marker file beside itself when it runs.
void WriteMarkingScript(const std::string& folder, const std::string& script)
{
    MakeFolders(folder);
    WriteFile(folder + "\\" + script, "@echo off\r\necho %*>\"%~dp0" + script + ".ran\"\r\n");
}

} // namespace

// An agent that takes 2.5 s to start: the start waits for it and reports it running; the stop waits
// for its end, so that the start after it is not refused as one asked for while the stop is pending.
TEST(AgentStartLate, IsWaitedForAndStartsAgainAfterItsStop)
{
    PrepareRun(Run::kFresh);
    LayOutAgent("2500");
    SetUp::CComponent agent(SetUp::kComponentAgent, kRoot, enginetest::ComponentRun(kRoot));

    DWORD begin = GetTickCount();
    EXPECT_TRUE(agent.StartWatchDog());
    EXPECT_GE(GetTickCount() - begin, 2000u);
    EXPECT_EQ(StateOf("TuvoAgent"), static_cast<DWORD>(SERVICE_RUNNING));

    EXPECT_TRUE(agent.StopWatchDog());
    EXPECT_EQ(StateOf("TuvoAgent"), static_cast<DWORD>(SERVICE_STOPPED));
    begin = GetTickCount();
    EXPECT_TRUE(agent.StartWatchDog());
    EXPECT_EQ(StateOf("TuvoAgent"), static_cast<DWORD>(SERVICE_RUNNING));
    EXPECT_TRUE(agent.StopWatchDog());

    const std::string log = StopLogAndRead(kLogDir);
    EXPECT_EQ(Count(log, "start execute TuvoAgent start.bat ..."), 2) << log;
    EXPECT_EQ(Count(log, "start TuvoAgent Service failed..."), 0) << log;
    EXPECT_EQ(Count(log, "Slient install error"), 0) << log;
}

// An agent that never starts: the start gives up at its bound (here six seconds after its last attempt),
// says so in the log and tells the user (an unattended run: the log line of the message), and answers
// false; a stop of the still starting service is refused and reported at its own bound; the service
// stage records the agent that did not start as the run's failure.
TEST(AgentStartNever, IsReportedWithinItsBound)
{
    PrepareRun(Run::kFresh);
    LayOutAgent("never");
    SetUp::RunBounds bounds;
    SetUp::AgentWaits& waits = bounds.agent;
    waits.startMs = 6000;
    waits.stopMs = 2000;
    SetUp::CComponent agent(SetUp::kComponentAgent, kRoot, enginetest::ComponentRun(kRoot));
    UseBounds(agent, bounds);

    DWORD begin = GetTickCount();
    EXPECT_FALSE(agent.StartWatchDog());
    const DWORD took = GetTickCount() - begin;
    EXPECT_GE(took, waits.startMs);
    EXPECT_LT(took, waits.startMs + 60000u) << "two script runs and the bound";
    EXPECT_EQ(StateOf("TuvoAgent"), static_cast<DWORD>(SERVICE_START_PENDING));

    begin = GetTickCount();
    EXPECT_FALSE(agent.StopWatchDog());
    EXPECT_LT(GetTickCount() - begin, waits.stopMs + 60000u);

    // The service stage of an installation of the platform servers does not claim success either: the
    // run ends with the failure's exit code.
    SetUp::CProcessMgr* engine = SetUp::CProcessMgr::GetInstance();
    SetUp::CModeMgr::GetInstance()->SetServerSelected(true);
    engine->setTotalStage(2);
    engine->SetRunBounds(bounds);
    engine->startServices(kRoot);
    engine->SetRunBounds(SetUp::RunBounds());
    EXPECT_TRUE(engine->HasFailures());
    EXPECT_EQ(engine->FailureExitCode(), SetUp::kExitInstallFailure);

    const std::string log = StopLogAndRead(kLogDir);
    EXPECT_EQ(Count(log, "start TuvoAgent Service once again again..."), 2) << log;
    EXPECT_EQ(Count(log, "start TuvoAgent Service failed..."), 2) << log;
    EXPECT_EQ(Count(log, "Slient install error: Fail to start TuvoAgent Service. Start it manually."), 2) << log;
    EXPECT_EQ(Count(log, "stop TuvoAgent Service failed..."), 2) << log;
    EXPECT_NE(log.find("the agent service TuvoAgent did not start"), std::string::npos) << log;
}

// The engine's service stage on a first installation of the platform servers: the scripts before the
// start run, the web port chosen in the run goes into SYS's maintain Setup.xml, QuavServer's start.bat
// runs while it does not run, and the agent ends running. On a repair the port goes into the runtime
// Setup.xml, the database is restarted and the sign reset runs (this package carries it); a database
// that does not start again counts against the run, and the agent is started all the same.
TEST(AgentServiceStage, PreparesThePlatformAndRestartsTheAgent)
{
    SetUp::CProcessMgr* engine = SetUp::CProcessMgr::GetInstance();
    SetUp::CModeMgr* mode = SetUp::CModeMgr::GetInstance();
    PrepareRun(Run::kFresh);
    mode->SetServerSelected(true);
    // The engine finds the install path where the product's uninstall entry names it.
    ASSERT_TRUE(SetUp::CRegeditInfo().WriteUninstallValue("InstallLocation", kRoot, SetUp::kProductFull));
    ASSERT_EQ(engine->GetInstallPath(), kRoot);
    LayOutAgent("");
    const std::string sys = kRoot + "\\VRX Servers\\SYS\\META_INFO\\SYS\\runtime_script";
    const std::string setup = "<Setup>\n    <VRXPort>\n        <Nginx>80</Nginx>\n    </VRXPort>\n</Setup>\n";
    MakeFolders(sys + "\\maintain");
    WriteFile(sys + "\\Setup.xml", setup);
    WriteFile(sys + "\\maintain\\Setup.xml", setup);
    const std::string nginxCluster = kRoot + "\\VRX Servers\\Web Service\\nginx_cluster";
    const std::string quav = kRoot + "\\VRX Servers\\QuavServer";
    WriteMarkingScript(nginxCluster, "nginx_cluster_install.bat");
    WriteMarkingScript(quav, "start.bat");
    WriteMarkingScript(sys, "ClusterCopy.bat");

    engine->SetWebPort(8086);
    engine->setTotalStage(4);
    engine->startServices(kRoot);
    EXPECT_NE(ReadFile(sys + "\\maintain\\Setup.xml").find("<Nginx>8086</Nginx>"), std::string::npos);
    EXPECT_EQ(ReadFile(sys + "\\Setup.xml"), setup);
    EXPECT_TRUE(Exists(nginxCluster + "\\nginx_cluster_install.bat.ran"));
    EXPECT_TRUE(Exists(quav + "\\start.bat.ran"));
    EXPECT_FALSE(Exists(sys + "\\ClusterCopy.bat.ran")) << "only a shared-storage hot spare copies to the cluster";
    EXPECT_EQ(StateOf("TuvoAgent"), static_cast<DWORD>(SERVICE_RUNNING));
    EXPECT_FALSE(engine->HasFailures());
    EXPECT_TRUE(Records("SignReset.exe").empty()) << "no sign reset on a first installation";

    // The repair, with a database that fails every start.
    PrepareRun(Run::kRepair);
    RegisterStandin("PostgreSQL", kRoot + "\\VRX Servers\\PostgreSQL11.8\\bin", "postgres.exe", "", true);
    SetUp::RunBounds bounds;
    bounds.agent.databaseStartMs = 200;
    engine->SetRunBounds(bounds);
    engine->startServices(kRoot);
    engine->SetRunBounds(SetUp::RunBounds());
    EXPECT_NE(ReadFile(sys + "\\Setup.xml").find("<Nginx>8086</Nginx>"), std::string::npos);
    EXPECT_EQ(Records("SignReset.exe").size(), 1u);
    EXPECT_EQ(StateOf("TuvoAgent"), static_cast<DWORD>(SERVICE_RUNNING));
    EXPECT_TRUE(engine->HasFailures());
    const std::vector<std::string> failures = engine->GetFailures();
    EXPECT_EQ(Count(failures.empty() ? "" : failures.back(), "the database service did not start again"), 1);
    engine->SetWebPort(-1);

    const std::string log = StopLogAndRead(kLogDir);
    EXPECT_EQ(Count(log, "Slient install error: Failed to start the database service."), 1) << log;
    EXPECT_NE(log.find("Exec SignReset.exe."), std::string::npos) << log;
    EXPECT_EQ(log.find("SignReset.exe not exist."), std::string::npos) << log;
}

// An agent service of another installation (the stand-in registered as "TuvoAgent" from another root) is
// the one this installation uses. The agent's start, which the last pages and the service stage run,
// and its stop neither run this root's start.bat and stop.bat (which act on the service by its name) nor
// ask the service manager: the service stays registered for its program and in the state it was in;
// the start answers whether it runs, and the log states the rule.
TEST(AgentOfAnotherInstallation, IsNeitherStartedNorStopped)
{
    const std::string scripts = AgentFolder() + "\\META_INFO\\TuvoAgent\\runtime_script";
    struct Case {
        const char* label;
        bool running; // the other installation's agent runs before the start and the stop
    };
    // The stopped one first: its service is deleted at once, where a running one's deletion completes only
    // once its program has ended.
    for (const Case& c : {Case{"stopped", false}, Case{"running", true}}) {
        SCOPED_TRACE(c.label);
        PrepareRun(Run::kFresh);
        MakeFolders(scripts);
        for (const char* script : {"start.bat", "stop.bat"}) {
            DeleteFileA((scripts + "\\" + script + ".ran").c_str());
            const std::string request = std::string(script) == "start.bat" ? "start" : "stop";
            WriteFile(scripts + "\\" + script, std::string("@echo off\r\necho ran>\"%~dp0") + script +
                                                    ".ran\"\r\nsc " + request + " TuvoAgent\r\n");
        }
        // A folder of its own each time: the program of the case before may still be ending.
        const std::string other = kWork + "\\Other Installation " + c.label + "\\VRX Servers\\TuvoAgent";
        RegisterStandin("TuvoAgent", other, "TuvoAgent.exe", "");
        if (c.running) {
            ASSERT_TRUE(Base::CServerManager::GetInstance()->startService("TuvoAgent"));
        }
        const DWORD state = c.running ? SERVICE_RUNNING : SERVICE_STOPPED;
        ASSERT_EQ(StateOf("TuvoAgent"), state);

        const size_t logBefore = StopLogAndRead(kLogDir).size();
        SetUp::CComponent agent(SetUp::kComponentAgent, kRoot, enginetest::ComponentRun(kRoot));
        EXPECT_EQ(agent.StartWatchDog(), c.running) << "an agent serves this installation only while it runs";
        EXPECT_EQ(StateOf("TuvoAgent"), state) << "after the start";
        EXPECT_TRUE(agent.StopWatchDog()) << "nothing of ours runs";
        EXPECT_EQ(StateOf("TuvoAgent"), state) << "after the stop";
        EXPECT_FALSE(Exists(scripts + "\\start.bat.ran"));
        EXPECT_FALSE(Exists(scripts + "\\stop.bat.ran"));
        std::string commandLine;
        EXPECT_TRUE(Base::CServerManager::GetInstance()->getServiceCommandLine("TuvoAgent", commandLine));
        EXPECT_NE(commandLine.find(other), std::string::npos) << commandLine;

        const std::string log = StopLogAndRead(kLogDir).substr(logBefore);
        EXPECT_EQ(Count(log, "start execute TuvoAgent"), 0) << log;
        EXPECT_NE(log.find("the agent service TuvoAgent of another installation serves this installation"),
                  std::string::npos)
            << log;
        RemoveService("TuvoAgent");
    }
}
