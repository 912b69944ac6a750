#pragma once
// A printer on loopback for jobs that arrive over TCP: it reads each
// connection to its end and keeps its size; held, it leaves new connections
// unread, as a busy printer does; paced, it reads so much at a time with a
// pause after each, as a slow printer does.
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <thread>
#include <vector>

#include "testing/RawPortListener.h"

namespace qvtest {

class JobSink
{
public:
    JobSink() : m_port([this](int peer) { Take(peer); }) {}
    int Port() const { return m_port.Port(); }
    void Hold(bool held) { m_port.Hold(held); }
    // Before the first connection: each read takes at most that many bytes
    // and is followed by the pause.
    void Pace(size_t bytes, std::chrono::milliseconds pause)
    {
        m_buffer.resize(bytes);
        m_pause = pause;
    }
    std::vector<size_t> Sizes()
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        return m_sizes;
    }
    // Waits until a connection of that size has ended and forgets it; false
    // when none has within the bound.
    bool WaitForJob(size_t size, std::chrono::seconds bound = std::chrono::seconds(60))
    {
        std::unique_lock<std::mutex> lock(m_mutex);
        return m_changed.wait_for(lock, bound, [&] {
            auto it = std::find(m_sizes.begin(), m_sizes.end(), size);
            if (it == m_sizes.end())
                return false;
            m_sizes.erase(it);
            return true;
        });
    }

private:
    void Take(int peer)
    {
        m_port.WaitWhileHeld();
        size_t total = 0;
        for (ssize_t n; (n = ::read(peer, m_buffer.data(), m_buffer.size())) > 0;) {
            total += (size_t)n;
            if (m_pause.count())
                std::this_thread::sleep_for(m_pause);
        }
        ::close(peer);
        std::lock_guard<std::mutex> lock(m_mutex);
        m_sizes.push_back(total);
        m_changed.notify_all();
    }

    std::vector<char> m_buffer = std::vector<char>(1 << 18);
    std::chrono::milliseconds m_pause{0};
    std::mutex m_mutex;
    std::condition_variable m_changed;
    std::vector<size_t> m_sizes;
    // Last, so that its thread has stopped before the rest goes.
    RawPortListener m_port;
};

} // namespace qvtest
