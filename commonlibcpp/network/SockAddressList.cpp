#include "network/SockAddressList.h"

#include <cstring>

#include "network/SockPort.h"

namespace {

const int kMaxHostText = 1024;
const DWORD kNoAddress = 0xFFFFFFFF;

// Clears all 28 bytes, not just the IPv4 part, because ContainsIPv4 compares whole entries and
// stray bytes would break the match.
CSockAddress ZeroEntry()
{
    CSockAddress entry;
    std::memset(&entry, 0, sizeof entry);
    return entry;
}

CSockAddress MakeNoneEntry()
{
    CSockAddress entry = ZeroEntry();
    entry.ipv4.sin_addr.s_addr = kNoAddress;
    return entry;
}

CSockAddress MakeIPv4Entry(DWORD address, WORD port)
{
    CSockAddress entry = ZeroEntry();
    entry.ipv4.sin_family = AF_INET;
    entry.ipv4.sin_port = htons(port);
    entry.ipv4.sin_addr.s_addr = address;
    return entry;
}

CString CutHostText(LPCTSTR host)
{
    return CString(host ? host : "").Left(kMaxHostText);
}

void ResolveInto(LPCTSTR host, LPCTSTR service, CSockAddressList& list)
{
    addrinfo hints{};
    hints.ai_family = AF_INET;
    hints.ai_socktype = SOCK_STREAM;
    addrinfo* results = nullptr;
    // Without a service the resolver leaves the port 0, which ContainsIPv4 relies on.
    if (getaddrinfo(host ? host : "", service, &hints, &results) != 0)
        return;
    for (const addrinfo* result = results; result; result = result->ai_next) {
        if (result->ai_family == AF_INET && result->ai_addrlen >= sizeof(SOCKADDR_IN)) {
            CSockAddress entry = ZeroEntry();
            std::memcpy(&entry.ipv4, result->ai_addr, sizeof(SOCKADDR_IN));
            list.Add(entry);
        } else {
            list.Add(GetNoneSockAddress());
        }
    }
    freeaddrinfo(results);
}

} // namespace

const CSockAddress& GetNoneSockAddress()
{
    // Built on first use and kept until the program ends, so GetAt can return it by reference.
    static const CSockAddress none = MakeNoneEntry();
    return none;
}

CSockAddressList::CSockAddressList(LPCTSTR host, LPCTSTR service)
{
    Resolve(host, service);
}

CSockAddressList::CSockAddressList(DWORD ipv4Address, LPCTSTR service)
{
    SetAddress(ipv4Address, CSockPort(service, "tcp").GetPort());
}

BOOL CSockAddressList::Resolve(LPCTSTR host, LPCTSTR service)
{
    // The text is copied before anything else changes, and this cut copy is what gets resolved.
    // Clearing the entries next matters because ResolveInto only appends.
    m_hostText = CutHostText(host);
    m_entries.clear();
    ResolveInto(m_hostText, service, *this);
    return !m_entries.empty();
}

void CSockAddressList::SetAddress(DWORD ipv4Address, WORD port)
{
    // Replaces the entries but keeps the host text, so GetHostText still returns an earlier name
    // if there was one.
    m_entries.assign(1, MakeIPv4Entry(ipv4Address, port));
}

// The reference points into the list, so adding or resolving again may invalidate it.
const CSockAddress& CSockAddressList::GetAt(int family, int index) const
{
    if (m_entries.empty())
        return GetNoneSockAddress();
    if (family == 0)
        return (index >= 0 && index < GetCount()) ? m_entries[(size_t)index] : m_entries.back();
    int seen = 0;
    const CSockAddress* lastIPv4 = nullptr;
    for (const CSockAddress& entry : m_entries) {
        // The count advances only on entries of the family. With none, A, B in the list, AF_INET
        // and index 1 give B; index 5 matches nothing and falls back to B, the last IPv4 entry.
        if (entry.sa.sa_family == family && seen++ == index)
            return entry;
        if (entry.sa.sa_family == AF_INET)
            lastIPv4 = &entry;
    }
    if (family == AF_INET && lastIPv4)
        return *lastIPv4;
    return m_entries.front();
}

DWORD CSockAddressList::GetIPv4Address() const
{
    return GetAt(AF_INET, 0).ipv4.sin_addr.s_addr;
}

BOOL CSockAddressList::IsValid() const
{
    // Looks at the first entry only, whatever its family.
    return GetAt(0, 0).ipv4.sin_addr.s_addr != kNoAddress;
}

CString CSockAddressList::FormatAddress(BOOL byName, int family, int index) const
{
    const CSockAddress& entry = GetAt(family, index);
    if (entry.sa.sa_family != AF_INET)
        return CString();
    if (!byName)
        return FormatSockAddress(entry);
    char host[1025] = {};
    if (getnameinfo(&entry.sa, sizeof(SOCKADDR_IN), host, sizeof host, nullptr, 0, NI_NUMERICSERV) != 0)
        return CString();
    return CString(host);
}

CString CSockAddressList::GetHostText() const
{
    if (!m_hostText.IsEmpty())
        return m_hostText;
    return FormatSockAddress(GetAt(0, 0));
}

void CSockAddressList::SetHostText(LPCTSTR text)
{
    m_hostText = CutHostText(text);
}

BOOL CSockAddressList::ContainsIPv4(DWORD ipv4Address) const
{
    const CSockAddress wanted = MakeIPv4Entry(ipv4Address, 0);
    for (const CSockAddress& entry : m_entries) {
        if (entry.sa.sa_family == AF_INET && std::memcmp(&entry, &wanted, sizeof entry) == 0)
            return TRUE;
    }
    return FALSE;
}

std::unique_ptr<CSockAddressList> ResolveHostAddresses(LPCTSTR host, LPCTSTR service)
{
    auto list = std::make_unique<CSockAddressList>();
    ResolveInto(host, service, *list);
    return list;
}

CString FormatSockAddress(const CSockAddress& entry)
{
    if (entry.sa.sa_family != AF_INET)
        return CString();
    char text[67] = {};
    if (!inet_ntop(AF_INET, &entry.ipv4.sin_addr, text, sizeof text))
        return CString();
    return CString(text);
}

CString GetLocalHostName()
{
    char name[100] = {};
    if (gethostname(name, sizeof name) != 0)
        return CString("[HostNameError]");
    name[sizeof name - 1] = '\0';
    return CString(name);
}

CString GetLocalAddressText(int index)
{
    const CSockAddressList local(GetLocalHostName());
    if (local.IsEmpty())
        return CString();
    // An index past the last address gives the last IPv4 address, not an empty text.
    return FormatSockAddress(local.GetAt(AF_INET, index));
}

BOOL IsLocalAddress(DWORD ipv4Address)
{
    return CSockAddressList(GetLocalHostName()).ContainsIPv4(ipv4Address);
}

BOOL IsLoopbackAddress(DWORD ipv4Address)
{
    return ipv4Address == htonl(INADDR_LOOPBACK);
}

DWORD ParseIPv4Address(LPCTSTR text)
{
    in_addr address{};
    if (!text || inet_pton(AF_INET, text, &address) != 1)
        return 0;
    return address.s_addr;
}

CString FormatIPv4Address(DWORD ipv4Address)
{
    in_addr address{};
    address.s_addr = ipv4Address;
    char text[65] = {};
    if (!inet_ntop(AF_INET, &address, text, sizeof text))
        return CString();
    return CString(text);
}

BOOL IsAddressText(LPCTSTR text)
{
    // Checks characters, not form: "cafe" and "999.1" both pass.
    for (LPCTSTR c = text; c && *c; ++c) {
        const bool hex = (*c >= '0' && *c <= '9') || (*c >= 'a' && *c <= 'f') || (*c >= 'A' && *c <= 'F');
        if (!hex && *c != '.' && *c != ':')
            return FALSE;
    }
    return TRUE;
}

BOOL IsNumericText(LPCTSTR text)
{
    for (LPCTSTR c = text; c && *c; ++c) {
        if (*c < '0' || *c > '9')
            return FALSE;
    }
    return TRUE;
}
