// The desktop client's steps (component 101) and the Calderin package's steps (500-503) run for real
// (StepsTestSupport.h): each component installed through the engine's unit (its steps around its
// unpacking) on the tests' root "C:\steps test\Program", which holds a blank, then removed through the
// component object's uninstall, twice, leaving nothing. The stand-in programs and scripts record their
// runs in the record folder.
#include "components/tests/StepsTestSupport.h"

#include <windows.h>

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "base/FileUtils.h"
#include "base/ServerManager.h"
#include "components/Component.h"
#include "engine/ProcessMgr.h"

using namespace stepstest;
using namespace enginetest;

namespace {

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

void Uninstall(int id)
{
    SetUp::CComponent component(id, kRoot, enginetest::ComponentRun(kRoot));
    component.uninstall();
}

} // namespace

// The full package installs the client with the client's own setup program, given the install root as
// its whole parameter text (the root holds a blank); the removal runs the client's and the player's
// uninstallers and takes the folder and the preload value.
TEST(ClientSteps, InstalledWithItsSetupProgramThenRemovedLeavesNothing)
{
    PrepareRun(Run::kFresh);
    RemoveTree(StandinRecordFolder());
    const std::string client = kRoot + "\\Client";
    ASSERT_NE(kRoot.find(' '), std::string::npos);

    SetUp::CProcessMgr* engine = SetUp::CProcessMgr::GetInstance();
    EXPECT_EQ(InstallThroughTheUnit(SetUp::kComponentClient, engine->CreateComponent(kRoot)), std::vector<std::string>{});
    const std::vector<std::string> setup = Records("setup.exe");
    ASSERT_EQ(setup.size(), 1u);
    EXPECT_EQ(setup[0].substr(setup[0].rfind('|') + 1), kRoot) << "the root whole, unquoted";
    EXPECT_TRUE(Exists(client + "\\StandinClient.exe")) << "the setup program installed into the root it was given";
    EXPECT_NE(ReadFile(client + "\\Version.v").find("<Version>2.4.1</Version>"), std::string::npos);
    EXPECT_EQ(PreloadValue(), "\"" + client + "\\SubProcess.exe\"");

    // The client as an installation leaves it: its scripts and the player with its uninstaller.
    ASSERT_TRUE(Base::CFileUtils::liberateFileToTempDir("Client.7z", 403, "ZIP"));
    Base::CFileUtils::liberate7zaExe();
    ASSERT_TRUE(Base::CFileUtils::unrarFile(client, Base::CFileUtils::GetTempDir() + "Client.7z"));
    ASSERT_TRUE(Exists(client + "\\Pelvane\\unins000.exe"));

    for (int run = 1; run <= 2; ++run) {
        SCOPED_TRACE(run == 1 ? "the removal" : "the removal again, on nothing");
        Uninstall(SetUp::kComponentClient);
        EXPECT_FALSE(Exists(client));
        EXPECT_EQ(PreloadValue(), "<none>");
    }
    const std::vector<std::string> framework = Records("uninstaller.bat");
    ASSERT_EQ(framework.size(), 1u) << "its folder is gone at the second removal";
    EXPECT_EQ(framework[0], "uninstaller.bat|" + client + "\\META_INFO\\clientframework\\runtime_script|" +
                                Base::CFileUtils::GetEnvVariableA(Base::kEnvSystemDrive) + "\\Users VantrelClient");
    const std::vector<std::string> player = Records("unins000.exe");
    ASSERT_EQ(player.size(), 1u);
    EXPECT_EQ(player[0], "unins000.exe|" + client + "\\Pelvane|-s -f1 /verysilent /DIR=\"" + client +
                             "\\Pelvane\" /TASKS=\"desktopicon, fileassoc\"");
}

// Each Calderin component installs itself with its Install.bat (told the install kind) and removes
// itself with its uninstall.bat; the data stay. (The core's Config.xml is the Calderin package's
// resource, which this full package lacks: engine.install.Calderin looks at it.)
TEST(CalderinSteps, InstalledAndRemovedThroughTheUnitLeaveNothing)
{
    PrepareRun(Run::kFresh);
    RemoveTree(StandinRecordFolder());
    const struct {
        int id;
        const char* folder;
        const char* service;
    } components[] = {
        {SetUp::kComponentCalderinData, nullptr, nullptr},
        {SetUp::kComponentMongoDb, "MongoDB", "CalderinMongoDB"},
        {SetUp::kComponentCalderinCore, "CalderinCore", "CalderinCore"},
    };
    const std::string data = Base::CFileUtils::GetCalderinDataDir();
    for (const auto& c : components) {
        SCOPED_TRACE(c.id);
        EXPECT_EQ(InstallThroughTheUnit(
                      c.id, std::make_shared<SetUp::CCalderinComponent>(c.id, kRoot, enginetest::ComponentRun(kRoot))),
                  std::vector<std::string>{});
        if (c.service) {
            EXPECT_TRUE(Running(c.service));
        }
    }
    const std::vector<std::string> install = Records("Install.bat");
    const std::vector<std::string> expected = {
        "Install.bat|" + data + "META_INFO|1",
        "Install.bat|" + kRoot + "\\MongoDB\\META_INFO|1",
        "Install.bat|" + kRoot + "\\CalderinCore\\META_INFO|1",
    };
    EXPECT_EQ(install, expected);
    EXPECT_TRUE(Records("PreInstall.bat").empty()) << "a first installation has no old scripts to run";

    for (int run = 1; run <= 2; ++run) {
        SCOPED_TRACE(run == 1 ? "the removal" : "the removal again, on nothing");
        for (const auto& c : components) {
            Uninstall(c.id);
            if (!c.folder)
                continue;
            EXPECT_TRUE(Gone(c.service)) << c.service;
            EXPECT_FALSE(Exists(kRoot + "\\" + c.folder));
        }
    }
    EXPECT_EQ(Records("uninstall.bat").size(), 2u);
    EXPECT_TRUE(Exists(data + "META_INFO\\Install.bat")) << "the Calderin data stay where they are";
    RemoveTree(data.substr(0, data.size() - 1));
}

// An Install.bat that is missing or ends with a failure is the component's failure: the unit records
// it, naming the component.
TEST(CalderinSteps, MissingOrFailingInstallScriptIsTheComponentsFailure)
{
    PrepareRun(Run::kFresh);
    RemoveTree(StandinRecordFolder());
    // This package's web-service archive is the platform's, which brings no Calderin scripts.
    const std::vector<std::string> missing =
        InstallThroughTheUnit(SetUp::kComponentCalderinWebService,
                              std::make_shared<SetUp::CCalderinComponent>(SetUp::kComponentCalderinWebService, kRoot,
                                                                          enginetest::ComponentRun(kRoot)));
    ASSERT_EQ(missing.size(), 1u);
    EXPECT_NE(missing[0].find("(501)"), std::string::npos) << missing[0];
    EXPECT_NE(missing[0].find("Install.bat"), std::string::npos) << missing[0];
    RemoveTree(kRoot + "\\WebService");

    // A script that fails: the core's, replaced after its unpacking.
    const std::string scripts = kRoot + "\\CalderinCore\\META_INFO";
    const size_t logBefore = StopLogAndRead(kLogDir).size();
    {
        SetUp::CCalderinComponent core(SetUp::kComponentCalderinCore, kRoot, enginetest::ComponentRun(kRoot));
        core.installing();
        ASSERT_TRUE(SetUp::CProcessMgr::GetInstance()->deployComponent(kRoot, SetUp::kComponentCalderinCore));
        WriteFile(scripts + "\\Install.bat", "@echo off\r\nexit /b 3\r\n");
        core.installed();
    }
    const std::string log = StopLogAndRead(kLogDir).substr(logBefore);
    const std::string failed = FailedActionsOf(log, "SetUp::CCalderinComponent::CalderinCoreInstall");
    EXPECT_NE(failed.find("Install.bat 1"), std::string::npos) << log;
    Uninstall(SetUp::kComponentCalderinCore);
    EXPECT_FALSE(Exists(kRoot + "\\CalderinCore"));
}

// The install kind is the run's: a component object made while the mode said "normal" and then given
// the run's facts of a hot spare tells its Install.bat 2 and answers 2 itself.
TEST(CalderinSteps, InstallKindIsDecidedOnceFromTheRunsFacts)
{
    PrepareRun(Run::kFresh);
    RemoveTree(StandinRecordFolder());
    auto core = std::make_shared<SetUp::CCalderinComponent>(SetUp::kComponentCalderinCore, kRoot,
                                                            enginetest::ComponentRun(kRoot));
    SetUp::StepFacts run = core->GetFacts();
    ASSERT_EQ(run.installType, SetUp::kInstallTypeNormal);
    run.installType = SetUp::kInstallTypeMirrorHotSpare;
    core->SetFacts(run);
    EXPECT_EQ(core->GetInstallKind(), 2);
    EXPECT_EQ(InstallThroughTheUnit(SetUp::kComponentCalderinCore, core), std::vector<std::string>{});
    EXPECT_EQ(Records("Install.bat"),
              std::vector<std::string>{"Install.bat|" + kRoot + "\\CalderinCore\\META_INFO|2"});
    Uninstall(SetUp::kComponentCalderinCore);
    EXPECT_TRUE(Gone("CalderinCore"));
    EXPECT_FALSE(Exists(kRoot + "\\CalderinCore"));
}
