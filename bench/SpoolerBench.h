#pragma once
// What the spooler's benchmarks share: the "Bench" printer on a Standard
// TCP/IP port to the loopback sink, and one large job printed through it or
// copied by socat to the same sink.
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include "platform/registry/RegImport.h"
#include "platform/spooler/TcpXcv.h"
#include "platform/spooler/WinSpool.h"
#include "testing/JobSink.h"

inline double Seconds(const std::chrono::steady_clock::time_point& start)
{
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

// Seconds until the sink has the whole file; -1 when it failed.
inline double SocatJob(qvtest::JobSink& sink, const std::string& path, size_t size)
{
    auto start = std::chrono::steady_clock::now();
    std::string command = "/usr/bin/socat -u -b 262144 OPEN:" + path + ",rdonly TCP:127.0.0.1:"
        + std::to_string(sink.Port());
    if (std::system(command.c_str()) != 0 || !sink.WaitForJob(size))
        return -1;
    return Seconds(start);
}

// Seconds until the sink has the file printed as one raw document on
// "Bench"; -1 when it failed.
inline double SpoolerJob(qvtest::JobSink& sink, const std::string& path, size_t size)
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
    if (!ok || !sink.WaitForJob(size))
        return -1;
    return Seconds(start);
}

// The "Bench" printer on the spooler QvSpooler() chooses for the machine
// folder, of the bench driver or of another the machine has; false, with the
// reason on stderr after the program's name.
inline bool AddBenchPrinter(const char* program, int port, const char* driver = "Bench Driver")
{
    std::string error;
    if (!QvRegImport("Windows Registry Editor Version 5.00\n\n"
                     "[HKEY_LOCAL_MACHINE\\SYSTEM\\CurrentControlSet\\Control\\Print\\Environments\\Windows x64"
                     "\\Drivers\\Version-3\\Bench Driver]\n\"Driver\"=\"bench.dll\"\n",
                     &error)) {
        std::fprintf(stderr, "%s: %s\n", program, error.c_str());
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
        std::fprintf(stderr, "%s: the port could not be added (%u, %u)\n", program, unsigned(status),
                     unsigned(GetLastError()));
        return false;
    }
    ClosePrinter(xcv);
    PRINTER_INFO_2A info = {};
    info.pPrinterName = const_cast<char*>("Bench");
    info.pPortName = const_cast<char*>("IP_bench");
    info.pDriverName = const_cast<char*>(driver);
    HANDLE added = AddPrinterA(nullptr, 2, reinterpret_cast<LPBYTE>(&info));
    if (!added) {
        std::fprintf(stderr, "%s: the printer could not be added (%u)\n", program, unsigned(GetLastError()));
        return false;
    }
    ClosePrinter(added);
    return true;
}

// Polls until the spooler has taken the last job away, at most ten seconds.
inline void WaitForNoJobs()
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
