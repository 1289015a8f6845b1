#include "ServerManager.h"

#include "Log.h"
#include "StringUtils.h"

#include <mutex>
#include <vector>

namespace Base {

namespace {
const int kPolls = 120;
const DWORD kPollMs = 1000;

// The manager and one service, opened together and closed when the object goes. Why an open
// failed (no such service, access denied) is logged, so that neither passes for something else.
class ServiceHandles {
public:
    ServiceHandles(const std::string& name, DWORD serviceAccess)
    {
        m_manager = OpenServiceManager(SC_MANAGER_ALL_ACCESS);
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

bool PollForState(SC_HANDLE service, DWORD wantedState, const char* failedLine, const char* timeoutLine, int polls);
// How a change that was asked for is waited for, within polls reads' time.
using WaitForState = bool (*)(SC_HANDLE service, DWORD wantedState, const char* failedLine, const char* timeoutLine,
                              int polls);

// Asks for the change (a start or a stop) unless the service is in the wanted state already, then
// waits until it is there (polling, unless another wait is given).
bool DriveToState(SC_HANDLE service, DWORD fromState, DWORD wantedState, bool (*request)(SC_HANDLE),
                  const char* failedLine, const char* timeoutLine, int polls = kPolls, WaitForState wait = PollForState)
{
    SERVICE_STATUS status = {};
    if (!QueryServiceStatus(service, &status))
        return false;
    if (status.dwCurrentState != fromState)
        return status.dwCurrentState == wantedState; // on the way somewhere: no waiting
    if (!request(service)) {
        LOG("%s (%lu)", failedLine, GetLastError());
        return false;
    }
    return wait(service, wantedState, failedLine, timeoutLine, polls);
}

// The wait of DriveToState once the change was asked for: the state read once a second.
bool PollForState(SC_HANDLE service, DWORD wantedState, const char* failedLine, const char* timeoutLine, int polls)
{
    SERVICE_STATUS status = {};
    for (int poll = 0; poll < polls; ++poll) {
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
    LOG("%s (state %lu after %d polls)", timeoutLine, status.dwCurrentState, polls);
    return false;
}

bool RequestStop(SC_HANDLE service);

// The stop of DriveToState, with the wait ending at the end of the service's own program where there is
// one: Windows signals a process's end on its handle, where the state is read once a second. A service
// that is stopping already is only waited for. Without a program of its own to wait for, and while the
// program stays after the stopped state, the state is read once a second as DriveToState reads it.
bool StopAndWaitForEnd(SC_HANDLE service, int polls)
{
    SERVICE_STATUS_PROCESS state = {};
    DWORD needed = 0;
    if (!QueryServiceStatusEx(service, SC_STATUS_PROCESS_INFO, reinterpret_cast<BYTE*>(&state), sizeof state, &needed))
        return false;
    if (state.dwCurrentState != SERVICE_RUNNING && state.dwCurrentState != SERVICE_STOP_PENDING)
        return state.dwCurrentState == SERVICE_STOPPED; // starting or paused: no waiting
    HANDLE program = nullptr;
    if ((state.dwServiceType & SERVICE_WIN32_OWN_PROCESS) && !(state.dwServiceType & SERVICE_WIN32_SHARE_PROCESS) &&
        !(state.dwServiceFlags & SERVICE_RUNS_IN_SYSTEM_PROCESS) && state.dwProcessId)
        program = OpenProcess(SYNCHRONIZE, FALSE, state.dwProcessId);
    bool stopped = false;
    if (state.dwCurrentState == SERVICE_RUNNING && !RequestStop(service)) {
        LOG("%s (%lu)", "stop service failed...", GetLastError());
    } else {
        bool answered = false;
        for (int poll = 0; poll < polls && !answered; ++poll) {
            if (program && WaitForSingleObject(program, kPollMs) == WAIT_OBJECT_0) {
                stopped = answered = true;
                break;
            }
            if (!program)
                Sleep(kPollMs);
            SERVICE_STATUS status = {};
            if (!QueryServiceStatus(service, &status))
                answered = true;
            else if (status.dwCurrentState == SERVICE_STOPPED)
                stopped = answered = true;
        }
        if (!answered)
            LOG("%s", "stop service timeout...");
    }
    if (program)
        CloseHandle(program);
    return stopped;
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

// A status notification asked of the service manager. The manager writes it and queues its callback to
// the asking thread, which takes it in an alertable wait; a notification that did not come within the
// wait may still come later, so one that did not is left alive rather than freed under the manager.
struct StatusNotice {
    SERVICE_NOTIFYW notify = {};
    bool arrived = false;
};

void CALLBACK NoticeArrived(void* parameter)
{
    static_cast<StatusNotice*>(static_cast<SERVICE_NOTIFYW*>(parameter)->pContext)->arrived = true;
}

enum class StartWait { kRunning, kNotRunning, kNoNotification };

// Waits, after its start was asked for, until the service reports itself running or stopped again,
// on the manager's notifications of those two states, within waitMs.
StartWait WaitUntilRunning(SC_HANDLE service, DWORD waitMs)
{
    const ULONGLONG deadline = GetTickCount64() + waitMs;
    for (;;) {
        auto* notice = new StatusNotice;
        notice->notify.dwVersion = SERVICE_NOTIFY_STATUS_CHANGE;
        notice->notify.pfnNotifyCallback = NoticeArrived;
        notice->notify.pContext = notice;
        const DWORD asked =
            NotifyServiceStatusChangeW(service, SERVICE_NOTIFY_RUNNING | SERVICE_NOTIFY_STOPPED, &notice->notify);
        if (asked != ERROR_SUCCESS) {
            LOG("the service's state cannot be followed by notification (%lu): it is read once a second", asked);
            delete notice;
            return StartWait::kNoNotification;
        }
        while (!notice->arrived) {
            const ULONGLONG now = GetTickCount64();
            if (now >= deadline) {
                LOG("start service timeout... (no running state within %lu ms)", waitMs);
                return StartWait::kNotRunning; // the notice stays alive, see StatusNotice
            }
            SleepEx(static_cast<DWORD>(deadline - now), TRUE);
        }
        const SERVICE_STATUS_PROCESS status = notice->notify.ServiceStatus;
        const DWORD error = notice->notify.dwNotificationStatus;
        delete notice;
        if (error != ERROR_SUCCESS) {
            LOG("start service failed... the notification ended with %lu", error);
            return StartWait::kNotRunning;
        }
        if (status.dwCurrentState == SERVICE_RUNNING)
            return StartWait::kRunning;
        if (status.dwCurrentState == SERVICE_STOPPED) {
            LOG("start service failed... the service stopped again (exit code %lu, service exit code %lu)",
                status.dwWin32ExitCode, status.dwServiceSpecificExitCode);
            return StartWait::kNotRunning;
        }
    }
}

// The wait of a start on the manager's notifications, or polling where they cannot be asked for.
bool WaitForRunning(SC_HANDLE service, DWORD wantedState, const char* failedLine, const char* timeoutLine, int polls)
{
    const StartWait waited = WaitUntilRunning(service, static_cast<DWORD>(polls) * kPollMs);
    if (waited != StartWait::kNoNotification)
        return waited == StartWait::kRunning;
    return PollForState(service, wantedState, failedLine, timeoutLine, polls);
}
} // namespace

SC_HANDLE OpenServiceManager(DWORD access)
{
    static std::once_flag linked;
    std::call_once(linked, [] {
        // Made on one thread before any other connection, and never closed: the manager's connections
        // of this process then belong to one association (see the header).
        if (!OpenSCManagerW(nullptr, nullptr, SC_MANAGER_CONNECT))
            LOG("cannot open the service control manager: %lu", GetLastError());
    });
    return OpenSCManagerW(nullptr, nullptr, access);
}

namespace {
// The rights a removal asks for: whose the service is, its state, its stop and its deletion.
constexpr DWORD kRemovalAccess = SERVICE_QUERY_CONFIG | SERVICE_QUERY_STATUS | SERVICE_STOP | DELETE;

// The registered command line of the open service ("" when it cannot be read, logged).
std::string ReadCommandLine(SC_HANDLE service, const std::string& name)
{
    DWORD needed = 0;
    QueryServiceConfigW(service, nullptr, 0, &needed);
    std::vector<BYTE> buffer(needed > sizeof(QUERY_SERVICE_CONFIGW) ? needed : sizeof(QUERY_SERVICE_CONFIGW));
    if (!QueryServiceConfigW(service, reinterpret_cast<QUERY_SERVICE_CONFIGW*>(buffer.data()),
                             static_cast<DWORD>(buffer.size()), &needed)) {
        LOG("cannot read the configuration of service %s: %lu", name.c_str(), GetLastError());
        return std::string();
    }
    const wchar_t* path = reinterpret_cast<QUERY_SERVICE_CONFIGW*>(buffer.data())->lpBinaryPathName;
    return path ? WStringToString(path) : std::string();
}

int PollsWithin(unsigned long waitMs)
{
    return static_cast<int>(waitMs / kPollMs) > 0 ? static_cast<int>(waitMs / kPollMs) : 1;
}

// Deletes the open service: true when deleted or marked for deletion already.
bool DeleteOpenService(SC_HANDLE service, const std::string& name)
{
    if (DeleteService(service))
        return true;
    const DWORD error = GetLastError();
    if (error == ERROR_SERVICE_MARKED_FOR_DELETE)
        return true;
    LOG("delete service %s failed: %lu", name.c_str(), error);
    return false;
}
} // namespace

CServiceSession::CServiceSession(const std::string& name) : m_name(name)
{
    m_manager = OpenServiceManager(SC_MANAGER_ALL_ACCESS);
    if (!m_manager) {
        m_error = GetLastError();
        LOG("cannot open the service control manager: %lu", m_error);
        return;
    }
    m_service = OpenServiceW(m_manager, StringToWString(name).c_str(), kRemovalAccess);
    if (!m_service) {
        m_error = GetLastError();
        if (m_error != ERROR_SERVICE_DOES_NOT_EXIST)
            LOG("cannot open service %s: %lu", name.c_str(), m_error);
    }
}

CServiceSession::~CServiceSession()
{
    if (m_service)
        CloseServiceHandle(m_service);
    if (m_manager)
        CloseServiceHandle(m_manager);
}

bool CServiceSession::CommandLine(std::string& commandLine)
{
    commandLine = m_service ? ReadCommandLine(m_service, m_name) : std::string();
    return !commandLine.empty();
}

bool CServiceSession::Status(SERVICE_STATUS& status)
{
    return m_service && QueryServiceStatus(m_service, &status);
}

bool CServiceSession::StopUntilEnded(unsigned long waitMs)
{
    LOG("stop %s service", m_name.c_str());
    return m_service && StopAndWaitForEnd(m_service, PollsWithin(waitMs));
}

bool CServiceSession::DeleteAndClose()
{
    if (!m_service)
        return false;
    const bool deleted = DeleteOpenService(m_service, m_name);
    CloseServiceHandle(m_service);
    m_service = nullptr;
    return deleted;
}

bool CServiceSession::Registered(std::string& commandLine)
{
    commandLine.clear();
    if (!m_manager)
        return false;
    SC_HANDLE service = OpenServiceW(m_manager, StringToWString(m_name).c_str(), SERVICE_QUERY_CONFIG);
    if (!service)
        return GetLastError() == ERROR_ACCESS_DENIED; // there, though this process may not read it
    commandLine = ReadCommandLine(service, m_name);
    CloseServiceHandle(service);
    return true;
}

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

bool CServerManager::startServiceUntilRunning(const std::string& name)
{
    LOG("start %s service", name.c_str());
    ServiceHandles handles(name, SERVICE_ALL_ACCESS);
    if (!handles.service())
        return false;
    return DriveToState(handles.service(), SERVICE_STOPPED, SERVICE_RUNNING, RequestStart, "start service failed...",
                        "start service timeout...", kPolls, WaitForRunning);
}

bool CServerManager::stopService(const std::string& name)
{
    return stopService(name, kPolls * kPollMs);
}

bool CServerManager::stopService(const std::string& name, unsigned long waitMs)
{
    LOG("stop %s service", name.c_str());
    ServiceHandles handles(name, SERVICE_ALL_ACCESS);
    if (!handles.service())
        return false;
    const int polls = static_cast<int>(waitMs / kPollMs) > 0 ? static_cast<int>(waitMs / kPollMs) : 1;
    return DriveToState(handles.service(), SERVICE_RUNNING, SERVICE_STOPPED, RequestStop, "stop service failed...",
                        "stop service timeout...", polls);
}

bool CServerManager::stopServiceUntilEnded(const std::string& name)
{
    return stopServiceUntilEnded(name, kPolls * kPollMs);
}

bool CServerManager::stopServiceUntilEnded(const std::string& name, unsigned long waitMs)
{
    LOG("stop %s service", name.c_str());
    ServiceHandles handles(name, SERVICE_ALL_ACCESS);
    if (!handles.service())
        return false;
    return StopAndWaitForEnd(handles.service(), PollsWithin(waitMs));
}

bool CServerManager::deleteService(const std::string& name)
{
    ServiceHandles handles(name, SERVICE_ALL_ACCESS);
    return handles.service() && DeleteOpenService(handles.service(), name);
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
    commandLine = ReadCommandLine(handles.service(), name);
    return true;
}

bool CServerManager::isServiceRunning(const std::string& name)
{
    SERVICE_STATUS status = {};
    return queryServiceStatus(name, status) && status.dwCurrentState == SERVICE_RUNNING;
}

namespace {
// Whether the registered command line runs a program outside the folder; logged when it does.
bool OutsideFolder(const std::string& name, const std::string& commandLine, const std::string& folder)
{
    if (ProgramLiesIn(commandLine, folder))
        return false;
    LOG("service %s runs '%s', outside '%s': another program's, left alone", name.c_str(), commandLine.c_str(),
        folder.c_str());
    return true;
}
} // namespace

bool CServerManager::isForeignService(const std::string& name, const std::string& folder)
{
    std::string commandLine;
    return getServiceCommandLine(name, commandLine) && OutsideFolder(name, commandLine, folder);
}

bool CServerManager::isOwnServiceRegistered(const std::string& name, const std::string& folder)
{
    std::string commandLine;
    return getServiceCommandLine(name, commandLine) && !OutsideFolder(name, commandLine, folder);
}

bool CServerManager::stopOwnService(const std::string& name, const std::string& folder)
{
    // One look at the registration tells both whether a service of the name is there and whose it is,
    // and the stop follows on the same connection.
    CServiceSession session(name);
    std::string commandLine;
    if (!session.IsOpen()) {
        if (session.OpenError() == ERROR_SERVICE_DOES_NOT_EXIST ||
            !getServiceCommandLine(name, commandLine) || OutsideFolder(name, commandLine, folder))
            return true;
        return stopServiceUntilEnded(name);
    }
    session.CommandLine(commandLine);
    if (OutsideFolder(name, commandLine, folder))
        return true;
    return session.StopUntilEnded(kPolls * kPollMs);
}

bool CServerManager::startOwnService(const std::string& name, const std::string& folder)
{
    if (isForeignService(name, folder))
        return false;
    return startService(name);
}

} // namespace Base
