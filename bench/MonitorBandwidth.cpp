// The bandwidth limit of the monitor's plain stream (port type 21): for each
// of three limits one job through the spooler's host and QuorvaneMon.so to
// the sink, its rate against the limit and against the rate the limit's
// arithmetic allows, and the host's CPU time per second while the monitor
// holds the job back, beside the same job without a limit in the same run.
// A limit counts in Kb/s of 100 bytes a second, measured on the bytes taken
// so far over the whole seconds since the job's start (at least one).
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>

#include "JobFile.h"
#include "MonitorBench.h"
#include "SpoolerBench.h"
#include "platform/winsock/WinSock.h"
#include "printconfig/PortConfig.h"
#include "testing/CpuTime.h"

namespace {

const unsigned kLimits[] = {2000, 8000, 32000};
// Each job holds this many seconds of data at its limit.
const unsigned kSecondsAtLimit = 5;
// The most the host hands the monitor in one write.
const uint64_t kHostWrite = 256 * 1024;

// The second of the job's start at which the monitor takes its last write:
// a write is held back while the bytes taken so far, over 100 times the
// whole seconds since the start (at least one), exceed the limit. With the
// start at the beginning of a clock second, second n begins n seconds later;
// the first second counts as one until the second one has passed.
unsigned LastWriteSecond(uint64_t size, unsigned limit)
{
    uint64_t taken = 0;
    unsigned second = 1;
    while (taken < size) {
        while (taken / (100 * uint64_t(second)) > limit)
            ++second;
        taken += std::min(kHostWrite, size - taken);
    }
    return second == 1 ? 0 : second;
}

// Waits for the beginning of the next clock second, where the monitor's
// whole seconds since the start tick over.
void WaitForClockSecond()
{
    using namespace std::chrono;
    const auto now = system_clock::now();
    std::this_thread::sleep_until(time_point_cast<seconds>(now) + seconds(1));
}

// The "Plain" printer's port to the sink with the limit (0 for none), which
// the monitor reads again at each job's start.
bool SetPortLimit(qvtest::JobSink& sink, unsigned limit)
{
    const std::string host = "127.0.0.1:" + std::to_string(sink.Port());
    return WritePortConfig("QuorvanePort21:", PortTypeQorLPD, "Plain", 0, 0, 0, host.c_str(), "", 0, limit, 0, "", 0);
}

struct TRun {
    double seconds = -1;     // from the print to the sink having the job
    double cpuSeconds = -1;  // the host's in that time
};

// One job of the file on the "Plain" printer with the port's limit, a
// limited one started at the beginning of a clock second; seconds -1 when it
// failed.
TRun RunJob(qvtest::JobSink& sink, const std::string& path, uint64_t size, unsigned limit, DWORD pid)
{
    TRun run;
    if (!SetPortLimit(sink, limit))
        return run;
    if (limit != 0)
        WaitForClockSecond();
    const double cpuBefore = qvtest::ProcessCpuSeconds((pid_t)pid);
    const auto start = std::chrono::steady_clock::now();
    if (!PrintFile("Plain", path) || !sink.WaitForJob(size, std::chrono::seconds(120)))
        return run;
    run.seconds = Seconds(start);
    run.cpuSeconds = qvtest::ProcessCpuSeconds((pid_t)pid) - cpuBefore;
    // The host ends the job after the sink has it; the next job starts clean.
    WaitForPrinterEmpty("Plain");
    return run;
}

// The job without a limit, run again until a second has passed so that the
// host's CPU time, counted in clock ticks, means something: the mean job.
TRun RunFreeJobs(qvtest::JobSink& sink, const std::string& path, uint64_t size, DWORD pid)
{
    TRun total{0, 0};
    int jobs = 0;
    while (total.seconds < 1) {
        const TRun run = RunJob(sink, path, size, 0, pid);
        if (run.seconds < 0)
            return run;
        total.seconds += run.seconds;
        total.cpuSeconds += run.cpuSeconds;
        ++jobs;
    }
    return {total.seconds / jobs, total.cpuSeconds / jobs};
}

} // namespace

int main()
{
    WSADATA data;
    WSAStartup(MAKEWORD(2, 2), &data);
    char folder[] = "/tmp/qvbench-monbandwidth-XXXXXX";
    if (!::mkdtemp(folder))
        return 1;
    const std::string dir = folder;
    ::setenv("QUORVANE_MACHINE_DIR", (dir + "/machine").c_str(), 1);
    // The host loads the module from the build tree.
    ::setenv("QUORVANE_LIB_PATH", QV_MONITOR_MODULE_DIR, 1);
    qvtest::JobSink sink;
    CBenchSpooler spooler;
    if (!spooler.Start("bench_MonitorBandwidth"))
        return 1;
    const DWORD pid = spooler.ProcessId();
    if (pid == 0 || qvtest::ProcessCpuSeconds((pid_t)pid) < 0 || !SetPortLimit(sink, 0)
        || !AddJobPrinter("Plain", "QuorvanePort21:")) {
        std::fprintf(stderr, "bench_MonitorBandwidth: the host's process, the port or the printer is missing (%u)\n",
                     unsigned(GetLastError()));
        spooler.Stop();
        return 1;
    }

    std::printf("one job per limit through the spooler's host and the monitor's plain stream (Kb/s = 100 bytes/s):\n");
    int result = 0;
    for (unsigned limit : kLimits) {
        const uint64_t size = uint64_t(limit) * 100 * kSecondsAtLimit;
        const std::string job = WriteJobFile(dir + "/job-" + std::to_string(limit) + ".ps", size_t(size), limit);
        const TRun free = RunFreeJobs(sink, job, size, pid);
        const TRun held = RunJob(sink, job, size, limit, pid);
        if (free.seconds < 0 || held.seconds < 0) {
            std::fprintf(stderr, "bench_MonitorBandwidth: the job at %u Kb/s failed (%.2f %.2f)\n", limit,
                         free.seconds, held.seconds);
            result = 1;
            break;
        }
        const double rate = double(size) / 100 / held.seconds;
        const double expected = double(size) / 100 / std::max(double(LastWriteSecond(size, limit)), free.seconds);
        std::printf("  limit %5u Kb/s, %8llu bytes: %.2f s at %.0f Kb/s, ratio %.3f to the limit, %.3f to the "
                    "expected %.0f Kb/s; host CPU %.1f ms/s (%.0f ms a job) against %.1f ms/s (%.1f ms a job, "
                    "%.3f s at %.0f Kb/s) without a limit\n",
                    limit, (unsigned long long)size, held.seconds, rate, rate / limit, rate / expected, expected,
                    1000 * held.cpuSeconds / held.seconds, 1000 * held.cpuSeconds,
                    1000 * free.cpuSeconds / free.seconds, 1000 * free.cpuSeconds, free.seconds,
                    double(size) / 100 / free.seconds);
    }
    spooler.Stop();
    std::error_code ignored;
    std::filesystem::remove_all(dir, ignored);
    return result;
}
