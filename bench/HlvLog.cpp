// 10,000 AddFile calls of the install log library, from one process and
// then from four at once, against appending the same lines to a file with
// O_APPEND in the same run: the floor of recording an item. Every call loads
// the whole log and writes it back, so the time per item grows with the
// log: the times at 1,000, 5,000 and 10,000 items and the ratios show the
// curve.
#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "HlvLog/HlvLog.h"
#include "platform/win32/File.h"
#include "platform/win32/Machine.h"

extern char** environ;

namespace {

constexpr int kCheckpoints[] = {1000, 5000, 10000};
constexpr int kProcesses = 4;

double Seconds(std::chrono::steady_clock::time_point start)
{
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

// A name and a number, formatted.
std::string Named(const char* format, const char* name, int n)
{
    char text[512];
    std::snprintf(text, sizeof(text), format, name, n);
    return text;
}

std::string Item(const std::string& prefix, int n)
{
    return Named("C:\\Program Files\\Hallvik\\%s\\module%d.dll", prefix.c_str(), n);
}

// count items through the library, or appended to the file when one is given.
int Write(const std::string& prefix, int count, const char* appendTo)
{
    const int fd = appendTo ? ::open(appendTo, O_WRONLY | O_APPEND | O_CREAT, 0644) : -1;
    int failed = 0;
    for (int n = 0; n < count; ++n) {
        const std::string item = Item(prefix, n);
        if (fd >= 0) {
            const std::string line = item + "=1\r\n";
            if (::write(fd, line.data(), line.size()) != (ssize_t)line.size())
                ++failed;
        } else {
            while (AddFile("Tools", item.c_str()) != 1 && ++failed < 1000) {
            }
        }
    }
    if (fd >= 0)
        ::close(fd);
    return failed;
}

// Runs the writers as processes of this program and waits for them all.
double RunProcesses(const char* self, int total, const char* appendTo)
{
    const auto start = std::chrono::steady_clock::now();
    std::vector<pid_t> children;
    for (int p = 0; p < kProcesses; ++p) {
        const std::string prefix = Named("%s%d", "P", p);
        const std::string count = std::to_string(total / kProcesses);
        std::vector<std::string> args = {self, "write", prefix, count};
        if (appendTo)
            args.push_back(appendTo);
        std::vector<char*> argv;
        for (std::string& arg : args)
            argv.push_back(arg.data());
        argv.push_back(nullptr);
        pid_t pid = 0;
        if (posix_spawn(&pid, self, nullptr, nullptr, argv.data(), environ) == 0)
            children.push_back(pid);
    }
    for (pid_t pid : children) {
        int status = 0;
        ::waitpid(pid, &status, 0);
    }
    return Seconds(start);
}

std::string LogHostPath()
{
    char system[MAX_PATH] = {};
    GetSystemDirectoryA(system, sizeof(system));
    return QvHostPath((std::string(system) + "\\HlvFiles.usr").c_str());
}

} // namespace

int main(int argc, char** argv)
{
    if (argc >= 4 && std::strcmp(argv[1], "write") == 0)
        return Write(argv[2], std::atoi(argv[3]), argc > 4 ? argv[4] : nullptr) ? 1 : 0;

    char folder[] = "/tmp/qvbench-hlvlog-XXXXXX";
    if (!::mkdtemp(folder))
        return 1;
    const std::string dir = folder;
    ::setenv("QUORVANE_MACHINE_DIR", (dir + "/machine").c_str(), 1);
    QvInitWindowsEnvironment(true);
    const std::string appended = dir + "/appended.txt";

    std::printf("HlvLog AddFile, one process (seconds, against O_APPEND)\n");
    {
        std::filesystem::remove(LogHostPath());
        const auto start = std::chrono::steady_clock::now();
        int done = 0;
        for (int checkpoint : kCheckpoints) {
            Write(Named("%s%d", "One", checkpoint), checkpoint - done, nullptr);
            done = checkpoint;
            const double library = Seconds(start);
            std::filesystem::remove(appended);
            const auto baseStart = std::chrono::steady_clock::now();
            Write("One", checkpoint, appended.c_str());
            const double baseline = Seconds(baseStart);
            std::printf("  %6d items: %8.3f s  (O_APPEND %8.5f s, ratio %.0f)\n", checkpoint, library, baseline,
                        library / baseline);
        }
    }
    std::printf("HlvLog AddFile, %d processes at once (seconds, against O_APPEND)\n", kProcesses);
    for (int checkpoint : kCheckpoints) {
        std::filesystem::remove(LogHostPath());
        const double library = RunProcesses(argv[0], checkpoint, nullptr);
        std::filesystem::remove(appended);
        const double baseline = RunProcesses(argv[0], checkpoint, appended.c_str());
        std::printf("  %6d items: %8.3f s  (O_APPEND %8.5f s, ratio %.0f)\n", checkpoint, library, baseline,
                    library / baseline);
    }
    std::filesystem::remove_all(dir);
    return 0;
}
