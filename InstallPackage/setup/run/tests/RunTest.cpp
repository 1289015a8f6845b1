// What follows from a run's choices when it is gathered: the repair operation, whether the run repairs
// or upgrades, the branches of the steps and the deployment, and the install root as the steps join
// paths to it.
#include <gtest/gtest.h>

#include <string>

#include "config/Codes.h"
#include "run/Run.h"

namespace {

using namespace SetUp;

TEST(Run, WhatFollowsFromTheChosenOperationAndTheInstalledVersion)
{
    enum Cross { kNotCross, kCrossUpgrade };
    // What follows: the repair operation's restore, a repairing run, an upgrading run.
    enum Follows { kFresh = 0, kRestore = 1, kRepairs = 2, kUpgrades = 4 };
    const struct Case {
        const char* name;
        int operation; // kOperate...
        int runMode;   // kInstallMode...
        Cross cross;
        int follows;
    } cases[] = {
        {"a first installation", kOperateNone, kInstallModeFirstInstall, kNotCross, kFresh},
        {"the repair operation on the installed version", kOperateRepair, kInstallModeSameVersion, kNotCross,
         kRestore | kRepairs},
        {"the modify operation is no repair", kOperateModify, kInstallModeSameVersion, kNotCross, kFresh},
        {"the removal is no repair", kOperateRemove, kInstallModeSameVersion, kNotCross, kFresh},
        {"an older version installed", kOperateNone, kInstallModeUpgrade, kNotCross, kUpgrades},
        {"a listed other product installed", kOperateNone, kInstallModeFirstInstall, kCrossUpgrade, kUpgrades},
        {"a newer patch over the same version", kOperateNone, kInstallModePatchUpgrade, kNotCross, kRepairs},
        {"the repair operation over an older version upgrades", kOperateRepair, kInstallModeUpgrade, kNotCross,
         kRestore | kUpgrades},
    };
    for (const Case& c : cases) {
        const bool repair = (c.follows & kRepairs) != 0;
        const bool upgrade = (c.follows & kUpgrades) != 0;
        SetUp::Run run;
        run.operateType = c.operation;
        run.runMode = c.runMode;
        run.crossUpgrade = c.cross == kCrossUpgrade;
        run.step.root = "C:\\P";
        SettleRun(run);
        EXPECT_EQ(run.restore, (c.follows & kRestore) != 0) << c.name;
        EXPECT_EQ(run.step.repair, repair) << c.name;
        EXPECT_EQ(run.step.upgrade, upgrade) << c.name;
        EXPECT_EQ(run.step.Fresh(), !repair && !upgrade) << c.name;
    }
}

// The one table (install mode, operation) -> (step branch, deployment branch). The deployment takes the
// database's repair path during the repair operation, the upgrade it carries included; the steps
// upgrade in run mode 3 or a cross upgrade, repair in the repair operation or run mode 7; the repair
// operation goes by the run mode the run recorded (a silent upgrade records 3 over a newer patch).
TEST(Run, BranchesOfTheStepsAndTheDeploymentByModeAndOperation)
{
    enum Cross { kNotCross, kCrossUpgrade };
    const struct Case {
        const char* name;
        int installMode;     // the mode manager's
        int recordedRunMode; // the install state's copy
        Cross cross;
        EngineOperation operation;
        int runMode;
        StepBranch step;
        DeployBranch deployment;
    } cases[] = {
        {"a first installation", kInstallModeFirstInstall, kInstallModeFirstInstall, kNotCross,
         EngineOperation::kInstall, kInstallModeFirstInstall, StepBranch::kFresh, DeployBranch::kUnpack},
        {"a cross upgrade through the install operation", kInstallModeFirstInstall, kInstallModeFirstInstall,
         kCrossUpgrade, EngineOperation::kInstall, kInstallModeFirstInstall, StepBranch::kUpgrade,
         DeployBranch::kUnpack},
        {"the silent repair", kInstallModeSameVersion, kInstallModeSameVersion, kNotCross, EngineOperation::kRepair,
         kInstallModeSameVersion, StepBranch::kRepair, DeployBranch::kDatabaseRepair},
        {"the repair operation over an older version upgrades, the database by its repair path", kInstallModeUpgrade,
         kInstallModeUpgrade, kNotCross, EngineOperation::kRepair, kInstallModeUpgrade, StepBranch::kUpgrade,
         DeployBranch::kDatabaseRepair},
        {"the upgrade page over a newer patch repairs", kInstallModePatchUpgrade, kInstallModePatchUpgrade, kNotCross,
         EngineOperation::kRepair, kInstallModePatchUpgrade, StepBranch::kRepair, DeployBranch::kDatabaseRepair},
        {"a silent upgrade from a newer patch runs as mode 3", kInstallModePatchUpgrade, kInstallModeUpgrade, kNotCross,
         EngineOperation::kRepair, kInstallModeUpgrade, StepBranch::kUpgrade, DeployBranch::kDatabaseRepair},
        {"a repair without a recorded mode goes by the detected one", kInstallModeUpgrade, kInstallModeUndetected,
         kNotCross, EngineOperation::kRepair, kInstallModeUpgrade, StepBranch::kUpgrade, DeployBranch::kDatabaseRepair},
        {"a cross upgrade in the repair operation upgrades", kInstallModePatchUpgrade, kInstallModePatchUpgrade,
         kCrossUpgrade, EngineOperation::kRepair, kInstallModePatchUpgrade, StepBranch::kUpgrade,
         DeployBranch::kDatabaseRepair},
        {"the install operation over a newer patch repairs, unpacking everything", kInstallModePatchUpgrade,
         kInstallModePatchUpgrade, kNotCross, EngineOperation::kInstall, kInstallModePatchUpgrade, StepBranch::kRepair,
         DeployBranch::kUnpack},
        {"a modify installs its added parts afresh", kInstallModeSameVersion, kInstallModeSameVersion, kNotCross,
         EngineOperation::kModify, kInstallModeSameVersion, StepBranch::kFresh, DeployBranch::kUnpack},
        {"only the repair operation goes by the recorded mode", kInstallModeSameVersion, kInstallModeUpgrade, kNotCross,
         EngineOperation::kModify, kInstallModeSameVersion, StepBranch::kFresh, DeployBranch::kUnpack},
        {"a removal of the installed version", kInstallModeSameVersion, kInstallModeSameVersion, kNotCross,
         EngineOperation::kRemove, kInstallModeSameVersion, StepBranch::kFresh, DeployBranch::kUnpack},
        {"a removal beside a product of the upgrade list is no upgrade", kInstallModeSameVersion,
         kInstallModeSameVersion, kCrossUpgrade, EngineOperation::kRemove, kInstallModeSameVersion, StepBranch::kFresh,
         DeployBranch::kUnpack},
        {"the roll-back of an upgrade is no upgrade", kInstallModeUpgrade, kInstallModeUpgrade, kNotCross,
         EngineOperation::kRemove, kInstallModeUpgrade, StepBranch::kFresh, DeployBranch::kUnpack},
        {"a removal over a newer patch is no repair", kInstallModePatchUpgrade, kInstallModeUpgrade, kNotCross,
         EngineOperation::kRemove, kInstallModePatchUpgrade, StepBranch::kFresh, DeployBranch::kUnpack},
    };
    for (const Case& c : cases) {
        const RunBranches branches =
            DecideBranches(c.installMode, c.recordedRunMode, c.cross == kCrossUpgrade, c.operation);
        EXPECT_EQ(branches.runMode, c.runMode) << c.name;
        EXPECT_EQ(branches.step, c.step) << c.name;
        EXPECT_EQ(branches.deployment, c.deployment) << c.name;
    }
}

// The engine's repair operation is a repair for the steps although no maintenance operation was chosen (the
// silent upgrade chooses none), and settles the run mode the steps read.
TEST(Run, TheEnginesRepairOperationSettlesTheRunAsTheTableSays)
{
    const struct Case {
        const char* name;
        int operation; // kOperate...
        bool repairOperation;
        int runMode;
        int recordedRunMode;
        bool restore;
        int settledRunMode;
        bool repairs;
        bool upgrades;
    } cases[] = {
        {"the silent upgrade over a newer patch", kOperateNone, true, kInstallModePatchUpgrade, kInstallModeUpgrade,
         true, kInstallModeUpgrade, false, true},
        {"the repair operation run on the same version", kOperateNone, true, kInstallModeSameVersion,
         kInstallModeSameVersion, true, kInstallModeSameVersion, true, false},
        {"the install operation keeps the detected mode", kOperateNone, false, kInstallModePatchUpgrade,
         kInstallModeUpgrade, false, kInstallModePatchUpgrade, true, false},
    };
    for (const Case& c : cases) {
        SetUp::Run run;
        run.operateType = c.operation;
        run.repairOperation = c.repairOperation;
        run.runMode = c.runMode;
        run.recordedRunMode = c.recordedRunMode;
        SettleRun(run);
        EXPECT_EQ(run.restore, c.restore) << c.name;
        EXPECT_EQ(run.runMode, c.settledRunMode) << c.name;
        EXPECT_EQ(run.step.repair, c.repairs) << c.name;
        EXPECT_EQ(run.step.upgrade, c.upgrades) << c.name;
    }
}

// A removal's run, settled from the facts the start-up left (an upgrade list's product beside it, an
// older version detected), removes as what is installed: it neither upgrades nor repairs.
TEST(Run, ARemovalsRunIsNeverAnUpgradeOrARepairRun)
{
    for (const bool cross : {false, true}) {
        for (const int mode : {kInstallModeSameVersion, kInstallModeUpgrade, kInstallModePatchUpgrade}) {
            SetUp::Run run;
            run.removal = true;
            run.operateType = kOperateRemove;
            run.crossUpgrade = cross;
            run.runMode = mode;
            run.recordedRunMode = mode;
            SettleRun(run);
            EXPECT_FALSE(run.step.upgrade) << "mode " << mode << (cross ? ", cross upgrade" : "");
            EXPECT_FALSE(run.step.repair) << "mode " << mode << (cross ? ", cross upgrade" : "");
            EXPECT_EQ(run.runMode, mode);
        }
    }
}

TEST(Run, TheInstallRootLosesItsTrailingSeparatorsOnly)
{
    const struct Case {
        const char* chosen;
        const char* root;
    } cases[] = {
        {"C:\\Program Files\\Brand", "C:\\Program Files\\Brand"},
        {"C:\\Program Files\\Brand\\", "C:\\Program Files\\Brand"},
        {"C:\\Program Files\\Brand\\\\//", "C:\\Program Files\\Brand"},
        {"D:\\", "D:"},
        {"", ""},
    };
    for (const Case& c : cases) {
        SetUp::Run run;
        run.step.root = c.chosen;
        SettleRun(run);
        EXPECT_EQ(run.step.root, c.root) << c.chosen;
    }
}

} // namespace
