#pragma once
// Control of Windows services: start and stop with a wait for the wanted state, removal, start type,
// existence and state. Every operation of CServerManager opens its own connection to the service
// control manager (OpenServiceManager); a CServiceSession keeps one for a sequence of calls.
#include <windows.h>

#include <string>

namespace Base {

// A connection to the service control manager (OpenSCManagerW with the access asked for; close it
// with CloseServiceHandle). Every part of the program opens the manager through this. The first call
// of the process opens one more connection, on the calling thread alone, and keeps it for the life
// of the process: under Wine, threads that reach the manager for the first time at once are each
// given an RPC association of their own in the manager, and a service handle used later on another
// thread's connection is not found there ("context mismatch"). Its close then fails, the manager
// keeps the service referenced, and a deleted service stays registered until the program ends.
SC_HANDLE OpenServiceManager(DWORD access);

// One service opened once, with the connection to the manager it was opened on kept beside it, for a
// sequence of calls on that service: a removal reads whose it is, waits for its start, stops it, deletes
// it and looks for its name again on one connection, where each call of CServerManager opens and closes
// a connection and the service of its own. Use it on one thread (the handles belong to that connection).
class CServiceSession {
public:
    // Opens the manager and the service with the rights to read it, stop it and delete it. Why the
    // service did not open is logged unless there is no service of the name.
    explicit CServiceSession(const std::string& name);
    ~CServiceSession();
    CServiceSession(const CServiceSession&) = delete;
    CServiceSession& operator=(const CServiceSession&) = delete;

    bool IsOpen() const { return m_service != nullptr; }
    // Why the service did not open (ERROR_SERVICE_DOES_NOT_EXIST: no service of the name); 0 when it did.
    DWORD OpenError() const { return m_error; }
    // Its registered command line (its program, quoted or not, and its arguments); false, and an empty
    // line, when it cannot be read.
    bool CommandLine(std::string& commandLine);
    bool Status(SERVICE_STATUS& status);
    // As CServerManager::stopServiceUntilEnded.
    bool StopUntilEnded(unsigned long waitMs);
    // As CServerManager::deleteService (true when deleted or marked for deletion), and the service is
    // closed: a service marked for deletion keeps its name while a handle to it is open.
    bool DeleteAndClose();
    // Whether a service of the name is registered now, opened again on the kept connection, with its
    // command line ("" when it cannot be read, as getServiceCommandLine gives it).
    bool Registered(std::string& commandLine);

private:
    std::string m_name;
    SC_HANDLE m_manager = nullptr;
    SC_HANDLE m_service = nullptr;
    DWORD m_error = 0;
};

class CServerManager {
public:
    static CServerManager* GetInstance();

    // Both wait for the wanted state, polling once a second, at most 120 times.
    bool startService(const std::string& name);
    bool stopService(const std::string& name);
    // The same start, its wait ending as the service manager reports the service running (true) or
    // stopped again (false), on the manager's notification of those states rather than a read once a
    // second, within the same bound (120 s); where the notification cannot be asked for, the state is
    // read once a second as startService reads it.
    bool startServiceUntilRunning(const std::string& name);
    // The same stop, waiting at most about waitMs for the stopped state (at least one poll): a service
    // that accepts the stop and then does not stop is given up at that bound and left as it is.
    bool stopService(const std::string& name, unsigned long waitMs);
    // The stop of a service whose program is about to be removed or replaced: asked to stop as
    // stopService asks it (or, already stopping, only waited for), and waited for until its program
    // has ended. A service in a process of its own has stopped once that process has ended, which the
    // process's handle signals at once, so the wait ends then; a program that stays after reporting the
    // stopped state, or one shared with other services, is polled as stopService polls it, within the
    // same bound (120 polls, or about waitMs). False when the service does not stop, or is starting.
    bool stopServiceUntilEnded(const std::string& name);
    bool stopServiceUntilEnded(const std::string& name, unsigned long waitMs);
    // True when the service is removed or marked for removal.
    bool deleteService(const std::string& name);
    // Automatic (true) or on demand (false); nothing else of the configuration changes.
    bool setStartType(const std::string& name, bool automatic);
    bool queryServiceStatus(const std::string& name, SERVICE_STATUS& status);
    bool isServiceExist(const std::string& name);
    bool isServiceRunning(const std::string& name);
    // The service's registered command line (its program, quoted or not, and its arguments). False when
    // no service of the name is registered; a registered service whose configuration cannot be read
    // gives true and an empty line (whose program it runs cannot be told).
    bool getServiceCommandLine(const std::string& name, std::string& commandLine);

    // Whether a service of the name is registered for a program outside the folder (one whose
    // configuration cannot be read counts as outside): another program's, which this product neither
    // stops, starts nor removes. Logs the service and its program when it is.
    bool isForeignService(const std::string& name, const std::string& folder);
    // Whether a service of the name is registered for a program inside the folder, from one look at its
    // registration: neither absent nor another program's (the latter logged as isForeignService logs it).
    bool isOwnServiceRegistered(const std::string& name, const std::string& folder);
    // Stop and start of a service of ours (its program inside the folder). Another program's service of
    // the name is left as it is (logged): for the stop that is done (nothing of ours runs; nor does a
    // service that is not registered), for the start it is a failure (nothing of ours was started).
    // The stop waits for the end of the service's program (stopServiceUntilEnded): its callers stop it
    // before its files are replaced or removed.
    bool stopOwnService(const std::string& name, const std::string& folder);
    bool startOwnService(const std::string& name, const std::string& folder);

private:
    CServerManager() = default;
};

} // namespace Base
