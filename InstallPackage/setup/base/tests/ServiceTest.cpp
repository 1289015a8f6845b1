#include <gtest/gtest.h>

#include <windows.h>

#include <atomic>
#include <thread>

#include "ProcessTestSupport.h"
#include "ServerManager.h"
#include "StringUtils.h"

using Base::CServerManager;
using namespace ProcessTests;

namespace {
DWORD MillisecondsOf(bool (CServerManager::*operation)(const std::string&), const std::string& name, bool& result)
{
    const DWORD begin = GetTickCount();
    result = (CServerManager::GetInstance()->*operation)(name);
    return GetTickCount() - begin;
}
} // namespace

TEST(ServerManager, StartStopAndReconfigureAServiceOfOurOwn)
{
    TestService service("ProcessTestsService", 0);
    ASSERT_TRUE(service.created());
    CServerManager* manager = CServerManager::GetInstance();
    EXPECT_TRUE(manager->isServiceExist("ProcessTestsService"));
    EXPECT_FALSE(manager->isServiceRunning("ProcessTestsService"));

    bool result = false;
    const DWORD start = MillisecondsOf(&CServerManager::startService, "ProcessTestsService", result);
    EXPECT_TRUE(result);
    EXPECT_GE(start, 900u); // the first poll sleeps its second before it answers
    EXPECT_TRUE(manager->isServiceRunning("ProcessTestsService"));
    EXPECT_TRUE(LogHas("start ProcessTestsService service"));

    // Already running: true at once, without a start request and without sleeping.
    EXPECT_LT(MillisecondsOf(&CServerManager::startService, "ProcessTestsService", result), 500u);
    EXPECT_TRUE(result);

    EXPECT_TRUE(manager->setStartType("ProcessTestsService", true));
    EXPECT_EQ(service.StartType(), static_cast<DWORD>(SERVICE_AUTO_START));
    EXPECT_TRUE(manager->setStartType("ProcessTestsService", false));
    EXPECT_TRUE(manager->setStartType("ProcessTestsService", false)); // the same type again
    EXPECT_EQ(service.StartType(), static_cast<DWORD>(SERVICE_DEMAND_START));

    // Marked for deletion while it runs: a second deletion is still a success.
    EXPECT_TRUE(manager->deleteService("ProcessTestsService"));
    EXPECT_TRUE(manager->deleteService("ProcessTestsService"));

    EXPECT_GE(MillisecondsOf(&CServerManager::stopService, "ProcessTestsService", result), 900u);
    EXPECT_TRUE(result);
    EXPECT_FALSE(manager->isServiceRunning("ProcessTestsService"));
}

TEST(ServerManager, StopOfAStoppedServiceAndStartOfAStartingOne)
{
    TestService service("ProcessTestsSlowService", 3000);
    ASSERT_TRUE(service.created());
    CServerManager* manager = CServerManager::GetInstance();
    bool result = false;
    EXPECT_LT(MillisecondsOf(&CServerManager::stopService, "ProcessTestsSlowService", result), 500u);
    EXPECT_TRUE(result);

    // A service that runs three seconds after the request: about four seconds.
    const DWORD slow = MillisecondsOf(&CServerManager::startService, "ProcessTestsSlowService", result);
    EXPECT_TRUE(result);
    EXPECT_GE(slow, 2900u);
    EXPECT_LT(slow, 8000u);

    // Still starting: false at once.
    EXPECT_TRUE(manager->stopService("ProcessTestsSlowService"));
    SC_HANDLE scm = OpenSCManagerW(nullptr, nullptr, SC_MANAGER_ALL_ACCESS);
    SC_HANDLE handle = OpenServiceW(scm, L"ProcessTestsSlowService", SERVICE_START);
    ASSERT_TRUE(StartServiceW(handle, 0, nullptr));
    CloseServiceHandle(handle);
    CloseServiceHandle(scm);
    EXPECT_LT(MillisecondsOf(&CServerManager::startService, "ProcessTestsSlowService", result), 500u);
    EXPECT_FALSE(result);
}

// The engine's start ends as the service reports itself running, not at the next read a second later:
// timed against the moment a watcher that reads the state every few milliseconds first sees it running.
TEST(ServerManager, StartUntilRunningEndsWhenTheServiceRuns)
{
    for (const unsigned delayMs : {0u, 1500u}) {
        SCOPED_TRACE(delayMs);
        const std::string name = delayMs ? "ProcessTestsNotedSlowService" : "ProcessTestsNotedService";
        TestService service(name, delayMs);
        ASSERT_TRUE(service.created());
        std::atomic<ULONGLONG> seenRunning{0};
        std::thread watcher([&] {
            SC_HANDLE scm = OpenSCManagerW(nullptr, nullptr, SC_MANAGER_CONNECT);
            SC_HANDLE handle = OpenServiceW(scm, Base::StringToWString(name).c_str(), SERVICE_QUERY_STATUS);
            SERVICE_STATUS status = {};
            const ULONGLONG bound = GetTickCount64() + 20000;
            while (!seenRunning && GetTickCount64() < bound) {
                if (QueryServiceStatus(handle, &status) && status.dwCurrentState == SERVICE_RUNNING)
                    seenRunning = GetTickCount64();
                Sleep(5);
            }
            CloseServiceHandle(handle);
            CloseServiceHandle(scm);
        });
        const bool started = CServerManager::GetInstance()->startServiceUntilRunning(name);
        const ULONGLONG returned = GetTickCount64();
        watcher.join();
        EXPECT_TRUE(started);
        EXPECT_TRUE(CServerManager::GetInstance()->isServiceRunning(name));
        ASSERT_NE(seenRunning.load(), 0u);
        // The polled start returns a whole second after the read that saw it running; this one may even
        // return before the watcher's next read.
        EXPECT_LT(returned, seenRunning.load() + 600);
        // Already running: true at once, without a start request.
        bool result = false;
        EXPECT_LT(MillisecondsOf(&CServerManager::startServiceUntilRunning, name, result), 500u);
        EXPECT_TRUE(result);
        EXPECT_TRUE(CServerManager::GetInstance()->stopService(name));
    }
}

TEST(ServerManager, MissingServicesAreReportedAsMissing)
{
    CServerManager* manager = CServerManager::GetInstance();
    SERVICE_STATUS status = {};
    EXPECT_FALSE(manager->startService("ProcessTestsNoSuchService"));
    EXPECT_FALSE(manager->stopService("ProcessTestsNoSuchService"));
    EXPECT_FALSE(manager->deleteService("ProcessTestsNoSuchService"));
    EXPECT_FALSE(manager->setStartType("ProcessTestsNoSuchService", true));
    EXPECT_FALSE(manager->queryServiceStatus("ProcessTestsNoSuchService", status));
    EXPECT_FALSE(manager->isServiceExist("ProcessTestsNoSuchService"));
    EXPECT_FALSE(manager->isServiceRunning("ProcessTestsNoSuchService"));
    EXPECT_FALSE(manager->isServiceExist(""));
    EXPECT_TRUE(LogHas("cannot open service ProcessTestsNoSuchService: the service does not exist (1060)"));
}
