// WinINet's transfer module qvinethttp.so (platform/wininet/internal/Transfer.h):
// one HTTP exchange with libcurl, its certificate store extended by OpenSSL's
// calls. The platform loads it by name on the first request; its one export
// gives the interface.
#include <curl/curl.h>
#include <openssl/ssl.h>
#include <openssl/x509.h>
#include <openssl/x509_vfy.h>

#include <strings.h>
#include <sys/stat.h>

#include <algorithm>
#include <mutex>
#include <string>

#include "platform/wininet/WinInet.h"
#include "platform/wininet/internal/Transfer.h"

namespace {

// Makes one HTTP or HTTPS exchange with libcurl and gives its outcome as a WinINet error code. The
// exported function hands out a single static object, but Perform builds its own easy handle and
// header list for the call, so concurrent calls share just the one-time global initialization.
// While curl_easy_perform runs, callbacks write through a TReply into the caller's two strings,
// and the certificate hook reads the same request. The request, its body and both strings must
// therefore stay valid until Perform returns.
struct TReply {
    std::string& rawHeaders;
    std::string& body;
};

void InitCurl()
{
    // Global initialization is not thread-safe in every libcurl, so first requests on several
    // threads wait here until one has done it.
    static std::once_flag once;
    std::call_once(once, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
}

// The machine's Root store beside the system's: roots an administrator added.
CURLcode AddMachineRoots(CURL*, void* context, void* request)
{
    const std::string& path = static_cast<const TInetRequest*>(request)->machineRoots;
    struct stat status;
    // A missing or empty path, or one that is no regular file, leaves the system's roots alone in
    // force. A file that exists but does not load fails the transfer instead, and TransferError
    // turns that into a security channel error.
    if (stat(path.c_str(), &status) == 0 && S_ISREG(status.st_mode)) {
        X509_STORE* store = SSL_CTX_get_cert_store(static_cast<SSL_CTX*>(context));
        if (!store || X509_STORE_load_file(store, path.c_str()) != 1)
            return CURLE_SSL_CACERT_BADFILE;
    }
    return CURLE_OK;
}

size_t CollectBody(char* data, size_t size, size_t count, void* context)
{
    // libcurl delivers the body in pieces, so they are appended. Returning less than the size
    // received would abort the transfer.
    static_cast<TReply*>(context)->body.append(data, size * count);
    return size * count;
}

// Each reply head replaces the one before (a 100 Continue, the proxy's answer
// to CONNECT), so the last one is the reply's.
size_t CollectHeader(char* data, size_t size, size_t count, void* context)
{
    // The data has no terminating NUL. "HTTP/1.1 200 OK\r\n" is stored as its 15 characters and
    // one NUL, and the blank line that ends a head is dropped.
    std::string& rawHeaders = static_cast<TReply*>(context)->rawHeaders;
    std::string line(data, size * count);
    while (!line.empty() && (line.back() == '\n' || line.back() == '\r'))
        line.pop_back();
    if (line.compare(0, 5, "HTTP/") == 0)
        rawHeaders.clear();
    if (!line.empty())
        rawHeaders += line + '\0';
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
    // The chain does not lead to a known root.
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
        // Zero is X509_V_OK, so a failure without a recorded code counts as a name mismatch.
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

// Splits at CR and LF alike: "A: 1\r\nB: 2" gives "A: 1", an empty piece that the blank check
// skips, and "B: 2". The caller frees the list.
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
    // A name with nothing after its colon makes libcurl leave out its own header. Without the one
    // for Content-Type, a POST body would be labelled as a form.
    list = curl_slist_append(list, "Expect:");
    if (!contentType)
        list = curl_slist_append(list, "Content-Type:");
    return list;
}

class CCurlTransfer : public IInetTransfer
{
public:
    DWORD Perform(const TInetRequest& request, std::string& rawHeaders, std::string& body) override
    {
        InitCurl();
        CURL* curl = curl_easy_init();
        if (!curl)
            return ERROR_NOT_ENOUGH_MEMORY;
        curl_slist* list = HeaderList(request.headers);
        TReply reply{rawHeaders, body};
        curl_easy_setopt(curl, CURLOPT_URL, request.url.c_str());
        // Keeps libcurl from using signals for time-outs, which would disturb a program with
        // several threads.
        curl_easy_setopt(curl, CURLOPT_NOSIGNAL, 1L);
        curl_easy_setopt(curl, CURLOPT_HTTP_VERSION, (long)CURL_HTTP_VERSION_1_1);
        curl_easy_setopt(curl, CURLOPT_PROTOCOLS_STR, "http,https");
        curl_easy_setopt(curl, CURLOPT_USERAGENT, request.agent.c_str());
        curl_easy_setopt(curl, CURLOPT_HTTPHEADER, list);
        if (request.verb == "GET") {
            curl_easy_setopt(curl, CURLOPT_HTTPGET, 1L);
        } else {
            // The explicit size lets the body hold NULs. A null body pointer would make libcurl
            // ask its read callback for data, hence the empty string.
            curl_easy_setopt(curl, CURLOPT_POSTFIELDSIZE, (long)request.bodyLength);
            curl_easy_setopt(curl, CURLOPT_POSTFIELDS, request.bodyLength ? request.body : "");
            if (request.verb != "POST")
                curl_easy_setopt(curl, CURLOPT_CUSTOMREQUEST, request.verb.c_str());
        }
        // Set even when empty, because an empty proxy stops libcurl from looking for one in the
        // environment.
        curl_easy_setopt(curl, CURLOPT_PROXY, request.proxy.c_str());
        if (!request.bypass.empty())
            curl_easy_setopt(curl, CURLOPT_NOPROXY, request.bypass.c_str());
        if (!request.proxyUserName.empty()) {
            curl_easy_setopt(curl, CURLOPT_PROXYUSERNAME, request.proxyUserName.c_str());
            curl_easy_setopt(curl, CURLOPT_PROXYPASSWORD, request.proxyPassword.c_str());
            curl_easy_setopt(curl, CURLOPT_PROXYAUTH, CURLAUTH_ANY);
        }
        curl_easy_setopt(curl, CURLOPT_SSL_VERIFYPEER, 1L);
        curl_easy_setopt(curl, CURLOPT_SSL_VERIFYHOST, 2L);
        curl_easy_setopt(curl, CURLOPT_SSL_CTX_FUNCTION, AddMachineRoots);
        curl_easy_setopt(curl, CURLOPT_SSL_CTX_DATA, &request);
        // Zero would select libcurl's default, so it becomes 1 ms.
        if (request.connectTimeout != 0xFFFFFFFF)
            curl_easy_setopt(curl, CURLOPT_CONNECTTIMEOUT_MS, (long)std::max<DWORD>(1, request.connectTimeout));
        if (request.stallSeconds) {
            // Less than one byte a second for stallSeconds ends the transfer as timed out.
            curl_easy_setopt(curl, CURLOPT_LOW_SPEED_LIMIT, 1L);
            curl_easy_setopt(curl, CURLOPT_LOW_SPEED_TIME, request.stallSeconds);
        }
        curl_easy_setopt(curl, CURLOPT_HEADERFUNCTION, CollectHeader);
        curl_easy_setopt(curl, CURLOPT_HEADERDATA, &reply);
        curl_easy_setopt(curl, CURLOPT_WRITEFUNCTION, CollectBody);
        curl_easy_setopt(curl, CURLOPT_WRITEDATA, &reply);

        const CURLcode code = curl_easy_perform(curl);
        long connectCode = 0;
        // When a proxy refuses CONNECT, libcurl reports a failure although a head has arrived. A
        // 407 thus returns 0 with the proxy's head as the reply, while a TLS failure after a 200
        // remains an error.
        curl_easy_getinfo(curl, CURLINFO_HTTP_CONNECTCODE, &connectCode);
        const DWORD error =
            code != CURLE_OK && !(connectCode >= 300 && !rawHeaders.empty()) ? TransferError(code, curl) : 0;
        // libcurl does not copy the list, so it is freed after the transfer. The handle goes last,
        // since TransferError still queries it.
        curl_slist_free_all(list);
        curl_easy_cleanup(curl);
        return error;
    }
};

} // namespace

extern "C" QVAPI void* WINAPI QvInetTransferModule()
{
    static CCurlTransfer transfer;
    // A void pointer keeps just an address, so it is made from the interface type the receiver
    // casts back to.
    return static_cast<IInetTransfer*>(&transfer);
}
