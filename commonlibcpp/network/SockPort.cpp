/*
 * Converts between ports and service names through the system's service database, with decimal
 * digits as the fallback both ways; ports are kept in host byte order and swapped only where they
 * meet the network or the database.
 */
#include "network/SockPort.h"

#include <cstring>
#include <string>

#include "platform/winsock/WinSock.h"

namespace {

const size_t kMaxNameLength = 63;

// A null text becomes an empty one, and what lies beyond 63 characters is dropped.
std::string Cut(LPCTSTR text)
{
    return std::string(text ? text : "").substr(0, kMaxNameLength);
}

// Winsock keeps the result per thread: threads looking ports up at the same
// time never see each other's.
BOOL FindServiceByName(const std::string& name, const std::string& protocol, WORD& port)
{
    const servent* found = getservbyname(name.c_str(), protocol.c_str());
    if (!found)
        return FALSE;
    port = ntohs((u_short)found->s_port);
    return TRUE;
}

} // namespace

CSockPort::CSockPort(LPCTSTR service, LPCTSTR protocol)
{
    const std::string name = Cut(service);
    if (name.empty())
        return;
    WORD port = 0;
    if (FindServiceByName(name, Cut(protocol), port)) {
        m_port = port;
        return;
    }
    unsigned long value = 0;
    for (char c : name) {
        if (c < '0' || c > '9')
            return;
        // For "70000" the value runs 7, 70, 700, 7000, 70000, and the check below then leaves with
        // m_port still 0.
        value = value * 10 + (unsigned long)(c - '0');
        // Larger numbers would wrap to another service's port.
        if (value > 65535)
            return;
    }
    m_port = (WORD)value;
}

WORD CSockPort::ToNetwork() const
{
    return htons(m_port);
}

void CSockPort::FromNetwork(WORD port)
{
    m_port = ntohs(port);
}

CString GetServiceName(WORD port, LPCTSTR protocol)
{
    const std::string proto = Cut(protocol);
    // A null protocol matches the port under any protocol, so an empty text is turned into null.
    if (const servent* found = getservbyport(htons(port), proto.empty() ? nullptr : proto.c_str()))
        return CString(found->s_name);
    CString text;
    text.Format("%d", port);
    return text;
}
