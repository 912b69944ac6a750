#pragma once
// The seam between WinINet and its transfer module (qvinethttp.so), which
// makes HTTP exchanges with libcurl, inside the platform only: the module is
// loaded by the first request sent, so a program that sends none never maps
// libcurl or the libraries it brings.
#include <string>

#include "platform/win32/Types.h"

// One exchange as the request handle describes it.
struct TInetRequest {
    std::string url;             // escaped, without a fragment
    std::string verb;
    std::string headers;         // the caller's lines, as given
    const void* body = nullptr;
    DWORD bodyLength = 0;
    std::string agent;
    std::string proxy;           // empty for none
    std::string bypass;          // names separated by commas
    std::string proxyUserName;   // empty for none
    std::string proxyPassword;
    DWORD connectTimeout = 0;    // milliseconds, 0xFFFFFFFF for none
    long stallSeconds = 0;       // 0 for no bound
    std::string machineRoots;    // a PEM file of roots trusted beside the system's
};

class IInetTransfer
{
public:
    // Makes the exchange: 0 with the last reply head's lines (each
    // NUL-terminated) and the body, or the WinINet error of the failure.
    virtual DWORD Perform(const TInetRequest& request, std::string& rawHeaders, std::string& body) = 0;

protected:
    ~IInetTransfer() = default;
};

// The transfer module's interface, loaded on the first call; null when the
// module cannot be loaded.
IInetTransfer* QvInetTransfer();
