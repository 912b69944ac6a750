#pragma once
// A notification to an iOS device through Apple's legacy binary provider
// interface: one frame over TLS with the client certificate, to the gateway
// that a setting names (MobileSettings.h).
#include <vector>

#include "web/HTTPEx.h"

class CAppleApis : public CHTTPEx
{
public:
    // The gateway's limit on a notification's payload.
    static constexpr DWORD MaxPayloadLength = 256;
    static constexpr DWORD DeviceTokenLength = 64;

    // TRUE when the frame was sent; otherwise FALSE with the reason in the
    // error text.
    BOOL SendNotification(LPCTSTR certificatePath, LPCTSTR passPhrase, LPCTSTR deviceToken, LPCTSTR message,
                          CString& errorText);

    // The text in printable ASCII: the common accented letters lose their
    // accent, anything else outside 32 to 126 becomes '_'.
    static CString FilterAlertText(LPCTSTR text);
    // Host and port of "host:port"; the port is "443" when the text has none.
    static void SplitGatewayAddress(LPCTSTR address, CString& host, CString& port);
    // The JSON payload of the message.
    static CString BuildPayload(LPCTSTR message);
    // The simple notification frame (command 0) of a 64-digit token; FALSE
    // with the reason when the token is no hexadecimal text or the payload
    // is too long for the gateway.
    static BOOL BuildFrame(LPCTSTR deviceToken, const CString& payload, std::vector<BYTE>& frame, CString& errorText);
};
