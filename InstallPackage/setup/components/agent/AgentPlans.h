#pragma once
// The plans of the agent (component id 103, folder "VRX Servers\TuvoAgent", service "TuvoAgent"), its
// pre-install tool PreInstall.exe and its cluster script CopyConfigForCluster.bat: what the tool is told
// of this package and of the platform's products already on the machine, when the tool and the scripts
// run, the moves of an upgrade from the old watchdog layout, and the agent's removal. OS-free;
// AgentSteps.cpp gathers the facts and runs the plans.
//
// The agent's configuration survives a repair or an upgrade only through its backup: every action that
// makes or checks the backup is vital, so that the agent folder is never replaced (the unpacking of a
// unit whose step failed does not happen) while its configuration has not been saved.
#include <functional>
#include <string>
#include <vector>

#include "components/StepRules.h"

namespace SetUp {

constexpr const char* kAgentService = "TuvoAgent";
constexpr const char* kAgentStateService = "StateService"; // the mirror hot spare's state service
// The installer's own scripts of an upgrade: the backup script and the cluster script.
constexpr int kAgentBackupScriptResource = 495;
constexpr int kAgentClusterScriptResource = 517;

// An installed platform product as the pre-install tool is told of it: whether the mode manager found it
// and the TuvoAgentServerType its uninstall entry records (kAgentServerNone when the value is missing).
struct InstalledAgentProduct {
    bool found = false;
    int serverType = -1;
};

// What the agent's steps know besides the run's facts, gathered once by the step.
struct AgentFacts {
    // This package: its agent server type (CModeMgr::GetAgentServerType) and the parts of the run.
    int ownServerType = -1;
    bool serverSelected = false;      // part 0
    bool streamSelected = false;      // part 3
    bool databaseSetSelected = false; // part 7
    bool fullGuidPackage = false;     // the standard full package (the old watchdog layout is its own)
    bool altFullPackage = false;
    // The platform's products on the machine.
    InstalledAgentProduct full, openApi, sac;
    bool sysServiceExisted = false;    // at detection
    bool streamServiceExisted = false; // at detection
    bool ownDbServiceManager = false;  // the installed FULL product records DataBaseServiceManager "1"
    bool fullDbServiceManager = false; // the same, read by the FULL product's GUID (the removal's test)
    bool fullIsAltGuid = false;        // the FULL product found is the alternate full package
    bool varnetInstalled = false;      // one of product types 15, 16, 17 is installed
    std::string clusterSharePath;      // of the install state
    // What lies in the folders when the step starts.
    bool flatAgentExe = false;       // agent folder\TuvoAgent.exe: the flat layout
    bool preInstallPresent = false;  // agent folder\PreInstall.exe
    bool oldWatchdogServer = false;  // "VRX Servers\Watchdog\WatchDogServer"
    bool oldWatchdog = false;        // "VRX Servers\Watchdog"
    bool wdsConfigFolder = false;    // "VRX Servers\DBUpgradeTool\WDSConfigFile"
    // The "TuvoAgent" service registered for a program outside the install root (its command line), or
    // empty. When that program is the platform's agent of another installation, this installation uses
    // that agent: its service is neither registered again, nor changed, stopped or removed by this
    // installation's steps and scripts. Another program of the name is not an agent: the registration
    // fails.
    std::string foreignAgentService;
};

// --- folders --------------------------------------------------------------------------------------------
std::string AgentFolder(const StepFacts& facts);               // <root>\VRX Servers\TuvoAgent
std::string AgentScriptFolder(const StepFacts& facts);         // ...\META_INFO\TuvoAgent\runtime_script
std::string AgentGuiScriptFolder(const StepFacts& facts);      // ...\META_INFO\TuvoAgentGUI\runtime_script
std::string AgentStateScriptFolder(const StepFacts& facts);    // ...\META_INFO\TuvoStateService\runtime_script
std::string AgentClusterConfigFile(const StepFacts& facts);    // the script folder's ComponentDetail.config
std::string OldWatchdogFolder(const StepFacts& facts);         // <root>\VRX Servers\Watchdog

// --- what the pre-install tool is told --------------------------------------------------------------------
// "<type>_<suffix>": suffix "3" for type 0 with the database-set part selected, "0" otherwise.
std::string AgentProductCode(int agentServerType, bool databaseSetSelected);
// The installed platform products' agent server types in the tool's order (FULL, the Varnet products'
// own servers, OpenAPI, SAC); a product whose entry records no type counts with its default.
std::vector<int> InstalledAgentServerTypes(const StepFacts& facts, const AgentFacts& agent);
// `<mode> <own> "<codes>" <verb> <hot-spare flag>` for an installation, repair or upgrade.
std::string PreInstallParameters(const std::string& mode, const std::string& verb, const StepFacts& facts,
                                 const AgentFacts& agent);
// `UNINSTALL <own> "<codes>" "" <hot-spare flag>` for a removal; false when the tool is not to run at all
// (an open-API package beside a FULL product that manages the database service).
bool PreInstallUninstallParameters(const StepFacts& facts, const AgentFacts& agent, std::string& parameters);

// --- the cluster script ---------------------------------------------------------------------------------
// Only a shared-storage hot spare of product type 0 or 4 runs it.
bool RunsClusterScript(const StepFacts& facts);
// The cluster share the agent is given: for product type 4 without its last component.
std::string AgentClusterShare(int productType, const std::string& sharePath);
// `"<share>" <mode> <verb>` (an empty verb leaves the trailing blank).
std::string ClusterScriptParameters(const std::string& share, const std::string& mode, const std::string& verb);

// --- the pieces the steps are built of, each adding its actions ---------------------------------------------
// PreInstall.exe in the agent folder with the parameters, judged by its exit code; a missing tool fails
// the check before it.
void AddPreInstall(Plan& plan, const StepFacts& facts, const AgentFacts& agent, const std::string& mode,
                   const std::string& verb);
// PreInstall.exe for the removal (nothing when the tool is not to run).
void AddPreInstallUninstall(Plan& plan, const StepFacts& facts, const AgentFacts& agent);
// CopyConfigForCluster.bat of the agent's META_INFO folder (a shared-storage hot spare of types 0, 4).
void AddClusterScript(Plan& plan, const StepFacts& facts, const AgentFacts& agent, const std::string& mode,
                      const std::string& verb);
// An upgrade's backup: resource 495 written to the temporary folder, copied as "backup.bat" into the agent
// folder (the flat layout) or its "TuvoAgent" subfolder (the nested one) after the earlier copy is gone,
// and run there with "1" (flat) or "0" (nested). A script that was not written or not copied stops the step
// there: no earlier run's copy is ever run. The script's exit code says whether it saved the configuration:
// one that fails stops the step too, before the agent folder is deleted.
void AddReleasePreInstall(Plan& plan, const StepFacts& facts, const AgentFacts& agent, bool checkLayout);
// The same for the cluster script (resource 517) into META_INFO, run with `"<share>" UPDATE Backup`.
void AddReleaseClusterScript(Plan& plan, const StepFacts& facts, const AgentFacts& agent);
// The three stream-service configurations the Varnet products do not carry, each deleted.
void AddRemoveAgentServiceConfigs(Plan& plan, const StepFacts& facts);

// Which of the service manager's shortcuts a step deletes: the manager name (text "ZirkServerManger")
// from the start menu and the desktop, with the uninstall name (text "uninstallzirkpro") from the start
// menu when asked, both filled with MakeDisplayName(displayType, brandFlag) or with the fixed name
// "Vantrel Professional".
struct AgentShortcuts {
    int displayType = 0;
    bool brandFlag = false;
    bool fixedName = false;
    bool uninstallName = false;
    // In the order they are deleted.
    std::vector<Shortcut> Shortcuts() const;
};
// The display type of the agent's shortcuts: the package's own product type for the Varnet products, 0
// for every other.
int AgentShortcutDisplayType(int productType);

// --- the steps ----------------------------------------------------------------------------------------
// Before the unpacking: the service manager and old watchdogs of this install root ended, the old
// watchdog layout moved into the agent's (each folder deleted only once the copy of every file has
// succeeded), the old service removed, the agent's programs ended, the configuration saved, the manager
// shortcuts deleted, and on an upgrade the agent folder deleted once the backup ran.
Plan WatchDogInstallingPlan(const StepFacts& facts, const AgentFacts& agent);
// After the unpacking: the configuration restored, the certificate made (not on a repair), the desktop
// program and the service registered, the mirror's state service, and the agent process configuration
// the database upgrade tool left.
Plan WatchDogInstalledPlan(const StepFacts& facts, const AgentFacts& agent);
// Removal, each action best effort: the service, the agent's programs and its guard inside the install
// root, its uninstall scripts, the pre-install tool and the cluster script told of the removal. The
// service's uninstall script, which deletes the service by its name, is not run for a service of another
// installation.
Plan WatchDogUninstallingPlan(const StepFacts& facts, const AgentFacts& agent);
// The old watchdog folder and the manager shortcuts; the product's public data folder is left to the end
// of the removal (SysPlans.h), and kept when the product stays (productGoes false).
Plan WatchDogUninstalledPlan(const StepFacts& facts, bool productGoes);
// The agent's removal that the open-API and storage-access packages make when their last component goes.
void AddAgentRemovalCalls(Plan& plan, const StepFacts& facts, const AgentFacts& agent);

// --- service ownership --------------------------------------------------------------------------------
// Whether a "TuvoAgent" service's registered program is an agent of the platform (it lies in a
// "\VRX Servers\TuvoAgent\" folder of some installation, case ignored). The platform's products share the
// one agent service: a first installation beside another product of the platform neither refuses it as
// foreign nor removes it.
bool IsPlatformAgentProgram(const std::string& commandLine);

// --- the cluster section of the agent's configuration ----------------------------------------------------
// Below the root: WinCluster with ClusterEnable "1" and ClusterSharePath `share`, each made where missing
// (WinCluster as the root's last child, ClusterEnable as its first, ClusterSharePath as its last); nothing
// else is touched. False, the file untouched, when it does not load or has no root; false when it cannot be
// written.
bool UpdateAgentClusterConfig(const std::string& file, const std::string& share);

} // namespace SetUp
