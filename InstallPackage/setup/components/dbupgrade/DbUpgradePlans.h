#pragma once
// The database-upgrade step of component 1 (DBUpgradeTool, folder "VRX Servers\DBUpgradeTool"): what it
// decides and the plans of its file and service actions, OS-free. DbUpgradeSteps.cpp gathers the facts,
// runs the plans and watches the tool.
#include <string>
#include <vector>

#include "DbUpgradeFiles.h"
#include "components/StepRules.h"

namespace SetUp {

// What the step looks at besides the shared facts, gathered when it begins.
struct DbUpgradeFacts {
    bool upgradeRun = false; // the upgrade flag, or an upgrade from a listed other product
    int runMode = 0;
    std::string packageVersion;
    std::string dataPath; // the install state's database data path
    bool serverFolderPresent = false;
    bool databaseServicePresent = false;
    // UpgradeResult.xml as an earlier attempt (or the engine's check) left it.
    bool resultPresent = false;
    std::string previousErrorCode = "0"; // its ErrorCode text; "0" without the file
    std::string setupToVersion;          // UpgradeTo/Version of UpgradeSetup.xml
    bool setupBackupPresent = false;     // UpgradeSetup_bak.xml
    std::string backupToVersion;         // its UpgradeTo/Version
    bool upgradeInstallerPresent = false; // the Varnet scripts
    bool deleteModulePresent = false;
    std::vector<std::string> streamServices; // the brand's stream-media services, editions 0 to 2
    bool nestedAgentPresent = false;         // <root>\VRX Servers\TuvoAgent\TuvoAgent\TuvoAgent.exe
    bool flatAgentPresent = false;           // <root>\VRX Servers\TuvoAgent\TuvoAgent.exe
    bool dataFolderEmpty = false;            // <root>\VRX Servers\PostgreSQL11.8\data empty or missing
    // How long a script that changes the database's data may write nothing in the data path before it
    // is left running and the step ends (the run's bounds.upgradeToolStallMs).
    unsigned long dataScriptStallMs = RunBounds().upgradeToolStallMs;
};

// The folder of the Varnet scripts: T\META_INFO\varnet.s\runtime_script\db_init\update_varnet.
std::string VarnetScriptFolder(const StepFacts& facts);

// Product types 15 and 17 older than "1.3.0", 16 older than "2.3.0" (a patch of either counts as older).
bool IsVarnetDeleteModuleNeeded(int productType, const std::string& installedVersion);
// The Varnet products' upgrade from their first versions: 15 and 17 from "1.0.0", 16 from "2.0.0"
// (run mode 3).
bool VarnetPreScriptApplies(int productType, int runMode, const std::string& installedVersion);
// The tool runs when the server folder is there and the database service is registered, or an earlier
// attempt failed after the tool had taken the database over (code 6).
bool UpgradeToolRuns(const DbUpgradeFacts& upgrade);
// The database service is stopped and started before the tool runs: never on a mirror hot spare; after
// a code-6 attempt only while its saved setup targets this package's version.
bool RestartsDatabaseService(const StepFacts& facts, const DbUpgradeFacts& upgrade);

// Every folder removal below keeps a folder that is or holds the database data path (logged instead).
// Outside an upgrade: the tool's folder removed, and the database's empty data folder.
Plan DbUpgradeOutsideUpgradePlan(const StepFacts& facts, const DbUpgradeFacts& upgrade);
// The Varnet pre-script of their first versions, and the earlier attempt's setup: after an error its
// saved copy goes back over the setup when both target the same version, then the copy is deleted.
Plan DbUpgradePreparePlan(const StepFacts& facts, const DbUpgradeFacts& upgrade);
// The platform's services in the order they are stopped (the order the platform starts them, backwards),
// and its programs (by their paths in the install root) in the order they are ended.
std::vector<std::string> PlatformServices(const DbUpgradeFacts& upgrade);
std::vector<std::string> PlatformPrograms(const StepFacts& facts, const DbUpgradeFacts& upgrade);
// Stops the platform's services (only ours) and ends its programs; every action runs whatever the
// earlier ones did. The step verifies afterwards that none of them runs.
Plan StopAllServerServicesPlan(const StepFacts& facts, const DbUpgradeFacts& upgrade);
// "PostgreSQL" stopped, then started and waited for until it runs (bounded); ours only.
Plan DatabaseServiceRestartPlan(const StepFacts& facts);
// deleteModule.bat of the Varnet products that need it, when present. The Varnet scripts (this one and
// the pre-script) change the database's data: they are never ended, but watched by their writes in the
// data path (Plan::WatchedBy, dataScriptStallMs).
Plan VarnetDeleteModulePlan(const StepFacts& facts, const DbUpgradeFacts& upgrade);
// The tool's estimate: DBUpgradeTool.exe run with "1" in its folder. The estimate reads the database, and
// the tool is never cut off: it is watched by its writes in its folder (its result file) for stallMs.
Plan UpgradeEstimatePlan(const StepFacts& facts, unsigned long stallMs);
// The servers the new version no longer has: their folders removed, waited for.
Plan RetiredServerFoldersPlan(const StepFacts& facts, const std::string& dataPath);
// The database's data folder of the archive, when empty or missing.
Plan EmptyDataFolderPlan(const StepFacts& facts, const DbUpgradeFacts& upgrade);
// After the tool reported an error: the setup saved as UpgradeSetup_bak.xml for the next attempt.
Plan SaveSetupForNextAttemptPlan(const StepFacts& facts);

// The data path the rest of the run uses after the upgrade: the tool's DstDataPath, or the configured
// one when the tool's is empty (an empty path would send the later steps to no folder at all).
std::string DataPathAfterUpgrade(const std::string& configured, const std::string& toolsDstDataPath);

// --- the engine's check -----------------------------------------------------------------------------
// What the engine's database-upgrade check has found so far; each fact defaults to "go on", so the check
// asks after each look.
struct DbUpgradeCheckFacts {
    bool refusalMarker = false; // the agent's marker that refuses the tool on this installation
    bool toolRunning = false;   // a DBUpgradeTool.exe of the tool folder runs (it may be converting)
    bool databaseRuns = true;   // the database service runs (or could be started)
    bool setupWritten = true;   // UpgradeSetup.xml was there and took this run's values
    bool toolPresent = true;    // DBUpgradeTool.exe is in its folder after the unpacking
};
// The text key of the message with which the check refuses, in the order it looks; "" to go on.
std::string DbUpgradeCheckRefusal(const DbUpgradeCheckFacts& facts);
// The exit code of that refusal (ExitCodes.h): an earlier run's tool that still runs (seen running, or
// named by the agent's refusal marker) is another installation at work (1618); every other refusal is a
// database upgrade that cannot start (1627); 0 to go on.
int DbUpgradeCheckRefusalCode(const DbUpgradeCheckFacts& facts);
// The check's result from the tool's result: the upgrade type (1 within the installation, 2 the implicit
// upgrade) when the tool succeeded and found one; -1 for an error or any other step.
int DbUpgradeTypeOf(const DBUpgradeToolResult& result);

// --- watching the tool -----------------------------------------------------------------------------
// How long the tool may take to appear, how often it is looked at and how long its progress may stall are
// the run's bounds (run/Run.h: RunBounds::upgradeTool...).

// The tool's own estimate (CostTime, minutes) lengthens the wait for a tool that shows no progress, up
// to this cap: a day. The estimate is what the tool says of the record data it syncs, hours for the
// largest installations; a day is several times that, and a value beyond it (a garbled file, a tool
// that counts in another unit) would otherwise leave a stalled tool waited for weeks or for ever.
constexpr int kCostTimeCapMinutes = 24 * 60;
// The estimate as a wait: 0 for none or a negative value, at most the cap.
unsigned long long EstimateWaitMs(int costTimeMinutes);

// Follows the tool's progress; the bound is reached when neither phase has advanced for the stall time
// and the estimate (minutes, capped: EstimateWaitMs) has passed since the watch began.
class UpgradeToolWatch {
public:
    UpgradeToolWatch(unsigned long stallMs, int costTimeMinutes, unsigned long long startMs);
    // A record read at nowMs; a change of either phase's progress counts as an advance.
    void Observe(const DBUpgradeToolResult& result, unsigned long long nowMs);
    bool Expired(unsigned long long nowMs) const;

private:
    unsigned long m_stallMs;
    unsigned long long m_estimateMs;
    unsigned long long m_startMs;
    unsigned long long m_lastAdvanceMs;
    int m_config = -1;
    int m_record = -1;
};

} // namespace SetUp
