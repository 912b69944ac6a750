// InternetCrackUrlA and InternetCanonicalizeUrlA of the WinINet stand-in
// (platform/wininet/WinInet.h): plain text work, no network.
#include <cctype>
#include <cstring>
#include <vector>

#include "platform/wininet/WinInet.h"
#include "platform/wininet/internal/Url.h"

namespace {

// Matches without regard to case, since the scheme keeps the caller's spelling: "HTTPS" gives
// INTERNET_SCHEME_HTTPS. A scheme outside the table is no error here; it gives
// INTERNET_SCHEME_UNKNOWN, and the URL can still be split.
int SchemeNumber(const std::string& scheme)
{
    struct Known {
        const char* name;
        int number;
    };
    static const Known kSchemes[] = {{"ftp", INTERNET_SCHEME_FTP},
                                     {"http", INTERNET_SCHEME_HTTP},
                                     {"https", INTERNET_SCHEME_HTTPS},
                                     {"file", INTERNET_SCHEME_FILE}};
    for (const Known& known : kSchemes) {
        if (strcasecmp(scheme.c_str(), known.name) == 0)
            return known.number;
    }
    return INTERNET_SCHEME_UNKNOWN;
}

// Used when the URL names no port. File and unknown schemes have no default and give
// INTERNET_INVALID_PORT_NUMBER, which is 0.
INTERNET_PORT DefaultPort(int scheme)
{
    switch (scheme) {
    case INTERNET_SCHEME_HTTP:
        return INTERNET_DEFAULT_HTTP_PORT;
    case INTERNET_SCHEME_HTTPS:
        return INTERNET_DEFAULT_HTTPS_PORT;
    case INTERNET_SCHEME_FTP:
        return 21;
    default:
        return INTERNET_INVALID_PORT_NUMBER;
    }
}

// The value 0 to 15 of a hex digit in either case, or -1, which QvPercentDecode takes as the sign
// to leave the text alone.
int HexValue(char c)
{
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    return -1;
}

// One component as WinINet hands it out: not wanted (length 0), pointed at
// inside the caller's URL (no buffer), or copied into the caller's buffer,
// whose length in characters must leave room for the NUL.
struct Component {
    // Both members point at fields of the caller's URL_COMPONENTSA, so what Hand writes lands
    // there directly.
    LPSTR* text;
    DWORD* length;
};

// False means only that the buffer was too small.
bool Hand(const Component& target, const char* url, size_t at, const std::string& value, bool decode)
{
    if (*target.length == 0)
        return true;
    // The pointer goes into the caller's own URL, so the text is not NUL-terminated there and
    // stays undecoded even when decode is set; only the length marks its end.
    if (!*target.text) {
        *target.text = const_cast<LPSTR>(url + at);
        *target.length = (DWORD)value.size();
        return true;
    }
    // Decoding comes before measuring, so the size asked for is that of the decoded text. An
    // 11-character host needs a length of 12: with 11 the call fails and the length becomes 12;
    // with 12 it is copied and the length becomes 11, without the NUL.
    const std::string copied = decode ? QvPercentDecode(value) : value;
    if (copied.size() + 1 > *target.length) {
        *target.length = (DWORD)copied.size() + 1;
        return false;
    }
    memcpy(*target.text, copied.c_str(), copied.size() + 1);
    *target.length = (DWORD)copied.size();
    return true;
}

// The path without its "." and ".." segments; ".." above the root stays at it.
std::string RemoveDotSegments(const std::string& path)
{
    std::vector<std::string> kept;
    size_t start = 1;
    bool trailingSlash = false;
    // The bound is <= so that a path ending in "/" yields one last empty segment; joining it puts
    // the final slash back. Empty segments inside the path stay too: "/a//b" is unchanged.
    while (start <= path.size()) {
        size_t end = path.find('/', start);
        if (end == std::string::npos)
            end = path.size();
        const std::string segment = path.substr(start, end - start);
        // Each round overwrites this, so the value for the last segment counts. It is then true
        // only for "." or "..", which name a directory: "/a/b/.." becomes "/a/", not "/a".
        trailingSlash = end < path.size() || segment == "." || segment == "..";
        if (segment == "..") {
            if (!kept.empty())
                kept.pop_back();
        } else if (segment != ".") {
            kept.push_back(segment);
        }
        start = end + 1;
    }
    std::string result;
    for (size_t i = 0; i < kept.size(); ++i) {
        result += "/" + kept[i];
    }
    // An empty result, as from "/..", becomes the root "/".
    if (result.empty() || (trailingSlash && !kept.empty() && !kept.back().empty()))
        result += "/";
    return result;
}

} // namespace

bool QvSplitUrl(const std::string& url, QvUrlParts& parts, DWORD& error)
{
    parts = QvUrlParts();
    size_t colon = url.find(':');
    if (colon == std::string::npos || colon == 0 || !isalpha((unsigned char)url[0])) {
        error = ERROR_INTERNET_UNRECOGNIZED_SCHEME;
        return false;
    }
    for (size_t i = 0; i < colon; ++i) {
        const unsigned char c = (unsigned char)url[i];
        if (!isalnum(c) && c != '+' && c != '-' && c != '.') {
            error = ERROR_INTERNET_UNRECOGNIZED_SCHEME;
            return false;
        }
    }
    parts.scheme = url.substr(0, colon);
    size_t at = colon + 1;
    if (url.compare(at, 2, "//") == 0) {
        parts.hasAuthority = true;
        at += 2;
        // The authority ends at the first of these, so a "@" or ":" later in the path or query is
        // not taken for credentials or a port.
        const size_t end = url.find_first_of("/?#", at);
        std::string authority = url.substr(at, end == std::string::npos ? std::string::npos : end - at);
        parts.userAt = parts.passwordAt = parts.hostAt = at;
        at = end == std::string::npos ? url.size() : end;
        // The last "@" ends the credentials and the first ":" splits them, so "u:p@x@host" gives
        // user "u", password "p@x" and host "host".
        const size_t credentialsEnd = authority.rfind('@');
        if (credentialsEnd != std::string::npos) {
            parts.passwordAt = parts.userAt + credentialsEnd;
            parts.hostAt = parts.userAt + credentialsEnd + 1;
            const std::string credentials = authority.substr(0, credentialsEnd);
            authority.erase(0, credentialsEnd + 1);
            const size_t split = credentials.find(':');
            parts.userName = credentials.substr(0, split);
            if (split != std::string::npos) {
                parts.password = credentials.substr(split + 1);
                parts.passwordAt = parts.userAt + split + 1;
            }
        }
        size_t portStart = std::string::npos;
        // Brackets keep the colons of an IPv6 address apart from the port's: "[::1]:443" gives
        // host "::1" and port "443". The host is kept without brackets, so hostAt moves one
        // further; only ":" may follow the "]".
        if (!authority.empty() && authority[0] == '[') {
            const size_t close = authority.find(']');
            if (close == std::string::npos) {
                error = ERROR_INTERNET_INVALID_URL;
                return false;
            }
            parts.host = authority.substr(1, close - 1);
            parts.bracketedHost = true;
            ++parts.hostAt;
            if (close + 1 < authority.size()) {
                if (authority[close + 1] != ':') {
                    error = ERROR_INTERNET_INVALID_URL;
                    return false;
                }
                portStart = close + 2;
            }
        } else {
            const size_t split = authority.find(':');
            parts.host = authority.substr(0, split);
            if (split != std::string::npos)
                portStart = split + 1;
        }
        if (portStart != std::string::npos) {
            parts.portText = authority.substr(portStart);
            // The order matters: the empty, length and digit tests run first, so std::stoul can
            // neither throw nor overflow. "65535" passes; "65536" and a bare "host:" are refused.
            if (parts.portText.empty() || parts.portText.size() > 5 ||
                parts.portText.find_first_not_of("0123456789") != std::string::npos ||
                std::stoul(parts.portText) > 65535) {
                error = ERROR_INTERNET_INVALID_URL;
                return false;
            }
        }
        if (parts.host.empty() && SchemeNumber(parts.scheme) != INTERNET_SCHEME_FILE) {
            error = ERROR_INTERNET_INVALID_URL;
            return false;
        }
    }
    parts.pathAt = at;
    const size_t extra = url.find_first_of("?#", at);
    parts.path = url.substr(at, extra == std::string::npos ? std::string::npos : extra - at);
    if (extra != std::string::npos)
        parts.extraInfo = url.substr(extra);
    return true;
}

// Works in one pass, so "%2541" gives "%41" and is not decoded again. A "%" without two hex digits
// behind it is copied as it stands.
std::string QvPercentDecode(const std::string& text)
{
    std::string result;
    result.reserve(text.size());
    for (size_t i = 0; i < text.size(); ++i) {
        if (text[i] == '%' && i + 2 < text.size() && HexValue(text[i + 1]) >= 0 && HexValue(text[i + 2]) >= 0) {
            result += (char)(HexValue(text[i + 1]) * 16 + HexValue(text[i + 2]));
            i += 2;
        } else {
            result += text[i];
        }
    }
    return result;
}

// "%" is not among the escaped characters, so existing escapes survive: "a b%20c" becomes
// "a%20b%20c".
std::string QvEscapeUnsafe(const std::string& text, bool spacesOnly)
{
    static const char kHex[] = "0123456789ABCDEF";
    std::string result;
    result.reserve(text.size());
    for (const char ch : text) {
        // Unsigned, so that bytes from 0x80 up pass the >= 0x7F test and index kHex correctly; the
        // byte 0xC3 becomes "%C3".
        const unsigned char c = (unsigned char)ch;
        const bool unsafe = spacesOnly ? c == ' ' : c <= 0x20 || c >= 0x7F || strchr("\"<>\\^`{|}", c) != nullptr;
        if (unsafe) {
            result += '%';
            result += kHex[c >> 4];
            result += kHex[c & 0x0F];
        } else {
            result += ch;
        }
    }
    return result;
}

extern "C" QVAPI BOOL WINAPI InternetCrackUrlA(LPCSTR url, DWORD urlLength, DWORD flags,
                                              LPURL_COMPONENTSA components)
{
    QvLoadWinInetModule();
    if (!url || !components || components->dwStructSize != sizeof(URL_COMPONENTSA)) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    const std::string text(url, urlLength ? urlLength : strlen(url));
    QvUrlParts parts;
    DWORD error = 0;
    if (!QvSplitUrl(text, parts, error)) {
        SetLastError(error);
        return FALSE;
    }
    components->nScheme = SchemeNumber(parts.scheme);
    // QvSplitUrl has already checked the port text, so the conversion cannot throw and the value
    // fits the 16 bits.
    components->nPort = parts.portText.empty() ? DefaultPort(components->nScheme)
                                               : (INTERNET_PORT)std::stoul(parts.portText);
    const size_t extraAt = text.size() - parts.extraInfo.size();
    const bool decode = (flags & ICU_DECODE) != 0;
    // Without a place for the extra information the path keeps it.
    const std::string path = components->dwExtraInfoLength == 0 ? parts.path + parts.extraInfo : parts.path;
    // The &= does not short-circuit: every component is handled even after one was too small, so a
    // single failed call reports all the sizes needed.
    bool fits = true;
    fits &= Hand({&components->lpszScheme, &components->dwSchemeLength}, url, 0, parts.scheme, false);
    fits &= Hand({&components->lpszHostName, &components->dwHostNameLength}, url, parts.hostAt, parts.host, decode);
    fits &= Hand({&components->lpszUserName, &components->dwUserNameLength}, url, parts.userAt, parts.userName, decode);
    fits &= Hand({&components->lpszPassword, &components->dwPasswordLength}, url, parts.passwordAt, parts.password, decode);
    fits &= Hand({&components->lpszUrlPath, &components->dwUrlPathLength}, url, parts.pathAt, path, decode);
    fits &= Hand({&components->lpszExtraInfo, &components->dwExtraInfoLength}, url, extraAt, parts.extraInfo, decode);
    if (!fits) {
        SetLastError(ERROR_INSUFFICIENT_BUFFER);
        return FALSE;
    }
    return TRUE;
}

extern "C" QVAPI BOOL WINAPI InternetCanonicalizeUrlA(LPCSTR url, LPSTR buffer, LPDWORD bufferLength, DWORD flags)
{
    QvLoadWinInetModule();
    // A null buffer with length 0 is allowed as a way to ask for the size; the length test further
    // down then fails before anything is copied.
    if (!url || !bufferLength || (!buffer && *bufferLength != 0)) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    std::string text(url);
    const size_t extraAt = text.find_first_of("?#");
    std::string head = text.substr(0, extraAt);
    const std::string extra = extraAt == std::string::npos ? "" : text.substr(extraAt);
    // Trailing blanks and control characters are dropped only when the URL ends with the head;
    // before a "?" or "#" they are kept and may be escaped below.
    if (extra.empty()) {
        while (!head.empty() && (unsigned char)head.back() <= 0x20)
            head.pop_back();
    }
    if (flags & ICU_DECODE)
        head = QvPercentDecode(head);
    QvUrlParts parts;
    DWORD error = 0;
    // Whatever the reason for the failure, the caller gets ERROR_INTERNET_INVALID_URL, unlike in
    // InternetCrackUrlA.
    if (!QvSplitUrl(head, parts, error)) {
        SetLastError(ERROR_INTERNET_INVALID_URL);
        return FALSE;
    }
    std::string result = head.substr(0, head.size() - parts.path.size());
    std::string path = parts.path;
    if (parts.hasAuthority && !(flags & ICU_NO_META) && (path.empty() || path[0] == '/'))
        path = RemoveDotSegments(path.empty() ? "/" : path);
    result += path;
    if (!(flags & ICU_NO_ENCODE))
        result = QvEscapeUnsafe(result, (flags & ICU_ENCODE_SPACES_ONLY) != 0);
    result += extra;
    if (result.size() + 1 > *bufferLength) {
        *bufferLength = (DWORD)result.size() + 1;
        SetLastError(ERROR_INSUFFICIENT_BUFFER);
        return FALSE;
    }
    memcpy(buffer, result.c_str(), result.size() + 1);
    *bufferLength = (DWORD)result.size();
    return TRUE;
}
