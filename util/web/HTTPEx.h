#pragma once
// The utility's HTTP client over WinINet: one POST with extra header lines and
// a body, its status line and headers parsed, its body left to the caller to
// read through the request handle. The base of both push senders.
#include <string>

#include "platform/mfc/Array.h"
#include "platform/mfc/String.h"
#include "platform/win32/Types.h"
#include "platform/wininet/WinInet.h"

class CLogger;

// The message of the client's last failure, for every object of the process.
extern CString g_HTTPLastError;

class CHTTPEx
{
public:
    // The status line and the header lines of a reply, in the order received.
    class CHTTPHeaders
    {
    public:
        class CHTTPHeader
        {
        public:
            CString Name;
            CString Value;
        };
        class CHTTPHeaders_ : public CArray<CHTTPHeader, const CHTTPHeader&>
        {
        };

        // The raw text: NUL-terminated strings ended by an empty one, within
        // the length in bytes. Headers are appended to those already there.
        void Parse(LPCTSTR raw, DWORD length);
        // The second blank-separated word of the status line, -1 without
        // three words.
        int GetStatusCode() const;

        CString HeaderCode = "[NotInitialized]";
        CHTTPHeaders_ Headers;
    };

    // One request: the caller reads the body through Request; destruction
    // closes the request handle, then the connection handle.
    class CHTTPRequest
    {
    public:
        CHTTPRequest() = default;
        ~CHTTPRequest();
        CHTTPRequest(const CHTTPRequest&) = delete;
        CHTTPRequest& operator=(const CHTTPRequest&) = delete;

        HINTERNET Connection = NULL;
        HINTERNET Request = NULL;
        CHTTPHeaders Headers;
    };

    // The options' bit that accepts any status code.
    static constexpr DWORD OptionAcceptAnyStatus = 0x1;
    // The request flags used when none are set.
    static constexpr DWORD DefaultRequestFlags =
        INTERNET_FLAG_KEEP_CONNECTION | INTERNET_FLAG_RESYNCHRONIZE | INTERNET_FLAG_HYPERLINK | INTERNET_FLAG_NEED_FILE;

    CHTTPEx();
    virtual ~CHTTPEx();
    CHTTPEx(const CHTTPEx&) = delete;
    CHTTPEx& operator=(const CHTTPEx&) = delete;

    // Hooks around the request's steps; their results are not examined.
    virtual BOOL OnBeforeOpenRequest(CHTTPRequest& request);
    virtual BOOL OnAfterOpenRequest(CHTTPRequest& request);
    virtual BOOL OnBeforeSendRequest(CHTTPRequest& request);
    virtual BOOL OnAfterSendRequest(CHTTPRequest& request);

    // The internet handle with the machine's proxy configuration.
    BOOL OpenInternet();
    // The proxy configuration of the handle (NULL: the process's).
    BOOL QueryProxy(HINTERNET internet, CString& proxy, CString& proxyBypass, DWORD& accessType,
                    CString& accessName);
    // The canonical URL, or "Unable to convert URL (canonicalize).".
    CString CanonicalizeUrl(LPCTSTR url);
    // One POST; TRUE when it was sent and its status accepted.
    BOOL SendRequest(CHTTPRequest& request, LPCTSTR url, LPCTSTR headers, DWORD headersLength, const BYTE* body,
                     DWORD bodyLength);
    BOOL QueryResponseHeaders(CHTTPHeaders& headers, HINTERNET request);
    // The UTF-8 bytes of the text appended; always TRUE.
    static BOOL AppendUTF8(LPCTSTR text, std::string& bytes);
    // The UTF-16 units of the text, U+FFFD for a byte that starts no UTF-8
    // sequence.
    static std::u16string TextToUtf16(LPCTSTR text);
    // The header text with the values of its Authorization lines masked, for
    // traces.
    static CString MaskAuthorization(LPCTSTR headers, DWORD length);
    // A proxy list ("[scheme=][scheme://][user[:password]@]host[:port]"
    // entries between blanks or semicolons) with the user name and password
    // of each entry masked, for messages.
    static CString MaskProxyCredentials(LPCTSTR proxyList);

    // The request flags for a URL of that scheme.
    DWORD GetRequestFlags(INTERNET_SCHEME scheme) const;
    void SetRequestFlags(DWORD flags) { m_requestFlags = flags; }
    void SetOptions(DWORD options) { m_options = options; }
    void SetProxyCredentials(LPCTSTR userName, LPCTSTR password);

    // The proxy configuration of the open handle, as messages show it: the
    // proxies' credentials masked.
    const CString& GetProxy() const { return m_proxy; }
    const CString& GetAccessName() const { return m_accessName; }

    // The logger "qorlog.common.HTTP", shared with the push senders.
    static CLogger& GetLogger();

private:
    BOOL Fail(const CString& text);

    HINTERNET m_internet = NULL;
    CString m_proxy;
    CString m_proxyBypass;
    CString m_accessName;
    DWORD m_accessType = INTERNET_OPEN_TYPE_DIRECT;
    CString m_userAgent = "MaltroHttpAgent/1.0";
    CString m_proxyUserName;
    CString m_proxyPassword;
    DWORD m_options = 0;
    DWORD m_requestFlags = 0;
};
