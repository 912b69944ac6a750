// A finished job that the EDF utility refuses, so that RunLocalEDF copies
// it to the printer unchanged behind its PostScript header in its blocks,
// against a plain client's WritePrinter of the same file in blocks of 4096
// and 65536 bytes, and dd with bs=4096 and bs=1M, all to the same loopback
// sink behind the Standard TCP/IP port of the 32-bit driver's printer, in
// one run. Prints each way's best throughput of the rounds and its ratio
// against the 65536-byte client, and whether 4096-byte blocks cost the
// client more than 20% against 65536-byte ones.
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "JobFile.h"
#include "SpoolerBench.h"
#include "platform/spooler/SpoolerEngine.h"
#include "platform/win32/File.h"
#include "platform/win32/Machine.h"
#include "platform/win32/Utf16.h"
#include "platform/winsock/WinSock.h"
#include "testing/DriverPackage.h"
#include "testing/MachineFolder.h"
#include "ui/EdfRun.h"

namespace {

const size_t kJob = 100u * 1024 * 1024;
const int kRounds = 3;
const char kPpd[] = "*PPD-Adobe: \"4.3\"\n*NickName: \"Hallvik Bench\"\n";
const char kHeader[] = "%!PS-Adobe-3.0\n";

// The Windows name of the job's file and its host path.
struct TJobFile {
    std::string host;
    std::string windows;
};

// The raw document on "Bench", its bytes given by the way between the
// document's start and its end; seconds until the sink has them all, -1
// when a step failed.
template <class TWrite> double RawDocument(qvtest::JobSink& sink, size_t size, TWrite write)
{
    const auto start = std::chrono::steady_clock::now();
    HANDLE printer = nullptr;
    if (!OpenPrinterA(const_cast<char*>("Bench"), &printer, nullptr))
        return -1;
    DOC_INFO_1A doc = {const_cast<char*>("large.ps"), nullptr, const_cast<char*>("RAW")};
    bool ok = StartDocPrinterA(printer, 1, reinterpret_cast<LPBYTE>(&doc)) != 0 && StartPagePrinter(printer);
    ok = ok && write(printer);
    ok = EndPagePrinter(printer) && ok;
    ok = EndDocPrinter(printer) && ok;
    ClosePrinter(printer);
    if (!ok || !sink.WaitForJob(size))
        return -1;
    const double seconds = Seconds(start);
    WaitForNoJobs();
    return seconds;
}

// A plain client's copy: the file read and written in blocks of that size.
double ClientJob(qvtest::JobSink& sink, const TJobFile& job, DWORD block)
{
    return RawDocument(sink, kJob, [&](HANDLE printer) {
        HANDLE file = CreateFileA(job.windows.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING,
                                  FILE_ATTRIBUTE_NORMAL, nullptr);
        if (file == INVALID_HANDLE_VALUE)
            return false;
        std::vector<BYTE> buffer(block);
        bool ok = true;
        for (DWORD read = 0; ok && ReadFile(file, buffer.data(), block, &read, nullptr) && read;) {
            DWORD written = 0;
            ok = WritePrinter(printer, buffer.data(), read, &written) && written == read;
        }
        CloseHandle(file);
        return ok;
    });
}

// The driver's run with the refusing utility: its fallback copies the file.
double FallbackJob(qvtest::JobSink& sink, const TJobFile& job, HMODULE driver)
{
    const std::u16string name = QvUtf16(job.windows);
    TManualDuplexRecord record = {};
    const double seconds = RawDocument(sink, kJob + sizeof(kHeader) - 1, [&](HANDLE printer) {
        RunLocalEDF(printer, driver, name.c_str(), &record);
        return record.spoolError == 0;
    });
    // Only a run the utility refused copied the file.
    const std::vector<std::string> refused = {"edf_add_document_file_w\t1\t" + job.windows, "return\t0x00000001"};
    return DriverPackage::TakeEdfJournal() == refused ? seconds : -1;
}

// dd of the file straight to the sink.
double DdJob(qvtest::JobSink& sink, const TJobFile& job, const char* blockSize)
{
    const auto start = std::chrono::steady_clock::now();
    const std::string command = "/bin/bash -c 'exec /bin/dd if=" + job.host + " bs=" + blockSize
                                + " status=none >/dev/tcp/127.0.0.1/" + std::to_string(sink.Port()) + "'";
    if (std::system(command.c_str()) != 0 || !sink.WaitForJob(kJob))
        return -1;
    return Seconds(start);
}

} // namespace

int main()
{
    WSADATA data;
    WSAStartup(MAKEWORD(2, 2), &data);
    MachineFolder machine;
    DriverPackage package("KQDRVP1.PPD", kPpd);
    qvtest::JobSink sink;
    if (!package.Installed() || !AddBenchPrinter("bench_EdfFallback", sink.Port(), DriverPackage::kDriverName)
        || !DriverPackage::PlaceEdfUtility()) {
        std::fprintf(stderr, "bench_EdfFallback: the printer or the EDF utility could not be installed: %s\n",
                     package.Error().c_str());
        return 1;
    }
    DriverPackage::SetEdfScript("reject\nno-callbacks\n");
    HMODULE driver = package.Load();
    TJobFile job;
    job.host = WriteJobFile(machine.Dir() + "/job.ps", kJob, 7);
    job.windows = QvWindowsPath(job.host);
    if (!driver) {
        std::fprintf(stderr, "bench_EdfFallback: the driver's module did not load (%u)\n", unsigned(GetLastError()));
        return 1;
    }

    struct TWay {
        const char* name;
        double best = 1e30;
    };
    TWay ways[] = {{"RunLocalEDF's fallback copy"}, {"client WritePrinter, 4096-byte blocks"},
                   {"client WritePrinter, 65536-byte blocks"}, {"dd bs=4096"}, {"dd bs=1M"}};
    for (int round = 0; round < kRounds; ++round) {
        const double seconds[] = {FallbackJob(sink, job, driver), ClientJob(sink, job, 4096),
                                  ClientJob(sink, job, 65536), DdJob(sink, job, "4096"), DdJob(sink, job, "1M")};
        for (size_t i = 0; i < std::size(ways); ++i) {
            if (seconds[i] < 0) {
                std::fprintf(stderr, "bench_EdfFallback: %s failed\n", ways[i].name);
                return 1;
            }
            ways[i].best = std::min(ways[i].best, seconds[i]);
        }
    }
    package.Unload(driver);
    const double mib = double(kJob) / (1024 * 1024);
    const double baseline = ways[2].best;
    std::printf("a job of %.0f MiB to the loopback sink behind the printer's port, best of %d rounds\n", mib,
                kRounds);
    for (const TWay& way : ways)
        std::printf("  %-40s %9.1f MiB/s   ratio to the 65536-byte client: %.3f\n", way.name, mib / way.best,
                    baseline / way.best);
    const double cost = ways[1].best / baseline - 1;
    std::printf("4096-byte blocks cost the client %.1f%% against 65536-byte blocks: %s 20%%\n", cost * 100,
                cost > 0.2 ? "more than" : "not more than");
    QvRestartSpooler();
    return 0;
}
