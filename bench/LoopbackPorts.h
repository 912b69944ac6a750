#pragma once
// Loopback ports for the benchmarks' relays: a port the system has free now,
// and a connection to a port of this host.
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cstdint>

namespace qvbench {

inline int FreePort()
{
    int s = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in address = {};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t length = sizeof address;
    ::bind(s, (sockaddr*)&address, sizeof address);
    ::getsockname(s, (sockaddr*)&address, &length);
    ::close(s);
    return ntohs(address.sin_port);
}

// The connected socket, or -1.
inline int ConnectTo(int port)
{
    int s = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in address = {};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    address.sin_port = htons(uint16_t(port));
    if (::connect(s, (sockaddr*)&address, sizeof address) != 0) {
        ::close(s);
        return -1;
    }
    return s;
}

} // namespace qvbench
