// The storage-access steps run for real (StepsTestSupport.h): the service (sac) and its database (mdb)
// each installed through the engine's one-component runner (installing, the test package's archive
// unpacked, installed) and removed through the component object. The stand-in scripts record their runs
// with their parameters; a listener of this program holds the ports a case needs taken.
#include "components/tests/StepsTestSupport.h"
#include "engine/tests/UnitSupport.h"

#include <winsock2.h>

#include <windows.h>

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "base/FileUtils.h"
#include "base/ServerManager.h"
#include "components/sac/SacPlans.h"
#include "config/ConfigXmlHandler.h"
#include "config/InstallState.h"
#include "config/RegeditInfo.h"
#include "components/Component.h"
#include "engine/ProcessMgr.h"
#include "run/UserPrompt.h"

using namespace stepstest;
using namespace enginetest;

namespace {

std::string SacFolder()
{
    return kRoot + "\\VRX Servers\\StorageAccessComponent\\sac";
}
std::string MdbFolder()
{
    return kRoot + "\\VRX Servers\\StorageAccessComponent\\mdb";
}
std::string TomcatConfig()
{
    return SacFolder() + "\\" + SetUp::kSacTomcatConfig;
}
const std::vector<std::string> kSacServices = {"tomcat8Sac", "common_server", "sam_server"};

// The user at the port prompt: answers with the given ports in turn, then closes it.
struct PortAnswerer : SetUp::IUserPrompt {
    void Tell(const CString&) override { ++told; }
    bool Confirm(const CString&) override { return false; }
    bool AskPort(unsigned short& port) override
    {
        asked.push_back(port);
        if (answers.empty())
            return false;
        port = answers.front();
        answers.erase(answers.begin());
        return true;
    }
    std::vector<unsigned short> answers;
    std::vector<unsigned short> asked;
    int told = 0;
};

// An attended run with the answerer for the scope of a case (none: an unattended run); unattended and
// without one afterwards.
class AnswererInstalled {
public:
    explicit AnswererInstalled(SetUp::IUserPrompt* prompt)
    {
        SetUp::SetUserPrompt(prompt);
        SetUp::CInstallState::GetInstance()->SetUnattended(prompt == nullptr);
    }
    ~AnswererInstalled()
    {
        SetUp::SetUserPrompt(nullptr);
        SetUp::CInstallState::GetInstance()->SetUnattended(true);
    }
};


std::string Quoted(const std::string& text)
{
    return "\"" + text + "\"";
}

void PrepareFirstInstallation(int installType = SetUp::kInstallTypeNormal)
{
    PrepareRun(Run::kFresh, "", installType);
    SetUp::CRegeditInfo registry;
    registry.SetProductType(SetUp::CConfigXmlHandler::GetInstance()->GetProductType());
    ASSERT_TRUE(registry.WriteInstallLocation(kRoot));
    RemoveTree(StandinRecordFolder());
}

// One component through the engine's runner, on an operation of its own (`abort`: the page's answer to a
// step's abort); the failures it added.
std::vector<std::string> InstallOne(int id, std::function<void()> abort = nullptr)
{
    SetUp::CProcessMgr* engine = SetUp::CProcessMgr::GetInstance();
    const auto operation = enginetest::AloneOperation(kRoot, 2);
    operation->SetAbortHandler(std::move(abort));
    std::shared_ptr<SetUp::CComponentImp> component = engine->CreateComponent(kRoot, operation->run);
    enginetest::InstallOneUnit(*operation, id, kRoot, component);
    return operation->Outcome().FailureTexts();
}

void Remove(int id)
{
    SetUp::CComponent component(id, kRoot, enginetest::ComponentRun(kRoot));
    component.uninstall();
}

bool Registered(const std::string& service)
{
    return ServiceStartType(service) != -1;
}

void StopServices(const std::vector<std::string>& services)
{
    for (const std::string& service : services)
        Base::CServerManager::GetInstance()->stopService(service);
}

} // namespace

// A first installation with both ports free: each install script gets the component folder and the
// database folder; the Tomcat configuration keeps the port the archive delivered; a repair and an
// upgrade run no script of the components and change no registration; the removal leaves nothing.
TEST(SacSteps, FirstInstallationRepairUpgradeAndRemoval)
{
    PrepareFirstInstallation();
    EXPECT_EQ(InstallOne(SetUp::kComponentMdb), std::vector<std::string>{});
    EXPECT_EQ(InstallOne(SetUp::kComponentSac), std::vector<std::string>{});
    EXPECT_EQ(Records("install.bat"),
              (std::vector<std::string>{
                  "install.bat|" + MdbFolder() + "|" + Quoted(MdbFolder()) + " " + Quoted(MdbFolder()) + " 1",
                  "install.bat|" + SacFolder() + "|" + Quoted(SacFolder()) + " " + Quoted(MdbFolder()) + " 1"}));
    for (const char* service : {"sac_mdb", "tomcat8Sac", "common_server", "sam_server"})
        EXPECT_TRUE(Registered(service)) << service;
    const std::string delivered = ReadFile(TomcatConfig());
    EXPECT_NE(delivered.find("<Connector port=\"9012\""), std::string::npos);

    for (stepstest::Run run : {stepstest::Run::kRepair, stepstest::Run::kUpgrade}) {
        SCOPED_TRACE(run == stepstest::Run::kRepair ? "repair" : "upgrade");
        StopServices({"sac_mdb", "tomcat8Sac", "common_server", "sam_server"}); // as the engine's stop stage does
        PrepareRun(run, "2.4.0");
        RemoveTree(StandinRecordFolder());
        EXPECT_EQ(InstallOne(SetUp::kComponentMdb), std::vector<std::string>{});
        EXPECT_EQ(InstallOne(SetUp::kComponentSac), std::vector<std::string>{});
        EXPECT_EQ(Records("install.bat"), std::vector<std::string>{});
        EXPECT_EQ(Records("uninstall.bat"), std::vector<std::string>{});
        for (const char* service : {"sac_mdb", "tomcat8Sac", "common_server", "sam_server"})
            EXPECT_TRUE(Registered(service)) << service;
        EXPECT_EQ(ReadFile(TomcatConfig()), delivered);
    }

    PrepareRun(Run::kFresh);
    for (int run = 1; run <= 2; ++run) {
        SCOPED_TRACE(run == 1 ? "the removal" : "the removal again, on nothing");
        Remove(SetUp::kComponentSac);
        Remove(SetUp::kComponentMdb);
        for (const char* service : {"sac_mdb", "tomcat8Sac", "common_server", "sam_server"})
            EXPECT_FALSE(Registered(service)) << service;
        EXPECT_FALSE(Exists(SacFolder()));
        EXPECT_FALSE(Exists(MdbFolder()));
    }
}

// A shared-storage hot spare: both scripts get the cluster share and the start page's answer, and the
// share is made when it is missing.
TEST(SacSteps, SharedStorageHotSpareTakesTheShare)
{
    PrepareFirstInstallation(SetUp::kInstallTypeSharedStorageHotSpare);
    const std::string share = kWork + "\\cluster share\\sac data";
    RemoveTree(kWork + "\\cluster share");
    SetUp::CInstallState::GetInstance()->SetClusterSharePath(share);
    SetUp::CProcessMgr::GetInstance()->SetSacInstallOption(0);
    EXPECT_EQ(InstallOne(SetUp::kComponentMdb), std::vector<std::string>{});
    EXPECT_EQ(InstallOne(SetUp::kComponentSac), std::vector<std::string>{});
    EXPECT_TRUE(Exists(share));
    EXPECT_EQ(Records("install.bat"),
              (std::vector<std::string>{"install.bat|" + MdbFolder() + "|" + Quoted(MdbFolder()) + " " + Quoted(share) + " 0",
                                        "install.bat|" + SacFolder() + "|" + Quoted(SacFolder()) + " " + Quoted(share) + " 0"}));
    SetUp::CInstallState::GetInstance()->SetClusterSharePath("");
    SetUp::CProcessMgr::GetInstance()->SetSacInstallOption(1);
    Remove(SetUp::kComponentSac);
    Remove(SetUp::kComponentMdb);
}

// The web port taken: the user is asked until a free port is chosen, and that port is in the Tomcat
// configuration before the service's script runs.
TEST(SacPortPrompt, AskedUntilAFreePortIsChosen)
{
    PortHolder web(SetUp::kSacWebPort);
    PortHolder other(9014);
    ASSERT_TRUE(web.Held() && other.Held());
    PrepareFirstInstallation();
    PortAnswerer user;
    user.answers = {9014, 9013}; // 9014 is taken as well: asked again
    {
        AnswererInstalled answerer(&user);
        EXPECT_EQ(InstallOne(SetUp::kComponentSac), std::vector<std::string>{});
    }
    EXPECT_EQ(user.asked, (std::vector<unsigned short>{9012, 9014}));
    const std::string config = ReadFile(TomcatConfig());
    EXPECT_NE(config.find("<Connector port=\"9013\""), std::string::npos) << config;
    EXPECT_NE(config.find("<Connector port=\"8009\""), std::string::npos) << "only the first connector changes";
    EXPECT_EQ(Records("install.bat").size(), 1u);
    EXPECT_TRUE(Registered("tomcat8Sac"));
    Remove(SetUp::kComponentSac);
}

// Closing the prompt, or an unattended run that cannot ask: the loop ends, the Tomcat configuration is
// as the archive delivered it, the service is not installed on the taken port, and the run's result
// names the port.
TEST(SacPortPrompt, CancelOrUnattendedKeepsTheFileAndReportsThePort)
{
    PortHolder web(SetUp::kSacWebPort);
    ASSERT_TRUE(web.Held());
    for (bool attended : {true, false}) {
        SCOPED_TRACE(attended ? "prompt closed" : "unattended");
        PrepareFirstInstallation();
        PortAnswerer user; // closes the prompt
        std::vector<std::string> failures;
        {
            AnswererInstalled answerer(attended ? &user : nullptr);
            failures = InstallOne(SetUp::kComponentSac);
        }
        EXPECT_EQ(user.asked.size(), attended ? 1u : 0u);
        ASSERT_EQ(failures.size(), 1u);
        EXPECT_NE(failures[0].find("9012"), std::string::npos) << failures[0];
        EXPECT_NE(ReadFile(TomcatConfig()).find("<Connector port=\"9012\""), std::string::npos);
        EXPECT_EQ(Records("install.bat"), std::vector<std::string>{});
        for (const std::string& service : kSacServices)
            EXPECT_FALSE(Registered(service)) << service;
        Remove(SetUp::kComponentSac);
    }
}

// The database port taken on a first installation: the user is told (the log in an unattended run),
// the installation is asked to end, and the step runs no install script afterwards.
TEST(MdbSteps, TakenDatabasePortAbortsBeforeTheInstallScript)
{
    PortHolder database(SetUp::kSacDatabasePort);
    ASSERT_TRUE(database.Held());
    PrepareFirstInstallation();
    int aborts = 0;
    const std::vector<std::string> failures = InstallOne(SetUp::kComponentMdb, [&aborts] { ++aborts; });
    const std::string log = StopLogAndRead(kLogDir);
    EXPECT_EQ(aborts, 1);
    EXPECT_EQ(failures.size(), 1u);
    EXPECT_NE(log.find("Slient install error: The port 3306 is occupied. Installation will be cancelled."),
              std::string::npos);
    EXPECT_EQ(Records("install.bat"), std::vector<std::string>{});
    EXPECT_FALSE(Registered("sac_mdb"));
    Remove(SetUp::kComponentMdb);
}
