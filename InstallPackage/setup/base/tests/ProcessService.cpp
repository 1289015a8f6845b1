// A Windows service of the tests' own: process_service.exe <start delay in ms>. It reports "start
// pending" for the delay, then runs until it is asked to stop.
#include <windows.h>

#include <cstdlib>

namespace {
SERVICE_STATUS_HANDLE g_handle = nullptr;
SERVICE_STATUS g_status = {};
HANDLE g_stop = nullptr;
DWORD g_startDelayMs = 0;

void Report(DWORD state)
{
    g_status.dwServiceType = SERVICE_WIN32_OWN_PROCESS;
    g_status.dwCurrentState = state;
    g_status.dwControlsAccepted = state == SERVICE_RUNNING ? SERVICE_ACCEPT_STOP : 0;
    g_status.dwWaitHint = state == SERVICE_START_PENDING ? g_startDelayMs + 1000 : 0;
    ++g_status.dwCheckPoint;
    SetServiceStatus(g_handle, &g_status);
}

DWORD WINAPI Control(DWORD control, DWORD, void*, void*)
{
    if (control == SERVICE_CONTROL_STOP) {
        Report(SERVICE_STOP_PENDING);
        SetEvent(g_stop);
    }
    return NO_ERROR;
}

void WINAPI ServiceMain(DWORD, wchar_t** argv)
{
    g_handle = RegisterServiceCtrlHandlerExW(argv[0], Control, nullptr);
    if (!g_handle)
        return;
    g_stop = CreateEventW(nullptr, TRUE, FALSE, nullptr);
    Report(SERVICE_START_PENDING);
    // A slow start: the state stays "start pending" for the delay. Asked to stop meanwhile, it ends.
    if (WaitForSingleObject(g_stop, g_startDelayMs) == WAIT_TIMEOUT) {
        Report(SERVICE_RUNNING);
        WaitForSingleObject(g_stop, INFINITE);
    }
    Report(SERVICE_STOPPED);
}
} // namespace

int main(int argc, char** argv)
{
    if (argc > 1)
        g_startDelayMs = static_cast<DWORD>(std::strtoul(argv[1], nullptr, 10));
    wchar_t name[] = L"";
    SERVICE_TABLE_ENTRYW table[] = {{name, ServiceMain}, {nullptr, nullptr}};
    return StartServiceCtrlDispatcherW(table) ? 0 : 1;
}
