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
#include "components/Component.h"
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
#include "run/RunGather.h"

namespace SetUp {

// --- cancel ------------------------------------------------------------------------------------------

bool CProcessMgr::cancel()
{
    const std::shared_ptr<OperationRun> operation = CurrentRun();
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
    AwaitStoppedWorker(*operation, kWorkerEndBoundMs, [this, operation](bool ended) {
        if (!ended)
            LOG("the cancelled %s operation's worker did not end within %lu ms: no roll-back runs over it",
                operation->Name().c_str(), kWorkerEndBoundMs);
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

// The roll-back's stages as this engine does them, for one install root.
class RollbackStepsOfEngine : public IRollbackSteps {
public:
    RollbackStepsOfEngine(CProcessMgr& engine, std::string root, std::shared_ptr<const Run> run)
        : m_engine(engine), m_root(std::move(root)), m_run(std::move(run))
    {}
    void StopProcesses() override
    {
        m_engine.StopServerProcessesOf(m_root);
        m_engine.TerminateWachDog();
    }
    UnitResult RemoveComponent(int componentId) override
    {
        return m_engine.RemoveComponentUnit(componentId, m_root, m_run);
    }
    void CleanUp(const RollbackPlan& plan) override
    {
        if (!plan.cleanUp)
            return;
        CConfigXmlHandler* config = CConfigXmlHandler::GetInstance();
        const int entryType = config->GetBrandProductType(config->GetProductType());
        if (CRegeditInfo().ProductKeyExists(entryType))
            m_engine.deleteUninstallRegistry(entryType, false);
        CMenuAndDesk shortcuts(m_root);
        shortcuts.DelShortcutFolders();
        shortcuts.DelShortcutFolders("Pelvane");
        // Only what the installation created goes, whole; a folder that was there before keeps its files.
        for (const std::string& folder : plan.folders) {
            if (!Base::CFileUtils::IsFileExist(folder))
                continue;
            LOG("the roll-back deletes the folder the installation created: %s", folder.c_str());
            Base::CFileUtils::delFolder(CString(Base::StringToWString(folder)), true);
            if (Base::CFileUtils::IsFileExist(folder))
                m_engine.RecordRunFailure("the folder " + folder + " that the installation created stays");
        }
    }

private:
    CProcessMgr& m_engine;
    std::string m_root;
    std::shared_ptr<const Run> m_run;
};

void CProcessMgr::rollbackAfterCancel(bool wait)
{
    const std::shared_ptr<OperationRun> stopped = CurrentRun();
    {
        std::lock_guard<std::mutex> lock(m_mtxCancel);
        if (m_rolledBack == stopped || stopped->Name() == "rollback") {
            LOG("the %s operation is rolled back already", stopped->Name().c_str());
            return;
        }
        m_rolledBack = stopped;
    }
    const StopReason cause = stopped->Outcome().Stopped();
    m_rollbackCause = cause;

    // What the installation began: its record's last operation (written by this run).
    const RunRecordReading reading = ReadRunRecord(ReadRunRecordFile(InstallRunRecordPath()));
    RecordedOperation recorded;
    if (!reading.operations.empty() && reading.operations.back().start.operation == "install")
        recorded = reading.operations.back();
    else
        LOG("the installation's record is missing: nothing it began is known, nothing is taken back");
    if (recorded.start.root.empty())
        recorded.start.root = m_strInstallPath;
    const bool firstInstall = !m_bRestore && recorded.start.operation == "install";

    const std::shared_ptr<OperationRun> operation = BeginOperation("rollback", wait);
    // The bar starts again from its beginning.
    if (m_fpProcessValue)
        m_fpProcessValue(0);
    StartWorker([this, operation, recorded, firstInstall] { RollbackProcess(operation, recorded, firstInstall); },
                wait);
}

void CProcessMgr::RollbackProcess(std::shared_ptr<OperationRun> operation, const RecordedOperation& recorded,
                                  bool firstInstall)
{
    Base::CStopWatch watch;
    const std::string root = recorded.start.root;
    const RollbackPlan plan = PlanRollback(recorded.start.components, recorded, firstInstall);
    std::string units;
    for (int id : plan.units)
        units += (units.empty() ? "" : ", ") + std::to_string(id) + " (" + GetComponentName(id) + ")";
    LOG("the roll-back of the installation into [%s] (%s): units to remove, last begun first: %s; folders it "
        "created: %d; the runtimes stay",
        root.c_str(), StopReasonWord(m_rollbackCause), units.empty() ? "none" : units.c_str(),
        static_cast<int>(plan.folders.size()));

    RunRecordStart start;
    start.operation = "rollback";
    start.root = root;
    start.dataPath = recorded.start.dataPath;
    start.components = plan.units;
    m_runner.Begin(UninstallRunRecordPath(), start);

    const std::shared_ptr<const Run> run = std::make_shared<const Run>(GatherRemovalRun(root));
    operation->run = run;
    RollbackStepsOfEngine steps(*this, root, run);
    Operation rollback = RollbackOperation(plan, steps);
    setTotalStage(rollback.StageTotal());
    const StopReason cause = m_rollbackCause;
    rollback.ended = [&watch](RunEnd how, bool) {
        LOG("roll-back time = [%d], %s", watch.ElapsedSeconds(),
            how == RunEnd::kSucceeded ? "everything taken back" : "something stayed");
    };
    if (cause != StopReason::kUserCancel) {
        // Nobody asked for it: the installation failed, and the run's exit code says so. Its cause was told
        // already (the database step's message).
        const std::string why =
            std::string("the installation was rolled back after it stopped (") + StopReasonWord(cause) + ")";
        LOG("%s", why.c_str());
        operation->Outcome().Fail(FailureKind::kOther, why);
        operation->Outcome().TakeUntold();
    }
    m_runner.Run(rollback);
    operation->Outcome().Finish();
}

} // namespace SetUp
