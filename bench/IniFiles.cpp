// IniFile::Read of a synthetic 2 MB INF of 20,000 sections and of its UTF-16
// twin, and 20,000 GetSection lookups, against Python's configparser reading
// the same files in the same run (strict=False, interpolation=None, key-less
// lines allowed as an INF has them), with cat of each file as the floor:
// best of three rounds, times in milliseconds and the ratios printed.
#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <random>
#include <string>
#include <vector>

#include "base/IniFile.h"
#include "platform/win32/CodePage.h"
#include "platform/win32/Machine.h"

extern char** environ;

namespace {

constexpr int kSections = 20000;
// The Python script has its own count of three in range(3), which has to change along with this
// one for the comparison to stay even.
constexpr int kRounds = 3;

// Takes the ANSI file, the UTF-16 file and the list of names as arguments, and prints three times
// in milliseconds on one line, in the order main scans them. It times itself with perf_counter, so
// the start of the interpreter is not counted.
const char* kPython = R"(
import configparser, random, sys, time
def parser():
    return configparser.ConfigParser(strict=False, interpolation=None, allow_no_value=True)
def best(work):
    times = []
    for _ in range(3):
        start = time.perf_counter()
        work()
        times.append(time.perf_counter() - start)
    return min(times) * 1000
ansi, utf16 = sys.argv[1], sys.argv[2]
names = open(sys.argv[3], encoding='utf-8').read().split('\n')
read_ansi = best(lambda: parser().read(ansi, encoding='utf-8'))
read_utf16 = best(lambda: parser().read(utf16, encoding='utf-16'))
loaded = parser()
loaded.read(ansi, encoding='utf-8')
lookups = best(lambda: [loaded[name] for name in names])
print(read_ansi, read_utf16, lookups)
)";

double Milliseconds(std::chrono::steady_clock::time_point start)
{
    return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
}

// Used both for the file's sections and for the names looked up, so the two agree. For i = 42 it
// gives Install.Model00042.NTamd64.
std::string SectionName(int i)
{
    char name[64];
    std::snprintf(name, sizeof(name), "Install.Model%05d.NTamd64", i);
    return name;
}

std::string Inf()
{
    std::string text;
    char lines[512];
    for (int i = 0; i < kSections; ++i) {
        // A section takes about 110 bytes, which makes the 2 MB. For i = 42 it holds Plug0 (42 %
        // 7), Reg9 (42 % 11) and HLV00042.DLL. The HLVFILE line has no "=", which is why the
        // script sets allow_no_value.
        std::snprintf(lines, sizeof(lines),
                      "[%s]\r\nCopyFiles=Core,Plug%d\r\nAddReg=Reg%d\r\nDriverFile=HLV%05d.DLL\r\n"
                      "HLVFILE%05d.PPD\r\n\r\n",
                      SectionName(i).c_str(), i % 7, i % 11, i, i);
        text += lines;
    }
    return text;
}

std::string Utf16Twin(const std::string& text)
{
    // The first call has no buffer and only returns the number of units needed; the second one
    // fills the string. As the length is given, no terminating null is counted.
    const int units = MultiByteToWideChar(CP_UTF8, 0, text.data(), (int)text.size(), nullptr, 0);
    std::u16string wide((size_t)units, u'\0');
    MultiByteToWideChar(CP_UTF8, 0, text.data(), (int)text.size(), (LPWSTR)wide.data(), units);
    // The byte order mark for little-endian UTF-16, so the low byte of each unit comes first: "I"
    // becomes 49 00. The text is all ASCII, so the twin has twice its bytes plus these two.
    std::string bytes("\xFF\xFE");
    for (char16_t unit : wide) {
        bytes.push_back((char)(unit & 0xFF));
        bytes.push_back((char)(unit >> 8));
    }
    return bytes;
}

// Wall time of a program with its output thrown away; -1 when it fails.
double RunMilliseconds(std::vector<std::string> arguments, const std::string& output = "/dev/null")
{
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 1, output.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    std::vector<char*> argv;
    for (std::string& argument : arguments)
        argv.push_back(argument.data());
    argv.push_back(nullptr);
    const auto start = std::chrono::steady_clock::now();
    pid_t pid = 0;
    int status = 0;
    // The chain stops at the first step that fails, so a child is waited for only if it was
    // started, and only a normal exit with code 0 counts as success.
    const bool ran = posix_spawn(&pid, argv[0], &actions, nullptr, argv.data(), environ) == 0 &&
                     waitpid(pid, &status, 0) == pid && WIFEXITED(status) && WEXITSTATUS(status) == 0;
    const double elapsed = Milliseconds(start);
    posix_spawn_file_actions_destroy(&actions);
    return ran ? elapsed : -1;
}

// Times the whole of work, including the destruction of what it creates: an IniFile made in the
// lambda is freed before the clock is read.
template <typename Work>
double Best(Work work)
{
    double best = 1e300;
    for (int round = 0; round < kRounds; ++round) {
        const auto start = std::chrono::steady_clock::now();
        work();
        best = std::min(best, Milliseconds(start));
    }
    return best;
}

} // namespace

int main()
{
    const char* tmp = std::getenv("TMPDIR");
    const std::string base = std::string(tmp && *tmp ? tmp : "/tmp") + "/qv-bench-ini-" + std::to_string(getpid());
    const std::string ansiHost = base + ".inf", utf16Host = base + "-utf16.inf", pythonOut = base + ".out",
                      namesHost = base + ".names";
    const std::string text = Inf();
    std::ofstream(ansiHost, std::ios::binary) << text;
    std::ofstream(utf16Host, std::ios::binary) << Utf16Twin(text);
    const CStdStr ansi = QvWindowsPath(ansiHost), utf16 = QvWindowsPath(utf16Host);

    // Lookups in random order, and in another letter case for ours, as
    // scripts name sections so; configparser's names are case-sensitive.
    std::vector<int> order(kSections);
    // order holds each number from 0 to 19,999 once, so after the shuffle every section is still
    // looked up exactly once a round.
    for (int i = 0; i < kSections; ++i)
        order[i] = i;
    // The fixed seed gives the same order on each run, so the runs can be compared.
    std::shuffle(order.begin(), order.end(), std::mt19937(45));
    std::vector<CStdStr> names;
    std::ofstream nameList(namesHost, std::ios::binary);
    for (int i : order) {
        names.push_back(CStdStr(SectionName(i)).MakeUpper());
        // Newlines stand between the names and not after the last one. A trailing one would give
        // the script's split an empty name, and looking that up in configparser raises a KeyError.
        nameList << (names.size() > 1 ? "\n" : "") << SectionName(i);
    }
    // Closed here so that the whole list is on disk before Python opens it.
    nameList.close();

    const double readAnsi = Best([&] { IniFile file(ansi, true); });
    const double readUtf16 = Best([&] { IniFile file(utf16, true); });
    // Loaded once outside the clock, so the lookups are timed without the reading.
    IniFile loaded(ansi, true);
    // Adds up over all the rounds, up to 3 x 20,000 = 60,000, so it is divided by kRounds when
    // printed.
    size_t found = 0;
    const double lookups = Best([&] {
        for (const CStdStr& name : names)
            found += loaded.GetSection(name) != nullptr;
    });
    const double catAnsi = Best([&] { RunMilliseconds({"/bin/cat", ansiHost}); });
    const double catUtf16 = Best([&] { RunMilliseconds({"/bin/cat", utf16Host}); });

    // -1 stands for no figure. It stays if Python cannot be run, fails, or leaves no output that
    // can be opened.
    double pyAnsi = -1, pyUtf16 = -1, pyLookups = -1;
    if (RunMilliseconds({"/usr/bin/python3", "-c", kPython, ansiHost, utf16Host, namesHost}, pythonOut) >= 0) {
        FILE* out = std::fopen(pythonOut.c_str(), "r");
        if (out) {
            // Fewer than three numbers sets all of them back to -1, so a partial result is never
            // shown as a measurement.
            if (std::fscanf(out, "%lf %lf %lf", &pyAnsi, &pyUtf16, &pyLookups) != 3)
                pyAnsi = pyUtf16 = pyLookups = -1;
            std::fclose(out);
        }
    }
    for (const std::string& file : {ansiHost, utf16Host, pythonOut, namesHost})
        std::remove(file.c_str());

    std::printf("%d sections, %zu bytes ANSI, %zu sections found by %d lookups (times in ms, best of %d)\n",
                kSections, text.size(), found / kRounds, kSections, kRounds);
    std::printf("%-22s %10s %14s %8s %18s\n", "work", "IniFile", "configparser", "cat", "configparser/ours");
    // The ratio is configparser's time over ours, so above 1 means IniFile is faster: 300 ms
    // against 100 ms prints 3.00. It prints 0.00 when either time is missing, and a negative floor
    // shows as "-".
    const auto row = [](const char* work, double ours, double python, double floor) {
        char floorText[32] = "-";
        if (floor >= 0)
            std::snprintf(floorText, sizeof(floorText), "%.1f", floor);
        std::printf("%-22s %10.1f %14.1f %8s %18.2f\n", work, ours, python, floorText,
                    ours > 0 && python > 0 ? python / ours : 0.0);
    };
    row("Read ANSI", readAnsi, pyAnsi, catAnsi);
    row("Read UTF-16", readUtf16, pyUtf16, catUtf16);
    // Lookups read no file, so there is no cat time to set beside them.
    row("20,000 GetSection", lookups, pyLookups, -1);
    // Testing one figure is enough, as the three are either all read or all -1.
    return pyAnsi < 0 ? 1 : 0;
}
