// The cancel of an installation and its roll-back: the stop and its waiter, the end of a client setup
// program that runs, and the roll-back operation built from the installation's record (Rollback.h).
#include <windows.h>
#include <tlhelp32.h>

#include <algorithm>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "ProcessMgr.h"
#include "components/Component.h"
#include "Rollback.h"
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

namespace {

// The cancel waiter waits for the installation's worker, whose every wait is bounded: the component
// groups within kComponentGroupsEndTimeoutMs, each stage within its own bound. A worker still running
// well after that is not reported as ended: no roll-back runs over units that still run.
constexpr unsigned long kCancelWaitBoundMs = kComponentGroupsEndTimeoutMs + 30ul * 60 * 1000;

// The processes started, directly or not, by the given ones, with them: parents before children.
std::vector<DWORD> ProcessTree(const std::vector<DWORD>& roots)
{
    std::vector<DWORD> tree = roots;
    HANDLE snapshot = CreateToolhelp32Snapshot(TH32CS_SNAPPROCESS, 0);
    if (snapshot == INVALID_HANDLE_VALUE)
        return tree;
    std::vector<std::pair<DWORD, DWORD>> parents; // (process, its parent)
    PROCESSENTRY32W entry = {};
    entry.dwSize = sizeof(entry);
    for (BOOL more = Process32FirstW(snapshot, &entry); more; more = Process32NextW(snapshot, &entry))
        parents.emplace_back(entry.th32ProcessID, entry.th32ParentProcessID);
    CloseHandle(snapshot);
    for (size_t at = 0; at < tree.size(); ++at)
        for (const auto& process : parents)
            if (process.second == tree[at] && process.first != tree[at] &&
                std::find(tree.begin(), tree.end(), process.first) == tree.end())
                tree.push_back(process.first);
    return tree;
}

// The client setup program this installer wrote and started, with everything it started: its bound is
// half an hour, and a cancel must not wait it out. Only that file's processes (ProcessImage::File).
void EndClientSetupTree()
{
    const std::string program = Base::CFileUtils::GetTempDir() + "setup.exe";
    const std::vector<DWORD> setup = FindProcesses(ProcessImage::File(program));
    if (setup.empty())
        return;
    const std::vector<DWORD> tree = ProcessTree(setup);
    LOG("the cancel ends the client setup program %s and what it started (%d process(es)): %s", program.c_str(),
        static_cast<int>(tree.size()), EndProcessIds(tree, kProcessEndTimeoutMs) ? "ended" : "not all ended");
}

} // namespace

// --- cancel ------------------------------------------------------------------------------------------

void CProcessMgr::cancel()
{
    const std::shared_ptr<OperationRun> operation = CurrentRun();
    {
        std::lock_guard<std::mutex> lock(m_mtxCancel);
        if (m_cancelled == operation) {
            // The database step may report its failure after the user's cancel: one waiter, one report.
            LOG("the %s operation is being cancelled already", operation->Name().c_str());
            return;
        }
        m_cancelled = operation;
    }
    RequestStop();
    LOG("the %s operation is cancelled (%s): every component group finishes the component it is in and starts "
        "no other",
        operation->Name().c_str(), StopReasonWord(operation->Outcome().Stopped()));
    std::thread([this, operation] { waitCancelThreadProc(operation); }).detach();
    EndClientSetupTree();
}

void CProcessMgr::waitCancelThreadProc(std::shared_ptr<OperationRun> operation)
{
    if (cancelWaitPredicate(*operation))
        return;
    operation->Outcome().WaitFinished(kCancelWaitBoundMs);
    if (!cancelWaitPredicate(*operation))
        LOG("the cancelled %s operation's worker did not end within %lu ms: no roll-back runs over it",
            operation->Name().c_str(), kCancelWaitBoundMs);
}

bool CProcessMgr::cancelWaitPredicate(OperationRun& operation)
{
    if (!operation.Outcome().Finished())
        return false;
    LOG("the cancelled %s operation's worker has ended", operation.Name().c_str());
    if (m_fpCancelFinished)
        m_fpCancelFinished();
    return true;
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
        // Kept data the units parked beside the root are back before anything else is deleted.
        m_engine.MoveKeptDataBack();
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
