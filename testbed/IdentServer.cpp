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
#include "ProtocolFrames.h"

namespace {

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
    if (header.flags) {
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
        SendTextFrame(socket, 1, text);
    else if (mode == "--refuse")
        SendTextFrame(socket, 0, text);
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
