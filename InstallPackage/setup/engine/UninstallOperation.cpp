#include "UninstallOperation.h"

#include <algorithm>
#include <utility>

#include "ExitCodes.h"
#include "InstallOperation.h"
#include "config/Codes.h"

namespace SetUp {

namespace {

bool Contains(const std::vector<int>& ids, int id)
{
    return std::find(ids.begin(), ids.end(), id) != ids.end();
}

OperationStage Runs(OperationStage stage)
{
    stage.whenCancelled = WhenCancelled::kRuns;
    return stage;
}

} // namespace

int UninstallStageTotal(const std::vector<int>& components)
{
    return static_cast<int>(components.size()) + kUninstallFixedStages;
}

OperationStage RemovalStage(const std::vector<int>& components, std::function<UnitResult(int componentId)> remove)
{
    OperationStage stage;
    stage.name = "components";
    stage.whenCancelled = WhenCancelled::kRuns;
    ComponentBatch batch;
    batch.runner = ComponentRunner::kWorker;
    batch.components = components;
    if (!components.empty())
        stage.units.batches.push_back(batch);
    stage.counts = stage.units.StageCount();
    stage.work = [remove = std::move(remove)](const ComponentBatch&) {
        BatchWork work;
        work.unit = remove;
        work.stopsOnCancel = false;
        work.completedAs = UnitEnd::kRemoved;
        return work;
    };
    return stage;
}

Operation UninstallOperation(const std::vector<int>& components, const UninstallOperationFacts& facts,
                             IUninstallSteps& steps)
{
    Operation operation;
    std::vector<OperationStage>& stages = operation.stages;
    stages.push_back(Runs(StopProcessesStage([&steps] { steps.StopProcesses(); })));
    stages.push_back(RemovalStage(components, [&steps](int id) { return steps.RemoveComponent(id); }));
    if (facts.productType == kProductCalderin) {
        OperationStage shortcuts = Runs(ShortcutsStage([&steps] { steps.CalderinShortcuts(); }));
        shortcuts.counts = 0;
        stages.push_back(std::move(shortcuts));
    }
    stages.push_back(Runs(UninstallEntryStage([&steps] { steps.UninstallEntry(); })));
    return operation;
}

std::vector<int> ComponentsToRemove(const std::vector<int>& removedComponents,
                                    const std::vector<int>& stayingComponents)
{
    std::vector<int> removal;
    for (auto id = removedComponents.rbegin(); id != removedComponents.rend(); ++id)
        if (!Contains(stayingComponents, *id) && !Contains(removal, *id))
            removal.push_back(*id);
    return removal;
}

std::vector<int> StayingParts(const std::vector<int>& installedParts, const std::vector<int>& removedParts)
{
    std::vector<int> staying;
    for (int part : installedParts)
        if (!Contains(removedParts, part) && !Contains(staying, part))
            staying.push_back(part);
    return staying;
}

int RemovalOperateType(int operateType, const std::vector<int>& stayingParts)
{
    return stayingParts.empty() ? operateType : kOperateModify;
}

int RemovalExitCode(const RemovalOutcome& outcome)
{
    if (!outcome.registered)
        return kExitNothingToRemove;
    if (outcome.leftovers == 0)
        return kExitSuccess;
    if (outcome.filesInUseLeftovers == outcome.leftovers)
        return kExitRestartRequired;
    return kExitInstallFailure;
}

} // namespace SetUp
