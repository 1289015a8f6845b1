// The engine core, the component framework and the command helpers, under Wine: real threads,
// real cmd, xcopy, copy, move and rd, and the log as the program writes it.
#include "TestSupport.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>

#include <aclapi.h>
#include <sddl.h>

#include "base/FileUtils.h"
#include "base/FolderRights.h"
#include "config/Codes.h"
#include "config/ConfigXmlHandler.h"
#include "plan/RunRecordFile.h"
#include "components/Component.h"
#include "plan/ComponentCommands.h"
#include "engine/ProcessMgr.h"

using namespace enginetest;
using SetUp::CComponent;
using SetUp::CComponentImp;
using SetUp::CProcessMgr;

namespace {

const std::string kRoot = "C:\\engine test";
const std::string kLogDir = kRoot + "\\log";

class Environment : public testing::Environment {
public:
    void SetUp() override
    {
        RemoveTree(kRoot);
        MakeFolders(kRoot);
        const std::string temp = kRoot + "\\temp";
        MakeFolders(temp);
        SetEnvironmentVariableW(L"TMP", Base::StringToWString(temp).c_str());
        SetEnvironmentVariableW(L"TEMP", Base::StringToWString(temp).c_str());
        StartLog(kLogDir);
        SetUp::CConfigXmlHandler::GetInstance()->InitProductGUID();
    }
};

// --- stage counter and notifications ----------------------------------------------------------------

TEST(Engine, StagesCountClampAndSurviveConcurrentThreads)
{
    CProcessMgr* engine = CProcessMgr::GetInstance();
    std::mutex mutex;
    std::vector<int> reports;
    engine->setProcessValueFunc([&](int percent) {
        std::lock_guard<std::mutex> lock(mutex);
        reports.push_back(percent);
    });

    // Integer percentages; a stage beyond the total keeps the count at the total.
    engine->setTotalStage(12);
    for (int i = 0; i < 13; ++i)
        engine->updateStage();
    EXPECT_EQ(reports, (std::vector<int>{8, 16, 25, 33, 41, 50, 58, 66, 75, 83, 91, 100, 100}));

    // Four group threads at once: 4 * 100 reaches 400 exactly once, and only with the last stage.
    reports.clear();
    engine->setTotalStage(400);
    std::vector<std::thread> groups;
    for (int t = 0; t < 4; ++t)
        groups.emplace_back([engine] {
            for (int i = 0; i < 100; ++i)
                engine->updateStage();
        });
    for (std::thread& group : groups)
        group.join();
    ASSERT_EQ(reports.size(), 400u);
    EXPECT_EQ(std::count(reports.begin(), reports.end(), 100), 1);
    engine->setProcessValueFunc([](int) {});
}

// An operation that follows another in the same process (a repair after a modify, a second run of the
// wizard's pages) counts its own stages from none, whatever the one before left: cut short, complete,
// or counted beyond its total.
TEST(Engine, EachOperationCountsItsStagesFromNone)
{
    struct Before {
        const char* what;
        int total;
        int counted;
    };
    const Before cases[] = {
        {"cut short", 5, 3},
        {"complete", 3, 3},
        {"counted beyond its total", 2, 5},
    };
    CProcessMgr* engine = CProcessMgr::GetInstance();
    for (const Before& before : cases) {
        engine->setProcessValueFunc([](int) {});
        engine->setTotalStage(before.total);
        for (int i = 0; i < before.counted; ++i)
            engine->updateStage();

        std::vector<int> reports;
        engine->setProcessValueFunc([&reports](int percent) { reports.push_back(percent); });
        engine->setTotalStage(4);
        for (int i = 0; i < 4; ++i)
            engine->updateStage();
        EXPECT_EQ(reports, (std::vector<int>{25, 50, 75, 100})) << "after an operation " << before.what;
    }
    engine->setProcessValueFunc([](int) {});
}

TEST(Engine, ReportsNeverGoBackWhenThreadsCountAtOnce)
{
    CProcessMgr* engine = CProcessMgr::GetInstance();
    engine->setProcessValueFunc([](int) {});
    engine->setTotalStage(4);
    engine->updateStage();
    engine->updateStage(); // two of the four stages counted

    // The first thread's report (75) is slow to arrive; the second thread counts the last stage
    // (100) meanwhile. A bar that then shows 75 has gone back.
    std::mutex mutex;
    std::vector<int> reports;
    std::atomic<int> calls{0};
    HANDLE firstReporting = CreateEventW(nullptr, TRUE, FALSE, nullptr);
    HANDLE secondReported = CreateEventW(nullptr, TRUE, FALSE, nullptr);
    engine->setProcessValueFunc([&](int percent) {
        if (calls++ == 0) {
            SetEvent(firstReporting);
            WaitForSingleObject(secondReported, 1000);
        } else {
            SetEvent(secondReported);
        }
        std::lock_guard<std::mutex> lock(mutex);
        reports.push_back(percent);
    });
    std::thread first([engine] { engine->updateStage(); });
    ASSERT_EQ(WaitForSingleObject(firstReporting, 10000), WAIT_OBJECT_0);
    std::thread second([engine] { engine->updateStage(); });
    first.join();
    second.join();
    EXPECT_EQ(reports, (std::vector<int>{75, 100}));
    engine->setProcessValueFunc([](int) {});
    CloseHandle(firstReporting);
    CloseHandle(secondReported);
}

// Run in a process of its own: the stop sets the cancel flag for good. An aborted installation's page
// waits for the worker (which joins the groups still finishing their component) before the program
// ends, and no longer than its bound.
TEST(EngineStop, WaitsForTheWorkersEndWithinItsBound)
{
    CProcessMgr* engine = CProcessMgr::GetInstance();
    ASSERT_FALSE(engine->CancelRequested());
    const auto start = std::chrono::steady_clock::now();
    EXPECT_FALSE(engine->StopAndWaitForWorker(300)) << "no worker has ended";
    EXPECT_GE(std::chrono::steady_clock::now() - start, std::chrono::milliseconds(250));
    EXPECT_TRUE(engine->CancelRequested()) << "no component may start after the stop";

    std::atomic<bool> componentFinished{false};
    std::thread worker([&] {
        Sleep(500); // the component the group is in
        componentFinished = true;
        engine->notifyFinished();
    });
    EXPECT_TRUE(engine->StopAndWaitForWorker(10000));
    EXPECT_TRUE(componentFinished) << "the wait ended before the worker did";
    worker.join();
}

TEST(Engine, EmptyCallbacksAreSkippedOnWorkerThreads)
{
    // A page that registers an empty function must not end the program when a worker reports.
    CProcessMgr* engine = CProcessMgr::GetInstance();
    engine->setProcessValueFunc(SetUp::FnProgress());
    engine->setProcessTextFunc(SetUp::FnStatusText());
    engine->setAbortInstallFunc(SetUp::FnNotify());
    engine->setDbInitFailedFunc(SetUp::FnNotify());
    engine->setTotalStage(12);
    std::thread worker([engine] {
        engine->updateStage();
        engine->setProcessText(L"status");
        engine->NotifyAbortInstall();
        engine->NotifyDbInitFailed();
    });
    worker.join();
    engine->setProcessValueFunc([](int) {});
}

TEST(Engine, NotificationsReachOnlyRegisteredCallbacks)
{
    CProcessMgr* engine = CProcessMgr::GetInstance();
    engine->NotifyAbortInstall(); // nothing registered: nothing happens
    engine->NotifyDbInitFailed();
    int aborts = 0, dbFailures = 0;
    engine->setAbortInstallFunc([&] { ++aborts; });
    engine->setDbInitFailedFunc([&] { ++dbFailures; });
    engine->NotifyAbortInstall();
    engine->NotifyDbInitFailed();
    engine->NotifyDbInitFailed();
    EXPECT_EQ(aborts, 1);
    EXPECT_EQ(dbFailures, 2);

    std::wstring status;
    engine->setProcessText(L"ignored while nobody listens");
    engine->setProcessTextFunc([&](const std::wstring& text) { status = text; });
    engine->setProcessText(L"Installing");
    EXPECT_EQ(status, L"Installing");
    EXPECT_FALSE(engine->CancelRequested());
}

TEST(Engine, InstallPathOfAnUnregisteredPackageStaysEmpty)
{
    // The language pack has no product GUID of its own.
    EXPECT_EQ(CProcessMgr::GetInstance()->GetInstallPath(), "");
    EXPECT_EQ(CProcessMgr::GetInstance()->GetInstallPath(), "");
}

// --- component framework ------------------------------------------------------------------------------

TEST(Components, FactoryMakesThePlatformClassForTheLanguagePack)
{
    std::shared_ptr<CComponentImp> made = CProcessMgr::GetInstance()->CreateComponent("C:\\root");
    ASSERT_NE(dynamic_cast<CComponent*>(made.get()), nullptr);
    EXPECT_EQ(made->GetComponentId(), 0);
    EXPECT_EQ(made->GetInstallRoot(), "C:\\root");
    // Nothing installed and no repair running: neither flag.
    EXPECT_FALSE(made->IsRepair());
    EXPECT_FALSE(made->IsUpgrade());
    made->SetComponentId(SetUp::kComponentAgent);
    EXPECT_EQ(made->GetComponentId(), 103);
    // The language pack's folder is the root itself.
    EXPECT_EQ(CProcessMgr::GetInstance()->GetInstallDir(L"C:\\root"), CString(L"C:\\root"));
}

TEST(Components, SubFoldersBelowVrxServers)
{
    const struct {
        int id;
        const char* folder;
    } rows[] = {
        {SetUp::kComponentWebService, "Web Service"},          {SetUp::kComponentClient, "..\\Client"},
        {SetUp::kComponentCalderinCore, "..\\CalderinCore"},   {SetUp::kComponentMinio, "OpenAPI\\minio"},
        {SetUp::kComponentMdb, "StorageAccessComponent\\mdb"}, {999, ""},
        // The central server's name is "SMS"; its folder is "VRX".
        {SetUp::kComponentSms, "VRX"},
    };
    for (const auto& row : rows) {
        CComponent component(row.id, kRoot, enginetest::ComponentRun(kRoot));
        EXPECT_EQ(component.GetSubDir(), row.folder) << row.id;
    }
}

TEST(Components, UninstallDeletesOnlyTheComponentsFolder)
{
    const std::string servers = kRoot + "\\uninstall\\VRX Servers";
    WriteFile(servers + "\\OpenAPI\\minio\\bin\\minio.exe", "x");
    WriteFile(servers + "\\OpenAPI\\redis\\redis.conf", "x");
    WriteFile(kRoot + "\\uninstall\\CalderinCore\\core.dat", "x");

    CComponent(203, kRoot + "\\uninstall", enginetest::ComponentRun(kRoot + "\\uninstall")).uninstall();
    EXPECT_FALSE(Exists(servers + "\\OpenAPI\\minio"));
    EXPECT_TRUE(Exists(servers + "\\OpenAPI\\redis\\redis.conf"));

    CComponent(502, kRoot + "\\uninstall", enginetest::ComponentRun(kRoot + "\\uninstall"))
        .uninstall(); // the Calderin data stay
    CComponent(999, kRoot + "\\uninstall", enginetest::ComponentRun(kRoot + "\\uninstall"))
        .uninstall(); // no name: "VRX Servers" itself must stay
    EXPECT_TRUE(Exists(servers + "\\OpenAPI\\redis\\redis.conf"));
    CComponent(500, kRoot + "\\uninstall", enginetest::ComponentRun(kRoot + "\\uninstall"))
        .uninstall(); // "..\CalderinCore": the root's own folder
    EXPECT_FALSE(Exists(kRoot + "\\uninstall\\CalderinCore"));
}

// An install root that is not a whole path names no folder of this installation: the removal's folder
// deletion is refused, and nothing below the current folder goes.
TEST(Components, UninstallWithARootThatIsNoWholePathDeletesNothing)
{
    const std::string current = kRoot + "\\current";
    for (const std::string root : {".", "relative"}) {
        SCOPED_TRACE("root \"" + root + "\"");
        const std::string file = current + "\\" + root + "\\VRX Servers\\DBUpgradeTool\\tool.exe";
        WriteFile(file, "x");
        char before[MAX_PATH] = {};
        GetCurrentDirectoryA(MAX_PATH, before);
        ASSERT_TRUE(SetCurrentDirectoryA(current.c_str()));
        CComponent(SetUp::kComponentDbUpgradeTool, root, enginetest::ComponentRun(root)).uninstall();
        SetCurrentDirectoryA(before);
        EXPECT_TRUE(Exists(file));
    }
}

// --- command helpers --------------------------------------------------------------------------------

TEST(Commands, LinesAsTheInterpreterGetsThem)
{
    namespace c = SetUp::commands;
    const struct {
        Base::CCmdLine line;
        const char* expected;
    } rows[] = {
        {c::WaitForCmd("xcopy /E /Y /I", "C:\\a b\\src", "D:\\dst"),
         "/c \"xcopy /E /Y /I \"C:\\a b\\src\" \"D:\\dst\"\""},
        {c::WaitForCmdExec("sc delete redis", ""), "/c \"sc delete redis\""},
        {c::WaitForCmdExec("sc delete redis", "x"), "/c \"sc delete redis\" \"x\""},
        {c::CmdMoveDir("C:\\a", "C:\\b c"), "/c \"move /Y \"C:\\a\" \"C:\\b c\"\""},
        {c::BatchWithParam("C:\\p\\ThirdPluginServer\\", "install.bat", "3rd Party Device Access Gateway"),
         "/c cd /d \"C:\\p\\ThirdPluginServer\\\" && .\\install.bat \"3rd Party Device Access Gateway\""},
        {c::BatchWithParam("C:\\f", "x.bat", ""), "/c cd /d \"C:\\f\" && .\\x.bat \"\""},
        {c::BatchWithParams("C:\\f", "PreInstall.exe", "UNINSTALL 0_0 \"0_3,2_0\" \"\" 0"),
         "/c cd /d \"C:\\f\" && .\\PreInstall.exe UNINSTALL 0_0 \"0_3,2_0\" \"\" 0"},
        {c::WaitForDeleteDir("C:\\d"), "/c rd /s/q \"C:\\d\""},
        {c::WaitForCmdCopyFile("C:\\s.txt", "C:\\t"), "/c \"copy /y \"C:\\s.txt\" \"C:\\t\"\""},
        {c::KillProcess("C:\\T\\killprocess.bat", "\"ADS.exe\"", "C:\\r\\ADS.exe",
                        "C:\\r\\installation log\\killprocess.log"),
         "/c \"\"C:\\T\\killprocess.bat\" \"ADS.exe\" \"C:\\r\\ADS.exe\" >> \"C:\\r\\installation log\\killprocess.log\"\""},
        {c::DeleteDir("C:\\d"), "/c rd /s/q \"C:\\d\""},
        {c::CmdCopyFile("C:\\s", "C:\\t"), "/c copy /y \"C:\\s\" \"C:\\t\""},
        {c::CmdDelFile("C:\\x\\*.log"), "/c del /q \"C:\\x\\*.log\""},
        {c::XcopyDir("C:\\s", "C:\\t u"), "/c xcopy /E /Y /I \"C:\\s\" \"C:\\t u\""},
        {c::ExecInDir("C:\\npf", "npf_Install.exe"), "/c cd /d \"C:\\npf\" && .\\npf_Install.exe"},
    };
    for (const auto& row : rows) {
        EXPECT_TRUE(row.line.IsValid()) << row.expected;
        EXPECT_EQ(row.line.Str(), row.expected);
    }
}

TEST(Commands, ValuesThatCmdCannotCarryAreRefused)
{
    namespace c = SetUp::commands;
    const Base::CCmdLine refused[] = {
        c::XcopyDir("C:\\100%PATH%", "C:\\t"),
        c::XcopyDir("C:\\s", "C:\\x\" & calc & \""),
        c::WaitForCmd("xcopy /E /Y /I", "C:\\a\nb", "C:\\t"),
        c::BatchWithParam("C:\\f", "x.bat & calc", "p"),
        c::BatchWithParams("C:\\f", "x.bat", "a | b"),
        c::WaitForCmdExec("sc delete redis & calc", ""),
    };
    for (const Base::CCmdLine& line : refused)
        EXPECT_FALSE(line.IsValid()) << line.Str();
    // Inside quotes the operators of cmd are plain characters.
    EXPECT_TRUE(c::XcopyDir("C:\\R&D (x86)", "C:\\a^b").IsValid());
}

TEST(Commands, QuotePath)
{
    const struct {
        const char* text;
        bool add;
        const char* expected;
    } rows[] = {
        {"C:\\a b", true, "\"C:\\a b\""},
        {"\"x\"", true, "\"\"x\"\""},
        {"\"C:\\a\"", false, "C:\\a"},
        {"a\"b", false, "a\"b"},
        {"\"abc", false, "\"abc"},
        {"\"", false, ""},
        {"", false, ""},
    };
    for (const auto& row : rows) {
        std::string text = row.text;
        CComponentImp::QuotePath(text, row.add);
        EXPECT_EQ(text, row.expected) << row.text << " " << row.add;
    }
}

TEST(Commands, WaitedHelpersRunForReal)
{
    const std::string base = kRoot + "\\helpers";
    WriteFile(base + "\\source with blank\\sub\\a.txt", "a");
    WriteFile(base + "\\file.txt", "f");
    WriteFile(base + "\\tools\\echo arg.bat", "@echo off\r\necho %~1> \"%~dp0arg.txt\"\r\n");
    CComponent component(10, base, enginetest::ComponentRun(base));

    EXPECT_TRUE(component.WaitForCmd("xcopy /E /Y /I", base + "\\source with blank", base + "\\target\\new folder"));
    EXPECT_EQ(ReadFile(base + "\\target\\new folder\\sub\\a.txt"), "a");
    EXPECT_FALSE(component.WaitForCmd("xcopy /E /Y /I", base + "\\no such folder", base + "\\target2"));

    component.WaitForCmdCopyFile(base + "\\file.txt", base + "\\target");
    EXPECT_EQ(ReadFile(base + "\\target\\file.txt"), "f");

    component.CmdMoveDir(base + "\\target\\new folder", base + "\\moved");
    EXPECT_TRUE(Exists(base + "\\moved\\sub\\a.txt"));

    component.WaitForBatchWithParam(base + "\\tools", "echo arg.bat", "two words");
    component.WaitForBatchWithParam(base + "\\tools", "echo arg.bat", "two words");
    // A batch file name with a blank cannot stand bare after ".\": refused, nothing ran.
    EXPECT_FALSE(Exists(base + "\\tools\\arg.txt"));

    component.WaitForDeleteDir(base + "\\moved");
    EXPECT_FALSE(Exists(base + "\\moved"));

    // A program started directly, without the interpreter, is waited for.
    wchar_t system[MAX_PATH];
    GetSystemDirectoryW(system, MAX_PATH);
    component.WaitForExec(Base::WStringToString(system) + "\\cmd.exe", "/c echo direct> \"" + base + "\\direct.txt\"");
    EXPECT_EQ(ReadFile(base + "\\direct.txt"), "direct\r\n");
}

TEST(Commands, CopiesAndDeletionsAreDoneWhenTheHelperReturns)
{
    const std::string base = kRoot + "\\done on return";
    WriteFile(base + "\\tree\\sub\\a.txt", "a");
    WriteFile(base + "\\one.txt", "1");
    WriteFile(base + "\\blocked", "a file where a folder should be");
    CComponent component(10, base, enginetest::ComponentRun(base));
    enum Returns { kFailure, kSuccess };
    enum Path { kPathAbsent, kPathPresent };
    const struct {
        const char* name;
        bool result;
        Returns expected;
        std::string path;
        Path after;
    } rows[] = {
        {"CmdCopyFile", component.CmdCopyFile(base + "\\one.txt", base + "\\two.txt"), kSuccess, base + "\\two.txt",
         kPathPresent},
        {"XcopyDir", component.XcopyDir(base + "\\tree", base + "\\copy"), kSuccess, base + "\\copy\\sub\\a.txt",
         kPathPresent},
        {"XcopyDir into a file", component.XcopyDir(base + "\\tree", base + "\\blocked"), kFailure,
         base + "\\blocked\\sub", kPathAbsent},
        {"CmdDelFile", component.CmdDelFile(base + "\\one.txt"), kSuccess, base + "\\one.txt", kPathAbsent},
        {"DeleteDir", component.DeleteDir(base + "\\tree"), kSuccess, base + "\\tree", kPathAbsent},
        {"CmdCopyFile of a missing file", component.CmdCopyFile(base + "\\none.txt", base + "\\three.txt"), kFailure,
         base + "\\three.txt", kPathAbsent},
    };
    for (const auto& row : rows) {
        EXPECT_EQ(row.result, row.expected == kSuccess) << row.name;
        EXPECT_EQ(Exists(row.path), row.after == kPathPresent) << row.name;
    }
}

TEST(Commands, BatchRunsInItsOwnFolderWithItsQuotedParameter)
{
    const std::string tools = kRoot + "\\batch folder";
    WriteFile(tools + "\\arg.bat", "@echo off\r\necho %~1> arg.txt\r\n");
    CComponent component(10, kRoot, enginetest::ComponentRun(kRoot));
    component.WaitForBatchWithParam(tools, "arg.bat", "two words");
    EXPECT_EQ(ReadFile(tools + "\\arg.txt"), "two words\r\n");
    component.InstallService("arg.bat", tools, "service name");
    EXPECT_EQ(ReadFile(tools + "\\arg.txt"), "service name\r\n");
    component.WaitForExecTimeout(tools, "arg.bat", "with time-out", 60000);
    EXPECT_EQ(ReadFile(tools + "\\arg.txt"), "with time-out\r\n");
}

// Runs last: the lines of the helpers and of the dispatch, as the log holds them.
// --- run records ---------------------------------------------------------------------------------------

namespace {

// Rights that let everyone change the file, as Windows would keep them (Wine keeps them as the file's Unix
// mode: write for others, read back as Everyone's write).
bool LetEveryoneChange(const std::string& path)
{
    PSECURITY_DESCRIPTOR descriptor = nullptr;
    if (!ConvertStringSecurityDescriptorToSecurityDescriptorW(L"D:P(A;;FA;;;WD)", SDDL_REVISION_1, &descriptor,
                                                              nullptr))
        return false;
    PACL access = nullptr;
    BOOL present = FALSE;
    BOOL defaulted = FALSE;
    GetSecurityDescriptorDacl(descriptor, &present, &access, &defaulted);
    std::wstring wide = Base::StringToWString(path);
    const bool set = SetNamedSecurityInfoW(&wide[0], SE_FILE_OBJECT,
                                           DACL_SECURITY_INFORMATION | PROTECTED_DACL_SECURITY_INFORMATION, nullptr,
                                           nullptr, access, nullptr) == ERROR_SUCCESS;
    LocalFree(descriptor);
    return set;
}

SetUp::RunRecordStart InstallStart(const std::string& root)
{
    SetUp::RunRecordStart start;
    start.operation = "install";
    start.root = root;
    start.components = {10};
    start.created = {root};
    return start;
}

} // namespace

// A record is written under a name nobody could choose ahead, as a new file, and then put in place: a file
// someone placed at a name beside it is never written through; a record that others may change is not
// read; the public folders a record lies in are made for administrators only first.
TEST(Records, WrittenFreshAndReadOnlyWhenOnlyAdministratorsChangeThem)
{
    const std::string folder = kRoot + "\\records";
    MakeFolders(folder);
    const std::string record = folder + "\\RunRecord.txt";
    WriteFile(record + ".new", "planted");
    {
        SetUp::CRunRecordFile file;
        ASSERT_TRUE(file.Begin(record, InstallStart("C:\\Brand")));
        file.UnitBegins(10);
    }
    EXPECT_EQ(ReadFile(record + ".new"), "planted");
    std::vector<std::string> files;
    ListFiles(folder, "", files);
    EXPECT_EQ(files, (std::vector<std::string>{"RunRecord.txt", "RunRecord.txt.new"}));
    const std::string text = SetUp::ReadRunRecordFile(record);
    EXPECT_NE(text.find("C:\\Brand"), std::string::npos) << text;
    EXPECT_NE(text.find(SetUp::UnitBeginLine(10)), std::string::npos) << text;

    // The same record once everyone may change it: not one of ours any more, and a new record does not
    // keep what it says.
    ASSERT_TRUE(LetEveryoneChange(record));
    ASSERT_FALSE(Base::OnlyAdministratorsWrite(Base::RightsOf(record), {})) << Base::RightsOf(record);
    EXPECT_EQ(SetUp::ReadRunRecordFile(record), "");
    {
        SetUp::CRunRecordFile file;
        ASSERT_TRUE(file.Begin(record, InstallStart("C:\\Other")));
    }
    const std::string fresh = SetUp::ReadRunRecordFile(record);
    EXPECT_NE(fresh.find("C:\\Other"), std::string::npos) << fresh;
    EXPECT_EQ(fresh.find("C:\\Brand"), std::string::npos) << fresh;

    // In the public users' folder: the brand's folder and the product's are made first.
    const std::string brand = Base::CFileUtils::GetPublicDir() + "RecordBrand" + std::to_string(GetCurrentProcessId());
    const std::string product = brand + "\\{0A1B2C3D-PRODUCT}";
    {
        SetUp::CRunRecordFile file;
        ASSERT_TRUE(file.Begin(product + "\\RunRecord.txt", InstallStart("C:\\Brand")));
    }
    for (const std::string& made : {brand, product}) {
        const std::string rights = Base::RightsOf(made);
        EXPECT_TRUE(Base::MakeAdminOnlyFolder(made));
        EXPECT_EQ(Base::RightsOf(made), rights) << made << ": made safe already, nothing more to change";
    }
    EXPECT_NE(SetUp::ReadRunRecordFile(product + "\\RunRecord.txt").find("C:\\Brand"), std::string::npos);
    RemoveTree(brand);
}

TEST(Zlog, DispatchHelpersAndMessagesAreLogged)
{
    CComponent agent(103, kRoot, enginetest::ComponentRun(kRoot));
    agent.installing();
    agent.installed();
    CComponent documents(206, kRoot, enginetest::ComponentRun(kRoot));
    documents.installing();
    SetUp::CADSComponent ads(1, kRoot, enginetest::ComponentRun(kRoot));
    ads.installing();
    ads.installed();

    CComponent component(10, kRoot, enginetest::ComponentRun(kRoot));
    component.InstallService("missing.bat", kRoot + "\\nowhere", "svc");
    EXPECT_TRUE(component.UninstallService(""));
    component.KillSYSProcess("no-such-program.exe");

    const std::string log = StopLogAndRead(kLogDir);
    const char* expected[] = {
        "start installing component[103]",
        "SetUp::CComponent::WatchDogInstalling [",
        "start installed component[103]",
        "SetUp::CComponent::WatchDogInstalled [",
        "start installing component[206]",
        "start installed component[1]",
        "SetUp::CADSComponent::DBUpgradeInstalled [1/1] done: cmd /c rd /s/q \"C:\\engine test\\VRX Servers\\DBUpgradeTool\"",
        "exec script is not exist missing.bat, path at C:\\engine test\\nowhere.",
        "cmd:/c cd /d \"C:\\engine test\\nowhere\" && .\\missing.bat \"svc\"",
        "Terminate process: no-such-program.exe",
        "delete dir 'C:", // never for a whole path: each succeeded (the refused relative ones log theirs)
        "is running!!",
        "delete service",
        "refused: the value 'echo arg.bat'",
        "total stage = [12], current stage = [12]",
    };
    for (const char* line : expected) {
        const bool present = log.find(line) != std::string::npos;
        const bool wanted = std::string(line) != "delete dir 'C:" && std::string(line) != "is running!!" &&
                            std::string(line) != "delete service";
        EXPECT_EQ(present, wanted) << line;
    }
    // Id 206 and the ADS tool's "installing" have no step.
    EXPECT_EQ(log.find("of component 206"), std::string::npos);
    EXPECT_EQ(log.find("CADSComponent::DatabaseInstalling"), std::string::npos);
}

} // namespace

int main(int argc, char** argv)
{
    testing::InitGoogleTest(&argc, argv);
    testing::AddGlobalTestEnvironment(new Environment);
    return RUN_ALL_TESTS();
}
