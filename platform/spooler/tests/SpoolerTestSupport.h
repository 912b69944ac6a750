/*
 * Starts a helper program with its output on a pipe, and switches the account through the
 * QUORVANE_USER environment variable. AsUser saves that variable and puts it back when it goes, so
 * nested instances undo in reverse order. HostUser borrows the same save and restore to ask for
 * the account name with the variable unset. The environment is process-wide, so an account set
 * here also reaches programs RunProgram starts meanwhile.
 */
#pragma once
// What the spooler's test programs share: running a helper program for its
// output, and playing another account.
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "platform/win32/Machine.h"

extern char** environ;

namespace {

struct RunResult {
    int status = -1;
    std::string out;
};

// args[0] must be the program's path, as no PATH search is made. A status of -1 means no pipe, no
// start or no normal exit.
inline RunResult RunProgram(const std::vector<std::string>& args)
{
    RunResult result;
    int out[2];
    if (::pipe(out) != 0)
        return result;
    std::vector<char*> argv;
    for (const std::string& arg : args)
        argv.push_back(const_cast<char*>(arg.c_str()));
    argv.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, out[1], 1);
    posix_spawn_file_actions_addclose(&actions, out[0]);
    pid_t pid = 0;
    int rc = ::posix_spawn(&pid, argv[0], &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    ::close(out[1]);
    if (rc == 0) {
        char buffer[4096];
        // Reads to end of file before waiting, as a child with more output than the pipe holds
        // would otherwise never exit. The end only comes because the parent's write end is closed
        // above.
        for (ssize_t n; (n = ::read(out[0], buffer, sizeof(buffer))) > 0;)
            result.out.append(buffer, (size_t)n);
        int status = 0;
        ::waitpid(pid, &status, 0);
        result.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    }
    ::close(out[0]);
    return result;
}

// Plays another account while it lives; that account is no administrator.
class AsUser
{
public:
    // A null user changes nothing yet still saves the variable for the destructor.
    explicit AsUser(const char* user)
    {
        if (const char* previous = std::getenv("QUORVANE_USER")) {
            m_previous = previous;
            m_had = true;
        }
        if (user)
            ::setenv("QUORVANE_USER", user, 1);
    }
    ~AsUser()
    {
        if (m_had)
            ::setenv("QUORVANE_USER", m_previous.c_str(), 1);
        else
            ::unsetenv("QUORVANE_USER");
    }

private:
    std::string m_previous;
    bool m_had = false;
};

inline std::string HostUser()
{
    AsUser host(nullptr);
    ::unsetenv("QUORVANE_USER");
    // The result is built before host's destructor restores the variable.
    return QvAccountName();
}

} // namespace
