/*
 * Assembles the staged removal of an installation and makes the decisions around it. The component
 * list comes from the installed parts and an unfinished earlier removal, is batched for the
 * runners, and becomes a stage between stopping processes and cleaning up. What stayed behind then
 * decides both the fate of the uninstall entry and the exit code. The decision functions work only
 * on the values passed in, while the stages call back into the steps object, which must outlive
 * the operation.
 */
#include "UninstallOperation.h"

#include <algorithm>
#include <utility>

#include "ExitCodes.h"
#include "InstallOperation.h"
#include "config/Codes.h"
#include "run/InstallFolders.h"

namespace SetUp {

namespace {

bool Contains(const std::vector<int>& ids, int id)
{
    return std::find(ids.begin(), ids.end(), id) != ids.end();
}

// Takes the stage by value and returns it marked to run after a cancel too, so a cancelled removal
// still reaches its closing stages.
OperationStage Runs(OperationStage stage)
{
    stage.whenCancelled = WhenCancelled::kRuns;
    return stage;
}

} // namespace

// The stage's work captures this object, so it must stay alive until the stage has run.
OperationStage IUninstallSteps::Removals(const std::vector<int>& components)
{
    return RemovalStage(components, [this](int id) { return RemoveComponent(id); });
}

// Puts the whole list into one worker batch, keeping its order; an empty list yields a stage
// without batches.
OperationStage RemovalStage(const std::vector<int>& components, std::function<UnitResult(int componentId)> remove)
{
    ComponentStagePlan batches;
    if (!components.empty())
        batches.batches.push_back(ComponentBatch{ComponentRunner::kWorker, components});
    return RemovalStage(batches, std::move(remove));
}

OperationStage RemovalStage(const ComponentStagePlan& batches, std::function<UnitResult(int componentId)> remove)
{
    OperationStage stage;
    stage.name = "components";
    stage.whenCancelled = WhenCancelled::kRuns;
    stage.units = batches;
    stage.counts = stage.units.StageCount();
    // The batch itself is ignored because the unit function is handed a component id. Each batch
    // gets its own copy of the callable, so copies must be able to work side by side.
    stage.work = [remove = std::move(remove)](const ComponentBatch&) {
        BatchWork work;
        work.unit = remove;
        work.stopsOnCancel = false;
        work.completedAs = UnitEnd::kRemoved;
        return work;
    };
    return stage;
}

// Splits the removal into an ungrouped worker batch followed by the groups in table order. For a
// full-family product, {x, kComponentSms, kComponentDatabase} with x ungrouped becomes worker {x},
// database group {kComponentDatabase}, first server group {kComponentSms}.
ComponentStagePlan RemovalBatches(const std::vector<int>& components, int productType)
{
    ComponentStagePlan plan;
    if (components.empty())
        return plan;
    // The installation's groups (InstallStages.cpp), which it runs at once.
    const struct {
        ComponentRunner runner;
        std::vector<int> members;
    } groups[] = {
        {ComponentRunner::kDatabaseGroup, {kComponentDatabase, kComponentDbUpgradeTool, kComponentSys}},
        {ComponentRunner::kServerGroup1, {kComponentSms, kComponentWebService, kComponentStreamingGateway}},
        {ComponentRunner::kServerGroup2,
         {kComponentThirdPluginServer, kComponentExtendedDeviceAccess, kComponentQuavServer, kComponentAgent}},
    };
    const int groupCount = static_cast<int>(sizeof groups / sizeof groups[0]);
    const auto groupOf = [&groups, groupCount](int id) {
        for (int group = 0; group < groupCount; ++group)
            if (Contains(groups[group].members, id))
                return group;
        return -1;
    };
    ComponentBatch before{ComponentRunner::kWorker, {}};
    std::vector<ComponentBatch> grouped;
    for (const auto& group : groups)
        grouped.push_back(ComponentBatch{group.runner, {}});
    bool groupSeen = false;
    bool inOrder = true;
    for (int id : components) {
        const int group = groupOf(id);
        if (group < 0) {
            // An ungrouped component after a grouped one clears the flag for good: batching would
            // move it ahead of components it was meant to follow.
            inOrder = inOrder && !groupSeen;
            before.components.push_back(id);
        } else {
            groupSeen = true;
            grouped[group].components.push_back(id);
        }
    }
    // The fallback is a single worker batch that keeps the caller's order exactly.
    if (!IsFullFamily(productType) || !Contains(components, kComponentSms) || !inOrder) {
        plan.batches.push_back(ComponentBatch{ComponentRunner::kWorker, components});
        return plan;
    }
    if (!before.components.empty())
        plan.batches.push_back(before);
    for (const ComponentBatch& batch : grouped)
        if (!batch.components.empty())
            plan.batches.push_back(batch);
    return plan;
}

Operation UninstallOperation(const std::vector<int>& components, const UninstallOperationFacts& facts,
                             IUninstallSteps& steps)
{
    Operation operation;
    std::vector<OperationStage>& stages = operation.stages;
    stages.push_back(Runs(StopProcessesStage([&steps] { steps.StopProcesses(); })));
    stages.push_back(steps.Removals(components));
    if (facts.productType == kProductCalderin) {
        OperationStage shortcuts = Runs(ShortcutsStage([&steps] { steps.CalderinShortcuts(); }));
        shortcuts.counts = 0;
        stages.push_back(std::move(shortcuts));
    }
    OperationStage cleanUp;
    cleanUp.name = "clean-up";
    cleanUp.counts = 0;
    cleanUp.whenCancelled = WhenCancelled::kRuns;
    cleanUp.action = [&steps] {
        steps.CleanUp();
        return StageOutcome::kDone;
    };
    stages.push_back(std::move(cleanUp));
    // What stayed is asked when this stage runs, after removals and clean-up, not while the
    // operation is being built.
    stages.push_back(Runs(UninstallEntryStage([&steps] {
        const RemovalOutcome stayed = steps.WhatStayed();
        if (RemovalKeepsProductRecords(stayed))
            steps.KeepUninstallEntry(stayed);
        else
            steps.UninstallEntry();
    })));
    return operation;
}

// Walks the list backwards, so the last occurrence of a duplicate sets its place: {1, 2, 3, 2}
// with 3 staying gives {2, 1}.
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

// One staying part is enough to turn the removal into a modification.
int RemovalOperateType(int operateType, const std::vector<int>& stayingParts)
{
    return stayingParts.empty() ? operateType : kOperateModify;
}

// True once at least one leftover is not merely a file in use: 3 leftovers with 2 in use keep the
// records, 3 with 3 do not.
bool RemovalKeepsProductRecords(const RemovalOutcome& outcome)
{
    return outcome.leftovers > outcome.filesInUseLeftovers;
}

// Judges only the newest record, and only if it is an uninstall of the same root. The result
// points into the caller's vector, so it is valid only while that vector is unchanged.
const RecordedOperation* IncompleteRemoval(const std::vector<RecordedOperation>& recorded,
                                           const std::string& installRoot)
{
    if (recorded.empty())
        return nullptr;
    const RecordedOperation& last = recorded.back();
    if (last.start.operation != "uninstall" || !IsSamePath(last.start.root, installRoot))
        return nullptr;
    if (!last.finished)
        return &last;
    // A pending restart counts as complete, since RemovalExitCode returns that code only when
    // every leftover is a file in use.
    return last.outcome == "succeeded" || last.exitCode == kExitRestartRequired ? nullptr : &last;
}

// Unlike IncompleteRemoval, the outcome does not matter here: a successful removal record is
// superseded too.
bool InstallationSupersedesRemovalRecord(const std::vector<RecordedOperation>& recorded,
                                         const std::string& installRoot)
{
    return !recorded.empty() && recorded.back().start.operation == "uninstall" &&
           IsSamePath(recorded.back().start.root, installRoot);
}

// Precedence is settings, written value, believed record, fallback. A recorded path is believed if
// it lies inside its own recorded root or equals the written value. As a written value wins
// anyway, that match only keeps the path out of notBelieved; a path taken from the record always
// lies inside its root.
RemovalDataPath ChooseRemovalDataPath(const RemovalDataPathFacts& facts)
{
    RemovalDataPath chosen;
    bool believed = false;
    if (facts.earlier && !facts.earlier->start.dataPath.empty()) {
        const std::string& recorded = facts.earlier->start.dataPath;
        believed = IsPathInside(recorded, facts.earlier->start.root) ||
                   (!facts.written.empty() && IsSamePath(recorded, facts.written));
        if (!believed)
            chosen.notBelieved = recorded;
    }
    if (!facts.settings.empty()) {
        chosen.path = facts.settings;
    } else if (!facts.written.empty()) {
        chosen.path = facts.written;
    } else if (believed) {
        chosen.path = facts.earlier->start.dataPath;
        chosen.fromRecord = true;
    } else {
        chosen.path = facts.fallback;
    }
    return chosen;
}

// The earlier removal's components come first, in their recorded order, then the installed ones
// not yet listed: recorded {4, 2} and installed {2, 7} give {4, 2, 7}.
std::vector<int> ComponentsOfRemoval(const std::vector<int>& installed, const std::vector<RecordedOperation>& recorded,
                                     const std::string& installRoot)
{
    std::vector<int> components;
    if (const RecordedOperation* earlier = IncompleteRemoval(recorded, installRoot))
        for (int id : earlier->start.components)
            if (!Contains(components, id))
                components.push_back(id);
    for (int id : installed)
        if (!Contains(components, id))
            components.push_back(id);
    return components;
}

int RemovalExitCode(const RemovalOutcome& outcome)
{
    if (!outcome.registered)
        return kExitNothingToRemove;
    // Must precede the next comparison: with no leftovers both counts are 0 and would match as a
    // required restart.
    if (outcome.leftovers == 0)
        return kExitSuccess;
    if (outcome.filesInUseLeftovers == outcome.leftovers)
        return kExitRestartRequired;
    return kExitInstallFailure;
}

} // namespace SetUp
