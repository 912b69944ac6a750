#pragma once
// The monitor's object of an open port: the port handle the spooler holds
// from OpenPort to ClosePort and passes to the document entry points. One
// spooler thread uses it at a time.
#include "platform/mfc/String.h"
#include "platform/win32/Types.h"

class CPortData
{
public:
    // The port name as the spooler gave it, cut to MaxPortNameLength characters.
    explicit CPortData(LPCWSTR portName);
    CPortData(const CPortData&) = delete;
    CPortData& operator=(const CPortData&) = delete;

    static const size_t MaxPortNameLength = 63;

    const CString& GetPortName() const { return m_portName; }

private:
    CString m_portName;
};
