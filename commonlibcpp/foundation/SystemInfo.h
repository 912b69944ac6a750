#pragma once
// The computer, its accounts and the running system, and the time stamps the
// programs put into their files and log lines.
#include "platform/mfc/String.h"
#include "platform/win32/Time.h"
#include "platform/win32/Types.h"

// "YYYY/MM/DD hh:mm:ss", with ".mmm" after it when withMilliseconds is set,
// of the given time as it stands (no zone conversion); of the local time now
// when time is NULL.
CString FormatSystemTime(const SYSTEMTIME* time = NULL, BOOL withMilliseconds = FALSE);
