#pragma once
// The negotiation of a tunnel through a proxy on a socket already connected
// to it: HTTP CONNECT (Basic or NTLMv2), SOCKS4 or SOCKS5 (optionally with
// user and password). The caller sends with Start, then calls ReadReply until
// State is ProxyStatusConnected or a call fails.
//
// Each reply is read whole and no further: an HTTP head up to its blank line,
// a SOCKS reply by its exact size. Whatever the proxy sends after the reply
// that accepted the tunnel stays unread in the socket, so the owner's next
// receive gets the tunnelled stream from its first byte.
#include "network/ProxyParameters.h"
#include "platform/mfc/String.h"
#include "platform/win32/Types.h"
#include "platform/winsock/WinSock.h"

// Values of CProxyConnection::State.
enum EProxyStatus : int {
    ProxyStatusFailed = 0,
    ProxyStatusInit = 1,
    ProxyStatusRequestSent = 2,
    ProxyStatusAuthenticationSent = 3,
    ProxyStatusConnected = 4,
};

// Values of CProxyConnection::Socks5Status.
enum ESocks5Status : DWORD {
    Socks5StatusInit = 0,
    Socks5WaitAuthMethodReply = 1,
    Socks5SendUserPasswordRequest = 2,
    Socks5WaitUserPasswordReply = 3,
    Socks5SendConnectRequest = 4,
    Socks5WaitConnectReply = 5,
};

// The names above; "[UnknownSocks5Status]" for any other value.
LPCTSTR GetSocks5StatusName(DWORD status);
// 0 "Authentication not required", 1 "GSSAPI", 2 "user/password",
// 255 "Authentication not acceptable", else "[UnknwonSocks5AuthenticationMethod]".
LPCTSTR GetSocks5MethodName(int method);
// TRUE when the text holds a character other than a hexadecimal digit, '.'
// or ':', so that it names a host rather than writing an IPv4 or IPv6
// address; FALSE for an empty or null text. A name made of those characters
// alone ("cafe.be") passes for an address. The SOCKS requests do not use it:
// they always carry the address the system resolved.
BOOL IsHostNameText(LPCTSTR text);

class CProxyConnection : public CProxyParameters
{
public:
    CProxyConnection();

    // Takes the parameters and sends the first request for the tunnel to the
    // target (host text and decimal or service port text). FALSE, with
    // nothing sent, when the request cannot be made: an unknown HTTP
    // authentication, a SOCKS target that does not resolve, SOCKS5
    // credentials over 255 bytes. Each Start begins a new negotiation.
    BOOL Start(SOCKET socket, LPCTSTR targetHost, LPCTSTR targetPort, const CProxyParameters& parameters);
    // Reads one reply and judges it, sending the next request when the
    // protocol has one. FALSE with the reason in error.
    BOOL ReadReply(SOCKET socket, CString& error);
    void ResetState() { State = ProxyStatusInit; }

    int State = ProxyStatusInit;             // EProxyStatus
    DWORD Socks5Status = Socks5StatusInit;   // ESocks5Status
    CString TargetHost;
    CString TargetPort;

private:
    BOOL SendHttpConnect(SOCKET socket, LPCTSTR type3);
    BOOL ReadHttpReply(SOCKET socket, const char* reply, int count, CString& error);
    BOOL SendSocks4Request(SOCKET socket);
    BOOL ReadSocks4Reply(const BYTE* reply, int count, CString& error);
    BOOL SendSocks5Request(SOCKET socket);
    BOOL ReadSocks5Reply(SOCKET socket, const BYTE* reply, int count, CString& error);

    // Resolved by Start for the SOCKS requests, network byte order.
    DWORD m_targetAddress = 0;
    WORD m_targetPort = 0;
};
