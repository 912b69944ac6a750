// The PostScript core's job path against dd in the same run: a GDI program
// sends 256 MiB of PostScript as PASSTHROUGH escapes on a printer of the
// core with KQRENDER, so every block goes through the core's spool-buffer
// write, the plug-in's write operation and the in-process spooler to a file
// port; then the same as a file job, which the plug-in writes itself. The
// baseline is dd copying the same bytes with the same buffer size into the
// same folder. Best of three rounds, wall time; a ratio above 1 is faster
// than dd.
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include "platform/gdi/WinGdi.h"
#include "platform/registry/RegImport.h"
#include "platform/spooler/WinSpool.h"
#include "platform/win32/Machine.h"
#include "platform/win32/Utf16.h"
#include "render/PlugInDevMode.h"
#include "testing/MachineFolder.h"

namespace {

// 268,435,456 bytes. In blocks of kBlock that makes 4,097 escapes per job: 4,096 full ones and a
// last one with the remaining 4,096 bytes.
const size_t kFileBytes = 256u << 20;
const size_t kBlock = 65535;  // the most one counted escape carries
const int kRounds = 3;
const int kPassthrough = 19;
constexpr DWORD kCoreSignature = 0x51565053;

// The steady clock never jumps when the system time is adjusted, so a difference of two readings
// is a true duration.
double Seconds(std::chrono::steady_clock::time_point start)
{
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

// Works in the order the steps depend on: the driver's files are put in the driver directory, the
// registry import then declares a driver made of those files, and AddPrinterA can find the driver
// by its name only after that. Returns false if the directory lookup, the import or AddPrinterA
// fails; errors in the folder and copy calls throw.
bool InstallPrinter()
{
    char directory[MAX_PATH] = {};
    DWORD needed = 0;
    if (!GetPrinterDriverDirectoryA(nullptr, nullptr, 1, reinterpret_cast<LPBYTE>(directory), sizeof(directory),
                                    &needed))
        return false;
    // The subfolder 3 has to agree with the Version-3 key in the registry text below.
    const std::string host = QvHostPath((std::string(directory) + "\\3").c_str());
    std::filesystem::create_directories(host);
    // copy_file without options throws when the target exists, so this needs a machine folder
    // where the printer has not been installed before.
    std::filesystem::copy_file(QV_KQRENDER_PATH, host + "/KQRENDER.so");
    std::filesystem::copy_file(QV_PSCORE_PATH, host + "/pscore.so");
    // The stream is a temporary that closes at the end of the statement, so the PPD is complete on
    // disk before the printer is added.
    std::ofstream(host + "/BENCH.PPD") << "*PPD-Adobe: \"4.3\"\n*ModelName: \"Bench\"\n*LanguageLevel: \"3\"\n";
    // The class ID is the same one bench/RenderPlugIn.cpp asks the library's class factory for.
    std::ofstream(host + "/KQRENDER.INI")
        << "[PlugIn]\nModule=KQRENDER.dll\nClassId={6D6ABF26-9F38-11D1-882A-00C04FB961EC}\nRole=Render\n";
    const char fixture[] =
        "Windows Registry Editor Version 5.00\n\n"
        "[HKEY_LOCAL_MACHINE\\SYSTEM\\CurrentControlSet\\Control\\Print\\Environments\\Windows x64\\Drivers\\"
        "Version-3\\Bench PostScript]\n"
        "\"Driver\"=\"pscore.dll\"\n\"Data File\"=\"BENCH.PPD\"\n\"Configuration File\"=\"KQUIPLUG.dll\"\n"
        "\"Dependent Files\"=multi:\"KQRENDER.dll\",\"KQRENDER.INI\"\n";
    if (!QvRegImport(fixture))
        return false;
    PRINTER_INFO_2A info = {};
    info.pPrinterName = const_cast<char*>("Bench");
    // The port has no fixed target, so each job names its output file in its DOCINFOW.
    info.pPortName = const_cast<char*>("FILE:");
    info.pDriverName = const_cast<char*>("Bench PostScript");
    HANDLE printer = AddPrinterA(nullptr, 2, reinterpret_cast<LPBYTE>(&info));
    // Only success matters here; CoreJob and QueueEmpty open the printer again by name.
    if (printer)
        ClosePrinter(printer);
    return printer != nullptr;
}

bool QueueEmpty()
{
    HANDLE printer = nullptr;
    // Starting at 1 makes a printer that cannot be opened count as a queue that is not empty.
    DWORD needed = 0, count = 1;
    BYTE buffer[4096];
    if (OpenPrinterA(const_cast<char*>("Bench"), &printer, nullptr)) {
        // A failed call may already have written 0 to count, for example when the job list does
        // not fit the buffer. Setting it back to 1 keeps CoreJob waiting instead of checking a
        // file that is still being written.
        if (!EnumJobsA(printer, 0, 16, 1, buffer, sizeof(buffer), &needed, &count))
            count = 1;
        ClosePrinter(printer);
    }
    return count == 0;
}

// The DEVMODE of a printer job, or of a file job into the given file.
std::vector<BYTE> DevMode(const char* file)
{
    // The public DEVMODE, the core's private data and the plug-in's part lie in one block in this
    // order, and dmDriverExtra covers everything after the first member.
    struct {
        DEVMODEW dm;
        OEM_DMEXTRAHEADER coreHeader;
        DWORD pagesPerSheet;
        DWORD booklet;
        PlugInDevMode part;
    } settings = {};
    settings.dm.dmSize = sizeof(DEVMODEW);
    settings.dm.dmDriverExtra = sizeof(settings) - sizeof(DEVMODEW);
    // 20 is the size of the core's own part: 12 bytes for the header's three DWORDs and 4 for each
    // of the two DWORDs after it.
    settings.coreHeader = {20, kCoreSignature, 1};
    settings.pagesPerSheet = 1;
    // Has to come before the file settings, which replace some of the defaults.
    SetPlugInDevModeDefaults(&settings.part);
    if (file) {
        settings.part.jobType = JobFile;
        const std::u16string name = QvUtf16(file);
        // Copies the characters without a terminator; the name has to fit in outputFile.
        std::memcpy(settings.part.outputFile, name.data(), name.size() * sizeof(WCHAR));
    }
    const BYTE* bytes = reinterpret_cast<const BYTE*>(&settings);
    return std::vector<BYTE>(bytes, bytes + sizeof(settings));
}

// Seconds until the job's bytes are all in their file; -1 when it failed.
double CoreJob(const std::string& source, const char* output, const char* file)
{
    const std::vector<BYTE> devMode = DevMode(file);
    // The DEVMODE is ready by now, but creating the DC and starting the document count towards the
    // job's time.
    const auto start = std::chrono::steady_clock::now();
    HDC dc = CreateDCW(u"WINSPOOL", u"Bench", nullptr, reinterpret_cast<const DEVMODEW*>(devMode.data()));
    if (!dc)
        return -1;
    // The DOCINFOW keeps only a pointer to these characters, so the string has to outlive
    // StartDocW.
    const std::u16string target = QvUtf16(output);
    DOCINFOW doc = {sizeof(DOCINFOW), u"bench", target.c_str(), nullptr, 0};
    bool ok = StartDocW(dc, &doc) > 0 && StartPage(dc) > 0;
    FILE* in = std::fopen(source.c_str(), "rb");
    // Two bytes in front of the data hold the count that a PASSTHROUGH block begins with.
    std::vector<char> block(2 + kBlock);
    size_t read = 0;
    while (ok && in && (read = std::fread(block.data() + 2, 1, kBlock, in)) > 0) {
        // The count goes low byte first: a full block of 65535 gives FF FF, and the last one of
        // 4096 gives 00 10.
        block[0] = char(read & 0xFF);
        block[1] = char(read >> 8);
        // The input size includes the two count bytes, while the result must equal the data bytes
        // alone; anything else ends the loop as a failure.
        ok = ExtEscape(dc, kPassthrough, int(2 + read), block.data(), 0, nullptr) == int(read);
    }
    if (in)
        std::fclose(in);
    ok = ok && EndPage(dc) > 0 && EndDoc(dc) > 0;
    DeleteDC(dc);
    // EndDoc can return while the spooler is still writing, so the clock runs on until the queue
    // is empty. The 2 ms sleep is also how finely the end is measured.
    while (ok && !QueueEmpty())
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    const std::string written = QvHostPath(file ? file : output);
    // The comparison is strict: the file must hold the whole payload and something more besides.
    // The size is read only if every step before succeeded.
    ok = ok && std::filesystem::file_size(written) > kFileBytes;
    return ok ? Seconds(start) : -1;
}

double DdCopy(const std::string& source, const std::string& target)
{
    const std::string command = "/usr/bin/dd if=" + source + " of=" + target + " bs=" + std::to_string(kBlock) +
                                " status=none";
    // The time includes starting the shell and dd itself.
    const auto start = std::chrono::steady_clock::now();
    return std::system(command.c_str()) == 0 ? Seconds(start) : -1;
}

} // namespace

int main()
{
    MachineFolder machine;
    const std::string folder = machine.Host("C:\\bench");
    std::filesystem::create_directories(folder);
    const std::string source = folder + "/source.ps";
    {
        // The inner scope closes the stream, so the source is fully written before a job or dd
        // reads it.
        std::ofstream out(source, std::ios::binary);
        const std::string line = "0 0 moveto 612 792 lineto stroke % a line of the job's PostScript\n";
        std::string chunk;
        // The line has 66 bytes, so the chunk stops at 993 lines, or 65,538 bytes.
        while (chunk.size() < kBlock)
            chunk += line;
        // The last write is cut to 57,346 bytes, so the file is exactly kFileBytes long although
        // written runs past it. The subtraction cannot wrap because the loop condition holds
        // whenever it is computed.
        for (size_t written = 0; written < kFileBytes; written += chunk.size())
            out.write(chunk.data(), std::streamsize(std::min(chunk.size(), kFileBytes - written)));
    }
    if (!InstallPrinter()) {
        std::fprintf(stderr, "the bench printer could not be installed\n");
        return 1;
    }
    double spooled = 1e30, fileJob = 1e30, dd = 1e30;
    for (int round = 0; round < kRounds; ++round) {
        const double printer = CoreJob(source, "C:\\bench\\spooled.ps", nullptr);
        const double file = CoreJob(source, "C:\\bench\\unused.ps", "C:\\bench\\file.ps");
        const double baseline = DdCopy(source, folder + "/dd.ps");
        if (printer < 0 || file < 0 || baseline < 0) {
            std::fprintf(stderr, "a round failed: spooled %.3f s, file %.3f s, dd %.3f s\n", printer, file, baseline);
            return 1;
        }
        spooled = std::min(spooled, printer);
        fileJob = std::min(fileJob, file);
        dd = std::min(dd, baseline);
    }
    const double mib = kFileBytes / 1048576.0;
    std::printf("%-34s %12s %12s %8s\n", "path", "ours MiB/s", "dd MiB/s", "ratio");
    // The ratio divides dd's time by the job's: with dd at 0.5 s and the job at 1.0 s it prints
    // 512 and 256 MiB/s and a ratio of 0.50.
    std::printf("%-34s %12.1f %12.1f %8.2f\n", "core, plug-in, spooler, file port", mib / spooled, mib / dd,
                dd / spooled);
    std::printf("%-34s %12.1f %12.1f %8.2f\n", "core, plug-in, file job", mib / fileJob, mib / dd, dd / fileJob);
    return 0;
}
