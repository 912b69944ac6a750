/*
 * Holds the settings for reaching a proxy and converts them to and from one line of text.
 * SetFromString splits such a line into the fields, ToString joins them again, and the free
 * functions map types and authentications to the names used in both directions. IsSet decides
 * whether the fields describe a usable proxy, and ToString gives an empty text when they do not.
 */
#include "network/ProxyParameters.h"

#include "foundation/EnvironmentUtil.h"

namespace {
// Printed whether or not a password is set, so a description gives away neither its length nor its
// presence.
const char kPasswordMask[] = "********";
}

LPCTSTR GetProxyTypeName(int type)
{
    switch (type) {
    case ProxyTypeNone: return "none";
    case ProxyTypeHttp: return "http";
    case ProxyTypeSocks4: return "socks4";
    // ToString writes the same short spelling; GetProxyTypeFromName accepts "socks5" as well.
    case ProxyTypeSocks5: return "socks";
    default: return "undefined";
    }
}

CString GetHttpAuthName(int auth)
{
    switch (auth) {
    case HttpAuthBasic: return "basic";
    case HttpAuthNtlm2: return "ntlm2";
    case HttpAuthUnknown: return "Unknown";
    default: {
        CString text;
        text.Format("[Unknown HTTP connect type:%d]", auth);
        return text;
    }
    }
}

CString GetProxyTypeText(int type, int auth)
{
    if (type == ProxyTypeHttp)
        return CString("http#") + GetHttpAuthName(auth);
    return GetProxyTypeName(type);
}

int GetProxyTypeFromName(LPCTSTR name)
{
    const CString text(name);
    if (text.CompareNoCase("http") == 0)
        return ProxyTypeHttp;
    if (text.CompareNoCase("socks4") == 0)
        return ProxyTypeSocks4;
    if (text.CompareNoCase("socks") == 0 || text.CompareNoCase("socks5") == 0)
        return ProxyTypeSocks5;
    return ProxyTypeNone;
}

int GetHttpAuthFromName(LPCTSTR name)
{
    const CString text(name);
    if (text.CompareNoCase("basic") == 0)
        return HttpAuthBasic;
    if (text.CompareNoCase("ntlm2") == 0)
        return HttpAuthNtlm2;
    return HttpAuthUnknown;
}

LPCTSTR GetDefaultProxyPort()
{
    return "8080";
}

CProxyParameters::CProxyParameters() : Workstation(GetEnvironmentValue("COMPUTERNAME")) {}

void CProxyParameters::Set(int proxyType, int httpAuth, LPCTSTR host, LPCTSTR port, LPCTSTR user,
                           LPCTSTR password, LPCTSTR domain, LPCTSTR workstation, WORD addressFamily)
{
    ProxyType = proxyType;
    HttpAuth = httpAuth;
    ProxyHost = host;
    Port = port;
    ProxyUser = user;
    ProxyPassword = password;
    UserDomain = domain;
    Workstation = workstation;
    // An empty name falls back to the computer's own, as in the constructor.
    if (Workstation.IsEmpty())
        Workstation = GetEnvironmentValue("COMPUTERNAME");
    AddressFamily = addressFamily;
}

void CProxyParameters::SetFromString(LPCTSTR text)
{
    // The reset comes first so that nothing from an earlier text survives; an empty text leaves
    // the type at ProxyTypeNone.
    ProxyHost.Empty();
    Port.Empty();
    ProxyUser.Empty();
    ProxyPassword.Empty();
    UserDomain.Empty();
    ProxyType = ProxyTypeNone;
    HttpAuth = HttpAuthBasic;
    Workstation = GetEnvironmentValue("COMPUTERNAME");
    AddressFamily = AF_INET;

    CString rest(text);
    if (rest.IsEmpty())
        return;
    // Defaults for what the text leaves out: "proxy" alone means HTTP on port 8080.
    ProxyType = ProxyTypeHttp;
    Port = GetDefaultProxyPort();

    const int schemeEnd = rest.Find("://");
    if (schemeEnd >= 0) {
        const int type = GetProxyTypeFromName(rest.Left(schemeEnd));
        // An unknown scheme is cut off all the same, and the HTTP default stays.
        if (type != ProxyTypeNone)
            ProxyType = type;
        rest = rest.Mid(schemeEnd + 3);
    }

    // The credentials end at the last '@' so that a password may hold one.
    CString address = rest;
    const int at = rest.ReverseFind('@');
    if (at >= 0) {
        const CString credentials = rest.Left(at);
        address = rest.Mid(at + 1);
        // The first colon separates the two, so a password may hold further colons but a user name
        // may not.
        const int colon = credentials.Find(':');
        if (colon >= 0) {
            ProxyUser = credentials.Left(colon);
            ProxyPassword = credentials.Mid(colon + 1);
        } else {
            ProxyUser = credentials;
        }
        const int backslash = ProxyUser.Find('\\');
        if (backslash >= 0) {
            UserDomain = ProxyUser.Left(backslash);
            ProxyUser = ProxyUser.Mid(backslash + 1);
        }
    }

    // Searched after the credentials are cut off, so a '#' in the password is not taken for the
    // suffix.
    const int hash = address.ReverseFind('#');
    if (hash >= 0) {
        HttpAuth = GetHttpAuthFromName(address.Mid(hash + 1));
        address = address.Left(hash);
    }

    // A text that ends in a colon gives an empty port instead of the default, and IsSet then
    // returns FALSE.
    const int colon = address.ReverseFind(':');
    if (colon >= 0) {
        Port = address.Mid(colon + 1);
        ProxyHost = address.Left(colon);
    } else {
        ProxyHost = address;
    }
}

BOOL CProxyParameters::IsSet() const
{
    return ProxyType != ProxyTypeNone && !ProxyHost.IsEmpty() && !Port.IsEmpty();
}

CString CProxyParameters::ToString(BOOL maskPassword) const
{
    CString text;
    if (!IsSet())
        return text;
    switch (ProxyType) {
    case ProxyTypeHttp: text = "http://"; break;
    case ProxyTypeSocks4: text = "socks4://"; break;
    case ProxyTypeSocks5: text = "socks://"; break;
    default: break;
    }
    // Without a user name the domain and the password are left out too.
    if (!ProxyUser.IsEmpty()) {
        if (!UserDomain.IsEmpty())
            text += UserDomain + "\\";
        text += ProxyUser;
        if (!ProxyPassword.IsEmpty())
            text += CString(":") + (maskPassword ? CString("*******") : ProxyPassword);
        text += '@';
    }
    text += ProxyHost + ":" + Port;
    // Basic needs no suffix, because SetFromString assumes it when there is none.
    if (HttpAuth != HttpAuthBasic && HttpAuth != HttpAuthUnknown)
        text += CString("#") + ::GetHttpAuthName(HttpAuth);
    return text;
}

CString CProxyParameters::GetDescription() const
{
    CString text;
    text.Format("ProxyHost:Port:'%s:%s', ProxyType:'%s', HttpAuth:'%s', ProxyUser:'%s', ProxyPassword:'%s', "
                "UserDomain:'%s'",
                (LPCTSTR)ProxyHost, (LPCTSTR)Port, (LPCTSTR)GetProxyTypeText(ProxyType, HttpAuth),
                (LPCTSTR)::GetHttpAuthName(HttpAuth), (LPCTSTR)ProxyUser, kPasswordMask, (LPCTSTR)UserDomain);
    return text;
}

CString CProxyParameters::GetTypeText(BOOL withAuthentication) const
{
    return withAuthentication ? GetProxyTypeText(ProxyType, HttpAuth) : CString(GetProxyTypeName(ProxyType));
}

CString CProxyParameters::GetHttpAuthName() const
{
    // The :: reaches the free function; the plain name would find this member, which takes no
    // argument.
    return ::GetHttpAuthName(HttpAuth);
}
