// The database-upgrade step's decisions and plans (OS-free).
#include "DbUpgradePlans.h"

#include "ExitCodes.h"
#include "base/Version.h"
#include "config/Codes.h"
#include "plan/ConfigEdits.h"
#include "run/InstallFolders.h"

namespace SetUp {

namespace {

// Decides whether the database upgrade runs, what has to happen around it and when a running tool
// has stalled. Most functions take facts gathered beforehand and return a Plan, a list of steps
// that is not carried out here, so a decision depends on its arguments alone.
// SaveSetupForNextAttemptPlan and DbUpgradePreparePlan belong together: one saves the setup file,
// the other restores it on the next attempt. Folder removals go through AddRemoveFolder, which
// spares the database's data. UpgradeToolWatch alone keeps state, the last progress seen and when
// it changed.
constexpr const char* kDatabaseService = "PostgreSQL";

std::string Servers(const StepFacts& facts)
{
    return facts.root + "\\VRX Servers";
}

// The version of a Varnet product: VarnetLite (16) has its own numbering.
std::string VarnetVersion(int productType, const char* proAndWyfe, const char* lite)
{
    return productType == kProductVarnetLite ? lite : proAndWyfe;
}

// Removes the folder, waited for, unless the database's data lie in it: a removal never takes them.
void AddRemoveFolder(Plan& plan, const std::string& folder, const std::string& dataPath)
{
    // Covers the data path being the folder itself or lying below it. With the data in <root>\VRX
    // Servers\ADS\data, RetiredServerFoldersPlan keeps ADS and still removes KPS and SWMS. An
    // empty data path protects nothing.
    if (!dataPath.empty() && (IsSamePath(dataPath, folder) || IsPathInside(dataPath, folder))) {
        plan.LogLine(folder + " holds the database data path " + dataPath + ": kept");
        return;
    }
    plan.RemoveFolder(folder);
}

void AddVarnetScript(Plan& plan, const StepFacts& facts, const std::string& script, const DbUpgradeFacts& upgrade)
{
    const std::string folder = VarnetScriptFolder(facts);
    plan.LogLine("Varnet modify pgdata before DBUpgrade");
    // It modifies the database's data: never ended mid-way, bounded by its writes there.
    plan.RunBatch(folder, script, upgrade.dataPath).WatchedBy(upgrade.dataPath, upgrade.dataScriptStallMs);
    plan.LogLine("Varnet database bat: [" + folder + "\\" + script + "] exec finished.");
}

} // namespace

std::string VarnetScriptFolder(const StepFacts& facts)
{
    return DbUpgradeToolFolder(facts.root) + "\\META_INFO\\varnet.s\\runtime_script\\db_init\\update_varnet";
}

bool IsVarnetDeleteModuleNeeded(int productType, const std::string& installedVersion)
{
    if (!IsVarnetFamily(productType))
        return false;
    // The limit itself is not older: VarnetLite needs the script below 2.3.0, the other Varnet
    // products below 1.3.0.
    return Base::IsOlderVersion(installedVersion, VarnetVersion(productType, "1.3.0", "2.3.0"));
}

bool VarnetPreScriptApplies(int productType, int runMode, const std::string& installedVersion)
{
    return IsVarnetFamily(productType) && runMode == kInstallModeUpgrade &&
           Base::CompareVersionMask(installedVersion, VarnetVersion(productType, "1.0.0", "2.0.0"),
                                    kInstalledIsVersion);
}

bool UpgradeToolRuns(const DbUpgradeFacts& upgrade)
{
    // The error code is compared as text, so only exactly "6" lets the tool run without the
    // database service. A missing server folder rules the run out in either case.
    return upgrade.serverFolderPresent &&
           (upgrade.databaseServicePresent || upgrade.previousErrorCode == std::to_string(kUpgradeVersionUpgradeFailed));
}

bool RestartsDatabaseService(const StepFacts& facts, const DbUpgradeFacts& upgrade)
{
    if (facts.installType == kInstallTypeMirrorHotSpare)
        return false;
    // After code 6 the restart depends on the saved setup: it must exist and name this package's
    // version as its target. With any other previous code the service is restarted.
    if (upgrade.previousErrorCode == std::to_string(kUpgradeVersionUpgradeFailed))
        return upgrade.setupBackupPresent && upgrade.backupToVersion == upgrade.packageVersion;
    return true;
}

Plan DbUpgradeOutsideUpgradePlan(const StepFacts& facts, const DbUpgradeFacts& upgrade)
{
    Plan plan;
    AddRemoveFolder(plan, DbUpgradeToolFolder(facts.root), upgrade.dataPath);
    if (upgrade.dataFolderEmpty)
        AddRemoveFolder(plan, configedit::PostgreSqlFolder(facts.root, false) + "\\data", upgrade.dataPath);
    return plan.AllBestEffort();
}

Plan DbUpgradePreparePlan(const StepFacts& facts, const DbUpgradeFacts& upgrade)
{
    Plan plan;
    if (VarnetPreScriptApplies(facts.productType, upgrade.runMode, facts.installedVersion) &&
        upgrade.upgradeInstallerPresent)
        AddVarnetScript(plan, facts, "upgradeInstaller.bat", upgrade);
    // With a result file present, an empty previous code counts as a failure too, because it
    // differs from "0".
    if (upgrade.resultPresent && upgrade.previousErrorCode != "0" && upgrade.setupBackupPresent) {
        const std::string setup = DbUpgradeToolFile(facts.root, kUpgradeSetupFile);
        const std::string backup = DbUpgradeToolFile(facts.root, kUpgradeSetupBackupFile);
        // The failed attempt's setup goes back only when it was made for the same target version; the
        // copy is deleted only after it has been copied back.
        if (upgrade.setupToVersion == upgrade.backupToVersion)
            plan.Copy(backup, setup);
        // Added whether or not the copy was: a backup made for another target version is dropped
        // unused, so a later attempt cannot pick it up.
        plan.Delete(backup).Leaves(FileAbsent(backup));
    }
    return plan;
}

std::vector<std::string> PlatformServices(const DbUpgradeFacts& upgrade)
{
    // StopAllServerServicesPlan stops the services in this order, so a new entry's position
    // matters. The database service is deliberately absent from the list;
    // DatabaseServiceRestartPlan handles it.
    std::vector<std::string> services{"wds", "TuvoAgent", "VRX", "nginx"};
    services.insert(services.end(), upgrade.streamServices.begin(), upgrade.streamServices.end());
    for (const char* service : {"3rd Party Device Access Gateway", "Extended Device Access Service", "KPS", "SWMS",
                                "QuavServer", "SYS", "ADS"})
        services.push_back(service);
    return services;
}

std::vector<std::string> PlatformPrograms(const StepFacts& facts, const DbUpgradeFacts& upgrade)
{
    std::vector<std::string> programs;
    const std::string servers = Servers(facts);
    // The agent may lie in a nested or a flat folder; the two tests are independent, so both paths
    // are listed when both are present.
    if (upgrade.nestedAgentPresent)
        programs.push_back(servers + "\\TuvoAgent\\TuvoAgent\\TuvoAgent.exe");
    if (upgrade.flatAgentPresent)
        programs.push_back(servers + "\\TuvoAgent\\TuvoAgent.exe");
    programs.push_back(servers + "\\Watchdog\\WatchDogServer\\wds.exe");
    // Each name serves as folder and program: "SYS" gives SYS\SYS.exe and
    // SYS\CrashServerDamon.exe. With wds.exe the list has seven entries, and up to nine with the
    // agents.
    for (const char* server : {"SYS", "ADS", "VRX"}) {
        programs.push_back(servers + "\\" + server + "\\" + server + ".exe");
        programs.push_back(servers + "\\" + server + "\\CrashServerDamon.exe");
    }
    return programs;
}

Plan StopAllServerServicesPlan(const StepFacts& facts, const DbUpgradeFacts& upgrade)
{
    Plan plan;
    // Only the platform's own services: one of the name that another program registered keeps running.
    for (const std::string& service : PlatformServices(upgrade))
        plan.StopService(service, facts.root);
    // Comes after the service stops, so that ending a program is the fallback for what still runs
    // and not the first means.
    for (const std::string& program : PlatformPrograms(facts, upgrade))
        plan.EndProcess(program);
    return plan.AllBestEffort();
}

Plan DatabaseServiceRestartPlan(const StepFacts& facts)
{
    Plan plan;
    // Only the stop is best effort; the start that follows is not, so its failure still counts.
    plan.StopService(kDatabaseService, facts.root).BestEffort();
    plan.RunService(kDatabaseService, facts.root);
    return plan;
}

Plan VarnetDeleteModulePlan(const StepFacts& facts, const DbUpgradeFacts& upgrade)
{
    Plan plan;
    if (IsVarnetDeleteModuleNeeded(facts.productType, facts.installedVersion) && upgrade.deleteModulePresent)
        AddVarnetScript(plan, facts, "deleteModule.bat", upgrade);
    return plan;
}

Plan UpgradeEstimatePlan(const StepFacts& facts, unsigned long stallMs)
{
    const std::string folder = DbUpgradeToolFolder(facts.root);
    Plan plan;
    // The watch is on the tool's own folder, where UpgradeResult.xml lies, so the stall limit is
    // measured against what the tool writes there.
    plan.RunBatchArgs(folder, kDbUpgradeToolExe, "1").WatchedBy(folder, stallMs);
    return plan;
}

Plan RetiredServerFoldersPlan(const StepFacts& facts, const std::string& dataPath)
{
    Plan plan;
    for (const char* server : {"ADS", "KPS", "SWMS"})
        AddRemoveFolder(plan, Servers(facts) + "\\" + server, dataPath);
    return plan.AllBestEffort();
}

Plan EmptyDataFolderPlan(const StepFacts& facts, const DbUpgradeFacts& upgrade)
{
    Plan plan;
    // An empty folder is still kept when it is the registered data path, because AddRemoveFolder
    // checks that itself.
    if (upgrade.dataFolderEmpty)
        AddRemoveFolder(plan, configedit::PostgreSqlFolder(facts.root, false) + "\\data", upgrade.dataPath);
    return plan.AllBestEffort();
}

Plan SaveSetupForNextAttemptPlan(const StepFacts& facts)
{
    Plan plan;
    plan.Copy(DbUpgradeToolFile(facts.root, kUpgradeSetupFile), DbUpgradeToolFile(facts.root, kUpgradeSetupBackupFile))
        .Leaves(FilePresent(DbUpgradeToolFile(facts.root, kUpgradeSetupBackupFile)));
    return plan;
}

std::string DataPathAfterUpgrade(const std::string& configured, const std::string& toolsDstDataPath)
{
    // The path reported by the tool wins; the configured one is only the fallback.
    return toolsDstDataPath.empty() ? configured : toolsDstDataPath;
}

// --- the engine's check -----------------------------------------------------------------------------

std::string DbUpgradeCheckRefusal(const DbUpgradeCheckFacts& facts)
{
    // The first match decides, so the order is the priority: with the tool running and the
    // database stopped, the caller gets the text about the running tool.
    if (facts.refusalMarker)
        return "QEND-InstallPackage.dd50be69d12c460a91fb82487823a0a3.msg";
    if (facts.toolRunning)
        return "DbUpgradeToolRunningTip";
    if (!facts.databaseRuns)
        return "STARTDATAUPGRA";
    if (!facts.setupWritten)
        return "szUpgradefailed";
    if (!facts.toolPresent)
        return "QEND-ControlClient.f9bec52c68134c00ac1bff76dc367957.msg";
    return "";
}

int DbUpgradeCheckRefusalCode(const DbUpgradeCheckFacts& facts)
{
    // Asks the text function first, so a code other than success is returned exactly when there is
    // a refusal text.
    if (DbUpgradeCheckRefusal(facts).empty())
        return kExitSuccess;
    // The agent's marker stands for a tool of an earlier run that the agent still runs: like a tool seen
    // running, another installation at work.
    return facts.refusalMarker || facts.toolRunning ? kExitAnotherInstall : kExitDatabaseUpgradeFailed;
}

int DbUpgradeTypeOf(const DBUpgradeToolResult& result)
{
    if (result.ErrorCode != kUpgradeOk)
        return -1;
    // An absent UpgradeStep reads as 0 and gives -1 even when the error code reports success.
    return result.UpgradeStep == 1 || result.UpgradeStep == 2 ? result.UpgradeStep : -1;
}

// --- watching the tool -----------------------------------------------------------------------------

unsigned long long EstimateWaitMs(int costTimeMinutes)
{
    // Without a usable estimate the wait is 0, which leaves the stall limit alone to decide in
    // Expired.
    if (costTimeMinutes <= 0)
        return 0;
    const int minutes = costTimeMinutes < kCostTimeCapMinutes ? costTimeMinutes : kCostTimeCapMinutes;
    // Widened before multiplying: in int the product would overflow from 35,792 minutes on.
    return static_cast<unsigned long long>(minutes) * 60 * 1000;
}

// The last advance starts at the start time, so a tool that never reports anything is measured
// from its launch.
UpgradeToolWatch::UpgradeToolWatch(unsigned long stallMs, int costTimeMinutes, unsigned long long startMs)
    : m_stallMs(stallMs),
      m_estimateMs(EstimateWaitMs(costTimeMinutes)),
      m_startMs(startMs),
      m_lastAdvanceMs(startMs)
{}

void UpgradeToolWatch::Observe(const DBUpgradeToolResult& result, unsigned long long nowMs)
{
    // Any difference counts as life, a drop included; reading the same numbers again does not
    // extend the time.
    if (result.ConfigUpgradeProgress != m_config || result.RecordUpgradeProgress != m_record) {
        m_config = result.ConfigUpgradeProgress;
        m_record = result.RecordUpgradeProgress;
        m_lastAdvanceMs = nowMs;
    }
}

bool UpgradeToolWatch::Expired(unsigned long long nowMs) const
{
    // Both limits must have passed. With a stall limit of 10 minutes and an estimate of 30, a
    // silent tool expires at 30 minutes, and one that last advanced at 25 expires at 35. The
    // differences are unsigned, so nowMs must come from the same clock and never lie before the
    // stored times, or they wrap to huge values.
    return nowMs - m_lastAdvanceMs >= m_stallMs && nowMs - m_startMs >= m_estimateMs;
}

} // namespace SetUp
