// The desktop client's package at its start: the refusals that come before anything changes (a folder
// the command line gives that breaks the path rule or is relative, the platform's own client installed, leftovers of
// an earlier client that cannot be cleared), and the quiet reinstall into the registered folder.
#include "E2eSupport.h"

#include <string>
#include <vector>

#include "engine/ProcessMgr.h"

using namespace e2e;

namespace {

class ClientStartE2e : public SetupE2e {
protected:
    void SetUp() override
    {
        SetupE2e::SetUp();
        if (SetUp::CConfigXmlHandler::GetInstance()->GetProductType() != SetUp::kProductClient)
            GTEST_SKIP() << "a case of the desktop-client package";
        m_brandFolder = std::string(kRoot).substr(0, 3) + "Program Files (x86)\\" + m_brand;
        // A copy of the installed machine keeps what its installation left.
        if (!OnInstalledMachine()) {
            ForgetStandinInstallation();
            RemoveTree(m_brandFolder);
        }
    }
    void TearDown() override
    {
        SetupE2e::TearDown();
        ForgetStandinInstallation();
        RemoveTree(m_brandFolder);
    }

    // The full platform installed with its desktop client, as its installer registers them: the
    // platform's folder with its "Client" folder, and the client's uninstall key.
    void RegisterPlatformWithItsClient()
    {
        SetUp::CRegeditInfo registry;
        const std::string platform = m_root + "\\Platform";
        MakeFolders(platform + "\\Client");
        const std::string full = kWowUninstall + registry.GetProductGUID(SetUp::kProductFull);
        ASSERT_TRUE(SetRegString(HKEY_LOCAL_MACHINE, full, KEY_WOW64_64KEY, "InstallLocation", platform));
        ASSERT_TRUE(SetRegString(HKEY_LOCAL_MACHINE, full, KEY_WOW64_64KEY, "DisplayName", "Vantrel Platform"));
        const std::string client = kWowUninstall + registry.GetProductGUID(SetUp::kProductClient);
        ASSERT_TRUE(SetRegString(HKEY_LOCAL_MACHINE, client, KEY_WOW64_64KEY, "DisplayName", "Vantrel Client"));
    }

    // Whether the run installed anything of the client: an uninstall entry written or a client folder.
    bool ClientInstalled(const std::string& folder) const
    {
        SetUp::CRegeditInfo registry;
        return !registry.GetInstallLocation(SetUp::kProductClient, HKEY_LOCAL_MACHINE).empty() ||
               !registry.GetInstallLocation(SetUp::kProductClient, HKEY_CURRENT_USER).empty() ||
               Exists(folder + "\\Client") || Exists(m_brandFolder);
    }

    std::string m_brandFolder;
};

// A folder on the command line goes into the client's command lines: one that breaks the path rule is
// refused before anything changes, and nothing of it ever reaches the command interpreter.
TEST_F(ClientStartE2e, QuietInstallRefusesAFolderTheCommandInterpreterWouldRead)
{
    const std::string injected = m_root + "\\injected.txt";
    const std::string hostile[] = {
        "C:\\Client\" & echo injected> \"" + injected + "\" & \"",
        "C:\\Client & echo injected> " + injected,
        "C:\\Client%TEMP%",
        "C:\\Client^&x",
        "C:\\Client|more",
        "C:\\Client\"",
    };
    for (const std::string& folder : hostile) {
        m_logStart = ReadFile(m_logFile).size();
        SetupProcess setup(Base::StringToWString(folder), m_temp);
        ASSERT_TRUE(setup.Started());
        EXPECT_EQ(setup.WaitExit(kPageTimeoutMs), 1639) << folder;
        const std::string log = RunLog();
        EXPECT_NE(log.find("is not a valid install path"), std::string::npos) << folder << "\n" << log;
        EXPECT_EQ(log.find("quiet client install into"), std::string::npos) << folder;
        EXPECT_FALSE(Exists(injected)) << folder;
        EXPECT_FALSE(Exists("C:\\Client")) << folder;
        EXPECT_FALSE(ClientInstalled("C:\\Client")) << folder;
    }
    Note(m_case + ": " + std::to_string(sizeof(hostile) / sizeof(hostile[0])) + " folders refused with 1639");
}

// A folder on the command line must be absolute ("X:\...") and name the folder it is written as: a
// relative one would land below whatever folder the deployment tool started the program in, and one
// with "." or "..", a trailing dot or blank (which Windows drops), a device name or a reserved character
// names another folder, a device or none. It is refused before anything changes: the leftovers of an
// earlier client are not cleared, the 7-Zip error logs of an earlier run stay, and our client, which the
// installation would end, keeps running.
TEST_F(ClientStartE2e, QuietInstallRefusesAFolderBreakingThePathRuleBeforeAnythingChanges)
{
    // The platform's folder holds a client of ours (without the client's own registration, the
    // platform's client does not count as installed and the client package may go on).
    const std::string platform = m_root + "\\Platform";
    const std::string full = kWowUninstall + SetUp::CRegeditInfo().GetProductGUID(SetUp::kProductFull);
    ASSERT_TRUE(SetRegString(HKEY_LOCAL_MACHINE, full, KEY_WOW64_64KEY, "InstallLocation", platform));
    const std::string cache = Base::CFileUtils::GetPublicDir() + m_brand + "Client";
    WriteFile(cache + "\\kept.txt", "an earlier client's cache");
    const std::string unzipErrors = Base::CFileUtils::GetPublicDir() + m_brand + "\\install_log\\unzip_info\\7z.log";
    WriteFile(unzipErrors, "an earlier run's unpacking errors");
    IdleProgram client(platform + "\\Client\\" + SetUp::CConfigXmlHandler::GetInstance()->GetClientName());
    ASSERT_TRUE(client.Running());
    const std::string folders[] = {
        // Relative.
        "relative\\folder", "silent", "C:relative",
        // Another folder than the one written.
        "C:\\Client\\..\\Windows", "C:\\Client\\.\\x", "C:\\Client.", "C:\\Client \\x", "C:\\Client ",
        // Devices, with or without an extension.
        "C:\\Client\\CON", "C:\\Client\\nul.txt", "C:\\Client\\aux\\x", "C:\\Client\\COM1", "C:\\Client\\lpt9.log",
        // Reserved characters.
        "C:\\Client<x", "C:\\Client?", "C:\\Client*"};
    for (const std::string& folder : folders) {
        m_logStart = ReadFile(m_logFile).size();
        SetupProcess setup(Base::StringToWString(folder), m_temp);
        ASSERT_TRUE(setup.Started());
        EXPECT_EQ(setup.WaitExit(kPageTimeoutMs), 1639) << folder << "\n" << RunLog();
        const std::string log = RunLog();
        EXPECT_NE(log.find("[" + folder + "] is not a valid install path"), std::string::npos) << folder << "\n"
                                                                                                << log;
        EXPECT_EQ(log.find("quiet client install into"), std::string::npos) << folder;
        EXPECT_TRUE(client.Running()) << folder << ": our client was ended";
        EXPECT_EQ(ReadFile(cache + "\\kept.txt"), "an earlier client's cache")
            << folder << ": the leftovers were moved";
        EXPECT_EQ(ReadFile(unzipErrors), "an earlier run's unpacking errors") << folder << ": the logs were cleared";
        EXPECT_FALSE(Exists("C:\\Client")) << folder;
        EXPECT_FALSE(ClientInstalled("C:\\Client")) << folder;
        if (folder.compare(0, 3, "C:\\") != 0) {
            EXPECT_FALSE(Exists(folder)) << folder;
            EXPECT_FALSE(ClientInstalled(folder)) << folder;
        }
    }
    // The client is one the installation ends: the refusal, not the look-up, kept it running.
    SetUp::CProcessMgr::GetInstance()->TerminateClient();
    EXPECT_TRUE(client.WaitEnded()) << "the test's client is not one the installer counts as ours";
    RemoveTree(cache);
    Note(m_case + ": " + std::to_string(sizeof(folders) / sizeof(folders[0])) +
         " folders refused with 1639, our client running, the leftovers and logs kept");
}

// Exactly "/q" installs for all users, which only an administrator may: run by a user who is none,
// the quiet installation ends with 740 and a log line, and installs nothing.
TEST_F(ClientStartE2e, QuietInstallWithoutAdministratorRightsEndsWith740)
{
    HANDLE started = StartAsNonAdministrator(L"\"" + g_setup + L"\" /q", m_temp);
    ASSERT_TRUE(started) << "no limited token to start the installation with";
    const DWORD waited = WaitForSingleObject(started, kPageTimeoutMs);
    DWORD code = 0;
    GetExitCodeProcess(started, &code);
    CloseHandle(started);
    ASSERT_EQ(waited, WAIT_OBJECT_0) << RunLog();
    const std::string log = RunLog();
    EXPECT_EQ(code, 740u) << log;
    EXPECT_NE(log.find("The MSI Format installer can not use non-administrator install"), std::string::npos) << log;
    EXPECT_EQ(log.find("quiet client install into"), std::string::npos) << log;
    EXPECT_FALSE(ClientInstalled(m_brandFolder));
    Note(m_case + ": exit code " + std::to_string(code) + ", nothing installed");
}

// The platform's own client installed: without a user, its code and a log line; the client package
// installs nothing beside it. A running client is named first (32).
TEST_F(ClientStartE2e, PlatformClientInstalledRefusesTheQuietInstall)
{
    RegisterPlatformWithItsClient();
    const std::string folder = m_root + "\\Quiet Client";
    {
        IdleProgram client(m_root + "\\Running\\" + SetUp::CConfigXmlHandler::GetInstance()->GetClientName());
        ASSERT_TRUE(client.Running());
        SetupProcess setup(Base::StringToWString(folder), m_temp);
        ASSERT_TRUE(setup.Started());
        EXPECT_EQ(setup.WaitExit(kPageTimeoutMs), 32) << RunLog();
        EXPECT_NE(RunLog().find("message not shown in a run without a user: Please exit the " + m_brand +
                                " client program first."),
                  std::string::npos)
            << RunLog();
        EXPECT_TRUE(client.Running()) << "the client is the user's to close";
    }
    // The refusal changes nothing: the platform's client keeps its background program.
    IdleProgram companion(m_root + "\\Platform\\Client\\TuvoPD.exe");
    ASSERT_TRUE(companion.Running());
    m_logStart = ReadFile(m_logFile).size();
    SetupProcess setup(Base::StringToWString(folder), m_temp);
    ASSERT_TRUE(setup.Started());
    EXPECT_EQ(setup.WaitExit(kPageTimeoutMs), 1638) << RunLog();
    const std::string log = RunLog();
    EXPECT_NE(log.find("the platform's desktop client is installed"), std::string::npos) << log;
    EXPECT_NE(log.find("It cannot be installed on the same server with Vantrel Platform."), std::string::npos) << log;
    EXPECT_EQ(log.find("quiet client install into"), std::string::npos) << log;
    EXPECT_FALSE(Exists(folder));
    EXPECT_TRUE(companion.Running()) << "the refusal ended the platform client's background program";
    Note(m_case + ": running client 32, installed platform client 1638, nothing installed or ended");
}

// The same with a user: the box says why, and the run ends with its code when it is closed.
TEST_F(ClientStartE2e, PlatformClientInstalledIsTold)
{
    RegisterPlatformWithItsClient();
    SetupProcess setup(L"", m_temp);
    ASSERT_TRUE(setup.Started());
    HWND box = setup.WaitWindow(kBoxWaitLine, kPageTimeoutMs, L"#32770");
    ASSERT_TRUE(box) << RunLog();
    UiDriver::Settle(box);
    Shoot(box, m_case + "_platform_client");
    EXPECT_EQ(BoxMessage(box), L"It cannot be installed on the same server with Vantrel Platform.");
    EXPECT_EQ(setup.WaitWindow(IDC_START_NEXT, 0), nullptr) << "no start page";
    EXPECT_TRUE(UiDriver::Click(box, kBoxAction));
    EXPECT_EQ(setup.WaitExit(kPageTimeoutMs), 1638) << RunLog();
    Note(m_case + ": box shown, exit code 1638");
}

// Leftovers of an earlier client (its cache below the public folder) are cleared before a quiet
// installation; one that cannot be cleared ends the run with 1603 and a log line naming it, no box.
TEST_F(ClientStartE2e, ClientCacheThatCannotBeClearedEndsTheQuietInstall)
{
    const std::string cache = Base::CFileUtils::GetPublicDir() + m_brand + "Client";
    const std::string folder = m_root + "\\Quiet Client";
    {
        UnclearableFolder held(cache);
        ASSERT_TRUE(held.Ready());
        SetupProcess setup(Base::StringToWString(folder), m_temp);
        ASSERT_TRUE(setup.Started());
        EXPECT_EQ(setup.WaitExit(kPageTimeoutMs), 1603) << RunLog();
        const std::string log = RunLog();
        EXPECT_NE(log.find("delete client cache failed"), std::string::npos) << log;
        EXPECT_NE(log.find(cache + " exists and cannot be deleted."), std::string::npos) << log;
        EXPECT_EQ(log.find("quiet client install into"), std::string::npos) << log;
        EXPECT_TRUE(Exists(cache + "\\held.dat"));
        EXPECT_FALSE(ClientInstalled(folder));
    }
    // Once nothing holds it, the leftover goes and the installation runs.
    m_logStart = ReadFile(m_logFile).size();
    {
        SetupProcess setup(Base::StringToWString(folder), m_temp);
        ASSERT_TRUE(setup.Started());
        EXPECT_EQ(setup.WaitExit(kInstallTimeoutMs), 0) << RunLog();
    }
    EXPECT_FALSE(Exists(cache));
    EXPECT_TRUE(ClientInstalled(folder));
    RemoveTree(folder);
    Note(m_case + ": exit code 1603 and nothing installed while the cache is held, 0 once it is not");
}

// Installed once, the client is installed again into its registered folder by any command line; with
// exactly "/q" and no registered folder, into the brand's folder, never Program Files itself.
TEST_F(ClientStartE2e, QuietReinstallIntoTheRegisteredFolder)
{
    const std::string folder = InstalledClientFolder();
    ASSERT_NO_FATAL_FAILURE(InstalledPackage());
    std::vector<std::string> files;
    ListFiles(folder + "\\Client", "", files);
    ASSERT_FALSE(files.empty());
    const std::string removed = folder + "\\Client\\" + files.front();
    ASSERT_TRUE(DeleteFileW(Base::StringToWString(removed).c_str()));

    m_logStart = ReadFile(m_logFile).size();
    {
        SetupProcess setup(L"again", m_temp);
        ASSERT_TRUE(setup.Started());
        EXPECT_EQ(setup.WaitExit(kInstallTimeoutMs), 0) << RunLog();
    }
    EXPECT_NE(RunLog().find("quiet client reinstall into [" + folder + "]"), std::string::npos) << RunLog();
    EXPECT_TRUE(Exists(removed)) << "the reinstall puts back " << removed;

    // The registration without its folder: "/q" takes the brand's folder.
    SetUp::CRegeditInfo registry;
    const std::string key = kWowUninstall + registry.GetProductGUID(SetUp::kProductClient);
    HKEY entry = nullptr;
    ASSERT_EQ(RegOpenKeyExW(HKEY_LOCAL_MACHINE, Base::StringToWString(key).c_str(), 0, KEY_SET_VALUE | KEY_WOW64_64KEY,
                            &entry),
              ERROR_SUCCESS);
    RegDeleteValueW(entry, L"InstallLocation");
    RegCloseKey(entry);
    m_logStart = ReadFile(m_logFile).size();
    {
        SetupProcess setup(L"/q", m_temp);
        ASSERT_TRUE(setup.Started());
        EXPECT_EQ(setup.WaitExit(kInstallTimeoutMs), 0) << RunLog();
    }
    EXPECT_NE(RunLog().find("quiet client reinstall into [" + m_brandFolder + "]"), std::string::npos) << RunLog();
    EXPECT_TRUE(Exists(m_brandFolder + "\\Client"));
    EXPECT_FALSE(Exists(std::string(kRoot).substr(0, 3) + "Program Files (x86)\\Client"))
        << "the client never lands in Program Files itself";
    Note(m_case + ": reinstalled into " + folder + ", then with \"/q\" into " + m_brandFolder);
    RemoveTree(folder);
}

} // namespace
