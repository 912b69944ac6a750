#pragma once
// The network transports' common outcomes of reaching the remote host: a
// port without one, and a connection attempt that failed, counted against
// the port's limit (see PortTransports.h).
#include "platform/mfc/String.h"
#include "platform/win32/Types.h"

class CPortData;

// Cancels the job: it cannot succeed by being started again.
DWORD RefuseMissingRemoteHost(CPortData& port, BOOL& cancel, CString& message);

// Marks the host down and counts the attempt; the last allowed one cancels
// the job, the others log the hint on what to check on the remote host.
DWORD FailConnectAttempt(CPortData& port, const CString& host, const CString& service, const CString& errorText,
                         const CString& hint, BOOL& cancel, CString& message);
