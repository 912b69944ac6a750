#pragma once
// The transports a job goes through, by port type, as the document entry
// points call them on the port's CPortData. All log on the MonitorQuorvane
// logger with the job's "[%u]" sequence prefix (port.m_jobSequence).
//
// Open (port, out host address, out cancel flag, out message): connects and
// opens the job's channel. Returns 0 or ERROR_INTERNAL_ERROR (the user agent's
// open may also return a socket error code). The network opens set the host
// address to the IPv4 address, in network order as the socket gave it, of the
// host they connected to, and leave it 0 otherwise; the job cycle looks the
// address up in the ports bandwidth table. A transport sets the cancel flag
// with a message when the job cannot succeed by being started again (a
// refused remote printer, the last allowed connection attempt); the job is
// then cancelled with that message. Without the flag a failed open leaves the
// job in the spooler, which starts it again later. A failed connection
// attempt adds one to port.m_connectRetries and sets the flag once it reaches
// port.m_maxConnectRetries (then m_connectRetries goes back to 0); a success
// sets it back to 0. The network transports call port.SetRemoteHostDown() when
// a connection attempt fails and use port.GetCurrentRemoteHost() and
// port.GetRemotePrinter().
//
// Write (port, data, length, out written): passes the data on. Returns 0 or
// ERROR_INTERNAL_ERROR; written is what the channel took. The job cycle
// reports the full length to the spooler either way and counts
// port.m_spoolSize itself.
//
// Close (port): ends the job's channel and sets port.m_uncompressedSize,
// port.m_compressedSpoolSize and port.m_framesCount. Returns 0 or
// ERROR_INTERNAL_ERROR; the job is released in the spooler either way.
//
// Port type 800 has only an open; its writes and close are the job cycle's.
#include "platform/mfc/String.h"
#include "platform/win32/Types.h"

class CPortData;

// The user agent of the job's session (port types 1, 2, 3, 6 to 10).
DWORD OpenPrintUsrPort(CPortData& port, BOOL& cancel, CString& message);
DWORD WritePrintUsrPort(CPortData& port, LPBYTE data, DWORD length, DWORD& written);
DWORD ClosePrintUsrPort(CPortData& port);

// The print protocol to a print daemon or a print server (port type 4).
DWORD OpenSockzPort(CPortData& port, DWORD& hostAddress, BOOL& cancel, CString& message);
DWORD WriteSockzPort(CPortData& port, LPBYTE data, DWORD length, DWORD& written);
DWORD CloseSockzPort(CPortData& port);

// The gzip stream (port type 5).
DWORD OpenGzipPort(CPortData& port, DWORD& hostAddress, BOOL& cancel, CString& message);
DWORD WriteGzipPort(CPortData& port, LPBYTE data, DWORD length, DWORD& written);
DWORD CloseGzipPort(CPortData& port);

// The plain stream (port type 21).
DWORD OpenLPDPort(CPortData& port, DWORD& hostAddress, BOOL& cancel, CString& message);
DWORD WriteLPDPort(CPortData& port, LPBYTE data, DWORD length, DWORD& written);
DWORD CloseLPDPort(CPortData& port);

// The temporary file (port type 800): composes its name; no file is made.
DWORD OpenQorFile(CPortData& port, DWORD& hostAddress, BOOL& cancel, CString& message);
