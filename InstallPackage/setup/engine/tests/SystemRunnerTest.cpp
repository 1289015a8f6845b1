// The system action runner under Wine: every kind of action once for real, in one step's plan each,
// through the plan executor.
//
//   engine_runner_tests <7z archive> <sleeper program> <slow service program>
#include "TestSupport.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cctype>
#include <chrono>
#include <thread>
#include <vector>

#include "base/FileUtils.h"
#include "base/ServerManager.h"
#include "components/kpsads/KpsAdsPlans.h"
#include "config/CharacterMgr.h"
#include "config/Codes.h"
#include "config/ConfigXmlHandler.h"
#include "config/MenuAndDesk.h"
#include "config/RegeditInfo.h"
#include "config/TargetExeController.h"
#include "components/Component.h"
#include "plan/PlanExecutor.h"
#include "engine/SystemActionRunner.h"
#include "run/UserPrompt.h"

using namespace enginetest;
using namespace SetUp;

namespace {

std::string g_archive; // a 7z archive holding a "translations" folder
std::string g_sleeper; // a program that sleeps for a minute
std::string g_slowService; // a service program that stays "start pending" for the milliseconds it is given

const std::string kRoot = "C:\\runner test";

class Environment : public testing::Environment {
public:
    void SetUp() override
    {
        RemoveTree(kRoot);
        MakeFolders(kRoot + "\\temp");
        SetEnvironmentVariableW(L"TMP", Base::StringToWString(kRoot + "\\temp").c_str());
        SetEnvironmentVariableW(L"TEMP", Base::StringToWString(kRoot + "\\temp").c_str());
        StartLog(kRoot + "\\log");
    }
};

StepResult Execute(const Plan& plan, const CancelQuery& cancelled = CancelQuery())
{
    return ExecutePlan("runner test", plan, ActionRunner(), cancelled);
}

TEST(SystemRunner, FilesAndFoldersThroughCmd)
{
    const std::string base = kRoot + "\\files";
    WriteFile(base + "\\source tree\\sub\\a.txt", "a");
    WriteFile(base + "\\file one.txt", "1");
    WriteFile(base + "\\old.log", "x");
    const StepResult result = Execute(Plan()
                                          .Copy(base + "\\file one.txt", base + "\\copied.txt")
                                          .CopyTree(base + "\\source tree", base + "\\tree copy")
                                          .Move(base + "\\tree copy", base + "\\moved tree")
                                          .Delete(base + "\\*.log")
                                          .RemoveFolder(base + "\\source tree"));
    EXPECT_TRUE(result.Ok());
    // Everything is done when the plan returns: nothing was left running.
    EXPECT_EQ(ReadFile(base + "\\copied.txt"), "1");
    EXPECT_EQ(ReadFile(base + "\\moved tree\\sub\\a.txt"), "a");
    EXPECT_FALSE(Exists(base + "\\tree copy"));
    EXPECT_FALSE(Exists(base + "\\old.log"));
    EXPECT_FALSE(Exists(base + "\\source tree"));

    // A copy whose target cannot be written: xcopy fails or leaves files out, and either is seen.
    WriteFile(base + "\\blocked", "a file where the folder should be");
    const StepResult blocked = Execute(Plan().CopyTree(base + "\\moved tree", base + "\\blocked"));
    EXPECT_EQ(blocked.status, StepResult::kFailed);
}

// A folder removal never takes a relative path, a root, or a folder that holds the current folder
// (here a throw-away tree that the test makes current): such a removal fails and nothing goes.
TEST(SystemRunner, FolderRemovalRefusesRelativePathsAndTheFoldersAroundTheCurrentOne)
{
    const std::string tree = kRoot + "\\around";
    WriteFile(tree + "\\kept.txt", "kept");
    WriteFile(tree + "\\work\\current\\kept.txt", "kept");
    wchar_t previous[MAX_PATH + 1] = {};
    ASSERT_GT(GetCurrentDirectoryW(MAX_PATH, previous), 0u);
    ASSERT_TRUE(SetCurrentDirectoryW(Base::StringToWString(tree + "\\work\\current").c_str()));
    for (const std::string& folder : {std::string("..\\.."), std::string(".."), std::string("\\runner test\\around"),
                                      tree, tree + "\\work", tree + "\\work\\current"}) {
        const StepResult result = Execute(Plan().RemoveFolder(folder));
        EXPECT_EQ(result.status, StepResult::kFailed) << folder;
    }
    EXPECT_EQ(ReadFile(tree + "\\kept.txt"), "kept");
    EXPECT_EQ(ReadFile(tree + "\\work\\current\\kept.txt"), "kept");
    ASSERT_TRUE(SetCurrentDirectoryW(previous));
    EXPECT_TRUE(Execute(Plan().RemoveFolder(tree)).Ok());
    EXPECT_FALSE(Exists(tree));
}

TEST(SystemRunner, BatchInItsFolderWithParameterAndTimeOut)
{
    const std::string tools = kRoot + "\\batch folder";
    WriteFile(tools + "\\arg.bat", "@echo off\r\necho %~1> arg.txt\r\nexit /b 3\r\n");
    WriteFile(tools + "\\forever.bat", "@echo off\r\n:again\r\ngoto again\r\n");
    // Exit code 3 means nothing for a batch file: it ran to its end and left its file.
    EXPECT_TRUE(Execute(Plan().RunBatch(tools, "arg.bat", "two words").Leaves(FilePresent(tools + "\\arg.txt"))).Ok());
    EXPECT_EQ(ReadFile(tools + "\\arg.txt"), "two words\r\n");

    const auto start = std::chrono::steady_clock::now();
    const StepResult hung = Execute(Plan().RunBatch(tools, "forever.bat").Within(2000));
    EXPECT_EQ(hung.status, StepResult::kFailed);
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(30));
}

// A batch file that changes the user's data is never ended: it is waited for as long as it writes in its
// progress folder, past a stall bound that it outlives, and left running once its writes stop.
TEST(SystemRunner, WatchedBatchLivesByItsWritesAndIsLeftRunningWhenTheyStop)
{
    const std::string tools = kRoot + "\\watched";
    const std::string data = kRoot + "\\watched data";
    MakeFolders(data);
    // Writes every half second for five seconds, well past its 3 s stall bound.
    WriteFile(tools + "\\writer.bat", "@echo off\r\nfor /L %%i in (1,1,10) do (\r\necho %%i> \"%~1\\progress.txt\"\r\n\"" +
                                          g_sleeper + "\" 500\r\n)\r\n");
    const StepResult writer = Execute(Plan().RunBatch(tools, "writer.bat", data).WatchedBy(data, 3000));
    EXPECT_TRUE(writer.Ok());
    EXPECT_FALSE(writer.LeftRunning());
    EXPECT_EQ(ReadFile(data + "\\progress.txt"), "10\r\n");

    // Writes once, then runs a minute without writing: left running at its bound, never ended.
    WriteFile(tools + "\\stuck.bat", "@echo off\r\necho 1> \"%~1\\progress.txt\"\r\n\"" + g_sleeper + "\"\r\n");
    const auto start = std::chrono::steady_clock::now();
    const StepResult stuck = Execute(Plan().RunBatch(tools, "stuck.bat", data).WatchedBy(data, 2000));
    EXPECT_EQ(stuck.status, StepResult::kFailed);
    EXPECT_TRUE(stuck.LeftRunning());
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(30));
    const ProcessImage sleeper = ProcessImage::File(g_sleeper);
    EXPECT_FALSE(FindProcesses(sleeper).empty()) << "left running";
    EXPECT_TRUE(Execute(Plan().EndProcess(g_sleeper)).Ok());
}

// A first installation meets every script of the old installation missing, in folders that may not be
// there either: each is skipped as the interpreter's run of it would have ended, and judged the same
// way, by what it must leave when it names that.
TEST(SystemRunner, MissingScriptSkippedAndJudgedByWhatItLeaves)
{
    const std::string tools = kRoot + "\\scripts present";
    WriteFile(tools + "\\other.bat", "@echo off\r\n");
    struct Case {
        const char* what;
        std::string folder;
        const char* script;
    };
    const Case cases[] = {
        {"folder there, script not", tools, "stop.bat"},
        {"folder there, given with a separator", tools + "\\", "stop.bat"},
        {"folder not there", kRoot + "\\no such folder", "uninstaller.bat"},
        {"a program, not a batch file", kRoot + "\\no such folder", "npf_Install.exe"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const StepResult ended = Execute(Plan().RunBatch(c.folder, c.script, "x"));
        EXPECT_TRUE(ended.Ok());
        EXPECT_NE(ended.actions[0].detail.find("is not there: skipped"), std::string::npos) << ended.actions[0].detail;
        const StepResult judged =
            Execute(Plan().RunBatch(c.folder, c.script).Leaves(FilePresent(c.folder + "\\registered.txt")));
        EXPECT_EQ(judged.status, StepResult::kFailed);
    }
    EXPECT_FALSE(Exists(kRoot + "\\no such folder")) << "nothing ran that could have made it";
}

// One file is copied as "copy /y" copies it, into a folder or as the target; a source that is not there
// fails and leaves an older target as it was (it cannot pass for this run's copy); patterns and the
// files of a folder still go through the interpreter.
TEST(SystemRunner, FileCopiesAsCopyCopiesThem)
{
    const std::string base = kRoot + "\\copies";
    WriteFile(base + "\\cert\\A-server", "new certificate");
    WriteFile(base + "\\target folder\\A-server", "old certificate");
    WriteFile(base + "\\old\\A-server_bak", "an earlier run's backup");
    WriteFile(base + "\\many\\one.xml", "1");
    WriteFile(base + "\\many\\two.xml", "2");
    MakeFolders(base + "\\into");
    MakeFolders(base + "\\pattern target");
    MakeFolders(base + "\\folder target");

    EXPECT_TRUE(Execute(Plan()
                            .Copy(base + "\\cert\\A-server", base + "\\target folder\\A-server")
                            .Copy(base + "\\cert\\A-server", base + "\\into")
                            .Copy(base + "\\cert\\A-server", base + "\\into\\")
                            .Copy(base + "\\many\\*.xml", base + "\\pattern target")
                            .Copy(base + "\\many", base + "\\folder target"))
                    .Ok());
    EXPECT_EQ(ReadFile(base + "\\target folder\\A-server"), "new certificate");
    EXPECT_EQ(ReadFile(base + "\\into\\A-server"), "new certificate");
    EXPECT_EQ(ReadFile(base + "\\pattern target\\two.xml"), "2");
    EXPECT_EQ(ReadFile(base + "\\folder target\\one.xml"), "1");

    const std::string backup = base + "\\old\\A-server_bak";
    const StepResult missing =
        Execute(Plan().Copy(base + "\\cert\\Distributed-Server", backup).Leaves(FilePresent(backup)));
    EXPECT_EQ(missing.status, StepResult::kFailed);
    EXPECT_EQ(ReadFile(backup), "an earlier run's backup");
    EXPECT_EQ(Execute(Plan().Copy(base + "\\cert\\A-server", base + "\\no folder\\A-server")).status,
              StepResult::kFailed);
    EXPECT_EQ(Execute(Plan().CopyTree(base + "\\Version.v", base + "\\into")).status, StepResult::kFailed);
}

// One file goes into a folder as "xcopy /E /Y /I" puts it there, but without starting the interpreter
// and xcopy (two child processes for one file): an older file of the name is replaced, the copy loses
// the source's read-only mark, and a file of the name that another program holds open (reading only)
// stays and the copy fails.
TEST(SystemRunner, SingleFileCopiedIntoAFolderWithoutTheInterpreter)
{
    const std::string base = kRoot + "\\file into folder";
    WriteFile(base + "\\temp\\Version.v", "2.4.1");
    WriteFile(base + "\\temp\\read-only.v", "kept");
    SetFileAttributesW(Base::StringToWString(base + "\\temp\\read-only.v").c_str(), FILE_ATTRIBUTE_READONLY);
    MakeFolders(base + "\\runtime_script");
    WriteFile(base + "\\older\\Version.v", "2.3.0");
    WriteFile(base + "\\held\\Version.v", "in use");
    HANDLE held = CreateFileW(Base::StringToWString(base + "\\held\\Version.v").c_str(), GENERIC_READ, FILE_SHARE_READ,
                              nullptr, OPEN_EXISTING, 0, nullptr);
    ASSERT_NE(held, INVALID_HANDLE_VALUE);
    struct Case {
        const char* what;
        std::string file;
        std::string folder;
        bool copied;
        std::string content; // of the file in the folder afterwards
        const char* detail;
    };
    const Case cases[] = {
        {"into an empty folder", base + "\\temp\\Version.v", base + "\\runtime_script", true, "2.4.1", "copied"},
        {"over an older file of the name", base + "\\temp\\Version.v", base + "\\older", true, "2.4.1", "copied"},
        {"a read-only file", base + "\\temp\\read-only.v", base + "\\runtime_script", true, "kept", "copied"},
        {"over a file held open", base + "\\temp\\Version.v", base + "\\held", false, "in use", "not copied"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const StepResult result = Execute(Plan().CopyTree(c.file, c.folder));
        EXPECT_EQ(result.Ok(), c.copied);
        const std::string copy = c.folder + c.file.substr(c.file.find_last_of('\\'));
        EXPECT_EQ(ReadFile(copy), c.content);
        EXPECT_NE(result.actions[0].detail.find(c.detail), std::string::npos) << result.actions[0].detail;
        EXPECT_EQ(result.actions[0].detail.find("exit code"), std::string::npos) << result.actions[0].detail;
        if (c.copied) {
            EXPECT_FALSE(GetFileAttributesW(Base::StringToWString(copy).c_str()) & FILE_ATTRIBUTE_READONLY);
        }
    }
    CloseHandle(held);
    SetFileAttributesW(Base::StringToWString(base + "\\temp\\read-only.v").c_str(), FILE_ATTRIBUTE_NORMAL);
}

// A single file goes as "del /q" takes it, but without starting the interpreter (a child process for
// each file, seconds on a busy machine): a file that is there goes, one that is not is deleted already,
// one held open stays and the deletion fails. Patterns stay with the interpreter (see above).
TEST(SystemRunner, SingleFileDeletedWithoutTheInterpreter)
{
    const std::string base = kRoot + "\\deletions";
    WriteFile(base + "\\initdb_result\\error_0.txt", "cluster created");
    WriteFile(base + "\\held.txt", "h");
    HANDLE held = CreateFileW(Base::StringToWString(base + "\\held.txt").c_str(), GENERIC_READ, FILE_SHARE_READ,
                              nullptr, OPEN_EXISTING, 0, nullptr);
    ASSERT_NE(held, INVALID_HANDLE_VALUE);
    struct Case {
        const char* what;
        std::string file;
        bool deleted;
        const char* detail;
    };
    const Case cases[] = {
        {"a file that is there", base + "\\initdb_result\\error_0.txt", true, "deleted"},
        {"a file that is not there", base + "\\initdb_result\\error_1.txt", true, "not there"},
        {"a folder that is not there", base + "\\no folder\\error_2.txt", true, "not there"},
        {"a file held open", base + "\\held.txt", false, "not deleted"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const StepResult result = Execute(Plan().Delete(c.file));
        EXPECT_EQ(result.Ok(), c.deleted);
        EXPECT_EQ(Exists(c.file), !c.deleted);
        EXPECT_NE(result.actions[0].detail.find(c.detail), std::string::npos) << result.actions[0].detail;
        EXPECT_EQ(result.actions[0].detail.find("exit code"), std::string::npos) << result.actions[0].detail;
    }
    CloseHandle(held);
    EXPECT_TRUE(Execute(Plan().Delete(base + "\\held.txt")).Ok());
    EXPECT_FALSE(Exists(base + "\\held.txt"));
}

// A folder goes as "rd /s/q" takes it: nested folders and read-only files too; a file held open stays
// and the removal fails (its folder is still there); a folder that is not there is removed already.
TEST(SystemRunner, FolderRemovedWithEverythingBelowIt)
{
    const std::string base = kRoot + "\\removal";
    WriteFile(base + "\\tool\\bin\\deep\\a.dll", "a");
    WriteFile(base + "\\tool\\readme.txt", "r");
    SetFileAttributesW(Base::StringToWString(base + "\\tool\\readme.txt").c_str(), FILE_ATTRIBUTE_READONLY);
    EXPECT_TRUE(Execute(Plan().RemoveFolder(base + "\\tool").RemoveFolder(base + "\\never there")).Ok());
    EXPECT_FALSE(Exists(base + "\\tool"));

    WriteFile(base + "\\busy\\held.log", "h");
    WriteFile(base + "\\busy\\free.txt", "f");
    HANDLE held = CreateFileW(Base::StringToWString(base + "\\busy\\held.log").c_str(), GENERIC_READ, FILE_SHARE_READ,
                              nullptr, OPEN_EXISTING, 0, nullptr);
    ASSERT_NE(held, INVALID_HANDLE_VALUE);
    EXPECT_EQ(Execute(Plan().RemoveFolder(base + "\\busy")).status, StepResult::kFailed);
    EXPECT_FALSE(Exists(base + "\\busy\\free.txt"));
    CloseHandle(held);
    EXPECT_TRUE(Execute(Plan().RemoveFolder(base + "\\busy")).Ok());
}

TEST(SystemRunner, ServicesFromRegistrationToRemoval)
{
    const std::string service = "ExecutorTestService";
    wchar_t system[MAX_PATH];
    GetSystemDirectoryW(system, MAX_PATH);
    // A program of the system that runs as a service of its own process.
    const std::string systemFolder = Base::WStringToString(system);
    const std::string program = systemFolder + "\\spoolsv.exe";
    Base::CCmdLine create;
    create.Text("/c sc create ").Word(service).Text(" binPath= ").Quoted(program);
    const StepResult result = Execute(Plan()
                                          .Command(create)
                                          .Leaves(ServiceRegistered(service))
                                          .SetStartType(service, false)
                                          .RunService(service, systemFolder)
                                          .StopService(service)
                                          .RunService(service, systemFolder)
                                          // Its program is not in the install root: another program's
                                          // service, neither stopped nor deleted, and none of ours is there.
                                          .RemoveService(service, kRoot)
                                          .Check(ServiceRunning(service))
                                          .Check(ServiceAbsentFrom(service, kRoot))
                                          // Where its program lies it is ours.
                                          .RemoveService(service, systemFolder)
                                          .Leaves(ServiceAbsent(service)));
    EXPECT_TRUE(result.Ok());
    ASSERT_EQ(result.actions.size(), 9u);
    EXPECT_EQ(result.actions[5].outcome, ActionResult::kDone);
    EXPECT_NE(result.actions[5].detail.find("another program's service"), std::string::npos) << result.actions[5].detail;
    // Removing it again is done: its absence is all a removal asks. Stopping it fails: a vital failure
    // stops the step, a best-effort one does not.
    const StepResult again =
        Execute(Plan().RemoveService(service, systemFolder).StopService(service).Custom("after", [] { return true; }));
    EXPECT_EQ(again.status, StepResult::kFailed);
    EXPECT_EQ(again.actions[0].outcome, ActionResult::kDone);
    EXPECT_EQ(again.actions[1].outcome, ActionResult::kFailed);
    EXPECT_EQ(again.actions[2].outcome, ActionResult::kNotRun);
    const StepResult passed = Execute(Plan().StopService(service).BestEffort().Custom("after", [] { return true; }));
    EXPECT_TRUE(passed.Ok());
    EXPECT_EQ(passed.actions[0].outcome, ActionResult::kPassed);
    EXPECT_EQ(passed.actions[1].outcome, ActionResult::kDone);
}

// A stop or a look at a service for a folder: one of another program (outside the folder) is left alone
// and is not ours; one of ours (inside it) is stopped and is ours; one not registered is not ours, and its
// stop fails as the stop of any missing service does.
TEST(SystemRunner, StopAndOwnershipOfAServiceForAFolder)
{
    const std::string service = "ExecutorFolderService";
    wchar_t system[MAX_PATH];
    GetSystemDirectoryW(system, MAX_PATH);
    const std::string systemFolder = Base::WStringToString(system);
    Base::CServerManager* services = Base::CServerManager::GetInstance();
    struct Case {
        const char* what;
        bool registered;
        std::string folder;
        bool ours;
        ActionResult::Outcome stop;
        const char* detail;
        bool runningAfter;
    };
    const std::vector<Case> cases = {
        {"not registered", false, systemFolder, false, ActionResult::kPassed, "is not registered: nothing to stop", false},
        {"not registered, no folder", false, "", false, ActionResult::kPassed, "is not registered: nothing to stop", false},
        {"another program's", true, kRoot, false, ActionResult::kDone, "another program's service", true},
        {"ours", true, systemFolder, true, ActionResult::kDone, "", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        if (c.registered) {
            Base::CCmdLine create;
            create.Text("/c sc create ").Word(service).Text(" binPath= ").Quoted(systemFolder + "\\spoolsv.exe");
            ASSERT_TRUE(Execute(Plan()
                                    .Command(create)
                                    .Leaves(ServiceRegistered(service))
                                    .SetStartType(service, false)
                                    .RunService(service, systemFolder)
                                    .Leaves(ServiceRunning(service)))
                            .Ok());
        }
        EXPECT_EQ(services->isOwnServiceRegistered(service, c.folder), c.ours);
        const StepResult stopped = Execute(Plan().StopService(service, c.folder).BestEffort());
        ASSERT_EQ(stopped.actions.size(), 1u);
        EXPECT_EQ(stopped.actions[0].outcome, c.stop) << stopped.actions[0].detail;
        EXPECT_NE(stopped.actions[0].detail.find(c.detail), std::string::npos) << stopped.actions[0].detail;
        EXPECT_EQ(services->isServiceRunning(service), c.runningAfter);
        if (c.registered) {
            EXPECT_TRUE(Execute(Plan().RemoveService(service, systemFolder).Leaves(ServiceAbsent(service))).Ok());
        }
    }
}

// A service that its script started a moment ago may still be starting when a removal comes. It
// accepts no stop then; deleted at that point it would go on to run under its name for good.
TEST(SystemRunner, AServiceStillStartingIsRemovedOnceItRuns)
{
    const std::wstring service = L"ExecutorSlowService";
    SC_HANDLE manager = OpenSCManagerW(nullptr, nullptr, SC_MANAGER_ALL_ACCESS);
    ASSERT_NE(manager, nullptr);
    const std::wstring binary = L"\"" + Base::StringToWString(g_slowService) + L"\" 3000";
    SC_HANDLE handle = CreateServiceW(manager, service.c_str(), service.c_str(), SERVICE_ALL_ACCESS,
                                      SERVICE_WIN32_OWN_PROCESS, SERVICE_DEMAND_START, SERVICE_ERROR_NORMAL,
                                      binary.c_str(), nullptr, nullptr, nullptr, nullptr, nullptr);
    ASSERT_NE(handle, nullptr) << GetLastError();
    EXPECT_TRUE(StartServiceW(handle, 0, nullptr)) << GetLastError();
    SERVICE_STATUS status = {};
    EXPECT_TRUE(QueryServiceStatus(handle, &status));
    CloseServiceHandle(handle);
    CloseServiceHandle(manager);
    ASSERT_EQ(status.dwCurrentState, static_cast<DWORD>(SERVICE_START_PENDING));

    const StepResult result = Execute(
        Plan().RemoveService(Base::WStringToString(service), g_slowService.substr(0, g_slowService.find_last_of('\\'))));
    EXPECT_TRUE(result.Ok()) << (result.actions.empty() ? "" : result.actions[0].detail);
    EXPECT_FALSE(Base::CServerManager::GetInstance()->isServiceExist(Base::WStringToString(service)));
}

// A running service of ours is removed as soon as its program has ended: the removal waits for that end,
// which Windows signals, not for a poll of the service's state a second after the stop request.
TEST(SystemRunner, ARunningServiceIsRemovedOnceItsProgramHasEnded)
{
    const std::wstring service = L"ExecutorRunningService";
    SC_HANDLE manager = OpenSCManagerW(nullptr, nullptr, SC_MANAGER_ALL_ACCESS);
    ASSERT_NE(manager, nullptr);
    const std::wstring binary = L"\"" + Base::StringToWString(g_slowService) + L"\" 0";
    SC_HANDLE handle = CreateServiceW(manager, service.c_str(), service.c_str(), SERVICE_ALL_ACCESS,
                                      SERVICE_WIN32_OWN_PROCESS, SERVICE_DEMAND_START, SERVICE_ERROR_NORMAL,
                                      binary.c_str(), nullptr, nullptr, nullptr, nullptr, nullptr);
    ASSERT_NE(handle, nullptr) << GetLastError();
    EXPECT_TRUE(StartServiceW(handle, 0, nullptr)) << GetLastError();
    SERVICE_STATUS_PROCESS status = {};
    DWORD needed = 0;
    for (int look = 0; look < 100; ++look) {
        QueryServiceStatusEx(handle, SC_STATUS_PROCESS_INFO, reinterpret_cast<BYTE*>(&status), sizeof status, &needed);
        if (status.dwCurrentState != SERVICE_START_PENDING)
            break;
        Sleep(50);
    }
    CloseServiceHandle(handle);
    CloseServiceHandle(manager);
    ASSERT_EQ(status.dwCurrentState, static_cast<DWORD>(SERVICE_RUNNING));
    HANDLE program = OpenProcess(SYNCHRONIZE, FALSE, status.dwProcessId);
    ASSERT_NE(program, nullptr);

    const auto begin = std::chrono::steady_clock::now();
    const StepResult result = Execute(
        Plan().RemoveService(Base::WStringToString(service), g_slowService.substr(0, g_slowService.find_last_of('\\'))));
    const auto took =
        std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - begin).count();
    EXPECT_TRUE(result.Ok()) << (result.actions.empty() ? "" : result.actions[0].detail);
    EXPECT_EQ(WaitForSingleObject(program, 0), WAIT_OBJECT_0) << "its program still runs";
    EXPECT_FALSE(Base::CServerManager::GetInstance()->isServiceExist(Base::WStringToString(service)));
    CloseHandle(program);
    // The service stops at once when asked; a state read a second after the request would make it a second.
    EXPECT_LT(took, 900) << "the removal took " << took << " ms";
}

TEST(SystemRunner, ProgramsProcessesRegistryXmlArchiveAndUser)
{
    // A program started directly and waited for; then one that is ended by its file.
    const std::string base = kRoot + "\\misc";
    MakeFolders(base);
    wchar_t system[MAX_PATH];
    GetSystemDirectoryW(system, MAX_PATH);
    EXPECT_TRUE(Execute(Plan().RunProgram(Base::WStringToString(system) + "\\cmd.exe",
                                          "/c echo direct> \"" + base + "\\direct.txt\""))
                    .Ok());
    EXPECT_EQ(ReadFile(base + "\\direct.txt"), "direct\r\n");

    STARTUPINFOW startup = {};
    startup.cb = sizeof(startup);
    PROCESS_INFORMATION sleeper = {};
    std::wstring line = L"\"" + Base::StringToWString(g_sleeper) + L"\"";
    ASSERT_TRUE(CreateProcessW(nullptr, &line[0], nullptr, nullptr, FALSE, 0, nullptr, nullptr, &startup, &sleeper));
    EXPECT_TRUE(Execute(Plan().EndProcess(g_sleeper)).Ok());
    EXPECT_EQ(WaitForSingleObject(sleeper.hProcess, 5000), WAIT_OBJECT_0);
    CloseHandle(sleeper.hProcess);
    CloseHandle(sleeper.hThread);

    // Registry: set, then delete twice (an absent value is what a deletion wants).
    const std::string key = "Software\\ExecutorTest";
    EXPECT_TRUE(Execute(Plan().SetRegistryValue(RegistryRoot::kCurrentUser, key, "Path", "C:\\x y")).Ok());
    wchar_t data[64] = {};
    DWORD size = sizeof(data);
    EXPECT_EQ(RegGetValueW(HKEY_CURRENT_USER, L"Software\\ExecutorTest", L"Path", RRF_RT_REG_SZ, nullptr, data, &size),
              ERROR_SUCCESS);
    EXPECT_EQ(std::wstring(data), L"C:\\x y");
    EXPECT_TRUE(Execute(Plan()
                            .DeleteRegistryValue(RegistryRoot::kCurrentUser, key, "Path")
                            .DeleteRegistryValue(RegistryRoot::kCurrentUser, key, "Path"))
                    .Ok());
    size = sizeof(data);
    EXPECT_NE(RegGetValueW(HKEY_CURRENT_USER, L"Software\\ExecutorTest", L"Path", RRF_RT_REG_SZ, nullptr, data, &size),
              ERROR_SUCCESS);

    // XML: an element's text and an attribute; a path that is not there fails.
    const std::string xml = base + "\\config.xml";
    WriteFile(xml, "<Config><Web><Port>80</Port></Web></Config>");
    EXPECT_TRUE(
        Execute(Plan().SetXmlValue(xml, "Config/Web/Port", "8080").SetXmlValue(xml, "Config/Web@scheme", "https"))
            .Ok());
    const std::string text = ReadFile(xml);
    EXPECT_NE(text.find("<Port>8080</Port>"), std::string::npos) << text;
    EXPECT_NE(text.find("scheme=\"https\""), std::string::npos) << text;
    EXPECT_EQ(Execute(Plan().SetXmlValue(xml, "Config/Db/Port", "1")).status, StepResult::kFailed);

    // 7-Zip: the archive unpacks; one that does not exist fails.
    EXPECT_TRUE(Execute(Plan().Unpack(g_archive, base + "\\unpacked")).Ok());
    EXPECT_TRUE(Exists(base + "\\unpacked\\translations"));
    EXPECT_EQ(Execute(Plan().Unpack(base + "\\none.7z", base + "\\none")).status, StepResult::kFailed);

    // The user hears of it through the run's answerer.
    struct Prompt : IUserPrompt {
        void Tell(const CString& message) override { told = message; }
        bool Confirm(const CString&) override { return true; }
        bool AskPort(unsigned short&) override { return false; }
        CString told;
    } prompt;
    SetUserPrompt(&prompt);
    EXPECT_TRUE(Execute(Plan().TellUser(L"Port 3306 is in use")).Ok());
    SetUserPrompt(nullptr);
    EXPECT_EQ(prompt.told, CString(L"Port 3306 is in use"));
}

// Copies of the sleeper running as programs of the platform; each ended when the object goes.
class Programs {
public:
    ~Programs()
    {
        for (HANDLE process : m_processes) {
            TerminateProcess(process, 0);
            WaitForSingleObject(process, 5000);
            CloseHandle(process);
        }
    }
    // Copies the sleeper to the path and starts it there, by the path given (which may be a short
    // name of it, made once the copy is there: shortName).
    HANDLE Start(const std::string& path, bool shortName = false)
    {
        MakeFolders(path.substr(0, path.rfind('\\')));
        std::wstring program = Base::StringToWString(path);
        if (!CopyFileW(Base::StringToWString(g_sleeper).c_str(), program.c_str(), FALSE))
            return nullptr;
        if (shortName) {
            wchar_t buffer[MAX_PATH] = {};
            const DWORD length = GetShortPathNameW(program.c_str(), buffer, MAX_PATH);
            if (length == 0 || length >= MAX_PATH || program == buffer)
                return nullptr;
            program = buffer;
        }
        std::wstring line = L"\"" + program + L"\"";
        STARTUPINFOW startup = {};
        startup.cb = sizeof(startup);
        PROCESS_INFORMATION process = {};
        if (!CreateProcessW(nullptr, &line[0], nullptr, nullptr, FALSE, 0, nullptr, nullptr, &startup, &process))
            return nullptr;
        CloseHandle(process.hThread);
        m_processes.push_back(process.hProcess);
        return process.hProcess;
    }

private:
    std::vector<HANDLE> m_processes;
};

bool Ended(HANDLE process)
{
    return WaitForSingleObject(process, 0) == WAIT_OBJECT_0;
}

// Programs of one name in a component's folder, in another server's folder of the installation and in
// another product's folder: a step ends only the component's own, by the file its process runs, and
// waits until it is gone; KillSYSProcess ends a name inside the component's folder only. The others
// keep running, and the step's check that its program is gone is not misled by them.
TEST(SystemRunner, OnlyTheComponentsOwnProgramsOfANameAreEnded)
{
    const std::string root = kRoot + "\\own programs\\Platform";
    const std::string servers = root + "\\VRX Servers\\";
    Programs programs;
    HANDLE adsMonitor = programs.Start(servers + "ADS\\CrashServerDamon.exe");
    HANDLE ads = programs.Start(servers + "ADS\\ADS.exe");
    HANDLE swmsMonitor = programs.Start(servers + "SWMS\\CrashServerDamon.exe");
    HANDLE otherProduct = programs.Start(kRoot + "\\own programs\\Other\\VRX Servers\\ADS\\CrashServerDamon.exe");
    HANDLE quavMonitor = programs.Start(servers + "QuavServer\\CrashServerDamon.exe");
    HANDLE quavDeeper = programs.Start(servers + "QuavServer\\bin\\CrashServerDamon.exe");
    for (HANDLE process : {adsMonitor, ads, swmsMonitor, otherProduct, quavMonitor, quavDeeper})
        ASSERT_NE(process, nullptr);

    // A step's plan: ADS's installing step ends ADS.exe and its crash monitor by their paths.
    StepFacts facts;
    facts.root = root;
    const StepResult step = Execute(ADSInstallingPlan(facts));
    EXPECT_TRUE(step.Ok());
    EXPECT_TRUE(Ended(adsMonitor)) << "ended and waited for before the step went on";
    EXPECT_TRUE(Ended(ads));
    EXPECT_FALSE(Ended(swmsMonitor)) << "another server's crash monitor";
    EXPECT_FALSE(Ended(otherProduct)) << "another product's program";
    EXPECT_FALSE(Ended(quavMonitor));

    // By name, inside the component's folder at any depth.
    CComponent quav(kComponentQuavServer, root, enginetest::ComponentRun(root));
    quav.KillSYSProcess("crashserverdamon.exe");
    EXPECT_TRUE(Ended(quavMonitor));
    EXPECT_TRUE(Ended(quavDeeper));
    EXPECT_FALSE(Ended(swmsMonitor));
    EXPECT_FALSE(Ended(otherProduct));

    // The same file under another spelling: started by its short name, ended by its long name in
    // other case, and the other way round.
    HANDLE shortStarted = programs.Start(servers + "KPS\\kps.exe", true);
    ASSERT_NE(shortStarted, nullptr) << "no short name for the program";
    std::string upper = servers + "KPS\\KPS.EXE";
    for (char& c : upper)
        c = static_cast<char>(toupper(static_cast<unsigned char>(c)));
    EXPECT_TRUE(Execute(Plan().EndProcess(upper)).Ok());
    EXPECT_TRUE(Ended(shortStarted));
    HANDLE longStarted = programs.Start(servers + "KPS\\kps.exe");
    wchar_t shortPath[MAX_PATH] = {};
    ASSERT_NE(GetShortPathNameW(Base::StringToWString(servers + "KPS\\kps.exe").c_str(), shortPath, MAX_PATH), 0u);
    EXPECT_TRUE(Execute(Plan().EndProcess(Base::WStringToString(shortPath))).Ok());
    EXPECT_TRUE(Ended(longStarted));
    EXPECT_FALSE(Ended(swmsMonitor));
    EXPECT_FALSE(Ended(otherProduct));
}

// A removal tells the executor when it found nothing to remove (no service of the name, no program of
// the path or of the name in the folder), so that the absence is not asked for a second time; one that
// found something to end does not, and its result is asked for.
TEST(SystemRunner, ARemovalSaysWhenItFoundNothingToRemove)
{
    const std::string folder = kRoot + "\\found nothing";
    Programs programs;
    HANDLE running = programs.Start(folder + "\\Running.exe");
    ASSERT_NE(running, nullptr);
    const struct Row {
        const char* name;
        Plan plan;
        bool foundAbsent;
    } rows[] = {
        {"a service never registered", Plan().RemoveService("RunnerTestNeverRegistered", folder), true},
        {"a program by its path, not running", Plan().EndProcess(folder + "\\Stopped.exe"), true},
        {"a program by its name in the folder, not running", Plan().EndProcessesIn("Stopped.exe", folder), true},
        {"a running program by its name in the folder", Plan().EndProcessesIn("Running.exe", folder), false},
    };
    for (const Row& row : rows) {
        const Action& action = row.plan.Actions().front();
        const ActionReport report = ActionRunner().Perform(action);
        EXPECT_TRUE(report.succeeded) << row.name << ": " << report.detail;
        EXPECT_EQ(report.foundAbsent, row.foundAbsent) << row.name;
    }
    EXPECT_TRUE(Ended(running));
}

// End-process actions that follow one another in a step look at the processes once; a program started
// after that look is still found: by the next step's action, and within a step by the action after
// another action (which may have started it), or after a process was ended.
TEST(SystemRunner, EndProcessLooksAgainOnceAnythingCouldHaveStartedAProgram)
{
    const std::string folder = kRoot + "\\look again";
    const std::string program = folder + "\\Later.exe";
    MakeFolders(folder);
    Programs programs;
    // The step's look finds nothing; the program starts once the step has ended.
    EXPECT_TRUE(Execute(Plan().EndProcessesIn("Later.exe", folder).EndProcess(program)).Ok());
    HANDLE betweenSteps = programs.Start(program);
    ASSERT_NE(betweenSteps, nullptr);
    EXPECT_TRUE(Execute(Plan().EndProcess(program)).Ok());
    EXPECT_TRUE(Ended(betweenSteps)) << "started after the last step's look";

    HANDLE byAnAction = nullptr;
    HANDLE afterAnEnd = nullptr;
    HANDLE first = programs.Start(folder + "\\First.exe");
    ASSERT_NE(first, nullptr);
    const StepResult step = Execute(Plan()
                                        .EndProcess(program)
                                        .Custom("a program starts",
                                                [&] { return (byAnAction = programs.Start(program)) != nullptr; })
                                        .EndProcess(program)
                                        // The check that First.exe is gone looks again: the program started
                                        // after the end is found by the next action.
                                        .EndProcess(folder + "\\First.exe")
                                        .Custom("a program starts",
                                                [&] { return (afterAnEnd = programs.Start(program)) != nullptr; })
                                        .EndProcessesIn("Later.exe", folder));
    EXPECT_TRUE(step.Ok());
    EXPECT_TRUE(Ended(byAnAction)) << "started by an action between two end-process actions";
    EXPECT_TRUE(Ended(first));
    EXPECT_TRUE(Ended(afterAnEnd));
}

// Each thread keeps its own look at the processes; a thread that took one and ended lets it go without
// touching another thread's memory. Many short threads, as the component groups are, each end its look
// while the others take theirs.
TEST(SystemRunner, ThreadsThatLookedAtTheProcessesEndCleanly)
{
    const std::string folder = kRoot + "\\short threads";
    const Plan plan = Plan().EndProcessesIn("NotRunning.exe", folder).EndProcess(folder + "\\NotRunning.exe");
    std::atomic<int> ok{0};
    for (int round = 0; round < 40; ++round) {
        std::vector<std::thread> threads;
        for (int i = 0; i < 16; ++i)
            threads.emplace_back([&] {
                if (Execute(plan).Ok())
                    ++ok;
            });
        for (std::thread& thread : threads)
            thread.join();
    }
    EXPECT_EQ(ok.load(), 40 * 16);
}

TEST(SystemRunner, FailedVitalActionStopsAndCancelEndsBetweenActions)
{
    const std::string base = kRoot + "\\stops";
    WriteFile(base + "\\a.txt", "a");
    const StepResult failed =
        Execute(Plan().Copy(base + "\\missing.txt", base + "\\b.txt").Copy(base + "\\a.txt", base + "\\c.txt"));
    EXPECT_EQ(failed.status, StepResult::kFailed);
    EXPECT_EQ(failed.actions[1].outcome, ActionResult::kNotRun);
    EXPECT_FALSE(Exists(base + "\\c.txt"));

    bool cancel = false;
    const StepResult cancelled = Execute(Plan()
                                             .Copy(base + "\\a.txt", base + "\\d.txt")
                                             .Custom("the user cancels", [&] { return cancel = true; })
                                             .Copy(base + "\\a.txt", base + "\\e.txt"),
                                         [&] { return cancel; });
    EXPECT_EQ(cancelled.status, StepResult::kCancelled);
    EXPECT_TRUE(Exists(base + "\\d.txt"));
    EXPECT_FALSE(Exists(base + "\\e.txt"));
}

// A program that ends on the operation's cancel never outlives it: a cancel that came before its start
// keeps it from starting, one that comes while it runs ends it at once, far within its own time-out. A
// program without the mark runs on under the cancel, and the next operation's programs start again.
TEST(SystemRunner, AProgramThatEndsOnTheCancelNeverOutlivesIt)
{
    const auto sleepers = [] { return FindProcesses(ProcessImage::File(g_sleeper)).size(); };
    const Plan endsOnCancel = Plan().RunProgram(g_sleeper, "").Within(120000).EndsOnCancel();

    SignalOperationCancel();
    const StepResult notStarted = Execute(endsOnCancel);
    EXPECT_FALSE(notStarted.Ok());
    EXPECT_TRUE(notStarted.actions.front().cancelled);
    EXPECT_NE(notStarted.actions.front().detail.find("not started"), std::string::npos)
        << notStarted.actions.front().detail;
    EXPECT_EQ(sleepers(), 0u);
    EXPECT_TRUE(Execute(Plan().RunProgram(g_sleeper, "200")).Ok()) << "a program without the mark runs on";

    ClearOperationCancel();
    std::thread cancel([&sleepers] {
        for (int waited = 0; waited < 20000 && sleepers() == 0; waited += 20)
            Sleep(20);
        SignalOperationCancel();
    });
    const auto start = std::chrono::steady_clock::now();
    const StepResult ended = Execute(endsOnCancel);
    const auto took = std::chrono::steady_clock::now() - start;
    cancel.join();
    EXPECT_FALSE(ended.Ok());
    EXPECT_TRUE(ended.actions.front().cancelled);
    EXPECT_FALSE(ended.actions.front().timedOut);
    EXPECT_LT(took, std::chrono::seconds(40)) << "ended by the cancel, not by its minute or its time-out";
    EXPECT_EQ(sleepers(), 0u);
    ClearOperationCancel();
}

// --- the kinds a step needs besides commands ----------------------------------------------------------

TEST(SystemRunner, DwordValueOnlyInAKeyThatIsThere)
{
    const std::string key = "Software\\ExecutorTest\\Dword";
    ASSERT_TRUE(Execute(Plan().SetRegistryValue(RegistryRoot::kCurrentUser, key, "Other", "x")).Ok());
    EXPECT_TRUE(Execute(Plan().SetRegistryDword(RegistryRoot::kCurrentUser, key, "Enabled", 7)).Ok());
    DWORD data = 0;
    DWORD size = sizeof(data);
    ASSERT_EQ(RegGetValueW(HKEY_CURRENT_USER, L"Software\\ExecutorTest\\Dword", L"Enabled", RRF_RT_REG_DWORD, nullptr,
                           &data, &size),
              ERROR_SUCCESS);
    EXPECT_EQ(data, 7u);
    // A key that is not there is not made.
    EXPECT_EQ(Execute(Plan().SetRegistryDword(RegistryRoot::kCurrentUser, key + "\\Missing", "Enabled", 1)).status,
              StepResult::kFailed);
    HKEY missing = nullptr;
    EXPECT_NE(RegOpenKeyExW(HKEY_CURRENT_USER, L"Software\\ExecutorTest\\Dword\\Missing", 0, KEY_READ, &missing),
              ERROR_SUCCESS);
}

TEST(SystemRunner, XmlEditorsRunTheirOwnTables)
{
    const std::string base = kRoot + "\\editors";
    const std::string config = base + "\\Config.xml";
    WriteFile(config, "<Config><InstallType>0</InstallType><Setup><IsSysPath>1</IsSysPath><StorePath>D:\\s</StorePath>"
                      "</Setup></Config>");
    // An element the file lacks (Setup/InstallType) skips only its own value.
    EXPECT_TRUE(Execute(Plan()
                            .EditXml(configedit::SetupValuesEditor(config, "0", "", "1"))
                            .EditXml(configedit::NodeTextEditor(config, "InstallType", "2")))
                    .Ok());
    const std::string text = ReadFile(config);
    EXPECT_NE(text.find("<IsSysPath>0</IsSysPath>"), std::string::npos) << text;
    // An empty text is written as an empty element.
    EXPECT_TRUE(text.find("<StorePath/>") != std::string::npos || text.find("<StorePath></StorePath>") != std::string::npos)
        << text;
    EXPECT_NE(text.find("<InstallType>2</InstallType>"), std::string::npos) << text;
    // A file that is not there is neither made nor passed for edited.
    EXPECT_EQ(Execute(Plan().EditXml(configedit::PostgreSqlPathEditor(base + "\\none.xml", "C:\\P"))).status,
              StepResult::kFailed);
    EXPECT_FALSE(Exists(base + "\\none.xml"));
}

TEST(SystemRunner, ResourceWrittenForThisRunOnly)
{
    const std::string file = kRoot + "\\resources\\7za copy.exe";
    WriteFile(file, "an earlier run's copy");
    EXPECT_TRUE(Execute(Plan().WriteResource(326, "EXE", file)).Ok());
    const std::string written = ReadFile(file);
    EXPECT_EQ(written.substr(0, 2), "MZ");
    // A resource this program does not carry fails, and the earlier file does not stay to pass for it.
    const std::string missing = kRoot + "\\resources\\missing.bat";
    WriteFile(missing, "an earlier run's copy");
    EXPECT_EQ(Execute(Plan().WriteResource(9999, "BAT", missing)).status, StepResult::kFailed);
    EXPECT_FALSE(Exists(missing));
}

TEST(SystemRunner, FolderMadeWithItsParentsAndCheckedWhenTheCheckRuns)
{
    const std::string folder = kRoot + "\\made\\a b\\c";
    // The check is built before the folder exists and holds when it runs after the folder was made.
    EXPECT_TRUE(Execute(Plan().CreateFolder(folder).Check(FilePresent(folder)).CreateFolder(folder)).Ok());
    EXPECT_TRUE(Exists(folder));
    const StepResult failed = Execute(Plan().Check(FileAbsent(folder)).CreateFolder(folder + "\\d"));
    EXPECT_EQ(failed.status, StepResult::kFailed);
    EXPECT_EQ(failed.actions[1].outcome, ActionResult::kNotRun);
    EXPECT_FALSE(Exists(folder + "\\d"));
}

// A shortcut is deleted where the shortcuts are made, by its name as it stands or by its text filled with
// the product's display name; it is done when its file is not there, and a held one that stays fails.
// A start-menu folder is never made for a deletion.
TEST(SystemRunner, ShortcutsDeletedWhereTheyAreMadeAndJudgedByTheirFile)
{
    CMenuAndDesk places;
    const std::wstring uninstall =
        Base::FormatWString(CCharacterMgr::GetInstance()->GetString("uninstallzirkpro").c_str(),
                            CConfigXmlHandler::GetInstance()->MakeDisplayName(-1, false).c_str());
    ASSERT_FALSE(uninstall.empty());
    const struct {
        const char* label;
        Shortcut shortcut;
        std::wstring folder; // where the shortcut is made
        std::wstring name;
    } cases[] = {
        {"on the desktop", NamedShortcut(true, L"Runner: a <test>"), places.GetShortcutFolder(true),
         L"Runner: a <test>"},
        {"in a folder of the start menu", NamedShortcut(false, L"Runner Tool", "Runner Folder"),
         places.GetShortcutFolder(false, "Runner Folder"), L"Runner Tool"},
        {"by its text, in the product's start-menu folder", TextShortcut(false, "uninstallzirkpro"),
         places.GetShortcutFolder(false), uninstall},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.label);
        ASSERT_FALSE(c.folder.empty());
        const std::string file = Base::WStringToString(c.folder + L"\\" + ShortcutFileName(c.name) + L".lnk");
        WriteFile(file, "shortcut");
        const Plan plan = Plan().DeleteShortcut(c.shortcut);
        EXPECT_EQ(plan.Actions().front().kind, ActionKind::kDeleteShortcut);
        EXPECT_TRUE(Execute(plan).Ok());
        EXPECT_FALSE(Exists(file));
        EXPECT_TRUE(Execute(plan).Ok()) << "a shortcut that is not there is deleted";
    }

    const std::string neverMade = Base::WStringToString(places.ShortcutFile(false, L"Runner Tool", "Never Made"));
    const std::string neverMadeFolder = neverMade.substr(0, neverMade.rfind('\\'));
    ASSERT_FALSE(Exists(neverMadeFolder));
    EXPECT_TRUE(Execute(Plan().DeleteShortcut(NamedShortcut(false, L"Runner Tool", "Never Made"))).Ok());
    EXPECT_FALSE(Exists(neverMadeFolder)) << "no start-menu folder is made to delete a shortcut from it";

    const std::string held = Base::WStringToString(places.GetShortcutFolder(true) + L"\\Runner Held.lnk");
    WriteFile(held, "shortcut");
    HANDLE handle = CreateFileW(Base::StringToWString(held).c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr,
                                OPEN_EXISTING, 0, nullptr);
    ASSERT_NE(handle, INVALID_HANDLE_VALUE);
    const StepResult failed = Execute(Plan().DeleteShortcut(NamedShortcut(true, L"Runner Held")));
    CloseHandle(handle);
    EXPECT_EQ(failed.status, StepResult::kFailed);
    EXPECT_NE(failed.actions.front().detail.find("is still there"), std::string::npos) << failed.actions.front().detail;
    EXPECT_TRUE(Execute(Plan().DeleteShortcut(NamedShortcut(true, L"Runner Held"))).Ok());
    EXPECT_FALSE(Exists(held));
}

// The product type's uninstall entry and public data folder: each gone afterwards, and done again when
// it is not there; a public data folder that keeps a held file fails.
TEST(SystemRunner, UninstallEntryAndPublicDataFolderOfAProductType)
{
    CConfigXmlHandler::GetInstance()->InitProductGUID();
    CRegeditInfo registry;
    registry.SetProductType(kProductFull);
    ASSERT_TRUE(registry.WriteInstallLocation(kRoot));
    const std::string key = registry.GetUninstallKeyPath(kProductFull, HKEY_LOCAL_MACHINE);
    ASSERT_TRUE(registry.KeyExists(key, HKEY_LOCAL_MACHINE));
    const std::string folder = Base::CFileUtils::GetProductPublicDir(kProductFull); // made when missing
    WriteFile(folder + "\\records\\record.txt", "record");

    const Plan plan = Plan().DeleteUninstallEntry(kProductFull).DeletePublicDataFolder(kProductFull);
    EXPECT_EQ(plan.Descriptions(), (std::vector<std::string>{"delete the uninstall entry of product type 0",
                                                             "delete the public data folder of product type 0"}));
    EXPECT_TRUE(Execute(plan).Ok());
    EXPECT_FALSE(registry.KeyExists(key, HKEY_LOCAL_MACHINE));
    EXPECT_FALSE(Exists(folder));
    EXPECT_TRUE(Execute(plan).Ok()) << "neither is there: both are deleted";

    WriteFile(folder + "\\held.txt", "held");
    HANDLE held = CreateFileW(Base::StringToWString(folder + "\\held.txt").c_str(), GENERIC_READ, FILE_SHARE_READ,
                              nullptr, OPEN_EXISTING, 0, nullptr);
    ASSERT_NE(held, INVALID_HANDLE_VALUE);
    EXPECT_EQ(Execute(Plan().DeletePublicDataFolder(kProductFull)).status, StepResult::kFailed);
    CloseHandle(held);
    EXPECT_TRUE(Exists(folder));
    EXPECT_TRUE(Execute(Plan().DeletePublicDataFolder(kProductFull)).Ok());
    EXPECT_FALSE(Exists(folder));
}

// A folder sent to the recycle bin is gone from its place; one the runner may not delete (it holds the
// current folder) stays, and the action fails.
TEST(SystemRunner, FolderSentToTheRecycleBinIsGoneFromItsPlace)
{
    const std::string folder = kRoot + "\\recycled\\archive";
    WriteFile(folder + "\\qend_pg_base_backup\\base.tar.gz", "backup");
    const Plan plan = Plan().RecycleFolder(folder);
    EXPECT_EQ(plan.Actions().front().kind, ActionKind::kRecycleFolder);
    EXPECT_TRUE(Execute(plan).Ok());
    EXPECT_FALSE(Exists(folder));

    wchar_t previous[MAX_PATH] = {};
    GetCurrentDirectoryW(MAX_PATH, previous);
    MakeFolders(folder + "\\work");
    ASSERT_TRUE(SetCurrentDirectoryW(Base::StringToWString(folder + "\\work").c_str()));
    const StepResult refused = Execute(Plan().RecycleFolder(folder));
    SetCurrentDirectoryW(previous);
    EXPECT_EQ(refused.status, StepResult::kFailed);
    EXPECT_TRUE(Exists(folder + "\\work"));
}

// Log lines, run times and outcome lines reach the installer's log. Last: it stops the log.
TEST(SystemRunner, ZzLogLinesRunTimesAndOutcomes)
{
    const std::string tools = kRoot + "\\timed";
    WriteFile(tools + "\\short.bat", "@echo off\r\nexit /b 0\r\n");
    const StepResult result = Execute(Plan()
                                          .LogLine("short.bat script start")
                                          .RunBatch(tools, "short.bat")
                                          .Timed("short.bat run time: %d")
                                          .Check(FilePresent(tools + "\\short.bat"))
                                          .LogsOutcome("short.bat is there", "short.bat is missing")
                                          .Check(FilePresent(tools + "\\none.bat"))
                                          .LogsOutcome("none.bat is there", "none.bat is missing")
                                          .BestEffort());
    EXPECT_TRUE(result.Ok());
    const std::string log = StopLogAndRead(kRoot + "\\log");
    const size_t start = log.find("short.bat script start");
    const size_t time = log.find("short.bat run time: ");
    ASSERT_NE(start, std::string::npos) << log;
    ASSERT_NE(time, std::string::npos) << log;
    EXPECT_LT(start, time);
    EXPECT_NE(log.find("short.bat is there"), std::string::npos);
    EXPECT_EQ(log.find("short.bat is missing"), std::string::npos);
    EXPECT_NE(log.find("none.bat is missing"), std::string::npos);
    EXPECT_EQ(log.find("none.bat is there"), std::string::npos);
}

} // namespace

int main(int argc, char** argv)
{
    testing::InitGoogleTest(&argc, argv);
    if (argc < 4) {
        fprintf(stderr, "usage: engine_runner_tests <7z archive> <sleeper program> <slow service program> "
                        "[gtest options]\n");
        return 2;
    }
    g_archive = argv[1];
    g_sleeper = argv[2];
    g_slowService = argv[3];
    testing::AddGlobalTestEnvironment(new Environment);
    return RUN_ALL_TESTS();
}
