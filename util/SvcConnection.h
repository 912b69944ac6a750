#pragma once
// What the commands that reach a print service or a print daemon share: the
// connection to the server named by a "Host[:port]" argument and the figures
// of a transfer report.
#include "platform/mfc/String.h"
#include "platform/win32/Types.h"

class CPrintSvcClient;

// The reply time-out of the server commands, in seconds.
const DWORD kSvcReplyTimeout = 60;

// Splits the argument (port "4558" by default), resolves the host and
// connects the client to its first IPv4 address with the compression level of
// the settings and the reply time-out above. FALSE, logged as "error while
// connecting to <host>:<port> (<reason>)", when no connection is made; host
// and port are the texts of the argument in any case.
BOOL ConnectSvcClient(CPrintSvcClient& client, LPCTSTR argument, CString& host, CString& port);

// Asks the connected server for its version and describes it as
// "Version: <v>, FileDate: <d>, RemoteComputerName: <n>, UpTime:<s> sec."
// (an empty date or name as "[Unknown]"). FALSE, logged as "error while
// getting version on <host>:<port> (<reason>)", when the request fails.
BOOL DescribeServiceVersion(CPrintSvcClient& client, const CString& host, const CString& port, CString& description);

// The figures of a file transfer between two tick counts.
struct TTransferFigures {
    DWORD Milliseconds;  // 1 when both readings are equal
    double Compression;  // wire bytes per 100 bytes read; 0 for nothing read
    double Speed;        // bytes read per millisecond, that is KB/s
};
TTransferFigures GetTransferFigures(DWORD startTick, DWORD endTick, DWORD bytesRead, DWORD wireBytes);

// Logs the report of a transfer that began at the tick count given: the
// format takes the file, the target, the bytes read, the bytes on the wire,
// the milliseconds, the compression, the client's level and the speed.
void LogTransferReport(const CPrintSvcClient& client, LPCTSTR format, LPCTSTR file, LPCTSTR target, DWORD startTick,
                       DWORD bytesRead, DWORD wireBytes);
