// The ADS package's own steps as plans (AdsPackagePlans.h).
#include "AdsPackagePlans.h"

#include "components/ComponentTable.h"
#include "components/dbupgrade/DbUpgradeFiles.h"
#include "config/Codes.h"
#include "plan/ComponentCommands.h"
#include "run/InstallFolders.h"

namespace SetUp {

namespace {
const char* const kAgentMovedVersion = "1.05.000"; // before it the agent was the "Watchdog" folder

std::string Servers(const StepFacts& facts)
{
    return facts.root + "\\VRX Servers";
}

// An upgrade from a version whose agent still lay in the predecessor's folder.
bool AgentMoves(const StepFacts& facts)
{
    return UpgradePasses({kAgentMovedVersion, kInstalledIsOlder}, facts);
}

Plan& CopyFolder(Plan& plan, const std::string& source, const std::string& target)
{
    return plan.CopyTree(source, target, commands::WaitForCmd("xcopy /E /Y /I", source, target));
}

// Removes the folder unless it is, or holds, the database data path; then says so instead.
void RemoveFolderUnlessData(Plan& plan, const std::string& folder, const AdsFacts& ads)
{
    if (AdsMayDelete(folder, ads))
        plan.RemoveFolder(folder);
    else
        plan.LogLine("'" + folder + "' holds the database data path '" + ads.dbDataPath + "': not deleted");
}
} // namespace

std::string AdsDatabaseFolder(const StepFacts& facts)
{
    return Servers(facts) + "\\PostgreSQL11.8";
}

std::string AdsDatabaseBackupFolder(const StepFacts& facts)
{
    return AdsDatabaseFolder(facts) + "_bak";
}

std::string AdsDataTemplateFolder(const StepFacts& facts)
{
    return AdsDatabaseFolder(facts) + "\\data";
}

std::string ClusterMarker(const std::string& dataFolder)
{
    std::string folder = dataFolder;
    while (!folder.empty() && (folder.back() == '\\' || folder.back() == '/'))
        folder.pop_back();
    return folder + "\\PG_VERSION";
}

std::string AdsAgentDetailFile(const StepFacts& facts)
{
    if (AgentMoves(facts))
        return Servers(facts) + "\\Watchdog\\WatchDogServer\\ComponentDetail.config";
    return Servers(facts) + "\\TuvoAgent\\TuvoAgent\\ComponentDetail.config";
}

bool AdsMayDelete(const std::string& folder, const AdsFacts& ads)
{
    if (ads.dbDataPath.empty())
        return true;
    return !IsSamePath(folder, ads.dbDataPath) && !IsPathInside(ads.dbDataPath, folder);
}

bool AdsDataPathRefused(const StepFacts& facts, const std::string& dataPath)
{
    const std::string program = AdsDatabaseFolder(facts);
    return !dataPath.empty() && (IsSamePath(dataPath, program) || IsPathInside(dataPath, program));
}

// --- database ---------------------------------------------------------------------------------------------

Plan AdsDatabaseInstallingPlan(const StepFacts& facts, const AdsFacts& ads)
{
    Plan plan;
    // Only a repair restores the backup; a first installation has no program folder to keep.
    if (!facts.repair || !ads.Standby())
        return plan;
    const std::string folder = AdsDatabaseFolder(facts);
    const std::string backup = AdsDatabaseBackupFolder(facts);
    // An earlier run's backup would mix its files into this run's; but without the program folder it
    // may be all that is left of it, and stays.
    if (AdsMayDelete(backup, ads))
        plan.RemoveFolder(backup).OnlyIf(FilePresent(folder));
    else
        plan.LogLine("'" + backup + "' holds the database data path '" + ads.dbDataPath + "': not deleted");
    // What the installed step copies back, a unit that stops before it puts back.
    CopyFolder(plan, folder, backup).Saves();
    return plan;
}

Plan AdsDatabaseInstalledPlan(const StepFacts& facts, const AdsFacts& ads)
{
    Plan plan;
    if (facts.upgrade)
        return plan;
    if (facts.repair) {
        if (!ads.Standby())
            return plan;
        const std::string backup = AdsDatabaseBackupFolder(facts);
        CopyFolder(plan, backup, AdsDatabaseFolder(facts)).Restores();
        RemoveFolderUnlessData(plan, backup, ads);
        return plan;
    }

    const std::string data = ads.dbDataPath;
    const std::string dataTemplate = AdsDataTemplateFolder(facts);
    if (data.empty()) {
        // Nowhere to put the data: nothing is copied and no service is registered without them.
        plan.LogLine("no database data path was chosen").Check(FilePresent(data));
        return plan;
    }
    if (AdsDataPathRefused(facts, data)) {
        // A later upgrade unpacks the archive over the program folder, and over the cluster in it.
        // The refusal is a check that never holds (no file has an empty name): the step fails here.
        plan.LogLine("the database data path '" + data + "' lies in the database's program folder: refused")
            .Check(FilePresent(""));
        return plan;
    }
    // A cluster in the data path is the user's database: never overwritten by the template.
    plan.Check(FileAbsent(ClusterMarker(data)));
    plan.CreateFolder(data);
    CopyFolder(plan, dataTemplate, data).Timed("copy data time: %d");
    RemoveFolderUnlessData(plan, dataTemplate, ads);
    plan.RunBatch(AdsDatabaseFolder(facts) + "\\bin", "InstallService.bat", data)
        .Leaves(ServiceRegisteredIn("PostgreSQL", facts.root))
        .Timed("install service time: %d");
    return plan;
}

// --- ADS server -------------------------------------------------------------------------------------------

Plan AdsServerInstallingPlan(const StepFacts& facts)
{
    const ComponentRow& row = AdsPackageRow(kComponentAds);
    Plan plan;
    AddRemoveServices(plan, row, facts);
    AddEndProcesses(plan, row, facts);
    AddBackups(plan, row, facts);
    return plan;
}

Plan AdsServerInstalledPlan(const StepFacts& facts, const AdsFacts& ads)
{
    const ComponentRow& row = AdsPackageRow(kComponentAds);
    Plan plan;
    AddCertificate(plan, row, facts);
    AddInstallScript(plan, row, facts);
    plan.EditXml(configedit::PostgreSqlPathEditor(InComponent(row, facts, "maintain\\Config.xml"), facts.root))
        .BestEffort();
    if (facts.repair)
        AddRestores(plan, row, facts);
    else
        plan.EditXml(configedit::StorageEditor(InComponent(row, facts, "maintain\\Storage.xml"), facts.productType,
                                               facts.root, ads.storageDataPath))
            .BestEffort();
    return plan;
}

// --- agent ------------------------------------------------------------------------------------------------

Plan AdsAgentInstallingPlan(const StepFacts& facts)
{
    const ComponentRow& row = AdsPackageRow(kComponentAgent);
    const std::string agent = ComponentFolder(row, facts);
    Plan plan;
    if (AgentMoves(facts)) {
        // The predecessor's service goes before its folder moves: a running program holds its files.
        const std::string watchdog = Servers(facts) + "\\Watchdog";
        plan.RemoveService("wds", facts.root);
        plan.EndProcess(watchdog + "\\WatchDogServer\\wds.exe");
        plan.CreateFolder(agent);
        plan.Move(watchdog, agent + "\\TuvoAgentGUI").BestEffort();
        plan.Move(agent + "\\TuvoAgentGUI\\WatchDogServer", agent + "\\TuvoAgent").BestEffort();
    } else {
        AddRemoveServices(plan, row, facts);
    }
    AddEndProcesses(plan, row, facts);
    AddBackups(plan, row, facts);
    return plan;
}

Plan AdsAgentInstalledPlan(const StepFacts& facts, const AdsFacts& ads)
{
    const ComponentRow& row = AdsPackageRow(kComponentAgent);
    const std::string service = InComponent(row, facts, "TuvoAgent");
    const std::string desktop = InComponent(row, facts, "TuvoAgentGUI");
    Plan plan;
    AddCertificate(plan, row, facts);
    AddRestores(plan, row, facts);
    plan.EditXml({"SetLanguageActive", desktop + "\\Setup.xml", configedit::LanguageActiveEdits(ads.languageId), ""})
        .BestEffort();
    plan.RunBatch(desktop, "install.bat");
    plan.RunBatch(service, "install.bat", "").Leaves(ServiceRegisteredIn(row.services.front(), facts.root));
    plan.EditXml(configedit::NodeTextEditor(service + "\\ComponentDetail.config", "ServerType", kAdsServerType))
        .BestEffort();
    plan.Copy(desktop + "\\Setup.xml", Servers(facts) + "\\Watchdog\\Setup.xml").BestEffort();
    return plan;
}

// --- the database upgrade ---------------------------------------------------------------------------------

namespace {
std::string ToolFile(const StepFacts& facts, const char* name)
{
    return DbUpgradeToolFile(facts.root, name);
}
} // namespace

bool AdsUpgradeRuns(const StepFacts& facts, const AdsUpgradeFacts& upgrade)
{
    if (!facts.upgrade || upgrade.serverType != kAdsServerType || !upgrade.serversFolderPresent)
        return false;
    return upgrade.databaseServicePresent || upgrade.previousErrorCode == kUpgradeVersionUpgradeFailed;
}

bool IsAdsSetupFileAction(const Action& action)
{
    return action.kind == ActionKind::kEditXml && action.editor.name == "SetUpgradeSetup";
}

Plan AdsUpgradeStopPlan(const StepFacts& facts, const AdsUpgradeFacts& upgrade)
{
    Plan plan;
    if (upgrade.previousErrorCode != kUpgradeOk && upgrade.setupBackupPresent) {
        // The input of the failed attempt is used again. Its backup goes only once the copy back is in
        // place: a copy back that fails stops the step with the backup kept for the next attempt.
        const std::string setupBackup = ToolFile(facts, kUpgradeSetupBackupFile);
        plan.Copy(setupBackup, ToolFile(facts, kUpgradeSetupFile));
        plan.Delete(setupBackup).BestEffort();
    }
    const bool agentMoves = UpgradePasses({"1.05.000", kInstalledIsOlder}, facts);
    plan.StopService(agentMoves ? "wds" : "TuvoAgent", facts.root);
    plan.StopService("ADS", facts.root);
    for (const char* program : {"TuvoAgent\\TuvoAgent\\TuvoAgent.exe", "Watchdog\\WatchDogServer\\wds.exe", "ADS\\ADS.exe",
                                "ADS\\CrashServerDamon.exe"})
        plan.EndProcess(Servers(facts) + "\\" + program);
    return plan;
}

bool AdsUpgradeStartsDatabase(const AdsUpgradeFacts& upgrade)
{
    return upgrade.previousErrorCode != kUpgradeVersionUpgradeFailed;
}

Plan AdsUpgradeSetupPlan(const StepFacts& facts, const AdsFacts& ads, const AdsUpgradeFacts& upgrade)
{
    Plan plan;
    // Every attempt fills the setup and so loads it: a retry after code 6 runs on this installation's
    // values too, and never on a file that is missing or half written.
    std::vector<configedit::XmlEdit> edits = configedit::UpgradeVersionEdits(facts.installedVersion,
                                                                               upgrade.packageVersion);
    for (const auto& more : {configedit::DataBaseVersionEdits(kUpgradeDatabaseVersion),
                             configedit::UpgradeInfoPathEdits(AdsDatabaseFolder(facts) + "\\", ads.dbDataPath)})
        edits.insert(edits.end(), more.begin(), more.end());
    if (ads.Standby())
        edits.push_back({{"HotStandy"}, "1"});
    edits.push_back({{"VRXPath"}, Servers(facts) + "\\ADS"});
    plan.EditXml({"SetUpgradeSetup", ToolFile(facts, kUpgradeSetupFile), edits, ""});
    plan.CreateFolder(facts.root + "\\installation log");
    plan.Delete(ToolFile(facts, kUpgradeResultFile));
    return plan;
}

Base::CCmdLine AdsUpgradeToolLine(const StepFacts& facts)
{
    Base::CCmdLine line;
    line.Text("/c cd /d ")
        .Quoted(DbUpgradeToolFolder(facts.root))
        .Text(" && .\\")
        .Word(kDbUpgradeToolExe)
        .Text(" >> ")
        .Quoted(facts.root + "\\installation log\\InSDBUpgradeToolInstall.log")
        .Text(" 2>&1");
    return line;
}

std::string AdsUpgradeErrorKey(int errorCode)
{
    switch (errorCode) {
    case kUpgradeOk: return "";
    case kUpgradeBadConfiguration: return "RrrorCodeONE";
    case kUpgradeDatabaseOperation: return "RrrorCodeTWO";
    case kUpgradeDatabaseConnection: return "RrrorCodeTHREE";
    case kUpgradeVersionUnsupported: return "RrrorCodeFOUR";
    case kUpgradeVersionCheck: return "XYoHZAcQFtGYSWOoNk";
    case kUpgradeVersionUpgradeFailed: return "RrrorCodeFIFVE";
    case kUpgradeDiskFull: return "RrrorCodeSeven";
    default: return "szUpgradefailed";
    }
}

std::wstring AdsUpgradeSummary(const std::wstring& roleNames, const std::wstring& userNames,
                               const std::function<std::wstring(const std::string&)>& text)
{
    if (roleNames.empty() && userNames.empty())
        return std::wstring();
    std::wstring summary = text("szUpgradeComplete") + L"\n";
    if (!roleNames.empty())
        summary += text("szRoleFailure") + roleNames + (userNames.empty() ? L"." : L".\n");
    if (!userNames.empty())
        summary += text("szUserFailure") + userNames + (roleNames.empty() ? L"." : L"");
    return summary;
}

Plan AdsUpgradeCleanupPlan(const StepFacts& facts, const AdsFacts& ads, bool dataTemplatePresent)
{
    Plan plan;
    if (!facts.upgrade)
        RemoveFolderUnlessData(plan, DbUpgradeToolFolder(facts.root), ads);
    if (dataTemplatePresent)
        RemoveFolderUnlessData(plan, AdsDataTemplateFolder(facts), ads);
    return plan.AllBestEffort();
}

} // namespace SetUp
