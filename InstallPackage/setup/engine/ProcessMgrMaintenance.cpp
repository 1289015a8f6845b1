// The repair and modify operations: their starts on the caller's thread, their stages on the engine's
// runner (MaintenanceOperations.h) and the work of the modify's removals.
#include <windows.h>

#include <algorithm>

#include "components/Component.h"
#include "MaintenanceOperations.h"
#include "Ownership.h"
#include "ProcessMgr.h"
#include "base/FileUtils.h"
#include "base/Log.h"
#include "base/StringUtils.h"
#include "config/Catalogue.h"
#include "config/CharacterMgr.h"
#include "config/Codes.h"
#include "config/ConfigXmlHandler.h"
#include "config/InstallState.h"
#include "config/ModeMgr.h"
#include "config/RegeditInfo.h"
#include "RunGather.h"
#include "ExitCodes.h"

namespace SetUp {

namespace {

std::vector<int> Without(const std::vector<int>& parts, const std::vector<int>& taken)
{
    std::vector<int> left;
    for (int part : parts)
        if (std::find(taken.begin(), taken.end(), part) == taken.end())
            left.push_back(part);
    return left;
}

} // namespace

// --- shared by both ---------------------------------------------------------------------------------------

void CProcessMgr::EndWithoutWorker(OperationRun& operation, const std::string& why)
{
    operation.RecordRunFailure(why);
    operation.ReportFailures();
    operation.Outcome().Finish();
    // An attended page ends the program with the failure's code; an unattended run ends after the
    // finished callback with it.
    operation.NotifyAbort(nullptr);
    if (IsWait())
        TellFinished(operation);
}

void CProcessMgr::SettleInstalledRecords()
{
    CInstallState* state = CInstallState::GetInstance();
    CModeMgr* mode = CModeMgr::GetInstance();
    m_strDataPath = GetDataPath();
    state->SetDBDataPath(m_strDataPath);
    const int installType = GetInstallType();
    mode->SetInstallType(installType);
    LOG("InstallType = %d", installType);
    if (mode->IsSharedStorageHotSpare()) {
        if (!m_pRegeditInfo)
            m_pRegeditInfo = std::make_shared<CRegeditInfo>();
        state->SetClusterSharePath(m_pRegeditInfo->GetClusterSharePath());
    }
}

// --- repair -----------------------------------------------------------------------------------------------

std::shared_ptr<OperationRun> CProcessMgr::startRestore(bool wait, OperationRun* within)
{
    const std::shared_ptr<OperationRun> operation = BeginOperation("repair", wait);
    if (within)
        within->SetStageOperation(operation);
    const std::string root = GetInstallPath();
    if (root.empty()) {
        LOG("install path is empty.");
        EndWithoutWorker(*operation, "no install folder is registered: nothing was repaired");
        return operation;
    }
    SettleInstalledRecords();

    const std::vector<int> components = GetInstalledComponents();
    if (components.empty()) {
        // Nothing the records name as installed: a repair of nothing is no success.
        LOG("no installed component found below [%s]", root.c_str());
        EndWithoutWorker(*operation, "no installed component was found: nothing was repaired");
        return operation;
    }
    // From now on every component object is made as a repair unless the run mode makes it an upgrade,
    // and the database's deployment keeps the installed database files (DecideBranches).
    operation->repair = true;
    const std::vector<int> parts = GetPartsOfComponents(components);
    // The run is gathered once, below, with the selection the repair reads.
    SelectInstalledParts(parts);
    const ComponentStagePlan plan = PrepareInstallOperation(*operation, parts, root);

    RunRecordStart start;
    start.operation = "repair";
    start.root = root;
    start.dataPath = m_strDataPath;
    start.parts = parts;
    start.components = plan.Components();
    operation->Runner().Begin(InstallRunRecordPath(), start);

    StartWorker([this, operation] { RunOwnOperation(operation); }, wait);
    return operation;
}

void CProcessMgr::SelectInstalledParts(const std::vector<int>& parts)
{
    // The registry stage and the steps read the selection as if the user had chosen these parts.
    const PartSelection selection = SelectionOfParts(parts);
    CModeMgr* mode = CModeMgr::GetInstance();
    if (selection.server)
        mode->SetServerSelected(true);
    if (selection.stream)
        mode->SetStreamServerSelected(true);
    if (selection.client)
        mode->SetClientSelected(true);
    if (selection.databaseSet)
        mode->SetDatabaseSetSelected(true);
}

// --- modify -----------------------------------------------------------------------------------------------

// The modify operation's stages as this engine does them, for one install root.
class ModifyStepsOfEngine : public IModifySteps {
public:
    // The operation holds these steps (its works): it outlives them.
    ModifyStepsOfEngine(CProcessMgr& engine, std::vector<int> parts, std::string installRoot, OperationRun& operation)
        : m_engine(engine), m_operation(operation), m_parts(std::move(parts)), m_root(std::move(installRoot)),
          m_run(operation.run), m_batches(engine.installComponents(m_root, operation))
    {}
    void StopProcesses() override { m_engine.stopRunningProcesses(m_root); }
    bool Runtimes() override { return m_engine.installRuntimeLibraries(m_operation); }
    UnitResult Remove(int componentId) override
    {
        const UnitResult result = m_engine.RemoveComponentUnit(componentId, m_root, m_run);
        // The install folder stays: database data the user keeps, parked while the database's folder
        // went, go back to their path at once.
        if (componentId == kComponentDatabase)
            m_engine.MoveKeptDataBack(m_operation);
        return result;
    }
    BatchWork Batch(const ComponentBatch& batch) override { return m_batches(batch); }
    void InitData() override { m_engine.initData(m_root, m_run); }
    void UninstallEntry() override { m_engine.writeUninstallRegistry(m_root); }
    void AgentStart() override { m_engine.StartAgent(m_root, m_run); }
    void Complete() override { m_engine.postInstallStage(m_parts); }
    void Shortcuts() override { m_engine.createShortcuts(m_root, m_parts, m_operation); }

private:
    CProcessMgr& m_engine;
    OperationRun& m_operation;
    std::vector<int> m_parts; // the wanted parts
    std::string m_root;
    std::shared_ptr<const Run> m_run;
    BatchWorkOf m_batches;
};

std::shared_ptr<OperationRun> CProcessMgr::Modify(const std::vector<int>& wantedParts)
{
    const std::shared_ptr<OperationRun> operation = BeginOperation("modify", IsWait());
    if (wantedParts.empty()) {
        // Every part removed is the product's removal, with its own questions and clean-up: a modify
        // would take the components and leave the entry, the folders and the data behind.
        LOG("a modify to no parts is refused: nothing was changed");
        EndWithoutWorker(*operation, "a modify must keep at least one part: nothing was changed");
        operation->startCode = kExitInstallFailure;
        return operation;
    }
    CInstallState* state = CInstallState::GetInstance();
    // The removal steps keep the product's records while other parts stay (the modify's own branch).
    state->SetOperateType(kOperateModify);
    const std::string root = GetInstallPath();
    if (root.empty()) {
        LOG("install path is empty.");
        EndWithoutWorker(*operation, "no install folder is registered: nothing was changed");
        operation->startCode = kExitInstallFailure;
        return operation;
    }
    SettleInstalledRecords();

    const PartChange change = DecidePartChange(wantedParts, GetInstalledParts());
    // A refusal changes nothing: the caller tells it.
    const int refusal = InstallRefusal(change.added, root);
    if (refusal != kExitSuccess) {
        operation->startCode = refusal;
        return operation;
    }

    // Decided here, once: the selection, the run, the stages and their total; the worker runs them.
    PrepareModifyOperation(*operation, change, root);
    operation->Runner().Begin(operation->recordPath, operation->recordStart);

    StartDecidedOperation(*operation, [this, operation] { RunOwnOperation(operation); }, IsWait());
    return operation;
}

int CProcessMgr::modify(const std::vector<int>& wantedParts)
{
    return Modify(wantedParts)->startCode;
}

void CProcessMgr::PrepareModifyOperation(OperationRun& operation, const PartChange& change,
                                         const std::string& installRoot)
{
    LOG("modify: %d part(s) added, %d removed", static_cast<int>(change.added.size()),
        static_cast<int>(change.removed.size()));
    // The selection the registry stage and the added parts' steps read: the parts that will be installed.
    // Set before the run is gathered, which reads it.
    const PartSelection selection = SelectionOfParts(change.wanted);
    CModeMgr* mode = CModeMgr::GetInstance();
    mode->SetServerSelected(selection.server);
    mode->SetStreamServerSelected(selection.stream);
    mode->SetClientSelected(selection.client);
    mode->SetDatabaseSetSelected(selection.databaseSet);

    // The run every component object of the operation shares, gathered once.
    operation.Hold(GatherRun(installRoot));
    const std::vector<int> removals = uninstallParts(change.removed, change.wanted, installRoot);
    // The parts that stay installed: the wanted ones not added.
    const std::vector<int> kept = Without(change.wanted, change.added);
    const ComponentStagePlan plan =
        ModifyAddPlan(ComponentPlan(change.added, operation.run->step), GetComponentsOfParts(kept));
    const bool writesEntry = ModifyWritesUninstallEntry(change.added);
    auto steps = std::make_shared<ModifyStepsOfEngine>(*this, change.wanted, installRoot, operation);
    operation.works = steps;
    operation.operation = ModifyOperation(removals, plan, writesEntry, *steps);
    auto watch = std::make_shared<Base::CStopWatch>();
    OperationRun* self = &operation;
    operation.operation.ended = [this, self, watch](RunEnd, bool endedByStage) {
        LOG("modify time = [%d]", watch->ElapsedSeconds());
        // Signalled in every case: a cancel raised by a failed database initialisation waits for it.
        self->Outcome().Finish();
        if (endedByStage)
            self->NotifyAbort(nullptr);
        if (IsWait())
            TellFinished(*self);
    };
    operation.SetStageTotal(operation.operation.StageTotal());

    // The record of what this operation begins, before its first change: the removed components, then the
    // added ones.
    operation.recordPath = InstallRunRecordPath();
    operation.recordStart = RunRecordStart();
    operation.recordStart.operation = "modify";
    operation.recordStart.root = installRoot;
    operation.recordStart.dataPath = m_strDataPath;
    operation.recordStart.parts = change.wanted;
    operation.recordStart.components = removals;
    const std::vector<int> added = plan.Components();
    operation.recordStart.components.insert(operation.recordStart.components.end(), added.begin(), added.end());
}

} // namespace SetUp
