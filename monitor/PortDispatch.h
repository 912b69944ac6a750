#pragma once
// The choice of a job's transport by its port's type, read at the job's
// start: nothing for type 0, the user agent of the session for the session
// types, the network transports for 4, 5 and 21, a temporary file name for
// 800. Another type fails every open, write and close. Each gives the status
// of the transport (0 on success).
#include "platform/mfc/String.h"
#include "platform/win32/Types.h"

class CPortData;

DWORD OpenPortTransport(CPortData& port, DWORD& hostAddress, BOOL& cancel, CString& message);
DWORD WritePortTransport(CPortData& port, LPBYTE data, DWORD length, DWORD& written);
DWORD ClosePortTransport(CPortData& port);
