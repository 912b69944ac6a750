// The monitor's plain stream (port type 21) alone, without the spooler: one
// large job handed to the transport in the spooler's writes of 256 KiB, which
// it sends in its pieces of 4096 bytes, looking at the printer before each,
// against socat copying the same file to the same sink in the same run.
// Prints the median ratio of the rounds.
#include <stdlib.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "JobFile.h"
#include "SpoolerBench.h"
#include "monitor/PortData.h"
#include "monitor/PortTransports.h"
#include "printconfig/PortConfig.h"

namespace {

const size_t kJob = 256u * 1024 * 1024;
const DWORD kSpoolerWrite = 256 * 1024;
const int kRounds = 5;

// Seconds until the sink has the whole job sent through the transport; -1
// when a step failed.
double MonitorJob(qvtest::JobSink& sink, const std::string& job)
{
    auto port = std::make_unique<CPortData>(u"QuorvanePort21:");
    if (!port->m_portConfig.Read("QuorvanePort21:", QuorvaneMonitorName))
        return -1;
    port->ReloadRemoteHosts(port->m_portConfig.GetEffectiveRemoteHosts());
    port->m_jobSequence = 1;
    port->m_docName = "large.ps";
    const auto start = std::chrono::steady_clock::now();
    DWORD address = 0;
    BOOL cancel = FALSE;
    CString message;
    if (OpenLPDPort(*port, address, cancel, message) != 0)
        return -1;
    for (size_t done = 0; done < job.size(); done += kSpoolerWrite) {
        DWORD written = 0;
        const DWORD piece = DWORD(std::min<size_t>(kSpoolerWrite, job.size() - done));
        if (WriteLPDPort(*port, (LPBYTE)job.data() + done, piece, written) != 0)
            return -1;
    }
    if (CloseLPDPort(*port) != 0 || !sink.WaitForJob(job.size(), std::chrono::seconds(600)))
        return -1;
    return Seconds(start);
}

} // namespace

int main()
{
    char folder[] = "/tmp/qvbench-monstream-XXXXXX";
    if (!::mkdtemp(folder))
        return 1;
    const std::string dir = folder;
    ::setenv("QUORVANE_MACHINE_DIR", (dir + "/machine").c_str(), 1);
    WSADATA data;
    WSAStartup(MAKEWORD(2, 2), &data);
    qvtest::JobSink sink;
    const std::string path = WriteJobFile(dir + "/large.ps", kJob, 7);
    std::string job(kJob, '\0');
    std::ifstream(path, std::ios::binary).read(job.data(), std::streamsize(kJob));
    const std::string host = "127.0.0.1:" + std::to_string(sink.Port());
    if (!WritePortConfig("QuorvanePort21:", PortTypeQorLPD, "Plain", 0, 0, 0, host.c_str(), "", 0, 0, 0, "", 0)) {
        std::fprintf(stderr, "bench_MonitorStream: the port could not be set up\n");
        return 1;
    }
    std::vector<double> ratios;
    double bestSocat = 1e9, bestMonitor = 1e9;
    for (int round = 0; round < kRounds; ++round) {
        const double s = SocatJob(sink, path, kJob);
        const double m = MonitorJob(sink, job);
        if (s < 0 || m < 0) {
            std::fprintf(stderr, "bench_MonitorStream: a job failed (%.2f %.2f)\n", s, m);
            return 1;
        }
        bestSocat = std::min(bestSocat, s);
        bestMonitor = std::min(bestMonitor, m);
        ratios.push_back(s / m);
    }
    std::sort(ratios.begin(), ratios.end());
    const double mb = double(kJob) / (1024 * 1024);
    std::printf("one job of %.0f MiB through the plain stream alone (port type 21), %d rounds:\n", mb, kRounds);
    std::printf("  socat best %.0f MiB/s, stream best %.0f MiB/s, median ratio %.2f (goal >= 0.8)\n",
                mb / bestSocat, mb / bestMonitor, ratios[ratios.size() / 2]);
    std::error_code ignored;
    std::filesystem::remove_all(dir, ignored);
    return 0;
}
