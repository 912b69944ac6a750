/*
 * Decides whether an error report is mailed to the administrators, and mails it over SMTP.
 * SendAlert tests the alert type against the mask in the machine settings and passes the server,
 * sender and recipients on to SendAlertMail. That function connects, builds subject and body from
 * the message catalogue, sends and disconnects. It does not look at the mask, so a direct call
 * mails whatever the settings enable. The table of alert types supplies the source and description
 * shown in the mail.
 */
#include "printconfig/Alerts.h"

#include <cstdlib>

#include "foundation/EnvironmentUtil.h"
#include "foundation/ErrorText.h"
#include "foundation/StringSplitter.h"
#include "logging/LogIf.h"
#include "messages/MessageText.h"
#include "network/SmtpConnection.h"
#include "network/SmtpMessage.h"
#include "settings/CommonLogger.h"
#include "settings/QuorvaneSettings.h"

namespace {

struct TAlertType {
    LPCTSTR source;
    LPCTSTR description;
    UINT code;
};

// Callers reach a row by position or by code. The order of the rows is what a walk by index shows,
// and codes must be unique because the first match wins.
const TAlertType AlertTypeTable[] = {
    {"", "[None]", CQuorvaneCommon::ALERT_TYPE_NONE},
    {"TestQuorvaneADM", "Test", CQuorvaneCommon::ALERT_TYPE_TEST},
    {"QuorvaneUSR", "Thin client communication", CQuorvaneCommon::ALERT_TYPE_THIN_CLIENT},
    {"QuorvaneUSR", "QuorvaneS communication", CQuorvaneCommon::ALERT_TYPE_QUORVANES},
    {"QuorvaneUSR", "Printers creation", CQuorvaneCommon::ALERT_TYPE_PRINTERS_CREATION},
    {"QuorvaneUSR", "Miscellaneous", CQuorvaneCommon::ALERT_TYPE_MISCELLANEOUS},
};

constexpr int AlertTypeCount = (int)(sizeof(AlertTypeTable) / sizeof(AlertTypeTable[0]));

// What the connection knows of its failure: the server's reply when it gave
// one, else the system's text of the error.
CString ConnectionErrorText(const CSMTPConnection& connection)
{
    if (!connection.GetLastCommandResponse().IsEmpty())
        return connection.GetLastCommandResponse();
    return GetLastErrorText();
}

// Returns a copy, because the next formatted text overwrites the shared buffer. The text of the id
// may take one string and no other argument.
CString Plain(DWORD language, int id, LPCTSTR argument)
{
    return FormatPlainMessageText(language, id, argument);
}

} // namespace

int CQuorvaneCommon::GetAlertTypeCount()
{
    return AlertTypeCount;
}

BOOL CQuorvaneCommon::GetAlertTypeEntry(int index, CString& source, CString& description, UINT& code)
{
    // The output parameters stay untouched for an index out of range.
    if (index < 0 || index >= AlertTypeCount)
        return FALSE;
    source = AlertTypeTable[index].source;
    description = AlertTypeTable[index].description;
    code = AlertTypeTable[index].code;
    return TRUE;
}

BOOL CQuorvaneCommon::GetAlertTypeText(UINT code, CString& source, CString& description)
{
    for (const TAlertType& row : AlertTypeTable) {
        if (row.code == code) {
            source = row.source;
            description = row.description;
            return TRUE;
        }
    }
    source.Empty();
    description.Format("[Unknown alert type %u]", code);
    return FALSE;
}

void CQuorvaneCommon::SendAlert(DWORD language, LPCTSTR message, UINT alertType)
{
    // Needs its own test: 99001 would otherwise map to bit 24 below and be mailed whenever that
    // bit is set.
    if (alertType == ALERT_TYPE_NONE)
        return;
    const DWORD mask = RegGetHKLMQuorvaneAlertsType();
    if (mask == 0)
        return;
    // Type 1 uses bit 0 and type 4 bit 3, so a mask of 5 enables types 1 and 3. The remainder
    // keeps the shift below 32: ALERT_TYPE_TEST, 99002, lands on bit 25.
    const DWORD bit = 1u << ((alertType - 1) % 32);
    if ((mask & bit) == 0)
        return;
    // Dropped after the call; SendAlertMail has already logged a failed connection or a failed
    // send.
    CString errorText;
    SendAlertMail(RegGetHKLMQuorvaneAlertSMTPServer(), RegGetHKLMQuorvaneAlertFrom(),
                  RegGetHKLMQuorvaneAlertRecipientsList(), language, message, alertType, errorText);
}

BOOL CQuorvaneCommon::SendAlertMail(LPCTSTR smtpServer, LPCTSTR from, LPCTSTR recipients, DWORD language,
                                    LPCTSTR message, UINT alertType, CString& errorText)
{
    // Null arguments become empty strings, so the one test below covers both; errorText is left as
    // it was then.
    const CString server(smtpServer ? smtpServer : "");
    const CString sender(from ? from : "");
    const CString recipientsText(recipients ? recipients : "");
    if (server.IsEmpty() || sender.IsEmpty() || recipientsText.IsEmpty())
        return FALSE;

    CLogger* logger = GetCommonLogger();
    CStringSplitter hostAndPort(server, ':');
    const CString host = hostAndPort.GetAt(0);
    // "mail:587" gives port 587, and "mail" alone gives 25.
    const WORD port = hostAndPort.GetSize() > 1 ? (WORD)std::strtoul(hostAndPort.GetAt(1), nullptr, 10) : 25;

    CSMTPConnection connection;
    if (!connection.Connect(host, port)) {
        errorText = ConnectionErrorText(connection);
        QV_LOG(logger, LogLevelError, "Unable to connect to smtp server '%s' (%s)", (LPCTSTR)server,
               (LPCTSTR)errorText);
        return FALSE;
    }

    CSMTPMessage mail;
    mail.m_From = CSMTPAddress(sender);
    CStringSplitter recipientList(recipientsText, ',');
    for (INT_PTR i = 0; i < recipientList.GetSize(); ++i) {
        CString address = recipientList.GetAt(i);
        address.Trim();
        // Skips the empty entries that a doubled or trailing comma leaves, after the blanks around
        // each address are trimmed.
        if (!address.IsEmpty())
            mail.AddRecipient(CSMTPAddress(address));
    }

    CString source, description;
    // The result can be ignored: for an unknown code the description still names the number, and
    // the mail goes out with it.
    GetAlertTypeText(alertType, source, description);
    const CString computer = GetEnvironmentValue("COMPUTERNAME");
    // Takes two arguments, so Plain does not fit here.
    mail.m_sSubject = FormatPlainMessageText(language, MSG_ALERT_SUBJECT, "Quorvane", (LPCTSTR)computer);
    CString body;
    body += Plain(language, MSG_ALERT_MODULE_ERROR, source) + "\n";
    body += Plain(language, MSG_ALERT_USER, GetEnvironmentValue("USERNAME")) + "\n";
    body += Plain(language, MSG_ALERT_TYPE, description) + "\n";
    body += Plain(language, MSG_ALERT_MESSAGE, message ? message : "");
    mail.SetBody(body);

    BOOL sent = connection.SendMessage(mail);
    if (!sent) {
        // The reason is read before Disconnect, which runs whether or not the mail was sent.
        errorText = ConnectionErrorText(connection);
        QV_LOG(logger, LogLevelError, "Unable to send mail to '%s' (%s)", (LPCTSTR)recipientsText,
               (LPCTSTR)errorText);
    }
    connection.Disconnect();
    return sent;
}
