/*
 * Decides which printer addresses the daemon may connect to. Parse turns the setting into entries
 * and resolves names once, and SetListener adds the daemon's own address and port. IsAllowed
 * judges a target before the connection is made; IsAllowedConnection then judges both ends of the
 * finished connection, which reveals addresses of this host that the first check cannot know.
 * Addresses are kept in network order and turned to host order only for the mask comparison.
 */
#include "PrinterTargets.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>

#include "SockLight.h"

namespace {

// Host order address and mask.
bool InNetwork(DWORD networkOrder, DWORD network, DWORD mask)
{
    return (ntohl(networkOrder) & mask) == network;
}

bool IsLoopback(DWORD address) { return InNetwork(address, 0x7F000000u, 0xFF000000u); }
bool IsThisNetwork(DWORD address) { return InNetwork(address, 0x00000000u, 0xFF000000u); }
bool IsLinkLocal(DWORD address) { return InNetwork(address, 0xA9FE0000u, 0xFFFF0000u); }

bool IsHostName(const CString& text)
{
    if (text.IsEmpty() || text.SpanIncluding("0123456789.") == text)
        return false;
    return text.SpanIncluding("ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789-._") == text;
}

BOOL ParsePort(const CString& text, WORD& port)
{
    // Five digits at most keep the number well within a long; the range check then refuses "0" and
    // "65536".
    if (text.IsEmpty() || text.GetLength() > 5 || text.SpanIncluding("0123456789") != text)
        return FALSE;
    const long value = std::strtol(text, nullptr, 10);
    if (value < 1 || value > 65535)
        return FALSE;
    port = (WORD)value;
    return TRUE;
}

// Every IPv4 address of the name (network order), none when it does not
// resolve.
std::vector<DWORD> ResolveAll(const CString& name)
{
    std::vector<DWORD> addresses;
    const struct hostent* entry = gethostbyname(name);
    if (!entry || entry->h_addrtype != AF_INET || entry->h_length != (int)sizeof(DWORD))
        return addresses;
    // The addresses are copied out because gethostbyname may reuse its storage at the next call.
    for (char** item = entry->h_addr_list; *item; ++item) {
        DWORD address;
        std::memcpy(&address, *item, sizeof address);
        addresses.push_back(address);
    }
    return addresses;
}

CString Target(DWORD address, WORD port)
{
    CString text;
    text.Format("%s:%u", (LPCTSTR)CSockLightAddress(address).ToString(), (unsigned)port);
    return text;
}

} // namespace

BOOL CPrinterTargetFilter::Parse(LPCTSTR text)
{
    m_entries.clear();
    m_lastError.Empty();
    // Entries are gathered apart and moved in at the end, so a bad one leaves none behind. As an
    // empty filter follows the default rule, a caller has to stop on FALSE, as Serve does.
    std::vector<Entry> entries;
    for (const CString& item : SplitSettingList(text)) {
        const int colon = item.Find(':');
        const CString host = colon < 0 ? item : item.Left(colon);
        Entry entry{CString(), {}, CClientFilter(), 0};
        // Without a colon the port stays 0, which fits every port; "printer1:" is refused, since
        // an empty port does not parse.
        BOOL ok = colon < 0 || ParsePort(item.Mid(colon + 1), entry.port);
        if (ok && IsHostName(host)) {
            entry.name = host;
            entry.addresses = ResolveAll(host);
        } else if (ok)
            ok = !host.IsEmpty() && entry.address.Parse(host) && !entry.address.IsEmpty();
        if (!ok) {
            m_lastError.Format("invalid printer target '%s'", (LPCTSTR)item);
            return FALSE;
        }
        entries.push_back(entry);
    }
    m_entries = std::move(entries);
    return TRUE;
}

std::vector<CPrinterTargetFilter::TNamedTarget> CPrinterTargetFilter::GetNamedTargets() const
{
    std::vector<TNamedTarget> named;
    for (const Entry& entry : m_entries)
        if (!entry.name.IsEmpty())
            named.push_back(TNamedTarget{entry.name, entry.addresses});
    return named;
}

void CPrinterTargetFilter::SetListener(DWORD address, WORD port)
{
    m_listenAddress = address;
    m_listenPort = port;
}

BOOL CPrinterTargetFilter::IsThisHost(DWORD address) const
{
    // INADDR_ANY names no particular address, so it is not compared as the listening one.
    return IsLoopback(address) || IsThisNetwork(address) ||
           (m_listenAddress != INADDR_ANY && address == m_listenAddress);
}

BOOL CPrinterTargetFilter::IsAllowed(const CString& host, DWORD address, WORD port, CString& reason) const
{
    // Tested before the entries, so no entry can open the daemon's own port.
    if (IsOwnPort(port) && IsThisHost(address)) {
        reason.Format("refused: %s is this daemon's own listening port", (LPCTSTR)Target(address, port));
        return FALSE;
    }
    if (m_entries.empty()) {
        if (!IsThisHost(address) && !IsLinkLocal(address))
            return TRUE;
        reason.Format("refused: %s is on this host or link-local, which needs an entry in AllowedPrinters",
                      (LPCTSTR)Target(address, port));
        return FALSE;
    }
    for (const Entry& entry : m_entries) {
        // Another entry may list the same host with a different port, so the search goes on.
        if (entry.port != 0 && entry.port != port)
            continue;
        const BOOL listed = entry.name.IsEmpty()
                                ? entry.address.IsAllowed(address)
                                : std::find(entry.addresses.begin(), entry.addresses.end(), address) !=
                                      entry.addresses.end();
        if (listed)
            return TRUE;
    }
    const CString resolved = CSockLightAddress(address).ToString();
    if (host == resolved)
        reason.Format("refused: %s:%u is not in AllowedPrinters", (LPCTSTR)host, (unsigned)port);
    else
        reason.Format("refused: %s:%u (%s) is not in AllowedPrinters", (LPCTSTR)host, (unsigned)port,
                      (LPCTSTR)resolved);
    return FALSE;
}

BOOL CPrinterTargetFilter::IsAllowedConnection(DWORD localAddress, DWORD remoteAddress, WORD remotePort,
                                               CString& reason) const
{
    // A connection to one of this host's own addresses comes from that same
    // address: the one way to know them all without listing the interfaces.
    if (localAddress != remoteAddress)
        return TRUE;
    if (IsOwnPort(remotePort)) {
        reason.Format("refused: %s is this daemon's own listening port", (LPCTSTR)Target(remoteAddress, remotePort));
        return FALSE;
    }
    // Relies on IsAllowed having passed first: the target is then listed, and an entry may permit
    // this host.
    if (!m_entries.empty())
        return TRUE;
    reason.Format("refused: %s is on this host, which needs an entry in AllowedPrinters",
                  (LPCTSTR)Target(remoteAddress, remotePort));
    return FALSE;
}
