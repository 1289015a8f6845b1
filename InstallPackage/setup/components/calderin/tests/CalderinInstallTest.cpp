// The Calderin package's road at engine level under Wine, with the package's configuration and its test
// payload (the Calderin archives, its own web-service archive under ZIP 246, its Config.xml as XML 423):
// the first installation by the install operation, then a repair and an upgrade of each component
// through the engine's unit, then the removal of each. The stand-in scripts of the archives register,
// start and remove a service per component and record their runs in the record folder.
#include "engine/tests/TestSupport.h"
#include "engine/tests/UnitSupport.h"
#include "engine/tests/RemovalSupport.h"

#include <gtest/gtest.h>

#include <atomic>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "base/FileUtils.h"
#include "base/ServerManager.h"
#include "config/Codes.h"
#include "config/ConfigXmlHandler.h"
#include "config/InstallState.h"
#include "config/ModeMgr.h"
#include "config/RegeditInfo.h"
#include "components/Component.h"
#include "engine/ProcessMgr.h"

using namespace enginetest;
using SetUp::CProcessMgr;

namespace {

const std::string kWork = "C:\\calderin test";
const std::string kLogDir = kWork + "\\log";
const std::string kRoot = kWork + "\\Program";

// Install order of the package's components, their folders and the services their scripts register.
const struct {
    int id;
    const char* folder; // below the root; none for the data, which lie in the Calderin data folder
    const char* service;
} kComponents[] = {
    {SetUp::kComponentCalderinData, nullptr, nullptr},
    {SetUp::kComponentMongoDb, "MongoDB", "CalderinMongoDB"},
    {SetUp::kComponentCalderinCore, "CalderinCore", "CalderinCore"},
    {SetUp::kComponentCalderinWebService, "WebService", "CalderinWeb"},
};

std::string ScriptFolder(const char* folder)
{
    return folder ? kRoot + "\\" + folder + "\\META_INFO" : Base::CFileUtils::GetCalderinDataDir() + "META_INFO";
}


// Each component's script, run once in its folder with the arguments, in install order.
std::vector<std::string> EachOnce(const std::string& script, const std::string& arguments)
{
    std::vector<std::string> lines;
    for (const auto& c : kComponents)
        lines.push_back(script + "|" + ScriptFolder(c.folder) + "|" + arguments);
    return lines;
}

bool Running(const std::string& service)
{
    const DWORD begin = GetTickCount();
    while (!Base::CServerManager::GetInstance()->isServiceRunning(service)) {
        if (GetTickCount() - begin > 10000)
            return false;
        Sleep(50);
    }
    return true;
}

// A deleted service goes once its program has ended and its last handle is closed: the engine's own
// bound for that (kServiceRemovalWaitMs) on a loaded machine.
bool Gone(const std::string& service)
{
    const DWORD begin = GetTickCount();
    while (ServiceStartType(service) != -1) {
        if (GetTickCount() - begin > 30000)
            return false;
        Sleep(50);
    }
    return true;
}

void ExpectInstalled()
{
    for (const auto& c : kComponents) {
        EXPECT_TRUE(Exists(ScriptFolder(c.folder) + "\\Install.bat")) << c.id;
        if (c.service) {
            EXPECT_TRUE(Running(c.service)) << c.service;
        }
    }
}

// Every component again through the engine's unit, as a repair or an upgrade runs it; the failures recorded.
std::vector<std::string> EachThroughTheUnit()
{
    CProcessMgr* engine = CProcessMgr::GetInstance();
    const auto operation = enginetest::AloneOperation(kRoot, 4);
    for (const auto& c : kComponents) {
        std::shared_ptr<SetUp::CComponentImp> component = engine->CreateComponent(kRoot, operation->run);
        enginetest::InstallOneUnit(*operation, c.id, kRoot, component);
    }
    return operation->Outcome().FailureTexts();
}

TEST(CalderinInstall, FirstInstallationRepairUpgradeAndRemoval)
{
    ASSERT_EQ(SetUp::CConfigXmlHandler::GetInstance()->GetProductType(), SetUp::kProductCalderin);
    CProcessMgr* engine = CProcessMgr::GetInstance();
    SetUp::CModeMgr* mode = SetUp::CModeMgr::GetInstance();
    SetUp::CInstallState* state = SetUp::CInstallState::GetInstance();
    state->SetUnattended(true);
    mode->DetectInstallMode();
    ASSERT_EQ(mode->GetRunMode(), SetUp::kInstallModeFirstInstall);

    std::mutex mutex;
    std::vector<int> progress;
    std::atomic<int> finished{0};
    engine->setProcessValueFunc([&](int percent) {
        std::lock_guard<std::mutex> lock(mutex);
        progress.push_back(percent);
    });
    engine->setInstallFinishedFunc([&] { ++finished; });
    engine->install({SetUp::kPartCalderin}, kRoot, true);

    EXPECT_EQ(engine->GetFailures(), std::vector<std::string>{});
    EXPECT_EQ(finished.load(), 1);
    ASSERT_FALSE(progress.empty());
    EXPECT_EQ(progress.back(), 100);
    EXPECT_EQ(progress.size(), 4u + 7u) << "the four components and the operation's seven stages";
    ExpectInstalled();
    EXPECT_EQ(Records("Install.bat"), EachOnce("Install.bat", "1"));
    EXPECT_TRUE(Records("PreInstall.bat").empty());
    EXPECT_NE(ReadFile(kRoot + "\\WebService\\standin.txt").find("Calderin test package"), std::string::npos)
        << "the package's own web service, not the platform's";
    const std::string config = kRoot + "\\Config.xml";
    EXPECT_NE(ReadFile(config).find("<InstallType>0</InstallType>"), std::string::npos) << ReadFile(config);
    SetUp::CRegeditInfo registry;
    EXPECT_EQ(registry.ReadUninstallValue("InstallLocation", SetUp::kProductCalderin, HKEY_LOCAL_MACHINE), kRoot);

    // A repair runs the installed scripts' PreInstall.bat before each unpacking and leaves Config.xml alone.
    WriteFile(config, "<Config><InstallType>0</InstallType><Port>9000</Port></Config>");
    state->SetOperateType(SetUp::kOperateRepair);
    EXPECT_EQ(EachThroughTheUnit(), std::vector<std::string>{});
    state->SetOperateType(SetUp::kOperateNone);
    ExpectInstalled();
    EXPECT_EQ(Records("PreInstall.bat"), EachOnce("PreInstall.bat", ""));
    EXPECT_EQ(Records("Install.bat").size(), 8u);

    // An upgrade from an older version, of a hot-spare installation: the same, the kind 2.
    ASSERT_TRUE(registry.WriteUninstallValue("DisplayVersion", "1.1.0", SetUp::kProductCalderin));
    mode->DetectInstallMode();
    ASSERT_EQ(mode->GetRunMode(), SetUp::kInstallModeUpgrade);
    mode->SetInstallType(SetUp::kInstallTypeMirrorHotSpare);
    EXPECT_EQ(EachThroughTheUnit(), std::vector<std::string>{});
    mode->SetInstallType(SetUp::kInstallTypeNormal);
    ExpectInstalled();
    EXPECT_EQ(Records("PreInstall.bat").size(), 8u);
    const std::vector<std::string> install = Records("Install.bat");
    ASSERT_EQ(install.size(), 12u);
    EXPECT_EQ(std::vector<std::string>(install.begin() + 8, install.end()), EachOnce("Install.bat", "2"));
    EXPECT_EQ(ReadFile(config), "<Config><InstallType>0</InstallType><Port>9000</Port></Config>");

    // The removal leaves no service and no component folder; the data stay.
    for (const auto& c : kComponents) {
        SetUp::CComponent component(c.id, kRoot, enginetest::ComponentRun(kRoot));
        component.uninstall();
        if (!c.folder)
            continue;
        EXPECT_TRUE(Gone(c.service)) << c.service << "\n" << ReadFile(StandinRecordFolder() + "\\uninstall.bat.log");
        EXPECT_FALSE(Exists(kRoot + "\\" + c.folder)) << c.folder;
    }
    EXPECT_TRUE(Exists(ScriptFolder(nullptr)));
}

// The package installed by the install operation, then removed by the uninstall operation and its clean-up,
// unattended: a stage per installed component and two more, the finished callback, no failure; no service of
// the components, uninstall entry, start-menu folder, install root or public data folder is left.
TEST(CalderinUninstall, InstalledThenRemovedLeavesNothing)
{
    CProcessMgr* engine = CProcessMgr::GetInstance();
    SetUp::CModeMgr* mode = SetUp::CModeMgr::GetInstance();
    SetUp::CInstallState* state = SetUp::CInstallState::GetInstance();
    state->SetUnattended(true);
    mode->DetectInstallMode();
    ASSERT_EQ(mode->GetRunMode(), SetUp::kInstallModeFirstInstall);
    std::mutex mutex;
    std::vector<int> progress;
    std::atomic<int> finished{0};
    engine->setProcessValueFunc([&](int percent) {
        std::lock_guard<std::mutex> lock(mutex);
        progress.push_back(percent);
    });
    engine->setInstallFinishedFunc([&] { ++finished; });
    engine->install({SetUp::kPartCalderin}, kRoot, true);
    ASSERT_EQ(engine->GetFailures(), std::vector<std::string>{});
    ExpectInstalled();

    state->SetOperateType(SetUp::kOperateRemove);
    mode->DetectInstallMode();
    ASSERT_EQ(mode->GetRunMode(), SetUp::kInstallModeSameVersion);
    const std::vector<int> installed = engine->GetInstalledComponents();
    ASSERT_FALSE(installed.empty());
    {
        std::lock_guard<std::mutex> lock(mutex);
        progress.clear();
    }
    finished = 0;
    // The clean-up after the components is a stage of the removal.
    ASSERT_TRUE(engine->uninstall(true));

    const std::string log = StopLogAndRead(kLogDir);
    EXPECT_EQ(engine->GetFailures(), std::vector<std::string>{}) << log;
    EXPECT_EQ(finished.load(), 1);
    {
        std::lock_guard<std::mutex> lock(mutex);
        EXPECT_EQ(progress.size(), installed.size() + 2);
        ASSERT_FALSE(progress.empty());
        EXPECT_EQ(progress.back(), 100);
    }
    std::vector<std::string> services;
    for (const auto& c : kComponents)
        if (c.service)
            services.push_back(c.service);
    EXPECT_EQ(RemovalLeftovers(SetUp::kProductCalderin, kRoot, services), std::vector<std::string>{}) << log;
    for (int id : installed)
        EXPECT_NE(log.find("uninstall component " + std::to_string(id)), std::string::npos) << id;
}

} // namespace

int main(int argc, char** argv)
{
    testing::InitGoogleTest(&argc, argv);
    UseFreshWorkFolder(kWork);
    MakeFolders(kLogDir);
    StartLog(kLogDir);
    SetUp::CConfigXmlHandler::GetInstance()->InitProductGUID();
    return RUN_ALL_TESTS();
}
