#pragma once
// Starting and stopping the platform's agent (the service "TuvoAgent", component 103) once the
// components are in place, and opening its desktop program on the last pages: what is decided by
// product type and run, the scripts run before the agent starts, the sign reset, and the start and
// stop sequences with their bounded waits. OS-free; AgentRunSteps.cpp gives them the computer.
#include <string>

#include "AgentPlans.h"
#include "components/StepRules.h"

namespace SetUp {

// The services these steps start, stop or look at besides the agent's and the state service's
// (kAgentService, kAgentStateService, AgentPlans.h).
constexpr const char* kDatabaseService = "PostgreSQL";
constexpr const char* kSysService = "SYS";
constexpr const char* kQuavService = "QuavServer";
constexpr const char* kNginxService = "nginx"; // the web service's, which nginx's start.bat starts

// root + "\VRX Servers\TuvoAgent\META_INFO\TuvoAgent\runtime_script": start.bat and stop.bat.
std::string AgentRuntimeScripts(const std::string& root);
// The agent's desktop program, written with forward slashes after the root as the agent expects.
std::string AgentGuiProgram(const std::string& root);

// --- the bounds ------------------------------------------------------------------------------------
// The agent's waits are the run's (AgentWaits, run/Run.h: RunBounds::agent).
// A start.bat or stop.bat of the agent that hangs is ended after this long; what counts is the
// service's state afterwards.
constexpr unsigned long kAgentScriptTimeoutMs = 5 * 60 * 1000;
// The database restart asks the service manager for a start at most this often: one start and up to
// eleven more while it is not running.
constexpr int kDatabaseStartAttempts = 12;

// --- the service control these sequences need ------------------------------------------------------
class AgentServiceControl {
public:
    virtual ~AgentServiceControl() = default;
    // Runs the batch file in its folder and waits for it (bounded); its exit code tells nothing.
    virtual void RunScript(const std::string& folder, const std::string& script) = 0;
    // Asks the service manager to start or stop the service, without waiting; false when refused.
    virtual bool Request(const std::string& service, bool start) = 0;
    // Whether the service is running (or stopped) now, or becomes so within the time (0: now). A service
    // that is not registered or cannot be read is neither.
    virtual bool Reaches(const std::string& service, bool running, unsigned long withinMs) = 0;
};

// The agent's start: start.bat; while the agent does not run, start.bat again, then the service
// manager; then up to waits.startMs for it to run. False (logged "start TuvoAgent Service failed...")
// when it does not run within that time: the caller tells the user ("STARTWDSFAIL").
bool StartAgent(AgentServiceControl& control, const std::string& root, const AgentWaits& waits);
// The agent's stop: stop.bat; while it has not stopped, stop.bat again, then the service manager; then
// up to waits.stopMs for it to stop. False (logged "stop TuvoAgent Service failed...") when it did not.
bool StopAgent(AgentServiceControl& control, const std::string& root, const AgentWaits& waits);
// The database service stopped and started again; up to kDatabaseStartAttempts start requests, each
// waited for up to waits.databaseStartMs. False when it does not run afterwards.
bool RestartDatabase(AgentServiceControl& control, const AgentWaits& waits);

// --- by product type: what the last pages do -------------------------------------------------------
// What was selected in the run (the component object's copies, the mode manager's database set).
struct SelectedServerParts {
    bool server = false;      // part 0
    bool stream = false;      // part 3
    bool databaseSet = false; // part 7
    bool Any() const { return server || stream || databaseSet; }
};
// Whether the finish page (and the end of an unattended run) opens the agent's desktop program.
bool OpensAgentUi(int productType, const SelectedServerParts& parts);

// What the pages start before the program ends (after an abort, on the restart and uninstall pages).
enum class PageAgentStart {
    kNothing,
    kAgent, // the agent's start sequence
    kNginx, // nginx's own start.bat: an open-API mirror hot spare beside the platform's stream media server
};
struct PageAgentFacts {
    int productType = 0;
    bool agentServiceExists = false;
    bool mirrorHotSpare = false;
    bool fullInstalled = false;
    bool streamServiceExists = false; // the brand's stream media service of edition 2
};
PageAgentStart PageAgentStartOf(const PageAgentFacts& facts);
// Where nginx's start.bat lies: root + "\VRX Servers\Web Service\Nginx".
std::string NginxFolder(const std::string& root);

// --- the service stage -----------------------------------------------------------------------------
struct ServiceStageFacts {
    StepFacts step;
    SelectedServerParts parts;
    bool fullInstalled = false;           // the FULL product is registered
    bool fullDbServiceManagerSet = false; // its DataBaseServiceManager value is "1"
    bool sysServiceExists = false;        // the service "SYS", now
};
struct ServiceStageDecision {
    std::string handoverMode;       // the pre-install tool's and cluster script's mode: UPDATE, REPAIR, INSTALL
    bool preInstall = true;         // the pre-install tool's "CopyConfig" (the cluster script runs regardless)
    bool clusterConfig = false;     // the agent's cluster section written
    bool restartDatabase = false;   // the database stopped and started
    bool signReset = false;         // the sign reset run
    std::string storageInstallType; // the open-API package's "InstallType" of Storage.xml ("" none)
    bool restartAgent = false;      // the agent stopped and started
    bool startStateService = false; // with the agent's restart: mirror hot spare
};
ServiceStageDecision DecideServiceStage(const ServiceStageFacts& facts);
// The open-API package's Storage.xml that receives "InstallType".
std::string OpenApiStorageXml(const std::string& root);

// Before the agent starts: on a first shared-storage hot-spare installation of the full package,
// SYS's ClusterCopy.bat with the quoted share path; always nginx_cluster_install.bat. A share path
// that cmd cannot carry makes its line invalid: the executor refuses it and runs nothing.
Plan BeforeStartScriptsPlan(const StepFacts& facts, const std::string& clusterShare);
// Which of SYS's Setup.xml files receives the web port chosen in the run: the maintain copy on a first
// installation, the runtime one on a repair or upgrade.
bool WebPortToMaintainCopy(const StepFacts& facts);
// QuavServer's start.bat, unless the service runs already; not while another program's service holds
// its name.
Plan QuavStartPlan(const StepFacts& facts, bool quavRunning);
// The mirror hot spare's state service started with the agent's restart: only one whose program lies
// in the install root.
Plan StateServiceStartPlan(const StepFacts& facts);

// The sign reset: the installer's ZIP 513 written as "SignReset.7z" into the temporary folder and
// unpacked into its "SignReset" folder, which is removed first: once that removal is done, whatever
// "SignReset\SignReset.exe" is found there came from this run's unpacking. The run plan checks for it
// (logging "Exec SignReset.exe." or "SignReset.exe not exist.") and runs it; the steps run it only after
// the preparation's first action, the removal, was done.
constexpr int kSignResetResource = 513; // type "ZIP"
constexpr unsigned long kSignResetTimeoutMs = 10 * 60 * 1000;
Plan SignResetPreparePlan(const StepFacts& facts);
Plan SignResetRunPlan(const StepFacts& facts);

} // namespace SetUp
