#pragma once
// What the proxy tests share: Winsock for one test, loopback sockets, a
// scripted peer on its own thread, outside programs started without a shell
// and stopped with the test, a host temporary folder, and the negotiation
// loop that the socket wrapper runs.
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "NetworkTestData.h"
#include "logging/LogFactory.h"
#include "testing/LogCapture.h"
#include "network/ProxyConnection.h"
#include "testing/HostTempDir.h"
#include "testing/WaitFor.h"
#include "platform/winsock/HostPoll.h"
#include "platform/winsock/WinSock.h"

extern char** environ;

namespace {

inline std::string DataPath(const char* name)
{
    return NetworkTestData(name);
}

class WinsockSession
{
public:
    WinsockSession()
    {
        WSADATA data;
        m_ok = WSAStartup(MAKEWORD(2, 2), &data) == 0;
    }
    ~WinsockSession()
    {
        if (m_ok)
            WSACleanup();
    }
    bool Ok() const { return m_ok; }

private:
    bool m_ok = false;
};

// Receives give up after ten seconds, so a fault cannot hang a test.
inline void BoundReceives(SOCKET s)
{
    timeval limit{10, 0};
    ::setsockopt((int)s, SOL_SOCKET, SO_RCVTIMEO, &limit, sizeof limit);
}

class LoopbackListener
{
public:
    LoopbackListener()
    {
        m_socket = socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        int length = sizeof address;
        if (m_socket == INVALID_SOCKET || bind(m_socket, (sockaddr*)&address, sizeof address) != 0 ||
            listen(m_socket, 5) != 0 || getsockname(m_socket, (sockaddr*)&address, &length) != 0)
            return;
        m_port = ntohs(address.sin_port);
    }
    ~LoopbackListener() { Close(); }
    void Close()
    {
        if (m_socket != INVALID_SOCKET)
            closesocket(m_socket);
        m_socket = INVALID_SOCKET;
    }
    unsigned short Port() const { return m_port; }
    std::string PortText() const { return std::to_string(m_port); }
    SOCKET Accept()
    {
        pollfd ready{(int)m_socket, QvHostPoll::In, 0};
        if (::poll(&ready, 1, 10000) != 1)
            return INVALID_SOCKET;
        SOCKET peer = accept(m_socket, nullptr, nullptr);
        if (peer != INVALID_SOCKET)
            BoundReceives(peer);
        return peer;
    }

private:
    SOCKET m_socket = INVALID_SOCKET;
    unsigned short m_port = 0;
};

inline SOCKET ConnectLoopback(unsigned short port)
{
    SOCKET s = socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    address.sin_port = htons(port);
    if (s != INVALID_SOCKET && connect(s, (sockaddr*)&address, sizeof address) != 0) {
        closesocket(s);
        return INVALID_SOCKET;
    }
    if (s != INVALID_SOCKET)
        BoundReceives(s);
    return s;
}

inline bool SendText(SOCKET s, const std::string& text)
{
    size_t done = 0;
    while (done < text.size()) {
        const int sent = send(s, text.data() + done, text.size() - done, 0);
        if (sent <= 0)
            return false;
        done += (size_t)sent;
    }
    return true;
}

// Up to count bytes, fewer when the peer closes first.
inline std::string RecvCount(SOCKET s, size_t count)
{
    std::string text;
    char buffer[512];
    while (text.size() < count) {
        const int got = recv(s, buffer, std::min(sizeof buffer, count - text.size()), 0);
        if (got <= 0)
            break;
        text.append(buffer, (size_t)got);
    }
    return text;
}

// An HTTP head with its blank line; what came before a close otherwise.
inline std::string RecvHead(SOCKET s)
{
    std::string text;
    char ch;
    while (text.size() < 4 || text.compare(text.size() - 4, 4, "\r\n\r\n") != 0) {
        if (recv(s, &ch, 1, 0) != 1)
            break;
        text += ch;
    }
    return text;
}

// Everything until the peer closes.
inline std::string RecvAll(SOCKET s)
{
    std::string text;
    char buffer[512];
    int got;
    while ((got = recv(s, buffer, sizeof buffer, 0)) > 0)
        text.append(buffer, (size_t)got);
    return text;
}

// A peer on loopback that runs a script on the one connection it accepts.
class ScriptedPeer
{
public:
    explicit ScriptedPeer(std::function<void(SOCKET)> script)
        : m_thread([this, script] {
              SOCKET peer = m_listener.Accept();
              if (peer == INVALID_SOCKET)
                  return;
              script(peer);
              closesocket(peer);
          })
    {
    }
    ~ScriptedPeer() { Join(); }
    unsigned short Port() const { return m_listener.Port(); }
    void Join()
    {
        if (m_thread.joinable())
            m_thread.join();
    }

private:
    LoopbackListener m_listener;
    std::thread m_thread;
};

// What the socket wrapper does with its proxy object once connected to the
// proxy.
inline bool Negotiate(CProxyConnection& proxy, SOCKET s, const char* host, const char* port,
                      const CProxyParameters& parameters, CString& error)
{
    if (!proxy.Start(s, host, port, parameters)) {
        error = "[start failed]";
        return false;
    }
    for (int reply = 0; reply < 8; ++reply) {
        if (!proxy.ReadReply(s, error))
            return false;
        if (proxy.State == ProxyStatusConnected)
            return true;
    }
    error = "[too many replies]";
    return false;
}

// The bytes of every dump line in the log ("0010 41 42 ...  'AB...'"), run
// together, so that a test can look for bytes that must never be dumped.
inline std::string DumpedBytes(const std::string& log)
{
    std::string bytes;
    size_t start = 0;
    while (start < log.size()) {
        size_t end = log.find('\n', start);
        if (end == std::string::npos)
            end = log.size();
        const std::string line = log.substr(start, end - start);
        start = end + 1;
        if (line.size() < 5 || line[4] != ' ' || line.find_first_not_of("0123456789ABCDEF") != 4)
            continue;
        const size_t quote = line.find('\'');
        for (size_t at = 5; at + 2 <= std::min(quote, line.size()); ++at) {
            if (isxdigit((unsigned char)line[at]) && isxdigit((unsigned char)line[at + 1])) {
                bytes += (char)std::stoi(line.substr(at, 2), nullptr, 16);
                ++at;
            }
        }
    }
    return bytes;
}

// An OpenSSL configuration with the legacy provider, for Python's MD4.
inline std::string LegacyOpenSslConfig()
{
    return "openssl_conf = init\n[init]\nproviders = providers\n[providers]\ndefault = on\nlegacy = on\n"
           "[on]\nactivate = 1\n";
}

// A program started without a shell, its standard output and error in one
// pipe, its standard input from a file when one is named, stopped and reaped
// when the object goes.
class ChildProcess
{
public:
    ChildProcess(const std::vector<std::string>& arguments, const std::vector<std::string>& environment = {},
                 const std::string& inputFile = "")
    {
        int pipeEnds[2];
        if (pipe2(pipeEnds, O_CLOEXEC) != 0)
            return;
        std::vector<std::string> words(arguments);
        std::vector<char*> argv;
        for (auto& word : words)
            argv.push_back(word.data());
        argv.push_back(nullptr);
        std::vector<std::string> variables;
        for (char** variable = environ; *variable; ++variable)
            variables.push_back(*variable);
        variables.insert(variables.end(), environment.begin(), environment.end());
        std::vector<char*> envp;
        for (auto& variable : variables)
            envp.push_back(variable.data());
        envp.push_back(nullptr);

        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        if (!inputFile.empty())
            posix_spawn_file_actions_addopen(&actions, 0, inputFile.c_str(), O_RDONLY, 0);
        posix_spawn_file_actions_adddup2(&actions, pipeEnds[1], 1);
        posix_spawn_file_actions_adddup2(&actions, pipeEnds[1], 2);
        if (posix_spawn(&m_pid, argv[0], &actions, nullptr, argv.data(), envp.data()) != 0)
            m_pid = 0;
        posix_spawn_file_actions_destroy(&actions);
        close(pipeEnds[1]);
        m_output = pipeEnds[0];
    }
    ~ChildProcess()
    {
        if (m_pid > 0) {
            // A server that took the terminate request while its loop sleeps
            // may never look at it again: it gets a few seconds, then a kill.
            kill(m_pid, SIGTERM);
            int status;
            const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(5);
            while (waitpid(m_pid, &status, WNOHANG) == 0) {
                if (std::chrono::steady_clock::now() > deadline) {
                    kill(m_pid, SIGKILL);
                    waitpid(m_pid, &status, 0);
                    break;
                }
                std::this_thread::sleep_for(std::chrono::milliseconds(10));
            }
        }
        if (m_output >= 0)
            close(m_output);
    }
    ChildProcess(const ChildProcess&) = delete;
    ChildProcess& operator=(const ChildProcess&) = delete;

    bool Started() const { return m_pid > 0; }
    const std::string& Output() const { return m_text; }

    // Reads the output until it holds the text, the program ends, or ten
    // seconds have passed.
    bool WaitForOutput(const std::string& text)
    {
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
        while (m_text.find(text) == std::string::npos) {
            const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
                deadline - std::chrono::steady_clock::now()).count();
            pollfd ready{m_output, QvHostPoll::In, 0};
            if (left <= 0 || ::poll(&ready, 1, (int)left) != 1)
                return false;
            char buffer[512];
            const ssize_t got = read(m_output, buffer, sizeof buffer);
            if (got <= 0)
                return false;
            m_text.append(buffer, (size_t)got);
        }
        return true;
    }
    // Waits for the end of the program; its exit code, -1 when it did not end
    // within thirty seconds or was killed.
    int Wait()
    {
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
        while (m_pid > 0) {
            const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
                deadline - std::chrono::steady_clock::now()).count();
            pollfd ready{m_output, QvHostPoll::In, 0};
            if (left <= 0)
                return -1;
            if (::poll(&ready, 1, (int)left) == 1) {
                char buffer[512];
                const ssize_t got = read(m_output, buffer, sizeof buffer);
                if (got > 0) {
                    m_text.append(buffer, (size_t)got);
                    continue;
                }
            }
            int status = 0;
            if (waitpid(m_pid, &status, 0) == m_pid) {
                m_pid = 0;
                return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
            }
        }
        return -1;
    }

private:
    pid_t m_pid = 0;
    int m_output = -1;
    std::string m_text;
};

// Polls a loopback port until it accepts a connection, for ten seconds.
inline bool WaitForPort(unsigned short port)
{
    return qvtest::WaitFor(
        [port] {
            SOCKET s = ConnectLoopback(port);
            if (s == INVALID_SOCKET)
                return false;
            closesocket(s);
            return true;
        },
        10);
}

// Every line of the proxy negotiation's and the socket wrapper's loggers, at
// every level.
using ProxyLogRecorder = qvtest::LogCapture;

// Starts recording afresh. The recorder stays with the logger for the rest
// of the process, as the logger keeps a pointer to it.
inline ProxyLogRecorder& RecordProxyLog()
{
    static ProxyLogRecorder* recorder = [] {
        auto* added = new ProxyLogRecorder("ProxyTestRecorder");
        for (const char* category : {"qorlog.common.socket.ProxyConnection", "qorlog.common.socket.Sock"})
            added->Attach(category);
        return added;
    }();
    recorder->Clear();
    return *recorder;
}

// A port that was free a moment ago, for programs that cannot be told to
// take port 0.
inline unsigned short FreePort()
{
    LoopbackListener listener;
    return listener.Port();
}

} // namespace
