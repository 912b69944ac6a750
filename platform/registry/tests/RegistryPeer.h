#pragma once
// The registry peer program on the same machine folder, asked one line at a
// time; it starts with this process's environment, behind the programs of the
// prefix when one is given (setpriv, for another host account).
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <string>
#include <vector>

extern char** environ;

namespace {

class Peer
{
public:
    explicit Peer(const std::vector<std::string>& prefix = {})
    {
        // A peer that died must fail the test, not kill the test program.
        ::signal(SIGPIPE, SIG_IGN);
        int toChild[2];
        int fromChild[2];
        if (::pipe(toChild) != 0 || ::pipe(fromChild) != 0)
            return;
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_adddup2(&actions, toChild[0], 0);
        posix_spawn_file_actions_adddup2(&actions, fromChild[1], 1);
        for (int fd : {toChild[0], toChild[1], fromChild[0], fromChild[1]})
            posix_spawn_file_actions_addclose(&actions, fd);
        std::vector<std::string> arguments = prefix;
        arguments.push_back(QV_REGISTRY_PEER);
        std::vector<char*> argv;
        for (std::string& argument : arguments)
            argv.push_back(argument.data());
        argv.push_back(nullptr);
        if (::posix_spawn(&m_pid, argv[0], &actions, nullptr, argv.data(), environ) != 0)
            m_pid = -1;
        posix_spawn_file_actions_destroy(&actions);
        ::close(toChild[0]);
        ::close(fromChild[1]);
        m_to = ::fdopen(toChild[1], "w");
        m_from = ::fdopen(fromChild[0], "r");
    }
    ~Peer()
    {
        // End of input ends the peer.
        if (m_to)
            std::fclose(m_to);
        if (m_from)
            std::fclose(m_from);
        if (m_pid > 0) {
            int status = 0;
            ::waitpid(m_pid, &status, 0);
        }
    }
    Peer(const Peer&) = delete;
    Peer& operator=(const Peer&) = delete;

    bool Running() const { return m_pid > 0 && m_to && m_from; }
    pid_t Pid() const { return m_pid; }

    std::string Ask(const std::string& command)
    {
        std::fprintf(m_to, "%s\n", command.c_str());
        std::fflush(m_to);
        char line[1024];
        if (!std::fgets(line, sizeof(line), m_from))
            return "(peer gone)";
        std::string answer = line;
        if (!answer.empty() && answer.back() == '\n')
            answer.pop_back();
        return answer;
    }

private:
    pid_t m_pid = -1;
    FILE* m_to = nullptr;
    FILE* m_from = nullptr;
};

} // namespace
