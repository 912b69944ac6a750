#pragma once
#include <vector>

#include "DaemonSettings.h"
#include "platform/mfc/String.h"
#include "platform/win32/Types.h"

// The network printers a daemon may open for its clients, from the setting
// "AllowedPrinters": entries "host[:port]" separated by commas, semicolons or
// blanks, where host is an address or an address with a mask as in
// AllowedClients, or a host name, and port a decimal port; an entry without a
// port allows every port. A host name stands for the addresses it resolves
// to when the setting is read, and a target matches it by the address the
// daemon connects to, never by the name the client wrote: a client could
// otherwise reach any host by a name of its own making, or by a listed name
// that resolves elsewhere later. A name that does not resolve then allows
// nothing.
//
// Without entries, every target is allowed but this host's own addresses
// (loopback, 0.0.0.0/8, the listening address and whatever address turns out
// to be this host's once connected) and link-local ones: a daemon at a remote
// site must not become a way into the machine it runs on. With entries, only
// the targets they list. Either way the daemon's own listening port on this
// host is refused: open requests that point at the daemon itself would make
// it connect to itself level after level until its descriptors run out.
class CPrinterTargetFilter
{
public:
    // FALSE, with the bad entry in the error text, when an entry is neither
    // an address, a mask nor a host name, or its port is no port; the filter
    // is then left without entries. Host names are resolved here.
    BOOL Parse(LPCTSTR text);
    // What each host name entry resolved to, in the order of the setting.
    struct TNamedTarget {
        CString name;
        std::vector<DWORD> addresses;  // network order; none when it did not resolve
    };
    std::vector<TNamedTarget> GetNamedTargets() const;
    BOOL IsEmpty() const { return m_entries.empty(); }
    // The listening socket's address (network order, INADDR_ANY for all
    // addresses) and port.
    void SetListener(DWORD address, WORD port);

    // Before connecting: the host as the client wrote it (for the reason
    // only), the address it resolved to (network order), which is the one
    // judged, and the port. FALSE with the reason when the target is refused.
    BOOL IsAllowed(const CString& host, DWORD address, WORD port, CString& reason) const;
    // Once connected, from the connection's two ends (network order): FALSE
    // with the reason when the target is this host where it is not allowed.
    BOOL IsAllowedConnection(DWORD localAddress, DWORD remoteAddress, WORD remotePort, CString& reason) const;

    const CString& GetLastErrorText() const { return m_lastError; }

private:
    struct Entry {
        CString name;                  // a host name, else empty
        std::vector<DWORD> addresses;  // what the name resolved to (network order)
        CClientFilter address;         // an address or a mask, when no name
        WORD port;                     // 0: every port
    };

    BOOL IsOwnPort(WORD port) const { return m_listenPort != 0 && port == m_listenPort; }
    BOOL IsThisHost(DWORD address) const;

    std::vector<Entry> m_entries;
    DWORD m_listenAddress = 0;
    WORD m_listenPort = 0;
    CString m_lastError;
};
