#pragma once
// The settings of one proxy (protocol, address, credentials, NTLM names),
// parsed from and formatted back into a proxy string of the form
// [scheme "://"] [[domain "\"] user [":" password] "@"] host [":" port] ["#" auth].
#include "platform/mfc/String.h"
#include "platform/win32/Types.h"
#include "platform/winsock/WinSock.h"

// Values of CProxyParameters::ProxyType; 2 and 3 are not used.
enum EProxyType : int {
    ProxyTypeNone = 0,
    ProxyTypeHttp = 1,
    ProxyTypeSocks4 = 4,
    ProxyTypeSocks5 = 5,
};

// Values of CProxyParameters::HttpAuth.
enum EHttpAuth : int {
    HttpAuthBasic = 0,
    HttpAuthNtlm2 = 12,
    HttpAuthUnknown = 999,
};

// "none", "http", "socks4", "socks", else "undefined".
LPCTSTR GetProxyTypeName(int type);
// "basic", "ntlm2", "Unknown", else "[Unknown HTTP connect type:%d]".
CString GetHttpAuthName(int auth);
// "http#" and the authentication name for an HTTP proxy, else the type name.
CString GetProxyTypeText(int type, int auth);
// Without regard to case: "http" 1, "socks4" 4, "socks" and "socks5" 5, else 0.
int GetProxyTypeFromName(LPCTSTR name);
// Without regard to case: "basic" 0, "ntlm2" 12, else 999.
int GetHttpAuthFromName(LPCTSTR name);
// "8080".
LPCTSTR GetDefaultProxyPort();

class CProxyParameters
{
public:
    CProxyParameters();

    // NULL texts become empty ones; an empty workstation becomes COMPUTERNAME.
    void Set(int proxyType, int httpAuth, LPCTSTR host, LPCTSTR port, LPCTSTR user, LPCTSTR password,
             LPCTSTR domain, LPCTSTR workstation, WORD addressFamily);
    // Every field is reset first: an empty text leaves no proxy set.
    void SetFromString(LPCTSTR text);
    // A proxy type, a host and a port.
    BOOL IsSet() const;
    // Empty when not set; the password, when asked to mask it, as "*******".
    CString ToString(BOOL maskPassword) const;
    // One log line; the password is always "********".
    CString GetDescription() const;
    CString GetTypeText(BOOL withAuthentication) const;
    CString GetHttpAuthName() const;

    void SetAddressFamily(WORD addressFamily) { AddressFamily = addressFamily; }
    void SetHttpAuth(int httpAuth) { HttpAuth = httpAuth; }
    void SetProxyType(int proxyType) { ProxyType = proxyType; }

    CString ProxyHost;
    CString Port;
    CString ProxyUser;
    CString ProxyPassword;
    WORD AddressFamily = AF_INET;   // of ProxyHost's resolution
    CString UserDomain;
    CString Workstation;            // sent in NTLM messages
    int ProxyType = ProxyTypeHttp;  // EProxyType
    int HttpAuth = HttpAuthBasic;   // EHttpAuth
};
