#include <gtest/gtest.h>

#include <winsock2.h>
#include <ws2tcpip.h>
#include <windows.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdlib>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "PortCheck.h"
#include "ProcessTestSupport.h"

using Base::CPortCheck;
using namespace ProcessTests;

namespace {
// The helper program holding a loopback port; it lets go when its standard input closes.
class PortHolder {
public:
    explicit PortHolder(const char* mode)
    {
        SECURITY_ATTRIBUTES inherit = {sizeof(inherit), nullptr, TRUE};
        HANDLE outRead = nullptr, outWrite = nullptr, inRead = nullptr;
        CreatePipe(&outRead, &outWrite, &inherit, 0);
        CreatePipe(&inRead, &m_input, &inherit, 0);
        SetHandleInformation(outRead, HANDLE_FLAG_INHERIT, 0);
        SetHandleInformation(m_input, HANDLE_FLAG_INHERIT, 0);
        STARTUPINFOA startup = {};
        startup.cb = sizeof(startup);
        startup.dwFlags = STARTF_USESTDHANDLES;
        startup.hStdInput = inRead;
        startup.hStdOutput = outWrite;
        startup.hStdError = outWrite;
        std::string line = "\"" + HelperPath() + "\" " + mode;
        if (CreateProcessA(nullptr, &line[0], nullptr, nullptr, TRUE, 0, nullptr, nullptr, &startup, &m_process)) {
            CloseHandle(m_process.hThread);
            // The port number, then a line feed.
            std::string text;
            char c = 0;
            DWORD read = 0;
            while (ReadFile(outRead, &c, 1, &read, nullptr) && read == 1 && c != '\n')
                text += c;
            m_port = static_cast<unsigned short>(std::atoi(text.c_str()));
        }
        CloseHandle(outWrite);
        CloseHandle(inRead);
        CloseHandle(outRead);
    }
    ~PortHolder()
    {
        CloseHandle(m_input);
        if (m_process.hProcess) {
            WaitForSingleObject(m_process.hProcess, 10000);
            CloseHandle(m_process.hProcess);
        }
    }
    unsigned short port() const { return m_port; }
    int pid() const { return static_cast<int>(m_process.dwProcessId); }

private:
    HANDLE m_input = nullptr;
    PROCESS_INFORMATION m_process = {};
    unsigned short m_port = 0;
};

class PortCheck : public ::testing::Test {
protected:
    void SetUp() override
    {
        WSADATA data;
        WSAStartup(MAKEWORD(2, 2), &data);
        CPortCheck::GetInstance()->SetExcludedPorts({});
    }
    void TearDown() override { CPortCheck::GetInstance()->SetExcludedPorts({}); }
};

// A socket of this process on a free port; 0 when none could be had.
unsigned short Listen(SOCKET& s, int family, int type, const char* address)
{
    s = socket(family, type, 0);
    sockaddr_storage storage = {};
    int length = 0;
    if (family == AF_INET) {
        auto* in = reinterpret_cast<sockaddr_in*>(&storage);
        in->sin_family = AF_INET;
        inet_pton(AF_INET, address, &in->sin_addr);
        length = sizeof(sockaddr_in);
    } else {
        auto* in6 = reinterpret_cast<sockaddr_in6*>(&storage);
        in6->sin6_family = AF_INET6;
        inet_pton(AF_INET6, address, &in6->sin6_addr);
        DWORD only = 1;
        setsockopt(s, IPPROTO_IPV6, IPV6_V6ONLY, reinterpret_cast<const char*>(&only), sizeof(only));
        length = sizeof(sockaddr_in6);
    }
    if (bind(s, reinterpret_cast<sockaddr*>(&storage), length) != 0 || (type == SOCK_STREAM && listen(s, 1) != 0))
        return 0;
    getsockname(s, reinterpret_cast<sockaddr*>(&storage), &length);
    // Wine lists a socket with its owner only once the program has done input or output on it
    // (until then its server holds it): a refused send on the listener does.
    u_long nonBlocking = 1;
    ioctlsocket(s, FIONBIO, &nonBlocking);
    send(s, "", 0, 0);
    return ntohs(family == AF_INET ? reinterpret_cast<sockaddr_in*>(&storage)->sin_port
                                   : reinterpret_cast<sockaddr_in6*>(&storage)->sin6_port);
}
} // namespace

TEST_F(PortCheck, PortsHeldByAnotherProcessAreUsedWithTheirOwner)
{
    for (const char* mode : {"hold-tcp", "hold-udp"}) {
        // The holder is a second program binding a free port; on a loaded machine its start can
        // fail, which says nothing of the check under test, so it gets a second and third chance.
        std::unique_ptr<PortHolder> started;
        for (int attempt = 0; attempt < 3 && (!started || started->port() == 0); ++attempt)
            started = std::make_unique<PortHolder>(mode);
        const PortHolder& holder = *started;
        ASSERT_NE(holder.port(), 0) << mode;
        const int type = std::string(mode) == "hold-tcp" ? CPortCheck::kTcp : CPortCheck::kUdp;
        EXPECT_TRUE(CPortCheck::GetInstance()->CheckPort(holder.port(), type)) << mode;
        EXPECT_TRUE(
            LogHas(CPortCheck::StringFormat("port [%d] was used by proecess pid[%d].", holder.port(), holder.pid())));
        // Only the table of the asked type counts; type 3 reads none.
        EXPECT_FALSE(CPortCheck::GetInstance()->CheckPort(holder.port(), type == CPortCheck::kTcp ? CPortCheck::kUdp
                                                                                                  : CPortCheck::kTcp));
        EXPECT_FALSE(CPortCheck::GetInstance()->CheckPort(holder.port(), 3));
    }
}

TEST_F(PortCheck, ListenersOnAnyAddressCountIPv6OnlyDoesNot)
{
    SOCKET any = INVALID_SOCKET, v6 = INVALID_SOCKET;
    const unsigned short anyPort = Listen(any, AF_INET, SOCK_STREAM, "0.0.0.0");
    ASSERT_NE(anyPort, 0);
    EXPECT_TRUE(CPortCheck::GetInstance()->CheckPort(anyPort, CPortCheck::kTcp));

    std::vector<Base::PortInfo> rows;
    ASSERT_TRUE(CPortCheck::GetInstance()->GetTcpTable(rows));
    bool found = false;
    for (const Base::PortInfo& row : rows)
        if (row.localPort == anyPort) {
            found = true;
            EXPECT_EQ(row.localAddress, "0.0.0.0");
            EXPECT_EQ(row.state, 2); // listening
            EXPECT_EQ(row.remotePort, 0);
            EXPECT_EQ(row.processId, static_cast<int>(GetCurrentProcessId()));
        }
    EXPECT_TRUE(found);

    // The system may give the IPv6 listener a port number that an IPv4 socket holds too (the two
    // families do not conflict: seen about once in 10,000 binds, the listener above among them); such a
    // number says nothing of the IPv6 listener, so the listener takes another.
    auto heldOverIPv4 = [](unsigned short port) {
        std::vector<Base::PortInfo> v4;
        CPortCheck::GetInstance()->GetTcpTable(v4);
        return std::any_of(v4.begin(), v4.end(), [port](const Base::PortInfo& row) { return row.localPort == port; });
    };
    unsigned short v6Port = Listen(v6, AF_INET6, SOCK_STREAM, "::1");
    for (int attempt = 0; attempt < 5 && v6Port != 0 && heldOverIPv4(v6Port); ++attempt) {
        SOCKET next = INVALID_SOCKET;
        v6Port = Listen(next, AF_INET6, SOCK_STREAM, "::1");
        closesocket(v6);
        v6 = next;
    }
    if (v6Port != 0) {
        ASSERT_FALSE(heldOverIPv4(v6Port)) << "every port given to the IPv6 listener was held over IPv4 too";
        EXPECT_FALSE(CPortCheck::GetInstance()->CheckPort(v6Port, CPortCheck::kTcp));
    }
    closesocket(any);
    closesocket(v6);
}

TEST_F(PortCheck, ExcludedPortsAndPortZero)
{
    CPortCheck* check = CPortCheck::GetInstance();
    check->SetExcludedPorts({8080, 5432});
    for (int type : {1, 2, 3, 0})
        EXPECT_TRUE(check->CheckPort(5432, type)) << type;
    EXPECT_TRUE(LogHas("The port[5432] is not enable. type[3]"));
    check->SetExcludedPorts({});
    EXPECT_FALSE(check->CheckPort(5432, 3));

    // Port 0 (and 65536, which an unsigned short turns into 0) is never a usable port.
    EXPECT_TRUE(check->CheckPort(0, CPortCheck::kTcp));
    const int tooLarge = 65536;
    EXPECT_TRUE(check->CheckPort(static_cast<unsigned short>(tooLarge), CPortCheck::kUdp));
    EXPECT_EQ(CPortCheck::IpToString(htonl(INADDR_LOOPBACK)), "127.0.0.1");
    EXPECT_EQ(CPortCheck::IpToString(0), "0.0.0.0");
}

TEST_F(PortCheck, ExcludedListSharedBetweenThreads)
{
    // One thread replaces the excluded list while others check against it (the web-port step and
    // the port prompt): a check never reads a list half replaced. Every list holds the port asked
    // for, so every answer is "not usable"; type 3 reads no system table.
    const unsigned short kAsked = 7000;
    std::vector<std::vector<unsigned short>> lists;
    for (unsigned short size : {1, 300, 5, 2000, 64}) {
        std::vector<unsigned short> list;
        for (unsigned short port = 1; port < size; ++port)
            list.push_back(static_cast<unsigned short>(20000 + port));
        list.push_back(kAsked);
        lists.push_back(list);
    }
    CPortCheck* check = CPortCheck::GetInstance();
    check->SetExcludedPorts(lists[0]);
    std::atomic<bool> stop{false};
    std::atomic<int> wrongAnswers{0};
    std::atomic<long> checks{0};
    std::vector<std::thread> readers;
    for (int t = 0; t < 3; ++t)
        readers.emplace_back([&] {
            while (!stop) {
                if (!check->CheckPort(kAsked, 3))
                    ++wrongAnswers;
                ++checks;
            }
        });
    const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(1000);
    for (size_t round = 0; std::chrono::steady_clock::now() < end; ++round)
        check->SetExcludedPorts(lists[round % lists.size()]);
    stop = true;
    for (std::thread& reader : readers)
        reader.join();
    EXPECT_EQ(wrongAnswers.load(), 0) << "of " << checks.load() << " checks";
    EXPECT_GT(checks.load(), 0);
}
