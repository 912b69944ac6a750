/*
 * Sends a message to one device by posting JSON to the URL held in the settings, with the
 * authorization id in a header. SendNotification opens the Internet session, posts the request,
 * collects the reply to its end and lets ParseReply pick out the counts and the error. The verdict
 * rests on those counts, since a request that went through may still report that the message was
 * refused.
 */
#include "GoogleApis.h"

#include <cjson/cJSON.h>

#include "foundation/ErrorText.h"
#include "foundation/JSon.h"
#include "logging/LogIf.h"
#include "logging/Logger.h"
#include "web/MobileSettings.h"

namespace {

// The most taken by one read, not a limit on the reply.
const DWORD kReadBlock = 32768;

} // namespace

void CGoogleApis::ParseReply(const std::string& body, int& success, int& failure, CString& error)
{
    size_t start = 0;
    // Skips blanks and control characters ahead of the JSON. A NUL or a byte above 127 stops the
    // loop whether char is signed or not.
    while (start < body.size() && body[start] >= 1 && body[start] <= 32)
        ++start;
    // A NUL inside the body ends the text, as it ends any reply text.
    const CJSon reply(body.c_str() + start);
    success = reply.GetInt("success");
    failure = reply.GetInt("failure");
    CJSon results;
    results.AttachMember(reply, "results");
    CJSon first;
    // One recipient is named in the request, so the first result is the one that counts. A reply
    // of {"success":0,"failure":1,"results":[{"error":"NotRegistered"}]} gives 0, 1 and
    // "NotRegistered".
    first.AttachArrayItem(results, 0);
    error = first.GetString("error");
}

BOOL CGoogleApis::SendNotification(LPCTSTR authorizationId, LPCTSTR registrationId, LPCTSTR message,
                                   CString& errorText)
{
    CLogger& log = GetLogger();
    QV_LOG(log, LogLevelInfo, "Sending Google Notification for registration id:'%s'...", registrationId);
    if (!authorizationId || !*authorizationId) {
        errorText.Format("Google application authorization id is not configured (value '%s')",
                         kGoogleAuthorizationIdValue);
        QV_LOG(log, LogLevelError, "%s", (LPCTSTR)errorText);
        return FALSE;
    }
    if (!OpenInternet()) {
        errorText = g_HTTPLastError;
        return FALSE;
    }

    CString headers;
    headers.Format("Authorization: key=%s\r\nContent-Type: application/json; charset=utf-8", authorizationId);
    CJSon body;
    body.AddString("to", registrationId);
    CJSon notification;
    notification.AddString("body", message);
    body.AddObject("notification", notification);
    char* json = cJSON_PrintUnformatted(body.GetNode());
    const CString jsonText(json ? json : "");
    cJSON_free(json);
    QV_LOG(log, LogLevelDebug, "JSon : '%s'", (LPCTSTR)jsonText);
    std::string bytes;
    // The header promises UTF-8, and the length sent must be that of these bytes: an accented
    // letter takes more than one.
    AppendUTF8(jsonText, bytes);
    if (log.GetPriority() >= LogLevelDebug)
        log.Dump(LogLevelDebug, "datas", bytes.data(), (DWORD)bytes.size());

    CHTTPRequest request;
    if (!SendRequest(request, RegGetHKLMQuorvaneMobileServerGoogleSendUrl(), headers, (DWORD)headers.GetLength(),
                     reinterpret_cast<const BYTE*>(bytes.data()), (DWORD)bytes.size())) {
        errorText.Format("Error while sending HTTP Request (%s)", (LPCTSTR)g_HTTPLastError);
        QV_LOG(log, LogLevelError, "%s", (LPCTSTR)errorText);
        return FALSE;
    }
    QV_LOG(log, LogLevelInfo, "Google Notification sent for registration id:'%s'", registrationId);

    // The whole reply, however the server cuts it.
    std::string reply;
    std::string block(kReadBlock, '\0');
    for (;;) {
        DWORD read = 0;
        if (!InternetReadFile(request.Request, block.data(), kReadBlock, &read)) {
            QV_LOG(log, LogLevelError, "Google notification error: unable to read internet stream : %s",
                   GetSystemErrorText(GetLastError()));
            return FALSE;
        }
        // A successful read of zero bytes marks the end. A reply of 40000 bytes may come as 32768,
        // 7232 and then 0, or in smaller pieces.
        if (read == 0)
            break;
        // The block is reused, so only the part just filled may be taken.
        reply.append(block.data(), read);
    }
    if (reply.empty()) {
        QV_LOG(log, LogLevelError, "Google notification error: unable to read internet stream : %s",
               GetSystemErrorText(GetLastError()));
        return FALSE;
    }
    if (log.GetPriority() >= LogLevelDebug)
        log.Dump(LogLevelDebug, "Google notification respond", reply.data(), (DWORD)reply.size());

    int success = 0;
    int failure = 0;
    CString error;
    ParseReply(reply, success, failure, error);
    QV_LOG(log, LogLevelInfo, "Google gcm returns: success:%d, failure:%d, error:'%s'", success, failure,
           (LPCTSTR)error);
    // Counts of 1 and 0 pass; 0 and 1 fail, and so do 0 and 0, where nothing was accepted, and 1
    // and 1.
    if (success != 0 && failure != 1)
        return TRUE;
    errorText.Format("Notification message not properly sent (message:%s)", (LPCTSTR)error);
    return FALSE;
}
