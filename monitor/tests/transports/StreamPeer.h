#pragma once
// A network printer's raw port for the stream tests: it accepts connections
// on loopback and keeps what each one sent until it ended. Held, it leaves
// the data unread, so that the sender's socket fills up.
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <condition_variable>
#include <mutex>
#include <string>
#include <vector>

#include "testing/Gunzip.h"
#include "testing/RawPortListener.h"

namespace qvtest {

class StreamPeer
{
public:
    // reset: each connection ends at once with a reset, as a printer that
    // drops its jobs.
    explicit StreamPeer(bool reset = false) : m_reset(reset), m_port([this](int connection) { Take(connection); })
    {
    }
    int Port() const { return m_port.Port(); }
    void Hold(bool held) { m_port.Hold(held); }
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
    void Take(int connection)
    {
        if (m_reset) {
            struct linger hard = {1, 0};
            ::setsockopt(connection, SOL_SOCKET, SO_LINGER, &hard, sizeof hard);
            ::close(connection);
            return;
        }
        m_port.WaitWhileHeld();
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

    bool m_reset;
    std::vector<std::string> m_jobs;
    std::mutex m_mutex;
    std::condition_variable m_changed;
    // Last, so that its thread has stopped before the rest goes.
    qvtest::RawPortListener m_port;
};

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
