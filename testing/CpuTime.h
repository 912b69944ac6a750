#pragma once
// The processor time a process takes, user and system over all its threads:
// to see that a program waits rather than spins while it cannot go on.
#include <sys/resource.h>
#include <sys/types.h>
#include <unistd.h>

#include <chrono>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>

namespace qvtest {

// Seconds of processor time so far; -1 when the process cannot be read.
inline double ProcessCpuSeconds(pid_t pid)
{
    std::ifstream stat("/proc/" + std::to_string(pid) + "/stat");
    std::string line;
    if (!std::getline(stat, line) || line.rfind(')') == std::string::npos)
        return -1;
    // The fields after the command's name, which may hold blanks; user and
    // system time are the 12th and 13th of them.
    std::istringstream fields(line.substr(line.rfind(')') + 2));
    std::string field;
    unsigned long long user = 0, system = 0;
    for (int i = 1; i <= 13 && fields >> field; ++i) {
        if (i == 12)
            user = std::stoull(field);
        if (i == 13)
            system = std::stoull(field);
    }
    return double(user + system) / double(::sysconf(_SC_CLK_TCK));
}

// This process's own, read without a descriptor: it may have none left.
inline double OwnCpuSeconds()
{
    struct rusage usage {};
    if (::getrusage(RUSAGE_SELF, &usage) != 0)
        return -1;
    return double(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) +
           double(usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e6;
}

// The share of one core the process takes over the window (0.25: a quarter);
// -1 when the process cannot be read. A pid of 0 is this process.
inline double CoreShareOver(pid_t pid, std::chrono::milliseconds window)
{
    auto read = [pid] { return pid == 0 ? OwnCpuSeconds() : ProcessCpuSeconds(pid); };
    const auto start = std::chrono::steady_clock::now();
    const double before = read();
    std::this_thread::sleep_for(window);
    const double after = read();
    const std::chrono::duration<double> elapsed = std::chrono::steady_clock::now() - start;
    if (before < 0 || after < 0)
        return -1;
    return (after - before) / elapsed.count();
}

} // namespace qvtest
