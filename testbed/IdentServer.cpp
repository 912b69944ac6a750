// A server that print daemons announce themselves to: it takes one
// print-protocol frame per connection, prints what it got and answers as
// told.
//
// qvidentserver [--reply <text> | --refuse <text> | --close]
//   --reply (the default, with "9101"): a "Command OK" frame with the text.
//   --refuse: a "Command KO" frame with the text.
//   --close: closes the connection without an answer.
// Prints "port <n>" (a port the system chose) and, for each frame,
// "request <peer address> <command> <payload text>". It ends when its
// standard input closes.
#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>
#include <zlib.h>

#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "LoopbackServer.h"

namespace {

struct Header {
    uint32_t connection, sequence, compressed, dataSize, wireSize;
    int32_t command;
};
static_assert(sizeof(Header) == 24, "the frame header has 24 bytes");

bool ReadAll(int socket, void* buffer, size_t size)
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

void SendFrame(int socket, int32_t command, const std::string& text)
{
    Header header = {0, 0, 0, uint32_t(text.size() + 1), uint32_t(text.size() + 1), command};
    std::string frame(reinterpret_cast<const char*>(&header), sizeof header);
    frame.append(text.c_str(), text.size() + 1);
    send(socket, frame.data(), frame.size(), MSG_NOSIGNAL);
}

void Serve(int socket, const std::string& mode, const std::string& text)
{
    sockaddr_in peer = {};
    socklen_t length = sizeof peer;
    getpeername(socket, (sockaddr*)&peer, &length);
    char peerText[INET_ADDRSTRLEN] = "";
    inet_ntop(AF_INET, &peer.sin_addr, peerText, sizeof peerText);
    Header header;
    // The announced sizes are the sender's word: keep them to the protocol's limits.
    if (!ReadAll(socket, &header, sizeof header) || header.wireSize > 288358 || header.dataSize > 262144)
        return;
    std::vector<unsigned char> wire(header.wireSize), data(header.dataSize);
    if (!ReadAll(socket, wire.data(), wire.size()))
        return;
    if (header.compressed) {
        uLongf size = data.size();
        if (uncompress(data.data(), &size, wire.data(), wire.size()) != Z_OK)
            return;
        data.resize(size);
    } else {
        data = wire;
    }
    std::string payload(data.begin(), data.end());
    payload = payload.c_str();  // up to its zero byte
    std::printf("request %s %d %s\n", peerText, int(header.command), payload.c_str());
    std::fflush(stdout);
    if (mode == "--reply")
        SendFrame(socket, 1, text);
    else if (mode == "--refuse")
        SendFrame(socket, 0, text);
}

} // namespace

int main(int argc, char** argv)
{
    std::string mode = "--reply", text = "9101";
    if (argc >= 2)
        mode = argv[1];
    if (argc >= 3)
        text = argv[2];
    if ((mode != "--reply" && mode != "--refuse" && mode != "--close") || argc > 3) {
        std::fprintf(stderr, "usage: qvidentserver [--reply <text> | --refuse <text> | --close]\n");
        return 2;
    }
    int port = 0;
    int listener = ListenOnLoopback(0, port);
    if (listener < 0) {
        std::fprintf(stderr, "qvidentserver: cannot listen: %s\n", std::strerror(errno));
        return 1;
    }
    std::printf("port %d\n", port);
    std::fflush(stdout);
    AcceptUntilInputEnds(listener, [&](int connection) {
        Serve(connection, mode, text);
        close(connection);
    });
    return 0;
}
