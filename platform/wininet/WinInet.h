#pragma once
// WinINet, the HTTP client of the Windows API, over libcurl: the calls of an
// HTTP request with its proxy, headers and body, and the URL helpers.
//
// What callers rely on:
// - Handles form a tree: InternetOpenA gives the internet handle,
//   InternetConnectA a connection handle under it, HttpOpenRequestA a request
//   handle under that. A handle of the wrong kind gives
//   ERROR_INTERNET_INCORRECT_HANDLE_TYPE, an unknown or closed one
//   ERROR_INVALID_HANDLE. A child takes its parent's options when it is made;
//   closing a parent leaves the children usable until they are closed.
// - Access types: INTERNET_OPEN_TYPE_PRECONFIG takes the machine's proxy
//   configuration, which here is the environment of the process when the
//   handle is opened (https_proxy or HTTPS_PROXY for HTTPS, http_proxy for
//   HTTP, all_proxy or ALL_PROXY for both, no_proxy or NO_PROXY as the bypass
//   list); INTERNET_OPEN_TYPE_DIRECT uses none. INTERNET_OPTION_PROXY reports
//   INTERNET_OPEN_TYPE_PROXY with the proxy list ("http=... https=..." when
//   the two schemes differ, else the one proxy) and the bypass list (commas
//   become ";"), or INTERNET_OPEN_TYPE_DIRECT with empty lists; the null handle
//   reports the environment as it is now.
// - HttpSendRequestA makes the whole exchange: connecting (through the proxy,
//   with CONNECT for HTTPS), the request in HTTP/1.1, and the reply with its
//   body, which InternetReadFile then hands out until it gives 0 bytes.
//   Certificates are verified against the system's store and the machine's
//   trusted roots (the PEM file trusted-roots.pem of the machine folder, the
//   stand-in of the machine's Root store), and the host name is checked; a
//   failure gives ERROR_INTERNET_INVALID_CA, ERROR_INTERNET_SEC_CERT_CN_INVALID,
//   ERROR_INTERNET_SEC_CERT_DATE_INVALID or ERROR_INTERNET_SEC_CERT_ERRORS.
//   A proxy that refuses the tunnel (407, 403...) is the reply, as on Windows,
//   so its status line and headers can be read. Only the header lines the
//   caller gives are sent besides Host, Content-Length and User-Agent.
// - Time-outs (INTERNET_OPTION_CONNECT_TIMEOUT, _SEND_TIMEOUT and
//   _RECEIVE_TIMEOUT, in milliseconds, 0xFFFFFFFF for none) default to 60, 30
//   and 30 seconds. The send and receive time-outs bound how long the
//   exchange may go without moving a byte: the larger of the two counts, in
//   whole seconds.
// - HttpQueryInfoA answers HTTP_QUERY_RAW_HEADERS alone: the status line and
//   each header line as NUL-terminated strings ended by an empty one; the
//   length is in bytes and leaves out the final NUL; a buffer too small gives
//   ERROR_INSUFFICIENT_BUFFER with the size needed. Before the request was
//   sent: ERROR_INTERNET_INCORRECT_HANDLE_STATE.
// - InternetCrackUrlA and InternetCanonicalizeUrlA follow Windows' rules for
//   component buffers and lengths; canonicalising always works in browser
//   mode, as Windows does: nothing after "?" or "#" is touched.
// - The first call of InternetOpenA, InternetCrackUrlA or
//   InternetCanonicalizeUrlA loads the built-in module "wininet.dll" for
//   good, as importing it loads it on Windows, so the system's message
//   functions give the texts of its codes.
// - The exchange itself is made by libcurl in a module of the platform
//   (qvinethttp.so), loaded by the first HttpSendRequestA; without it that
//   call fails with ERROR_INTERNET_INTERNAL_ERROR.
// Where it differs from Windows: no cache, no cookies, no redirects followed,
// no asynchronous mode, no FTP or Gopher; the reply is held in memory whole
// before InternetReadFile hands it out; INTERNET_OPEN_TYPE_PROXY and the
// other query levels are refused (ERROR_INVALID_PARAMETER,
// ERROR_HTTP_INVALID_QUERY_REQUEST); the INTERNET_FLAG_IGNORE_CERT_ flags do
// not exist, so no caller can turn certificate checks off; request flags
// other than INTERNET_FLAG_SECURE have no effect.
#include "platform/win32/LastError.h"
#include "platform/win32/Types.h"

typedef LPVOID HINTERNET;
typedef HINTERNET* LPHINTERNET;
typedef WORD INTERNET_PORT;
typedef INTERNET_PORT* LPINTERNET_PORT;
typedef int INTERNET_SCHEME;
typedef INTERNET_SCHEME* LPINTERNET_SCHEME;

#define INTERNET_OPEN_TYPE_PRECONFIG 0
#define INTERNET_OPEN_TYPE_DIRECT 1
#define INTERNET_OPEN_TYPE_PROXY 3

#define INTERNET_INVALID_PORT_NUMBER 0
#define INTERNET_DEFAULT_HTTP_PORT 80
#define INTERNET_DEFAULT_HTTPS_PORT 443

#define INTERNET_SERVICE_HTTP 3

#define INTERNET_SCHEME_UNKNOWN (-1)
#define INTERNET_SCHEME_DEFAULT 0
#define INTERNET_SCHEME_FTP 1
#define INTERNET_SCHEME_HTTP 3
#define INTERNET_SCHEME_HTTPS 4
#define INTERNET_SCHEME_FILE 5

#define INTERNET_FLAG_NEED_FILE 0x00000010
#define INTERNET_FLAG_HYPERLINK 0x00000400
#define INTERNET_FLAG_RESYNCHRONIZE 0x00000800
#define INTERNET_FLAG_KEEP_CONNECTION 0x00400000
#define INTERNET_FLAG_SECURE 0x00800000

#define ICU_NO_ENCODE 0x20000000
#define ICU_DECODE 0x10000000
#define ICU_NO_META 0x08000000
#define ICU_ENCODE_SPACES_ONLY 0x04000000
#define ICU_BROWSER_MODE 0x02000000

#define INTERNET_OPTION_CONNECT_TIMEOUT 2
#define INTERNET_OPTION_SEND_TIMEOUT 5
#define INTERNET_OPTION_RECEIVE_TIMEOUT 6
#define INTERNET_OPTION_PROXY 38
#define INTERNET_OPTION_PROXY_USERNAME 43
#define INTERNET_OPTION_PROXY_PASSWORD 44

#define HTTP_QUERY_RAW_HEADERS 21

typedef struct {
    DWORD dwAccessType;
    LPCSTR lpszProxy;
    LPCSTR lpszProxyBypass;
} INTERNET_PROXY_INFO, *LPINTERNET_PROXY_INFO;

typedef struct {
    DWORD dwStructSize;
    LPSTR lpszScheme;
    DWORD dwSchemeLength;
    INTERNET_SCHEME nScheme;
    LPSTR lpszHostName;
    DWORD dwHostNameLength;
    INTERNET_PORT nPort;
    LPSTR lpszUserName;
    DWORD dwUserNameLength;
    LPSTR lpszPassword;
    DWORD dwPasswordLength;
    LPSTR lpszUrlPath;
    DWORD dwUrlPathLength;
    LPSTR lpszExtraInfo;
    DWORD dwExtraInfoLength;
} URL_COMPONENTSA, *LPURL_COMPONENTSA;

// The codes of the "wininet.dll" message table.
#define ERROR_INTERNET_OUT_OF_HANDLES 12001L
#define ERROR_INTERNET_TIMEOUT 12002L
#define ERROR_INTERNET_EXTENDED_ERROR 12003L
#define ERROR_INTERNET_INTERNAL_ERROR 12004L
#define ERROR_INTERNET_INVALID_URL 12005L
#define ERROR_INTERNET_UNRECOGNIZED_SCHEME 12006L
#define ERROR_INTERNET_NAME_NOT_RESOLVED 12007L
#define ERROR_INTERNET_PROTOCOL_NOT_FOUND 12008L
#define ERROR_INTERNET_INVALID_OPTION 12009L
#define ERROR_INTERNET_BAD_OPTION_LENGTH 12010L
#define ERROR_INTERNET_OPTION_NOT_SETTABLE 12011L
#define ERROR_INTERNET_SHUTDOWN 12012L
#define ERROR_INTERNET_INCORRECT_USER_NAME 12013L
#define ERROR_INTERNET_INCORRECT_PASSWORD 12014L
#define ERROR_INTERNET_LOGIN_FAILURE 12015L
#define ERROR_INTERNET_INVALID_OPERATION 12016L
#define ERROR_INTERNET_OPERATION_CANCELLED 12017L
#define ERROR_INTERNET_INCORRECT_HANDLE_TYPE 12018L
#define ERROR_INTERNET_INCORRECT_HANDLE_STATE 12019L
#define ERROR_INTERNET_NOT_PROXY_REQUEST 12020L
#define ERROR_INTERNET_REGISTRY_VALUE_NOT_FOUND 12021L
#define ERROR_INTERNET_BAD_REGISTRY_PARAMETER 12022L
#define ERROR_INTERNET_NO_DIRECT_ACCESS 12023L
#define ERROR_INTERNET_NO_CONTEXT 12024L
#define ERROR_INTERNET_NO_CALLBACK 12025L
#define ERROR_INTERNET_REQUEST_PENDING 12026L
#define ERROR_INTERNET_INCORRECT_FORMAT 12027L
#define ERROR_INTERNET_ITEM_NOT_FOUND 12028L
#define ERROR_INTERNET_CANNOT_CONNECT 12029L
#define ERROR_INTERNET_CONNECTION_ABORTED 12030L
#define ERROR_INTERNET_CONNECTION_RESET 12031L
#define ERROR_INTERNET_FORCE_RETRY 12032L
#define ERROR_INTERNET_INVALID_PROXY_REQUEST 12033L
#define ERROR_INTERNET_NEED_UI 12034L
#define ERROR_INTERNET_HANDLE_EXISTS 12036L
#define ERROR_INTERNET_SEC_CERT_DATE_INVALID 12037L
#define ERROR_INTERNET_SEC_CERT_CN_INVALID 12038L
#define ERROR_INTERNET_HTTP_TO_HTTPS_ON_REDIR 12039L
#define ERROR_INTERNET_HTTPS_TO_HTTP_ON_REDIR 12040L
#define ERROR_INTERNET_MIXED_SECURITY 12041L
#define ERROR_INTERNET_CHG_POST_IS_NON_SECURE 12042L
#define ERROR_INTERNET_POST_IS_NON_SECURE 12043L
#define ERROR_INTERNET_CLIENT_AUTH_CERT_NEEDED 12044L
#define ERROR_INTERNET_INVALID_CA 12045L
#define ERROR_INTERNET_CLIENT_AUTH_NOT_SETUP 12046L
#define ERROR_INTERNET_ASYNC_THREAD_FAILED 12047L
#define ERROR_INTERNET_REDIRECT_SCHEME_CHANGE 12048L
#define ERROR_INTERNET_DIALOG_PENDING 12049L
#define ERROR_INTERNET_RETRY_DIALOG 12050L
#define ERROR_INTERNET_HTTPS_HTTP_SUBMIT_REDIR 12052L
#define ERROR_INTERNET_INSERT_CDROM 12053L
#define ERROR_INTERNET_FORTEZZA_LOGIN_NEEDED 12054L
#define ERROR_INTERNET_SEC_CERT_ERRORS 12055L
#define ERROR_INTERNET_SEC_CERT_NO_REV 12056L
#define ERROR_INTERNET_SEC_CERT_REV_FAILED 12057L
#define ERROR_FTP_TRANSFER_IN_PROGRESS 12110L
#define ERROR_FTP_DROPPED 12111L
#define ERROR_FTP_NO_PASSIVE_MODE 12112L
#define ERROR_GOPHER_PROTOCOL_ERROR 12130L
#define ERROR_GOPHER_NOT_FILE 12131L
#define ERROR_GOPHER_DATA_ERROR 12132L
#define ERROR_GOPHER_END_OF_DATA 12133L
#define ERROR_GOPHER_INVALID_LOCATOR 12134L
#define ERROR_GOPHER_INCORRECT_LOCATOR_TYPE 12135L
#define ERROR_GOPHER_NOT_GOPHER_PLUS 12136L
#define ERROR_GOPHER_ATTRIBUTE_NOT_FOUND 12137L
#define ERROR_GOPHER_UNKNOWN_LOCATOR 12138L
#define ERROR_HTTP_HEADER_NOT_FOUND 12150L
#define ERROR_HTTP_DOWNLEVEL_SERVER 12151L
#define ERROR_HTTP_INVALID_SERVER_RESPONSE 12152L
#define ERROR_HTTP_INVALID_HEADER 12153L
#define ERROR_HTTP_INVALID_QUERY_REQUEST 12154L
#define ERROR_HTTP_HEADER_ALREADY_EXISTS 12155L
#define ERROR_HTTP_REDIRECT_FAILED 12156L
#define ERROR_INTERNET_SECURITY_CHANNEL_ERROR 12157L
#define ERROR_INTERNET_UNABLE_TO_CACHE_FILE 12158L
#define ERROR_INTERNET_TCPIP_NOT_INSTALLED 12159L
#define ERROR_HTTP_NOT_REDIRECTED 12160L
#define ERROR_HTTP_COOKIE_NEEDS_CONFIRMATION 12161L
#define ERROR_HTTP_COOKIE_DECLINED 12162L
#define ERROR_INTERNET_DISCONNECTED 12163L
#define ERROR_INTERNET_SERVER_UNREACHABLE 12164L
#define ERROR_INTERNET_PROXY_SERVER_UNREACHABLE 12165L
#define ERROR_INTERNET_BAD_AUTO_PROXY_SCRIPT 12166L
#define ERROR_INTERNET_UNABLE_TO_DOWNLOAD_SCRIPT 12167L
#define ERROR_HTTP_REDIRECT_NEEDS_CONFIRMATION 12168L
#define ERROR_INTERNET_SEC_INVALID_CERT 12169L
#define ERROR_INTERNET_SEC_CERT_REVOKED 12170L
#define ERROR_INTERNET_FAILED_DUETOSECURITYCHECK 12171L
#define ERROR_INTERNET_NOT_INITIALIZED 12172L
#define ERROR_INTERNET_NEED_MSN_SSPI_PKG 12173L
#define ERROR_INTERNET_LOGIN_FAILURE_DISPLAY_ENTITY_BODY 12174L
#define ERROR_INTERNET_DECODING_FAILED 12175L

extern "C" {
QVAPI HINTERNET WINAPI InternetOpenA(LPCSTR agent, DWORD accessType, LPCSTR proxy, LPCSTR proxyBypass, DWORD flags);
QVAPI HINTERNET WINAPI InternetConnectA(HINTERNET internet, LPCSTR serverName, INTERNET_PORT serverPort,
                                        LPCSTR userName, LPCSTR password, DWORD service, DWORD flags,
                                        DWORD_PTR context);
// A null verb is "GET", a null or empty object "/"; the version, referrer and
// accept types are not used (HTTP/1.1, no Referer, no Accept).
QVAPI HINTERNET WINAPI HttpOpenRequestA(HINTERNET connect, LPCSTR verb, LPCSTR objectName, LPCSTR version,
                                        LPCSTR referrer, LPCSTR* acceptTypes, DWORD flags, DWORD_PTR context);
// Header lines separated by CR LF; a length of (DWORD)-1 takes the text up to
// its NUL.
QVAPI BOOL WINAPI HttpSendRequestA(HINTERNET request, LPCSTR headers, DWORD headersLength, LPVOID optional,
                                   DWORD optionalLength);
QVAPI BOOL WINAPI HttpQueryInfoA(HINTERNET request, DWORD infoLevel, LPVOID buffer, LPDWORD bufferLength,
                                 LPDWORD index);
QVAPI BOOL WINAPI InternetReadFile(HINTERNET file, LPVOID buffer, DWORD numberOfBytesToRead,
                                   LPDWORD numberOfBytesRead);
QVAPI BOOL WINAPI InternetQueryOptionA(HINTERNET internet, DWORD option, LPVOID buffer, LPDWORD bufferLength);
QVAPI BOOL WINAPI InternetSetOptionA(HINTERNET internet, DWORD option, LPVOID buffer, DWORD bufferLength);
// A url length of 0 takes the text up to its NUL.
QVAPI BOOL WINAPI InternetCrackUrlA(LPCSTR url, DWORD urlLength, DWORD flags, LPURL_COMPONENTSA components);
QVAPI BOOL WINAPI InternetCanonicalizeUrlA(LPCSTR url, LPSTR buffer, LPDWORD bufferLength, DWORD flags);
QVAPI BOOL WINAPI InternetCloseHandle(HINTERNET internet);
}

inline HINTERNET InternetOpen(LPCSTR agent, DWORD accessType, LPCSTR proxy, LPCSTR proxyBypass, DWORD flags)
{
    return InternetOpenA(agent, accessType, proxy, proxyBypass, flags);
}
inline HINTERNET InternetConnect(HINTERNET internet, LPCSTR serverName, INTERNET_PORT serverPort, LPCSTR userName,
    LPCSTR password, DWORD service, DWORD flags, DWORD_PTR context)
{
    return InternetConnectA(internet, serverName, serverPort, userName, password, service, flags, context);
}
inline HINTERNET HttpOpenRequest(HINTERNET connect, LPCSTR verb, LPCSTR objectName, LPCSTR version, LPCSTR referrer,
    LPCSTR* acceptTypes, DWORD flags, DWORD_PTR context)
{
    return HttpOpenRequestA(connect, verb, objectName, version, referrer, acceptTypes, flags, context);
}
inline BOOL HttpSendRequest(HINTERNET request, LPCSTR headers, DWORD headersLength, LPVOID optional,
    DWORD optionalLength)
{
    return HttpSendRequestA(request, headers, headersLength, optional, optionalLength);
}
inline BOOL HttpQueryInfo(HINTERNET request, DWORD infoLevel, LPVOID buffer, LPDWORD bufferLength, LPDWORD index)
{
    return HttpQueryInfoA(request, infoLevel, buffer, bufferLength, index);
}
inline BOOL InternetQueryOption(HINTERNET internet, DWORD option, LPVOID buffer, LPDWORD bufferLength)
{
    return InternetQueryOptionA(internet, option, buffer, bufferLength);
}
inline BOOL InternetSetOption(HINTERNET internet, DWORD option, LPVOID buffer, DWORD bufferLength)
{
    return InternetSetOptionA(internet, option, buffer, bufferLength);
}
inline BOOL InternetCrackUrl(LPCSTR url, DWORD urlLength, DWORD flags, LPURL_COMPONENTSA components)
{
    return InternetCrackUrlA(url, urlLength, flags, components);
}
inline BOOL InternetCanonicalizeUrl(LPCSTR url, LPSTR buffer, LPDWORD bufferLength, DWORD flags)
{
    return InternetCanonicalizeUrlA(url, buffer, bufferLength, flags);
}
using URL_COMPONENTS = URL_COMPONENTSA;
using LPURL_COMPONENTS = LPURL_COMPONENTSA;
