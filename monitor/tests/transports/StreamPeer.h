#pragma once
// A network printer's raw port for the stream tests: it accepts connections
// on loopback and keeps what each one sent until it ended. Held, it leaves
// the data unread, so that the sender's socket fills up.
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "testing/HostTempDir.h"

namespace qvtest {

class StreamPeer
{
public:
    // reset: each connection ends at once with a reset, as a printer that
    // drops its jobs.
    explicit StreamPeer(bool reset = false) : m_reset(reset)
    {
        m_listener = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        sockaddr_in address = {};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        socklen_t length = sizeof address;
        ::bind(m_listener, (sockaddr*)&address, sizeof address);
        ::listen(m_listener, 8);
        ::getsockname(m_listener, (sockaddr*)&address, &length);
        m_port = ntohs(address.sin_port);
        m_thread = std::thread([this] { Run(); });
    }
    ~StreamPeer()
    {
        Hold(false);
        ::shutdown(m_listener, SHUT_RDWR);
        m_thread.join();
        ::close(m_listener);
    }
    int Port() const { return m_port; }
    void Hold(bool held)
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_held = held;
        m_changed.notify_all();
    }
    // The bytes of the next connection that has ended; empty with ok false
    // when none has within the bound.
    std::string WaitForJob(bool& ok, int seconds = 30)
    {
        std::unique_lock<std::mutex> lock(m_mutex);
        ok = m_changed.wait_for(lock, std::chrono::seconds(seconds), [&] { return !m_jobs.empty(); });
        if (!ok)
            return std::string();
        std::string job = std::move(m_jobs.front());
        m_jobs.erase(m_jobs.begin());
        return job;
    }

private:
    void Run()
    {
        for (;;) {
            int connection = ::accept4(m_listener, nullptr, nullptr, SOCK_CLOEXEC);
            if (connection < 0)
                return;
            if (m_reset) {
                struct linger hard = {1, 0};
                ::setsockopt(connection, SOL_SOCKET, SO_LINGER, &hard, sizeof hard);
                ::close(connection);
                continue;
            }
            {
                std::unique_lock<std::mutex> lock(m_mutex);
                m_changed.wait(lock, [&] { return !m_held; });
            }
            std::string job;
            std::vector<char> buffer(1 << 16);
            for (;;) {
                ssize_t n = ::read(connection, buffer.data(), buffer.size());
                if (n <= 0)
                    break;
                job.append(buffer.data(), size_t(n));
            }
            ::close(connection);
            std::lock_guard<std::mutex> lock(m_mutex);
            m_jobs.push_back(std::move(job));
            m_changed.notify_all();
        }
    }

    bool m_reset;
    int m_listener = -1;
    int m_port = 0;
    bool m_held = false;
    std::vector<std::string> m_jobs;
    std::mutex m_mutex;
    std::condition_variable m_changed;
    std::thread m_thread;
};

// What Debian's gzip restores from the stream; ok false when it refuses it.
inline std::string Gunzip(const std::string& stream, bool& ok)
{
    HostTempDir dir;
    const std::string packed = dir.Write("job.gz", stream);
    const std::string command = "gzip -d -c '" + packed + "' 2>/dev/null";
    FILE* pipe = ::popen(command.c_str(), "r");
    std::string plain;
    char buffer[65536];
    size_t n;
    while (pipe && (n = std::fread(buffer, 1, sizeof buffer, pipe)) > 0)
        plain.append(buffer, n);
    ok = pipe && ::pclose(pipe) == 0;
    return plain;
}

// Bytes that do not repeat in any pattern deflate could shorten much, and
// bytes that do.
inline std::string NoisyBytes(size_t size, unsigned seed = 1)
{
    std::string bytes(size, '\0');
    unsigned state = seed;
    for (char& byte : bytes) {
        state = state * 1103515245u + 12345u;
        byte = char(state >> 16);
    }
    return bytes;
}

inline std::string PrintLikeBytes(size_t size)
{
    static const std::string line = "%!PS-Adobe-3.0\n/Helvetica findfont 12 scalefont setfont 72 720 moveto (Page) show\n";
    std::string bytes;
    while (bytes.size() < size)
        bytes += line;
    bytes.resize(size);
    return bytes;
}

} // namespace qvtest
