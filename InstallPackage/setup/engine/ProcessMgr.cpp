// The engine's state shared by every operation: callbacks, the stage counter, the cancel and finished
// flags, the component factory and the look-ups around the installed product.
#include "ProcessMgr.h"
#include "RunGather.h"

#include <windows.h>

#include <algorithm>
#include <chrono>

#include "SystemActionRunner.h"
#include "components/Component.h"
#include "base/Log.h"
#include "base/StringUtils.h"
#include "config/Codes.h"
#include "config/ConfigXmlHandler.h"
#include "config/InstallState.h"
#include "config/ModeMgr.h"
#include "config/RegeditInfo.h"
#include "config/TargetExeController.h"
#include "run/InstallFolders.h"

namespace SetUp {

// The lock covers both the test and the construction, so two threads that ask first at the same
// moment still get one object. The pointer is a plain one, so later calls take the lock too. The
// constructor runs while the lock is held and std::mutex is not recursive: nothing the constructor
// calls may come back to GetInstance.
CProcessMgr* CProcessMgr::GetInstance()
{
    // Created on first use and never destroyed (see the header).
    static std::mutex creation;
    static CProcessMgr* instance = nullptr;
    std::lock_guard<std::mutex> lock(creation);
    if (!instance)
        instance = new CProcessMgr();
    return instance;
}

// The progress and install-finished slots start with functions that do nothing; the other
// callbacks start empty and have to be tested before a call. The body may already use CurrentRun,
// because m_operations is constructed before the body runs. The failure teller keeps a plain
// pointer to the engine, which stays valid for as long as an operation lives because the engine is
// never destroyed.
CProcessMgr::CProcessMgr()
    : m_fpProcessValue([](int) {}), m_fpInstallFinished([] {}), m_pRegeditInfo(std::make_shared<CRegeditInfo>())
{
    // Failures reported before any operation begins are told as an operation's are.
    CurrentRun()->SetFailureTeller(
        [this](OperationRun& run, const std::vector<std::string>& untold) { TellFailures(run, untold); });
}

bool CProcessMgr::IsWait() const
{
    return CInstallState::GetInstance()->IsUnattended();
}

bool CProcessMgr::IsRestore() const
{
    // Either source is enough: the flag on the operation also covers a repair started while the
    // install state names another operation.
    return CurrentRun()->repair || CInstallState::GetInstance()->GetOperateType() == kOperateRepair;
}

RunBranches CProcessMgr::Branches() const
{
    const CModeMgr* mode = CModeMgr::GetInstance();
    const int operateType = CInstallState::GetInstance()->GetOperateType();
    // Repair is tested first and wins: with the install state on modify and the current operation
    // marked as a repair, the answer is kRepair. Whatever is neither repair nor modify counts as
    // an install.
    const EngineOperation operation = IsRestore()                     ? EngineOperation::kRepair
                                      : operateType == kOperateModify ? EngineOperation::kModify
                                                                      : EngineOperation::kInstall;
    return DecideBranches(mode->GetRunMode(), CInstallState::GetInstance()->GetRunMode(), mode->IsCrossUpgrade(),
                          operation);
}

// The bounds are replaced as a whole under the lock, so a reader on another thread gets the old
// set or the new one, never a mixture.
void CProcessMgr::SetRunBounds(const RunBounds& bounds)
{
    std::lock_guard<std::mutex> lock(m_mtxRunBounds);
    m_runBounds = bounds;
}

RunBounds CProcessMgr::GetRunBounds() const
{
    // The copy for the caller is made while the lock is still held; a returned reference would be
    // read outside it.
    std::lock_guard<std::mutex> lock(m_mtxRunBounds);
    return m_runBounds;
}

// --- callbacks ----------------------------------------------------------------------------------------

// Each is the engine's for the operations it begins from now on, and the current operation's.
void CProcessMgr::setProcessValueFunc(FnProgress fn)
{
    // The slot is filled first and the operation is given a copy of the slot, since fn is left
    // unspecified by the move. An empty function is passed on too, so clearing the callback also
    // reaches the current operation.
    m_fpProcessValue = std::move(fn);
    CurrentRun()->SetProgress(m_fpProcessValue);
}
void CProcessMgr::setProcessImplicitValueFunc(FnProgress fn)
{
    // Kept in the engine alone: the current operation is not told, unlike with the progress and
    // status text callbacks.
    m_fpProcessImplicitValue = std::move(fn);
}
void CProcessMgr::setProcessTextFunc(FnStatusText fn)
{
    m_fpProcessText = std::move(fn);
    CurrentRun()->SetStatusText(m_fpProcessText);
}
void CProcessMgr::setInstallFinishedFunc(FnNotify fn)
{
    m_fpInstallFinished = std::move(fn);
}
void CProcessMgr::setOperationFinishedFunc(FnOperationNotify fn)
{
    m_fpOperationFinished = std::move(fn);
}
void CProcessMgr::TellFinished(OperationRun& operation)
{
    // Both slots are tested because a setter may have replaced even the default with an empty
    // function, and calling an empty std::function throws. The callbacks run on the calling
    // thread, so the second one waits for the first to return.
    if (m_fpInstallFinished)
        m_fpInstallFinished();
    if (m_fpOperationFinished)
        m_fpOperationFinished(operation);
}
void CProcessMgr::setBeforeCleanUpFunc(FnNotify fn)
{
    m_fpBeforeCleanUp = std::move(fn);
}
void CProcessMgr::setCancelFinishedFunc(FnNotify fn)
{
    m_fpCancelFinished = std::move(fn);
}
void CProcessMgr::setDbUpgradeTypeResultFunc(FnDbUpgradeType fn)
{
    m_fpDbUpgradeTypeResult = std::move(fn);
}
void CProcessMgr::setAbortInstallFunc(FnNotify fn)
{
    m_fpAbortInstall = std::move(fn);
    CurrentRun()->SetAbortHandler(m_fpAbortInstall);
}
void CProcessMgr::setDbInitFailedFunc(FnNotify fn)
{
    m_fpDbInitFailed = std::move(fn);
    CurrentRun()->SetDbInitFailedHandler(m_fpDbInitFailed);
}
void CProcessMgr::setImplicitUpgradeFinishedFunc(FnNotify fn)
{
    m_fpImplicitUpgradeFinished = std::move(fn);
}

// --- the current operation's members, as its own host answers them ------------------------------------

void CProcessMgr::NotifyAbortInstall(ComponentUnit* unit)
{
    CurrentRun()->NotifyAbort(unit);
}

void CProcessMgr::NotifyDbInitFailing(ComponentUnit* unit)
{
    CurrentRun()->NotifyDbInitFailing(unit);
}

void CProcessMgr::NotifyDbInitFailed(ComponentUnit* unit)
{
    CurrentRun()->NotifyDbInitFailed(unit);
}

void CProcessMgr::EndOperationByStage(ComponentUnit* unit, int exitCode, const std::string& why)
{
    CurrentRun()->EndByStage(unit, exitCode, why);
}

std::string CProcessMgr::GetInstallPath()
{
    // A root set through SetInstallPath wins over the registered one. Once found, the root is
    // kept; an empty answer is not, so the next call reads the registration again.
    if (m_strInstallPath.empty())
        m_strInstallPath = m_pRegeditInfo->GetOwnInstallLocation();
    return m_strInstallPath;
}

// --- stages and status --------------------------------------------------------------------------------

void CProcessMgr::setTotalStage(int total)
{
    CurrentRun()->SetStageTotal(total);
}

void CProcessMgr::updateStage()
{
    CurrentRun()->updateStage();
}

void CProcessMgr::setProcessText(const std::wstring& text)
{
    CurrentRun()->StatusText(text);
}

bool CProcessMgr::CancelRequested()
{
    return CurrentRun()->Outcome().Stopping();
}

void CProcessMgr::notifyFinished()
{
    CurrentRun()->Outcome().Finish();
}

void CProcessMgr::RequestStop()
{
    CurrentRun()->RequestStop();
}

void CProcessMgr::Stop(StopReason reason, int exitCode)
{
    CurrentRun()->Outcome().Stop(reason, exitCode);
}

StopReason CProcessMgr::Stopped()
{
    return CurrentRun()->Outcome().Stopped();
}

RunEndFacts CProcessMgr::Ending(bool)
{
    return CurrentRun()->Outcome().Ending();
}

int CProcessMgr::OperationExitCode()
{
    return CurrentRun()->Outcome().ExitCode();
}

StopReason CProcessMgr::OperationStopReason()
{
    return CurrentRun()->Outcome().Stopped();
}

bool CProcessMgr::StopAndWaitForWorker(unsigned long timeoutMs)
{
    // Holding the operation keeps its outcome alive during the wait, and the wait stays on this
    // operation even if another one begins meanwhile. Calling this from the operation's own worker
    // would just use up the time-out, as that worker is the one to signal the end.
    const std::shared_ptr<OperationRun> operation = CurrentRun();
    RequestStop();
    return operation->Outcome().WaitFinished(timeoutMs);
}

std::shared_ptr<OperationRun> CProcessMgr::BeginOperation(const std::string& name, bool stopsOnAbort)
{
    // From here on CurrentRun gives this operation, so the setters and the engine's short calls
    // reach it and no longer the one before.
    std::shared_ptr<OperationRun> operation = m_operations.Begin(name);
    operation->stopsOnAbort = stopsOnAbort;
    // Its own host: its record (written once it is begun), the page's callbacks as they are set now (a
    // page that sets or clears one later sets it on the current operation too), and how it tells failures.
    operation->SetRecord(std::make_shared<CRunRecordFile>());
    operation->SetProgress(m_fpProcessValue);
    operation->SetStatusText(m_fpProcessText);
    operation->SetAbortHandler(m_fpAbortInstall);
    operation->SetDbInitFailedHandler(m_fpDbInitFailed);
    operation->SetFailureTeller(
        [this](OperationRun& run, const std::vector<std::string>& untold) { TellFailures(run, untold); });
    // The cancel of the operation before does not reach this one's programs.
    ClearOperationCancel();
    LOG("the %s operation begins", name.c_str());
    return operation;
}

void CProcessMgr::StartWorker(std::function<void()> work, bool join)
{
    // With join, the call returns after the work has ended, so the work may refer to the caller's
    // variables. Detached, it has to own what it uses, for example a shared pointer to its
    // operation, because the caller's frame may be gone. An exception that leaves the work ends
    // the whole process.
    std::thread worker(std::move(work));
    if (join && worker.joinable())
        worker.join();
    else
        worker.detach();
}

void CProcessMgr::StartDecidedOperation(OperationRun& operation, std::function<void()> work, bool join)
{
    // What the caller's thread decided, before the worker starts: the stage list and the total it counts.
    std::string names;
    // The separator goes in front of a name only when one stands there already: stages A and B
    // give "A, B", and no stages give empty brackets in the log line.
    for (const std::string& name : operation.operation.StageNames())
        names += (names.empty() ? "" : ", ") + name;
    LOG("the %s operation is decided on thread %lu: its stages [%s], %d counted", operation.Name().c_str(),
        static_cast<unsigned long>(GetCurrentThreadId()), names.c_str(), operation.StageTotal());
    // Started after the log line, so the operation is read there before its worker can change it.
    StartWorker(std::move(work), join);
}

void CProcessMgr::RunDecidedOperation(OperationRun& operation)
{
    LOG("the %s operation runs on thread %lu", operation.Name().c_str(),
        static_cast<unsigned long>(GetCurrentThreadId()));
    operation.Runner().Run(operation.operation);
}

void CProcessMgr::RunOwnOperation(const std::shared_ptr<OperationRun>& operation)
{
    // Take lets one caller through; a second worker given the same operation leaves without
    // running its stages again.
    if (operation->Take())
        RunDecidedOperation(*operation);
}

// --- component objects ----------------------------------------------------------------------------------

std::shared_ptr<CComponentImp> CProcessMgr::CreateComponent(const std::string& installRoot,
                                                            std::shared_ptr<const Run> run)
{
    // Made outside any operation (a test makes one): a run gathered for it.
    if (!run)
        run = std::make_shared<const Run>(GatherRun(installRoot));
    // The package's own product type picks the class, not what is installed. The run has been
    // filled in by now if the caller gave none, so no component object is built without one.
    switch (CConfigXmlHandler::GetInstance()->GetProductType()) {
    case kProductAds: return std::make_shared<CADSComponent>(kProductFull, installRoot, std::move(run));
    case kProductCalderin: return std::make_shared<CCalderinComponent>(kProductFull, installRoot, std::move(run));
    default: return std::make_shared<CComponent>(0, installRoot, std::move(run));
    }
}

std::vector<int> CProcessMgr::GetInstalledComponents()
{
    if (!m_pRegeditInfo)
        m_pRegeditInfo = std::make_shared<CRegeditInfo>();

    std::vector<int> ids;
    // Any stop counts here, not just the user's cancel. The stopped operation must still be the
    // current one: once another has begun, this test looks at that one, and the registered
    // components are answered instead.
    if (CancelRequested() && CConfigXmlHandler::GetInstance()->GetProductType() == kProductFull) {
        // What the cancelled installation selected, removed in the reverse order of installing.
        CModeMgr* mode = CModeMgr::GetInstance();
        if (mode->IsClientSelected())
            ids.push_back(kComponentClient);
        if (mode->IsServerSelected())
            m_pRegeditInfo->AddServerComponents(ids, true);
        if (mode->IsStreamServerSelected())
            m_pRegeditInfo->AddServerComponents(ids, false);
        // The same three components that ComponentsOfPart gives for the database-only part. They
        // are appended without looking for ones already in the list.
        if (mode->IsDatabaseSetSelected())
            ids.insert(ids.end(), {kComponentDatabase, kComponentSys, kComponentAgent});
        // With the client and the database set selected, the list client, database, SYS, agent
        // becomes agent, SYS, database, client, so the database goes after the services installed
        // later than it.
        std::reverse(ids.begin(), ids.end());
        return ids;
    }
    m_pRegeditInfo->GetInstalledComponents(ids, GetInstallPath());
    return ids;
}

CString CProcessMgr::GetInstallDir(const CString& installRoot)
{
    CModeMgr* mode = CModeMgr::GetInstance();
    // The folder depends on which products are registered beside this one, so the same root can
    // give different answers as those registrations change.
    RegisteredBeside beside;
    beside.full = mode->IsFullInstalled();
    beside.openApi = mode->IsOpenAPIInstalled();
    beside.sac = mode->IsSACInstalled();
    beside.client = mode->IsClientInstalled();
    beside.ads = mode->IsADSInstalled();
    return CString(Base::StringToWString(ProductOwnFolder(CConfigXmlHandler::GetInstance()->GetProductType(),
                                                          Base::CStringToString(installRoot), beside)));
}

// --- processes ----------------------------------------------------------------------------------------

bool CProcessMgr::IsProcessRunning(const std::string& exeName, const std::string& folder)
{
    return !FindProcesses(ProcessImage::NamedIn(exeName, folder)).empty();
}

void CProcessMgr::TerminateProcessByName(const std::string& exeName, const std::string& folder)
{
    LOG("Terminate process: %s in %s", exeName.c_str(), folder.c_str());
    // The same name and folder match as in IsProcessRunning, so both speak of the same processes.
    // The list is fixed at this moment: a process started afterwards is not in it.
    const std::vector<DWORD> ours = FindProcesses(ProcessImage::NamedIn(exeName, folder));
    if (ours.empty())
        return;
    // A failure is only logged and the caller gets no result; one that needs the program gone has
    // to ask IsProcessRunning afterwards.
    if (EndProcessIds(ours, kProcessEndTimeoutMs))
        LOG("%s terminate successful!", exeName.c_str());
    else
        LOG("%s terminate failed!", exeName.c_str());
}

} // namespace SetUp
