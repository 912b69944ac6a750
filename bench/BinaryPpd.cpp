// Loading the binary PPDs of 200 of Debian's real PPDs through PpdCreate
// (both files opened, their times compared, the block read, every offset,
// count and table checked and the records built), against the bare reading
// of the same files: open, mmap, memcpy into a new block, close; and against
// the file calls alone that the load makes through the platform (both files
// opened, their times read, the block read), which shows what the checks
// and the records add. Also prints what a parse and pack of the same PPDs
// costs. Best of several rounds.
#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "DriverBench.h"
#include "platform/win32/File.h"
#include "platform/win32/Machine.h"
#include "platform/win32/SystemVersion.h"
#include "platform/win32/Utf16.h"
#include "ui/BinaryPpd.h"

namespace {

const int kPpds = 200;
const int kRounds = 5;

double Seconds(std::chrono::steady_clock::time_point start)
{
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

double LoadAll(const std::vector<std::u16string>& paths)
{
    const auto start = std::chrono::steady_clock::now();
    for (const std::u16string& path : paths) {
        PPDOBJ* ppd = PpdCreate(path.c_str());
        if (!ppd)
            return -1;
        PpdDelete(ppd);
    }
    return Seconds(start);
}

double CopyAll(const std::vector<std::string>& files)
{
    const auto start = std::chrono::steady_clock::now();
    for (const std::string& file : files) {
        const int fd = ::open(file.c_str(), O_RDONLY | O_CLOEXEC);
        struct stat info;
        if (fd < 0 || ::fstat(fd, &info) != 0)
            return -1;
        void* view = ::mmap(nullptr, (size_t)info.st_size, PROT_READ, MAP_PRIVATE, fd, 0);
        BYTE* block = new BYTE[info.st_size];
        std::memcpy(block, view, (size_t)info.st_size);
        ::munmap(view, (size_t)info.st_size);
        ::close(fd);
        // Read, as the loader reads every byte it keeps.
        volatile BYTE last = block[info.st_size - 1];
        (void)last;
        delete[] block;
    }
    return Seconds(start);
}

double PlatformReadAll(const std::vector<std::u16string>& paths)
{
    const auto start = std::chrono::steady_clock::now();
    for (size_t i = 0; i < paths.size(); ++i) {
        HANDLE ppd = CreateFileA(QvUtf8(paths[i].c_str()).c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr,
                                 OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
        WCHAR bpdName[260];
        GenerateBpdFilename(bpdName, paths[i].c_str());
        HANDLE bpd = CreateFileA(QvUtf8(bpdName).c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING,
                                 FILE_ATTRIBUTE_NORMAL, nullptr);
        FILETIME times[2];
        LARGE_INTEGER size;
        if (ppd == INVALID_HANDLE_VALUE || bpd == INVALID_HANDLE_VALUE || !GetFileTime(ppd, nullptr, nullptr, &times[0])
            || !GetFileTime(bpd, nullptr, nullptr, &times[1]) || !GetFileSizeEx(bpd, &size))
            return -1;
        BYTE* block = new BYTE[size.QuadPart];
        DWORD read = 0;
        const bool ok = ReadFile(bpd, block, (DWORD)size.QuadPart, &read, nullptr) && read == size.QuadPart;
        delete[] block;
        CloseHandle(ppd);
        CloseHandle(bpd);
        if (!ok)
            return -1;
    }
    return Seconds(start);
}

double ParseAndPackAll(const std::vector<std::u16string>& paths)
{
    const auto start = std::chrono::steady_clock::now();
    for (const std::u16string& path : paths) {
        BPDBLOCK block = PackPpdData(PPDOBJ_Create(path.c_str()));
        if (!block.bytes)
            return -1;
        BpdFree(&block);
    }
    return Seconds(start);
}

} // namespace

int main()
{
    const std::vector<std::string> names = PpdSample(QV_PPD_SAMPLE_SCRIPT, kPpds, QV_PPD_SAMPLE_DIR);
    if (names.empty()) {
        std::fprintf(stderr, "no sample of Debian's PPDs (openprinting-ppds missing)\n");
        return 1;
    }
    const std::string dir = OwnX86Machine("qvbench-bpd");
    if (dir.empty())
        return 1;

    std::vector<std::u16string> paths;
    std::vector<std::string> binaries;
    for (const std::string& name : names) {
        const std::string windowsPath = "C:\\Drivers\\W32X86\\3\\" + name;
        const std::string host = QvHostPath(windowsPath.c_str());
        std::filesystem::create_directories(std::filesystem::path(host).parent_path());
        std::filesystem::copy_file(std::string(QV_PPD_SAMPLE_DIR) + "/" + name, host);
        paths.push_back(QvUtf16(windowsPath.c_str()));
        WCHAR bpd[260];
        GenerateBpdFilename(bpd, paths.back().c_str());
        binaries.push_back(QvHostPath(QvUtf8(bpd).c_str()));
    }
    // The first load parses each PPD and writes its binary PPD.
    double parse = 1e9, load = 1e9, copy = 1e9, files = 1e9;
    bool ok = LoadAll(paths) >= 0;
    for (int round = 0; ok && round < kRounds; ++round) {
        const double p = ParseAndPackAll(paths), l = LoadAll(paths), c = CopyAll(binaries),
                     f = PlatformReadAll(paths);
        ok = p >= 0 && l >= 0 && c >= 0 && f >= 0;
        parse = std::min(parse, p);
        load = std::min(load, l);
        copy = std::min(copy, c);
        files = std::min(files, f);
    }
    std::filesystem::remove_all(dir);
    if (!ok) {
        std::fprintf(stderr, "a round failed\n");
        return 1;
    }
    const size_t count = paths.size();
    std::printf("binary PPDs of %zu sampled PPDs, best of %d rounds\n", count, kRounds);
    std::printf("  load through PpdCreate         %10.1f us/PPD   ratio to mmap+memcpy: %.2f (goal: at most 3)\n",
                load * 1e6 / count, load / copy);
    std::printf("  mmap and memcpy of the file    %10.1f us/PPD\n", copy * 1e6 / count);
    std::printf("  the load's platform file calls %10.1f us/PPD   ratio of the load to them: %.2f\n",
                files * 1e6 / count, load / files);
    std::printf("  parse and pack (no file)       %10.1f us/PPD   ratio to the load: %.2f\n", parse * 1e6 / count,
                parse / load);
    return 0;
}
