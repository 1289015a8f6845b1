// The Calderin package's plans (components 500-503), run by run and install type, without touching the
// computer.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "components/tests/StepPlansSupport.h"
#include "components/calderin/CalderinPlans.h"
#include "components/ComponentTable.h"
#include "config/Codes.h"

using namespace SetUp;
using namespace stepplans;

namespace {
const std::string kData = "C:\\ProgramData\\brisolde\\Calderin\\";

std::string Scripts(int id)
{
    return CalderinScriptFolder(id, FirstInstallFacts(""), kData);
}
} // namespace

TEST(CalderinPlans, ScriptFolders)
{
    EXPECT_EQ(Scripts(kComponentCalderinCore), "C:\\P\\CalderinCore\\META_INFO");
    EXPECT_EQ(Scripts(kComponentCalderinWebService), "C:\\P\\WebService\\META_INFO");
    EXPECT_EQ(Scripts(kComponentCalderinData), kData + "META_INFO") << "the data folder, not below the root";
    EXPECT_EQ(Scripts(kComponentMongoDb), "C:\\P\\MongoDB\\META_INFO");
    EXPECT_EQ(Scripts(kComponentSys), "");
}

// One rule for the install kind, the one the component object answers with: 1 only for the normal
// install type; any other type (a hot spare, or a type this package does not know) is told 2.
TEST(CalderinPlans, InstallKindIsOneOnlyForTheNormalInstallType)
{
    const struct {
        int installType;
        int kind;
    } cases[] = {
        {kInstallTypeNormal, 1},
        {kInstallTypeSharedStorageHotSpare, 2},
        {kInstallTypeMirrorHotSpare, 2},
        {kInstallTypeMirrorHotSpare + 1, 2},
    };
    for (const auto& c : cases)
        EXPECT_EQ(CalderinInstallKind(FirstInstallFacts("", c.installType)), c.kind)
            << "install type " << c.installType;
}

TEST(CalderinPlans, StepsByRunAndInstallType)
{
    enum PreInstall { kNoPreInstall, kPreInstall };
    struct Case {
        const char* label;
        StepFacts facts;
        PreInstall preInstall;
        const char* kind;
        const char* installType_; // written into Config.xml by the core, or "" for none
    };
    const Case cases[] = {
        {"first installation", FirstInstallFacts("1.0.0", kInstallTypeNormal), kNoPreInstall, "1", "0"},
        {"first installation, shared hot spare", FirstInstallFacts("1.0.0", kInstallTypeSharedStorageHotSpare),
         kNoPreInstall, "2", "2"},
        {"first installation, mirror hot spare", FirstInstallFacts("1.0.0", kInstallTypeMirrorHotSpare), kNoPreInstall,
         "2", "2"},
        {"repair", RepairFacts("1.0.0", kInstallTypeNormal), kPreInstall, "1", ""},
        {"upgrade, hot spare", UpgradeFacts("1.0.0", kInstallTypeMirrorHotSpare), kPreInstall, "2", ""},
    };
    for (const Case& c : cases) {
        for (int id : {kComponentCalderinCore, kComponentCalderinWebService, kComponentCalderinData, kComponentMongoDb}) {
            SCOPED_TRACE(std::string(c.label) + ", component " + std::to_string(id));
            const StepFacts& facts = c.facts;
            const std::string scripts = CalderinScriptFolder(id, facts, kData);
            const std::vector<std::string> pre = CalderinPreInstallPlan(id, facts, kData).Descriptions();
            const std::vector<std::string> expectedPre =
                c.preInstall == kPreInstall
                    ? std::vector<std::string>{"cmd /c cd /d \"" + scripts + "\" && .\\PreInstall.bat"}
                    : std::vector<std::string>{};
            EXPECT_EQ(pre, expectedPre);

            const Plan install = CalderinInstallPlan(id, facts, kData);
            const std::vector<std::string> lines = install.Descriptions();
            ASSERT_GE(lines.size(), 2u);
            EXPECT_EQ(lines[1], "cmd /c cd /d \"" + scripts + "\" && .\\Install.bat " + c.kind);
            // The script's presence and its exit code decide: both vital.
            EXPECT_EQ(install.Actions()[0].kind, ActionKind::kCheck);
            EXPECT_EQ(install.Actions()[0].checked.subject, scripts + "\\Install.bat");
            EXPECT_TRUE(install.Actions()[0].vital);
            EXPECT_EQ(install.Actions()[1].kind, ActionKind::kCommand);
            EXPECT_TRUE(install.Actions()[1].vital);

            const bool writesConfig = id == kComponentCalderinCore && *c.installType_;
            EXPECT_EQ(Has(lines, "write resource XML 423 as \"C:\\P\\Config.xml\""), writesConfig);
            EXPECT_EQ(Mentions(lines, std::string("InstallType")), writesConfig);
            if (writesConfig) {
                EXPECT_TRUE(Mentions(lines, std::string("\"") + c.installType_ + "\"")) << lines.back();
            }
        }
    }
    EXPECT_TRUE(CalderinInstallPlan(kComponentSys, FirstInstallFacts(""), kData).Empty());
}

TEST(CalderinPlans, RemovalRunsTheComponentsUninstallScript)
{
    for (int id : {kComponentCalderinCore, kComponentCalderinWebService, kComponentMongoDb}) {
        const Plan plan = CalderinUninstallingPlan(id, FirstInstallFacts(""));
        ASSERT_FALSE(plan.Empty());
        EXPECT_EQ(plan.Descriptions().front(), "cmd /c cd /d \"" + Scripts(id) + "\" && .\\uninstall.bat");
        EXPECT_FALSE(plan.Actions()[0].vital);
        // The core's configuration in the install root goes with the core (its first installation wrote it);
        // the other components leave nothing of their own outside their folders.
        const size_t expected = id == kComponentCalderinCore ? 2 : 1;
        ASSERT_EQ(plan.Actions().size(), expected) << id;
        if (id == kComponentCalderinCore) {
            EXPECT_EQ(plan.Actions()[1].kind, ActionKind::kDeleteFile);
            EXPECT_EQ(plan.Actions()[1].target, "C:\\P\\Config.xml");
            EXPECT_FALSE(plan.Actions()[1].vital);
        }
    }
    EXPECT_TRUE(CalderinUninstallingPlan(kComponentCalderinData, FirstInstallFacts("")).Empty());
}

// The installer knows no Windows service of the Calderin components: whatever their Install.bat registers,
// their PreInstall.bat and uninstall.bat take away again. Their rows name none, so the first installation's
// check for another program's service of a component's name looks at no Calderin name, and no step stops,
// removes or starts a service, or ends a program, by a name of its own.
TEST(CalderinPlans, TheComponentsOwnScriptsAloneHandleTheirServices)
{
    const StepFacts runs[] = {
        FirstInstallFacts("1.0.0"),
        RepairFacts("1.0.0"),
        UpgradeFacts("0.9.0", kInstallTypeMirrorHotSpare),
    };
    for (int id : {kComponentCalderinCore, kComponentCalderinWebService, kComponentCalderinData, kComponentMongoDb}) {
        SCOPED_TRACE("component " + std::to_string(id));
        EXPECT_TRUE(Row(id).services.empty());
        EXPECT_FALSE(Row(id).streamServices);
        EXPECT_TRUE(Row(id).processes.empty());
        for (const StepFacts& facts : runs) {
            for (const Plan& plan : {CalderinPreInstallPlan(id, facts, kData), CalderinInstallPlan(id, facts, kData),
                                     CalderinUninstallingPlan(id, facts)}) {
                for (const Action& action : plan.Actions()) {
                    const ActionKind kind = action.kind;
                    EXPECT_TRUE(kind != ActionKind::kRemoveService && kind != ActionKind::kStopService &&
                                kind != ActionKind::kStartService && kind != ActionKind::kSetStartType &&
                                kind != ActionKind::kEndProcess)
                        << action.description;
                }
            }
        }
    }
}
