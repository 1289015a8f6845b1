// The database steps as plans (DatabasePlans.h).
#include "DatabasePlans.h"

#include "components/ComponentTable.h"
#include "config/Codes.h"
#include "run/InstallFolders.h"

namespace SetUp {

namespace {
std::string Quoted(const std::string& text)
{
    return "\"" + text + "\"";
}

std::string CmsInit(const StepFacts& facts)
{
    return DatabaseFolder(facts) + "\\cms_init";
}

std::string Bin(const StepFacts& facts)
{
    return DatabaseFolder(facts) + "\\bin";
}

// The data folder the archive brings: the template of the product types that do not run initdb.
std::string DataTemplate(const StepFacts& facts)
{
    return DatabaseFolder(facts) + "\\data";
}

// Upgrade is tested first, so a run with both flags set passes UPGRADE. INSTALL is what remains
// when neither is set, as in DatabaseRegistrationPlan, which DatabaseInstalled runs for a fresh
// installation only.
const char* PreinstallWord(const StepFacts& facts)
{
    return facts.upgrade ? "UPGRADE" : facts.repair ? "REPAIR" : "INSTALL";
}

// InstallService.bat with the data path, judged by the service it must leave registered; on a mirror hot
// spare the service then starts on demand.
void AddServiceRegistration(Plan& plan, const StepFacts& facts, const DatabaseFacts& db)
{
    plan.RunBatch(Bin(facts), "InstallService.bat", db.dataPath)
        .Leaves(ServiceRegisteredIn(kDatabaseService, facts.root))
        .Timed("install service time: %d");
    // The start type is set after the batch because the service has to be registered before it can
    // be changed.
    if (facts.installType == kInstallTypeMirrorHotSpare)
        plan.SetStartType(kDatabaseService, false);
}

} // namespace

std::string DatabaseFolder(const StepFacts& facts)
{
    return ComponentFolder(Row(kComponentDatabase), facts);
}

bool FoldersOverlap(const std::string& a, const std::string& b)
{
    // The containment test is made both ways round, so the order of the arguments does not matter:
    // "D:\data" and "D:\data\pg" overlap whichever comes first.
    return IsSamePath(a, b) || IsPathInside(a, b) || IsPathInside(b, a);
}

std::string EffectiveCollation(const std::string& collation)
{
    // The scripts read their parameters by position. An empty name would vanish between the spaces
    // and move the install type into the collation's place.
    return collation.empty() ? kDefaultCollation : collation;
}

std::string PreinstallParameters(const StepFacts& facts, const DatabaseFacts& db)
{
    // A repair with data path D:\pgdata and install type 2 gives: REPAIR "D:\pgdata" 2. The word
    // is made a std::string first because two C strings cannot be joined with +.
    return std::string(PreinstallWord(facts)) + " " + Quoted(db.dataPath) + " " + std::to_string(facts.installType);
}

std::string InitDbParameters(const StepFacts& facts, const DatabaseFacts& db)
{
    return Quoted(db.dataPath) + " " + EffectiveCollation(db.collation) + " " + std::to_string(facts.installType);
}

std::string InstanceParameters(const StepFacts& facts, const DatabaseFacts& db)
{
    return Quoted(DatabaseFolder(facts) + "\\") + " " + Quoted(db.dataPath) + " " + std::to_string(facts.installType);
}

// --- DatabaseInstalled -------------------------------------------------------------------------------------

Plan DatabaseMaintenancePlan(const StepFacts& facts, const DatabaseFacts& db)
{
    Plan plan;
    plan.RunBatchArgs(CmsInit(facts), "preinstall.bat", PreinstallParameters(facts, db));
    // An upgrade ends here: its service is neither stopped, registered nor started by this plan.
    if (!facts.repair)
        return plan;
    if (db.serviceRegistered) {
        plan.StopService(kDatabaseService, facts.root).BestEffort();
    } else {
        // Deleted since the installation: a repair that leaves the database without its service has not
        // repaired it.
        AddServiceRegistration(plan, facts, db);
    }
    // Both branches lead here, so the service is started whether it was just stopped or just
    // registered again.
    plan.RunService(kDatabaseService, facts.root).BestEffort();
    return plan;
}

bool InitialisesClusterWithInitDb(int productType)
{
    return productType == kProductFull || productType == kProductWyfeVarnet;
}

bool StartsDatabaseInstance(int productType)
{
    // This is a wider set than InitialisesClusterWithInitDb: types 15 and 16 start an instance
    // too, but on a cluster that came from the template.
    return productType == kProductFull || IsVarnetFamily(productType);
}

ClusterSource ChooseClusterSource(int productType, const DatabaseFacts& db)
{
    // The order of the tests decides. Without a path nothing else counts, and the initdb types are
    // answered before clusterInDataPath is looked at. Type 0 with a cluster already in place
    // therefore gives kInitDb, and the old cluster shows up later as result 1 from the script.
    if (db.dataPath.empty())
        return ClusterSource::kNoDataPath;
    if (InitialisesClusterWithInitDb(productType))
        return ClusterSource::kInitDb;
    return db.clusterInDataPath ? ClusterSource::kExistingCluster : ClusterSource::kTemplate;
}

Plan DataTemplatePlan(const StepFacts& facts, const DatabaseFacts& db)
{
    Plan plan;
    // DatabaseInstalled checks the outcome of this plan: if it is not Ok, the result becomes
    // kInitDbFailed and the registration plan is not run.
    plan.CreateFolder(db.dataPath);
    plan.CopyTree(DataTemplate(facts), db.dataPath).Timed("copy data time: %d");
    return plan;
}

Plan DatabaseRegistrationPlan(const StepFacts& facts, const DatabaseFacts& db)
{
    // DatabaseInstalled runs this only after the result kInitDbCreated, so a template that had to
    // be copied is already in the data path when its source is removed here.
    Plan plan;
    // Where the user chose the archive's own data folder (or a folder around it or in it) for the
    // data, the template is the data now and stays.
    if (FoldersOverlap(DataTemplate(facts), db.dataPath))
        plan.LogLine("the data path " + db.dataPath + " is the archive's data folder: it stays");
    else
        plan.RemoveFolder(DataTemplate(facts)).BestEffort();
    plan.RunBatchArgs(CmsInit(facts), "preinstall.bat", PreinstallParameters(facts, db));
    AddServiceRegistration(plan, facts, db);
    return plan;
}

Plan InstanceInitPlan(const StepFacts& facts, const DatabaseFacts& db)
{
    Plan plan;
    plan.LogLine("start dbservice finished...");
    plan.RunBatchArgs(CmsInit(facts), "instance_init.bat", InstanceParameters(facts, db))
        .Timed("instance_init.bat time: %d");
    return plan;
}

// --- the cluster initialisation -------------------------------------------------------------------------------

std::string InitDbFolder(const StepFacts& facts)
{
    return CmsInit(facts) + "\\initdb";
}

std::string InitDbResultFolder(const StepFacts& facts)
{
    return InitDbFolder(facts) + "\\initdb_result";
}

std::vector<std::string> InitDbResultFiles(const StepFacts& facts)
{
    std::vector<std::string> files;
    // The result codes must stay consecutive from 0, because a file's position in this list is its
    // code: index 1 is error_1.txt, which means kInitDbOldCluster. InitDbResultOf relies on that.
    for (int result = kInitDbCreated; result <= kInitDbFailed; ++result)
        files.push_back(InitDbResultFolder(facts) + "\\error_" + std::to_string(result) + ".txt");
    return files;
}

int InitDbResultOf(const std::vector<bool>& present)
{
    // The lowest code wins when several files are there: {false, true, true} gives 1. Entries
    // beyond kInitDbFailed are ignored, and an empty list gives kInitDbNoAnswer.
    for (size_t result = 0; result < present.size() && result <= static_cast<size_t>(kInitDbFailed); ++result)
        if (present[result])
            return static_cast<int>(result);
    return kInitDbNoAnswer;
}

Plan InitDbScriptPlan(const StepFacts& facts, const DatabaseFacts& db)
{
    Plan plan;
    // The deletions come before the script, so that they cannot remove the answer it is about to
    // produce. If this plan is not Ok, InitDbBatExec does not wait for a result and reports
    // kInitDbFailed.
    for (const std::string& file : InitDbResultFiles(facts))
        plan.Delete(file);
    plan.RunBatchArgs(InitDbFolder(facts), "install.bat", InitDbParameters(facts, db));
    return plan;
}

Plan InitDbCleanupPlan(const StepFacts& facts, bool answered)
{
    Plan plan;
    // InitDbBatExec passes false only after the whole wait went by without a result file, when the
    // helper may still be at work.
    if (!answered)
        plan.EndProcessesIn("InitDBHelper.exe", DatabaseFolder(facts));
    plan.RemoveService(kInitDbHelperService, facts.root);
    return plan.AllBestEffort();
}

// --- the database service -------------------------------------------------------------------------------------

Plan DbServiceRecoveryPlan(const StepFacts& facts)
{
    const ComponentRow& row = Row(kComponentDatabase);
    Plan plan;
    plan.StopService(kDatabaseService, facts.root);
    AddEndProcesses(plan, row, facts);
    // This start is the extra one in the "+ 1" that EnsureDBServiceRunning logs: one here and up
    // to 11 repeats make 12.
    plan.RunService(kDatabaseService, facts.root);
    return plan.AllBestEffort();
}

Plan ServiceStartPlan(const std::string& service, const std::string& root)
{
    Plan plan;
    // The plan does not tell the caller whether the start worked. The callers ask for the
    // service's state after each run and repeat up to their own limit.
    plan.RunService(service, root);
    return plan.AllBestEffort();
}

// --- the INITDATA stage ---------------------------------------------------------------------------------------

bool InitDatabaseRuns(const StepFacts& facts, bool serverSelected)
{
    if (facts.repair)
        return false;
    if (facts.upgrade && facts.productType != kProductOpenApi)
        return false;
    // Type 3 starts no instance in DatabaseInstalled, so it passes here whatever was selected.
    // Type 0 without the servers selected gives false.
    return !StartsDatabaseInstance(facts.productType) || serverSelected;
}

std::string InitDatabaseFolder(const StepFacts& facts)
{
    if (facts.productType != kProductOpenApi)
        return "";
    return DatabaseFolder(facts) + (facts.upgrade ? "\\Brevant_update" : "\\Brevant_init");
}

Plan InitDatabasePlan(const StepFacts& facts, const DatabaseFacts& db)
{
    const std::string initFolder = InitDatabaseFolder(facts);
    const std::string parameters = InstanceParameters(facts, db);
    const std::string log = facts.root + "\\installation log\\createDB.log";
    Plan plan;
    plan.LogLine("dbinit path is " + initFolder + "...");
    plan.LogLine("pgsql home path is " + DatabaseFolder(facts) + "\\...");
    plan.LogLine("pgdata path is " + db.dataPath + "...");
    // An empty folder means the product type has no integration script. createDB.bat below is run
    // for every type, after the integration script where there is one, and both write to the same
    // log.
    if (!initFolder.empty())
        plan.RunBatchArgsToLog(initFolder, "x-createDB-Integration.bat", parameters, log);
    plan.RunBatchArgsToLog(facts.root + "\\VRX Servers\\OpenAPI\\OpenDataServer\\maintain\\ods_db", "createDB.bat",
                           parameters, log);
    return plan;
}

std::string SysMaintainConfig(const StepFacts& facts)
{
    return facts.root + "\\VRX Servers\\SYS\\META_INFO\\SYS\\runtime_script\\maintain\\Config.xml";
}

Plan SysHotSparePlan(const StepFacts& facts, int runMode, bool serverSelected, bool configPresent)
{
    Plan plan;
    // If one of the conditions is missing the plan stays empty, and running it changes nothing.
    // The caller looks for the file, which keeps this function free of disk access.
    if (runMode == kInstallModeSameVersion && serverSelected && facts.installType == kInstallTypeMirrorHotSpare &&
        configPresent)
        plan.SetXmlValue(SysMaintainConfig(facts), "*/InstallType", "2");
    return plan;
}

// --- removal ------------------------------------------------------------------------------------------------------

std::string DbArchiveRecordFile(const StepFacts& facts)
{
    return DatabaseFolder(facts) + "\\qend_scripts\\PITR\\ArchivePathRecord\\UseForClean\\Path\\ArchivePath.txt";
}

std::string ArchiveFolderOf(const std::vector<std::string>& lines)
{
    if (lines.empty())
        return "";
    std::string folder = lines.front();
    // Line ends have to go before the quotes are looked at: in "D:\arc" followed by a carriage
    // return, the last character would not be the quote and both quotes would stay.
    while (!folder.empty() && (folder.back() == '\r' || folder.back() == '\n'))
        folder.pop_back();
    // The size test keeps a lone quote mark from being taken as both the opening and the closing
    // one.
    if (folder.size() >= 2 && folder.front() == '"' && folder.back() == '"')
        folder = folder.substr(1, folder.size() - 2);
    return folder;
}

Plan DatabaseUninstallingPlan(const StepFacts& facts, const DbArchive& archive)
{
    const ComponentRow& row = Row(kComponentDatabase);
    Plan plan;
    AddRemoveServices(plan, row, facts);
    AddEndProcesses(plan, row, facts);

    // DatabaseUninstalling gets the folder from the same function to fill folderExists and
    // baseBackupExists, so those flags describe the folder named here. Change the parsing only in
    // that shared function.
    const std::string folder = ArchiveFolderOf(archive.lines);
    // This is about a record without lines. A record whose first line is blank gives an empty
    // folder name, for which folderExists is false, and goes to the next branch.
    if (archive.lines.empty()) {
        plan.LogLine(archive.recordFile + " is empty.");
    } else if (!archive.folderExists) {
        plan.LogLine(folder + " is not exist.");
    } else {
        plan.LogLine("Archive file path is: [" + folder + "]");
        // Keeping the data is tested before any deletion is considered. A folder without a base
        // backup matches neither branch: it is logged and left alone.
        if (archive.baseBackupExists && archive.keepData) {
            plan.LogLine("the database data are kept: the archive folder " + folder + " stays with them");
        } else if (archive.baseBackupExists) {
            if (FoldersOverlap(folder, archive.dataPath) || IsSamePath(folder, facts.root) ||
                IsPathInside(facts.root, folder) || !archive.deletable || !archive.deletable(folder)) {
                plan.LogLine("the archive folder " + folder + " holds or is the database data, the install root "
                             "or a system folder: it stays");
            } else {
                plan.LogLine("Delete archive file path is: [" + folder + "]");
                plan.RecycleFolder(folder);
            }
        }
    }
    // DatabaseInstalled also gets here, through DatabaseUninstalling, when a fresh installation
    // finds the service already there. It goes on with the installation without looking at the
    // outcome.
    return plan.AllBestEffort();
}

} // namespace SetUp
