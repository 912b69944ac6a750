#pragma once
#include "platform/mfc/String.h"

// Text from outside (a peer's reply, a document's name), as it may go into a
// log line: control characters become "\xNN", so the text cannot end the line
// and write one that looks like the program's own.
CString LogSafeText(LPCTSTR text);
