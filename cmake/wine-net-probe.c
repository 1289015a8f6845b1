/* The harness test's look at a machine's network (see wine-run-test.sh).
 *
 *   wine-net-probe.exe listen <port>    listens on the port on every address, connects to it through
 *                                       127.0.0.1 and takes that connection, prints "listening on <port>",
 *                                       and holds the port until its standard input ends; exit code 0,
 *                                       else 1 and why
 *   wine-net-probe.exe connect <port>   connects to 127.0.0.1 on the port: exit code 0 when the
 *                                       connection was taken, else the Windows Sockets error (10061
 *                                       when nothing listens there) */
#include <winsock2.h>
#include <windows.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

static struct sockaddr_in ipv4_address(unsigned long host, unsigned short port)
{
    struct sockaddr_in address;
    memset(&address, 0, sizeof address);
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(host);
    address.sin_port = htons(port);
    return address;
}

static SOCKET connect_loopback(unsigned short port, int *error)
{
    SOCKET s = socket(AF_INET, SOCK_STREAM, IPPROTO_TCP);
    struct sockaddr_in address = ipv4_address(INADDR_LOOPBACK, port);
    if (s == INVALID_SOCKET || connect(s, (struct sockaddr *)&address, sizeof address) != 0) {
        *error = WSAGetLastError();
        if (s != INVALID_SOCKET) closesocket(s);
        return INVALID_SOCKET;
    }
    *error = 0;
    return s;
}

static int listen_and_hold(unsigned short port)
{
    SOCKET listener = socket(AF_INET, SOCK_STREAM, IPPROTO_TCP);
    struct sockaddr_in address = ipv4_address(INADDR_ANY, port);
    if (listener == INVALID_SOCKET || bind(listener, (struct sockaddr *)&address, sizeof address) != 0 ||
        listen(listener, 4) != 0) {
        fprintf(stderr, "wine-net-probe: cannot listen on port %u (error %d)\n", port, WSAGetLastError());
        return 1;
    }
    int error = 0;
    SOCKET client = connect_loopback(port, &error);
    SOCKET taken = client == INVALID_SOCKET ? INVALID_SOCKET : accept(listener, NULL, NULL);
    if (taken == INVALID_SOCKET) {
        fprintf(stderr, "wine-net-probe: listening on port %u, but 127.0.0.1 cannot reach it (error %d)\n", port,
                error ? error : WSAGetLastError());
        return 1;
    }
    printf("listening on %u\n", port);
    fflush(stdout);
    char buffer[64];
    DWORD read = 0;
    HANDLE input = GetStdHandle(STD_INPUT_HANDLE);
    while (ReadFile(input, buffer, sizeof buffer, &read, NULL) && read > 0) {
    }
    closesocket(taken);
    closesocket(client);
    closesocket(listener);
    return 0;
}

int main(int argc, char **argv)
{
    if (argc != 3 || (strcmp(argv[1], "listen") != 0 && strcmp(argv[1], "connect") != 0)) {
        fprintf(stderr, "usage: wine-net-probe listen|connect <port>\n");
        return 2;
    }
    const unsigned short port = (unsigned short)atoi(argv[2]);
    WSADATA data;
    if (WSAStartup(MAKEWORD(2, 2), &data) != 0) {
        fprintf(stderr, "wine-net-probe: no Windows Sockets\n");
        return 1;
    }
    if (strcmp(argv[1], "listen") == 0)
        return listen_and_hold(port);
    int error = 0;
    SOCKET s = connect_loopback(port, &error);
    if (s == INVALID_SOCKET) {
        printf("127.0.0.1:%u: error %d\n", port, error);
        return error;
    }
    printf("127.0.0.1:%u: connected\n", port);
    closesocket(s);
    return 0;
}
