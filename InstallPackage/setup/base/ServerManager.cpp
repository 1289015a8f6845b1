#include "ServerManager.h"

#include "Log.h"
#include "StringUtils.h"

#include <mutex>
#include <vector>

namespace Base {

namespace {
std::mutex g_requestLock;
const int kPolls = 120;
const DWORD kPollMs = 1000;

// The manager and one service, opened together and closed when the object goes. Why an open
// failed (no such service, access denied) is logged, so that neither passes for something else.
class ServiceHandles {
public:
    ServiceHandles(const std::string& name, DWORD serviceAccess)
    {
        m_manager = OpenSCManagerW(nullptr, nullptr, SC_MANAGER_ALL_ACCESS);
        if (!m_manager) {
            m_error = GetLastError();
            LOG("cannot open the service control manager: %s (%lu)", Describe(m_error), m_error);
            return;
        }
        m_service = OpenServiceW(m_manager, StringToWString(name).c_str(), serviceAccess);
        if (!m_service) {
            m_error = GetLastError();
            LOG("cannot open service %s: %s (%lu)", name.c_str(), Describe(m_error), m_error);
        }
    }
    ~ServiceHandles()
    {
        if (m_service)
            CloseServiceHandle(m_service);
        if (m_manager)
            CloseServiceHandle(m_manager);
    }
    ServiceHandles(const ServiceHandles&) = delete;
    ServiceHandles& operator=(const ServiceHandles&) = delete;

    SC_HANDLE service() const { return m_service; }
    // Why the service (not the manager) could not be opened; 0 when it was.
    DWORD serviceError() const { return m_manager ? m_error : 0; }

private:
    static const char* Describe(DWORD error)
    {
        switch (error) {
        case ERROR_SERVICE_DOES_NOT_EXIST: return "the service does not exist";
        case ERROR_ACCESS_DENIED: return "access denied";
        case ERROR_INVALID_NAME: return "invalid service name";
        default: return "error";
        }
    }

    SC_HANDLE m_manager = nullptr;
    SC_HANDLE m_service = nullptr;
    DWORD m_error = 0;
};

// Asks for the change (a start or a stop) unless the service is in the wanted state already, then
// polls until it is there.
bool DriveToState(SC_HANDLE service, DWORD fromState, DWORD wantedState, bool (*request)(SC_HANDLE),
                  const char* failedLine, const char* timeoutLine)
{
    SERVICE_STATUS status = {};
    if (!QueryServiceStatus(service, &status))
        return false;
    if (status.dwCurrentState != fromState)
        return status.dwCurrentState == wantedState; // on the way somewhere: no waiting
    bool requested = false;
    {
        // One start or stop request of this program at a time. The request waits in the service
        // manager until the service has answered it, and the service answers through the manager too:
        // under Wine two requests at once (the component groups' threads, one stopping a service while
        // another stops or starts its own) have left both services unanswered for the manager's 30 s.
        std::lock_guard<std::mutex> lock(g_requestLock);
        requested = request(service);
    }
    if (!requested) {
        LOG("%s (%lu)", failedLine, GetLastError());
        return false;
    }
    for (int poll = 0; poll < kPolls; ++poll) {
        if (!QueryServiceStatus(service, &status))
            return false;
        // A start request leaves the service pending (or running) before it returns: a service that is
        // stopped again has given up its start, and will not run however long it is waited for.
        if (wantedState == SERVICE_RUNNING && status.dwCurrentState == SERVICE_STOPPED) {
            LOG("%s the service stopped again (exit code %lu, service exit code %lu)", failedLine,
                status.dwWin32ExitCode, status.dwServiceSpecificExitCode);
            return false;
        }
        Sleep(kPollMs);
        if (status.dwCurrentState == wantedState)
            return true;
    }
    LOG("%s", timeoutLine);
    return false;
}

bool RequestStart(SC_HANDLE service)
{
    return StartServiceW(service, 0, nullptr) != 0;
}

bool RequestStop(SC_HANDLE service)
{
    SERVICE_STATUS status = {};
    return ControlService(service, SERVICE_CONTROL_STOP, &status) != 0;
}
} // namespace

CServerManager* CServerManager::GetInstance()
{
    static CServerManager instance;
    return &instance;
}

bool CServerManager::startService(const std::string& name)
{
    LOG("start %s service", name.c_str());
    ServiceHandles handles(name, SERVICE_ALL_ACCESS);
    if (!handles.service())
        return false;
    return DriveToState(handles.service(), SERVICE_STOPPED, SERVICE_RUNNING, RequestStart, "start service failed...",
                        "start service timeout...");
}

bool CServerManager::stopService(const std::string& name)
{
    LOG("stop %s service", name.c_str());
    ServiceHandles handles(name, SERVICE_ALL_ACCESS);
    if (!handles.service())
        return false;
    return DriveToState(handles.service(), SERVICE_RUNNING, SERVICE_STOPPED, RequestStop, "stop service failed...",
                        "stop service timeout...");
}

bool CServerManager::deleteService(const std::string& name)
{
    ServiceHandles handles(name, SERVICE_ALL_ACCESS);
    if (!handles.service())
        return false;
    if (DeleteService(handles.service()))
        return true;
    const DWORD error = GetLastError();
    if (error == ERROR_SERVICE_MARKED_FOR_DELETE)
        return true;
    LOG("delete service %s failed: %lu", name.c_str(), error);
    return false;
}

bool CServerManager::setStartType(const std::string& name, bool automatic)
{
    ServiceHandles handles(name, SERVICE_CHANGE_CONFIG);
    if (!handles.service())
        return false;
    const DWORD startType = automatic ? SERVICE_AUTO_START : SERVICE_DEMAND_START;
    if (ChangeServiceConfigW(handles.service(), SERVICE_NO_CHANGE, startType, SERVICE_NO_CHANGE, nullptr, nullptr,
                             nullptr, nullptr, nullptr, nullptr, nullptr))
        return true;
    LOG("set start type of %s failed: %lu", name.c_str(), GetLastError());
    return false;
}

bool CServerManager::queryServiceStatus(const std::string& name, SERVICE_STATUS& status)
{
    ServiceHandles handles(name, SERVICE_ALL_ACCESS);
    if (!handles.service())
        return false;
    return QueryServiceStatus(handles.service(), &status) != 0;
}

bool CServerManager::isServiceExist(const std::string& name)
{
    ServiceHandles handles(name, SERVICE_CHANGE_CONFIG);
    // A service that this process may not change exists all the same.
    return handles.service() != nullptr || handles.serviceError() == ERROR_ACCESS_DENIED;
}

bool CServerManager::getServiceCommandLine(const std::string& name, std::string& commandLine)
{
    commandLine.clear();
    ServiceHandles handles(name, SERVICE_QUERY_CONFIG);
    if (!handles.service())
        return handles.serviceError() == ERROR_ACCESS_DENIED;
    DWORD needed = 0;
    QueryServiceConfigW(handles.service(), nullptr, 0, &needed);
    std::vector<BYTE> buffer(needed > sizeof(QUERY_SERVICE_CONFIGW) ? needed : sizeof(QUERY_SERVICE_CONFIGW));
    if (QueryServiceConfigW(handles.service(), reinterpret_cast<QUERY_SERVICE_CONFIGW*>(buffer.data()),
                            static_cast<DWORD>(buffer.size()), &needed)) {
        const wchar_t* path = reinterpret_cast<QUERY_SERVICE_CONFIGW*>(buffer.data())->lpBinaryPathName;
        if (path)
            commandLine = WStringToString(path);
    } else {
        LOG("cannot read the configuration of service %s: %lu", name.c_str(), GetLastError());
    }
    return true;
}

bool CServerManager::isServiceRunning(const std::string& name)
{
    SERVICE_STATUS status = {};
    return queryServiceStatus(name, status) && status.dwCurrentState == SERVICE_RUNNING;
}

} // namespace Base
