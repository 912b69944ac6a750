#pragma once
// A program the tests start: its standard input is a pipe the test writes
// keys into, its standard output is collected for the test to await lines.
// The destructor ends it (SIGKILL) when it is still running.
#include <fcntl.h>
#include <sys/epoll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <condition_variable>
#include <cstring>
#include <mutex>
#include <regex>
#include <string>
#include <thread>
#include <vector>

extern char** environ;

namespace {

class ChildProcess
{
public:
    explicit ChildProcess(const std::vector<std::string>& arguments)
    {
        int input[2], output[2];
        if (pipe2(input, O_CLOEXEC) != 0 || pipe2(output, O_CLOEXEC) != 0)
            return;
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_adddup2(&actions, input[0], STDIN_FILENO);
        posix_spawn_file_actions_adddup2(&actions, output[1], STDOUT_FILENO);
        posix_spawn_file_actions_adddup2(&actions, output[1], STDERR_FILENO);
        std::vector<char*> argv;
        for (const std::string& argument : arguments)
            argv.push_back(const_cast<char*>(argument.c_str()));
        argv.push_back(nullptr);
        if (posix_spawn(&m_pid, argv[0], &actions, nullptr, argv.data(), environ) != 0)
            m_pid = -1;
        posix_spawn_file_actions_destroy(&actions);
        close(input[0]);
        close(output[1]);
        m_input = input[1];
        m_outputFd = output[0];
        fcntl(m_outputFd, F_SETFL, O_NONBLOCK);
        m_reader = std::thread([this] { Read(); });
    }

    ~ChildProcess()
    {
        if (m_pid > 0 && !m_exited) {
            kill(m_pid, SIGKILL);
            Reap();
        }
        CloseInput();
        if (m_reader.joinable())
            m_reader.join();
    }

    bool Started() const { return m_pid > 0; }
    pid_t Pid() const { return m_pid; }

    void Type(const std::string& keys) { (void)!write(m_input, keys.data(), keys.size()); }

    void CloseInput()
    {
        if (m_input >= 0)
            close(m_input);
        m_input = -1;
    }

    // The first match of the pattern in the output and its groups, waiting
    // up to the bound; empty when it did not come.
    std::vector<std::string> WaitFor(const std::string& pattern, int seconds = 20)
    {
        std::regex expression(pattern);
        std::unique_lock<std::mutex> lock(m_lock);
        std::smatch match;
        m_changed.wait_for(lock, std::chrono::seconds(seconds),
                           [&] { return std::regex_search(m_output, match, expression) || m_ended; });
        std::regex_search(m_output, match, expression);
        std::vector<std::string> groups;
        for (const auto& group : match)
            groups.push_back(group.str());
        return groups;
    }

    // Whether the text came count times in the output, waiting up to the bound.
    bool WaitForCount(const std::string& text, size_t count, int seconds = 20)
    {
        std::unique_lock<std::mutex> lock(m_lock);
        auto counted = [&] {
            size_t found = 0;
            for (size_t at = m_output.find(text); at != std::string::npos; at = m_output.find(text, at + 1))
                ++found;
            return found >= count;
        };
        m_changed.wait_for(lock, std::chrono::seconds(seconds), [&] { return counted() || m_ended; });
        return counted();
    }

    // The exit code, or -1 when the program did not end within the bound or
    // never started. Its output closes when it ends.
    int WaitExit(int seconds = 20)
    {
        if (m_exited)
            return m_exitCode;
        // waitpid(-1) would reap, or wait for, whichever other child ends.
        if (m_pid <= 0)
            return -1;
        {
            std::unique_lock<std::mutex> lock(m_lock);
            if (!m_changed.wait_for(lock, std::chrono::seconds(seconds), [&] { return m_ended; }))
                return -1;
        }
        int status = 0;
        while (waitpid(m_pid, &status, 0) < 0 && errno == EINTR) {
        }
        m_exited = true;
        m_exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
        if (m_reader.joinable())
            m_reader.join();
        return m_exitCode;
    }

    // Everything the program wrote so far, also what the reader has not
    // taken yet: a line written before the program answered a test's request
    // is there once the answer came.
    std::string Output()
    {
        std::lock_guard<std::mutex> guard(m_lock);
        Drain();
        return m_output;
    }

private:
    // Reads only under the lock, so the pieces keep their order whoever
    // reads them; the pipe is closed here alone, once it has ended. (epoll
    // rather than poll: the Winsock stand-in's header gives POLLIN Windows'
    // value.)
    void Read()
    {
        const int waiter = epoll_create1(EPOLL_CLOEXEC);
        epoll_event interest = {};
        interest.events = EPOLLIN;
        const bool watched = waiter >= 0 && epoll_ctl(waiter, EPOLL_CTL_ADD, m_outputFd, &interest) == 0;
        for (bool open = true; open;) {
            epoll_event ready = {};
            // Without the waiter the pipe is looked at every 10 ms.
            if (!watched)
                std::this_thread::sleep_for(std::chrono::milliseconds(10));
            else if (epoll_wait(waiter, &ready, 1, -1) < 0 && errno != EINTR)
                break;
            std::lock_guard<std::mutex> guard(m_lock);
            open = Drain();
        }
        if (waiter >= 0)
            close(waiter);
        std::lock_guard<std::mutex> guard(m_lock);
        close(m_outputFd);
        m_outputFd = -1;
        EndOutput();
    }

    // Appends what the pipe holds; FALSE once it has ended.
    bool Drain()
    {
        if (m_ended)
            return false;
        char buffer[4096];
        for (;;) {
            const ssize_t n = read(m_outputFd, buffer, sizeof buffer);
            if (n > 0) {
                m_output.append(buffer, size_t(n));
                m_changed.notify_all();
                continue;
            }
            if (n < 0 && errno == EINTR)
                continue;
            if (n < 0 && errno == EAGAIN)
                return true;
            EndOutput();
            return false;
        }
    }

    void EndOutput()
    {
        m_ended = true;
        m_changed.notify_all();
    }

    void Reap()
    {
        int status = 0;
        while (waitpid(m_pid, &status, 0) < 0 && errno == EINTR) {
        }
        m_exited = true;
    }

    pid_t m_pid = -1;
    int m_input = -1;
    int m_outputFd = -1;
    bool m_exited = false;
    int m_exitCode = -1;
    std::thread m_reader;
    std::mutex m_lock;
    std::condition_variable m_changed;
    std::string m_output;
    bool m_ended = false;
};

// A command run by setpriv with its options: as another host account
// ("--reuid=4242", "--regid=4242", "--clear-groups"), or with only one of
// its ids changed. Test probes of what the platform believes of another
// user's process go through it.
inline std::vector<std::string> Setpriv(const std::vector<std::string>& options, const std::vector<std::string>& command)
{
    std::vector<std::string> full = {"/usr/bin/setpriv"};
    full.insert(full.end(), options.begin(), options.end());
    full.insert(full.end(), command.begin(), command.end());
    return full;
}

// The command as the numeric host account uid, its group the same number,
// without supplementary groups.
inline std::vector<std::string> AsHostAccount(unsigned uid, const std::vector<std::string>& command)
{
    const std::string id = std::to_string(uid);
    return Setpriv({"--reuid=" + id, "--regid=" + id, "--clear-groups"}, command);
}

// Why this process cannot start a program as another host account, for a
// test to skip with; empty when it can.
inline std::string NoOtherHostAccount()
{
    if (geteuid() != 0)
        return "needs root to start a program as another host account";
    if (access("/usr/bin/setpriv", X_OK) != 0)
        return "needs /usr/bin/setpriv to start a program as another host account";
    return std::string();
}

} // namespace
