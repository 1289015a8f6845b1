// The database steps run for real (StepsTestSupport.h). The database service "PostgreSQL" is the
// stand-in service, copied in as the component's "bin\postgres.exe" and registered as the component's
// InstallService.bat registers it; a file "postgres.fail-start" beside it makes every start fail.
#include "StepsTestSupport.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <string>

#include "base/ServerManager.h"
#include "components/DatabasePlans.h"
#include "engine/Component.h"

using namespace stepstest;
using namespace enginetest;

namespace {

const char* const kService = "PostgreSQL";

std::string Bin()
{
    return kRoot + "\\VRX Servers\\PostgreSQL11.8\\bin";
}

// How often the stand-in logged the event.
int Events(const std::string& event)
{
    const std::string log = ReadFile(Bin() + "\\postgres.log");
    int count = 0;
    for (size_t at = log.find(" " + event + "\r\n"); at != std::string::npos; at = log.find(" " + event + "\r\n", at + 1))
        ++count;
    return count;
}

void RegisterDatabaseService()
{
    Base::CServerManager::GetInstance()->stopService(kService);
    RemoveService(kService);
    WriteRegisteringScript(Bin(), "register.bat", kService, "postgres.exe");
    SetUp::CComponent(SetUp::kComponentDatabase, kRoot).InstallService("register.bat", Bin(), "");
    ASSERT_NE(ServiceStartType(kService), -1);
    DeleteFileA((Bin() + "\\postgres.log").c_str());
}

} // namespace

TEST(DbService, ARunningServiceIsLeftAsItIsAStoppedOneIsStarted)
{
    RegisterDatabaseService();
    Base::CServerManager* services = Base::CServerManager::GetInstance();
    ASSERT_TRUE(services->startService(kService));
    {
        SCOPED_TRACE("running");
        SetUp::CComponent upgradeTool(SetUp::kComponentDbUpgradeTool, kRoot);
        EXPECT_TRUE(upgradeTool.EnsureDBServiceRunning());
        EXPECT_EQ(Events("started"), 1);
        EXPECT_EQ(Events("stop asked"), 0) << "a running service is not stopped";
    }
    {
        SCOPED_TRACE("stopped");
        ASSERT_TRUE(services->stopService(kService));
        SetUp::CComponent upgradeTool(SetUp::kComponentDbUpgradeTool, kRoot);
        EXPECT_TRUE(upgradeTool.EnsureDBServiceRunning());
        EXPECT_TRUE(services->isServiceRunning(kService));
        EXPECT_EQ(Events("started"), 2);
    }
    services->stopService(kService);
    RemoveService(kService);
}

// Every start of the service fails: each attempt ends as soon as the service has stopped again, and
// the step gives up after its attempts, far within the time a single start that stays pending may take.
TEST(DbService, AServiceThatNeverStartsIsReportedWithinTheAttempts)
{
    RegisterDatabaseService();
    WriteFile(Bin() + "\\postgres.fail-start", "");
    const DWORD begin = GetTickCount();
    SetUp::CComponent upgradeTool(SetUp::kComponentDbUpgradeTool, kRoot);
    EXPECT_FALSE(upgradeTool.EnsureDBServiceRunning());
    const DWORD elapsed = GetTickCount() - begin;
    EXPECT_EQ(Events("start failed"), 1 + SetUp::kDbServiceStartRetries);
    EXPECT_LT(elapsed, 60000u) << "ms";
    std::printf("a database service that never starts: false after %lu ms\n", static_cast<unsigned long>(elapsed));
    DeleteFileA((Bin() + "\\postgres.fail-start").c_str());
    RemoveService(kService);
}
