// Removals where products of ours share a root, and a removal ended halfway: the platform with the
// storage-access product inside its root (its removal refused, theirs leaving the platform whole), and the
// platform's removal killed after SYS's unit, which a second "d" completes.
#include "E2eSupport.h"

#include <string>
#include <vector>

#include "base/ServerManager.h"
#include "components/ComponentTable.h"
#include "engine/ProcessMgr.h"
#include "plan/RunRecordFile.h"
#include "run/InstallFolders.h"

using namespace e2e;

namespace {

// The services the storage-access package's components register (their stand-ins register every one).
std::vector<std::string> SacServices()
{
    std::vector<std::string> services;
    for (int id : {SetUp::kComponentSac, SetUp::kComponentMdb})
        for (const std::string& service : SetUp::Row(id).services)
            services.push_back(service);
    return services;
}

bool ServiceExists(const std::string& name)
{
    return Base::CServerManager::GetInstance()->isServiceExist(name);
}

// Whether the product's uninstall entry is there.
bool Registered(int productType)
{
    return !SetUp::CRegeditInfo().GetInstallLocation(productType, HKEY_LOCAL_MACHINE).empty();
}

// The setup program of another package of this build, beside the one under test.
SetupProcess::OtherProgram Package(const std::string& file, const std::wstring& arguments)
{
    return {L"\"" + g_setup.substr(0, g_setup.find_last_of(L'\\') + 1) + Base::StringToWString(file) + L"\" " +
            arguments};
}

// The platform's removal while the storage-access product is installed inside its root: refused with 1638
// and the message logged, nothing of either product removed. The storage-access product's removal then takes
// its own services, folder and entry and leaves the platform whole: its services (the agent they share
// running on), folders (its installation log among them), uninstall entry and public data folder with the
// uninstaller.
TEST_F(FullE2e, PlatformRemovalWaitsForTheStorageAccessProductWhoseRemovalLeavesThePlatformWhole)
{
    ASSERT_NO_FATAL_FAILURE(InstalledPlatform());
    {
        m_logStart = ReadFile(m_logFile).size();
        SetupProcess sac(Package("setup-sac.exe", L"s"), m_temp);
        ASSERT_TRUE(sac.Started());
        ASSERT_EQ(sac.WaitExit(kInstallTimeoutMs), 0) << RunLog();
    }
    const std::string sacFolder = SetUp::ServersFolder(m_installRoot) + "\\StorageAccessComponent";
    const std::string publicData = Base::CFileUtils::GetPublicDir() + m_brand + "\\" +
                                   SetUp::CRegeditInfo().GetProductGUID(SetUp::kProductFull);
    const std::string uninstaller = publicData + "\\uninstall.exe";
    const std::string installationLog = m_installRoot + "\\installation log";
    if (!Exists(installationLog))
        WriteFile(installationLog + "\\install.log", "the platform's installation log");
    ASSERT_TRUE(Registered(SetUp::kProductSac) && Registered(SetUp::kProductFull));
    ASSERT_TRUE(Exists(sacFolder)) << sacFolder;
    ASSERT_TRUE(Exists(uninstaller)) << uninstaller;
    const std::vector<std::string> platformServices = PlatformServerServices();
    for (const std::string& service : platformServices)
        ASSERT_TRUE(ServiceExists(service)) << service;
    for (const std::string& service : SacServices())
        ASSERT_TRUE(ServiceExists(service)) << service;
    std::vector<std::string> platformFiles;
    ListFiles(m_installRoot, "", platformFiles);
    const bool agentRan = Base::CServerManager::GetInstance()->isServiceRunning("TuvoAgent");

    // The platform's removal is refused: nothing of either product goes.
    m_logStart = ReadFile(m_logFile).size();
    {
        SetupProcess refused(L"d", m_temp);
        ASSERT_TRUE(refused.Started());
        EXPECT_EQ(refused.WaitExit(kInstallTimeoutMs), 1638) << RunLog();
    }
    std::string log = RunLog();
    EXPECT_NE(log.find("The SAC product is installed. Uninstall it first."), std::string::npos) << log;
    EXPECT_NE(log.find("the removal is refused, nothing was removed"), std::string::npos) << log;
    EXPECT_EQ(log.find("uninstall component"), std::string::npos) << log;
    EXPECT_TRUE(Registered(SetUp::kProductSac) && Registered(SetUp::kProductFull));
    for (const std::string& service : platformServices)
        EXPECT_TRUE(ServiceExists(service)) << service;
    for (const std::string& service : SacServices())
        EXPECT_TRUE(ServiceExists(service)) << service;
    std::vector<std::string> filesAfterRefusal;
    ListFiles(m_installRoot, "", filesAfterRefusal);
    EXPECT_EQ(filesAfterRefusal.size(), platformFiles.size()) << "files of the root went";
    EXPECT_TRUE(Exists(uninstaller)) << uninstaller;

    // The storage-access product's removal takes its own and leaves the platform whole.
    platformFiles.clear();
    ListFiles(m_installRoot, "", platformFiles);
    m_logStart = ReadFile(m_logFile).size();
    long long code = -1;
    {
        SetupProcess sac(Package("setup-sac.exe", L"d"), m_temp);
        ASSERT_TRUE(sac.Started());
        code = sac.WaitExit(kInstallTimeoutMs);
    }
    log = RunLog();
    EXPECT_EQ(code, 0) << log;
    EXPECT_FALSE(Registered(SetUp::kProductSac)) << log;
    for (const std::string& service : SacServices())
        EXPECT_FALSE(ServiceExists(service)) << service;
    EXPECT_FALSE(Exists(sacFolder)) << sacFolder;
    EXPECT_TRUE(Registered(SetUp::kProductFull)) << log;
    EXPECT_TRUE(Exists(uninstaller)) << uninstaller;
    EXPECT_TRUE(Exists(installationLog)) << installationLog;
    for (const std::string& service : platformServices)
        EXPECT_TRUE(ServiceExists(service)) << service << "\n" << log;
    if (agentRan) {
        EXPECT_TRUE(Base::CServerManager::GetInstance()->isServiceRunning("TuvoAgent")) << "the platform's agent";
    }
    std::vector<std::string> missing;
    for (const std::string& file : platformFiles)
        if (file.rfind("VRX Servers\\StorageAccessComponent\\", 0) != 0 && !Exists(m_installRoot + "\\" + file))
            missing.push_back(file);
    EXPECT_TRUE(missing.empty()) << missing.size() << " files of the platform went: " << testing::PrintToString(missing);
    Note(m_case + ": the platform's removal refused with 1638; the storage-access removal ended with " +
         std::to_string(code) + ", the platform's " + std::to_string(platformFiles.size()) + " files, " +
         std::to_string(platformServices.size()) + " services and entry kept");
}

// The platform's removal ended (its process tree killed) once SYS's unit is removed and the database's has
// begun (its service ignores the stop, so the removal is held there): the product stays registered with its
// public data folder and uninstaller, and a second "d" removes the rest, ending with 0 and nothing left.
TEST_F(FullE2e, RemovalKilledAfterSysIsCompletedByASecondRemoval)
{
    ASSERT_NO_FATAL_FAILURE(InstalledPlatform());
    const std::string& database = SetUp::Row(SetUp::kComponentDatabase).services.front();
    std::string program;
    ASSERT_TRUE(Base::CServerManager::GetInstance()->getServiceCommandLine(database, program));
    if (!program.empty() && program.front() == '"')
        program = program.substr(1, program.find('"', 1) - 1);
    const std::string ignoreStop = program.substr(0, program.rfind('.')) + ".ignore-stop";
    WriteFile(ignoreStop, "");
    const std::string record = SetUp::UninstallRunRecordPath();
    const std::string publicData = Base::CFileUtils::GetPublicDir() + m_brand + "\\" +
                                   SetUp::CRegeditInfo().GetProductGUID(SetUp::kProductFull);
    const std::string sys = SetUp::Row(SetUp::kComponentSys).services.front();

    m_logStart = ReadFile(m_logFile).size();
    {
        SetupProcess first(L"d", m_temp);
        ASSERT_TRUE(first.Started());
        const bool held = UiDriver::WaitUntil(
            [&] {
                const SetUp::RunRecordReading now = SetUp::ReadRunRecord(SetUp::ReadRunRecordFile(record));
                return !now.operations.empty() && !now.operations.back().notEnded.empty() &&
                       now.operations.back().notEnded.back() == SetUp::kComponentDatabase;
            },
            kInstallTimeoutMs);
        ASSERT_TRUE(held) << SetUp::ReadRunRecordFile(record) << RunLog();
        EndProcessTree(first.Pid());
        EXPECT_NE(first.WaitExit(kPageTimeoutMs), 0);
    }
    const std::string killedText = SetUp::ReadRunRecordFile(record);
    EXPECT_NE(killedText.find("end " + std::to_string(SetUp::kComponentSys) + " removed"), std::string::npos)
        << killedText;
    EXPECT_FALSE(ServiceExists(sys)) << "SYS's unit removed its service";
    EXPECT_TRUE(Registered(SetUp::kProductFull)) << "the entry stays until the last unit\n" << RunLog();
    EXPECT_TRUE(Exists(publicData + "\\uninstall.exe")) << publicData;
    DeleteFileW(Base::StringToWString(ignoreStop).c_str());

    m_logStart = ReadFile(m_logFile).size();
    SetupProcess again(L"d", m_temp);
    ASSERT_TRUE(again.Started());
    const long long code = again.WaitExit(kInstallTimeoutMs);
    const std::string log = RunLog();
    EXPECT_EQ(code, 0) << log;
    EXPECT_NE(log.find("an earlier removal of " + m_installRoot + " did not finish or left something"),
              std::string::npos)
        << log;
    std::string left;
    for (const std::string& service : PlatformServerServices())
        if (ServiceExists(service))
            left += " service " + service;
    if (Registered(SetUp::kProductFull))
        left += " the uninstall entry";
    if (Exists(publicData))
        left += " " + publicData;
    if (Exists(m_installRoot))
        left += " " + m_installRoot;
    EXPECT_EQ(left, "") << log;
    const SetUp::RunRecordReading after = SetUp::ReadRunRecord(SetUp::ReadRunRecordFile(record));
    EXPECT_TRUE(after.Unfinished().empty()) << SetUp::ReadRunRecordFile(record);
    Note(m_case + ": killed with the database's unit begun; the entry and uninstaller stayed; the second removal "
                  "ended with " +
         std::to_string(code) + (left.empty() ? ", nothing left" : ", left:" + left));
}

// The platform's removal beside a desktop client that the client package installed into the platform's root
// (its "Client" folder there, its own entry): the platform goes (its services, entry and servers' folder),
// and the client stays whole, every file of its folder and its entry.
TEST_F(FullE2e, PlatformRemovalLeavesTheClientPackagesClientInItsRoot)
{
    ASSERT_NO_FATAL_FAILURE(InstalledPlatform());
    const std::string clientFolder = m_installRoot + "\\Client";
    ASSERT_FALSE(Exists(clientFolder)) << "the platform was installed without its client part";
    m_logStart = ReadFile(m_logFile).size();
    {
        // The whole command line is the folder.
        SetupProcess client(Package("setup-client.exe", Base::StringToWString(m_installRoot)), m_temp);
        ASSERT_TRUE(client.Started());
        ASSERT_EQ(client.WaitExit(kInstallTimeoutMs), 0) << RunLog();
    }
    const auto clientRegistered = [] {
        SetUp::CRegeditInfo registry;
        return !registry.GetInstallLocation(SetUp::kProductClient, HKEY_LOCAL_MACHINE).empty() ||
               !registry.GetInstallLocation(SetUp::kProductClient, HKEY_CURRENT_USER).empty();
    };
    ASSERT_TRUE(clientRegistered()) << RunLog();
    std::vector<std::string> clientFiles;
    ListFiles(clientFolder, "", clientFiles);
    ASSERT_FALSE(clientFiles.empty()) << clientFolder;

    m_logStart = ReadFile(m_logFile).size();
    SetupProcess removal(L"d", m_temp);
    ASSERT_TRUE(removal.Started());
    const long long code = removal.WaitExit(kInstallTimeoutMs);
    const std::string log = RunLog();
    EXPECT_EQ(code, 0) << log;
    // The platform went.
    EXPECT_FALSE(Registered(SetUp::kProductFull)) << log;
    for (const std::string& service : PlatformServerServices())
        EXPECT_FALSE(ServiceExists(service)) << service;
    EXPECT_FALSE(Exists(SetUp::ServersFolder(m_installRoot))) << log;
    // The client stayed whole.
    EXPECT_TRUE(clientRegistered()) << log;
    std::vector<std::string> missing;
    for (const std::string& file : clientFiles)
        if (!Exists(clientFolder + "\\" + file))
            missing.push_back(file);
    EXPECT_TRUE(missing.empty()) << missing.size() << " files of the client went: " << testing::PrintToString(missing)
                                 << "\n" << log;
    Note(m_case + ": the platform's removal ended with " + std::to_string(code) + "; the client's " +
         std::to_string(clientFiles.size() - missing.size()) + " of " + std::to_string(clientFiles.size()) +
         " files and its entry " + (clientRegistered() ? "kept" : "gone"));
}

} // namespace
