// The agent's command line against the start options, the user's settings it
// writes and the text displays it shows; the displays are closed by their
// button as a user would close them.
#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "foundation/PathUtil.h"
#include "platform/mfc/WinApp.h"
#include "platform/registry/WinReg.h"
#include "platform/ui/Dialog.h"
#include "platform/ui/UiTest.h"
#include "platform/ui/Window.h"
#include "settings/QuorvaneSettings.h"
#include "usr/DisplayDlg.h"
#include "usr/UsrCommandLine.h"

namespace {

// Lies in the range Windows leaves to applications, so no system message can set the closer off.
const UINT kCloseDisplays = WM_APP + 11;

struct TShownDisplay {
    std::string caption;
    std::string text;
};

// Global because the window procedure is a plain callback with no way to the fixture. SetUp
// empties it, so a test counts only the displays it caused itself.
std::vector<TShownDisplay> g_shown;

// Closes each text display as it comes up and keeps what it showed; posts
// itself again so that a display coming after this one is closed too.
LRESULT CALLBACK CloserProcedure(HWND window, UINT message, WPARAM wParam, LPARAM lParam)
{
    if (message != kCloseDisplays)
        return DefWindowProcA(window, message, wParam, lParam);
    // Finding no dialog ends the chain: the message is not posted again, and a display that came
    // up after such a look would stay open. That is why the first message has to be handled while
    // a display is up, or once the parse is over.
    HWND display = QvUiFind(NULL, -1, WC_DIALOG, nullptr);
    if (!display)
        return 0;
    char caption[200] = "";
    GetWindowTextA(display, caption, sizeof caption);
    // One more than the length, for the terminating zero that GetDlgItemTextA writes and counts in
    // its limit. An empty text still gets a buffer of one byte.
    std::vector<char> text(GetWindowTextLengthA(GetDlgItem(display, IDC_DISPLAY_TEXT)) + 1);
    GetDlgItemTextA(display, IDC_DISPLAY_TEXT, text.data(), int(text.size()));
    g_shown.push_back({caption, text.data()});
    // Caption and text have to be read before this click, since the button closes the display and
    // its controls go with it.
    QvUiClick(GetDlgItem(display, IDOK));
    PostMessageA(window, kCloseDisplays, 0, 0);
    return 0;
}

// Whether the user's value exists, and its text: a number in decimal, as the
// signed number it was written from.
std::pair<bool, std::string> UserValue(const char* name)
{
    HKEY key = NULL;
    // A missing key counts as a missing value, so a case expecting absence passes whether or not
    // the parse created the key.
    if (RegOpenKeyExA(HKEY_CURRENT_USER, QV_SETTINGS_KEY_Thin, 0, KEY_READ, &key) != ERROR_SUCCESS)
        return {false, ""};
    DWORD type = 0;
    // Zeroed so that a shorter string stored without its terminator still ends. A value of more
    // than 512 bytes makes the query fail with ERROR_MORE_DATA and is reported as absent.
    BYTE data[512] = {};
    DWORD size = sizeof data;
    const LONG result = RegQueryValueExA(key, name, NULL, &type, data, &size);
    RegCloseKey(key);
    if (result != ERROR_SUCCESS)
        return {false, ""};
    // Reading the bytes as int keeps the sign: -5 is stored as 0xFFFFFFFB and comes back as "-5",
    // not as 4294967291.
    if (type == REG_DWORD)
        return {true, std::to_string(*reinterpret_cast<const int*>(data))};
    return {true, std::string(reinterpret_cast<const char*>(data))};
}

// One command line and everything it must leave behind. The arguments leave out the program name,
// which the test puts in front.
struct CommandLineCase {
    std::vector<const char*> arguments;
    BOOL result;
    DWORD hide, minimize, tray, destroyPrinters;   // the start options after it, from 0, 1, 0, 0
    // The printer mappings in the order they were given; a mapping given twice is expected twice.
    std::vector<const char*> mapping;
    // The site list handed back, or nullptr when the parse must leave the caller's string alone.
    const char* sites;
    // The start of the usage text shown, or nullptr when none is shown.
    const char* usage;
    // User values and their text, nullptr for a value that must be absent.
    std::vector<std::pair<const char*, const char*>> values;
};

// A window of the test's that closes the text displays the parse shows.
class DisplayCloser : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // A static local, so the class is registered once for the whole process. Registering the
        // same name again for the next test would fail, and later tests reuse the first result.
        static const bool registered = [] {
            WNDCLASSA windowClass{};
            windowClass.lpfnWndProc = CloserProcedure;
            windowClass.lpszClassName = "QvUsrDisplayCloser";
            return RegisterClassA(&windowClass) != 0;
        }();
        ASSERT_TRUE(registered);
        g_shown.clear();
        m_closer = CreateWindowExA(0, "QvUsrDisplayCloser", "", WS_OVERLAPPED, 0, 0, 10, 10, NULL, NULL, NULL, NULL);
        ASSERT_TRUE(m_closer);
        // Posted before the parse because a display holds up the test's thread until it is closed.
        // The message waits in the queue, and the display's own message loop delivers it.
        PostMessageA(m_closer, kCloseDisplays, 0, 0);
    }
    void TearDown() override
    {
        // The window goes first and the queue is emptied afterwards, so nothing left over from
        // this test is delivered during the next one.
        DestroyWindow(m_closer);
        QvUiPumpUntilIdle();
    }

    HWND m_closer = NULL;
};

class UsrCommandLine : public DisplayCloser, public ::testing::WithParamInterface<CommandLineCase> {};

TEST_P(UsrCommandLine, SetsTheStartOptionsAndWritesTheUserValues)
{
    const CommandLineCase& c = GetParam();
    // The casts only satisfy the char** that SetCommandLine is given. The strings are literals and
    // must not be written to; the vector has to outlive the parse because the application gets its
    // address.
    std::vector<char*> argv{const_cast<char*>("QuorvaneUsr")};
    for (const char* argument : c.arguments)
        argv.push_back(const_cast<char*>(argument));
    CWinApp app("QuorvaneUsr");
    app.SetCommandLine(int(argv.size()), argv.data());

    // The values a caller would have from its settings. Minimize starts at 1 and the string at
    // "unchanged", so a parse that resets what no option mentioned is noticed.
    DWORD hide = 0, minimize = 1, tray = 0, destroyPrinters = 0;
    CStringArray mapping;
    CString sites = "unchanged";
    const BOOL result = ParseUsrCommandLine(app, hide, minimize, tray, destroyPrinters, mapping, sites);
    // When no display came up, the closer's message is still in the queue. It is handled here,
    // finds no dialog and ends.
    QvUiPumpUntilIdle();

    EXPECT_EQ(c.result, result);
    EXPECT_EQ(c.hide, hide);
    EXPECT_EQ(c.minimize, minimize);
    EXPECT_EQ(c.tray, tray);
    EXPECT_EQ(c.destroyPrinters, destroyPrinters);
    // Fatal, because the loop below reads the parsed list by the expected list's indexes.
    ASSERT_EQ(INT_PTR(c.mapping.size()), mapping.GetSize());
    for (size_t i = 0; i < c.mapping.size(); ++i)
        EXPECT_STREQ(c.mapping[i], mapping.GetAt(INT_PTR(i)));
    EXPECT_STREQ(c.sites ? c.sites : "unchanged", sites);
    if (c.usage) {
        ASSERT_EQ(1u, g_shown.size());
        EXPECT_EQ("QuorvaneUsr - command line options", g_shown[0].caption);
        // rfind with position 0 can match only at the very start, so this is a prefix test. A case
        // gives just the opening of the usage text, and the whole text is printed on a mismatch.
        EXPECT_EQ(0u, g_shown[0].text.rfind(c.usage, 0)) << g_shown[0].text;
    } else {
        EXPECT_EQ(0u, g_shown.size());
    }
    for (const auto& [name, text] : c.values) {
        const auto [present, value] = UserValue(name);
        // Presence is compared first and the text only when both sides have one, so a missing
        // value gives one failure instead of two.
        EXPECT_EQ(text != nullptr, present) << name;
        if (text && present) {
            EXPECT_EQ(text, value) << name;
        }
    }
}

// Options are taken with a slash or a dash and in either case, and they act in order until one
// stops the parse: with -h before -hidden, hide stays 0. A number out of range is refused with the
// usage text, while a word such as "two" is read as 0. A path with a drive is split,
// "d:\Spool\PDF" giving "d:" and "Spool\PDF". Cases that expect an absent value need a user
// registry without it; neither the fixture nor the test body deletes one.
INSTANTIATE_TEST_SUITE_P(Cases, UsrCommandLine, ::testing::Values(
    // Nothing to read: the options stay as the settings gave them.
    CommandLineCase{{}, TRUE, 0, 1, 0, 0, {}, nullptr, nullptr, {{"PrintOptions", nullptr}}},
    CommandLineCase{{"/HIDDEN", "-Tray"}, TRUE, 1, 1, 1, 0, {}, nullptr, nullptr, {}},
    CommandLineCase{{"-hidden", "-minimized"}, TRUE, 1, 1, 0, 0, {}, nullptr, nullptr, {}},
    CommandLineCase{{"-h", "-hidden"}, FALSE, 0, 1, 0, 0, {}, nullptr, "Usage: ", {}},
    CommandLineCase{{"-?"}, FALSE, 0, 1, 0, 0, {}, nullptr, "Usage: ", {}},
    CommandLineCase{{"-po", "3"}, FALSE, 0, 1, 0, 0, {}, nullptr, "Bad printing options: 3\r\n\r\nUsage: ",
                    {{"PrintOptions", nullptr}}},
    // What came before the refused value stays written.
    CommandLineCase{{"-po", "1", "-po", "3"}, FALSE, 0, 1, 0, 0, {}, nullptr, "Bad printing options: 3\r\n",
                    {{"PrintOptions", "1"}}},
    CommandLineCase{{"-po", "-1"}, FALSE, 0, 1, 0, 0, {}, nullptr, "Bad printing options: -1\r\n",
                    {{"PrintOptions", nullptr}}},
    CommandLineCase{{"-po", "two"}, TRUE, 0, 1, 0, 0, {}, nullptr, nullptr, {{"PrintOptions", "0"}}},
    CommandLineCase{{"-cc", "7"}, FALSE, 0, 1, 0, 0, {}, nullptr, "Bad Client Compatibility value: 7\r\n",
                    {{"QuorvaneClientCompatibility", nullptr}}},
    CommandLineCase{{"-cc", "2", "-pc", "1", "-print", "4", "-preview", "0", "-co", "2", "-createdf", "1",
                     "-defprinter", "0", "-reader", "99"},
                    TRUE, 0, 1, 0, 0, {}, nullptr, nullptr,
                    {{"QuorvaneClientCompatibility", "2"}, {"PrintConfig", "1"}, {"Print", "4"}, {"Preview", "0"},
                     {"ClientOptions", "2"}, {"CreateDestFolder", "1"}, {"DefaultPrinter", "0"}, {"Reader", "99"}}},
    CommandLineCase{{"-co", "1"}, FALSE, 0, 1, 0, 0, {}, nullptr, "Bad client options: 1\r\n",
                    {{"ClientOptions", nullptr}}},
    CommandLineCase{{"-reader", "42"}, FALSE, 0, 1, 0, 0, {}, nullptr, "Bad reader value: 42\r\n",
                    {{"Reader", nullptr}}},
    // Nothing after -dap is read.
    CommandLineCase{{"-dap", "-hidden", "-po", "9"}, TRUE, 0, 1, 0, 1, {}, nullptr, nullptr,
                    {{"PrintOptions", nullptr}}},
    CommandLineCase{{"-prtmap", "a=b=c"}, FALSE, 0, 1, 0, 0, {}, nullptr, "Bad map printer value: a=b=c\r\n", {}},
    CommandLineCase{{"-prtmap", "nomap"}, FALSE, 0, 1, 0, 0, {}, nullptr, "Bad map printer value: nomap\r\n", {}},
    CommandLineCase{{"-PRTMAP", "Laser=HP 4", "-prtmap", "Laser=HP 4"}, TRUE, 0, 1, 0, 0, {"Laser=HP 4", "Laser=HP 4"},
                    nullptr, nullptr, {}},
    CommandLineCase{{"-bw", "-5", "-tp", "-1", "-tr", "20"}, TRUE, 0, 1, 0, 0, {}, nullptr, nullptr,
                    {{"BandWidth", "-5"}, {"TempoPreview", "-1"}, {"TempoPrint", "20"}}},
    CommandLineCase{{"-pathdf", "d:\\Spool\\PDF"}, TRUE, 0, 1, 0, 0, {}, nullptr, nullptr,
                    {{"PDFClientDrive", "d:"}, {"PDFPath", "Spool\\PDF"}}},
    CommandLineCase{{"-pathdf", "Spool"}, TRUE, 0, 1, 0, 0, {}, nullptr, nullptr,
                    {{"PDFClientDrive", ""}, {"PDFPath", ""}}},
    CommandLineCase{{"-qvs", "site1,site2", "-flprograms", "calc.exe,notepad.exe", "-mapdrive", "z:", "-printername",
                     "Quorvane PDF", "-gs", "C:\\gs", "-cv", "ps2pdf.bat"},
                    TRUE, 0, 1, 0, 0, {}, "site1,site2", nullptr,
                    {{"ForceLogoffPrograms", "calc.exe,notepad.exe"}, {"PDFDrive", "z:"},
                     {"DefaultPrinterName", "Quorvane PDF"}, {"GSPath", "C:\\gs"}, {"PS2PDFConverter", "ps2pdf.bat"}}},
    // The usage offers -lang, but the agent knows no such option.
    CommandLineCase{{"-hidden", "-lang", "fr"}, FALSE, 1, 1, 0, 0, {}, nullptr, "Unknown option: '-lang'\r\n", {}},
    CommandLineCase{{"hidden"}, FALSE, 0, 1, 0, 0, {}, nullptr, "Bad option on command line (hidden)\r\n", {}},
    CommandLineCase{{"-gs"}, FALSE, 0, 1, 0, 0, {}, nullptr, "Missing value for an option (-gs)\r\n",
                    {{"GSPath", nullptr}}}));

TEST_F(DisplayCloser, LogconfShowsTheLoggingConfigurationAndGoesOn)
{
    std::vector<char*> argv{const_cast<char*>("QuorvaneUsr"), const_cast<char*>("-logconf"),
                            const_cast<char*>("-hidden")};
    CWinApp app("QuorvaneUsr");
    app.SetCommandLine(int(argv.size()), argv.data());
    DWORD hide = 0, minimize = 0, tray = 0, destroyPrinters = 0;
    CStringArray mapping;
    CString sites;
    // The display is checked right after this call with no pumping in between, so it has to be
    // shown and closed inside the parse. TRUE and hide at 1 show that the option after -logconf
    // was still read, unlike after -h.
    EXPECT_TRUE(ParseUsrCommandLine(app, hide, minimize, tray, destroyPrinters, mapping, sites));
    EXPECT_EQ(1u, hide);
    ASSERT_EQ(1u, g_shown.size());
    EXPECT_EQ("QuorvaneUsr - Logging configuration", g_shown[0].caption);
    EXPECT_EQ(0u, g_shown[0].text.rfind("Static configuration:\r\n", 0)) << g_shown[0].text;
    EXPECT_NE(std::string::npos, g_shown[0].text.find("\r\nDynamic confiuguration:\r\n"));
}

// The expected "Français" is split in two literals because the "a" after \xA7 is a hexadecimal
// digit and would be taken into the escape.
TEST(UsrUsage, BeginsWithTheMessageAndEndsEveryLineWithCrLf)
{
    // Asked for at run time because the usage text carries the program's name, so the expected
    // texts hold under whatever name the tests run.
    const std::string program = GetProgramName();
    const std::string withMessage = (LPCTSTR)GetUsageText("Bad print value: 7");
    EXPECT_EQ(0u, withMessage.rfind("Bad print value: 7\r\n\r\nUsage: " + program +
                                        " [-h] [<option> <value>] [<option> <value>] ...\r\n\r\n- Help screen:\r\n"
                                        "\t-h\t: Display this help screen\r\n\r\n- Display options:\r\n",
                                    0))
        << withMessage;
    // Without a message the text starts at "Usage: " itself, with no empty line left where the
    // message would stand.
    const std::string plain = (LPCTSTR)GetUsageText("");
    EXPECT_EQ(0u, plain.rfind("Usage: " + program + " [-h]", 0)) << plain;
    // The catalogue's languages and the reader table, as the options take them.
    EXPECT_NE(std::string::npos, plain.find("\r\n\t-lang\tdefault : Default language\r\n\t\tfr : Fran\xC3\xA7" "ais\r\n"
                                            "\t\ten : English\r\n\t\tsp : Spanish\r\n\r\n- Printing options:\r\n"));
    EXPECT_NE(std::string::npos, plain.find("\r\n\t-reader\t89 : PDF Auto.\r\n\t\t99 : <Specific>\r\n\r\nExamples:\r\n"
                                            + program + " "));
    // Looks at the character before each line feed. The text begins with "Usage: ", as checked
    // above, so a line feed is not at index 0 and at - 1 stays in range.
    for (size_t at = plain.find('\n'); at != std::string::npos; at = plain.find('\n', at + 1))
        ASSERT_EQ('\r', plain[at - 1]) << "line ending at " << at;
    // The loop proves nothing about a last line that lacks its line end, so the final two
    // characters are checked separately.
    EXPECT_EQ("\r\n", plain.substr(plain.size() - 2));
}

} // namespace
