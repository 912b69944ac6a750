#pragma once
// The print protocol's frames as the testbed's servers read and answer them:
// a 24-byte header, then the data as sent (compressed when the flag says so).
#include <sys/socket.h>

#include <cerrno>
#include <cstdint>
#include <string>

struct Header {
    uint32_t connection, sequence, flags, dataSize, wireSize;
    int32_t command;
};
static_assert(sizeof(Header) == 24, "the frame header has 24 bytes");

inline bool ReadAll(int socket, void* buffer, size_t size)
{
    char* bytes = static_cast<char*>(buffer);
    while (size) {
        ssize_t n = recv(socket, bytes, size, 0);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            return false;
        bytes += n;
        size -= size_t(n);
    }
    return true;
}

// An answer frame: the command and the text with its terminating zero.
inline void SendTextFrame(int socket, int32_t command, const std::string& text)
{
    Header header = {0, 0, 0, uint32_t(text.size() + 1), uint32_t(text.size() + 1), command};
    std::string frame(reinterpret_cast<const char*>(&header), sizeof header);
    frame.append(text.c_str(), text.size() + 1);
    send(socket, frame.data(), frame.size(), MSG_NOSIGNAL);
}
