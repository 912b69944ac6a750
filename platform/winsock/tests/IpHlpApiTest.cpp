// The TCP table with its owners: what the hand-over between the monitor and
// the user agent relies on to know who holds each end of a loopback
// connection.
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "platform/win32/LastError.h"
#include "platform/win32/Process.h"
#include "platform/win32/WinError.h"
#include "platform/winsock/IpHlpApi.h"
#include "platform/winsock/WinSock.h"
#include "testing/LoopbackSockets.h"

namespace {

std::vector<MIB_TCPROW_OWNER_PID> Table(TCP_TABLE_CLASS tableClass)
{
    DWORD size = 0;
    EXPECT_EQ((DWORD)ERROR_INSUFFICIENT_BUFFER, GetExtendedTcpTable(nullptr, &size, TRUE, AF_INET, tableClass, 0));
    std::vector<BYTE> buffer(size + 10 * sizeof(MIB_TCPROW_OWNER_PID));
    size = (DWORD)buffer.size();
    EXPECT_EQ((DWORD)NO_ERROR, GetExtendedTcpTable(buffer.data(), &size, TRUE, AF_INET, tableClass, 0));
    auto* table = reinterpret_cast<MIB_TCPTABLE_OWNER_PID*>(buffer.data());
    return std::vector<MIB_TCPROW_OWNER_PID>(table->table, table->table + table->dwNumEntries);
}

const MIB_TCPROW_OWNER_PID* Row(const std::vector<MIB_TCPROW_OWNER_PID>& rows, u_short localPort, u_short remotePort)
{
    for (const MIB_TCPROW_OWNER_PID& row : rows) {
        if (row.dwLocalAddr == htonl(INADDR_LOOPBACK) && row.dwLocalPort == htons(localPort)
            && row.dwRemotePort == htons(remotePort))
            return &row;
    }
    return nullptr;
}

}

TEST(GetExtendedTcpTable, NamesTheOwnerOfEachLoopbackEnd)
{
    WSADATA data;
    ASSERT_EQ(0, WSAStartup(MAKEWORD(2, 2), &data));
    SOCKET listener = socket(AF_INET, SOCK_STREAM, IPPROTO_TCP);
    sockaddr_in address = qvtest::Loopback(0);
    ASSERT_EQ(0, bind(listener, reinterpret_cast<sockaddr*>(&address), sizeof(address)));
    ASSERT_EQ(0, listen(listener, 5));
    const u_short port = qvtest::PortOf(listener);
    SOCKET client = socket(AF_INET, SOCK_STREAM, IPPROTO_TCP);
    address = qvtest::Loopback(port);
    ASSERT_EQ(0, connect(client, reinterpret_cast<sockaddr*>(&address), sizeof(address)));
    const u_short clientPort = qvtest::PortOf(client);

    const DWORD self = GetCurrentProcessId();
    std::vector<MIB_TCPROW_OWNER_PID> all = Table(TCP_TABLE_OWNER_PID_ALL);
    const MIB_TCPROW_OWNER_PID* listening = Row(all, port, 0);
    ASSERT_NE(nullptr, listening);
    EXPECT_EQ((DWORD)MIB_TCP_STATE_LISTEN, listening->dwState);
    EXPECT_EQ(self, listening->dwOwningPid);
    const MIB_TCPROW_OWNER_PID* clientEnd = Row(all, clientPort, port);
    ASSERT_NE(nullptr, clientEnd);
    EXPECT_EQ((DWORD)MIB_TCP_STATE_ESTAB, clientEnd->dwState);
    EXPECT_EQ(self, clientEnd->dwOwningPid);

    // Each class keeps its own rows.
    EXPECT_NE(nullptr, Row(Table(TCP_TABLE_OWNER_PID_LISTENER), port, 0));
    EXPECT_EQ(nullptr, Row(Table(TCP_TABLE_OWNER_PID_LISTENER), clientPort, port));
    EXPECT_EQ(nullptr, Row(Table(TCP_TABLE_OWNER_PID_CONNECTIONS), port, 0));
    DWORD size = 0;
    EXPECT_EQ((DWORD)ERROR_INVALID_PARAMETER,
              GetExtendedTcpTable(nullptr, &size, FALSE, AF_INET6, TCP_TABLE_OWNER_PID_ALL, 0));
    closesocket(client);
    closesocket(listener);
    WSACleanup();
}

TEST(QvProcessAccountName, IsTheStartEnvironmentsUserElseTheHostUser)
{
    const char* before = ::getenv("QUORVANE_USER");
    const std::string saved = before ? before : "";
    std::string account;
    ::setenv("QUORVANE_USER", "alice", 1);
    ASSERT_TRUE(QvProcessAccountName(GetCurrentProcessId(), &account));
    EXPECT_EQ("alice", account);
    // The host user stays the process's owner whichever account it plays.
    std::string host;
    ASSERT_TRUE(QvProcessHostAccountName(GetCurrentProcessId(), &host));
    EXPECT_NE("alice", host);
    ::unsetenv("QUORVANE_USER");
    ASSERT_TRUE(QvProcessAccountName(GetCurrentProcessId(), &account));
    EXPECT_FALSE(account.empty());
    EXPECT_EQ(host, account);
    if (before)
        ::setenv("QUORVANE_USER", saved.c_str(), 1);
    EXPECT_FALSE(QvProcessAccountName(0x7ffffff0, &account));
    EXPECT_EQ((DWORD)ERROR_INVALID_PARAMETER, GetLastError());
    EXPECT_FALSE(QvProcessHostAccountName(0x7ffffff0, &host));
    EXPECT_EQ((DWORD)ERROR_INVALID_PARAMETER, GetLastError());
}
