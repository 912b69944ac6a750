#include "OpenSslTool.h"

#include <errno.h>
#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <iterator>

extern char** environ;

namespace {

// A host temporary file, removed again when the object goes.
class HostTempFile
{
public:
    HostTempFile()
    {
        const char* dir = getenv("TMPDIR");
        m_path = std::string(dir != nullptr && *dir != 0 ? dir : "/tmp") + "/qv-openssl-XXXXXX";
        int fd = mkstemp(m_path.data());
        if (fd >= 0)
            close(fd);
        else
            m_path.clear();
    }
    ~HostTempFile()
    {
        if (!m_path.empty())
            unlink(m_path.c_str());
    }
    HostTempFile(const HostTempFile&) = delete;
    HostTempFile& operator=(const HostTempFile&) = delete;

    const std::string& Path() const { return m_path; }

private:
    std::string m_path;
};

} // namespace

std::string RunOpenSsl(const std::vector<std::string>& arguments, const std::string& input)
{
    HostTempFile in;
    HostTempFile out;
    if (in.Path().empty() || out.Path().empty()) {
        ADD_FAILURE() << "no host temporary file";
        return {};
    }
    std::ofstream(in.Path(), std::ios::binary) << input;

    std::vector<std::string> words{"openssl"};
    for (const auto& argument : arguments)
        words.push_back(argument == "{in}" ? in.Path() : argument);
    std::vector<char*> argv;
    for (auto& word : words)
        argv.push_back(word.data());
    argv.push_back(nullptr);

    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 1, out.Path().c_str(), O_WRONLY | O_TRUNC, 0);
    pid_t pid = 0;
    int error = posix_spawnp(&pid, "openssl", &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    if (error != 0) {
        ADD_FAILURE() << "openssl could not be started (" << error << ")";
        return {};
    }
    int status = 0;
    while (waitpid(pid, &status, 0) < 0 && errno == EINTR) {
    }
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) {
        ADD_FAILURE() << "openssl " << arguments.front() << " failed, status " << status;
        return {};
    }
    std::ifstream result(out.Path(), std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(result), {});
}

std::string ToHex(const std::string& bytes)
{
    static const char kDigits[] = "0123456789abcdef";
    std::string hex;
    for (unsigned char b : bytes) {
        hex += kDigits[b >> 4];
        hex += kDigits[b & 15];
    }
    return hex;
}

std::string FromHex(const std::string& hex)
{
    std::string bytes;
    for (size_t i = 0; i + 1 < hex.size(); i += 2)
        bytes += (char)std::stoi(hex.substr(i, 2), nullptr, 16);
    return bytes;
}
