// Request-and-reply round trips over a virtual channel as the channel
// protocols make them (a 2008-byte request, a 2008-byte reply), through the
// Microsoft session library and the workstation's peer, against the same
// exchange over a bare SOCK_SEQPACKET socket pair. Prints the ratio of the
// rates: what the session library and the channel handles cost.
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include "platform/win32/Module.h"
#include "platform/wts/ChannelPeer.h"
#include "platform/wts/WtsApi.h"

namespace {

constexpr int kTrips = 20000;
constexpr int kRounds = 5;
constexpr size_t kMessage = 2008;

double Seconds(std::chrono::steady_clock::time_point start)
{
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

double BareTrips()
{
    int pair[2];
    if (::socketpair(AF_UNIX, SOCK_SEQPACKET, 0, pair) != 0)
        return -1;
    std::thread echo([fd = pair[1]] {
        std::vector<char> buffer(kMessage);
        for (int i = 0; i < kTrips; ++i) {
            ssize_t n = ::recv(fd, buffer.data(), buffer.size(), 0);
            if (n <= 0 || ::send(fd, buffer.data(), (size_t)n, 0) != n)
                break;
        }
    });
    std::vector<char> buffer(kMessage, 'q');
    auto start = std::chrono::steady_clock::now();
    bool ok = true;
    for (int i = 0; i < kTrips && ok; ++i)
        ok = ::send(pair[0], buffer.data(), kMessage, 0) == (ssize_t)kMessage
             && ::recv(pair[0], buffer.data(), kMessage, 0) == (ssize_t)kMessage;
    double seconds = Seconds(start);
    echo.join();
    ::close(pair[0]);
    ::close(pair[1]);
    return ok ? seconds : -1;
}

double ChannelTrips(PFN_WTSVirtualChannelOpen open, PFN_WTSVirtualChannelRead read,
                    PFN_WTSVirtualChannelWrite write, PFN_WTSVirtualChannelClose close)
{
    HANDLE listener = QvChannelListen(1, "QORPRT");
    if (!listener)
        return -1;
    HANDLE channel = open(WTS_CURRENT_SERVER_HANDLE, WTS_CURRENT_SESSION, const_cast<LPSTR>("QORPRT"));
    HANDLE client = QvChannelAccept(listener, 5000);
    if (!channel || !client)
        return -1;
    std::thread echo([client] {
        std::vector<char> buffer(kMessage);
        for (int i = 0; i < kTrips; ++i) {
            DWORD got = 0, sent = 0;
            if (!QvChannelRead(client, INFINITE, buffer.data(), (DWORD)buffer.size(), &got)
                || !QvChannelWrite(client, buffer.data(), got, &sent))
                break;
        }
    });
    std::vector<char> buffer(kMessage, 'q');
    auto start = std::chrono::steady_clock::now();
    bool ok = true;
    for (int i = 0; i < kTrips && ok; ++i) {
        ULONG sent = 0, got = 0;
        ok = write(channel, buffer.data(), kMessage, &sent) && sent == kMessage
             && read(channel, 5000, buffer.data(), kMessage, &got) && got == kMessage;
    }
    double seconds = Seconds(start);
    echo.join();
    close(channel);
    QvChannelClose(client);
    QvChannelClose(listener);
    return ok ? seconds : -1;
}

} // namespace

int main()
{
    char folder[] = "/tmp/qvbench-wts-XXXXXX";
    if (!::mkdtemp(folder))
        return 1;
    ::setenv("QUORVANE_MACHINE_DIR", folder, 1);
    ::setenv("QUORVANE_LIB_PATH", QV_WTS_LIB_DIR, 1);
    HMODULE library = LoadLibraryA("WTSAPI32.DLL");
    if (!library) {
        std::fprintf(stderr, "bench_WtsChannel: WTSAPI32.DLL could not be loaded (%u)\n", unsigned(GetLastError()));
        return 1;
    }
    auto open = (PFN_WTSVirtualChannelOpen)(void (*)())GetProcAddress(library, "WTSVirtualChannelOpen");
    auto read = (PFN_WTSVirtualChannelRead)(void (*)())GetProcAddress(library, "WTSVirtualChannelRead");
    auto write = (PFN_WTSVirtualChannelWrite)(void (*)())GetProcAddress(library, "WTSVirtualChannelWrite");
    auto close = (PFN_WTSVirtualChannelClose)(void (*)())GetProcAddress(library, "WTSVirtualChannelClose");
    std::vector<double> ratios;
    double bareBest = 1e9, channelBest = 1e9;
    for (int round = 0; round < kRounds; ++round) {
        double bare = BareTrips();
        double channel = ChannelTrips(open, read, write, close);
        if (bare < 0 || channel < 0) {
            std::fprintf(stderr, "bench_WtsChannel: a round trip failed\n");
            return 1;
        }
        bareBest = std::min(bareBest, bare);
        channelBest = std::min(channelBest, channel);
        ratios.push_back(bare / channel);
    }
    std::sort(ratios.begin(), ratios.end());
    std::printf("%d round trips of %zu bytes, %d rounds: socket pair best %.0f trips/s, channel best %.0f trips/s, "
                "median ratio %.2f\n",
                kTrips, kMessage, kRounds, kTrips / bareBest, kTrips / channelBest, ratios[kRounds / 2]);
    FreeLibrary(library);
    std::error_code ignored;
    std::filesystem::remove_all(folder, ignored);
    return 0;
}
