// One large job through StartDocPrinter, WritePrinter and EndDocPrinter, the
// spooler engine and the Standard TCP/IP Port monitor to a loopback sink,
// against socat copying the same file to the same sink in the same run. The
// engine streams the job through its spool file: its peak resident memory
// must not grow by anything like the job's size. Prints the ratios.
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
#include "platform/spooler/SpoolerEngine.h"
#include "platform/spooler/TcpXcv.h"
#include "platform/spooler/WinSpool.h"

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

    std::string error;
    if (!QvRegImport("Windows Registry Editor Version 5.00\n\n"
                     "[HKEY_LOCAL_MACHINE\\SYSTEM\\CurrentControlSet\\Control\\Print\\Environments\\Windows x64"
                     "\\Drivers\\Version-3\\Bench Driver]\n\"Driver\"=\"bench.dll\"\n",
                     &error)) {
        std::fprintf(stderr, "bench_Spooler: %s\n", error.c_str());
        return 1;
    }
    PORT_DATA_1 port = {};
    const std::u16string name = u"IP_bench", host = u"127.0.0.1";
    std::copy(name.begin(), name.end(), port.sztPortName);
    std::copy(host.begin(), host.end(), port.sztHostAddress);
    port.dwVersion = 1;
    port.dwProtocol = PROTOCOL_RAWTCP_TYPE;
    port.cbSize = sizeof(port);
    port.dwPortNumber = DWORD(sink.Port());
    PRINTER_DEFAULTSA admin = {nullptr, nullptr, SERVER_ACCESS_ADMINISTER};
    HANDLE xcv = nullptr;
    DWORD needed = 0, status = 0;
    if (!OpenPrinterA(",XcvMonitor Standard TCP/IP Port", &xcv, &admin)
        || !XcvDataW(xcv, u"AddPort", reinterpret_cast<PBYTE>(&port), sizeof(port), nullptr, 0, &needed, &status)
        || status != 0) {
        std::fprintf(stderr, "bench_Spooler: the port could not be added (%u)\n", unsigned(status));
        return 1;
    }
    ClosePrinter(xcv);
    PRINTER_INFO_2A info = {};
    info.pPrinterName = const_cast<char*>("Bench");
    info.pPortName = const_cast<char*>("IP_bench");
    info.pDriverName = const_cast<char*>("Bench Driver");
    HANDLE added = AddPrinterA(nullptr, 2, reinterpret_cast<LPBYTE>(&info));
    if (!added) {
        std::fprintf(stderr, "bench_Spooler: the printer could not be added (%u)\n", unsigned(GetLastError()));
        return 1;
    }
    ClosePrinter(added);

    const long peakBefore = PeakKiB();
    std::vector<double> ratios;
    double socatBest = 1e9, spoolerBest = 1e9;
    for (int round = 0; round < kRounds; ++round) {
        double s = SocatJob(sink, job);
        double q = SpoolerJob(sink, job);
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
    QvRestartSpooler();
    std::error_code ignored;
    std::filesystem::remove_all(dir, ignored);
    return 0;
}
