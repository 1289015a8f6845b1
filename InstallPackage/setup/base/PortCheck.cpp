/*
 * Answers whether a port is taken, first from a list the caller reserves, then from a snapshot of
 * the system's IPv4 tables. In CheckPort the reserved list and port 0 settle the answer without
 * reading a table; otherwise GetTcpTable or GetUdpTable fills rows that are scanned for an owner.
 * Both go through ReadTable for the raw buffer and turn its entries into PortInfo rows. The
 * reserved list outlives a call, so a mutex guards it.
 */
#include "PortCheck.h"

#include <winsock2.h>
#include <windows.h>
#include <iphlpapi.h>

#include <algorithm>
#include <cstdarg>

#include "Log.h"
#include "StringUtils.h"
#include "SystemLibrary.h"

namespace Base {

namespace {
// The IP helper is not one of the libraries Windows always takes from the system folder: its two
// functions are taken from there at run time (see SystemLibrary.h).
using TcpTableReader = DWORD(WINAPI*)(PVOID, PDWORD, BOOL, ULONG, TCP_TABLE_CLASS, ULONG);
using UdpTableReader = DWORD(WINAPI*)(PVOID, PDWORD, BOOL, ULONG, UDP_TABLE_CLASS, ULONG);
const wchar_t kIpHelper[] = L"iphlpapi.dll";

// Reads one of the extended tables: asks for its size, then for the table, again while it grows.
template <typename Reader> bool ReadTable(std::vector<unsigned char>& buffer, Reader read)
{
    // The first call passes no buffer and only learns the size. The table can grow before the next
    // call, which then fails but leaves the new size for the next round; after four reads the
    // function gives up.
    DWORD size = 0;
    DWORD status = read(nullptr, &size);
    for (int attempt = 0; attempt < 4; ++attempt) {
        if (status != NO_ERROR && status != ERROR_INSUFFICIENT_BUFFER)
            return false;
        if (status == NO_ERROR && !buffer.empty())
            return true;
        // At least one byte, so that data() points at real storage even when the reported size is
        // 0.
        buffer.assign(size ? size : 1, 0);
        status = read(buffer.data(), &size);
        if (status == NO_ERROR)
            return true;
    }
    return false;
}
} // namespace

CPortCheck::CPortCheck() = default;

CPortCheck* CPortCheck::GetInstance()
{
    static CPortCheck instance;
    return &instance;
}

void CPortCheck::SetExcludedPorts(std::vector<unsigned short> ports)
{
    std::lock_guard<std::mutex> lock(m_excludedMutex);
    m_excludedPorts.swap(ports); // the old list is freed outside the lock
}

bool CPortCheck::IsExcluded(unsigned short port)
{
    std::lock_guard<std::mutex> lock(m_excludedMutex);
    return std::find(m_excludedPorts.begin(), m_excludedPorts.end(), port) != m_excludedPorts.end();
}

bool CPortCheck::CheckPort(unsigned short port, int type)
{
    if (IsExcluded(port)) {
        LOG("The port[%d] is not enable. type[%d]", port, type);
        return true;
    }
    // Port 0 asks the system for any free port: it can be given to no component.
    if (port == 0) {
        LOG("The port[%d] is not a port that can be used. type[%d]", port, type);
        return true;
    }
    std::vector<PortInfo> rows;
    if (type == kTcp)
        GetTcpTable(rows);
    else if (type == kUdp)
        GetUdpTable(rows);
    for (const PortInfo& row : rows) {
        // Process id 0 is passed over: a TCP connection in TIME_WAIT has no owner any more and
        // does not block its port. The local port of an outgoing connection does.
        if (row.processId != 0 && row.localPort == port) {
            LOG("port [%d] was used by proecess pid[%d].", port, row.processId);
            return true;
        }
    }
    return false;
}

bool CPortCheck::GetTcpTable(std::vector<PortInfo>& rows)
{
    // Looked up once, on the first call; a failed lookup is kept too, so later calls also return
    // false and leave rows untouched.
    static const auto readTcp = SystemFunction<TcpTableReader>(kIpHelper, "GetExtendedTcpTable");
    if (!readTcp)
        return false;
    std::vector<unsigned char> buffer;
    const bool read = ReadTable(buffer, [](void* table, DWORD* size) {
        return readTcp(table, size, TRUE, AF_INET, TCP_TABLE_OWNER_PID_ALL, 0);
    });
    if (!read)
        return false;
    const auto* table = reinterpret_cast<const MIB_TCPTABLE_OWNER_PID*>(buffer.data());
    for (DWORD i = 0; i < table->dwNumEntries; ++i) {
        const MIB_TCPROW_OWNER_PID& entry = table->table[i];
        PortInfo row;
        row.localAddress = IpToString(entry.dwLocalAddr);
        // The port sits in the low 16 bits in network byte order: 8080 (0x1F90) reads as 0x901F
        // here, and ntohs swaps it back.
        row.localPort = ntohs(static_cast<u_short>(entry.dwLocalPort));
        row.remoteAddress = IpToString(entry.dwRemoteAddr);
        row.state = static_cast<int>(entry.dwState);
        // A listening socket has no peer, so its remote port is given as 0.
        row.remotePort = row.state == MIB_TCP_STATE_LISTEN ? 0 : ntohs(static_cast<u_short>(entry.dwRemotePort));
        row.processId = static_cast<int>(entry.dwOwningPid);
        rows.push_back(row);
    }
    return true;
}

bool CPortCheck::GetUdpTable(std::vector<PortInfo>& rows)
{
    static const auto readUdp = SystemFunction<UdpTableReader>(kIpHelper, "GetExtendedUdpTable");
    if (!readUdp)
        return false;
    std::vector<unsigned char> buffer;
    const bool read = ReadTable(buffer, [](void* table, DWORD* size) {
        // UDP has no connections: the remote fields and the state of these rows keep their
        // defaults.
        return readUdp(table, size, TRUE, AF_INET, UDP_TABLE_OWNER_PID, 0);
    });
    if (!read)
        return false;
    const auto* table = reinterpret_cast<const MIB_UDPTABLE_OWNER_PID*>(buffer.data());
    for (DWORD i = 0; i < table->dwNumEntries; ++i) {
        const MIB_UDPROW_OWNER_PID& entry = table->table[i];
        PortInfo row;
        row.localAddress = IpToString(entry.dwLocalAddr);
        row.localPort = ntohs(static_cast<u_short>(entry.dwLocalPort));
        row.processId = static_cast<int>(entry.dwOwningPid);
        rows.push_back(row);
    }
    return true;
}

std::string CPortCheck::IpToString(unsigned long address)
{
    // The first octet is the lowest byte: 0x0100007F gives 127.0.0.1.
    return FormatString("%d.%d.%d.%d", static_cast<int>(address & 0xFF), static_cast<int>((address >> 8) & 0xFF),
                        static_cast<int>((address >> 16) & 0xFF), static_cast<int>((address >> 24) & 0xFF));
}

std::string CPortCheck::StringFormat(const char* format, ...)
{
    va_list args;
    va_start(args, format);
    std::string text = FormatStringV(format, args);
    va_end(args);
    return text;
}

} // namespace Base
