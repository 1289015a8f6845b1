#pragma once
// Whether a local port can be given to a component: not reserved by the caller, and not owned by any
// process in the system's IPv4 TCP or UDP tables.
#include <mutex>
#include <string>
#include <vector>

namespace Base {

struct PortInfo {
    std::string localAddress;
    unsigned short localPort = 0;
    std::string remoteAddress;
    unsigned short remotePort = 0;
    int state = 0;
    int processId = 0;
};

class CPortCheck {
public:
    enum { kTcp = 1, kUdp = 2 };

    static CPortCheck* GetInstance();

    // The excluded list is shared by every thread that checks ports; it is replaced and read under
    // a lock.
    void SetExcludedPorts(std::vector<unsigned short> ports);
    // True when the port cannot be used: excluded, owned by a process, or port 0 (no port at all).
    bool CheckPort(unsigned short port, int type);
    bool GetTcpTable(std::vector<PortInfo>& rows);
    bool GetUdpTable(std::vector<PortInfo>& rows);
    // Dotted text of an IPv4 address given in network byte order.
    static std::string IpToString(unsigned long address);
    static std::string StringFormat(const char* format, ...)
#if defined(__GNUC__)
        __attribute__((format(gnu_printf, 1, 2)))
#endif
        ;

    CPortCheck();

private:
    bool IsExcluded(unsigned short port);

    std::mutex m_excludedMutex;
    std::vector<unsigned short> m_excludedPorts;
};

} // namespace Base
