// The web service's steps run for real (StepsTestSupport.h): the installing steps, the unpacking of the
// test package's stand-in WebService.7z, the installed steps, then a look at nginx.conf, the service
// parameters, the engine's web port and the failures recorded. The HTTP port 80 is made busy by a
// socket of this test (in the test's own machine, whose network no other test shares); a step's port
// question is answered by a stand-in answerer that records what it was asked.
//
// The addresses the finish page opens are read from the engine's address opener, replaced here.
#include "components/tests/StepsTestSupport.h"
#include "engine/tests/UnitSupport.h"

#include <winsock2.h>

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "ExitCodes.h"
#include "base/PortCheck.h"
#include "base/ServerManager.h"
#include "components/webservice/NginxPorts.h"
#include "components/webservice/WebServicePlans.h"
#include "config/InstallState.h"
#include "config/RegeditInfo.h"
#include "components/Component.h"
#include "engine/ProcessMgr.h"
#include "plan/SavedCopyRecord.h"
#include "run/UserPrompt.h"

using namespace stepstest;
using namespace enginetest;

namespace {

std::string Web()
{
    return kRoot + "\\VRX Servers\\Web Service\\";
}

std::string Conf(const std::string& instance = "Nginx")
{
    return Web() + instance + "\\conf\\nginx.conf";
}

std::string SetupXml()
{
    return kRoot + "\\VRX Servers\\SYS\\META_INFO\\SYS\\runtime_script\\Setup.xml";
}

// The configuration the stand-in archive delivers, as unpacked into a scratch folder.
std::string Delivered()
{
    static std::string text;
    if (text.empty()) {
        const std::string scratch = kWork + "\\delivered";
        RemoveTree(scratch);
        EXPECT_TRUE(SetUp::CProcessMgr::GetInstance()->deployComponent(scratch, SetUp::kComponentWebService));
        text = ReadFile(scratch + "\\VRX Servers\\Web Service\\Nginx\\conf\\nginx.conf");
        RemoveTree(scratch);
    }
    return text;
}

// Answers the port question with a port, or closes the prompt (0), and counts the questions.
struct PortAnswerer : SetUp::IUserPrompt {
    void Tell(const CString&) override {}
    bool Confirm(const CString&) override { return true; }
    bool AskPort(unsigned short& port) override
    {
        asked.push_back(port);
        if (answer == 0)
            return false;
        port = answer;
        return true;
    }
    unsigned short answer = 0;
    std::vector<unsigned short> asked;
};

bool PortFree(unsigned short port)
{
    return !Base::CPortCheck::GetInstance()->CheckPort(port, Base::CPortCheck::kTcp);
}

void ForgetService()
{
    Base::CServerManager::GetInstance()->stopService("nginx");
    RemoveService("nginx");
}

// A machine without the web service, and the engine without a chosen port or failures of a case before.
void StartClean(Run run, const std::string& installed = "")
{
    ForgetService();
    RemoveTree(kRoot);
    PrepareRun(run, installed);
    SetUp::CRegeditInfo registry;
    registry.SetProductType(SetUp::kProductFull);
    ASSERT_TRUE(registry.WriteInstallLocation(kRoot));
    SetUp::CProcessMgr::GetInstance()->SetWebPort(-1);
}

void Install()
{
    SetUp::CComponent component(SetUp::kComponentWebService, kRoot, enginetest::ComponentRun(kRoot));
    component.installing();
    ASSERT_TRUE(SetUp::CProcessMgr::GetInstance()->deployComponent(kRoot, SetUp::kComponentWebService));
    component.installed();
}

std::string RegValue(const char* name)
{
    HKEY key = nullptr;
    if (RegOpenKeyExA(HKEY_LOCAL_MACHINE, SetUp::kNginxParametersKey, 0, KEY_QUERY_VALUE, &key) !=
        ERROR_SUCCESS)
        return "<no key>";
    char data[1024] = {};
    DWORD size = sizeof data;
    const LONG status = RegQueryValueExA(key, name, nullptr, nullptr, reinterpret_cast<BYTE*>(data), &size);
    RegCloseKey(key);
    return status == ERROR_SUCCESS ? std::string(data) : "<none>";
}

size_t Failures()
{
    return SetUp::CProcessMgr::GetInstance()->GetFailures().size();
}

} // namespace

TEST(WebSteps, FirstInstallationWithFreePortsLeavesNginxConfAsDelivered)
{
    ASSERT_TRUE(PortFree(80) && PortFree(443)) << "ports 80 and 443 of this test's machine are taken";
    StartClean(Run::kFresh);
    const size_t failures = Failures();
    PortAnswerer answerer;
    SetUp::CInstallState::GetInstance()->SetUnattended(false);
    SetUp::SetUserPrompt(&answerer);
    Install();
    SetUp::SetUserPrompt(nullptr);
    SetUp::CInstallState::GetInstance()->SetUnattended(true);

    EXPECT_EQ(ReadFile(Conf()), Delivered()) << "byte for byte";
    EXPECT_TRUE(answerer.asked.empty());
    EXPECT_EQ(SetUp::CProcessMgr::GetInstance()->GetWebPort(), -1) << "no port handed to the engine";
    EXPECT_EQ(RegValue("Application"), Web() + "Nginx\\nginx.exe");
    EXPECT_EQ(RegValue("AppDirectory"), Web() + "Nginx\\");
    EXPECT_EQ(RegValue("AppParameters"), "");
    EXPECT_NE(ServiceStartType("nginx"), -1) << "install.bat registered the service";
    EXPECT_TRUE(Exists(Web() + "ssl\\A-server")) << "the certificate made";
    EXPECT_FALSE(Exists(Web() + "ssl\\A-server_bak"));
    std::vector<std::string> downloads;
    ListFiles(Web() + "www\\download", "", downloads);
    int installers = 0;
    for (const std::string& file : downloads)
        installers += file.find("_Win_x64_Installer.exe") != std::string::npos ? 1 : 0;
    EXPECT_EQ(installers, 2) << "the client and ADS installers in the download folder";
    EXPECT_EQ(Failures(), failures);
    const std::string log = StopLogAndRead(kLogDir);
    for (const char* step : {"NginxInstalling", "WebClientInstalling", "WebSslInstalling", "NginxInstalled",
                             "WebDownloadInstalled", "WebSslInstalled"})
        EXPECT_EQ(FailedActionsOf(log, std::string("SetUp::CComponent::") + step), "") << step;
    ForgetService();
}

TEST(WebSteps, BusyHttpPortTakesTheUsersPortInBothListenLines)
{
    PortHolder holder(80);
    ASSERT_TRUE(holder.Held()) << "port 80 could not be held";
    ASSERT_TRUE(PortFree(443)) << "port 443 of this test's machine is taken";
    StartClean(Run::kFresh);
    const size_t failures = Failures();
    PortAnswerer answerer;
    answerer.answer = 8080;
    SetUp::CInstallState::GetInstance()->SetUnattended(false); // a user is there to answer
    SetUp::SetUserPrompt(&answerer);
    Install();
    SetUp::SetUserPrompt(nullptr);
    SetUp::CInstallState::GetInstance()->SetUnattended(true);

    EXPECT_EQ(answerer.asked, std::vector<unsigned short>{80}) << "asked once, for HTTP";
    const std::string conf = ReadFile(Conf());
    EXPECT_NE(conf.find("        listen       8080;\r\n        listen       [::]:8080;\r\n"), std::string::npos)
        << conf;
    EXPECT_EQ(conf.find("listen       80;"), std::string::npos) << conf;
    EXPECT_NE(conf.find("        listen       443 ssl;\r\n        listen       [::]:443 ssl;\r\n"), std::string::npos);
    EXPECT_EQ(SetUp::CProcessMgr::GetInstance()->GetWebPort(), 8080);
    EXPECT_EQ(SetUp::CProcessMgr::GetInstance()->GetHttpPort(), 8080) << "the finish page and the shortcut use it";
    EXPECT_EQ(SetUp::CProcessMgr::GetInstance()->WebClientShortcutAddress(SetUp::kProductFull),
              "http://127.0.0.1:8080");
    EXPECT_EQ(Failures(), failures);
    ForgetService();
}

TEST(WebSteps, BusyPortNobodyReplacesKeepsTheFileAndEndsWithItsCode)
{
    PortHolder holder(80);
    ASSERT_TRUE(holder.Held()) << "port 80 could not be held";
    ASSERT_TRUE(PortFree(443)) << "port 443 of this test's machine is taken";
    struct Case {
        const char* name;
        bool unattended;
        size_t asked;
    } cases[] = {{"prompt closed", false, 1}, {"unattended", true, 0}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        StartClean(Run::kFresh);
        const size_t failures = Failures();
        SetUp::CInstallState::GetInstance()->SetUnattended(c.unattended);
        PortAnswerer answerer; // closes the prompt
        SetUp::SetUserPrompt(&answerer);
        Install();
        SetUp::SetUserPrompt(nullptr);
        SetUp::CInstallState::GetInstance()->SetUnattended(true); // as the harness runs every step

        EXPECT_EQ(answerer.asked.size(), c.asked);
        EXPECT_EQ(ReadFile(Conf()), Delivered()) << "no port nobody chose is written";
        EXPECT_EQ(SetUp::CProcessMgr::GetInstance()->GetWebPort(), -1);
        ASSERT_EQ(Failures(), failures + 1);
        EXPECT_NE(SetUp::CProcessMgr::GetInstance()->GetFailures().back().find("port 80 is in use"), std::string::npos);
        // The rest of the component still went on.
        EXPECT_TRUE(Exists(Web() + "ssl\\A-server"));
        ForgetService();
    }
    // Only busy ports failed in this process: the run's exit code says so.
    EXPECT_EQ(SetUp::CProcessMgr::GetInstance()->FailureExitCode(), SetUp::kExitPortInUse);
}

TEST(WebSteps, UpgradeFromTheOldLayoutKeepsTheUsersPorts)
{
    StartClean(Run::kUpgrade, "2.0.0");
    // The old layout: no IPv6 lines, a second instance with ports of its own, the ports in Setup.xml.
    const std::string old = "http {\r\n    server {\r\n        listen       8080;\r\n    }\r\n    server {\r\n"
                            "        listen       4443 ssl;\r\n    }\r\n}\r\n";
    const std::string old1 = "http {\n    server {\n        listen       8081;\n    }\n    server {\n"
                             "        listen       4444 ssl;\n    }\n}\n";
    WriteFile(Conf(), old);
    WriteFile(Conf("Nginx1"), old1);
    WriteFile(Web() + "ssl\\A-server", "the installed certificate");
    WriteFile(SetupXml(), "<Setup><VRXPort><Nginx>8080</Nginx><HttpsNginx>4443</HttpsNginx></VRXPort></Setup>");
    PortAnswerer answerer;
    SetUp::SetUserPrompt(&answerer);
    Install();
    SetUp::SetUserPrompt(nullptr);

    const std::string conf = ReadFile(Conf());
    EXPECT_NE(conf.find("        listen       8080;\r\n        listen       [::]:8080;\r\n"), std::string::npos)
        << conf;
    EXPECT_NE(conf.find("        listen       4443 ssl;\r\n        listen       [::]:4443 ssl;\r\n"), std::string::npos)
        << conf;
    const std::string conf1 = ReadFile(Conf("Nginx1"));
    EXPECT_NE(conf1.find("        listen       8081;\r\n        listen       [::]:8081;\r\n"), std::string::npos)
        << conf1;
    EXPECT_NE(conf1.find("        listen       4444 ssl;\r\n        listen       [::]:4444 ssl;\r\n"), std::string::npos)
        << conf1;
    EXPECT_EQ(conf1.find("8080"), std::string::npos) << "never the main instance's port";
    EXPECT_NE(ReadFile(StandinRecordFolder() + "\\update.bat.log"), "");
    EXPECT_EQ(ReadFile(Web() + "ssl\\A-server"), "the installed certificate");
    EXPECT_FALSE(Exists(Web() + "ssl\\A-server_bak"));
    ForgetService();
}

TEST(WebClients, AddressesTheFinishPageOpens)
{
    StartClean(Run::kFresh);
    std::vector<std::string> opened;
    SetUp::CProcessMgr::SetAddressOpener([&opened](const std::string& address) { opened.push_back(address); });
    SetUp::CProcessMgr* engine = SetUp::CProcessMgr::GetInstance();

    engine->OpenPlatformWebClient(); // no Setup.xml: 80
    WriteFile(SetupXml(), "<Setup><VRXPort><Nginx>8080</Nginx><HttpsNginx>junk</HttpsNginx></VRXPort></Setup>");
    engine->OpenPlatformWebClient();
    engine->OpenApiWebClient();
    EXPECT_EQ(engine->GetHttpsPort(), 443) << "junk is not a port";
    WriteFile(SetupXml(), "<Setup><VRXPort><Nginx>0</Nginx></VRXPort></Setup>");
    engine->OpenPlatformWebClient();
    engine->OpenSacWebClient(); // no server.xml: 9012
    WriteFile(kRoot + "\\VRX Servers\\StorageAccessComponent\\sac\\bin\\web\\lib\\apache-tomcat-8.5.40\\conf\\server.xml",
              "<Server><Service><Connector port=\"9013\"/></Service></Server>");
    engine->OpenSacWebClient();
    engine->OpenCalderinWebClient();
    SetUp::CProcessMgr::SetAddressOpener(nullptr);

    EXPECT_EQ(opened, (std::vector<std::string>{"http://127.0.0.1:80", "http://127.0.0.1:8080", "http://127.0.0.1:8080",
                                                "http://127.0.0.1:80", "http://127.0.0.1:9012", "http://127.0.0.1:9013",
                                                "http://127.0.0.1:44332"}));
}

namespace {

// A repair of what is installed under the root.
void PrepareRepair()
{
    PrepareRun(Run::kRepair);
    SetUp::CRegeditInfo registry;
    registry.SetProductType(SetUp::kProductFull);
    ASSERT_TRUE(registry.WriteInstallLocation(kRoot));
    SetUp::CProcessMgr::GetInstance()->SetWebPort(-1);
}

// The web service through the engine's runner, as one unit; the failures it added.
std::vector<std::string> InstallUnit()
{
    SetUp::CProcessMgr* engine = SetUp::CProcessMgr::GetInstance();
    const auto operation = enginetest::AloneOperation(kRoot, 2);
    std::shared_ptr<SetUp::CComponentImp> component = engine->CreateComponent(kRoot, operation->run);
    enginetest::InstallOneUnit(*operation, SetUp::kComponentWebService, kRoot, component);
    return operation->Outcome().FailureTexts();
}

} // namespace

// A repair whose install script fails after the unpacking stops the unit before nginx.conf is restored:
// the unit puts the user's file back as its last act, and the next repair keeps it again.
TEST(WebSteps, ARepairWhoseInstallScriptFailsKeepsTheUsersNginxConf)
{
    StartClean(Run::kFresh);
    Install();
    const std::string users = "# the user's own configuration\r\nhttp {\r\n    server {\r\n        listen       8123;\r\n"
                              "    }\r\n}\r\n";
    WriteFile(Conf(), users);
    WriteFile(Web() + "ssl\\A-server", "the user's certificate");

    PrepareRepair();
    const std::string failMarker = StandinRecordFolder() + "\\install.bat.fail";
    WriteFile(failMarker, "");
    std::vector<std::string> failures = InstallUnit();
    DeleteFileA(failMarker.c_str());
    ASSERT_EQ(failures.size(), 1u) << "the script's failure, recorded once";
    EXPECT_NE(failures.front().find("install.bat"), std::string::npos) << failures.front();
    EXPECT_EQ(ReadFile(Conf()), users) << "put back when the unit stopped";
    EXPECT_EQ(ReadFile(Web() + "ssl\\A-server"), "the user's certificate");

    PrepareRepair();
    failures = InstallUnit();
    EXPECT_EQ(failures, std::vector<std::string>{});
    EXPECT_EQ(ReadFile(Conf()), users) << "the second repair kept it again";
    EXPECT_FALSE(Exists(Web() + "Nginx\\conf\\nginx_bak.conf"));
    EXPECT_EQ(ReadFile(Web() + "ssl\\A-server"), "the user's certificate");
    const std::string log = StopLogAndRead(kLogDir);
    EXPECT_NE(log.find("before it put back what it saved"), std::string::npos) << "the put-back is logged";
    ForgetService();
}

// The web server that the repair's install script starts holds the delivered nginx.conf open: the
// restore fails, and so does the unit's put-back. The user's file is then only in nginx_bak.conf, beside
// a nginx.conf that is there; the copy is recorded beside it, and the next repair (the server stopped by
// its first actions) puts it back before it saves anew, so the user's file survives and ends in place.
TEST(WebSteps, AnNginxConfWhosePutBackFailedGoesBackInTheNextRepair)
{
    StartClean(Run::kFresh);
    Install();
    const std::string users = "# the user's own configuration\r\nhttp {\r\n    server {\r\n        listen       8124;\r\n"
                              "    }\r\n}\r\n";
    WriteFile(Conf(), users);
    const std::string backup = Web() + "Nginx\\conf\\nginx_bak.conf";
    const std::string record = SetUp::CSavedCopyRecord::RecordFile(backup);
    const std::string hold = Web() + "Nginx\\nginx.hold"; // read by the stand-in server when it starts
    WriteFile(hold, Conf());

    PrepareRepair();
    std::vector<std::string> failures = InstallUnit();
    DeleteFileA(hold.c_str());
    ASSERT_EQ(failures.size(), 1u) << "the restore's failure, recorded once";
    EXPECT_NE(failures.front().find("nginx_bak.conf"), std::string::npos) << failures.front();
    EXPECT_EQ(ReadFile(Conf()), Delivered()) << "held open: neither restored nor put back";
    EXPECT_EQ(ReadFile(backup), users) << "the user's file, only in its copy";
    EXPECT_TRUE(Exists(record)) << "the failed put-back is recorded beside the copy";

    PrepareRepair();
    failures = InstallUnit();
    EXPECT_EQ(failures, std::vector<std::string>{});
    EXPECT_EQ(ReadFile(Conf()), users) << "put back first, then kept and restored by the second repair";
    EXPECT_FALSE(Exists(backup));
    EXPECT_FALSE(Exists(record)) << "the record goes once the copy is back";
    const std::string log = StopLogAndRead(kLogDir);
    EXPECT_NE(log.find("nginx_bak.conf stays, recorded: a later run puts it back"), std::string::npos)
        << "the failed put-back is logged";
    EXPECT_NE(log.find("which an earlier run could not put back"), std::string::npos) << "the late put-back is logged";
    ForgetService();
}

// A service "nginx" that another program registered (its program outside the install root) keeps its
// parameters through our installation and our removal, which write and delete only our own.
TEST(WebSteps, AnotherProgramsNginxServiceKeepsItsParameters)
{
    StartClean(Run::kFresh);
    const std::string elsewhere = kWork + "\\Other Vendor";
    WriteRegisteringScript(elsewhere, "register.bat", "nginx", "nginx.exe");
    for (int attempt = 0; attempt < 50 && ServiceStartType("nginx") == -1; ++attempt) {
        if (attempt)
            Sleep(100);
        SetUp::CComponent(SetUp::kComponentWebService, kRoot, enginetest::ComponentRun(kRoot))
            .InstallService("register.bat", elsewhere, "");
    }
    ASSERT_NE(ServiceStartType("nginx"), -1);
    const struct {
        const char* name;
        std::string data;
    } values[] = {{"Application", elsewhere + "\\nginx.exe"}, {"AppDirectory", elsewhere + "\\"}, {"AppParameters", "-p x"}};
    for (const auto& value : values)
        ASSERT_TRUE(SetRegString(HKEY_LOCAL_MACHINE, SetUp::kNginxParametersKey, KEY_WOW64_64KEY, value.name, value.data));

    Install();
    for (const auto& value : values)
        EXPECT_EQ(RegValue(value.name), value.data) << "after our installation: " << value.name;
    SetUp::CComponent(SetUp::kComponentWebService, kRoot, enginetest::ComponentRun(kRoot)).uninstall();
    for (const auto& value : values)
        EXPECT_EQ(RegValue(value.name), value.data) << "after our removal: " << value.name;
    EXPECT_NE(ServiceStartType("nginx"), -1) << "another program's service stays";

    ForgetService();
    DeleteRegTree(HKEY_LOCAL_MACHINE, SetUp::kNginxParametersKey, KEY_WOW64_64KEY);
}
