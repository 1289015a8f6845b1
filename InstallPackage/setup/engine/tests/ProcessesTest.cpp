// The engine's look-ups and endings of the platform's desktop processes, the removal of a replaced
// product's shortcuts, the capture driver's folder and the web port of the SYS configuration, under
// Wine with real processes, files and shortcut folders, in the full-platform package.
#include "TestSupport.h"

#include <gtest/gtest.h>

#include <memory>

#include "base/StringUtils.h"
#include "config/CharacterMgr.h"
#include "config/Codes.h"
#include "config/ConfigXmlHandler.h"
#include "config/MenuAndDesk.h"
#include "config/RegeditInfo.h"
#include "engine/ProcessMgr.h"

using namespace enginetest;
using SetUp::CProcessMgr;

namespace {

const std::string kWork = "C:\\processes test";
const std::string kRoot = kWork + "\\Platform\\Brand";

class Environment : public testing::Environment {
public:
    void SetUp() override
    {
        UseFreshWorkFolder(kWork);
        StartLog(kWork + "\\log");
        SetUp::CConfigXmlHandler* config = SetUp::CConfigXmlHandler::GetInstance();
        config->InitProductGUID();
        SetUp::CRegeditInfo registry;
        registry.SetProductType(config->GetProductType());
        registry.WriteInstallLocation(kRoot);
    }
    void TearDown() override
    {
        SetUp::CRegeditInfo registry;
        registry.SetProductType(SetUp::CConfigXmlHandler::GetInstance()->GetProductType());
        DeleteRegTree(HKEY_LOCAL_MACHINE,
                      "SOFTWARE\\Wow6432Node\\Microsoft\\Windows\\CurrentVersion\\Uninstall\\" +
                          registry.GetProductGUID(SetUp::kProductFull),
                      KEY_WOW64_64KEY);
    }
};

// The client of this installation (in the client folder beside its servers) is ended under either
// name; a program of the client's name in another folder, even one called "Client", is another
// product's and keeps running.
TEST(Processes, ClientOfThePackageIsFoundAndEndedUnderBothNames)
{
    CProcessMgr* engine = CProcessMgr::GetInstance();
    SetUp::CConfigXmlHandler* config = SetUp::CConfigXmlHandler::GetInstance();
    ASSERT_EQ(config->GetBrandType(), SetUp::kBrandDefault);
    EXPECT_FALSE(engine->IsClientRunning());
    const std::string packageName = engine->GetClientExeName(config->GetBrandType(), config->GetBrandName(), false);
    ASSERT_FALSE(packageName.empty());
    for (const std::string& name : {std::string("VantrelProfessionalClient.exe"), packageName}) {
        IdleProgram client(kRoot + "\\Client\\" + name);
        IdleProgram elsewhere(kWork + "\\client\\" + name);
        IdleProgram otherClientFolder(kWork + "\\Other Vendor\\Client\\" + name);
        ASSERT_TRUE(client.Running()) << name;
        ASSERT_TRUE(elsewhere.Running()) << name;
        ASSERT_TRUE(otherClientFolder.Running()) << name;
        EXPECT_TRUE(engine->IsClientRunning()) << name;
        engine->TerminateClient();
        EXPECT_TRUE(client.WaitEnded()) << name;
        EXPECT_TRUE(elsewhere.Running()) << name << " outside the client folders";
        EXPECT_TRUE(otherClientFolder.Running()) << name << " in another product's client folder";
    }
    EXPECT_FALSE(engine->IsClientRunning());
    // A program of another name is no client.
    IdleProgram other(kWork + "\\client\\ProfessionalClient.exe");
    EXPECT_FALSE(engine->IsClientRunning());
    engine->TerminateClient();
    EXPECT_TRUE(other.Running());
}

// The agent and the older watchdogs are ours only where their image lies in the install root: a program
// of the name elsewhere, even in a folder named after the brand, is another installation's or another
// product's, and neither counts as running nor is ended.
TEST(Processes, WatchdogsOfTheInstallRootOnlyAreFoundAndEnded)
{
    CProcessMgr* engine = CProcessMgr::GetInstance();
    const std::string brand = SetUp::CConfigXmlHandler::GetInstance()->GetBrandName();
    EXPECT_FALSE(engine->IsAnyWatchDogRunning());
    // Other programs of the names first (the first of the name found), then this installation's agent
    // and older watchdog.
    IdleProgram other(kWork + "\\Other\\TuvoAgentGUI.exe");
    IdleProgram branded(kWork + "\\Another " + brand + "\\VRX Servers\\TuvoAgent\\TuvoAgentGUI.exe");
    IdleProgram brandedOld(kWork + "\\" + brand + "\\Old\\Watchdog.exe");
    for (const IdleProgram* program : {&other, &branded, &brandedOld})
        ASSERT_TRUE(program->Running());
    EXPECT_FALSE(engine->IsAnyWatchDogRunning()) << "programs of the names outside the install root are not ours";
    engine->TerminateWachDog();
    EXPECT_TRUE(branded.Running()) << "a path that holds the brand name is no proof that the program is ours";
    EXPECT_TRUE(brandedOld.Running());

    IdleProgram agent(kRoot + "\\VRX Servers\\TuvoAgent\\TuvoAgentGUI.exe");
    IdleProgram old(kRoot + "\\VRX Servers\\Watchdog\\Watchdog.exe");
    ASSERT_TRUE(agent.Running());
    ASSERT_TRUE(old.Running());
    EXPECT_TRUE(engine->IsWatchDogRunning("TuvoAgentGUI.exe"));
    EXPECT_TRUE(engine->IsAnyWatchDogRunning());
    engine->TerminateWachDog();
    // Gone when the call returns: the callers go on to replace the agent's files.
    EXPECT_TRUE(agent.WaitEnded(0));
    EXPECT_TRUE(old.WaitEnded(0)) << "every name is tested, not only the first found";
    EXPECT_TRUE(other.Running());
    EXPECT_TRUE(branded.Running());
    EXPECT_TRUE(brandedOld.Running());
    EXPECT_FALSE(engine->IsAnyWatchDogRunning());
}

// The companions in a client folder of ours end, and are gone when the call returns; programs of their
// names in another folder keep running, also one whose path holds the brand name.
TEST(Processes, CompanionsInOurClientFolderOnlyAreEnded)
{
    const std::string brand = SetUp::CConfigXmlHandler::GetInstance()->GetBrandName();
    IdleProgram otherPd(kWork + "\\Elsewhere\\TuvoPD.exe");
    IdleProgram otherWeb(kWork + "\\Elsewhere\\TuvoWebEngineProcess.exe");
    IdleProgram brandedPd(kWork + "\\" + brand + "\\Client\\TuvoPD.exe");
    IdleProgram pd(kRoot + "\\Client\\TuvoPD.exe");
    IdleProgram web(kRoot + "\\Client\\TuvoWebEngineProcess.exe");
    for (const IdleProgram* program : {&otherPd, &otherWeb, &brandedPd, &pd, &web})
        ASSERT_TRUE(program->Running());
    CProcessMgr::GetInstance()->TerminateTuvoPD();
    EXPECT_TRUE(pd.WaitEnded(0));
    EXPECT_TRUE(web.WaitEnded(0));
    EXPECT_TRUE(otherPd.Running());
    EXPECT_TRUE(otherWeb.Running());
    EXPECT_TRUE(brandedPd.Running()) << "outside the client folders of ours";
}

// The removal's end of the desktop programs: the agents and the companions of ours, whichever of them run
// (one look at the processes serves both kinds while none is ended), all gone when the call returns and
// named in its answer; programs of their names elsewhere keep running.
TEST(Processes, DesktopProgramsOfOursAreEndedTogether)
{
    CProcessMgr* engine = CProcessMgr::GetInstance();
    const std::vector<std::string> own = engine->OwnProgramFolders();
    struct Case {
        const char* what;
        bool agent;
        bool companion;
    };
    for (const Case& c : {Case{"agent and companion", true, true}, Case{"companion only", false, true},
                          Case{"agent only", true, false}}) {
        IdleProgram otherAgent(kWork + "\\Elsewhere\\TuvoAgentGUI.exe");
        IdleProgram otherPd(kWork + "\\Elsewhere\\TuvoPD.exe");
        std::unique_ptr<IdleProgram> agent, pd;
        if (c.agent)
            agent = std::make_unique<IdleProgram>(kRoot + "\\VRX Servers\\TuvoAgent\\TuvoAgentGUI.exe");
        if (c.companion)
            pd = std::make_unique<IdleProgram>(kRoot + "\\Client\\TuvoPD.exe");
        for (const IdleProgram* program : {&otherAgent, &otherPd, agent.get(), pd.get()})
            if (program) {
                ASSERT_TRUE(program->Running()) << c.what;
            }
        const std::vector<std::string> ended = engine->TerminateDesktopPrograms(own);
        EXPECT_EQ(ended.size(), static_cast<size_t>(c.agent) + static_cast<size_t>(c.companion)) << c.what;
        if (agent) {
            EXPECT_TRUE(agent->WaitEnded(0)) << c.what;
        }
        if (pd) {
            EXPECT_TRUE(pd->WaitEnded(0)) << c.what;
        }
        EXPECT_TRUE(otherAgent.Running()) << c.what;
        EXPECT_TRUE(otherPd.Running()) << c.what;
    }
}

TEST(Folders, NpfFolderIsMadeBesideTheInstallFolder)
{
    const std::string npf = CProcessMgr::GetInstance()->GetNpfDir();
    EXPECT_EQ(npf, kWork + "\\Platform\\Npf");
    EXPECT_TRUE(Exists(npf));
    EXPECT_EQ(CProcessMgr::GetInstance()->GetNpfDir(), npf) << "an existing folder is taken as it is";
}

TEST(WebPort, WrittenOnlyIntoAnExistingNginxElement)
{
    CProcessMgr* engine = CProcessMgr::GetInstance();
    const std::string folder = kRoot + "\\VRX Servers\\SYS\\META_INFO\\SYS\\runtime_script";
    const std::string runtime = folder + "\\Setup.xml";
    const std::string maintain = folder + "\\maintain\\Setup.xml";
    const std::string withPort = "<Setup>\n    <VRXPort>\n        <Nginx>80</Nginx>\n    </VRXPort>\n</Setup>\n";

    // No port chosen: the files stay as they are.
    engine->SetWebPort(-1);
    WriteFile(runtime, withPort);
    engine->WriteWebPortToSetupXml(false);
    EXPECT_EQ(ReadFile(runtime), withPort);

    engine->SetWebPort(8085);
    engine->WriteWebPortToSetupXml(false);
    const std::string written = ReadFile(runtime);
    EXPECT_NE(written.find("<Nginx>8085</Nginx>"), std::string::npos) << written;
    EXPECT_NE(written.find("\n        <Nginx>"), std::string::npos) << "white space is kept: " << written;

    // The maintain copy only when asked for; a missing one is not made.
    EXPECT_FALSE(Exists(maintain));
    engine->WriteWebPortToSetupXml(true);
    EXPECT_FALSE(Exists(maintain));
    WriteFile(maintain, withPort);
    engine->WriteWebPortToSetupXml(true);
    EXPECT_NE(ReadFile(maintain).find("<Nginx>8085</Nginx>"), std::string::npos);

    // Without the elements the file keeps its content; a file that does not parse is left alone.
    const std::string noPort = "<Setup>\n    <Other>1</Other>\n</Setup>\n";
    WriteFile(runtime, noPort);
    engine->WriteWebPortToSetupXml(false);
    EXPECT_EQ(ReadFile(runtime).find("8085"), std::string::npos);
    EXPECT_NE(ReadFile(runtime).find("<Other>1</Other>"), std::string::npos);
    const std::string broken = "<Setup><VRXPort><Nginx>80</Nginx>";
    WriteFile(runtime, broken);
    engine->WriteWebPortToSetupXml(false);
    EXPECT_EQ(ReadFile(runtime), broken);
    engine->SetWebPort(-1);
}

TEST(Shortcuts, ReplacedProductsShortcutsAndFolderGo)
{
    const std::string oldBrand = "Orlo Center";
    SetUp::CMenuAndDesk places;
    const std::wstring menu = places.GetShortcutFolder(false, oldBrand);
    const std::wstring desktop = places.GetShortcutFolder(true);
    ASSERT_FALSE(menu.empty());
    ASSERT_FALSE(desktop.empty());
    SetUp::CCharacterMgr* texts = SetUp::CCharacterMgr::GetInstance();
    const std::wstring brand = Base::StringToWString(oldBrand);
    auto name = [&](const char* key) {
        return SetUp::ShortcutFileName(Base::FormatWString(texts->GetString(key).c_str(), brand.c_str())) + L".lnk";
    };
    const std::string menuFolder = Base::WStringToString(menu);
    const std::string desktopFolder = Base::WStringToString(desktop);
    std::vector<std::string> gone;
    for (const char* key : {"ZirkServerManger", "zirkprowebcut", "uninstallzirkpro"})
        gone.push_back(menuFolder + "\\" + Base::WStringToString(name(key)));
    for (const char* key : {"ZirkServerManger", "zirkprowebcut"})
        gone.push_back(desktopFolder + "\\" + Base::WStringToString(name(key)));
    for (const std::string& file : gone)
        WriteFile(file, "shortcut");
    // The uninstall shortcut lives in the start menu only; one of the same name on the desktop stays.
    const std::string kept = desktopFolder + "\\" + Base::WStringToString(name("uninstallzirkpro"));
    WriteFile(kept, "shortcut");

    CProcessMgr::GetInstance()->RemoveOldShortcuts(oldBrand);
    for (const std::string& file : gone)
        EXPECT_FALSE(Exists(file)) << file;
    EXPECT_FALSE(Exists(menuFolder)) << "the emptied start-menu folder goes";
    EXPECT_TRUE(Exists(kept));
    DeleteFileW(Base::StringToWString(kept).c_str());
}

} // namespace

int main(int argc, char** argv)
{
    if (argc == 2 && std::string(argv[1]) == "--idle") {
        Sleep(5 * 60 * 1000); // a stand-in process; the test ends it
        return 0;
    }
    testing::InitGoogleTest(&argc, argv);
    testing::AddGlobalTestEnvironment(new Environment);
    return RUN_ALL_TESTS();
}
