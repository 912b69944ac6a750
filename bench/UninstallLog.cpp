// Loading an uninstall log of 50 components with 2,000 files each in 3
// editions (two components share every file) as an installer does, and
// counting the references of every file over all editions, against
// Python's configparser reading the same file in the same run
// (strict=False, interpolation=None, "=" alone as the delimiter since the
// keys are paths with a drive colon): the floor of the load. Best of three
// rounds, times in milliseconds and the ratio printed.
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

#include "base/SystemPath.h"
#include "base/UninstallLog.h"
#include "platform/win32/Machine.h"

// Builds a synthetic log inside a temporary machine folder, at the path main derives from the
// system folder, then times UninstallLog and a Python child process on that one file. The log must
// be written and closed before the first load, and the folder can go only after the child's
// printed time has been read back. The reference count runs once, on a separately loaded log, so
// its time stays out of the load figure.
extern char** environ;

namespace {

constexpr int kComponents = 50;
constexpr int kFiles = 2000;
constexpr int kRounds = 3;
const char* const kEditions[] = {"OEM_HostCD", "Pro_HostCD", "Lite_HostCD"};

// Times the loads inside the script, so interpreter start-up and the imports don't count against
// configparser. Its range(3) is a literal and has to be kept equal to kRounds, which the report
// prints as the number of rounds.
const char* kPython = R"(
import configparser, sys, time
def load():
    parser = configparser.ConfigParser(strict=False, interpolation=None, delimiters=('=',))
    parser.read(sys.argv[1], encoding='utf-8')
    return parser
times = []
for _ in range(3):
    start = time.perf_counter()
    load()
    times.append(time.perf_counter() - start)
print(min(times) * 1000)
)";

double Milliseconds(std::chrono::steady_clock::time_point start)
{
    return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
}

// The modulo makes components 25 apart share their paths: 3 and 28 both give Part03. It has to
// stay half of kComponents, because the counting loop and the distinct total use kComponents / 2.
std::string FileName(int component, int file)
{
    char name[96];
    std::snprintf(name, sizeof(name), "C:\\Program Files\\Hallvik\\Part%02d\\module%04d.dll", component % 25, file);
    return name;
}

// Each path appears six times, in two components for each of three editions, which makes 50 * 2000
// * 3 = 300,000 file lines.
std::string LogFileText()
{
    std::string text = "[Install]\r\n";
    for (const char* edition : kEditions)
        for (int component = 0; component < kComponents; ++component)
            text += "Component" + std::to_string(component) + "," + edition + "=1\r\n";
    for (const char* edition : kEditions)
        for (int component = 0; component < kComponents; ++component) {
            text += "\r\n[Component" + std::to_string(component) + "_Files," + edition + "]\r\n";
            for (int file = 0; file < kFiles; ++file)
                text += FileName(component, file) + "=1\r\n";
        }
    return text;
}

// The program's output in the file; false when it fails.
bool Run(std::vector<std::string> arguments, const std::string& output)
{
    // Only standard output is redirected, so the child's error messages still reach the terminal.
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 1, output.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    std::vector<char*> argv;
    for (std::string& argument : arguments)
        argv.push_back(argument.data());
    // posix_spawn needs the null terminator, and it does no PATH search, so the first argument
    // must be a full path.
    argv.push_back(nullptr);
    pid_t pid = 0;
    int status = 0;
    const bool ran = posix_spawn(&pid, argv[0], &actions, nullptr, argv.data(), environ) == 0 &&
                     waitpid(pid, &status, 0) == pid && WIFEXITED(status) && WEXITSTATUS(status) == 0;
    posix_spawn_file_actions_destroy(&actions);
    return ran;
}

} // namespace

int main()
{
    char folder[] = "/tmp/qvbench-uninstalllog-XXXXXX";
    if (!::mkdtemp(folder))
        return 1;
    const std::string dir = folder;
    ::setenv("QUORVANE_MACHINE_DIR", (dir + "/machine").c_str(), 1);
    QvInitWindowsEnvironment(true);

    PathObject logPath = SystemPath(SystemPath::SYSTEM);
    logPath.SetFileName("HlvFiles.ulf");
    const std::string host = QvHostPath(logPath.GetFullPath().c_str());
    std::filesystem::create_directories(std::filesystem::path(host).parent_path());
    const std::string text = LogFileText();
    // The temporary stream is destroyed at the end of this statement, which flushes and closes the
    // file before anything loads it.
    std::ofstream(host, std::ios::binary) << text;

    double load = 1e300;
    for (int round = 0; round < kRounds; ++round) {
        const auto start = std::chrono::steady_clock::now();
        UninstallLog log(UninstallLog::MODE_LOAD);
        // The time is taken before the log goes out of scope, so its destruction isn't measured.
        load = std::min(load, Milliseconds(start));
    }

    UninstallLog log(UninstallLog::MODE_LOAD);
    long long references = 0;
    const auto counting = std::chrono::steady_clock::now();
    // The first half of the components already covers every distinct path, 25 * 2000 = 50,000; the
    // second half would repeat them.
    for (int component = 0; component < kComponents / 2; ++component)
        for (int file = 0; file < kFiles; ++file)
            references += log.CountReferences(UninstallLog::ITEM_FILE, FileName(component, file));
    const double count = Milliseconds(counting);

    const std::string pythonOut = dir + "/python.out";
    // Stays -1 when Python fails or prints no number; the ratios then show as 0.00 and the program
    // exits with 1.
    double python = -1;
    if (Run({"/usr/bin/python3", "-c", kPython, host}, pythonOut)) {
        if (FILE* out = std::fopen(pythonOut.c_str(), "r")) {
            if (std::fscanf(out, "%lf", &python) != 1)
                python = -1;
            std::fclose(out);
        }
    }
    std::filesystem::remove_all(dir);

    const int distinct = kComponents / 2 * kFiles;
    std::printf("%d components x %d files x %zu editions, %zu bytes; %d files counted, %lld references "
                "(times in ms, best of %d)\n",
                kComponents, kFiles, std::size(kEditions), text.size(), distinct, references, kRounds);
    std::printf("%-32s %12s %14s %18s\n", "work", "UninstallLog", "configparser", "ours/configparser");
    std::printf("%-32s %12.1f %14.1f %18.2f\n", "load", load, python, python > 0 ? load / python : 0.0);
    std::printf("%-32s %12.1f %14s %18s\n", "CountReferences of every file", count, "-", "-");
    // Sets our load plus count against configparser's load alone, as the script does no counting.
    std::printf("%-32s %12.1f %14.1f %18.2f\n", "load and count", load + count, python,
                python > 0 ? (load + count) / python : 0.0);
    return python < 0 ? 1 : 0;
}
