// The installer's file layer on install media: ZipExtractFiles of a 100 MB
// archive of 5,000 members (made by Python's zipfile at the start) into a
// fresh folder against `unzip -q -o`, ZipListFiles against `unzip -Z1`, and
// Uncompress::UncompressFile of a 50 MB SZDD file (made by mscompress)
// against `msexpand`, in one run: best of the rounds, times in milliseconds
// and the ratios printed.
#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "base/Uncompress.h"
#include "base/Zip.h"
#include "platform/win32/Machine.h"

// Builds its inputs in a temporary folder named after the process id, then times the program's own
// calls in process and the command line tools as child processes. Each measurement is a lambda
// passed to Best, and -1 marks a failure from the innermost timer up to the printed table. The
// folder is removed before the table is printed, so whatever the report needs from it has to be
// read first.
extern char** environ;

namespace {

constexpr int kRounds = 3;
constexpr int kExtractRounds = 2;
// The 50 MB expansion takes long enough that one round each is steady.
constexpr int kExpandRounds = 1;
// Offset of the stored name's missing character in the SZDD header.
constexpr long kMissingCharAt = 9;

// 5,000 members of 20,000 bytes in 50 folders, half random and half text,
// so that deflate has work to do both ways.
const char* kMakeArchive = R"(
import os, random, sys, zipfile
random.seed(47)
with zipfile.ZipFile(sys.argv[1], "w", zipfile.ZIP_DEFLATED) as archive:
    for i in range(5000):
        data = os.urandom(10000) + (("line %d of member %d\n" % (i, i)) * 1000).encode()[:10000]
        archive.writestr(zipfile.ZipInfo("folder%02d/member%04d.bin" % (i % 50, i), (2020, 1, 2, 3, 4, 6)), data)
)";

double Milliseconds(std::chrono::steady_clock::time_point start)
{
    return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
}

// Wall time of a program with its output sent to the file; -1 when it fails.
double RunMilliseconds(std::vector<std::string> arguments, const std::string& output = "/dev/null",
                       const std::string& input = "/dev/null")
{
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    // Only standard input and output are redirected; standard error is inherited, so a tool's own
    // messages still reach the terminal.
    posix_spawn_file_actions_addopen(&actions, 0, input.c_str(), O_RDONLY, 0);
    posix_spawn_file_actions_addopen(&actions, 1, output.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    // The pointers refer to the strings in the by-value parameter, which outlives the spawn; the
    // array must end with a null pointer.
    std::vector<char*> argv;
    for (std::string& argument : arguments)
        argv.push_back(argument.data());
    argv.push_back(nullptr);
    // The clock covers process creation and exit as well, so a tool's figure includes its startup.
    const auto start = std::chrono::steady_clock::now();
    pid_t pid = 0;
    int status = 0;
    // The order matters: pid and status mean something only after the spawn and then the wait
    // succeeded. Death by a signal counts as failure, as does a nonzero exit code.
    const bool ran = posix_spawnp(&pid, argv[0], &actions, nullptr, argv.data(), environ) == 0 &&
                     waitpid(pid, &status, 0) == pid && WIFEXITED(status) && WEXITSTATUS(status) == 0;
    const double elapsed = Milliseconds(start);
    posix_spawn_file_actions_destroy(&actions);
    return ran ? elapsed : -1;
}

// Keeps the smallest time, so rounds of 120, 95 and 101 ms give 95. One failed round makes the
// whole result -1 and skips the rest.
template <typename Work>
double Best(int rounds, Work work)
{
    double best = 1e300;
    for (int round = 0; round < rounds; ++round) {
        const double elapsed = work(round);
        if (elapsed < 0)
            return -1;
        best = std::min(best, elapsed);
    }
    return best;
}

template <typename Work>
double Timed(Work work)
{
    const auto start = std::chrono::steady_clock::now();
    // The condition runs the work before the clock is read again, so the elapsed time includes it.
    return work() ? Milliseconds(start) : -1;
}

PathObject Folder(const std::string& windowsPath)
{
    PathObject path;
    path.SetDirectory(windowsPath);
    return path;
}

// The ratio is baseline over ours, so above 1 means ours is faster: 50 ms against 100 ms prints
// 2.00. It prints 0.00 when either side failed.
void Row(const char* work, double ours, double baseline, const char* baselineName)
{
    std::printf("%-26s %10.1f %10.1f  %-12s %8.2f\n", work, ours, baseline, baselineName,
                ours > 0 && baseline > 0 ? baseline / ours : 0.0);
}

} // namespace

int main()
{
    const char* tmp = std::getenv("TMPDIR");
    const std::string base = std::string(tmp && *tmp ? tmp : "/tmp") + "/qv-bench-install-" + std::to_string(getpid());
    std::filesystem::create_directories(base);
    const std::string archiveHost = base + "/media.zip";
    // With -c, Python passes the argument after the script as sys.argv[1], the archive's path.
    if (RunMilliseconds({"/usr/bin/python3", "-c", kMakeArchive, archiveHost}) < 0) {
        std::fprintf(stderr, "could not make the archive\n");
        return 1;
    }
    const PathObject archive(CStdStr(QvWindowsPath(archiveHost)));

    // Every round extracts into its own folder, so none meets the files of the one before.
    const double extract = Best(kExtractRounds, [&](int round) {
        const std::string target = base + "/ours" + std::to_string(round);
        return Timed([&] { return ZipExtractFiles(archive, Folder(QvWindowsPath(target))); });
    });
    const double unzipExtract = Best(kExtractRounds, [&](int round) {
        return RunMilliseconds({"unzip", "-q", "-o", archiveHost, "-d", base + "/unzip" + std::to_string(round)});
    });
    size_t members = 0;
    const double list = Best(kRounds, [&](int) {
        // Declared outside the timed lambda, so freeing the names is not measured.
        std::vector<CStdStr> names;
        return Timed([&] {
            const bool listed = ZipListFiles(archive, names);
            members = names.size();
            return listed;
        });
    });
    const double unzipList = Best(kRounds, [&](int) { return RunMilliseconds({"unzip", "-Z1", archiveHost}); });

    // 50 MB of text with some noise, compressed by mscompress.
    const std::string plainHost = base + "/BIG.DAT";
    {
        std::ofstream plain(plainHost, std::ios::binary);
        std::string block;
        // The unsigned product wraps at 32 bits, giving scattered but repeatable numbers: 0,
        // 35761, 4226 for the first three lines. The last line may overshoot 1 MiB, and the resize
        // cuts it.
        for (int i = 0; block.size() < (1u << 20); ++i)
            block += "driver data line " + std::to_string(i * 2654435761u % 100000) + "\n";
        block.resize(1u << 20);
        for (int i = 0; i < 50; ++i)
            plain << block;
    }
    const std::string compressedHost = base + "/BIG.DA_";
    double uncompress = -1, msexpand = -1;
    // The compressor's output is expected at BIG.DAT_, and the rename gives it the BIG.DA_ form.
    // If either step fails, both times stay -1.
    if (RunMilliseconds({"mscompress", plainHost}) >= 0 && std::rename((plainHost + "_").c_str(), compressedHost.c_str()) == 0) {
        // Mode r+b overwrites the one byte in place without truncating the file.
        if (FILE* file = std::fopen(compressedHost.c_str(), "r+b")) {
            std::fseek(file, kMissingCharAt, SEEK_SET);
            std::fputc('T', file);
            std::fclose(file);
        }
        const PathObject source(CStdStr(QvWindowsPath(compressedHost)));
        uncompress = Best(kExpandRounds, [&](int round) {
            const std::string target = base + "/expanded" + std::to_string(round);
            std::filesystem::create_directories(target);
            PathObject destination = Folder(QvWindowsPath(target));
            CStdStr installed;
            return Timed([&] { return Uncompress::UncompressFile(source, destination, installed, false); });
        });
        // Without file arguments the tool works from standard input to standard output, here a
        // real file so that its writes count too.
        msexpand = Best(kExpandRounds, [&](int) { return RunMilliseconds({"msexpand"}, base + "/msexpand.out", compressedHost); });
    }
    std::error_code error;
    const auto archiveSize = std::filesystem::file_size(archiveHost, error);
    std::filesystem::remove_all(base, error);

    std::printf("archive of %zu members, %.1f MB; SZDD of 50 MB (times in ms; best of %d extractions, %d listings, "
                "%d expansion)\n",
                members, (double)archiveSize / 1e6, kExtractRounds, kRounds, kExpandRounds);
    std::printf("%-26s %10s %10s  %-12s %8s\n", "work", "ours", "baseline", "", "base/ours");
    Row("ZipExtractFiles", extract, unzipExtract, "unzip -q -o");
    Row("ZipListFiles", list, unzipList, "unzip -Z1");
    Row("Uncompress::UncompressFile", uncompress, msexpand, "msexpand");
    // A missing unzip or msexpand only spoils its row; the exit code depends on our three results.
    return extract < 0 || list < 0 || uncompress < 0 ? 1 : 0;
}
