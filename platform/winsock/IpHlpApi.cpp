/*
 * Builds the IPv4 TCP table by joining two host sources on the socket inode: the rows of
 * /proc/net/tcp and the links under each process's fd directory. The exported call checks its
 * arguments, lets ReadRows filter and convert the rows and add their owners, sorts them if asked,
 * and copies them into the caller's buffer. Nothing is kept between calls, so the size one call
 * reports can be too small for the next, and a caller has to be ready to ask again.
 */
#include "platform/winsock/IpHlpApi.h"

#include <dirent.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <string>
#include <tuple>
#include <unordered_map>
#include <vector>

#include "platform/win32/WinError.h"

namespace {

// The host's state numbers (include/net/tcp_states.h) as the MIB's.
DWORD MibState(unsigned hostState)
{
    // The host's number is the index, so the order of the entries matters: host state 10 gives
    // MIB_TCP_STATE_LISTEN, which is 2.
    static const DWORD states[] = {0, MIB_TCP_STATE_ESTAB, MIB_TCP_STATE_SYN_SENT, MIB_TCP_STATE_SYN_RCVD,
                                   MIB_TCP_STATE_FIN_WAIT1, MIB_TCP_STATE_FIN_WAIT2, MIB_TCP_STATE_TIME_WAIT,
                                   MIB_TCP_STATE_CLOSED, MIB_TCP_STATE_CLOSE_WAIT, MIB_TCP_STATE_LAST_ACK,
                                   MIB_TCP_STATE_LISTEN, MIB_TCP_STATE_CLOSING};
    // Twelve entries cover 0 to 11; a host state of 12 or more reads as closed.
    return hostState < sizeof(states) / sizeof(states[0]) ? states[hostState] : MIB_TCP_STATE_CLOSED;
}

// Socket inode -> the first process found holding it.
std::unordered_map<unsigned long, DWORD> SocketOwners()
{
    std::unordered_map<unsigned long, DWORD> owners;
    DIR* proc = ::opendir("/proc");
    // Without /proc the map is empty and every row gets owner 0.
    if (!proc)
        return owners;
    while (dirent* entry = ::readdir(proc)) {
        char* end = nullptr;
        const unsigned long pid = std::strtoul(entry->d_name, &end, 10);
        // Process directories have purely numeric names; "self" gives pid 0 and is passed over.
        if (pid == 0 || *end)
            continue;
        const std::string fdDir = std::string("/proc/") + entry->d_name + "/fd";
        DIR* fds = ::opendir(fdDir.c_str());
        if (!fds)
            continue;
        while (dirent* fd = ::readdir(fds)) {
            // readlink adds no terminator; the zero fill and the byte held back supply it.
            char target[64] = {};
            const std::string link = fdDir + "/" + fd->d_name;
            const ssize_t n = ::readlink(link.c_str(), target, sizeof(target) - 1);
            unsigned long inode = 0;
            // Links to files and pipes do not match. emplace keeps the first entry, so a socket
            // shared by several processes stays with the one listed first.
            if (n > 0 && std::sscanf(target, "socket:[%lu]", &inode) == 1)
                owners.emplace(inode, (DWORD)pid);
        }
        ::closedir(fds);
    }
    ::closedir(proc);
    return owners;
}

std::vector<MIB_TCPROW_OWNER_PID> ReadRows(bool listeners, bool connections)
{
    std::vector<MIB_TCPROW_OWNER_PID> rows;
    std::ifstream table("/proc/net/tcp");
    std::string line;
    std::getline(table, line);   // the column titles
    std::vector<std::pair<MIB_TCPROW_OWNER_PID, unsigned long>> found;
    while (std::getline(table, line)) {
        unsigned localAddr = 0, localPort = 0, remoteAddr = 0, remotePort = 0, state = 0;
        unsigned long inode = 0;
        // sl local rem st tx:rx tr:when retrnsmt uid timeout inode
        if (std::sscanf(line.c_str(), " %*u: %x:%x %x:%x %x %*x:%*x %*x:%*x %*x %*u %*u %lu", &localAddr, &localPort,
                        &remoteAddr, &remotePort, &state, &inode) != 6)
            continue;
        MIB_TCPROW_OWNER_PID row{};
        row.dwState = MibState(state);
        // The state picks which flag decides: with connections alone wanted, a listening row is
        // skipped and an established one kept.
        if (row.dwState == MIB_TCP_STATE_LISTEN ? !listeners : !connections)
            continue;
        // The host prints the address as the 32-bit value it stores, which is
        // already in network order; the port as a number.
        row.dwLocalAddr = localAddr;
        // Port 80 is printed as 0050, read as 80 and stored with its bytes swapped to network
        // order.
        row.dwLocalPort = htons((u_short)localPort);
        row.dwRemoteAddr = remoteAddr;
        row.dwRemotePort = htons((u_short)remotePort);
        found.emplace_back(row, inode);
    }
    const auto owners = SocketOwners();
    for (auto& [row, inode] : found) {
        auto owner = owners.find(inode);
        // An inode of 0, or one whose holder is gone by now, finds no owner.
        row.dwOwningPid = owner == owners.end() ? 0 : owner->second;
        rows.push_back(row);
    }
    return rows;
}

} // namespace

DWORD WINAPI GetExtendedTcpTable(PVOID tcpTable, PDWORD size, BOOL order, ULONG af,
                                            TCP_TABLE_CLASS tableClass, ULONG reserved)
{
    if (!size || af != AF_INET
        || (tableClass != TCP_TABLE_OWNER_PID_LISTENER && tableClass != TCP_TABLE_OWNER_PID_CONNECTIONS
            && tableClass != TCP_TABLE_OWNER_PID_ALL))
        return ERROR_INVALID_PARAMETER;
    std::vector<MIB_TCPROW_OWNER_PID> rows = ReadRows(tableClass != TCP_TABLE_OWNER_PID_CONNECTIONS,
                                                      tableClass != TCP_TABLE_OWNER_PID_LISTENER);
    if (order) {
        auto key = [](const MIB_TCPROW_OWNER_PID& r) {
            return std::make_tuple(ntohl(r.dwLocalAddr), ntohs((u_short)r.dwLocalPort), ntohl(r.dwRemoteAddr),
                                   ntohs((u_short)r.dwRemotePort));
        };
        std::sort(rows.begin(), rows.end(), [&](const auto& a, const auto& b) { return key(a) < key(b); });
    }
    // offsetof leaves out the placeholder row: two rows need 4 + 2 * 24 = 52 bytes, none need 4.
    const DWORD needed = (DWORD)(offsetof(MIB_TCPTABLE_OWNER_PID, table) + rows.size() * sizeof(MIB_TCPROW_OWNER_PID));
    // A null buffer makes the call a size query, whatever *size says.
    if (!tcpTable || *size < needed) {
        *size = needed;
        return ERROR_INSUFFICIENT_BUFFER;
    }
    auto* table = static_cast<PMIB_TCPTABLE_OWNER_PID>(tcpTable);
    table->dwNumEntries = (DWORD)rows.size();
    if (!rows.empty())
        std::memcpy(table->table, rows.data(), rows.size() * sizeof(MIB_TCPROW_OWNER_PID));
    return NO_ERROR;
}
