#pragma once
// The end-to-end tests' shared support: the setup process under test, the helpers that read its log
// and its boxes, inspect and reset the machine, and the fixtures of the packages' roads. Each road's
// tests live in a file of their own (<Road>Test.cpp); E2eMain.cpp reads the command line.
#include "TestSupport.h"

#include <commctrl.h>
#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "InstallPageIds.h"
#include "LicenseIds.h"
#include "StartIds.h"
#include "UiDriver.h"
#include "base/FileUtils.h"
#include "config/Codes.h"
#include "config/ConfigXmlHandler.h"
#include "config/RegeditInfo.h"

namespace e2e {

using namespace enginetest;

// The program under test and the source folder of the platform's translations (the command line's
// --setup and --translations).
extern std::wstring g_setup;
extern std::string g_translations;

const char kRoot[] = "C:\\setup e2e";
const char kRefreshPath[] = "/KLEMA/Marrowby/Platform/V1/Language/UpdateList";
const char kWowUninstall[] = "SOFTWARE\\Wow6432Node\\Microsoft\\Windows\\CurrentVersion\\Uninstall\\";
const char kUserUninstall[] = "SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\Uninstall\\";
const int kBoxWaitLine = 1188; // a child only the one-button box has
const int kBoxAction = IDCANCEL;
const DWORD kPageTimeoutMs = 60 * 1000;
const DWORD kInstallTimeoutMs = 4 * 60 * 1000;

// The setup process under test; ended at the end of the test whatever happened.
class SetupProcess {
public:
    SetupProcess(const std::wstring& arguments, const std::string& temp)
    {
        std::wstring command = L"\"" + g_setup + L"\"";
        if (!arguments.empty())
            command += L" " + arguments;
        Start(command, temp);
    }
    // Another program of the machine, its command line as it stands (the same environment), started in
    // the given current folder (empty: this program's).
    struct OtherProgram {
        std::wstring commandLine;
        std::wstring currentFolder;
    };
    SetupProcess(const OtherProgram& program, const std::string& temp)
    {
        Start(program.commandLine, temp, program.currentFolder);
    }
    ~SetupProcess()
    {
        if (!m_process)
            return;
        if (WaitForSingleObject(m_process, 0) == WAIT_TIMEOUT) {
            TerminateProcess(m_process, 99);
            WaitForSingleObject(m_process, 10000);
        }
        CloseHandle(m_process);
    }
    bool Started() const { return m_process != nullptr; }
    DWORD Pid() const { return m_pid; }
    // The exit code once the process has ended by itself within the time-out; -1 otherwise.
    long long WaitExit(DWORD timeoutMs)
    {
        if (WaitForSingleObject(m_process, timeoutMs) != WAIT_OBJECT_0)
            return -1;
        DWORD code = 0;
        GetExitCodeProcess(m_process, &code);
        return code;
    }
    HWND WaitWindow(int childId, DWORD timeoutMs, const std::wstring& className = L"")
    {
        UiDriver::WindowQuery query;
        query.processId = m_pid;
        query.childId = childId;
        query.className = className;
        return UiDriver::WaitForWindow(query, timeoutMs);
    }

private:
    void Start(const std::wstring& command, const std::string& temp, const std::wstring& currentFolder = L"")
    {
        const std::wstring environment = Environment(temp);
        STARTUPINFOW startup{};
        startup.cb = sizeof(startup);
        PROCESS_INFORMATION info{};
        std::vector<wchar_t> line(command.begin(), command.end());
        line.push_back(L'\0');
        if (CreateProcessW(nullptr, line.data(), nullptr, nullptr, FALSE, CREATE_UNICODE_ENVIRONMENT,
                           const_cast<wchar_t*>(environment.c_str()),
                           currentFolder.empty() ? nullptr : currentFolder.c_str(), &startup, &info)) {
            m_process = info.hProcess;
            m_pid = info.dwProcessId;
            CloseHandle(info.hThread);
        }
    }

    // This program's environment with the run's own temporary folder.
    static std::wstring Environment(const std::string& temp)
    {
        std::wstring block;
        wchar_t* strings = GetEnvironmentStringsW();
        for (const wchar_t* entry = strings; *entry; entry += wcslen(entry) + 1) {
            std::wstring text = entry;
            const std::wstring upper = [&] {
                std::wstring u = text.substr(0, text.find(L'='));
                for (wchar_t& c : u)
                    c = towupper(c);
                return u;
            }();
            if (upper == L"TEMP" || upper == L"TMP")
                continue;
            block += text;
            block.push_back(L'\0');
        }
        FreeEnvironmentStringsW(strings);
        for (const wchar_t* name : {L"TEMP=", L"TMP="}) {
            block += name + Base::StringToWString(temp);
            block.push_back(L'\0');
        }
        block.push_back(L'\0');
        return block;
    }

    HANDLE m_process = nullptr;
    DWORD m_pid = 0;
};

// The text of a box's message (its read-only edit).
std::wstring BoxMessage(HWND box);

// A capture of a window once it has painted everything (the page and its controls); a text of the
// window that its control cuts fails the test (UiDriver::TextsThatDoNotFit).
void Shoot(HWND window, const std::string& name);

// The name of the dated log file the installer writes today ("log_yyyy-mm-dd.log").
std::string Today();

// The number that follows the last occurrence of the marker in the text; -1 when there is none.
long long ValueAfter(const std::string& text, const std::string& marker);

// A line of the run's report: printed, and appended to e2e-report.txt in the screenshot folder.
void Note(const std::string& line);

// What a program writes to its standard output, run to its end (at most the time-out).
std::string OutputOf(const std::wstring& command, DWORD timeoutMs);

// What a real installation of a test package leaves on the machine besides its folder and uninstall
// entry: the stand-in runtimes' registrations, the stand-ins' records, the cleaner's folder. The other
// tests of the run share the machine and expect none of it.
void ForgetStandinInstallation();

// Ends the process and every process it started, the parent first, as a machine that goes down does:
// nothing of the run gets to clean up. The services its scripts registered run on.
void EndProcessTree(DWORD pid);

// The services that the installed platform servers' rows must leave registered (the stream rows: the
// brand's main stream service), of the components that carry an archive in the test package.
std::vector<std::string> PlatformServerServices();
// Stops the service, deletes it and waits until it is gone (a test's own damage to an installation).
bool RemoveService(const std::string& service);
// The platform servers' services that are not registered, each quoted ("" when none is missing).
std::string MissingServices();

// An earlier release of the product, made from an installation of the test package: its registered
// version (for all users, else for this user) set back, so that the package meets it as an older version
// (install mode 3); rozMarked also marks its product file ("VRX Servers\Product.xml") as a customised
// version, and without it a mark made before goes. False when the product is not registered.
const char kEarlierRelease[] = "2.4.0";
bool SetInstalledReleaseBack(int productType, const std::string& version = kEarlierRelease, bool rozMarked = false);
// The version the product is registered with ("" when it is not).
std::string RegisteredVersion(int productType);
// A folder that cannot be cleared, as one whose file a running program holds: a file in it is held
// open without sharing, and the machine's recycle bin (Wine's is the XDG trash, which moves a folder by
// its Unix name whatever is open in it) takes nothing, so that the shell's deletion meets the held file.
// Both are given back when it ends.
class UnclearableFolder {
public:
    explicit UnclearableFolder(const std::string& folder)
    {
        MakeFolders(folder);
        WriteFile(folder + "\\held.dat", "in use");
        m_held = CreateFileW(Base::StringToWString(folder + "\\held.dat").c_str(), GENERIC_READ, 0, nullptr,
                             OPEN_EXISTING, 0, nullptr);
        wchar_t data[MAX_PATH] = {};
        if (!GetEnvironmentVariableW(L"XDG_DATA_HOME", data, MAX_PATH))
            return;
        std::wstring trash = L"Z:" + std::wstring(data) + L"/Trash";
        for (wchar_t& c : trash)
            if (c == L'/')
                c = L'\\';
        MakeFolders(Base::WStringToString(trash));
        m_trashFiles = trash + L"\\files";
        m_trashKept = trash + L"\\files.kept";
        if (GetFileAttributesW(m_trashFiles.c_str()) != INVALID_FILE_ATTRIBUTES &&
            !MoveFileW(m_trashFiles.c_str(), m_trashKept.c_str()))
            return;
        HANDLE blocker = CreateFileW(m_trashFiles.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW, 0, nullptr);
        if (blocker == INVALID_HANDLE_VALUE)
            return;
        CloseHandle(blocker);
        m_trashBlocked = true;
    }
    ~UnclearableFolder()
    {
        if (m_held != INVALID_HANDLE_VALUE)
            CloseHandle(m_held);
        if (m_trashBlocked) {
            DeleteFileW(m_trashFiles.c_str());
            MoveFileW(m_trashKept.c_str(), m_trashFiles.c_str());
        }
    }
    bool Ready() const { return m_held != INVALID_HANDLE_VALUE && m_trashBlocked; }

private:
    HANDLE m_held = INVALID_HANDLE_VALUE;
    std::wstring m_trashFiles, m_trashKept;
    bool m_trashBlocked = false;
};

// A program running on the machine: its process id and its program's path.
struct RunningProgram {
    DWORD pid = 0;
    std::wstring image;
};

// The running processes whose program's path the test accepts.
std::vector<RunningProgram> ProcessesWhere(const std::function<bool(const std::wstring& image)>& accept);
// The processes whose program is that file.
std::vector<RunningProgram> ProcessesOf(const std::wstring& program);

// Whether this machine is a copy of an installed machine (add_wine_test's INSTALLED or FROM_MACHINE
// installed-<package>): the full platform installed silently by the fixture test FullE2e.InstalledMachine,
// or the package of this test program by PackageInstalledE2e.InstalledMachine, its services started with
// the machine.
bool OnInstalledMachine();
// The folder into which the desktop-client package's quiet installation puts the client for the tests that
// start with it installed (its installed machine's, and their own installation's elsewhere).
std::string InstalledClientFolder();
// The file in which the fixture test lists the services of the installation that ran at its end, one
// a line.
std::string InstalledMachineServicesFile();
// The running services whose program lies below the folder.
std::vector<std::string> RunningServicesBelow(const std::string& folder);

// The uninstaller's copies that run from a folder of their own right below the temporary folder, one
// named after the product: <temp>\uninstall-<guid>-<...>\uninstall-<guid>.exe.
std::vector<RunningProgram> UninstallerCopiesIn(const std::string& temp, const std::string& guid);

// Starts the command as a user who is no administrator (with the limited token Windows gives such a user,
// linked to this program's administrator token) and the run's own temporary folder. The process's
// handle; nullptr when it did not start or there is no such token.
HANDLE StartAsNonAdministrator(const std::wstring& command, const std::string& temp);

// The stand-in program of the test packages (E2E_STANDIN_TOOL names it), copied to the path and started
// there with the argument "stay": it runs until it is ended. Its process id, 0 when it did not start.
DWORD StartStayingProgram(const std::string& path);
// The runs of the stand-in program at that path that were started as a desktop program is started:
// in its own folder, without arguments (its records' lines "<exe name>|<folder>|").
inline size_t PlainStartsOf(const std::string& path)
{
    const size_t slash = path.find_last_of('\\');
    const std::string name = path.substr(slash + 1);
    const std::string folder = path.substr(0, slash);
    size_t starts = 0;
    for (const std::string& line : Records(name))
        starts += _stricmp(line.c_str(), (name + "|" + folder + "|").c_str()) == 0 ? 1 : 0;
    return starts;
}

// The file names in a folder matching the pattern ("*.lnk").
std::vector<std::wstring> FilesIn(const std::wstring& folder, const std::wstring& pattern);

// This machine's recycle bin, made ready: Wine's is the XDG trash of $XDG_DATA_HOME, which the harness points
// into the machine's own folder (never the host's). Without its folders a deletion to the recycle bin
// deletes outright. Returns the trash's folder ("" without XDG_DATA_HOME).
std::wstring RecycleBin();

// The original paths (Unix paths, as Wine records them) of what lies in the trash.
std::vector<std::string> TrashedPaths(const std::wstring& trash);

// The Unix path of a Windows path, as Wine maps it ("" when it cannot).
std::string UnixPath(const std::string& path);

// How a test answers the uninstaller's copy: the removal's confirmation (OK or Cancel), the keep-data
// question (the questions after the first: "Yes", "No", its X, or the system menu's Close, which Alt+F4
// and the taskbar's "Close window" send too), every message closed, and on the restart page "restart later"
// and Complete.
enum class KeepDataAnswer { kNo, kYes, kClose, kSystemClose };
struct RemovalAnswers {
    bool confirm = true;
    KeepDataAnswer keepData = KeepDataAnswer::kNo;
    std::string shots; // the screenshots' names begin with it
    // When set, the uninstall page is asked for an answer (SendMessageTimeout) each time the driver looks
    // at the copy's windows while the page shows, and a probe counts as made during the clean-up while
    // this says the clean-up runs.
    std::function<bool()> cleanUpRunning;
    // When set, called with the uninstall finish page once it is shot, before Complete.
    std::function<void(HWND)> onFinishPage;
};

// What the copy showed, in order.
struct RemovalSeen {
    std::vector<std::wstring> questions;
    std::vector<std::wstring> messages;
    std::vector<std::string> pages;     // "uninstall", "finish", "restart"
    std::wstring status;                // the uninstall page's status line when the test first saw it
    std::wstring finishMessage;         // the uninstall finish page's message
    std::wstring restartHeading, restartAdvice;
    // The uninstall page's probes (only with RemovalAnswers::cleanUpRunning).
    int pageProbes = 0;
    int probesInCleanUp = 0;
    int unansweredProbes = 0;
    ULONGLONG slowestAnswerMs = 0;
};

// Answers the copy's boxes and drives its pages until it ends; returns its exit code, -1 when it did not
// end within the installation's time-out.
long long DriveRemoval(DWORD pid, const RemovalAnswers& answers, RemovalSeen& seen);

class SetupE2e : public testing::Test {
protected:
    void SetUp() override
    {
        m_case = testing::UnitTest::GetInstance()->current_test_info()->name();
        m_root = std::string(kRoot) + "\\" + m_case;
        RemoveTree(m_root);
        m_temp = m_root + "\\temp";
        MakeFolders(m_temp);

        SetUp::CConfigXmlHandler* config = SetUp::CConfigXmlHandler::GetInstance();
        ASSERT_TRUE(config->IsLoaded());
        config->InitProductGUID();
        m_brand = config->GetBrandName();
        m_logFile = Base::CFileUtils::GetPublicDir() + m_brand + "\\install_log\\" + Today();
        m_logStart = ReadFile(m_logFile).size();
        if (!OnInstalledMachine())
            ClearRegistrations();
    }

    void TearDown() override { ClearRegistrations(); }

    void ClearRegistrations()
    {
        SetUp::CRegeditInfo registry;
        for (int type : {SetUp::kProductFull, SetUp::kProductClient, SetUp::kProductAds, SetUp::kProductWyfeVarnet}) {
            const std::string guid = registry.GetProductGUID(type);
            DeleteRegTree(HKEY_LOCAL_MACHINE, kWowUninstall + guid, KEY_WOW64_64KEY);
            DeleteRegTree(HKEY_CURRENT_USER, kUserUninstall + guid, 0);
        }
    }

    // A full platform registered in the machine's uninstall keys, its web service configuration
    // pointing at two listeners of this program, and an old translation file to be replaced.
    void InstallSamplePlatform()
    {
        m_platform = m_root + "\\Full Platform";
        MakeFolders(m_platform + "\\VRX Servers");
        const std::string key = kWowUninstall + SetUp::CRegeditInfo().GetProductGUID(SetUp::kProductFull);
        ASSERT_TRUE(SetRegString(HKEY_LOCAL_MACHINE, key, KEY_WOW64_64KEY, "InstallLocation", m_platform));
        ASSERT_TRUE(SetRegString(HKEY_LOCAL_MACHINE, key, KEY_WOW64_64KEY, "DisplayVersion", "2.4.0"));
        m_http = std::make_unique<Listener>();
        m_http2 = std::make_unique<Listener>();
        WriteFile(m_platform + "\\VRX Servers\\Web Service\\Nginx\\conf\\nginx.conf",
                  "worker_processes 1;\nhttp {\n    upstream http_backend {\n        server 127.0.0.1:" +
                      std::to_string(m_http->Port()) +
                      ";\n    }\n    upstream http2_backend {\n        server 127.0.0.1:" +
                      std::to_string(m_http2->Port()) + ";\n    }\n}\n");
        WriteFile(m_platform + "\\VRX Servers\\SYS\\language\\en_US\\SysMessage.xml", "old");
    }

    // Install Now open: where the start page waits for the licence, its first click opens the licence page,
    // and leaving that page accepted opens Install Now. False (a failure added) when the page did not open.
    bool AcceptLicenceWhenAsked(SetupProcess& setup, HWND start)
    {
        if (UiDriver::IsEnabled(start, IDC_START_NEXT))
            return true;
        EXPECT_TRUE(UiDriver::Click(start, IDC_START_ACCEPT));
        UiDriver::WindowQuery query;
        query.processId = setup.Pid();
        query.childId = IDC_LICENSE_PRINT;
        query.exclude = start;
        HWND license = UiDriver::WaitForWindow(query, kPageTimeoutMs);
        if (!license) {
            ADD_FAILURE() << "the licence page did not open";
            return false;
        }
        EXPECT_TRUE(UiDriver::Click(license, IDC_LICENSE_CLOSE));
        EXPECT_TRUE(UiDriver::WaitForClose(license, kPageTimeoutMs));
        UiDriver::Settle(start);
        return true;
    }

    // The product of this test program installed silently ("s"; the desktop client quietly into
    // InstalledClientFolder()), the run ended with 0: the first step of the tests of the ADS, open-API,
    // storage-access and desktop-client packages whose subject is the installed product
    // (ASSERT_NO_FATAL_FAILURE(InstalledPackage())). On a copy of the package's installed machine
    // (add_wine_test's FROM_MACHINE) that installation is there already, and this waits until its services
    // run again, as at the end of the installation.
    void InstalledPackage();
    // On a copy of an installed machine: every service that its fixture test listed runs (each waited for).
    void InstalledServicesRunAgain();

    // What this run added to the dated log file of the public install-log folder.
    std::string RunLog() const
    {
        const std::string text = ReadFile(m_logFile);
        return text.size() >= m_logStart ? text.substr(m_logStart) : text;
    }

    std::string TempFolder() const { return m_temp + "\\InstallationTempFile"; }

    // Start page -> Next -> progress page -> finish page; returns the finish page.
    HWND DriveToFinish(SetupProcess& setup)
    {
        HWND start = setup.WaitWindow(IDC_START_NEXT, kPageTimeoutMs);
        if (!start) {
            ADD_FAILURE() << "the start page did not open";
            return nullptr;
        }
        UiDriver::Settle(start);
        Note(m_case + ": page passed: start page");
        Shoot(start, m_case + "_1_start_page");
        EXPECT_TRUE(UiDriver::IsEnabled(start, IDC_START_NEXT)) << "Next must be open without a licence acceptance";
        const auto next = std::chrono::steady_clock::now();
        EXPECT_TRUE(UiDriver::Click(start, IDC_START_NEXT));

        HWND progress = setup.WaitWindow(IDC_INSTALL_PROGRESS, kPageTimeoutMs);
        if (!progress) {
            ADD_FAILURE() << "the progress page did not open";
            return nullptr;
        }
        Note(m_case + ": page passed: progress page");
        // Neither close nor cancel for the language pack.
        EXPECT_FALSE(UiDriver::IsVisible(progress, IDC_PAGE_CLOSE));
        EXPECT_FALSE(UiDriver::IsVisible(progress, IDC_INSTALL_CANCEL));
        HWND bar = UiDriver::Control(progress, IDC_INSTALL_PROGRESS);
        if (UiDriver::WaitUntil([&] { return SendMessageW(bar, PBM_GETPOS, 0, 0) >= 20; }, kInstallTimeoutMs))
            Shoot(progress, m_case + "_2_progress_page");
        EXPECT_TRUE(UiDriver::Text(progress, IDC_INSTALL_HEADING).find(L"Language") != std::wstring::npos)
            << Base::WStringToString(UiDriver::Text(progress, IDC_INSTALL_HEADING));

        HWND finish = setup.WaitWindow(IDC_FINISH_COMPLETE, kInstallTimeoutMs);
        m_nextToFinishMs =
            std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - next).count();
        if (!finish) {
            ADD_FAILURE() << "the finish page did not open";
            return nullptr;
        }
        UiDriver::Settle(finish);
        Note(m_case + ": page passed: finish page");
        Shoot(finish, m_case + "_3_finish_page");
        EXPECT_FALSE(::IsWindowVisible(progress)) << "the progress page leaves the screen";
        EXPECT_FALSE(UiDriver::IsVisible(finish, IDC_FINISH_RUN_WEB)) << "no web client for the language pack";
        return finish;
    }

    void ExpectTranslationsCopied()
    {
        std::vector<std::string> files;
        ListFiles(g_translations, "", files);
        ASSERT_FALSE(files.empty()) << g_translations;
        int copied = 0;
        for (const std::string& file : files) {
            const std::string target = m_platform + "\\VRX Servers\\" + file;
            EXPECT_EQ(ReadFile(target), ReadFile(g_translations + "\\" + file)) << target;
            copied += Exists(target) ? 1 : 0;
        }
        Note(m_case + ": files copied into the platform: " + std::to_string(copied) + " of " +
             std::to_string(files.size()));
    }

    void ExpectRefreshed()
    {
        for (Listener* listener : {m_http.get(), m_http2.get()}) {
            const std::vector<Request> requests = listener->Requests();
            ASSERT_EQ(requests.size(), 1u);
            EXPECT_EQ(requests[0].method, "POST");
            EXPECT_EQ(requests[0].target, kRefreshPath);
        }
        Note(m_case +
             ": refresh requests received: " + std::to_string(m_http->Requests().size() + m_http2->Requests().size()));
    }

    std::string m_case, m_root, m_temp, m_brand, m_logFile, m_platform;
    size_t m_logStart = 0;
    long long m_nextToFinishMs = 0;
    std::unique_ptr<Listener> m_http, m_http2;
};

class FullE2e : public SetupE2e {
protected:
    void SetUp() override
    {
        SetupE2e::SetUp();
        if (SetUp::CConfigXmlHandler::GetInstance()->GetProductType() != SetUp::kProductFull)
            GTEST_SKIP() << "a case of the full-platform package";
        wchar_t system[MAX_PATH] = {};
        GetSystemDirectoryW(system, MAX_PATH);
        m_installRoot = std::string(1, static_cast<char>(system[0])) + ":\\Program Files (x86)\\" + m_brand;
        if (!OnInstalledMachine()) {
            RemoveTree(m_installRoot);
            ForgetStandinInstallation();
        }
    }
    void TearDown() override
    {
        if (m_keepInstallation)
            return;
        SetupE2e::TearDown();
        RemoveTree(m_installRoot);
        ForgetStandinInstallation();
    }

    // Start page (licence accepted through the first click on its box) -> Install Now.
    HWND AcceptAndInstall(SetupProcess& setup)
    {
        HWND start = AcceptLicence(setup);
        if (start) {
            EXPECT_TRUE(UiDriver::Click(start, IDC_START_NEXT));
        }
        return start;
    }

    // The start page with its licence accepted and Install Now enabled.
    HWND AcceptLicence(SetupProcess& setup)
    {
        HWND start = setup.WaitWindow(IDC_START_NEXT, kPageTimeoutMs);
        if (!start) {
            ADD_FAILURE() << "the start page did not open";
            return nullptr;
        }
        UiDriver::Settle(start);
        Note(m_case + ": page passed: start page");
        Shoot(start, m_case + "_1_start_page");
        EXPECT_FALSE(UiDriver::IsEnabled(start, IDC_START_NEXT)) << "Install Now waits for the licence";
        EXPECT_TRUE(UiDriver::Click(start, IDC_START_ACCEPT));
        UiDriver::WindowQuery query;
        query.processId = setup.Pid();
        query.childId = IDC_LICENSE_PRINT;
        query.exclude = start;
        HWND license = UiDriver::WaitForWindow(query, kPageTimeoutMs);
        if (!license) {
            ADD_FAILURE() << "the licence page did not open";
            return nullptr;
        }
        UiDriver::Settle(license);
        Note(m_case + ": page passed: licence page");
        Shoot(license, m_case + "_2_licence_page");
        EXPECT_TRUE(UiDriver::Click(license, IDC_LICENSE_CLOSE));
        EXPECT_TRUE(UiDriver::WaitForClose(license, kPageTimeoutMs));
        UiDriver::Settle(start);
        EXPECT_TRUE(UiDriver::IsEnabled(start, IDC_START_NEXT)) << "the accepted licence opens Install Now";
        return start;
    }

    // The full platform installed silently, the run ended with 0: the first step of the tests whose subject
    // is an installed platform (ASSERT_NO_FATAL_FAILURE(InstalledPlatform())). On a copy of the installed
    // machine (add_wine_test's INSTALLED) that installation is there already, and this waits until its
    // services run again, as at the end of the installation.
    void InstalledPlatform();

    bool InstallRootHolds(const std::string& name) const { return Exists(m_installRoot + "\\" + name); }

    // Whether the agent's desktop program was started (the stand-in records its run; it is started
    // without being waited for, so its record may come a moment after the installer ended).
    static bool AgentUiStarted()
    {
        return UiDriver::WaitUntil([] { return !Records("TuvoAgentGUI.exe").empty(); }, kPageTimeoutMs);
    }

    std::string m_installRoot;
    bool m_keepInstallation = false; // the fixture test leaves its installation to the machine it keeps
};

} // namespace e2e
