#include "HTTPEx.h"

#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <cstring>
#include <strings.h>
#include <vector>

#include "foundation/ErrorText.h"
#include "foundation/StringSplitter.h"
#include "logging/LogFactory.h"
#include "logging/LogIf.h"
#include "logging/Logger.h"
#include "platform/win32/CodePage.h"

CString g_HTTPLastError;

namespace {

CLogger* g_httpLogger = nullptr;

const char kCanonicalizeFailed[] = "Unable to convert URL (canonicalize).";

CString SystemErrorText()
{
    return CString(GetSystemErrorText(GetLastError()));
}

LPCTSTR AccessName(DWORD accessType)
{
    switch (accessType) {
    case INTERNET_OPEN_TYPE_PRECONFIG:
        return "Preconfig";
    case INTERNET_OPEN_TYPE_DIRECT:
        return "Direct";
    case INTERNET_OPEN_TYPE_PROXY:
        return "Proxy";
    default:
        return "Unknown";
    }
}

} // namespace

CLogger& CHTTPEx::GetLogger()
{
    if (!g_httpLogger)
        g_httpLogger = &CLogFactory::Get().GetLogger("qorlog.common.HTTP");
    return *g_httpLogger;
}

CHTTPEx::CHTTPEx()
{
    GetLogger();
}

CHTTPEx::~CHTTPEx()
{
    if (m_internet) {
        HINTERNET internet = m_internet;
        m_internet = NULL;
        QV_LOG(GetLogger(), LogLevelInfo, "Closing internet connection (id:%08lX)...",
               (unsigned long)(UINT_PTR)internet);
        InternetCloseHandle(internet);
    }
}

BOOL CHTTPEx::OnBeforeOpenRequest(CHTTPRequest&)
{
    return TRUE;
}

BOOL CHTTPEx::OnAfterOpenRequest(CHTTPRequest&)
{
    return TRUE;
}

BOOL CHTTPEx::OnBeforeSendRequest(CHTTPRequest&)
{
    return TRUE;
}

BOOL CHTTPEx::OnAfterSendRequest(CHTTPRequest&)
{
    return TRUE;
}

CHTTPEx::CHTTPRequest::~CHTTPRequest()
{
    if (Request)
        InternetCloseHandle(Request);
    if (Connection)
        InternetCloseHandle(Connection);
}

BOOL CHTTPEx::Fail(const CString& text)
{
    g_HTTPLastError = text;
    QV_LOG(GetLogger(), LogLevelError, "%s", (LPCTSTR)text);
    return FALSE;
}

void CHTTPEx::SetProxyCredentials(LPCTSTR userName, LPCTSTR password)
{
    m_proxyUserName = userName;
    m_proxyPassword = password;
}

BOOL CHTTPEx::OpenInternet()
{
    CLogger& log = GetLogger();
    QV_LOG(log, LogLevelInfo, "Opening internet connection (UserAgent:%s, OpenType:%s, Flags:%s)...",
           (LPCTSTR)m_userAgent, "TypePreconfig", "");
    m_internet = InternetOpenA(m_userAgent, INTERNET_OPEN_TYPE_PRECONFIG, NULL, NULL, 0);
    if (!m_internet) {
        CString text;
        text.Format("Unable to open internet connection : %s", (LPCTSTR)SystemErrorText());
        return Fail(text);
    }
    QV_LOG(log, LogLevelInfo, "Internet connection opened (id:%08lX).", (unsigned long)(UINT_PTR)m_internet);
    QueryProxy(NULL, m_proxy, m_proxyBypass, m_accessType, m_accessName);
    QV_LOG(log, LogLevelInfo, "Global:Proxy config: Access:%s, Proxy:%s, ProxyByPass:%s", (LPCTSTR)m_accessName,
           (LPCTSTR)m_proxy, (LPCTSTR)m_proxyBypass);
    QueryProxy(m_internet, m_proxy, m_proxyBypass, m_accessType, m_accessName);
    QV_LOG(log, LogLevelInfo, "MyConn:Proxy config: Access:%s, Proxy:%s, ProxyByPass:%s", (LPCTSTR)m_accessName,
           (LPCTSTR)m_proxy, (LPCTSTR)m_proxyBypass);
    return TRUE;
}

BOOL CHTTPEx::QueryProxy(HINTERNET internet, CString& proxy, CString& proxyBypass, DWORD& accessType,
                         CString& accessName)
{
    CLogger& log = GetLogger();
    QV_LOG(log, LogLevelDebug, "Querying proxy infos for h:%u...", (unsigned)(UINT_PTR)internet);
    DWORD size = 0;
    if (InternetQueryOptionA(internet, INTERNET_OPTION_PROXY, NULL, &size))
        return TRUE;
    if (GetLastError() != ERROR_INSUFFICIENT_BUFFER) {
        CString text;
        text.Format("InternetQueryOption error (%s)", (LPCTSTR)SystemErrorText());
        return Fail(text);
    }
    std::vector<BYTE> buffer(size);
    if (!InternetQueryOptionA(internet, INTERNET_OPTION_PROXY, buffer.data(), &size)) {
        CString text;
        text.Format("InternetQueryOption error (%s)", (LPCTSTR)SystemErrorText());
        return Fail(text);
    }
    const auto* info = reinterpret_cast<const INTERNET_PROXY_INFO*>(buffer.data());
    // The list is kept for messages only, which must not show a proxy's
    // password: it is masked here, once, for all of them.
    proxy = MaskProxyCredentials(info->lpszProxy ? info->lpszProxy : "");
    proxyBypass = info->lpszProxyBypass ? info->lpszProxyBypass : "";
    accessType = info->dwAccessType;
    accessName = AccessName(accessType);
    QV_LOG(log, LogLevelDebug, "QueryProxy: Access:%s - Proxy:%s - ByPass:%s", (LPCTSTR)accessName, (LPCTSTR)proxy,
           (LPCTSTR)proxyBypass);
    return TRUE;
}

CString CHTTPEx::CanonicalizeUrl(LPCTSTR url)
{
    std::vector<char> buffer(8192);
    DWORD length = (DWORD)buffer.size();
    if (!InternetCanonicalizeUrlA(url, buffer.data(), &length, 0))
        return kCanonicalizeFailed;
    QV_LOG(GetLogger(), LogLevelDebug, "Canonicalization %u-->%u byte(s).", (unsigned)strlen(url), (unsigned)length);
    return CString(buffer.data());
}

DWORD CHTTPEx::GetRequestFlags(INTERNET_SCHEME scheme) const
{
    DWORD flags = m_requestFlags ? m_requestFlags : DefaultRequestFlags;
    if (scheme == INTERNET_SCHEME_HTTPS)
        flags |= INTERNET_FLAG_SECURE;
    return flags;
}

CString CHTTPEx::MaskAuthorization(LPCTSTR headers, DWORD length)
{
    const std::string text(headers, strnlen(headers, length));
    std::string masked;
    size_t start = 0;
    while (start < text.size()) {
        size_t end = text.find('\n', start);
        end = end == std::string::npos ? text.size() : end + 1;
        std::string line = text.substr(start, end - start);
        size_t content = line.size();
        while (content > 0 && (line[content - 1] == '\r' || line[content - 1] == '\n'))
            --content;
        const size_t colon = line.find(':');
        if (colon != std::string::npos && colon < content) {
            const size_t nameStart = line.find_first_not_of(" \t");
            const size_t nameEnd = line.find_last_not_of(" \t", colon - 1);
            const std::string name =
                nameEnd == std::string::npos || nameStart > nameEnd ? "" : line.substr(nameStart, nameEnd - nameStart + 1);
            if (strcasecmp(name.c_str(), "Authorization") == 0 || strcasecmp(name.c_str(), "Proxy-Authorization") == 0)
                line = line.substr(0, colon + 1) + " ********" + line.substr(content);
        }
        masked += line;
        start = end;
    }
    return CString(masked.c_str());
}

CString CHTTPEx::MaskProxyCredentials(LPCTSTR proxyList)
{
    const std::string list = proxyList ? proxyList : "";
    std::string masked;
    size_t start = 0;
    while (start < list.size()) {
        size_t end = list.find_first_of(" ;", start);
        if (end == std::string::npos)
            end = list.size();
        std::string entry = list.substr(start, end - start);
        // The last "@" ends the credentials: a password may hold one itself.
        const size_t at = entry.rfind('@');
        if (at != std::string::npos) {
            size_t from = 0;
            const size_t scheme = entry.find("://");
            const size_t equal = entry.find('=');
            if (scheme != std::string::npos && scheme < at)
                from = scheme + 3;
            else if (equal != std::string::npos && equal < at &&
                     std::all_of(entry.begin(), entry.begin() + equal, [](char c) { return isalnum((unsigned char)c); }))
                from = equal + 1;
            entry = entry.substr(0, from) + "********" + entry.substr(at);
        }
        masked += entry;
        if (end < list.size())
            masked += list[end];
        start = end + 1;
    }
    return CString(masked.c_str());
}

BOOL CHTTPEx::SendRequest(CHTTPRequest& request, LPCTSTR url, LPCTSTR headers, DWORD headersLength,
                          const BYTE* body, DWORD bodyLength)
{
    CLogger& log = GetLogger();
    QV_LOG(log, LogLevelInfo, "HTTP '%s' on '%s'...", "POST", url);
    const CString canonical = CanonicalizeUrl(url);
    QV_LOG(log, LogLevelDebug, "  Canonicalized url: '%s'...", (LPCTSTR)canonical);

    std::vector<char> host(1024), path(4096);
    URL_COMPONENTSA parts = {};
    parts.dwStructSize = sizeof parts;
    parts.lpszHostName = host.data();
    parts.dwHostNameLength = (DWORD)host.size();
    parts.lpszUrlPath = path.data();
    parts.dwUrlPathLength = (DWORD)path.size();
    if (!InternetCrackUrlA(canonical, 0, ICU_DECODE, &parts)) {
        CString text;
        text.Format("Unable to explode URL '%s' (%s)", (LPCTSTR)canonical, (LPCTSTR)SystemErrorText());
        return Fail(text);
    }
    QV_LOG(log, LogLevelDebug, "ServerName: %s, Port: %u", host.data(), (unsigned)parts.nPort);
    QV_LOG(log, LogLevelDebug, "URLPath: %s", path.data());
    QV_LOG(log, LogLevelDebug, "Opening connection to '%s'...", host.data());
    request.Connection = InternetConnectA(m_internet, host.data(), parts.nPort, NULL, NULL, INTERNET_SERVICE_HTTP,
                                          0, 0);
    if (!request.Connection) {
        CString text;
        text.Format("InternetConnect error on '%s' (%s)", host.data(), (LPCTSTR)SystemErrorText());
        return Fail(text);
    }

    const DWORD flags = GetRequestFlags(parts.nScheme);
    QV_LOG(log, LogLevelDebug, "Opening request to '%s' (RequestFlags:%08lX)...", path.data(), (unsigned long)flags);
    OnBeforeOpenRequest(request);
    request.Request = HttpOpenRequestA(request.Connection, "POST", path.data(), NULL, NULL, NULL, flags, 0);
    if (!request.Request) {
        CString text;
        text.Format("HTTPOpenRequest error on '%s' : %s", path.data(), (LPCTSTR)SystemErrorText());
        return Fail(text);
    }
    OnAfterOpenRequest(request);

    if (!m_proxyUserName.IsEmpty()) {
        log.Info("Setting proxy authentication informations for request...");
        if (!InternetSetOptionA(request.Request, INTERNET_OPTION_PROXY_USERNAME, (LPVOID)(LPCTSTR)m_proxyUserName,
                                (DWORD)m_proxyUserName.GetLength() + 1))
            QV_LOG(log, LogLevelError, "Unable to set proxy username (%s)", (LPCTSTR)SystemErrorText());
        if (!InternetSetOptionA(request.Request, INTERNET_OPTION_PROXY_PASSWORD, (LPVOID)(LPCTSTR)m_proxyPassword,
                                (DWORD)m_proxyPassword.GetLength() + 1))
            QV_LOG(log, LogLevelError, "Unable to set proxy password (%s)", (LPCTSTR)SystemErrorText());
    }

    OnBeforeSendRequest(request);
    if (log.GetPriority() >= LogLevelTrace) {
        const CString masked = MaskAuthorization(headers, headersLength);
        log.Dump(LogLevelTrace, "Headers", (LPCTSTR)masked, (DWORD)masked.GetLength());
        log.Dump(LogLevelTrace, "FormDatas", body, bodyLength);
    }
    QV_LOG(log, LogLevelDebug, "Sending request to '%s'...", path.data());
    if (!HttpSendRequestA(request.Request, headers, headersLength, (LPVOID)body, bodyLength)) {
        CString access, text;
        access.Format("ProxyAccess:%s-%s", (LPCTSTR)m_accessName, (LPCTSTR)m_proxy);
        text.Format("HTTPSendRequest error to '%s' (%s) : %s", url, (LPCTSTR)access, (LPCTSTR)SystemErrorText());
        return Fail(text);
    }
    OnAfterSendRequest(request);
    QueryResponseHeaders(request.Headers, request.Request);

    const int status = request.Headers.GetStatusCode();
    if ((m_options & OptionAcceptAnyStatus) || (status >= 200 && status <= 299)) {
        QV_LOG(log, LogLevelInfo, "Url opened (connect:%08lX, openrequest:%08lX).",
               (unsigned long)(UINT_PTR)request.Connection, (unsigned long)(UINT_PTR)request.Request);
        return TRUE;
    }
    CString text;
    text.Format("HttpGet: Header status: %s", (LPCTSTR)request.Headers.HeaderCode);
    return Fail(text);
}

BOOL CHTTPEx::QueryResponseHeaders(CHTTPHeaders& headers, HINTERNET request)
{
    std::vector<char> buffer(16384);
    DWORD length = (DWORD)buffer.size();
    if (!HttpQueryInfoA(request, HTTP_QUERY_RAW_HEADERS, buffer.data(), &length, NULL)) {
        headers.HeaderCode = "[HttpQueryInfoError]";
        return FALSE;
    }
    CLogger& log = GetLogger();
    if (log.GetPriority() >= LogLevelTrace)
        log.Dump(LogLevelTrace, "HTTPHeader", buffer.data(), length);
    headers.Parse(buffer.data(), length);
    return TRUE;
}

void CHTTPEx::CHTTPHeaders::Parse(LPCTSTR raw, DWORD length)
{
    DWORD at = 0;
    bool first = true;
    while (at < length && raw[at] != '\0') {
        const size_t size = strnlen(raw + at, length - at);
        CString line(raw + at, (int)size);
        at += (DWORD)size + 1;
        if (first) {
            HeaderCode = line;
            QV_LOG(GetLogger(), LogLevelDebug, "HeaderCode:%s", (LPCTSTR)HeaderCode);
            first = false;
            continue;
        }
        CHTTPHeader header;
        const int colon = line.Find(':');
        if (colon >= 0) {
            header.Name = line.Left(colon);
            header.Value = line.Mid(colon + 1);
            header.Value.TrimLeft();
        } else {
            header.Name = line;
            header.Name.Trim();
        }
        Headers.Add(header);
    }
}

int CHTTPEx::CHTTPHeaders::GetStatusCode() const
{
    const CStringSplitter parts(HeaderCode, ' ');
    if (parts.GetSize() < 3)
        return -1;
    return atoi(parts.GetAt(1));
}

BOOL CHTTPEx::AppendUTF8(LPCTSTR text, std::string& bytes)
{
    // Through UTF-16 straight to UTF-8: every character survives, where the
    // detour through an 8-bit code page would lose all it cannot hold; a
    // byte that starts no UTF-8 sequence becomes U+FFFD.
    const std::u16string wide = TextToUtf16(text);
    const int size = WideCharToMultiByte(CP_UTF8, 0, wide.data(), (int)wide.size(), NULL,
                                         0, NULL, NULL);
    if (size > 0) {
        const size_t at = bytes.size();
        bytes.resize(at + (size_t)size);
        WideCharToMultiByte(CP_UTF8, 0, wide.data(), (int)wide.size(), bytes.data() + at,
                            size, NULL, NULL);
    }
    return TRUE;
}

std::u16string CHTTPEx::TextToUtf16(LPCTSTR text)
{
    const int length = (int)strlen(text);
    std::u16string wide;
    const int size = MultiByteToWideChar(CP_UTF8, 0, text, length, NULL, 0);
    if (size > 0) {
        wide.resize((size_t)size);
        MultiByteToWideChar(CP_UTF8, 0, text, length, wide.data(), size);
    }
    return wide;
}
