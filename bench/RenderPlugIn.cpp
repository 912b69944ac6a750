// The rendering plug-in's two byte paths against a baseline in the same run:
// 256 MiB of PostScript written as a file job through KQRENDER.so's write
// operation against dd copying the same file with the same buffer size into
// the same folder, and PASSTHROUGH image-mask blocks of 1 MiB through its
// escape hook, wrapped in its two calls, against a memcpy of three times the
// bytes (what the core copies of the three calls). Best of three rounds,
// wall time; a ratio above 1 is faster than the baseline.
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <string>
#include <vector>

#include "platform/pscore/PrintOem.h"
#include "platform/win32/Module.h"
#include "platform/win32/Utf16.h"
#include "render/PlugInDevMode.h"
#include "testing/MachineFolder.h"

namespace {

const size_t kFileBytes = 256u << 20;
// Used for the plug-in's writes and for dd alike; the 256 MiB file takes 1,024 such writes.
const size_t kBuffer = 256u << 10;
const size_t kBlock = 1u << 20;
const int kBlocks = 256;
const int kRounds = 3;
const CLSID kRenderClass = {0x6D6ABF26, 0x9F38, 0x11D1, {0x88, 0x2A, 0x00, 0xC0, 0x4F, 0xB9, 0x61, 0xEC}};

double Seconds(std::chrono::steady_clock::time_point start)
{
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

// Room for three blocks because MemcpyThrice gives each copy its own third. CoreEscape writes at
// the start on each call.
std::vector<BYTE> g_sink(3 * kBlock);

// The core's own escape: it copies each PASSTHROUGH block into the job.
ULONG CoreEscape(SURFOBJ*, ULONG, ULONG inSize, PVOID in, ULONG, PVOID)
{
    // Cut to the size of the sink, so a larger block cannot run past its end.
    std::memcpy(g_sink.data(), in, std::min<size_t>(inSize, g_sink.size()));
    return 1;
}

struct TPlugIn {
    HMODULE module = nullptr;
    IPrintOemPS2* object = nullptr;
    DRVENABLEDATA hooks{};
};

// Goes from the library's DllGetClassObject through the class factory to the plug-in object, and
// has that object fill in its hook table. A false result means the hooks and object must not be
// used.
bool Load(TPlugIn& plugIn)
{
    plugIn.module = LoadLibraryA(QV_KQRENDER_PATH);
    auto get = plugIn.module ? reinterpret_cast<LPFNGETCLASSOBJECT>(
                                   reinterpret_cast<void*>(GetProcAddress(plugIn.module, "DllGetClassObject")))
                             : nullptr;
    IClassFactory* factory = nullptr;
    if (!get || get(kRenderClass, IID_IClassFactory, reinterpret_cast<void**>(&factory)) != S_OK)
        return false;
    // The result is judged by the pointer, which starts as null and is tested below.
    factory->CreateInstance(nullptr, IID_IPrintOemPS2, reinterpret_cast<void**>(&plugIn.object));
    // The object holds its own reference, so the factory is no longer needed.
    factory->Release();
    // Exactly two hooks are expected, and the rest of the code goes by their position: slot 0 is
    // called as DrvStartDoc and slot 1 as DrvEscape.
    return plugIn.object && plugIn.object->EnableDriver(0x00030100, sizeof(plugIn.hooks), &plugIn.hooks) == S_OK &&
           plugIn.hooks.c == 2;
}

// The plug-in's PDEV for one job of the given type and output file.
struct TJob {
    // After Open, devobj points to dm and part, and surface points to devobj. The plug-in is
    // handed these addresses, so a job must not be moved or copied until DisablePDEV.
    DEVMODEW dm{};
    PlugInDevMode part;
    DEVOBJ devobj{};
    SURFOBJ surface{};
    // The core's side of the hook table, with DrvEscape as its one entry. Open passes it to
    // EnablePDEV, which is how the plug-in learns of CoreEscape.
    DRVFN core[1] = {{INDEX_DrvEscape, reinterpret_cast<PFN>(&CoreEscape)}};

    // Follows the order in which a core would call: default settings, then the job's own, then
    // EnablePDEV, then the start of the document. Returns false if EnablePDEV or the DrvStartDoc
    // hook refuses.
    bool Open(TPlugIn& plugIn, const char* output)
    {
        dm.dmSize = sizeof(dm);
        dm.dmDriverExtra = sizeof(part);
        OEMDMPARAM param{};
        param.pOEMDMOut = &part;
        param.cbBufSize = sizeof(part);
        // part has no initial values of its own; this call is what fills it, so the job type and
        // file name can be set only afterwards.
        plugIn.object->DevMode(OEMDM_DEFAULT, &param);
        part.jobType = JobFile;
        const std::u16string name = QvUtf16(output);
        std::memcpy(part.outputFile, name.data(), name.size() * sizeof(WCHAR));
        devobj.dwSize = sizeof(devobj);
        devobj.hPrinter = reinterpret_cast<HANDLE>(1);
        devobj.pPublicDM = &dm;
        devobj.pOEMDM = &part;
        DRVENABLEDATA enable{0x00030100, 1, core};
        PDEVOEM record = nullptr;
        if (plugIn.object->EnablePDEV(&devobj, nullptr, 0, nullptr, 0, nullptr, 0, nullptr, &enable, &record) != S_OK)
            return false;
        // Has to be set before the hook below runs: a hook gets only the surface and reaches the
        // plug-in's record through dhpdev and then pdevOEM.
        devobj.pdevOEM = record;
        surface.dhpdev = &devobj;
        // A mutable string, since DrvStartDoc takes a non-const pointer.
        std::u16string doc = u"bench";
        return reinterpret_cast<PFN_DrvStartDoc>(plugIn.hooks.pdrvfn[0].pfn)(&surface, doc.data(), 1);
    }
};

double PlugInFileJob(TPlugIn& plugIn, const std::string& source)
{
    TJob job;
    // Starting the job, including the DrvStartDoc hook, happens before the clock.
    if (!job.Open(plugIn, "C:\\bench\\plugin.ps"))
        return -1;
    const auto start = std::chrono::steady_clock::now();
    FILE* in = std::fopen(source.c_str(), "rb");
    std::vector<char> buffer(kBuffer);
    bool ok = in != nullptr;
    size_t read = 0;
    while (ok && (read = std::fread(buffer.data(), 1, buffer.size(), in)) > 0) {
        DWORD written = 0;
        // A short write counts as a failure even when the call returns S_OK.
        ok = plugIn.object->WritePrinter(&job.devobj, buffer.data(), DWORD(read), &written) == S_OK &&
             written == read;
    }
    if (in)
        std::fclose(in);
    // Comes before the clock is read, so whatever the plug-in still does to finish the job is part
    // of its time.
    plugIn.object->DisablePDEV(&job.devobj);
    return ok ? Seconds(start) : -1;
}

double DdCopy(const std::string& source, const std::string& target)
{
    const std::string command = "/usr/bin/dd if=" + source + " of=" + target + " bs=" +
                                std::to_string(kBuffer) + " status=none";
    const auto start = std::chrono::steady_clock::now();
    return std::system(command.c_str()) == 0 ? Seconds(start) : -1;
}

// Builds the block as a 2-byte count, the opening text from byte 2, filler of '0' characters, and
// the closing text flush with the block's end.
std::vector<BYTE> ImagemaskBlock()
{
    std::vector<BYTE> block(kBlock, '0');
    // The largest value the 16-bit count can hold. It cannot express 1 MiB; the full length
    // reaches the hook through its size argument.
    const WORD count = 65535;
    std::memcpy(block.data(), &count, 2);
    const char opening[] = "userdict /GpPBeg";
    const char closing[] = "] ds imagemask grestore} for pop} forGSE";
    // sizeof minus 1 leaves out the literal's terminating zero, here and for the closing text.
    std::memcpy(block.data() + 2, opening, sizeof(opening) - 1);
    std::memcpy(block.data() + kBlock - (sizeof(closing) - 1), closing, sizeof(closing) - 1);
    return block;
}

// Times only the hook calls; unlike in PlugInFileJob, opening and closing the job stay outside the
// clock. What the hook passes on lands in CoreEscape, so no file write by the core is included.
double PlugInWrapping(TPlugIn& plugIn, std::vector<BYTE>& block)
{
    TJob job;
    if (!job.Open(plugIn, "C:\\bench\\unused.ps"))
        return -1;
    auto hook = reinterpret_cast<PFN_DrvEscape>(plugIn.hooks.pdrvfn[1].pfn);
    const auto start = std::chrono::steady_clock::now();
    for (int i = 0; i < kBlocks; ++i)
        hook(&job.surface, PASSTHROUGH, ULONG(block.size()), block.data(), 0, nullptr);
    const double seconds = Seconds(start);
    plugIn.object->DisablePDEV(&job.devobj);
    return seconds;
}

// Moves 256 * 3 blocks, or 768 MiB in all, for 256 MiB of payload.
double MemcpyThrice(const std::vector<BYTE>& block)
{
    const auto start = std::chrono::steady_clock::now();
    for (int i = 0; i < kBlocks; ++i)
        for (int copy = 0; copy < 3; ++copy)
            std::memcpy(g_sink.data() + copy * kBlock, block.data(), kBlock);
    return Seconds(start);
}

} // namespace

int main()
{
    MachineFolder machine;
    const std::string folder = machine.Host("C:\\bench");
    std::system(("mkdir -p '" + folder + "'").c_str());
    const std::string source = folder + "/source.ps";
    {
        std::ofstream out(source, std::ios::binary);
        std::string line = "0 0 moveto 612 792 lineto stroke % a line of the job's PostScript\n";
        std::string chunk;
        // Stops at 3,972 lines of 66 bytes, or 262,152 bytes. The last of the 1,024 writes is cut
        // by 8,192 bytes, which makes the file exactly kFileBytes long.
        while (chunk.size() < kBuffer)
            chunk += line;
        for (size_t written = 0; written < kFileBytes; written += chunk.size())
            out.write(chunk.data(), std::streamsize(std::min(chunk.size(), kFileBytes - written)));
    }
    TPlugIn plugIn;
    if (!Load(plugIn)) {
        std::fprintf(stderr, "KQRENDER.so could not be loaded from %s\n", QV_KQRENDER_PATH);
        return 1;
    }
    std::vector<BYTE> block = ImagemaskBlock();
    double ours = 1e30, dd = 1e30, wrapping = 1e30, copies = 1e30;
    for (int round = 0; round < kRounds; ++round) {
        const double file = PlugInFileJob(plugIn, source);
        const double baseline = DdCopy(source, folder + "/dd.ps");
        const double wrapped = PlugInWrapping(plugIn, block);
        // Checked before the minimum is taken, since -1 would otherwise win as the best time.
        if (file < 0 || baseline < 0 || wrapped < 0) {
            std::fprintf(stderr, "a round failed: plug-in %.3f s, dd %.3f s, wrapping %.3f s\n", file, baseline,
                         wrapped);
            return 1;
        }
        ours = std::min(ours, file);
        dd = std::min(dd, baseline);
        wrapping = std::min(wrapping, wrapped);
        copies = std::min(copies, MemcpyThrice(block));
    }
    const double fileMib = kFileBytes / 1048576.0;
    // Counts each payload block once, for the baseline too. If the copies take 0.1 s, the table
    // shows 2560 MiB/s although three times as much memory was moved.
    const double blockMib = double(kBlocks) * kBlock / 1048576.0;
    std::printf("%-28s %12s %12s %8s\n", "path", "ours MiB/s", "base MiB/s", "ratio");
    std::printf("%-28s %12.1f %12.1f %8.2f\n", "file job / dd", fileMib / ours, fileMib / dd, dd / ours);
    std::printf("%-28s %12.1f %12.1f %8.2f\n", "passthrough wrap / memcpy", blockMib / wrapping, blockMib / copies,
                copies / wrapping);
    // The object's code lives in the library, so it has to be released before the library is
    // unloaded.
    plugIn.object->Release();
    FreeLibrary(plugIn.module);
    return 0;
}
