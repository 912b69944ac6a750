#pragma once
// The addresses a host name resolves to, as the UDP console appenders send to
// them: records of 28 bytes, each an IPv4 or an IPv6 socket address.
#include <memory>
#include <vector>

#include "platform/winsock/WinSock.h"
#include "platform/win32/Types.h"

// One address record; its family tells which member holds the address.
union CSockAddressRecord {
    SOCKADDR sa;
    SOCKADDR_IN ipv4;
    SOCKADDR_IN6 ipv6;
};

static_assert(sizeof(CSockAddressRecord) == 28, "an address record holds an IPv6 socket address");

class CSockAddressList
{
public:
    void Add(const CSockAddressRecord& record) { m_records.push_back(record); }
    int GetCount() const { return (int)m_records.size(); }
    BOOL IsEmpty() const { return m_records.empty(); }

    // The index-th record of the family. When the family has no record of that
    // index: for AF_INET the last IPv4 record (the first record when there is
    // none), for another family the first record. Family 0 takes the index-th
    // record of any family, or the last one past the end. An empty list gives
    // a shared record of family 0 that holds no address.
    const CSockAddressRecord& GetAt(int family, int index) const;

private:
    std::vector<CSockAddressRecord> m_records;
};

// The IPv4 addresses of a host name by the system resolver, one record each,
// in the resolver's order; a name that does not resolve gives an empty list.
// Needs Winsock started.
std::unique_ptr<CSockAddressList> ResolveHostAddresses(LPCTSTR host, LPCTSTR service = NULL);
