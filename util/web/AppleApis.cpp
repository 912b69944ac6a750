/*
 * Builds one push notification in memory and sends it over a TLS connection opened for it alone.
 * SendNotification drives the rest: it checks the token's length and the certificate settings,
 * then has BuildPayload and BuildFrame make the bytes, and only then deciphers the pass phrase,
 * sets up TLS, connects and sends. Bad input is therefore refused before any network traffic. Each
 * failure leaves its reason in the error text and in the log, and the static helpers keep no
 * state.
 */
#include "AppleApis.h"

#include <cjson/cJSON.h>

#include <cstring>

#include "foundation/JSon.h"
#include "foundation/StringSplitter.h"
#include "foundation/ValueEncryption.h"
#include "logging/LogIf.h"
#include "logging/Logger.h"
#include "network/Sock.h"
#include "network/SockAddressList.h"
#include "network/SockError.h"
#include "network/SockPort.h"
#include "web/MobileSettings.h"

namespace {

// Gives 0 to 15, or -1 for anything else, the terminating NUL included, so a caller can test the
// sign.
int HexDigit(TCHAR c)
{
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    return -1;
}

} // namespace

CString CAppleApis::FilterAlertText(LPCTSTR text)
{
    CString filtered;
    // Works on UTF-16 units, so a character that takes two of them becomes two underscores.
    for (const char16_t unit : TextToUtf16(text)) {
        if (unit >= 32 && unit <= 126)
            filtered += (TCHAR)unit;
        else if (unit == 232 || unit == 233 || unit == 234)
            filtered += 'e';
        else if (unit == 224)
            filtered += 'a';
        else if (unit == 249)
            filtered += 'u';
        else if (unit == 231)
            filtered += 'c';
        else
            filtered += '_';
    }
    return filtered;
}

void CAppleApis::SplitGatewayAddress(LPCTSTR address, CString& host, CString& port)
{
    // Set first and replaced only when a second part exists: "gw:2195" gives "gw" and "2195", "gw"
    // alone gives "gw" and "443".
    port = "443";
    const CStringSplitter parts(address, ':');
    host = parts.GetSize() > 0 ? parts.GetAt(0) : CString();
    if (parts.GetSize() > 1)
        port = parts.GetAt(1);
}

// The fixed JSON around the message takes 38 characters, which leaves 218 of the 256 allowed by
// BuildFrame. A quote or a backslash in the message is escaped and costs two.
CString CAppleApis::BuildPayload(LPCTSTR message)
{
    CJSon aps;
    aps.AddString("alert", FilterAlertText(message));
    aps.AddString("sound", "default");
    CJSon payload;
    payload.AddObject("aps", aps);
    // cJSON returns null when it can't print, and otherwise a buffer that the caller has to free.
    char* json = cJSON_PrintUnformatted(payload.GetNode());
    const CString text(json ? json : "");
    cJSON_free(json);
    return text;
}

BOOL CAppleApis::BuildFrame(LPCTSTR deviceToken, const CString& payload, std::vector<BYTE>& frame,
                            CString& errorText)
{
    // The loop reads 64 characters by index, so the token's length must be checked beforehand, as
    // SendNotification does.
    BYTE token[DeviceTokenLength / 2];
    for (DWORD i = 0; i < DeviceTokenLength; i += 2) {
        const int high = HexDigit(deviceToken[i]);
        const int low = HexDigit(deviceToken[i + 1]);
        // Another digit would give the gateway a token of no device, which
        // it drops without a word: the notification would be lost unseen.
        if (high < 0 || low < 0) {
            errorText.Format("Bad deviceId '%s' (hexadecimal digits expected)", deviceToken);
            return FALSE;
        }
        // Two digits make one byte: "a3" gives 10 and 3, hence 160 + 3 = 163.
        token[i / 2] = (BYTE)(high << 4 | low);
    }
    const DWORD length = (DWORD)payload.GetLength();
    if (length > MaxPayloadLength) {
        errorText.Format("Notification payload too long (%u bytes, at most %u)", (unsigned)length,
                         (unsigned)MaxPayloadLength);
        return FALSE;
    }
    // Emptied only once the checks have passed, so a refusal leaves the caller's vector as it was.
    // The frame is 37 bytes plus the payload: the command, two bytes of token length, 32 of token
    // and two of payload length. At most that makes 293.
    frame.clear();
    frame.push_back(0);
    frame.push_back(0);
    frame.push_back((BYTE)sizeof token);
    frame.insert(frame.end(), token, token + sizeof token);
    // The length goes high byte first: 200 is sent as 0 and 200, 256 as 1 and 0.
    frame.push_back((BYTE)(length >> 8));
    frame.push_back((BYTE)(length & 0xFF));
    frame.insert(frame.end(), (LPCTSTR)payload, (LPCTSTR)payload + length);
    return TRUE;
}

BOOL CAppleApis::SendNotification(LPCTSTR certificatePath, LPCTSTR passPhrase, LPCTSTR deviceToken,
                                  LPCTSTR message, CString& errorText)
{
    CLogger& log = GetLogger();
    const CString gateway = RegGetHKLMQuorvaneMobileServerAPNSGatewayAddress();
    QV_LOG(log, LogLevelInfo, "Sending Apple Notification for token id:'%s (URL:%s)'...", deviceToken,
           (LPCTSTR)gateway);
    const DWORD tokenLength = (DWORD)strlen(deviceToken);
    if (tokenLength != DeviceTokenLength) {
        errorText.Format("Bad deviceId length (%u provided, %u expected)", (unsigned)tokenLength,
                         (unsigned)DeviceTokenLength);
        QV_LOG(log, LogLevelError, "%s", (LPCTSTR)errorText);
        return FALSE;
    }
    // Without the site's certificate there is nothing to present to the gateway.
    if (!certificatePath || !*certificatePath || !passPhrase || !*passPhrase) {
        errorText.Format("APNs client certificate is not configured (values '%s' and '%s')",
                         kApnsCertificatePathValue, kApnsCertificatePasswordValue);
        QV_LOG(log, LogLevelError, "%s", (LPCTSTR)errorText);
        return FALSE;
    }
    std::vector<BYTE> frame;
    if (!BuildFrame(deviceToken, BuildPayload(message), frame, errorText)) {
        QV_LOG(log, LogLevelError, "%s", (LPCTSTR)errorText);
        return FALSE;
    }
    if (log.GetPriority() >= LogLevelDebug)
        log.Dump(LogLevelDebug, "APN notification", frame.data(), (DWORD)frame.size());

    // A stored pass phrase may be kept enciphered; a plain one passes unchanged.
    CString phrase;
    if (!DecryptValue(passPhrase, phrase)) {
        errorText = "Unable to decipher the APNs client certificate pass phrase";
        QV_LOG(log, LogLevelError, "%s", (LPCTSTR)errorText);
        return FALSE;
    }
    CSock sock("");
    // Has to come before Connect, which needs the root certificate to check the gateway and the
    // client's own to present.
    if (!sock.InitSslContext(RegGetHKLMQuorvaneMobileServerAPNSRootCertificatePath(), certificatePath, phrase,
                             errorText)) {
        QV_LOG(log, LogLevelError, "%s", (LPCTSTR)errorText);
        return FALSE;
    }
    CString host, port;
    SplitGatewayAddress(gateway, host, port);
    CSockAddressList addresses;
    addresses.Resolve(host.Left(1024));
    // Connecting by the list sends the gateway's name and checks it against
    // its certificate, as well as the chain.
    if (!sock.Connect(addresses, CSockPort(port, "tcp"))) {
        errorText.Format("Unable to connect to '%s' (%s).", (LPCTSTR)gateway,
                         (LPCTSTR)GetSockErrorText(sock.GetLastErrorCode()));
        QV_LOG(log, LogLevelError, "%s", (LPCTSTR)errorText);
        return FALSE;
    }
    if (!sock.SendData(frame.data(), (int)frame.size())) {
        errorText.Format("Error while sending data '%s' (%s).", (LPCTSTR)gateway,
                         (LPCTSTR)GetSockErrorText(sock.GetLastErrorCode()));
        QV_LOG(log, LogLevelError, "%s", (LPCTSTR)errorText);
        return FALSE;
    }
    // Success means that the bytes were handed to the connection; no answer is read, so it doesn't
    // prove delivery.
    QV_LOG(log, LogLevelInfo, "%u bytes sent to '%s'", (unsigned)frame.size(), (LPCTSTR)gateway);
    sock.Close();
    return TRUE;
}
