// The driver's error boxes: the placeholders of a message text filled from
// the caller's typed values within the result's 255 characters, and each
// error number's caption, text and buttons from the language module.
#include <gtest/gtest.h>

#include <algorithm>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

#include "AttachedPackage.h"
#include "platform/ui/MessageBox.h"
#include "platform/ui/Window.h"
#include "platform/win32/Utf16.h"
#include "testing/DriverPackage.h"
#include "ui/ErrorMessages.h"
#include "ui/ModuleInit.h"

namespace {

// The expected result is (a\)\012): a parenthesis gets a backslash, and a byte outside printable
// ASCII becomes a backslash with three octal digits, so 10 gives \012.
const BYTE kQuoted[] = {'a', ')', 10};
// A backslash and an opening parenthesis are escaped, 127 becomes \177 and 200 becomes \310, while
// the space stays as it is.
const BYTE kEscaped[] = {'\\', '(', 127, 200, ' '};
// Longer than the 255 characters that fit, so that the cut falls inside the value of one
// placeholder.
const std::u16string kLongText(300, u'x');
// Each newline is written as two characters, so these 200 need 400. The cut comes after 127 whole
// pairs, 254 characters, and leaves a lone carriage return as the 255th.
const std::u16string kNewlines(200, u'\n');
// Each byte of 1 takes the four characters \001. After the opening parenthesis 63 whole escapes
// reach 253 characters, the next one is cut after two, and no closing parenthesis follows.
const std::vector<BYTE> kLongBytes(200, 1);

// The piece again and again, cut to the result's 255 characters.
std::u16string RepeatedTo255(const std::u16string& piece)
{
    std::u16string out;
    // The piece must not be empty, or the loop would never end. It may overshoot by part of a
    // piece, which the final substr takes off.
    while (out.size() < FORMAT_RESULT_CHARS - 1)
        out += piece;
    return out.substr(0, FORMAT_RESULT_CHARS - 1);
}

// One call of BuildFormatMessage: the format, the values its placeholders use up in order, and the
// text expected before the terminator.
struct TFormatCase {
    const char* label;
    std::u16string format;
    std::vector<TFormatArg> args;
    std::u16string result;
};

TEST(ErrorMessages, BuildFormatMessageFillsPlaceholdersWithinTheBound)
{
    // For %F the high 16 bits stand before the point and the low 16 bits follow it as a plain
    // decimal number, not as a binary fraction: 0x18000 gives 1.32768, and 14942214, which is 228
    // * 65536 + 6, gives 228.6. Hex output has at most four digits, of the low 16 bits: %9X of
    // 0x12345 gives 2345. The lowest int is written as a subtraction because 2147483648 does not
    // fit an int.
    const TFormatCase cases[] = {
        {"%4x", u"%4x", {FormatNumber(0x1A3)}, u"01a3"},
        {"%2X cuts the higher digits", u"%2X", {FormatNumber(0x1A3)}, u"A3"},
        {"%x of 0", u"%x", {FormatNumber(0)}, u"0000"},
        {"%0x is no width", u"%0x", {FormatNumber(0x1A3)}, u"01a3"},
        {"%1x", u"%1x", {FormatNumber(0xABCD)}, u"d"},
        {"a width above 4, of the low 16 bits", u"%9X", {FormatNumber(0x12345)}, u"2345"},
        {"%x of -1", u"%x", {FormatNumber(-1)}, u"ffff"},
        {"a huge width", u"%99999999999x", {FormatNumber(0xBEEF)}, u"beef"},
        {"%F", u"%F", {FormatNumber(0x18000)}, u"1.32768"},
        {"%F negative", u"%F", {FormatNumber(-0x18000)}, u"-1.32768"},
        {"%F of tenths", u"%F %F", {FormatNumber(14942214), FormatNumber(-0x20005)}, u"228.6 -2.5"},
        {"%ld", u"%ld!", {FormatNumber(-5)}, u"-5!"},
        {"%l skips any letter", u"%lu", {FormatNumber(7)}, u"7"},
        {"%l at the end", u"%l", {FormatNumber(-5)}, u"-5"},
        {"%d", u"%d %d", {FormatNumber(-7), FormatNumber(-2147483647 - 1)}, u"-7 -2147483648"},
        {"a width does nothing for %d and %s", u"%5d|%3s", {FormatNumber(42), FormatText(u"abcdef")}, u"42|abcdef"},
        {"%q", u"%q", {FormatBytes(kQuoted, 3)}, u"(a\\)\\012)"},
        {"%q escapes", u"%q", {FormatBytes(kEscaped, 5)}, u"(\\\\\\(\\177\\310 )"},
        {"%q of the span's count", u"%q", {FormatBytes(kQuoted, 1)}, u"(a)"},
        {"%c of the low byte", u"%c%c", {FormatNumber(0x141), FormatNumber('b')}, u"Ab"},
        {"%s of null", u"[%s]", {FormatText(nullptr)}, u"[]"},
        {"newline", u"a\nb", {}, u"a\r\nb"},
        {"carriage return dropped", u"a\r\nb\rc", {}, u"a\r\nbc"},
        {"%%", u"100%% %d%%", {FormatNumber(5)}, u"100% 5%"},
        {"an unknown conversion ends", u"a%zb%d", {FormatNumber(1)}, u"a"},
        {"a lone % ends", u"a%", {}, u"a"},
        {"a missing value writes nothing", u"%d and %s.", {FormatNumber(5)}, u"5 and ."},
        {"a value of the wrong kind writes nothing", u"%s/%d/%q", {FormatNumber(3), FormatNumber(4), FormatText(u"t")},
         u"/4/"},
        {"a long %s is cut", u"%s", {FormatText(kLongText.c_str())}, kLongText.substr(0, 255)},
        {"many newlines are cut", kNewlines, {}, RepeatedTo255(u"\r\n")},
        {"a long %q is cut", u"%q", {FormatBytes(kLongBytes.data(), WORD(kLongBytes.size()))},
         (u"(" + RepeatedTo255(u"\\001")).substr(0, 255)},
    };
    for (const TFormatCase& c : cases) {
        SCOPED_TRACE(c.label);
        // The result's zero fill, and nothing written past its end.
        std::vector<WCHAR> result(FORMAT_RESULT_CHARS + 4, u'#');
        // The format and the values are passed as they are, and the count is what tells how many
        // values there are; several rows pass none.
        BuildFormatMessage(result.data(), c.format.c_str(), c.args.data(), c.args.size());
        EXPECT_EQ(c.result, std::u16string(result.data()));
        // Everything from the end of the text to the end of the 256 characters must be zero: 252
        // zeros after 01a3, and a single one, the terminator, after a text of 255.
        EXPECT_EQ(FORMAT_RESULT_CHARS - c.result.size(),
                  size_t(std::count(result.begin() + c.result.size(), result.begin() + FORMAT_RESULT_CHARS, 0)));
        // The four marks behind the buffer must survive even the rows whose text is cut.
        EXPECT_EQ(u"####", std::u16string(result.data() + FORMAT_RESULT_CHARS, 4));
    }
}

// The values as a caller writes them; the table lives as long as they do.
struct TErrorCase {
    int error;
    // An initializer_list only points at its array. The array lives on here because the table is a
    // local array initialized with braces; rows copied into a container such as std::vector would
    // point at arrays already gone.
    std::initializer_list<TFormatArg> args;
    const char* caption;
    const char* text;
    UINT style;
};

constexpr UINT kWarning = MB_OK | MB_ICONEXCLAMATION;
constexpr char kSettings[] = "Printing preferences";
constexpr char kSimpleText[] = "Simple text";
// The sizes in characters, in the order PSErrorWith asks for them: caption, message text,
// filled-in result.
constexpr size_t kBufferChars[] = {24, 256, 256};

class ErrorBoxes : public ::testing::Test
{
protected:
    void SetUp() override { m_attached.Attach(m_package, "Hallvik Errors"); }

    // Declared before m_attached and so destroyed after it: the package is still there while the
    // attachment is taken down.
    DriverPackage m_package{"KQDRVPF.PPD", "*PPD-Adobe: \"4.3\"\n*NickName: \"Hallvik Errors\"\n"};
    AttachedPackage m_attached;
};

TEST_F(ErrorBoxes, EachErrorShowsItsCaptionTextAndButtons)
{
    // Without the module every row would fail with empty strings, so the test stops here instead.
    ASSERT_NE(nullptr, GetLangResModule());
    const LPCWSTR inches = u"inches";
    const LPCWSTR millimetres = u"millimetres";
    // Lengths are passed as %F values: 589824 is 9 * 65536 and reads 9.0, 3276808 is 50 * 65536 +
    // 8 and reads 50.8. Both limits of 445 are passed as positive values, so the minus sign
    // belongs to the message text. Numbers without a message of their own, such as 503 and 0,
    // share the general text.
    const TErrorCase cases[] = {
        {440, {}, kSimpleText, "Choose the simple text to edit first.", kWarning},
        {441, {FormatText(u"Draft")}, kSimpleText, "The simple text Draft exists already. Type another text.",
         kWarning},
        {442, {}, kSimpleText, "Choose the simple text to delete first.", kWarning},
        {443, {FormatText(u"Draft")}, kSimpleText, "Do you want to delete the simple text Draft?",
         MB_YESNO | MB_ICONQUESTION},
        {444, {}, kSimpleText, "Type the text of the simple text.", kWarning},
        {445, {FormatNumber(589824), FormatText(inches), FormatNumber(589824), FormatText(inches)}, kSimpleText,
         "The position must lie between -9.0 inches and 9.0 inches.", kWarning},
        {445, {FormatNumber(14942214), FormatText(millimetres), FormatNumber(14942214), FormatText(millimetres)},
         kSimpleText, "The position must lie between -228.6 millimetres and 228.6 millimetres.", kWarning},
        {446, {}, kSimpleText, "The angle must lie between -180 and 180 degrees.", kWarning},
        {447, {FormatText(u"Draft")}, kSimpleText, "Choose a size for the simple text Draft.", kWarning},
        {448, {}, kSimpleText, "The intensity must lie between 1 and 100.", kWarning},
        {600, {}, "KQDRVUI", "There is not enough memory to complete this operation.", kWarning},
        {602, {}, "KQDRVUI", "No web browser is installed on this computer.", kWarning},
        {710, {}, kSettings, "The screen frequency must lie between 1 and 300.", kWarning},
        {712, {}, kSettings, "The screen angle must lie between 0 and 360 degrees.", kWarning},
        {809, {}, kSettings, "The number of copies must lie between 1 and 9999.", kWarning},
        {811, {}, kSettings, "The scaling must lie between 10 and 400 percent.", kWarning},
        {813, {}, kSettings, "Type the user name the job is held under.", kWarning},
        {815, {}, kSettings, "The PIN must have four digits.", kWarning},
        {817, {}, kSettings, "The PIN may hold the digits 0 to 9 only.", kWarning},
        {825, {}, kSettings, "The virtual memory must lie between 0 and 32000 kilobytes.", kWarning},
        {1580, {}, kSettings, "Type the recipient's name and fax number.", kWarning},
        {1581, {}, kSettings, "The fax number holds a character that cannot be dialled.", kWarning},
        {1616, {FormatNumber(0), FormatText(inches), FormatNumber(131072), FormatText(inches)}, kSettings,
         "The poster overlap must lie between 0.0 inches and 2.0 inches.", kWarning},
        {1616, {FormatNumber(0), FormatText(millimetres), FormatNumber(3276808), FormatText(millimetres)}, kSettings,
         "The poster overlap must lie between 0.0 millimetres and 50.8 millimetres.", kWarning},
        {503, {}, "KQDRVUI", "An error occurred in the printer driver.", kWarning},
        {0, {}, "KQDRVUI", "An error occurred in the printer driver.", kWarning},
        // A 16-bit error number: the same error above and below.
        {440 + 65536, {}, kSimpleText, "Choose the simple text to edit first.", kWarning},
        {1616 - 65536, {FormatNumber(0), FormatText(inches), FormatNumber(131072), FormatText(inches)}, kSettings,
         "The poster overlap must lie between 0.0 inches and 2.0 inches.", kWarning},
    };
    HWND owner = CreateWindowExA(0, "STATIC", "owner", WS_OVERLAPPED, 0, 0, 100, 100, nullptr, nullptr, nullptr,
                                 nullptr);
    ASSERT_NE(nullptr, owner);
    // PSError is given no window, yet each box must be owned by this one, so it has to be in the
    // foreground before the first call.
    ASSERT_TRUE(SetForegroundWindow(owner));
    for (const TErrorCase& c : cases) {
        SCOPED_TRACE(c.error);
        // No reply is scripted for these rows: the boxes with an OK button give IDOK, the question
        // of 443 gives IDYES.
        EXPECT_EQ(c.style == kWarning ? IDOK : IDYES, PSError(c.error, c.args));
        const std::vector<QvMessageBoxRecord> boxes = QvTakeMessageBoxes();
        // Exactly one box for each call, checked with an assertion because the lines below index
        // the first record.
        ASSERT_EQ(1u, boxes.size());
        EXPECT_EQ(c.caption, boxes[0].caption);
        EXPECT_EQ(c.text, boxes[0].text);
        EXPECT_EQ(c.style, boxes[0].type);
        EXPECT_EQ(owner, boxes[0].owner);
    }
    DestroyWindow(owner);

    // The question's answers.
    for (int reply : {IDYES, IDNO}) {
        // IDYES is also what an unscripted question gives, so IDNO is the reply that shows the
        // user's answer being passed on.
        QvScriptMessageBox(reply);
        EXPECT_EQ(reply, PSError(443, {FormatText(u"Draft")}));
        EXPECT_EQ(1u, QvTakeMessageBoxes().size());
    }

    // Without its buffers no box, and what was had is freed; with them the
    // caption's 24 characters and the text's and result's 256.
    for (size_t failing : {0, 1, 2, 3}) {
        SCOPED_TRACE(failing);
        std::vector<size_t> asked;
        // Records each request and fails the one at index failing. With 1, the 24 characters are
        // granted, the first 256 are refused, and asked ends as 24, 256. With 3 no request fails,
        // as only three are made.
        const TMessageBuffers buffers = [&](size_t chars) {
            asked.push_back(chars);
            return asked.size() == failing + 1 ? nullptr : std::unique_ptr<WCHAR[]>(new WCHAR[chars]());
        };
        // A refused buffer makes the call return 0, which is no button's value, so a caller can
        // tell it from an answer.
        EXPECT_EQ(failing == 3 ? IDOK : 0, PSErrorWith(buffers, 600, {}));
        EXPECT_EQ(failing == 3 ? 1u : 0u, QvTakeMessageBoxes().size());
        const size_t had = std::min<size_t>(failing + 1, 3);
        // The requests must stop at the refused one: a further request after it would make asked
        // longer than this prefix of the sizes.
        EXPECT_EQ(std::vector<size_t>(std::begin(kBufferChars), std::begin(kBufferChars) + had), asked);
    }
}

// Texts the module does not have leave the box's caption and text empty:
// without the attach the strings are looked for in the program.
TEST(ErrorMessages, MissingStringsShowAnEmptyBox)
{
    // The test needs a state with no package attached, which is why it does not use the ErrorBoxes
    // fixture.
    ASSERT_EQ(nullptr, GetLangResModule());
    // Missing strings are no failure to the caller: the box still appears and its button is
    // returned.
    EXPECT_EQ(IDOK, PSError(440, {}));
    const std::vector<QvMessageBoxRecord> boxes = QvTakeMessageBoxes();
    ASSERT_EQ(1u, boxes.size());
    EXPECT_EQ("", boxes[0].caption);
    EXPECT_EQ("", boxes[0].text);
}

} // namespace
