// The component steps' facts on Windows (ComponentSteps.h).
#include "ComponentSteps.h"

#include "components/agent/AgentPlans.h"

#include <windows.h>

#include "base/FileUtils.h"
#include "base/ServerManager.h"
#include "base/Log.h"
#include "base/StringUtils.h"
#include "config/Codes.h"
#include "ComponentTable.h"
#include "components/database/DatabasePlans.h"
#include "config/TargetExeController.h"
#include "Component.h"

namespace SetUp {

StepFacts FactsOf(const CComponentImp& component)
{
    return component.GetFacts();
}

const Run& RunOf(const CComponentImp& component)
{
    return component.GetRun();
}

namespace {
// The service's registered command line; false when the service is not registered.
bool ServiceCommandLine(SC_HANDLE manager, const std::string& service, std::string& commandLine)
{
    SC_HANDLE handle = OpenServiceA(manager, service.c_str(), SERVICE_QUERY_CONFIG);
    if (!handle)
        return false;
    DWORD needed = 0;
    QueryServiceConfigW(handle, nullptr, 0, &needed);
    std::vector<BYTE> buffer(needed ? needed : sizeof(QUERY_SERVICE_CONFIGW));
    bool read = QueryServiceConfigW(handle, reinterpret_cast<QUERY_SERVICE_CONFIGW*>(buffer.data()),
                                    static_cast<DWORD>(buffer.size()), &needed) != FALSE;
    if (read) {
        const wchar_t* path = reinterpret_cast<QUERY_SERVICE_CONFIGW*>(buffer.data())->lpBinaryPathName;
        commandLine = path ? Base::WStringToString(path) : std::string();
    }
    CloseServiceHandle(handle);
    // A service whose configuration cannot be read is taken as someone else's.
    return true;
}
} // namespace

std::string FindForeignService(const std::vector<int>& components, const std::string& installRoot, int brandType)
{
    SC_HANDLE manager = Base::OpenServiceManager(SC_MANAGER_CONNECT);
    if (!manager) {
        LOG("the service manager does not open: %lu", GetLastError());
        return "";
    }
    std::string foreign;
    for (int id : components) {
        for (const std::string& service : RowServices(Row(id), brandType)) {
            std::string commandLine;
            if (!ServiceCommandLine(manager, service, commandLine) || ServiceBelongsToRoot(commandLine, installRoot))
                continue;
            // The agent service of another of the platform's products is the platform's own, shared by its
            // products: neither refused nor removed (its removal leaves a service outside the root alone).
            if (id == kComponentAgent && IsPlatformAgentProgram(commandLine)) {
                LOG("service %s is the platform's agent of another installation (%s): it is kept", service.c_str(),
                    commandLine.c_str());
                continue;
            }
            LOG("service %s is registered for %s, outside %s", service.c_str(), commandLine.c_str(),
                installRoot.c_str());
            foreign = service;
            break;
        }
        if (!foreign.empty())
            break;
    }
    CloseServiceHandle(manager);
    return foreign;
}

namespace {
// The process the service runs in; 0 when it is not running or cannot be asked.
DWORD ServiceProcessId(SC_HANDLE manager, const std::string& service)
{
    SC_HANDLE handle = OpenServiceA(manager, service.c_str(), SERVICE_QUERY_STATUS);
    if (!handle)
        return 0;
    SERVICE_STATUS_PROCESS status = {};
    DWORD needed = 0;
    const bool read = QueryServiceStatusEx(handle, SC_STATUS_PROCESS_INFO, reinterpret_cast<LPBYTE>(&status),
                                           sizeof(status), &needed) != FALSE;
    CloseServiceHandle(handle);
    return read && status.dwCurrentState != SERVICE_STOPPED ? status.dwProcessId : 0;
}

std::string FileNameOf(const std::string& path)
{
    const std::string::size_type slash = path.find_last_of("\\/");
    return slash == std::string::npos ? path : path.substr(slash + 1);
}
} // namespace

bool EndInstallationPrograms(const std::string& installRoot, const Run& run)
{
    if (installRoot.empty())
        return true;
    bool allEnded = true;
    SC_HANDLE manager = Base::OpenServiceManager(SC_MANAGER_CONNECT);
    if (!manager) {
        LOG("the service manager does not open: %lu", GetLastError());
        allEnded = false;
    }
    const int brandType = run.brandType;
    // The rows' services, and the database's initialisation helper, which the database step runs from
    // the install root only while it initialises: a run ended meanwhile leaves it running there.
    std::vector<std::string> ours;
    if (manager) {
        for (const ComponentRow& row : ComponentRows()) {
            const std::vector<std::string> rowServices = RowServices(row, brandType);
            ours.insert(ours.end(), rowServices.begin(), rowServices.end());
        }
        ours.push_back(kInitDbHelperService);
    }
    for (const std::string& service : ours) {
        std::string commandLine;
        if (!ServiceCommandLine(manager, service, commandLine) || !ServiceBelongsToRoot(commandLine, installRoot))
            continue;
        const DWORD processId = ServiceProcessId(manager, service);
        if (processId == 0)
            continue;
        // Held from before the stop, so that the id cannot name another process by the time it is used.
        HANDLE process = OpenProcess(SYNCHRONIZE | PROCESS_TERMINATE, FALSE, processId);
        const bool stopped = run.services->Stop(service);
        LOG("service %s of %s %s", service.c_str(), installRoot.c_str(), stopped ? "stopped" : "did not stop");
        if (!process)
            continue;
        // A stopped service's process may still be on its way out, and one that did not stop would
        // keep its files: either way it is gone before the folder is touched.
        if (!stopped || WaitForSingleObject(process, kProcessEndTimeoutMs) != WAIT_OBJECT_0) {
            TerminateProcess(process, 0);
            if (WaitForSingleObject(process, kProcessEndTimeoutMs) != WAIT_OBJECT_0) {
                LOG("the process of service %s did not end", service.c_str());
                allEnded = false;
            }
        }
        CloseHandle(process);
    }
    for (const ComponentRow& row : ComponentRows())
        for (const std::string& program : row.processes)
            allEnded = EndProcesses(ProcessImage::NamedIn(FileNameOf(program), installRoot)) && allEnded;
    if (manager)
        CloseServiceHandle(manager);
    return allEnded;
}

} // namespace SetUp
