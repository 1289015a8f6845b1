// The installed machines: the full platform installed silently once per test run, on a machine that the
// harness keeps (add_wine_test's KEEP_MACHINE) and copies for every test whose subject is an installed
// platform (INSTALLED), instead of each of them installing it again; the same for the ADS, open-API and
// storage-access packages (FROM_MACHINE installed-<package>).
#include "E2eSupport.h"

#include <algorithm>
#include <cstdlib>
#include <cwctype>
#include <string>
#include <vector>

#include "base/ServerManager.h"

namespace e2e {

bool OnInstalledMachine()
{
    const char* from = std::getenv("WINE_MACHINE_FROM");
    return from && std::string(from).rfind("installed-", 0) == 0;
}

std::string InstalledClientFolder()
{
    return std::string(kRoot) + "\\Installed Client";
}

std::string InstalledMachineServicesFile()
{
    return std::string(kRoot) + "\\installed-machine-services.txt";
}

std::vector<std::string> RunningServicesBelow(const std::string& folder)
{
    std::vector<std::string> running;
    SC_HANDLE manager = OpenSCManagerW(nullptr, nullptr, SC_MANAGER_ENUMERATE_SERVICE | SC_MANAGER_CONNECT);
    if (!manager)
        return running;
    const auto lower = [](std::wstring text) {
        for (wchar_t& c : text)
            c = static_cast<wchar_t>(towlower(c));
        return text;
    };
    const std::wstring below = lower(Base::StringToWString(folder) + L"\\");
    DWORD needed = 0, count = 0, resume = 0;
    EnumServicesStatusExW(manager, SC_ENUM_PROCESS_INFO, SERVICE_WIN32, SERVICE_ACTIVE, nullptr, 0, &needed, &count,
                          &resume, nullptr);
    std::vector<BYTE> buffer(needed + 4096);
    resume = 0;
    if (EnumServicesStatusExW(manager, SC_ENUM_PROCESS_INFO, SERVICE_WIN32, SERVICE_ACTIVE, buffer.data(),
                              static_cast<DWORD>(buffer.size()), &needed, &count, &resume, nullptr)) {
        const auto* services = reinterpret_cast<const ENUM_SERVICE_STATUS_PROCESSW*>(buffer.data());
        for (DWORD i = 0; i < count; ++i) {
            if (services[i].ServiceStatusProcess.dwCurrentState != SERVICE_RUNNING)
                continue;
            SC_HANDLE service = OpenServiceW(manager, services[i].lpServiceName, SERVICE_QUERY_CONFIG);
            if (!service)
                continue;
            DWORD size = 0;
            QueryServiceConfigW(service, nullptr, 0, &size);
            std::vector<BYTE> config(size + 64);
            if (QueryServiceConfigW(service, reinterpret_cast<QUERY_SERVICE_CONFIGW*>(config.data()),
                                    static_cast<DWORD>(config.size()), &size)) {
                std::wstring program =
                    lower(reinterpret_cast<QUERY_SERVICE_CONFIGW*>(config.data())->lpBinaryPathName);
                if (!program.empty() && program.front() == L'"')
                    program.erase(0, 1);
                if (program.rfind(below, 0) == 0)
                    running.push_back(Base::WStringToString(services[i].lpServiceName));
            }
            CloseServiceHandle(service);
        }
    }
    CloseServiceHandle(manager);
    std::sort(running.begin(), running.end());
    return running;
}

void FullE2e::InstalledPlatform()
{
    if (!OnInstalledMachine()) {
        SetupProcess install(L"s", m_temp);
        ASSERT_TRUE(install.Started());
        ASSERT_EQ(install.WaitExit(kInstallTimeoutMs), 0) << RunLog();
        return;
    }
    ASSERT_EQ(SetUp::CRegeditInfo().GetInstallLocation(SetUp::kProductFull, HKEY_LOCAL_MACHINE), m_installRoot)
        << "the machine was to be a copy of the installed machine";
    ASSERT_FALSE(ReadFile(InstalledMachineServicesFile()).empty()) << InstalledMachineServicesFile();
    InstalledServicesRunAgain();
}

void SetupE2e::InstalledPackage()
{
    const int type = SetUp::CConfigXmlHandler::GetInstance()->GetProductType();
    const bool client = type == SetUp::kProductClient;
    if (!OnInstalledMachine()) {
        SetupProcess install(client ? Base::StringToWString(InstalledClientFolder()) : std::wstring(L"s"), m_temp);
        ASSERT_TRUE(install.Started());
        ASSERT_EQ(install.WaitExit(kInstallTimeoutMs), 0) << RunLog();
        return;
    }
    const std::string location = SetUp::CRegeditInfo().GetInstallLocation(type, HKEY_LOCAL_MACHINE);
    ASSERT_FALSE(location.empty()) << "the machine was to be a copy of this package's installed machine";
    if (client) {
        ASSERT_EQ(location, InstalledClientFolder());
    }
    ASSERT_TRUE(Exists(InstalledMachineServicesFile())) << InstalledMachineServicesFile();
    InstalledServicesRunAgain();
}

void SetupE2e::InstalledServicesRunAgain()
{
    const std::string listed = ReadFile(InstalledMachineServicesFile());
    size_t begin = 0;
    while (begin < listed.size()) {
        size_t end = listed.find('\n', begin);
        if (end == std::string::npos)
            end = listed.size();
        const std::string service = listed.substr(begin, end - begin);
        begin = end + 1;
        if (service.empty())
            continue;
        EXPECT_TRUE(UiDriver::WaitUntil(
            [&] { return Base::CServerManager::GetInstance()->isServiceRunning(service); }, kPageTimeoutMs))
            << "the service \"" << service << "\" did not start with the copy of the installed machine";
    }
    ASSERT_FALSE(testing::Test::HasFailure());
}

} // namespace e2e

using namespace e2e;

namespace {

// The fixture of the tests that start on a copy of the installed machine: the silent installation ends
// with 0 and leaves every service of the platform servers registered; the services that run at its end
// are listed for the copies, which wait for them. The machine is kept only when this passes.
TEST_F(FullE2e, InstalledMachine)
{
    ASSERT_FALSE(OnInstalledMachine());
    ASSERT_NO_FATAL_FAILURE(InstalledPlatform());
    ASSERT_EQ(MissingServices(), "") << RunLog();
    const std::vector<std::string> running = RunningServicesBelow(m_installRoot);
    ASSERT_FALSE(running.empty()) << RunLog();
    std::string listed;
    for (const std::string& service : running)
        listed += service + "\n";
    WriteFile(InstalledMachineServicesFile(), listed);
    m_keepInstallation = true;
    Note(m_case + ": installed below " + m_installRoot + "; running services: " + std::to_string(running.size()));
}

// The same for the package of this test program (the ADS, open-API, storage-access and desktop-client
// packages): the silent installation (the client's quiet one) ends with 0 and registers the product; the
// services below its folder that run at its end are listed (the list may be empty) for the copies, which
// wait for them. The run leaves its installation to the machine it keeps.
class PackageInstalledE2e : public SetupE2e {
protected:
    void SetUp() override
    {
        SetupE2e::SetUp();
        const int type = SetUp::CConfigXmlHandler::GetInstance()->GetProductType();
        if (type != SetUp::kProductAds && type != SetUp::kProductOpenApi && type != SetUp::kProductSac &&
            type != SetUp::kProductClient)
            GTEST_SKIP() << "a case of the ADS, open-API, storage-access and desktop-client packages";
        ForgetStandinInstallation();
    }
    void TearDown() override {}
};

TEST_F(PackageInstalledE2e, InstalledMachine)
{
    ASSERT_FALSE(OnInstalledMachine());
    ASSERT_NO_FATAL_FAILURE(InstalledPackage());
    const int type = SetUp::CConfigXmlHandler::GetInstance()->GetProductType();
    const std::string root = SetUp::CRegeditInfo().GetInstallLocation(type, HKEY_LOCAL_MACHINE);
    ASSERT_FALSE(root.empty()) << RunLog();
    std::string listed;
    for (const std::string& service : RunningServicesBelow(root))
        listed += service + "\n";
    WriteFile(InstalledMachineServicesFile(), listed);
    ASSERT_TRUE(Exists(InstalledMachineServicesFile())) << InstalledMachineServicesFile();
    Note(m_case + ": installed below " + root + "; running services: " + listed);
}

} // namespace
