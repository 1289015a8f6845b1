// The open-API stack's steps run for real (StepsTestSupport.h) on the branches of a repair and an
// upgrade: each member installed first as a first installation does, then again as the run says, one
// component object at a time around the unpacking of its stand-in archive.
#include "components/tests/StepsTestSupport.h"

#include <windows.h>

#include <gtest/gtest.h>

#include <string>

#include "base/FileUtils.h"
#include "base/ServerManager.h"
#include "components/ComponentTable.h"
#include "components/Component.h"
#include "engine/ProcessMgr.h"

using namespace stepstest;
using namespace enginetest;

namespace {

const std::string kOpenApi = kRoot + "\\VRX Servers\\OpenAPI";

std::string MachineEnvironment(const char* name)
{
    char value[1024] = {};
    DWORD size = sizeof value;
    if (RegGetValueA(HKEY_LOCAL_MACHINE, "System\\CurrentControlSet\\Control\\Session Manager\\Environment", name,
                     RRF_RT_REG_SZ, nullptr, value, &size) != ERROR_SUCCESS)
        return "";
    return value;
}

void DeleteMachineEnvironment(const char* name)
{
    HKEY key = nullptr;
    if (RegOpenKeyExA(HKEY_LOCAL_MACHINE, "System\\CurrentControlSet\\Control\\Session Manager\\Environment", 0,
                      KEY_SET_VALUE, &key) == ERROR_SUCCESS) {
        RegDeleteValueA(key, name);
        RegCloseKey(key);
    }
}

// The member's installing step, its archive unpacked, a look at the folder between the two (`between`),
// its installed step: one component object, as the engine's unit runs them.
template <typename Between>
void Install(int id, Between between)
{
    SetUp::CComponent component(id, kRoot, enginetest::ComponentRun(kRoot));
    component.installing();
    between();
    ASSERT_TRUE(SetUp::CProcessMgr::GetInstance()->deployComponent(kRoot, id));
    component.installed();
}

void Install(int id)
{
    Install(id, [] {});
}

void Remove(int id)
{
    SetUp::CComponent component(id, kRoot, enginetest::ComponentRun(kRoot));
    component.uninstall();
}

} // namespace

// A repair removes the old runtime, waiting for it, before the new one is unpacked into its folder: no
// file of the old runtime is left beside the new one, and its environment is made known again.
TEST(OpenApiSteps, JreRepairUnpacksIntoAFolderTheOldRuntimeHasLeft)
{
    const std::string jre = kOpenApi + "\\jre";
    PrepareRun(Run::kFresh);
    Install(SetUp::kComponentJre);
    WriteFile(jre + "\\lib\\old-runtime.jar", "the runtime of before");

    PrepareRun(Run::kRepair);
    Install(SetUp::kComponentJre, [&] { EXPECT_FALSE(Exists(jre)) << "removed before the unpacking"; });
    EXPECT_TRUE(Exists(jre + "\\standin.txt"));
    EXPECT_FALSE(Exists(jre + "\\lib\\old-runtime.jar"));
    EXPECT_EQ(MachineEnvironment("JAVA_HOME"), jre);

    PrepareRun(Run::kFresh);
    Remove(SetUp::kComponentJre);
    EXPECT_EQ(MachineEnvironment("JAVA_HOME"), "");
}

// Node.js's folder reaches the machine environment through its script on every run, and through the
// step itself on a repair or an upgrade: with the script gone from the unpacked folder, only those runs
// write it.
TEST(OpenApiSteps, NodejsFolderWrittenByTheStepOnRepairAndUpgradeOnly)
{
    const std::string node = kOpenApi + "\\nodejs";
    const struct {
        const char* label;
        stepstest::Run run;
        bool written;
    } cases[] = {
        {"first installation", Run::kFresh, false},
        {"repair", Run::kRepair, true},
        {"upgrade", Run::kUpgrade, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.label);
        DeleteMachineEnvironment("nodejs840win64_nodejs_PATH");
        PrepareRun(c.run, "2.3.0");
        SetUp::CComponent component(SetUp::kComponentNodejs, kRoot, enginetest::ComponentRun(kRoot));
        component.installing();
        ASSERT_TRUE(SetUp::CProcessMgr::GetInstance()->deployComponent(kRoot, SetUp::kComponentNodejs));
        ASSERT_TRUE(DeleteFileA((node + "\\script\\nodejs\\SetNodejsEnv.bat").c_str()));
        component.installed();
        EXPECT_EQ(MachineEnvironment("nodejs840win64_nodejs_PATH"), c.written ? node + "\\node-v10.15.0-win-x64" : "");
    }
    PrepareRun(Run::kFresh);
    Remove(SetUp::kComponentNodejs);
    EXPECT_EQ(MachineEnvironment("nodejs840win64_nodejs_PATH"), "");
}

// The gateway: a repair keeps its folder and empties only "conf" (which comes back from "conf-backup");
// an upgrade removes the whole folder before the unpacking. Either way its three services are registered
// again by its install scripts.
TEST(OpenApiSteps, GatewayRepairKeepsItsFolderUpgradeReplacesIt)
{
    const std::string brevant = kOpenApi + "\\Brevant";
    const std::string userFile = brevant + "\\data\\user.txt";
    PrepareRun(Run::kFresh);
    Install(SetUp::kComponentBrevant);
    for (const std::string& service : SetUp::Row(SetUp::kComponentBrevant).services)
        ASSERT_NE(ServiceStartType(service), -1) << service;

    const struct {
        const char* label;
        stepstest::Run run;
        bool folderKept;
    } cases[] = {{"repair", Run::kRepair, true}, {"upgrade", Run::kUpgrade, false}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.label);
        WriteFile(userFile, "kept?");
        WriteFile(brevant + "\\conf\\local.conf", "edited by hand");
        PrepareRun(c.run, "2.3.0");
        Install(SetUp::kComponentBrevant, [&] {
            EXPECT_FALSE(Exists(brevant + "\\conf"));
            EXPECT_EQ(Exists(userFile), c.folderKept);
        });
        EXPECT_EQ(Exists(userFile), c.folderKept);
        EXPECT_FALSE(Exists(brevant + "\\conf\\local.conf"));
        EXPECT_EQ(ReadFile(brevant + "\\conf\\gateway.conf"), ReadFile(brevant + "\\conf-backup\\gateway.conf"));
        for (const std::string& service : SetUp::Row(SetUp::kComponentBrevant).services)
            EXPECT_NE(ServiceStartType(service), -1) << service;
    }
    PrepareRun(Run::kFresh);
    Remove(SetUp::kComponentBrevant);
    for (const std::string& service : SetUp::Row(SetUp::kComponentBrevant).services)
        EXPECT_EQ(ServiceStartType(service), -1) << service;
}

// OpenDataServer's Storage.xml on a repair: the file of before comes back over the unpacked one (its
// hot-spare type with it), and a copy an earlier run left is never restored: without a file to save,
// the unpacked one stays, and the earlier copy too (it may be all that is left of the file).
TEST(OpenApiSteps, OpenDataServerRepairRestoresOnlyThisRunsCopy)
{
    const std::string storage = kOpenApi + "\\OpenDataServer\\maintain\\Storage.xml";
    const std::string backup = kOpenApi + "\\OpenDataServer\\maintain\\Storage_bak.xml";
    const std::string earlier = "<Storage><HotSpareInstallType>2</HotSpareInstallType><Mine/></Storage>";
    const std::string stale = "<Storage><HotSpareInstallType>2</HotSpareInstallType><Stale/></Storage>";
    PrepareRun(Run::kFresh);
    Install(SetUp::kComponentOpenDataServer);
    const std::string unpacked = ReadFile(storage);
    ASSERT_NE(unpacked.find("<HotSpareInstallType>0</HotSpareInstallType>"), std::string::npos) << unpacked;

    WriteFile(storage, earlier);
    WriteFile(backup, stale);
    PrepareRun(Run::kRepair);
    Install(SetUp::kComponentOpenDataServer, [&] { EXPECT_EQ(ReadFile(backup), earlier) << "this run's copy"; });
    EXPECT_EQ(ReadFile(storage), earlier);
    EXPECT_FALSE(Exists(backup));
    EXPECT_NE(ServiceStartType("OpenDataServer"), -1);

    ASSERT_TRUE(DeleteFileA(storage.c_str()));
    WriteFile(backup, stale);
    Install(SetUp::kComponentOpenDataServer, [&] { EXPECT_EQ(ReadFile(backup), stale) << "the earlier copy stays"; });
    const std::string kept = ReadFile(storage);
    EXPECT_EQ(kept.find("<Stale/>"), std::string::npos) << kept;
    EXPECT_NE(kept.find("<HotSpareInstallType>0</HotSpareInstallType>"), std::string::npos) << kept;

    PrepareRun(Run::kFresh);
    Remove(SetUp::kComponentOpenDataServer);
    EXPECT_EQ(ServiceStartType("OpenDataServer"), -1);
}
