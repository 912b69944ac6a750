/*
 * Opens a tunnel through a proxy by speaking the client side of HTTP CONNECT, SOCKS4 or SOCKS5.
 * Start copies the parameters, resolves the target for SOCKS and sends the first request;
 * ReadReply then receives one reply and hands it to the reader for the protocol, which may send
 * the next request itself. State and Socks5Status carry the progress between calls, so an object
 * serves one negotiation at a time. A successful SOCKS5 negotiation takes two replies without a
 * password and three with one, NTLM takes two, Basic and SOCKS4 take one. Requests that hold a
 * password are dumped to the log from a masked copy.
 */
#include "network/ProxyConnection.h"

#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "foundation/Base64.h"
#include "logging/LogFactory.h"
#include "logging/LogIf.h"
#include "network/HTTPHeaders.h"
#include "network/NtlmAuthentication.h"
#include "network/SockAddressList.h"
#include "network/SockError.h"
#include "network/SockPort.h"

namespace {
CLogger& Log()
{
    // A local static fetches the logger on the first call rather than during program start-up, and
    // the language makes that fetch happen once even when several threads arrive together.
    static CLogger& logger = CLogFactory::Get().GetLogger("qorlog.common.socket.ProxyConnection");
    return logger;
}


void Dump(LPCTSTR title, const void* bytes, size_t count)
{
    // The level is tested here first, so a dump that would not be logged costs one check.
    if (QvLogPasses(Log(), LogLevelDebug))
        Log().Dump(LogLevelDebug, title, bytes, (DWORD)count);
}

// A proxy that sends an endless head is refused rather than followed.
const int kMaxHttpHead = 16384;
// A SOCKS4 reply has this fixed size; ReadSocks4Reply refuses a shorter one.
const int kSocks4ReplySize = 8;
// Size of the buffer for a SOCKS5 reply. A bound address given as a name of up to 253 bytes fits:
// 4 + 1 + 253 + 2 = 260. ReadReply leaves the rest of a larger reply unread, and the length check
// for a successful connect then refuses it.
const int kSocks5MaxReplySize = 260;
// The protocol sends the user name and the password each behind a one-byte length, which cannot
// count past 255.
const size_t kSocks5MaxCredential = 255;
// SendSocks4Request cuts a longer user id to this length, whereas Start refuses oversized SOCKS5
// credentials.
const size_t kSocks4MaxUserId = 511;

// ReadClosed is no failure by itself: SOCKS bytes received before the close still go to the reader
// for the protocol, which judges their count.
enum ReadResult { ReadDone, ReadClosed, ReadError };

// Exactly count bytes, or what came before the peer closed.
ReadResult RecvExact(SOCKET socket, BYTE* buffer, int count, int& received)
{
    // received is both input and output: the caller sets it to 0 for a new reply, or passes it on
    // with a larger count to continue the same one. With received at 4 and count at 5, one more
    // byte is read and stored at index 4.
    while (received < count) {
        const int got = recv(socket, (char*)buffer + received, count - received, 0);
        // recv also returns SOCKET_ERROR on a non-blocking socket with no data waiting, so the
        // socket has to be in blocking mode, or a slow reply counts as a failure.
        if (got == SOCKET_ERROR)
            return ReadError;
        if (got == 0)
            return ReadClosed;
        received += got;
    }
    return ReadDone;
}

// The head up to and with its blank line, one byte at a time so that
// nothing behind it is taken from the socket.
ReadResult RecvHttpHead(SOCKET socket, std::string& head, bool& tooLong)
{
    tooLong = false;
    // The size is tested first because on a shorter head the start position, size minus 4, would
    // wrap around and compare would throw.
    while (head.size() < 4 || head.compare(head.size() - 4, 4, "\r\n\r\n") != 0) {
        // Tested after the blank line, so a head of exactly 16384 bytes that ends properly is
        // still accepted. The result is ReadDone because the socket itself did not fail; the
        // caller has to look at tooLong before it uses the head.
        if ((int)head.size() >= kMaxHttpHead) {
            tooLong = true;
            return ReadDone;
        }
        char ch;
        const int got = recv(socket, &ch, 1, 0);
        if (got == SOCKET_ERROR)
            return ReadError;
        if (got == 0)
            return ReadClosed;
        head += ch;
    }
    return ReadDone;
}

// The body of a refusal, read and dropped so that the next reply on the
// connection starts at its status line.
void SkipBody(SOCKET socket, const CHTTPHeaders& headers)
{
    const CHTTPHeader* length = headers.Find("Content-Length");
    // A missing header, a value that is not a number and a negative one all lead to nothing being
    // read.
    long remaining = length ? atol(length->Value) : 0;
    char buffer[1024];
    while (remaining > 0) {
        // The minimum keeps the read inside the body: with 1500 bytes remaining it asks for at
        // most 1024, then for what is left, and does not touch the bytes of the next reply.
        const int got = recv(socket, buffer, (int)std::min<long>(remaining, (long)sizeof buffer), 0);
        if (got <= 0)
            return;
        remaining -= got;
    }
}

BOOL SendAll(SOCKET socket, const void* data, size_t length)
{
    const char* bytes = (const char*)data;
    while (length > 0) {
        // send may take fewer bytes than offered, so the pointer and the remaining length move on
        // by what it took until the whole request is out.
        const int sent = send(socket, bytes, length, 0);
        if (sent == SOCKET_ERROR)
            return FALSE;
        bytes += sent;
        length -= (size_t)sent;
    }
    return TRUE;
}

// Size of a whole SOCKS5 connect reply from its first four bytes; 0 for an
// address type that has no size.
int Socks5ReplySize(const BYTE* head, int count)
{
    // The address type is the fourth byte, so a shorter reply has no known size; the 0 fails the
    // length check in ReadSocks5Reply.
    if (count < 4)
        return 0;
    switch (head[3]) {
    // Four leading bytes, a 4-byte IPv4 address and a 2-byte port make 10; with a 16-byte IPv6
    // address the sum is 22.
    case 1: return 4 + 4 + 2;
    // A name carries its length in the fifth byte: a length of 11 gives 4 + 1 + 11 + 2 = 18 bytes.
    // With just four bytes in hand the answer is 5, enough to reach that length byte.
    case 3: return count >= 5 ? 4 + 1 + head[4] + 2 : 5;
    case 4: return 4 + 16 + 2;
    default: return 0;
    }
}

LPCTSTR Socks5ReplyError(int code)
{
    switch (code) {
    case 1: return "Socks5 reply: undefined server error.";
    case 2: return "Socks5 reply: access denied.";
    case 4: return "Socks5 reply: network unreachable.";
    case 5: return "Socks5 reply: connection refused.";
    case 6: return "Socks5 reply: connection timed out.";
    case 7: return "Socks5 reply: operation not supported.";
    case 8: return "Socks5 reply: address type not supportes.";
    // NULL makes ReadSocks5Reply put the bare number into its message instead.
    default: return NULL;
    }
}
}

LPCTSTR GetSocks5StatusName(DWORD status)
{
    switch (status) {
    case Socks5StatusInit: return "Socks5StatusInit";
    case Socks5WaitAuthMethodReply: return "Socks5WaitAuthMethodReply";
    case Socks5SendUserPasswordRequest: return "Socks5SendUserPasswordRequest";
    case Socks5WaitUserPasswordReply: return "Socks5WaitUserPasswordReply";
    case Socks5SendConnectRequest: return "Socks5SendConnectRequest";
    case Socks5WaitConnectReply: return "Socks5WaitConnectReply";
    default: return "[UnknownSocks5Status]";
    }
}

LPCTSTR GetSocks5MethodName(int method)
{
    switch (method) {
    case 0: return "Authentication not required";
    case 1: return "GSSAPI";
    case 2: return "user/password";
    case 255: return "Authentication not acceptable";
    default: return "[UnknwonSocks5AuthenticationMethod]";
    }
}

BOOL IsHostNameText(LPCTSTR text)
{
    if (!text)
        return FALSE;
    for (const char* at = text; *at; ++at) {
        // The cast matters for bytes above 127: as a signed char they would reach isxdigit as
        // negative values, for which its behaviour is undefined.
        if (!isxdigit((unsigned char)*at) && *at != '.' && *at != ':')
            return TRUE;
    }
    return FALSE;
}

CProxyConnection::CProxyConnection()
{
    // Every negotiation object shares the one logger; the first fetches it.
    Log();
}

BOOL CProxyConnection::Start(SOCKET socket, LPCTSTR targetHost, LPCTSTR targetPort,
                             const CProxyParameters& parameters)
{
    TargetHost = targetHost;
    TargetPort = targetPort;
    // Assigns the base part alone and leaves the negotiation fields to Start. The copy holds the
    // credentials that later ReadReply calls need.
    static_cast<CProxyParameters&>(*this) = parameters;
    State = ProxyStatusInit;
    // SendSocks5Request picks its message from this field, so a value left from an earlier
    // negotiation would make it skip the greeting or refuse to send.
    Socks5Status = Socks5StatusInit;
    const CString typeText = GetTypeText(TRUE);
    QV_LOG(Log(), LogLevelInfo,
           "Sending proxy connect request '%s' for '%s/%s'...", (LPCTSTR)typeText, (LPCTSTR)TargetHost,
           (LPCTSTR)TargetPort);

    if (ProxyType == ProxyTypeSocks4 || ProxyType == ProxyTypeSocks5) {
        // Both requests carry a resolved IPv4 address: without one the proxy
        // would be asked for 255.255.255.255 or for no address at all.
        const CSockAddressList targets(TargetHost);
        const CSockAddress& target = targets.GetAt(AF_INET, 0);
        const WORD port = CSockPort(TargetPort, "tcp").GetPort();
        // The family test catches a target without an IPv4 address, the port test a text that
        // yields no port. Both come before the first send, so this failure leaves the socket
        // untouched.
        if (target.sa.sa_family != AF_INET || port == 0) {
            QV_LOG(Log(), LogLevelError, "Proxy : unable to resolve the destination '%s:%s'", (LPCTSTR)TargetHost,
                   (LPCTSTR)TargetPort);
            return FALSE;
        }
        m_targetAddress = target.ipv4.sin_addr.s_addr;
        // Address and port are held as they go on the wire, so the requests copy their bytes
        // unchanged; port 443 is stored as the bytes 0x01 0xBB.
        m_targetPort = htons(port);
    }
    // Checked up front because SendSocks5Request casts both lengths to one byte, where 256 would
    // become 0 and the proxy would misread the rest of the message.
    if (ProxyType == ProxyTypeSocks5 &&
        ((size_t)ProxyUser.GetLength() > kSocks5MaxCredential ||
         (size_t)ProxyPassword.GetLength() > kSocks5MaxCredential)) {
        QV_LOG(Log(), LogLevelError, "Proxy : Socks5 user name or password longer than %u bytes",
               (unsigned)kSocks5MaxCredential);
        return FALSE;
    }

    BOOL sent = FALSE;
    switch (ProxyType) {
    case ProxyTypeHttp: sent = SendHttpConnect(socket, NULL); break;
    case ProxyTypeSocks4: sent = SendSocks4Request(socket); break;
    case ProxyTypeSocks5: sent = SendSocks5Request(socket); break;
    // ProxyTypeNone and unknown types leave sent at FALSE, so Start fails without a request.
    default: break;
    }
    if (!sent)
        return FALSE;
    State = ProxyStatusRequestSent;
    return TRUE;
}

BOOL CProxyConnection::ReadReply(SOCKET socket, CString& error)
{
    QV_LOG(Log(), LogLevelInfo, "Reading proxy connect reply for '%s'...", (LPCTSTR)GetTypeText(TRUE));

    std::vector<BYTE> reply;
    ReadResult result = ReadDone;
    switch (ProxyType) {
    case ProxyTypeHttp: {
        std::string head;
        bool tooLong = false;
        result = RecvHttpHead(socket, head, tooLong);
        // Judged before the result, because an overlong head comes back as ReadDone.
        if (tooLong) {
            State = ProxyStatusFailed;
            error.Format("Proxy HTTP reply : head longer than %d bytes", kMaxHttpHead);
            Log().LogError(error);
            return FALSE;
        }
        // A head cut short by the proxy closing is not judged.
        if (result == ReadClosed)
            head.clear();
        // A cleared head leaves reply empty, which ends below in the message about the closed
        // connection.
        reply.assign(head.begin(), head.end());
        break;
    }
    case ProxyTypeSocks4: {
        reply.resize(kSocks4ReplySize);
        int received = 0;
        result = RecvExact(socket, reply.data(), kSocks4ReplySize, received);
        reply.resize(received);
        break;
    }
    case ProxyTypeSocks5: {
        int size = 0;
        // The two authentication replies are two bytes long. A connect reply varies in size, so
        // reading starts with its first four bytes, up to the address type.
        if (Socks5Status == Socks5WaitAuthMethodReply || Socks5Status == Socks5WaitUserPasswordReply)
            size = 2;
        else if (Socks5Status == Socks5WaitConnectReply)
            size = 4;
        else
            return ReadSocks5Reply(socket, NULL, 0, error);   // no reply is awaited
        reply.resize(kSocks5MaxReplySize);
        int received = 0;
        result = RecvExact(socket, reply.data(), size, received);
        if (result == ReadDone && Socks5Status == Socks5WaitConnectReply) {
            // The bound address: its type gives the length of the rest.
            result = RecvExact(socket, reply.data(), 5, received);
            // For an IPv4 address whole is 10, so five more bytes follow the five received. An
            // unknown type gives 0, nothing more is read, and the five bytes fail the length check
            // of a successful reply.
            const int whole = Socks5ReplySize(reply.data(), received);
            if (result == ReadDone && whole > received && whole <= kSocks5MaxReplySize)
                result = RecvExact(socket, reply.data(), whole, received);
        }
        reply.resize(received);
        break;
    }
    default:
        error = "[None]";
        return FALSE;
    }

    if (result == ReadError) {
        State = ProxyStatusFailed;
        error.Format("socket error (id:%u) on reading proxy connect reply: %s", (unsigned)socket,
                     (LPCTSTR)GetSockErrorText(WSAGetLastError()));
        return FALSE;
    }
    // A close after some SOCKS bytes passes this test: a SOCKS5 connect refusal of just two bytes
    // still yields its error text in ReadSocks5Reply.
    if (reply.empty()) {
        State = ProxyStatusFailed;
        error = "Connection closed by remote host";
        return FALSE;
    }
    Dump("Proxy connect reply", reply.data(), reply.size());

    // The reader sends any follow-up request before it returns, so TRUE can mean that a further
    // reply is due; State tells the two cases apart.
    switch (ProxyType) {
    case ProxyTypeHttp: return ReadHttpReply(socket, (const char*)reply.data(), (int)reply.size(), error);
    case ProxyTypeSocks4: return ReadSocks4Reply(reply.data(), (int)reply.size(), error);
    default: return ReadSocks5Reply(socket, reply.data(), (int)reply.size(), error);
    }
}

// Runs twice in an NTLM negotiation: from Start with NULL for the type 1 message, then from
// ReadHttpReply with the type 3 text. NTLM authenticates the connection rather than a single
// request, so both must go over the same socket.
BOOL CProxyConnection::SendHttpConnect(SOCKET socket, LPCTSTR type3)
{
    QV_LOG(Log(), LogLevelInfo, "Sending proxy request for '%s'...", (LPCTSTR)GetTypeText(TRUE));
    CString request;
    request.Format("CONNECT %s:%s HTTP/1.1\r\nHost: %s:%s\r\nProxy-Connection: keep-alive\r\n",
                   (LPCTSTR)TargetHost, (LPCTSTR)TargetPort, (LPCTSTR)TargetHost, (LPCTSTR)TargetPort);
    // The log shows the request with its credentials masked.
    CString shown = request;

    CString authorization;
    if (HttpAuth == HttpAuthBasic) {
        // With neither user nor password the request goes out without an authorization header, for
        // a proxy that asks for none.
        if (!ProxyUser.IsEmpty() || !ProxyPassword.IsEmpty()) {
            const CString credentials = ProxyUser + ":" + ProxyPassword;
            // Base64 turns each started group of three bytes into four characters: 5 bytes give 4
            // * (7 / 3) + 1 = 9, which is eight characters and one spare byte. The returned length
            // leaves the spare byte out of the header.
            std::string encoded(4 * ((credentials.GetLength() + 2) / 3) + 1, '\0');
            const int length = Base64Encode((const BYTE*)credentials.GetString(), credentials.GetLength(),
                                            encoded.data());
            request += CString("Proxy-Authorization: Basic ") + CString(encoded.data(), length) + "\r\n";
            shown += "Proxy-Authorization: Basic ********\r\n";
        }
    } else if (HttpAuth == HttpAuthNtlm2) {
        CString message;
        // An empty text counts as none, and the type 1 message is made instead.
        if (type3 && *type3)
            message = type3;
        else if (!MakeNtlmRequest1(message, UserDomain, Workstation))
            return FALSE;
        request += CString("Proxy-Authorization: NTLM ") + message + "\r\n";
        shown += "Proxy-Authorization: NTLM ********\r\n";
    } else {
        QV_LOG(Log(), LogLevelError, "Proxy : HTTPConnectType '%s' not supported.", (LPCTSTR)GetHttpAuthName());
        return FALSE;
    }
    request += "Content-Length: 0\r\n\r\n";
    shown += "Content-Length: 0\r\n\r\n";

    // Additions to request and shown go in pairs; dumping request itself would put the credentials
    // into the log.
    Dump("HTTP connect request", shown.GetString(), shown.GetLength());
    if (!SendAll(socket, request.GetString(), request.GetLength())) {
        QV_LOG(Log(), LogLevelError, "socket error (id:%u) on sending proxy request: %s", (unsigned)socket,
               (LPCTSTR)GetSockErrorText(WSAGetLastError()));
        return FALSE;
    }
    return TRUE;
}

BOOL CProxyConnection::ReadHttpReply(SOCKET socket, const char* reply, int count, CString& error)
{
    QV_LOG(Log(), LogLevelInfo,
           "Reading proxy reply for '%s:%s'...", GetProxyTypeName(ProxyType), (LPCTSTR)GetHttpAuthName());
    CHTTPHeaders headers;
    headers.Parse(CString(reply, count));
    // Tested once, so that the loop over the headers is skipped when its output would be dropped.
    if (QvLogPasses(Log(), LogLevelInfo)) {
        QV_LOG(Log(), LogLevelInfo, "  HTTPCode:'%d', httpver:'%s', message:'%s'", headers.HTTPCode,
               (LPCTSTR)headers.httpver, (LPCTSTR)headers.message);
        for (INT_PTR i = 0; i < headers.GetSize(); ++i)
            QV_LOG(Log(), LogLevelInfo, "Header '%s':'%s'", (LPCTSTR)headers[i].Name, (LPCTSTR)headers[i].Value);
    }

    const int code = headers.HTTPCode;
    if (headers.httpver.IsEmpty() || code == 0) {
        error = "Proxy HTTP reply : not a HTTP header";
    } else if (code >= 200 && code <= 299) {
        // Nothing more is read here, because bytes behind this head already belong to the tunnel.
        QV_LOG(Log(), LogLevelInfo, "HTTP proxy connection accepted.");
        State = ProxyStatusConnected;
        return TRUE;
    } else if (code == 407 && HttpAuth == HttpAuthNtlm2 && State != ProxyStatusAuthenticationSent) {
        // The first 407 under NTLM carries the challenge. The State test in the condition lets
        // this branch succeed once; a 407 after the type 3 message falls to the next branch as a
        // refusal, which keeps the two sides from looping.
        const CHTTPHeader* authenticate = headers.Find("Proxy-Authenticate");
        if (!authenticate) {
            error.Format("Proxy error : %s", "Unable to find Proxy-Authenticate HTTP header");
        } else {
            Dump("Proxy-Authenticate value", authenticate->Value.GetString(), authenticate->Value.GetLength());
            const int space = authenticate->Value.Find(' ');
            // The value must be the scheme, a space and the challenge. A bare "NTLM" has no space
            // and is refused.
            if (space < 0 || authenticate->Value.Left(space) != "NTLM") {
                error.Format("Proxy error : %s", "Unable to read NTLM challenge");
            } else {
                std::vector<BYTE> ntlmv2;
                std::vector<BYTE> lmv2;
                CString ntlmError;
                CString type3;
                if (!ParseNtlmReply(ntlmv2, lmv2, authenticate->Value.Mid(space + 1), ProxyUser, UserDomain,
                                    ProxyPassword, ntlmError)) {
                    error.Format("Proxy error : %s", (LPCTSTR)ntlmError);
                } else if (!MakeNtlmRequest3(type3, ntlmv2, lmv2, ProxyUser, UserDomain, Workstation)) {
                    error.Format("Proxy error : %s", "Unable to make NTLM request type 3");
                } else {
                    SkipBody(socket, headers);
                    if (!SendHttpConnect(socket, type3)) {
                        error.Format("Proxy error : %s", "Unable to send NTLM request type 3");
                    } else {
                        // From here a further 407 means that the credentials were refused. TRUE
                        // leaves the tunnel still to be confirmed by the next ReadReply.
                        State = ProxyStatusAuthenticationSent;
                        return TRUE;
                    }
                }
            }
        }
    } else if (code == 407) {
        error.Format("Proxy error : %s [%u %s]", "Unable to authenticate", 407u, (LPCTSTR)headers.message);
    } else {
        CString status;
        status.Format("%u %s", (unsigned)code, (LPCTSTR)headers.message);
        error.Format("Proxy error : %s", (LPCTSTR)status);
    }
    // The branches that did not return have filled error, so logging and the failed state are
    // handled in one place.
    Log().LogError(error);
    State = ProxyStatusFailed;
    return FALSE;
}

BOOL CProxyConnection::SendSocks4Request(SOCKET socket)
{
    QV_LOG(Log(), LogLevelInfo, "Sending proxy request for '%s'...", (LPCTSTR)GetTypeText(TRUE));
    const size_t userLength = std::min((size_t)ProxyUser.GetLength(), kSocks4MaxUserId);
    // Eight fixed bytes, the user id and the zero that ends it: "bob" makes 9 + 3 = 12 bytes. The
    // vector starts zero-filled, so the final zero needs no write, and an empty user leaves just
    // that zero.
    std::vector<BYTE> request(9 + userLength, 0);
    request[0] = 4;
    request[1] = 1;
    // SOCKS4 puts the port before the address, the reverse of the SOCKS5 request.
    memcpy(&request[2], &m_targetPort, 2);
    memcpy(&request[4], &m_targetAddress, 4);
    memcpy(&request[8], ProxyUser.GetString(), userLength);
    Dump("Socks4 connect request", request.data(), request.size());
    return SendAll(socket, request.data(), request.size());
}

BOOL CProxyConnection::ReadSocks4Reply(const BYTE* reply, int count, CString& error)
{
    QV_LOG(Log(), LogLevelInfo, "Reading proxy reply for '%s (%d bytes)'...", (LPCTSTR)GetTypeText(TRUE), count);
    // A reply cut short by a close arrives here too, so the length must be checked before reply[1]
    // is read.
    if (count != kSocks4ReplySize) {
        error.Format("Socks4 reply : bad reply length (%d != %d)", count, kSocks4ReplySize);
    } else {
        switch (reply[1]) {
        case 90: State = ProxyStatusConnected; return TRUE;
        case 91: error = "Socks4 reply: connection failed."; break;
        case 92: error = "Socks4 reply: identification error."; break;
        case 93: error = "Socks4 reply: bad user id."; break;
        default: error.Format("Socks4 reply : Unknown command %d", reply[1]); break;
        }
    }
    State = ProxyStatusFailed;
    return FALSE;
}

// A state machine on Socks5Status: a call builds the message for the current Init or Send status
// and moves to the matching Wait status, from which ReadReply derives how many bytes to expect. A
// call in a Wait status sends nothing and fails. Start makes the first call, ReadSocks5Reply the
// later ones.
BOOL CProxyConnection::SendSocks5Request(SOCKET socket)
{
    const CString typeText = GetTypeText(TRUE);
    QV_LOG(Log(), LogLevelInfo,
           "Sending proxy request for '%s', status:%s", (LPCTSTR)typeText, GetSocks5StatusName(Socks5Status));
    std::vector<BYTE> request;
    switch (Socks5Status) {
    case Socks5StatusInit:
        QV_LOG(Log(), LogLevelInfo, "Sending authentication methods for '%s'...", (LPCTSTR)typeText);
        // The bytes are the version, the number of methods and the methods themselves: 0 for no
        // authentication, 2 for user and password, which is offered when at least one of them is
        // filled.
        if (ProxyUser.IsEmpty() && ProxyPassword.IsEmpty())
            request = {5, 1, 0};
        else
            request = {5, 2, 0, 2};
        Dump("Socks5 connect request", request.data(), request.size());
        Socks5Status = Socks5WaitAuthMethodReply;
        break;
    case Socks5SendUserPasswordRequest: {
        // This exchange has its own version number, 1. User "bob" with password "xy" gives 1, 3,
        // b, o, b, 2, x, y.
        request.push_back(1);
        request.push_back((BYTE)ProxyUser.GetLength());
        request.insert(request.end(), ProxyUser.GetString(), ProxyUser.GetString() + ProxyUser.GetLength());
        request.push_back((BYTE)ProxyPassword.GetLength());
        // Copied before the password is added, so the dump shows the real lengths but asterisks in
        // the password's place.
        std::vector<BYTE> shown = request;
        shown.insert(shown.end(), (size_t)ProxyPassword.GetLength(), '*');
        request.insert(request.end(), ProxyPassword.GetString(), ProxyPassword.GetString() + ProxyPassword.GetLength());
        Dump("Socks5 user/pwd request", shown.data(), shown.size());
        Socks5Status = Socks5WaitUserPasswordReply;
        break;
    }
    case Socks5SendConnectRequest:
        QV_LOG(Log(), LogLevelInfo, "Sending connect request for '%s'...", (LPCTSTR)typeText);
        // Version 5, command 1 for connect, a reserved 0 and address type 1 for IPv4, then room
        // for four address bytes and two port bytes.
        request = {5, 1, 0, 1, 0, 0, 0, 0, 0, 0};
        memcpy(&request[4], &m_targetAddress, 4);
        memcpy(&request[8], &m_targetPort, 2);
        Dump("Socks5 connect request", request.data(), request.size());
        Socks5Status = Socks5WaitConnectReply;
        break;
    default:
        QV_LOG(Log(), LogLevelError, "Send Socks5 request: unexpected status : %s", GetSocks5StatusName(Socks5Status));
        return FALSE;
    }
    // The status has already moved on here, so after a failed send the negotiation has to begin
    // again with Start.
    return SendAll(socket, request.data(), request.size());
}

// Judges the reply by the status that awaited it and, after an accepted authentication step, sends
// the following request at once. reply may be NULL when no reply was awaited, since the default
// branch looks at the status alone.
BOOL CProxyConnection::ReadSocks5Reply(SOCKET socket, const BYTE* reply, int count, CString& error)
{
    QV_LOG(Log(), LogLevelInfo, "Reading proxy reply for '%s', status:%s (%d bytes)...", (LPCTSTR)GetTypeText(TRUE),
           GetSocks5StatusName(Socks5Status), count);
    switch (Socks5Status) {
    case Socks5WaitAuthMethodReply: {
        Dump("Socks5StatusAuthMethodRequest", reply, count);
        if (count != 2) {
            error = "Socks5 reply : data error 1";
            return FALSE;
        }
        if (reply[0] != 5) {
            error = "Socks5 reply : protocol error";
            return FALSE;
        }
        const int method = reply[1];
        // 255 is the proxy's answer when it accepts none of the offered methods.
        if (method == 255) {
            error = "Socks5 reply : authentication methods not accepted";
            return FALSE;
        }
        QV_LOG(Log(), LogLevelInfo,
               "Socks5 authentication method choosen by server: '%s'", GetSocks5MethodName(method));
        // Method 0 skips the password exchange and goes straight to the connect request.
        if (method == 0)
            Socks5Status = Socks5SendConnectRequest;
        else if (method == 2)
            Socks5Status = Socks5SendUserPasswordRequest;
        else {
            error.Format("Socks5 : authentication method '%s' not supported", GetSocks5MethodName(method));
            return FALSE;
        }
        return SendSocks5Request(socket);
    }
    case Socks5WaitUserPasswordReply:
        QV_LOG(Log(), LogLevelInfo, "Reading Socks5 authentication response for user/pwd...");
        if (count < 2 || reply[0] != 1) {
            error = "Socks5 authentication: version number does not match for user/pwd authentication";
            return FALSE;
        }
        if (reply[1] != 0) {
            error = "Socks5 authentication: user/pwd authentication failed";
            return FALSE;
        }
        QV_LOG(Log(), LogLevelInfo, "Socks5 authentication accepted.");
        Socks5Status = Socks5SendConnectRequest;
        return SendSocks5Request(socket);
    case Socks5WaitConnectReply: {
        Dump("Socks5ConnectReply", reply, count);
        // Two bytes are enough for version and code, so a refusal cut short still gets its reason;
        // the full length is demanded for success.
        if (count < 2 || count > kSocks5MaxReplySize) {
            error = "Socks5 reply : data error 2";
            return FALSE;
        }
        if (reply[0] != 5) {
            error = "Socks5 reply : protocol error";
            return FALSE;
        }
        const int code = reply[1];
        if (code == 0) {
            // A success must be complete: bytes of the reply left in the socket would be taken for
            // the start of the tunnelled stream.
            if (count != Socks5ReplySize(reply, count)) {
                error = "Socks5 reply : data error 2";
                return FALSE;
            }
            State = ProxyStatusConnected;
            return TRUE;
        }
        State = ProxyStatusFailed;
        if (LPCTSTR text = Socks5ReplyError(code))
            error = text;
        else
            error.Format("Socks5 reply : Unknown command %d", code);
        return FALSE;
    }
    default:
        error.Format("Read Socks5 reply: unexpected status : %s", GetSocks5StatusName(Socks5Status));
        return FALSE;
    }
}
