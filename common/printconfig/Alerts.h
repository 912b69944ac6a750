#pragma once
// Alerts: error reports of the programs that are also mailed to the
// administrators. The machine settings choose which alert types are mailed
// (a bit mask) and the SMTP server, sender and recipients.
#include "platform/mfc/String.h"
#include "platform/win32/Types.h"

namespace CQuorvaneCommon {

// Reports that must never be mailed carry this type.
constexpr UINT ALERT_TYPE_NONE = 99001;
constexpr UINT ALERT_TYPE_TEST = 99002;
constexpr UINT ALERT_TYPE_THIN_CLIENT = 3;
constexpr UINT ALERT_TYPE_QUORVANES = 4;
constexpr UINT ALERT_TYPE_PRINTERS_CREATION = 2;
constexpr UINT ALERT_TYPE_MISCELLANEOUS = 1;

int GetAlertTypeCount();
// FALSE for an index outside the table.
BOOL GetAlertTypeEntry(int index, CString& source, CString& description, UINT& code);
// FALSE, with "[Unknown alert type <code>]" as description, for a code not in
// the table.
BOOL GetAlertTypeText(UINT code, CString& source, CString& description);

// Mails the text when the settings enable the type; a missing configuration
// or a failed mail ends it silently, with an Error line in the common logger.
void SendAlert(DWORD language, LPCTSTR message, UINT alertType);
// FALSE without doing anything when the server, sender or recipients are
// empty; FALSE with the reason in errorText when the server cannot be reached
// or refuses the mail. The server text is "host" or "host:port" (port 25).
BOOL SendAlertMail(LPCTSTR smtpServer, LPCTSTR from, LPCTSTR recipients, DWORD language, LPCTSTR message,
                   UINT alertType, CString& errorText);

} // namespace CQuorvaneCommon
