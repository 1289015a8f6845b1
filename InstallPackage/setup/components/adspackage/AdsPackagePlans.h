#pragma once
// The plans of the ADS package's own steps (product type 2, component object CADSComponent): its
// database (id 0), copied from the archive's data template and registered as a service, its ADS server
// (id 4) and its agent in the nested layout (id 103), each on its row (AdsPackageRow). OS-free;
// AdsPackageSteps.cpp gathers the facts and runs them.
#include <functional>
#include <string>

#include "components/StepRules.h"

namespace SetUp {

// The agent's node type of a hot-standby node (the text of `ADSNodeType`, spelt as the agent writes it).
constexpr const char* kAdsStandbyNode = "standy";
// The server type the ADS package marks its agent with (`ServerType`).
constexpr const char* kAdsServerType = "ADS";

// What the ADS package's steps know besides the run's facts.
struct AdsFacts {
    std::string nodeType;       // `ADSNodeType` of the agent's ComponentDetail.config; "" when there is none
    std::string dbDataPath;     // the database data path of this installation (the install state's)
    std::string storageDataPath; // the data path the ADS server's Storage.xml receives (the engine's)
    unsigned short languageId = 0; // the user's default language (the desktop program's Setup.xml)

    bool Standby() const { return nodeType == kAdsStandbyNode; }
};

// The folders of the database: the program folder (the archive's), its backup beside it, the data
// template the archive brings, and the file whose presence marks a database cluster in a folder.
std::string AdsDatabaseFolder(const StepFacts& facts);
std::string AdsDatabaseBackupFolder(const StepFacts& facts);
std::string AdsDataTemplateFolder(const StepFacts& facts);
std::string ClusterMarker(const std::string& dataFolder);
// The agent's ComponentDetail.config: in the nested layout, or, on an upgrade from a version older
// than 1.05.000 before its agent moved, in the predecessor's folder.
std::string AdsAgentDetailFile(const StepFacts& facts);

// Whether a step may delete the folder: never the database data path nor a folder that holds it.
bool AdsMayDelete(const std::string& folder, const AdsFacts& ads);
// Whether a first installation refuses the data path: the database's program folder or a folder in it
// (the archive's own data folder among them). An upgrade unpacks the archive over that folder, and over
// a database cluster living there.
bool AdsDataPathRefused(const StepFacts& facts, const std::string& dataPath);

// Database. Before the unpacking a hot-standby node's repair (or a first installation on such a node)
// copies the program folder aside, after removing a backup an earlier run left (xcopy would mix its
// files into this one). After it: a repair on a hot-standby node copies the backup back and removes it;
// a first installation refuses a data path inside the database's program folder (AdsDataPathRefused)
// and one that already holds a database cluster (its first action, a check: nothing is copied over it),
// copies the data template into the data path, removes the template and registers the service with the
// data path. An upgrade does nothing here (the tool's step upgrades).
Plan AdsDatabaseInstallingPlan(const StepFacts& facts, const AdsFacts& ads);
Plan AdsDatabaseInstalledPlan(const StepFacts& facts, const AdsFacts& ads);

// ADS server: its service and programs go; its storage settings (repair) and certificates (repair or
// upgrade) are copied aside. After the unpacking: the certificates restored or made, the service
// registered, the database folder written into Config.xml, the storage settings restored (repair) or
// pointed at the data path.
Plan AdsServerInstallingPlan(const StepFacts& facts);
Plan AdsServerInstalledPlan(const StepFacts& facts, const AdsFacts& ads);

// Agent. An upgrade from a version older than 1.05.000 first takes the predecessor's service "wds" off
// and moves its folders into the nested layout; then the service "TuvoAgent" goes (or "wds" on that
// upgrade) with its program, and the kept files are copied aside. After the unpacking: the certificate
// restored or made, the kept files restored, the desktop program's language set and its install script
// run, the service's install script run, the server type "ADS" written, and the desktop program's
// Setup.xml copied into the predecessor's folder.
Plan AdsAgentInstallingPlan(const StepFacts& facts);
Plan AdsAgentInstalledPlan(const StepFacts& facts, const AdsFacts& ads);

// --- the database upgrade (the upgrade tool's `installed` step) ------------------------------------------
// What the upgrade step decides on besides the run's and the package's facts.
struct AdsUpgradeFacts {
    std::string serverType;          // `ServerType` of the agent's ComponentDetail.config
    bool serversFolderPresent = false; // <root>\VRX Servers
    bool databaseServicePresent = false; // the service "PostgreSQL"
    // The ErrorCode of the result file an earlier run left (read before anything else): 0 when there is
    // none, -1 when it does not say.
    int previousErrorCode = 0;
    bool setupBackupPresent = false; // UpgradeSetup_bak.xml, the input of the failed earlier attempt
    std::string packageVersion;
};

// The tool converts only on an upgrade of an installation whose agent is the ADS package's, on a
// machine with the servers' folder and the database service (or whose previous attempt failed at code 6,
// when the tool had taken the database over).
bool AdsUpgradeRuns(const StepFacts& facts, const AdsUpgradeFacts& upgrade);

// Before the tool runs, in two plans around the database service's start (CComponent::
// EnsureDBServiceRunning, unless the previous attempt failed at code 6): first the setup file of a failed
// earlier attempt put back (its backup deleted only once the copy back succeeded; a copy back that fails
// fails the plan) and the agent and the ADS server stopped; then the setup file filled, on every attempt
// (a missing or half-written one fails the plan: the tool never runs on it), the installation log's
// folder made and the result file of an earlier run removed, so that only this run's can be read.
Plan AdsUpgradeStopPlan(const StepFacts& facts, const AdsUpgradeFacts& upgrade);
bool AdsUpgradeStartsDatabase(const AdsUpgradeFacts& upgrade);
Plan AdsUpgradeSetupPlan(const StepFacts& facts, const AdsFacts& ads, const AdsUpgradeFacts& upgrade);
// Whether the action is the one that fills the setup file.
bool IsAdsSetupFileAction(const Action& action);

// The tool run through the command interpreter in its folder, its output appended to
// <root>\installation log\InSDBUpgradeToolInstall.log.
Base::CCmdLine AdsUpgradeToolLine(const StepFacts& facts);

// The text key of the message for the tool's ErrorCode: "" for success (0); the ADS package's own text
// for codes 1 to 7; "szUpgradefailed" for every other code (-1, 8 and above, negative): a result that
// does not say it succeeded is a failure.
std::string AdsUpgradeErrorKey(int errorCode);
// The summary of a successful upgrade with failed role or user names; "" when there are none.
std::wstring AdsUpgradeSummary(const std::wstring& roleNames, const std::wstring& userNames,
                               const std::function<std::wstring(const std::string&)>& text);

// After the step, in every case that goes on: without an upgrade the tool's folder goes; the archive's data
// template goes when it is there (never the data path, nor a folder that holds it).
Plan AdsUpgradeCleanupPlan(const StepFacts& facts, const AdsFacts& ads, bool dataTemplatePresent);

} // namespace SetUp
