#pragma once
// One destination host of a UDP console appender: the name as given and the
// addresses it resolved to when it was set (none when it did not resolve).
#include "network/SockAddressList.h"
#include "platform/mfc/String.h"

class CHostIPs
{
public:
    CHostIPs() = default;
    CHostIPs(const CString& host, const CSockAddressList& addresses) : m_host(host), m_addresses(addresses) {}

    const CString& GetHost() const { return m_host; }
    const CSockAddressList& GetAddresses() const { return m_addresses; }

private:
    CString m_host;
    CSockAddressList m_addresses;
};
