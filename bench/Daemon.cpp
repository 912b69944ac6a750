// A print job through client, daemon and network printer stand-in on
// loopback, against the same bytes sent through a plain TCP relay (socat) to
// the same printer in the same run: the throughput of one large job, and the
// jobs per second of 8 clients at once. Prints the ratios.
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "JobFile.h"
#include "LoopbackPorts.h"
#include "daemon/DaemonSettings.h"
#include "foundation/Registry.h"
#include "testing/ChildProcess.h"
#include "platform/win32/Machine.h"
#include "printconfig/PrintSvcClient.h"

namespace {

const size_t kLargeJob = 256u * 1024 * 1024;
const size_t kSmallJob = 16 * 1024;
const int kClients = 8;
const int kJobsPerClient = 40;

using qvbench::ConnectTo;
using qvbench::FreePort;

// The job's bytes straight through the relay, as a client without framing.
bool RelayJob(int port, const std::string& path)
{
    int s = ConnectTo(port);
    if (s < 0)
        return false;
    std::ifstream file(path, std::ios::binary);
    std::vector<char> buffer(262144);
    bool ok = true;
    while (ok && file) {
        file.read(buffer.data(), std::streamsize(buffer.size()));
        for (std::streamsize done = 0; ok && done < file.gcount();) {
            ssize_t n = ::send(s, (const void*)(buffer.data() + done), size_t(file.gcount() - done), MSG_NOSIGNAL);
            ok = n > 0;
            done += n;
        }
    }
    ::close(s);
    return ok;
}

bool DaemonJob(int port, const std::string& printerPort, const std::string& path, bool compressed)
{
    CPrintSvcClient client;
    client.SetReplyTimeout(120);
    if (!client.Connect(("127.0.0.1:" + std::to_string(port)).c_str()))
        return false;
    client.SetNoCompression(compressed ? 0 : 1);
    return client.NetPrintFile(QvWindowsPath(path).c_str(), "127.0.0.1", printerPort.c_str());
}

// Seconds until the printer has got count more jobs of that size, or -1.
// The relay's readiness probes reach the printer as empty jobs: jobs are
// told apart by their size.
double Timed(ChildProcess& printer, size_t size, size_t& jobsOfSize, size_t count, const std::function<bool()>& run)
{
    auto start = std::chrono::steady_clock::now();
    bool ok = run();
    jobsOfSize += count;
    char text[32];
    std::snprintf(text, sizeof text, " %zu ", size);
    ok = ok && printer.WaitForCount(text, jobsOfSize, 600);
    double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    return ok ? seconds : -1;
}

bool Clients(const std::function<bool()>& job)
{
    std::vector<std::thread> threads;
    std::vector<int> ok(kClients, 1);
    for (int c = 0; c < kClients; ++c)
        threads.emplace_back([&, c] {
            for (int j = 0; j < kJobsPerClient && ok[c]; ++j)
                ok[c] = job();
        });
    for (std::thread& thread : threads)
        thread.join();
    for (int value : ok)
        if (!value)
            return false;
    return true;
}

} // namespace

int main()
{
    WSADATA data;
    WSAStartup(MAKEWORD(2, 2), &data);
    char folder[] = "/tmp/qvbench-daemon-XXXXXX";
    if (!::mkdtemp(folder))
        return 1;
    std::string dir = folder;
    // The daemon reads its settings from a fresh machine of its own, not from
    // the user's machine folder.
    ::setenv("QUORVANE_MACHINE_DIR", (dir + "/machine").c_str(), 1);
    std::string large = WriteJobFile(dir + "/large.ps", kLargeJob, 11);
    std::string small = WriteJobFile(dir + "/small.ps", kSmallJob, 11);

    ChildProcess printer({QV_NETPRINTER_PATH, "--dir", dir, "--port", "0", "--discard"});
    auto portMatch = printer.WaitFor(R"(port (\d+))");
    std::string printerPort = portMatch.size() > 1 ? portMatch[1] : "";
    {
        // The printer stand-in is on this host, which the daemon opens only
        // when the site lists it.
        CRegistry key(HKEY_LOCAL_MACHINE, QUORVANED_SETTINGS_KEY);
        if (!key.Open(TRUE) || !key.SetValue("AllowedPrinters", ("127.0.0.1:" + printerPort).c_str())) {
            std::fprintf(stderr, "bench_Daemon: the daemon's printer setting cannot be written\n");
            return 1;
        }
    }
    ChildProcess daemon({QV_QUORVANED_PATH, "-port", "0"});
    auto daemonMatch = daemon.WaitFor(R"(Now listening on '[^']*:(\d+)')");
    int relayPort = FreePort();
    // The relay at its best: the daemon's block size, and no half-second
    // linger after the client's end of each job.
    ChildProcess relay({"/usr/bin/socat", "-b", "262144", "-t", "0.001",
                        "TCP-LISTEN:" + std::to_string(relayPort) + ",bind=127.0.0.1,reuseaddr,fork,backlog=64",
                        "TCP:127.0.0.1:" + printerPort});
    bool relayUp = false;
    for (int i = 0; i < 2000 && !relayUp; ++i) {
        int s = ConnectTo(relayPort);
        relayUp = s >= 0;
        if (s >= 0)
            ::close(s);
        else
            std::this_thread::sleep_for(std::chrono::milliseconds(5));  // socat gives no ready signal
    }
    if (printerPort.empty() || daemonMatch.size() < 2 || !relayUp) {
        std::fprintf(stderr, "bench_Daemon: the printer, the daemon or socat did not start\n");
        return 1;
    }
    size_t largeJobs = 0, smallJobs = 0;
    int daemonPort = std::stoi(daemonMatch[1]);
    const double mb = double(kLargeJob) / (1024 * 1024);

    // Relay and daemon take turns, and the ratio is the median of the rounds'
    // ratios: a single lucky round of either side does not set it.
    const int rounds = 9;
    std::vector<double> ratios;
    double relaySeconds = 1e9, daemonSeconds = 1e9;
    for (int round = 0; round < rounds; ++round) {
        double r = Timed(printer, kLargeJob, largeJobs, 1, [&] { return RelayJob(relayPort, large); });
        double d = Timed(printer, kLargeJob, largeJobs, 1, [&] { return DaemonJob(daemonPort, printerPort, large, false); });
        if (r < 0 || d < 0) {
            std::fprintf(stderr, "bench_Daemon: a large job failed\n");
            return 1;
        }
        relaySeconds = std::min(relaySeconds, r);
        daemonSeconds = std::min(daemonSeconds, d);
        ratios.push_back(r / d);
    }
    std::sort(ratios.begin(), ratios.end());
    double compressedSeconds = Timed(printer, kLargeJob, largeJobs, 1, [&] { return DaemonJob(daemonPort, printerPort, large, true); });
    std::printf("one job of %.0f MiB, %d rounds: socat relay best %.0f MiB/s, daemon best %.0f MiB/s, "
                "median ratio %.2f (goal >= 0.80); daemon compressed %.0f MiB/s (ratio %.2f)\n",
                mb, rounds, mb / relaySeconds, mb / daemonSeconds, ratios[rounds / 2], mb / compressedSeconds,
                relaySeconds / compressedSeconds);

    const size_t total = size_t(kClients) * kJobsPerClient;
    double relayJobs = Timed(printer, kSmallJob, smallJobs, total, [&] { return Clients([&] { return RelayJob(relayPort, small); }); });
    double daemonJobs = Timed(printer, kSmallJob, smallJobs, total, [&] {
        return Clients([&] { return DaemonJob(daemonPort, printerPort, small, true); });
    });
    if (relayJobs < 0 || daemonJobs < 0) {
        std::fprintf(stderr, "bench_Daemon: a small job failed\n");
        return 1;
    }
    std::printf("%d clients x %d jobs of %zu KiB: socat relay %.0f jobs/s, daemon %.0f jobs/s (ratio %.2f)\n",
                kClients, kJobsPerClient, kSmallJob / 1024, double(total) / relayJobs, double(total) / daemonJobs,
                relayJobs / daemonJobs);
    daemon.Type(" ");
    daemon.WaitExit();
    std::filesystem::remove_all(dir);
    WSACleanup();
    return 0;
}
