// Helper program of the process tests, started by them in one of these ways:
//   sleep <ms> [event]         signals the tests' named event (when given), sleeps, ends with 0
//   exit <code>                ends at once with that exit code
//   hold-tcp | hold-udp        binds 127.0.0.1 on a free port, prints the port, holds it until its
//                              standard input is closed
//   -s stop -c <file>          stands in for the web server's stop command: adds its arguments
//                              as a line to stop.txt in its current folder and signals an event of the tests
//   service-manager-threads    eight threads reach the service manager at once, for the first time
//                              in this process (Base::OpenServiceManager), and each opens, asks and
//                              closes a service twenty times; ends with the number of calls that failed
#include <winsock2.h>
#include <windows.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

#include "ServerManager.h"

namespace {
int HoldPort(bool tcp)
{
    WSADATA data;
    WSAStartup(MAKEWORD(2, 2), &data);
    SOCKET s = socket(AF_INET, tcp ? SOCK_STREAM : SOCK_DGRAM, tcp ? IPPROTO_TCP : IPPROTO_UDP);
    sockaddr_in address = {};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    if (s == INVALID_SOCKET || bind(s, reinterpret_cast<sockaddr*>(&address), sizeof(address)) != 0 ||
        (tcp && listen(s, 1) != 0))
        return 2;
    int length = sizeof(address);
    getsockname(s, reinterpret_cast<sockaddr*>(&address), &length);
    // Wine keeps a socket in its server until the program itself does input or output on it, and
    // its tables show such a socket without an owner. A send (refused on a listener, or to ourselves
    // over UDP) hands the socket to this process, as a working server's would be.
    u_long nonBlocking = 1;
    ioctlsocket(s, FIONBIO, &nonBlocking);
    if (tcp)
        send(s, "", 0, 0);
    else
        sendto(s, "", 0, 0, reinterpret_cast<sockaddr*>(&address), length);
    std::printf("%u\n", ntohs(address.sin_port));
    std::fflush(stdout);
    char buffer[16];
    DWORD read = 0;
    while (ReadFile(GetStdHandle(STD_INPUT_HANDLE), buffer, sizeof(buffer), &read, nullptr) && read > 0) {
    }
    closesocket(s);
    return 0;
}

int StopStandIn(int argc, char** argv)
{
    std::string arguments;
    for (int i = 1; i < argc; ++i)
        arguments += std::string(i > 1 ? " " : "") + argv[i];
    if (FILE* file = std::fopen("stop.txt", "ab")) {
        std::fputs((arguments + "\n").c_str(), file);
        std::fclose(file);
    }
    if (HANDLE done = OpenEventW(EVENT_MODIFY_STATE, FALSE, L"ProcessTestsStopCommand")) {
        SetEvent(done);
        CloseHandle(done);
    }
    return 0;
}
int ServiceManagerThreads()
{
    HANDLE go = CreateEventW(nullptr, TRUE, FALSE, nullptr);
    std::vector<int> failures(8, 0);
    std::vector<std::thread> threads;
    for (size_t t = 0; t < failures.size(); ++t) {
        threads.emplace_back([go, &failed = failures[t]] {
            WaitForSingleObject(go, INFINITE);
            for (int round = 0; round < 20; ++round) {
                SC_HANDLE manager = Base::OpenServiceManager(SC_MANAGER_CONNECT);
                if (!manager) {
                    ++failed;
                    continue;
                }
                // Wine's event log service: registered on every machine.
                SC_HANDLE service = OpenServiceW(manager, L"eventlog", SERVICE_QUERY_STATUS);
                SERVICE_STATUS status = {};
                if (!service || !QueryServiceStatus(service, &status) || !CloseServiceHandle(service))
                    ++failed;
                if (!CloseServiceHandle(manager))
                    ++failed;
            }
        });
    }
    Sleep(100); // every thread waits at the event
    SetEvent(go);
    int failed = 0;
    for (size_t t = 0; t < threads.size(); ++t) {
        threads[t].join();
        failed += failures[t];
    }
    std::printf("%d failed calls\n", failed);
    return failed;
}
} // namespace

int main(int argc, char** argv)
{
    const std::string mode = argc > 1 ? argv[1] : "";
    if (mode == "sleep" && argc > 2) {
        if (argc > 3) {
            if (HANDLE running = OpenEventA(EVENT_MODIFY_STATE, FALSE, argv[3])) {
                SetEvent(running);
                CloseHandle(running);
            }
        }
        Sleep(static_cast<DWORD>(std::strtoul(argv[2], nullptr, 10)));
        return 0;
    }
    if (mode == "exit" && argc > 2)
        return std::atoi(argv[2]);
    if (mode == "hold-tcp" || mode == "hold-udp")
        return HoldPort(mode == "hold-tcp");
    if (mode == "-s")
        return StopStandIn(argc, argv);
    if (mode == "service-manager-threads")
        return ServiceManagerThreads();
    std::fprintf(stderr, "unknown mode\n");
    return 64;
}
