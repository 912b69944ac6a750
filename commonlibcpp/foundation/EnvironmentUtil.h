#pragma once
// Environment variables of the process and of the user, their expansion in
// texts, and the small text helpers that go with them.
#include "platform/mfc/String.h"
#include "platform/win32/Types.h"

CString GetEnvironmentValue(LPCTSTR name);
BOOL SetEnvironmentValue(LPCTSTR name, LPCTSTR value);
// Writes the user's own variable into the registry; running programs are not
// told of the change.
BOOL SetUserEnvironmentValue(LPCTSTR name, LPCTSTR value);

BOOL ExpandFirstEnvironmentVar(LPCTSTR text, CString& value, int& position, int& length);
// With matchCase the value takes the case of the reference as written
// ("%temp%" gives a lower-case value).
CString ExpandEnvironmentVars(LPCTSTR text, BOOL matchCase = FALSE);

LPCTSTR FindSubString(LPCTSTR text, LPCTSTR sought, BOOL ignoreCase);
// The buffer holds at least 500 bytes; the result is cut to 499 characters.
int ReplaceSubString(LPTSTR buffer, LPCTSTR sought, LPCTSTR replacement, BOOL ignoreCase);
CString IntToString(int value);
