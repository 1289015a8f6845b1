// The roll-back's plan (Rollback.h); no operating system here.
#include "Rollback.h"

#include <algorithm>

#include "InstallOperation.h"
#include "UninstallOperation.h"
#include "run/InstallFolders.h"

namespace SetUp {

namespace {

bool Contains(const std::vector<int>& ids, int id)
{
    return std::find(ids.begin(), ids.end(), id) != ids.end();
}

} // namespace

RollbackPlan PlanRollback(const std::vector<int>& selection, const RecordedOperation& operation, bool firstInstall)
{
    RollbackPlan plan;
    for (auto it = operation.begun.rbegin(); it != operation.begun.rend(); ++it) {
        const int id = *it;
        if (Contains(selection, id) && !Contains(operation.removals, id) && !Contains(plan.units, id))
            plan.units.push_back(id);
    }
    if (!firstInstall)
        return plan;
    plan.cleanUp = true;
    for (const std::string& folder : operation.start.created) {
        // A drive root, a relative or empty path is never the run's to delete, whatever a record says.
        if (IsProtectedFolder(folder, {}))
            continue;
        bool inside = false;
        for (const std::string& other : operation.start.created)
            inside = inside || (IsPathInside(folder, other) && !IsProtectedFolder(other, {}));
        bool listed = false;
        for (const std::string& taken : plan.folders)
            listed = listed || IsSamePath(taken, folder);
        if (!inside && !listed)
            plan.folders.push_back(folder);
    }
    return plan;
}

Operation RollbackOperation(const RollbackPlan& plan, IRollbackSteps& steps)
{
    Operation operation;
    OperationStage stop = StopProcessesStage([&steps] { steps.StopProcesses(); });
    stop.whenCancelled = WhenCancelled::kRuns;
    operation.stages.push_back(std::move(stop));
    operation.stages.push_back(RemovalStage(plan.units, [&steps](int id) { return steps.RemoveComponent(id); }));
    OperationStage cleanUp;
    cleanUp.name = "clean-up";
    cleanUp.counts = 1;
    cleanUp.whenCancelled = WhenCancelled::kRuns;
    cleanUp.action = [&steps, &plan] {
        steps.CleanUp(plan);
        return StageOutcome::kDone;
    };
    operation.stages.push_back(std::move(cleanUp));
    return operation;
}

} // namespace SetUp
