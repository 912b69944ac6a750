/*
 * Runs CSock as a TLS client against real servers and checks trust, host names, client
 * certificates, refused setups and timed receives. The openssl program creates the certificates on
 * first use, and all tests then share them. Ordinary exchanges go to an openssl s_server process,
 * while a peer thread inside the test program serves where the exact bytes and their timing
 * matter. A test starts its server, checks that the port is not 0, sets up the TLS context and
 * only then connects, because Connect performs the handshake with that context. After each
 * SockTlsTest-based test the recorded log is searched for the pass phrase.
 */
#include "network/Sock.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <openssl/err.h>
#include <openssl/ssl.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <regex>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "SockTestSupport.h"
#include "platform/win32/Machine.h"
#include "platform/winsock/HostPoll.h"
#include "testing/WaitFor.h"

// Passed to posix_spawnp so that openssl runs with the test program's own environment.
extern char** environ;

namespace {

namespace fs = std::filesystem;

// Encrypts the client key and opens it again. TearDown looks for this exact text in the log, so it
// must be too unusual to turn up there by chance.
const char* const kPassPhrase = "Kq7-secret-phrase";

// Starts a host program without a shell, its output into a file.
pid_t Spawn(const std::vector<std::string>& args, const std::string& output)
{
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    // Gives end of file at once, so a child that reads its standard input cannot hang on the
    // terminal.
    posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
    posix_spawn_file_actions_addopen(&actions, 1, output.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    // The actions run in the order they were added: output must already point to the file when
    // errors are sent the same way.
    posix_spawn_file_actions_adddup2(&actions, 1, 2);
    std::vector<char*> argv;
    // argv only borrows the strings in args, which live until the call has returned. The const is
    // cast away for the signature; posix_spawnp does not change the texts.
    for (const std::string& arg : args)
        argv.push_back(const_cast<char*>(arg.c_str()));
    // The program's argument list has to end with a null pointer.
    argv.push_back(nullptr);
    pid_t pid = -1;
    // The callers test for a pid above 0 before they wait or send a signal. That matters, because
    // -1 means any child to waitpid and nearly every process to kill.
    if (posix_spawnp(&pid, argv[0], &actions, nullptr, argv.data(), environ) != 0)
        pid = -1;
    posix_spawn_file_actions_destroy(&actions);
    return pid;
}

// True only for a normal exit with status 0; a program that did not start, died from a signal or
// returned another status gives false.
bool Run(const std::vector<std::string>& args, const std::string& output)
{
    const pid_t pid = Spawn(args, output);
    int status = 0;
    return pid > 0 && waitpid(pid, &status, 0) == pid && WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

// A file that cannot be opened reads as empty text, so a log can be polled before its server has
// written anything.
std::string ReadText(const std::string& path)
{
    std::ifstream file(path);
    std::stringstream text;
    text << file.rdbuf();
    return text.str();
}

// The certificates of the tests, made once per test program in a host
// temporary folder: a root, server certificates signed by it for localhost
// and for another name, a self-signed one, and a client certificate whose
// key is under the pass phrase, in one file with its key.
class SockCertificates
{
public:
    // The local static is built by the first caller, which pays for the openssl runs, and its
    // destructor removes the folder when the program ends normally.
    static SockCertificates& Get()
    {
        static SockCertificates certificates;
        return certificates;
    }
    ~SockCertificates() { fs::remove_all(m_dir); }

    bool Ok() const { return m_ok; }
    std::string Host(const std::string& name) const { return m_dir + "/" + name; }
    // As the system names files: a Windows path.
    std::string Windows(const std::string& name) const { return QvWindowsPath(Host(name)); }

private:
    SockCertificates()
    {
        const char* base = std::getenv("TMPDIR");
        // An unset and an empty TMPDIR both lead to /tmp.
        std::string pattern = std::string(base && *base ? base : "/tmp") + "/sock-tls-XXXXXX";
        // mkdtemp replaces the six X characters in place, so pattern holds the real folder name
        // afterwards. On failure m_ok stays false and SetUp stops the tests.
        if (!mkdtemp(pattern.data()))
            return;
        m_dir = pattern;
        const std::vector<std::string> ec{"-newkey", "ec", "-pkeyopt", "ec_paramgen_curve:prime256v1"};
        // The root comes first because the Leaf calls sign with it. Each openssl run truncates the
        // same log and && stops at the first failure, so the log ends up holding the output of the
        // run that failed.
        m_ok = Req(ec, {"-x509", "-nodes", "-keyout", Host("ca.key"), "-out", Host("ca.pem"), "-subj",
                        "/CN=Quorvane Test Root"}) &&
               Leaf(ec, "localhost", "/CN=localhost", "subjectAltName=DNS:localhost,IP:127.0.0.1", true) &&
               Leaf(ec, "other", "/CN=otherhost", "subjectAltName=DNS:otherhost", true) &&
               Leaf(ec, "client", "/CN=Quorvane Test Client", "extendedKeyUsage=clientAuth", false) &&
               Req(ec, {"-x509", "-nodes", "-keyout", Host("self.key"), "-out", Host("self.pem"), "-subj",
                        "/CN=localhost", "-addext", "subjectAltName=DNS:localhost"});
        if (m_ok) {
            std::ofstream bundle(Host("client-bundle.pem"));
            // The key is still encrypted inside the bundle, so the file is of use only together
            // with the pass phrase.
            bundle << ReadText(Host("client.pem")) << ReadText(Host("client.key"));
            std::ofstream(Host("not-pem.pem")) << "not a certificate\n";
            // A folder with a certificate's name: it exists, yet it must be refused like a missing
            // file.
            fs::create_directory(Host("folder.pem"));
        }
    }

    // Makes a self-signed certificate when the arguments hold -x509, otherwise a signing request.
    // Two days of validity are enough, as each program run makes new files.
    bool Req(const std::vector<std::string>& key, std::vector<std::string> args)
    {
        std::vector<std::string> all{"openssl", "req", "-days", "2"};
        all.insert(all.end(), key.begin(), key.end());
        all.insert(all.end(), args.begin(), args.end());
        return Run(all, Host("openssl.log"));
    }

    // Makes a key and a request, then has the root sign it. The extension travels in a file of its
    // own because x509 -req does not copy extensions from the request by default.
    bool Leaf(const std::vector<std::string>& key, const std::string& name, const std::string& subject,
              const std::string& extension, bool plainKey)
    {
        std::vector<std::string> request{"-new", "-keyout", Host(name + ".key"), "-out", Host(name + ".csr"),
                                         "-subj", subject};
        // -nodes leaves the key unencrypted, as the servers need it to start without a question.
        // Otherwise the pass phrase is given as an argument, so openssl does not prompt for it.
        if (plainKey)
            request.push_back("-nodes");
        else
            request.insert(request.end(), {"-passout", std::string("pass:") + kPassPhrase});
        // The temporary stream closes at the end of this statement, so the file is complete before
        // openssl reads it.
        std::ofstream(Host(name + ".ext")) << extension << "\n";
        return Req(key, request) &&
               Run({"openssl", "x509", "-req", "-in", Host(name + ".csr"), "-CA", Host("ca.pem"), "-CAkey",
                    Host("ca.key"), "-set_serial", std::to_string(++m_serial), "-days", "2", "-extfile",
                    Host(name + ".ext"), "-out", Host(name + ".pem")},
                   Host("openssl.log"));
    }

    std::string m_dir;
    bool m_ok = false;
    // Raised before use, so the three leaves get the serials 2, 3 and 4; certificates from one
    // issuer must not share a number.
    int m_serial = 1;
};

// openssl s_server on a loopback port of its choice, answering each line
// reversed; stopped with the test.
class SockSServer
{
public:
    explicit SockSServer(const std::vector<std::string>& options)
    {
        SockCertificates& files = SockCertificates::Get();
        // The counter gives each server its own log, so the ACCEPT line of an earlier server
        // cannot be taken for this one's.
        m_output = files.Host("s_server-" + std::to_string(::getpid()) + "-" + std::to_string(++s_count) + ".log");
        // Port 0 leaves the choice to the system, and -naccept 1 ends the server after one
        // connection, so a test that connects twice would need a second server.
        std::vector<std::string> args{"openssl", "s_server", "-accept", "127.0.0.1:0", "-rev", "-naccept", "1"};
        args.insert(args.end(), options.begin(), options.end());
        m_pid = Spawn(args, m_output);
        // The port is chosen inside the child, so its printed ACCEPT line is where the test learns
        // it.
        const std::regex accept("ACCEPT 127\\.0\\.0\\.1:([0-9]+)");
        // Port() stays 0 when the server never listens, which each test asserts.
        qvtest::WaitFor([&] {
            std::smatch match;
            // Kept in a variable because match refers into this string; a temporary would be gone
            // before the port is read.
            const std::string text = ReadText(m_output);
            if (std::regex_search(text, match, accept))
                m_port = (WORD)std::stoi(match[1]);
            else if (m_pid > 0 && waitpid(m_pid, nullptr, WNOHANG) == m_pid)
                m_pid = -1;
            // Ends the wait on a port or on the server's death. A dead server has been collected
            // by then and its pid set to -1, which keeps the destructor from signalling a number
            // the system may have given to another process.
            return m_pid <= 0 || m_port != 0;
        });
    }
    ~SockSServer()
    {
        // The server may have ended by itself after its connection. Until waitpid collects it the
        // pid stays reserved, so the signal cannot reach a stranger.
        if (m_pid > 0) {
            ::kill(m_pid, SIGTERM);
            waitpid(m_pid, nullptr, 0);
        }
    }
    WORD Port() const { return m_port; }
    std::string Output() const { return ReadText(m_output); }

private:
    static inline int s_count = 0;
    pid_t m_pid = -1;
    WORD m_port = 0;
    std::string m_output;
};

// A TLS server in the test's own process, for what s_server cannot be told to
// do: send chosen bytes, hold back, and end without close_notify.
class SockTlsPeer
{
public:
    // Opens the listener on the caller's thread, so the port is known when the constructor
    // returns, and then accepts one client and runs the script on a second thread. The script is
    // skipped when the handshake fails.
    explicit SockTlsPeer(std::function<void(SSL*)> script) : m_listener("peer")
    {
        SockCertificates& files = SockCertificates::Get();
        // A write to a client that has gone must fail, not end the test program.
        ::signal(SIGPIPE, SIG_IGN);
        m_context = SSL_CTX_new(TLS_server_method());
        // Without session tickets the client gets nothing after the handshake except what the
        // script writes, which the tests on waiting bytes rely on.
        SSL_CTX_set_num_tickets(m_context, 0);
        SSL_CTX_use_certificate_file(m_context, files.Host("localhost.pem").c_str(), SSL_FILETYPE_PEM);
        SSL_CTX_use_PrivateKey_file(m_context, files.Host("localhost.key").c_str(), SSL_FILETYPE_PEM);
        const CSockAddressList loopback("127.0.0.1");
        // On failure no thread is started and the port stays 0, which the tests check before they
        // connect.
        if (!m_listener.OpenListener(loopback, CSockPort((WORD)0)))
            return;
        CSockAddressList local;
        m_listener.GetSockName(local, m_port);
        // The script is copied since it outlives the parameter. The thread also works on members
        // of this object, so the destructor has to join it before they go.
        m_thread = std::thread([this, script] {
            SOCKET accepted = INVALID_SOCKET;
            if (!m_listener.Accept(accepted))
                return;
            SSL* tls = SSL_new(m_context);
            SSL_set_fd(tls, (int)accepted);
            if (SSL_accept(tls) == 1)
                script(tls);
            // No close_notify: the stream just ends.
            SSL_free(tls);
            // SSL_set_fd leaves the descriptor with the caller, so SSL_free has not closed it.
            closesocket(accepted);
        });
    }
    ~SockTlsPeer()
    {
        // Wakes a script that still waits, as after an assertion that left the test early; the
        // join below would otherwise hang. 1000 lies above the stages 1 and 2 that the scripts
        // use.
        Release(1000);
        if (m_thread.joinable())
            m_thread.join();
        // Freed only after the join, because the thread builds its SSL object from this context.
        SSL_CTX_free(m_context);
    }
    WORD Port() const { return m_port; }
    // Lets a script that waits for the stage go on.
    void Release(int stage)
    {
        std::lock_guard<std::mutex> guard(m_lock);
        // The stage only rises, so a late lower release cannot undo a higher one.
        m_stage = std::max(m_stage, stage);
        m_wake.notify_all();
    }
    void WaitStage(int stage)
    {
        std::unique_lock<std::mutex> guard(m_lock);
        // The condition is tested before sleeping as well, so a release that came earlier is not
        // missed, and a wake-up without cause goes back to waiting.
        m_wake.wait(guard, [this, stage] { return m_stage >= stage; });
    }

private:
    CSock m_listener;
    SSL_CTX* m_context = nullptr;
    WORD m_port = 0;
    std::thread m_thread;
    std::mutex m_lock;
    std::condition_variable m_wake;
    int m_stage = 0;
};

class SockTlsTest : public SockTestBase
{
protected:
    void SetUp() override
    {
        SockTestBase::SetUp();
        // The first test to get here triggers the making of the certificates; if that failed, the
        // output of openssl is shown as the reason.
        ASSERT_TRUE(SockCertificates::Get().Ok()) << ReadText(Files().Host("openssl.log"));
    }
    // Uses EXPECT and not ASSERT, so that the base class still cleans up Winsock after a match.
    void TearDown() override
    {
        // The pass phrase is a secret: no log line may hold it.
        for (const std::string& line : Log().Lines())
            EXPECT_EQ(std::string::npos, line.find(kPassPhrase)) << line;
        SockTestBase::TearDown();
    }
    SockCertificates& Files() { return SockCertificates::Get(); }

    // A TLS connect to localhost with the root file only.
    bool ConnectTrusting(CSock& sock, WORD port, const std::string& host = "localhost")
    {
        CString error;
        // The two empty texts mean that no client certificate is offered. The context has to stand
        // before Connect, which includes the handshake.
        if (!sock.InitSslContext(Files().Windows("ca.pem").c_str(), "", "", error))
            return false;
        return sock.Connect(CSockAddressList(host.c_str()), port);
    }

    // Expects as many bytes back as were sent: the server turns "hello\n" into "olleh\n", with the
    // newline still last. Failures come back as text, so the caller's comparison shows them.
    std::string Exchange(CSock& sock, const std::string& line)
    {
        if (!sock.SendData(line.data(), (int)line.size()))
            return "[send failed]";
        std::string reply(line.size(), '\0');
        int received = 0;
        if (!sock.RecvExact(reply.data(), (int)reply.size(), received, 10000))
            return "[receive failed: " + std::string(sock.GetLastErrorText()) + "]";
        return reply;
    }
};

// The server's side and the client's context against the reason the
// handshake fails.
struct SockTlsRefusalCase {
    std::string name;
    std::vector<std::string> serverFiles;  // certificate and key
    // False passes an empty root path, which leaves the client without the root that signed the
    // server's certificate.
    bool trustRoot;
    bool byAddress;  // connect to 127.0.0.1 by address, not by name
    // Empty when the handshake ends before a certificate is checked; the test then does not ask
    // for the verification lines.
    std::string message;
    std::string serverOptions;  // one extra s_server option, or none
};

class SockTlsRefusal : public SockTlsTest, public ::testing::WithParamInterface<SockTlsRefusalCase> {};

struct SockTlsSetupCase {
    std::string name;
    std::string root;
    std::string client;
    std::string passPhrase;
    // The start of the expected error. A %s stands for the client file's Windows path when the
    // text begins with "Client", and for the root's path otherwise.
    std::string errorStart;
};

class SockTlsSetup : public SockTlsTest, public ::testing::WithParamInterface<SockTlsSetupCase> {};

} // namespace

TEST_F(SockTlsTest, TrustedServerByNameWithRootFile)
{
    SockSServer server({"-cert", Files().Host("localhost.pem"), "-key", Files().Host("localhost.key")});
    ASSERT_NE(0, server.Port()) << server.Output();
    CSock sock("tls");
    ASSERT_TRUE(ConnectTrusting(sock, server.Port())) << sock.GetLastErrorText();
    EXPECT_EQ("olleh\n", Exchange(sock, "hello\n"));

    EXPECT_TRUE(Log().Mentions("SSL negocation with 127.0.0.1:" + std::to_string(server.Port()) + " successfull"));
    EXPECT_TRUE(Log().Mentions("Client's certificate:\nNo certificate.\r\n"));
    // The comparison stops before the date, which changes with each program run.
    EXPECT_TRUE(Log().Mentions("Server's certificate:\n  Subject: /CN=localhost\r\n  Issuer: /CN=Quorvane Test Root\r\n"
                          "  NotBefore: "));
    EXPECT_TRUE(sock.Close());
    // Close frees the context together with the connection, which is why a reconnect needs a new
    // setup.
    EXPECT_TRUE(Log().Mentions("SSL context successfully freed."));
}

TEST_F(SockTlsTest, ClientCertificateUnderPassPhrase)
{
    // With a capital V the server insists on a client certificate, so the exchange below works
    // only if the certificate was presented and its key opened with the pass phrase.
    SockSServer server({"-cert", Files().Host("localhost.pem"), "-key", Files().Host("localhost.key"), "-Verify",
                        "1", "-CAfile", Files().Host("ca.pem")});
    ASSERT_NE(0, server.Port()) << server.Output();
    CSock sock("tls");
    CString error;
    ASSERT_TRUE(sock.InitSslContext(Files().Windows("ca.pem").c_str(), Files().Windows("client-bundle.pem").c_str(),
                                    kPassPhrase, error))
        << error;
    ASSERT_TRUE(sock.Connect(CSockAddressList("localhost"), server.Port())) << sock.GetLastErrorText();
    EXPECT_EQ("tneilc\n", Exchange(sock, "client\n"));
    EXPECT_TRUE(Log().Mentions("Client's certificate:\n  Subject: /CN=Quorvane Test Client\r\n"));
    EXPECT_NE(std::string::npos, std::string(sock.GetLocalCertificateText()).find("/CN=Quorvane Test Client"));
}

// s_server switches from -cert to -cert2 when the name in the client's greeting equals the
// -servername value, so the certificate received shows whether the name was sent.
TEST_F(SockTlsTest, NameIsSentToTheServer)
{
    // Without the name the server shows a certificate for another host.
    SockSServer server({"-cert", Files().Host("other.pem"), "-key", Files().Host("other.key"), "-servername",
                        "localhost", "-cert2", Files().Host("localhost.pem"), "-key2", Files().Host("localhost.key")});
    ASSERT_NE(0, server.Port()) << server.Output();
    CSock sock("tls");
    ASSERT_TRUE(ConnectTrusting(sock, server.Port())) << sock.GetLastErrorText();
    EXPECT_NE(std::string::npos, std::string(sock.GetPeerCertificateText()).find("Subject: /CN=localhost"));
}

TEST_P(SockTlsRefusal, HandshakeFailsWithVerificationLines)
{
    const auto& c = GetParam();
    std::vector<std::string> options{"-cert", Files().Host(c.serverFiles[0]), "-key", Files().Host(c.serverFiles[1])};
    if (!c.serverOptions.empty())
        options.push_back(c.serverOptions);
    SockSServer server(options);
    ASSERT_NE(0, server.Port()) << server.Output();

    CSock sock("tls");
    CString error;
    ASSERT_TRUE(sock.InitSslContext(c.trustRoot ? Files().Windows("ca.pem").c_str() : "", "", "", error));
    const CSockAddressList address(c.byAddress ? "127.0.0.1" : "localhost");
    // A connect to a bare address has no host name to check, so the certificate is compared with
    // the address. That is why the same certificate gives "IP address mismatch" here and "hostname
    // mismatch" by name.
    const BOOL connected = c.byAddress ? sock.ConnectThroughProxy(address.GetAt(0), server.Port())
                                       : sock.Connect(address, server.Port());
    EXPECT_FALSE(connected);
    // TCP had connected by then; a refused handshake must not leave that socket open in the
    // wrapper.
    EXPECT_FALSE(sock.HasSocket());
    EXPECT_EQ(SockErrorSslConnect, sock.GetLastErrorCode());
    EXPECT_EQ("Unable to establish SSL connection. (9889)", std::string(sock.GetLastErrorText()));
    if (!c.message.empty()) {
        EXPECT_TRUE(Log().Mentions("Error with certificate at depth: "));
        EXPECT_TRUE(Log().Mentions("  issuer : /CN="));
        EXPECT_TRUE(Log().Mentions("  subject: /CN="));
        EXPECT_TRUE(Log().Mentions("  message: " + c.message));
    }
    EXPECT_TRUE(Log().Mentions("SSL error: SSL_connect / \r\n"));
}

// The two "Other" cases use a certificate signed by the trusted root, so only the name or address
// can be the reason. NoTrustedRoots turns this around with a matching certificate and no root.
// BelowTls12 limits the server to TLS 1.1 and fails without a certificate message.
INSTANTIATE_TEST_SUITE_P(Cases, SockTlsRefusal, ::testing::Values(
    SockTlsRefusalCase{"SelfSigned", {"self.pem", "self.key"}, true, false, "self-signed certificate", ""},
    SockTlsRefusalCase{"NoTrustedRoots", {"localhost.pem", "localhost.key"}, false, false,
                       "unable to get local issuer certificate", ""},
    SockTlsRefusalCase{"OtherHostName", {"other.pem", "other.key"}, true, false, "hostname mismatch", ""},
    SockTlsRefusalCase{"OtherAddress", {"other.pem", "other.key"}, true, true, "IP address mismatch", ""},
    SockTlsRefusalCase{"BelowTls12", {"localhost.pem", "localhost.key"}, true, false, "", "-tls1_1"}),
    [](const auto& info) { return info.param.name; });

TEST_P(SockTlsSetup, RefusesWithItsText)
{
    const auto& c = GetParam();
    CSock sock("tls");
    CString error;
    // An empty name has to stay empty; Windows() would turn it into the path of the certificate
    // folder.
    const std::string root = c.root.empty() ? "" : Files().Windows(c.root);
    const std::string client = c.client.empty() ? "" : Files().Windows(c.client);
    EXPECT_FALSE(sock.InitSslContext(root.c_str(), client.c_str(), c.passPhrase.c_str(), error));
    std::string expected = c.errorStart;
    const size_t name = expected.find("%s");
    if (name != std::string::npos)
        expected.replace(name, 2, expected.rfind("Client", 0) == 0 ? client : root);
    // Tests the start only; the details that follow the first part are left open.
    EXPECT_EQ(0, std::string(error).rfind(expected, 0)) << error;
    // The mode must outlast a failed setup: back in plain mode, a later connect could go out
    // unencrypted.
    EXPECT_TRUE(sock.IsTlsMode());
}

// A folder gives the same text as a missing file. Files that exist but cannot be used get as far
// as OpenSSL, and the error then starts with the name of the failing call. NoPassPhrase also shows
// that an empty root does not stop the setup before the client key is loaded.
INSTANTIATE_TEST_SUITE_P(Cases, SockTlsSetup, ::testing::Values(
    SockTlsSetupCase{"RootMissing", "missing.pem", "", "", "Root certificate '%s' is missing"},
    SockTlsSetupCase{"RootIsAFolder", "folder.pem", "", "", "Root certificate '%s' is missing"},
    SockTlsSetupCase{"ClientMissing", "ca.pem", "missing.pem", "", "Client certificate '%s' is missing"},
    SockTlsSetupCase{"RootNotPem", "not-pem.pem", "", "", "SSL_CTX_load_verify_locations / \r\n"},
    SockTlsSetupCase{"WrongPassPhrase", "ca.pem", "client-bundle.pem", "wrong", "SSL_CTX_use_PrivateKey_file / \r\n"},
    SockTlsSetupCase{"NoPassPhrase", "", "client-bundle.pem", "", "SSL_CTX_use_PrivateKey_file / \r\n"}),
    [](const auto& info) { return info.param.name; });

TEST_F(SockTlsTest, SecondSetupKeepsTheFirstContext)
{
    CSock sock("tls");
    CString error;
    ASSERT_TRUE(sock.InitSslContext(Files().Windows("ca.pem").c_str(), "", "", error));
    // This root does not exist, so success means that the second call returned early and kept the
    // first context.
    EXPECT_TRUE(sock.InitSslContext("Z:\\no\\such\\root.pem", "", "", error));
    EXPECT_TRUE(Log().Mentions("SSL context already initialized."));
}

TEST_F(SockTlsTest, ReconnectAfterCloseNeedsANewContext)
{
    SockTlsPeer peer([](SSL*) {});
    ASSERT_NE(0, peer.Port());
    CSock sock("tls");
    ASSERT_TRUE(ConnectTrusting(sock, peer.Port())) << sock.GetLastErrorText();
    EXPECT_TRUE(sock.Close());
    // The peer's listener is still open, so the TCP connect can succeed; it is the freed context
    // that makes SSL_new fail. The wrapper must report that and not carry on in plain text.
    EXPECT_FALSE(sock.Connect(CSockAddressList("localhost"), peer.Port()));
    EXPECT_EQ(SockErrorSslConnect, sock.GetLastErrorCode());
    EXPECT_TRUE(Log().Mentions("SSL error: SSL_new / \r\n"));
    EXPECT_FALSE(sock.HasSocket());
}

TEST_F(SockTlsTest, EndWithoutCloseNotifyKeepsTheBytes)
{
    SockTlsPeer peer([](SSL* tls) { SSL_write(tls, "0123456789", 10); });
    ASSERT_NE(0, peer.Port());
    CSock sock("tls");
    ASSERT_TRUE(ConnectTrusting(sock, peer.Port())) << sock.GetLastErrorText();
    char buffer[1000] = {};
    int received = -1;
    ASSERT_TRUE(sock.Recv(buffer, sizeof buffer, received));
    EXPECT_EQ("0123456789", std::string(buffer, (size_t)received));
    // OpenSSL treats a stream that stops without close_notify as an error. Recv has to present it
    // as an ordinary end with zero bytes, after the data has been delivered.
    ASSERT_TRUE(sock.Recv(buffer, sizeof buffer, received));
    EXPECT_EQ(0, received);
}

TEST_F(SockTlsTest, TimedReceivesWorkOverTls)
{
    // The script needs the peer, but the peer's constructor takes the script. The pointer is
    // filled in afterwards, in time because the script cannot start before a client has connected.
    SockTlsPeer* self = nullptr;
    SockTlsPeer peer([&self](SSL* tls) {
        self->WaitStage(1);
        SSL_write(tls, "abcdef", 6);
        // No step of the test releases stage 2; the peer's destructor does. The connection
        // therefore stays open meanwhile, and an empty receive is a time-out and not a close.
        self->WaitStage(2);
    });
    self = &peer;
    ASSERT_NE(0, peer.Port());
    CSock sock("tls");
    ASSERT_TRUE(ConnectTrusting(sock, peer.Port())) << sock.GetLastErrorText();

    char buffer[1024] = {};
    int received = 0;
    // The script still waits for stage 1, so nothing can arrive within the 30 ms.
    EXPECT_FALSE(sock.RecvWait(buffer, sizeof buffer, received, 30));
    EXPECT_EQ(SockErrorTimeout, sock.GetLastErrorCode());

    peer.Release(1);
    // Three bytes of the record; the rest waits in the TLS layer, not in the
    // socket, and still counts as readable.
    ASSERT_TRUE(sock.RecvExact(buffer, 3, received, 10000)) << sock.GetLastErrorText();
    EXPECT_EQ("abc", std::string(buffer, 3));
    EXPECT_TRUE(sock.IsReadable(0, 0));
    ASSERT_TRUE(sock.RecvWait(buffer, sizeof buffer, received, 10000)) << sock.GetLastErrorText();
    EXPECT_EQ("def", std::string(buffer, (size_t)received));
    // Now both the TLS layer and the socket are empty, so readiness must not linger from the
    // record just used up.
    EXPECT_FALSE(sock.IsReadable(0, 0));
}

namespace {

// A timed receive on a socket that holds TLS bytes but no application data:
// it must end at its time-out, well before the 5 s after which a receive
// blocked inside TLS would give up.
void ExpectTimeOutWhileOnlyTlsBytesWait(CSock& sock)
{
    const DWORD receiveLimit = 5000;
    ASSERT_TRUE(sock.SetSockOpt(SO_RCVTIMEO, &receiveLimit, sizeof receiveLimit));
    // Polls the descriptor directly, past the wrapper, so that the receive below surely starts
    // with bytes in the socket.
    pollfd arrived{(int)sock.GetSocket(), QvHostPoll::In, 0};
    ASSERT_EQ(1, ::poll(&arrived, 1, 5000)) << "no TLS bytes came";

    char buffer[64] = {};
    int received = -1;
    const auto start = std::chrono::steady_clock::now();
    EXPECT_FALSE(sock.RecvWait(buffer, sizeof buffer, received, 300));
    const auto took = std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - start);
    EXPECT_EQ(SockErrorTimeout, sock.GetLastErrorCode()) << sock.GetLastErrorText();
    // 290 allows for rounding in the clocks. The upper bound of 3000 lies between the 300 ms asked
    // for and the 5000 ms socket limit, so a receive stuck inside TLS would exceed it.
    EXPECT_GE(took.count(), 290);
    EXPECT_LT(took.count(), 3000);
    // The readiness test must not mistake TLS bytes without application data for something to
    // receive.
    EXPECT_FALSE(sock.IsReadable(0, 0));
}

} // namespace

TEST_F(SockTlsTest, TimedReceivesEndOnTimeWhenOnlySessionTicketsCame)
{
    // s_server sends TLS 1.3 session tickets after the handshake, records
    // without application data.
    SockSServer server({"-cert", Files().Host("localhost.pem"), "-key", Files().Host("localhost.key")});
    ASSERT_NE(0, server.Port()) << server.Output();
    CSock sock("tls");
    ASSERT_TRUE(ConnectTrusting(sock, server.Port())) << sock.GetLastErrorText();
    ExpectTimeOutWhileOnlyTlsBytesWait(sock);

    // Working through the tickets must not disturb the stream: real data after them still arrives
    // whole.
    EXPECT_EQ("olleh\n", Exchange(sock, "hello\n"));
    char buffer[4] = {};
    int received = -1;
    // The exchange has used up the whole reply and the server keeps the connection open, so this
    // ends by its time-out.
    EXPECT_FALSE(sock.RecvExact(buffer, sizeof buffer, received, 100));
    EXPECT_EQ(SockErrorTimeout, sock.GetLastErrorCode());
}

TEST_F(SockTlsTest, TimedReceivesEndOnTimeWithHalfARecord)
{
    SockTlsPeer* self = nullptr;
    SockTlsPeer peer([&self](SSL* tls) {
        // The record is made in memory and sent in two halves.
        BIO* socketBio = SSL_get_wbio(tls);
        BIO* memory = BIO_new(BIO_s_mem());
        // The SSL object takes over the memory BIO and drops its write-side reference to the
        // socket BIO. That one lives on, because the read side holds a reference of its own.
        SSL_set0_wbio(tls, memory);
        SSL_write(tls, "abcdef", 6);
        char* bytes = nullptr;
        const long size = BIO_get_mem_data(memory, &bytes);
        // Copied because bytes points into the memory BIO, which is freed when the socket BIO is
        // put back.
        const std::string record(bytes, (size_t)size);
        // SSL_set0_wbio takes over a reference, so one is added first; otherwise the read and
        // write sides would share one and release it twice.
        BIO_up_ref(socketBio);
        SSL_set0_wbio(tls, socketBio);
        const int fd = SSL_get_fd(tls);
        // A record can be decrypted only when it is whole, so the first half makes the socket
        // readable without yielding any application data.
        const size_t half = record.size() / 2;
        ::send(fd, (const void*)record.data(), half, MSG_NOSIGNAL);
        self->WaitStage(1);
        ::send(fd, (const void*)(record.data() + half), record.size() - half, MSG_NOSIGNAL);
        self->WaitStage(2);
    });
    self = &peer;
    ASSERT_NE(0, peer.Port());
    CSock sock("tls");
    ASSERT_TRUE(ConnectTrusting(sock, peer.Port())) << sock.GetLastErrorText();
    ExpectTimeOutWhileOnlyTlsBytesWait(sock);

    peer.Release(1);
    char buffer[64] = {};
    int received = 0;
    // Whatever the timed-out receive took of the first half must have been kept, or the second
    // half could not complete the record.
    ASSERT_TRUE(sock.RecvWait(buffer, sizeof buffer, received, 10000)) << sock.GetLastErrorText();
    EXPECT_EQ("abcdef", std::string(buffer, (size_t)received));
}
