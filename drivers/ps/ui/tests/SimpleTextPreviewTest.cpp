// The simple text preview: the integer sine the printed text shares, the
// lightened colour, the page shape it takes in the editor's frame and the
// text it draws there.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <limits>
#include <random>
#include <regex>
#include <set>
#include <string>

#include "AttachedPackage.h"
#include "platform/gdi/Snapshot.h"
#include "platform/gdi/WinGdi.h"
#include "platform/ui/Dialog.h"
#include "platform/ui/Resource.h"
#include "platform/ui/SystemMetrics.h"
#include "platform/ui/Window.h"
#include "testing/DriverPackage.h"
#include "ui/ModuleInit.h"
#include "ui/SimpleTextPreview.h"
#include "ui/SpinControl.h"

namespace {

constexpr LONG kLongMax = std::numeric_limits<LONG>::max();
constexpr LONG kLongMin = std::numeric_limits<LONG>::min();

struct TAngleCase {
    LONG degrees;
    LONG sine;
    LONG cosine;
};

TEST(SimpleTextSine, QuarterTurnsFoldIntoTheTableWithTheSineSign)
{
    // Among them RSin of 30, 210, -30 and -270 and RCos of 180, the values
    // every reader of the table relies on.
    const TAngleCase cases[] = {
        {0, 0, 10000},        {30, 5000, 8660},      {45, 7071, 7071},       {90, 10000, 0},
        {150, 5000, -8660},   {180, 0, -10000},      {210, -5000, -8660},    {225, -7071, -7071},
        {270, -10000, 0},     {330, -5000, 8660},    {390, 5000, 8660},      {-30, -5000, 8660},
        {-270, 10000, 0},     {-450, -10000, 0},
        // The ends of a LONG: the quarter turn the cosine adds must not overflow.
        {kLongMax, 7986, -6018}, {kLongMin, -7880, -6157}, {-kLongMax, -7986, -6018},
    };
    for (const TAngleCase& c : cases) {
        EXPECT_EQ(c.sine, RSin(c.degrees)) << c.degrees;
        EXPECT_EQ(c.cosine, RCos(c.degrees)) << c.degrees;
    }
}

TEST(SimpleTextSine, EveryWholeDegreeIsTheRoundedTrueSine)
{
    FILE* table = ::popen("/usr/bin/python3 " QV_SINE_TABLE, "r");
    ASSERT_NE(nullptr, table);
    long long degrees = 0, sine = 0, cosine = 0;
    int rows = 0;
    while (std::fscanf(table, "%lld %lld %lld", &degrees, &sine, &cosine) == 3) {
        ++rows;
        EXPECT_EQ(sine, RSin(LONG(degrees))) << degrees;
        EXPECT_EQ(cosine, RCos(LONG(degrees))) << degrees;
    }
    EXPECT_EQ(0, ::pclose(table));
    EXPECT_LT(1440, rows) << "the table from -720 to 720 came";
}

TEST(SimpleTextColour, LightenedByTheIntensity)
{
    struct TColourCase {
        COLORREF color;
        LONG intensity;
        COLORREF shown;
    };
    const TColourCase cases[] = {
        {RGB(200, 0, 0), 100, RGB(200, 0, 0)},
        {RGB(200, 0, 0), 0, RGB(255, 255, 255)},
        {RGB(200, 0, 0), 50, RGB(228, 128, 128)},
        {RGB(0, 0, 0), 1, RGB(253, 253, 253)},
        {RGB(10, 20, 30), 150, RGB(10, 20, 30)},
        {RGB(10, 20, 30), -5, RGB(255, 255, 255)},
        {0xFF123456, 100, RGB(0x56, 0x34, 0x12)},
    };
    for (const TColourCase& c : cases)
        EXPECT_EQ(c.shown, LightenedColor(c.color, c.intensity)) << std::hex << c.color << " at " << std::dec
                                                                  << c.intensity;
}

INT_PTR CALLBACK PlainDialog(HWND, UINT, WPARAM, LPARAM)
{
    return FALSE;
}

// The preview in its test template on a printer of the package, whose forms
// give the DEVMODE's custom paper back: an editor's data with a record of
// "Draft" in 72-point black, its paper A4 portrait.
class SimpleTextPreview : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(m_package.Installed()) << m_package.Error();
        ASSERT_NO_FATAL_FAILURE(m_attached.Attach(m_package, "Hallvik Preview"));
        m_uiData.printer = m_attached.Printer();
        SetPaper(DMORIENT_PORTRAIT, 2100, 2970);
        std::u16string text = u"Draft", face = u"DejaVu Sans";
        std::copy(text.begin(), text.end(), m_record.text);
        std::copy(face.begin(), face.end(), m_record.faceName);
        m_record.size = 720;
        m_record.intensity = 100;
        m_editor.devMode = &m_devMode;
        m_editor.record = &m_record;
        m_editor.uiData = &m_uiData;
        ResetWorkingFont();
        m_dialog = CreateDialogParamW(GetLangResModule(), MAKEINTRESOURCEW(9107), nullptr, &PlainDialog, 0);
        ASSERT_NE(nullptr, m_dialog) << GetLastError();
        m_preview = GetDlgItem(m_dialog, 100);
        ASSERT_NE(nullptr, m_preview);
        HWND angle = GetDlgItem(m_dialog, IDC_SIMPLETEXT_ANGLE);
        const THlvScrollRange range{-180, 180};
        SendMessageW(angle, HLVSCROLL_SET_SIGNED, 1, 0);
        SendMessageW(angle, HLVSCROLL_SET_RANGE, 0, LPARAM(&range));
        SetAngle(0);
        SendMessageW(m_preview, SIMPLETEXT_ATTACH, 0, LPARAM(&m_editor));
    }
    void TearDown() override
    {
        if (m_dialog)
            DestroyWindow(m_dialog);
        m_attached.Release();
    }

    // The editor's working font before the preview first takes the record's.
    void ResetWorkingFont()
    {
        m_editor.font = LOGFONTW{};
        m_editor.font.lfHeight = -96;
        m_editor.font.lfWeight = FW_NORMAL;
        const std::u16string face = u"DejaVu Sans";
        std::copy(face.begin(), face.end(), m_editor.font.lfFaceName);
    }
    // A custom paper in tenths of a millimetre.
    void SetPaper(short orientation, short width, short length)
    {
        m_devMode.dm.dmFields = DM_ORIENTATION | DM_PAPERWIDTH | DM_PAPERLENGTH;
        m_devMode.dm.dmOrientation = orientation;
        m_devMode.dm.dmPaperWidth = width;
        m_devMode.dm.dmPaperLength = length;
    }
    void SetAngle(LONG degrees)
    {
        SendDlgItemMessageW(m_dialog, IDC_SIMPLETEXT_ANGLE, HLVSCROLL_SET_VALUE, WPARAM(WORD(SHORT(degrees))), 0);
    }
    void SetTyped(const char16_t* text) { SetDlgItemTextW(m_dialog, IDC_SIMPLETEXT_TEXT, text); }
    // The preview's rectangle in the dialog's client area.
    RECT Placed(HWND window) const
    {
        RECT rect{}, dialog{};
        GetWindowRect(window, &rect);
        GetWindowRect(m_dialog, &dialog);
        return RECT{rect.left - dialog.left, rect.top - dialog.top, rect.right - dialog.left,
                    rect.bottom - dialog.top};
    }
    // The drawing calls of the preview painted alone.
    std::string Painted() const
    {
        HDC snapshot = QvSnapshotDC(m_preview);
        std::string list = QvGdiDisplayList(snapshot);
        DeleteDC(snapshot);
        return list;
    }
    // Every colour of the preview's pixels.
    std::set<COLORREF> Colours() const
    {
        RECT client{};
        GetClientRect(m_preview, &client);
        HDC picture = QvSnapshotDC(m_preview);
        std::set<COLORREF> colours;
        for (int y = 0; y < client.bottom; ++y)
            for (int x = 0; x < client.right; ++x)
                colours.insert(GetPixel(picture, x, y));
        DeleteDC(picture);
        return colours;
    }

    DriverPackage m_package{"KQDRVSP.PPD", "*PPD-Adobe: \"4.3\"\n*NickName: \"Hallvik Preview\"\n"};
    AttachedPackage m_attached;
    UiData m_uiData{};
    PSDEVMODE m_devMode{};
    SimpleTextRecord m_record{};
    SimpleTextEditorData m_editor{};
    HWND m_dialog = nullptr;
    HWND m_preview = nullptr;
};

// What one ExtTextOut or TextOut of the display list says.
struct TTextCall {
    bool found = false;
    int x = 0;
    int y = 0;
    int height = 0;
    int weight = 0;
    int escapement = 0;
    std::string text;
    std::string color;
    std::string line;
};

TTextCall FirstText(const std::string& list, const char* call)
{
    // The call, its position, its text, the font's height, weight and flags,
    // and the text colour.
    const std::regex pattern(std::string("(^|\\n)") + call + " (-?\\d+) (-?\\d+) [^\"]*\"([^\"]*)\"" +
                             " font=\"[^\"]*\",(-?\\d+),(\\d+)([^ \\n]*) color=(#[0-9A-F]{6})[^\\n]*");
    std::smatch match;
    TTextCall found;
    if (!std::regex_search(list, match, pattern))
        return found;
    found.found = true;
    found.x = std::stoi(match[2]);
    found.y = std::stoi(match[3]);
    found.text = match[4];
    found.height = std::stoi(match[5]);
    found.weight = std::stoi(match[6]);
    const std::string flags = match[7];
    const size_t at = flags.find("escapement=");
    found.escapement = at == std::string::npos ? 0 : std::stoi(flags.substr(at + 11));
    found.color = match[8];
    found.line = match[0];
    return found;
}

TEST_F(SimpleTextPreview, TakesThePapersShapeCentredInItsFrame)
{
    HWND frame = GetDlgItem(m_dialog, IDC_SIMPLETEXT_FRAME);
    ASSERT_NE(nullptr, frame);
    MoveWindow(frame, 10, 10, 200, 160, FALSE);
    struct TShapeCase {
        const char* label;
        short orientation;
        short width;
        short length;
        RECT placed;
    };
    const TShapeCase cases[] = {
        // 200 × 2100 / 2970 - 20 wide, 160 - 20 high.
        {"portrait A4", DMORIENT_PORTRAIT, 2100, 2970, {49, 20, 170, 160}},
        {"landscape A4", DMORIENT_LANDSCAPE, 2100, 2970, {20, 43, 200, 136}},
        {"a wide paper shown tall in portrait", DMORIENT_PORTRAIT, 3000, 1000, {87, 20, 133, 160}},
        {"another orientation keeps a wide paper wide", 0, 3000, 1000, {20, 73, 200, 106}},
        {"another orientation keeps a tall paper tall", 3, 2100, 2970, {49, 20, 170, 160}},
        {"a square paper is tall", 0, 2000, 2000, {20, 20, 200, 160}},
    };
    for (const TShapeCase& c : cases) {
        SetPaper(c.orientation, c.width, c.length);
        const PSDEVMODE before = m_devMode;
        EXPECT_EQ(0, SendMessageW(m_preview, SIMPLETEXT_RESIZE, 0, 0));
        EXPECT_EQ(0, std::memcmp(&before, &m_devMode, sizeof before)) << "the editor's DEVMODE only looked at";
        const RECT placed = Placed(m_preview);
        EXPECT_EQ(c.placed.left, placed.left) << c.label;
        EXPECT_EQ(c.placed.top, placed.top) << c.label;
        EXPECT_EQ(c.placed.right, placed.right) << c.label;
        EXPECT_EQ(c.placed.bottom, placed.bottom) << c.label;
    }
}

// The unturned extent of a text in a face at a pixel height.
SIZE Extent(const std::u16string& text, const std::u16string& face, int height, int weight)
{
    LOGFONTW font{};
    font.lfHeight = height;
    font.lfWeight = weight;
    std::copy(face.begin(), face.end(), font.lfFaceName);
    HDC dc = CreateCompatibleDC(nullptr);
    HFONT created = CreateFontIndirectW(&font);
    HGDIOBJ old = SelectObject(dc, created);
    SIZE extent{};
    GetTextExtentPoint32W(dc, text.c_str(), int(text.size()), &extent);
    SelectObject(dc, old);
    DeleteObject(created);
    DeleteDC(dc);
    return extent;
}

// An A4 portrait preview of 420 × 594 pixels: both scales are 529 (the
// paper is 793 × 1122 pixels at 96 per inch), a 72-point text 50 pixels high.
TEST_F(SimpleTextPreview, DrawsTheTextCentredAtItsAngleScaledAndMoved)
{
    const std::u16string kLongTyped(300, u'W');
    const std::string kShownTyped(256, 'W');
    MoveWindow(m_preview, 0, 0, 420, 594, FALSE);
    struct TDrawCase {
        const char* label;
        const char16_t* typed = u"Draft";
        LONG field = 0;        // the angle field
        const char16_t* fieldText = nullptr;   // typed into it instead
        LONG style = 0;
        const char16_t* face = u"DejaVu Sans";
        WORD lines = 0;        // underline and strike-out
        LONG size = 720;
        LONG positioned = 0;
        LONG units = 0;
        LONG x = 0;
        LONG y = 0;
        WORD intensity = 100;
        COLORREF color = RGB(0, 0, 0);
        // What is drawn: sine and cosine place the text's corner about the
        // centre; dx and dy are the offset's pixels.
        const char* text = "Draft";
        int height = -50;
        int weight = FW_NORMAL;
        bool italic = false;
        int escapement = 0;
        LONG sine = 0;
        LONG cosine = 10000;
        int dx = 0;
        int dy = 0;
        const char* shown = "#000000";
    };
    const TDrawCase cases[] = {
        {.label = "upright and centred"},
        {.label = "turned by the angle field", .field = 90, .escapement = 900, .sine = 10000, .cosine = 0},
        {.label = "turned back", .field = -90, .escapement = -900, .sine = -10000, .cosine = 0},
        {.label = "half a quarter turn", .field = 45, .escapement = 450, .sine = 7071, .cosine = 7071},
        {.label = "an inch right and up in tenths of an inch", .positioned = 1, .units = 0, .x = 10, .y = 10,
         .dx = 50, .dy = -50},
        {.label = "an inch right and down in tenths of a millimetre", .positioned = 1, .units = 1, .x = 254,
         .y = -254, .dx = 50, .dy = 50},
        {.label = "an offset without the position flag", .positioned = 0, .units = 1, .x = 254, .y = 254},
        {.label = "a 1-point text still 3 pixels high", .size = 10, .height = -3},
        {.label = "a 3-point text of 2 pixels shown 3 high", .size = 30, .height = -3},
        {.label = "a 6-point text of 4 pixels", .size = 60, .height = -4},
        {.label = "a 36-point text", .size = 360, .height = -25},
        {.label = "the record's face, underlined and struck out", .face = u"Liberation Serif", .lines = 1},
        {.label = "bold italic", .style = 3, .weight = FW_BOLD, .italic = true},
        {.label = "a style past the four is bold italic", .style = 77, .weight = FW_BOLD, .italic = true},
        {.label = "half the intensity lightens", .intensity = 50, .color = RGB(200, 0, 0), .shown = "#E48080"},
        {.label = "the typed text", .typed = u"Typed", .text = "Typed"},
        {.label = "typed text past its 256 characters", .typed = kLongTyped.c_str(), .text = kShownTyped.c_str()},
        {.label = "an angle field holding no number leaves the record's angle", .fieldText = u"4x5",
         .escapement = 300, .sine = 5000, .cosine = 8660},
        // Nothing typed: the record's text in the working font as it was.
        {.label = "the record's text", .typed = u"", .size = 360, .height = -50},
        {.label = "the angle field turns the record's text too", .typed = u"", .field = 45, .size = 360,
         .height = -50, .escapement = 450, .sine = 7071, .cosine = 7071},
    };
    for (const TDrawCase& c : cases) {
        SCOPED_TRACE(c.label);
        ResetWorkingFont();
        SetTyped(c.typed);
        SetAngle(c.field);
        if (c.fieldText)
            SetDlgItemTextW(GetDlgItem(m_dialog, IDC_SIMPLETEXT_ANGLE), HLVSCROLL_EDIT_ID, c.fieldText);
        m_record.angle = 30;   // the field's angle wins
        m_record.style = c.style;
        std::fill(std::begin(m_record.faceName), std::end(m_record.faceName), u'\0');
        std::copy(c.face, c.face + std::char_traits<char16_t>::length(c.face), m_record.faceName);
        m_record.underline = m_record.strikeOut = c.lines;
        m_record.size = c.size;
        m_record.positioned = c.positioned;
        m_record.units = c.units;
        m_record.x = c.x;
        m_record.y = c.y;
        m_record.intensity = c.intensity;
        m_record.color = c.color;
        const TTextCall call = FirstText(Painted(), "ExtTextOut");
        ASSERT_TRUE(call.found);
        EXPECT_EQ(c.text, call.text);
        EXPECT_EQ(c.height, call.height) << call.line;
        EXPECT_EQ(c.weight, call.weight);
        EXPECT_EQ(c.italic, call.line.find(",italic") != std::string::npos) << call.line;
        EXPECT_EQ(c.escapement, call.escapement);
        EXPECT_NE(std::string::npos, call.line.find(",OUT_TT_ONLY_PRECIS")) << call.line;
        // The working font keeps its own face and lines while nothing is typed.
        const bool fromRecord = c.typed[0] != u'\0';
        const std::u16string face = fromRecord ? c.face : u"DejaVu Sans";
        EXPECT_NE(std::string::npos, call.line.find("font=\"" + std::string(face.begin(), face.end()) + "\""))
            << call.line;
        EXPECT_EQ(fromRecord && c.lines, call.line.find(",underline,strikeout") != std::string::npos) << call.line;
        EXPECT_EQ(c.shown, call.color);
        EXPECT_NE(std::string::npos, call.line.find("ETO_CLIPPED 0 0 420 594")) << call.line;
        EXPECT_NE(std::string::npos, call.line.find("bk=OPAQUE")) << call.line;
        const std::string drawn = c.text;
        const SIZE extent = Extent(std::u16string(drawn.begin(), drawn.end()), face, c.height, c.weight);
        const LONG cx = extent.cx, cy = extent.cy;
        EXPECT_EQ((420 - cy * c.sine / 10000 - cx * c.cosine / 10000) / 2 + c.dx, call.x);
        EXPECT_EQ((594 + cx * c.sine / 10000 - cy * c.cosine / 10000) / 2 + c.dy, call.y);
    }
}

TEST_F(SimpleTextPreview, IntensityAndOutlineByTheirPixels)
{
    MoveWindow(m_preview, 0, 0, 210, 297, FALSE);
    SetTyped(u"Draft");
    const COLORREF face = GetSysColor(COLOR_BTNFACE);
    m_record.color = RGB(200, 0, 0);

    m_record.intensity = 100;
    EXPECT_EQ(1u, Colours().count(RGB(200, 0, 0))) << "the colour itself";
    m_record.intensity = 50;
    EXPECT_EQ(1u, Colours().count(RGB(228, 128, 128))) << "lightened by half";
    m_record.intensity = 0;
    // White text on its white cell over the face: nothing darker than the face.
    for (COLORREF colour : Colours())
        EXPECT_TRUE(GetRValue(colour) >= GetRValue(face) && GetGValue(colour) >= GetGValue(face) &&
                    GetBValue(colour) >= GetBValue(face))
            << std::hex << colour << " over " << face;

    // The outline in the record's own colour, whatever the intensity, on white.
    m_record.intensity = 50;
    m_record.outline = 1;
    const std::string list = Painted();
    EXPECT_NE(std::string::npos, list.find("FillRect 0 0 210 297 brush=BS_SOLID,#FFFFFF")) << list;
    const size_t begin = list.find("BeginPath"), end = list.find("EndPath");
    EXPECT_NE(std::string::npos, begin) << list;
    EXPECT_NE(std::string::npos, end) << list;
    EXPECT_NE(std::string::npos, list.find("StrokePath pen=PS_SOLID,1,#C80000")) << list;
    EXPECT_EQ(std::string::npos, list.find("ExtTextOut")) << list;
    const TTextCall outlined = FirstText(list, "TextOut");
    ASSERT_TRUE(outlined.found) << list;
    EXPECT_NE(std::string::npos, outlined.line.find("bk=TRANSPARENT")) << outlined.line;
    EXPECT_LT(begin, list.find(outlined.line));
    EXPECT_LT(list.find(outlined.line), end);
    const std::set<COLORREF> colours = Colours();
    EXPECT_EQ(0u, colours.count(face)) << "the whole area white";
    bool stroked = false;
    for (COLORREF colour : colours)
        stroked = stroked || GetRValue(colour) > GetGValue(colour) + 40;
    EXPECT_TRUE(stroked) << "a red outline";
}

// Any paper, frame, window and record: a paper or window of no pixels draws
// no text, and nothing overflows or divides by zero (the sanitisers abort).
TEST_F(SimpleTextPreview, AnySizesAndRecordsDrawSafely)
{
    HWND frame = GetDlgItem(m_dialog, IDC_SIMPLETEXT_FRAME);
    std::mt19937 random(0x5e7e);
    auto pick = [&random](long long low, long long high) {
        return std::uniform_int_distribution<long long>(low, high)(random);
    };
    auto anyLong = [&pick]() { return LONG(pick(kLongMin, kLongMax)); };
    for (int round = 0; round < 40; ++round) {
        SCOPED_TRACE(round);
        const bool tiny = pick(0, 2) == 0;
        const short width = short(tiny ? pick(1, 2) : pick(1, 32767));
        const short length = short(pick(1, 32767));
        SetPaper(short(pick(0, 3)), width, length);
        MoveWindow(frame, 0, 0, int(pick(0, 400)), int(pick(0, 400)), FALSE);
        SendMessageW(m_preview, SIMPLETEXT_RESIZE, 0, 0);
        if (pick(0, 3) == 0)
            MoveWindow(m_preview, 0, 0, int(pick(0, 2)), int(pick(0, 300)), FALSE);
        m_record.style = anyLong();
        m_record.size = anyLong();
        m_record.angle = anyLong();
        m_record.positioned = LONG(pick(0, 1));
        m_record.units = anyLong();
        m_record.x = anyLong();
        m_record.y = anyLong();
        m_record.outline = DWORD(pick(0, 1));
        m_record.intensity = WORD(pick(0, 65535));
        m_record.color = DWORD(pick(0, 0xFFFFFFFF));
        SetAngle(LONG(pick(-180, 180)));
        RECT client{};
        GetClientRect(m_preview, &client);
        const long long shortSide = std::min(width, length);
        const bool drawable = shortSide * 100 * 96 / 25400 > 0 && client.right > 0 && client.bottom > 0;
        const std::string list = Painted();
        EXPECT_EQ(drawable, list.find("TextOut") != std::string::npos)
            << width << " x " << length << " in " << client.right << " x " << client.bottom;
    }
}

} // namespace
