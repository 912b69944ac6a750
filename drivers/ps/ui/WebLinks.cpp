// The toolkit is loaded by its full path beside the driver and released
// after each request: a module of that name found elsewhere never runs in
// the caller's process. Its address reaches a page the browser interprets,
// so only web addresses are written there, escaped; the page is the user's
// alone, always a new file: an earlier one of the user's own is replaced,
// never written through, and any other file of its name is left alone.
#include "WebLinks.h"

#include <algorithm>
#include <cctype>
#include <cstring>
#include <new>
#include <string>

#include "CompanionFiles.h"
#include "FormIcons.h"
#include "HlvSpooler.h"
#include "ModuleInit.h"
#include "PagePattern.h"
#include "ErrorMessages.h"
#include "PpdObj.h"
#include "SheetStrings.h"
#include "StrCopy.h"
#include "UiData.h"
#include "UrlDialog.h"
#include "WebAccess.h"
#include "platform/gdi/WinGdi.h"
#include "platform/registry/WinReg.h"
#include "platform/shell/ShellApi.h"
#include "platform/ui/Dialog.h"
#include "platform/ui/Help.h"
#include "platform/ui/PrSht.h"
#include "platform/ui/Resource.h"
#include "platform/ui/WinVer.h"
#include "platform/win32/File.h"
#include "platform/win32/Memory.h"
#include "platform/win32/Locale.h"
#include "platform/win32/Module.h"
#include "platform/win32/Process.h"
#include "platform/win32/Security.h"
#include "platform/win32/Token.h"
#include "platform/win32/Utf16.h"

namespace {

// The names tell the unit: 512 command bytes are 256 characters, while the class and redirect
// sizes already count characters. Buffers measured in bytes are divided by sizeof(WCHAR) where
// they are declared.
enum : DWORD { COMMAND_BYTES = 512, CLASS_CHARS = 256, MANUFACTURER_BYTES = 160, REDIRECT_TEXT_CHARS = 128 };
enum : UINT { IDS_REDIRECTING = 585 };
enum : int { REDIRECT_NAMES = 10, ADDRESS_TEMPLATE = 309, TITLE_CONTROL = 2020 };
// LANGUAGE_NO_MEMORY travels in the same WORD as a real language, so callers of GetDrvLanguage
// must test for it before they use the value.
enum : WORD { LANGUAGE_ENGLISH_UK = 2057, LANGUAGE_NO_MEMORY = 0xFFFF };

// The buttons that ask the toolkit for an address and the kind each asks for.
struct TWebButton {
    int id;
    WORD requestKind;
};
// 2013 is absent because that button opens the address dialog instead of asking the toolkit. A
// button added here must lie between FIRST_BUTTON and LAST_BUTTON, or fnWebDlg will not disable it
// with the others.
const TWebButton kWebButtons[] = {{2010, 1}, {2011, 6}, {2012, 7}, {2014, 3}, {2015, 8}};
enum : int { FIRST_BUTTON = 2010, ADDRESS_BUTTON = 2013, LAST_BUTTON = 2015 };
// Each number is both a control of the page and the bitmap resource drawn over it, so dialog
// template and pictures must be numbered alike.
enum : int { FIRST_BITMAP = 2021, LAST_BITMAP = 2025 };
const COLORREF kPictureTransparent = RGB(0, 255, 0);

// Control and help topic pairs, as WinHelp takes them.
const DWORD kHelpTopics[] = {2010, 6600, 2012, 6601, 2011, 6602, 2014, 6603, 2013, 6604, 2015, 6605, 0, 0};

// Family numbers 1 to 11.
const WORD kFamilyCodes[] = {10, 17, 6, 3, 7, 5, 1, 0, 4, 10, 18};
enum : WORD { FAMILY_UNLISTED = 10, FAMILY_PASSED_ON = 20 };

struct TLanguageCode {
    WORD languageId;
    WORD code;
};
const TLanguageCode kLanguageCodes[] = {{1028, 14}, {1030, 5},  {1031, 2},  {1034, 4},  {1035, 9},  {1036, 1},
                                        {1040, 3},  {1041, 12}, {1043, 7},  {1044, 6},  {1045, 20}, {1046, 10},
                                        {1049, 22}, {1053, 8},  {2052, 13}, {2058, 4},  {2067, 7},  {2068, 6},
                                        {2070, 10}, {3084, 1}};
// Languages outside the table that the toolkit answers in US English.
const WORD kEnglishLanguages[] = {2055, 2060, 2064, 2074, 4108};
enum : WORD { FIRST_ENGLISH_RANGE = 1025, LAST_ENGLISH_RANGE = 1057, LANGUAGE_ENGLISH_US_ID = 1033 };

// The order of the tests decides the result. 1033 lies inside the range 1025 to 1057 and must be
// settled first; the table must come before the range, or 1036 would get the US English code
// instead of 1. 1025, in the range but not in the table, does get the US English code, and 1058
// matches nothing and gives 0.
WORD LanguageCode(WORD languageId)
{
    if (languageId == LANGUAGE_ENGLISH_US_ID)
        return GetUserDefaultLangID() == LANGUAGE_ENGLISH_UK ? 15 : 0;
    for (const TLanguageCode& row : kLanguageCodes)
        if (row.languageId == languageId)
            return row.code;
    if ((languageId >= FIRST_ENGLISH_RANGE && languageId <= LAST_ENGLISH_RANGE)
        || std::find(std::begin(kEnglishLanguages), std::end(kEnglishLanguages), languageId)
               != std::end(kEnglishLanguages))
        return WEB_LANGUAGE_ENGLISH_US;
    return 0;
}

// The size counts characters and must be at least 1, because size - 1 would wrap at 0. A longer
// text is cut: "abcdef" into a size of 4 leaves "abc" and the terminator.
void CopyOut(const std::u16string& text, LPWSTR buffer, DWORD size)
{
    const size_t length = std::min<size_t>(text.size(), size - 1);
    std::memcpy(buffer, text.data(), length * sizeof(WCHAR));
    buffer[length] = 0;
}

// The colon counts as a separator so that "C:driver.dll" gives "driver.dll"; a name without any
// separator comes back whole.
std::u16string BaseName(LPCWSTR path)
{
    const std::u16string text = path;
    const size_t slash = text.find_last_of(u"\\/:");
    return slash == std::u16string::npos ? text : text.substr(slash + 1);
}

// The default value of a key of the classes root, in at most size bytes.
bool ClassText(const std::u16string& path, DWORD size, std::u16string* text)
{
    HKEY key = nullptr;
    if (RegOpenKeyExW(HKEY_CLASSES_ROOT, path.c_str(), 0, KEY_READ, &key) != ERROR_SUCCESS)
        return false;
    // The buffer has one zero character more than the query may fill, so a value stored without a
    // terminator still ends. Taking it over through c_str() then drops everything from the first
    // terminator on.
    std::u16string buffer(size / sizeof(WCHAR) + 1, u'\0');
    DWORD type = 0, read = size;
    const LONG status = RegQueryValueExW(key, nullptr, nullptr, &type, reinterpret_cast<LPBYTE>(buffer.data()), &read);
    RegCloseKey(key);
    if (status != ERROR_SUCCESS || (type != REG_SZ && type != REG_EXPAND_SZ))
        return false;
    *text = buffer.c_str();
    return !text->empty();
}

// The program of an open command: a quoted path, else the text up to the
// first quote, "%" or "-" less one blank or tab before it.
std::u16string CommandProgram(const std::u16string& command)
{
    // For "C:\b.exe" in quotes the closing quote is at index 9, so 8 characters are taken from
    // index 1. Without a closing quote the count is huge and substr takes the rest of the text.
    if (!command.empty() && command[0] == u'"')
        return command.substr(1, command.find(u'"', 1) - 1);
    std::u16string program = command.substr(0, command.find_first_of(u"\"%-"));
    // A command cut at "%", such as C:\b.exe %1, still ends in the blank before the mark, which
    // would spoil the file lookup. A command with none of the marks was not cut and is left as it
    // stands.
    if (program.size() < command.size() && !program.empty() && (program.back() == u' ' || program.back() == u'\t'))
        program.pop_back();
    return program;
}

// The toolkit loaded from the driver's folder, released with the object.
class CToolkit
{
public:
    // Failure to build the path or to load the module is not reported here; it leaves m_module
    // null, which Loaded tells.
    CToolkit()
    {
        WCHAR path[MAX_PATH];
        if (GetCompanionPath(GetFileName_MainToolkitUtilDLL(), path, MAX_PATH))
            m_module = LoadLibraryW(path);
    }
    ~CToolkit()
    {
        if (m_module)
            FreeLibrary(m_module);
    }
    // A copy would hold the same module handle and release it a second time.
    CToolkit(const CToolkit&) = delete;
    CToolkit& operator=(const CToolkit&) = delete;

    bool Loaded() const { return m_module != nullptr; }
    // Call only when Loaded is true. The result is null when the toolkit has no such function, and
    // it must not be used once the object is gone, since the module goes with it. Nothing checks T
    // against the real function, so the type must be the matching one.
    template <typename T> T Function(const char* name) const
    {
        return reinterpret_cast<T>(reinterpret_cast<void*>(GetProcAddress(m_module, name)));
    }

private:
    HMODULE m_module = nullptr;
};

// The toolkit's answer, whatever it left in the buffer, as a terminated text.
struct TToolkitAnswer {
    char text[WEB_URL_CHARS];
    WORD status;
};
// Takes the place of the toolkit's status when a function is not exported, so that a missing
// function runs through the same tests as an answer.
enum : WORD { STATUS_NO_FUNCTION = 0xFFFF };

bool IsWebAddress(const std::u16string& address)
{
    std::string scheme;
    for (char16_t c : address.substr(0, 8))
        scheme += char(c < 128 ? std::tolower(int(c)) : '?');
    return scheme.rfind("http://", 0) == 0 || scheme.rfind("https://", 0) == 0;
}

// The address is placed inside a double-quoted attribute, which a bare quote would end. Each
// source character is replaced once, in a single pass, so the ampersands that the replacements
// bring in are not escaped again.
std::u16string HtmlEscaped(const std::u16string& text)
{
    std::u16string escaped;
    for (char16_t c : text) {
        switch (c) {
        case u'&': escaped += u"&amp;"; break;
        case u'<': escaped += u"&lt;"; break;
        case u'>': escaped += u"&gt;"; break;
        case u'"': escaped += u"&quot;"; break;
        case u'\'': escaped += u"&#39;"; break;
        default: escaped += c; break;
        }
    }
    return escaped;
}

// Readable and writable by the calling account alone; false when its
// account cannot be told.
class COwnerOnly
{
public:
    COwnerOnly()
    {
        HANDLE token = nullptr;
        // An impersonating thread has a token of its own, and that account is the one meant; the
        // process token serves when the thread's cannot be opened.
        if (!OpenThreadToken(GetCurrentThread(), TOKEN_QUERY, TRUE, &token)
            && !OpenProcessToken(GetCurrentProcess(), TOKEN_QUERY, &token))
            return;
        DWORD needed = 0;
        // This first call has no buffer and only asks for the size; its failure is expected, and a
        // size left at 0 counts as an unknown account.
        GetTokenInformation(token, TokenUser, nullptr, 0, &needed);
        m_user.resize(needed);
        const bool known = needed && GetTokenInformation(token, TokenUser, m_user.data(), needed, &needed);
        CloseHandle(token);
        if (!known)
            return;
        PSID sid = reinterpret_cast<const TOKEN_USER*>(m_user.data())->User.Sid;
        // ACCESS_ALLOWED_ACE already contains the first DWORD of the SID, so that DWORD is taken
        // off before the SID's full length is added. A SID of 28 bytes gives 8 + 12 - 4 + 28 = 44.
        const DWORD size = sizeof(ACL) + sizeof(ACCESS_ALLOWED_ACE) - sizeof(DWORD) + GetLengthSid(sid);
        m_acl.resize(size);
        PACL acl = reinterpret_cast<PACL>(m_acl.data());
        m_ready = InitializeAcl(acl, size, ACL_REVISION) && AddAccessAllowedAce(acl, ACL_REVISION, GENERIC_ALL, sid)
                  && InitializeSecurityDescriptor(&m_descriptor, SECURITY_DESCRIPTOR_REVISION)
                  && SetSecurityDescriptorDacl(&m_descriptor, TRUE, acl, FALSE);
        // The attributes point at this object's descriptor, which points at the list in m_acl. The
        // object must therefore stay in place, uncopied, until the last file has been created with
        // them.
        m_attributes = {sizeof(m_attributes), &m_descriptor, FALSE};
    }
    LPSECURITY_ATTRIBUTES Attributes() { return m_ready ? &m_attributes : nullptr; }

    // Whether the name is a plain file of the calling account: not a
    // folder, not a link to elsewhere, not another's.
    bool IsOwnPlainFile(const std::string& name) const
    {
        // Without m_ready there may be no account in m_user to compare with. That case and every
        // failed query below answer false, which makes CreateURLFile leave the file alone and try
        // its next name.
        const DWORD attributes = GetFileAttributesA(name.c_str());
        if (!m_ready || attributes == INVALID_FILE_ATTRIBUTES
            || (attributes & (FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_REPARSE_POINT)))
            return false;
        DWORD needed = 0;
        GetFileSecurityA(name.c_str(), OWNER_SECURITY_INFORMATION, nullptr, 0, &needed);
        std::string descriptor(needed, '\0');
        PSID owner = nullptr;
        BOOL defaulted = FALSE;
        // The owner is a pointer into the descriptor text, so both must be used while that text
        // lives. The first query above supplied only the size.
        return needed
               && GetFileSecurityA(name.c_str(), OWNER_SECURITY_INFORMATION, descriptor.data(), needed, &needed)
               && GetSecurityDescriptorOwner(descriptor.data(), &owner, &defaulted) && owner
               && EqualSid(owner, reinterpret_cast<const TOKEN_USER*>(m_user.data())->User.Sid);
    }

private:
    std::string m_user;
    std::string m_acl;
    SECURITY_DESCRIPTOR m_descriptor = {};
    SECURITY_ATTRIBUTES m_attributes = {};
    bool m_ready = false;
};

// Reads digits up to the first other character: "17abc" gives 17, a null or digitless text 0. The
// value is capped at each step, so "70000" gives 65535 and a long row of digits cannot overflow
// the DWORD.
WORD LeadingNumber(LPCSTR text)
{
    DWORD number = 0;
    for (; text && *text >= '0' && *text <= '9'; ++text)
        number = std::min<DWORD>(number * 10 + DWORD(*text - '0'), 0xFFFF);
    return WORD(number);
}

} // namespace

// Translates a family number for the toolkit: 1 gives 10, 2 gives 17 and 11 gives 18 from the
// table. 0 and 12 to 19 give FAMILY_UNLISTED, and numbers from 20 up pass unchanged.
WORD GetWebFamilyCode(WORD familyNumber)
{
    if (familyNumber >= 1 && familyNumber <= std::size(kFamilyCodes))
        return kFamilyCodes[familyNumber - 1];
    return familyNumber >= FAMILY_PASSED_ON ? familyNumber : WORD(FAMILY_UNLISTED);
}

// Follows the registered class of ".htm", then of ".html", to its open command, and returns the
// kind of the first extension that has one. The kind is returned even if the program is not found
// or does not fit; the browser text is then empty, so the two results must be judged separately.
// The size counts characters.
int IsInternetBrowser(LPWSTR browser, DWORD size)
{
    browser[0] = 0;
    const struct {
        const char16_t* extension;
        int kind;
    } kExtensions[] = {{u".htm", WEB_BROWSER_HTM}, {u".html", WEB_BROWSER_HTML}};
    for (const auto& each : kExtensions) {
        std::u16string className, command;
        if (!ClassText(each.extension, CLASS_CHARS * sizeof(WCHAR), &className)
            || !ClassText(className + u"\\shell\\open\\command", COMMAND_BYTES, &command))
            continue;
        const std::u16string program = CommandProgram(command);
        const DWORD attributes = GetFileAttributesA(QvUtf8(program.c_str()).c_str());
        if (!program.empty() && program.size() < size && attributes != INVALID_FILE_ATTRIBUTES
            && !(attributes & FILE_ATTRIBUTE_DIRECTORY))
            CopyOut(program, browser, size);
        return each.kind;
    }
    return WEB_BROWSER_NONE;
}

WORD GetDrvLanguage(LPCWSTR fileName, LPWSTR path, BOOL raw)
{
    // The caller gets the name as it was passed in, even when the companion file is the one read
    // below. The buffer must hold MAX_PATH characters.
    if (path)
        CopyOut(fileName, path, MAX_PATH);
    std::u16string source = fileName;
    DWORD size = GetFileVersionInfoSizeW(source.c_str(), nullptr);
    if (!size) {
        WCHAR companion[MAX_PATH];
        if (GetCompanionPath(BaseName(fileName).c_str(), companion, MAX_PATH)) {
            source = companion;
            size = GetFileVersionInfoSizeW(source.c_str(), nullptr);
        }
    }
    if (!size)
        return WEB_LANGUAGE_ENGLISH_US;
    BYTE* block = new (std::nothrow) BYTE[size];
    if (!block)
        return LANGUAGE_NO_MEMORY;
    LPVOID translations = nullptr;
    UINT length = 0;
    WORD languageId = 0;
    const bool found = GetFileVersionInfoW(source.c_str(), 0, size, block)
                       && VerQueryValueW(block, u"\\VarFileInfo\\Translation", &translations, &length)
                       && length >= sizeof(DWORD);
    // The translation entry starts with the language id, followed by the code page, so only the
    // first WORD is taken. It must be copied before the block is released, because the pointer
    // leads into the block.
    if (found)
        std::memcpy(&languageId, translations, sizeof(languageId));
    delete[] block;
    if (!found)
        return WEB_LANGUAGE_ENGLISH_US;
    // The raw id is what OnWebButtons asks for with a web model; other printers get the toolkit's
    // own code.
    return raw ? languageId : LanguageCode(languageId);
}

// Asks the toolkit for an address, which needs room for WEB_URL_CHARS characters and is empty on
// failure; returns 0 with an address, else 1. A printer without a web model asks PtWebGetURL
// alone. A web model asks it only when a configuration was opened, and turns to PtWebGetCGIURL
// when that answers WEB_STATUS_PAGE_SERVICE or when there was no configuration to ask with.
int GetURLwithPTAPI(WORD requestKind, WORD languageCode, WORD familyNumber, LONG throughput, LPWSTR address,
                    LPCWSTR serviceName, BOOL webModel)
{
    address[0] = 0;
    const WORD family = GetWebFamilyCode(familyNumber);
    EcommRegData settings;
    // The result can be ignored: it reports only on "IsSupported", which is not asked for, and an
    // unreadable path arrives as an empty text.
    GetRegEcomm(ECOMM_CONFIGURATION_FILE, &settings, serviceName);
    CToolkit toolkit;
    if (!toolkit.Loaded()) {
        PSError(WEB_NO_ADDRESS);
        return 1;
    }
    auto open = toolkit.Function<PFN_PtIniOpen2>("PtIniOpen2");
    auto getUrl = toolkit.Function<PFN_PtWebGetURL>("PtWebGetURL");
    auto getCgiUrl = toolkit.Function<PFN_PtWebGetCGIURL>("PtWebGetCGIURL");
    auto close = toolkit.Function<PFN_PtIniClose>("PtIniClose");
    DWORD_PTR configuration = 0;
    if (settings.configurationFile[0] && open)
        configuration = open(AnsiString(settings.configurationFile).c_str(), 1);

    bool produced = false;
    bool askCgi = webModel != FALSE;
    TToolkitAnswer answer = {};
    if (!webModel || configuration) {
        answer.status = getUrl ? getUrl(family, requestKind, languageCode, answer.text, WEB_URL_CHARS, configuration)
                               : WORD(STATUS_NO_FUNCTION);
        // The toolkit's text is not relied on to be terminated; WideString needs an end within the
        // buffer.
        answer.text[WEB_URL_CHARS - 1] = '\0';
        if (answer.status == WEB_STATUS_OK || (answer.status == WEB_STATUS_PAGE_SERVICE && !webModel)) {
            CopyOut(WideString(answer.text), address, WEB_URL_CHARS);
            produced = true;
        } else if (answer.status != WEB_STATUS_PAGE_SERVICE) {
            PSError(WEB_NO_ADDRESS);
        }
        // Any other failure was reported just above and clears the flag, so one request does not
        // show two messages.
        askCgi = webModel && answer.status == WEB_STATUS_PAGE_SERVICE;
    }
    if (askCgi) {
        // Clears the first answer, so that nothing of it can be taken for the second.
        answer = {};
        answer.status = getCgiUrl ? getCgiUrl(family, throughput, requestKind, languageCode, answer.text, WEB_URL_CHARS,
                                              configuration)
                                  : WORD(STATUS_NO_FUNCTION);
        answer.text[WEB_URL_CHARS - 1] = '\0';
        if (answer.status == WEB_STATUS_OK) {
            CopyOut(WideString(answer.text), address, WEB_URL_CHARS);
            produced = true;
        } else {
            PSError(WEB_NO_ADDRESS);
        }
    }
    // The close function lives in the toolkit, so it has to run before the toolkit object goes out
    // of scope and releases the module.
    if (configuration && close)
        close(configuration);
    return produced ? 0 : 1;
}

int CreateURLFile(LPCWSTR address, LPWSTR path, int browserKind)
{
    path[0] = 0;
    char folder[MAX_PATH];
    // A length of MAX_PATH or more means that the folder did not fit and the buffer holds no
    // usable path.
    const DWORD length = GetTempPathA(MAX_PATH, folder);
    if (length == 0 || length >= MAX_PATH)
        return -1;
    // The page must carry the extension whose open command was found, or the shell could look for
    // a program that is not registered.
    const char* extension = browserKind == WEB_BROWSER_HTM ? ".htm" : ".html";
    COwnerOnly security;
    HANDLE file = INVALID_HANDLE_VALUE;
    std::string name;
    auto createNew = [&]() {
        return CreateFileA(name.c_str(), GENERIC_WRITE, 0, security.Attributes(), CREATE_NEW,
                           FILE_ATTRIBUTE_NORMAL | FILE_FLAG_WRITE_THROUGH, nullptr);
    };
    // A name already there may be another's page, or a link to elsewhere:
    // only a file this call creates is written. An earlier page of the
    // user's own is removed first, so that the names do not run out; should
    // anything take the name meanwhile, the exclusive create refuses it.
    for (int number = 0; number < REDIRECT_NAMES && file == INVALID_HANDLE_VALUE; ++number) {
        // The folder already ends in a backslash. The names run from KwReDir.htm over KwReDir1.htm
        // to KwReDir9.htm, the first one without a number.
        name = std::string(folder) + "KwReDir" + (number ? std::to_string(number) : std::string()) + extension;
        file = createNew();
        if (file == INVALID_HANDLE_VALUE && GetLastError() == ERROR_FILE_EXISTS && security.IsOwnPlainFile(name)
            && DeleteFileA(name.c_str()))
            file = createNew();
    }
    // The path is filled in on failure too, with the last name tried, so only a result of 0 makes
    // it a page to open.
    CopyOut(QvUtf16(name), path, MAX_PATH);
    if (file == INVALID_HANDLE_VALUE)
        return -1;
    WCHAR redirecting[REDIRECT_TEXT_CHARS] = {};
    if (LoadStringW(GetLangResModule(), IDS_REDIRECTING, redirecting, REDIRECT_TEXT_CHARS) <= 0)
        redirecting[0] = 0;
    // A null address or one of another scheme leaves the target empty.
    const std::u16string target = address && IsWebAddress(address) ? HtmlEscaped(address) : std::u16string();
    const std::u16string html = u"<HTML><HEAD><TITLE>Redirection HTML page</TITLE></HEAD><BODY><b>"
                                + std::u16string(redirecting)
                                + u"</b><meta http-equiv=\"refresh\" content=\"1; url=" + target
                                + u"\"></BODY></HTML>";
    const std::string page = AnsiString(html.c_str());
    DWORD written = 0;
    // A write that stops short counts as a failure, since half a page could lack its address.
    const BOOL wrote = WriteFile(file, page.data(), DWORD(page.size()), &written, nullptr) && written == page.size();
    // The file was opened without sharing, so the browser cannot read it until the handle is
    // closed.
    CloseHandle(file);
    return wrote ? 0 : -1;
}

// Carries one button press through: find the browser, collect manufacturer, family and language,
// ask for the address, write the redirect page and open it. The result is an error code, -1 when
// the page could not be written, or what ShellExecuteA returned, where values above 32 mean
// success. The UiData must have its ppd.
int OnWebButtons(int buttonId, const UiData* uiData)
{
    WCHAR browser[MAX_PATH];
    const int browserKind = IsInternetBrowser(browser, MAX_PATH);
    if (browserKind == WEB_BROWSER_NONE) {
        PSError(WEB_NO_BROWSER);
        return WEB_NO_BROWSER;
    }
    WCHAR manufacturer[MANUFACTURER_BYTES / sizeof(WCHAR) + 1] = {};
    DWORD type = 0, needed = 0;
    if (HlvGetPrinterData(uiData->printer, u"Manufacturer", &type, reinterpret_cast<LPBYTE>(manufacturer),
                          MANUFACTURER_BYTES, &needed)
        != ERROR_SUCCESS)
        manufacturer[0] = 0;
    const PPDOBJ* ppd = uiData->ppd;
    // The web model decides four things together: the text the family number is read from, whether
    // a throughput is passed, whether the language stays raw, and which toolkit functions are
    // asked.
    const BOOL webModel = ppd->webModelId && *ppd->webModelId;
    const WORD family = LeadingNumber(webModel ? ppd->webModelId : ppd->prtFamilyId);
    const LONG throughput = webModel ? ppd->throughput : 0;
    WCHAR languageFile[MAX_PATH];
    const WORD language =
        GetDrvLanguage(GetCompanionPath(GetFileName_DrvUIHandlerLangResDLL(), languageFile, MAX_PATH)
                           ? languageFile
                           : GetFileName_DrvUIHandlerLangResDLL(),
                       nullptr, webModel);
    if (language == LANGUAGE_NO_MEMORY) {
        PSError(WEB_NO_MEMORY);
        return WEB_NO_MEMORY;
    }
    // Stays empty if no row of the table has the button's id, as no request is made then.
    WCHAR address[WEB_URL_CHARS] = {};
    for (const TWebButton& button : kWebButtons)
        if (button.id == buttonId)
            GetURLwithPTAPI(button.requestKind, language, family, throughput, address, manufacturer, webModel);
    WCHAR page[MAX_PATH];
    // Opening the last name tried would show whatever that file holds.
    if (CreateURLFile(address, page, browserKind) != 0)
        return -1;
    // The page is opened through the shell by its registered type; the program found above is not
    // started directly.
    return int(INT_PTR(ShellExecuteA(nullptr, "open", QvUtf8(page).c_str(), nullptr, nullptr, SW_SHOWNORMAL)));
}

namespace {

// What the page keeps in its window data.
struct TWebPage {
    HFONT titleFont;
    const UiData* uiData;
};

// Null until WM_INITDIALOG has stored the page and again after WM_DESTROY, so every user of it has
// to allow for null.
TWebPage* PageOf(HWND dialog)
{
    return reinterpret_cast<TWebPage*>(GetWindowLongPtrA(dialog, DWLP_USER));
}

// Each service's picture over the control of its id, which only marks the
// place: a page has no frame of its own inside its sheet, so a control's
// place is its offset from the page's window.
void DrawPictures(HWND dialog, HDC dc)
{
    RECT page = {};
    if (!GetWindowRect(dialog, &page))
        return;
    for (int id = FIRST_BITMAP; id <= LAST_BITMAP; ++id) {
        RECT place = {};
        HWND control = GetDlgItem(dialog, id);
        if (!control || !GetWindowRect(control, &place))
            continue;
        // Loaded and released at each paint, so no bitmap outlives the call; a control or picture
        // that is missing is skipped and the others are still drawn.
        HBITMAP picture = LoadBitmapW(GetLangResModule(), MAKEINTRESOURCEW(id));
        if (!picture)
            continue;
        DisplayTransparentBitmap(dc, picture, place.left - page.left, place.top - page.top, 0, 0,
                                 kPictureTransparent);
        DeleteObject(picture);
    }
}

} // namespace

INT_PTR CALLBACK fnWebDlg(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam)
{
    // Messages can arrive before WM_INITDIALOG, when no page is stored yet; uiData is null then,
    // as it is when the sheet passed none.
    TWebPage* page = PageOf(dialog);
    const UiData* uiData = page ? page->uiData : nullptr;
    switch (message) {
    case WM_INITDIALOG: {
        const auto* sheetPage = reinterpret_cast<const PROPSHEETPAGEW*>(lParam);
        page = new (std::nothrow) TWebPage{nullptr, sheetPage ? reinterpret_cast<const UiData*>(sheetPage->lParam)
                                                              : nullptr};
        // The dialog still opens, but without its data: uiData stays null and the buttons that ask
        // the toolkit do nothing.
        if (!page)
            return TRUE;
        page->titleFont = CreateFontA(28, 0, 0, 0, FW_BOLD, FALSE, FALSE, FALSE, DEFAULT_CHARSET, OUT_DEFAULT_PRECIS,
                                      CLIP_DEFAULT_PRECIS, DEFAULT_QUALITY, DEFAULT_PITCH | FF_DONTCARE, nullptr);
        // The control only uses the font and does not own it, so the page keeps the handle until
        // WM_DESTROY.
        if (page->titleFont)
            SendDlgItemMessageA(dialog, TITLE_CONTROL, WM_SETFONT, WPARAM(page->titleFont), TRUE);
        SetWindowLongPtrA(dialog, DWLP_USER, LONG_PTR(page));
        return TRUE;
    }
    case WM_PAINT: {
        PAINTSTRUCT paint = {};
        if (HDC dc = BeginPaint(dialog, &paint)) {
            DrawPictures(dialog, dc);
            EndPaint(dialog, &paint);
        }
        return TRUE;
    }
    case WM_NOTIFY: {
        const auto* header = reinterpret_cast<const NMHDR*>(lParam);
        if (!header)
            return FALSE;
        // Done each time the page is activated; the range takes in the address button, which is
        // not in kWebButtons.
        if (header->code == PSN_SETACTIVE && uiData && !uiData->mayChange)
            for (int id = FIRST_BUTTON; id <= LAST_BUTTON; ++id)
                EnableWindow(GetDlgItem(dialog, id), FALSE);
        else if (header->code == PSN_HELP)
            ShowSheetHelp(dialog, uiData, HELP_CONTENTS, 0);
        return FALSE;
    }
    case WM_HELP:
    case WM_CONTEXTMENU:
        return AnswerHelpMessage(uiData, message, wParam, lParam, kHelpTopics);
    case WM_COMMAND: {
        const int id = LOWORD(wParam);
        if (id == IDOK || id == IDCANCEL) {
            EndDialog(dialog, id);
            return TRUE;
        }
        if (id == ADDRESS_BUTTON) {
            DialogBoxParamW(GetLangResModule(), MAKEINTRESOURCEW(ADDRESS_TEMPLATE), dialog, fnURLDlg,
                            reinterpret_cast<LPARAM>(uiData));
            return TRUE;
        }
        for (const TWebButton& button : kWebButtons)
            if (button.id == id && uiData) {
                // The result is not needed, and the message counts as handled even when the
                // request failed.
                OnWebButtons(id, uiData);
                return TRUE;
            }
        return FALSE;
    }
    case WM_DESTROY:
        if (page) {
            if (page->titleFont)
                DeleteObject(page->titleFont);
            delete page;
            // Further messages follow WM_DESTROY; with the pointer cleared they find no page
            // instead of freed memory.
            SetWindowLongPtrA(dialog, DWLP_USER, 0);
        }
        return FALSE;
    default:
        return FALSE;
    }
}
