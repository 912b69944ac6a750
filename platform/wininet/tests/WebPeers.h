#pragma once
// The peers of the web tests on loopback, each a real program stopped with
// its test: an HTTP or HTTPS server (a small Python script), tinyproxy as
// the proxy and openssl s_server as a TLS gateway, with the certificates
// they need, made by openssl once per test program.
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>
#include <netinet/in.h>
#include <sys/socket.h>

#include <chrono>
#include <cstdlib>
#include <fstream>
#include <optional>
#include <regex>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "testing/HostTempDir.h"
#include "testing/WaitFor.h"

extern char** environ;

namespace webtest {

inline std::string ReadText(const std::string& path)
{
    std::ifstream file(path, std::ios::binary);
    std::stringstream text;
    text << file.rdbuf();
    return text.str();
}

// A host program started without a shell, its output into a file, its input
// from the descriptor when one is given, else empty.
inline pid_t Spawn(const std::vector<std::string>& args, const std::string& output, int input = -1)
{
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    if (input >= 0)
        posix_spawn_file_actions_adddup2(&actions, input, 0);
    else
        posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
    posix_spawn_file_actions_addopen(&actions, 1, output.c_str(), O_WRONLY | O_CREAT | O_APPEND, 0600);
    posix_spawn_file_actions_adddup2(&actions, 1, 2);
    std::vector<char*> argv;
    for (const std::string& arg : args)
        argv.push_back(const_cast<char*>(arg.c_str()));
    argv.push_back(nullptr);
    pid_t pid = -1;
    if (posix_spawnp(&pid, argv[0], &actions, nullptr, argv.data(), environ) != 0)
        pid = -1;
    posix_spawn_file_actions_destroy(&actions);
    return pid;
}

inline bool Run(const std::vector<std::string>& args, const std::string& output)
{
    const pid_t pid = Spawn(args, output);
    int status = 0;
    return pid > 0 && waitpid(pid, &status, 0) == pid && WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

// A loopback port that was free a moment ago, for programs that cannot be
// told to take port 0.
inline unsigned short FreePort()
{
    const int s = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t length = sizeof address;
    unsigned short port = 0;
    if (::bind(s, (sockaddr*)&address, sizeof address) == 0 && ::getsockname(s, (sockaddr*)&address, &length) == 0)
        port = ntohs(address.sin_port);
    ::close(s);
    return port;
}

inline bool Accepts(unsigned short port)
{
    const int s = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    address.sin_port = htons(port);
    const bool ok = ::connect(s, (sockaddr*)&address, sizeof address) == 0;
    ::close(s);
    return ok;
}

// The certificates of the tests: a root, server certificates it signed for
// localhost (with 127.0.0.1) and for another name, and a client certificate
// in one file with its key under kPassPhrase.
class Certificates
{
public:
    static constexpr const char* kPassPhrase = "Tq4-test-phrase";

    static Certificates& Get()
    {
        static Certificates certificates;
        return certificates;
    }
    bool Ok() const { return m_ok; }
    std::string File(const std::string& name) const { return m_dir.File(name); }

private:
    Certificates()
    {
        m_ok = Req({"-x509", "-nodes", "-keyout", File("ca.key"), "-out", File("ca.pem"), "-subj",
                    "/CN=Quorvane Web Test Root"}) &&
               Leaf("localhost", "/CN=localhost", "subjectAltName=DNS:localhost,IP:127.0.0.1", true) &&
               Leaf("other", "/CN=otherhost", "subjectAltName=DNS:otherhost", true) &&
               Leaf("client", "/CN=Quorvane Web Test Client", "extendedKeyUsage=clientAuth", false);
        if (m_ok)
            std::ofstream(File("client-bundle.pem")) << ReadText(File("client.pem")) << ReadText(File("client.key"));
    }

    bool Req(std::vector<std::string> args)
    {
        std::vector<std::string> all{"openssl", "req", "-days", "2", "-newkey", "ec", "-pkeyopt",
                                     "ec_paramgen_curve:prime256v1"};
        all.insert(all.end(), args.begin(), args.end());
        return Run(all, File("openssl.log"));
    }

    bool Leaf(const std::string& name, const std::string& subject, const std::string& extension, bool plainKey)
    {
        std::vector<std::string> request{"-new", "-keyout", File(name + ".key"), "-out", File(name + ".csr"),
                                         "-subj", subject};
        if (plainKey)
            request.push_back("-nodes");
        else
            request.insert(request.end(), {"-passout", std::string("pass:") + kPassPhrase});
        std::ofstream(File(name + ".ext")) << extension << "\n";
        return Req(request) &&
               Run({"openssl", "x509", "-req", "-in", File(name + ".csr"), "-CA", File("ca.pem"), "-CAkey",
                    File("ca.key"), "-set_serial", std::to_string(++m_serial), "-days", "2", "-extfile",
                    File(name + ".ext"), "-out", File(name + ".pem")},
                   File("openssl.log"));
    }

    HostTempDir m_dir;
    bool m_ok = false;
    int m_serial = 1;
};

// A program that tells its port in its output, stopped with the object.
class PeerProcess
{
public:
    // Waits up to twenty seconds for the pattern's first group, the port.
    // With holdInput the program's input stays open, without a byte, until
    // it is stopped: openssl s_server ends its connection at the end of its
    // input.
    PeerProcess(const std::vector<std::string>& args, const std::string& portPattern, bool holdInput = false)
    {
        m_output = m_dir.File("output.log");
        int input[2] = {-1, -1};
        if (holdInput && pipe2(input, O_CLOEXEC) != 0)
            input[0] = input[1] = -1;
        m_pid = Spawn(args, m_output, input[0]);
        if (input[0] >= 0)
            ::close(input[0]);
        m_input = input[1];
        const std::regex pattern(portPattern);
        // Port() stays 0 when the program never listens, which each test asserts.
        qvtest::WaitFor([&] {
            std::smatch match;
            const std::string text = ReadText(m_output);
            if (std::regex_search(text, match, pattern))
                m_port = (unsigned short)std::stoi(match[1]);
            else if (m_pid > 0 && waitpid(m_pid, nullptr, WNOHANG) == m_pid)
                m_pid = -1;
            return m_pid <= 0 || m_port != 0;
        });
    }
    // For a program given its port: waits until the port accepts.
    PeerProcess(const std::vector<std::string>& args, unsigned short port)
    {
        m_output = m_dir.File("output.log");
        m_pid = Spawn(args, m_output);
        qvtest::WaitFor([&] {
            if (m_pid > 0 && Accepts(port))
                m_port = port;
            else if (m_pid > 0 && waitpid(m_pid, nullptr, WNOHANG) == m_pid)
                m_pid = -1;
            return m_pid <= 0 || m_port != 0;
        });
    }
    ~PeerProcess() { Stop(); }
    PeerProcess(const PeerProcess&) = delete;
    PeerProcess& operator=(const PeerProcess&) = delete;

    void Stop()
    {
        if (m_pid > 0) {
            ::kill(m_pid, SIGTERM);
            waitpid(m_pid, nullptr, 0);
            m_pid = -1;
        }
        if (m_input >= 0)
            ::close(m_input);
        m_input = -1;
    }
    // Waits up to twenty seconds for the program to end by itself.
    bool WaitExit()
    {
        return qvtest::WaitFor([&] {
            if (m_pid > 0 && waitpid(m_pid, nullptr, WNOHANG) == m_pid)
                m_pid = -1;
            return m_pid <= 0;
        });
    }
    unsigned short Port() const { return m_port; }
    std::string Output() const { return ReadText(m_output); }
    const HostTempDir& Dir() const { return m_dir; }

private:
    HostTempDir m_dir;
    std::string m_output;
    pid_t m_pid = -1;
    int m_input = -1;
    unsigned short m_port = 0;
};

// The HTTP server script: plain, or HTTPS with the named certificate of
// Certificates. The reply can be changed between requests.
class HttpPeer
{
public:
    explicit HttpPeer(const std::string& scriptPath, const std::string& certificate = "")
    {
        SetReply("HTTP/1.1 200 OK", {}, "");
        m_record = m_dir.File("record.txt");
        std::vector<std::string> args{"/usr/bin/python3", scriptPath, m_dir.File("reply.json"), m_record};
        if (!certificate.empty()) {
            args.push_back(Certificates::Get().File(certificate + ".pem"));
            args.push_back(Certificates::Get().File(certificate + ".key"));
        }
        m_process.emplace(args, "PORT ([0-9]+)");
    }
    unsigned short Port() const { return m_process->Port(); }
    // Texts are JSON-escaped for the usual characters only: quotes,
    // backslashes, CR, LF and tab.
    void SetReply(const std::string& status, const std::vector<std::pair<std::string, std::string>>& headers,
                  const std::string& body)
    {
        std::string json = "{\"status\": " + Quote(status) + ", \"headers\": [";
        for (size_t i = 0; i < headers.size(); ++i)
            json += (i ? ", [" : "[") + Quote(headers[i].first) + ", " + Quote(headers[i].second) + "]";
        json += "], \"body\": " + Quote(body) + "}";
        m_dir.Write("reply.json", json);
    }
    // Every request received so far, as it came.
    std::string Record() const { return ReadText(m_record); }
    std::string Output() const { return m_process->Output(); }

private:
    static std::string Quote(const std::string& text)
    {
        std::string quoted = "\"";
        for (const char c : text) {
            switch (c) {
            case '"': quoted += "\\\""; break;
            case '\\': quoted += "\\\\"; break;
            case '\r': quoted += "\\r"; break;
            case '\n': quoted += "\\n"; break;
            case '\t': quoted += "\\t"; break;
            default: quoted += c;
            }
        }
        return quoted + "\"";
    }

    HostTempDir m_dir;
    std::string m_record;
    std::optional<PeerProcess> m_process;
};

// tinyproxy on loopback, optionally asking for Basic credentials.
class Tinyproxy
{
public:
    static constexpr const char* kUser = "webproxyuser";
    static constexpr const char* kPassword = "pr0xy-pass";

    explicit Tinyproxy(bool basicAuth = false)
    {
        const unsigned short port = FreePort();
        const std::string config = m_dir.Write(
            "tinyproxy.conf", "Port " + std::to_string(port) + "\nListen 127.0.0.1\nTimeout 20\nMaxClients 10\n"
                              "Allow 127.0.0.1\nLogLevel Connect\n" +
                                  (basicAuth ? std::string("BasicAuth ") + kUser + " " + kPassword + "\n" : ""));
        m_process.emplace(std::vector<std::string>{"/usr/bin/tinyproxy", "-d", "-c", config}, port);
    }
    unsigned short Port() const { return m_process->Port(); }
    std::string Url() const { return "http://127.0.0.1:" + std::to_string(Port()); }
    std::string Output() const { return m_process->Output(); }

private:
    HostTempDir m_dir;
    std::optional<PeerProcess> m_process;
};

// An environment variable set (or unset, with no value) for the life of the
// object, then restored.
class ScopedEnvironment
{
public:
    ScopedEnvironment(const char* name, const char* value) : m_name(name)
    {
        const char* old = std::getenv(name);
        if (old)
            m_old = old;
        if (value)
            ::setenv(name, value, 1);
        else
            ::unsetenv(name);
    }
    ~ScopedEnvironment()
    {
        if (m_old)
            ::setenv(m_name.c_str(), m_old->c_str(), 1);
        else
            ::unsetenv(m_name.c_str());
    }

private:
    std::string m_name;
    std::optional<std::string> m_old;
};

} // namespace webtest
