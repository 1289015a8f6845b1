// Component deployment, the runtime stage and the cleaner tool under Wine, with a test package's
// stand-in payload among the program's resources: archives that carry a marker "standin.txt",
// runtime installers and a cleaner tool that record their command lines in
// %SystemDrive%\StandinRecords\<exe>.log.
//
// One source, three programs: the full package (DEPLOY_FULL), the full package with a damaged KPS
// archive (DEPLOY_DAMAGED) and the client package (DEPLOY_CLIENT). Each ctest entry runs a group of
// tests in a fresh process; the engine keeps facts for the process's life (the platform-present
// flag), and the log is read once, at the end of a group.
#include "TestSupport.h"
#include "UnitSupport.h"

#include <gtest/gtest.h>

#include <tlhelp32.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <functional>
#include <thread>

#include "base/FileUtils.h"
#include "config/Catalogue.h"
#include "config/CharacterMgr.h"
#include "config/Codes.h"
#include "config/ConfigXmlHandler.h"
#include "config/InstallState.h"
#include "config/ModeMgr.h"
#include "config/RegeditInfo.h"
#include "config/VCRedist.h"
#include "plan/PlanExecutor.h"
#include "engine/Deployment.h"
#include "engine/ProcessMgr.h"
#include "engine/SystemActionRunner.h"
#include "engine/UnpackAhead.h"

using namespace enginetest;
using SetUp::CProcessMgr;

namespace {

const std::string kWork = "C:\\deploy test";
const std::string kLogDir = kWork + "\\log";
const std::string kRoot = kWork + "\\Plat form";
const std::string kServers = kRoot + "\\VRX Servers";
const char kMarker[] = "\\standin.txt";

std::string Temp()
{
    return Base::CFileUtils::GetTempDir();
}

[[maybe_unused]] std::string ArgumentsOf(const std::string& record)
{
    const size_t bar = record.rfind('|');
    return bar == std::string::npos ? record : record.substr(bar + 1);
}

std::vector<std::string> Entries(const std::string& folder)
{
    std::vector<std::string> names;
    WIN32_FIND_DATAW found;
    HANDLE find = FindFirstFileW(Base::StringToWString(folder + "\\*").c_str(), &found);
    if (find == INVALID_HANDLE_VALUE)
        return names;
    do {
        const std::string name = Base::WStringToString(found.cFileName);
        if (name != "." && name != "..")
            names.push_back(name);
    } while (FindNextFileW(find, &found));
    FindClose(find);
    std::sort(names.begin(), names.end());
    return names;
}

class Environment : public testing::Environment {
public:
    void SetUp() override
    {
        UseFreshWorkFolder(kWork);
        RemoveTree(StandinRecordFolder());
        MakeFolders(kLogDir);
        StartLog(kLogDir);
        SetUp::CConfigXmlHandler::GetInstance()->InitProductGUID();
    }
};

#if defined(DEPLOY_FULL) || defined(DEPLOY_DAMAGED)

// --- archives unpacked ahead of their units --------------------------------------------------------------
//
// The group's units run on this thread, as a component group runs them on its own: each deployComponent
// below is the unit's unpacking.

// The archives a first installation unpacks ahead for these components, in their order.
std::vector<SetUp::ArchiveUnpack> AheadOf(const std::vector<int>& components)
{
    SetUp::DeployFacts facts;
    facts.productType = SetUp::CConfigXmlHandler::GetInstance()->GetProductType();
    facts.installRoot = kRoot;
    facts.tempDir = Temp();
    return SetUp::UnpackAheadOf(components, facts, true, {});
}

int RunningUnpackers()
{
    int count = 0;
    HANDLE snapshot = CreateToolhelp32Snapshot(TH32CS_SNAPPROCESS, 0);
    PROCESSENTRY32W entry = {};
    entry.dwSize = sizeof entry;
    for (BOOL more = Process32FirstW(snapshot, &entry); more; more = Process32NextW(snapshot, &entry))
        count += _wcsicmp(entry.szExeFile, L"7za.exe") == 0 ? 1 : 0;
    CloseHandle(snapshot);
    return count;
}

// What a group leaves beside its components' folders: staging folders (".unpacking") and archive copies.
std::vector<std::string> StagingLeft()
{
    std::vector<std::string> left;
    for (const std::string& name : Entries(kServers))
        if (name.size() > 10 && name.compare(name.size() - 10, 10, ".unpacking") == 0)
            left.push_back(name);
    std::vector<std::string> copies;
    ListFiles(Temp() + "unpack ahead", "", copies);
    left.insert(left.end(), copies.begin(), copies.end());
    return left;
}

#endif

#if defined(DEPLOY_FULL) || defined(DEPLOY_DAMAGED)

// --- deployment ----------------------------------------------------------------------------------------

struct DeployCase {
    int componentId;
    std::string folder; // where the marker must land
};

TEST(Deploy, EachIdUnpacksIntoItsFolder)
{
    RemoveTree(kRoot);
    const DeployCase cases[] = {
        {SetUp::kComponentDatabase, kServers + "\\PostgreSQL11.8"},
        {SetUp::kComponentSys, kServers + "\\SYS"},
        {SetUp::kComponentWebService, kServers + "\\Web Service"},
        {SetUp::kComponentStreamingGateway, kServers + "\\Streaming Gateway"},
        {SetUp::kComponentStreamMediaServer, kRoot + "\\Stream Media Server"},
        {SetUp::kComponentJre, kServers + "\\OpenAPI\\jre"},
        {SetUp::kComponentMdb, kServers + "\\StorageAccessComponent\\mdb"},
        {SetUp::kComponentCalderinCore, kRoot + "\\CalderinCore"},
        // Outside the install root: the Calderin data folder (its trailing backslash must not reach
        // the 7-Zip program's -o"..." switch).
        {SetUp::kComponentCalderinData, Base::CFileUtils::GetCalderinDataDir()},
    };
    CProcessMgr* engine = CProcessMgr::GetInstance();
    for (const DeployCase& c : cases) {
        EXPECT_TRUE(engine->deployComponent(kRoot, c.componentId)) << c.componentId;
        EXPECT_TRUE(Exists(c.folder + kMarker)) << c.componentId << ": " << c.folder;
    }
    // The full package keeps a log folder below the root, made for every id.
    EXPECT_TRUE(Exists(kRoot + "\\installation log"));
    RemoveTree(Base::CFileUtils::GetCalderinDataDir());
}

TEST(Deploy, IdsWithoutArchiveMakeOnlyTheLogFolder)
{
    RemoveTree(kRoot);
    CProcessMgr* engine = CProcessMgr::GetInstance();
    // 101: the full package installs its client through the client's own setup.
    for (int id : {SetUp::kComponentDbUpgradeTool, SetUp::kComponentSms, SetUp::kComponentClient, 104, 999}) {
        EXPECT_TRUE(engine->deployComponent(kRoot, id)) << id;
        EXPECT_EQ(Entries(kRoot), std::vector<std::string>{"installation log"}) << id;
    }
}

TEST(Deploy, FourThreadsAtOnce)
{
    // The component groups deploy side by side: every archive lands, the 7-Zip program is written
    // once, the two components of resource 244 use two files of their own.
    RemoveTree(kRoot);
    const std::vector<std::pair<int, std::string>> ids = {
        {SetUp::kComponentStreamingGateway, kServers + "\\Streaming Gateway"},
        {SetUp::kComponentStreamMediaServer, kRoot + "\\Stream Media Server"},
        {SetUp::kComponentKps, kServers + "\\KPS"},
        {SetUp::kComponentNodejs, kServers + "\\OpenAPI\\nodejs"},
    };
    std::atomic<int> failed{0};
    std::vector<std::thread> threads;
    for (const auto& id : ids)
        threads.emplace_back([&failed, id] {
            if (!CProcessMgr::GetInstance()->deployComponent(kRoot, id.first))
                ++failed;
        });
    for (std::thread& thread : threads)
        thread.join();
#ifdef DEPLOY_DAMAGED
    EXPECT_EQ(failed.load(), 1); // the damaged KPS archive
#else
    EXPECT_EQ(failed.load(), 0);
    EXPECT_TRUE(Exists(kServers + "\\KPS" + kMarker));
#endif
    for (const auto& id : ids) {
        if (id.first != SetUp::kComponentKps) {
            EXPECT_TRUE(Exists(id.second + kMarker)) << id.second;
        }
    }
}

#endif

#ifdef DEPLOY_FULL

// The unit's unpacking starts the next archive's, which runs beside the unit's steps into its staging
// folder; the next unit finds it there and moves it into place.
TEST(UnpackAhead, TheNextArchiveUnpacksBesideTheUnitAndIsMovedIntoPlace)
{
    RemoveTree(kRoot);
    SetUp::UnpackAhead ahead(AheadOf({SetUp::kComponentSys, SetUp::kComponentWebService}), [] { return false; });
    CProcessMgr* engine = CProcessMgr::GetInstance();
    ASSERT_TRUE(engine->deployComponent(kRoot, SetUp::kComponentSys));
    EXPECT_TRUE(Exists(kServers + "\\SYS" + kMarker));
    // Started, not placed: the next unit has not come yet.
    EXPECT_TRUE(Exists(kServers + "\\Web Service.unpacking"));
    EXPECT_FALSE(Exists(kServers + "\\Web Service"));
    ASSERT_TRUE(engine->deployComponent(kRoot, SetUp::kComponentWebService));
    EXPECT_TRUE(Exists(kServers + "\\Web Service" + kMarker));
    ahead.Stop();
    EXPECT_EQ(StagingLeft(), std::vector<std::string>{});
}

// A group that ends before the unit came (a cancel, a failure) ends the unpacking and deletes what it
// made; nothing reaches the component's folder.
TEST(UnpackAhead, WhatNoUnitTookIsEndedAndDeletedAtTheGroupsEnd)
{
    RemoveTree(kRoot);
    SetUp::UnpackAhead ahead(AheadOf({SetUp::kComponentSys, SetUp::kComponentWebService}), [] { return false; });
    ASSERT_TRUE(CProcessMgr::GetInstance()->deployComponent(kRoot, SetUp::kComponentSys));
    ASSERT_TRUE(Exists(kServers + "\\Web Service.unpacking"));
    ahead.Stop();
    EXPECT_EQ(RunningUnpackers(), 0);
    EXPECT_EQ(StagingLeft(), std::vector<std::string>{});
    EXPECT_FALSE(Exists(kServers + "\\Web Service"));
    EXPECT_TRUE(Exists(kServers + "\\SYS" + kMarker));
}

// A cancel asked for before the next archive's turn: nothing more starts ahead; the unit, if it still
// comes, unpacks its archive itself.
TEST(UnpackAhead, NothingStartsAheadOnceTheRunIsStopping)
{
    RemoveTree(kRoot);
    SetUp::UnpackAhead ahead(AheadOf({SetUp::kComponentSys, SetUp::kComponentWebService}), [] { return true; });
    CProcessMgr* engine = CProcessMgr::GetInstance();
    ASSERT_TRUE(engine->deployComponent(kRoot, SetUp::kComponentSys));
    EXPECT_FALSE(Exists(kServers + "\\Web Service.unpacking"));
    ASSERT_TRUE(engine->deployComponent(kRoot, SetUp::kComponentWebService));
    EXPECT_TRUE(Exists(kServers + "\\Web Service" + kMarker));
    ahead.Stop();
    EXPECT_EQ(StagingLeft(), std::vector<std::string>{});
}

// A folder that is there already, the component's or one of the staging folder's name, is not this run's:
// nothing is unpacked ahead into it and nothing of it is deleted; the unit unpacks into its folder itself.
TEST(UnpackAhead, FoldersThatAreThereAreLeftAsTheyAre)
{
    RemoveTree(kRoot);
    WriteFile(kServers + "\\Web Service\\kept.txt", "there before");
    WriteFile(kServers + "\\SYS.unpacking\\kept.txt", "not this run's");
    SetUp::UnpackAhead ahead(AheadOf({SetUp::kComponentSys, SetUp::kComponentWebService}), [] { return false; });
    CProcessMgr* engine = CProcessMgr::GetInstance();
    ASSERT_TRUE(engine->deployComponent(kRoot, SetUp::kComponentSys));
    EXPECT_TRUE(Exists(kServers + "\\SYS" + kMarker));
    EXPECT_FALSE(Exists(kServers + "\\SYS\\kept.txt"));
    EXPECT_FALSE(Exists(kServers + "\\Web Service.unpacking"));
    ASSERT_TRUE(engine->deployComponent(kRoot, SetUp::kComponentWebService));
    EXPECT_TRUE(Exists(kServers + "\\Web Service" + kMarker));
    EXPECT_EQ(ReadFile(kServers + "\\Web Service\\kept.txt"), "there before");
    ahead.Stop();
    EXPECT_EQ(StagingLeft(), std::vector<std::string>{"SYS.unpacking"});
    EXPECT_EQ(ReadFile(kServers + "\\SYS.unpacking\\kept.txt"), "not this run's");
}

TEST(Deploy, AgentInstallsTheProductFile)
{
    RemoveTree(kRoot);
    CProcessMgr* engine = CProcessMgr::GetInstance();
    ASSERT_TRUE(engine->deployComponent(kRoot, SetUp::kComponentAgent));
    EXPECT_TRUE(Exists(kServers + "\\TuvoAgent" + kMarker));
    // The package's product file (XML 499), as later packages read the installed version from it.
    const std::string installed = ReadFile(kServers + "\\Product.xml");
    EXPECT_FALSE(installed.empty());
    EXPECT_EQ(installed, ReadFile(PRODUCT_FILE_SOURCE));
}

TEST(Deploy, DatabaseRepairKeepsTheInstalledData)
{
    RemoveTree(kRoot);
    const std::string installed = kServers + "\\PostgreSQL11.8";
    WriteFile(installed + "\\data\\base.dat", "the installed data");
    SetUp::CInstallState::GetInstance()->SetOperateType(SetUp::kOperateRepair);
    const bool deployed = CProcessMgr::GetInstance()->deployComponent(kRoot, SetUp::kComponentDatabase);
    SetUp::CInstallState::GetInstance()->SetOperateType(SetUp::kOperateNone);
    EXPECT_TRUE(deployed);
    // Unpacked into the temporary folder, copied over by the copy tool; the data stay.
    EXPECT_TRUE(Exists(Temp() + "PostgreSQL11.8" + kMarker));
    EXPECT_TRUE(Exists(Temp() + "CopyNoCover\\CopyNoCover.bat"));
    EXPECT_TRUE(Exists(installed + kMarker));
    EXPECT_EQ(ReadFile(installed + "\\data\\base.dat"), "the installed data");
}

// The ADS package's "u" command line: its archives and the runtime installers written out, nothing
// unpacked.
TEST(Deploy, AdsPayloadWrittenToTheTemporaryFolder)
{
    const std::vector<std::string> files = {"ADS.7z",
                                            "TuvoAgent.7z",
                                            "PostgreSQL11.8.7z",
                                            "DBUpgradeTool.7z",
                                            "vcredist2008x86.exe",
                                            "vcredist2008x64.exe",
                                            "vcredist2013x86.exe",
                                            "vcredist2013x64.exe",
                                            "vcredist2010x86.exe",
                                            "vcredist2015x86.exe",
                                            "vcredist2015x64.exe"};
    for (const std::string& file : files)
        DeleteFileW(Base::StringToWString(Temp() + file).c_str());
    for (const char* name : {"ADS", "TuvoAgent", "PostgreSQL11.8", "DBUpgradeTool"})
        RemoveTree(Temp() + name);
    EXPECT_TRUE(CProcessMgr::GetInstance()->unrarADSComponentsToTempDir());
    for (const std::string& file : files)
        EXPECT_TRUE(Exists(Temp() + file)) << file;
    for (const char* name : {"ADS", "TuvoAgent", "PostgreSQL11.8", "DBUpgradeTool"})
        EXPECT_FALSE(Exists(Temp() + name)) << name;
}

// The player stage counts one stage and names itself; the database initialisation of the full
// package shows its status line and counts none.
TEST(Deploy, PlayerAndDatabaseInitialisationStages)
{
    CProcessMgr* engine = CProcessMgr::GetInstance();
    std::vector<std::wstring> lines;
    int stages = 0;
    // The status lines are the operation's that runs the stages.
    const auto operation = AloneOperation(kRoot, 10);
    operation->SetStatusText([&lines](const std::wstring& text) { lines.push_back(text); });
    operation->SetProgress([&stages](int) { ++stages; });
    RunStageAlone(*operation, SetUp::PlayerStage([engine, &operation] { engine->installPelvane(kRoot, operation->run); }));
    engine->initData(kRoot, operation->run);
    SetUp::CCharacterMgr* texts = SetUp::CCharacterMgr::GetInstance();
    EXPECT_EQ(lines, (std::vector<std::wstring>{texts->GetString("InstallKrm"), texts->GetString("INITDATA")}));
    EXPECT_EQ(stages, 1);
}

// Run in a process of its own: once a platform is found beside the package the engine keeps it so.
TEST(PlatformPresent, AgentKeepsThePlatformsProductFile)
{
    SC_HANDLE manager = OpenSCManagerW(nullptr, nullptr, SC_MANAGER_ALL_ACCESS);
    ASSERT_NE(manager, nullptr);
    SC_HANDLE service =
        CreateServiceW(manager, L"SYS", L"SYS", SERVICE_ALL_ACCESS, SERVICE_WIN32_OWN_PROCESS, SERVICE_DEMAND_START,
                       SERVICE_ERROR_IGNORE, L"C:\\windows\\notepad.exe", nullptr, nullptr, nullptr, nullptr, nullptr);
    if (!service)
        service = OpenServiceW(manager, L"SYS", SERVICE_ALL_ACCESS);
    ASSERT_NE(service, nullptr);
    CProcessMgr* engine = CProcessMgr::GetInstance();
    engine->GetComponentsOfParts({SetUp::kPartStorageAccess}); // finds the platform's service
    DeleteService(service);
    CloseServiceHandle(service);
    CloseServiceHandle(manager);

    RemoveTree(kRoot);
    const std::string own = "<Product><Version>1.0.0</Version></Product>";
    WriteFile(kServers + "\\Product.xml", own);
    ASSERT_TRUE(engine->deployComponent(kRoot, SetUp::kComponentAgent));
    EXPECT_TRUE(Exists(kServers + "\\TuvoAgent" + kMarker));
    EXPECT_EQ(ReadFile(kServers + "\\Product.xml"), own);
}

// --- runtimes --------------------------------------------------------------------------------------------

std::vector<std::wstring> RunStage(int& stages)
{
    CProcessMgr* engine = CProcessMgr::GetInstance();
    std::vector<std::wstring> lines;
    stages = 0;
    const auto operation = AloneOperation(kRoot, 10);
    operation->SetStatusText([&lines](const std::wstring& text) { lines.push_back(text); });
    operation->SetProgress([&stages](int) { ++stages; });
    RunStageAlone(*operation,
                  SetUp::RuntimesStage([engine, &operation] { return engine->installRuntimeLibraries(*operation); }));
    return lines;
}

// The runtimes' uninstall keys, which the stand-in installers create; the prefix is shared with the
// other tests, which expect no runtime installed.
void RemoveRuntimeKeys()
{
    for (const auto& entry : SetUp::g_mapVCRedistGUID)
        DeleteRegTree(HKEY_LOCAL_MACHINE, SetUp::CVCRedist(entry.first.first, entry.first.second).GetUninstallKey(),
                      KEY_WOW64_32KEY);
}

struct RuntimeKeysRemoved {
    RuntimeKeysRemoved() { RemoveRuntimeKeys(); }
    ~RuntimeKeysRemoved() { RemoveRuntimeKeys(); }
};

TEST(Runtimes, InstalledInOrderWithTheirSwitchesThenFoundInstalled)
{
    ASSERT_TRUE(Base::CFileUtils::isX64()); // the tests' prefix is 64-bit
    const RuntimeKeysRemoved keys;

    SetUp::CCharacterMgr* texts = SetUp::CCharacterMgr::GetInstance();
    const std::wstring start = texts->GetString("startInstall") + texts->GetString(" ");
    const std::wstring done = texts->GetString("installDone");
    int stages = 0;
    const std::vector<std::wstring> first = RunStage(stages);
    EXPECT_EQ(stages, 1);
    // The 2015 runtimes of both architectures share one product code: once the x86 one is there the
    // x64 one counts as installed.
    EXPECT_EQ(first, (std::vector<std::wstring>{start + L"vcredist2008x86.exe", start + L"vcredist2008x64.exe",
                                                start + L"vcredist2013x86.exe", start + L"vcredist2013x64.exe",
                                                start + L"vcredist2010x86.exe", start + L"vcredist2015x86.exe",
                                                done + L"vcredist2015x64.exe"}));
    const struct {
        const char* exe;
        const char* arguments;
    } runs[] = {
        {"vcredist2008x86.exe", "/q"},
        {"vcredist2008x64.exe", "/q"},
        {"vcredist2013x86.exe", "/install /quiet /norestart"},
        {"vcredist2013x64.exe", "/install /quiet /norestart"},
        {"vcredist2010x86.exe", "/install /quiet /norestart"},
        {"vcredist2015x86.exe", "/install /quiet /norestart"},
    };
    for (const auto& run : runs) {
        const std::vector<std::string> records = Records(run.exe);
        ASSERT_EQ(records.size(), 1u) << run.exe;
        EXPECT_EQ(ArgumentsOf(records[0]), run.arguments) << run.exe;
    }
    EXPECT_TRUE(Records("vcredist2015x64.exe").empty());

    // A second stage finds every runtime installed and starts nothing.
    const std::vector<std::wstring> second = RunStage(stages);
    EXPECT_EQ(stages, 1);
    ASSERT_EQ(second.size(), 7u);
    for (const std::wstring& line : second)
        EXPECT_EQ(line.compare(0, done.size(), done), 0);
    for (const auto& run : runs)
        EXPECT_EQ(Records(run.exe).size(), 1u) << run.exe;
}

// --- the cleaner tool ------------------------------------------------------------------------------------

const std::string kCleanerResult = "C:\\RoziRaroz\\RoziRaroz.xml";

std::vector<std::string> CleanerRuns()
{
    std::vector<std::string> arguments;
    for (const std::string& record : Records("RoziRaroz.exe"))
        arguments.push_back(ArgumentsOf(record));
    return arguments;
}

void ResetCleaner(bool answerZero)
{
    DeleteFileW(Base::StringToWString(StandinRecordFolder() + "\\RoziRaroz.exe.log").c_str());
    DeleteFileW(Base::StringToWString(StandinRecordFolder() + "\\RoziRaroz.check0").c_str());
    if (answerZero)
        WriteFile(StandinRecordFolder() + "\\RoziRaroz.check0", "");
    RemoveTree("C:\\RoziRaroz");
}

TEST(Cleaner, CheckOfOneStartsTheSecondRun)
{
    ResetCleaner(false);
    CProcessMgr::GetInstance()->RoziRaroz();
    EXPECT_EQ(CleanerRuns(), (std::vector<std::string>{"check", ""}));
    EXPECT_EQ(CProcessMgr::GetInstance()->ReadRoziRarozResult(kCleanerResult), "0");
    // The unpacked tool is gone once the step returns; the result file stays.
    EXPECT_FALSE(Exists(Temp() + "RoziRaroz"));
    EXPECT_TRUE(Exists(kCleanerResult));
}

TEST(Cleaner, CheckOfZeroEndsAfterTheCheck)
{
    ResetCleaner(true);
    CProcessMgr::GetInstance()->RoziRaroz();
    EXPECT_EQ(CleanerRuns(), std::vector<std::string>{"check"});
    EXPECT_FALSE(Exists(Temp() + "RoziRaroz"));
}

TEST(Cleaner, AnEarlierResultFileIsNotBelieved)
{
    // An earlier run's answer (or a planted one) asks for the second run; this run's check says 0.
    ResetCleaner(true);
    const std::string planted = "<RoziRaroz><Check>1</Check></RoziRaroz>";
    WriteFile(kCleanerResult, planted);
    CProcessMgr::GetInstance()->RoziRaroz();
    EXPECT_EQ(CleanerRuns(), std::vector<std::string>{"check"});
    EXPECT_EQ(CProcessMgr::GetInstance()->ReadRoziRarozCheck(kCleanerResult), "0");

    // The same file held open so that it can be neither removed nor rewritten: the tool's check
    // cannot answer, and the file's "1" must not start the second run.
    ResetCleaner(false);
    WriteFile(kCleanerResult, planted);
    HANDLE held = CreateFileW(Base::StringToWString(kCleanerResult).c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr,
                              OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    ASSERT_NE(held, INVALID_HANDLE_VALUE);
    CProcessMgr::GetInstance()->RoziRaroz();
    CloseHandle(held);
    EXPECT_EQ(CleanerRuns(), std::vector<std::string>{"check"});
    EXPECT_EQ(ReadFile(kCleanerResult), planted);
    RemoveTree("C:\\RoziRaroz");
}

// The processes running under that exe name.
int ProcessesNamed(const wchar_t* exe)
{
    HANDLE snapshot = CreateToolhelp32Snapshot(TH32CS_SNAPPROCESS, 0);
    if (snapshot == INVALID_HANDLE_VALUE)
        return -1;
    int count = 0;
    PROCESSENTRY32W entry = {};
    entry.dwSize = sizeof(entry);
    for (BOOL more = Process32FirstW(snapshot, &entry); more; more = Process32NextW(snapshot, &entry))
        count += lstrcmpiW(entry.szExeFile, exe) == 0 ? 1 : 0;
    CloseHandle(snapshot);
    return count;
}

// A cleaner whose check run never ends (and that started a program that never ends either): at
// its bound (shortened for the test) both are ended, the failure is recorded and logged, and the
// installation stops there instead of installing over a computer the tool may have left half
// cleaned. An unattended run then ends with the failure's exit code; an attended one's page is told
// through the abort callback. Last of the group: it reads the log.
TEST(Cleaner, AToolThatNeverEndsIsEndedAndTheInstallationStops)
{
    ResetCleaner(false);
    const std::string hang = StandinRecordFolder() + "\\RoziRaroz.hang";
    WriteFile(hang, "");
    SetUp::CModeMgr::GetInstance()->DetectInstallMode();
    ASSERT_EQ(SetUp::CModeMgr::GetInstance()->GetRunMode(), SetUp::kInstallModeFirstInstall);
    CProcessMgr* engine = CProcessMgr::GetInstance();
    ASSERT_FALSE(engine->HasFailures());
    SetUp::RunBounds bounds;
    bounds.cleanerRunMs = 3000;
    engine->SetRunBounds(bounds);
    std::atomic<bool> aborted{false};
    engine->setAbortInstallFunc([&aborted] { aborted = true; });

    const auto start = std::chrono::steady_clock::now();
    engine->installAllProcess({SetUp::kPartPlatformServers}, kRoot);
    const auto seconds =
        std::chrono::duration_cast<std::chrono::seconds>(std::chrono::steady_clock::now() - start).count();

    EXPECT_LT(seconds, 60) << "the run waited for the cleaner beyond its bound";
    EXPECT_EQ(ProcessesNamed(L"RoziRaroz.exe"), 0) << "the cleaner or the program it started still runs";
    EXPECT_EQ(CleanerRuns(), std::vector<std::string>{"check"});
    const std::vector<std::string> failures = engine->GetFailures();
    ASSERT_EQ(failures.size(), 1u);
    EXPECT_NE(failures[0].find("cleaner tool did not end"), std::string::npos) << failures[0];
    EXPECT_TRUE(aborted);
    // Nothing after the cleaner ran: no runtime installer, no component.
    EXPECT_TRUE(Records("vcredist2008x86.exe").empty());
    EXPECT_FALSE(Exists(kServers));
    EXPECT_FALSE(Exists(Temp() + "RoziRaroz"));

    DeleteFileW(Base::StringToWString(hang).c_str());
    engine->SetRunBounds(SetUp::RunBounds());
    engine->setAbortInstallFunc(SetUp::FnNotify());
    const std::string log = StopLogAndRead(kLogDir);
    EXPECT_NE(log.find("RoziRaroz: check run [1/1] FAILED"), std::string::npos) << log;
    EXPECT_NE(log.find("the cleaner tool did not end within 3000 ms"), std::string::npos) << log;
    EXPECT_NE(log.find("failed: the cleaner tool did not end"), std::string::npos) << log;
    EXPECT_EQ(log.find("installing start"), std::string::npos) << log;
}

#endif // DEPLOY_FULL

#ifdef DEPLOY_DAMAGED

// The unpack of a component's unit is one action of its own kind, run by the system runner: done when the
// archive unpacked into the component's folder, failed (a vital action) when it did not.
TEST(Damaged, TheUnitsUnpackActionIsJudgedByTheUnpack)
{
    RemoveTree(kRoot);
    CProcessMgr* engine = CProcessMgr::GetInstance();
    const struct {
        int componentId;
        bool unpacks;
        std::string folder;
    } cases[] = {
        {SetUp::kComponentSys, true, kServers + "\\SYS"},
        {SetUp::kComponentKps, false, kServers + "\\KPS"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.componentId);
        const SetUp::Plan plan = engine->deployPlan(kRoot, c.componentId);
        ASSERT_EQ(plan.Actions().size(), 1u);
        EXPECT_EQ(plan.Actions().front().kind, SetUp::ActionKind::kDeployComponent);
        EXPECT_TRUE(plan.Actions().front().vital);
        const SetUp::StepResult result = SetUp::ExecutePlan("deployComponent", plan, SetUp::ActionRunner());
        EXPECT_EQ(result.Ok(), c.unpacks);
        if (c.unpacks) {
            EXPECT_TRUE(Exists(c.folder + kMarker));
        }
    }
    EXPECT_TRUE(Exists(kRoot + "\\installation log"));
}

// A damaged archive unpacked ahead fails there; its unit then unpacks it itself, which fails as it would
// have, and nothing of the attempt stays.
TEST(Damaged, AnArchiveThatFailsAheadFailsInItsUnitAndLeavesNothing)
{
    RemoveTree(kRoot);
    SetUp::UnpackAhead ahead(AheadOf({SetUp::kComponentSys, SetUp::kComponentKps}), [] { return false; });
    CProcessMgr* engine = CProcessMgr::GetInstance();
    ASSERT_TRUE(engine->deployComponent(kRoot, SetUp::kComponentSys));
    EXPECT_FALSE(engine->deployComponent(kRoot, SetUp::kComponentKps));
    ahead.Stop();
    EXPECT_EQ(RunningUnpackers(), 0);
    EXPECT_EQ(StagingLeft(), std::vector<std::string>{});
}

// Read at the end of the group: the log is drained once.
TEST(Damaged, FailedUnpackIsReportedAndLogged)
{
    RemoveTree(kRoot);
    CProcessMgr* engine = CProcessMgr::GetInstance();
    EXPECT_FALSE(engine->deployComponent(kRoot, SetUp::kComponentKps));
    EXPECT_TRUE(engine->deployComponent(kRoot, SetUp::kComponentSys)); // the others still unpack
    EXPECT_TRUE(Exists(kServers + "\\SYS" + kMarker));

    // The unpacker's own log of the failed unpack holds the line the finish page looks for.
    bool errorLine = false;
    for (const std::string& name : Entries(Temp() + "unzip_info"))
        errorLine = errorLine || ReadFile(Temp() + "unzip_info\\" + name).find("ERROR") != std::string::npos;
    EXPECT_TRUE(errorLine);

    const std::string log = StopLogAndRead(kLogDir);
    EXPECT_NE(log.find("KPS.7z File unzipping failed"), std::string::npos);
    EXPECT_EQ(log.find("KPS.7z File unzipped successfully."), std::string::npos);
    EXPECT_NE(log.find("SYS.7z File unzipped successfully."), std::string::npos);
}

#endif // DEPLOY_DAMAGED

#ifdef DEPLOY_CLIENT

TEST(Client, ClientUnpacksIntoTheRootWithoutLogFolder)
{
    RemoveTree(kRoot);
    ASSERT_TRUE(CProcessMgr::GetInstance()->deployComponent(kRoot, SetUp::kComponentClient));
    EXPECT_TRUE(Exists(kRoot + "\\Client" + kMarker));
    EXPECT_EQ(Entries(kRoot), std::vector<std::string>{"Client"});
}

TEST(Client, AnArchiveLeftInTheTemporaryFolderIsNotUnpacked)
{
    // The client package carries no SYS.7z; a file of that name in the temporary folder (here a
    // copy of the client's archive) is an earlier run's and is not taken for the package's.
    RemoveTree(kRoot);
    ASSERT_TRUE(Base::CFileUtils::liberateFileToTempDir("Client.7z", 403, "ZIP"));
    ASSERT_TRUE(CopyFileW(Base::StringToWString(Temp() + "Client.7z").c_str(),
                          Base::StringToWString(Temp() + "SYS.7z").c_str(), FALSE));
    EXPECT_FALSE(CProcessMgr::GetInstance()->deployComponent(kRoot, SetUp::kComponentSys));
    EXPECT_FALSE(Exists(kServers + "\\SYS" + kMarker));

    const std::string log = StopLogAndRead(kLogDir);
    EXPECT_NE(log.find("find resource[id = 282] failed"), std::string::npos);
    EXPECT_NE(log.find("SYS.7z is not exist"), std::string::npos);
}

#endif // DEPLOY_CLIENT

} // namespace

int main(int argc, char** argv)
{
    testing::InitGoogleTest(&argc, argv);
    testing::AddGlobalTestEnvironment(new Environment);
    return RUN_ALL_TESTS();
}
