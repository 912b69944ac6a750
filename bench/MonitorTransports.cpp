// One large job from a client through the spooler's host and QuorvaneMon.so
// for each network port type, against a Debian tool doing the same work in
// the same run: the plain stream (port type 21) against socat copying the
// file to the same sink, the gzip stream (port type 5) against gzip -6 piped
// into socat (throughput and size), and the print protocol to the print
// daemon and its network printer (port type 4) against socat through a plain
// relay to the same printer. Prints the ratios.
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "JobFile.h"
#include "LoopbackPorts.h"
#include "MonitorBench.h"
#include "SpoolerBench.h"
#include "foundation/Registry.h"
#include "platform/spooler/SpoolerEngine.h"
#include "platform/winsock/WinSock.h"
#include "printconfig/PortConfig.h"
#include "testing/ChildProcess.h"

namespace {

// Sets up a sink, a printer, a daemon, a socat relay and the spooler, then sends the same job file
// through each path in turn, one job at a time. The sink ends the timing for the plain and gzip
// paths, while the printer's own output ends it for the daemon and relay paths. The order of the
// setup matters: the printer's port goes into the registry before the daemon starts, and the ports
// exist before the printers that name them. A failed step gives a time of -1, which ends the run.
const size_t kJob = 256u * 1024 * 1024;
const int kRounds = 3;

using qvbench::FreePort;

// Connects and closes at once without sending a byte. Through the relay such a probe also opens an
// empty connection to the printer.
bool CanConnect(int port)
{
    const int s = qvbench::ConnectTo(port);
    if (s >= 0)
        ::close(s);
    return s >= 0;
}

std::string Loopback(int port) { return "127.0.0.1:" + std::to_string(port); }

// The size of the next job the sink gets whatever its size, 0 when none came.
size_t NextJobSize(qvtest::JobSink& sink, size_t before)
{
    // At least 1 ms passes per try, so the wait gives up after roughly two minutes or more. The
    // caller takes the job count before it starts the job, so a job that ends quickly is still
    // seen as new.
    for (int i = 0; i < 120000; ++i) {
        std::vector<size_t> sizes = sink.Sizes();
        if (sizes.size() > before) {
            sink.WaitForJob(sizes.back());
            return sizes.back();
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return 0;
}

// Keeps the smallest time. The start value of 1e9 seconds is larger than a real round, so the
// first time taken replaces it.
struct Best {
    double seconds = 1e9;
    void Take(double s) { seconds = std::min(seconds, s); }
};

// Sorts its own copy, so the caller's rounds keep their order. With the 3 rounds here the index is
// 3 / 2 = 1, the middle value; an empty list must not be passed.
double Median(std::vector<double> values)
{
    std::sort(values.begin(), values.end());
    return values[values.size() / 2];
}

} // namespace

int main()
{
    WSADATA data;
    WSAStartup(MAKEWORD(2, 2), &data);
    char folder[] = "/tmp/qvbench-montransports-XXXXXX";
    if (!::mkdtemp(folder))
        return 1;
    const std::string dir = folder;
    ::setenv("QUORVANE_MACHINE_DIR", (dir + "/machine").c_str(), 1);
    // The host loads the module from the build tree.
    ::setenv("QUORVANE_LIB_PATH", QV_MONITOR_MODULE_DIR, 1);
    const std::string job = WriteJobFile(dir + "/large.ps", kJob, 7);
    qvtest::JobSink sink;

    ChildProcess printer({QV_NETPRINTER_PATH, "--dir", dir, "--port", "0", "--discard"});
    // Element 0 is the whole match and element 1 the port number, so fewer than two elements means
    // that no port was reported.
    auto printerMatch = printer.WaitFor(R"(port (\d+))");
    if (printerMatch.size() < 2) {
        std::fprintf(stderr, "bench_MonitorTransports: the printer did not start\n");
        return 1;
    }
    const int printerPort = std::stoi(printerMatch[1]);
    {
        // The block ends the key's life before the daemon is started, so the printer is already on
        // the allowed list by then.
        CRegistry key(HKEY_LOCAL_MACHINE, "Software\\Maltro\\Quorvane\\QuorvaneD");
        if (!key.Open(TRUE) || !key.SetValue("AllowedPrinters", Loopback(printerPort).c_str()))
            return 1;
    }
    ChildProcess daemon({QV_QUORVANED_PATH, "-port", "0"});
    auto daemonMatch = daemon.WaitFor(R"(Now listening on '[^']*:(\d+)')");
    // The relay's port has to be known beforehand because it is written into socat's command line;
    // the printer and the daemon are given port 0 and report their own.
    const int relayPort = FreePort();
    // With fork the relay outlives its first connection, which is the readiness probe, and serves
    // one more in each round. The short -t keeps socat's default wait of half a second after the
    // end of input out of the measured time.
    ChildProcess relay({"/usr/bin/socat", "-b", "262144", "-t", "0.001",
                        "TCP-LISTEN:" + std::to_string(relayPort) + ",bind=127.0.0.1,reuseaddr,fork,backlog=64",
                        "TCP:" + Loopback(printerPort)});
    bool relayUp = false;
    size_t printerJobs = 0;
    // Up to 2000 tries with pauses of 5 ms give the relay about ten seconds to come up.
    for (int i = 0; i < 2000 && !relayUp; ++i) {
        relayUp = CanConnect(relayPort);
        if (!relayUp)
            std::this_thread::sleep_for(std::chrono::milliseconds(5));  // socat gives no ready signal
    }
    if (daemonMatch.size() < 2 || !relayUp) {
        std::fprintf(stderr, "bench_MonitorTransports: the daemon or socat did not start\n");
        return 1;
    }

    // The host is started after QUORVANE_LIB_PATH is set, as it needs that to find the module.
    CBenchSpooler spooler;
    if (!spooler.Start("bench_MonitorTransports"))
        return 1;
    // The chain stops at the first call that fails, so the error printed below belongs to that
    // call. All three ports come before the printers that use them.
    if (!WritePortConfig("QuorvanePort21:", PortTypeQorLPD, "Plain", 0, 0, 0, Loopback(sink.Port()).c_str(), "", 0, 0,
                         0, "", 0)
        || !WritePortConfig("QuorvanePort05:", PortTypeGzipStream, "Gzip", 0, 0, 0, Loopback(sink.Port()).c_str(), "",
                            0, 0, 0, "", 0)
        || !WritePortConfig("QuorvanePort04:", PortTypeQuorvaneD, "Daemon", 1, 0, 1,
                            ("127.0.0.1:" + daemonMatch[1]).c_str(), Loopback(printerPort).c_str(), 0, 0, 0, "", 0)
        || !AddJobPrinter("Plain", "QuorvanePort21:") || !AddJobPrinter("Gzip", "QuorvanePort05:")
        || !AddJobPrinter("Daemon", "QuorvanePort04:")) {
        std::fprintf(stderr, "bench_MonitorTransports: the monitor's ports or printers could not be set up (%u)\n",
                     unsigned(GetLastError()));
        return 1;
    }

    const double mb = double(kJob) / (1024 * 1024);
    char sizeText[32];
    // For this job the text is " 268435456 ". The blanks on both sides keep a longer number that
    // contains these digits from matching, and a connection without data does not have this size.
    std::snprintf(sizeText, sizeof sizeText, " %zu ", kJob);
    // Times a job from the start of the run until the printer has reported it. The count is the
    // total since the printer started, shared by the relay and daemon jobs: the first round waits
    // for 1 and then 2, the second for 3 and then 4.
    auto printerTimed = [&](const std::function<bool()>& run) {
        auto start = std::chrono::steady_clock::now();
        bool ok = run();
        ++printerJobs;
        ok = ok && printer.WaitForCount(sizeText, printerJobs, 600);
        return ok ? Seconds(start) : -1.0;
    };
    const std::string socatFile = "/usr/bin/socat -u -b 262144 OPEN:" + job + ",rdonly ";

    Best plainSocat, plainMonitor, gzipTool, gzipMonitor, relaySocat, daemonMonitor;
    std::vector<double> plainRatios, gzipRatios, daemonRatios;
    size_t toolSize = 0, monitorSize = 0;
    for (int round = 0; round < kRounds; ++round) {
        double s = SocatJob(sink, job, kJob);
        auto start = std::chrono::steady_clock::now();
        // The clock runs until the sink holds the whole job, not just until PrintFile returns.
        double q = PrintFile("Plain", job) && sink.WaitForJob(kJob, std::chrono::seconds(600)) ? Seconds(start) : -1;

        start = std::chrono::steady_clock::now();
        // Must be read before the job is sent, since NextJobSize looks for a count above it. The
        // compressed size is not known beforehand, so the sink cannot be asked for a fixed size as
        // in the plain case.
        size_t before = sink.Sizes().size();
        const std::string packing =
            "gzip -6 -c " + job + " | /usr/bin/socat -u -b 262144 STDIN TCP:" + Loopback(sink.Port());
        bool toolOk = std::system(packing.c_str()) == 0;
        toolSize = toolOk ? NextJobSize(sink, before) : 0;
        double g = toolSize ? Seconds(start) : -1;
        start = std::chrono::steady_clock::now();
        before = sink.Sizes().size();
        // Size 0 stands for a failed print or a job that never came, and turns into a time of -1
        // below.
        monitorSize = PrintFile("Gzip", job) ? NextJobSize(sink, before) : 0;
        double z = monitorSize ? Seconds(start) : -1;

        double r = printerTimed([&] { return std::system((socatFile + "TCP:" + Loopback(relayPort)).c_str()) == 0; });
        double d = printerTimed([&] { return PrintFile("Daemon", job); });
        if (s < 0 || q < 0 || g < 0 || z < 0 || r < 0 || d < 0) {
            std::fprintf(stderr, "bench_MonitorTransports: a job failed (%.2f %.2f %.2f %.2f %.2f %.2f)\n", s, q, g,
                         z, r, d);
            return 1;
        }
        plainSocat.Take(s);
        plainMonitor.Take(q);
        gzipTool.Take(g);
        gzipMonitor.Take(z);
        relaySocat.Take(r);
        daemonMonitor.Take(d);
        // The tool's time is divided by the monitor's, so above 1 the monitor is faster: 0.4 s
        // against 0.5 s gives 0.80. Each ratio pairs times from the same round, which keeps slow
        // drift of the machine out of it.
        plainRatios.push_back(s / q);
        gzipRatios.push_back(g / z);
        daemonRatios.push_back(r / d);
    }
    std::printf("one job of %.0f MiB through the spooler's host and the monitor, %d rounds:\n", mb, kRounds);
    std::printf("  port type 21: socat best %.0f MiB/s, monitor best %.0f MiB/s, median ratio %.2f (goal >= 0.8)\n",
                mb / plainSocat.seconds, mb / plainMonitor.seconds, Median(plainRatios));
    // The two sizes are those of the last round, while the speeds are the best of all rounds and
    // count uncompressed MiB.
    std::printf("  port type 5: gzip -6 | socat best %.0f MiB/s, monitor best %.0f MiB/s, median ratio %.2f; "
                "size %zu against %zu bytes (ratio %.3f)\n",
                mb / gzipTool.seconds, mb / gzipMonitor.seconds, Median(gzipRatios), monitorSize, toolSize,
                double(monitorSize) / double(toolSize));
    std::printf("  port type 4 through the daemon: socat relay best %.0f MiB/s, monitor best %.0f MiB/s, "
                "median ratio %.2f\n",
                mb / relaySocat.seconds, mb / daemonMonitor.seconds, Median(daemonRatios));

    // The host takes the last jobs away after the peers have them.
    for (const char* name : {"Plain", "Gzip", "Daemon"})
        WaitForPrinterEmpty(name);
    // The host is stopped before the folder that holds its machine directory is removed.
    spooler.Stop();
    std::error_code ignored;
    std::filesystem::remove_all(dir, ignored);
    return 0;
}
