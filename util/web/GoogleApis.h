#pragma once
// A notification to an Android device through Google's legacy HTTP send
// interface, whose URL is a setting (MobileSettings.h).
#include <string>

#include "web/HTTPEx.h"

class CGoogleApis : public CHTTPEx
{
public:
    // TRUE when Google accepted it; otherwise FALSE with the reason in the
    // error text when there is one.
    BOOL SendNotification(LPCTSTR authorizationId, LPCTSTR registrationId, LPCTSTR message, CString& errorText);

    // The counts and the first result's error of a reply body; 0, 0 and empty
    // for a body that is no JSON.
    static void ParseReply(const std::string& body, int& success, int& failure, CString& error);
};
