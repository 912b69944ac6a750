#pragma once
// Text helpers of the product's common functions that the print protocol's
// client uses.
#include "platform/mfc/String.h"
#include "platform/win32/Types.h"

namespace CQuorvaneCommon {

// "host:port" or "host": the host is the text before the first ":", the port
// the piece after it when there is one, else the default.
void SplitHostPort(LPCTSTR text, LPCTSTR defaultPort, CString& host, CString& port);

} // namespace CQuorvaneCommon
