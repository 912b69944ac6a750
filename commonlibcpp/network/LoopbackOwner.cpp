#include "LoopbackOwner.h"

#include <string>
#include <vector>

#include "logging/LogFactory.h"
#include "logging/LogIf.h"
#include "platform/win32/LastError.h"
#include "platform/win32/Process.h"
#include "platform/win32/WinError.h"
#include "platform/winsock/IpHlpApi.h"

namespace {
CLogger& Log() { static CLogger& logger = CLogFactory::Get().GetLogger("qorlog.common.LoopbackOwner"); return logger; }
}

BOOL CLoopbackOwner::FindListener(u_short port, TLoopbackOwner& owner)
{
    return Find(port, 0, MIB_TCP_STATE_LISTEN, owner);
}

BOOL CLoopbackOwner::FindPeer(SOCKET connection, TLoopbackOwner& owner)
{
    sockaddr_in local{}, remote{};
    int localLength = sizeof(local), remoteLength = sizeof(remote);
    if (getsockname(connection, reinterpret_cast<sockaddr*>(&local), &localLength) != 0
        || getpeername(connection, reinterpret_cast<sockaddr*>(&remote), &remoteLength) != 0
        || remote.sin_addr.s_addr != htonl(INADDR_LOOPBACK)) {
        m_lastError = "the connection is not a loopback connection";
        QV_LOG(Log(), LogLevelError, "CLoopbackOwner::FindPeer %s", (LPCTSTR)m_lastError);
        return FALSE;
    }
    // The peer's row has our ends swapped; a peer that has sent its last
    // bytes and closed may still hold its end.
    return Find(ntohs(remote.sin_port), ntohs(local.sin_port), 0, owner);
}

BOOL CLoopbackOwner::Find(u_short localPort, u_short remotePort, DWORD state, TLoopbackOwner& owner)
{
    std::vector<BYTE> buffer;
    DWORD size = 0;
    DWORD rc = ERROR_INSUFFICIENT_BUFFER;
    // The table may grow between the two calls.
    for (int attempt = 0; attempt < 4 && rc == ERROR_INSUFFICIENT_BUFFER; ++attempt) {
        buffer.resize(size + 16 * sizeof(MIB_TCPROW_OWNER_PID));
        size = (DWORD)buffer.size();
        rc = GetExtendedTcpTable(buffer.data(), &size, FALSE, AF_INET, TCP_TABLE_OWNER_PID_ALL, 0);
    }
    if (rc != NO_ERROR) {
        m_lastError.Format("the TCP table cannot be read (%u)", (unsigned)rc);
        QV_LOG(Log(), LogLevelError, "CLoopbackOwner::Find %s", (LPCTSTR)m_lastError);
        return FALSE;
    }
    const auto* table = reinterpret_cast<const MIB_TCPTABLE_OWNER_PID*>(buffer.data());
    for (DWORD i = 0; i < table->dwNumEntries; ++i) {
        const MIB_TCPROW_OWNER_PID& row = table->table[i];
        if ((state == MIB_TCP_STATE_LISTEN) != (row.dwState == MIB_TCP_STATE_LISTEN) || row.dwLocalAddr != htonl(INADDR_LOOPBACK)
            || row.dwLocalPort != htons(localPort) || (state != MIB_TCP_STATE_LISTEN
                                                       && row.dwRemotePort != htons(remotePort)))
            continue;
        std::string account;
        if (row.dwOwningPid == 0 || !ProcessIdToSessionId(row.dwOwningPid, &owner.sessionId)
            || !QvProcessAccountName(row.dwOwningPid, &account))
            break;
        owner.processId = row.dwOwningPid;
        owner.account = account.c_str();
        return TRUE;
    }
    m_lastError.Format("no process found holding 127.0.0.1:%u", (unsigned)localPort);
    QV_LOG(Log(), LogLevelError, "CLoopbackOwner::Find %s", (LPCTSTR)m_lastError);
    return FALSE;
}
