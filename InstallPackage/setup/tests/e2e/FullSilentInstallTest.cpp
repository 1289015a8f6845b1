// The full platform's silent installation: what it leaves installed, and the runs that end with a
// failure or a refusal (a service that cannot be removed, a taken database port, a damaged archive).
#include "E2eSupport.h"

#include <string>
#include <vector>

#include "base/ServerManager.h"
#include "components/ComponentTable.h"
#include "config/Catalogue.h"
#include "engine/Deployment.h"
#include "engine/PartsAndComponents.h"

using namespace e2e;

namespace {

TEST_F(FullE2e, SilentInstall)
{
    SetupProcess setup(L"s", m_temp);
    ASSERT_TRUE(setup.Started());
    const long long code = setup.WaitExit(kInstallTimeoutMs);
    const std::string log = RunLog();
    ASSERT_EQ(code, 0) << log;
    EXPECT_NE(log.find("the silent install finished"), std::string::npos);
    EXPECT_EQ(log.find("finished with failures"), std::string::npos) << log;

    // Wine's own list of installed programs shows the product.
    const std::string guid = SetUp::CRegeditInfo().GetProductGUID(SetUp::kProductFull);
    const std::string programs = OutputOf(L"uninstaller.exe --list", kPageTimeoutMs);
    EXPECT_NE(programs.find(guid), std::string::npos) << programs;
    // Each component of the platform servers' part that carries an archive has its folder.
    bool platformPresent = false;
    int folders = 0;
    for (int id : SetUp::ExpandPartsToComponents({SetUp::kPartPlatformServers}, {}, platformPresent)) {
        const SetUp::DeploymentRow* row = SetUp::FindDeploymentRow(id);
        if (!row)
            continue;
        const std::string base = row->base == SetUp::DeployBase::kServers ? "VRX Servers\\" : "";
        EXPECT_TRUE(InstallRootHolds(base + row->folder)) << "component " << id << ": " << base + row->folder;
        ++folders;
    }
    EXPECT_GE(folders, 5);
    // The agent's steps registered the agent, the service stage restarted it, and the end of the run
    // opened its desktop program.
    EXPECT_TRUE(Base::CServerManager::GetInstance()->isServiceRunning("TuvoAgent")) << log;
    EXPECT_NE(log.find("start execute TuvoAgent start.bat ..."), std::string::npos) << log;
    EXPECT_TRUE(AgentUiStarted()) << log;
    Note(m_case + ": exit code 0, uninstall entry listed, " + std::to_string(folders) + " component folders below " +
         m_installRoot + ", the agent running and its desktop program started; log: " + m_logFile);
}

// A component whose old service cannot be removed (a handle to it stays open, so it stays registered
// after its deletion) stops in its `installing` step: its archive is not unpacked over its folder, the
// other components are installed, and the silent run ends with 1603, naming the component.
TEST_F(FullE2e, ServiceThatCannotBeRemovedStopsItsComponentAndTheRunEndsWith1603)
{
    const std::string service = SetUp::Row(SetUp::kComponentThirdPluginServer).services.front();
    const std::string folder = m_installRoot + "\\VRX Servers\\ThirdPluginServer";
    SC_HANDLE manager = OpenSCManagerA(nullptr, nullptr, SC_MANAGER_ALL_ACCESS);
    ASSERT_NE(manager, nullptr);
    // An earlier installation's service: its program lies in the install root, so it is the product's.
    const std::string program = "\"" + folder + "\\ThirdPluginServer.exe\"";
    SC_HANDLE held = CreateServiceA(manager, service.c_str(), service.c_str(), SERVICE_ALL_ACCESS,
                                    SERVICE_WIN32_OWN_PROCESS, SERVICE_DEMAND_START, SERVICE_ERROR_NORMAL,
                                    program.c_str(), nullptr, nullptr, nullptr, nullptr, nullptr);
    ASSERT_NE(held, nullptr) << GetLastError();

    SetupProcess setup(L"s", m_temp);
    ASSERT_TRUE(setup.Started());
    const long long code = setup.WaitExit(kInstallTimeoutMs);
    const bool stillRegistered = Base::CServerManager::GetInstance()->isServiceExist(service);
    CloseServiceHandle(held);
    CloseServiceHandle(manager);

    const std::string log = RunLog();
    EXPECT_EQ(code, 1603) << log;
    EXPECT_TRUE(stillRegistered);
    EXPECT_NE(log.find("the silent install finished with failures"), std::string::npos) << log;
    const size_t failure =
        log.find("failed: " + SetUp::GetComponentName(SetUp::kComponentThirdPluginServer) + " (9): ");
    ASSERT_NE(failure, std::string::npos) << log;
    EXPECT_NE(log.find("remove service \"" + service + "\"", failure), std::string::npos) << log;
    EXPECT_FALSE(Exists(folder + "\\standin.txt")) << "unpacked over the folder";
    const SetUp::DeploymentRow* sys = SetUp::FindDeploymentRow(SetUp::kComponentSys);
    ASSERT_NE(sys, nullptr);
    EXPECT_TRUE(InstallRootHolds(std::string("VRX Servers\\") + sys->folder + "\\standin.txt")) << "the others go on";
    Note(m_case + ": exit code " + std::to_string(code) + "; the held service's component was not unpacked");
}

// The refusal comes before the silent run clears anything: the folders of an earlier installation
// that a run would move to the recycle bin are where they were.
TEST_F(FullE2e, DatabasePortHeldRefusesSilently)
{
    const std::string oldProgram = m_installRoot + "\\VRX Servers\\SYS\\earlier.txt";
    const std::string oldUserData = Base::CFileUtils::GetUserDataDir() + "\\earlier.txt";
    WriteFile(oldProgram, "an earlier installation");
    WriteFile(oldUserData, "an earlier user's data");
    PortHolder database(5432);
    ASSERT_TRUE(database.Held()) << "port 5432 is taken on this machine already";
    SetupProcess setup(L"s", m_temp);
    ASSERT_TRUE(setup.Started());
    const long long code = setup.WaitExit(kInstallTimeoutMs);
    const std::string log = RunLog();
    EXPECT_EQ(code, 10048) << log;
    EXPECT_NE(log.find("5432"), std::string::npos) << log;
    const std::string guid = SetUp::CRegeditInfo().GetProductGUID(SetUp::kProductFull);
    EXPECT_EQ(OutputOf(L"uninstaller.exe --list", kPageTimeoutMs).find(guid), std::string::npos);
    EXPECT_EQ(log.find("installing start"), std::string::npos) << "nothing installed";
    EXPECT_EQ(ReadFile(oldProgram), "an earlier installation") << "the refused run cleared the program folder";
    EXPECT_EQ(ReadFile(oldUserData), "an earlier user's data") << "the refused run cleared the user data";
    RemoveTree(Base::CFileUtils::GetUserDataDir());
    Note(m_case + ": exit code " + std::to_string(code) + ", the earlier folders kept");
}

// Run with the package whose ThirdPluginServer archive is damaged: the installation goes on past it, tells which
// component failed, and ends with 1603 instead of reporting success.
TEST_F(FullE2e, DamagedComponentEndsWithFailure)
{
    {
        SetupProcess setup(L"s", m_temp);
        ASSERT_TRUE(setup.Started());
        EXPECT_EQ(setup.WaitExit(kInstallTimeoutMs), 1603) << RunLog();
        const std::string log = RunLog();
        EXPECT_NE(log.find("the silent install finished with failures"), std::string::npos) << log;
        EXPECT_NE(log.find("failed: "), std::string::npos) << log;
    }
    ClearRegistrations();
    // A removal takes the services too: a service the first run registered would otherwise be one of
    // another installation, which a first installation refuses to replace, and its running program
    // would keep files of the install root.
    const int brandType = SetUp::CConfigXmlHandler::GetInstance()->GetBrandType();
    for (const SetUp::ComponentRow& row : SetUp::ComponentRows())
        for (const std::string& service : SetUp::RowServices(row, brandType)) {
            Base::CServerManager::GetInstance()->stopService(service);
            Base::CServerManager::GetInstance()->deleteService(service);
        }
    RemoveTree(m_installRoot);

    m_logStart = ReadFile(m_logFile).size();
    SetupProcess setup(L"", m_temp);
    ASSERT_TRUE(setup.Started());
    ASSERT_TRUE(AcceptAndInstall(setup));
    ASSERT_TRUE(setup.WaitWindow(IDC_INSTALL_PROGRESS, kPageTimeoutMs)) << "the progress page did not open";
    // The engine names the failed component in a box at its end.
    HWND box = setup.WaitWindow(kBoxWaitLine, kInstallTimeoutMs, L"#32770");
    ASSERT_TRUE(box) << "the failures box";
    UiDriver::Settle(box);
    const bool chinese = GetUserDefaultLangID() == 0x0804;
    EXPECT_NE(BoxMessage(box).find(chinese ? L"\u672a\u80fd\u5b8c\u6574\u5b89\u88c5" : L"did not install"),
              std::wstring::npos)
        << Base::WStringToString(BoxMessage(box));
    EXPECT_TRUE(UiDriver::Click(box, kBoxAction));
    HWND finish = setup.WaitWindow(IDC_FINISH_COMPLETE, kInstallTimeoutMs);
    ASSERT_TRUE(finish) << "the finish page did not open";
    UiDriver::Settle(finish);
    Shoot(finish, m_case + "_4_finish_page");
    EXPECT_EQ(UiDriver::Text(finish, -1), chinese
                                              ? L"\u5b89\u88c5\u5df2\u7ed3\u675f\uff0c\u4f46\u6709\u9519\u8bef\u3002"
                                              : L"Installation finished with errors.")
        << "no claim of success";
    // Said in the failure colour, not the success colour.
    const UiDriver::RedAndGreen colours = UiDriver::RedAndGreenPixels(UiDriver::Control(finish, -1));
    EXPECT_GT(colours.red, 0);
    EXPECT_EQ(colours.green, 0);
    EXPECT_TRUE(UiDriver::Click(finish, IDC_FINISH_COMPLETE));
    // Complete finds the 7-Zip log of the archive that did not unpack and says so too.
    HWND extraction = setup.WaitWindow(kBoxWaitLine, kPageTimeoutMs, L"#32770");
    ASSERT_TRUE(extraction) << "the extraction-failed box";
    EXPECT_TRUE(UiDriver::Click(extraction, kBoxAction));
    EXPECT_EQ(setup.WaitExit(kPageTimeoutMs), 1603) << RunLog();
    EXPECT_NE(RunLog().find("the installation finished with failures"), std::string::npos);
    Note(m_case + ": silent and attended runs end with 1603 after the failure was told");
}

} // namespace
