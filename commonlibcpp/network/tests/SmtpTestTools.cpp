/*
 * Runs helper programs and a Python mail server as child processes for the mail tests and handles
 * the files they exchange. Children get their arguments through Argv and an environment from
 * HostEnvironment, and their output comes back through a pipe. CaptureServer keeps its server
 * running from constructor to destructor and learns the port from its output, while RunProgram
 * waits for its program to end. InspectMail builds on RunProgram and turns the printed lines into
 * a map. Failures to start a program are reported as test failures, not thrown.
 */
#include "SmtpTestTools.h"

#include <dirent.h>
#include <errno.h>
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <fstream>
#include <iterator>
#include <sstream>

#include "NetworkTestData.h"

extern char** environ;

namespace smtptest {

namespace {

// The pointers lead into the strings of words, which must therefore outlive the result and stay
// unchanged. The closing null marks the end for posix_spawn.
std::vector<char*> Argv(std::vector<std::string>& words)
{
    std::vector<char*> argv;
    for (auto& word : words)
        argv.push_back(word.data());
    argv.push_back(nullptr);
    return argv;
}

int Wait(pid_t pid)
{
    int status = 0;
    // A signal can interrupt the wait before the child has ended; only then is it repeated.
    while (waitpid(pid, &status, 0) < 0 && errno == EINTR) {
    }
    return status;
}

// The environment with host folders in TEMP and TMP, which hold Windows paths
// inside our processes.
struct HostEnvironment {
    std::vector<std::string> entries;
    // Points into entries, so a copy of this object would still refer to the strings of the first
    // one.
    std::vector<char*> pointers;

    HostEnvironment()
    {
        const char* tmp = getenv("TMPDIR");
        std::string folder = tmp && *tmp ? tmp : "/tmp";
        // The equals sign is part of the comparison, so TMPDIR passes through although it begins
        // with TMP.
        for (char** e = environ; *e; ++e)
            if (strncmp(*e, "TEMP=", 5) != 0 && strncmp(*e, "TMP=", 4) != 0)
                entries.push_back(*e);
        entries.push_back("TEMP=" + folder);
        entries.push_back("TMP=" + folder);
        // Taken only once the list is complete: adding an entry may move the strings and leave
        // earlier pointers dangling.
        for (auto& entry : entries)
            pointers.push_back(entry.data());
        pointers.push_back(nullptr);
    }
};

} // namespace

std::string MakeFolder(const std::string& parent, const std::string& name)
{
    std::string folder = parent + "/" + name;
    // The result is ignored, so a folder that exists already is fine. The parent must exist.
    mkdir(folder.c_str(), 0755);
    return folder;
}

std::string ReadHostFile(const std::string& path)
{
    // A file that cannot be opened gives an empty string, so callers have to check the content.
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

void WriteHostFile(const std::string& path, const std::string& bytes)
{
    std::ofstream(path, std::ios::binary) << bytes;
}

std::vector<std::string> FilesEndingWith(const std::string& folder, const std::string& suffix)
{
    std::vector<std::string> files;
    if (DIR* dir = opendir(folder.c_str())) {
        while (dirent* e = readdir(dir)) {
            std::string name = e->d_name;
            if (name.size() > suffix.size() && name.compare(name.size() - suffix.size(), suffix.size(), suffix) == 0)
                files.push_back(folder + "/" + name);
        }
        closedir(dir);
    }
    // readdir has no fixed order; sorting makes the result the same on each run.
    std::sort(files.begin(), files.end());
    return files;
}

std::string RunProgram(const std::vector<std::string>& arguments)
{
    int out[2];
    // With O_CLOEXEC the child keeps neither end of the pipe itself, only the copy made as its
    // standard output, which does not inherit the flag.
    if (pipe2(out, O_CLOEXEC) != 0) {
        ADD_FAILURE() << "no pipe";
        return {};
    }
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, out[1], 1);
    std::vector<std::string> words = arguments;
    std::vector<char*> argv = Argv(words);
    pid_t pid = 0;
    HostEnvironment environment;
    int error = posix_spawnp(&pid, argv[0], &actions, nullptr, argv.data(), environment.pointers.data());
    posix_spawn_file_actions_destroy(&actions);
    // Our own copy of the write end has to go, or the read below would never meet the end of the
    // output.
    close(out[1]);
    if (error != 0) {
        close(out[0]);
        ADD_FAILURE() << arguments[0] << " could not be started (" << error << ")";
        return {};
    }
    std::string output;
    char buffer[4096];
    ssize_t n;
    // The output is read to its end before the wait. The other way round, a child that fills the
    // pipe would block while we wait for it.
    while ((n = read(out[0], buffer, sizeof(buffer))) > 0 || (n < 0 && errno == EINTR))
        if (n > 0)
            output.append(buffer, (size_t)n);
    close(out[0]);
    int status = Wait(pid);
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0)
        ADD_FAILURE() << arguments[0] << " failed with status " << status;
    return output;
}

CaptureServer::CaptureServer(const std::string& folder, const std::vector<std::string>& refused)
{
    int in[2];
    int out[2];
    if (pipe2(in, O_CLOEXEC) != 0 || pipe2(out, O_CLOEXEC) != 0) {
        ADD_FAILURE() << "no pipe";
        return;
    }
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, in[0], 0);
    posix_spawn_file_actions_adddup2(&actions, out[1], 1);
    std::vector<std::string> words{"/usr/bin/python3", NetworkTestData("smtp-server.py"), folder};
    words.insert(words.end(), refused.begin(), refused.end());
    std::vector<char*> argv = Argv(words);
    HostEnvironment environment;
    int error = posix_spawn(&m_pid, argv[0], &actions, nullptr, argv.data(), environment.pointers.data());
    posix_spawn_file_actions_destroy(&actions);
    close(in[0]);
    close(out[1]);
    // The write end of the server's standard input stays open while the server is in use; closing
    // it in the destructor gives the server an end of input.
    m_input = in[1];
    if (error != 0) {
        // Marks that there is no child, so the destructor does not signal. kill with -1 would
        // reach every process we may signal.
        m_pid = -1;
        close(out[0]);
        ADD_FAILURE() << "the SMTP server could not be started (" << error << ")";
        return;
    }
    // The server prints its port once it listens.
    std::string line;
    pollfd ready{out[0], POLLIN, 0};
    // The port may arrive in pieces, so reading goes on to the line break, with up to 30 seconds
    // for each piece. A server that exits early ends the loop through a read of 0.
    while (line.find('\n') == std::string::npos && poll(&ready, 1, 30000) > 0) {
        char buffer[64];
        ssize_t n = read(out[0], buffer, sizeof(buffer));
        if (n <= 0)
            break;
        line.append(buffer, (size_t)n);
    }
    close(out[0]);
    // Text that does not begin with a number, or no text at all, gives 0, which callers see from
    // Port() as a failed start.
    m_port = (unsigned short)std::atoi(line.c_str());
    if (m_port == 0)
        ADD_FAILURE() << "the SMTP server did not start: '" << line << "'";
}

CaptureServer::~CaptureServer()
{
    if (m_input >= 0)
        close(m_input);
    if (m_pid > 0) {
        kill(m_pid, SIGTERM);
        // Collects the ended process, so that none stays behind as a zombie and the server has
        // stopped writing once the destructor returns.
        Wait(m_pid);
    }
}

std::map<std::string, std::string> InspectMail(const std::string& emlPath, const std::string& partsFolder)
{
    std::map<std::string, std::string> facts;
    std::istringstream lines(RunProgram({"/usr/bin/python3", NetworkTestData("smtp-inspect.py"), emlPath, partsFolder}));
    std::string line;
    while (std::getline(lines, line)) {
        // Split at the first equals sign, so a value may contain more of them. Lines without one
        // are skipped, and a key that comes twice keeps its last value.
        size_t equals = line.find('=');
        if (equals != std::string::npos)
            facts[line.substr(0, equals)] = line.substr(equals + 1);
    }
    return facts;
}

} // namespace smtptest
