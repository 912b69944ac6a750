#pragma once
// Text helpers of the product's common functions: host and port, names made
// safe for files, printer-name templates, splitting, the stored password's
// cipher and percentages.
#include "platform/mfc/String.h"
#include "platform/win32/Types.h"

namespace CQuorvaneCommon {

// "host:port" or "host": the host is the text before the first ":", the port
// the piece after it when there is one, else the default.
void SplitHostPort(LPCTSTR text, LPCTSTR defaultPort, CString& host, CString& port);

// Every byte that is not an ASCII letter, digit, space or one of
// # $ ' ( ) + - . @ _ { } ~ becomes "_", so each byte of a UTF-8 letter does.
CString SanitizeName(LPCTSTR name);

// Every "%PRINTER_NAME%", then "%QUORVANES_SERVER%" and "%REMOTE_NAME%" (the
// server), "%SESSION_NUM%" and "%USER_NAME%" replaced, case-sensitive.
CString ExpandPrinterNameFormat(LPCTSTR format, LPCTSTR printerName, LPCTSTR server, DWORD sessionId,
                                LPCTSTR userName);

// The text before and after the first backslash; both left as they were when
// the text is empty or has none.
void SplitAtFirstBackslash(LPCTSTR text, CString& before, CString& after);

// The "{CRYPTED_VALUE}" form under the machine's value key (the built-in one
// unless the machine sets its own), and back; a text without the prefix
// deciphers to itself. FALSE, and the output untouched, for a text that
// cannot be enciphered or a cipher text that does not decipher.
BOOL EncryptToHexText(LPCTSTR text, CString& hexText);
BOOL DecryptHexText(LPCTSTR hexText, CString& text);

// 100 - part x 100 / whole, 100 for a whole of 0: the share a compression saved.
double PercentSaved(ULONGLONG part, ULONGLONG whole);
// part x 100 / whole, 0 for a whole of 0.
double Percent(ULONGLONG part, ULONGLONG whole);

} // namespace CQuorvaneCommon
