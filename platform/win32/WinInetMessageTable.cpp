// The English message table of the built-in "wininet.dll" module: the error
// codes of the WinINet functions with their documented texts. The codes are
// given as numbers here; their names belong to the WinINet stand-in.
#include "platform/win32/internal/MessageTable.h"

namespace {

// Entries must stay in strictly ascending order of id, so a new code goes in at its numeric place
// and not at the end. Gaps are allowed: 12035 and 12051 have no entry, and the ids jump from 12057
// to 12110. A long text is split into adjacent literals that the compiler joins, so each piece but
// the last needs its trailing space, and the CR LF belongs on the last piece alone. No text holds
// a percent sign, which FormatMessage by default reads as the start of an insert sequence; keep
// that in mind when adding one.
constexpr QvMessageEntry g_winInetMessages[] = {
    {12001, // ERROR_INTERNET_OUT_OF_HANDLES
     "No more handles could be generated at this time.\r\n"},
    {12002, // ERROR_INTERNET_TIMEOUT
     "The request has timed out.\r\n"},
    {12003, // ERROR_INTERNET_EXTENDED_ERROR
     "An extended error was returned from the server. This is typically a string or buffer containing a verbose "
     "error message. Call InternetGetLastResponseInfo to retrieve the error text.\r\n"},
    {12004, // ERROR_INTERNET_INTERNAL_ERROR
     "An internal error has occurred.\r\n"},
    {12005, // ERROR_INTERNET_INVALID_URL
     "The URL is invalid.\r\n"},
    {12006, // ERROR_INTERNET_UNRECOGNIZED_SCHEME
     "The URL scheme could not be recognized, or is not supported.\r\n"},
    {12007, // ERROR_INTERNET_NAME_NOT_RESOLVED
     "The server name could not be resolved.\r\n"},
    {12008, // ERROR_INTERNET_PROTOCOL_NOT_FOUND
     "The requested protocol could not be located.\r\n"},
    {12009, // ERROR_INTERNET_INVALID_OPTION
     "A request to InternetQueryOption or InternetSetOption specified an invalid option value.\r\n"},
    {12010, // ERROR_INTERNET_BAD_OPTION_LENGTH
     "The length of an option supplied to InternetQueryOption or InternetSetOption is incorrect for the type of "
     "option specified.\r\n"},
    {12011, // ERROR_INTERNET_OPTION_NOT_SETTABLE
     "The requested option cannot be set, only queried.\r\n"},
    {12012, // ERROR_INTERNET_SHUTDOWN
     "WinINet support is being shut down or unloaded.\r\n"},
    {12013, // ERROR_INTERNET_INCORRECT_USER_NAME
     "The request to connect and log on to an FTP server could not be completed because the supplied user name is "
     "incorrect.\r\n"},
    {12014, // ERROR_INTERNET_INCORRECT_PASSWORD
     "The request to connect and log on to an FTP server could not be completed because the supplied password is "
     "incorrect.\r\n"},
    {12015, // ERROR_INTERNET_LOGIN_FAILURE
     "The request to connect and log on to an FTP server failed.\r\n"},
    {12016, // ERROR_INTERNET_INVALID_OPERATION
     "The requested operation is invalid.\r\n"},
    {12017, // ERROR_INTERNET_OPERATION_CANCELLED
     "The operation was canceled, usually because the handle on which the request was operating was closed before "
     "the operation completed.\r\n"},
    {12018, // ERROR_INTERNET_INCORRECT_HANDLE_TYPE
     "The type of handle supplied is incorrect for this operation.\r\n"},
    {12019, // ERROR_INTERNET_INCORRECT_HANDLE_STATE
     "The requested operation cannot be carried out because the handle supplied is not in the correct state.\r\n"},
    {12020, // ERROR_INTERNET_NOT_PROXY_REQUEST
     "The request cannot be made via a proxy.\r\n"},
    {12021, // ERROR_INTERNET_REGISTRY_VALUE_NOT_FOUND
     "A required registry value could not be located.\r\n"},
    {12022, // ERROR_INTERNET_BAD_REGISTRY_PARAMETER
     "A required registry value was located but is an incorrect type or has an invalid value.\r\n"},
    {12023, // ERROR_INTERNET_NO_DIRECT_ACCESS
     "Direct network access cannot be made at this time.\r\n"},
    {12024, // ERROR_INTERNET_NO_CONTEXT
     "An asynchronous request could not be made because a zero context value was supplied.\r\n"},
    {12025, // ERROR_INTERNET_NO_CALLBACK
     "An asynchronous request could not be made because a callback function has not been set.\r\n"},
    {12026, // ERROR_INTERNET_REQUEST_PENDING
     "The required operation could not be completed because one or more requests are pending.\r\n"},
    {12027, // ERROR_INTERNET_INCORRECT_FORMAT
     "The format of the request is invalid.\r\n"},
    {12028, // ERROR_INTERNET_ITEM_NOT_FOUND
     "The requested item could not be located.\r\n"},
    {12029, // ERROR_INTERNET_CANNOT_CONNECT
     "The attempt to connect to the server failed.\r\n"},
    {12030, // ERROR_INTERNET_CONNECTION_ABORTED
     "The connection with the server has been terminated.\r\n"},
    {12031, // ERROR_INTERNET_CONNECTION_RESET
     "The connection with the server has been reset.\r\n"},
    {12032, // ERROR_INTERNET_FORCE_RETRY
     "The function needs to redo the request.\r\n"},
    {12033, // ERROR_INTERNET_INVALID_PROXY_REQUEST
     "The request to the proxy was invalid.\r\n"},
    {12034, // ERROR_INTERNET_NEED_UI
     "A user interface or other blocking operation has been requested.\r\n"},
    {12036, // ERROR_INTERNET_HANDLE_EXISTS
     "The request failed because the handle already exists.\r\n"},
    {12037, // ERROR_INTERNET_SEC_CERT_DATE_INVALID
     "SSL certificate date that was received from the server is bad. The certificate is expired.\r\n"},
    {12038, // ERROR_INTERNET_SEC_CERT_CN_INVALID
     "SSL certificate common name (host name field) is incorrect for example, if you entered www.server.com and the "
     "common name on the certificate says www.different.com.\r\n"},
    {12039, // ERROR_INTERNET_HTTP_TO_HTTPS_ON_REDIR
     "The application is moving from a non-SSL to an SSL connection because of a redirect.\r\n"},
    {12040, // ERROR_INTERNET_HTTPS_TO_HTTP_ON_REDIR
     "The application is moving from an SSL to an non-SSL connection because of a redirect.\r\n"},
    {12041, // ERROR_INTERNET_MIXED_SECURITY
     "The content is not entirely secure. Some of the content being viewed may have come from unsecured servers.\r\n"},
    {12042, // ERROR_INTERNET_CHG_POST_IS_NON_SECURE
     "The application is posting and attempting to change multiple lines of text on a server that is not secure.\r\n"},
    {12043, // ERROR_INTERNET_POST_IS_NON_SECURE
     "The application is posting data to a server that is not secure.\r\n"},
    {12044, // ERROR_INTERNET_CLIENT_AUTH_CERT_NEEDED
     "The server is requesting client authentication.\r\n"},
    {12045, // ERROR_INTERNET_INVALID_CA
     "The function is unfamiliar with the Certificate Authority that generated the server's certificate.\r\n"},
    {12046, // ERROR_INTERNET_CLIENT_AUTH_NOT_SETUP
     "Client authorization is not set up on this computer.\r\n"},
    {12047, // ERROR_INTERNET_ASYNC_THREAD_FAILED
     "The application could not start an asynchronous thread.\r\n"},
    {12048, // ERROR_INTERNET_REDIRECT_SCHEME_CHANGE
     "The function could not handle the redirection, because the scheme changed (for example, HTTP to FTP).\r\n"},
    {12049, // ERROR_INTERNET_DIALOG_PENDING
     "Another thread has a password dialog box in progress.\r\n"},
    {12050, // ERROR_INTERNET_RETRY_DIALOG
     "The dialog box should be retried.\r\n"},
    {12052, // ERROR_INTERNET_HTTPS_HTTP_SUBMIT_REDIR
     "The data being submitted to an SSL connection is being redirected to a non-SSL connection.\r\n"},
    {12053, // ERROR_INTERNET_INSERT_CDROM
     "The request requires a CD-ROM to be inserted in the CD-ROM drive to locate the resource requested.\r\n"},
    {12054, // ERROR_INTERNET_FORTEZZA_LOGIN_NEEDED
     "The requested resource requires Fortezza authentication.\r\n"},
    {12055, // ERROR_INTERNET_SEC_CERT_ERRORS
     "The SSL certificate contains errors.\r\n"},
    {12056, // ERROR_INTERNET_SEC_CERT_NO_REV
     "The SSL certificate was not revoked.\r\n"},
    {12057, // ERROR_INTERNET_SEC_CERT_REV_FAILED
     "Revocation of the SSL certificate failed.\r\n"},
    {12110, // ERROR_FTP_TRANSFER_IN_PROGRESS
     "The requested operation cannot be made on the FTP session handle because an operation is already in "
     "progress.\r\n"},
    {12111, // ERROR_FTP_DROPPED
     "The FTP operation was not completed because the session was aborted.\r\n"},
    {12112, // ERROR_FTP_NO_PASSIVE_MODE
     "Passive mode is not available on the server.\r\n"},
    {12130, // ERROR_GOPHER_PROTOCOL_ERROR
     "An error was detected while parsing data returned from the Gopher server.\r\n"},
    {12131, // ERROR_GOPHER_NOT_FILE
     "The request must be made for a file locator.\r\n"},
    {12132, // ERROR_GOPHER_DATA_ERROR
     "An error was detected while receiving data from the Gopher server.\r\n"},
    {12133, // ERROR_GOPHER_END_OF_DATA
     "The end of the data has been reached.\r\n"},
    {12134, // ERROR_GOPHER_INVALID_LOCATOR
     "The supplied locator is not valid.\r\n"},
    {12135, // ERROR_GOPHER_INCORRECT_LOCATOR_TYPE
     "The type of the locator is not correct for this operation.\r\n"},
    {12136, // ERROR_GOPHER_NOT_GOPHER_PLUS
     "The requested operation can be made only against a Gopher+ server, or with a locator that specifies a Gopher+ "
     "operation.\r\n"},
    {12137, // ERROR_GOPHER_ATTRIBUTE_NOT_FOUND
     "The requested attribute could not be located.\r\n"},
    {12138, // ERROR_GOPHER_UNKNOWN_LOCATOR
     "The locator type is unknown.\r\n"},
    {12150, // ERROR_HTTP_HEADER_NOT_FOUND
     "The requested header could not be located.\r\n"},
    {12151, // ERROR_HTTP_DOWNLEVEL_SERVER
     "The server did not return any headers.\r\n"},
    {12152, // ERROR_HTTP_INVALID_SERVER_RESPONSE
     "The server response could not be parsed.\r\n"},
    {12153, // ERROR_HTTP_INVALID_HEADER
     "The supplied header is invalid.\r\n"},
    {12154, // ERROR_HTTP_INVALID_QUERY_REQUEST
     "The request made to HttpQueryInfo is invalid.\r\n"},
    {12155, // ERROR_HTTP_HEADER_ALREADY_EXISTS
     "The header could not be added because it already exists.\r\n"},
    {12156, // ERROR_HTTP_REDIRECT_FAILED
     "The redirection failed because either the scheme changed (for example, HTTP to FTP) or all attempts made to "
     "redirect failed (default is five attempts).\r\n"},
    {12157, // ERROR_INTERNET_SECURITY_CHANNEL_ERROR
     "The application experienced an internal error loading the SSL libraries.\r\n"},
    {12158, // ERROR_INTERNET_UNABLE_TO_CACHE_FILE
     "The function was unable to cache the file.\r\n"},
    {12159, // ERROR_INTERNET_TCPIP_NOT_INSTALLED
     "The required protocol stack is not loaded and the application cannot start WinSock.\r\n"},
    {12160, // ERROR_HTTP_NOT_REDIRECTED
     "The HTTP request was not redirected.\r\n"},
    {12161, // ERROR_HTTP_COOKIE_NEEDS_CONFIRMATION
     "The HTTP cookie requires confirmation.\r\n"},
    {12162, // ERROR_HTTP_COOKIE_DECLINED
     "The HTTP cookie was declined by the server.\r\n"},
    {12163, // ERROR_INTERNET_DISCONNECTED
     "The Internet connection has been lost.\r\n"},
    {12164, // ERROR_INTERNET_SERVER_UNREACHABLE
     "The website or server indicated is unreachable.\r\n"},
    {12165, // ERROR_INTERNET_PROXY_SERVER_UNREACHABLE
     "The designated proxy server cannot be reached.\r\n"},
    {12166, // ERROR_INTERNET_BAD_AUTO_PROXY_SCRIPT
     "There was an error in the automatic proxy configuration script.\r\n"},
    {12167, // ERROR_INTERNET_UNABLE_TO_DOWNLOAD_SCRIPT
     "The automatic proxy configuration script could not be downloaded. The INTERNET_FLAG_MUST_CACHE_REQUEST flag "
     "was set.\r\n"},
    {12168, // ERROR_HTTP_REDIRECT_NEEDS_CONFIRMATION
     "The redirection requires user confirmation.\r\n"},
    {12169, // ERROR_INTERNET_SEC_INVALID_CERT
     "The SSL certificate is invalid.\r\n"},
    {12170, // ERROR_INTERNET_SEC_CERT_REVOKED
     "The SSL certificate was revoked.\r\n"},
    {12171, // ERROR_INTERNET_FAILED_DUETOSECURITYCHECK
     "The function failed due to a security check.\r\n"},
    {12172, // ERROR_INTERNET_NOT_INITIALIZED
     "Initialization of the WinINet API has not occurred. Indicates that a higher-level function, such as "
     "InternetOpen, has not been called yet.\r\n"},
    {12173, // ERROR_INTERNET_NEED_MSN_SSPI_PKG
     "Not currently implemented.\r\n"},
    {12174, // ERROR_INTERNET_LOGIN_FAILURE_DISPLAY_ENTITY_BODY
     "The MS-Logoff digest header has been returned from the website. This header specifically instructs the digest "
     "package to purge credentials for the associated realm. This error will only be returned if "
     "INTERNET_ERROR_MASK_LOGIN_FAILURE_DISPLAY_ENTITY_BODY option has been set; otherwise, "
     "ERROR_INTERNET_LOGIN_FAILURE is returned.\r\n"},
    {12175, // ERROR_INTERNET_DECODING_FAILED
     "WinINet failed to perform content decoding on the response.\r\n"},
};

// Compares each id with the one before it and refuses equal ids as well as falling ones. 12034
// followed by 12036 passes; the same two swapped, or 12029 entered twice, stop the build. Without
// this check a misplaced entry would still compile, and the search could then miss an id that is
// in the table. The check covers the ids only: a wrong text or a lost CR LF goes unnoticed. It
// stands inside the namespace, after the array, because it needs the complete table and its
// length.
static_assert(QvIsSortedById(g_winInetMessages), "the WinINet message table is sorted by id");

} // namespace

// Hands the id unchanged to the shared lookup: 12029 gives the text about the failed connection
// attempt, while 12035, which falls in a gap, and ids below 12001 or above 12175 give NULL, so the
// caller must test the result before using it. An HRESULT that wraps a code, such as 0x80072EFD
// for 12029, is not unwrapped and finds nothing. The text is a string literal with its CR LF still
// attached: it stays valid for as long as the module is loaded, and the caller must neither free
// nor change it. The table is constant, so concurrent calls need no lock.
const char* QvWinInetMessageText(DWORD messageId)
{
    // The array turns into a bare pointer when it is passed, so its length has to be worked out
    // here, where its full type is still known. Dividing the size of the whole array by that of
    // one entry gives the number of entries, not of bytes: with 16-byte entries on a 64-bit host,
    // the 93 listed take 1488 bytes, and 1488 / 16 is 93. The count follows the table by itself
    // when entries are added or removed. Passing the byte size instead would let the search read
    // far past the end.
    return QvFindMessage(g_winInetMessages, sizeof(g_winInetMessages) / sizeof(g_winInetMessages[0]), messageId);
}
