// What follows from a run's choices (Run.h).
#include "Run.h"

#include "config/Codes.h"

namespace SetUp {

RunKind DecideRunKind(int runMode, bool crossUpgrade, bool restore)
{
    RunKind kind;
    kind.upgrade = runMode == kInstallModeUpgrade || crossUpgrade;
    kind.repair = !kind.upgrade && (restore || runMode == kInstallModePatchUpgrade);
    return kind;
}

void SettleRun(Run& run)
{
    std::string& root = run.step.root;
    while (!root.empty() && (root.back() == '\\' || root.back() == '/'))
        root.pop_back();
    run.restore = run.operateType == kOperateRepair;
    const RunKind kind = DecideRunKind(run.runMode, run.crossUpgrade, run.restore);
    run.step.repair = kind.repair;
    run.step.upgrade = kind.upgrade;
}

} // namespace SetUp
