/*
 * Routes a job's open, write and close to the transport that matches its port's type. The type is
 * translated afresh on every call and nothing is remembered here, so the port's configuration must
 * keep the same type from open to close, or a write would reach a transport that was not opened.
 * The job's state lives in the CPortData passed through, and the transport's status goes back to
 * the caller unchanged.
 */
#include "PortDispatch.h"

#include "MonitorLog.h"
#include "PortData.h"
#include "PortTransports.h"
#include "platform/win32/WinError.h"

namespace {

CLogger& Log()
{
    return MonitorLog::MonitorQuorvane();
}

enum ETransport { NoTransport, UserAgent, PrintProtocol, GzipStream, PlainStream, TemporaryFile, Unsupported };

// The single mapping that the three entry points share, so they cannot disagree about a type:
// PortTypeQuorvaneS and PortTypeQuorvaneArchive, for example, both give UserAgent. A type without
// a case here ends as Unsupported.
ETransport TransportOf(PortType type)
{
    switch (type) {
    case PortTypeQuorvaneNull:
        return NoTransport;
    case PortTypeQuorvaneThin:
    case PortTypeQuorvanePDF:
    case PortTypeQuorvaneMapping:
    case PortTypeQuorvaneS:
    case PortTypeQuorvaneChannel:
    case PortTypeQuorvaneArchive:
    case PortTypeQuorvaneThinDirect:
    case PortTypeQuorvaneThinMappingDirect:
        return UserAgent;
    case PortTypeQuorvaneD:
        return PrintProtocol;
    case PortTypeGzipStream:
        return GzipStream;
    case PortTypeQorLPD:
        return PlainStream;
    case PortTypeTemporaryFile:
        return TemporaryFile;
    default:
        return Unsupported;
    }
}

// Logs the numeric type and gives the failure status for the caller to return. On an open the
// cancel flag stays FALSE, so the job is left in the spooler.
DWORD NotSupported(const CPortData& port)
{
    QV_LOG_CONN(Log(), LogLevelError, port.m_jobSequence, "port type not supported (%d)",
                (int)port.m_portConfig.GetPortType());
    return ERROR_INTERNAL_ERROR;
}

} // namespace

DWORD OpenPortTransport(CPortData& port, DWORD& hostAddress, BOOL& cancel, CString& message)
{
    // Cleared before the choice because some paths return without setting them: type 0 and
    // unsupported types touch none of the three, and the user agent's open takes no host address,
    // so its caller reads 0.
    hostAddress = 0;
    cancel = FALSE;
    message.Empty();
    switch (TransportOf(port.m_portConfig.GetPortType())) {
    case NoTransport:
        QV_LOG_CONN(Log(), LogLevelInfo, port.m_jobSequence, "OpenPort: Port type is '%s', NOTHING TO DO.",
                    port.m_portConfig.GetPortTypeName());
        return ERROR_SUCCESS;
    case UserAgent:
        return OpenPrintUsrPort(port, cancel, message);
    case PrintProtocol:
        return OpenSockzPort(port, hostAddress, cancel, message);
    case GzipStream:
        return OpenGzipPort(port, hostAddress, cancel, message);
    case PlainStream:
        return OpenLPDPort(port, hostAddress, cancel, message);
    case TemporaryFile:
        return OpenQorFile(port, hostAddress, cancel, message);
    default:
        return NotSupported(port);
    }
}

DWORD WritePortTransport(CPortData& port, LPBYTE data, DWORD length, DWORD& written)
{
    written = 0;
    switch (TransportOf(port.m_portConfig.GetPortType())) {
    case NoTransport:
        QV_LOG_CONN(Log(), LogLevelInfo, port.m_jobSequence, "WritePort: Port type is '%s', NOTHING TO DO.",
                    port.m_portConfig.GetPortTypeName());
        // The data is dropped but counted as taken: a write of 4096 bytes reports 4096.
        written = length;
        return ERROR_SUCCESS;
    case UserAgent:
        return WritePrintUsrPort(port, data, length, written);
    case PrintProtocol:
        return WriteSockzPort(port, data, length, written);
    case GzipStream:
        return WriteGzipPort(port, data, length, written);
    case PlainStream:
        return WriteLPDPort(port, data, length, written);
    case TemporaryFile:
        QV_LOG_CONN(Log(), LogLevelInfo, port.m_jobSequence, "WritePort: Port type is '%s', writing file...",
                    port.m_portConfig.GetPortTypeName());
        // Nothing is stored at this point; the case just reports the full length, as the job cycle
        // does the writing.
        written = length;
        return ERROR_SUCCESS;
    default:
        return NotSupported(port);
    }
}

DWORD ClosePortTransport(CPortData& port)
{
    switch (TransportOf(port.m_portConfig.GetPortType())) {
    case NoTransport:
        QV_LOG_CONN(Log(), LogLevelInfo, port.m_jobSequence, "ClosePort: Port type is '%s', NOTHING TO DO.",
                    port.m_portConfig.GetPortTypeName());
        return ERROR_SUCCESS;
    case UserAgent:
        return ClosePrintUsrPort(port);
    case PrintProtocol:
        return CloseSockzPort(port);
    case GzipStream:
        return CloseGzipPort(port);
    case PlainStream:
        return CloseLPDPort(port);
    case TemporaryFile:
        QV_LOG_CONN(Log(), LogLevelInfo, port.m_jobSequence, "ClosePort: Port type is '%s', closing file...",
                    port.m_portConfig.GetPortTypeName());
        return ERROR_SUCCESS;
    default:
        return NotSupported(port);
    }
}
