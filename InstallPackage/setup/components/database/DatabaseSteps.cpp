// The database steps (component id 0): their plans (DatabasePlans.h), run, with the decisions that need
// the service's state or the cluster initialisation's result files.
#include "DatabasePlans.h"

#include <windows.h>

#include <algorithm>
#include <chrono>

#include "components/ComponentSteps.h"
#include "base/FileUtils.h"
#include "base/Log.h"
#include "base/StringUtils.h"
#include "config/Codes.h"
#include "components/Component.h"
#include "run/InstallFolders.h"

namespace SetUp {

namespace {
bool ServiceRunning(const Run& run, const char* service)
{
    return run.services->Running(service);
}

DatabaseFacts GatherDatabaseFacts(const Run& run)
{
    DatabaseFacts db;
    db.dataPath = run.records->DatabaseDataPath();
    db.collation = run.collation;
    db.clusterInDataPath = !db.dataPath.empty() && Base::CFileUtils::IsFileExist(db.dataPath + "\\PG_VERSION");
    // Ours only: a service of that name registered for another program's folder is no registration of
    // this database, and registering ours again then fails visibly instead of passing unnoticed.
    std::string commandLine;
    db.serviceRegistered = run.services->CommandLine(kDatabaseService, commandLine) &&
                           ServiceBelongsToRoot(commandLine, run.step.root);
    return db;
}

CString Text(const Run& run, const char* key)
{
    return CString(run.texts->Text(key).c_str());
}

// Waits for the first result file of the cluster initialisation until the bound, counted from `begin`
// (the start of InitDbBatExec). The result folder is watched: a file written there ends the wait at
// once; the folder is looked at again at least every second all the same.
int WaitForInitDbResult(const StepFacts& facts, std::chrono::steady_clock::time_point begin, unsigned long boundMs)
{
    const std::vector<std::string> files = InitDbResultFiles(facts);
    const std::string folder = InitDbResultFolder(facts);
    Base::CFileUtils::CreateMultiDir(folder);
    HANDLE change = FindFirstChangeNotificationW(Base::StringToWString(folder).c_str(), FALSE,
                                                 FILE_NOTIFY_CHANGE_FILE_NAME | FILE_NOTIFY_CHANGE_LAST_WRITE);
    int result = kInitDbNoAnswer;
    for (;;) {
        std::vector<bool> present;
        for (const std::string& file : files)
            present.push_back(Base::CFileUtils::IsFileExist(file));
        result = InitDbResultOf(present);
        const auto elapsed =
            std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - begin).count();
        if (result != kInitDbNoAnswer || elapsed >= static_cast<long long>(boundMs))
            break;
        const DWORD slice = static_cast<DWORD>(std::min<long long>(boundMs - elapsed, 1000));
        if (change == INVALID_HANDLE_VALUE) {
            Sleep(slice);
            continue;
        }
        if (WaitForSingleObject(change, slice) == WAIT_OBJECT_0 && !FindNextChangeNotification(change)) {
            FindCloseChangeNotification(change);
            change = INVALID_HANDLE_VALUE;
        }
    }
    if (change != INVALID_HANDLE_VALUE)
        FindCloseChangeNotification(change);
    return result;
}

int SecondsSince(std::chrono::steady_clock::time_point begin)
{
    return static_cast<int>(
        std::chrono::duration_cast<std::chrono::seconds>(std::chrono::steady_clock::now() - begin).count());
}
} // namespace

void CComponent::DatabaseInstalled()
{
    const char* step = "SetUp::CComponent::DatabaseInstalled";
    LOG("DatabaseInstalled start...");
    const StepFacts facts = FactsOf(*this);
    const DatabaseFacts db = GatherDatabaseFacts(RunOf(*this));
    if (!facts.Fresh()) {
        RunPlan(step, DatabaseMaintenancePlan(facts, db));
        return;
    }
    if (RunOf(*this).services->Exists(kDatabaseService)) {
        // An earlier installation's (another program's service of the name refused the installation
        // before it began).
        LOG("DATABASE_SERVICE exist before first install...");
        DatabaseUninstalling();
    }

    int result = kInitDbCreated;
    switch (ChooseClusterSource(facts.productType, db)) {
    case ClusterSource::kInitDb: result = InitDbBatExec(); break;
    case ClusterSource::kTemplate:
        if (!RunPlan(step, DataTemplatePlan(facts, db)).Ok())
            result = kInitDbFailed;
        break;
    case ClusterSource::kExistingCluster:
        // The template would overwrite the user's database: the cluster there is kept, as initdb keeps it.
        LOG("the data path %s holds a database cluster already: the data template is not copied", db.dataPath.c_str());
        result = kInitDbOldCluster;
        break;
    case ClusterSource::kNoDataPath:
        LOG("no database data path was chosen");
        result = kInitDbFailed;
        break;
    }
    if (result != kInitDbCreated) {
        RunReport* report = RunOf(*this).report;
        report->DatabaseInitFailing(InstallingUnit());
        if (result == kInitDbOldCluster) {
            // The roll-back keeps the data folder: it holds the user's earlier database.
            report->KeepDatabaseData();
            ShowTipDlg(Text(RunOf(*this), "QEND-ControlClient.b70ba7da269c4d188fb89ad99c0e4152.msg"));
        } else {
            ShowTipDlg(Text(RunOf(*this), "QEND-ControlClient.a737177c888f4d62afc7e5096a3f80f8.msg"));
        }
        report->DatabaseInitFailed(InstallingUnit());
        return;
    }

    RunPlan(step, DatabaseRegistrationPlan(facts, db));
    if (StartsDatabaseInstance(facts.productType)) {
        StartDBService();
        RunPlan(step, InstanceInitPlan(facts, db));
    }
}

int CComponent::InitDbBatExec()
{
    const char* step = "SetUp::CComponent::InitDbBatExec";
    const auto begin = std::chrono::steady_clock::now();
    const StepFacts facts = FactsOf(*this);
    const DatabaseFacts db = GatherDatabaseFacts(RunOf(*this));
    if (db.collation.empty())
        LOG("Language name is empty.");

    int result = kInitDbFailed;
    if (RunPlan(step, InitDbScriptPlan(facts, db)).Ok()) {
        for (int attempt = 1; attempt <= kInitDbHelperStartAttempts; ++attempt) {
            RunPlan(step, ServiceStartPlan(kInitDbHelperService, facts.root));
            if (ServiceRunning(RunOf(*this), kInitDbHelperService))
                break;
            LOG("Start InitDBHelper failed for %d times.", attempt);
            if (attempt < kInitDbHelperStartAttempts)
                Sleep(kInitDbHelperRetryPauseMs);
        }
        const unsigned long bound = RunOf(*this).bounds.initDbResultMs;
        result = WaitForInitDbResult(facts, begin, bound);
        if (result == kInitDbNoAnswer)
            LOG("no result of the cluster initialisation within %lu ms", bound);
    } else {
        LOG("the cluster initialisation did not run: an earlier result could not be removed, or its script failed");
    }
    RunPlan(step, InitDbCleanupPlan(facts, result != kInitDbNoAnswer));
    LOG("InitDbBatExec result:%d", result);
    LOG("initdb.bat create data time: %d", SecondsSince(begin));
    return result;
}

void CComponent::StartDBService()
{
    const char* step = "SetUp::CComponent::StartDBService";
    for (int attempt = 0; attempt < kDbServiceStartAttempts && !ServiceRunning(RunOf(*this), kDatabaseService); ++attempt)
        RunPlan(step, ServiceStartPlan(kDatabaseService, m_strInstallRoot));
    if (ServiceRunning(RunOf(*this), kDatabaseService)) {
        LOG("start database server successful...");
        return;
    }
    LOG("start database server failed...");
    ShowTipDlg(Text(RunOf(*this), "FailedToInitializeTheDatabase"));
    RunOf(*this).report->AbortInstall(InstallingUnit());
}

bool CComponent::EnsureDBServiceRunning()
{
    const char* step = "SetUp::CComponent::EnsureDBServiceRunning";
    if (ServiceRunning(RunOf(*this), kDatabaseService))
        return true;
    RunPlan(step, DbServiceRecoveryPlan(FactsOf(*this)));
    // Each start waits for its outcome, so the attempts follow one another without a pause.
    for (int attempt = 0; attempt < kDbServiceStartRetries && !ServiceRunning(RunOf(*this), kDatabaseService); ++attempt)
        RunPlan(step, ServiceStartPlan(kDatabaseService, m_strInstallRoot));
    const bool running = ServiceRunning(RunOf(*this), kDatabaseService);
    if (!running)
        LOG("the database service %s does not run after %d starts", kDatabaseService, kDbServiceStartRetries + 1);
    return running;
}

void CComponent::initDatabase()
{
    const char* step = "SetUp::CComponent::initDatabase";
    const StepFacts facts = FactsOf(*this);
    if (!InitDatabaseRuns(facts, m_bServerSelected))
        return;
    StartDBService();
    if (!ServiceRunning(RunOf(*this), kDatabaseService)) {
        // The databases cannot be created without their server: the run has failed, also where no
        // component is being installed to record it against.
        RunOf(*this).report->RecordFailure("the database service did not start: no database was created");
        return;
    }
    const std::string script = InitDatabaseFolder(facts) + "\\x-createDB-Integration.bat";
    if (!Base::CFileUtils::IsFileExist(script))
        LOG("%s not exist. init database failed...", script.c_str());
    RunPlan(step, InitDatabasePlan(facts, GatherDatabaseFacts(RunOf(*this))));
}

void CComponent::SetSYSHotSpareInstallType()
{
    const StepFacts facts = FactsOf(*this);
    RunPlan("SetUp::CComponent::SetSYSHotSpareInstallType",
            SysHotSparePlan(facts, RunOf(*this).runMode, m_bServerSelected,
                            Base::CFileUtils::IsFileExist(SysMaintainConfig(facts))));
}

void CComponent::DatabaseUninstalling()
{
    const StepFacts facts = FactsOf(*this);
    DbArchive archive;
    archive.recordFile = DbArchiveRecordFile(facts);
    Base::CFileUtils::ReadTextFile(archive.lines, archive.recordFile);
    const std::string folder = ArchiveFolderOf(archive.lines);
    archive.folderExists = !folder.empty() && Base::CFileUtils::IsFileExist(folder);
    archive.baseBackupExists =
        archive.folderExists && Base::CFileUtils::IsFileExist(folder + "\\qend_pg_base_backup\\base.tar.gz");
    archive.dataPath = RunOf(*this).records->DataPath();
    archive.keepData = RunOf(*this).keepDatabaseData;
    archive.deletable = [](const std::string& path) {
        return !IsProtectedFolder(path, ProtectedSystemFolders()) &&
               Base::CFileUtils::MayDeleteFolder(Base::StringToWString(path));
    };
    RunPlan("SetUp::CComponent::DatabaseUninstalling", DatabaseUninstallingPlan(facts, archive));
}

void CComponent::DatabaseUninstalled()
{
    // The engine deletes the data at the data path as the installation recorded it. Data the user keeps
    // (and the point-in-time archive with them) that lie inside the install root are parked beside it
    // before this component's folder goes, once per removal (CProcessMgr::delDBPath): the clean-up after
    // a whole removal finds them parked and moves them back once the install folder is gone; a modify
    // moves them back at once.
    RunOf(*this).report->DeleteDatabaseData();
}

} // namespace SetUp
