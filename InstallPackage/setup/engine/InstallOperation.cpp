/*
 * Builds the list of stages an installation goes through, without running any of them. Each stage
 * factory joins a name, a count and an action, in most cases with a rule for cancellation, and
 * InstallOperation puts the stages in order and ties them to the IInstallSteps it is given. The
 * work happens only later, when the stored functions are called, and a stage's action answers with
 * a StageOutcome.
 */
#include "InstallOperation.h"

#include <utility>

#include "config/Codes.h"

namespace SetUp {

bool RunsCleanerTool(const InstallOperationFacts& facts)
{
    return facts.firstInstall && facts.productType == kProductFull && !facts.altFullPackage;
}

namespace {

// Shared by the stages built around a single action; ComponentsStage fills its stage itself, as it
// carries units and a function for their batches instead.
OperationStage Plain(const char* name, int counts, WhenCancelled whenCancelled, std::function<StageOutcome()> action)
{
    OperationStage stage;
    stage.name = name;
    stage.counts = counts;
    stage.whenCancelled = whenCancelled;
    stage.action = std::move(action);
    return stage;
}

// Adapts work that has no result: the stage reports kDone whenever the work returns, so a failure
// inside it does not show in the outcome.
std::function<StageOutcome()> Done(std::function<void()> work)
{
    return [work = std::move(work)] {
        work();
        return StageOutcome::kDone;
    };
}

} // namespace

OperationStage StopProcessesStage(std::function<void()> work)
{
    return Plain("stop processes", 1, WhenCancelled::kCountedOnly, Done(std::move(work)));
}

OperationStage CleanerStage(std::function<bool()> work)
{
    // Counts nothing and runs whatever the cancel flag says.
    return Plain("cleaner tool", 0, WhenCancelled::kRuns,
                 [work = std::move(work)] { return work() ? StageOutcome::kDone : StageOutcome::kEndsOperation; });
}

OperationStage RuntimesStage(std::function<bool()> work)
{
    // False becomes kCutShort here, not the kEndsOperation that the cleaner's false gives.
    return Plain("runtimes", 1, WhenCancelled::kSkipped,
                 [work = std::move(work)] { return work() ? StageOutcome::kDone : StageOutcome::kCutShort; });
}

OperationStage ComponentsStage(const ComponentStagePlan& plan, BatchWorkOf work, std::function<void()> initData)
{
    OperationStage stage;
    stage.name = "components";
    // The count comes from the plan, where the other stages have a fixed 0 or 1.
    stage.counts = plan.StageCount();
    stage.units = plan;
    stage.work = std::move(work);
    // Without initData in the plan, afterUnits stays unset and the function passed in is not used.
    if (plan.initData)
        stage.afterUnits = std::move(initData);
    return stage;
}

OperationStage UninstallEntryStage(std::function<void()> work)
{
    return Plain("uninstall entry", 1, WhenCancelled::kSkipped, Done(std::move(work)));
}

OperationStage AgentStartStage(std::function<void()> work)
{
    return Plain("agent start", 1, WhenCancelled::kSkipped, Done(std::move(work)));
}

OperationStage ShortcutsStage(std::function<void()> work)
{
    return Plain("shortcuts", 1, WhenCancelled::kSkipped, Done(std::move(work)));
}

OperationStage PlayerStage(std::function<void()> work)
{
    return Plain("player", 1, WhenCancelled::kSkipped, Done(std::move(work)));
}

OperationStage MsiClientEntryStage(std::function<void()> work)
{
    return Plain("MSI client entry", 0, WhenCancelled::kRuns, Done(std::move(work)));
}

OperationStage CountingStage(const char* name, std::function<void()> work)
{
    return Plain(name, 1, WhenCancelled::kSkipped, [work = std::move(work)] {
        // An empty function is allowed: the stage then does no work but still counts 1.
        if (work)
            work();
        return StageOutcome::kDone;
    });
}

Operation InstallOperation(const ComponentStagePlan& plan, const InstallOperationFacts& facts, IInstallSteps& steps)
{
    Operation operation;
    std::vector<OperationStage>& stages = operation.stages;
    // The lambdas hold steps by reference, so that object must outlive the returned Operation.
    stages.push_back(StopProcessesStage([&steps] { steps.StopProcesses(); }));
    // The list has nine stages with the cleaner and eight without it.
    if (RunsCleanerTool(facts))
        stages.push_back(CleanerStage([&steps] { return steps.CleanerTool(); }));
    stages.push_back(RuntimesStage([&steps] { return steps.Runtimes(); }));
    stages.push_back(CountingStage("preparation", [&steps] { steps.Prepare(); }));
    OperationStage components = ComponentsStage(
        plan, [&steps](const ComponentBatch& batch) { return steps.Batch(batch); }, [&steps] { steps.InitData(); });
    // Told while the bar still runs: an attended user answers the box before the finish page opens.
    components.reportsFailures = true;
    stages.push_back(std::move(components));
    stages.push_back(UninstallEntryStage([&steps] { steps.UninstallEntry(); }));
    stages.push_back(CountingStage("completion", [&steps] { steps.Complete(); }));
    stages.push_back(AgentStartStage([&steps] { steps.AgentStart(); }));
    stages.push_back(ShortcutsStage([&steps] { steps.Shortcuts(); }));
    return operation;
}

} // namespace SetUp
