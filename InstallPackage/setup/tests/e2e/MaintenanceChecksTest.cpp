// The silent repair ("s" over the installed version) and the silent removal ("d") beside a registered
// product of the full package's upgrade list whose version lies outside the list's range: a first
// installation is refused there (1638, "installmutextip"), but neither of these runs installs over that
// product, so neither meets the refusal, and neither becomes a cross-product upgrade.
#include "E2eSupport.h"

#include <string>

#include "base/ServerManager.h"

using namespace e2e;

namespace {

// The upgrade list's product of the full test package (res/config/full/MultiProductGUID.xml).
const char kListedProductGuid[] = "{E123EFEF-CB5C-41CB-99F0-2E7E894396FF}";

TEST_F(FullE2e, SilentRepairAndRemovalBesideAProductOfTheUpgradeListAreNotRefused)
{
    ASSERT_NO_FATAL_FAILURE(InstalledPlatform());
    const std::string key = std::string(kWowUninstall) + kListedProductGuid;
    ASSERT_TRUE(SetRegString(HKEY_LOCAL_MACHINE, key, KEY_WOW64_64KEY, "InstallLocation", m_root + "\\Orlo"));
    ASSERT_TRUE(SetRegString(HKEY_LOCAL_MACHINE, key, KEY_WOW64_64KEY, "DisplayVersion", "3.0.0"));

    m_logStart = ReadFile(m_logFile).size();
    long long repaired = -1;
    {
        SetupProcess repair(L"s", m_temp);
        ASSERT_TRUE(repair.Started());
        repaired = repair.WaitExit(kInstallTimeoutMs);
    }
    const std::string repairLog = RunLog();
    m_logStart = ReadFile(m_logFile).size();
    long long removed = -1;
    {
        SetupProcess removal(L"d", m_temp);
        ASSERT_TRUE(removal.Started());
        removed = removal.WaitExit(kInstallTimeoutMs);
    }
    const std::string removalLog = RunLog();
    DeleteRegTree(HKEY_LOCAL_MACHINE, key, KEY_WOW64_64KEY);

    EXPECT_EQ(repaired, 0) << repairLog;
    EXPECT_NE(repairLog.find("the silent repair finished"), std::string::npos) << repairLog;
    EXPECT_EQ(removed, 0) << removalLog;
    EXPECT_NE(removalLog.find("the silent uninstall finished"), std::string::npos) << removalLog;
    for (const std::string& log : {repairLog, removalLog})
        EXPECT_EQ(log.find("Orlo Center Professional is installed"), std::string::npos) << log;
    EXPECT_EQ(OutputOf(L"uninstaller.exe --list", kPageTimeoutMs).find(SetUp::CRegeditInfo().GetProductGUID(
                  SetUp::kProductFull)),
              std::string::npos);
    for (const std::string& service : PlatformServerServices())
        EXPECT_FALSE(Base::CServerManager::GetInstance()->isServiceExist(service)) << service;
    Note(m_case + ": beside a listed product outside its range the repair ended " + std::to_string(repaired) +
         ", the removal " + std::to_string(removed));
}

} // namespace
