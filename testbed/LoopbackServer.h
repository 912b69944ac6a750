#pragma once
// The listening side that the testbed's servers share: a TCP socket on
// loopback, and an accept loop that lasts as long as standard input, so that
// the test that started a server ends it by closing its input.
#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <functional>

// A listening socket on 127.0.0.1 at the port (0: the system chooses), with
// the port it got; -1 with errno set when it cannot listen.
inline int ListenOnLoopback(int port, int& chosenPort)
{
    int listener = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (listener < 0)
        return -1;
    int on = 1;
    setsockopt(listener, SOL_SOCKET, SO_REUSEADDR, &on, sizeof on);
    sockaddr_in address = {};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    address.sin_port = htons(uint16_t(port));
    socklen_t length = sizeof address;
    if (bind(listener, (sockaddr*)&address, sizeof address) != 0 || listen(listener, 16) != 0 ||
        getsockname(listener, (sockaddr*)&address, &length) != 0) {
        const int error = errno;
        close(listener);
        errno = error;
        return -1;
    }
    chosenPort = ntohs(address.sin_port);
    return listener;
}

// Hands each accepted connection to serve, which owns it, until standard
// input reaches its end.
inline void AcceptUntilInputEnds(int listener, const std::function<void(int)>& serve)
{
    pollfd waits[2] = {{listener, POLLIN, 0}, {STDIN_FILENO, POLLIN, 0}};
    for (;;) {
        if (poll(waits, 2, -1) < 0) {
            if (errno == EINTR)
                continue;
            return;
        }
        if (waits[1].revents) {
            char byte;
            if (read(STDIN_FILENO, &byte, 1) <= 0)
                return;
        }
        if (waits[0].revents & POLLIN) {
            int connection = accept4(listener, nullptr, nullptr, SOCK_CLOEXEC);
            if (connection >= 0)
                serve(connection);
        }
    }
}
