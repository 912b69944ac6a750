#pragma once
// The document sheet's web links page: each button asks the maker's toolkit
// module (KQDRVTD, beside the driver) for the address of one web service for
// the printer, writes a local page that redirects to it and opens that page
// in the user's browser.
#include "platform/ui/Window.h"
#include "platform/win32/Types.h"

struct UiData;

enum : int { WEB_NO_MEMORY = 600, WEB_NO_BROWSER = 602, WEB_NO_ADDRESS = 503 };
enum : int { WEB_BROWSER_NONE = 0, WEB_BROWSER_HTM = 1, WEB_BROWSER_HTML = 2 };
// The toolkit's address buffer, in bytes, and the caller's in characters.
enum : DWORD { WEB_URL_CHARS = 256 };
enum : WORD { WEB_STATUS_OK = 0, WEB_STATUS_PAGE_SERVICE = 48 };
enum : WORD { WEB_LANGUAGE_ENGLISH_US = 1033 };

// The toolkit's exports, 8-bit texts; a configuration is a handle, 0 for none.
typedef DWORD_PTR(WINAPI* PFN_PtIniOpen2)(LPCSTR configurationFile, int mode);
typedef WORD(WINAPI* PFN_PtWebGetURL)(WORD familyCode, WORD requestKind, WORD languageCode, LPSTR buffer, int size,
                                      DWORD_PTR configuration);
typedef WORD(WINAPI* PFN_PtWebGetCGIURL)(WORD familyCode, LONG throughput, WORD requestKind, WORD languageCode,
                                         LPSTR buffer, int size, DWORD_PTR configuration);
typedef void(WINAPI* PFN_PtIniClose)(DWORD_PTR configuration);

// The toolkit's family code of a PPD family number.
WORD GetWebFamilyCode(WORD familyNumber);

// The browser that opens pages: WEB_BROWSER_HTM or WEB_BROWSER_HTML after
// the extension whose association gave a command, with the command's
// program in the buffer of size characters (empty when that file is not
// there or does not fit); WEB_BROWSER_NONE when neither has one.
int IsInternetBrowser(LPWSTR browser, DWORD size);

// The toolkit's language code of the language resource module named
// (the same name beside the driver when that file has no version block),
// by the language of the block's first translation; the language id itself
// when raw. 1033 without a version block. The name is copied to path
// (MAX_PATH characters) when one is given.
WORD GetDrvLanguage(LPCWSTR fileName, LPWSTR path, BOOL raw);

// The address of a request kind from the toolkit into address
// (WEB_URL_CHARS characters, empty when none): 0 when one was produced,
// else 1, the toolkit's failure reported.
int GetURLwithPTAPI(WORD requestKind, WORD languageCode, WORD familyNumber, LONG throughput, LPWSTR address,
                    LPCWSTR serviceName, BOOL webModel);

// Writes the page that redirects the browser to the address in the user's
// temporary folder and gives its path (MAX_PATH characters): 0, or -1 when
// every name was taken by something other than an earlier page of the
// user's own (a plain file the user owns), which is replaced.
int CreateURLFile(LPCWSTR address, LPWSTR path, int browserKind);

// What a button of the page does: the shell's result of opening the
// redirection page, WEB_NO_BROWSER without a browser, -1 when no page could
// be written.
int OnWebButtons(int buttonId, const UiData* uiData);

// The web links page's dialog procedure; its parameter is the sheet's UiData.
INT_PTR CALLBACK fnWebDlg(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam);
