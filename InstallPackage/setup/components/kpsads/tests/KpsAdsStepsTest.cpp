// The KPS and ADS server steps run for real (StepsTestSupport.h): each case lays out the component
// folder as the installed version left it, runs the installing step, unpacks the test package's
// stand-in archive as the engine does, runs the installed step, and looks at the folder, the service
// and the stand-in scripts' records. The stand-in install scripts register their service with
// automatic start and start it.
#include "components/tests/StepsTestSupport.h"
#include "engine/tests/UnitSupport.h"

#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <vector>

#include "base/FileUtils.h"
#include "base/ServerManager.h"
#include "components/Component.h"
#include "engine/ProcessMgr.h"

using namespace stepstest;
using namespace enginetest;

namespace {

std::string Kps()
{
    return kRoot + "\\VRX Servers\\KPS\\";
}
std::string Ads()
{
    return kRoot + "\\VRX Servers\\ADS\\";
}
std::string AdsCerts()
{
    return Ads() + "maintain\\DefaultCert\\";
}
std::string Central()
{
    return kRoot + "\\VRX Servers\\VRX\\";
}

// The certificate the stand-in tool made for the server in this run.
std::string MadeCertificate(const std::string& server, const std::string& name)
{
    return ReadFile(Base::CFileUtils::GetTempDir() + "OpensslCreateCert-" + server + "\\" + name);
}

std::string Record(const std::string& script)
{
    return ReadFile(StandinRecordFolder() + "\\" + script + ".log");
}

void ForgetRecords()
{
    for (const char* script : {"install.bat", "createCert.bat", "createInternalCert.bat"})
        DeleteFileA((StandinRecordFolder() + "\\" + script + ".log").c_str());
}

// Both steps around the unpacking of the component's stand-in archive, as the engine runs them.
void InstallComponent(int id)
{
    SetUp::CComponent component(id, kRoot, enginetest::ComponentRun(kRoot));
    component.installing();
    ASSERT_TRUE(SetUp::CProcessMgr::GetInstance()->deployComponent(kRoot, id)) << id;
    component.installed();
}

// Stops and deletes the service an earlier case left, so that its folder can go.
void Uninstall(const std::string& service)
{
    Base::CServerManager::GetInstance()->stopService(service);
    RemoveService(service);
}

// An installed component: its archive unpacked and its service registered and running, as the
// stand-in install script leaves it.
void LayOutInstalled(int id, const std::string& folder, const std::string& service, const std::string& parameter)
{
    Uninstall(service);
    RemoveTree(folder);
    ASSERT_TRUE(SetUp::CProcessMgr::GetInstance()->deployComponent(kRoot, id));
    SetUp::CComponent(id, kRoot, enginetest::ComponentRun(kRoot)).InstallService("install.bat", folder, parameter);
    ASSERT_NE(ServiceStartType(service), -1) << service;
}

// The log's lines of the component's two steps that report a failed action, in this case or an
// earlier one. Once stopped, the logger writes what was logged since at each further stop.
std::string FailedActions(const std::string& component)
{
    const std::string log = StopLogAndRead(kLogDir);
    return FailedActionsOf(log, "SetUp::CComponent::" + component + "Installing") +
           FailedActionsOf(log, "SetUp::CComponent::" + component + "Installed");
}

} // namespace

TEST(KpsSteps, FirstInstallationMakesTheCertificateAsServerPemAndRegistersKps)
{
    for (const int installType : {SetUp::kInstallTypeNormal, SetUp::kInstallTypeMirrorHotSpare}) {
        SCOPED_TRACE(installType);
        Uninstall("KPS");
        RemoveTree(Kps());
        ForgetRecords();
        PrepareRun(Run::kFresh, "", installType);
        InstallComponent(SetUp::kComponentKps);

        const std::string made = MadeCertificate("KPS", "A-server");
        EXPECT_NE(made.find("stand-in certificate A-server"), std::string::npos) << made;
        EXPECT_EQ(ReadFile(Kps() + "cert\\server.pem"), made);
        EXPECT_NE(Record("createInternalCert.bat"), "");
        EXPECT_FALSE(Exists(Kps() + "conf_bak.xml"));
        EXPECT_NE(Record("install.bat").find("install.bat|" + Kps().substr(0, Kps().size() - 1) + "|\"KPS\""),
                  std::string::npos)
            << Record("install.bat");
        // The mirror's service starts on demand; otherwise it keeps the start its script gave it.
        EXPECT_EQ(ServiceStartType("KPS"),
                  installType == SetUp::kInstallTypeMirrorHotSpare ? SERVICE_DEMAND_START : SERVICE_AUTO_START);
        EXPECT_EQ(FailedActions("KPS"), "");
        Uninstall("KPS");
    }
    PrepareRun(Run::kFresh);
}

TEST(KpsSteps, UpgradeFromANewerThanTheGateVersionKeepsTheInstalledSettingsAndCertificate)
{
    struct Case {
        const char* installed;
        bool keeps;
    };
    const Case cases[] = {{"1.01.001", true}, {"1.01.000", false}};
    const char* const kept[] = {"cert\\server.pem", "conf.xml", "kbp.xml", "kbp_def.xml"};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.installed);
        LayOutInstalled(SetUp::kComponentKps, Kps(), "KPS", "KPS");
        for (const char* file : kept)
            WriteFile(Kps() + file, std::string("installed ") + file);
        ForgetRecords();
        PrepareRun(Run::kUpgrade, c.installed);
        InstallComponent(SetUp::kComponentKps);

        for (const char* file : kept) {
            const std::string text = ReadFile(Kps() + file);
            EXPECT_EQ(text == std::string("installed ") + file, c.keeps) << file << ": " << text;
        }
        if (!c.keeps) {
            EXPECT_EQ(ReadFile(Kps() + "cert\\server.pem"), MadeCertificate("KPS", "A-server"));
        }
        EXPECT_EQ(Record("createCert.bat").empty(), c.keeps);
        // The settings' backups stay; the certificate's does not.
        EXPECT_FALSE(Exists(Kps() + "cert\\server_bak.pem"));
        for (const char* backup : {"conf_bak.xml", "kbp_bak.xml", "kbp_def_bak.xml"})
            EXPECT_EQ(Exists(Kps() + backup), c.keeps) << backup;
        EXPECT_EQ(ServiceStartType("KPS"), SERVICE_AUTO_START);
        EXPECT_EQ(FailedActions("KPS"), "");
    }
    Uninstall("KPS");
    PrepareRun(Run::kFresh);
}

namespace {
// Every file below the folder with its content.
std::map<std::string, std::string> FolderContents(const std::string& folder)
{
    std::vector<std::string> files;
    ListFiles(folder, "", files);
    std::map<std::string, std::string> contents;
    for (const std::string& file : files)
        contents[file] = ReadFile(folder + "\\" + file);
    return contents;
}
} // namespace

// The engine's unit: a repair whose settings backup cannot be made stops in `installing`. Nothing is
// unpacked over the folder, `installed` does not run (no restore of a backup that was never made, no
// install script), and the component's failure is recorded once, naming the step and the action.
TEST(KpsSteps, ARepairWhoseSettingsAreMissingLeavesTheFolderAsItWas)
{
    LayOutInstalled(SetUp::kComponentKps, Kps(), "KPS", "KPS");
    for (const char* file : {"cert\\server.pem", "kbp.xml", "kbp_def.xml"})
        WriteFile(Kps() + file, std::string("installed ") + file);
    DeleteFileA((Kps() + "conf.xml").c_str());
    // A stand-in file that the archive brings: an unpack over the folder would put its text back.
    WriteFile(Kps() + "standin.txt", "installed, not unpacked");
    const std::map<std::string, std::string> before = FolderContents(Kps());
    ForgetRecords();
    PrepareRun(Run::kRepair);
    const size_t logBefore = StopLogAndRead(kLogDir).size();

    SetUp::CProcessMgr* engine = SetUp::CProcessMgr::GetInstance();
    const auto operation = enginetest::AloneOperation(kRoot, 2);
    std::shared_ptr<SetUp::CComponentImp> component = engine->CreateComponent(kRoot, operation->run);
    enginetest::InstallOneUnit(*operation, SetUp::kComponentKps, kRoot, component);

    // Every file is as it was (but the stand-in service's own record, written while it stopped); what
    // is new is only a backup this run made before it stopped.
    const std::map<std::string, std::string> after = FolderContents(Kps());
    for (const auto& file : before) {
        if (file.first == "kps.log")
            continue;
        const auto now = after.find(file.first);
        ASSERT_NE(now, after.end()) << file.first << " is gone";
        EXPECT_EQ(now->second, file.second) << file.first;
    }
    for (const auto& file : after)
        if (!before.count(file.first)) {
            EXPECT_NE(file.first.find("_bak"), std::string::npos) << file.first << " is new";
        }
    EXPECT_EQ(Record("install.bat"), "") << "installed ran";

    const std::vector<std::string> failures = operation->Outcome().FailureTexts();
    ASSERT_EQ(failures.size(), 1u) << "recorded once";
    const std::string& failure = failures.back();
    EXPECT_NE(failure.find("(8)"), std::string::npos) << failure;
    EXPECT_NE(failure.find("KPSInstalling stopped at: cmd /c copy /y \"" + Kps() + "conf.xml\""), std::string::npos)
        << failure;
    const std::string log = StopLogAndRead(kLogDir).substr(logBefore);
    EXPECT_EQ(log.find("start installed component[8]"), std::string::npos);
    EXPECT_EQ(log.find("deployComponent"), std::string::npos) << "nothing was unpacked";
    Uninstall("KPS");
    PrepareRun(Run::kFresh);
}

TEST(AdsSteps, UpgradeMakesNewCertificatesAndARepairKeepsThem)
{
    struct Case {
        const char* name;
        stepstest::Run run;
        int installType;
    };
    const Case cases[] = {
        {"upgrade", Run::kUpgrade, SetUp::kInstallTypeNormal},
        {"repair", Run::kRepair, SetUp::kInstallTypeNormal},
        {"mirror_upgrade", Run::kUpgrade, SetUp::kInstallTypeMirrorHotSpare},
    };
    MakeFolders(Central());
    WriteFile(Central() + "DSetup", "central DSetup");
    WriteFile(Central() + "A-Server", "central A-Server");
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        LayOutInstalled(SetUp::kComponentAds, Ads(), "ADS", "");
        WriteFile(AdsCerts() + "A-server", "installed A-server");
        WriteFile(AdsCerts() + "Distributed-Server", "installed Distributed-Server");
        ForgetRecords();
        PrepareRun(c.run, "2.0.0", c.installType);
        InstallComponent(SetUp::kComponentAds);

        const bool upgrade = c.run == Run::kUpgrade;
        for (const char* name : {"A-server", "Distributed-Server"}) {
            const std::string text = ReadFile(AdsCerts() + name);
            if (upgrade) {
                EXPECT_EQ(text, MadeCertificate("ADS", name)) << name;
                EXPECT_NE(text.find(std::string("stand-in certificate ") + name), std::string::npos) << text;
            } else {
                EXPECT_EQ(text, std::string("installed ") + name);
            }
            EXPECT_FALSE(Exists(AdsCerts() + name + "_bak")) << name;
        }
        EXPECT_EQ(Exists(Ads() + "DSetup") && ReadFile(Ads() + "DSetup") == "central DSetup", upgrade);
        EXPECT_EQ(Exists(Ads() + "A-Server") && ReadFile(Ads() + "A-Server") == "central A-Server", upgrade);
        EXPECT_NE(Record("install.bat").find("install.bat|" + Ads().substr(0, Ads().size() - 1) + "|\"\""),
                  std::string::npos)
            << Record("install.bat");
        EXPECT_EQ(ServiceStartType("ADS"),
                  c.installType == SetUp::kInstallTypeMirrorHotSpare ? SERVICE_DEMAND_START : SERVICE_AUTO_START);
        EXPECT_EQ(FailedActions("ADS"), "");
        DeleteFileA((Ads() + "DSetup").c_str());
        DeleteFileA((Ads() + "A-Server").c_str());
    }
    Uninstall("ADS");
    PrepareRun(Run::kFresh);
}

TEST(AdsSteps, AnUpgradeWithoutTheLegacyCentralServerStillRegistersAds)
{
    RemoveTree(Central());
    LayOutInstalled(SetUp::kComponentAds, Ads(), "ADS", "");
    PrepareRun(Run::kUpgrade, "2.0.0");
    InstallComponent(SetUp::kComponentAds);
    EXPECT_FALSE(Exists(Ads() + "DSetup"));
    EXPECT_EQ(ServiceStartType("ADS"), SERVICE_AUTO_START);
    EXPECT_EQ(ReadFile(AdsCerts() + "A-server"), MadeCertificate("ADS", "A-server"));
    EXPECT_EQ(FailedActions("ADS"), "");
    Uninstall("ADS");
    PrepareRun(Run::kFresh);
}
