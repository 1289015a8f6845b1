#pragma once
// One run of an operation: the facts it decides on, gathered once when it starts (engine/RunGather.h) and
// handed down by reference to the component objects and their steps, and the few things a step reaches
// through it: the UI texts, the service manager and the port check, the records the run reads back after
// writing them, where its outcomes go, and the runner its plans run through. A step reads the run; it never
// asks the records for a fact of its own.
//
// Nothing here touches the computer: the interfaces are set by the gathering to the objects that do.
#include <string>
#include <vector>

#include "plan/ServiceWaits.h"

namespace SetUp {

class ComponentUnit;
class IActionRunner;

// The engine's operation a run belongs to.
enum class EngineOperation {
    kInstall, // the install operation (the client-only installation's too)
    kRepair,  // the repair operation (restore), which also carries the in-place upgrade
    kModify,  // the parts changed beside the installed ones
    kRemove,  // components removed (the uninstall, the removal of parts, a roll-back): takes no install branch
};

// Which branch the component steps take.
enum class StepBranch { kFresh, kRepair, kUpgrade };
// How a component's payload is put in place: every archive unpacked into its folder, or the database's
// archive (id 0) through its repair path, which keeps the installed database files.
enum class DeployBranch { kUnpack, kDatabaseRepair };

struct RunBranches {
    int runMode = 0; // the install mode the run goes by
    StepBranch step = StepBranch::kFresh;
    DeployBranch deployment = DeployBranch::kUnpack;
};

// The one table (install mode, operation) -> (step branch, deployment branch), read by the steps (through
// the run), the deployment, and the unattended and attended starts. installMode is the mode manager's;
// recordedRunMode the run's copy in the install state, by which the repair operation goes when it holds one
// (a silent upgrade records 3, also over install mode 7, and so upgrades). The steps upgrade in run mode 3
// or for a listed other product (crossUpgrade); they repair in the repair operation or in run mode 7 (a
// newer patch over the same version); an upgrade is never also a repair. The deployment takes the
// database's repair path during the repair operation, the upgrade it carries included. A removal is
// neither a repair nor an upgrade, whatever the install mode or the upgrade list said: it removes what is
// installed, as it is.
RunBranches DecideBranches(int installMode, int recordedRunMode, bool crossUpgrade, EngineOperation operation);

// The step branch of the table as two flags: whether the run repairs or upgrades.
struct RunKind {
    bool repair = false;
    bool upgrade = false;
};
RunKind DecideRunKind(int runMode, bool crossUpgrade, bool restore);

// What a step decides on: the run's facts, gathered once when the run starts (engine/RunGather.h) and
// handed to the component objects, which hand them to their steps.
struct StepFacts {
    std::string root;    // the install root, without a trailing backslash
    bool repair = false; // never both set
    bool upgrade = false;
    std::string installedVersion; // the installed version (the package's on a first installation)
    int installType = 0;          // kInstallType... of config/Codes.h
    int productType = 0;
    std::string programFolder; // the installer's own folder: relative resource paths start here
    std::string tempFolder;    // the run's temporary folder, with its trailing backslash

    bool Fresh() const { return !repair && !upgrade; }
};

// The UI texts of the run's language and the package's display names.
class RunTexts {
public:
    virtual ~RunTexts() = default;
    virtual std::wstring Text(const std::string& key) const = 0;
    // The product's display name (-1: the package's own) with or without its brand name.
    virtual std::wstring DisplayName(int displayType, bool brandName) const = 0;
};

// The service manager, the port check and the process look-up as the steps ask them.
class RunServices {
public:
    virtual ~RunServices() = default;
    virtual bool Exists(const std::string& service) const = 0;
    virtual bool Running(const std::string& service) const = 0;
    // Registered with a program outside the folder.
    virtual bool Foreign(const std::string& service, const std::string& folder) const = 0;
    // Registered with a program inside the folder (Exists and not Foreign), from one look at its registration.
    virtual bool OwnRegistered(const std::string& service, const std::string& folder) const = 0;
    // False when the service is not registered.
    virtual bool CommandLine(const std::string& service, std::string& commandLine) const = 0;
    virtual bool Start(const std::string& service) const = 0;
    virtual bool Stop(const std::string& service) const = 0;
    // Its state reads as anything but stopped (running, starting, stopping, paused).
    virtual bool NotStopped(const std::string& service) const = 0;
    // A TCP port something listens on.
    virtual bool PortInUse(unsigned short port) const = 0;
    // Whether a program of that name runs from inside the folder; those programs ended and waited for
    // (programs of the name elsewhere keep running).
    virtual bool ProgramRunning(const std::string& exeName, const std::string& folder) const = 0;
    virtual void EndPrograms(const std::string& exeName, const std::string& folder) const = 0;
    // Ports the check, and the prompt that asks the user for a port, take as in use from now on (none: {}).
    virtual void ExcludePorts(const std::vector<unsigned short>& ports) const = 0;
};

// The records a step reads when it needs them: the ones a step writes and a later step of the same run
// reads again (the database upgrade moves the database data path; the SYS step reads the cluster share
// path from the configuration it keeps), and the engine's folders, which the engine finds on first use
// and then keeps (the NPF folder is made when asked for). Never a copy made by the gathering.
class RunRecords {
public:
    virtual ~RunRecords() = default;
    virtual std::string DatabaseDataPath() const = 0;
    virtual void SetDatabaseDataPath(const std::string& path) = 0;
    virtual std::string ClusterSharePath() const = 0;
    // The cluster share path of the configuration file into the records.
    virtual void ReadClusterSharePath(const std::string& file) = 0;
    // The engine's install root, its database data folder and the NPF folder below the root.
    virtual std::string InstallPath() = 0;
    virtual std::string DataPath() = 0;
    virtual std::string NpfFolder() = 0;
    // The platform's web ports: the HTTP port chosen in this run when there is one (SetWebPort), else the
    // settings file's; the settings file's HTTPS port.
    virtual int HttpPort() = 0;
    virtual int HttpsPort() = 0;
    virtual void SetWebPort(int port) = 0;
};

// Where a step's outcome goes: the operation's failure record, the progress page's status line, the user's
// abort, the web port recorded for the maintenance tools; and the engine's own work that a step hands over
// (ending the agent, the database data's deletion or keeping).
class RunReport {
public:
    virtual ~RunReport() = default;
    virtual void RecordFailure(const std::string& what) = 0;
    virtual void RecordBusyPort(int componentId, int port) = 0;
    // Ends the operation the way the user's abort does; the step's unit (none outside one) stops with it.
    virtual void AbortInstall(ComponentUnit* unit) = 0;
    // A step that must end the whole operation ends it here with its exit code (never the program): the
    // step's unit (none outside one) stops with the reason, no other unit starts, no later stage runs,
    // and the operation's exit code is this one. The step returns after the call.
    virtual void EndRun(ComponentUnit* unit, int exitCode, const std::string& why) = 0;
    virtual void StatusText(const std::wstring& text) = 0;
    // The web port chosen in the run into SYS's maintenance Setup.xml (maintainCopy) or the runtime one.
    virtual void WriteWebPort(bool maintainCopy) = 0;
    // The agent's programs of this platform: whether one runs, and ending them.
    virtual bool AgentRunning() = 0;
    virtual void EndAgent() = 0;
    // The database initialisation failed: DatabaseInitFailing before the step tells the user (the
    // operation stops at once: no unit starts while the message is open), DatabaseInitFailed once it is
    // told (the run then ends as after the user's abort, rolled back where it installs).
    virtual void DatabaseInitFailing(ComponentUnit* unit) = 0;
    virtual void DatabaseInitFailed(ComponentUnit* unit) = 0;
    // The data folder holds the user's earlier database and is kept by a roll-back.
    virtual void KeepDatabaseData() = 0;
    // The data path's folder deleted, or kept and moved out of the install folder when the user chose so.
    virtual void DeleteDatabaseData() = 0;
};

// The agent's waits (components/agent/AgentRunPlans.h): its start and stop, and the database restart.
struct AgentWaits {
    // How long a started agent has to report that it runs. The agent starts the platform's services
    // before it reports; on a loaded machine six seconds pass before even a stand-in reports, and an
    // agent taken for not started now fails the run, so the bound is what a start can really take.
    unsigned long startMs = 30000;
    // How long a stopped agent has to report that it stopped before it is started again: Windows
    // gives a service 20 s to end at shutdown (WaitToKillServiceTimeout). A start asked for while the
    // stop is still pending is refused, and the agent would stay down.
    unsigned long stopMs = 20000;
    // Each start request of the database restart, waited for so long: a database that recovers after
    // its stop takes a few seconds before it accepts connections and reports that it runs.
    unsigned long databaseStartMs = 5000;
};

// How long the run waits for what it cannot hurry: the product's own bounds. Only a test shortens them, on
// the run it hands a component object or through the engine that gathers the run (CProcessMgr::SetRunBounds).
struct RunBounds {
    // The database-upgrade tool (components/dbupgrade): how long it may take to appear in the process list
    // after the command interpreter started it (the interpreter starts it within a second; a minute covers
    // a loaded machine), and how often the status line is refreshed and its result file read.
    unsigned long upgradeToolAppearanceMs = 60 * 1000;
    unsigned long upgradeToolPollMs = 5000;
    // A converting tool is never ended. The step stops waiting for it (and for the upgrade's data scripts,
    // which are watched by their writes) only when its progress has not moved for this long and the tool's
    // own estimate has passed as well: an hour without any advance of either phase is far beyond what one
    // plug-in's conversion takes.
    unsigned long upgradeToolStallMs = 60 * 60 * 1000;
    // How long a page (the upgrade page, Install Now's take-over) waits for the database-upgrade check's
    // answer before it tells that none came and ends the run. The check ends by itself on its own bounds
    // above, except while its tool keeps advancing: the page then stops waiting after this hour, and the
    // tool goes on.
    unsigned long dbUpgradeCheckAnswerMs = 60 * 60 * 1000;
    // The ADS package's upgrade tool converts the whole database and may take hours on much recorded data;
    // it rewrites its result file as it advances. Half an hour without any change of that file, and beyond
    // its own duration estimate, means it has stopped advancing: the run stops waiting (the tool is never
    // cut off mid-way).
    unsigned long adsUpgradeStallMs = 30 * 60 * 1000;
    // How long the database cluster's initialisation may take from the start of its script to its result
    // file. The helper creates the whole cluster; five minutes is what the product has always given it.
    unsigned long initDbResultMs = 299 * 1000;
    AgentWaits agent;
    // Each run of the cleaner tool searches the computer for an older installation's remains; it has no
    // time-out of its own. Half an hour is far more than it needs and still lets a run that hangs not hold
    // the installation for ever.
    unsigned long cleanerRunMs = 30 * 60 * 1000;
    // The stop and the removal of the component's services (ServiceWaits): a service of ours that does not
    // stop is given up at these bounds, reported as not removed, and the rest of the removal goes on.
    ServiceWaits service;
};

// A product of the platform found registered on the machine.
struct InstalledProduct {
    bool found = false;
    std::string guid;
    int agentServerType = 0; // the agent server type its uninstall entry records (kept when it records none)
    bool agentServerTypeRecorded = false;
};

struct Run {
    // --- what the steps' plans decide on (StepRules.h) ------------------------------------------------------
    StepFacts step;

    // --- what the command line or the pages chose -----------------------------------------------------------
    int runMode = 0;         // kInstallMode... of the mode manager; settled: the mode the run goes by
    int recordedRunMode = 0; // the run mode the operation recorded in the install state
    bool crossUpgrade = false;
    int operateType = 0; // kOperate...
    // The engine runs its repair operation (restore), also when it carries an upgrade and no maintenance
    // operation was chosen.
    bool repairOperation = false;
    // The run of a removal (GatherRemovalRun): never a repair or an upgrade run.
    bool removal = false;
    bool restore = false;   // follows: the repair operation, chosen or run (SettleRun)
    std::vector<int> parts; // the parts chosen (kPart... of config/Codes.h)
    bool serverSelected = false;
    bool streamSelected = false;
    bool databaseSetSelected = false;
    int agentServerType = 0;
    int sacInstallOption = 1;
    // A removal keeps the database's data: everything under the data path and the point-in-time archive.
    bool keepDatabaseData = false;
    std::string collation; // the database collation's name

    // --- the package ------------------------------------------------------------------------------------------
    int brandType = 0;
    std::string brandName;
    std::string packageVersion;
    std::string productFolderName;
    int systemLanguage = 0;
    bool fullGuidPackage = false;
    bool clientGuidPackage = false;
    bool altFullPackage = false;

    // --- what the machine has -----------------------------------------------------------------------------
    InstalledProduct full;
    InstalledProduct openApi;
    InstalledProduct sac;
    bool fullDbServiceManager = false; // the full product's uninstall entry records the database service manager
    bool fullIsAltGuid = false;
    // The full product's cluster share path when it is installed as a shared-storage hot spare, else "".
    std::string fullClusterSharePath;
    bool sysServiceExisted = false;
    bool streamServiceExisted = false;
    bool ownDbServiceManager = false;
    bool varnetInstalled = false;

    // --- how long it waits ----------------------------------------------------------------------------------
    RunBounds bounds;

    // --- reached through the run ----------------------------------------------------------------------------
    const RunTexts* texts = nullptr;
    const RunServices* services = nullptr;
    RunRecords* records = nullptr;
    RunReport* report = nullptr;
    // The runner the steps' plans run through (plan/PlanExecutor.h): the program's system runner.
    IActionRunner* actions = nullptr;
};

// What follows from the choices, decided here and nowhere else: the install root without its trailing
// separators, whether the operation is the repair one, and whether the run repairs or upgrades
// (DecideRunKind).
void SettleRun(Run& run);

} // namespace SetUp
