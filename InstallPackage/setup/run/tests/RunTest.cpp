// What follows from a run's choices when it is gathered: the repair operation, whether the run repairs
// or upgrades, and the install root as the steps join paths to it.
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
