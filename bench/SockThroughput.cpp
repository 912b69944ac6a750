// Loopback throughput of the socket wrapper (CSock::SendData to
// CSock::RecvExact in pieces of 64 KiB) against a plain send/recv loop of the
// same sizes on the host's own calls, each on its own loopback connection, in
// the same run: the best of several rounds, and the ratio.
#include <sys/socket.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <functional>
#include <thread>
#include <vector>

#include "network/Sock.h"

namespace {

// The total is a whole number of pieces, 512 MiB / 64 KiB = 8192, so the bytes moved equal kTotal,
// which the printed rates divide by.
const int kPiece = 64 * 1024;
const long long kTotal = 512LL * 1024 * 1024;
const int kRounds = 5;

bool ConnectPair(CSock& client, CSock& server)
{
    CSock listener("listener");
    // Port 0 lets the system pick a free port, which GetSockName then reads back for the client to
    // connect to.
    if (!listener.OpenListener(CSockAddressList("127.0.0.1"), CSockPort((WORD)0)))
        return false;
    CSockAddressList local;
    WORD port = 0;
    // Connect can come before Accept on one thread because the kernel completes the handshake for
    // a listening socket and queues the connection.
    return listener.GetSockName(local, port) && client.Connect(CSockAddressList("127.0.0.1"), port) &&
           listener.Accept(server, "server");
}

// Seconds of one transfer of kTotal bytes, the sender on its own thread.
double Transfer(const std::function<bool(const char*)>& sendPiece, const std::function<bool(char*)>& receivePiece)
{
    std::vector<char> out(kPiece, 'q');
    std::vector<char> in(kPiece);
    const auto start = std::chrono::steady_clock::now();
    bool sent = true;
    // Sending needs its own thread: with nobody reading, blocking sends would fill the socket
    // buffers and stall.
    std::thread sender([&] {
        for (long long done = 0; sent && done < kTotal; done += kPiece)
            sent = sendPiece(out.data());
    });
    bool received = true;
    for (long long done = 0; received && done < kTotal; done += kPiece)
        received = receivePiece(in.data());
    // The join comes before the clock is read and before sent is tested, so the time covers both
    // ends and the sender's last write to the flag is visible here.
    sender.join();
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    return sent && received ? seconds : -1;
}

bool PlainSend(int fd, const char* data)
{
    // A send may take only part of the piece: if the first takes 40000 of 65536 bytes, the next
    // offers the remaining 25536 from data + 40000. MSG_NOSIGNAL turns a closed peer into an error
    // return instead of a SIGPIPE that would end the process.
    for (int done = 0; done < kPiece;) {
        const ssize_t sent = ::send(fd, static_cast<const void*>(data + done), (size_t)(kPiece - done), MSG_NOSIGNAL);
        if (sent <= 0)
            return false;
        done += (int)sent;
    }
    return true;
}

bool PlainReceive(int fd, char* data)
{
    for (int done = 0; done < kPiece;) {
        const ssize_t received = ::recv(fd, static_cast<void*>(data + done), (size_t)(kPiece - done), 0);
        // Zero means the peer closed the connection and a negative value an error; either way the
        // piece stays incomplete.
        if (received <= 0)
            return false;
        done += (int)received;
    }
    return true;
}

} // namespace

int main()
{
    if (!CSock::StartupWinsock())
        return 1;
    CSock wrapperClient("client");
    CSock wrapperServer("server");
    CSock plainClient("plain client");
    CSock plainServer("plain server");
    if (!ConnectPair(wrapperClient, wrapperServer) || !ConnectPair(plainClient, plainServer)) {
        std::fprintf(stderr, "no loopback connection\n");
        return 1;
    }
    // The descriptors still belong to the CSock objects, which must outlive the rounds.
    const int plainOut = (int)plainClient.GetSocket();
    const int plainIn = (int)plainServer.GetSocket();

    double wrapper = 1e30;
    double plain = 1e30;
    for (int round = 0; round < kRounds; ++round) {
        const double w = Transfer([&](const char* data) { return wrapperClient.SendData(data, kPiece) != FALSE; },
                                  [&](char* data) {
                                      int received = 0;
                                      return wrapperServer.RecvExact(data, kPiece, received, 10000) != FALSE;
                                  });
        const double p = Transfer([&](const char* data) { return PlainSend(plainOut, data); },
                                  [&](char* data) { return PlainReceive(plainIn, data); });
        if (w < 0 || p < 0) {
            std::fprintf(stderr, "transfer failed\n");
            return 1;
        }
        wrapper = std::min(wrapper, w);
        plain = std::min(plain, p);
    }
    const double megabytes = kTotal / (1024.0 * 1024.0);
    std::printf("loopback, %d KiB pieces, %.0f MiB, best of %d rounds\n", kPiece / 1024, megabytes, kRounds);
    std::printf("  CSock SendData/RecvExact  %8.1f MiB/s\n", megabytes / wrapper);
    std::printf("  plain send/recv loop      %8.1f MiB/s\n", megabytes / plain);
    // Throughput is the inverse of time, so the plain time goes on top: 0.4 s plain against 0.5 s
    // wrapped gives 0.80.
    std::printf("  ratio (CSock / plain)     %8.2f\n", plain / wrapper);
    return 0;
}
