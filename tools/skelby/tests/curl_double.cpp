// A stand-in for curl.exe in the Windows tests: "curl.exe -X POST http://127.0.0.1:<port>/<path>"
// sends a bodiless POST and waits for the answer. Exit codes as curl's: 0 answered, 3 bad URL,
// 7 connection refused, 52 empty reply.
#include <winsock2.h>
#include <ws2tcpip.h>

#include <string>

int wmain(int argc, wchar_t** argv)
{
    std::wstring url;
    for (int i = 1; i < argc; ++i)
        if (std::wstring(argv[i]).rfind(L"http://", 0) == 0)
            url = argv[i];
    const std::wstring prefix = L"http://127.0.0.1:";
    if (url.rfind(prefix, 0) != 0)
        return 3;
    const std::size_t slash = url.find(L'/', prefix.size());
    if (slash == std::wstring::npos)
        return 3;
    const std::wstring portText = url.substr(prefix.size(), slash - prefix.size());
    const std::string target(url.begin() + static_cast<std::ptrdiff_t>(slash), url.end());
    const int port = _wtoi(portText.c_str());

    WSADATA data;
    WSAStartup(MAKEWORD(2, 2), &data);
    SOCKET s = socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    addr.sin_port = htons(static_cast<u_short>(port));
    if (connect(s, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0)
        return 7;
    const std::string request = "POST " + target +
                                " HTTP/1.1\r\nHost: 127.0.0.1:" + std::string(portText.begin(), portText.end()) +
                                "\r\nUser-Agent: curl-double\r\nAccept: */*\r\n\r\n";
    send(s, request.data(), static_cast<int>(request.size()), 0);
    std::string reply;
    char buffer[4096];
    int n;
    while (reply.find("\r\n\r\n") == std::string::npos && (n = recv(s, buffer, sizeof buffer, 0)) > 0)
        reply.append(buffer, static_cast<std::size_t>(n));
    closesocket(s);
    // The status code is not looked at, so an answer of 500 also ends with 0.
    return reply.rfind("HTTP/", 0) == 0 ? 0 : 52;
}
