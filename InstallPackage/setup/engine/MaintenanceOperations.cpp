/*
 * Works out what a modify changes and builds the stage lists of modify and repair; the work itself
 * starts only when a returned operation is run. The part lists are first split into added, removed
 * and kept, the plan of the added parts is then stripped of components that stay installed, and
 * ModifyOperation puts removals ahead of additions. The stage callbacks hold the steps object by
 * reference, which ties its lifetime to the run. Repair builds no list of its own but delegates to
 * InstallOperation.
 */
#include "MaintenanceOperations.h"

#include <algorithm>
#include <iterator>
#include <utility>

#include "config/Codes.h"

namespace SetUp {

namespace {

// Sorting comes first because std::unique drops only neighbouring repeats, and the set algorithms
// in DecidePartChange need sorted ranges. {3, 0, 3} becomes {0, 3}; the caller's list is
// untouched, as ids is a copy.
std::vector<int> SortedOnce(std::vector<int> ids)
{
    std::sort(ids.begin(), ids.end());
    ids.erase(std::unique(ids.begin(), ids.end()), ids.end());
    return ids;
}

bool Holds(const std::vector<int>& ids, int id)
{
    return std::find(ids.begin(), ids.end(), id) != ids.end();
}

} // namespace

PartChange DecidePartChange(const std::vector<int>& wanted, const std::vector<int>& installed)
{
    PartChange change;
    change.wanted = SortedOnce(wanted);
    const std::vector<int> present = SortedOnce(installed);
    // With wanted {4, 0, 4} and installed {0, 3}, added is {4}, removed is {3} and kept is {0}.
    std::set_difference(change.wanted.begin(), change.wanted.end(), present.begin(), present.end(),
                        std::back_inserter(change.added));
    std::set_difference(present.begin(), present.end(), change.wanted.begin(), change.wanted.end(),
                        std::back_inserter(change.removed));
    std::set_intersection(change.wanted.begin(), change.wanted.end(), present.begin(), present.end(),
                          std::back_inserter(change.kept));
    return change;
}

// Batches keep their runner and relative order. For example, batches {1, 2} and {3} with 2 and 3
// kept leave the single batch {1}.
ComponentStagePlan ModifyAddPlan(const ComponentStagePlan& addedPartsPlan, const std::vector<int>& keptComponents)
{
    ComponentStagePlan plan;
    for (const ComponentBatch& batch : addedPartsPlan.batches) {
        ComponentBatch left{batch.runner, {}};
        for (int id : batch.components)
            if (!Holds(keptComponents, id))
                left.components.push_back(id);
        if (!left.components.empty())
            plan.batches.push_back(left);
    }
    plan.initData = addedPartsPlan.initData && !plan.batches.empty();
    return plan;
}

bool ModifyWritesUninstallEntry(const std::vector<int>& added)
{
    return Holds(added, kPartPlatformServers) || Holds(added, kPartStreamMediaServer);
}

Operation ModifyOperation(const std::vector<int>& removals, const ComponentStagePlan& addPlan, bool writesEntry,
                          IModifySteps& steps)
{
    Operation operation;
    std::vector<OperationStage>& stages = operation.stages;
    stages.push_back(StopProcessesStage([&steps] { steps.StopProcesses(); }));
    stages.push_back(RuntimesStage([&steps] { return steps.Runtimes(); }));
    if (!removals.empty()) {
        ComponentStagePlan removalPlan;
        removalPlan.batches.push_back(ComponentBatch{ComponentRunner::kWorker, removals});
        // Removals go through the same component stage as additions, as one worker batch, so they
        // run one after another. The ids are taken as given; repeats are not filtered here.
        OperationStage removal = ComponentsStage(
            removalPlan,
            [&steps](const ComponentBatch&) {
                BatchWork work;
                work.unit = [&steps](int id) { return steps.Remove(id); };
                // Lets a finished unit be told apart from an installed one.
                work.completedAs = UnitEnd::kRemoved;
                return work;
            },
            [] {});
        removal.name = "removals";
        stages.push_back(std::move(removal));
    }
    // An empty plan adds no stage, so its initData flag then has no effect.
    if (!addPlan.batches.empty()) {
        OperationStage components = ComponentsStage(
            addPlan, [&steps](const ComponentBatch& batch) { return steps.Batch(batch); },
            [&steps] { steps.InitData(); });
        components.reportsFailures = true;
        stages.push_back(std::move(components));
    }
    if (writesEntry)
        stages.push_back(UninstallEntryStage([&steps] { steps.UninstallEntry(); }));
    // From here on the stages do not depend on what changed: with no removals, no batches and no
    // entry, the list still has five stages.
    stages.push_back(CountingStage("completion", [&steps] { steps.Complete(); }));
    stages.push_back(AgentStartStage([&steps] { steps.AgentStart(); }));
    stages.push_back(ShortcutsStage([&steps] { steps.Shortcuts(); }));
    return operation;
}

// Parts other than these four set no flag, and an empty list leaves all of them false.
PartSelection SelectionOfParts(const std::vector<int>& parts)
{
    PartSelection selection;
    selection.server = Holds(parts, kPartPlatformServers);
    selection.stream = Holds(parts, kPartStreamMediaServer);
    selection.client = Holds(parts, kPartClient);
    selection.databaseSet = Holds(parts, kPartDatabaseOnly);
    return selection;
}

Operation RepairOperation(const ComponentStagePlan& plan, int productType, IInstallSteps& steps)
{
    InstallOperationFacts facts;
    facts.productType = productType;
    // A first installation is what would bring in the cleaner tool, so this must stay false for a
    // repair.
    facts.firstInstall = false;
    return InstallOperation(plan, facts, steps);
}

} // namespace SetUp
