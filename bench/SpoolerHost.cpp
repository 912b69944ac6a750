// The spooler's host process against what it stands between: one large job
// from this process through the host, its engine and the Standard TCP/IP Port
// monitor to a loopback sink, against socat copying the same file to the same
// sink; and OpenPrinter with ClosePrinter through the host against the same
// calls on the engine linked in-process (on a second machine folder without
// the "Spooler" service), in the same run. Prints the ratios.
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "JobFile.h"
#include "SpoolerBench.h"
#include "platform/service/WinSvc.h"
#include "platform/spooler/SpoolerEngine.h"
#include "platform/win32/Machine.h"

namespace {

const size_t kJob = 256u * 1024 * 1024;
const int kRounds = 5;

// OpenPrinter and ClosePrinter pairs per second.
double RoundTrips(int count)
{
    auto start = std::chrono::steady_clock::now();
    for (int i = 0; i < count; ++i) {
        HANDLE printer = nullptr;
        if (!OpenPrinterA("Bench", &printer, nullptr) || !ClosePrinter(printer))
            return -1;
    }
    return count / Seconds(start);
}

} // namespace

int main()
{
    char folder[] = "/tmp/qvbench-host-XXXXXX";
    if (!::mkdtemp(folder))
        return 1;
    const std::string dir = folder;
    const std::string hosted = dir + "/hosted", local = dir + "/local";
    std::string job = WriteJobFile(dir + "/large.ps", kJob, 7);
    qvtest::JobSink sink;

    ::setenv("QUORVANE_MACHINE_DIR", local.c_str(), 1);
    if (!AddBenchPrinter("bench_SpoolerHost", sink.Port()))
        return 1;
    ::setenv("QUORVANE_MACHINE_DIR", hosted.c_str(), 1);
    SC_HANDLE manager = OpenSCManagerA(nullptr, nullptr, SC_MANAGER_ALL_ACCESS);
    SC_HANDLE service = manager ? CreateServiceA(manager, "Spooler", nullptr, SERVICE_ALL_ACCESS,
                                                 SERVICE_WIN32_OWN_PROCESS, SERVICE_DEMAND_START,
                                                 SERVICE_ERROR_NORMAL, QvWindowsPath(QV_SPOOLER_HOST).c_str(),
                                                 nullptr, nullptr, nullptr, nullptr, nullptr)
                                : nullptr;
    if (!service || !StartServiceA(service, 0, nullptr)) {
        std::fprintf(stderr, "bench_SpoolerHost: the spooler's service did not start (%u)\n",
                     unsigned(GetLastError()));
        return 1;
    }
    if (!AddBenchPrinter("bench_SpoolerHost", sink.Port()))
        return 1;

    std::vector<double> ratios;
    double socatBest = 1e9, hostBest = 1e9;
    for (int round = 0; round < kRounds; ++round) {
        double s = SocatJob(sink, job, kJob);
        double q = SpoolerJob(sink, job, kJob);
        if (s < 0 || q < 0) {
            std::fprintf(stderr, "bench_SpoolerHost: a job failed\n");
            return 1;
        }
        socatBest = std::min(socatBest, s);
        hostBest = std::min(hostBest, q);
        ratios.push_back(s / q);
    }
    std::sort(ratios.begin(), ratios.end());
    const double mb = double(kJob) / (1024 * 1024);
    std::printf("one job of %.0f MiB from a client through the host, %d rounds: socat best %.0f MiB/s, "
                "host best %.0f MiB/s, median ratio %.2f (goal >= 0.80)\n",
                mb, kRounds, mb / socatBest, mb / hostBest, ratios[kRounds / 2]);
    WaitForNoJobs();

    const int kPairs = 20000;
    double hostRate = RoundTrips(kPairs);
    ::setenv("QUORVANE_MACHINE_DIR", local.c_str(), 1);
    double localRate = RoundTrips(kPairs);
    ::setenv("QUORVANE_MACHINE_DIR", hosted.c_str(), 1);
    std::printf("OpenPrinter+ClosePrinter: through the host %.0f/s, in-process %.0f/s, ratio %.2f\n", hostRate,
                localRate, hostRate / localRate);

    SERVICE_STATUS status = {};
    ControlService(service, SERVICE_CONTROL_STOP, &status);
    for (int i = 0; i < 2000 && QueryServiceStatus(service, &status) && status.dwCurrentState != SERVICE_STOPPED; ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    DeleteService(service);
    CloseServiceHandle(service);
    CloseServiceHandle(manager);
    ::setenv("QUORVANE_MACHINE_DIR", local.c_str(), 1);
    QvRestartSpooler();
    std::error_code ignored;
    std::filesystem::remove_all(dir, ignored);
    return 0;
}
