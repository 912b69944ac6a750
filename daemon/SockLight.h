#pragma once
#include "platform/mfc/String.h"
#include "platform/win32/Types.h"
#include "platform/winsock/WinSock.h"

class CLogger;

// The logger of the daemon's sockets, made on first use.
CLogger& SockLightLog();

// The system's text of an error code as "<text> (<decimal>/<hex>h)", made in
// the caller's own string: the daemon's threads must not share one buffer.
CString SockErrorText(DWORD code);

// An IPv4 address with the text it was made from.
struct CSockLightAddress {
    CSockLightAddress() = default;
    explicit CSockLightAddress(DWORD networkOrder);
    // A dotted address, else the first address of the host name, else
    // INADDR_NONE (all bits set).
    explicit CSockLightAddress(LPCTSTR text);

    CString ToString() const;

    CString host;
    DWORD address = INADDR_NONE;
};

// The port of the "tcp" service of that name, else the decimal number, else 0.
WORD SockLightPort(LPCTSTR text);

// The daemon's own blocking IPv4 socket: the listening socket, a network
// printer's connection and the base of a print-protocol connection. Every
// operation keeps the system's error code of its last call.
class CSockLight
{
public:
    explicit CSockLight(LPCTSTR name, SOCKET socket = INVALID_SOCKET);
    ~CSockLight();
    CSockLight(const CSockLight&) = delete;
    CSockLight& operator=(const CSockLight&) = delete;

    BOOL Create(int type);
    BOOL Bind(const CSockLightAddress& address, WORD port);
    BOOL Listen();
    BOOL Connect(const CSockLightAddress& address, WORD port);
    BOOL Close();
    BOOL Send(const void* data, int length, int& sent);
    BOOL Recv(void* buffer, int length, int& received);
    // FALSE when the socket does not become readable in time, or without one.
    BOOL WaitReadable(long seconds, long microseconds);
    BOOL CreateAndConnect(const CSockLightAddress& address, WORD port);
    BOOL CreateBindListen(const CSockLightAddress& address, WORD port);
    // The next connection of a listening socket; INVALID_SOCKET on failure,
    // the peer's address kept in peer.
    SOCKET Accept(SOCKADDR_IN& peer);
    // The local address of a connected socket, in dotted form; empty when
    // the system cannot say.
    CString GetLocalAddress();

    SOCKET GetSocket() const { return m_socket; }
    int GetLastError() const { return m_lastError; }
    CString GetLastErrorText() const { return SockErrorText((DWORD)m_lastError); }

protected:
    int m_lastError = 0;
    SOCKET m_socket = INVALID_SOCKET;
    BOOL m_listening = FALSE;
    BOOL m_connected = FALSE;
    char m_name[150];
};
