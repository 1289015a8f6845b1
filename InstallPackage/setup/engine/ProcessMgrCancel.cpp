// The cancel of an installation and its roll-back: the stop and its waiter (a client setup program that
// runs ends with the stop, SystemActionRunner.h), and the roll-back operation built from the installation's
// record (Rollback.h).
#include <windows.h>

#include <algorithm>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "ProcessMgr.h"
#include "ExitCodes.h"
#include "components/Component.h"
#include "Ownership.h"
#include "Rollback.h"
#include "SystemActionRunner.h"
#include "base/FileUtils.h"
#include "base/Log.h"
#include "base/StringUtils.h"
#include "config/Catalogue.h"
#include "config/Codes.h"
#include "config/ConfigXmlHandler.h"
#include "config/InstallState.h"
#include "config/MenuAndDesk.h"
#include "config/ModeMgr.h"
#include "config/RegeditInfo.h"
#include "config/TargetExeController.h"
#include "run/InstallFolders.h"
#include "RunGather.h"

namespace SetUp {

// --- cancel ------------------------------------------------------------------------------------------

bool CProcessMgr::cancel()
{
    return Cancel(CurrentRun());
}

bool CProcessMgr::Cancel(const std::shared_ptr<OperationRun>& operation)
{
    if (!operation) {
        LOG("no operation was started: nothing is cancelled");
        return false;
    }
    {
        std::lock_guard<std::mutex> lock(m_mtxCancel);
        if (m_cancelled == operation) {
            // The database step may report its failure after the user's cancel: one waiter, one report.
            LOG("the %s operation is being cancelled already", operation->Name().c_str());
            return true;
        }
        // An operation that counted its last stage is complete: nothing is stopped, nothing taken back.
        if (!operation->StopUnlessComplete(operation->Outcome().PendingReason())) {
            LOG("the %s operation reached its end before the cancel: nothing is cancelled", operation->Name().c_str());
            return false;
        }
        m_cancelled = operation;
    }
    // A client setup program that runs ends with the stop; one not started yet never starts.
    SignalOperationCancel();
    LOG("the %s operation is cancelled (%s): every component group finishes the component it is in and starts "
        "no other",
        operation->Name().c_str(), StopReasonWord(operation->Outcome().Stopped()));
    std::thread([this, operation] { waitCancelThreadProc(operation); }).detach();
    return true;
}

void CProcessMgr::waitCancelThreadProc(std::shared_ptr<OperationRun> operation)
{
    const unsigned long boundMs = CConfigXmlHandler::GetInstance()->WorkerEndBoundMs(kWorkerEndBoundMs);
    AwaitStoppedWorker(*operation, boundMs, [this, operation, boundMs](bool ended) {
        if (!ended)
            LOG("the cancelled %s operation's worker did not end within %lu ms: no roll-back runs over it",
                operation->Name().c_str(), boundMs);
        cancelWaitPredicate(*operation);
    });
}

bool CProcessMgr::cancelWaitPredicate(OperationRun& operation)
{
    const bool ended = operation.Outcome().Finished();
    if (ended)
        LOG("the cancelled %s operation's worker has ended", operation.Name().c_str());
    // Called once, ended or not: the page ends its wait either way (a worker still running is not rolled
    // back over; the page tells so).
    if (m_fpCancelFinished)
        m_fpCancelFinished();
    return ended;
}

// --- roll-back ---------------------------------------------------------------------------------------

std::vector<std::string> CProcessMgr::FoldersToCreate(const std::string& installRoot, const std::string& dataPath,
                                                      const std::vector<int>& components)
{
    const std::string publicData = Base::CFileUtils::GetPublicDir() +
                                   CConfigXmlHandler::GetInstance()->GetBrandName() + "\\" +
                                   Base::CFileUtils::GetProductGUID(-1);
    // The install root's log folder too: in a root that was there before, it is this run's.
    const bool hasLogs = !installRoot.empty() && CConfigXmlHandler::GetInstance()->GetProductType() != kProductClient;
    const std::string logs = hasLogs ? installRoot + "\\installation log" : std::string();
    std::vector<std::string> candidates = {
        installRoot, Base::CStringToString(GetInstallDir(CString(Base::StringToWString(installRoot)))), logs, dataPath,
        publicData};
    // The folders right below the root that the components' folders lie in ("VRX Servers"): in a root that
    // was there before (the user's, kept with its files), these are what the run adds.
    for (int id : components) {
        const std::string folder = installRoot.empty() ? std::string() : ComponentRemovalFolder(id, installRoot);
        if (!IsPathInside(folder, installRoot))
            continue;
        const size_t next = folder.find('\\', installRoot.size() + 1);
        candidates.push_back(next == std::string::npos ? folder : folder.substr(0, next));
    }
    std::vector<std::string> folders;
    for (const std::string& folder : candidates)
        if (!folder.empty() && !Base::CFileUtils::IsFileExist(folder) &&
            std::find(folders.begin(), folders.end(), folder) == folders.end())
            folders.push_back(folder);
    return folders;
}

RecordTrust RunRecordTrust(const std::string& root, const std::string& dataPath)
{
    RecordTrust trust;
    trust.root = root;
    trust.dataPath = dataPath;
    trust.ownFolders = {Base::CFileUtils::GetPublicDir() + CConfigXmlHandler::GetInstance()->GetBrandName() + "\\" +
                        Base::CFileUtils::GetProductGUID(-1)};
    trust.systemFolders = ProtectedSystemFolders();
    return trust;
}

namespace {

// What lies in the folder goes (to the recycle bin), around the kept data in it: a folder that holds kept
// data is gone through the same way, and the kept data stay as they are.
void DeleteAroundKeptData(const std::string& folder, const std::vector<std::string>& kept)
{
    for (const std::string& path : Base::CFileUtils::GetFilesInDir(folder)) {
        if (std::any_of(kept.begin(), kept.end(), [&path](const std::string& one) { return IsSamePath(one, path); }))
            LOG("%s stays: the database data kept", path.c_str());
        else if (std::any_of(kept.begin(), kept.end(),
                             [&path](const std::string& one) { return IsPathInside(one, path); }))
            DeleteAroundKeptData(path, kept);
        else
            Base::CFileUtils::delFolder(CString(Base::StringToWString(path)), true);
    }
}

} // namespace

// The roll-back's stages as this engine does them, for one install root.
class RollbackStepsOfEngine : public IRollbackSteps {
public:
    RollbackStepsOfEngine(CProcessMgr& engine, OperationRun& rollback, std::string root, const OwnershipRule& rule)
        : m_engine(engine), m_rollback(rollback), m_root(std::move(root)), m_ownFolder(rule.OwnFolder()),
          m_rootIsOurs(rule.RootIsOurs()), m_run(rollback.run)
    {}
    void StopProcesses() override
    {
        // The agent and the web server of this product's own folder: inside the platform's root the open-API
        // and storage-access products leave the platform's running, and its desktop programs too.
        m_engine.stopRunningProcesses(m_ownFolder);
        if (!m_rootIsOurs) {
            LOG("the desktop programs of %s are another product's: they keep running", m_root.c_str());
            return;
        }
        m_engine.TerminateWachDog();
    }
    UnitResult RemoveComponent(int componentId) override
    {
        return m_engine.RemoveComponentUnit(componentId, m_root, m_run);
    }
    void CleanUp(const RollbackPlan& plan, const std::vector<int>& failed) override
    {
        // Kept data the units parked beside the root are back before anything else is deleted.
        m_engine.MoveKeptDataBack(m_rollback);
        if (!plan.cleanUp)
            return;
        CConfigXmlHandler* config = CConfigXmlHandler::GetInstance();
        const int entryType = config->GetBrandProductType(config->GetProductType());
        if (CRegeditInfo().ProductKeyExists(entryType))
            m_engine.deleteUninstallRegistry(entryType, false);
        CMenuAndDesk shortcuts(m_root);
        shortcuts.DelShortcutFolders();
        shortcuts.DelShortcutFolders("Pelvane");
        // The database data kept (an old cluster the installation met in its data path), back at their paths.
        std::vector<std::string> kept;
        const std::vector<std::string>& noted = m_rollback.keptData.kept;
        if (m_engine.m_bKeepDbData)
            for (const std::string& path : noted.empty() ? std::vector<std::string>{m_engine.m_strDataPath} : noted)
                if (!path.empty() && Base::CFileUtils::IsFileExist(path))
                    kept.push_back(path);
        // Only what the installation created goes, whole; a folder that was there before keeps its files.
        for (const std::string& folder : plan.folders) {
            if (!Base::CFileUtils::IsFileExist(folder))
                continue;
            if (std::any_of(kept.begin(), kept.end(), [&folder](const std::string& one) { return IsSamePath(one, folder); })) {
                LOG("the folder %s that the installation created stays: it holds the database data kept", folder.c_str());
                continue;
            }
            if (std::any_of(kept.begin(), kept.end(),
                            [&folder](const std::string& one) { return IsPathInside(one, folder); })) {
                // The kept data stay whole: what the installation made around them goes.
                LOG("the folder %s that the installation created holds the database data kept: what lies around "
                    "them goes",
                    folder.c_str());
                DeleteAroundKeptData(folder, kept);
                continue;
            }
            // A unit that could not be taken back may keep its services registered: the files they run stay.
            const auto holdsFailed = std::find_if(failed.begin(), failed.end(), [&](int id) {
                const std::string own = ComponentRemovalFolder(id, m_root);
                return IsSamePath(own, folder) || IsPathInside(own, folder);
            });
            if (holdsFailed != failed.end()) {
                m_rollback.RecordRunFailure("the folder " + folder + " that the installation created stays: " +
                                            GetComponentName(*holdsFailed) + " could not be taken back from it");
                continue;
            }
            LOG("the roll-back deletes the folder the installation created: %s", folder.c_str());
            Base::CFileUtils::delFolder(CString(Base::StringToWString(folder)), true);
            if (Base::CFileUtils::IsFileExist(folder))
                m_rollback.RecordRunFailure("the folder " + folder + " that the installation created stays");
        }
    }

private:
    CProcessMgr& m_engine;
    // The roll-back these steps run for: what its units parked comes back in its clean-up.
    OperationRun& m_rollback;
    std::string m_root;
    std::string m_ownFolder;
    bool m_rootIsOurs = true;
    std::shared_ptr<const Run> m_run;
};

std::shared_ptr<OperationRun> CProcessMgr::RollBack(bool wait)
{
    return RollBack(CurrentRun(), wait);
}

std::shared_ptr<OperationRun> CProcessMgr::RollBack(const std::shared_ptr<OperationRun>& stopped, bool wait)
{
    if (!stopped)
        return RollBack(wait);
    {
        std::lock_guard<std::mutex> lock(m_mtxCancel);
        if (m_rolledBack == stopped || stopped->Name() == "rollback") {
            LOG("the %s operation is rolled back already", stopped->Name().c_str());
            return stopped;
        }
        m_rolledBack = stopped;
    }
    const StopReason cause = stopped->Outcome().Stopped();
    m_rollbackCause = cause;

    // What the installation began, as this run's record writer made its record (the unfinished runs into
    // the root it kept ahead of its own lines, and those lines, also any the file could not take): a file
    // lost or changed since tells nothing here. The lines of earlier runs are believed only where they
    // agree with this run (RunRecordTrust).
    const std::string root = m_strInstallPath;
    auto* record = dynamic_cast<CRunRecordFile*>(&stopped->Record());
    const std::vector<RecordedOperation> taken =
        OperationsToRollBack(ReadRunRecord(record ? record->Text() : std::string()).operations);
    std::vector<std::string> notBelieved;
    const std::vector<RecordedOperation> recorded =
        BelievedOperations(taken, RunRecordTrust(root, m_strDataPath), notBelieved);
    for (const std::string& line : notBelieved)
        LOG("%s: the roll-back does not act on it", line.c_str());
    if (recorded.empty())
        LOG("the installation's record is missing: nothing it began is known, nothing is taken back");
    else if (recorded.size() > 1)
        LOG("the roll-back takes back %d unfinished installations into [%s] together",
            static_cast<int>(recorded.size()), root.c_str());
    const bool firstInstall = !stopped->repair && !recorded.empty();
    const RollbackPlan plan = PlanRollback(recorded, firstInstall);

    const std::shared_ptr<OperationRun> operation = BeginOperation("rollback", wait);
    operation->repair = stopped->repair;
    // The bar starts again from its beginning.
    if (m_fpProcessValue)
        m_fpProcessValue(0);
    const std::string dataPath = m_strDataPath;
    StartWorker([this, operation, plan, root, dataPath] { RollbackProcess(operation, plan, root, dataPath, false); },
                wait);
    return operation;
}

void CProcessMgr::rollbackAfterCancel(bool wait)
{
    RollBack(wait);
}

bool CProcessMgr::CompleteUnfinishedRollback(const std::string& root)
{
    const RunRecordReading reading = ReadRunRecord(ReadRunRecordFile(UninstallRunRecordPath()));
    CRegeditInfo registry;
    const std::string ownDataPath =
        registry.GetDataInstallString(CConfigXmlHandler::GetInstance()->GetProductType());
    std::vector<std::string> notBelieved;
    const RollbackCompletion completion =
        RollbackToComplete(BelievedOperations(reading.Unfinished(), RunRecordTrust(root, ownDataPath), notBelieved));
    for (const std::string& line : notBelieved)
        LOG("%s: nothing is done on its word", line.c_str());
    if (!completion.completes)
        return false;
    LOG("a roll-back of the installation into [%s] did not finish: this run completes it first",
        completion.root.c_str());
    m_strInstallPath = completion.root;
    m_strDataPath = completion.dataPath;
    const std::shared_ptr<OperationRun> operation = BeginOperation("rollback", true);
    const RollbackPlan plan = completion.plan;
    StartWorker([this, operation, plan, completion] {
        RollbackProcess(operation, plan, completion.root, completion.dataPath, true);
    }, true);
    const bool whole = operation->Outcome().ExitCode() == kExitSuccess;
    LOG("the unfinished roll-back is %s", whole ? "complete" : "complete but for what stayed");
    // What this run decides next starts from its own choices.
    m_strInstallPath.clear();
    m_strDataPath.clear();
    return true;
}

void CProcessMgr::RollbackProcess(std::shared_ptr<OperationRun> operation, const RollbackPlan& planned,
                                  const std::string& root, const std::string& dataPath, bool completing)
{
    Base::CStopWatch watch;
    // Nothing another registered product of ours keeps: the platform's agent that the storage-access or
    // open-API installation went through stays the platform's.
    RollbackPlan plan = planned;
    const OwnershipRule rule = GatherOwnership(root);
    const Taking taking =
        rule.Take(plan.units, [&root](int id) { return ComponentRemovalFolder(id, root); }, plan.folders);
    for (const KeptUnit& kept : taking.keptUnits)
        LOG("the roll-back leaves component %d: its folder %s is the %s's, which stays installed", kept.componentId,
            ComponentRemovalFolder(kept.componentId, root).c_str(), kept.keeper.c_str());
    for (const OwnedFolder& kept : taking.keptFolders)
        LOG("the roll-back leaves the folder %s: it is the %s's, which stays installed", kept.folder.c_str(),
            kept.product.c_str());
    plan.units = taking.units;
    plan.folders = taking.folders;
    std::string units;
    for (int id : plan.units)
        units += (units.empty() ? "" : ", ") + std::to_string(id) + " (" + GetComponentName(id) + ")";
    LOG("the roll-back of the installation into [%s] (%s): units to remove, last begun first: %s; folders it "
        "created: %d; the runtimes stay",
        root.c_str(), completing ? "completed" : StopReasonWord(m_rollbackCause), units.empty() ? "none" : units.c_str(),
        static_cast<int>(plan.folders.size()));

    // The roll-back's own record, before its first change: a run that finds it unfinished completes it.
    operation->Runner().Begin(UninstallRunRecordPath(), RollbackRecordStart(plan, root, dataPath));

    operation->Hold(GatherRemovalRun(root));
    RollbackStepsOfEngine steps(*this, *operation, root, rule);
    Operation rollback = RollbackOperation(plan, steps);
    operation->SetStageTotal(rollback.StageTotal());
    const StopReason cause = m_rollbackCause;
    rollback.ended = [&watch](RunEnd how, bool) {
        LOG("roll-back time = [%d], %s", watch.ElapsedSeconds(),
            how == RunEnd::kSucceeded ? "everything taken back" : "something stayed");
    };
    if (cause != StopReason::kUserCancel && !completing) {
        // Nobody asked for it: the installation failed, and the run's exit code says so. Its cause was told
        // already (the database step's message).
        const std::string why =
            std::string("the installation was rolled back after it stopped (") + StopReasonWord(cause) + ")";
        LOG("%s", why.c_str());
        operation->Outcome().Fail(FailureKind::kOther, why);
        operation->Outcome().TakeUntold();
    }
    // The database unit's removal deletes the data path only where the installation created it.
    operation->rollbackFolders = plan.folders;
    operation->rollingBack = true;
    operation->Runner().Run(rollback);
    operation->rollingBack = false;
    operation->Outcome().Finish();
}

} // namespace SetUp
