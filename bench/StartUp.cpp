// The start-up of the printing programs against CUPS' lp: QuorvaneCopy and
// QuorvaneMonMngr printing their usage, and "lp --help", started in turn in
// the same rounds on a fresh machine folder. Prints each one's median time,
// its ratio against lp's and how many shared objects the loader mapped for
// it (every object but the program, as LD_DEBUG=files reports them).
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
#include <sstream>
#include <string>
#include <vector>

extern char** environ;

namespace {

const int kRounds = 40;

struct TProgram {
    std::string name;
    std::vector<std::string> args;
    std::vector<double> seconds;
};

// Starts the program with its output into the file; its exit status or -1.
int Run(const std::vector<std::string>& args, const std::string& output, const std::vector<std::string>& extra)
{
    std::vector<char*> argv;
    for (const std::string& arg : args)
        argv.push_back(const_cast<char*>(arg.c_str()));
    argv.push_back(nullptr);
    std::vector<std::string> variables(extra);
    for (char** variable = environ; *variable; ++variable)
        variables.push_back(*variable);
    std::vector<char*> envp;
    for (const std::string& variable : variables)
        envp.push_back(const_cast<char*>(variable.c_str()));
    envp.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
    posix_spawn_file_actions_addopen(&actions, 1, output.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    posix_spawn_file_actions_adddup2(&actions, 1, 2);
    pid_t pid = -1;
    const int spawned = posix_spawn(&pid, argv[0], &actions, nullptr, argv.data(), envp.data());
    posix_spawn_file_actions_destroy(&actions);
    int status = 0;
    if (spawned != 0 || ::waitpid(pid, &status, 0) != pid || !WIFEXITED(status))
        return -1;
    return WEXITSTATUS(status);
}

double Seconds(const std::vector<std::string>& args)
{
    const auto start = std::chrono::steady_clock::now();
    if (Run(args, "/dev/null", {}) < 0)
        return -1;
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

double Median(std::vector<double> values)
{
    std::sort(values.begin(), values.end());
    return values[values.size() / 2];
}

// The shared objects the loader maps for one run.
int LoadedObjects(const std::vector<std::string>& args, const std::string& folder)
{
    const std::string trace = folder + "/loader.txt";
    if (Run(args, trace, {"LD_DEBUG=files"}) < 0)
        return -1;
    std::ifstream in(trace);
    std::string line;
    int count = 0;
    while (std::getline(in, line))
        count += line.find("generating link map") != std::string::npos;
    return count;
}

std::string FindOnPath(const char* name)
{
    std::stringstream path(std::getenv("PATH") ? std::getenv("PATH") : "/usr/bin");
    for (std::string folder; std::getline(path, folder, ':');)
        if (!folder.empty() && ::access((folder + "/" + name).c_str(), X_OK) == 0)
            return folder + "/" + name;
    return "";
}

} // namespace

int main()
{
    const std::string lp = FindOnPath("lp");
    if (lp.empty()) {
        std::fprintf(stderr, "bench_StartUp: lp (cups-client) is not installed\n");
        return 1;
    }
    char folder[] = "/tmp/qvbench-start-XXXXXX";
    if (!::mkdtemp(folder))
        return 1;
    ::setenv("QUORVANE_MACHINE_DIR", folder, 1);
    std::vector<TProgram> programs = {{"lp --help", {lp, "--help"}, {}},
                                      {"QuorvaneCopy", {QV_QUORVANECOPY_PATH, "--help"}, {}},
                                      {"QuorvaneMonMngr", {QV_QUORVANEMONMNGR_PATH, "--help"}, {}}};
    // A first run of each makes the machine folder and warms the caches.
    for (TProgram& program : programs)
        Seconds(program.args);
    for (int round = 0; round < kRounds; ++round) {
        for (TProgram& program : programs) {
            const double seconds = Seconds(program.args);
            if (seconds < 0) {
                std::fprintf(stderr, "bench_StartUp: %s did not run\n", program.name.c_str());
                return 1;
            }
            program.seconds.push_back(seconds);
        }
    }
    const double baseline = Median(programs[0].seconds);
    std::printf("%-18s %12s %10s %16s\n", "program", "median ms", "ratio", "shared objects");
    for (const TProgram& program : programs) {
        const double median = Median(program.seconds);
        std::printf("%-18s %12.2f %10.2f %16d\n", program.name.c_str(), median * 1000, median / baseline,
                    LoadedObjects(program.args, folder));
    }
    std::filesystem::remove_all(folder);
    return 0;
}
