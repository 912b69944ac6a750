// The network and temporary-file transports of port types 4, 5, 21 and 800
// come with their own sources; until then a job of those types fails at its
// start and stays in the spooler. The sources that bring the transports
// replace this file.
#include "MonitorLog.h"
#include "PortData.h"
#include "PortTransports.h"
#include "platform/win32/WinError.h"

namespace {

DWORD NotBuilt(const CPortData& port)
{
    MonitorLog::MonitorQuorvane().Error("[%u] the transport of port type %d is not part of this build",
                                        (unsigned)port.m_jobSequence, (int)port.m_portConfig.GetPortType());
    return ERROR_INTERNAL_ERROR;
}

} // namespace

DWORD OpenSockzPort(CPortData& port, DWORD&, BOOL&, CString&) { return NotBuilt(port); }
DWORD WriteSockzPort(CPortData& port, LPBYTE, DWORD, DWORD&) { return NotBuilt(port); }
DWORD CloseSockzPort(CPortData& port) { return NotBuilt(port); }
DWORD OpenGzipPort(CPortData& port, DWORD&, BOOL&, CString&) { return NotBuilt(port); }
DWORD WriteGzipPort(CPortData& port, LPBYTE, DWORD, DWORD&) { return NotBuilt(port); }
DWORD CloseGzipPort(CPortData& port) { return NotBuilt(port); }
DWORD OpenLPDPort(CPortData& port, DWORD&, BOOL&, CString&) { return NotBuilt(port); }
DWORD WriteLPDPort(CPortData& port, LPBYTE, DWORD, DWORD&) { return NotBuilt(port); }
DWORD CloseLPDPort(CPortData& port) { return NotBuilt(port); }
DWORD OpenQorFile(CPortData& port, DWORD&, BOOL&, CString&) { return NotBuilt(port); }
