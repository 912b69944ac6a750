// The handles, options and HTTP requests of the WinINet stand-in
// (platform/wininet/WinInet.h); the transfer module makes the exchanges.
#include "platform/wininet/WinInet.h"

#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <cstring>
#include <map>
#include <memory>
#include <mutex>
#include <string>

#include "platform/win32/Machine.h"
#include "platform/win32/Module.h"
#include "platform/win32/PlatformModule.h"
#include "platform/wininet/internal/Transfer.h"
#include "platform/wininet/internal/Url.h"

namespace {

enum class Kind { Internet, Connect, Request };

// WinINet's own defaults.
const DWORD kDefaultConnectTimeout = 60000;
const DWORD kDefaultSendTimeout = 30000;
const DWORD kDefaultReceiveTimeout = 30000;

struct ProxyConfig {
    DWORD accessType = INTERNET_OPEN_TYPE_DIRECT;
    std::string httpProxy;
    std::string httpsProxy;
    std::string bypass;   // as libcurl takes it: names separated by commas
};

struct Handle {
    Kind kind = Kind::Internet;
    std::string agent;
    ProxyConfig proxy;
    DWORD connectTimeout = kDefaultConnectTimeout;
    DWORD sendTimeout = kDefaultSendTimeout;
    DWORD receiveTimeout = kDefaultReceiveTimeout;
    std::string proxyUserName;
    std::string proxyPassword;
    // Connection.
    std::string host;
    INTERNET_PORT port = INTERNET_INVALID_PORT_NUMBER;
    // Request.
    std::string verb;
    std::string object;
    DWORD flags = 0;
    bool sent = false;
    std::string rawHeaders;   // NUL-terminated lines, an empty one at the end
    std::string body;
    size_t bodyRead = 0;
};

std::mutex g_lock;
std::map<HINTERNET, std::shared_ptr<Handle>> g_handles;
uintptr_t g_nextHandle = 0x00CC0004;

HINTERNET AddHandle(const std::shared_ptr<Handle>& handle)
{
    std::lock_guard<std::mutex> guard(g_lock);
    const HINTERNET id = reinterpret_cast<HINTERNET>(g_nextHandle);
    g_nextHandle += 4;
    g_handles[id] = handle;
    return id;
}

// The handle when it is of that kind; the last error says why not otherwise.
std::shared_ptr<Handle> FindHandle(HINTERNET id, const Kind* kind = nullptr)
{
    std::lock_guard<std::mutex> guard(g_lock);
    const auto found = g_handles.find(id);
    if (found == g_handles.end()) {
        SetLastError(ERROR_INVALID_HANDLE);
        return nullptr;
    }
    if (kind && found->second->kind != *kind) {
        SetLastError(ERROR_INTERNET_INCORRECT_HANDLE_TYPE);
        return nullptr;
    }
    return found->second;
}

std::string Environment(const char* lower, const char* upper)
{
    const char* value = lower ? std::getenv(lower) : nullptr;
    if ((!value || !*value) && upper)
        value = std::getenv(upper);
    return value ? value : "";
}

ProxyConfig MachineProxy()
{
    ProxyConfig config;
    const std::string all = Environment("all_proxy", "ALL_PROXY");
    // libcurl's rule: the upper-case HTTP_PROXY may come from a web request's
    // headers in a CGI program, so only the lower-case name counts.
    config.httpProxy = Environment("http_proxy", nullptr);
    config.httpsProxy = Environment("https_proxy", "HTTPS_PROXY");
    if (config.httpProxy.empty())
        config.httpProxy = all;
    if (config.httpsProxy.empty())
        config.httpsProxy = all;
    config.bypass = Environment("no_proxy", "NO_PROXY");
    config.accessType = config.httpProxy.empty() && config.httpsProxy.empty() ? INTERNET_OPEN_TYPE_DIRECT
                                                                              : INTERNET_OPEN_TYPE_PROXY;
    return config;
}

void CopyOptions(Handle& child, const Handle& parent)
{
    child.agent = parent.agent;
    child.proxy = parent.proxy;
    child.connectTimeout = parent.connectTimeout;
    child.sendTimeout = parent.sendTimeout;
    child.receiveTimeout = parent.receiveTimeout;
    child.proxyUserName = parent.proxyUserName;
    child.proxyPassword = parent.proxyPassword;
}

// The request's URL: the object as given, with what may not
// travel in a request line escaped and any fragment left out.
std::string RequestUrl(const Handle& request)
{
    const bool secure = (request.flags & INTERNET_FLAG_SECURE) != 0;
    INTERNET_PORT port = request.port;
    if (port == INTERNET_INVALID_PORT_NUMBER)
        port = secure ? INTERNET_DEFAULT_HTTPS_PORT : INTERNET_DEFAULT_HTTP_PORT;
    std::string object = request.object.empty() ? "/" : request.object;
    object = object.substr(0, object.find('#'));
    if (object[0] != '/')
        object.insert(0, "/");
    const bool literal = request.host.find(':') != std::string::npos;
    return std::string(secure ? "https://" : "http://") + (literal ? "[" + request.host + "]" : request.host) + ":" +
           std::to_string(port) + QvEscapeUnsafe(object, false);
}

long StallSeconds(const Handle& request)
{
    const DWORD longest = std::max(request.sendTimeout, request.receiveTimeout);
    if (longest == 0xFFFFFFFF)
        return 0;
    return std::max<long>(1, (long)((longest + 999) / 1000));
}

// A name the resolver could look up, or an address: a decoded URL can hand
// over a host with "/", "@" or blanks, which would send the request to
// another server once it is put back into a URL.
bool IsHostName(const std::string& host)
{
    return std::all_of(host.begin(), host.end(), [](char c) {
        return isalnum((unsigned char)c) || c == '.' || c == '-' || c == '_' || c == ':';
    });
}

BOOL Perform(Handle& request, const std::string& headers, const void* body, DWORD bodyLength)
{
    if (!IsHostName(request.host)) {
        SetLastError(ERROR_INTERNET_NAME_NOT_RESOLVED);
        return FALSE;
    }
    IInetTransfer* transfer = QvInetTransfer();
    if (!transfer) {
        SetLastError(ERROR_INTERNET_INTERNAL_ERROR);
        return FALSE;
    }
    const bool secure = (request.flags & INTERNET_FLAG_SECURE) != 0;
    TInetRequest exchange;
    exchange.url = RequestUrl(request);
    exchange.verb = request.verb;
    exchange.headers = headers;
    exchange.body = body;
    exchange.bodyLength = bodyLength;
    exchange.agent = request.agent;
    exchange.proxy = secure ? request.proxy.httpsProxy : request.proxy.httpProxy;
    exchange.bypass = request.proxy.bypass;
    exchange.proxyUserName = request.proxyUserName;
    exchange.proxyPassword = request.proxyPassword;
    exchange.connectTimeout = request.connectTimeout;
    exchange.stallSeconds = StallSeconds(request);
    exchange.machineRoots = QvMachineDir() + "/trusted-roots.pem";
    request.rawHeaders.clear();
    request.body.clear();
    request.bodyRead = 0;
    if (const DWORD error = transfer->Perform(exchange, request.rawHeaders, request.body)) {
        SetLastError(error);
        request.rawHeaders.clear();
        request.body.clear();
        return FALSE;
    }
    request.rawHeaders += '\0';
    request.sent = true;
    return TRUE;
}

BOOL SetText(std::string& target, LPVOID buffer, DWORD length)
{
    if (!buffer) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    const char* text = static_cast<const char*>(buffer);
    target.assign(text, strnlen(text, length));
    return TRUE;
}

BOOL QueryProxy(const ProxyConfig& config, LPVOID buffer, LPDWORD bufferLength)
{
    std::string list;
    if (config.accessType == INTERNET_OPEN_TYPE_PROXY) {
        list = config.httpProxy == config.httpsProxy
                   ? config.httpProxy
                   : (config.httpProxy.empty() ? "" : "http=" + config.httpProxy) +
                         (config.httpProxy.empty() || config.httpsProxy.empty() ? "" : " ") +
                         (config.httpsProxy.empty() ? "" : "https=" + config.httpsProxy);
    }
    std::string bypass = config.accessType == INTERNET_OPEN_TYPE_PROXY ? config.bypass : "";
    std::replace(bypass.begin(), bypass.end(), ',', ';');
    const DWORD needed = (DWORD)(sizeof(INTERNET_PROXY_INFO) + list.size() + 1 + bypass.size() + 1);
    if (!buffer || *bufferLength < needed) {
        *bufferLength = needed;
        SetLastError(ERROR_INSUFFICIENT_BUFFER);
        return FALSE;
    }
    auto* info = static_cast<INTERNET_PROXY_INFO*>(buffer);
    char* text = static_cast<char*>(buffer) + sizeof(INTERNET_PROXY_INFO);
    memcpy(text, list.c_str(), list.size() + 1);
    memcpy(text + list.size() + 1, bypass.c_str(), bypass.size() + 1);
    info->dwAccessType = config.accessType;
    info->lpszProxy = text;
    info->lpszProxyBypass = text + list.size() + 1;
    *bufferLength = needed;
    return TRUE;
}

DWORD* TimeoutField(Handle& handle, DWORD option)
{
    switch (option) {
    case INTERNET_OPTION_CONNECT_TIMEOUT:
        return &handle.connectTimeout;
    case INTERNET_OPTION_SEND_TIMEOUT:
        return &handle.sendTimeout;
    case INTERNET_OPTION_RECEIVE_TIMEOUT:
        return &handle.receiveTimeout;
    default:
        return nullptr;
    }
}

} // namespace

IInetTransfer* QvInetTransfer()
{
    static CPlatformModule module("qvinethttp", "QvInetTransferModule");
    return static_cast<IInetTransfer*>(module.Interface());
}

void QvLoadWinInetModule()
{
    static std::once_flag once;
    std::call_once(once, [] { LoadLibraryA("wininet.dll"); });
}

extern "C" {

QVAPI HINTERNET WINAPI InternetOpenA(LPCSTR agent, DWORD accessType, LPCSTR, LPCSTR, DWORD flags)
{
    QvLoadWinInetModule();
    if ((accessType != INTERNET_OPEN_TYPE_PRECONFIG && accessType != INTERNET_OPEN_TYPE_DIRECT) || flags != 0) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return nullptr;
    }
    auto handle = std::make_shared<Handle>();
    handle->agent = agent ? agent : "";
    if (accessType == INTERNET_OPEN_TYPE_PRECONFIG)
        handle->proxy = MachineProxy();
    return AddHandle(handle);
}

QVAPI HINTERNET WINAPI InternetConnectA(HINTERNET internet, LPCSTR serverName, INTERNET_PORT serverPort, LPCSTR,
                                        LPCSTR, DWORD service, DWORD, DWORD_PTR)
{
    const Kind kind = Kind::Internet;
    const std::shared_ptr<Handle> parent = FindHandle(internet, &kind);
    if (!parent)
        return nullptr;
    if (service != INTERNET_SERVICE_HTTP || !serverName || !*serverName) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return nullptr;
    }
    auto handle = std::make_shared<Handle>();
    CopyOptions(*handle, *parent);
    handle->kind = Kind::Connect;
    handle->host = serverName;
    handle->port = serverPort;
    return AddHandle(handle);
}

QVAPI HINTERNET WINAPI HttpOpenRequestA(HINTERNET connect, LPCSTR verb, LPCSTR objectName, LPCSTR, LPCSTR,
                                        LPCSTR*, DWORD flags, DWORD_PTR)
{
    const Kind kind = Kind::Connect;
    const std::shared_ptr<Handle> parent = FindHandle(connect, &kind);
    if (!parent)
        return nullptr;
    auto handle = std::make_shared<Handle>();
    CopyOptions(*handle, *parent);
    handle->kind = Kind::Request;
    handle->host = parent->host;
    handle->port = parent->port;
    handle->verb = verb && *verb ? verb : "GET";
    handle->object = objectName && *objectName ? objectName : "/";
    handle->flags = flags;
    return AddHandle(handle);
}

QVAPI BOOL WINAPI HttpSendRequestA(HINTERNET request, LPCSTR headers, DWORD headersLength, LPVOID optional,
                                   DWORD optionalLength)
{
    const Kind kind = Kind::Request;
    const std::shared_ptr<Handle> handle = FindHandle(request, &kind);
    if (!handle)
        return FALSE;
    std::string headerText;
    if (headers)
        headerText.assign(headers, headersLength == (DWORD)-1 ? strlen(headers) : strnlen(headers, headersLength));
    if (optionalLength && !optional) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    return Perform(*handle, headerText, optional, optionalLength);
}

QVAPI BOOL WINAPI HttpQueryInfoA(HINTERNET request, DWORD infoLevel, LPVOID buffer, LPDWORD bufferLength, LPDWORD)
{
    const Kind kind = Kind::Request;
    const std::shared_ptr<Handle> handle = FindHandle(request, &kind);
    if (!handle)
        return FALSE;
    if (!bufferLength) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    if (infoLevel != HTTP_QUERY_RAW_HEADERS) {
        SetLastError(ERROR_HTTP_INVALID_QUERY_REQUEST);
        return FALSE;
    }
    if (!handle->sent) {
        SetLastError(ERROR_INTERNET_INCORRECT_HANDLE_STATE);
        return FALSE;
    }
    const std::string& raw = handle->rawHeaders;
    if (!buffer || *bufferLength < raw.size()) {
        *bufferLength = (DWORD)raw.size();
        SetLastError(ERROR_INSUFFICIENT_BUFFER);
        return FALSE;
    }
    memcpy(buffer, raw.data(), raw.size());
    *bufferLength = (DWORD)raw.size() - 1;
    return TRUE;
}

QVAPI BOOL WINAPI InternetReadFile(HINTERNET file, LPVOID buffer, DWORD numberOfBytesToRead,
                                   LPDWORD numberOfBytesRead)
{
    const Kind kind = Kind::Request;
    const std::shared_ptr<Handle> handle = FindHandle(file, &kind);
    if (!handle)
        return FALSE;
    if (!numberOfBytesRead || (!buffer && numberOfBytesToRead)) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    if (!handle->sent) {
        SetLastError(ERROR_INTERNET_INCORRECT_HANDLE_STATE);
        return FALSE;
    }
    const size_t count = std::min<size_t>(numberOfBytesToRead, handle->body.size() - handle->bodyRead);
    if (count)
        memcpy(buffer, handle->body.data() + handle->bodyRead, count);
    handle->bodyRead += count;
    *numberOfBytesRead = (DWORD)count;
    return TRUE;
}

QVAPI BOOL WINAPI InternetQueryOptionA(HINTERNET internet, DWORD option, LPVOID buffer, LPDWORD bufferLength)
{
    if (!bufferLength) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    if (option == INTERNET_OPTION_PROXY && !internet)
        return QueryProxy(MachineProxy(), buffer, bufferLength);
    const std::shared_ptr<Handle> handle = FindHandle(internet);
    if (!handle)
        return FALSE;
    if (option == INTERNET_OPTION_PROXY)
        return QueryProxy(handle->proxy, buffer, bufferLength);
    DWORD* field = TimeoutField(*handle, option);
    if (!field) {
        SetLastError(ERROR_INTERNET_INVALID_OPTION);
        return FALSE;
    }
    if (!buffer || *bufferLength < sizeof(DWORD)) {
        *bufferLength = sizeof(DWORD);
        SetLastError(ERROR_INSUFFICIENT_BUFFER);
        return FALSE;
    }
    memcpy(buffer, field, sizeof(DWORD));
    *bufferLength = sizeof(DWORD);
    return TRUE;
}

QVAPI BOOL WINAPI InternetSetOptionA(HINTERNET internet, DWORD option, LPVOID buffer, DWORD bufferLength)
{
    const std::shared_ptr<Handle> handle = FindHandle(internet);
    if (!handle)
        return FALSE;
    switch (option) {
    case INTERNET_OPTION_PROXY_USERNAME:
        return SetText(handle->proxyUserName, buffer, bufferLength);
    case INTERNET_OPTION_PROXY_PASSWORD:
        return SetText(handle->proxyPassword, buffer, bufferLength);
    default:
        break;
    }
    DWORD* field = TimeoutField(*handle, option);
    if (!field) {
        SetLastError(ERROR_INTERNET_INVALID_OPTION);
        return FALSE;
    }
    if (!buffer || bufferLength != sizeof(DWORD)) {
        SetLastError(ERROR_INTERNET_BAD_OPTION_LENGTH);
        return FALSE;
    }
    memcpy(field, buffer, sizeof(DWORD));
    return TRUE;
}

QVAPI BOOL WINAPI InternetCloseHandle(HINTERNET internet)
{
    std::lock_guard<std::mutex> guard(g_lock);
    if (g_handles.erase(internet) == 0) {
        SetLastError(ERROR_INVALID_HANDLE);
        return FALSE;
    }
    return TRUE;
}

} // extern "C"
