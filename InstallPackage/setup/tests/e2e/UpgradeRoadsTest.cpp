// The unattended upgrades over an earlier release (an installation of the test package whose registered
// version was set back): the full platform's silent upgrade with its refusals and its database-upgrade
// check, the desktop client's quiet upgrade, and the storage-access package's silent upgrade.
#include "E2eSupport.h"

#include <string>
#include <vector>

#include "ExitCodes.h"
#include "UpgradeIds.h"
#include "base/ServerManager.h"
#include "components/PlatformProcesses.h"

using namespace e2e;

namespace {

const char kPackageVersion[] = "2.4.1";

// Tells the stand-in upgrade tool how to answer (a file of its record folder), or stops telling it.
void TellUpgradeTool(const std::string& what, const std::string& value)
{
    const std::string file = StandinRecordFolder() + "\\DBUpgradeTool." + what;
    if (value.empty())
        DeleteFileA(file.c_str());
    else
        WriteFile(file, value);
}

std::string ServicesNotRunning()
{
    std::string missing;
    for (const std::string& service : PlatformServerServices())
        if (!Base::CServerManager::GetInstance()->isServiceRunning(service))
            missing += " \"" + service + "\"";
    return missing;
}

class SilentUpgradeE2e : public FullE2e {
protected:
    long long RunSilent(std::string& log)
    {
        m_logStart = ReadFile(m_logFile).size();
        SetupProcess setup(L"s", m_temp);
        if (!setup.Started())
            return -1;
        const long long code = setup.WaitExit(kInstallTimeoutMs);
        log = RunLog();
        return code;
    }
};

// One machine, one earlier release, the silent upgrade's refusals and ends in turn: a customised
// installation (1638), the video player running (32) and a failed database-upgrade check (1627) change
// nothing and leave the earlier version registered; then the check asks for the implicit upgrade, which
// runs first without a question, and the upgrade ends with 0, the new version registered and every
// service of the platform registered and running.
TEST_F(SilentUpgradeE2e, SilentUpgradeOverAnEarlierRelease)
{
    ASSERT_NO_FATAL_FAILURE(InstalledPlatform());
    std::string log;

    ASSERT_TRUE(SetInstalledReleaseBack(SetUp::kProductFull, kEarlierRelease, true));
    EXPECT_EQ(RunSilent(log), SetUp::kExitProductConflict) << log;
    EXPECT_NE(log.find("Confirm to upgrade?"), std::string::npos) << log;
    EXPECT_EQ(log.find("operation begins"), std::string::npos) << "nothing starts\n" << log;
    EXPECT_EQ(RegisteredVersion(SetUp::kProductFull), kEarlierRelease);
    Note(m_case + ": the customised installation refused, the earlier version stays");

    ASSERT_TRUE(SetInstalledReleaseBack(SetUp::kProductFull));
    {
        IdleProgram player(m_root + "\\Player\\" + SetUp::kVideoPlayerExeName);
        ASSERT_TRUE(player.Running());
        EXPECT_EQ(RunSilent(log), SetUp::kExitProgramRunning) << log;
        EXPECT_TRUE(player.Running()) << "the refused upgrade ended the player";
    }
    EXPECT_EQ(log.find("operation begins"), std::string::npos) << "nothing starts\n" << log;
    EXPECT_EQ(RegisteredVersion(SetUp::kProductFull), kEarlierRelease);
    Note(m_case + ": the running player refused the upgrade");

    TellUpgradeTool("errorcode", "6");
    EXPECT_EQ(RunSilent(log), SetUp::kExitDatabaseUpgradeFailed) << log;
    TellUpgradeTool("errorcode", "");
    EXPECT_NE(log.find("CheckDbUpgradeType failed."), std::string::npos) << log;
    EXPECT_EQ(log.find("the repair operation begins"), std::string::npos) << "no part upgraded\n" << log;
    EXPECT_EQ(RegisteredVersion(SetUp::kProductFull), kEarlierRelease);
    Note(m_case + ": the failed check ended the upgrade with 1627");

    TellUpgradeTool("step", "2");
    const long long code = RunSilent(log);
    TellUpgradeTool("step", "");
    EXPECT_EQ(code, 0) << log;
    EXPECT_NE(log.find("database upgrade type 2"), std::string::npos) << log;
    EXPECT_NE(log.find("upgrade stage implicit database upgrade: done"), std::string::npos) << log;
    EXPECT_LT(log.find("upgrade stage implicit database upgrade: done"), log.find("the repair operation begins")) << log;
    EXPECT_NE(log.find("the silent upgrade finished"), std::string::npos) << log;
    EXPECT_EQ(RegisteredVersion(SetUp::kProductFull), kPackageVersion);
    EXPECT_EQ(ServicesNotRunning(), "") << log;
    Note(m_case + ": the upgrade ended with " + std::to_string(code) + ", version " +
         RegisteredVersion(SetUp::kProductFull) + " registered");
}

// The upgrade tool of an earlier run still runs (it may be converting): the silent upgrade is refused by the
// database-upgrade check with 1618 before any program is ended, whether the tool is seen running in its
// folder or the agent's refusal marker says that the agent runs it; the tool, the agent's desktop program
// and the web engine's process run on, the earlier version stays registered.
TEST_F(SilentUpgradeE2e, EarlierRunsUpgradeToolStillRunningEndsWith1618AndEndsNothing)
{
    ASSERT_NO_FATAL_FAILURE(InstalledPlatform());
    ASSERT_TRUE(SetInstalledReleaseBack(SetUp::kProductFull));
    IdleProgram agentGui(m_installRoot + "\\VRX Servers\\Desktop\\TuvoAgentGUI.exe");
    IdleProgram webEngine(m_installRoot + "\\Client Desktop\\TuvoPD.exe");
    ASSERT_TRUE(agentGui.Running());
    ASSERT_TRUE(webEngine.Running());
    std::string log;

    {
        SCOPED_TRACE("the tool seen running");
        // A program of the tool's name running from the tool's folder.
        const std::string tool = m_installRoot + "\\VRX Servers\\DBUpgradeTool\\DBUpgradeTool.exe";
        IdleProgram earlier(tool);
        ASSERT_TRUE(earlier.Running()) << tool;
        const long long code = RunSilent(log);
        const bool toolRunning = earlier.Running();
        EXPECT_EQ(code, SetUp::kExitAnotherInstall) << log;
        EXPECT_NE(log.find("DbUpgradeToolRunningTip"), std::string::npos) << log;
        EXPECT_TRUE(toolRunning) << "the earlier run's tool is never ended";
        Note(m_case + ": the running tool refused the silent upgrade with " + std::to_string(code));
    }
    EXPECT_EQ(log.find("operation begins"), std::string::npos) << "nothing starts\n" << log;
    EXPECT_TRUE(agentGui.Running()) << "the refused upgrade ended the agent's desktop program\n" << log;
    EXPECT_TRUE(webEngine.Running()) << "the refused upgrade ended the web engine's process\n" << log;
    EXPECT_EQ(RegisteredVersion(SetUp::kProductFull), kEarlierRelease);

    {
        SCOPED_TRACE("the agent's refusal marker");
        const std::string marker = m_installRoot + "\\VRX Servers\\TuvoAgent\\META_INFO\\TuvoAgent\\runtime_script"
                                                   "\\Processes\\DBUpgradeTool.poc.config";
        WriteFile(marker, "<Process/>");
        const long long code = RunSilent(log);
        DeleteFileA(marker.c_str());
        EXPECT_EQ(code, SetUp::kExitAnotherInstall) << log;
        EXPECT_NE(log.find("QEND-InstallPackage.dd50be69d12c460a91fb82487823a0a3.msg"), std::string::npos) << log;
        Note(m_case + ": the refusal marker refused the silent upgrade with " + std::to_string(code));
    }
    EXPECT_EQ(log.find("operation begins"), std::string::npos) << "nothing starts\n" << log;
    EXPECT_TRUE(agentGui.Running()) << "the refused upgrade ended the agent's desktop program\n" << log;
    EXPECT_TRUE(webEngine.Running()) << "the refused upgrade ended the web engine's process\n" << log;
    EXPECT_EQ(RegisteredVersion(SetUp::kProductFull), kEarlierRelease);
}

// The desktop client's package over its own earlier release: any command line but "d" upgrades the client
// in its registered folder (a file deleted since comes back) and registers the new version; so does the
// upgrade page's Upgrade, to the finish page.
class ClientUpgradeE2e : public SetupE2e {
protected:
    void SetUp() override
    {
        SetupE2e::SetUp();
        if (SetUp::CConfigXmlHandler::GetInstance()->GetProductType() != SetUp::kProductClient)
            GTEST_SKIP() << "a case of the desktop-client package";
        // A copy of the installed machine keeps what its installation left.
        if (!OnInstalledMachine())
            ForgetStandinInstallation();
    }
    void TearDown() override
    {
        SetupE2e::TearDown();
        ForgetStandinInstallation();
    }
};

TEST_F(ClientUpgradeE2e, QuietUpgradeInTheRegisteredFolder)
{
    const std::string folder = InstalledClientFolder();
    ASSERT_NO_FATAL_FAILURE(InstalledPackage());
    std::vector<std::string> files;
    ListFiles(folder + "\\Client", "", files);
    ASSERT_FALSE(files.empty());
    const std::string removed = folder + "\\Client\\" + files.front();
    ASSERT_TRUE(DeleteFileW(Base::StringToWString(removed).c_str()));
    ASSERT_TRUE(SetInstalledReleaseBack(SetUp::kProductClient));

    m_logStart = ReadFile(m_logFile).size();
    SetupProcess setup(L"/q", m_temp);
    ASSERT_TRUE(setup.Started());
    const long long code = setup.WaitExit(kInstallTimeoutMs);
    const std::string log = RunLog();
    EXPECT_EQ(code, 0) << log;
    EXPECT_NE(log.find("quiet client upgrade in [" + folder + "]"), std::string::npos) << log;
    EXPECT_NE(log.find("the quiet client upgrade finished"), std::string::npos) << log;
    EXPECT_TRUE(Exists(removed)) << "the upgrade puts back " << removed;
    EXPECT_EQ(RegisteredVersion(SetUp::kProductClient), kPackageVersion);
    Note(m_case + ": the quiet upgrade ended with " + std::to_string(code) + ", version " +
         RegisteredVersion(SetUp::kProductClient) + " registered");

    // Attended: the upgrade page's Upgrade reinstalls the client in the same folder, to the finish page.
    ASSERT_TRUE(DeleteFileW(Base::StringToWString(removed).c_str()));
    ASSERT_TRUE(SetInstalledReleaseBack(SetUp::kProductClient));
    m_logStart = ReadFile(m_logFile).size();
    SetupProcess attended(L"", m_temp);
    ASSERT_TRUE(attended.Started());
    HWND page = attended.WaitWindow(IDC_UPGRADE_NOW, kPageTimeoutMs);
    ASSERT_TRUE(page) << "the upgrade page did not open\n" << RunLog();
    UiDriver::Settle(page);
    EXPECT_TRUE(UiDriver::Click(page, IDC_UPGRADE_NOW));
    ASSERT_TRUE(attended.WaitWindow(IDC_INSTALL_PROGRESS, kPageTimeoutMs)) << RunLog();
    HWND finish = attended.WaitWindow(IDC_FINISH_COMPLETE, kInstallTimeoutMs);
    ASSERT_TRUE(finish) << "the finish page did not open\n" << RunLog();
    UiDriver::Settle(finish);
    Shoot(finish, m_case + "_attended_finish_page");
    EXPECT_TRUE(UiDriver::Click(finish, IDC_FINISH_COMPLETE));
    EXPECT_EQ(attended.WaitExit(kPageTimeoutMs), 0) << RunLog();
    const std::string attendedLog = RunLog();
    EXPECT_NE(attendedLog.find("client upgrade started into [" + folder + "]"), std::string::npos) << attendedLog;
    EXPECT_TRUE(Exists(removed)) << "the upgrade puts back " << removed;
    EXPECT_EQ(RegisteredVersion(SetUp::kProductClient), kPackageVersion);
    Note(m_case + ": the upgrade page's Upgrade reinstalled the client, version " +
         RegisteredVersion(SetUp::kProductClient) + " registered");
}

// The ADS, open-API and storage-access packages' silent upgrade over their earlier release, one body for
// the three: 0, the new version registered, the agent running again if it ran before.
class PackageUpgradeE2e : public SetupE2e {
protected:
    void SetUp() override
    {
        SetupE2e::SetUp();
        const int type = SetUp::CConfigXmlHandler::GetInstance()->GetProductType();
        if (type != SetUp::kProductSac && type != SetUp::kProductAds && type != SetUp::kProductOpenApi)
            GTEST_SKIP() << "a case of the ADS, open-API and storage-access packages";
        if (!OnInstalledMachine())
            ForgetStandinInstallation();
    }
    void TearDown() override
    {
        SetupE2e::TearDown();
        ForgetStandinInstallation();
    }
};

TEST_F(PackageUpgradeE2e, SilentUpgradeOverAnEarlierRelease)
{
    const int type = SetUp::CConfigXmlHandler::GetInstance()->GetProductType();
    ASSERT_NO_FATAL_FAILURE(InstalledPackage());
    // The upgrade brings back what ran before it.
    const bool agentRan = Base::CServerManager::GetInstance()->isServiceRunning("TuvoAgent");
    ASSERT_TRUE(SetInstalledReleaseBack(type));
    m_logStart = ReadFile(m_logFile).size();
    SetupProcess upgrade(L"s", m_temp);
    ASSERT_TRUE(upgrade.Started());
    const long long code = upgrade.WaitExit(kInstallTimeoutMs);
    const std::string log = RunLog();
    EXPECT_EQ(code, 0) << log;
    EXPECT_NE(log.find("upgrade stage upgrade of the installed parts: done"), std::string::npos) << log;
    EXPECT_NE(log.find("the silent upgrade finished"), std::string::npos) << log;
    EXPECT_EQ(RegisteredVersion(type), kPackageVersion);
    EXPECT_EQ(Base::CServerManager::GetInstance()->isServiceRunning("TuvoAgent"), agentRan) << log;
    Note(m_case + ": the silent upgrade ended with " + std::to_string(code) + ", version " + RegisteredVersion(type) +
         " registered; the agent " + (agentRan ? "ran before and runs again" : "did not run before and does not now"));
}

} // namespace
