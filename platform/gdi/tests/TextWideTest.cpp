// The W forms of the font and text calls against their A forms: for the
// same text, counted in its own units, both draw, measure and answer alike.
#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <string>

#include "platform/gdi/WinGdi.h"
#include "platform/win32/Utf16.h"

namespace {

// A French text with a character beyond the 16-bit plane: its UTF-16 and
// UTF-8 counts all differ.
const char kNarrow[] = "Pi\xC3\xA8" "ce \xE2\x80\x94 \xF0\x9D\x84\x9E fin";
// U+1D11E is one character but a surrogate pair here, so the thirteen characters take 14 units in
// this form and 19 bytes in kNarrow.
const char16_t kWide[] = u"Pi\u00E8ce \u2014 \U0001D11E fin";

// What one side did: its answers, then what the DC recorded.
typedef std::function<std::string(HDC)> Drawing;

// Both drawings make the same calls with the same coordinates and flags; they differ in the A or W
// form, the text and its counts. Each returns its calls' answers as text, and name is printed when
// a check fails.
struct TWideCase {
    const char* name;
    Drawing narrow;
    Drawing wide;
};

// Each side gets a DC of its own, so a font selected or a text recorded by one cannot show up in
// the other. The display list is read while the DC still exists, hence before DeleteDC.
std::string Drawn(const Drawing& drawing)
{
    HDC dc = CreateCompatibleDC(NULL);
    const std::string answers = drawing(dc);
    const std::string list = QvGdiDisplayList(dc);
    DeleteDC(dc);
    return answers + "\n" + list;
}

std::string Extent(BOOL done, SIZE size)
{
    return std::to_string(done) + " " + std::to_string(size.cx) + "x" + std::to_string(size.cy);
}

// The rectangle is printed next to the answer because DrawText hands back part of its result
// there: 12 with {0,0,60,10} gives "12 0,0,60,10".
std::string RectText(int answer, const RECT& r)
{
    return std::to_string(answer) + " " + std::to_string(r.left) + "," + std::to_string(r.top) + "," +
           std::to_string(r.right) + "," + std::to_string(r.bottom);
}

// The record starts zeroed and at most LF_FACESIZE - 1 = 31 bytes are copied, so the last byte
// stays zero and the face name is terminated whatever its length.
LOGFONTA NarrowFont(const char* face)
{
    LOGFONTA font{};
    font.lfHeight = -20;
    font.lfWeight = FW_BOLD;
    std::strncpy(font.lfFaceName, face, LF_FACESIZE - 1);
    return font;
}

// The length counts UTF-16 units and may take in the terminator: nine letters are passed as 10.
// Unlike NarrowFont it may fill all LF_FACESIZE units, which leaves the name without a terminator;
// the face must hold at least as many units as are copied.
LOGFONTW WideFont(const char16_t* face, size_t length)
{
    LOGFONTW font{};
    font.lfHeight = -20;
    font.lfWeight = FW_BOLD;
    std::memcpy(font.lfFaceName, face, std::min<size_t>(length, LF_FACESIZE) * sizeof(WCHAR));
    return font;
}

// Both lengths leave out the terminator: 20 - 1 = 19 bytes here, 15 - 1 = 14 units for the wide
// text.
const int kNarrowLength = int(sizeof(kNarrow) - 1);
const int kWideLength = int(sizeof(kWide) / sizeof(kWide[0]) - 1);

const TWideCase kCases[] = {
    {"TextOut of the whole text",
     [](HDC dc) { return std::to_string(TextOutA(dc, 5, 6, kNarrow, kNarrowLength)); },
     [](HDC dc) { return std::to_string(TextOutW(dc, 5, 6, kWide, kWideLength)); }},
    {"TextOut of the first three characters",
     [](HDC dc) { return std::to_string(TextOutA(dc, 5, 6, kNarrow, 4)); },
     [](HDC dc) { return std::to_string(TextOutW(dc, 5, 6, kWide, 3)); }},
    {"TextOut with a negative count draws nothing",
     [](HDC dc) { return std::to_string(TextOutA(dc, 5, 6, kNarrow, -1)); },
     [](HDC dc) { return std::to_string(TextOutW(dc, 5, 6, kWide, -1)); }},
    {"ExtTextOut clipped",
     [](HDC dc) {
         // The 40 by 20 rectangle only clips, as ETO_OPAQUE is not given. The null last argument
         // asks for the font's own character spacing.
         const RECT clip{0, 0, 40, 20};
         return std::to_string(ExtTextOutA(dc, 1, 2, ETO_CLIPPED, &clip, kNarrow, UINT(kNarrowLength), nullptr));
     },
     [](HDC dc) {
         const RECT clip{0, 0, 40, 20};
         return std::to_string(ExtTextOutW(dc, 1, 2, ETO_CLIPPED, &clip, kWide, UINT(kWideLength), nullptr));
     }},
    {"DrawText up to the terminator, measured",
     [](HDC dc) {
         // A count of -1 makes DrawText read up to the terminator. With DT_CALCRECT the first call
         // draws nothing and writes the measured rectangle into r, and the second call draws into
         // that rectangle, so measuring and drawing are both compared.
         RECT r{0, 0, 60, 10};
         const int height = DrawTextA(dc, kNarrow, -1, &r, DT_WORDBREAK | DT_CALCRECT);
         return RectText(height, r) + " " + std::to_string(DrawTextA(dc, kNarrow, -1, &r, DT_WORDBREAK));
     },
     [](HDC dc) {
         RECT r{0, 0, 60, 10};
         const int height = DrawTextW(dc, kWide, -1, &r, DT_WORDBREAK | DT_CALCRECT);
         return RectText(height, r) + " " + std::to_string(DrawTextW(dc, kWide, -1, &r, DT_WORDBREAK));
     }},
    {"GetTextExtentPoint32 of a part and of a negative count",
     [](HDC dc) {
         SIZE size{}, none{};
         return Extent(GetTextExtentPoint32A(dc, kNarrow, 4, &size), size) + " " +
                Extent(GetTextExtentPoint32A(dc, kNarrow, -1, &none), none);
     },
     [](HDC dc) {
         SIZE size{}, none{};
         return Extent(GetTextExtentPoint32W(dc, kWide, 3, &size), size) + " " +
                Extent(GetTextExtentPoint32W(dc, kWide, -1, &none), none);
     }},
    {"CreateFont by face name",
     [](HDC dc) {
         // Escapement and orientation are in tenths of a degree, so 900 turns the text to run
         // upwards. The answer holds TextOut's result alone; a font that differs between the forms
         // can show only in the display list.
         HFONT font = CreateFontA(-18, 0, 900, 900, FW_NORMAL, TRUE, FALSE, FALSE, DEFAULT_CHARSET, 0, 0, 0, 0,
                                  "Arial");
         SelectObject(dc, font);
         return std::to_string(TextOutA(dc, 0, 0, "x", 1));
     },
     [](HDC dc) {
         HFONT font = CreateFontW(-18, 0, 900, 900, FW_NORMAL, TRUE, FALSE, FALSE, DEFAULT_CHARSET, 0, 0, 0, 0,
                                  u"Arial");
         SelectObject(dc, font);
         return std::to_string(TextOutW(dc, 0, 0, u"x", 1));
     }},
    {"CreateFontIndirect of a face name with an accent",
     [](HDC dc) {
         const LOGFONTA logical = NarrowFont("Caract\xC3\xA8re");
         SelectObject(dc, CreateFontIndirectA(&logical));
         return std::to_string(TextOutA(dc, 0, 0, "x", 1));
     },
     [](HDC dc) {
         const LOGFONTW logical = WideFont(u"Caract\u00E8re", 10);
         SelectObject(dc, CreateFontIndirectW(&logical));
         return std::to_string(TextOutW(dc, 0, 0, u"x", 1));
     }},
    {"CreateFontIndirect of a face name that fills its field is cut on a character",
     [](HDC dc) {
         // 30 letters and the accent's two bytes would not leave room for the terminator.
         const LOGFONTA logical = NarrowFont("abcdefghijklmnopqrstuvwxyzabcd");
         SelectObject(dc, CreateFontIndirectA(&logical));
         return std::to_string(TextOutA(dc, 0, 0, "x", 1));
     },
     [](HDC dc) {
         // 30 letters and two accents make 32 units, so the name fills lfFaceName to its end and
         // has no terminator. Whoever reads it has to stop at the field's size.
         const LOGFONTW logical = WideFont(u"abcdefghijklmnopqrstuvwxyzabcd\u00E8\u00E8", 32);
         SelectObject(dc, CreateFontIndirectW(&logical));
         return std::to_string(TextOutW(dc, 0, 0, u"x", 1));
     }},
};

class TextWide : public ::testing::TestWithParam<TWideCase>
{
};

TEST_P(TextWide, DrawsAndAnswersAsTheNarrowForm)
{
    // The narrow result is kept because it is both the expected value and the one whose length is
    // checked below.
    const std::string narrow = Drawn(GetParam().narrow);
    EXPECT_EQ(narrow, Drawn(GetParam().wide)) << GetParam().name;
    // The case draws or measures something, so the comparison has weight.
    EXPECT_GT(narrow.size(), 2U) << GetParam().name;
}

INSTANTIATE_TEST_SUITE_P(Cases, TextWide, ::testing::ValuesIn(kCases),
                         [](const ::testing::TestParamInfo<TWideCase>& info) {
                             // The index names the case because gtest allows no spaces in a test
                             // name, and the cases' own names have them.
                             return "Case" + std::to_string(info.index);
                         });

TEST(TextWideFonts, NoRecordIsRefusedAsByTheNarrowForm)
{
    // Cleared first, so that an error left by an earlier call cannot satisfy the check on
    // GetLastError.
    SetLastError(0);
    EXPECT_EQ(nullptr, CreateFontIndirectW(nullptr));
    EXPECT_EQ(DWORD(ERROR_INVALID_PARAMETER), GetLastError());
}

} // namespace
