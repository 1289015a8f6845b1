// The legacy central server's steps (component id 2) on the computer's time service: a stand-in
// service under the Windows time service's name plays it (Wine has none).
#include "components/tests/StepsTestSupport.h"

#include <gtest/gtest.h>

#include "base/ServerManager.h"
#include "components/Component.h"

using namespace stepstest;

namespace {

DWORD MachineDword(const std::string& key, const std::string& value)
{
    DWORD data = 0;
    DWORD size = sizeof data;
    if (RegGetValueA(HKEY_LOCAL_MACHINE, key.c_str(), value.c_str(), RRF_RT_REG_DWORD, nullptr, &data, &size) !=
        ERROR_SUCCESS)
        return 0xFFFFFFFF;
    return data;
}

// The time service is set up as the network's time server while it is stopped, and started again by
// the installer's res\enable_ntp.bat. A running one is stopped by the first step.
TEST(CentralServerSteps, TheTimeServiceServesTimeAndRunsAgain)
{
    Base::CServerManager* services = Base::CServerManager::GetInstance();
    // The settings' keys as Windows has them.
    for (const char* key : {"SYSTEM\\CurrentControlSet\\services\\W32Time\\Config",
                            "SYSTEM\\CurrentControlSet\\services\\W32Time\\TimeProviders\\NtpServer"}) {
        HKEY handle = nullptr;
        ASSERT_EQ(RegCreateKeyExA(HKEY_LOCAL_MACHINE, key, 0, nullptr, 0, KEY_WRITE, nullptr, &handle, nullptr),
                  ERROR_SUCCESS);
        RegCloseKey(handle);
    }
    const std::string folder = kWork + "\\time service";
    WriteRegisteringScript(folder, "register.bat", "w32time", "w32time.exe");
    SetUp::CComponent registrar(SetUp::kComponentSms, kRoot, enginetest::ComponentRun(kRoot));
    registrar.InstallService("register.bat", folder, "");
    ASSERT_TRUE(services->isServiceExist("w32time"));
    ASSERT_TRUE(services->startService("w32time"));
    ASSERT_TRUE(services->isServiceRunning("w32time"));

    PrepareRun(Run::kFresh);
    SetUp::CComponent component(SetUp::kComponentSms, kRoot, enginetest::ComponentRun(kRoot));
    component.VRXInstalling();
    EXPECT_FALSE(services->isServiceRunning("w32time"));
    EXPECT_EQ(MachineDword("SYSTEM\\CurrentControlSet\\services\\W32Time\\Config", "AnnounceFlags"), 5u);
    EXPECT_EQ(MachineDword("SYSTEM\\CurrentControlSet\\services\\W32Time\\TimeProviders\\NtpServer", "Enabled"), 1u);

    component.VRXInstalled();
    EXPECT_TRUE(services->isServiceRunning("w32time"));
    EXPECT_TRUE(Exists(StandinRecordFolder() + "\\enable_ntp.bat.log"));
    RemoveService("w32time");
}

} // namespace
