#pragma once
// Who holds an end of a TCP connection on the loopback interface: the process
// that owns it, with its account and session. Two local programs that hand
// jobs to each other over loopback use it to know that the peer is the one
// they mean to talk to, since any local user may listen or connect there.
#include "platform/mfc/String.h"
#include "platform/win32/Types.h"
#include "platform/winsock/WinSock.h"

struct TLoopbackOwner
{
    DWORD processId = 0;
    DWORD sessionId = 0;
    CString account;
};

class CLoopbackOwner
{
public:
    // The process listening on 127.0.0.1:port.
    BOOL FindListener(u_short port, TLoopbackOwner& owner);
    // The process holding the far end of an accepted or connected socket.
    BOOL FindPeer(SOCKET connection, TLoopbackOwner& owner);
    const CString& GetLastErrorText() const { return m_lastError; }

private:
    BOOL Find(u_short localPort, u_short remotePort, DWORD state, TLoopbackOwner& owner);

    CString m_lastError;
};
