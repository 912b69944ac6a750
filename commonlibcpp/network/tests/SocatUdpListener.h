#pragma once
// A real UDP listener for the UDP appender tests: socat bound to a free
// loopback port, its received bytes and transfer log read back through pipes.
// Every wait is bounded; socat is stopped when the listener goes.
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <netinet/in.h>
#include <unistd.h>

#include <chrono>
#include <regex>
#include <string>
#include <vector>

#include "platform/winsock/HostPoll.h"

extern char** environ;

class SocatUdpListener
{
public:
    // Retries with another port when socat could not bind the one chosen.
    SocatUdpListener()
    {
        for (int attempt = 0; attempt < 3 && !m_listening; ++attempt) {
            Stop();
            m_port = FreePort();
            if (m_port != 0 && Spawn())
                m_listening = ReadUntil([&] { return m_log.find("starting data transfer loop") != std::string::npos; });
        }
    }
    ~SocatUdpListener() { Stop(); }
    SocatUdpListener(const SocatUdpListener&) = delete;
    SocatUdpListener& operator=(const SocatUdpListener&) = delete;

    bool IsListening() const { return m_listening; }
    unsigned short Port() const { return m_port; }
    std::string PortText() const { return std::to_string(m_port); }
    // socat's own log, for a failing test to show.
    const std::string& Log() const { return m_log; }

    // What arrived once at least that many bytes and their transfer records
    // are in, or after ten seconds.
    std::string Receive(size_t bytes)
    {
        ReadUntil([&] {
            size_t logged = 0;
            for (int length : DatagramLengths())
                logged += size_t(length);
            return m_data.size() >= bytes && logged >= m_data.size();
        });
        return m_data;
    }
    // The sizes of the datagrams received so far, in order.
    std::vector<int> DatagramLengths() const
    {
        static const std::regex record("length=([0-9]+) from=[0-9]+ to=");
        std::vector<int> lengths;
        for (auto i = std::sregex_iterator(m_log.begin(), m_log.end(), record); i != std::sregex_iterator(); ++i)
            lengths.push_back(std::stoi((*i)[1].str()));
        return lengths;
    }

private:
    static unsigned short FreePort()
    {
        // Parenthesised: the Windows Sockets header makes socket a macro.
        int s = (::socket)(AF_INET, SOCK_DGRAM, 0);
        if (s < 0)
            return 0;
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        socklen_t length = sizeof address;
        unsigned short port = 0;
        if (::bind(s, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0
            && ::getsockname(s, reinterpret_cast<sockaddr*>(&address), &length) == 0)
            port = ntohs(address.sin_port);
        ::close(s);
        return port;
    }

    bool Spawn()
    {
        int data[2], log[2];
        if (::pipe2(data, O_CLOEXEC) != 0)
            return false;
        if (::pipe2(log, O_CLOEXEC) != 0) {
            ::close(data[0]);
            ::close(data[1]);
            return false;
        }
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
        posix_spawn_file_actions_adddup2(&actions, data[1], 1);
        posix_spawn_file_actions_adddup2(&actions, log[1], 2);
        const std::string address = "UDP-RECV:" + PortText() + ",bind=127.0.0.1";
        std::vector<std::string> args{"socat", "-u", "-v", "-d", "-d", address, "STDOUT"};
        std::vector<char*> argv;
        for (std::string& arg : args)
            argv.push_back(arg.data());
        argv.push_back(nullptr);
        const int spawned = ::posix_spawnp(&m_pid, "socat", &actions, nullptr, argv.data(), environ);
        posix_spawn_file_actions_destroy(&actions);
        ::close(data[1]);
        ::close(log[1]);
        m_dataFd = data[0];
        m_logFd = log[0];
        if (spawned != 0)
            m_pid = -1;
        return spawned == 0;
    }

    // Reads both pipes until done() or socat ends or ten seconds pass.
    template <class Done>
    bool ReadUntil(Done done)
    {
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
        while (!done()) {
            using std::chrono::milliseconds;
            const auto left = std::chrono::duration_cast<milliseconds>(deadline - std::chrono::steady_clock::now());
            if (left.count() <= 0)
                return false;
            pollfd fds[2] = {{m_dataFd, QvHostPoll::In, 0}, {m_logFd, QvHostPoll::In, 0}};
            if (::poll(fds, 2, int(left.count())) < 0)
                return false;
            bool open = false;
            open |= Drain(fds[0], m_dataFd, m_data);
            open |= Drain(fds[1], m_logFd, m_log);
            if (!open)
                return done();
        }
        return true;
    }

    // False once the pipe has ended.
    static bool Drain(const pollfd& ready, int& fd, std::string& into)
    {
        if (fd < 0)
            return false;
        if (!(ready.revents & (QvHostPoll::In | QvHostPoll::Hup | QvHostPoll::Err)))
            return true;
        char buffer[65536];
        const ssize_t got = ::read(fd, buffer, sizeof buffer);
        if (got > 0) {
            into.append(buffer, size_t(got));
            return true;
        }
        ::close(fd);
        fd = -1;
        return false;
    }

    void Stop()
    {
        if (m_pid > 0) {
            ::kill(m_pid, SIGTERM);
            int status;
            ::waitpid(m_pid, &status, 0);
            m_pid = -1;
        }
        for (int* fd : {&m_dataFd, &m_logFd})
            if (*fd >= 0) {
                ::close(*fd);
                *fd = -1;
            }
        m_data.clear();
        m_log.clear();
    }

    unsigned short m_port = 0;
    pid_t m_pid = -1;
    int m_dataFd = -1;
    int m_logFd = -1;
    bool m_listening = false;
    std::string m_data;
    std::string m_log;
};
