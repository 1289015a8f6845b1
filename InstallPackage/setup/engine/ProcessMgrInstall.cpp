// The install operation: its stages on the engine's runner (InstallOperation.h), the work of each (the
// component units with their group threads, the uninstall entry, the shortcuts), and the record of the
// components that failed.
#include <windows.h>

#include <algorithm>
#include <map>
#include <memory>
#include <mutex>

#include "components/Component.h"
#include "InstallOperation.h"
#include "MaintenanceOperations.h"
#include "InstallStages.h"
#include "plan/PlanExecutor.h"
#include "ProcessMgr.h"
#include "RunGather.h"
#include "plan/SavedCopyRecord.h"
#include "SystemActionRunner.h"
#include "run/InstallFolders.h"
#include "engine/RunGather.h"
#include "run/UserPrompt.h"
#include "components/client/ClientPlans.h"
#include "components/ComponentSteps.h"
#include "components/ComponentTable.h"
#include "base/FileUtils.h"
#include "base/Log.h"
#include "base/PortCheck.h"
#include "base/StringUtils.h"
#include "config/Catalogue.h"
#include "config/CharacterMgr.h"
#include "config/Codes.h"
#include "config/ConfigXmlHandler.h"
#include "config/InstallState.h"
#include "config/MenuAndDesk.h"
#include "config/ModeMgr.h"
#include "config/RegeditInfo.h"
#include "config/TargetExeController.h"
#include "ExitCodes.h"

namespace SetUp {

namespace {

// The port the database component listens on.
constexpr unsigned short kDatabasePort = 5432;
// Windows keeps the file renames it still has to do at its next start here.
const char kSessionManagerKey[] = "SYSTEM\\CurrentControlSet\\Control\\Session Manager";
const char kPendingRenamesValue[] = "PendingFileRenameOperations";
// A stale client setup program that was told to end is given this long to go before its file is
// replaced.
constexpr DWORD kStaleSetupExitWaitMs = 10000;

// While a component's unit runs, its component object is told the unit, and its steps stop it when
// they cannot go on.
class InstallingUnitScope {
public:
    InstallingUnitScope(CComponentImp& component, ComponentUnit& unit) : m_component(component)
    {
        component.SetInstallingUnit(&unit);
    }
    ~InstallingUnitScope() { m_component.SetInstallingUnit(nullptr); }
    InstallingUnitScope(const InstallingUnitScope&) = delete;
    InstallingUnitScope& operator=(const InstallingUnitScope&) = delete;

private:
    CComponentImp& m_component;
};

// Units that carry the same Windows service (the streaming gateway and the stream media server carry
// the brand's stream service) must not overlap: one unit's removal of the service would meet the other's
// registration of it. Each unit holds the locks of its row's services, taken in name order.
class ServiceLocks {
public:
    explicit ServiceLocks(std::vector<std::string> services)
    {
        std::sort(services.begin(), services.end());
        services.erase(std::unique(services.begin(), services.end()), services.end());
        for (const std::string& service : services)
            m_held.emplace_back(Lock(service));
    }

private:
    static std::mutex& Lock(const std::string& service)
    {
        static std::mutex guard;
        static std::map<std::string, std::unique_ptr<std::mutex>> locks;
        std::lock_guard<std::mutex> lock(guard);
        std::unique_ptr<std::mutex>& entry = locks[service];
        if (!entry)
            entry = std::make_unique<std::mutex>();
        return *entry;
    }

    std::vector<std::unique_lock<std::mutex>> m_held;
};

std::wstring Text(const char* key)
{
    return CCharacterMgr::GetInstance()->GetString(key);
}

std::wstring NameOf(int componentId)
{
    return Base::StringToWString(GetComponentName(componentId));
}

ComponentStageFacts StageFacts(const StepFacts& run)
{
    ComponentStageFacts facts;
    facts.productType = run.productType;
    facts.altFullPackage = CModeMgr::GetInstance()->IsAltFullPackage();
    facts.upgrade = run.upgrade;
    return facts;
}

// Ends every process whose image is exactly that file (never this installer itself) and waits for
// each. True when one was found.
bool EndProcessesOfImage(const std::string& image)
{
    const std::vector<DWORD> found = FindProcesses(ProcessImage::File(image));
    if (found.empty())
        return false;
    LOG("%s (%d process(es)) %s", image.c_str(), static_cast<int>(found.size()),
        EndProcessIds(found, kStaleSetupExitWaitMs) ? "ended" : "did not end");
    return true;
}

// The folder GetProductPublicDir names, without making it.
std::string ProductPublicFolder()
{
    const std::string guid = Base::CFileUtils::GetProductGUID(-1);
    return guid.empty() ? std::string()
                        : Base::CFileUtils::GetPublicDir() + CConfigXmlHandler::GetInstance()->GetBrandName() + "\\" + guid;
}

// An earlier removal of this product that ended 3010 left files of its folders to be deleted at the next
// restart; a restart after this installation would delete what it installs there. Those entries go,
// and only those: the renames and deletions other programs wait for (updates among them) stay as they are.
void DropPendingRenamesOf(const std::vector<std::string>& ownFolders)
{
    HKEY key = nullptr;
    if (RegOpenKeyExA(HKEY_LOCAL_MACHINE, kSessionManagerKey, 0, KEY_QUERY_VALUE | KEY_SET_VALUE | KEY_WOW64_64KEY,
                      &key) != ERROR_SUCCESS)
        return;
    const std::wstring name = Base::StringToWString(kPendingRenamesValue);
    DWORD type = 0;
    DWORD size = 0;
    std::vector<wchar_t> data;
    if (RegQueryValueExW(key, name.c_str(), nullptr, &type, nullptr, &size) == ERROR_SUCCESS &&
        (type == REG_MULTI_SZ || type == REG_SZ)) {
        data.assign(size / sizeof(wchar_t) + 1, L'\0');
        if (RegQueryValueExW(key, name.c_str(), nullptr, &type, reinterpret_cast<BYTE*>(data.data()), &size) !=
            ERROR_SUCCESS)
            data.clear();
        else
            data.resize(size / sizeof(wchar_t));
    }
    std::vector<std::wstring> folders;
    for (const std::string& folder : ownFolders)
        if (!folder.empty())
            folders.push_back(Base::StringToWString(folder));
    std::vector<PendingRename> kept;
    int dropped = 0;
    for (const PendingRename& rename : ParsePendingRenames(std::wstring(data.begin(), data.end()))) {
        if (!PendingRenameTouches(rename, folders)) {
            kept.push_back(rename);
            continue;
        }
        ++dropped;
        LOG("a pending %s of this product's files is dropped: %s%s%s", rename.target.empty() ? "deletion" : "rename",
            Base::WStringToString(rename.source).c_str(), rename.target.empty() ? "" : " -> ",
            Base::WStringToString(rename.target).c_str());
    }
    if (dropped > 0) {
        const std::wstring value = PendingRenamesValue(kept);
        const LSTATUS written =
            kept.empty() ? RegDeleteValueW(key, name.c_str())
                         : RegSetValueExW(key, name.c_str(), 0, type, reinterpret_cast<const BYTE*>(value.data()),
                                          static_cast<DWORD>(value.size() * sizeof(wchar_t)));
        LOG("%d pending rename(s) of this product's files dropped, %d of other programs kept%s", dropped,
            static_cast<int>(kept.size()), written == ERROR_SUCCESS ? "" : " (the value could not be written)");
    }
    RegCloseKey(key);
}

} // namespace

// --- install operation --------------------------------------------------------------------------------

bool EndProgramsAndClearDataPath(const InstallCompletion& completion, const std::string& root,
                                 const std::string& dataPath)
{
    // An earlier installation ended halfway leaves its services running from the program folder, holding
    // their files (the units a completion takes up among them).
    const CString programFolder = CProcessMgr::GetInstance()->GetInstallDir(CString(Base::StringToWString(root)));
    if (!Base::CFileUtils::isFolderEmpty(programFolder) && !EndInstallationPrograms(root))
        LOG("a program of the earlier installation in [%s] is still running", root.c_str());
    if (!completion.completes || !completion.clearsDataPath || !Base::CFileUtils::IsFileExist(dataPath))
        return true;
    const CString data(Base::StringToWString(dataPath));
    if (!IsProtectedFolder(dataPath, ProtectedSystemFolders()) && Base::CFileUtils::delFolder(data, true) &&
        Base::CFileUtils::isFolderEmpty(data))
        return true;
    LOG("the data path [%s] the unfinished installation began could not be cleared", dataPath.c_str());
    return false;
}

void CProcessMgr::SupersedeRemovalRecord(const std::string& installRoot)
{
    const std::string path = UninstallRunRecordPath();
    if (!InstallationSupersedesRemovalRecord(ReadRunRecord(ReadRunRecordFile(path)).operations, installRoot))
        return;
    if (DeleteFileW(Base::StringToWString(path).c_str()))
        LOG("the record of the earlier removal of %s is history: this installation supersedes it", installRoot.c_str());
    else
        LOG("the record of the earlier removal of %s could not be deleted (error %lu)", installRoot.c_str(),
            GetLastError());
}

int CProcessMgr::InstallRefusal(const std::vector<int>& parts, const std::string& installRoot,
                                const InstallCompletion& completion)
{
    // Decided on the run's branches alone: nothing is gathered for a refusal.
    const bool fresh = Branches().step == StepBranch::kFresh;
    const std::vector<int> expanded = GetComponentsOfParts(parts);
    if (!CModeMgr::GetInstance()->IsCrossUpgrade()) {
        const bool database = std::find(expanded.begin(), expanded.end(), kComponentDatabase) != expanded.end();
        if (database && Base::CPortCheck::GetInstance()->CheckPort(kDatabasePort, Base::CPortCheck::kTcp)) {
            LOG("Database 5432 port is disabled.");
            TellUser(CString(Text("DATAPORTUSE").c_str()));
            return kExitDatabasePortInUse;
        }
    }

    // Data a removal kept (or anything else) in a first installation's data folder are never parked or
    // deleted by it: the database would refuse the old cluster and the roll-back take the folder. The run
    // stops before anything changes and names the folder.
    if (fresh && !completion.completes &&
        std::find(expanded.begin(), expanded.end(), kComponentDatabase) != expanded.end()) {
        const std::string data = CInstallState::GetInstance()->GetDBDataPath();
        if (!data.empty() && Base::CFileUtils::IsFileExist(data) &&
            !Base::CFileUtils::isFolderEmpty(CString(Base::StringToWString(data)))) {
            LOG("the database data folder %s holds data already (kept by a removal?): nothing installed, the "
                "folder stays as it is",
                data.c_str());
            TellUser(CString((Text("QEND-InstallPackage.34d1d4055734487a80d8e17abfa78d23.msg") + L"\n" +
                              Base::StringToWString(data))
                                 .c_str()));
            return kExitInstallFailure;
        }
    }

    // A first installation removes the components' old services; one of the same name whose program
    // lies outside the install root belongs to something else, and the run stops before anything changes.
    if (fresh) {
        const std::string service = FindForeignService(expanded, installRoot);
        if (!service.empty()) {
            LOG("service %s belongs to another program: nothing installed.", service.c_str());
            TellUser(CString(
                Base::FormatWString(Text("ServiceNameInUse").c_str(), Base::StringToWString(service).c_str()).c_str()));
            return kExitServiceConflict;
        }
    }
    return kExitSuccess;
}

std::shared_ptr<OperationRun> CProcessMgr::Install(const std::vector<int>& parts, const std::string& installRoot,
                                                   bool wait, const InstallCompletion& completion)
{
    m_strInstallPath = installRoot;
    const std::shared_ptr<OperationRun> operation = BeginOperation("install", wait);
    operation->completion = completion;
    m_strDataPath = CInstallState::GetInstance()->GetDBDataPath();

    // Data an earlier run kept and left parked are back at their paths before anything is decided.
    BringBackParkedData();
    // A refusal changes nothing and begins no record: the caller tells it (it was told to the user already).
    const int refusal = InstallRefusal(parts, installRoot, operation->completion);
    if (refusal != kExitSuccess) {
        operation->startCode = refusal;
        return operation;
    }

    // Decided here, once: the run, the stages and their total; the worker runs them.
    PrepareInstallOperation(*operation, parts, installRoot);

    // The record of what this operation begins, before its first change.
    RunRecordStart start;
    start.operation = "install";
    start.root = installRoot;
    start.dataPath = m_strDataPath;
    start.parts = parts;
    start.components = GetComponentsOfParts(parts);
    if (!operation->repair)
        start.created = FoldersToCreate(installRoot, m_strDataPath, start.components);
    if (operation->completion.completes)
        for (const std::string& folder : operation->completion.start.created)
            if (std::find(start.created.begin(), start.created.end(), folder) == start.created.end())
                start.created.push_back(folder);
    if (!operation->repair)
        SupersedeRemovalRecord(installRoot);
    operation->Runner().Begin(InstallRunRecordPath(), start);

    DropPendingRenamesOf({Base::CStringToString(GetInstallDir(CString(Base::StringToWString(installRoot)))),
                          m_strDataPath, ProductPublicFolder()});

    // The worker runs the operation decided here, which it holds: it never looks it up.
    StartWorker([this, operation] { RunOwnOperation(operation); }, wait);
    // Without a page to roll it back, an unattended installation whose database could not be initialised
    // is taken back here, once every component group has finished the unit it was in; the run ends 1603.
    if (wait && operation->Outcome().Stopped() == StopReason::kDatabaseInitFailed) {
        LOG("the database could not be initialised: the installation is rolled back");
        RollBack(operation, true);
    }
    return operation;
}

int CProcessMgr::install(const std::vector<int>& parts, const std::string& installRoot, bool wait)
{
    return Install(parts, installRoot, wait)->startCode;
}

// The install operation's stages as this engine does them, for one install root.
class InstallStepsOfEngine : public IInstallSteps {
public:
    // The operation holds these steps (its works): it outlives them.
    InstallStepsOfEngine(CProcessMgr& engine, std::vector<int> parts, std::string installRoot, OperationRun& operation)
        : m_engine(engine), m_operation(operation), m_parts(std::move(parts)), m_root(std::move(installRoot)),
          m_run(operation.run), m_batches(engine.installComponents(m_root, operation))
    {}
    void StopProcesses() override { m_engine.stopRunningProcesses(m_root); }
    bool CleanerTool() override
    {
        if (m_engine.RoziRaroz(m_run->bounds))
            return true;
        // The cleaner was ended at its bound and may have left the computer half cleaned: nothing is
        // installed over it. The run ends here, reported as failed.
        m_operation.RecordRunFailure("the cleaner tool did not end within its time and was ended; nothing was "
                                     "installed");
        return false;
    }
    bool Runtimes() override { return m_engine.installRuntimeLibraries(m_operation); }
    BatchWork Batch(const ComponentBatch& batch) override { return m_batches(batch); }
    void InitData() override { m_engine.initData(m_root, m_run); }
    void UninstallEntry() override
    {
        // An upgrade that failed leaves the entry as it was: the earlier version stays registered, so the
        // next run offers the upgrade again, and an older product of the upgrade list that was not taken
        // over keeps the folder to itself.
        if (IsUpgradeMode(m_run->recordedRunMode) && m_operation.HasFailures()) {
            LOG("the upgrade did not end well: the uninstall entry is left as it was");
            return;
        }
        m_engine.writeUninstallRegistry(m_root);
    }
    void AgentStart() override { m_engine.StartAgent(m_root, m_run); }
    void Prepare() override { m_engine.prepareStage(m_parts, m_root); }
    void Complete() override { m_engine.postInstallStage(m_parts); }
    void Shortcuts() override { m_engine.createShortcuts(m_root, m_parts, m_operation); }

private:
    CProcessMgr& m_engine;
    OperationRun& m_operation;
    std::vector<int> m_parts;
    std::string m_root;
    std::shared_ptr<const Run> m_run;
    BatchWorkOf m_batches;
};

ComponentStagePlan CProcessMgr::PrepareInstallOperation(OperationRun& operation, const std::vector<int>& parts,
                                                        const std::string& installRoot)
{
    const int productType = CConfigXmlHandler::GetInstance()->GetProductType();
    CModeMgr* mode = CModeMgr::GetInstance();
    // The install operation goes by the detected mode; the repair operation keeps the run's own copy (a
    // silent upgrade records 3 over a newer patch as well, DecideBranches).
    if (!operation.repair)
        CInstallState::GetInstance()->SetRunMode(mode->GetRunMode());

    // The run every component object of the operation shares, gathered once.
    operation.Hold(GatherRun(installRoot));
    const ComponentStagePlan plan = ComponentPlan(parts, operation.run->step);
    InstallOperationFacts facts;
    facts.productType = productType;
    facts.firstInstall = mode->GetRunMode() == kInstallModeFirstInstall && !operation.repair;
    facts.altFullPackage = mode->IsAltFullPackage();
    auto steps = std::make_shared<InstallStepsOfEngine>(*this, parts, installRoot, operation);
    operation.works = steps;
    operation.operation =
        operation.repair ? RepairOperation(plan, productType, *steps) : InstallOperation(plan, facts, *steps);
    auto watch = std::make_shared<Base::CStopWatch>();
    OperationRun* self = &operation;
    operation.operation.ended = [this, self, productType, watch](RunEnd, bool endedByStage) {
        LOG("product [%d] install time = [%d]", productType, watch->ElapsedSeconds());
        self->Outcome().Finish();
        if (endedByStage)
            self->NotifyAbort(nullptr); // an attended run's page ends the program with the operation's code
        if (IsWait())
            TellFinished(*self);
    };
    operation.SetStageTotal(operation.operation.StageTotal());
    return plan;
}

void CProcessMgr::installAllProcess(std::vector<int> parts, std::string installRoot)
{
    // The install of the parts, decided and run on the calling thread as an operation of its own, which
    // it holds: install's own worker runs the operation install decided (RunOwnOperation).
    RunInstallHere(parts, installRoot, false);
}

void CProcessMgr::RunInstallHere(const std::vector<int>& parts, const std::string& installRoot, bool repair)
{
    const std::shared_ptr<OperationRun> operation = BeginOperation(repair ? "repair" : "install", IsWait());
    operation->repair = repair;
    PrepareInstallOperation(*operation, parts, installRoot);
    RunOwnOperation(operation);
}

void CProcessMgr::stopRunningProcesses(const std::string& installRoot)
{
    CTargetExeController controller(installRoot);
    controller.StopServerProcesses();
}

void CProcessMgr::prepareStage(const std::vector<int>&, const std::string&)
{
    // The preparation has no work of its own: the stage only counts.
}

void CProcessMgr::postInstallStage(const std::vector<int>&)
{
    // The completion has no work of its own: the stage only counts.
}

ComponentStagePlan CProcessMgr::ComponentPlan(const std::vector<int>& parts, const StepFacts& run)
{
    return PlanComponentStage(parts, GetComponentsOfParts(parts), StageFacts(run));
}

BatchWorkOf CProcessMgr::installComponents(const std::string& installRoot, const OperationRun& operation)
{
    const std::shared_ptr<const Run> run = operation.run;
    const ComponentStageFacts facts = StageFacts(run->step);
    // The units the run this operation completes installed, as they were when it was decided.
    const std::vector<int> kept = operation.completion.kept;
    return [this, installRoot, run, facts, kept](const ComponentBatch& batch) {
        switch (batch.runner) {
        case ComponentRunner::kClientSetup: return installClientSetup(installRoot, run, kept);
        case ComponentRunner::kDatabaseGroup:
            return WithUnpackAhead(installDatabaseGroup(installRoot, run, kept), batch, installRoot, run, kept);
        case ComponentRunner::kServerGroup1:
            return WithUnpackAhead(installServerGroup1(installRoot, run, kept), batch, installRoot, run, kept);
        case ComponentRunner::kServerGroup2:
            return WithUnpackAhead(installServerGroup2(installRoot, run, kept), batch, installRoot, run, kept);
        default:
            if (facts.upgrade && IsFullFamily(facts.productType) && batch.components.front() == kComponentDatabase)
                LOG("Perform database upgrade......");
            return ComponentGroupWork(installRoot, run, kept, nullptr);
        }
    };
}

bool CProcessMgr::KeptByCompletedRun(int componentId, const std::vector<int>& kept, OperationRun* operation)
{
    if (std::find(kept.begin(), kept.end(), componentId) == kept.end())
        return false;
    LOG("%s is kept: the unfinished run installed it", GetComponentName(componentId).c_str());
    // The agent the unfinished run unpacked has its shortcuts made as one unpacked now.
    if (componentId == kComponentAgent && operation)
        operation->agentDeployed = true;
    return true;
}

BatchWork CProcessMgr::installDatabaseGroup(const std::string& installRoot, const std::shared_ptr<const Run>& run,
                                            const std::vector<int>& kept)
{
    return ComponentGroupWork(installRoot, run, kept, "install and initialize database time: %d");
}

BatchWork CProcessMgr::installServerGroup1(const std::string& installRoot, const std::shared_ptr<const Run>& run,
                                           const std::vector<int>& kept)
{
    return ComponentGroupWork(installRoot, run, kept, "Other server1 install time: %d");
}

BatchWork CProcessMgr::installServerGroup2(const std::string& installRoot, const std::shared_ptr<const Run>& run,
                                           const std::vector<int>& kept)
{
    return ComponentGroupWork(installRoot, run, kept, "Other server2 install time: %d");
}

BatchWork CProcessMgr::ComponentGroupWork(const std::string& installRoot, const std::shared_ptr<const Run>& run,
                                          const std::vector<int>& kept, const char* timeFormat)
{
    BatchWork work;
    // A component object of the batch's own, on the thread that runs it, sharing the run.
    auto watch = std::make_shared<Base::CStopWatch>();
    std::shared_ptr<CComponentImp> component = CreateComponent(installRoot, run);
    OperationRun* operation = OperationOfRun(*run);
    work.unit = [this, installRoot, component, kept, operation](int id) {
        return KeptByCompletedRun(id, kept, operation) ? UnitResult() : installOneComponent(id, installRoot, *component);
    };
    if (timeFormat)
        work.end = [watch, timeFormat](bool whole) {
            if (whole)
                LOG(timeFormat, watch->ElapsedSeconds());
        };
    return work;
}

BatchWork CProcessMgr::installClientSetup(const std::string& installRoot, const std::shared_ptr<const Run>& run,
                                          const std::vector<int>& kept)
{
    BatchWork work;
    OperationRun* operation = run ? OperationOfRun(*run) : nullptr;
    work.unit = [this, installRoot, run, kept, operation](int id) {
        return KeptByCompletedRun(id, kept, operation) ? UnitResult() : InstallClientSetupUnit(installRoot, run);
    };
    return work;
}

UnitResult CProcessMgr::InstallClientSetupUnit(const std::string& installRoot, const std::shared_ptr<const Run>& run)
{
    Base::CStopWatch watch;
    // Only a copy that an earlier run of this installer wrote can be in the way of the new one; a
    // program of that name anywhere else (this installer itself among them) is left alone.
    const std::string program = Base::CFileUtils::GetTempDir() + "setup.exe";
    if (EndProcessesOfImage(program)) {
        if (!DeleteFileW(Base::StringToWString(program).c_str()))
            LOG("%s could not be deleted: %lu", program.c_str(), static_cast<unsigned long>(GetLastError()));
        LOG("setup.exe is running!!");
    }

    const std::wstring status = Text("startInstall") + Text(" ") + NameOf(kComponentClient);
    if (run && run->report)
        run->report->StatusText(status);
    else
        setProcessText(status);
    UnitResult result;
    const bool written = Base::CFileUtils::liberateFileToTempDir("setup.exe", kClientSetupResource, "EXE");
    if (!Base::CFileUtils::IsFileExist(program))
        LOG("Client setup.exe is not exist.");
    if (!written) {
        // A file of that name left behind by someone else is not this package's client setup.
        result.failure = "the client setup program could not be written";
    } else {
        // The program has no exit-code contract: it is judged by the client folder it must leave, and
        // by its end within its bound.
        const std::string client = installRoot + "\\Client";
        Plan plan;
        AddClientSetupRun(plan, program, installRoot);
        const StepResult run = ExecutePlan("installClientSetup", plan, ActionRunner());
        if (run.actions.front().cancelled) {
            const bool started = run.actions.front().detail.find("not started") == std::string::npos;
            LOG("the cancel ends the client setup program %s and what it started: %s", program.c_str(),
                started ? "ended" : "it was not started");
            result.failure = started ? "the client setup program was ended by the cancel"
                                     : "the client setup program was not started: the installation is cancelled";
        } else if (run.actions.front().timedOut)
            result.failure = "the client setup program did not end within its time and was ended";
        else if (!run.Ok())
            result.failure = "the client setup program left no " + client;
    }
    result.completed = result.failure.empty();
    LOG("Client install time: %d", watch.ElapsedSeconds());
    return result;
}

UnitResult CProcessMgr::installOneComponent(const int& componentId, const std::string& installRoot,
                                            CComponentImp& component)
{
    const std::string name = GetComponentName(componentId);
    // The status line of the operation whose run the component object shares.
    RunReport& report = *component.GetRun().report;
    report.StatusText(Text("startInstall") + Text(" ") + NameOf(componentId));

    Base::CStopWatch watch;
    component.SetComponentId(componentId);
    LOG("%s installing start", name.c_str());
    UnitResult result;
    {
        // One unit: a failed `installing` leaves the folder as it is (no unpack over it, no `installed`
        // that would restore backups that were never made), and the failure is recorded once.
        ServiceLocks services(RowServices(Row(componentId), CConfigXmlHandler::GetInstance()->GetBrandType()));
        ComponentUnit& unit = component.Unit();
        InstallingUnitScope installing(component, unit);
        UnitMoves moves;
        moves.installing = [&] { component.installing(); };
        moves.unpack = [&] {
            component.RunPlan("deployComponent",
                              DeployPlanOf(installRoot, componentId, OperationOfRun(component.GetRun())));
        };
        moves.installed = [&] { component.installed(); };
        moves.endChecks = [&] { component.RunPlan("the end of component " + name, unit.EndChecks()); };
        // A unit that stopped puts back what it saved and did not restore (the user's files, not their copies);
        // a copy it could not put back is recorded beside it, and goes back before a later run touches it.
        moves.putBack = [&] { unit.PutBack(ActionRunner()); };
        CSavedCopyRecord record;
        unit.KeepFailedPutBacksIn(&record);
        result.completed = RunUnit(unit, moves);
        result.failure = unit.Failure();
        unit.KeepFailedPutBacksIn(nullptr);
    }
    LOG("%s install time: %d", name.c_str(), watch.ElapsedSeconds());

    report.StatusText(Text("installed") + L" " + NameOf(componentId));
    return result;
}

void CProcessMgr::writeUninstallRegistry(const std::string& installRoot)
{
    CConfigXmlHandler* config = CConfigXmlHandler::GetInstance();
    CModeMgr* mode = CModeMgr::GetInstance();
    const int productType = config->GetProductType();

    // A full package that installs only the desktop client leaves no entry of its own: the client's
    // setup program registers the client.
    const bool clientOnly = productType == kProductFull && mode->IsClientSelected() && !mode->IsServerSelected() &&
                            !mode->IsStreamServerSelected() && !mode->IsDatabaseSetSelected();
    if (clientOnly) {
        LOG("only the desktop client is installed: the package writes no uninstall entry");
    } else {
        if (!m_pRegeditInfo)
            m_pRegeditInfo = std::make_shared<CRegeditInfo>();
        CRegeditInfo& entry = *m_pRegeditInfo;
        const bool allUsers = !(productType == kProductClient && !CInstallScope::GetInstance()->IsAllUsers());
        entry.SetAllUsers(allUsers);
        entry.SetProductType(productType);
        // Without a GUID the values would land on the Uninstall key itself.
        if (entry.GetProductGUID(productType).empty()) {
            LOG("product type %d has no product GUID: no uninstall entry is written", productType);
            return;
        }
        CRegeditInfo::EntryValues values;
        values.version = config->GetVersion();
        values.installRoot = installRoot;
        values.displayName = config->GetDisplayName();
        values.publisher = config->GetCompanyName();
        values.agentServerType = mode->GetAgentServerType();
        values.databaseSetSelected = mode->IsDatabaseSetSelected();
        values.installType = mode->GetInstallType();
        // The data path and the cluster share path: the install state's, which the entry's members read.
        if (!entry.WriteUninstallEntry(values))
            LOG("the uninstall entry of product [%d] was not written completely", productType);
    }
}

void CProcessMgr::createShortcuts(const std::string& installRoot, const std::vector<int>&, OperationRun& operation)
{
    if (!m_pMenuAndDesk)
        m_pMenuAndDesk = std::make_shared<CMenuAndDesk>(installRoot);
    operation.StatusText(Text("CreateAMenulzLNyDH"));
    m_pMenuAndDesk->SetInstallRoot(installRoot);
    m_pMenuAndDesk->SetWebClientAddress(WebClientShortcutAddress(CConfigXmlHandler::GetInstance()->GetProductType()));
    m_pMenuAndDesk->CreateUninstallShortcuts(operation.agentDeployed);
}

bool CProcessMgr::DeleteRegValue(const std::string& key, const std::vector<std::string>& valueNames, HKEY root)
{
    HKEY opened = nullptr;
    if (RegOpenKeyExW(root, Base::StringToWString(key).c_str(), 0,
                      KEY_SET_VALUE | KEY_QUERY_VALUE | CRegeditInfo::ViewOf(root, key), &opened) != ERROR_SUCCESS)
        return false;
    bool deleted = true;
    for (const std::string& name : valueNames) {
        const std::wstring wideName = Base::StringToWString(name);
        // What is dropped is logged first: a rename Windows will no longer do can matter later.
        DWORD type = 0;
        DWORD size = 0;
        if (RegQueryValueExW(opened, wideName.c_str(), nullptr, &type, nullptr, &size) == ERROR_SUCCESS) {
            std::vector<wchar_t> data(size / sizeof(wchar_t) + 2, L'\0');
            if (RegQueryValueExW(opened, wideName.c_str(), nullptr, &type, reinterpret_cast<BYTE*>(data.data()),
                                 &size) == ERROR_SUCCESS &&
                (type == REG_SZ || type == REG_MULTI_SZ || type == REG_EXPAND_SZ)) {
                std::string text;
                for (const wchar_t* item = data.data(); *item; item += wcslen(item) + 1)
                    text += (text.empty() ? "" : " | ") + Base::WStringToString(item);
                LOG("reg %s-%s was: %s", key.c_str(), name.c_str(), text.c_str());
            }
        }
        deleted = RegDeleteValueW(opened, wideName.c_str()) == ERROR_SUCCESS;
        LOG(deleted ? "delete reg %s-%s successful." : "delete reg %s-%s failed.", key.c_str(), name.c_str());
    }
    RegCloseKey(opened);
    return deleted;
}

void CProcessMgr::deleteUninstallRegistry(int productType, bool countStage)
{
    if (!m_pRegeditInfo)
        m_pRegeditInfo = std::make_shared<CRegeditInfo>();
    m_pRegeditInfo->DeleteProductKey(productType);
    if (countStage)
        updateStage();
}

bool DeletePublicDataFolder(int productType)
{
    // The folder GetProductPublicDir names, without the creation of a missing one that it does.
    const std::string folder = Base::CFileUtils::GetPublicDir() + CConfigXmlHandler::GetInstance()->GetBrandName() +
                               "\\" + Base::CFileUtils::GetProductGUID(productType);
    if (!Base::CFileUtils::IsFileExist(folder))
        return true;
    Base::CFileUtils::delFolder(Base::StringToWString(folder).c_str(), false);
    if (!Base::CFileUtils::IsFileExist(folder))
        return true;
    LOG("delete public data dir '%s' failed.", folder.c_str());
    return false;
}

bool CProcessMgr::DelPublicDataDir(int productType)
{
    return DeletePublicDataFolder(productType);
}

std::string InstallRunRecordPath()
{
    // The folder GetProductPublicDir names, without making it: reading the record changes nothing.
    std::string folder = Base::CFileUtils::GetPublicDir() + CConfigXmlHandler::GetInstance()->GetBrandName();
    const std::string guid = Base::CFileUtils::GetProductGUID(-1);
    if (!guid.empty())
        folder += "\\" + guid;
    return folder + "\\RunRecord.txt";
}

// --- failures of the running operation ---------------------------------------------------------------

void CProcessMgr::RecordFailure(int componentId, const std::string& what)
{
    CurrentRun()->RecordFailure(componentId, what);
}

void CProcessMgr::RecordFailureOfKind(int componentId, const std::string& what, FailureKind kind)
{
    CurrentRun()->RecordFailureOfKind(componentId, what, kind);
}

void CProcessMgr::RecordRunFailure(const std::string& what)
{
    CurrentRun()->RecordRunFailure(what);
}

void CProcessMgr::RecordFilesInUse(const std::string& what)
{
    RecordFilesInUse(*CurrentRun(), what);
}

void CProcessMgr::RecordFilesInUse(OperationRun& operation, const std::string& what)
{
    LOG("the operation left files in use: %s", what.c_str());
    operation.Outcome().Fail(FailureKind::kFilesInUse, what);
}

int CProcessMgr::FilesInUseFailures() const
{
    return CurrentRun()->Outcome().CountOf(FailureKind::kFilesInUse);
}

std::vector<std::string> CProcessMgr::GetFailures()
{
    return CurrentRun()->Outcome().FailureTexts();
}

bool CProcessMgr::HasFailures()
{
    return CurrentRun()->Outcome().HasFailures();
}

void CProcessMgr::ReportFailures()
{
    CurrentRun()->ReportFailures();
}

void CProcessMgr::TellFailures(OperationRun& run, const std::vector<std::string>& failures)
{
    // Each road tells what it left undone in its own words: a roll-back and a removal what they could not
    // take away, any other operation what did not install.
    const std::string& operation = run.Name();
    LOG("the %s operation ended with %d failure(s)", operation.c_str(), static_cast<int>(failures.size()));
    std::wstring message = Text(operation == "rollback"    ? "RollbackLeftoversTip"
                                : operation == "uninstall" ? "UninstallLeftoversTip"
                                                           : "ComponentsNotInstalledTip");
    for (const std::string& failure : failures) {
        LOG("failed: %s", failure.c_str());
        message += L"\n" + Base::StringToWString(failure);
    }
    // A stopped run is being ended by its page, which waits for this worker: no box holds it up.
    if (run.CancelRequested())
        return;
    message += L"\n" + Text("SeeInstallLogTip");
    TellUser(CString(message.c_str()));
}

} // namespace SetUp
