// One large job through StartDocPrinter, WritePrinter and EndDocPrinter, the
// spooler engine and the Standard TCP/IP Port monitor to a loopback sink,
// against socat copying the same file to the same sink in the same run. The
// engine streams the job through its spool file: its peak resident memory
// must not grow by anything like the job's size. Prints the ratios.
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "JobFile.h"
#include "SpoolerBench.h"
#include "platform/spooler/SpoolerEngine.h"

namespace {

const size_t kJob = 256u * 1024 * 1024;
const int kRounds = 5;

long PeakKiB()
{
    std::ifstream status("/proc/self/status");
    for (std::string line; std::getline(status, line);)
        if (line.rfind("VmHWM:", 0) == 0)
            return std::atol(line.c_str() + 6);
    return -1;
}

} // namespace

int main()
{
    char folder[] = "/tmp/qvbench-spooler-XXXXXX";
    if (!::mkdtemp(folder))
        return 1;
    std::string dir = folder;
    ::setenv("QUORVANE_MACHINE_DIR", (dir + "/machine").c_str(), 1);
    std::string job = WriteJobFile(dir + "/large.ps", kJob, 7);
    qvtest::JobSink sink;

    if (!AddBenchPrinter("bench_Spooler", sink.Port()))
        return 1;

    const long peakBefore = PeakKiB();
    std::vector<double> ratios;
    double socatBest = 1e9, spoolerBest = 1e9;
    for (int round = 0; round < kRounds; ++round) {
        double s = SocatJob(sink, job, kJob);
        double q = SpoolerJob(sink, job, kJob);
        if (s < 0 || q < 0) {
            std::fprintf(stderr, "bench_Spooler: a job failed\n");
            return 1;
        }
        socatBest = std::min(socatBest, s);
        spoolerBest = std::min(spoolerBest, q);
        ratios.push_back(s / q);
    }
    std::sort(ratios.begin(), ratios.end());
    const long peakAfter = PeakKiB();
    const double mb = double(kJob) / (1024 * 1024);
    std::printf("one job of %.0f MiB, %d rounds: socat best %.0f MiB/s, spooler best %.0f MiB/s, "
                "median ratio %.2f (goal >= 0.80); peak resident memory grew by %.1f MiB during the jobs\n",
                mb, kRounds, mb / socatBest, mb / spoolerBest, ratios[kRounds / 2],
                double(peakAfter - peakBefore) / 1024);
    // The engine takes the last job away after the sink has it; then it stops.
    WaitForNoJobs();
    QvRestartSpooler();
    std::error_code ignored;
    std::filesystem::remove_all(dir, ignored);
    return 0;
}
