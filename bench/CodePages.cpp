// WideCharToMultiByte of 64 MiB of UTF-16 text to the code pages 1252, 932
// and 850 against the iconv program converting the same file in the same
// run: throughput of each and the ratio, best of three rounds (wall time, as
// the program's time includes its start and its reads).
#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>

#include "platform/win32/CodePage.h"

// POSIX leaves it to the program to declare this; it hands our environment on to iconv.
extern char** environ;

namespace {

// Bytes of UTF-16, so 33,554,432 code units, half this number.
const size_t kBytes = 64u << 20;
const int kRounds = 3;

// Both names must mean the same code page, or the two converters would do different work.
struct Page {
    UINT codePage;
    const char* iconvName;
    std::u16string sample;    // text the page can hold
};

// Repeats the sample as long as a whole copy fits and fills the rest with spaces, so no sample is
// cut. The sample must not be empty, or the loop would never end.
std::u16string Text(const std::u16string& sample)
{
    std::u16string text;
    text.reserve(kBytes / 2);
    while (text.size() + sample.size() <= kBytes / 2)
        text += sample;
    text.resize(kBytes / 2, u' ');
    return text;
}

double Seconds(std::chrono::steady_clock::time_point start)
{
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

// The iconv program on the file, its output thrown away; -1 when it fails.
double IconvSeconds(const std::string& file, const char* to)
{
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
    const std::string target = std::string("--to-code=") + to;
    // posix_spawn wants non-const pointers, hence the casts. The target string is a named variable
    // because its characters must live until the call.
    char* argv[] = {const_cast<char*>("iconv"), const_cast<char*>("--from-code=UTF-16LE"),
                    const_cast<char*>(target.c_str()), const_cast<char*>(file.c_str()), nullptr};
    const auto start = std::chrono::steady_clock::now();
    pid_t pid = 0;
    int status = 0;
    // Waits only if the program was started, and counts the run only if it exited normally with 0;
    // the status means nothing before waitpid has returned.
    const bool ran = posix_spawn(&pid, "/usr/bin/iconv", &actions, nullptr, argv, environ) == 0
        && waitpid(pid, &status, 0) == pid && WIFEXITED(status) && WEXITSTATUS(status) == 0;
    const double seconds = Seconds(start);
    posix_spawn_file_actions_destroy(&actions);
    return ran ? seconds : -1;
}

} // namespace

int main()
{
    const Page pages[] = {
        {1252, "CP1252", u"Drucker f\u00FCr B\u00FCro und K\u00FCche, \u00E9t\u00E9 \u00E0 l'\u00E9cole 123 \u20AC.\n"},
        {932, "CP932", u"\u65E5\u672C\u8A9E\u306E\u30C6\u30AD\u30B9\u30C8 Printer \uFF76\uFF80\uFF76\uFF85 42\n"},
        {850, "CP850", u"\u2554\u2550\u2557 Stra\u00DFe \u00C7a va \u00F1and\u00FA \u2502 7\n"},
    };
    // An empty TMPDIR counts as unset. The process id in the name keeps parallel runs off each
    // other's file.
    const char* tmp = std::getenv("TMPDIR");
    const std::string file = std::string(tmp && *tmp ? tmp : "/tmp") + "/qv-bench-codepages-" +
                             std::to_string(getpid()) + ".utf16";
    std::printf("%-6s %14s %14s %8s\n", "page", "WCtoMB MiB/s", "iconv MiB/s", "ratio");
    for (const Page& page : pages) {
        const std::u16string text = Text(page.sample);
        {
            // The inner block closes the stream, so the file is complete before iconv opens it. It
            // has no byte order mark and holds the units as they lie in memory, which iconv is
            // told are little-endian.
            std::ofstream out(file, std::ios::binary | std::ios::trunc);
            out.write(reinterpret_cast<const char*>(text.data()), (std::streamsize)(text.size() * 2));
        }
        // Two bytes per code unit are enough for these pages, which use at most two bytes for a
        // character. The size, 67,108,864, still fits the int parameter.
        std::string bytes(text.size() * 2, '\0');
        double ours = 1e30, theirs = 1e30;
        int length = 0;
        for (int round = 0; round < kRounds; ++round) {
            const auto start = std::chrono::steady_clock::now();
            length = WideCharToMultiByte(page.codePage, 0, text.data(), (int)text.size(), bytes.data(),
                                         (int)bytes.size(), nullptr, nullptr);
            ours = std::min(ours, Seconds(start));
            const double program = IconvSeconds(file, page.iconvName);
            if (program < 0) {
                std::fprintf(stderr, "iconv failed on %s\n", page.iconvName);
                std::remove(file.c_str());
                return 1;
            }
            theirs = std::min(theirs, program);
        }
        // The conversion returns 0 on failure. Only the last round's result is looked at.
        if (length <= 0) {
            std::fprintf(stderr, "WideCharToMultiByte failed on %u: %u\n", page.codePage, (unsigned)GetLastError());
            std::remove(file.c_str());
            return 1;
        }
        const double mib = kBytes / 1048576.0;
        // The ratio is iconv's time over ours, so above 1 means WideCharToMultiByte was faster.
        std::printf("%-6u %14.1f %14.1f %8.2f\n", page.codePage, mib / ours, mib / theirs, theirs / ours);
    }
    std::remove(file.c_str());
    return 0;
}
