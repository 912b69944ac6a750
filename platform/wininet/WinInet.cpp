// The handles, options and HTTP exchange of the WinINet stand-in over libcurl
// (platform/wininet/WinInet.h).
#include "platform/wininet/WinInet.h"

#include <curl/curl.h>
#include <openssl/ssl.h>
#include <openssl/x509.h>
#include <openssl/x509_vfy.h>

#include <sys/stat.h>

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

void InitCurl()
{
    static std::once_flag once;
    std::call_once(once, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
}

// The machine's Root store beside the system's: roots an administrator added.
CURLcode AddMachineRoots(CURL*, void* context, void*)
{
    const std::string path = QvMachineDir() + "/trusted-roots.pem";
    struct stat status;
    if (stat(path.c_str(), &status) == 0 && S_ISREG(status.st_mode)) {
        X509_STORE* store = SSL_CTX_get_cert_store(static_cast<SSL_CTX*>(context));
        if (!store || X509_STORE_load_file(store, path.c_str()) != 1)
            return CURLE_SSL_CACERT_BADFILE;
    }
    return CURLE_OK;
}

size_t CollectBody(char* data, size_t size, size_t count, void* context)
{
    static_cast<Handle*>(context)->body.append(data, size * count);
    return size * count;
}

// Each reply head replaces the one before (a 100 Continue, the proxy's answer
// to CONNECT), so the last one is the reply's.
size_t CollectHeader(char* data, size_t size, size_t count, void* context)
{
    Handle& request = *static_cast<Handle*>(context);
    std::string line(data, size * count);
    while (!line.empty() && (line.back() == '\n' || line.back() == '\r'))
        line.pop_back();
    if (line.compare(0, 5, "HTTP/") == 0)
        request.rawHeaders.clear();
    if (!line.empty())
        request.rawHeaders += line + '\0';
    return size * count;
}

DWORD CertificateError(long verifyResult)
{
    switch (verifyResult) {
    case X509_V_ERR_CERT_HAS_EXPIRED:
    case X509_V_ERR_CERT_NOT_YET_VALID:
        return ERROR_INTERNET_SEC_CERT_DATE_INVALID;
    // libcurl checks the name itself once the chain has verified, and
    // reports a mismatch with no verification code or the unspecified one.
    case X509_V_OK:
    case X509_V_ERR_UNSPECIFIED:
    case X509_V_ERR_HOSTNAME_MISMATCH:
    case X509_V_ERR_IP_ADDRESS_MISMATCH:
        return ERROR_INTERNET_SEC_CERT_CN_INVALID;
    case X509_V_ERR_DEPTH_ZERO_SELF_SIGNED_CERT:
    case X509_V_ERR_SELF_SIGNED_CERT_IN_CHAIN:
    case X509_V_ERR_UNABLE_TO_GET_ISSUER_CERT_LOCALLY:
    case X509_V_ERR_UNABLE_TO_GET_ISSUER_CERT:
    case X509_V_ERR_UNABLE_TO_VERIFY_LEAF_SIGNATURE:
        return ERROR_INTERNET_INVALID_CA;
    default:
        return ERROR_INTERNET_SEC_CERT_ERRORS;
    }
}

DWORD TransferError(CURLcode code, CURL* curl)
{
    switch (code) {
    case CURLE_COULDNT_RESOLVE_HOST:
    case CURLE_COULDNT_RESOLVE_PROXY:
        return ERROR_INTERNET_NAME_NOT_RESOLVED;
    case CURLE_COULDNT_CONNECT:
        return ERROR_INTERNET_CANNOT_CONNECT;
    case CURLE_OPERATION_TIMEDOUT:
        return ERROR_INTERNET_TIMEOUT;
    case CURLE_PEER_FAILED_VERIFICATION: {
        long verifyResult = 0;
        curl_easy_getinfo(curl, CURLINFO_SSL_VERIFYRESULT, &verifyResult);
        return CertificateError(verifyResult);
    }
    case CURLE_SSL_CONNECT_ERROR:
    case CURLE_SSL_CACERT_BADFILE:
    case CURLE_SSL_ENGINE_INITFAILED:
    case CURLE_SSL_CERTPROBLEM:
    case CURLE_SSL_CIPHER:
        return ERROR_INTERNET_SECURITY_CHANNEL_ERROR;
    case CURLE_GOT_NOTHING:
    case CURLE_WEIRD_SERVER_REPLY:
        return ERROR_HTTP_INVALID_SERVER_RESPONSE;
    case CURLE_SEND_ERROR:
        return ERROR_INTERNET_CONNECTION_ABORTED;
    case CURLE_RECV_ERROR:
        return ERROR_INTERNET_CONNECTION_RESET;
    case CURLE_URL_MALFORMAT:
        return ERROR_INTERNET_INVALID_URL;
    case CURLE_OUT_OF_MEMORY:
        return ERROR_NOT_ENOUGH_MEMORY;
    default:
        return ERROR_INTERNET_INTERNAL_ERROR;
    }
}

// The request's URL for libcurl: the object as given, with what may not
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

curl_slist* HeaderList(const std::string& text)
{
    curl_slist* list = nullptr;
    bool contentType = false;
    size_t start = 0;
    while (start < text.size()) {
        size_t end = text.find_first_of("\r\n", start);
        if (end == std::string::npos)
            end = text.size();
        const std::string line = text.substr(start, end - start);
        if (line.find_first_not_of(" \t") != std::string::npos) {
            list = curl_slist_append(list, line.c_str());
            contentType |= strncasecmp(line.c_str(), "Content-Type:", 13) == 0;
        }
        start = end + 1;
    }
    // WinINet sends only the caller's lines: no Accept, no guessed content
    // type, no Expect that would wait for the server before the body.
    list = curl_slist_append(list, "Accept:");
    list = curl_slist_append(list, "Expect:");
    if (!contentType)
        list = curl_slist_append(list, "Content-Type:");
    return list;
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
    InitCurl();
    CURL* curl = curl_easy_init();
    if (!curl) {
        SetLastError(ERROR_NOT_ENOUGH_MEMORY);
        return FALSE;
    }
    const std::string url = RequestUrl(request);
    curl_slist* list = HeaderList(headers);
    const bool secure = (request.flags & INTERNET_FLAG_SECURE) != 0;
    const std::string& proxy = secure ? request.proxy.httpsProxy : request.proxy.httpProxy;
    request.rawHeaders.clear();
    request.body.clear();
    request.bodyRead = 0;

    curl_easy_setopt(curl, CURLOPT_URL, url.c_str());
    curl_easy_setopt(curl, CURLOPT_NOSIGNAL, 1L);
    curl_easy_setopt(curl, CURLOPT_HTTP_VERSION, (long)CURL_HTTP_VERSION_1_1);
    curl_easy_setopt(curl, CURLOPT_PROTOCOLS_STR, "http,https");
    curl_easy_setopt(curl, CURLOPT_USERAGENT, request.agent.c_str());
    curl_easy_setopt(curl, CURLOPT_HTTPHEADER, list);
    if (request.verb == "GET") {
        curl_easy_setopt(curl, CURLOPT_HTTPGET, 1L);
    } else {
        curl_easy_setopt(curl, CURLOPT_POSTFIELDSIZE, (long)bodyLength);
        curl_easy_setopt(curl, CURLOPT_POSTFIELDS, bodyLength ? body : "");
        if (request.verb != "POST")
            curl_easy_setopt(curl, CURLOPT_CUSTOMREQUEST, request.verb.c_str());
    }
    curl_easy_setopt(curl, CURLOPT_PROXY, proxy.c_str());
    if (!request.proxy.bypass.empty())
        curl_easy_setopt(curl, CURLOPT_NOPROXY, request.proxy.bypass.c_str());
    if (!request.proxyUserName.empty()) {
        curl_easy_setopt(curl, CURLOPT_PROXYUSERNAME, request.proxyUserName.c_str());
        curl_easy_setopt(curl, CURLOPT_PROXYPASSWORD, request.proxyPassword.c_str());
        curl_easy_setopt(curl, CURLOPT_PROXYAUTH, CURLAUTH_ANY);
    }
    curl_easy_setopt(curl, CURLOPT_SSL_VERIFYPEER, 1L);
    curl_easy_setopt(curl, CURLOPT_SSL_VERIFYHOST, 2L);
    curl_easy_setopt(curl, CURLOPT_SSL_CTX_FUNCTION, AddMachineRoots);
    if (request.connectTimeout != 0xFFFFFFFF)
        curl_easy_setopt(curl, CURLOPT_CONNECTTIMEOUT_MS, (long)std::max<DWORD>(1, request.connectTimeout));
    if (const long stall = StallSeconds(request)) {
        curl_easy_setopt(curl, CURLOPT_LOW_SPEED_LIMIT, 1L);
        curl_easy_setopt(curl, CURLOPT_LOW_SPEED_TIME, stall);
    }
    curl_easy_setopt(curl, CURLOPT_HEADERFUNCTION, CollectHeader);
    curl_easy_setopt(curl, CURLOPT_HEADERDATA, &request);
    curl_easy_setopt(curl, CURLOPT_WRITEFUNCTION, CollectBody);
    curl_easy_setopt(curl, CURLOPT_WRITEDATA, &request);

    const CURLcode code = curl_easy_perform(curl);
    long connectCode = 0;
    curl_easy_getinfo(curl, CURLINFO_HTTP_CONNECTCODE, &connectCode);
    BOOL result = TRUE;
    if (code != CURLE_OK && !(connectCode >= 300 && !request.rawHeaders.empty())) {
        SetLastError(TransferError(code, curl));
        request.rawHeaders.clear();
        request.body.clear();
        result = FALSE;
    } else {
        request.rawHeaders += '\0';
        request.sent = true;
    }
    curl_slist_free_all(list);
    curl_easy_cleanup(curl);
    return result;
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
