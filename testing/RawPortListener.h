#pragma once
// A network printer's raw port on loopback: it accepts connections one after
// another on a thread of its own and hands each to its owner. Held, it lets
// the owner leave a new connection unread, so that the sender's socket fills
// up as it does before a busy printer.
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <condition_variable>
#include <functional>
#include <mutex>
#include <thread>

namespace qvtest {

class RawPortListener
{
public:
    // serve takes each accepted connection and closes it.
    explicit RawPortListener(std::function<void(int connection)> serve) : m_serve(std::move(serve))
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
    ~RawPortListener()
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
        m_released.notify_all();
    }
    // For the owner before it reads a connection.
    void WaitWhileHeld()
    {
        std::unique_lock<std::mutex> lock(m_mutex);
        m_released.wait(lock, [&] { return !m_held; });
    }

private:
    void Run()
    {
        for (;;) {
            int connection = ::accept4(m_listener, nullptr, nullptr, SOCK_CLOEXEC);
            if (connection < 0)
                return;
            m_serve(connection);
        }
    }

    std::function<void(int connection)> m_serve;
    int m_listener = -1;
    int m_port = 0;
    bool m_held = false;
    std::mutex m_mutex;
    std::condition_variable m_released;
    std::thread m_thread;
};

} // namespace qvtest
