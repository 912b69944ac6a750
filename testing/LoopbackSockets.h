#pragma once
// Loopback addresses and ports for tests that make their own sockets through
// the Winsock stand-in.
#include <gtest/gtest.h>

#include "platform/winsock/WinSock.h"

namespace qvtest {

inline sockaddr_in Loopback(u_short port)
{
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(port);
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    return address;
}

// The port a bound socket got (the system's choice for port 0).
inline u_short PortOf(SOCKET s)
{
    sockaddr_in address{};
    int length = sizeof address;
    EXPECT_EQ(0, getsockname(s, reinterpret_cast<sockaddr*>(&address), &length));
    return ntohs(address.sin_port);
}

} // namespace qvtest
