// The full platform's silent removal ("d") after its silent installation: what it takes (services,
// uninstall entry, shortcuts, start-menu folder, install root, the product's public data folder; never
// into the host's trash) and what it leaves (the log, another installation's agent, a service
// of another program).
#include "E2eSupport.h"

#include <shlobj.h>

#include <algorithm>
#include <string>
#include <vector>

#include "ExitCodes.h"
#include "base/ServerManager.h"
#include "config/MenuAndDesk.h"
#include "engine/ProcessMgr.h"
#include "plan/RunRecord.h"

using namespace e2e;

namespace {

std::wstring SpecialFolder(int csidl)
{
    wchar_t path[MAX_PATH] = {};
    return SUCCEEDED(SHGetFolderPathW(nullptr, csidl, nullptr, SHGFP_TYPE_CURRENT, path)) ? path : L"";
}

bool FolderExists(const std::wstring& folder)
{
    const DWORD attributes = GetFileAttributesW(folder.c_str());
    return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY);
}

TEST_F(FullE2e, SilentUninstallAfterSilentInstallLeavesNothing)
{
    ASSERT_NO_FATAL_FAILURE(InstalledPlatform());
    const std::string guid = SetUp::CRegeditInfo().GetProductGUID(SetUp::kProductFull);
    const std::wstring startMenu = SpecialFolder(CSIDL_COMMON_STARTMENU) + L"\\Programs\\" +
                                   SetUp::ShortcutFileName(Base::StringToWString(
                                       SetUp::CConfigXmlHandler::GetInstance()->GetProductFolderName()));
    const std::wstring desktop = SpecialFolder(CSIDL_COMMON_DESKTOPDIRECTORY);
    const std::vector<std::wstring> desktopShortcuts = FilesIn(desktop, L"*.lnk");
    const std::string publicData = Base::CFileUtils::GetPublicDir() + m_brand + "\\" + guid;
    const std::vector<std::string> services = PlatformServerServices();
    // What the removal must take is there.
    ASSERT_NE(OutputOf(L"uninstaller.exe --list", kPageTimeoutMs).find(guid), std::string::npos);
    EXPECT_TRUE(FolderExists(startMenu)) << Base::WStringToString(startMenu);
    EXPECT_FALSE(desktopShortcuts.empty());
    EXPECT_TRUE(Exists(publicData)) << publicData;
    for (const std::string& service : services)
        EXPECT_TRUE(Base::CServerManager::GetInstance()->isServiceExist(service)) << service;
    ASSERT_TRUE(Exists(m_installRoot + "\\VRX Servers"));
    const std::wstring trash = RecycleBin();
    ASSERT_FALSE(trash.empty()) << "no recycle bin of this machine";
    const size_t inTrashBefore = FilesIn(trash + L"\\files", L"*").size();
    const std::string unixRoot = UnixPath(m_installRoot);
    ASSERT_FALSE(unixRoot.empty()) << m_installRoot;

    m_logStart = ReadFile(m_logFile).size();
    SetupProcess setup(L"d", m_temp);
    ASSERT_TRUE(setup.Started());
    const long long code = setup.WaitExit(kInstallTimeoutMs);
    const std::string log = RunLog();
    EXPECT_EQ(code, 0) << log;
    EXPECT_NE(log.find("Slient uninstall finished."), std::string::npos) << log;
    EXPECT_NE(log.find("the silent uninstall finished"), std::string::npos) << log;

    for (const std::string& service : services)
        EXPECT_FALSE(Base::CServerManager::GetInstance()->isServiceExist(service)) << service;
    EXPECT_EQ(OutputOf(L"uninstaller.exe --list", kPageTimeoutMs).find(guid), std::string::npos);
    EXPECT_FALSE(FolderExists(startMenu)) << Base::WStringToString(startMenu);
    for (const std::wstring& shortcut : desktopShortcuts)
        EXPECT_FALSE(Exists(Base::WStringToString(desktop + L"\\" + shortcut))) << Base::WStringToString(shortcut);
    EXPECT_FALSE(Exists(m_installRoot)) << m_installRoot;
    // The product's public data folder goes; the installer's log stays beside it.
    EXPECT_FALSE(Exists(publicData)) << publicData;
    EXPECT_TRUE(Exists(m_logFile));
    // What the removal sends to the recycle bin (what is left of the install root once the components have
    // taken their folders) arrives in this machine's trash, with where it came from, and never in the host's.
    const std::vector<std::string> trashed = TrashedPaths(trash);
    EXPECT_TRUE(std::any_of(trashed.begin(), trashed.end(),
                            [&unixRoot](const std::string& path) {
                                return path == unixRoot || path.rfind(unixRoot + "/", 0) == 0;
                            }))
        << "nothing of " << unixRoot << " in the recycle bin; there: " << testing::PrintToString(trashed);
    wchar_t home[MAX_PATH] = {};
    if (GetEnvironmentVariableW(L"HOME", home, MAX_PATH)) {
        std::wstring hostTrash = std::wstring(L"Z:") + home + L"/.local/share/Trash/files";
        for (wchar_t& c : hostTrash)
            if (c == L'/')
                c = L'\\';
        EXPECT_TRUE(FilesIn(hostTrash, Base::StringToWString(m_brand) + L"*").empty()) << "the host's trash";
    }
    Note(m_case + ": exit code 0; services, entry, shortcuts, start-menu folder, install root and public data "
                  "folder gone; " +
         std::to_string(FilesIn(trash + L"\\files", L"*").size() - inTrashBefore) +
         " entries in this machine's recycle bin");
}

// A service registered for a program of another installation, started: the stand-in service of the test
// packages (built beside them) copied to `program`.
class OtherService {
public:
    OtherService(const std::string& name, const std::string& program) : m_name(name)
    {
        const std::wstring standin =
            g_setup.substr(0, g_setup.find_last_of(L'\\')) + L"\\tests\\fixtures\\standin_service.exe";
        MakeFolders(program.substr(0, program.find_last_of('\\')));
        if (!CopyFileW(standin.c_str(), Base::StringToWString(program).c_str(), FALSE))
            return;
        SC_HANDLE manager = OpenSCManagerA(nullptr, nullptr, SC_MANAGER_ALL_ACCESS);
        const std::string command = "\"" + program + "\"";
        SC_HANDLE service = CreateServiceA(manager, name.c_str(), name.c_str(), SERVICE_ALL_ACCESS,
                                           SERVICE_WIN32_OWN_PROCESS, SERVICE_DEMAND_START, SERVICE_ERROR_NORMAL,
                                           command.c_str(), nullptr, nullptr, nullptr, nullptr, nullptr);
        m_registered = service != nullptr;
        if (service) {
            StartServiceA(service, 0, nullptr);
            CloseServiceHandle(service);
        }
        CloseServiceHandle(manager);
        m_commandLine = CommandLine();
    }
    ~OtherService()
    {
        Base::CServerManager::GetInstance()->stopService(m_name);
        Base::CServerManager::GetInstance()->deleteService(m_name);
    }
    bool Registered() const { return m_registered; }
    bool Running() const
    {
        return UiDriver::WaitUntil([this] { return Base::CServerManager::GetInstance()->isServiceRunning(m_name); },
                                   kPageTimeoutMs);
    }
    std::string CommandLine() const
    {
        std::string line;
        Base::CServerManager::GetInstance()->getServiceCommandLine(m_name, line);
        return line;
    }
    const std::string& RegisteredCommandLine() const { return m_commandLine; }

private:
    std::string m_name;
    std::string m_commandLine;
    bool m_registered = false;
};

// The agent of another installation, which this one uses, and a service of another program under a name
// the components' rows list: both stay registered as they were and keep running through this
// installation's removal.
TEST_F(FullE2e, SilentUninstallLeavesAnotherInstallationsAgentAndAForeignService)
{
    OtherService agent("TuvoAgent", m_root + "\\Other Installation\\VRX Servers\\TuvoAgent\\TuvoAgent.exe");
    OtherService kps("KPS", m_root + "\\Other Platform\\KPS\\kps.exe");
    ASSERT_TRUE(agent.Registered() && kps.Registered());
    ASSERT_TRUE(agent.Running() && kps.Running());
    {
        SetupProcess setup(L"s", m_temp);
        ASSERT_TRUE(setup.Started());
        ASSERT_EQ(setup.WaitExit(kInstallTimeoutMs), 0) << RunLog();
    }
    m_logStart = ReadFile(m_logFile).size();
    SetupProcess setup(L"d", m_temp);
    ASSERT_TRUE(setup.Started());
    const long long code = setup.WaitExit(kInstallTimeoutMs);
    const std::string log = RunLog();
    EXPECT_EQ(code, 0) << log;
    for (const OtherService* other : {&agent, &kps}) {
        EXPECT_EQ(other->CommandLine(), other->RegisteredCommandLine()) << log;
        EXPECT_TRUE(other->Running()) << other->RegisteredCommandLine();
    }
    EXPECT_FALSE(Exists(m_installRoot)) << m_installRoot;
    Note(m_case + ": exit code " + std::to_string(code) + "; the other installation's agent and service run on");
}

// Without a registered installation there is nothing to remove: 1605, and nothing runs.
TEST_F(FullE2e, SilentUninstallWithoutAnInstallationEndsWith1605)
{
    SetupProcess setup(L"d", m_temp);
    ASSERT_TRUE(setup.Started());
    const long long code = setup.WaitExit(kPageTimeoutMs);
    const std::string log = RunLog();
    EXPECT_EQ(code, 1605) << log;
    EXPECT_EQ(log.find("uninstall component"), std::string::npos) << log;
}

// The removal record of this root as an earlier removal left it: its start lines naming the data path, and,
// when it ended, its end line with the exit code.
void WriteEarlierRemovalRecord(const std::string& root, const std::string& dataPath, int exitCode)
{
    SetUp::RunRecordStart start;
    start.operation = "uninstall";
    start.root = root;
    start.dataPath = dataPath;
    std::string text = SetUp::RunRecordStartLines(start);
    if (exitCode >= 0)
        text += SetUp::RunEndLine(SetUp::RunEndFacts(SetUp::RunEnd::kFailed, SetUp::StopReason::kNone, exitCode));
    WriteFile(SetUp::UninstallRunRecordPath(), text);
}

// An earlier removal of the root ended with 1603 while another installation was there, with its own data
// path; the product installed now has its data below its root. The next "d" takes the live data path
// and leaves the one the old record names (data the user kept then) untouched.
TEST_F(FullE2e, SilentUninstallTakesTheLiveDataPathNotAnEarlierRemovalsRecord)
{
    ASSERT_NO_FATAL_FAILURE(InstalledPlatform());
    const std::string live = m_installRoot + "\\VRX Servers\\PGData";
    ASSERT_TRUE(Exists(live)) << live;
    const std::string old = m_root + "\\Old Data\\PGData";
    WriteFile(old + "\\base\\1\\rows.dat", "the rows kept by the earlier removal");
    WriteEarlierRemovalRecord(m_installRoot, old, SetUp::kExitInstallFailure);

    m_logStart = ReadFile(m_logFile).size();
    SetupProcess setup(L"d", m_temp);
    ASSERT_TRUE(setup.Started());
    const long long code = setup.WaitExit(kInstallTimeoutMs);
    const std::string log = RunLog();
    EXPECT_EQ(code, 0) << log;
    EXPECT_EQ(ReadFile(old + "\\base\\1\\rows.dat"), "the rows kept by the earlier removal") << log;
    EXPECT_NE(log.find("the removal's data path: " + live), std::string::npos) << log;
    EXPECT_FALSE(Exists(live)) << live;
    EXPECT_FALSE(Exists(m_installRoot)) << m_installRoot;
    Note(m_case + ": exit code " + std::to_string(code) + "; the live data path went, the old record's stayed");
}

// A removal record that anyone could have written in the public folder, naming a folder of the user's as
// the data path of an unfinished removal of the root: it is not believed, said so in the log, and the
// folder with its file stays.
TEST_F(FullE2e, ForgedRemovalRecordNamingAUsersFolderIsNotBelieved)
{
    ASSERT_NO_FATAL_FAILURE(InstalledPlatform());
    wchar_t profile[MAX_PATH] = {};
    ASSERT_TRUE(GetEnvironmentVariableW(L"USERPROFILE", profile, MAX_PATH));
    const std::string users = Base::WStringToString(profile) + "\\Projects";
    WriteFile(users + "\\thesis.txt", "the user's own file");
    WriteEarlierRemovalRecord(m_installRoot, users, -1);

    m_logStart = ReadFile(m_logFile).size();
    SetupProcess setup(L"d", m_temp);
    ASSERT_TRUE(setup.Started());
    const long long code = setup.WaitExit(kInstallTimeoutMs);
    const std::string log = RunLog();
    EXPECT_EQ(code, 0) << log;
    EXPECT_EQ(ReadFile(users + "\\thesis.txt"), "the user's own file") << log;
    EXPECT_NE(log.find("the removal record's data path " + users + " is not believed"), std::string::npos) << log;
    EXPECT_FALSE(Exists(m_installRoot)) << m_installRoot;
    RemoveTree(users);
    Note(m_case + ": exit code " + std::to_string(code) + "; " + users + " and its file kept, the record not believed");
}

} // namespace
