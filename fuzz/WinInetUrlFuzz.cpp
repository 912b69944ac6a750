// URLs as a setting gives them, through the WinINet stand-in's URL calls:
// cracked into copied components and into components pointed at inside the
// text, and canonicalised, whose result must be its own canonical form.
#include <cstring>
#include <string>

#include "FuzzSupport.h"
#include "logging/LogLevel.h"
#include "platform/wininet/WinInet.h"

namespace {

// A null part passes whatever its length, since the cracker may leave a component out. The end may
// equal the end of the text, so an empty component just before the terminating null still counts
// as inside.
bool Inside(LPCSTR part, DWORD length, const std::string& url)
{
    return !part || (part >= url.c_str() && part + length <= url.c_str() + url.size());
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    QvFuzzStart(LogLevelInfo);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    // The calls below take a null-terminated string, so the input is cut at its first zero byte.
    // Otherwise url.size() would count bytes the calls never see, and Inside would accept pointers
    // past the text's end.
    const std::string url((const char*)data, strnlen((const char*)data, size));

    char scheme[16], host[64], user[32], password[32], path[256], extra[64];
    URL_COMPONENTSA copied = {};
    copied.dwStructSize = sizeof copied;
    copied.lpszScheme = scheme;
    copied.dwSchemeLength = sizeof scheme;
    copied.lpszHostName = host;
    copied.dwHostNameLength = sizeof host;
    copied.lpszUserName = user;
    copied.dwUserNameLength = sizeof user;
    copied.lpszPassword = password;
    copied.dwPasswordLength = sizeof password;
    copied.lpszUrlPath = path;
    copied.dwUrlPathLength = sizeof path;
    copied.lpszExtraInfo = extra;
    copied.dwExtraInfoLength = sizeof extra;
    // Each length goes in as a buffer's size and comes back as the component's length without its
    // null, hence the strict comparison: a host of 63 characters fits the 64 bytes, one of 64 does
    // not. A refused URL is no finding.
    if (InternetCrackUrlA(url.c_str(), 0, ICU_DECODE, &copied))
        QvFuzzExpect(copied.dwHostNameLength < sizeof host && copied.dwUrlPathLength < sizeof path,
                     "copied components fit their buffers");

    URL_COMPONENTSA pointed = {};
    pointed.dwStructSize = sizeof pointed;
    // A null pointer with a nonzero length asks for a pointer into the URL instead of a copy.
    pointed.dwSchemeLength = pointed.dwHostNameLength = pointed.dwUserNameLength = 1;
    pointed.dwPasswordLength = pointed.dwUrlPathLength = pointed.dwExtraInfoLength = 1;
    if (InternetCrackUrlA(url.c_str(), 0, 0, &pointed)) {
        QvFuzzExpect(Inside(pointed.lpszScheme, pointed.dwSchemeLength, url) &&
                         Inside(pointed.lpszHostName, pointed.dwHostNameLength, url) &&
                         Inside(pointed.lpszUserName, pointed.dwUserNameLength, url) &&
                         Inside(pointed.lpszPassword, pointed.dwPasswordLength, url) &&
                         Inside(pointed.lpszUrlPath, pointed.dwUrlPathLength, url) &&
                         Inside(pointed.lpszExtraInfo, pointed.dwExtraInfoLength, url),
                     "pointed components lie inside the URL");
    }

    char canonical[8192];
    DWORD length = sizeof canonical;
    if (InternetCanonicalizeUrlA(url.c_str(), canonical, &length, 0)) {
        char again[8192];
        // The call overwrites the length it is given, so the second pass needs its own, set to the
        // full buffer again.
        DWORD againLength = sizeof again;
        QvFuzzExpect(InternetCanonicalizeUrlA(canonical, again, &againLength, 0) && strcmp(canonical, again) == 0,
                     "a canonical URL is its own canonical form");
    }
    return 0;
}
