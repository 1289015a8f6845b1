// The stream services' steps run for real (StepsTestSupport.h): the stream media server and the
// streaming gateway, with the full test package's stream archive (ZIP 244, unpacked by the engine as
// either component's archive) and the installer's own pre-install script (BAT 516).
#include <gtest/gtest.h>

#include "components/tests/StepsTestSupport.h"
#include "base/ServerManager.h"
#include "components/ComponentSteps.h"
#include "config/ModeMgr.h"
#include "components/Component.h"
#include "engine/ProcessMgr.h"

using namespace stepstest;
using namespace enginetest;

namespace {

// The folders of the twins (kRoot is another file's: it is read when a test runs).
std::string ServerFolder()
{
    return kRoot + "\\Stream Media Server";
}

std::string GatewayFolder()
{
    return kRoot + "\\VRX Servers\\Streaming Gateway";
}
const char* const kSettingsKey = "SOFTWARE\\Client\\YH";

// The stream service stopped and gone (the install scripts start it), by the installer's own removal:
// it waits for a service that is still starting, and for the service's process to end, which holds
// the last handle to it. It removes only a service whose program lies below the root it is given.
void RemoveStreamService(const std::string& root = kRoot)
{
    SetUp::CComponent(SetUp::kComponentStreamingGateway, root, enginetest::ComponentRun(root))
        .UninstallService("STREAM");
    ASSERT_EQ(ServiceStartType("STREAM"), -1) << "the stream service did not go";
}

// Registers the stand-in stream service with its program in the folder.
void RegisterStreamIn(const std::string& folder)
{
    WriteRegisteringScript(folder, "register.bat", "STREAM", "stream.exe");
    SetUp::CComponent(SetUp::kComponentStreamingGateway, kRoot, enginetest::ComponentRun(kRoot))
        .InstallService("register.bat", folder, "");
}

// An empty root, no stream service, no record of a stand-in script.
void StartClean()
{
    ASSERT_NO_FATAL_FAILURE(RemoveStreamService());
    RemoveTree(kRoot);
    RemoveTree(StandinRecordFolder());
}

std::string Record(const std::string& script)
{
    return ReadFile(StandinRecordFolder() + "\\" + script + ".log");
}

bool SettingsWritten()
{
    HKEY key = nullptr;
    if (RegOpenKeyExA(HKEY_LOCAL_MACHINE, kSettingsKey, 0, KEY_QUERY_VALUE | KEY_WOW64_64KEY, &key) != ERROR_SUCCESS)
        return false;
    DWORD value = 0;
    DWORD size = sizeof value;
    const bool written =
        RegQueryValueExA(key, "HN", nullptr, nullptr, reinterpret_cast<BYTE*>(&value), &size) == ERROR_SUCCESS &&
        value == 2;
    RegCloseKey(key);
    return written;
}

} // namespace

// An older stream media server (stream.exe, the ports in stream.xml and plugin_config.xml) upgraded
// while the stream media server part is not among the chosen parts: its ports reach the new files of
// its own folder, not the streaming gateway's, and nothing else of the old folder is left.
TEST(StreamSteps, AnUpgradeOfTheOldLayoutCarriesThePortsIntoTheNewFilesOfItsOwnFolder)
{
    ASSERT_NO_FATAL_FAILURE(StartClean());
    ASSERT_FALSE(SetUp::CModeMgr::GetInstance()->IsStreamServerSelected());
    WriteFile(ServerFolder() + "\\stream.exe", "old program");
    WriteFile(ServerFolder() + "\\stream.xml", "<stream><rtsp port=\"10554\"/><websocket port=\"9100\"/>"
                                               "<web web_port=\"8443\" newrest_port=\"9443\"/></stream>");
    WriteFile(ServerFolder() + "\\plugin_config.xml", "<c><SingleStreamPort>7001</SingleStreamPort>"
                                                      "<TrevalaVoiceTalkPort>7002</TrevalaVoiceTalkPort>"
                                                      "<TrevalaBroadcastPort>7003</TrevalaBroadcastPort></c>");
    WriteFile(ServerFolder() + "\\old-only.txt", "the new version does not bring this");
    const std::string gatewayProperties = GatewayFolder() + "\\conf\\config.properties";
    WriteFile(gatewayProperties, "ums.1.rtspPort=554\r\n");

    PrepareRun(Run::kUpgrade, "2.1.0");
    SetUp::CComponent component(SetUp::kComponentStreamMediaServer, kRoot, enginetest::ComponentRun(kRoot));
    ASSERT_TRUE(component.IsUpgrade());
    component.VemraStreamMediaService_Installing();
    EXPECT_FALSE(Exists(ServerFolder())) << "an upgrade of the old layout starts from an empty folder";
    EXPECT_TRUE(Record("SMSPreInstall.bat").empty());

    ASSERT_TRUE(SetUp::CProcessMgr::GetInstance()->deployComponent(kRoot, SetUp::kComponentStreamMediaServer));
    component.VemraStreamMediaService_Installed();

    EXPECT_EQ(ReadFile(ServerFolder() + "\\conf\\config.properties"),
              "ums.1.rtspPort=10554\r\nums.1.webSocketPort=9100\r\nums.1.httpsPort=9443\r\n");
    const std::string plugin = ReadFile(ServerFolder() + "\\bin\\plugin_config.xml");
    for (const char* port : {"<SingleStreamPort>7001<", "<TrevalaVoiceTalkPort>7002<", "<TrevalaBroadcastPort>7003<"})
        EXPECT_NE(plugin.find(port), std::string::npos) << port << " in " << plugin;
    EXPECT_EQ(ReadFile(gatewayProperties), "ums.1.rtspPort=554\r\n") << "the other twin's folder is not touched";
    EXPECT_FALSE(Exists(ServerFolder() + "\\old-only.txt"));
    EXPECT_NE(Record("upgrade.bat").find("upgrade.bat|" + ServerFolder() + "\\script\\sms"), std::string::npos);
    EXPECT_TRUE(Base::CServerManager::GetInstance()->isServiceExist("STREAM"));
    EXPECT_TRUE(SettingsWritten());
    RemoveStreamService();
    PrepareRun(Run::kFresh);
}

// A newer streaming gateway (no stream.exe) keeps its folder; the installer's own pre-install script
// replaces the one the folder holds and runs there, the generated files go.
TEST(StreamSteps, AnUpgradeOfTheNewLayoutRunsThisRunsPreInstallScriptNotTheOneInTheFolder)
{
    ASSERT_NO_FATAL_FAILURE(StartClean());
    const std::string scripts = GatewayFolder() + "\\script\\sms";
    WriteFile(GatewayFolder() + "\\bin\\media.exe", "new program");
    WriteFile(GatewayFolder() + "\\bin\\api_config.xml", "<generated/>");
    WriteFile(GatewayFolder() + "\\bin\\domain_list", "generated");
    WriteFile(GatewayFolder() + "\\conf\\config.properties", "ums.1.rtspPort=10554\r\n");
    WriteFile(scripts + "\\PreInstall.bat", "@echo off\r\necho stale> \"%~dp0stale-ran.txt\"\r\n");

    PrepareRun(Run::kUpgrade, "2.3.0");
    SetUp::CComponent component(SetUp::kComponentStreamingGateway, kRoot, enginetest::ComponentRun(kRoot));
    component.StreamingGateway_Installing();

    EXPECT_FALSE(Exists(scripts + "\\stale-ran.txt")) << "the folder's old PreInstall.bat ran";
    EXPECT_NE(Record("SMSPreInstall.bat").find("SMSPreInstall.bat|" + scripts), std::string::npos)
        << Record("SMSPreInstall.bat");
    EXPECT_NE(ReadFile(scripts + "\\PreInstall.bat").find("SMSPreInstall.bat"), std::string::npos);
    EXPECT_FALSE(Exists(GatewayFolder() + "\\bin\\api_config.xml"));
    EXPECT_FALSE(Exists(GatewayFolder() + "\\bin\\domain_list"));
    EXPECT_EQ(ReadFile(GatewayFolder() + "\\conf\\config.properties"), "ums.1.rtspPort=10554\r\n")
        << "the folder stays";
    PrepareRun(Run::kFresh);
}

// A first installation as a mirror hot spare: the archive's install script registers the stream
// service, which is set to start on demand, and the registry block is written.
TEST(StreamSteps, AFirstInstallationRegistersTheStreamServiceAndWritesItsSettings)
{
    ASSERT_NO_FATAL_FAILURE(StartClean());
    DeleteRegTree(HKEY_LOCAL_MACHINE, kSettingsKey, KEY_WOW64_64KEY);
    ASSERT_FALSE(SettingsWritten());

    PrepareRun(Run::kFresh, "", SetUp::kInstallTypeMirrorHotSpare);
    SetUp::CComponent component(SetUp::kComponentStreamingGateway, kRoot, enginetest::ComponentRun(kRoot));
    component.StreamingGateway_Installing();
    ASSERT_TRUE(SetUp::CProcessMgr::GetInstance()->deployComponent(kRoot, SetUp::kComponentStreamingGateway));
    component.StreamingGateway_Installed();

    EXPECT_EQ(ServiceStartType("STREAM"), SERVICE_DEMAND_START);
    EXPECT_NE(Record("install.bat").find("install.bat|" + GatewayFolder() + "\\bin"), std::string::npos);
    EXPECT_TRUE(SettingsWritten());
    for (const char* script : {"PreInstall.bat", "SMSPreInstall.bat", "repair.bat", "upgrade.bat"})
        EXPECT_TRUE(Record(script).empty()) << script << " ran on a first installation";
    RemoveStreamService();
    PrepareRun(Run::kFresh);
}

// The stream services are the brand's: a first installation's check for services of the same name
// that belong to another program covers them for either twin.
TEST(StreamSteps, AStreamServiceOfAnotherProgramIsFoundBeforeAFirstInstallation)
{
    ASSERT_NO_FATAL_FAILURE(StartClean());
    const std::string elsewhere = kWork + "\\Other Vendor";
    RegisterStreamIn(elsewhere);
    ASSERT_EQ(ServiceStartType("STREAM"), SERVICE_DEMAND_START);
    EXPECT_EQ(SetUp::FindForeignService({SetUp::kComponentStreamingGateway}, kRoot), "STREAM");
    EXPECT_EQ(SetUp::FindForeignService({SetUp::kComponentSys, SetUp::kComponentStreamMediaServer}, kRoot), "STREAM");
    // Our removal leaves the other program's service alone; removed here as its own program would.
    SetUp::CComponent(SetUp::kComponentStreamingGateway, kRoot, enginetest::ComponentRun(kRoot))
        .UninstallService("STREAM");
    ASSERT_EQ(ServiceStartType("STREAM"), SERVICE_DEMAND_START) << "another program's service was removed";
    ASSERT_NO_FATAL_FAILURE(RemoveStreamService(elsewhere));

    RegisterStreamIn(GatewayFolder() + "\\bin");
    ASSERT_EQ(ServiceStartType("STREAM"), SERVICE_DEMAND_START);
    EXPECT_EQ(SetUp::FindForeignService({SetUp::kComponentStreamingGateway}, kRoot), "") << "this product's own";
    RemoveStreamService();
}
