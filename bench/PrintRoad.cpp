// The print road side by side with CUPS, in the same run: the copy program
// prints a file through the spooler's host and QuorvaneMon.so's plain stream
// (port type 21) to a loopback sink; lp prints the same file to a raw queue of
// a private cupsd (its own configuration, spool and logs in a temporary
// folder, its own loopback port), whose socket backend sends it to a sink of
// the same kind. Figures: one large job, a run of small jobs (with the share
// of the time beyond the monitor's end-of-job pause), and the start of the
// first job once 1, 10 and 50 jobs wait in a paused queue. Prints the ratios.
//
// bench_PrintRoad [build-tree] runs the spooler's host, the monitor and the
// copy program of another release tree, for figures before and after a change.
#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "JobFile.h"
#include "LoopbackPorts.h"
#include "MonitorBench.h"
#include "SpoolerBench.h"
#include "platform/winsock/WinSock.h"
#include "printconfig/PortConfig.h"
#include "testing/ChildProcess.h"

namespace {

const char kProgram[] = "bench_PrintRoad";
const size_t kLargeJob = 256u * 1024 * 1024;
const size_t kSmallJob = 16 * 1024;
const int kSmallJobs = 200;
const int kQueueLengths[] = {1, 10, 50};
const int kRounds = 3;
// The monitor waits this long at the end of each job before it returns.
const double kEndDocPause = 0.2;
const char kCupsQueue[] = "Sink";
const char kPrinter[] = "Plain";

double Median(std::vector<double> values)
{
    std::sort(values.begin(), values.end());
    return values[values.size() / 2];
}

// The program's exit code, its output thrown away; -1 when it did not run.
int Run(const std::vector<std::string>& arguments)
{
    std::vector<char*> argv;
    for (const std::string& argument : arguments)
        argv.push_back(const_cast<char*>(argument.c_str()));
    argv.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, "/dev/null", O_WRONLY, 0);
    pid_t pid = 0;
    const int rc = posix_spawn(&pid, argv[0], &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    int status = 0;
    if (rc != 0 || ::waitpid(pid, &status, 0) != pid)
        return -1;
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

// Waits until the sink has count more jobs of that size.
bool WaitForJobs(qvtest::JobSink& sink, size_t size, int count)
{
    for (int i = 0; i < count; ++i)
        if (!sink.WaitForJob(size, std::chrono::seconds(120)))
            return false;
    return true;
}

// One road to its sink: how a file is printed, how the queue is held and
// let go.
struct TRoad {
    const char* name;
    std::function<bool(const std::string& path)> print;
    std::function<bool()> pause;
    std::function<bool()> resume;
    qvtest::JobSink* sink;
};

// A cupsd of its own, stopped at the end, with a raw queue to the sink.
class CPrivateCups
{
public:
    ~CPrivateCups() { Stop(); }

    bool Start(const std::string& folder, int sinkPort)
    {
        m_port = qvbench::FreePort();
        const std::string etc = folder + "/etc";
        for (const char* sub : {"", "/etc", "/spool", "/log", "/cache", "/state", "/tmp"})
            ::mkdir((folder + sub).c_str(), 0755);
        std::ofstream(etc + "/cupsd.conf")
            << "Listen 127.0.0.1:" << m_port << "\nLogLevel warn\nBrowsing No\nWebInterface No\n"
            << "MaxJobs 0\nPreserveJobHistory No\nPreserveJobFiles No\nDefaultAuthType None\n"
            << "<Location />\nOrder allow,deny\nAllow all\n</Location>\n"
            << "<Policy default>\n<Limit All>\nOrder deny,allow\n</Limit>\n</Policy>\n";
        std::ofstream(etc + "/cups-files.conf")
            << "ServerRoot " << etc << "\nRequestRoot " << folder << "/spool\nTempDir " << folder << "/tmp\n"
            << "CacheDir " << folder << "/cache\nStateDir " << folder << "/state\n"
            << "AccessLog " << folder << "/log/access_log\nErrorLog " << folder << "/log/error_log\n"
            << "PageLog " << folder << "/log/page_log\nServerBin /usr/lib/cups\nDataDir /usr/share/cups\n"
            << "SystemGroup root\n";
        m_server = "127.0.0.1:" + std::to_string(m_port);
        // lp, lpadmin and cupsenable reach this cupsd alone.
        ::setenv("CUPS_SERVER", m_server.c_str(), 1);
        m_daemon = std::make_unique<ChildProcess>(std::vector<std::string>{
            "/usr/sbin/cupsd", "-f", "-c", etc + "/cupsd.conf", "-s", etc + "/cups-files.conf"});
        bool up = false;
        for (int i = 0; i < 2000 && !up; ++i) {
            const int s = qvbench::ConnectTo(m_port);
            up = s >= 0;
            if (up)
                ::close(s);
            else
                std::this_thread::sleep_for(std::chrono::milliseconds(5));  // cupsd gives no ready signal
        }
        return up
            && Run({"/usr/sbin/lpadmin", "-p", kCupsQueue, "-E", "-v",
                    "socket://127.0.0.1:" + std::to_string(sinkPort)}) == 0;
    }

    bool Print(const std::string& path) { return Run({"/usr/bin/lp", "-d", kCupsQueue, "-o", "raw", path}) == 0; }

    void Stop()
    {
        if (!m_daemon)
            return;
        ::kill(m_daemon->Pid(), SIGTERM);
        m_daemon->WaitExit(10);
        m_daemon.reset();
    }

private:
    int m_port = 0;
    std::string m_server;
    std::unique_ptr<ChildProcess> m_daemon;
};

// Whether the printer's queue has emptied within 10 s. A job leaves it only
// after the monitor's end-of-job pause, which a start timed right after the
// run of small jobs would otherwise include.
bool WaitForEmptyQueue()
{
    HANDLE printer = nullptr;
    if (!OpenPrinterA(kPrinter, &printer, nullptr))
        return false;
    bool empty = false;
    for (int i = 0; i < 5000 && !empty; ++i) {
        DWORD needed = 0, returned = 0;
        EnumJobsA(printer, 0, 1, 1, nullptr, 0, &needed, &returned);
        empty = needed == 0;
        if (!empty)
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    ClosePrinter(printer);
    return empty;
}

bool ControlPrinter(DWORD command)
{
    HANDLE printer = nullptr;
    PRINTER_DEFAULTSA defaults = {nullptr, nullptr, PRINTER_ALL_ACCESS};
    if (!OpenPrinterA(kPrinter, &printer, &defaults))
        return false;
    const bool ok = SetPrinterA(printer, 0, nullptr, command) != 0;
    ClosePrinter(printer);
    return ok;
}

// Seconds until the sink has count jobs of the file, printed one after
// another; -1 when one failed.
double PrintJobs(TRoad& road, const std::string& path, size_t size, int count)
{
    auto start = std::chrono::steady_clock::now();
    for (int i = 0; i < count; ++i)
        if (!road.print(path))
            return -1;
    return WaitForJobs(*road.sink, size, count) ? Seconds(start) : -1;
}

// Seconds from the queue's release until the first of count held jobs has
// reached the sink; -1 when one failed. The queue is empty again at the end.
double FirstStart(TRoad& road, const std::string& path, int count, const std::function<bool(const std::string&)>& queue)
{
    if (!road.pause())
        return -1;
    for (int i = 0; i < count; ++i)
        if (!queue(path))
            return -1;
    auto start = std::chrono::steady_clock::now();
    if (!road.resume() || !road.sink->WaitForJob(kSmallJob, std::chrono::seconds(60)))
        return -1;
    const double seconds = Seconds(start);
    return WaitForJobs(*road.sink, kSmallJob, count - 1) ? seconds : -1;
}

} // namespace

int main(int argc, char** argv)
{
    std::string host = QV_SPOOLER_HOST, modules = QV_MONITOR_MODULE_DIR, copy = QV_QUORVANECOPY_PATH;
    if (argc > 1) {
        const std::string tree = argv[1];
        host = tree + "/platform/QvSpooler";
        modules = tree + "/monitor";
        copy = tree + "/tools/QuorvaneCopy/QuorvaneCopy";
    }
    WSADATA data;
    WSAStartup(MAKEWORD(2, 2), &data);
    char folder[] = "/tmp/qvbench-printroad-XXXXXX";
    if (!::mkdtemp(folder))
        return 1;
    const std::string dir = folder;
    // cupsd's backend runs as its own user and passes through to its spool.
    ::chmod(folder, 0711);
    ::setenv("QUORVANE_MACHINE_DIR", (dir + "/machine").c_str(), 1);
    ::setenv("QUORVANE_LIB_PATH", modules.c_str(), 1);
    const std::string large = WriteJobFile(dir + "/large.ps", kLargeJob, 7);
    const std::string small = WriteJobFile(dir + "/small.ps", kSmallJob, 11);

    qvtest::JobSink cupsSink, monitorSink;
    CPrivateCups cups;
    if (!cups.Start(dir + "/cups", cupsSink.Port())) {
        std::fprintf(stderr, "%s: the private cupsd or its queue did not start\n", kProgram);
        return 1;
    }
    CBenchSpooler spooler;
    if (!spooler.Start(kProgram, host))
        return 1;
    const std::string sinkAddress = "127.0.0.1:" + std::to_string(monitorSink.Port());
    if (!WritePortConfig("QuorvanePort21:", PortTypeQorLPD, "Plain", 0, 0, 0, sinkAddress.c_str(), "", 0, 0, 0, "", 0)
        || !AddJobPrinter(kPrinter, "QuorvanePort21:")) {
        std::fprintf(stderr, "%s: the monitor's port or printer could not be set up (%u)\n", kProgram,
                     unsigned(GetLastError()));
        return 1;
    }

    TRoad cupsRoad = {"CUPS", [&](const std::string& path) { return cups.Print(path); },
                      [] { return Run({"/usr/sbin/cupsdisable", kCupsQueue}) == 0; },
                      [] { return Run({"/usr/sbin/cupsenable", kCupsQueue}) == 0; }, &cupsSink};
    TRoad monitorRoad = {"monitor", [&](const std::string& path) { return Run({copy, path, kPrinter}) == 0; },
                         [] { return WaitForEmptyQueue() && ControlPrinter(PRINTER_CONTROL_PAUSE); },
                         [] { return ControlPrinter(PRINTER_CONTROL_RESUME); }, &monitorSink};
    // Held jobs are queued in-process on the spooler's side, so that only the
    // start is timed; lp is the client CUPS has.
    auto queueMonitor = [](const std::string& path) { return PrintFile(kPrinter, path); };
    auto queueCups = [&](const std::string& path) { return cups.Print(path); };

    std::vector<double> largeCups, largeMonitor, smallCups, smallMonitor;
    std::vector<std::vector<double>> startCups(std::size(kQueueLengths)), startMonitor(std::size(kQueueLengths));
    for (int round = 0; round < kRounds; ++round) {
        const double lc = PrintJobs(cupsRoad, large, kLargeJob, 1);
        const double lm = PrintJobs(monitorRoad, large, kLargeJob, 1);
        const double sc = PrintJobs(cupsRoad, small, kSmallJob, kSmallJobs);
        const double sm = PrintJobs(monitorRoad, small, kSmallJob, kSmallJobs);
        if (lc < 0 || lm < 0 || sc < 0 || sm < 0) {
            std::fprintf(stderr, "%s: a job failed (%.2f %.2f %.2f %.2f)\n", kProgram, lc, lm, sc, sm);
            return 1;
        }
        largeCups.push_back(lc);
        largeMonitor.push_back(lm);
        smallCups.push_back(sc);
        smallMonitor.push_back(sm);
        for (size_t i = 0; i < std::size(kQueueLengths); ++i) {
            const double c = FirstStart(cupsRoad, small, kQueueLengths[i], queueCups);
            const double m = FirstStart(monitorRoad, small, kQueueLengths[i], queueMonitor);
            if (c < 0 || m < 0) {
                std::fprintf(stderr, "%s: a held job failed (%.3f %.3f)\n", kProgram, c, m);
                return 1;
            }
            startCups[i].push_back(c);
            startMonitor[i].push_back(m);
        }
    }

    const double mb = double(kLargeJob) / (1024 * 1024);
    const double lc = Median(largeCups), lm = Median(largeMonitor);
    const double sc = Median(smallCups), sm = Median(smallMonitor);
    const double pauses = kSmallJobs * kEndDocPause;
    std::printf("the copy program -> spooler's host -> monitor (port type 21) against lp -> cupsd raw queue, "
                "medians of %d rounds:\n", kRounds);
    std::printf("  one job of %.0f MiB: CUPS %.2f s (%.0f MiB/s), monitor %.2f s (%.0f MiB/s), ratio %.2f "
                "(goal >= 1.5)\n", mb, lc, mb / lc, lm, mb / lm, lc / lm);
    std::printf("  %d jobs of %zu KiB: CUPS %.2f s (%.1f jobs/s), monitor %.2f s (%.1f jobs/s), ratio %.2f; "
                "beyond the monitor's %.0f ms end-of-job pauses: %.2f s, %.1f%% of the total (goal <= 15%%)\n",
                kSmallJobs, kSmallJob / 1024, sc, kSmallJobs / sc, sm, kSmallJobs / sm, sc / sm,
                kEndDocPause * 1000, sm - pauses, 100 * (sm - pauses) / sm);
    std::printf("  the first job's start once the queue is let go (goal: independent of the queue's length):\n");
    std::printf("    %-13s %10s %10s %8s\n", "queued jobs", "CUPS ms", "monitor ms", "ratio");
    for (size_t i = 0; i < std::size(kQueueLengths); ++i) {
        const double c = Median(startCups[i]), m = Median(startMonitor[i]);
        std::printf("    %-13d %10.1f %10.1f %8.2f\n", kQueueLengths[i], c * 1000, m * 1000, c / m);
    }

    WaitForPrinterEmpty(kPrinter);
    spooler.Stop();
    cups.Stop();
    std::error_code ignored;
    std::filesystem::remove_all(dir, ignored);
    return 0;
}
