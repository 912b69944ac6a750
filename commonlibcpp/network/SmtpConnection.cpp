/*
 * Holds an SMTP dialogue over an IPv4 TCP socket: greeting, envelope, mail data and goodbye.
 * Connect has to succeed before SendMessage. Commands go out through SendCommand, which waits for
 * the reply before the next step, so one command at a time is under way. The text and code of the
 * last reply are kept in members that these steps share. m_socket and m_bConnected together tell
 * three states apart: no socket, a socket not yet connected, and a connected one.
 */
#include "SmtpConnection.h"

#include <cstring>

#include "Sock.h"
#include "SockError.h"
#include "logging/LogFactory.h"
#include "logging/LogIf.h"
#include "platform/win32/Time.h"

namespace {

CLogger& Log()
{
    static CLogger& logger = CLogFactory::Get().GetLogger("qorlog.common.SMTPConnection");
    return logger;
}

// The name after the dashes must match the boundary that BuildHeader announces and the closing
// line in SendMessage.
const char kBoundaryLine[] = "\r\n--#BOUNDARY#\r\n";
const int kReplyBufferSize = 256;
const int kReplyGrowStep = 4096;
// Readability is looked at again at least this often while a reply is awaited.
const DWORD kPollMilliseconds = 250;

// A parameter of a part header: a quoted string, or for a name of other than
// ASCII characters its UTF-8 bytes in the extended form of RFC 2231.
CString Parameter(LPCTSTR key, const CString& value)
{
    CString text;
    if (CSMTPMessage::IsPlainAscii(value)) {
        text.Format("%s=%s", key, (LPCTSTR)CSMTPMessage::Quote(value));
        return text;
    }
    text.Format("%s*=utf-8''", key);
    for (int i = 0; i < value.GetLength(); ++i) {
        // Taken as an unsigned byte, so that the format does not sign-extend it: the bytes C3 A9
        // under the key "name" give name*=utf-8''%C3%A9.
        BYTE b = (BYTE)value[i];
        if ((b >= '0' && b <= '9') || (b >= 'A' && b <= 'Z') || (b >= 'a' && b <= 'z') || b == '.' || b == '-'
            || b == '_')
            text += (TCHAR)b;
        else
            text.AppendFormat("%%%02X", b);
    }
    return text;
}

// The reply code in the first three characters.
UINT ReplyCode(const char* text)
{
    UINT code = 0;
    // Stops at the first character that is not a digit, so a shorter text is not overrun and one
    // without digits gives 0. "250 OK" builds 2, 25, 250.
    for (int i = 0; i < 3 && text[i] >= '0' && text[i] <= '9'; ++i)
        code = code * 10 + (UINT)(text[i] - '0');
    return code;
}

} // namespace

CSMTPConnection::~CSMTPConnection()
{
    // The CloseSocket below still matters for a socket that was created but never connected.
    if (m_bConnected)
        Disconnect();
    CloseSocket();
}

void CSMTPConnection::CloseSocket()
{
    if (m_socket != INVALID_SOCKET) {
        closesocket(m_socket);
        m_socket = INVALID_SOCKET;
    }
}

BOOL CSMTPConnection::ConnectTo()
{
    if (m_bConnected)
        Disconnect();
    CloseSocket();
    m_socket = socket(AF_INET, SOCK_STREAM, IPPROTO_TCP);
    return m_socket != INVALID_SOCKET;
}

BOOL CSMTPConnection::ConnectTo(const SOCKADDR* address, int length)
{
    // The host form arrives with a fresh unconnected socket, which is used as it is; a connected
    // or absent one is replaced first.
    if ((m_bConnected || m_socket == INVALID_SOCKET) && !ConnectTo())
        return FALSE;
    if (connect(m_socket, address, length) == SOCKET_ERROR) {
        DWORD error = GetLastError();
        CloseSocket();
        SetLastError(error);
        return FALSE;
    }
    m_bConnected = TRUE;
    return TRUE;
}

BOOL CSMTPConnection::ConnectTo(LPCTSTR host, WORD port)
{
    if (!ConnectTo())
        return FALSE;
    SOCKADDR_IN address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(port);
    address.sin_addr.s_addr = inet_addr(host);
    if (address.sin_addr.s_addr == INADDR_NONE) {
        HOSTENT* entry = gethostbyname(host);
        if (entry == nullptr || entry->h_addr_list[0] == nullptr) {
            CloseSocket();
            SetLastError(WSAEINVAL);
            return FALSE;
        }
        std::memcpy(&address.sin_addr, entry->h_addr_list[0], sizeof(address.sin_addr));
    }
    return ConnectTo((const SOCKADDR*)&address, (int)sizeof(address));
}

BOOL CSMTPConnection::Connect(LPCTSTR host, WORD port)
{
    m_sLastCommandResponse.Empty();
    if (!ConnectTo(host, port)) {
        QV_LOG(Log(), LogLevelError, "CSMTPConnection::Connect cannot connect to %s:%u: %s", host, (unsigned)port,
               (LPCTSTR)GetLastSockErrorText());
        return FALSE;
    }
    char name[101] = {};
    if (gethostname(name, (int)sizeof(name) - 1) != 0)
        name[0] = 0;
    CString hello;
    hello.Format("HELO %s\r\n", name);
    // The order counts: the server speaks first with 220, and only then is HELO sent and answered
    // with 250.
    if (!ReadReply(220) || !SendText(hello, hello.GetLength()) || !ReadReply(250)) {
        // QUIT would replace the reason the caller reports.
        DWORD error = GetLastError();
        CString reply = m_sLastCommandResponse;
        Disconnect();
        m_sLastCommandResponse = reply;
        SetLastError(error);
        QV_LOG(Log(), LogLevelError,
               "CSMTPConnection::Connect %s:%u refused: %s", host, (unsigned)port, (LPCTSTR)reply);
        return FALSE;
    }
    return TRUE;
}

// The last error is ERROR_BAD_COMMAND for every failed reply, a timeout included, while a failed
// send keeps the socket's own error.
BOOL CSMTPConnection::SendCommand(const CString& command, int expectedCode)
{
    if (QvLogPasses(Log(), LogLevelDebug)) {
        CString shown = command;
        QV_LOG(Log(), LogLevelDebug, "CSMTPConnection %s", (LPCTSTR)shown.Trim());
    }
    if (!SendText(command, command.GetLength()))
        return FALSE;
    if (!ReadReply(expectedCode)) {
        SetLastError(ERROR_BAD_COMMAND);
        return FALSE;
    }
    return TRUE;
}

BOOL CSMTPConnection::SendMessage(CSMTPMessage& message)
{
    CString reason;
    // Checked before anything is sent, because a line break inside a value would start a header
    // line or a command of its own.
    if (!message.CheckHeaderValues(reason)) {
        m_sLastCommandResponse = reason;
        QV_LOG(Log(), LogLevelError, "CSMTPConnection::SendMessage refused: %s", (LPCTSTR)reason);
        return FALSE;
    }
    CString command;
    command.Format("MAIL FROM:<%s>\r\n", (LPCTSTR)message.m_From.m_address);
    if (!SendCommand(command, 250))
        return FALSE;
    // Bcc recipients appear only here in the envelope, since BuildHeader writes just To and Cc. A
    // single recipient not answered with 250 ends the sending.
    for (int list = CSMTPMessage::TO; list <= CSMTPMessage::BCC; ++list) {
        for (INT_PTR i = 0; i < message.GetRecipientCount(list); ++i) {
            command.Format("RCPT TO:<%s>\r\n", (LPCTSTR)message.GetRecipientAt(i, list).m_address);
            if (!SendCommand(command, 250))
                return FALSE;
        }
    }
    if (!SendCommand("DATA\r\n", 354))
        return FALSE;

    CString header = message.BuildHeader();
    if (!SendText(header, header.GetLength()))
        return FALSE;
    // With attachments the text becomes the first part and gets its type lines here; without them
    // BuildHeader has already written those.
    const bool multipart = message.GetAttachmentCount() > 0;
    if (multipart) {
        CString part;
        part.Format("%sContent-Type: text/plain; charset=%s\r\nContent-Transfer-Encoding: quoted-printable\r\n\r\n",
                    kBoundaryLine, message.GetCharset());
        if (!SendText(part, part.GetLength()))
            return FALSE;
    }
    if (!SendText(message.GetBody(), message.GetBody().GetLength()))
        return FALSE;
    for (INT_PTR i = 0; i < message.GetAttachmentCount(); ++i) {
        const CSMTPAttachment* attachment = message.GetAttachmentAt(i);
        CString part;
        // The encoded content needs no dot stuffing, as the Base64 alphabet has no dot.
        part.Format("\r\n%sContent-Type: application/octet-stream; %s\r\nContent-Transfer-Encoding: base64\r\n"
                    "Content-Disposition: attachment; %s\r\n\r\n",
                    kBoundaryLine, (LPCTSTR)Parameter("name", attachment->GetTitle()),
                    (LPCTSTR)Parameter("filename", attachment->GetFileName()));
        if (!SendText(part, part.GetLength())
            || !SendText(attachment->GetEncodedBuffer(), attachment->GetEncodedSize()))
            return FALSE;
    }
    // 16 is the length of this text and must follow any change of the boundary.
    if (multipart && !SendText("\r\n--#BOUNDARY#--", 16))
        return FALSE;
    // The leading CR LF puts the dot on a line of its own, which ends the mail data; the 250 is
    // the answer to the whole mail.
    return SendCommand("\r\n.\r\n", 250);
}

BOOL CSMTPConnection::Disconnect()
{
    BOOL ok = FALSE;
    if (m_bConnected)
        ok = SendCommand("QUIT\r\n", 221);
    m_bConnected = FALSE;
    CloseSocket();
    return ok;
}

BOOL CSMTPConnection::ReadReply(int expectedCode)
{
    char buffer[kReplyBufferSize];
    std::unique_ptr<char[]> grown;
    return ReadReplyInto(buffer, (int)sizeof(buffer), "\r\n", expectedCode, grown, kReplyGrowStep);
}

BOOL CSMTPConnection::ReadReplyInto(char* buffer, int bufferSize, LPCTSTR terminator, int expectedCode,
                                    std::unique_ptr<char[]>& grown, int growStep)
{
    const int terminatorLength = (int)std::strlen(terminator);
    char* text = buffer;
    int size = bufferSize;
    int used = 0;
    text[0] = 0;
    DWORD lastData = GetTickCount();
    int replyEnd = -1;
    int lineStart = 0;
    for (;;) {
        // A line whose fourth character is "-" announces more lines.
        while (replyEnd < 0) {
            // Searching from the start of the unfinished line also finds a terminator that arrived
            // split over two receives.
            const char* end = std::strstr(text + lineStart, terminator);
            if (end == nullptr)
                break;
            int lineEnd = (int)(end - text);
            // For "250-a" CR LF "250 b" CR LF, the first line ends at 5 with "-" at 3, so
            // lineStart moves to 7; the second ends at 12 with a blank at 10, and the reply ends
            // there. A line of fewer than four characters ends it too.
            if (lineEnd - lineStart < 4 || text[lineStart + 3] != '-')
                replyEnd = lineEnd;
            else
                lineStart = lineEnd + terminatorLength;
        }
        if (replyEnd >= 0)
            break;

        // Counted from the last data, so a long reply that keeps arriving is not cut off. The
        // unsigned difference stays right when the tick count wraps.
        DWORD idle = GetTickCount() - lastData;
        if (idle > m_dwTimeout) {
            SetLastError(WSAETIMEDOUT);
            m_sLastCommandResponse = text;
            return FALSE;
        }
        BOOL readable = FALSE;
        // Idle is at most the timeout here, so the wait is at least 1; the extra millisecond lets
        // the next check see the limit passed. At 1900 of 2000 it is 101.
        DWORD wait = m_dwTimeout - idle + 1;
        if (!IsReadableNow(readable, wait < kPollMilliseconds ? wait : kPollMilliseconds)) {
            m_sLastCommandResponse = text;
            return FALSE;
        }
        if (!readable)
            continue;
        int received = ReceiveText(text + used, size - used - 1);
        if (received <= 0) {
            if (received == 0)
                SetLastError(WSAECONNRESET);
            m_sLastCommandResponse = text;
            return FALSE;
        }
        used += received;
        text[used] = 0;
        lastData = GetTickCount();
        // One character stays reserved for the closing zero, so 256 characters are full at 255 and
        // grow to 4352. The copy must precede the move, which frees the block that text may still
        // point to.
        if (used == size - 1) {
            std::unique_ptr<char[]> larger(new char[(size_t)(size + growStep)]);
            std::memcpy(larger.get(), text, (size_t)used + 1);
            grown = std::move(larger);
            text = grown.get();
            size += growStep;
        }
    }
    // Bytes behind the reply are lost with ReadReply's local buffer, so each reply must be read
    // before the next command is sent.
    text[replyEnd] = 0;
    m_sLastCommandResponse = text;
    m_nLastReplyCode = ReplyCode(text);
    QV_LOG(Log(), LogLevelDebug, "CSMTPConnection reply %s", text);
    if ((int)m_nLastReplyCode == expectedCode)
        return TRUE;
    SetLastError(WSAEPROTONOSUPPORT);
    return FALSE;
}

BOOL CSMTPConnection::SendText(const char* text, int length)
{
    int sent = 0;
    while (sent < length) {
        // send may take only a part of the text, so the rest is offered again.
        int count = send(m_socket, text + sent, length - sent, 0);
        if (count == SOCKET_ERROR)
            return FALSE;
        sent += count;
    }
    return TRUE;
}

int CSMTPConnection::ReceiveText(char* buffer, int size)
{
    return recv(m_socket, buffer, size, 0);
}

BOOL CSMTPConnection::IsReadableNow(BOOL& readable, DWORD waitMilliseconds)
{
    const int ready = CSock::WaitSocketReadable(m_socket, (long long)waitMilliseconds * 1000);
    if (ready == SOCKET_ERROR)
        return FALSE;
    readable = ready > 0;
    return TRUE;
}
