// What a removal leaves, and what it then does with the product's records: each leftover is named in the log
// and ends the removal with 1603, the product's uninstall entry, public folder and uninstaller staying for a
// second removal; only files Windows was told to delete at the next restart end it with 3010, and then the
// entry, public folder and uninstaller go, after every unit. The platform's removal meets each leftover in
// turn on one machine; the desktop client's removal meets the client's leftover folders.
#include "E2eSupport.h"

#include <functional>
#include <string>
#include <vector>

#include "ExitCodes.h"
#include "base/ServerManager.h"
#include "run/InstallFolders.h"

using namespace e2e;

namespace {

const char kSessionManager[] = "System\\CurrentControlSet\\Control\\Session Manager";
const char kUserShellFolders[] = "Software\\Microsoft\\Windows\\CurrentVersion\\Explorer\\User Shell Folders";

std::string Lower(std::string text)
{
    for (char& c : text)
        c = static_cast<char>(tolower(static_cast<unsigned char>(c)));
    return text;
}

// The files Windows was told to delete or rename at its next restart, one a line, in lower case.
std::string PendingRenames()
{
    HKEY opened = nullptr;
    if (RegOpenKeyExA(HKEY_LOCAL_MACHINE, kSessionManager, 0, KEY_READ | KEY_WOW64_64KEY, &opened) != ERROR_SUCCESS)
        return std::string();
    DWORD size = 0;
    std::string text;
    if (RegQueryValueExA(opened, "PendingFileRenameOperations", nullptr, nullptr, nullptr, &size) == ERROR_SUCCESS &&
        size > 0) {
        text.resize(size);
        RegQueryValueExA(opened, "PendingFileRenameOperations", nullptr, nullptr, reinterpret_cast<BYTE*>(&text[0]),
                         &size);
        for (char& c : text)
            if (c == '\0')
                c = '\n';
    }
    RegCloseKey(opened);
    return Lower(text);
}

std::string UserValue(const char* key, const char* name)
{
    char data[1024] = {};
    DWORD size = sizeof(data);
    return RegGetValueA(HKEY_CURRENT_USER, key, name, RRF_RT_REG_SZ | RRF_RT_REG_EXPAND_SZ | RRF_NOEXPAND, nullptr,
                        data, &size) == ERROR_SUCCESS
               ? std::string(data)
               : std::string();
}

// What the product's records are after a removal: its uninstall entry (for all users or this one), its public
// folder and the uninstaller in it.
struct ProductRecords {
    bool entry = false;
    bool publicFolder = false;
    bool uninstaller = false;
    bool operator==(const ProductRecords& other) const
    {
        return entry == other.entry && publicFolder == other.publicFolder && uninstaller == other.uninstaller;
    }
};
void PrintTo(const ProductRecords& records, std::ostream* out)
{
    *out << "{entry " << records.entry << ", public folder " << records.publicFolder << ", uninstaller "
         << records.uninstaller << "}";
}
const ProductRecords kAllStay{true, true, true};
const ProductRecords kAllGone{false, false, false};

ProductRecords RecordsOf(int productType, const std::string& brand)
{
    SetUp::CRegeditInfo registry;
    const std::string publicFolder =
        Base::CFileUtils::GetPublicDir() + brand + "\\" + registry.GetProductGUID(productType);
    ProductRecords records;
    records.entry = !registry.GetInstallLocation(productType, HKEY_LOCAL_MACHINE).empty() ||
                    !registry.GetInstallLocation(productType, HKEY_CURRENT_USER).empty();
    records.publicFolder = Exists(publicFolder);
    records.uninstaller = Exists(publicFolder + "\\uninstall.exe");
    return records;
}

// One leftover of a removal: what the test holds so that it stays, and what the removal must then say.
struct LeftoverCase {
    std::string name;
    std::string held;            // the folder that cannot be cleared (a file in it held open)
    std::function<void()> before; // what else the case sets up (may be empty)
    std::function<void()> after;  // and puts back
    long long code;              // the removal's exit code
    std::string logged;          // the line of the log that names the leftover
    ProductRecords records;      // what stays of the product's records
};

class RemovalLeftoversE2e : public FullE2e {};

// The platform installed; then removed by "d" once per case, each holding one leftover (the first removal
// takes every unit, the later ones complete it): the installation log, the hot-spare's share, the client's
// leftover folder, an own folder the protection rule refuses to delete whole (the user's Documents moved
// inside the product's folder), the public folder with the uninstaller. Each ends with 1603 and names its leftover, and the entry,
// the public folder and the uninstaller stay. Last, a file held in the product's folder: it is left to the next
// restart, the removal ends with 3010, and the entry, public folder and uninstaller are gone.
TEST_F(RemovalLeftoversE2e, EachLeftoverEnds1603NamedAndKeepsTheEntryOnlyFilesInUseEnd3010)
{
    ASSERT_NO_FATAL_FAILURE(InstalledPlatform());
    const std::string guid = SetUp::CRegeditInfo().GetProductGUID(SetUp::kProductFull);
    const std::string entry = kWowUninstall + guid;
    const std::string publicData = Base::CFileUtils::GetPublicDir() + m_brand + "\\" + guid;
    // The platform's folder is its install root; its servers' folder lies in it.
    const std::string own = SetUp::ServersFolder(m_installRoot);
    const std::string share = m_root + "\\Cluster\\Share";
    const std::string documents = UserValue(kUserShellFolders, "Personal");
    ASSERT_TRUE(Exists(own)) << own;
    const std::vector<std::string> services = PlatformServerServices();

    const std::vector<LeftoverCase> cases = {
        {"the installation log", m_installRoot + "\\installation log", nullptr, nullptr, SetUp::kExitInstallFailure,
         "the operation failed: the installation log " + m_installRoot + "\\installation log stays", kAllStay},
        {"the hot-spare's share", share,
         [&] {
             SetRegString(HKEY_LOCAL_MACHINE, entry, KEY_WOW64_64KEY, "InstallMode",
                          std::to_string(SetUp::kInstallTypeSharedStorageHotSpare));
             SetRegString(HKEY_LOCAL_MACHINE, entry, KEY_WOW64_64KEY, "ClusterSharePath", share + "\\Data");
         },
         [&] { SetRegString(HKEY_LOCAL_MACHINE, entry, KEY_WOW64_64KEY, "InstallMode", "0"); },
         SetUp::kExitInstallFailure, "the operation failed: the shared storage folder " + share + " stays", kAllStay},
        {"the client's leftover folder", Base::CFileUtils::GetPublicDir() + m_brand + "Client", nullptr, nullptr,
         SetUp::kExitInstallFailure,
         "the operation failed: the client's leftover folder " + Base::CFileUtils::GetPublicDir() + m_brand +
             "Client stays",
         kAllStay},
        {"an own folder the protection rule refuses", "",
         [&] {
             WriteFile(own + "\\left by the user.txt", "a file");
             SetRegString(HKEY_CURRENT_USER, kUserShellFolders, 0, "Personal", own);
         },
         [&] {
             SetRegString(HKEY_CURRENT_USER, kUserShellFolders, 0, "Personal", documents);
             RemoveTree(own);
         },
         SetUp::kExitInstallFailure,
         "the operation failed: what is left of " + m_installRoot +
             " stays: the folder is one that is never deleted whole",
         kAllStay},
        {"the public folder with the uninstaller", publicData, nullptr, nullptr, SetUp::kExitInstallFailure,
         "the operation failed: the product's public data folder could not be deleted", kAllStay},
        {"files in use in the product's folder", own + "\\Web Service", nullptr, nullptr, SetUp::kExitRestartRequired,
         "the operation left files in use: files in use in " + m_installRoot + " (", kAllGone},
    };

    bool first = true;
    for (const LeftoverCase& leftover : cases) {
        SCOPED_TRACE(leftover.name);
        if (leftover.before)
            leftover.before();
        std::unique_ptr<UnclearableFolder> held;
        if (!leftover.held.empty()) {
            held = std::make_unique<UnclearableFolder>(leftover.held);
            ASSERT_TRUE(held->Ready()) << leftover.held;
        }
        m_logStart = ReadFile(m_logFile).size();
        long long code = -1;
        {
            SetupProcess removal(L"d", m_temp);
            ASSERT_TRUE(removal.Started());
            code = removal.WaitExit(kInstallTimeoutMs);
        }
        const std::string log = RunLog();
        EXPECT_EQ(code, leftover.code) << log;
        EXPECT_NE(log.find(leftover.logged), std::string::npos) << log;
        EXPECT_EQ(RecordsOf(SetUp::kProductFull, m_brand), leftover.records) << log;
        if (first) {
            // Every unit ran before the records were decided: the services are gone, the entry stays.
            for (const std::string& service : services)
                EXPECT_FALSE(Base::CServerManager::GetInstance()->isServiceExist(service)) << service;
            first = false;
        }
        if (leftover.code == SetUp::kExitRestartRequired) {
            EXPECT_NE(PendingRenames().find(Lower(leftover.held + "\\held.dat") + "\n"), std::string::npos)
                << PendingRenames();
        }
        Note(m_case + ": " + leftover.name + " held: exit code " + std::to_string(code) + ", entry " +
             (RecordsOf(SetUp::kProductFull, m_brand).entry ? "kept" : "gone"));
        held.reset();
        if (leftover.after)
            leftover.after();
        // The next removal meets the folder without its held file.
        if (!leftover.held.empty())
            DeleteFileW(Base::StringToWString(leftover.held + "\\held.dat").c_str());
    }
}

// The desktop client's package.
class ClientLeftoversE2e : public SetupE2e {
protected:
    void SetUp() override
    {
        SetupE2e::SetUp();
        if (SetUp::CConfigXmlHandler::GetInstance()->GetProductType() != SetUp::kProductClient)
            GTEST_SKIP() << "a case of the desktop-client package";
        // A copy of the installed machine keeps what its installation left.
        if (!OnInstalledMachine())
            ForgetStandinInstallation();
    }
    void TearDown() override
    {
        SetupE2e::TearDown();
        ForgetStandinInstallation();
    }
};

// The client installed quietly, its leftover folders there (its cache in the public folder and the
// player's): the removal ("d") with the cache held ends with 1603 naming it, the client's own folder gone and
// its entry, public folder and uninstaller kept; the next removal takes both leftover folders and then the
// entry, public folder and uninstaller, and ends with 0.
TEST_F(ClientLeftoversE2e, ClientLeftoverThatStaysKeepsTheEntryTheNextRemovalTakesBoth)
{
    const std::string folder = InstalledClientFolder();
    ASSERT_NO_FATAL_FAILURE(InstalledPackage());
    ASSERT_EQ(RecordsOf(SetUp::kProductClient, m_brand), kAllStay);
    const std::string cache = Base::CFileUtils::GetPublicDir() + m_brand + "Client";
    const std::string player = Base::CFileUtils::GetPublicDir() + "EXPelvane";
    WriteFile(cache + "\\frames\\1.dat", "a cached frame");
    WriteFile(player + "\\player.ini", "the player's settings");

    {
        UnclearableFolder held(cache);
        ASSERT_TRUE(held.Ready());
        m_logStart = ReadFile(m_logFile).size();
        SetupProcess removal(L"d", m_temp);
        ASSERT_TRUE(removal.Started());
        const long long code = removal.WaitExit(kInstallTimeoutMs);
        const std::string log = RunLog();
        EXPECT_EQ(code, SetUp::kExitInstallFailure) << log;
        EXPECT_NE(log.find("the operation failed: the client's leftover folder " + cache + " stays"), std::string::npos)
            << log;
        EXPECT_EQ(RecordsOf(SetUp::kProductClient, m_brand), kAllStay) << log;
        std::vector<std::string> left;
        if (Exists(folder))
            ListFiles(folder, "", left);
        EXPECT_TRUE(left.empty()) << "the client's unit ran: " << testing::PrintToString(left);
        Note(m_case + ": the client's cache held: exit code " + std::to_string(code));
    }

    m_logStart = ReadFile(m_logFile).size();
    SetupProcess again(L"d", m_temp);
    ASSERT_TRUE(again.Started());
    const long long code = again.WaitExit(kInstallTimeoutMs);
    const std::string log = RunLog();
    EXPECT_EQ(code, 0) << log;
    EXPECT_FALSE(Exists(cache)) << log;
    EXPECT_FALSE(Exists(player)) << log;
    EXPECT_EQ(RecordsOf(SetUp::kProductClient, m_brand), kAllGone) << log;
    Note(m_case + ": the second removal ended with " + std::to_string(code));
    RemoveTree(folder);
    RemoveTree(cache);
    RemoveTree(player);
}

} // namespace
