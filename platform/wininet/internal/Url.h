#pragma once
// The URL pieces that InternetCrackUrlA hands out and InternetCanonicalizeUrlA
// rebuilds, and the escaping both use.
#include <string>

#include "platform/win32/Types.h"

struct QvUrlParts {
    std::string scheme;
    bool hasAuthority = false;   // "//" after the scheme
    std::string userName;
    std::string password;
    std::string host;            // without the brackets of an IPv6 literal
    bool bracketedHost = false;
    std::string portText;        // empty when the URL names no port
    std::string path;            // from the first "/" after the authority
    std::string extraInfo;       // from the first "?" or "#" on
    // Where the user name, the password, the host and the path begin in the text.
    size_t userAt = 0;
    size_t passwordAt = 0;
    size_t hostAt = 0;
    size_t pathAt = 0;
};

// Loads the built-in module "wininet.dll" for good on the first call.
void QvLoadWinInetModule();

// FALSE with the WinINet error code when the text is no URL.
bool QvSplitUrl(const std::string& url, QvUrlParts& parts, DWORD& error);
// %XX sequences to their bytes; a "%" without two hexadecimal digits stays.
std::string QvPercentDecode(const std::string& text);
// Unsafe bytes (controls, blanks, bytes above 0x7E and "\"<>\\^`{|}") as %XX;
// with spacesOnly, blanks alone.
std::string QvEscapeUnsafe(const std::string& text, bool spacesOnly);
