// The framed remote-operations protocol on loopback against a plain TCP copy
// of the same bytes in the same run: request and reply round trips of small
// frames (plain, compressed, enciphered), and bulk PutFile throughput with
// and without compression; each printed with its ratio to the plain copy.
// Every PutFile frame is enciphered, so the plain copy is also set against
// the cipher alone on the same chunks, and the compressed one against
// gzip -6 alone of the same file: the work that bounds each.
#include <poll.h>
#include <stdlib.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstring>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "foundation/AesCipher.h"
#include "network/SockZClient.h"

namespace {

using Bytes = std::vector<BYTE>;
using Clock = std::chrono::steady_clock;

const int kRoundTrips = 2000;
const size_t kSmallFrame = 200;
const size_t kFileSize = 48u << 20;

// Text-like data with a noisy stretch in every 4 KiB, as print data has.
Bytes PrintLikeData(size_t size)
{
    Bytes data(size);
    const char* words[] = {"newpath ", "moveto ", "lineto ", "stroke ", "showpage ", "/Helvetica ", "findfont "};
    unsigned state = 7;
    for (size_t i = 0; i < size;) {
        state = state * 1103515245u + 12345u;
        if (i % 4096 < 256) {
            data[i++] = BYTE(state >> 16);
            continue;
        }
        for (const char* w = words[(state >> 16) % 7]; *w && i < size; ++w)
            data[i++] = BYTE(*w);
    }
    return data;
}

double Seconds(Clock::time_point start)
{
    return std::chrono::duration<double>(Clock::now() - start).count();
}

// A listening loopback socket and the port the system gave it.
struct Listener {
    CSock socket;
    WORD port = 0;
    Listener()
    {
        CSockAddressList loopback("127.0.0.1");
        socket.OpenListener(loopback, CSockPort(WORD(0)));
        CSockAddressList bound;
        socket.GetSockName(bound, port);
    }
    CString PortText() const
    {
        CString text;
        text.Format("%u", (unsigned)port);
        return text;
    }
};

// The answering side of the bench: acknowledges every request, answers an
// open with a file ident and drops the written data.
void Answer(CSockZ& connection)
{
    std::vector<BYTE> buffer(CSockZ::GetMaxFrameSize());
    for (;;) {
        BOOL closed = FALSE;
        if (!connection.WaitReceive(30, 0, closed) || closed)
            return;
        int command = 0;
        DWORD count = connection.RecvFrame(command, buffer.data(), (DWORD)buffer.size());
        if (command == SockzCmdFileWrite)
            continue;
        connection.SetOptions(command == SockzCmdFileOpen ? 1 : 0, 0);
        if (!connection.SendFrame(SockzCmdOK, buffer.data(), command == SockzCmdGetVersion ? count : 0, NULL,
                                  FALSE, connection.IsLastFrameEnciphered()))
            return;
    }
}

// Ping-pong of frames of the size through CSockZ; seconds for all trips.
double FrameRoundTrips(BOOL compress, BOOL encipher)
{
    Listener listener;
    CSockZ server;
    std::thread answering([&] {
        if (listener.socket.Accept(server, "bench"))
            Answer(server);
    });
    CSockZClient client;
    client.Connect("127.0.0.1", listener.PortText());
    const Bytes data = PrintLikeData(kSmallFrame);
    Bytes reply(kSmallFrame);
    const Clock::time_point start = Clock::now();
    for (int i = 0; i < kRoundTrips; ++i) {
        client.SendFrame(SockzCmdGetVersion, data.data(), (DWORD)data.size(), NULL, compress, encipher);
        BOOL closed = FALSE;
        int command = 0;
        if (!client.WaitReceive(10, 0, closed) || closed)
            break;
        client.RecvFrame(command, reply.data(), (DWORD)reply.size());
    }
    const double seconds = Seconds(start);
    client.Close();
    answering.join();
    return seconds;
}

// The same trips as header-and-payload writes on a bare TCP connection.
double PlainRoundTrips()
{
    Listener listener;
    const size_t message = SOCKZ_HEADER_SIZE_V2 + kSmallFrame;
    std::thread echo([&] {
        SOCKET accepted = INVALID_SOCKET;
        if (!listener.socket.Accept(accepted))
            return;
        std::vector<char> buffer(message);
        for (;;) {
            size_t have = 0;
            while (have < message) {
                ssize_t n = recv(accepted, buffer.data() + have, message - have, 0);
                if (n <= 0) {
                    closesocket(accepted);
                    return;
                }
                have += (size_t)n;
            }
            send(accepted, buffer.data(), message, 0);
        }
    });
    CSock client;
    client.Connect(CSockAddressList("127.0.0.1"), CSockPort(listener.port));
    std::vector<char> buffer(message, 'x');
    const Clock::time_point start = Clock::now();
    for (int i = 0; i < kRoundTrips; ++i) {
        send(client.GetSocket(), buffer.data(), message, 0);
        size_t have = 0;
        while (have < message) {
            ssize_t n = recv(client.GetSocket(), buffer.data() + have, message - have, 0);
            if (n <= 0)
                break;
            have += (size_t)n;
        }
    }
    const double seconds = Seconds(start);
    client.Close();
    echo.join();
    return seconds;
}

// The file through PutFile; seconds, and the bytes that went on the wire.
double PutFileSeconds(const CString& localPath, BOOL compress, DWORD& wireBytes)
{
    Listener listener;
    CSockZ server;
    std::thread answering([&] {
        if (listener.socket.Accept(server, "bench"))
            Answer(server);
    });
    CSockZClient client;
    client.SetNoCompression(compress ? 0 : 1);
    client.Connect("127.0.0.1", listener.PortText());
    DWORD dataBytes = 0;
    const Clock::time_point start = Clock::now();
    if (!client.PutFile(localPath, "bench.bin", dataBytes, wireBytes))
        std::printf("PutFile failed: %s\n", (LPCTSTR)client.GetErrorText());
    const double seconds = Seconds(start);
    client.Close();
    answering.join();
    return seconds;
}

// The same bytes sent whole over a bare TCP connection and drained.
double PlainCopySeconds(const Bytes& data)
{
    Listener listener;
    std::thread drain([&] {
        SOCKET accepted = INVALID_SOCKET;
        if (!listener.socket.Accept(accepted))
            return;
        std::vector<char> buffer(1 << 20);
        while (recv(accepted, buffer.data(), buffer.size(), 0) > 0) {
        }
        closesocket(accepted);
    });
    CSock client;
    client.Connect(CSockAddressList("127.0.0.1"), CSockPort(listener.port));
    const Clock::time_point start = Clock::now();
    const size_t chunk = CSockZ::GetMaxFrameSize();
    for (size_t at = 0; at < data.size(); at += chunk)
        client.SendData(data.data() + at, (int)std::min(chunk, data.size() - at));
    client.Shutdown(SD_SEND);
    drain.join();
    const double seconds = Seconds(start);
    client.Close();
    return seconds;
}

// The protocol's cipher alone over the data in frame-sized chunks, each way;
// seconds of the slower way, as the two ends work side by side.
double CipherAloneSeconds(const Bytes& data)
{
    BYTE key[SOCKZ_KEY_LENGTH];
    GetSockZProtocolKey(key);
    const size_t chunk = CSockZ::GetMaxFrameSize();
    Bytes work(chunk + 16);
    double slower = 0;
    for (auto* cipher : {&AesEncryptBuffer, &AesDecryptBuffer}) {
        const Clock::time_point start = Clock::now();
        for (size_t at = 0; at < data.size(); at += chunk) {
            const size_t size = std::min(chunk, data.size() - at);
            memcpy(work.data(), data.data() + at, size);
            cipher(key, work.data(), (int)((size + 15) / 16 * 16));
        }
        slower = std::max(slower, Seconds(start));
    }
    return slower;
}

} // namespace

int main()
{
    // A machine folder of the bench's own, so no developer's state is touched.
    char folder[] = "/tmp/sockz-bench-XXXXXX";
    if (!mkdtemp(folder))
        return 1;
    setenv("QUORVANE_MACHINE_DIR", folder, 1);
    CSock::StartupWinsock();

    const double plainTrips = PlainRoundTrips();
    std::printf("round trips of %zu-byte frames, %d each (ratio: time of the plain TCP trips / time)\n", kSmallFrame,
                kRoundTrips);
    std::printf("  plain TCP copy        %8.1f trips/s\n", kRoundTrips / plainTrips);
    const struct {
        const char* name;
        BOOL compress;
        BOOL encipher;
    } kinds[] = {{"frames, plain", FALSE, FALSE},
                 {"frames, compressed", TRUE, FALSE},
                 {"frames, enciphered", FALSE, TRUE},
                 {"frames, both", TRUE, TRUE}};
    for (const auto& kind : kinds) {
        const double seconds = FrameRoundTrips(kind.compress, kind.encipher);
        std::printf("  %-21s %8.1f trips/s  ratio %.2f\n", kind.name, kRoundTrips / seconds, plainTrips / seconds);
    }

    const Bytes data = PrintLikeData(kFileSize);
    const std::string hostFile = std::string(folder) + "/drive_c/bench.bin";
    std::filesystem::create_directories(std::string(folder) + "/drive_c");
    {
        std::ofstream out(hostFile, std::ios::binary);
        out.write((const char*)data.data(), (std::streamsize)data.size());
    }
    const double plainCopy = PlainCopySeconds(data);
    const double megabytes = kFileSize / 1048576.0;
    std::printf("PutFile of %.0f MiB of print-like data (ratio: throughput / plain TCP copy)\n", megabytes);
    std::printf("  plain TCP copy        %8.1f MiB/s\n", megabytes / plainCopy);
    const double cipherAlone = CipherAloneSeconds(data);
    const Clock::time_point gzipStart = Clock::now();
    const bool gzipOk = std::system(("gzip -6 -c " + hostFile + " > /dev/null").c_str()) == 0;
    const double gzipAlone = Seconds(gzipStart);
    std::printf("  cipher alone          %8.1f MiB/s (the slower way)\n", megabytes / cipherAlone);
    if (gzipOk)
        std::printf("  gzip -6 alone         %8.1f MiB/s\n", megabytes / gzipAlone);
    for (BOOL compress : {FALSE, TRUE}) {
        DWORD wire = 0;
        const double seconds = PutFileSeconds("C:\\bench.bin", compress, wire);
        std::printf("  PutFile, %-12s %8.1f MiB/s  ratio %.2f  wire %.1f%% of data", compress ? "compressed" : "plain",
                    megabytes / seconds, plainCopy / seconds, 100.0 * wire / kFileSize);
        if (!compress)
            std::printf("  ratio to the cipher alone %.2f\n", cipherAlone / seconds);
        else if (gzipOk)
            std::printf("  ratio to gzip -6 alone %.2f\n", gzipAlone / seconds);
        else
            std::printf("\n");
    }
    std::error_code ignored;
    std::filesystem::remove_all(folder, ignored);
    return 0;
}
