#include "logging/SockAddressList.h"

#include <algorithm>
#include <cstring>

namespace {

const CSockAddressRecord& NoAddress()
{
    static const CSockAddressRecord record{};
    return record;
}

} // namespace

const CSockAddressRecord& CSockAddressList::GetAt(int family, int index) const
{
    if (m_records.empty())
        return NoAddress();
    if (family == 0)
        return (index >= 0 && index < GetCount()) ? m_records[(size_t)index] : m_records.back();
    int seen = 0;
    const CSockAddressRecord* lastIpv4 = nullptr;
    for (const CSockAddressRecord& record : m_records) {
        if (record.sa.sa_family == family && seen++ == index)
            return record;
        if (record.sa.sa_family == AF_INET)
            lastIpv4 = &record;
    }
    if (family == AF_INET && lastIpv4)
        return *lastIpv4;
    return m_records.front();
}

std::unique_ptr<CSockAddressList> ResolveHostAddresses(LPCTSTR host, LPCTSTR service)
{
    auto list = std::make_unique<CSockAddressList>();
    addrinfo hints{};
    hints.ai_family = AF_INET;
    hints.ai_socktype = SOCK_STREAM;
    addrinfo* results = nullptr;
    if (getaddrinfo(host ? host : "", service, &hints, &results) != 0)
        return list;
    for (addrinfo* result = results; result; result = result->ai_next) {
        CSockAddressRecord record{};
        std::memcpy(&record, result->ai_addr, std::min<size_t>(result->ai_addrlen, sizeof record));
        list->Add(record);
    }
    freeaddrinfo(results);
    return list;
}
