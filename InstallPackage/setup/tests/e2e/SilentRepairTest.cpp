// The full platform's silent repair ("s" once the same version is installed): what it brings back, and
// the repair of a silent installation that was killed after it had registered the product.
#include "E2eSupport.h"

#include <string>
#include <vector>

#include "base/ServerManager.h"
#include "components/ComponentTable.h"
#include "config/Catalogue.h"

using namespace e2e;

namespace {

// A silent installation, then a component's file deleted and a component's service stopped and deleted:
// the silent repair brings both back, ends with 0 and leaves every service of the platform registered.
TEST_F(FullE2e, SilentRepairBringsBackADeletedFileAndServiceAndEndsWith0)
{
    ASSERT_NO_FATAL_FAILURE(InstalledPlatform());
    const std::string file = m_installRoot + "\\VRX Servers\\QuavServer\\standin.txt";
    ASSERT_TRUE(Exists(file));
    ASSERT_TRUE(DeleteFileA(file.c_str()));
    const std::string service = SetUp::Row(SetUp::kComponentQuavServer).services.front();
    ASSERT_TRUE(RemoveService(service)) << service;

    m_logStart = ReadFile(m_logFile).size();
    SetupProcess repair(L"s", m_temp);
    ASSERT_TRUE(repair.Started());
    const long long code = repair.WaitExit(kInstallTimeoutMs);
    const std::string log = RunLog();
    EXPECT_EQ(code, 0) << log;
    EXPECT_NE(log.find("the silent repair finished"), std::string::npos) << log;
    EXPECT_EQ(log.find("finished with failures"), std::string::npos) << log;
    EXPECT_TRUE(Exists(file)) << "the deleted file is back";
    EXPECT_TRUE(Base::CServerManager::GetInstance()->isServiceExist(service)) << "the deleted service is back";
    EXPECT_EQ(MissingServices(), "") << log;
    // The repair's database keeps the installed files: its archive goes through the copy tool.
    EXPECT_NE(log.find("CopyNoCover"), std::string::npos) << log;
    EXPECT_EQ(log.find("cleaner check:"), std::string::npos) << "a repair never runs the cleaner tool\n" << log;
    EXPECT_TRUE(Base::CServerManager::GetInstance()->isServiceRunning("TuvoAgent")) << log;
    Note(m_case + ": the repair ended with " + std::to_string(code) + ", " + file + " and the service \"" + service +
         "\" back");
}

// A silent installation, then the system service (by which the installed part is found; the streaming
// gateway's stream service stays) and the database service stopped and deleted: the silent repair repairs
// the platform servers' part, not the stream media server's, registers both services again and starts them,
// and ends with 0.
TEST_F(FullE2e, SilentRepairBringsBackTheDeletedSystemAndDatabaseServicesRunning)
{
    ASSERT_NO_FATAL_FAILURE(InstalledPlatform());
    const std::vector<std::string> deleted = {"SYS", "PostgreSQL"};
    for (const std::string& service : deleted)
        ASSERT_TRUE(RemoveService(service)) << service;

    m_logStart = ReadFile(m_logFile).size();
    SetupProcess repair(L"s", m_temp);
    ASSERT_TRUE(repair.Started());
    const long long code = repair.WaitExit(kInstallTimeoutMs);
    const std::string log = RunLog();
    EXPECT_EQ(code, 0) << log;
    EXPECT_NE(log.find("the silent repair finished"), std::string::npos) << log;
    EXPECT_EQ(log.find("start installing component[102]"), std::string::npos) << log;
    EXPECT_FALSE(Exists(m_installRoot + "\\Stream Media Server"));
    for (const std::string& service : deleted)
        EXPECT_TRUE(Base::CServerManager::GetInstance()->isServiceRunning(service)) << service << "\n" << log;
    EXPECT_EQ(MissingServices(), "") << log;
    Note(m_case + ": the repair ended with " + std::to_string(code) + ", SYS and PostgreSQL back and running");
}

// The database's files at a folder of the user's choosing, the path the product recorded naming it, and
// the system service deleted: the silent repair keeps that path. It registers no database on an empty
// default folder, the recorded path stays as it was and the user's rows stay where they are.
TEST_F(FullE2e, SilentRepairWithoutTheSystemServiceKeepsTheRecordedDataPath)
{
    ASSERT_NO_FATAL_FAILURE(InstalledPlatform());
    SetUp::CRegeditInfo registry;
    const std::string key = kWowUninstall + registry.GetProductGUID(SetUp::kProductFull);
    const std::string defaultData = m_installRoot + "\\VRX Servers\\PGData";
    const std::string chosen = m_root + "\\Chosen Data\\PGData";
    ASSERT_TRUE(RemoveService("SYS"));
    ASSERT_TRUE(RemoveService("PostgreSQL"));
    MakeFolders(m_root + "\\Chosen Data");
    ASSERT_TRUE(MoveFileExA(defaultData.c_str(), chosen.c_str(), 0)) << GetLastError();
    const std::string rows = chosen + "\\base\\1\\rows.dat";
    WriteFile(rows, "the user's rows");
    ASSERT_TRUE(SetRegString(HKEY_LOCAL_MACHINE, key, KEY_WOW64_64KEY, "DataInstallString", chosen));

    m_logStart = ReadFile(m_logFile).size();
    SetupProcess repair(L"s", m_temp);
    ASSERT_TRUE(repair.Started());
    const long long code = repair.WaitExit(kInstallTimeoutMs);
    const std::string log = RunLog();
    EXPECT_EQ(code, 0) << log;
    EXPECT_EQ(registry.GetDataInstallString(SetUp::kProductFull), chosen) << log;
    EXPECT_FALSE(Exists(defaultData)) << "a database on an empty default folder\n" << log;
    EXPECT_EQ(ReadFile(rows), "the user's rows") << log;
    EXPECT_TRUE(Base::CServerManager::GetInstance()->isServiceExist("SYS")) << log;
    Note(m_case + ": the repair without SYS ended with " + std::to_string(code) + ", the data path " + chosen +
         " kept");
}

// A silent installation killed once it has written the product's uninstall entry leaves the same version
// registered: the next "s" is the silent repair, which completes the installation and ends with 0 with
// every service of the platform registered.
TEST_F(FullE2e, KilledAfterItsEntryThenSilentRepairEndsWith0WithEveryService)
{
    SetUp::CRegeditInfo registry;
    {
        SetupProcess first(L"s", m_temp);
        ASSERT_TRUE(first.Started());
        const bool registered = UiDriver::WaitUntil(
            [&] { return !registry.GetInstallLocation(SetUp::kProductFull, HKEY_LOCAL_MACHINE).empty(); },
            kInstallTimeoutMs);
        ASSERT_TRUE(registered) << RunLog();
        EndProcessTree(first.Pid());
        first.WaitExit(kPageTimeoutMs);
    }
    m_logStart = ReadFile(m_logFile).size();
    SetupProcess again(L"s", m_temp);
    ASSERT_TRUE(again.Started());
    const long long code = again.WaitExit(kInstallTimeoutMs);
    const std::string log = RunLog();
    EXPECT_EQ(code, 0) << log;
    EXPECT_NE(log.find("the silent repair finished"), std::string::npos) << log;
    EXPECT_EQ(MissingServices(), "") << log;
    EXPECT_EQ(registry.GetInstallLocation(SetUp::kProductFull, HKEY_LOCAL_MACHINE), m_installRoot);
    Note(m_case + ": the rerun after the kill repaired and ended with " + std::to_string(code));
}

// The open-API stack registered beside the platform is a normal installation of it: the silent repair
// is not refused by the checks that decide whether a first installation may go beside it.
TEST_F(FullE2e, SilentRepairBesideTheOpenApiStackIsNotRefused)
{
    ASSERT_NO_FATAL_FAILURE(InstalledPlatform());
    SetUp::CRegeditInfo registry;
    const std::string key = kWowUninstall + registry.GetProductGUID(SetUp::kProductOpenApi);
    ASSERT_TRUE(SetRegString(HKEY_LOCAL_MACHINE, key, KEY_WOW64_64KEY, "InstallLocation", m_installRoot));
    ASSERT_TRUE(SetRegString(HKEY_LOCAL_MACHINE, key, KEY_WOW64_64KEY, "DisplayVersion", "2.4.1"));

    m_logStart = ReadFile(m_logFile).size();
    SetupProcess repair(L"s", m_temp);
    ASSERT_TRUE(repair.Started());
    const long long code = repair.WaitExit(kInstallTimeoutMs);
    DeleteRegTree(HKEY_LOCAL_MACHINE, key, KEY_WOW64_64KEY);
    const std::string log = RunLog();
    EXPECT_EQ(code, 0) << log;
    EXPECT_EQ(log.find("OpenAPI installed"), std::string::npos) << log;
    EXPECT_NE(log.find("the silent repair finished"), std::string::npos) << log;
    Note(m_case + ": the repair beside the open-API stack ended with " + std::to_string(code));
}

} // namespace
