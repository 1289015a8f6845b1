// The device gateways' and SWMS's steps run for real (StepsTestSupport.h): the steps around the
// unpacking of the test package's stand-in archives, on a folder laid out as an earlier installation
// left it.
//
// Suites: GatewaySteps (the two gateways' services), SwmsSteps (what SWMS keeps), GatewayServiceSurvives
// (the gateway's service that cannot be removed; it reads the log, which stops the logger).
#include <gtest/gtest.h>

#include <thread>

#include "components/tests/StepsTestSupport.h"
#include "base/ServerManager.h"
#include "config/ModeMgr.h"
#include "components/gateway/GatewayPlans.h"
#include "components/Component.h"
#include "engine/ProcessMgr.h"

using namespace stepstest;
using namespace enginetest;

namespace {

// Functions: the root is another file's constant, not yet made while this file's are.
std::string SwmsFolder()
{
    return kRoot + "\\VRX Servers\\SWMS";
}
std::string ExtendedFolder()
{
    return kRoot + "\\VRX Servers\\extendeddeviceaccessserver";
}
const char* const kGatewayService = "3rd Party Device Access Gateway";
const char* const kExtendedService = "Extended Device Access Service";

// The component's installing step, the unpacking of its archive and its installed step, as the
// engine runs them.
void Install(int componentId)
{
    SetUp::CComponent component(componentId, kRoot, enginetest::ComponentRun(kRoot));
    component.installing();
    ASSERT_TRUE(SetUp::CProcessMgr::GetInstance()->deployComponent(kRoot, componentId));
    component.installed();
}

// How many times a stand-in script or the certificate tool has run on this machine.
int RunsOf(const std::string& script)
{
    const std::string text = ReadFile(StandinRecordFolder() + "\\" + script + ".log");
    int lines = 0;
    for (char c : text)
        lines += c == '\n';
    return lines;
}

bool ServiceExists(const std::string& service)
{
    return Base::CServerManager::GetInstance()->isServiceExist(service);
}

// A service of the stand-in program registered as an earlier installation of this product left it: its
// program in a folder of the install root (one outside the root is another program's, never removed).
void RegisterService(const std::string& service, const std::string& program)
{
    const std::string folder = kRoot + "\\registered";
    WriteRegisteringScript(folder, "register.bat", service, program);
    SetUp::CComponent helper(SetUp::kComponentKps, kRoot, enginetest::ComponentRun(kRoot));
    helper.InstallService("register.bat", folder, "");
    ASSERT_TRUE(ServiceExists(service)) << service;
}

} // namespace

// --- the two gateways ---------------------------------------------------------------------------------

// The old gateway service goes only with an upgrade of the standard full package from 1.01.000 or
// older; the gateway's own service is registered again either way.
TEST(GatewaySteps, TheOldGatewayServiceGoesOnAnUpgradeFrom1_01_000)
{
    ASSERT_FALSE(StandinService().empty()) << "the stand-in service's path is the first argument";
    struct Case {
        const char* from;
        bool oldServiceRemoved;
    };
    for (const Case& c : {Case{"1.00.000", true}, Case{"1.01.001", false}}) {
        RegisterService(SetUp::kOldGatewayService, "ExternalDeviceServer.exe");
        RegisterService(kGatewayService, "ThirdPluginServer.exe");
        PrepareRun(Run::kUpgrade, c.from);
        ASSERT_TRUE(SetUp::CModeMgr::GetInstance()->IsFullGuidPackage());
        Install(SetUp::kComponentThirdPluginServer);
        EXPECT_EQ(ServiceExists(SetUp::kOldGatewayService), !c.oldServiceRemoved) << c.from;
        EXPECT_EQ(ServiceStartType(kGatewayService), SERVICE_AUTO_START) << c.from;
        RemoveService(kGatewayService);
        RemoveService(SetUp::kOldGatewayService);
    }
    PrepareRun(Run::kFresh);
}

// Its removal script runs before every unpacking: on a first installation there is none, and the
// step goes on; on a repair the installed one removes the service before it is registered again.
TEST(GatewaySteps, TheExtendedServicesRemovalScriptRunsOnEveryInstallation)
{
    PrepareRun(Run::kFresh, "", SetUp::kInstallTypeMirrorHotSpare);
    const int before = RunsOf("uninstall.bat");
    Install(SetUp::kComponentExtendedDeviceAccess);
    EXPECT_EQ(RunsOf("uninstall.bat"), before);
    EXPECT_EQ(ServiceStartType(kExtendedService), SERVICE_DEMAND_START) << "a mirror starts it on demand";

    PrepareRun(Run::kRepair);
    Install(SetUp::kComponentExtendedDeviceAccess);
    EXPECT_EQ(RunsOf("uninstall.bat"), before + 1);
    const std::string record = ReadFile(StandinRecordFolder() + "\\uninstall.bat.log");
    EXPECT_NE(record.find(ExtendedFolder()), std::string::npos) << record;
    EXPECT_EQ(ServiceStartType(kExtendedService), SERVICE_AUTO_START);
    RemoveService(kExtendedService);
    PrepareRun(Run::kFresh);
}

// --- SWMS ---------------------------------------------------------------------------------------------

namespace {

const char* const kSwmsFiles[] = {"cert\\server.pem", "conf.xml", "tvms_conf.xml", "script\\conf.lua", "tvms_path.xml"};

// SWMS as an earlier installation left it: its five files and its data folder (with a subfolder)
// marked as that installation's, its scripts, and its service registered.
void LayOutEarlierSwms()
{
    const std::string swms = SwmsFolder();
    RemoveService("SWMS");
    RemoveTree(swms);
    for (const char* file : kSwmsFiles)
        WriteFile(swms + "\\" + file, std::string("kept ") + file);
    WriteFile(swms + "\\data\\standin-data.txt", "kept data");
    WriteFile(swms + "\\data\\archive\\2026\\events.db", "kept events");
    WriteFile(swms + "\\stop.bat", "@echo off\r\nsc stop SWMS\r\n");
    WriteFile(swms + "\\uninstall.bat", "@echo off\r\n");
    WriteRegisteringScript(swms, "install.bat", "SWMS", "tvms.exe");
    SetUp::CComponent helper(SetUp::kComponentSwms, kRoot, enginetest::ComponentRun(kRoot));
    helper.InstallService("install.bat", swms, "");
    ASSERT_TRUE(ServiceExists("SWMS"));
}

std::vector<std::string> BackupsLeft()
{
    const std::string swms = SwmsFolder();
    std::vector<std::string> files;
    ListFiles(swms, "", files);
    std::vector<std::string> backups;
    for (const std::string& file : files)
        if (file.find("_bak") != std::string::npos)
            backups.push_back(file);
    if (Exists(swms + "\\data_bak"))
        backups.push_back("data_bak");
    return backups;
}

} // namespace

// A repair and an upgrade from a version newer than 1.01.000 keep all five files and the whole data
// folder as they were before the unpacking, and make no certificate.
TEST(SwmsSteps, ARepairAndAnUpgradeFromANewerVersionKeepFilesAndData)
{
    ASSERT_FALSE(StandinService().empty()) << "the stand-in service's path is the first argument";
    struct Case {
        const char* name;
        stepstest::Run run;
        const char* from;
    };
    const std::string swms = SwmsFolder();
    for (const Case& c : {Case{"repair", Run::kRepair, ""}, Case{"upgrade_1.01.001", Run::kUpgrade, "1.01.001"}}) {
        LayOutEarlierSwms();
        PrepareRun(c.run, c.from);
        const int certificates = RunsOf("createCert.bat");
        Install(SetUp::kComponentSwms);

        for (const char* file : kSwmsFiles)
            EXPECT_EQ(ReadFile(swms + "\\" + file), std::string("kept ") + file) << c.name;
        EXPECT_EQ(ReadFile(swms + "\\data\\standin-data.txt"), "kept data") << c.name;
        EXPECT_EQ(ReadFile(swms + "\\data\\archive\\2026\\events.db"), "kept events") << c.name;
        EXPECT_EQ(BackupsLeft(), std::vector<std::string>()) << c.name;
        EXPECT_EQ(RunsOf("createCert.bat"), certificates) << c.name << ": the kept certificate stays";
        EXPECT_TRUE(Exists(swms + "\\standin.txt")) << c.name << ": the archive was unpacked";
        EXPECT_EQ(ServiceStartType("SWMS"), SERVICE_AUTO_START) << c.name;
    }
    RemoveService("SWMS");
    PrepareRun(Run::kFresh);
}

// From 1.01.000 the standard full package makes nothing to keep: a new certificate and the archive's
// configuration; the data folder is not touched by the steps.
TEST(SwmsSteps, AnUpgradeOfTheFullPackageFrom1_01_000GetsANewCertificate)
{
    const std::string swms = SwmsFolder();
    LayOutEarlierSwms();
    PrepareRun(Run::kUpgrade, "1.01.000");
    ASSERT_TRUE(SetUp::CModeMgr::GetInstance()->IsFullGuidPackage());
    const int certificates = RunsOf("createCert.bat");
    Install(SetUp::kComponentSwms);

    EXPECT_EQ(RunsOf("createCert.bat"), certificates + 1);
    EXPECT_EQ(ReadFile(swms + "\\cert\\server.pem").rfind("stand-in certificate A-server", 0), 0u)
        << ReadFile(swms + "\\cert\\server.pem");
    EXPECT_NE(ReadFile(swms + "\\conf.xml").find("<conf/>"), std::string::npos);
    EXPECT_NE(ReadFile(swms + "\\tvms_path.xml").find("<tvmspath/>"), std::string::npos);
    EXPECT_EQ(BackupsLeft(), std::vector<std::string>());
    EXPECT_EQ(ReadFile(swms + "\\data\\archive\\2026\\events.db"), "kept events");
    EXPECT_EQ(ServiceStartType("SWMS"), SERVICE_AUTO_START);
    RemoveService("SWMS");
    PrepareRun(Run::kFresh);
}

// --- the gateway's service that survives its removal ----------------------------------------------------

// A handle held open keeps a deleted service registered. Its removal is waited for, within a bound: a
// handle closed meanwhile lets the step go on; one held beyond the bound stops the step at the removal,
// reported once, so that the install script never meets the name still taken.
TEST(GatewayServiceSurvives, ItsRemovalIsWaitedForAndOneThatNeverCompletesStopsTheStep)
{
    ASSERT_FALSE(StandinService().empty()) << "the stand-in service's path is the first argument";
    for (const bool released : {true, false}) {
        SCOPED_TRACE(released ? "handle closed after 2 s" : "handle held");
        RegisterService(kGatewayService, "ThirdPluginServer.exe");
        SC_HANDLE manager = OpenSCManagerA(nullptr, nullptr, SC_MANAGER_CONNECT);
        ASSERT_NE(manager, nullptr);
        SC_HANDLE held = OpenServiceA(manager, kGatewayService, SERVICE_QUERY_STATUS);
        ASSERT_NE(held, nullptr);

        PrepareRun(Run::kFresh);
        const size_t logBefore = StopLogAndRead(kLogDir).size();
        std::thread releaser;
        if (released)
            releaser = std::thread([&held] {
                Sleep(2000);
                CloseServiceHandle(held);
                held = nullptr;
            });
        const ULONGLONG start = GetTickCount64();
        {
            SetUp::CComponent component(SetUp::kComponentThirdPluginServer, kRoot, enginetest::ComponentRun(kRoot));
            component.ThirdPluginServerInstalling();
        }
        const ULONGLONG took = GetTickCount64() - start;
        if (releaser.joinable())
            releaser.join();
        const bool survived = ServiceExists(kGatewayService);
        if (held)
            CloseServiceHandle(held);
        CloseServiceHandle(manager);

        const std::string log = StopLogAndRead(kLogDir).substr(logBefore);
        const std::string failed = FailedActionsOf(log, "SetUp::CComponent::ThirdPluginServerInstalling");
        const std::string reported = std::string(kGatewayService) + " uninstall failed";
        size_t count = 0;
        for (size_t at = log.find(reported); at != std::string::npos; at = log.find(reported, at + 1))
            ++count;
        if (released) {
            EXPECT_FALSE(survived);
            EXPECT_EQ(failed, "");
            EXPECT_EQ(count, 0u) << log;
            EXPECT_NE(log.find("ThirdPluginServerInstalling [3/3] done: end process \"" + kRoot +
                               "\\VRX Servers\\ThirdPluginServer\\CrashServerDamon.exe\""),
                      std::string::npos)
                << log;
        } else {
            EXPECT_TRUE(survived) << "the held service was removed at once; nothing to wait for";
            EXPECT_NE(failed.find("remove service \"" + std::string(kGatewayService) + "\""), std::string::npos)
                << failed;
            EXPECT_GE(took, SetUp::kServiceRemovalWaitMs) << "given up before the bound";
            EXPECT_EQ(log.find("ThirdPluginServerInstalling [2/3] start"), std::string::npos)
                << "an action ran after the failed removal";
            EXPECT_EQ(count, 1u) << log;
        }
        RemoveService(kGatewayService);
    }
}
