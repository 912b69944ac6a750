#include "DaemonSettings.h"

#include <cstdlib>

#include "foundation/Registry.h"
#include "platform/winsock/WinSock.h"

namespace {

BOOL ParseDotted(const CString& text, DWORD& hostOrder)
{
    struct in_addr in;
    if (inet_pton(AF_INET, text, &in) != 1)
        return FALSE;
    hostOrder = ntohl(in.s_addr);
    return TRUE;
}

// A dotted mask must be contiguous ones: anything else is a typing error.
BOOL ParseMask(const CString& text, DWORD& mask)
{
    if (text.FindOneOf(".") < 0) {
        if (text.IsEmpty() || text.GetLength() > 2 || text.SpanIncluding("0123456789") != text)
            return FALSE;
        int bits = std::atoi(text);
        if (bits > 32)
            return FALSE;
        mask = bits == 0 ? 0 : 0xFFFFFFFFu << (32 - bits);
        return TRUE;
    }
    if (!ParseDotted(text, mask))
        return FALSE;
    DWORD inverted = ~mask;
    return (inverted & (inverted + 1)) == 0;
}

} // namespace

BOOL CClientFilter::Parse(LPCTSTR text)
{
    m_entries.clear();
    m_lastError.Empty();
    CString rest(text);
    rest.Replace(',', ' ');
    rest.Replace(';', ' ');
    rest.Replace('\t', ' ');
    std::vector<Entry> entries;
    int start = 0;
    CString item;
    while (!(item = rest.Tokenize(" ", start)).IsEmpty()) {
        int slash = item.Find('/');
        CString addressText = slash < 0 ? item : item.Left(slash);
        DWORD address = 0, mask = 0xFFFFFFFFu;
        if (!ParseDotted(addressText, address) || (slash >= 0 && !ParseMask(item.Mid(slash + 1), mask))) {
            m_lastError.Format("invalid client address or mask '%s'", (LPCTSTR)item);
            return FALSE;
        }
        entries.push_back(Entry{address & mask, mask});
    }
    m_entries = std::move(entries);
    return TRUE;
}

BOOL CClientFilter::IsAllowed(DWORD address) const
{
    if (m_entries.empty())
        return TRUE;
    DWORD hostOrder = ntohl(address);
    for (const Entry& entry : m_entries)
        if ((hostOrder & entry.mask) == entry.address)
            return TRUE;
    return FALSE;
}

void DaemonSettings::Read()
{
    CRegistry key(HKEY_LOCAL_MACHINE, QUORVANED_SETTINGS_KEY, NULL, KEY_READ);
    if (!key.Open())
        return;
    CString value;
    if (key.QueryValue("ListenAddress", value) && !value.Trim().IsEmpty())
        listenAddress = value.Trim();
    if (key.QueryValue("AllowedClients", value))
        allowedClients = value;
}
