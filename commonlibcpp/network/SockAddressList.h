#pragma once
// The socket addresses a host text resolves to, with that text, and the free
// functions on local host names and IPv4 address texts. IPv4 only: results of
// other families are kept as the none entry.
#include <memory>
#include <vector>

#include "platform/mfc/String.h"
#include "platform/win32/Types.h"
#include "platform/winsock/WinSock.h"

// One socket address of 28 bytes, read through the member its family names.
// The none entry (family 0, IPv4 field 255.255.255.255) stands for no address.
union CSockAddress {
    SOCKADDR sa;
    SOCKADDR_IN ipv4;
    SOCKADDR_IN6 ipv6;
};

static_assert(sizeof(CSockAddress) == 28, "a socket address entry holds an IPv6 socket address");

// The shared none entry.
const CSockAddress& GetNoneSockAddress();

class CSockAddressList
{
public:
    CSockAddressList() = default;
    // Resolves the host (its first 1024 characters are kept as the host text).
    CSockAddressList(LPCTSTR host, LPCTSTR service = NULL);
    // One entry of that address (network order) with the port of the service.
    CSockAddressList(DWORD ipv4Address, LPCTSTR service = NULL);

    // The system resolver for IPv4 stream use; FALSE and no entries when it
    // fails. The host text is kept in any case.
    BOOL Resolve(LPCTSTR host, LPCTSTR service = NULL);
    // One IPv4 entry: address in network order, port in host order.
    void SetAddress(DWORD ipv4Address, WORD port);
    void Add(const CSockAddress& entry) { m_entries.push_back(entry); }

    int GetCount() const { return (int)m_entries.size(); }
    BOOL IsEmpty() const { return m_entries.empty(); }

    // The index-th entry of the family. When the family has no entry of that
    // index: for AF_INET the last IPv4 entry (the first entry when there is
    // none), for another family the first entry. Family 0 takes the index-th
    // entry of any family, or the last one past the end. An empty list gives
    // the none entry.
    const CSockAddress& GetAt(int family, int index) const;
    const CSockAddress& GetAt(int index) const { return GetAt(0, index); }

    // Network order; 255.255.255.255 for an empty list.
    DWORD GetIPv4Address() const;
    BOOL IsValid() const;
    // Numeric text, or with byName the name service's host name (empty when it
    // has none); empty for an entry that is not IPv4.
    CString FormatAddress(BOOL byName = FALSE, int family = AF_INET, int index = 0) const;
    // The host text, else the numeric text of the first entry.
    CString GetHostText() const;
    void SetHostText(LPCTSTR text);
    // An IPv4 entry equal in all 28 bytes to that address with port 0.
    BOOL ContainsIPv4(DWORD ipv4Address) const;

private:
    std::vector<CSockAddress> m_entries;
    CString m_hostText;
};

// The host resolved as CSockAddressList::Resolve does, into a new list without
// a host text; an empty list when it does not resolve. Needs Winsock started.
std::unique_ptr<CSockAddressList> ResolveHostAddresses(LPCTSTR host, LPCTSTR service = NULL);
// Numeric text of one entry; empty for an entry that is not IPv4.
CString FormatSockAddress(const CSockAddress& entry);

// "[HostNameError]" when the system has no host name to give.
CString GetLocalHostName();
// The index-th IPv4 address of the local host name; empty when it resolves to
// nothing.
CString GetLocalAddressText(int index);
BOOL IsLocalAddress(DWORD ipv4Address);
// 127.0.0.1 only, not the rest of 127.0.0.0/8.
BOOL IsLoopbackAddress(DWORD ipv4Address);
// Network order; 0.0.0.0 for a text that is not a dotted IPv4 address.
DWORD ParseIPv4Address(LPCTSTR text);
CString FormatIPv4Address(DWORD ipv4Address);
// Digits, letters A to F, "." and ":" only; an empty or absent text is one.
BOOL IsAddressText(LPCTSTR text);
// Decimal digits only; an empty or absent text is one.
BOOL IsNumericText(LPCTSTR text);
