// The SMTP dialogue of CSMTPConnection: against a scripted peer on loopback
// for the replies a real server seldom gives, and against Debian's aiosmtpd
// for what a real server receives, judged by Python's email package.
#include <poll.h>

#include <atomic>
#include <functional>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "HighDescriptors.h"
#include "SmtpTestTools.h"
#include "network/SmtpConnection.h"
#include "testing/GhostscriptSample.h"
#include "testing/MachineFolder.h"
#include "platform/win32/LastError.h"
#include "platform/win32/Machine.h"
#include "platform/winsock/HostPoll.h"

namespace {

// Starts Winsock for one test.
class WinsockStarted
{
public:
    WinsockStarted()
    {
        // WSAStartup reports its result as a return value, 0 meaning success. It is kept so that
        // the destructor pairs WSACleanup only with a startup that took effect.
        WSADATA data;
        m_started = WSAStartup(MAKEWORD(2, 2), &data) == 0;
    }
    ~WinsockStarted()
    {
        if (m_started)
            WSACleanup();
    }
    // A copy would run WSACleanup a second time for a single WSAStartup, so the object can be
    // neither copied nor assigned.
    WinsockStarted(const WinsockStarted&) = delete;
    WinsockStarted& operator=(const WinsockStarted&) = delete;

private:
    bool m_started = false;
};

// An SMTP peer on a loopback port that answers one connection from a script:
// the greeting, then one reply for each command line (the whole data for
// DATA); each reply is a list of pieces sent one by one. When the script runs
// out it stays silent. It records the lines it received.
class SmtpScriptedPeer
{
public:
    // The socket is bound and listening before the constructor returns, so a client may connect at
    // once: the system queues the connection until Serve accepts it. The port in the address is
    // left at 0, which lets the system choose a free one, and getsockname then tells which it was.
    explicit SmtpScriptedPeer(std::vector<std::vector<std::string>> script) : m_script(std::move(script))
    {
        m_listener = socket(AF_INET, SOCK_STREAM, IPPROTO_TCP);
        SOCKADDR_IN address{};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        int length = (int)sizeof(address);
        if (bind(m_listener, (SOCKADDR*)&address, length) != 0 || listen(m_listener, 1) != 0
            || getsockname(m_listener, (SOCKADDR*)&address, &length) != 0)
            ADD_FAILURE() << "no listening socket: " << WSAGetLastError();
        m_port = ntohs(address.sin_port);
        // Started last, because Serve reads the listener and the script without a lock and both
        // must be complete by then.
        m_thread = std::thread([this] { Serve(); });
    }

    // The order matters: the flag ends the waits in Readable within about 50 ms, join waits until
    // Serve is done, and only then is the listener closed. Closed earlier, its descriptor could
    // still be in use by the thread's poll.
    ~SmtpScriptedPeer()
    {
        m_stop = true;
        m_thread.join();
        closesocket(m_listener);
    }

    SmtpScriptedPeer(const SmtpScriptedPeer&) = delete;
    SmtpScriptedPeer& operator=(const SmtpScriptedPeer&) = delete;

    WORD Port() const { return m_port; }

    // Returns a copy taken under the lock, since Serve may still be adding lines. A command is
    // recorded before its reply goes out, so a client that has read the reply to QUIT finds its
    // whole dialogue here.
    std::vector<std::string> Received()
    {
        std::lock_guard<std::mutex> guard(m_lock);
        return m_received;
    }

private:
    // Waits for the socket, looking at the stop flag in between.
    bool Readable(SOCKET s)
    {
        // Each poll lasts at most 50 ms, which bounds how long the destructor waits. A hang-up or
        // an error also counts as ready, so the recv that follows finds out about it instead of
        // the loop waiting on.
        while (!m_stop) {
            pollfd ready{(int)s, QvHostPoll::In, 0};
            if (::poll(&ready, 1, 50) > 0)
                return true;
        }
        return false;
    }

    void Reply(SOCKET client, size_t step)
    {
        // Step 0 is the greeting and step n the reply to the nth item received. Past the end
        // nothing is sent but the connection stays open, which is how a test gets a server that
        // has gone silent.
        if (step >= m_script.size())
            return;
        // Sent one by one, so that a reply may arrive in pieces.
        for (const std::string& piece : m_script[step])
            send(client, piece.data(), piece.size(), 0);
    }

    // Serves a single connection until the client closes it or the destructor sets the stop flag.
    // If no client ever connects, the first wait ends through the flag as well.
    void Serve()
    {
        if (!Readable(m_listener))
            return;
        SOCKET client = accept(m_listener, nullptr, nullptr);
        if (client == INVALID_SOCKET)
            return;
        size_t step = 0;
        Reply(client, step++);
        // Holds bytes that do not yet make a complete line. One recv may bring half a command or
        // several, so the inner loop takes out and answers complete items until none is left.
        std::string pending;
        bool inData = false;
        while (Readable(client)) {
            char buffer[4096];
            int n = recv(client, buffer, sizeof(buffer), 0);
            if (n <= 0)
                break;
            pending.append(buffer, (size_t)n);
            for (;;) {
                // A command ends at the first line break, 2 bytes; the data after DATA ends at a
                // dot alone on its line, 5 bytes with the breaks around it. For "DATA\r\n" the
                // break is at 4, so 6 bytes are used.
                size_t end = inData ? pending.find("\r\n.\r\n") : pending.find("\r\n");
                if (end == std::string::npos)
                    break;
                size_t used = end + (inData ? 5 : 2);
                std::string line = pending.substr(0, used);
                pending.erase(0, used);
                {
                    // Recorded before the reply is sent. The other way round, a test could read
                    // the reply and look into the list before the line is there.
                    std::lock_guard<std::mutex> guard(m_lock);
                    m_received.push_back(line);
                }
                // Turns data mode on for the item after a DATA command and off again once that
                // item is complete. The test of the old value keeps a mail text that happens to
                // read "DATA" from starting the mode anew.
                inData = !inData && line == "DATA\r\n";
                Reply(client, step++);
            }
        }
        closesocket(client);
    }

    std::vector<std::vector<std::string>> m_script;
    SOCKET m_listener = INVALID_SOCKET;
    WORD m_port = 0;
    // Written by the destructor and read by the serving thread, hence atomic.
    std::atomic<bool> m_stop{false};
    // Guards m_received alone. The script and the listener are set before the thread starts and do
    // not change while it runs.
    std::mutex m_lock;
    std::vector<std::string> m_received;
    std::thread m_thread;
};

bool StartsWith(const std::string& text, const char* prefix)
{
    // Searching backwards from position 0 can match only at the start, so the rest of the text is
    // not scanned.
    return text.rfind(prefix, 0) == 0;
}

TEST(SmtpDialogue, MultiLineRepliesAreReadToTheirLastLine)
{
    WinsockStarted winsock;
    // 304 characters with the "550-" in front, so that one reply line is far longer than usual.
    const std::string longLine = "550-" + std::string(300, 'r');
    // The replies answer, in order, the connection itself, HELO, MAIL FROM and QUIT. The greeting
    // comes in three pieces and the HELO reply as two lines in one piece, so neither a read nor a
    // line can be taken for a whole reply.
    SmtpScriptedPeer peer({{"220-mail.test first\r\n", "220-second\r\n", "220 ready\r\n"},
                           {"250-mail.test hello\r\n250 ok\r\n"},
                           {longLine + "\r\n", "550 sender refused\r\n"},
                           {"221 bye\r\n"}});
    CSMTPConnection connection;
    ASSERT_TRUE(connection.Connect("127.0.0.1", peer.Port())) << (LPCTSTR)connection.GetLastCommandResponse();
    // The code of the HELO reply, not the 220 of the greeting: Connect has read both.
    EXPECT_EQ(250u, connection.GetLastReplyCode());

    CSMTPMessage message;
    message.m_From.m_address = "printer@x.test";
    message.AddRecipient(CSMTPAddress("ann@x.test"));
    EXPECT_FALSE(connection.SendMessage(message));
    // A reply with an unwanted code is reported as ERROR_BAD_COMMAND, while the server's own words
    // stay available as the last response. That text keeps the breaks between the lines and drops
    // the one at the end.
    EXPECT_EQ((DWORD)ERROR_BAD_COMMAND, GetLastError());
    EXPECT_EQ(longLine + "\r\n550 sender refused", (LPCTSTR)connection.GetLastCommandResponse());
    EXPECT_EQ(550u, connection.GetLastReplyCode());

    // Had a line of an earlier reply been left unread, QUIT would meet it.
    EXPECT_TRUE(connection.Disconnect());
    std::vector<std::string> received = peer.Received();
    // HELO, MAIL FROM and QUIT: after the refused sender no RCPT or DATA may follow.
    ASSERT_EQ(3u, received.size());
    EXPECT_TRUE(StartsWith(received[0], "HELO ")) << received[0];
    EXPECT_EQ("MAIL FROM:<printer@x.test>\r\n", received[1]);
    EXPECT_EQ("QUIT\r\n", received[2]);
}

TEST(SmtpDialogue, ServerSilentAfterGreetingEndsWithQuit)
{
    WinsockStarted winsock;
    // Only the greeting is scripted, so HELO is recorded but gets no answer and Connect has to
    // give up by itself.
    SmtpScriptedPeer peer({{"220 ready\r\n"}});
    CSMTPConnection connection;
    EXPECT_FALSE(connection.Connect("127.0.0.1", peer.Port()));
    // The failed Connect sends QUIT on its own, and the caller must still see the time-out as the
    // last error afterwards.
    EXPECT_EQ((DWORD)WSAETIMEDOUT, GetLastError());
    EXPECT_FALSE(connection.IsConnected());
    std::vector<std::string> received = peer.Received();
    ASSERT_EQ(2u, received.size());
    EXPECT_TRUE(StartsWith(received[0], "HELO "));
    EXPECT_EQ("QUIT\r\n", received[1]);
}

TEST(SmtpDialogue, UnknownHostFailsWithInvalidArgument)
{
    WinsockStarted winsock;
    CSMTPConnection connection;
    // The top-level domain "invalid" is reserved and never resolves, so the name lookup fails
    // whatever network the machine is on.
    EXPECT_FALSE(connection.Connect("no-such-host.invalid", 25));
    EXPECT_EQ((DWORD)WSAEINVAL, GetLastError());
    // With no connection open there is nothing to end, and Disconnect says so with FALSE.
    EXPECT_FALSE(connection.Disconnect());
}

// An fd_set for select has room for descriptors 0 to 1023 only, so waiting for a reply on a higher
// one needs another call. The peer lives in the same process and waits with poll, which has no
// such bound.
TEST(SmtpDialogue, RepliesAreWaitedForOnDescriptorsAbove1024)
{
    WinsockStarted winsock;
    SmtpScriptedPeer peer({{"220 ready\r\n"}, {"250 hello\r\n"}, {"221 bye\r\n"}});
    HighDescriptors high;
    // The limit belongs to the machine that runs the test, so it leads to a skip and not to a
    // failure. The peer, which nobody has connected to, still ends through its stop flag.
    if (!high.Ok())
        GTEST_SKIP() << "the descriptor limit stays below 1200";
    CSMTPConnection connection;
    ASSERT_TRUE(connection.Connect("127.0.0.1", peer.Port())) << (LPCTSTR)connection.GetLastCommandResponse();
    EXPECT_TRUE(connection.Disconnect());
}

TEST(SmtpDialogue, SocketAloneThenAReadyAddress)
{
    WinsockStarted winsock;
    // No HELO is sent in this test, so the second reply already answers QUIT.
    SmtpScriptedPeer peer({{"220 ready\r\n"}, {"221 bye\r\n"}});
    CSMTPConnection connection;
    // Without an address ConnectTo only prepares the socket; the connection is made by the call
    // that names the peer.
    ASSERT_TRUE(connection.ConnectTo());
    EXPECT_FALSE(connection.IsConnected());
    SOCKADDR_IN address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    address.sin_port = htons(peer.Port());
    ASSERT_TRUE(connection.ConnectTo((const SOCKADDR*)&address, (int)sizeof address)) << GetLastError();
    EXPECT_TRUE(connection.IsConnected());
    // ConnectTo leaves the greeting unread, unlike Connect. Left there, it would be taken for the
    // reply to QUIT.
    EXPECT_TRUE(connection.ReadReply(220));
    EXPECT_TRUE(connection.Disconnect());

    // A port that nobody listens on any more.
    SOCKET probe = socket(AF_INET, SOCK_STREAM, IPPROTO_TCP);
    address.sin_port = 0;
    int length = (int)sizeof address;
    ASSERT_EQ(0, bind(probe, (SOCKADDR*)&address, length));
    ASSERT_EQ(0, getsockname(probe, (SOCKADDR*)&address, &length));
    closesocket(probe);
    // The same object is used again after Disconnect, so this also shows that a failed attempt
    // leaves it unconnected.
    EXPECT_FALSE(connection.ConnectTo((const SOCKADDR*)&address, (int)sizeof address));
    EXPECT_EQ((DWORD)WSAECONNREFUSED, GetLastError());
    EXPECT_FALSE(connection.IsConnected());
}

// A line break smuggled into a header value or an address is refused before
// anything is sent.
struct LineBreakCase {
    const char* name;
    // Gets a message that is complete and valid together with the attachment already added to it,
    // and puts a line break into one value. The refusal can then have no other cause.
    std::function<void(CSMTPMessage&, CSMTPAttachment&)> spoil;
};

class SmtpLineBreak : public ::testing::TestWithParam<LineBreakCase> {};

TEST_P(SmtpLineBreak, IsRefusedAndNothingIsSent)
{
    MachineFolder machine;
    WinsockStarted winsock;
    // The third reply is meant for QUIT. Should the message get as far as MAIL FROM, that command
    // would show up in the received lines.
    SmtpScriptedPeer peer({{"220 ready\r\n"}, {"250 hello\r\n"}, {"221 bye\r\n"}});
    smtptest::MakeFolder(machine.Host("C:\\"), "Jobs");
    // The host's file system accepts CR and LF in a file name, so the break can come in through
    // the name of a real file. Only the AttachmentName case loads this one.
    smtptest::WriteHostFile(machine.Host("C:\\Jobs\\") + "report\r\nBcc: x@evil.test.pdf", "data");
    smtptest::WriteHostFile(machine.Host("C:\\Jobs\\report.pdf"), "data");

    // Declared before the message, which is given its address, so that it outlives the message.
    CSMTPAttachment attachment;
    ASSERT_TRUE(attachment.LoadFile("C:\\Jobs\\report.pdf"));
    CSMTPMessage message;
    message.m_From = CSMTPAddress("Printer", "printer@x.test");
    message.m_sSubject = "Report";
    message.AddRecipient(CSMTPAddress("Ann", "ann@x.test"));
    message.SetBody("Text\nmore text\n");
    // Added before the case is applied: AttachmentName loads another file into the same object
    // afterwards, and the message has to notice that when it is sent.
    message.AddAttachment(&attachment);
    GetParam().spoil(message, attachment);

    CSMTPConnection connection;
    ASSERT_TRUE(connection.Connect("127.0.0.1", peer.Port()));
    EXPECT_FALSE(connection.SendMessage(message));
    EXPECT_EQ((DWORD)ERROR_INVALID_DATA, GetLastError());
    // The last response normally holds the server's words; here it holds the reason for the local
    // refusal, as no server reply exists. Find gives -1 when the text is missing.
    EXPECT_NE(-1, connection.GetLastCommandResponse().Find("line break")) << (LPCTSTR)connection.GetLastCommandResponse();
    EXPECT_TRUE(connection.Disconnect());
    std::vector<std::string> received = peer.Received();
    // Just HELO and QUIT: the values are checked before MAIL FROM goes out, and the connection is
    // still fit for an orderly end.
    ASSERT_EQ(2u, received.size());
    EXPECT_EQ("QUIT\r\n", received[1]);
}

INSTANTIATE_TEST_SUITE_P(Cases, SmtpLineBreak, ::testing::Values(
    LineBreakCase{"FromAddress", [](CSMTPMessage& m, CSMTPAttachment&) { m.m_From.m_address = "a@x.test>\r\nRCPT TO:<b@x.test"; }},
    LineBreakCase{"FromName", [](CSMTPMessage& m, CSMTPAttachment&) { m.m_From.m_name = "Printer\nBcc: b@x.test"; }},
    LineBreakCase{"ToAddress", [](CSMTPMessage& m, CSMTPAttachment&) { m.AddRecipient(CSMTPAddress("b@x.test\r\nDATA")); }},
    LineBreakCase{"CcName", [](CSMTPMessage& m, CSMTPAttachment&) { m.AddRecipient(CSMTPAddress("B\r", "b@x.test"), CSMTPMessage::CC); }},
    LineBreakCase{"BccAddress", [](CSMTPMessage& m, CSMTPAttachment&) { m.AddRecipient(CSMTPAddress("b@x\n.test"), CSMTPMessage::BCC); }},
    LineBreakCase{"Subject", [](CSMTPMessage& m, CSMTPAttachment&) { m.m_sSubject = "Report\r\nX-Spam: no"; }},
    LineBreakCase{"ReplyTo", [](CSMTPMessage& m, CSMTPAttachment&) { m.m_ReplyTo.m_address = "r@x.test\n"; }},
    LineBreakCase{"Mailer", [](CSMTPMessage& m, CSMTPAttachment&) { m.m_sXMailer = "x\r\n"; }},
    LineBreakCase{"AttachmentName", [](CSMTPMessage&, CSMTPAttachment& a) {
        // The assertion leaves only this lambda; the test itself goes on with the attachment as it
        // then is.
        ASSERT_TRUE(a.LoadFile("C:\\Jobs\\report\r\nBcc: x@evil.test.pdf"));
    }}),
    [](const auto& info) { return std::string(info.param.name); });

// A real SMTP server on loopback that keeps what it receives.
class SmtpServerDelivery : public ::testing::Test
{
protected:
    // Both folders come first, because the server is told at its start where to store mail. The
    // address given with it is the one it refuses as a recipient.
    void SetUp() override
    {
        m_capture = smtptest::MakeFolder(m_machine.Dir(), "captured");
        m_parts = smtptest::MakeFolder(m_machine.Dir(), "parts");
        m_server = std::make_unique<smtptest::CaptureServer>(m_capture, std::vector<std::string>{"refused@x.test"});
        ASSERT_NE(0, m_server->Port());
        ASSERT_TRUE(m_connection.Connect("127.0.0.1", m_server->Port()))
            << (LPCTSTR)m_connection.GetLastCommandResponse();
    }

    // Runs after a failed assertion too, and after tests that have already disconnected, so the
    // result is ignored.
    void TearDown() override { m_connection.Disconnect(); }

    std::vector<std::string> Captured() { return smtptest::FilesEndingWith(m_capture, ".eml"); }

    // Members are destroyed from the last to the first: the connection goes while Winsock is still
    // up, and the server process ends before the folder it writes to is removed.
    MachineFolder m_machine;
    WinsockStarted m_winsock;
    std::string m_capture;
    std::string m_parts;
    std::unique_ptr<smtptest::CaptureServer> m_server;
    CSMTPConnection m_connection;
};

TEST_F(SmtpServerDelivery, DeliversTextAndAttachmentsToEveryList)
{
    // A real PDF made by Ghostscript from its page-alignment example, and
    // bytes of every value.
    const std::string sample = GhostscriptSample("align.ps");
    ASSERT_FALSE(sample.empty()) << "no align.ps of Ghostscript";
    smtptest::MakeFolder(m_machine.Host("C:\\"), "Jobs");
    std::string pdfPath = m_machine.Host("C:\\Jobs\\") + "Report 1.pdf";
    smtptest::RunProgram({"ps2pdf", sample, pdfPath});
    std::string pdf = smtptest::ReadHostFile(pdfPath);
    ASSERT_EQ(0u, pdf.find("%PDF-"));
    // As 7 and 256 have no common factor, the first 256 steps give each byte value once; 37 * 7 =
    // 259 gives 3, for example. Zeros, CR and LF are thus among the bytes, and the 600 of them
    // take several Base64 lines.
    std::string binary;
    for (int i = 0; i < 600; ++i)
        binary += (char)(i * 7 % 256);
    smtptest::WriteHostFile(m_machine.Host("C:\\Jobs\\") + "Relev\xC3\xA9 3.bin", binary);

    CSMTPAttachment pdfPart;
    CSMTPAttachment binaryPart;
    ASSERT_TRUE(pdfPart.LoadFile("C:\\Jobs\\Report 1.pdf"));
    // Forward slashes on purpose: the attachment's name must be cut from such a path as well, and
    // with its non-ASCII letter intact.
    ASSERT_TRUE(binaryPart.LoadFile("C:/Jobs/Relev\xC3\xA9 3.bin"));

    CSMTPMessage message;
    message.m_From = CSMTPAddress("Print Server", "printer@x.test");
    message.m_sSubject = "Your job R\xC3\xA9sum\xC3\xA9";
    ASSERT_TRUE(message.AddRecipientList("Ann <ann@x.test>; bob@x.test", CSMTPMessage::TO));
    ASSERT_TRUE(message.AddRecipientList("carl@x.test", CSMTPMessage::CC));
    ASSERT_TRUE(message.AddRecipientList("Dora <dora@x.test>", CSMTPMessage::BCC));
    // Gathers what transport can spoil: lines that start with dots, a lone dot that would end the
    // data early, LF mixed with CRLF, an equals sign, a letter outside ASCII and a line of 200
    // characters that needs soft breaks.
    const std::string text = ".starts with a dot\nplain line\n.\n..two dots\r\nwindows line\nequals = sign, caf\xC3\xA9\n"
                             + std::string(200, 'L') + "\nend";
    message.SetBody(text.c_str());
    message.AddAttachment(&pdfPart);
    message.AddAttachment(&binaryPart);

    ASSERT_TRUE(m_connection.SendMessage(message)) << (LPCTSTR)m_connection.GetLastCommandResponse();
    std::vector<std::string> captured = Captured();
    ASSERT_EQ(1u, captured.size());
    // The envelope lies beside the mail under the same name; the 4 characters cut off are ".eml".
    std::string envelope = smtptest::ReadHostFile(captured[0].substr(0, captured[0].size() - 4) + ".json");
    // The envelope names the recipients of all three lists, in the order To, Cc, Bcc.
    EXPECT_EQ("{\"mail_from\": \"printer@x.test\", \"rcpt_tos\": "
              "[\"ann@x.test\", \"bob@x.test\", \"carl@x.test\", \"dora@x.test\"]}", envelope);
    std::string raw = smtptest::ReadHostFile(captured[0]);
    // The Bcc recipient gets the mail but must not be visible anywhere in it.
    EXPECT_EQ(std::string::npos, raw.find("dora"));
    // Each LF on the wire needs a CR before it. The check for a position above 0 keeps the look at
    // the previous byte inside the text.
    for (size_t at = raw.find('\n'); at != std::string::npos; at = raw.find('\n', at + 1))
        ASSERT_TRUE(at > 0 && raw[at - 1] == '\r') << "bare line feed at " << at;

    auto facts = smtptest::InspectMail(captured[0], m_parts);
    EXPECT_EQ("Print Server", facts["names.From"]);
    EXPECT_EQ("printer@x.test", facts["addrs.From"]);
    EXPECT_EQ("ann@x.test,bob@x.test", facts["addrs.To"]);
    // One name for each recipient, joined by commas; bob has none, which leaves the comma at the
    // end.
    EXPECT_EQ("Ann,", facts["names.To"]);
    EXPECT_EQ("carl@x.test", facts["addrs.Cc"]);
    EXPECT_EQ("0", facts["has.Bcc"]);
    EXPECT_EQ("Your job R\xC3\xA9sum\xC3\xA9", facts["subject"]);
    EXPECT_EQ("1", facts["date_ok"]);
    EXPECT_EQ("multipart/mixed", facts["content_type"]);
    EXPECT_EQ("0", facts["defects"]);
    // The text comes first and the attachments follow in the order they were added. The checks
    // below rely on these indexes.
    ASSERT_EQ("3", facts["parts"]);
    EXPECT_EQ("text/plain", facts["part.0.content_type"]);
    EXPECT_EQ("utf-8", facts["part.0.charset"]);
    EXPECT_EQ("quoted-printable", facts["part.0.cte"]);
    // Python gives the decoded lines ended by LF alone.
    std::string lines = ".starts with a dot\nplain line\n.\n..two dots\nwindows line\nequals = sign, caf\xC3\xA9\n"
                        + std::string(200, 'L') + "\nend";
    std::string decodedText = smtptest::ReadHostFile(m_parts + "/part-0");
    // Only the beginning is compared, so a line end added after the text does not matter.
    EXPECT_EQ(lines, decodedText.substr(0, lines.size()));
    EXPECT_EQ("Report 1.pdf", facts["part.1.filename"]);
    EXPECT_EQ("base64", facts["part.1.cte"]);
    // Compared inside EXPECT_TRUE, so that a mismatch prints the short message and not the whole
    // binary content.
    EXPECT_TRUE(pdf == smtptest::ReadHostFile(m_parts + "/part-1")) << "the PDF does not decode byte-exact";
    EXPECT_EQ("Relev\xC3\xA9 3.bin", facts["part.2.filename"]);
    EXPECT_TRUE(binary == smtptest::ReadHostFile(m_parts + "/part-2")) << "the bytes do not decode byte-exact";
}

TEST_F(SmtpServerDelivery, DeliversPlainTextAsDeclared)
{
    CSMTPMessage message;
    message.m_From.m_address = "printer@x.test";
    message.m_sSubject = "Plain";
    message.AddRecipient(CSMTPAddress("ann@x.test"));
    message.SetBody(".dot\nline = two\n");
    ASSERT_TRUE(m_connection.SendMessage(message)) << (LPCTSTR)m_connection.GetLastCommandResponse();
    std::vector<std::string> captured = Captured();
    ASSERT_EQ(1u, captured.size());
    // Without an attachment the mail is a single part, so no boundary line may occur in it.
    EXPECT_EQ(std::string::npos, smtptest::ReadHostFile(captured[0]).find("BOUNDARY"));
    auto facts = smtptest::InspectMail(captured[0], m_parts);
    EXPECT_EQ("text/plain", facts["content_type"]);
    // The text holds ASCII only, so it is declared as such; one letter beyond ASCII would make it
    // utf-8, as in the test above.
    EXPECT_EQ("us-ascii", facts["part.0.charset"]);
    EXPECT_EQ("quoted-printable", facts["part.0.cte"]);
    EXPECT_EQ("0", facts["defects"]);
    std::string decoded = smtptest::ReadHostFile(m_parts + "/part-0");
    EXPECT_EQ(0u, decoded.find(".dot\nline = two\n")) << decoded;
}

TEST_F(SmtpServerDelivery, RefusedRecipientFailsWithTheReplyAndDeliversNothing)
{
    CSMTPMessage message;
    message.m_From.m_address = "printer@x.test";
    message.AddRecipient(CSMTPAddress("ann@x.test"));
    // The first recipient is accepted and the second refused. One refusal is enough to give up the
    // whole message, so ann gets nothing either.
    message.AddRecipient(CSMTPAddress("refused@x.test"), CSMTPMessage::CC);
    message.SetBody("never delivered");
    EXPECT_FALSE(m_connection.SendMessage(message));
    EXPECT_EQ((DWORD)ERROR_BAD_COMMAND, GetLastError());
    EXPECT_STREQ("550 5.1.1 <refused@x.test>: Recipient address rejected",
                 (LPCTSTR)m_connection.GetLastCommandResponse());
    // The refusal ends the message but not the connection, which still takes QUIT.
    EXPECT_TRUE(m_connection.Disconnect());
    EXPECT_TRUE(Captured().empty());
}

} // namespace
