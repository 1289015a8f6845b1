#include "ClientInstallOperation.h"

#include <utility>

namespace SetUp {

Operation ClientInstallOperation(const ComponentStagePlan& plan, IClientInstallSteps& steps)
{
    Operation operation;
    std::vector<OperationStage>& stages = operation.stages;
    stages.push_back(RuntimesStage([&steps] { return steps.Runtimes(); }));
    OperationStage components = ComponentsStage(
        plan, [&steps](const ComponentBatch& batch) { return steps.Batch(batch); }, [&steps] { steps.InitData(); });
    // Told while the bar still runs: an attended user answers the box before the finish page opens.
    components.reportsFailures = true;
    stages.push_back(std::move(components));
    stages.push_back(PlayerStage([&steps] { steps.Player(); }));
    stages.push_back(UninstallEntryStage([&steps] { steps.UninstallEntry(); }));
    stages.push_back(ShortcutsStage([&steps] { steps.Shortcuts(); }));
    stages.push_back(MsiClientEntryStage([&steps] { steps.OlderMsiClientEntry(); }));
    return operation;
}

} // namespace SetUp
