// What follows from a run's choices (Run.h).
#include "Run.h"

#include "config/Codes.h"

namespace SetUp {

// Turns the install mode, the recorded mode and the engine's operation into the branches a run
// takes, and writes them into the run. DecideBranches holds the decision; DecideRunKind and
// SettleRun both go through it, so their flags follow the same rules. SettleRun needs the run's
// choices filled in beforehand, since it reads them and then overwrites runMode with the settled
// mode.
RunBranches DecideBranches(int installMode, int recordedRunMode, bool crossUpgrade, EngineOperation operation)
{
    RunBranches branches;
    if (operation == EngineOperation::kRemove) {
        branches.runMode = installMode;
        return branches;
    }
    const bool repairOperation = operation == EngineOperation::kRepair;
    branches.runMode = repairOperation && recordedRunMode != kInstallModeUndetected ? recordedRunMode : installMode;
    // Tested before the repair branch, so mode 7 with crossUpgrade set upgrades instead of
    // repairing.
    if (branches.runMode == kInstallModeUpgrade || crossUpgrade)
        branches.step = StepBranch::kUpgrade;
    else if (repairOperation || branches.runMode == kInstallModePatchUpgrade)
        branches.step = StepBranch::kRepair;
    branches.deployment = repairOperation ? DeployBranch::kDatabaseRepair : DeployBranch::kUnpack;
    return branches;
}

RunKind DecideRunKind(int runMode, bool crossUpgrade, bool restore)
{
    // The same mode fills both arguments, so the choice between installed and recorded mode
    // changes nothing here.
    const RunBranches branches =
        DecideBranches(runMode, runMode, crossUpgrade, restore ? EngineOperation::kRepair : EngineOperation::kInstall);
    RunKind kind;
    kind.repair = branches.step == StepBranch::kRepair;
    kind.upgrade = branches.step == StepBranch::kUpgrade;
    return kind;
}

void SettleRun(Run& run)
{
    std::string& root = run.step.root;
    // "D:\" ends as "D:", and a root of separators alone ends empty.
    while (!root.empty() && (root.back() == '\\' || root.back() == '/'))
        root.pop_back();
    run.restore = run.operateType == kOperateRepair || run.repairOperation;
    // Removal is tested first: a run with both removal and restore set gets neither flag.
    const EngineOperation operation = run.removal                         ? EngineOperation::kRemove
                                      : run.restore                       ? EngineOperation::kRepair
                                      : run.operateType == kOperateModify ? EngineOperation::kModify
                                                                          : EngineOperation::kInstall;
    const RunBranches branches = DecideBranches(run.runMode, run.recordedRunMode, run.crossUpgrade, operation);
    run.runMode = branches.runMode;
    run.step.repair = branches.step == StepBranch::kRepair;
    run.step.upgrade = branches.step == StepBranch::kUpgrade;
}

} // namespace SetUp
