// A network printer on a raw TCP port: it records every byte of each
// connection to a file of its own ("job-<n>.prn" in the given folder) and,
// when asked, hands the job to Ghostscript so that it shows as pages.
//
// qvnetprinter --dir <folder> [--port <n>] [--gs] [--reset] [--discard]
//   --port 0 lets the system choose; the port is printed as "port <n>".
//   --gs renders each job to <folder>/job-<n>-page<p>.png.
//   --reset ends each connection at once with a reset, as a printer that
//   drops its jobs; --discard counts the bytes without keeping them.
// After each job it prints "job <n> <bytes> <file>" (and "rendered <n> <rc>"
// with --gs). It ends when its standard input closes.
#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "LoopbackServer.h"

extern char** environ;

namespace {

std::mutex g_outputLock;
std::atomic<int> g_jobNumber{0};
std::string g_dir;
bool g_render = false;
bool g_reset = false;
bool g_discard = false;

void Say(const std::string& line)
{
    std::lock_guard<std::mutex> guard(g_outputLock);
    std::fputs(line.c_str(), stdout);
    std::fputc('\n', stdout);
    std::fflush(stdout);
}

int Render(const std::string& job, int number)
{
    std::string output = "-sOutputFile=" + g_dir + "/job-" + std::to_string(number) + "-page%d.png";
    std::string input = job;
    const char* argv[] = {"gs", "-q", "-dSAFER", "-dBATCH", "-dNOPAUSE", "-sDEVICE=png16m", "-r50",
                          output.c_str(), input.c_str(), nullptr};
    pid_t pid;
    if (posix_spawnp(&pid, "gs", nullptr, nullptr, const_cast<char**>(argv), environ) != 0)
        return -1;
    int status = 0;
    while (waitpid(pid, &status, 0) < 0 && errno == EINTR) {
    }
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

void ServeJob(int connection)
{
    int number = ++g_jobNumber;
    if (g_reset) {
        struct linger hard = {1, 0};
        setsockopt(connection, SOL_SOCKET, SO_LINGER, &hard, sizeof hard);
        close(connection);
        Say("reset " + std::to_string(number));
        return;
    }
    std::string path = g_dir + "/job-" + std::to_string(number) + ".prn";
    FILE* file = g_discard ? nullptr : std::fopen(path.c_str(), "wb");
    long long total = 0;
    std::vector<char> buffer(1 << 16);
    for (;;) {
        ssize_t n = recv(connection, buffer.data(), buffer.size(), 0);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            break;
        if (file)
            std::fwrite(buffer.data(), 1, size_t(n), file);
        total += n;
    }
    close(connection);
    if (file)
        std::fclose(file);
    Say("job " + std::to_string(number) + " " + std::to_string(total) + " " + path);
    if (g_render)
        Say("rendered " + std::to_string(number) + " " + std::to_string(Render(path, number)));
}

} // namespace

int main(int argc, char** argv)
{
    int port = 9100;
    for (int i = 1; i < argc; ++i) {
        std::string argument = argv[i];
        if (argument == "--dir" && i + 1 < argc)
            g_dir = argv[++i];
        else if (argument == "--port" && i + 1 < argc)
            port = std::atoi(argv[++i]);
        else if (argument == "--gs")
            g_render = true;
        else if (argument == "--reset")
            g_reset = true;
        else if (argument == "--discard")
            g_discard = true;
        else {
            std::fprintf(stderr, "usage: qvnetprinter --dir <folder> [--port <n>] [--gs] [--reset] [--discard]\n");
            return 2;
        }
    }
    if (g_dir.empty()) {
        std::fprintf(stderr, "qvnetprinter: --dir is required\n");
        return 2;
    }
    signal(SIGPIPE, SIG_IGN);
    int listener = ListenOnLoopback(port, port);
    if (listener < 0) {
        std::fprintf(stderr, "qvnetprinter: cannot listen on port %d: %s\n", port, std::strerror(errno));
        return 1;
    }
    Say("port " + std::to_string(port));

    std::vector<std::thread> jobs;
    AcceptUntilInputEnds(listener, [&](int connection) { jobs.emplace_back(ServeJob, connection); });
    // Jobs still connected are dropped with the process.
    for (std::thread& job : jobs)
        job.detach();
    std::fflush(stdout);
    _exit(0);
}
