// The web links page: the browser found through the page associations, the
// toolkit's family and language codes, its status paths, the redirection
// page the browser is sent to, and a button from the printer to the shell.
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <memory>
#include <fstream>
#include <string>
#include <vector>

#include "ConflictsAnswer.h"
#include "WindowPixels.h"
#include "platform/gdi/Snapshot.h"
#include "platform/gdi/WinGdi.h"
#include "platform/registry/WinReg.h"
#include "platform/shell/ShellApi.h"
#include "platform/spooler/WinSpool.h"
#include "platform/ui/Dialog.h"
#include "platform/ui/Help.h"
#include "platform/ui/MessageBox.h"
#include "platform/ui/PrSht.h"
#include "platform/ui/Resource.h"
#include "platform/win32/File.h"
#include "platform/win32/LocaleProfile.h"
#include "platform/win32/Machine.h"
#include "platform/win32/Module.h"
#include "platform/win32/Utf16.h"
#include "testing/DriverPackage.h"
#include "ui/ModuleInit.h"
#include "ui/PpdObj.h"
#include "ui/UiData.h"
#include "ui/WebLinks.h"

namespace {

// The fixture hands this text to its driver package, which installs it as the printer's PPD.
const char kPpd[] = R"(*PPD-Adobe: "4.3"
*NickName: "Hallvik Web"
*LanguageLevel: "3"
*OpenUI *KWMediaType: PickOne
*DefaultKWMediaType: Plain
*KWMediaType Plain: ""
*CloseUI: *KWMediaType
*DefaultPageSize: A4
*PageSize A4: "<</PageSize [595 842]>>setpagedevice"
)";

using Lines = std::vector<std::string>;

// Creates the key with any missing parents and sets its default value. A failed assertion here
// returns only from this helper, not from the test that called it.
void SetClassValue(const std::string& key, const std::string& value)
{
    HKEY handle = nullptr;
    ASSERT_EQ(ERROR_SUCCESS, RegCreateKeyExA(HKEY_CLASSES_ROOT, key.c_str(), 0, nullptr, 0, KEY_ALL_ACCESS, nullptr,
                                             &handle, nullptr));
    // A null value name addresses the key's default value, which is where the shell looks for the
    // class of an extension and for the command of a verb.
    RegSetValueExA(handle, nullptr, 0, REG_SZ, reinterpret_cast<const BYTE*>(value.c_str()), DWORD(value.size() + 1));
    RegCloseKey(handle);
}

// The open command of an extension's class (none for a null command).
void Associate(const char* extension, const char* command)
{
    // An association made earlier is not removed here, so a caller that needs none has to delete
    // the extension's key first.
    if (!command)
        return;
    // ".htm" gets the class "Page.htm", and the command goes under "Page.htm\shell\open\command".
    const std::string className = std::string("Page") + extension;
    SetClassValue(extension, className);
    SetClassValue(className + "\\shell\\open\\command", command);
}

// Creates missing folders and replaces a file that is already there; without a text the file is
// empty. Binary mode keeps the bytes as given.
void MakeFile(const std::string& windowsPath, const std::string& text = std::string())
{
    const std::string host = QvHostPath(windowsPath.c_str());
    std::filesystem::create_directories(std::filesystem::path(host).parent_path());
    std::ofstream(host, std::ios::binary) << text;
}

// A file that cannot be opened gives an empty string, the same as an empty file.
std::string FileText(const std::string& windowsPath)
{
    std::ifstream file(QvHostPath(windowsPath.c_str()), std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>());
}

// The path ends with a backslash, as GetTempPathA returns it, so callers append a file name
// directly.
std::string TempFolder()
{
    char folder[MAX_PATH] = {};
    GetTempPathA(MAX_PATH, folder);
    return folder;
}

// Returns the calls the toolkit has recorded since the last take, one line each. Without a journal
// file the list is empty, which is how a test shows that the toolkit was not asked.
Lines TakeToolkitJournal()
{
    const std::string path = QvMachineDir() + "/kqdrvtd-journal.txt";
    Lines lines;
    std::ifstream journal(path);
    for (std::string line; std::getline(journal, line);)
        lines.push_back(line);
    journal.close();
    // Removing the file lets the next take see only the calls made after this one.
    std::filesystem::remove(path);
    return lines;
}

// Replaces the whole script, so an answer of one case does not carry over to the next.
void ScriptToolkit(const std::string& script)
{
    std::ofstream(QvMachineDir() + "/kqdrvtd-script.txt", std::ios::trunc) << script;
}

// The driver's error boxes with that text of the language module, under
// its caption 500.
const char kNoBrowser[] = "No web browser is installed on this computer.";
const char kNoAddress[] = "An error occurred in the printer driver.";

// Takes all boxes shown so far and counts those with this text, caption and style. The others are
// dropped by the same call, so two texts cannot be counted one after the other.
size_t PsErrors(const char* text)
{
    size_t count = 0;
    for (const QvMessageBoxRecord& box : QvTakeMessageBoxes())
        count += box.caption == "KQDRVUI" && box.text == text && box.type == UINT(MB_OK | MB_ICONEXCLAMATION);
    return count;
}

// The address stands inside a double-quoted attribute, so a quote in it would end the attribute
// unless it were escaped.
const std::string kPageStart =
    "<HTML><HEAD><TITLE>Redirection HTML page</TITLE></HEAD><BODY><b>Redirecting to the web service...</b>"
    "<meta http-equiv=\"refresh\" content=\"1; url=";
const std::string kPageEnd = "\"></BODY></HTML>";

// The driver installed, with this program's core attached as if it were the
// module in the driver folder, so that the toolkit and the language module
// are found beside it; a printer of the driver and its UiData.
class WebLinks : public ::testing::Test
{
protected:
    // The steps build on each other: the package gives the module, the module is attached, and
    // only then is a printer of the driver added. A failed assertion ends the setup early, and
    // TearDown then undoes just the steps that were reached.
    void SetUp() override
    {
        ASSERT_TRUE(m_package.Installed()) << m_package.Error();
        m_module = m_package.Load();
        ASSERT_NE(nullptr, m_module) << GetLastError();
        ASSERT_TRUE(DrvProcessAttach(m_module));
        // Set only after the attach has succeeded, so that TearDown does not detach a core that
        // was never attached.
        m_attached = true;
        PRINTER_INFO_2A info = {};
        info.pPrinterName = const_cast<char*>("Hallvik Web");
        info.pPortName = const_cast<char*>("LPT1:");
        info.pDriverName = const_cast<char*>(DriverPackage::kDriverName);
        info.pPrintProcessor = const_cast<char*>("winprint");
        m_printer = AddPrinterA(nullptr, 2, reinterpret_cast<LPBYTE>(&info));
        ASSERT_NE(nullptr, m_printer) << GetLastError();
        // Family 15 becomes the toolkit's code 10, which is the first number in the journal line
        // of a button.
        m_ppd.prtFamilyId = const_cast<LPSTR>("15");
        m_uiData.printer = m_printer;
        m_uiData.ppd = &m_ppd;
        // Drops any box shown during the setup, so that the counts in a test start from zero.
        QvTakeMessageBoxes();
    }
    // Undoes the setup in reverse. The core has to detach while its module is still loaded, and
    // the printer is closed before either goes.
    void TearDown() override
    {
        if (m_printer)
            ClosePrinter(m_printer);
        if (m_attached)
            DrvProcessDetach();
        if (m_module)
            m_package.Unload(m_module);
        QvTakeMessageBoxes();
    }

    // The driver reads only a PPD named as its own: "KQDRVP" and one letter.
    DriverPackage m_package{"KQDRVPW.PPD", kPpd};
    HMODULE m_module = nullptr;
    bool m_attached = false;
    HANDLE m_printer = nullptr;
    // What a button reads of the sheet: the printer and the PPD's family.
    PPDOBJ m_ppd = {};
    // Holds a pointer to m_ppd; both belong to the fixture and so live equally long.
    UiData m_uiData = {};
};

// The command of each association against the browser it names.
TEST_F(WebLinks, BrowserIsTheProgramOfThePageAssociation)
{
    // One pair of associations with the expected return value and path. An empty path means that
    // no usable program was found.
    struct TBrowserCase {
        const char* label;
        const char* htm;    // the open command of ".htm", null: no association
        const char* html;
        int kind;
        const char* browser;
    };
    // An unquoted program ends at the first blank or tab, a quoted one at its closing quote. A
    // program that does not exist still gives WEB_BROWSER_HTM, but with an empty path, so the
    // return value tells which association was found and not whether its program is there.
    const TBrowserCase cases[] = {
        {"an option after a blank", "C:\\Web\\browse.exe -nohome %1", nullptr, WEB_BROWSER_HTM, "C:\\Web\\browse.exe"},
        {"an option after a tab", "C:\\Web\\browse.exe\t-new", nullptr, WEB_BROWSER_HTM, "C:\\Web\\browse.exe"},
        {"the file after a blank", "C:\\Web\\browse.exe %1", nullptr, WEB_BROWSER_HTM, "C:\\Web\\browse.exe"},
        {"a quoted program", "\"C:\\Web Tools\\browse.exe\" -nohome \"%1\"", nullptr, WEB_BROWSER_HTM,
         "C:\\Web Tools\\browse.exe"},
        {"the whole command", "C:\\Web\\browse.exe", nullptr, WEB_BROWSER_HTM, "C:\\Web\\browse.exe"},
        {"\".html\" when \".htm\" has none", nullptr, "C:\\Web\\browse.exe %1", WEB_BROWSER_HTML,
         "C:\\Web\\browse.exe"},
        {"a program that is not there", "C:\\Gone\\browse.exe %1", nullptr, WEB_BROWSER_HTM, ""},
        {"none at all", nullptr, nullptr, WEB_BROWSER_NONE, ""},
    };
    // The path is returned only for a program that exists, so both are made as empty files.
    // Nothing is made under C:\Gone.
    MakeFile("C:\\Web\\browse.exe");
    MakeFile("C:\\Web Tools\\browse.exe");
    for (const TBrowserCase& c : cases) {
        SCOPED_TRACE(c.label);
        // Removes what the previous case associated. Its class key stays behind, but without the
        // extension's key nothing leads to it.
        for (const char* extension : {".htm", ".html"})
            RegDeleteKeyA(HKEY_CLASSES_ROOT, extension);
        Associate(".htm", c.htm);
        Associate(".html", c.html);
        WCHAR browser[MAX_PATH];
        // The filler shows that the function writes an empty string itself when it finds nothing.
        std::fill(std::begin(browser), std::end(browser), u'#');
        EXPECT_EQ(c.kind, IsInternetBrowser(browser, MAX_PATH));
        EXPECT_EQ(c.browser, QvUtf8(browser));
    }

    // Without a browser a button reports it and opens nothing.
    EXPECT_EQ(WEB_NO_BROWSER, OnWebButtons(2010, &m_uiData));
    EXPECT_EQ(1u, PsErrors(kNoBrowser));
    EXPECT_EQ(Lines{}, QvReadShellJournal());
}

// The low numbers go through a table and those without an entry of their own, such as 12, 15 and
// 19, become 10. From 20 on the number is passed through, as 20, 25 and 0xFFFF show.
TEST(WebLinkCodes, FamilyNumbersBecomeTheToolkitsFamilyCodes)
{
    struct TFamilyCase {
        WORD number;
        WORD code;
    };
    for (const TFamilyCase& c : {TFamilyCase{0, 10}, {1, 10}, {2, 17}, {3, 6}, {4, 3}, {5, 7}, {6, 5}, {7, 1},
                                 {8, 0}, {9, 4}, {10, 10}, {11, 18}, {12, 10}, {15, 10}, {19, 10}, {20, 20},
                                 {25, 25}, {0xFFFF, 0xFFFF}}) {
        SCOPED_TRACE(c.number);
        EXPECT_EQ(c.code, GetWebFamilyCode(c.number));
    }
}

// A language module's version block against the toolkit's language code.
TEST_F(WebLinks, LanguageCodeComesFromTheModulesFirstTranslation)
{
    // The module's language id goes in and the toolkit's code comes out. The user's language
    // matters for US English: 1033 gives 15 for a user of 2057 but 0 for a user of 1033.
    struct TLanguageCase {
        const char* label;
        int languageId;     // -1: a module without a version block
        LANGID userLanguage;
        BOOL raw;
        WORD code;
    };
    // Listed ids have their own code, such as 1045 with 20. Others from 1025 to 1057 give 1033,
    // while 1058 just past that range gives 0. Outside it, 2055 and 4108 also give 1033 but 2057
    // gives 0. The raw form returns the id unchanged, and a module without a version block counts
    // as 1033.
    const TLanguageCase cases[] = {
        {"German (Switzerland)", 2055, 0, FALSE, 1033},
        {"US English for a British user", 1033, 2057, FALSE, 15},
        {"US English", 1033, 1033, FALSE, 0},
        {"French", 1036, 0, FALSE, 1},
        {"French (Canada)", 3084, 0, FALSE, 1},
        {"Polish", 1045, 0, FALSE, 20},
        {"Chinese (PRC)", 2052, 0, FALSE, 13},
        {"Arabic, first of the range", 1025, 0, FALSE, 1033},
        {"last of the range", 1057, 0, FALSE, 1033},
        {"after the range", 1058, 0, FALSE, 0},
        {"French (Luxembourg)", 4108, 0, FALSE, 1033},
        {"an id nowhere listed", 2057, 0, FALSE, 0},
        {"raw", 2055, 0, TRUE, 2055},
        {"without a version block", -1, 0, FALSE, 1033},
    };
    for (const TLanguageCase& c : cases) {
        SCOPED_TRACE(c.label);
        QvLocaleProfile profile;
        profile.userLanguage = c.userLanguage;
        ASSERT_TRUE(QvSetLocaleProfile(profile));
        const std::string name = "L" + std::to_string(c.languageId);
        // The module is an empty file with its resources as text beside it. It is made as ".so"
        // although the path asked for below ends in ".dll".
        MakeFile("C:\\Lang\\" + name + ".so");
        // A negative id writes a string table only, which gives a module that can be found but has
        // no version block.
        MakeFile("C:\\Lang\\" + name + ".rc.txt",
                 c.languageId < 0 ? std::string("STRING 1 \"none\"\n")
                                  : "VERSIONINFO 1\nTRANSLATION " + std::to_string(c.languageId) + " 1200\nEND\n");
        const std::u16string path = QvUtf16("C:\\Lang\\" + name + ".dll");
        WCHAR given[MAX_PATH] = {};
        EXPECT_EQ(c.code, GetDrvLanguage(path.c_str(), given, c.raw));
        // The path of the module that was read is handed back, here the one asked for, since its
        // file is there.
        EXPECT_EQ(path, std::u16string(given));
    }
    // A name whose file is not there is read beside the driver: the
    // package's language module is in US English.
    QvLocaleProfile american;
    american.userLanguage = 1033;
    ASSERT_TRUE(QvSetLocaleProfile(american));
    // A null buffer is allowed when the caller does not want the path. The code is 0 because
    // module and user are both 1033, and the raw call below confirms that the module was really
    // read.
    EXPECT_EQ(WORD(0), GetDrvLanguage(u"C:\\Elsewhere\\KQDRVDL.DLL", nullptr, FALSE));
    EXPECT_EQ(WORD(1033), GetDrvLanguage(u"C:\\Elsewhere\\KQDRVDL.DLL", nullptr, TRUE));
}

// The toolkit's answers, with and without the web model, against the
// address, the calls it was asked and the errors reported.
TEST_F(WebLinks, ToolkitAddressFollowsItsStatus)
{
    // One script for the toolkit with everything that should follow from it. The journal lists the
    // calls in order with their arguments, so it also shows which calls were left out.
    struct TToolkitCase {
        const char* label;
        BOOL webModel;
        WORD family;
        const char* script;
        int result;
        std::string address;
        Lines journal;
        size_t errors;
    };
    // The first call in every case: the path comes from the service's "ConfigurationFile" value in
    // the registry.
    const std::string open = "PtIniOpen2\tC:\\Web\\acme.ini\t1";
    // Statuses 0 and 48 both bring an address, but with the web model 48 leads on to a second
    // question, PtWebGetCGIURL. Any other status here gives result 1, an empty address and one
    // error box, even if the toolkit supplied a text. A script without "open" yields the handle 0;
    // it is passed on as the last argument and never closed. With the web model a handle of 0 also
    // skips PtWebGetURL. In the unterminated case 255 of the 256 characters remain, the last one
    // being kept for the terminator.
    const TToolkitCase cases[] = {
        {"an address", FALSE, 15, "open\t7\nurl\t0\thttp://acme.example/drivers\n", 0, "http://acme.example/drivers",
         {open, "PtWebGetURL\t10\t6\t2\t256\t7", "PtIniClose\t7"}, 0},
        {"from the page service", FALSE, 25, "open\t7\nurl\t48\thttp://acme.example/page\n", 0,
         "http://acme.example/page", {open, "PtWebGetURL\t25\t6\t2\t256\t7", "PtIniClose\t7"}, 0},
        {"no address", FALSE, 2, "url\t5\thttp://acme.example/partial\n", 1, "",
         {open, "PtWebGetURL\t17\t6\t2\t256\t0"}, 1},
        {"web model: the page service asks the CGI address", TRUE, 25,
         "open\t7\nurl\t48\thttp://acme.example/page\ncgi\t0\thttp://acme.example/cgi\n", 0, "http://acme.example/cgi",
         {open, "PtWebGetURL\t25\t6\t2\t256\t7", "PtWebGetCGIURL\t25\t40\t6\t2\t256\t7", "PtIniClose\t7"}, 0},
        {"web model: an address at once", TRUE, 25, "open\t7\nurl\t0\thttp://acme.example/drivers\n", 0,
         "http://acme.example/drivers", {open, "PtWebGetURL\t25\t6\t2\t256\t7", "PtIniClose\t7"}, 0},
        {"web model without a configuration asks the CGI address alone", TRUE, 25,
         "url\t0\thttp://acme.example/drivers\ncgi\t0\thttp://acme.example/cgi\n", 0, "http://acme.example/cgi",
         {open, "PtWebGetCGIURL\t25\t40\t6\t2\t256\t0"}, 0},
        {"web model: no CGI address", TRUE, 25, "open\t7\nurl\t48\thttp://acme.example/page\ncgi\t3\n", 1, "",
         {open, "PtWebGetURL\t25\t6\t2\t256\t7", "PtWebGetCGIURL\t25\t40\t6\t2\t256\t7", "PtIniClose\t7"}, 1},
        {"an address without a terminator", FALSE, 15, "url\t0\thttp://x\nfill\t1\n", 0, std::string(255, 'x'),
         {open, "PtWebGetURL\t10\t6\t2\t256\t0"}, 0},
    };
    HKEY key = nullptr;
    ASSERT_EQ(ERROR_SUCCESS, RegCreateKeyExA(HKEY_LOCAL_MACHINE, "SOFTWARE\\Hallvik\\Web_Access\\Acme", 0, nullptr, 0,
                                             KEY_ALL_ACCESS, nullptr, &key, nullptr));
    const char file[] = "C:\\Web\\acme.ini";
    // The size of the array includes its terminator. Only the path is needed here, since the test
    // merely expects to see it in the journal; the file is not made.
    RegSetValueExA(key, "ConfigurationFile", 0, REG_SZ, reinterpret_cast<const BYTE*>(file), sizeof(file));
    RegCloseKey(key);
    for (const TToolkitCase& c : cases) {
        SCOPED_TRACE(c.label);
        ScriptToolkit(c.script);
        WCHAR address[WEB_URL_CHARS];
        std::fill(std::begin(address), std::end(address), u'#');
        // The arguments can be followed into the journal: family 15 is recorded as 10, 6 and 2
        // come after it unchanged, and 40 appears only in the CGI call, right behind the family.
        EXPECT_EQ(c.result, GetURLwithPTAPI(6, 2, c.family, 40, address, u"Acme", c.webModel));
        EXPECT_EQ(c.address, QvUtf8(address));
        EXPECT_EQ(c.journal, TakeToolkitJournal());
        EXPECT_EQ(c.errors, PsErrors(kNoAddress));
        // The toolkit must not stay loaded, whether the request succeeded or failed.
        EXPECT_EQ(nullptr, GetModuleHandleA(DriverPackage::kToolkitModule)) << "released after the request";
    }

    // Only the module beside the driver is loaded, never one of that name
    // in the system folder.
    char system[MAX_PATH] = {};
    ASSERT_NE(0u, GetSystemDirectoryA(system, sizeof(system)));
    const std::string planted = QvHostPath((std::string(system) + "\\KQDRVTD.so").c_str());
    std::filesystem::create_directories(std::filesystem::path(planted).parent_path());
    // The copy has to come before the removal below, which deletes its source. Afterwards the
    // toolkit exists only in the system folder.
    std::filesystem::copy_file(DriverPackage::DriverHostFile(DriverPackage::kToolkitModule), planted);
    std::filesystem::remove(DriverPackage::DriverHostFile(DriverPackage::kToolkitModule));
    // The script promises an address, so a toolkit loaded from the system folder would show itself
    // through a result of 0, a filled address and a journal line.
    ScriptToolkit("url\t0\thttp://acme.example/drivers\n");
    WCHAR address[WEB_URL_CHARS];
    // A toolkit that cannot be loaded ends like a refused address: result 1, an empty text and one
    // error box.
    EXPECT_EQ(1, GetURLwithPTAPI(1, 0, 15, 0, address, u"Acme", FALSE));
    EXPECT_EQ(u"", std::u16string(address));
    EXPECT_EQ(Lines{}, TakeToolkitJournal());
    EXPECT_EQ(1u, PsErrors(kNoAddress));
}

// The page is the fixed text around the address, which is written only
// when it is a web address, and escaped.
TEST_F(WebLinks, RedirectionPageCarriesOnlyAnEscapedWebAddress)
{
    // An address with what the page should carry in its place; an empty text means that it was
    // refused.
    struct TAddressCase {
        const char16_t* address;
        std::string written;
    };
    // The scheme is matched without regard to case but has to stand at the very start, so a
    // leading blank is enough to refuse the address. The characters &, <, >, " and ' become
    // entities, as in "b=1&c" turning into "b=1&amp;c".
    const TAddressCase cases[] = {
        {u"http://acme.example/drivers", "http://acme.example/drivers"},
        {u"HTTPS://acme.example/a?b=1&c=<2>", "HTTPS://acme.example/a?b=1&amp;c=&lt;2&gt;"},
        {u"http://acme.example/\"><script>x('y')</script>",
         "http://acme.example/&quot;&gt;&lt;script&gt;x(&#39;y&#39;)&lt;/script&gt;"},
        {u"javascript:alert(1)", ""},
        {u"data:text/html,<script>x</script>", ""},
        {u" http://acme.example", ""},
        {u"", ""},
    };
    const std::string folder = TempFolder();
    for (const TAddressCase& c : cases) {
        SCOPED_TRACE(QvUtf8(c.address));
        WCHAR path[MAX_PATH] = {};
        // A refused address is not an error: the page is still written and the call returns 0,
        // only the place of the address is empty.
        ASSERT_EQ(0, CreateURLFile(c.address, path, WEB_BROWSER_HTM));
        // The kind of browser chooses the extension: WEB_BROWSER_HTM gives ".htm",
        // WEB_BROWSER_HTML gives ".html".
        EXPECT_EQ(folder + "KwReDir.htm", QvUtf8(path));
        EXPECT_EQ(kPageStart + c.written + kPageEnd, FileText(QvUtf8(path)));
        struct stat status = {};
        ASSERT_EQ(0, ::stat(QvHostPath(QvUtf8(path).c_str()).c_str(), &status));
        EXPECT_EQ(0600u, status.st_mode & 0777u) << "the user's alone";
        // The next case has to find the name free again, so that it does not test the replacing of
        // an earlier page.
        ASSERT_TRUE(DeleteFileA(QvUtf8(path).c_str()));
    }
}

// What is already at each name against the name the page gets: an earlier
// page of the user's own is replaced, anything else is left as it is and
// the next number tried.
TEST_F(WebLinks, RedirectionPageReplacesOnlyAnOwnEarlierPage)
{
    // What stands at a name before the page is written. ANOTHERS is a regular file handed to a
    // different user id, LINK a symbolic link to a file outside the numbered names.
    enum TTaken { FREE, OWN, ANOTHERS, LINK };
    struct TNameCase {
        const char* label;
        // The index is the number in the name, with 0 standing for the name without a digit. Names
        // past the end of the list do not exist.
        std::vector<TTaken> taken;   // from KwReDir.html on
        int result;
        const char* name;            // the page's, when one is written
    };
    // The numbers run from 0 to 9. With a link at 0 and an own page at 1, the link is passed over
    // and KwReDir1.html is replaced. Nine foreign files leave number 9, and with ten there is
    // nothing left, so the call returns -1.
    const TNameCase cases[] = {
        {"an own earlier page is replaced", {OWN}, 0, "KwReDir.html"},
        {"a link is not followed and the next number is used", {LINK, OWN}, 0, "KwReDir1.html"},
        {"ten own earlier pages: the first is replaced", std::vector<TTaken>(10, OWN), 0, "KwReDir.html"},
        {"nine names taken by another: the tenth", std::vector<TTaken>(9, ANOTHERS), 0, "KwReDir9.html"},
        {"ten names taken by another: no page", std::vector<TTaken>(10, ANOTHERS), -1, nullptr},
    };
    const std::string folder = TempFolder();
    const std::string target = folder + "elsewhere.txt";
    // Number 0 gives "KwReDir.html" and number 9 gives "KwReDir9.html".
    auto nameOf = [&](size_t number) {
        return folder + "KwReDir" + (number ? std::to_string(number) : "") + ".html";
    };
    for (const TNameCase& c : cases) {
        SCOPED_TRACE(c.label);
        const bool needsAnother = std::find(c.taken.begin(), c.taken.end(), ANOTHERS) != c.taken.end();
        // Giving a file to another user needs root. The skip ends the whole test at the first such
        // case, after the cases with only links and own pages have run.
        if (needsAnother && geteuid() != 0) {
            GTEST_SKIP() << "another account's files need root";
        }
        // Made anew for each case, because the end of the loop removes it.
        MakeFile(target, "the link's target");
        for (size_t number = 0; number < c.taken.size(); ++number) {
            const std::string host = QvHostPath(nameOf(number).c_str());
            if (c.taken[number] == LINK) {
                std::filesystem::create_symlink(QvHostPath(target.c_str()), host);
                // MakeFile would write through the link and change the target, so a link is done
                // at this point.
                continue;
            }
            MakeFile(nameOf(number), "earlier");
            if (c.taken[number] == ANOTHERS) {
                // The page has to tell this file from an own one by its owner, since name and
                // content are the same.
                ASSERT_EQ(0, ::chown(host.c_str(), 4242, 4242));
            }
        }
        WCHAR path[MAX_PATH] = {};
        ASSERT_EQ(c.result, CreateURLFile(u"http://acme.example/", path, WEB_BROWSER_HTML));
        const std::string page = c.name ? folder + c.name : std::string();
        if (c.name) {
            EXPECT_EQ(page, QvUtf8(path));
            EXPECT_EQ(kPageStart + "http://acme.example/" + kPageEnd, FileText(page));
            struct stat status = {};
            // Uses lstat and not stat, so that a link left at the name is seen as a link and not
            // as the file behind it.
            ASSERT_EQ(0, ::lstat(QvHostPath(page.c_str()).c_str(), &status));
            EXPECT_TRUE(S_ISREG(status.st_mode));
            EXPECT_EQ(0600u, status.st_mode & 0777u) << "the user's alone";
            EXPECT_EQ(geteuid(), status.st_uid);
        }
        // Writing through the link would have replaced this text.
        EXPECT_EQ("the link's target", FileText(target));
        // Every prepared name except the page's own must still hold what was put there: a link is
        // still a link, and a file keeps its text.
        for (size_t number = 0; number < c.taken.size(); ++number) {
            const std::string host = QvHostPath(nameOf(number).c_str());
            if (nameOf(number) != page) {
                EXPECT_EQ(c.taken[number] == LINK, std::filesystem::is_symlink(host)) << number;
                // Reading a link's name follows it, so the text expected there is that of the
                // target.
                EXPECT_EQ(c.taken[number] == LINK ? "the link's target" : "earlier", FileText(nameOf(number)))
                    << number;
            }
            std::filesystem::remove(host);
        }
        // The page may lie beyond the prepared names, as KwReDir9.html does behind nine foreign
        // files, and is then not removed by the loop above. Removing a name that is already gone
        // is no error.
        if (c.name)
            std::filesystem::remove(QvHostPath(page.c_str()));
        std::filesystem::remove(QvHostPath(target.c_str()));
    }
}

// A button asks the toolkit with the printer's family, writes the page and
// has the shell open it; the address button asks nothing and the page
// has no address.
TEST_F(WebLinks, ButtonOpensThePageOfItsAddress)
{
    // No file is made for this program. The association alone selects the ".htm" page, and the
    // shell's journal records the command without the program having to exist.
    Associate(".htm", "C:\\Browser\\browse.exe -nohome \"%1\"");
    QvLocaleProfile american;
    // Fixes the user's language, so that the toolkit call expected below does not depend on the
    // profile the machine starts with.
    american.userLanguage = 1033;
    ASSERT_TRUE(QvSetLocaleProfile(american));
    const std::u16string maker = u"Acme";
    // The button takes the service from the printer and not from an argument, so the printer needs
    // a manufacturer.
    ASSERT_EQ(DWORD(ERROR_SUCCESS), SetPrinterDataW(m_printer, u"Manufacturer", REG_SZ, (LPBYTE)maker.c_str(),
                                                    DWORD((maker.size() + 1) * sizeof(char16_t))));
    // This test sets up no Web_Access key, so there is no configuration to open. The journal
    // therefore holds the URL call alone, with the handle 0.
    ScriptToolkit("url\t0\thttp://acme.example/supplies\n");
    const std::string page = TempFolder() + "KwReDir.htm";
    struct TButtonCase {
        int button;
        Lines toolkit;
        std::string address;
    };
    // The first row shows the fixture's family 15 as code 10. The second expects no call at all,
    // and so a page whose address is empty.
    for (const TButtonCase& c : {TButtonCase{2011, {"PtWebGetURL\t10\t6\t0\t256\t0"}, "http://acme.example/supplies"},
                                 TButtonCase{2013, {}, ""}}) {
        SCOPED_TRACE(c.button);
        // ShellExecute reports success by a value above 32, and the button returns it to its
        // caller.
        EXPECT_LT(32, OnWebButtons(c.button, &m_uiData));
        EXPECT_EQ(c.toolkit, TakeToolkitJournal());
        EXPECT_EQ(kPageStart + c.address + kPageEnd, FileText(page));
        // The page's path takes the place of %1, inside the quotes of the associated command.
        EXPECT_EQ((Lines{"ShellExecute\topen\tC:\\Browser\\browse.exe -nohome \"" + page + "\""}),
                  QvReadShellJournal());
        // Reading the shell's journal does not empty it, unlike taking the toolkit's, so without
        // this the second button would see two entries.
        std::filesystem::remove(QvMachineDir() + "/shell/journal.log");
        ASSERT_TRUE(DeleteFileA(page.c_str()));
    }
}

// The command the page gets once it is up, before the modal loop runs.
WPARAM g_pressed = 0;
// Wraps the page's own dialog procedure, so that a modal run ends by itself with the command in
// g_pressed.
INT_PTR CALLBACK PressOnceUp(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam)
{
    // The page handles WM_INITDIALOG first, so the command meets a page that is fully set up.
    const INT_PTR result = fnWebDlg(dialog, message, wParam, lParam);
    // Posted and not sent: the command waits in the queue until the modal loop runs and then
    // arrives like a real press of the button.
    if (message == WM_INITDIALOG)
        PostMessageA(dialog, WM_COMMAND, g_pressed, 0);
    return result;
}

// A bitmap can be read only while it is selected into a device context. The old object is put back
// before the context is deleted, which leaves the bitmap free for the caller to delete.
COLORREF BitmapPixel(HBITMAP bitmap, int x, int y)
{
    HDC dc = CreateCompatibleDC(nullptr);
    HGDIOBJ old = SelectObject(dc, bitmap);
    const COLORREF color = GetPixel(dc, x, y);
    SelectObject(dc, old);
    DeleteDC(dc);
    return color;
}

// The page from the language module's template, with the sheet's UiData
// as FillUiData makes it: its title font, its pictures, its buttons by
// the rights, its commands and its help.
TEST_F(WebLinks, PageShowsItsServicesAndAnswersItsControls)
{
    // Pairs FillUiData with FreeUiData, so the data is also released when an assertion leaves the
    // test early.
    struct TUiDataDeleter {
        void operator()(UiData* uiData) const { FreeUiData(uiData); }
    };
    std::unique_ptr<UiData, TUiDataDeleter> uiData(FillUiData(m_printer, nullptr));
    ASSERT_NE(nullptr, uiData);
    PROPSHEETPAGEW sheetPage = {};
    sheetPage.dwSize = sizeof(sheetPage);
    // The page receives its UiData as it would in a property sheet: the dialog's parameter points
    // to the sheet page, whose lParam points to the data. Both have to outlive the dialogs made
    // from them.
    sheetPage.lParam = reinterpret_cast<LPARAM>(uiData.get());
    HWND sheet = CreateWindowExA(0, "STATIC", "", 0, 0, 0, 600, 600, nullptr, nullptr, nullptr, nullptr);
    ASSERT_NE(nullptr, sheet);
    HWND page = CreateDialogParamW(GetLangResModule(), MAKEINTRESOURCEW(308), sheet, fnWebDlg,
                                   reinterpret_cast<LPARAM>(&sheetPage));
    ASSERT_NE(nullptr, page);

    const HFONT title = HFONT(SendDlgItemMessageA(page, 2020, WM_GETFONT, 0, 0));
    LOGFONTA font = {};
    // The returned size proves that the handle is a live font at this point, which gives the check
    // after DestroyWindow its meaning.
    ASSERT_EQ(int(sizeof(font)), GetObjectA(title, sizeof(font), &font));
    EXPECT_EQ(28, font.lfHeight);
    EXPECT_EQ(700, font.lfWeight);

    // Each picture over its control: its green shows the page through, the
    // rest is drawn.
    {
        const CWindowPicture picture(page);
        RECT pageRect = {};
        GetWindowRect(page, &pageRect);
        // A point near the corner stands for the page's plain background in the comparisons below.
        const COLORREF background = picture.At(1, 1);
        // The controls and their bitmaps share the numbers 2021 to 2025.
        for (int id = 2021; id <= 2025; ++id) {
            SCOPED_TRACE(id);
            RECT place = {};
            ASSERT_TRUE(GetWindowRect(GetDlgItem(page, id), &place));
            // Both rectangles are in screen coordinates; the difference is the control's place
            // within the picture of the page.
            const int x = place.left - pageRect.left, y = place.top - pageRect.top;
            HBITMAP bitmap = LoadBitmapW(GetLangResModule(), MAKEINTRESOURCEW(id));
            ASSERT_NE(nullptr, bitmap);
            // Checks the bitmap itself before the page is judged: its corner must be the green
            // that is left out, and the point at 16, 16 must be another colour. Otherwise the
            // comparisons below would prove nothing.
            ASSERT_EQ(RGB(0, 255, 0), BitmapPixel(bitmap, 0, 0));
            const COLORREF drawn = BitmapPixel(bitmap, 16, 16);
            DeleteObject(bitmap);
            ASSERT_NE(RGB(0, 255, 0), drawn);
            EXPECT_NE(background, drawn);
            EXPECT_EQ(background, picture.At(x, y)) << "the green is transparent";
            EXPECT_EQ(drawn, picture.At(x + 16, y + 16));
        }
    }

    // The buttons on activation, by whether the settings may be changed.
    for (const DWORD mayChange : {DWORD(TRUE), DWORD(FALSE)}) {
        SCOPED_TRACE(mayChange);
        uiData->mayChange = mayChange;
        // All buttons start enabled, so one that is disabled afterwards was disabled by the
        // activation and not left over from before.
        for (int id = 2010; id <= 2015; ++id)
            EnableWindow(GetDlgItem(page, id), TRUE);
        NMHDR header = {page, 0, UINT(PSN_SETACTIVE)};
        SendMessageA(page, WM_NOTIFY, 0, reinterpret_cast<LPARAM>(&header));
        for (int id = 2010; id <= 2015; ++id)
            EXPECT_EQ(mayChange != 0, IsWindowEnabled(GetDlgItem(page, id)) != FALSE) << id;
    }

    // The help of a control and of the context menu in the one table; the
    // page's help at the contents.
    const DWORD expectedTopics[] = {2010, 6600, 2012, 6601, 2011, 6602, 2014, 6603, 2013, 6604, 2015, 6605, 0, 0};
    // Empties the record, so that exactly the three requests below are counted.
    QvTakeHelpRequests();
    HELPINFO info = {sizeof(info), HELPINFO_WINDOW, 2012, GetDlgItem(page, 2012), 0, {0, 0}};
    SendMessageA(page, WM_HELP, 0, reinterpret_cast<LPARAM>(&info));
    SendMessageA(page, WM_CONTEXTMENU, WPARAM(GetDlgItem(page, 2014)), 0);
    NMHDR help = {page, 0, UINT(PSN_HELP)};
    SendMessageA(page, WM_NOTIFY, 0, reinterpret_cast<LPARAM>(&help));
    const std::vector<QvHelpRequest> requests = QvTakeHelpRequests();
    ASSERT_EQ(3u, requests.size());
    const struct {
        HWND window;
        UINT command;
    } expectedRequests[] = {{GetDlgItem(page, 2012), HELP_WM_HELP}, {GetDlgItem(page, 2014), HELP_CONTEXTMENU},
                            {page, HELP_CONTENTS}};
    for (size_t index = 0; index < requests.size(); ++index) {
        SCOPED_TRACE(index);
        EXPECT_EQ("WinHelp", requests[index].call);
        EXPECT_EQ(expectedRequests[index].window, requests[index].window);
        EXPECT_EQ(expectedRequests[index].command, requests[index].command);
        EXPECT_FALSE(requests[index].file.empty());
        // Only the control's help and the context menu pass the topic table; the request for the
        // contents does not. The table is pairs of control and topic that end with a pair of
        // zeros, and it is read here after the messages have returned, so it has to stay in memory
        // beyond the call.
        if (index < 2) {
            EXPECT_EQ(0, std::memcmp(expectedTopics, reinterpret_cast<const DWORD*>(requests[index].data),
                                     sizeof(expectedTopics)));
        }
    }

    // The address settings open their dialog, modally over the page, with
    // nothing asked of the toolkit.
    {
        CConflictsAnswer answer;
        bool pageEnabled = true;
        // Has to be armed before the command, since SendMessageA does not return until the modal
        // dialog is closed. The callback looks at the sheet, the top-level window above the page,
        // which is disabled while the dialog is up. The flag starts as true, so a dialog that
        // never appears fails the check as well.
        answer.Arm(IDCANCEL, [&](HWND) { pageEnabled = IsWindowEnabled(sheet) != FALSE; });
        SendMessageA(page, WM_COMMAND, 2013, 0);
        const TConflictsSeen seen = answer.Take();
        EXPECT_TRUE(seen.shown);
        EXPECT_EQ("Web access configuration", seen.caption);
        EXPECT_FALSE(pageEnabled) << "the dialog is modal";
    }
    EXPECT_TRUE(QvTakeMessageBoxes().empty());
    EXPECT_EQ(Lines{}, TakeToolkitJournal());

    // Destroying the page must delete the font it made for its title; a deleted handle has the
    // object type 0.
    DestroyWindow(page);
    EXPECT_EQ(0u, GetObjectType(title)) << "the title font is deleted with the page";

    // OK and Cancel end the page's dialog with their own result.
    for (const WPARAM command : {WPARAM(IDOK), WPARAM(IDCANCEL)}) {
        SCOPED_TRACE(command);
        // Must be set before the dialog starts, because the procedure reads it while the dialog is
        // being initialised.
        g_pressed = command;
        // The call returns the value the page ended its dialog with, so IDOK and IDCANCEL have to
        // come back unchanged.
        EXPECT_EQ(INT_PTR(command), DialogBoxParamW(GetLangResModule(), MAKEINTRESOURCEW(308), sheet, PressOnceUp,
                                                    reinterpret_cast<LPARAM>(&sheetPage)));
    }
    DestroyWindow(sheet);
}

} // namespace
