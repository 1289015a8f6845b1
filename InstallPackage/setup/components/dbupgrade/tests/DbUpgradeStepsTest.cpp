// The database-upgrade step under Wine with the full test package's stand-in upgrade tool (ZIP 281):
// an older platform upgraded, the tool run to success with its progress in the status line; the tool's
// error codes, a result file left by an earlier run, a declined duration question and a tool that stops
// advancing, each ending the run with its exit code.
//
// The step ends its operation with an exit code where the upgrade cannot go on, and the run ends with it,
// so each case runs the step in a child: this program started again with DBUP_STEP set (RunStepChild
// below), which runs the step once, writes what it saw (status lines, the data path afterwards) into the
// work folder and ends with the operation's exit code, as the unattended run does. The parent lays out
// the installation, starts the child, and judges its exit code, its log and the files it left.
#include "engine/tests/TestSupport.h"
#include "components/tests/RunBoundsSupport.h"

#include <gtest/gtest.h>

#include <chrono>
#include <condition_variable>
#include <cstdlib>
#include <mutex>

#include "ExitCodes.h"
#include "base/FileUtils.h"
#include "base/ServerManager.h"
#include "base/StringUtils.h"
#include "config/CharacterMgr.h"
#include "config/Codes.h"
#include "config/ConfigXmlHandler.h"
#include "config/InstallState.h"
#include "config/ModeMgr.h"
#include "config/RegeditInfo.h"
#include "config/TargetExeController.h"
#include "components/Component.h"
#include "engine/ProcessMgr.h"
#include "run/UserPrompt.h"

using namespace enginetest;

namespace {

const std::string kWork = "C:\\db upgrade test";
const std::string kRoot = kWork + "\\Program";
const std::string kServers = kRoot + "\\VRX Servers";
const std::string kTool = kServers + "\\DBUpgradeTool";
const std::string kSetup = kTool + "\\UpgradeSetup.xml";
const std::string kBackup = kTool + "\\UpgradeSetup_bak.xml";
const std::string kResult = kTool + "\\UpgradeResult.xml";
const std::string kStatusFile = kWork + "\\status.txt";
const std::string kStepLog = kWork + "\\step log"; // the child's log
const std::string kDataPathFile = kWork + "\\datapath.txt";
const std::string kConfiguredData = "D:\\configured data";
const std::string kInstalledVersion = "2.0.0";

std::string g_service; // the stand-in service program (first argument)
std::string g_sleeper; // a program that sleeps a minute, or the milliseconds it is given (second argument)

std::string WinePath(std::string path)
{
    if (!path.empty() && path[0] == '/')
        path = "Z:" + path;
    for (char& c : path)
        if (c == '/')
            c = '\\';
    return path;
}

std::string Env(const char* name)
{
    const char* value = std::getenv(name);
    return value ? value : "";
}

// An answerer that declines every question (the duration question) and shows nothing.
class Decliner : public SetUp::IUserPrompt {
public:
    void Tell(const CString&) override {}
    bool Confirm(const CString&) override { return false; }
    bool AskPort(unsigned short&) override { return false; }
};

// The child: the step once, as the database group's worker runs it.
int RunStepChild()
{
    StartLog(kStepLog);
    SetUp::CConfigXmlHandler::GetInstance()->InitProductGUID();
    SetUp::CCharacterMgr::GetInstance()->init();
    SetUp::CModeMgr::GetInstance()->DetectInstallMode();
    // DBUP_DATA: a data path that is a folder of this machine (the configured one is a name only).
    SetUp::CInstallState::GetInstance()->SetDBDataPath(Env("DBUP_DATA").empty() ? kConfiguredData : Env("DBUP_DATA"));
    static Decliner decliner;
    if (Env("DBUP_DECLINE") == "1")
        SetUp::SetUserPrompt(&decliner);
    else
        SetUp::CInstallState::GetInstance()->SetUnattended(true);
    // The tool's bounds shortened: the step's object is given them on its run, the engine's roads through
    // the engine; DBUP_STALL_MS, when set, shortens the stall bound too.
    SetUp::RunBounds bounds;
    bounds.upgradeToolAppearanceMs = 20000;
    bounds.upgradeToolPollMs = 400;
    if (const unsigned long stallMs = std::strtoul(Env("DBUP_STALL_MS").c_str(), nullptr, 10))
        bounds.upgradeToolStallMs = stallMs;
    SetUp::CProcessMgr::GetInstance()->setProcessTextFunc([](const std::wstring& text) {
        std::ofstream out(Base::StringToWString(kStatusFile).c_str(), std::ios::binary | std::ios::app);
        std::string utf8(text.size() * 4, '\0');
        utf8.resize(static_cast<size_t>(WideCharToMultiByte(CP_UTF8, 0, text.c_str(), static_cast<int>(text.size()),
                                                             &utf8[0], static_cast<int>(utf8.size()), nullptr, nullptr)));
        out << utf8 << "\n";
    });
    SetUp::CProcessMgr* engine = SetUp::CProcessMgr::GetInstance();
    const std::string step = Env("DBUP_STEP");
    if (step == "implicit" || step == "silent")
        engine->SetRunBounds(bounds);
    if (step == "implicit") {
        // The page's side: the progress values into a file; the upgrade's end, a success (after 101) or a
        // failure, ends the child with the upgrade operation's exit code.
        static HANDLE finished = CreateEventW(nullptr, TRUE, FALSE, nullptr);
        engine->setProcessImplicitValueFunc([](int value) {
            std::ofstream(Base::StringToWString(kStatusFile).c_str(), std::ios::app) << value << "\n";
        });
        engine->setImplicitUpgradeFinishedFunc([] { SetEvent(finished); });
        engine->DBUpgradeImplicit(engine->IsWait());
        WaitForSingleObject(finished, 120000);
        Base::ExitProgram(engine->OperationExitCode());
    }
    if (step == "silent")
        Base::ExitProgram(engine->SlientImplicitUpgrade());
    SetUp::CComponent component(SetUp::kComponentDbUpgradeTool, kRoot, enginetest::ComponentRun(kRoot));
    UseBounds(component, bounds);
    // DBUP_PRODUCT: the run's product type in place of the package's (the Varnet products' scripts).
    if (!Env("DBUP_PRODUCT").empty()) {
        SetUp::StepFacts facts = component.GetFacts();
        facts.productType = std::atoi(Env("DBUP_PRODUCT").c_str());
        component.SetFacts(facts);
    }
    component.DBUpgradeInstalled();
    // A step that ended the run went no further: the run ends with its code.
    if (engine->OperationStopReason() == SetUp::StopReason::kEndedByStage)
        Base::ExitProgram(engine->OperationExitCode());
    WriteFile(kDataPathFile, SetUp::CInstallState::GetInstance()->GetDBDataPath());
    Base::ExitProgram(0);
}

// Starts this program as the child and waits for it (bounded): its exit code.
DWORD RunStep(const std::vector<std::pair<std::string, std::string>>& environment = {}, const char* step = "installed")
{
    SetEnvironmentVariableA("DBUP_STEP", step);
    for (const auto& variable : environment)
        SetEnvironmentVariableA(variable.first.c_str(), variable.second.c_str());
    wchar_t self[MAX_PATH] = {};
    GetModuleFileNameW(nullptr, self, MAX_PATH);
    std::wstring line = L"\"" + std::wstring(self) + L"\"";
    STARTUPINFOW startup = {};
    startup.cb = sizeof(startup);
    PROCESS_INFORMATION child = {};
    DWORD code = 0xFFFFFFFF;
    if (CreateProcessW(nullptr, &line[0], nullptr, nullptr, FALSE, 0, nullptr, nullptr, &startup, &child)) {
        if (WaitForSingleObject(child.hProcess, 150000) != WAIT_OBJECT_0)
            TerminateProcess(child.hProcess, 0xDEAD);
        GetExitCodeProcess(child.hProcess, &code);
        CloseHandle(child.hThread);
        CloseHandle(child.hProcess);
    }
    SetEnvironmentVariableA("DBUP_STEP", nullptr);
    for (const auto& variable : environment)
        SetEnvironmentVariableA(variable.first.c_str(), nullptr);
    return code;
}

void Tell(const std::string& name, const std::string& text)
{
    WriteFile(StandinRecordFolder() + "\\DBUpgradeTool." + name, text);
}

// The stand-in service copied as the program (below the servers' folder) and registered under the name
// (once: a later call only brings the program back).
void RegisterStandinService(const std::string& name, const std::string& relativeProgram)
{
    const std::string program = kServers + "\\" + relativeProgram;
    MakeFolders(program.substr(0, program.rfind('\\')));
    CopyFileA(g_service.c_str(), program.c_str(), FALSE);
    SC_HANDLE manager = OpenSCManagerW(nullptr, nullptr, SC_MANAGER_ALL_ACCESS);
    const std::wstring path = L"\"" + Base::StringToWString(program) + L"\"";
    const std::wstring service = Base::StringToWString(name);
    SC_HANDLE handle = CreateServiceW(manager, service.c_str(), service.c_str(), SERVICE_ALL_ACCESS,
                                      SERVICE_WIN32_OWN_PROCESS, SERVICE_DEMAND_START, SERVICE_ERROR_NORMAL,
                                      path.c_str(), nullptr, nullptr, nullptr, nullptr, nullptr);
    if (handle)
        CloseServiceHandle(handle);
    CloseServiceHandle(manager);
}

void RegisterDatabaseService()
{
    RegisterStandinService("PostgreSQL", "PostgreSQL11.8\\bin\\postgres.exe");
}

bool DatabaseServiceRuns()
{
    return Base::CServerManager::GetInstance()->isServiceRunning("PostgreSQL");
}

// An installed older platform as the engine's check left it: the tool unpacked, its setup filled (the
// data path the tool converts to given), a first result that found an upgrade within the installation.
void LayOutUpgrade(const std::string& dstDataPath)
{
    // The services of an earlier case stop before their programs' folders go; the programs come back below.
    // Each stop is waited for on its program's end, which also frees the program's file for the removal.
    for (const char* service : {"PostgreSQL", "SYS"})
        Base::CServerManager::GetInstance()->stopServiceUntilEnded(service);
    RemoveTree(kRoot);
    RemoveTree(StandinRecordFolder());
    MakeFolders(StandinRecordFolder());
    // The stand-in tool's conversion takes 0.4 s here (3 s untold): only the cases that follow its
    // progress tell it a longer one.
    Tell("millis", "400");
    DeleteFileA(kStatusFile.c_str());
    RemoveTree(kStepLog);
    MakeFolders(kStepLog);
    DeleteFileA(kDataPathFile.c_str());
    SetUp::CRegeditInfo registry;
    registry.DeleteProductKey(SetUp::kProductFull);
    registry.WriteUninstallValue("ProductGuid", registry.GetProductGUID(SetUp::kProductFull), SetUp::kProductFull);
    registry.WriteUninstallValue("DisplayVersion", kInstalledVersion, SetUp::kProductFull);
    registry.WriteUninstallValue("InstallLocation", kRoot, SetUp::kProductFull);
    ASSERT_TRUE(SetUp::CProcessMgr::GetInstance()->unrarComponents(kTool, "DBUpgradeTool.7z", 281, "ZIP"));
    WriteFile(kSetup, "<UpgradeSetup><GUID>g</GUID><UpgradeFrom><Version>" + kInstalledVersion +
                          "</Version></UpgradeFrom><UpgradeTo><Version>" +
                          SetUp::CConfigXmlHandler::GetInstance()->GetVersion() +
                          "</Version></UpgradeTo><UpgradeInfo><DstDataPath>" + dstDataPath +
                          "</DstDataPath></UpgradeInfo></UpgradeSetup>");
    WriteFile(kResult, "<UpgradeResult><UpgradeStep>1</UpgradeStep><ErrorCode>0</ErrorCode></UpgradeResult>");
    for (const char* retired : {"ADS", "KPS", "SWMS"})
        WriteFile(kServers + "\\" + retired + "\\left.txt", "x");
    RegisterDatabaseService();
}

std::vector<std::string> Lines(const std::string& text)
{
    std::vector<std::string> lines;
    size_t start = 0;
    while (start < text.size()) {
        const size_t end = text.find('\n', start);
        lines.push_back(text.substr(start, end - start));
        if (end == std::string::npos)
            break;
        start = end + 1;
    }
    return lines;
}

// The child's log (it has ended: its logger wrote everything).
std::string StepLog()
{
    std::vector<std::string> files;
    ListFiles(kStepLog, "", files);
    std::string text;
    for (const std::string& file : files)
        text += ReadFile(kStepLog + "\\" + file);
    return text;
}

// The upgrade of an installed older platform: the tool reads this run's setup, runs to its end while the
// status line follows its phases, and the step takes the tool's data path and retires the old servers.
TEST(DbUpgradeStep, OlderPlatformUpgradedWithTheToolsProgress)
{
    LayOutUpgrade("F:\\converted data");
    // Each phase lasts 4 s: a first look that finds the tool only seconds after its start (a loaded
    // host) still sees the configuration phase.
    Tell("millis", "8000");
    EXPECT_EQ(RunStep(), 0u);
    const std::vector<std::string> status = Lines(ReadFile(kStatusFile));
    ASSERT_GE(status.size(), 2u);
    // Until the tool has written its first progress the line shows 0 % and no plug-in.
    bool configuration = false;
    bool records = false;
    for (const std::string& line : status) {
        const std::string plugin = "%, Currently upgrading plug-in: Alarm)";
        const bool named = line.size() > plugin.size() && line.compare(line.size() - plugin.size(), plugin.size(), plugin) == 0;
        configuration = configuration || (named && line.rfind("Upgrading configuration data\xe2\x80\xa6(Upgrade process:", 0) == 0);
        records = records || (named && line.rfind("Upgrading records\xe2\x80\xa6(Upgrade process:", 0) == 0);
        const size_t number = line.find("process:") + 8;
        EXPECT_LE(std::atoi(line.c_str() + number), 100) << line;
    }
    EXPECT_TRUE(configuration) << ReadFile(kStatusFile);
    EXPECT_TRUE(records) << ReadFile(kStatusFile);
    // The tool ran on the setup of this run; its result is this run's.
    EXPECT_NE(ReadFile(StandinRecordFolder() + "\\DBUpgradeTool.setup.xml").find("F:\\converted data"),
              std::string::npos);
    EXPECT_NE(ReadFile(kResult).find("<RecordUpgradeProgress>100</RecordUpgradeProgress>"), std::string::npos);
    EXPECT_EQ(ReadFile(kDataPathFile), "F:\\converted data");
    for (const char* retired : {"ADS", "KPS", "SWMS"})
        EXPECT_FALSE(Exists(kServers + "\\" + retired)) << retired;
    EXPECT_TRUE(DatabaseServiceRuns());
    EXPECT_FALSE(Exists(kBackup));
}

// Outside an upgrade the tool's folder goes, and the database's data folder of the archive when it is
// empty; nothing else of the step runs.
TEST(DbUpgradeStep, OutsideAnUpgradeOnlyTheToolFolderAndAnEmptyDataFolderGo)
{
    for (bool emptyData : {true, false}) {
        SCOPED_TRACE(emptyData);
        LayOutUpgrade("F:\\converted data");
        SetUp::CRegeditInfo().DeleteProductKey(SetUp::kProductFull);
        const std::string data = kServers + "\\PostgreSQL11.8\\data";
        MakeFolders(data);
        if (!emptyData)
            WriteFile(data + "\\PG_VERSION", "11");
        EXPECT_EQ(RunStep(), 0u);
        EXPECT_FALSE(Exists(kTool));
        EXPECT_EQ(Exists(data), !emptyData);
        EXPECT_TRUE(Exists(kServers + "\\ADS\\left.txt"));
        EXPECT_TRUE(Records("DBUpgradeTool.exe").empty());
        EXPECT_EQ(ReadFile(kDataPathFile), kConfiguredData);
    }
}

// A tool that names no data path leaves the configured one in place.
TEST(DbUpgradeStep, EmptyDataPathFromTheToolKeepsTheConfiguredOne)
{
    LayOutUpgrade("");
    EXPECT_EQ(RunStep(), 0u);
    EXPECT_EQ(ReadFile(kDataPathFile), kConfiguredData);
    EXPECT_NE(StepLog().find("the upgrade tool names no data path"), std::string::npos);
}

// Every error of the tool ends the run with the failure's code after its message (a log line here): the
// setup is saved for the next attempt, the result stays, and nothing after the tool runs.
TEST(DbUpgradeStep, ToolErrorEndsTheRunWithItsMessage)
{
    struct Case {
        const char* code;
        const char* message;
    };
    const Case cases[] = {
        {"3", "Slient install error: Database connection exception."},
        {"-1", "Slient install error: Upgrading Alarm failed. Please contact technical support."},
        {"9", "Slient install error: Upgrading Alarm failed. Please contact technical support."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.code);
        LayOutUpgrade("F:\\converted data");
        Tell("errorcode", c.code);
        // A platform server that runs: the step stops it before the tool, and it stays stopped.
        RegisterStandinService("SYS", "SYS\\SYS.exe");
        ASSERT_TRUE(Base::CServerManager::GetInstance()->startService("SYS"));
        EXPECT_EQ(RunStep(), static_cast<DWORD>(SetUp::kExitDatabaseUpgradeFailed));
        EXPECT_FALSE(Base::CServerManager::GetInstance()->isServiceRunning("SYS"));
        EXPECT_TRUE(SetUp::FindProcesses(SetUp::ProcessImage::File(kServers + "\\SYS\\SYS.exe")).empty());
        EXPECT_TRUE(DatabaseServiceRuns());
        const std::string log = StepLog();
        EXPECT_NE(log.find(c.message), std::string::npos) << FailureContext(log, {"Slient", "DBUpgrade"}, kServers);
        EXPECT_NE(log.find("the platform's services are stopped"), std::string::npos);
        EXPECT_EQ(ReadFile(kBackup), ReadFile(kSetup));
        EXPECT_NE(ReadFile(kResult).find(std::string("<ErrorCode>") + c.code + "</ErrorCode>"), std::string::npos);
        EXPECT_TRUE(Exists(kServers + "\\ADS\\left.txt"));
        EXPECT_FALSE(Exists(kDataPathFile));
    }
}

// A result file from an earlier attempt: its error code 6 brings the saved setup back (same target
// version), and it never passes for this run's result: a tool that writes none fails the run.
TEST(DbUpgradeStep, EarlierResultNeverPassesForThisRuns)
{
    LayOutUpgrade("F:\\converted data");
    const std::string version = SetUp::CConfigXmlHandler::GetInstance()->GetVersion();
    WriteFile(kResult, "<UpgradeResult><UpgradeStep>2</UpgradeStep><ErrorCode>6</ErrorCode><ConfigUpgradeProgress>100"
                       "</ConfigUpgradeProgress><RecordUpgradeProgress>100</RecordUpgradeProgress></UpgradeResult>");
    WriteFile(kBackup, "<UpgradeSetup><GUID>saved attempt</GUID><UpgradeTo><Version>" + version +
                           "</Version></UpgradeTo></UpgradeSetup>");
    Tell("noresult", "");
    EXPECT_EQ(RunStep(), static_cast<DWORD>(SetUp::kExitDatabaseUpgradeFailed));
    const std::string log = StepLog();
    EXPECT_NE(log.find("Slient install error: Upgrading database failed."), std::string::npos);
    EXPECT_NE(ReadFile(StandinRecordFolder() + "\\DBUpgradeTool.setup.xml").find("saved attempt"), std::string::npos);
    EXPECT_FALSE(Exists(kResult));
    EXPECT_FALSE(Exists(kDataPathFile));
}

// Much recorded data: the question with the tool's estimate. Declined, the run ends with its own code and
// says the services are stopped; the tool never converts.
TEST(DbUpgradeStep, DeclinedDurationQuestionEndsTheRun)
{
    LayOutUpgrade("F:\\converted data");
    Tell("largedata", "42");
    EXPECT_EQ(RunStep({{"DBUP_DECLINE", "1"}}), static_cast<DWORD>(SetUp::kExitDatabaseUpgradeDeclined));
    const std::string log = StepLog();
    EXPECT_NE(log.find("Upgrade time too long."), std::string::npos);
    EXPECT_NE(log.find("duration question was declined; the platform's services are stopped"), std::string::npos);
    const std::vector<std::string> runs = Records("DBUpgradeTool.exe");
    ASSERT_EQ(runs.size(), 1u);
    EXPECT_EQ(runs[0].substr(runs[0].rfind('|') + 1), "1");
}

// A tool whose progress stops is waited for until its bound (shortened here), then left running; the run
// ends with the time-out's code.
TEST(DbUpgradeStep, StalledToolIsLeftRunningAtItsBound)
{
    LayOutUpgrade("F:\\converted data");
    Tell("hang", "");
    EXPECT_EQ(RunStep({{"DBUP_STALL_MS", "3000"}}), static_cast<DWORD>(SetUp::kExitDatabaseUpgradeTimeout));
    const SetUp::ProcessImage tool = SetUp::ProcessImage::File(kTool + "\\DBUpgradeTool.exe");
    EXPECT_FALSE(SetUp::FindProcesses(tool).empty());
    EXPECT_NE(StepLog().find("made no progress within its bound"), std::string::npos);
    SetUp::EndProcesses(tool);
}

// A preparation that fails ends the step with the upgrade's failure before the tool starts: the earlier
// attempt's setup cannot be put back (another program holds the setup file open for reading only), so its
// backup is kept and nothing converts the database.
TEST(DbUpgradeStep, FailedPreparationStartsNoTool)
{
    LayOutUpgrade("F:\\converted data");
    const std::string version = SetUp::CConfigXmlHandler::GetInstance()->GetVersion();
    WriteFile(kResult, "<UpgradeResult><UpgradeStep>1</UpgradeStep><ErrorCode>2</ErrorCode></UpgradeResult>");
    const std::string saved = "<UpgradeSetup><GUID>saved attempt</GUID><UpgradeTo><Version>" + version +
                              "</Version></UpgradeTo></UpgradeSetup>";
    WriteFile(kBackup, saved);
    HANDLE held = CreateFileA(kSetup.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr);
    ASSERT_NE(held, INVALID_HANDLE_VALUE);
    const DWORD code = RunStep();
    CloseHandle(held);
    EXPECT_EQ(code, static_cast<DWORD>(SetUp::kExitDatabaseUpgradeFailed));
    EXPECT_TRUE(Records("DBUpgradeTool.exe").empty()) << "no tool ran, not even its estimate";
    EXPECT_EQ(ReadFile(kBackup), saved) << "the backup stays until it has been copied back";
    const std::string log = StepLog();
    EXPECT_NE(log.find("the database upgrade's preparation failed"), std::string::npos)
        << FailureContext(log, {"DBUpgrade", "upgrade"}, kServers);
    EXPECT_TRUE(Exists(kServers + "\\ADS\\left.txt"));
    EXPECT_FALSE(Exists(kDataPathFile));
}

// The database service that does not start again before the conversion ends the run with the upgrade's
// failure and its message; the tool never runs on a database it cannot reach.
TEST(DbUpgradeStep, DatabaseRestartFailureEndsTheRunBeforeTheTool)
{
    LayOutUpgrade("F:\\converted data");
    WriteFile(kServers + "\\PostgreSQL11.8\\bin\\postgres.fail-start", "");
    EXPECT_EQ(RunStep(), static_cast<DWORD>(SetUp::kExitDatabaseUpgradeFailed));
    const std::string log = StepLog();
    EXPECT_NE(log.find("Slient install error: " +
                       Base::WStringToString(SetUp::CCharacterMgr::GetInstance()->GetString("STARTDATAUPGRA"))),
              std::string::npos)
        << FailureContext(log, {"Slient", "PostgreSQL"}, kServers);
    EXPECT_NE(log.find("the database service did not start"), std::string::npos);
    EXPECT_TRUE(Records("DBUpgradeTool.exe").empty());
    EXPECT_FALSE(DatabaseServiceRuns());
    EXPECT_FALSE(Exists(kDataPathFile));
    DeleteFileA((kServers + "\\PostgreSQL11.8\\bin\\postgres.fail-start").c_str());
}

// A tool that runs (an earlier run's, still converting) is never joined by a second one: the step, the
// implicit upgrade and its unattended twin each end with "another installation is running" before they
// touch the tool's files, and the running tool goes on.
TEST(DbUpgradeStep, RunningToolStopsASecondStart)
{
    const SetUp::ProcessImage tool = SetUp::ProcessImage::File(kTool + "\\DBUpgradeTool.exe");
    struct Case {
        const char* step;
        const char* result; // the result file as the step finds it
    };
    const Case cases[] = {
        {"installed", "<UpgradeResult><UpgradeStep>1</UpgradeStep><ErrorCode>0</ErrorCode></UpgradeResult>"},
        {"implicit", "<UpgradeResult><UpgradeStep>2</UpgradeStep><ErrorCode>0</ErrorCode></UpgradeResult>"},
        {"silent", "<UpgradeResult><UpgradeStep>2</UpgradeStep><ErrorCode>0</ErrorCode></UpgradeResult>"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.step);
        LayOutUpgrade("F:\\converted data");
        Tell("hang", "");
        ASSERT_EQ(SetUp::CComponent(SetUp::kComponentDbUpgradeTool, kRoot, enginetest::ComponentRun(kRoot))
                      .AsyncDBUpgradeToolExec(),
                  SetUp::CComponent::ToolStart::kStarted);
        for (int look = 0; look < 100 && SetUp::FindProcesses(tool).empty(); ++look)
            Sleep(100);
        ASSERT_EQ(SetUp::FindProcesses(tool).size(), 1u);
        // The running tool's progress, as the step finds it.
        for (int look = 0; look < 100 && ReadFile(kResult).find("<ConfigUpgradeProgress>40<") == std::string::npos; ++look)
            Sleep(100);
        WriteFile(kResult, c.result);
        EXPECT_EQ(RunStep({}, c.step), static_cast<DWORD>(SetUp::kExitAnotherInstall));
        EXPECT_EQ(Records("DBUpgradeTool.exe").size(), 1u) << "no second tool, no estimate";
        EXPECT_EQ(SetUp::FindProcesses(tool).size(), 1u) << "the running tool goes on";
        EXPECT_EQ(ReadFile(kResult), c.result) << "its result file is not touched";
        SetUp::EndProcesses(tool);
    }
}

// The user's database data as a test lays them out: a folder of this machine with a cluster's files.
const std::string kUserData = kWork + "\\user data";

void LayOutUserData()
{
    RemoveTree(kUserData);
    WriteFile(kUserData + "\\PG_VERSION", "11");
    WriteFile(kUserData + "\\base\\1\\table", "the user's rows");
}

void ExpectUserDataUntouched()
{
    std::vector<std::string> files;
    ListFiles(kUserData, "", files);
    EXPECT_EQ(files.size(), 2u) << testing::PrintToString(files);
    EXPECT_EQ(ReadFile(kUserData + "\\PG_VERSION"), "11");
    EXPECT_EQ(ReadFile(kUserData + "\\base\\1\\table"), "the user's rows");
}

// One of our platform's services that does not stop (it accepts no stop control): the database is not
// converted while something may still write to it. The step ends with the upgrade's failure before the
// tool or its estimate runs; the service is not ended, and the user's data, the tool's setup and the
// earlier result stay as they were.
TEST(DbUpgradeStep, PlatformServiceStillRunningStartsNoTool)
{
    LayOutUpgrade("F:\\converted data");
    LayOutUserData();
    const std::string program = kServers + "\\QuavServer\\QuavServer.exe";
    RegisterStandinService("QuavServer", "QuavServer\\QuavServer.exe");
    WriteFile(kServers + "\\QuavServer\\QuavServer.refuse-stop", "");
    Base::CServerManager* services = Base::CServerManager::GetInstance();
    ASSERT_TRUE(services->startService("QuavServer"));
    const std::string setup = ReadFile(kSetup);
    const std::string result = ReadFile(kResult);

    EXPECT_EQ(RunStep({{"DBUP_DATA", kUserData}}), static_cast<DWORD>(SetUp::kExitDatabaseUpgradeFailed));
    EXPECT_TRUE(Records("DBUpgradeTool.exe").empty()) << "no tool ran, not even its estimate";
    EXPECT_TRUE(services->isServiceRunning("QuavServer")) << "the service is asked to stop, never ended";
    const std::string log = StepLog();
    EXPECT_NE(log.find("the service QuavServer still runs after the platform was stopped"), std::string::npos)
        << FailureContext(log, {"QuavServer", "upgrade"}, kServers);
    EXPECT_NE(log.find("the platform did not stop; nothing was converted"), std::string::npos);
    EXPECT_NE(log.find("Slient install error: Upgrading database failed."), std::string::npos);
    ExpectUserDataUntouched();
    EXPECT_EQ(ReadFile(kSetup), setup);
    EXPECT_EQ(ReadFile(kResult), result);
    EXPECT_TRUE(Exists(kServers + "\\ADS\\left.txt"));
    EXPECT_FALSE(Exists(kDataPathFile));

    // The test's own service program goes, and the service with it.
    SetUp::EndProcesses(SetUp::ProcessImage::File(program));
    services->deleteService("QuavServer");
}

// A Varnet product's script that changes the database's data before the conversion is watched by its
// writes in the data path, never by a fixed bound: one that writes past the stall bound (shortened here)
// is waited for to its end and the conversion follows; one that stops writing is left running at the
// bound, and the step ends with the time-out's code before the tool or its estimate runs.
TEST(DbUpgradeStep, VarnetScriptIsWatchedByItsWritesInTheDataPath)
{
    ASSERT_FALSE(g_sleeper.empty()) << "the sleeper program (second argument)";
    const std::string folder = kTool + "\\META_INFO\\varnet.s\\runtime_script\\db_init\\update_varnet";
    const std::string sleeper = "\"" + g_sleeper + "\"";
    struct Case {
        const char* name;
        std::string script;
        DWORD exitCode;
        bool toolRuns;
    };
    const Case cases[] = {
        // About 7 s of writes, a write every half second, against a 4 s bound.
        {"writes_past_the_bound",
         "@echo off\r\nfor /L %%i in (1,1,14) do (\r\necho %%i> \"%~1\\varnet.progress\"\r\n" + sleeper +
             " 500\r\n)\r\necho done> \"%~1\\varnet.done\"\r\nexit /b 0\r\n",
         0, true},
        // One write, then a minute without any.
        {"stops_writing", "@echo off\r\necho 1> \"%~1\\varnet.progress\"\r\n" + sleeper + "\r\n",
         SetUp::kExitDatabaseUpgradeTimeout, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        LayOutUpgrade("F:\\converted data");
        LayOutUserData();
        WriteFile(folder + "\\deleteModule.bat", c.script);
        // VarnetLite (16) installed before 2.3.0 runs deleteModule.bat before the conversion.
        EXPECT_EQ(RunStep({{"DBUP_DATA", kUserData}, {"DBUP_PRODUCT", std::to_string(SetUp::kProductVarnetLite)},
                           {"DBUP_STALL_MS", "4000"}}),
                  c.exitCode);
        EXPECT_EQ(!Records("DBUpgradeTool.exe").empty(), c.toolRuns);
        const std::string log = StepLog();
        const size_t finished = log.find("Varnet database bat: [" + folder + "\\deleteModule.bat] exec finished.");
        const size_t tool = log.find("dbupgrade path:");
        if (c.toolRuns) {
            ASSERT_NE(finished, std::string::npos) << FailureContext(log, {"Varnet", "varnet"}, kServers);
            EXPECT_LT(finished, tool) << "the tool started before the script ended";
            EXPECT_EQ(ReadFile(kUserData + "\\varnet.progress"), "14\r\n");
            EXPECT_EQ(ReadFile(kUserData + "\\varnet.done"), "done\r\n") << "the script ran to its end";
            EXPECT_EQ(ReadFile(kDataPathFile), "F:\\converted data");
        } else {
            EXPECT_EQ(finished, std::string::npos);
            EXPECT_EQ(tool, std::string::npos);
            EXPECT_NE(log.find("a database script of the upgrade made no progress within its bound: left running"),
                      std::string::npos)
                << FailureContext(log, {"Varnet", "varnet", "bound"}, kServers);
            EXPECT_FALSE(SetUp::FindProcesses(SetUp::ProcessImage::File(g_sleeper)).empty()) << "left running";
            EXPECT_FALSE(Exists(kDataPathFile));
        }
        // The test's sleeper goes; the interpreter that ran the script then ends.
        SetUp::EndProcesses(SetUp::ProcessImage::File(g_sleeper));
    }
}

// --- the engine's check and implicit upgrade, in this process ------------------------------------------

// Waits (bounded) until the predicate holds under the lock.
template <typename Predicate>
bool WaitFor(std::mutex& lock, std::condition_variable& changed, Predicate predicate)
{
    std::unique_lock<std::mutex> guard(lock);
    return changed.wait_for(guard, std::chrono::seconds(120), predicate);
}

// The check run on its thread reports through its callback: the type the tool found, and the implicit
// upgrade recorded for type 2.
TEST(DbUpgradeCheck, TypeTheToolFoundComesThroughTheCallback)
{
    SetUp::CProcessMgr* engine = SetUp::CProcessMgr::GetInstance();
    for (int step : {1, 2}) {
        SCOPED_TRACE(step);
        LayOutUpgrade("F:\\converted data");
        Tell("step", std::to_string(step));
        Tell("millis", "400");
        std::mutex lock;
        std::condition_variable changed;
        int type = 0;
        CString message = L"untouched";
        engine->setDbUpgradeTypeResultFunc([&](int found, CString text) {
            std::lock_guard<std::mutex> guard(lock);
            type = found;
            message = text;
            changed.notify_all();
        });
        engine->StartCheckDbUpgradeType();
        ASSERT_TRUE(WaitFor(lock, changed, [&] { return type != 0; }));
        engine->setDbUpgradeTypeResultFunc(nullptr);
        EXPECT_EQ(type, step);
        EXPECT_TRUE(message.empty());
        EXPECT_EQ(engine->IsImplicitUpgrade(), step == 2);
        EXPECT_EQ(engine->DbUpgradeCheckExitCode(), SetUp::kExitSuccess) << "a check that found a type refused nothing";
        // The tool ran on the setup the check wrote for this run.
        EXPECT_NE(ReadFile(StandinRecordFolder() + "\\DBUpgradeTool.setup.xml")
                      .find("<Version>" + SetUp::CConfigXmlHandler::GetInstance()->GetVersion() + "</Version>"),
                  std::string::npos);
    }
}

// A tool that still runs (it may be converting) makes the check refuse; it is not ended.
TEST(DbUpgradeCheck, RunningToolIsRefusedNotEnded)
{
    LayOutUpgrade("F:\\converted data");
    Tell("hang", "");
    SetUp::CComponent(SetUp::kComponentDbUpgradeTool, kRoot, enginetest::ComponentRun(kRoot)).AsyncDBUpgradeToolExec();
    const SetUp::ProcessImage tool = SetUp::ProcessImage::File(kTool + "\\DBUpgradeTool.exe");
    for (int look = 0; look < 100 && SetUp::FindProcesses(tool).empty(); ++look)
        Sleep(100);
    ASSERT_FALSE(SetUp::FindProcesses(tool).empty());
    CString message;
    EXPECT_EQ(SetUp::CProcessMgr::GetInstance()->CheckDbUpgradeType(&message, nullptr), -1);
    EXPECT_EQ(message, CString(SetUp::CCharacterMgr::GetInstance()->GetString("DbUpgradeToolRunningTip")));
    // Another run is at work: the code of that case, not the failed upgrade's.
    EXPECT_EQ(SetUp::CProcessMgr::GetInstance()->DbUpgradeCheckExitCode(), SetUp::kExitAnotherInstall);
    EXPECT_FALSE(SetUp::FindProcesses(tool).empty());
    SetUp::EndProcesses(tool);
}

// The tool the check starts is never ended either: once its progress has stopped for the bound (shortened
// here) the check reports and leaves it running.
TEST(DbUpgradeCheck, StalledToolIsReportedAndLeftRunning)
{
    LayOutUpgrade("F:\\converted data");
    Tell("hang", "");
    SetUp::RunBounds bounds;
    bounds.upgradeToolAppearanceMs = 20000;
    bounds.upgradeToolStallMs = 2000;
    bounds.upgradeToolPollMs = 400;
    SetUp::CProcessMgr::GetInstance()->SetRunBounds(bounds);
    CString message;
    EXPECT_EQ(SetUp::CProcessMgr::GetInstance()->CheckDbUpgradeType(&message, nullptr), -1);
    SetUp::CProcessMgr::GetInstance()->SetRunBounds(SetUp::RunBounds());
    EXPECT_EQ(message, CString(SetUp::CCharacterMgr::GetInstance()->GetString("DbUpgradeToolNoProgressTip")));
    EXPECT_EQ(SetUp::CProcessMgr::GetInstance()->DbUpgradeCheckExitCode(), SetUp::kExitDatabaseUpgradeTimeout);
    const SetUp::ProcessImage tool = SetUp::ProcessImage::File(kTool + "\\DBUpgradeTool.exe");
    EXPECT_FALSE(SetUp::FindProcesses(tool).empty());
    SetUp::EndProcesses(tool);
}

// The implicit upgrade reports the tool's progress (the mean of its phases, never past 100) while it runs,
// and 101 only once it has ended without error.
TEST(DbUpgradeImplicit, ProgressWhileTheToolRunsThenTheEnd)
{
    LayOutUpgrade("F:\\converted data");
    // Eight progress writes over 3 s, read every 0.4 s.
    Tell("millis", "3000");
    WriteFile(kResult, "<UpgradeResult><UpgradeStep>2</UpgradeStep><ErrorCode>0</ErrorCode></UpgradeResult>");
    SetUp::RunBounds bounds;
    bounds.upgradeToolAppearanceMs = 20000;
    bounds.upgradeToolPollMs = 400;
    SetUp::CProcessMgr* engine = SetUp::CProcessMgr::GetInstance();
    engine->SetRunBounds(bounds);
    const SetUp::ProcessImage tool = SetUp::ProcessImage::File(kTool + "\\DBUpgradeTool.exe");
    std::mutex lock;
    std::condition_variable changed;
    std::vector<int> values;
    bool toolGoneAtTheEnd = false;
    std::vector<std::wstring> status;
    engine->setProcessImplicitValueFunc([&](int value) {
        const bool gone = value > 100 && SetUp::FindProcesses(tool).empty();
        std::lock_guard<std::mutex> guard(lock);
        values.push_back(value);
        toolGoneAtTheEnd = gone;
        changed.notify_all();
    });
    engine->setProcessTextFunc([&](const std::wstring& text) {
        std::lock_guard<std::mutex> guard(lock);
        status.push_back(text);
    });
    engine->DBUpgradeImplicit(engine->IsWait());
    const bool ended = WaitFor(lock, changed, [&] { return !values.empty() && values.back() > 100; });
    engine->setProcessImplicitValueFunc(nullptr);
    engine->setProcessTextFunc(nullptr);
    engine->SetRunBounds(SetUp::RunBounds());
    std::lock_guard<std::mutex> guard(lock);
    ASSERT_TRUE(ended);
    ASSERT_GE(values.size(), 3u);
    EXPECT_EQ(values.back(), 101);
    EXPECT_TRUE(toolGoneAtTheEnd);
    for (size_t i = 0; i + 1 < values.size(); ++i) {
        EXPECT_LE(values[i], 100);
        if (i > 0) {
            EXPECT_GE(values[i], values[i - 1]);
        }
    }
    EXPECT_GT(values[values.size() - 2], 0);
    ASSERT_FALSE(status.empty());
    const std::wstring silent = SetUp::CCharacterMgr::GetInstance()->GetString(SetUp::kSilentUpgradeKey);
    EXPECT_EQ(status.back().rfind(silent + L"(", 0), 0u);
}

// The implicit upgrade's failures end its operation with a failure's code, which the run ends with, after the
// message (a log line here), and never report the end (101); the unattended twin returns after a success.
TEST(DbUpgradeImplicit, FailuresEndTheRunWithTheirCodeNeverZero)
{
    struct Case {
        const char* name;
        const char* step;
        const char* told;     // a file told to the tool ("" none)
        const char* setup;    // nullptr: the setup file as laid out
        DWORD exitCode;
        const char* logLine;
    };
    const Case cases[] = {
        {"tool_error", "implicit", "errorcode", nullptr, SetUp::kExitDatabaseUpgradeFailed,
         "Slient install error: Database connection exception."},
        {"no_result", "implicit", "noresult", nullptr, SetUp::kExitDatabaseUpgradeFailed,
         "Slient install error: Upgrading database failed."},
        {"half_written_setup", "implicit", "", "<UpgradeSetup><GUID>", SetUp::kExitDatabaseUpgradeFailed,
         "UpgradeSetup.xml is missing or damaged: the tool does not run on it"},
        {"silent_tool_error", "silent", "errorcode", nullptr, SetUp::kExitDatabaseUpgradeFailed,
         "the silent database upgrade failed: Database connection exception."},
        {"silent_success", "silent", "", nullptr, 0, "execute"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        LayOutUpgrade("F:\\converted data");
        WriteFile(kResult, "<UpgradeResult><UpgradeStep>2</UpgradeStep><ErrorCode>0</ErrorCode></UpgradeResult>");
        if (*c.told)
            Tell(c.told, "3");
        if (c.setup)
            WriteFile(kSetup, c.setup);
        EXPECT_EQ(RunStep({}, c.step), c.exitCode);
        const std::string log = StepLog();
        if (c.exitCode != 0) {
            EXPECT_NE(log.find(c.logLine), std::string::npos) << FailureContext(log, {"upgrade", "Slient"}, kServers);
        }
        EXPECT_EQ(ReadFile(kStatusFile).find("101"), std::string::npos);
        EXPECT_EQ(Records("DBUpgradeTool.exe").empty(), c.setup != nullptr);
    }
}

// The installed platform counts as a ROZ version by the fourth field of its product file's version,
// unless this package is one itself.
TEST(DbUpgradeCheck, InstalledRozVersion)
{
    LayOutUpgrade("F:\\converted data");
    SetUp::CProcessMgr* engine = SetUp::CProcessMgr::GetInstance();
    ASSERT_FALSE(SetUp::CConfigXmlHandler::GetInstance()->GetROZFlag());
    const std::string product = kServers + "\\Product.xml";
    EXPECT_FALSE(engine->IsInstalledRozVersion());
    WriteFile(product, "<Product><Version>2.0.0.ROZ1</Version></Product>");
    EXPECT_TRUE(engine->IsInstalledRozVersion());
    WriteFile(product, "<Product><Version>2.0.0.build7</Version></Product>");
    EXPECT_FALSE(engine->IsInstalledRozVersion());
}

} // namespace

int main(int argc, char** argv)
{
    if (!Env("DBUP_STEP").empty())
        return RunStepChild();
    testing::InitGoogleTest(&argc, argv);
    if (argc > 1)
        g_service = WinePath(argv[1]);
    if (argc > 2)
        g_sleeper = WinePath(argv[2]);
    UseFreshWorkFolder(kWork);
    MakeFolders(kWork + "\\log");
    StartLog(kWork + "\\log");
    SetUp::CConfigXmlHandler::GetInstance()->InitProductGUID();
    SetUp::CCharacterMgr::GetInstance()->init();
    SetUp::CInstallState::GetInstance()->SetUnattended(true);
    return RUN_ALL_TESTS();
}
