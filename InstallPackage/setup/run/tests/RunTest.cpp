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
    const struct Case {
        const char* name;
        int operation; // kOperate...
        int runMode;   // kInstallMode...
        bool crossUpgrade;
        bool restore;
        bool repair;
        bool upgrade;
    } cases[] = {
        {"a first installation", kOperateNone, kInstallModeFirstInstall, false, false, false, false},
        {"the repair operation on the installed version", kOperateRepair, kInstallModeSameVersion, false, true, true,
         false},
        {"the modify operation is no repair", kOperateModify, kInstallModeSameVersion, false, false, false, false},
        {"the removal is no repair", kOperateRemove, kInstallModeSameVersion, false, false, false, false},
        {"an older version installed", kOperateNone, kInstallModeUpgrade, false, false, false, true},
        {"a listed other product installed", kOperateNone, kInstallModeFirstInstall, true, false, false, true},
        {"a newer patch over the same version", kOperateNone, kInstallModePatchUpgrade, false, false, true, false},
        {"the repair operation over an older version upgrades", kOperateRepair, kInstallModeUpgrade, false, true,
         false, true},
    };
    for (const Case& c : cases) {
        SetUp::Run run;
        run.operateType = c.operation;
        run.runMode = c.runMode;
        run.crossUpgrade = c.crossUpgrade;
        run.step.root = "C:\\P";
        SettleRun(run);
        EXPECT_EQ(run.restore, c.restore) << c.name;
        EXPECT_EQ(run.step.repair, c.repair) << c.name;
        EXPECT_EQ(run.step.upgrade, c.upgrade) << c.name;
        EXPECT_EQ(run.step.Fresh(), !c.repair && !c.upgrade) << c.name;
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
