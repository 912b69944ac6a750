#pragma once
// A TCP or UDP port, from a number or from a service text.
#include "platform/mfc/String.h"
#include "platform/win32/Types.h"

class CSockPort
{
public:
    CSockPort() = default;
    CSockPort(WORD port) : m_port(port) {}
    // The service database first, then a text of decimal digits; else 0. A
    // number above 65535 gives 0 too: it would wrap to another service's port.
    CSockPort(LPCTSTR service, LPCTSTR protocol = "tcp");

    WORD GetPort() const { return m_port; }
    WORD ToNetwork() const;
    void FromNetwork(WORD port);

    bool operator==(const CSockPort& other) const { return m_port == other.m_port; }

private:
    WORD m_port = 0;  // host byte order
};

// The service's name in the service database, else the port in decimal digits.
CString GetServiceName(WORD port, LPCTSTR protocol);
