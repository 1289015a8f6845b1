// setup.exe end to end: the real program in the prefix, with a sample installed platform registered
// the way its own installer does it, a web service configuration whose upstreams are listeners of
// this program, and the wizard driven through its pages.
//
//   setup_e2e_tests --setup <setup.exe> --translations <Language source folder>
//                   [--keep-going] [gtest options]
//
// The refresh requests come from the curl.exe that setup.exe unpacks with the refresher.
#include "TestSupport.h"

#include <commctrl.h>
#include <tlhelp32.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <chrono>
#include <cstdio>
#include <memory>
#include <sstream>

#include "InstallPageIds.h"
#include "LicenseIds.h"
#include "StartIds.h"
#include "UiDriver.h"
#include "base/ServerManager.h"
#include "base/FileUtils.h"
#include "components/ComponentTable.h"
#include "config/Codes.h"
#include "config/ConfigXmlHandler.h"
#include "config/Catalogue.h"
#include "config/RegeditInfo.h"
#include "config/VCRedist.h"
#include "engine/Deployment.h"
#include "engine/PartsAndComponents.h"
#include "engine/ProcessMgr.h"
#include "engine/RunRecordFile.h"
#include "res/ui/UiResourceIds.h"

using namespace enginetest;

namespace {

std::wstring g_setup;
std::string g_translations;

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
        const std::wstring environment = Environment(temp);
        STARTUPINFOW startup{};
        startup.cb = sizeof(startup);
        PROCESS_INFORMATION info{};
        std::vector<wchar_t> line(command.begin(), command.end());
        line.push_back(L'\0');
        if (CreateProcessW(nullptr, line.data(), nullptr, nullptr, FALSE, CREATE_UNICODE_ENVIRONMENT,
                           const_cast<wchar_t*>(environment.c_str()), nullptr, &startup, &info)) {
            m_process = info.hProcess;
            m_pid = info.dwProcessId;
            CloseHandle(info.hThread);
        }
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
std::wstring BoxMessage(HWND box)
{
    std::wstring text;
    EnumChildWindows(
        box,
        [](HWND child, LPARAM param) -> BOOL {
            wchar_t name[32] = {};
            GetClassNameW(child, name, 32);
            if (_wcsicmp(name, L"Edit") == 0) {
                *reinterpret_cast<std::wstring*>(param) = UiDriver::Text(child);
                return FALSE;
            }
            return TRUE;
        },
        reinterpret_cast<LPARAM>(&text));
    return text;
}

// A capture of a window once it has painted everything (the page and its controls).
void Shoot(HWND window, const std::string& name)
{
    UiDriver::Settle(window);
    RedrawWindow(window, nullptr, nullptr, RDW_INVALIDATE | RDW_ERASE | RDW_ALLCHILDREN | RDW_UPDATENOW);
    UiDriver::Settle(window);
    // Runs in another user language keep their own pictures.
    const LANGID language = GetUserDefaultLangID();
    const std::string tag = language == 0x0409 ? "" : "_" + std::to_string(language);
    UiDriver::SaveScreenshot(window, Base::StringToWString(name + tag));
}

std::string Today()
{
    SYSTEMTIME now;
    GetLocalTime(&now);
    char text[32];
    std::snprintf(text, sizeof(text), "log_%04d-%02d-%02d.log", now.wYear, now.wMonth, now.wDay);
    return text;
}

long long ValueAfter(const std::string& text, const std::string& marker)
{
    const size_t at = text.rfind(marker);
    if (at == std::string::npos)
        return -1;
    return std::atoll(text.c_str() + at + marker.size());
}

void Note(const std::string& line)
{
    std::printf("%s\n", line.c_str());
    std::fflush(stdout);
    const char* dir = std::getenv("SCREENSHOT_DIR");
    std::string path = dir ? "Z:" + std::string(dir) : ".";
    for (char& c : path)
        if (c == '/')
            c = '\\';
    if (FILE* f = std::fopen((path + "\\e2e-report.txt").c_str(), "a")) {
        std::fprintf(f, "%s\n", line.c_str());
        std::fclose(f);
    }
}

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

TEST_F(SetupE2e, LanguagePackRoad)
{
    InstallSamplePlatform();
    SetupProcess setup(L"", m_temp);
    ASSERT_TRUE(setup.Started());
    HWND finish = DriveToFinish(setup);
    ASSERT_TRUE(finish);
    EXPECT_FALSE(UiDriver::Text(finish, -1).empty()) << "the completion message";
    EXPECT_TRUE(UiDriver::Click(finish, IDC_FINISH_COMPLETE));
    EXPECT_EQ(setup.WaitExit(kPageTimeoutMs), 0);
    Note(m_case + ": page passed: Complete, exit code 0");

    ExpectTranslationsCopied();
    ExpectRefreshed();
    EXPECT_FALSE(Exists(TempFolder())) << "the temporary folder is removed";

    const std::string log = RunLog();
    EXPECT_NE(log.find("## product type: 10"), std::string::npos);
    EXPECT_NE(log.find("language pack finished"), std::string::npos);
    EXPECT_EQ(log.find("OnBnClickedComplete twice."), std::string::npos);
    Note(m_case + ": log: " + m_logFile);

    // The wizard's share of the time: the engine's reports, each followed by the page's 100 ms pause on
    // the worker, then the hand-over to the finish page.
    const long long engineTo100 = ValueAfter(log, "the operation reported 100 % after ");
    const long long toFinishPage = ValueAfter(log, "the finish page opens ");
    Note(m_case + ": Next to finish page " + std::to_string(m_nextToFinishMs) + " ms; engine reported 100 % after " +
         std::to_string(engineTo100) + " ms (four 100 ms page pauses included); finish page opened " +
         std::to_string(toFinishPage) + " ms after the start");
    ASSERT_GT(engineTo100, 0);
    // Past the engine's 100 %: the fifth pause and the hand-over; nothing that grows with the work. A
    // busy machine slows the hand-over as much as the work before it, so the one is weighed against
    // the other, not against the clock: work done again after the 100 % would take about as long as
    // the work itself.
    EXPECT_LT(toFinishPage - engineTo100, engineTo100 / 2);
}

TEST_F(SetupE2e, UnzipErrorsReported)
{
    InstallSamplePlatform();
    // A 7-Zip log of this run's temporary folder that reports an error.
    const std::string seeded = TempFolder() + "\\unzip_info\\redirect_log_file_seeded.log";
    WriteFile(seeded, "7-Zip (r) 23.01\r\nERROR: Data Error : Language\\seeded.xml\r\n");
    SetupProcess setup(L"", m_temp);
    ASSERT_TRUE(setup.Started());
    HWND finish = DriveToFinish(setup);
    ASSERT_TRUE(finish);
    EXPECT_TRUE(UiDriver::Click(finish, IDC_FINISH_COMPLETE));
    HWND box = setup.WaitWindow(kBoxWaitLine, kPageTimeoutMs, L"#32770");
    ASSERT_TRUE(box) << "the extraction-failed box";
    UiDriver::Settle(box);
    Shoot(box, m_case + "_4_extraction_failed");
    EXPECT_FALSE(BoxMessage(box).empty());
    // The logs were copied before the box opened, while the temporary folder still exists.
    const std::string copy =
        Base::CFileUtils::GetPublicDir() + m_brand + "\\install_log\\unzip_info\\" + "redirect_log_file_seeded.log";
    EXPECT_EQ(ReadFile(copy), ReadFile(seeded));
    EXPECT_TRUE(UiDriver::Click(box, kBoxAction));
    EXPECT_EQ(setup.WaitExit(kPageTimeoutMs), 1603) << "archives that did not unpack are a failure";
    EXPECT_FALSE(Exists(TempFolder()));
    EXPECT_NE(ReadFile(copy).find("ERROR: Data Error"), std::string::npos) << "the copy outlives the temporary folder";
}

TEST_F(SetupE2e, NoPlatformRefused)
{
    SetupProcess setup(L"", m_temp);
    ASSERT_TRUE(setup.Started());
    HWND box = setup.WaitWindow(kBoxWaitLine, kPageTimeoutMs, L"#32770");
    ASSERT_TRUE(box);
    UiDriver::Settle(box);
    Shoot(box, m_case + "_refusal");
    EXPECT_EQ(BoxMessage(box), L"Please install " + Base::StringToWString(m_brand) + L" Professional first.");
    EXPECT_TRUE(UiDriver::Click(box, kBoxAction));
    EXPECT_EQ(setup.WaitExit(kPageTimeoutMs), 1605);
    EXPECT_FALSE(Exists(TempFolder() + "\\Language")) << "nothing unpacked";
    const std::string log = RunLog();
    EXPECT_EQ(log.find("install language begin"), std::string::npos);
    EXPECT_NE(log.find("the run ends with exit code 1605"), std::string::npos);
}

TEST_F(SetupE2e, SecondInstanceRefused)
{
    InstallSamplePlatform();
    SetupProcess first(L"", m_temp);
    ASSERT_TRUE(first.Started());
    ASSERT_TRUE(first.WaitWindow(IDC_START_NEXT, kPageTimeoutMs));

    SetupProcess second(L"", m_temp);
    ASSERT_TRUE(second.Started());
    HWND box = second.WaitWindow(kBoxWaitLine, kPageTimeoutMs, L"#32770");
    ASSERT_TRUE(box);
    UiDriver::Settle(box);
    Shoot(box, m_case + "_mutex");
    EXPECT_EQ(BoxMessage(box).rfind(L"Another Vantrel Professional software is being installed.", 0), 0u)
        << Base::WStringToString(BoxMessage(box));
    EXPECT_TRUE(UiDriver::Click(box, kBoxAction));
    EXPECT_EQ(second.WaitExit(kPageTimeoutMs), 1618);

    // A run with a command line is not stopped by the mutex: it ends on its own refusal.
    SetupProcess third(L"s", m_temp);
    ASSERT_TRUE(third.Started());
    EXPECT_EQ(third.WaitExit(kPageTimeoutMs), 1639);
    EXPECT_NE(RunLog().find("Don't support slient install"), std::string::npos);
}

TEST_F(SetupE2e, CommandLineRefused)
{
    InstallSamplePlatform();
    struct Case {
        const wchar_t* arguments;
        const char* logLine;
    };
    const Case cases[] = {
        {L"s", "Don't support slient install"},
        {L"/s", "Slient install param error! current param is [/s]"},
        {L"S", "Slient install param error! current param is [S]"},
        {L"/q", "Slient install param error! current param is [/q]"},
    };
    for (const Case& c : cases) {
        m_logStart = ReadFile(m_logFile).size();
        SetupProcess setup(c.arguments, m_temp);
        ASSERT_TRUE(setup.Started());
        // No box may wait for a user: the run ends by itself.
        EXPECT_EQ(setup.WaitExit(kPageTimeoutMs), 1639) << c.logLine;
        EXPECT_NE(RunLog().find(c.logLine), std::string::npos) << c.logLine;
        EXPECT_EQ(RunLog().find("install language begin"), std::string::npos);
    }
    EXPECT_TRUE(m_http->Requests().empty());
}

TEST_F(SetupE2e, PackageReadsItsProductType)
{
    // A run with a command line has no user: the program reads the configuration it carries, logs what
    // it is and ends on its first decision by itself, without a window.
    SetupProcess setup(L"/q", m_temp);
    ASSERT_TRUE(setup.Started());
    const long long code = setup.WaitExit(kPageTimeoutMs);
    EXPECT_NE(code, -1) << "the run did not end by itself";
    EXPECT_NE(code, 0) << "an unattended run that asks for nothing cannot succeed";
    const std::string line =
        "## product type: " + std::to_string(SetUp::CConfigXmlHandler::GetInstance()->GetProductType());
    const std::string log = RunLog();
    const size_t at = log.find(line);
    ASSERT_NE(at, std::string::npos) << log;
    const size_t after = at + line.size();
    EXPECT_TRUE(after == log.size() || !std::isdigit(static_cast<unsigned char>(log[after]))) << log.substr(at, 40);
    Note(m_case + ": " + line + ", exit code " + std::to_string(code));
}

// --- the full platform's installation --------------------------------------------------------------

// What a program writes to its standard output, run to its end (at most the time-out).
std::string OutputOf(const std::wstring& command, DWORD timeoutMs)
{
    SECURITY_ATTRIBUTES inherit{sizeof(inherit), nullptr, TRUE};
    HANDLE read = nullptr, write = nullptr;
    if (!CreatePipe(&read, &write, &inherit, 0))
        return std::string();
    SetHandleInformation(read, HANDLE_FLAG_INHERIT, 0);
    STARTUPINFOW startup{};
    startup.cb = sizeof(startup);
    startup.dwFlags = STARTF_USESTDHANDLES;
    startup.hStdOutput = write;
    startup.hStdError = write;
    PROCESS_INFORMATION info{};
    std::vector<wchar_t> line(command.begin(), command.end());
    line.push_back(L'\0');
    const BOOL started = CreateProcessW(nullptr, line.data(), nullptr, nullptr, TRUE, CREATE_NO_WINDOW, nullptr,
                                        nullptr, &startup, &info);
    CloseHandle(write);
    std::string text;
    if (started) {
        char buffer[4096];
        DWORD got = 0;
        while (ReadFile(read, buffer, sizeof(buffer), &got, nullptr) && got > 0)
            text.append(buffer, got);
        WaitForSingleObject(info.hProcess, timeoutMs);
        CloseHandle(info.hProcess);
        CloseHandle(info.hThread);
    }
    CloseHandle(read);
    return text;
}

// What a real installation of a test package leaves on the machine besides its folder and uninstall
// entry: the stand-in runtimes' registrations, the stand-ins' records, the cleaner's folder. The other
// tests of the run share the machine and expect none of it.
void ForgetStandinInstallation()
{
    for (const auto& entry : SetUp::g_mapVCRedistGUID)
        DeleteRegTree(HKEY_LOCAL_MACHINE, SetUp::CVCRedist(entry.first.first, entry.first.second).GetUninstallKey(),
                      KEY_WOW64_32KEY);
    RemoveTree(Base::CFileUtils::GetEnvVariableA(Base::kEnvSystemDrive) + "\\StandinRecords");
    RemoveTree(Base::CFileUtils::GetEnvVariableA(Base::kEnvSystemDrive) + "\\RoziRaroz");
}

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
        RemoveTree(m_installRoot);
        ForgetStandinInstallation();
    }
    void TearDown() override
    {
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

    bool InstallRootHolds(const std::string& name) const { return Exists(m_installRoot + "\\" + name); }

    // Whether the agent's desktop program was started (the stand-in records its run; it is started
    // without being waited for, so its record may come a moment after the installer ended).
    static bool AgentUiStarted()
    {
        return UiDriver::WaitUntil([] { return !Records("TuvoAgentGUI.exe").empty(); }, kPageTimeoutMs);
    }

    std::string m_installRoot;
};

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

TEST_F(FullE2e, AttendedRoadLeavesAnotherInstallationsWatchdog)
{
    // Another installation's agent, in a folder that carries the brand's name but is none of ours, runs
    // while this machine gets its first installation: nothing of it is ours, so Install Now leaves it
    // running (our own agent in the install root is ended: engine.processes).
    IdleProgram otherAgent(m_root + "\\" + m_brand + " Agent\\TuvoAgentGUI.exe");
    ASSERT_TRUE(otherAgent.Running());

    SetupProcess setup(L"", m_temp);
    ASSERT_TRUE(setup.Started());
    ASSERT_TRUE(AcceptAndInstall(setup));
    HWND progress = setup.WaitWindow(IDC_INSTALL_PROGRESS, kPageTimeoutMs);
    ASSERT_TRUE(progress) << "the progress page did not open";
    Note(m_case + ": page passed: progress page");
    // Without roll-back an installation that started runs to its end: no cancel, no close.
    EXPECT_FALSE(UiDriver::IsVisible(progress, IDC_INSTALL_CANCEL));
    EXPECT_FALSE(UiDriver::IsVisible(progress, IDC_PAGE_CLOSE));

    HWND bar = UiDriver::Control(progress, IDC_INSTALL_PROGRESS);
    if (UiDriver::WaitUntil([&] { return SendMessageW(bar, PBM_GETPOS, 0, 0) >= 20; }, kInstallTimeoutMs))
        Shoot(progress, m_case + "_3_progress_page");
    HWND finish = setup.WaitWindow(IDC_FINISH_COMPLETE, kInstallTimeoutMs);
    ASSERT_TRUE(finish) << "the finish page did not open";
    UiDriver::Settle(finish);
    Note(m_case + ": page passed: finish page");
    Shoot(finish, m_case + "_4_finish_page");
    EXPECT_EQ(UiDriver::Text(finish, -1), L"Installation completed.");
    EXPECT_TRUE(UiDriver::Click(finish, IDC_FINISH_COMPLETE));
    EXPECT_EQ(setup.WaitExit(kPageTimeoutMs), 0) << RunLog();
    Note(m_case + ": page passed: Complete, exit code 0");
    EXPECT_TRUE(InstallRootHolds("VRX Servers")) << m_installRoot;
    // Complete opened the agent's desktop program (on a worker the page waited for before it ended).
    EXPECT_TRUE(AgentUiStarted()) << RunLog();
    EXPECT_TRUE(otherAgent.Running());
    EXPECT_EQ(RunLog().find("TuvoAgentGUI.exe terminate!!"), std::string::npos);
}

TEST_F(FullE2e, RunningClientRefuses)
{
    // Without a user: a log line and its exit code, no box, nothing installed, the program untouched;
    // for either client name and for the video player.
    const struct {
        std::string exe;
        std::string logLine;
    } blockers[] = {
        {"VantrelProfessionalClient.exe", "Client is running."},
        {SetUp::CConfigXmlHandler::GetInstance()->GetClientName(), "Client is running."},
        {"Pelvane.exe", "Pelvane.exe is running."},
    };
    for (const auto& blocker : blockers) {
        IdleProgram program(m_root + "\\Blocker\\" + blocker.exe);
        ASSERT_TRUE(program.Running()) << blocker.exe;
        m_logStart = ReadFile(m_logFile).size();
        SetupProcess setup(L"s", m_temp);
        ASSERT_TRUE(setup.Started());
        EXPECT_EQ(setup.WaitExit(kPageTimeoutMs), 32) << blocker.exe;
        const std::string log = RunLog();
        EXPECT_NE(log.find(blocker.logLine), std::string::npos) << log;
        EXPECT_NE(log.find("packageClearUp false"), std::string::npos) << log;
        EXPECT_EQ(log.find("installing start"), std::string::npos) << "no component starts";
        EXPECT_FALSE(Exists(m_installRoot));
        EXPECT_TRUE(program.Running()) << blocker.exe;
    }

    // With a user: the box names the client, and the start page stays for another try.
    IdleProgram client(m_root + "\\Client\\VantrelProfessionalClient.exe");
    ASSERT_TRUE(client.Running());
    m_logStart = ReadFile(m_logFile).size();
    SetupProcess setup(L"", m_temp);
    ASSERT_TRUE(setup.Started());
    HWND start = AcceptAndInstall(setup);
    ASSERT_TRUE(start);
    HWND box = setup.WaitWindow(kBoxWaitLine, kPageTimeoutMs, L"#32770");
    ASSERT_TRUE(box) << "the refusal box";
    UiDriver::Settle(box);
    Shoot(box, m_case + "_3_client_running");
    EXPECT_EQ(BoxMessage(box), L"Please exit the " + Base::StringToWString(m_brand) + L" client program first.");
    EXPECT_TRUE(UiDriver::Click(box, kBoxAction));
    EXPECT_TRUE(UiDriver::WaitForClose(box, kPageTimeoutMs));
    UiDriver::Settle(start);
    EXPECT_TRUE(::IsWindowVisible(start)) << "the start page stays";
    EXPECT_EQ(setup.WaitWindow(IDC_INSTALL_PROGRESS, 1000), nullptr) << "nothing was installed";
    EXPECT_EQ(setup.WaitExit(0), -1) << "the run goes on";
    EXPECT_TRUE(client.Running()) << "the client is the user's to close";
    Note(m_case + ": silent exit code 32 for both clients and the player, attended box shown, start page kept");
}

// Install Now refused for its selection (the servers and the stream media server together), then
// pressed again with the desktop client alone: the second click installs the client alone, and the
// full package that installs only the client writes no uninstall entry of its own. A refused click
// whose parts stayed selected would make it a server installation.
TEST_F(FullE2e, RefusedInstallNowForgetsItsParts)
{
    SetupProcess setup(L"", m_temp);
    ASSERT_TRUE(setup.Started());
    HWND start = AcceptLicence(setup);
    ASSERT_TRUE(start);
    EXPECT_TRUE(UiDriver::Click(start, IDC_START_STREAM)); // servers, client and stream media server
    EXPECT_TRUE(UiDriver::Click(start, IDC_START_NEXT));
    HWND box = setup.WaitWindow(kBoxWaitLine, kPageTimeoutMs, L"#32770");
    ASSERT_TRUE(box) << "the refusal box";
    UiDriver::Settle(box);
    EXPECT_EQ(BoxMessage(box), L"Only one server and one streaming server can be installed");
    EXPECT_TRUE(UiDriver::Click(box, kBoxAction));
    EXPECT_TRUE(UiDriver::WaitForClose(box, kPageTimeoutMs));
    UiDriver::Settle(start);

    EXPECT_TRUE(UiDriver::Click(start, IDC_START_SERVER)); // the client alone now
    EXPECT_TRUE(UiDriver::Click(start, IDC_START_STREAM));
    EXPECT_TRUE(UiDriver::Click(start, IDC_START_NEXT));
    ASSERT_TRUE(setup.WaitWindow(IDC_INSTALL_PROGRESS, kPageTimeoutMs)) << "the progress page did not open";
    HWND finish = setup.WaitWindow(IDC_FINISH_COMPLETE, kInstallTimeoutMs);
    ASSERT_TRUE(finish) << "the finish page did not open";
    UiDriver::Settle(finish);
    Shoot(finish, m_case + "_finish_page");
    EXPECT_TRUE(UiDriver::Click(finish, IDC_FINISH_COMPLETE));
    EXPECT_EQ(setup.WaitExit(kPageTimeoutMs), 0) << RunLog();

    const std::string log = RunLog();
    EXPECT_NE(log.find("only the desktop client is installed"), std::string::npos) << log;
    EXPECT_EQ(log.find("installing start"), std::string::npos) << "a platform component was installed";
    const std::string guid = SetUp::CRegeditInfo().GetProductGUID(SetUp::kProductFull);
    EXPECT_EQ(OutputOf(L"uninstaller.exe --list", kPageTimeoutMs).find(guid), std::string::npos)
        << "the client-only installation wrote the platform's uninstall entry";
    EXPECT_TRUE(InstallRootHolds("Client"));
    Note(m_case + ": refused box shown, then the client alone installed without the platform's entry");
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

// The listen lines of the installed web service's nginx.conf, trimmed, in their order.
std::vector<std::string> ListenLines(const std::string& installRoot)
{
    std::vector<std::string> lines;
    std::istringstream text(ReadFile(installRoot + "\\VRX Servers\\Web Service\\Nginx\\conf\\nginx.conf"));
    for (std::string line; std::getline(text, line);) {
        const size_t first = line.find_first_not_of(" \t");
        const size_t last = line.find_last_not_of(" \t\r");
        if (first != std::string::npos && line.compare(first, 6, "listen") == 0)
            lines.push_back(line.substr(first, last - first + 1));
    }
    return lines;
}

const char kHttpOpenCommand[] = "http\\shell\\open\\command";

// The machine's browser replaced for the test: the http protocol's "open" command runs this test
// program with "--opened <record> <address>" (see main), which appends the address to the record, so
// that no browser of the host starts. The machine's own command is put back at the end.
class BrowserStandin {
public:
    explicit BrowserStandin(const std::string& record) : m_record(record)
    {
        DeleteFileW(Base::StringToWString(record).c_str());
        wchar_t old[1024] = {};
        DWORD size = sizeof(old);
        m_hadCommand = RegGetValueW(HKEY_CLASSES_ROOT, L"http\\shell\\open\\command", nullptr,
                                    RRF_RT_REG_SZ | RRF_RT_REG_EXPAND_SZ | RRF_NOEXPAND, &m_oldType, old,
                                    &size) == ERROR_SUCCESS;
        m_oldCommand = old;
        wchar_t self[MAX_PATH] = {};
        GetModuleFileNameW(nullptr, self, MAX_PATH);
        m_registered = SetRegString(HKEY_CLASSES_ROOT, kHttpOpenCommand, 0, "",
                                    "\"" + Base::WStringToString(self) + "\" --opened \"" + record + "\" \"%1\"");
    }
    ~BrowserStandin()
    {
        if (!m_hadCommand) {
            DeleteRegTree(HKEY_CLASSES_ROOT, kHttpOpenCommand, 0);
            return;
        }
        HKEY key = nullptr;
        if (RegOpenKeyExW(HKEY_CLASSES_ROOT, L"http\\shell\\open\\command", 0, KEY_SET_VALUE, &key) == ERROR_SUCCESS) {
            RegSetValueExW(key, nullptr, 0, m_oldType, reinterpret_cast<const BYTE*>(m_oldCommand.c_str()),
                           static_cast<DWORD>((m_oldCommand.size() + 1) * sizeof(wchar_t)));
            RegCloseKey(key);
        }
    }
    bool Registered() const { return m_registered; }
    // The addresses opened so far, waiting up to timeoutMs for the first one.
    std::vector<std::string> Opened(DWORD timeoutMs) const
    {
        UiDriver::WaitUntil([&] { return !ReadFile(m_record).empty(); }, timeoutMs);
        std::vector<std::string> addresses;
        std::istringstream text(ReadFile(m_record));
        for (std::string line; std::getline(text, line);)
            if (!line.empty())
                addresses.push_back(line);
        return addresses;
    }

private:
    std::string m_record;
    bool m_registered = false;
    bool m_hadCommand = false;
    DWORD m_oldType = REG_SZ;
    std::wstring m_oldCommand;
};

// The web service's HTTP port taken by another program during an attended installation: the port
// question comes up while the components install, the user's 8080 goes into both HTTP listen lines of
// nginx.conf, and the finish page's web-client option (shown and checked) opens the web client on
// 8080 when Complete is clicked.
TEST_F(FullE2e, HeldWebPortIsAskedAndTheFinishPageOpensTheChosenOne)
{
    PortHolder web(80);
    ASSERT_TRUE(web.Held()) << "port 80 is taken on this machine already";
    ASSERT_TRUE(PortHolder(443).Held() && PortHolder(8080).Held())
        << "port 443 or 8080 of this test's machine is taken";
    BrowserStandin browser(m_root + "\\opened.txt");
    ASSERT_TRUE(browser.Registered());

    SetupProcess setup(L"", m_temp);
    ASSERT_TRUE(setup.Started());
    ASSERT_TRUE(AcceptAndInstall(setup));
    ASSERT_TRUE(setup.WaitWindow(IDC_INSTALL_PROGRESS, kPageTimeoutMs)) << "the progress page did not open";
    HWND prompt = setup.WaitWindow(IDC_PORT_EDIT, kInstallTimeoutMs, L"#32770");
    ASSERT_TRUE(prompt) << "the port question did not come up\n" << RunLog();
    UiDriver::Settle(prompt);
    Note(m_case + ": port question shown during the installation");
    Shoot(prompt, m_case + "_3_port_question");
    EXPECT_EQ(UiDriver::Text(prompt, IDC_PORT_TEXT), L"Port 80 is occupied. Please enter another port.");
    HWND edit = UiDriver::Control(prompt, IDC_PORT_EDIT);
    EXPECT_TRUE(UiDriver::Focus(edit));
    EXPECT_TRUE(UiDriver::TypeText(edit, L"8080"));
    EXPECT_TRUE(UiDriver::Click(prompt, IDOK));
    EXPECT_TRUE(UiDriver::WaitForClose(prompt, kPageTimeoutMs));

    HWND finish = setup.WaitWindow(IDC_FINISH_COMPLETE, kInstallTimeoutMs);
    ASSERT_TRUE(finish) << "the finish page did not open";
    UiDriver::Settle(finish);
    Shoot(finish, m_case + "_4_finish_page");
    EXPECT_EQ(UiDriver::Text(finish, -1), L"Installation completed.");
    ASSERT_TRUE(UiDriver::IsVisible(finish, IDC_FINISH_RUN_WEB)) << "the web-client option";
    EXPECT_EQ(SendMessageW(UiDriver::Control(finish, IDC_FINISH_RUN_WEB), BM_GETCHECK, 0, 0), BST_CHECKED);
    EXPECT_TRUE(UiDriver::Click(finish, IDC_FINISH_COMPLETE));
    EXPECT_EQ(setup.WaitExit(kPageTimeoutMs), 0) << RunLog();

    EXPECT_EQ(browser.Opened(kPageTimeoutMs), std::vector<std::string>{"http://127.0.0.1:8080"});
    const std::string log = RunLog();
    EXPECT_NE(log.find("the user chose port 8080"), std::string::npos) << log;
    EXPECT_NE(log.find("open the web client http://127.0.0.1:8080"), std::string::npos) << log;
    EXPECT_EQ(ListenLines(m_installRoot),
              (std::vector<std::string>{"listen       8080;", "listen       [::]:8080;", "listen       443 ssl;",
                                        "listen       [::]:443 ssl;"}));
    // The service stage gave SYS the chosen port: on a first installation its maintain copy of Setup.xml,
    // which SYS starts from.
    const std::string setupXml =
        ReadFile(m_installRoot + "\\VRX Servers\\SYS\\META_INFO\\SYS\\runtime_script\\maintain\\Setup.xml");
    EXPECT_NE(setupXml.find("<Nginx>8080</Nginx>"), std::string::npos) << setupXml;
    Note(m_case + ": 8080 typed, written into nginx.conf and SYS's Setup.xml, opened by the finish page; exit code 0");
}

// The same taken port in a silent run: nobody is asked (no window of the run appears), nginx.conf keeps
// the delivered listen lines, and the run ends with the busy-port code.
TEST_F(FullE2e, HeldWebPortEndsASilentRunWith10049)
{
    PortHolder web(80);
    ASSERT_TRUE(web.Held()) << "port 80 is taken on this machine already";
    ASSERT_TRUE(PortHolder(443).Held()) << "port 443 of this test's machine is taken";
    SetupProcess setup(L"s", m_temp);
    ASSERT_TRUE(setup.Started());
    UiDriver::WindowQuery anyWindow;
    anyWindow.processId = setup.Pid();
    HWND shown = nullptr;
    UiDriver::WaitUntil([&] { return (shown = UiDriver::FindWindowOf(anyWindow)) || setup.WaitExit(0) != -1; },
                        kInstallTimeoutMs);
    EXPECT_EQ(shown, nullptr) << "a silent run showed a window: " << Base::WStringToString(UiDriver::Text(shown));
    const long long code = setup.WaitExit(kInstallTimeoutMs);
    const std::string log = RunLog();
    EXPECT_EQ(code, 10049) << log;
    EXPECT_NE(log.find("port 80 is in use; no port prompt in an unattended run"), std::string::npos) << log;
    EXPECT_EQ(ListenLines(m_installRoot),
              (std::vector<std::string>{"listen       80;", "listen       [::]:80;", "listen       443 ssl;",
                                        "listen       [::]:443 ssl;"}));
    Note(m_case + ": exit code " + std::to_string(code) + ", nginx.conf as delivered");
}

// Ends the process and every process it started, the parent first, as a machine that goes down does:
// nothing of the run gets to clean up. The services its scripts registered run on.
void EndProcessTree(DWORD pid)
{
    std::vector<DWORD> tree{pid};
    for (int pass = 0; pass < 2; ++pass) {
        std::vector<std::pair<DWORD, DWORD>> processes; // id, parent
        HANDLE snapshot = CreateToolhelp32Snapshot(TH32CS_SNAPPROCESS, 0);
        PROCESSENTRY32W entry{};
        entry.dwSize = sizeof(entry);
        for (BOOL more = Process32FirstW(snapshot, &entry); more; more = Process32NextW(snapshot, &entry))
            processes.emplace_back(entry.th32ProcessID, entry.th32ParentProcessID);
        CloseHandle(snapshot);
        for (size_t i = 0; i < tree.size(); ++i)
            for (const auto& process : processes)
                if (process.second == tree[i] && std::find(tree.begin(), tree.end(), process.first) == tree.end())
                    tree.push_back(process.first);
        for (DWORD id : tree) {
            HANDLE process = OpenProcess(PROCESS_TERMINATE | SYNCHRONIZE, FALSE, id);
            if (!process)
                continue;
            TerminateProcess(process, 1);
            WaitForSingleObject(process, 10000);
            CloseHandle(process);
        }
    }
}

// The services that the installed platform servers' rows must leave registered (the stream rows: the
// brand's main stream service), of the components that carry an archive in the test package.
std::vector<std::string> PlatformServerServices()
{
    const int brandType = SetUp::CConfigXmlHandler::GetInstance()->GetBrandType();
    bool platformPresent = false;
    std::vector<std::string> services;
    for (int id : SetUp::ExpandPartsToComponents({SetUp::kPartPlatformServers}, {}, platformPresent)) {
        if (!SetUp::FindDeploymentRow(id))
            continue;
        const SetUp::ComponentRow& row = SetUp::Row(id);
        if (row.streamServices)
            services.push_back(SetUp::MainStreamService(brandType));
        else
            services.insert(services.end(), row.services.begin(), row.services.end());
    }
    return services;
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

// A silent installation ended halfway (its process tree killed once the second server group has
// installed the plug-in device gateway) and run again: the rerun removes the first run's services, waits
// until each is gone before its script registers it again, and ends with 0 only when every service of
// the installed rows is registered; otherwise with 1603 and the failure told.
TEST_F(FullE2e, KilledHalfwayAndRunAgainEndsWith0OnlyWithEveryServiceRegistered)
{
    {
        SetupProcess first(L"s", m_temp);
        ASSERT_TRUE(first.Started());
        const bool halfway = UiDriver::WaitUntil(
            [&] { return RunLog().find("start installing component[11]") != std::string::npos; }, kInstallTimeoutMs);
        ASSERT_TRUE(halfway) << RunLog();
        EndProcessTree(first.Pid());
        EXPECT_NE(first.WaitExit(kPageTimeoutMs), 0);
    }
    const std::string gateway = SetUp::Row(SetUp::kComponentThirdPluginServer).services.front();
    EXPECT_TRUE(Base::CServerManager::GetInstance()->isServiceExist(gateway)) << "the first run registered it";

    m_logStart = ReadFile(m_logFile).size();
    SetupProcess again(L"s", m_temp);
    ASSERT_TRUE(again.Started());
    const long long code = again.WaitExit(kInstallTimeoutMs);
    const std::string log = RunLog();
    std::string missing;
    for (const std::string& service : PlatformServerServices())
        if (!Base::CServerManager::GetInstance()->isServiceExist(service))
            missing += " \"" + service + "\"";
    if (code == 0) {
        EXPECT_EQ(missing, "") << "success reported while services are missing\n" << log;
        EXPECT_EQ(log.find("finished with failures"), std::string::npos) << log;
    } else {
        EXPECT_EQ(code, 1603) << log;
        EXPECT_NE(log.find("the silent install finished with failures"), std::string::npos) << log;
    }
    Note(m_case + ": rerun exit code " + std::to_string(code) +
         (missing.empty() ? ", every service registered" : ", missing:" + missing));
}

// A silent installation killed once its run record names a unit begun leaves the record of its operation
// (where, what was chosen, the units begun and not ended, no end); the next run's start-up logs that
// the operation did not finish and names those units, and once that run has finished the record is
// settled: nothing is left unfinished for the run after it.
TEST_F(FullE2e, KilledRunLeavesItsRecordAndTheNextRunLogsTheUnfinishedOperation)
{
    const std::string record = SetUp::InstallRunRecordPath();
    DeleteFileW(Base::StringToWString(record).c_str());
    auto reading = [&] { return SetUp::ReadRunRecord(SetUp::ReadRunRecordFile(record)); };
    {
        SetupProcess first(L"s", m_temp);
        ASSERT_TRUE(first.Started());
        const bool begun = UiDriver::WaitUntil(
            [&] {
                const SetUp::RunRecordReading now = reading();
                return !now.operations.empty() && !now.operations.back().notEnded.empty();
            },
            kInstallTimeoutMs);
        ASSERT_TRUE(begun) << SetUp::ReadRunRecordFile(record) << RunLog();
        EndProcessTree(first.Pid());
        EXPECT_NE(first.WaitExit(kPageTimeoutMs), 0);
    }
    const std::string killedText = SetUp::ReadRunRecordFile(record);
    const SetUp::RunRecordReading killed = SetUp::ReadRunRecord(killedText);
    ASSERT_EQ(killed.operations.size(), 1u) << killedText;
    const SetUp::RecordedOperation operation = killed.operations.front();
    EXPECT_EQ(operation.start.operation, "install");
    EXPECT_EQ(operation.start.root, m_installRoot) << killedText;
    EXPECT_FALSE(operation.finished) << killedText;
    ASSERT_FALSE(operation.notEnded.empty()) << killedText;
    for (int id : operation.begun)
        EXPECT_NE(std::find(operation.start.components.begin(), operation.start.components.end(), id),
                  operation.start.components.end())
            << "unit " << id << " is not of the selection\n"
            << killedText;

    m_logStart = ReadFile(m_logFile).size();
    SetupProcess again(L"s", m_temp);
    ASSERT_TRUE(again.Started());
    const long long code = again.WaitExit(kInstallTimeoutMs);
    const std::string log = RunLog();
    const std::string told = SetUp::UnfinishedOperationLine(operation, SetUp::GetComponentName);
    EXPECT_NE(log.find(told), std::string::npos) << told << "\n" << log;

    const std::string afterText = SetUp::ReadRunRecordFile(record);
    const SetUp::RunRecordReading after = SetUp::ReadRunRecord(afterText);
    ASSERT_FALSE(after.operations.empty()) << afterText;
    EXPECT_TRUE(after.operations.back().finished) << afterText;
    EXPECT_EQ(after.operations.back().outcome, code == 0 ? "succeeded" : "failed") << afterText;
    EXPECT_TRUE(after.Unfinished().empty()) << afterText;
    DeleteFileW(Base::StringToWString(record).c_str());
    Note(m_case + ": killed with " + std::to_string(operation.notEnded.size()) +
         " unit(s) begun and not ended; the rerun logged: " + told + "; rerun exit code " + std::to_string(code));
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
    EXPECT_NE(BoxMessage(box).find(L"did not install"), std::wstring::npos) << Base::WStringToString(BoxMessage(box));
    EXPECT_TRUE(UiDriver::Click(box, kBoxAction));
    HWND finish = setup.WaitWindow(IDC_FINISH_COMPLETE, kInstallTimeoutMs);
    ASSERT_TRUE(finish) << "the finish page did not open";
    UiDriver::Settle(finish);
    Shoot(finish, m_case + "_4_finish_page");
    EXPECT_EQ(UiDriver::Text(finish, -1), L"Installation finished with errors.") << "no claim of success";
    EXPECT_TRUE(UiDriver::Click(finish, IDC_FINISH_COMPLETE));
    // Complete finds the 7-Zip log of the archive that did not unpack and says so too.
    HWND extraction = setup.WaitWindow(kBoxWaitLine, kPageTimeoutMs, L"#32770");
    ASSERT_TRUE(extraction) << "the extraction-failed box";
    EXPECT_TRUE(UiDriver::Click(extraction, kBoxAction));
    EXPECT_EQ(setup.WaitExit(kPageTimeoutMs), 1603) << RunLog();
    EXPECT_NE(RunLog().find("the installation finished with failures"), std::string::npos);
    Note(m_case + ": silent and attended runs end with 1603 after the failure was told");
}

// --- the desktop client's installation -------------------------------------------------------------

class ClientE2e : public SetupE2e {
protected:
    void SetUp() override
    {
        SetupE2e::SetUp();
        if (SetUp::CConfigXmlHandler::GetInstance()->GetProductType() != SetUp::kProductClient)
            GTEST_SKIP() << "a case of the desktop-client package";
        ForgetStandinInstallation();
    }
    void TearDown() override
    {
        SetupE2e::TearDown();
        ForgetStandinInstallation();
    }

    // The folder the client's registration records, machine-wide or for this user.
    static std::string RegisteredFolder()
    {
        SetUp::CRegeditInfo registry;
        std::string folder = registry.GetInstallLocation(SetUp::kProductClient, HKEY_LOCAL_MACHINE);
        if (folder.empty())
            folder = registry.GetInstallLocation(SetUp::kProductClient, HKEY_CURRENT_USER);
        return folder;
    }
};

TEST_F(ClientE2e, QuietInstallIntoTheFolderOfTheCommandLine)
{
    // The whole command line is the folder, spaces and all, without quotes.
    const std::string folder = m_root + "\\My Client";
    SetupProcess setup(Base::StringToWString(folder), m_temp);
    ASSERT_TRUE(setup.Started());
    const long long code = setup.WaitExit(kInstallTimeoutMs);
    const std::string log = RunLog();
    ASSERT_EQ(code, 0) << log;
    EXPECT_NE(log.find("quiet client install into [" + folder + "]"), std::string::npos) << log;
    EXPECT_NE(log.find("the quiet client install finished"), std::string::npos) << log;
    EXPECT_EQ(RegisteredFolder(), folder);
    std::vector<std::string> files;
    ListFiles(folder, "", files);
    EXPECT_FALSE(files.empty()) << "the client's files are in " << folder;
    Note(m_case + ": exit code 0, " + std::to_string(files.size()) + " files in " + folder);
    RemoveTree(folder);
}

TEST_F(ClientE2e, AttendedRoad)
{
    SetupProcess setup(L"", m_temp);
    ASSERT_TRUE(setup.Started());
    HWND start = setup.WaitWindow(IDC_START_NEXT, kPageTimeoutMs);
    ASSERT_TRUE(start) << "the start page did not open";
    UiDriver::Settle(start);
    Note(m_case + ": page passed: start page");
    Shoot(start, m_case + "_1_start_page");
    const std::string folder = Base::WStringToString(UiDriver::Text(start, IDC_START_PROGRAM_EDIT));
    ASSERT_FALSE(folder.empty());
    if (!UiDriver::IsEnabled(start, IDC_START_NEXT)) {
        // The licence first: its first click opens it, leaving it accepted enables Install Now.
        EXPECT_TRUE(UiDriver::Click(start, IDC_START_ACCEPT));
        UiDriver::WindowQuery query;
        query.processId = setup.Pid();
        query.childId = IDC_LICENSE_PRINT;
        query.exclude = start;
        HWND license = UiDriver::WaitForWindow(query, kPageTimeoutMs);
        ASSERT_TRUE(license) << "the licence page did not open";
        EXPECT_TRUE(UiDriver::Click(license, IDC_LICENSE_CLOSE));
        EXPECT_TRUE(UiDriver::WaitForClose(license, kPageTimeoutMs));
        UiDriver::Settle(start);
    }
    EXPECT_TRUE(UiDriver::Click(start, IDC_START_NEXT));
    HWND progress = setup.WaitWindow(IDC_INSTALL_PROGRESS, kPageTimeoutMs);
    ASSERT_TRUE(progress) << "the progress page did not open";
    Note(m_case + ": page passed: progress page");
    HWND finish = setup.WaitWindow(IDC_FINISH_COMPLETE, kInstallTimeoutMs);
    ASSERT_TRUE(finish) << "the finish page did not open";
    UiDriver::Settle(finish);
    Note(m_case + ": page passed: finish page");
    Shoot(finish, m_case + "_2_finish_page");
    EXPECT_TRUE(UiDriver::Click(finish, IDC_FINISH_COMPLETE));
    EXPECT_EQ(setup.WaitExit(kPageTimeoutMs), 0) << RunLog();
    Note(m_case + ": page passed: Complete, exit code 0, installed into " + folder);
    EXPECT_EQ(RegisteredFolder(), folder);
    RemoveTree(folder);
}

} // namespace

int main(int argc, char** argv)
{
    if (argc == 2 && std::string(argv[1]) == "--idle") {
        // A stand-in for a running program of the platform (IdleProgram); the test ends it.
        Sleep(5 * 60 * 1000);
        return 0;
    }
    if (argc == 4 && std::string(argv[1]) == "--opened") {
        // The machine's browser during a test (BrowserStandin): records the address it was to open.
        FILE* record = std::fopen(argv[2], "ab");
        if (!record)
            return 1;
        std::fprintf(record, "%s\n", argv[3]);
        std::fclose(record);
        return 0;
    }
    testing::InitGoogleTest(&argc, argv);
    for (int i = 1; i + 1 < argc; ++i) {
        const std::string option = argv[i];
        if (option == "--setup")
            g_setup = Base::StringToWString(argv[++i]);
        else if (option == "--translations")
            g_translations = argv[++i];
    }
    if (g_setup.empty() || g_translations.empty()) {
        std::fprintf(stderr, "usage: setup_e2e_tests --setup <exe> --translations <folder>\n");
        return 2;
    }
    // The test program's own use of the configuration unpacks into its temporary folder, not setup's.
    return RUN_ALL_TESTS();
}
