// The spooler's host process against what it stands between: one large job
// from this process through the host, its engine and the Standard TCP/IP Port
// monitor to a loopback sink, against socat copying the same file to the same
// sink; and OpenPrinter with ClosePrinter through the host against the same
// calls on the engine linked in-process (on a second machine folder without
// the "Spooler" service), in the same run. Prints the ratios.
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "testing/JobSink.h"
#include "JobFile.h"
#include "platform/registry/RegImport.h"
#include "platform/service/WinSvc.h"
#include "platform/win32/Machine.h"
#include "platform/spooler/SpoolerEngine.h"
#include "platform/spooler/TcpXcv.h"
#include "platform/spooler/WinSpool.h"

namespace {

const size_t kJob = 256u * 1024 * 1024;
const int kRounds = 5;

double Seconds(const std::chrono::steady_clock::time_point& start)
{
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

double SocatJob(qvtest::JobSink& sink, const std::string& path)
{
    auto start = std::chrono::steady_clock::now();
    std::string command = "/usr/bin/socat -u -b 262144 OPEN:" + path + ",rdonly TCP:127.0.0.1:"
        + std::to_string(sink.Port());
    if (std::system(command.c_str()) != 0 || !sink.WaitForJob(kJob))
        return -1;
    return Seconds(start);
}

double SpoolerJob(qvtest::JobSink& sink, const std::string& path)
{
    auto start = std::chrono::steady_clock::now();
    HANDLE printer = nullptr;
    if (!OpenPrinterA("Bench", &printer, nullptr))
        return -1;
    DOC_INFO_1A doc = {const_cast<char*>("large.ps"), nullptr, const_cast<char*>("RAW")};
    if (StartDocPrinterA(printer, 1, reinterpret_cast<LPBYTE>(&doc)) == 0)
        return -1;
    std::ifstream file(path, std::ios::binary);
    std::vector<char> buffer(262144);
    bool ok = true;
    while (ok && file) {
        file.read(buffer.data(), std::streamsize(buffer.size()));
        DWORD written = 0;
        ok = file.gcount() == 0 || (WritePrinter(printer, buffer.data(), DWORD(file.gcount()), &written)
                                    && written == DWORD(file.gcount()));
    }
    ok = EndDocPrinter(printer) && ok;
    ClosePrinter(printer);
    if (!ok || !sink.WaitForJob(kJob))
        return -1;
    return Seconds(start);
}

// The bench printer on a machine folder, reached as QvSpooler() chooses.
bool AddBenchPrinter(int port)
{
    std::string error;
    if (!QvRegImport("Windows Registry Editor Version 5.00\n\n"
                     "[HKEY_LOCAL_MACHINE\\SYSTEM\\CurrentControlSet\\Control\\Print\\Environments\\Windows x64"
                     "\\Drivers\\Version-3\\Bench Driver]\n\"Driver\"=\"bench.dll\"\n",
                     &error)) {
        std::fprintf(stderr, "bench_SpoolerHost: %s\n", error.c_str());
        return false;
    }
    PORT_DATA_1 data = {};
    const std::u16string name = u"IP_bench", host = u"127.0.0.1";
    std::copy(name.begin(), name.end(), data.sztPortName);
    std::copy(host.begin(), host.end(), data.sztHostAddress);
    data.dwVersion = 1;
    data.dwProtocol = PROTOCOL_RAWTCP_TYPE;
    data.cbSize = sizeof(data);
    data.dwPortNumber = DWORD(port);
    PRINTER_DEFAULTSA admin = {nullptr, nullptr, SERVER_ACCESS_ADMINISTER};
    HANDLE xcv = nullptr;
    DWORD needed = 0, status = 0;
    if (!OpenPrinterA(",XcvMonitor Standard TCP/IP Port", &xcv, &admin)
        || !XcvDataW(xcv, u"AddPort", reinterpret_cast<PBYTE>(&data), sizeof(data), nullptr, 0, &needed, &status)
        || status != 0) {
        std::fprintf(stderr, "bench_SpoolerHost: the port could not be added (%u)\n", unsigned(GetLastError()));
        return false;
    }
    ClosePrinter(xcv);
    PRINTER_INFO_2A info = {};
    info.pPrinterName = const_cast<char*>("Bench");
    info.pPortName = const_cast<char*>("IP_bench");
    info.pDriverName = const_cast<char*>("Bench Driver");
    HANDLE added = AddPrinterA(nullptr, 2, reinterpret_cast<LPBYTE>(&info));
    if (!added) {
        std::fprintf(stderr, "bench_SpoolerHost: the printer could not be added (%u)\n", unsigned(GetLastError()));
        return false;
    }
    ClosePrinter(added);
    return true;
}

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

void WaitForNoJobs()
{
    for (int i = 0; i < 2000; ++i) {
        HANDLE printer = nullptr;
        DWORD jobs = 1, count = 0;
        if (OpenPrinterA("Bench", &printer, nullptr)) {
            EnumJobsA(printer, 0, 10, 3, nullptr, 0, &jobs, &count);
            ClosePrinter(printer);
        }
        if (jobs == 0)
            break;
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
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
    if (!AddBenchPrinter(sink.Port()))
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
    if (!AddBenchPrinter(sink.Port()))
        return 1;

    std::vector<double> ratios;
    double socatBest = 1e9, hostBest = 1e9;
    for (int round = 0; round < kRounds; ++round) {
        double s = SocatJob(sink, job);
        double q = SpoolerJob(sink, job);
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
