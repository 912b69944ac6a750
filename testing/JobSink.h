#pragma once
// A printer on loopback for jobs that arrive over TCP: it reads each
// connection to its end and keeps its size; held, it leaves new connections
// unread, as a busy printer does.
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <thread>
#include <vector>

namespace qvtest {

class JobSink
{
public:
    JobSink()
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
    ~JobSink()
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
    void Run()
    {
        std::vector<char> buffer(1 << 18);
        for (;;) {
            int peer = ::accept4(m_listener, nullptr, nullptr, SOCK_CLOEXEC);
            if (peer < 0)
                return;
            {
                std::unique_lock<std::mutex> lock(m_mutex);
                m_changed.wait(lock, [&] { return !m_held; });
            }
            size_t total = 0;
            for (ssize_t n; (n = ::read(peer, buffer.data(), buffer.size())) > 0;)
                total += (size_t)n;
            ::close(peer);
            std::lock_guard<std::mutex> lock(m_mutex);
            m_sizes.push_back(total);
            m_changed.notify_all();
        }
    }

    int m_listener = -1;
    int m_port = 0;
    std::thread m_thread;
    std::mutex m_mutex;
    std::condition_variable m_changed;
    bool m_held = false;
    std::vector<size_t> m_sizes;
};

} // namespace qvtest
