#pragma once
// One TCP or UDP socket handle, named and logged: every operation answers TRUE
// or FALSE and keeps the error of its Winsock call, or one of the library's own
// codes (SockError.h), in the object. Connecting may pass through a proxy and
// may end with a TLS handshake (client side only).
#include "network/ProxyConnection.h"
#include "network/ProxyParameters.h"
#include "network/SockAddressList.h"
#include "network/SockError.h"
#include "network/SockPort.h"
#include "platform/mfc/String.h"
#include "platform/win32/Types.h"
#include "platform/winsock/WinSock.h"

struct ssl_ctx_st;
struct ssl_st;

// Windows' four-byte SO_LINGER value.
struct SockLinger {
    u_short l_onoff;
    u_short l_linger;
};

static_assert(sizeof(SockLinger) == 4, "Winsock's linger value has two 16-bit fields");

class CSock
{
public:
    static const int MaxNameLength = 149;

    explicit CSock(LPCTSTR name = "");
    // Takes over the handle; both flags stay cleared.
    CSock(SOCKET socket, LPCTSTR name);
    ~CSock();
    CSock(const CSock&) = delete;
    // Copies the last error, the name and the listening flag, and gives this
    // object a duplicate of the other's descriptor, so that each object owns
    // and closes its own. A socket this object held is closed first, which
    // frees its TLS connection and context and clears its connected flag;
    // otherwise the connected flag and the TLS state stay as they were. The
    // proxy object and TLS mode always stay.
    CSock& operator=(const CSock& other);

    // FALSE with SockErrorInUse when a socket is held.
    BOOL Attach(SOCKET socket, BOOL listening = FALSE, LPCTSTR name = "");
    // Hands the handle out unclosed; FALSE with WSAENOTSOCK when none is held.
    BOOL Detach(SOCKET& socket);

    LPCTSTR GetName() const { return m_name; }
    void SetName(LPCTSTR name);
    BOOL HasSocket() const { return m_socket != INVALID_SOCKET; }
    BOOL IsConnected() const { return m_connected; }
    BOOL IsListening() const { return m_listening; }
    BOOL IsTlsMode() const { return m_tlsMode; }
    SOCKET GetSocket() const { return m_socket; }
    int GetLastErrorCode() const { return m_lastError; }
    void SetLastErrorCode(int code) { m_lastError = code; }

    // WSAStartup of the version whose high byte is the first number and whose
    // low byte the second; 1, 1 for version 1.1.
    static BOOL StartupWinsock(LPWSADATA data = NULL, BYTE first = 1, BYTE second = 1, CString* errorText = NULL);
    static BOOL CleanupWinsock(CString* errorText = NULL);

    // FALSE with SockErrorInUse when a socket is held, rather than losing it.
    BOOL Create(int type = SOCK_STREAM, int family = AF_INET);
    BOOL Bind(const CSockAddress& entry);
    BOOL BindAddress(const CSockAddress& entry, const CSockPort& port);
    BOOL Listen();
    // Create, Bind, Listen; a failure closes the socket and keeps the step's error.
    BOOL OpenListener(const CSockAddress& entry);
    BOOL OpenListener(const CSockAddress& entry, const CSockPort& port);
    BOOL OpenListener(const CSockAddressList& list, const CSockPort& port);
    BOOL OpenReusableListener(const CSockAddressList& list, const CSockPort& port);
    // Not bound when the first IPv4 entry is 0.0.0.0 and the port 0; a failed
    // bind leaves the socket open.
    BOOL OpenDatagram(const CSockAddressList& list, const CSockPort& port);
    // Into an object that holds no socket (SockErrorInUse otherwise, with
    // the connection left waiting); the target's flags are left alone.
    BOOL Accept(CSock& target, LPCTSTR name = "");
    // INVALID_SOCKET on failure.
    BOOL Accept(SOCKET& accepted);
    // A new object owned by the caller; not written on failure.
    BOOL Accept(CSock*& accepted, LPCTSTR name = "");

    BOOL ConnectDirect(const CSockAddress& entry);
    BOOL ConnectDirect(const CSockAddress& entry, const CSockPort& port);
    // Creates the stream socket, connects it (through the proxy when the
    // parameters are set), then the TLS handshake in TLS mode. A failure closes
    // the socket and keeps the failing step's error.
    BOOL ConnectThroughProxy(const CSockAddress& target, const CProxyParameters* proxy = NULL);
    BOOL ConnectThroughProxy(const CSockAddress& target, const CSockPort& port, const CProxyParameters* proxy = NULL);
    // The first entry of the list; in TLS mode the list's host text is the name
    // sent to the server and checked against its certificate.
    BOOL Connect(const CSockAddressList& list, const CSockPort& port, const CProxyParameters* proxy = NULL);

    // One send; a partial send shows only in the count.
    BOOL Send(const void* data, int length, int& sent);
    // Every byte, or FALSE.
    BOOL SendData(const void* data, int length);
    // One receive; a count of 0 (the peer closed) is a success. In TLS mode it
    // returns when the whole length has arrived or the peer has closed.
    BOOL Recv(void* buffer, int length, int& received);
    BOOL SendTo(const void* data, int length, int& sent, const CSockAddressList& list, const CSockPort& port);
    // The sender as one IPv4 entry (port 0, no host text) and its port in host order.
    BOOL RecvFrom(void* buffer, int size, int& received, CSockAddressList& from, WORD& port);
    // Data can be read at once within the time, or the peer has closed (or
    // the connection failed), which the next receive tells. In TLS mode only
    // application data counts: records without any (a session ticket) or part
    // of a record are taken in and the wait goes on.
    BOOL IsReadable(long seconds = 0, long microseconds = 0);
    BOOL IsPeerClosed();
    // Readable as IsReadable on any socket within the time (negative: no
    // limit): 1, 0 when the time ran out, SOCKET_ERROR with the WSA code as
    // the thread's last error when the wait itself failed. WSAPoll, so that
    // any descriptor number is safe; it waits whole milliseconds, a part of
    // one rounded up.
    static int WaitSocketReadable(SOCKET socket, long long timeoutMicroseconds);
    // What arrives first within the time-out; SockErrorClosed when the peer
    // closed, SockErrorTimeout when nothing came.
    BOOL RecvWait(void* buffer, int length, int& received, DWORD timeoutMs);
    // The whole length within the time-out, with the same codes.
    BOOL RecvExact(void* buffer, int length, int& received, DWORD timeoutMs);
    // A line typed at a terminal, echoed back ("*" for each character when
    // masked); CR or LF ends it, backspace erases. At most 1023 characters are
    // kept; the rest of a longer line is dropped.
    BOOL ReadLine(CString& line, BOOL mask = FALSE);
    // Only CR ends the line.
    BOOL ReadLineCR(CString& line, BOOL mask = FALSE);
    // Waits for the event the caller tied to this socket's network events
    // (WSAEventSelect) and takes the events, which resets it: 0 on time-out;
    // 2 for FD_CLOSE, else 1 for FD_READ, 3 for FD_ACCEPT, 4 for FD_WRITE; -1
    // when the wait or the enumeration fails or nothing was recorded. The
    // object's last error stays.
    int WaitEvent(WSAEVENT event, DWORD timeoutMs) const;

    BOOL Shutdown(int how = SD_BOTH);
    // Frees the TLS objects and closes the socket; TRUE when none is held. TLS
    // mode stays on.
    BOOL Close();

    BOOL SetNonBlocking(BOOL on);
    BOOL IOCtlSocket(long command, u_long& value);
    BOOL GetSockOpt(int option, void* buffer, int& length, int level = SOL_SOCKET);
    BOOL GetLinger(SockLinger& linger);
    BOOL SetSockOpt(int option, const void* value, int length, int level = SOL_SOCKET);
    BOOL SetLinger(const SockLinger& linger);
    BOOL SetLinger(BOOL on, u_short seconds);
    BOOL SetBroadcast(BOOL on);
    // The peer's or the local IPv4 address as one entry, and its port in host order.
    BOOL GetPeerName(CSockAddressList& list, WORD& port);
    static BOOL GetPeerName(SOCKET socket, CSockAddressList& list, WORD& port);
    BOOL GetSockName(CSockAddressList& list, WORD& port);
    static BOOL GetSockName(SOCKET socket, CSockAddressList& list, WORD& port);

    CString GetLastErrorText() const { return GetSockErrorText(m_lastError); }

    // TLS mode on (whatever the outcome) and a client context: the trusted
    // roots of the PEM file (and the system's), the client certificate chain
    // and its key from one PEM file under the pass phrase. Both files are
    // optional Windows paths. A second call while a context exists keeps the
    // first one.
    BOOL InitSslContext(LPCTSTR rootCertificateFile, LPCTSTR clientCertificateFile, LPCTSTR passPhrase,
                        CString& errorText);
    void FreeTls();
    // Subject, issuer and validity of this side's and of the peer's
    // certificate; "No certificate." when there is none.
    CString GetLocalCertificateText() const;
    CString GetPeerCertificateText() const;

private:
    BOOL ConnectTo(const CSockAddress& target, const CProxyParameters* proxy, const CString& tlsHost);
    BOOL TlsHandshake(const CSockAddress& target, const CString& tlsHost);
    // whole: in TLS mode, read until the length is full or the peer closed.
    BOOL Receive(void* buffer, int length, int& received, BOOL whole);
    // IsReadable within the time in microseconds (negative: no limit).
    BOOL WaitReadable(long long timeoutMicroseconds);
    BOOL TimedReceive(void* buffer, int length, int& received, DWORD timeoutMs, BOOL exact);
    // The TLS transfers: a count, or SOCKET_ERROR with the error logged.
    int SendTls(const void* data, int length);
    int ReceiveTls(void* buffer, int length, BOOL whole);
    BOOL HasPendingTls() const;
    // Reads what the socket holds into the TLS layer without waiting: TRUE
    // when application data is pending or the connection has ended or failed.
    BOOL TakeInTlsRecords();
    void FreeTlsConnection();
    BOOL ReadLineUntil(CString& line, BOOL mask, BOOL lineFeedEnds);
    BOOL FailStep();

    CProxyConnection m_proxy;  // first: made before the rest and gone after it
    int m_lastError = 0;
    TCHAR m_name[MaxNameLength + 1] = {};
    SOCKET m_socket = INVALID_SOCKET;
    BOOL m_listening = FALSE;
    BOOL m_connected = FALSE;
    BOOL m_tlsMode = FALSE;
    ssl_ctx_st* m_tlsContext = nullptr;
    ssl_st* m_tls = nullptr;
};

// The OpenSSL version, build and platform texts as "%s / %s / %s".
CString GetTlsLibraryVersion();
void InitTlsLibrary();
void FreeTlsLibrary();
