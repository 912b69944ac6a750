// The spin number control "HlvScroll" in its test template, as the pages
// use it: the numbers it shows and reads back in the user's separators, its
// range check with the fallback and the error it reports, its arrows, and
// what it tells its page.
#include "AttachedPackage.h"
#include "WindowPixels.h"

#include <cstring>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "platform/gdi/Snapshot.h"
#include "platform/gdi/WinGdi.h"
#include "platform/ui/CommCtrl.h"
#include "platform/ui/Controls.h"
#include "platform/ui/Dialog.h"
#include "platform/ui/Help.h"
#include "platform/ui/Keyboard.h"
#include "platform/ui/MessageBox.h"
#include "platform/ui/Resource.h"
#include "platform/ui/SystemMetrics.h"
#include "platform/ui/UiTest.h"
#include "platform/win32/LocaleProfile.h"
#include "ui/ErrorMessages.h"
#include "ui/SpinControl.h"

namespace {

const char kPpd[] = R"(*PPD-Adobe: "4.3"
*NickName: "Hallvik Spin"
*LanguageLevel: "3"
*DefaultPageSize: A4
*PageSize A4: "<</PageSize [595 842]>>setpagedevice"
)";

enum : int { TEMPLATE = 9102, SPIN = 100, INCH_BUTTON = 242, POSTER_INCH_BUTTON = 3147 };

const char kNoBreakSpace[] = "\xC2\xA0";

std::vector<WORD> g_codes;   // the control's notifications to its page
struct THandedOn {
    UINT message;
    HANDLE item;   // WM_HELP's
};
std::vector<THandedOn> g_handedOn;   // the help and next-control requests the page got

INT_PTR CALLBACK RecordingPage(HWND, UINT message, WPARAM wParam, LPARAM lParam)
{
    if (message == WM_COMMAND && LOWORD(wParam) == SPIN)
        g_codes.push_back(HIWORD(wParam));
    if (message == WM_HELP)
        g_handedOn.push_back({message, reinterpret_cast<const HELPINFO*>(lParam)->hItemHandle});
    if (message == WM_NEXTDLGCTL)
        g_handedOn.push_back({message, nullptr});
    // No focus of its own: the cases give it.
    return FALSE;
}

struct TSpinSetup {
    const char* decimal = ".";
    const char* thousand = ",";
    WORD decimals = 0;
    WORD isSigned = 0;
    std::string unit = " ";   // a first space: no unit
};

struct TBox {
    std::string caption;
    std::string text;
    UINT type;
};

class SpinControl : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(m_package.Installed()) << m_package.Error();
        m_attached.Attach(m_package, "Spin");
        if (HasFatalFailure())
            return;
        QvTakeMessageBoxes();
        g_codes.clear();
    }
    void TearDown() override
    {
        Close();
        m_attached.Release();
        QvTakeMessageBoxes();
    }

    // The template's page with the control set up as the case says.
    void Open(const TSpinSetup& setup)
    {
        Close();
        QvLocaleProfile profile = QvGetLocaleProfile();
        profile.decimal = setup.decimal;
        profile.thousand = setup.thousand;
        ASSERT_TRUE(QvSetLocaleProfile(profile));
        m_page = CreateDialogParamA(GetLangResModule(), MAKEINTRESOURCEA(TEMPLATE), nullptr, RecordingPage, 0);
        ASSERT_NE(nullptr, m_page) << GetLastError();
        m_spin = GetDlgItem(m_page, SPIN);
        ASSERT_NE(nullptr, m_spin);
        ASSERT_NE(nullptr, Edit());
        ASSERT_NE(nullptr, Arrows());
        Send(HLVSCROLL_SET_DECIMALS, setup.decimals);
        Send(HLVSCROLL_SET_SIGNED, setup.isSigned);
        char unit[SPIN_UNIT_BYTES] = {};
        std::memcpy(unit, setup.unit.data(), std::min(setup.unit.size(), sizeof unit));
        Send(HLVSCROLL_SET_UNIT, reinterpret_cast<WPARAM>(unit));
        g_codes.clear();
    }
    void Close()
    {
        SetFocus(nullptr);
        if (m_page)
            DestroyWindow(m_page);
        m_page = m_spin = nullptr;
    }

    // A page's usual range errors: 0 to 100, 50 put back.
    void SetChecks(WORD error, LONG minimum = 0, LONG maximum = 100, WORD fallback = 50)
    {
        const THlvScrollRange range{minimum, maximum};
        Send(HLVSCROLL_SET_RANGE, 0, reinterpret_cast<LPARAM>(&range));
        Send(HLVSCROLL_SET_FALLBACK, fallback);
        Send(HLVSCROLL_SET_ERROR, error);
        QvUiPumpUntilIdle();
    }

    LRESULT Send(UINT message, WPARAM wParam = 0, LPARAM lParam = 0)
    {
        return SendMessageA(m_spin, message, wParam, lParam);
    }
    HWND Edit() const { return GetDlgItem(m_spin, HLVSCROLL_EDIT_ID); }
    HWND Arrows() const { return GetDlgItem(m_spin, HLVSCROLL_ARROWS_ID); }

    // The edit box's text once the control has painted.
    std::string Shown()
    {
        QvUiPumpUntilIdle();
        char text[512] = {};
        GetWindowTextA(Edit(), text, sizeof text);
        return text;
    }

    static std::vector<LONG> Corners(const RECT& r) { return {r.left, r.top, r.right, r.bottom}; }
    // A child's rectangle in the control's client coordinates.
    std::vector<LONG> ChildCorners(HWND child) const
    {
        RECT spin = {}, r = {};
        GetWindowRect(m_spin, &spin);
        GetWindowRect(child, &r);
        return {r.left - spin.left, r.top - spin.top, r.right - spin.left, r.bottom - spin.top};
    }

    static std::vector<TBox> TakeBoxes()
    {
        std::vector<TBox> boxes;
        for (const QvMessageBoxRecord& box : QvTakeMessageBoxes())
            boxes.push_back({box.caption, box.text, box.type});
        return boxes;
    }
    // The box PSError itself shows for the number and arguments.
    static std::vector<TBox> ErrorBox(int error, std::initializer_list<TFormatArg> args)
    {
        QvTakeMessageBoxes();
        PSError(error, args);
        return TakeBoxes();
    }
    static std::u16string LanguageText(UINT id)
    {
        WCHAR text[128] = {};
        LoadStringW(GetLangResModule(), id, text, 128);
        return std::u16string(reinterpret_cast<const char16_t*>(text));
    }

    DriverPackage m_package{"KQDRVP1.PPD", kPpd};
    AttachedPackage m_attached;
    HWND m_page = nullptr;
    HWND m_spin = nullptr;
};

bool operator==(const TBox& a, const TBox& b)
{
    return a.caption == b.caption && a.text == b.text && a.type == b.type;
}
void PrintTo(const TBox& box, std::ostream* out)
{
    *out << "{" << box.caption << " | " << box.text << " | " << box.type << "}";
}

struct TNumberCase {
    const char* name;
    TSpinSetup setup;
    WPARAM value;         // sent with HLVSCROLL_SET_VALUE, then shown
    std::string shown;
    std::string typed;    // then typed and read back
    LONG read;
};

} // namespace

TEST_F(SpinControl, ShowsAndReadsNumbersInTheUsersSeparators)
{
    const std::string nbsp = kNoBreakSpace;
    const TNumberCase cases[] = {
        {.name = "one decimal, a decimal comma and a unit",
         .setup = {.decimal = ",", .thousand = ".", .decimals = 1, .unit = "mm"},
         .value = 25, .shown = "2,5 mm", .typed = "3,2 mm", .read = 32},
        {.name = "a whole number typed with decimals is in whole units",
         .setup = {.decimal = ",", .thousand = ".", .decimals = 1, .unit = "mm"},
         .value = 0, .shown = "0,0 mm", .typed = "3", .read = 30},
        {.name = "two decimals pad the fraction", .setup = {.decimals = 2},
         .value = 5, .shown = "0.05", .typed = "0.5", .read = 50},
        {.name = "a negative value below one", .setup = {.decimals = 2, .isSigned = 1},
         .value = WPARAM(-5), .shown = "-0.05", .typed = "-0.05", .read = -5},
        {.name = "without the signed flag the value is unsigned", .setup = {.decimals = 2},
         .value = WPARAM(-5), .shown = "655.31", .typed = "-5", .read = SPIN_INVALID},
        {.name = "thousands by a comma", .setup = {},
         .value = 12345, .shown = "12,345", .typed = "23,456", .read = 23456},
        {.name = "thousands by a no-break space",
         .setup = {.decimal = ",", .thousand = kNoBreakSpace, .decimals = 1},
         .value = 54321, .shown = "5" + nbsp + "432,1", .typed = "1" + nbsp + "234,56", .read = 12345},
        {.name = "separators the profile leaves empty are a point and a comma",
         .setup = {.decimal = "", .thousand = "", .decimals = 1},
         .value = 54321, .shown = "5,432.1", .typed = "1,234.5", .read = 12345},
        {.name = "a separator of several characters gives its first",
         .setup = {.decimal = "::", .thousand = kNoBreakSpace, .decimals = 1},
         .value = 54321, .shown = "5" + nbsp + "432:1", .typed = "4:2", .read = 42},
        {.name = "an empty unit still takes its space", .setup = {.unit = ""},
         .value = 7, .shown = "7 ", .typed = "8 ", .read = 8},
        {.name = "a unit fills its buffer and no more", .setup = {.unit = std::string(300, 'u')},
         .value = 1, .shown = "1 " + std::string(255, 'u'), .typed = "2", .read = 2},
        {.name = "a letter is no number", .setup = {},
         .value = 1, .shown = "1", .typed = "12a", .read = SPIN_INVALID},
        {.name = "digits past 32 bits", .setup = {},
         .value = 1, .shown = "1", .typed = "99999999999", .read = SPIN_INVALID},
        {.name = "digits that would wrap 64 bits", .setup = {},
         .value = 1, .shown = "1", .typed = "18446744073709551621", .read = SPIN_INVALID},
        {.name = "a value past 32 bits with its decimals", .setup = {.decimals = 2},
         .value = 1, .shown = "0.01", .typed = "21,474,836.48", .read = SPIN_INVALID},
        {.name = "the largest value with its decimals", .setup = {.decimals = 2},
         .value = 1, .shown = "0.01", .typed = "21,474,836.47", .read = 2147483647},
    };
    for (const TNumberCase& c : cases) {
        SCOPED_TRACE(c.name);
        Open(c.setup);
        Send(HLVSCROLL_SET_VALUE, c.value);
        EXPECT_EQ(c.shown, Shown());
        QvUserType(Edit(), c.typed.c_str());
        EXPECT_EQ(c.read, LONG(Send(HLVSCROLL_GET_VALUE)));
        EXPECT_EQ(1, Send(HLVSCROLL_GET_VALID));
    }
}

namespace {

struct TCheckCase {
    const char* name;
    WORD error;
    int checkedButton;   // 0: none
    WORD decimals;
    WPARAM how;
    const char* typed;
    LRESULT valid;
    std::vector<TBox> boxes;
    std::string shown;
    bool focused;        // the edit box has the focus afterwards
};

} // namespace

TEST_F(SpinControl, ACheckThatFailsPutsTheFallbackBackAndReportsTheChosenError)
{
    const std::u16string inches = LanguageText(701), millimetres = LanguageText(702);
    const auto text = [](const std::u16string& unit) { return FormatText(reinterpret_cast<LPCWSTR>(unit.c_str())); };
    const std::vector<TBox> inchLimits =
        ErrorBox(445, {FormatNumber(589824), text(inches), FormatNumber(589824), text(inches)});
    const std::vector<TBox> millimetreLimits =
        ErrorBox(445, {FormatNumber(14942214), text(millimetres), FormatNumber(14942214), text(millimetres)});
    const std::vector<TBox> posterInches =
        ErrorBox(1616, {FormatNumber(0), text(inches), FormatNumber(131072), text(inches)});
    const std::vector<TBox> posterMillimetres =
        ErrorBox(1616, {FormatNumber(0), text(millimetres), FormatNumber(3276808), text(millimetres)});
    ASSERT_EQ(1u, inchLimits.size());
    ASSERT_EQ(1u, posterMillimetres.size());
    const TCheckCase cases[] = {
        {.name = "445 in inches", .error = 445, .checkedButton = INCH_BUTTON, .decimals = 0, .how = 0,
         .typed = "500", .valid = 0, .boxes = inchLimits, .shown = "50", .focused = true},
        {.name = "445 in millimetres", .error = 445, .checkedButton = POSTER_INCH_BUTTON, .decimals = 0, .how = 0,
         .typed = "500", .valid = 0, .boxes = millimetreLimits, .shown = "50", .focused = true},
        {.name = "1616 in inches", .error = 1616, .checkedButton = POSTER_INCH_BUTTON, .decimals = 0, .how = 0,
         .typed = "-1", .valid = 0, .boxes = posterInches, .shown = "50", .focused = true},
        {.name = "1616 in millimetres", .error = 1616, .checkedButton = INCH_BUTTON, .decimals = 0, .how = 0,
         .typed = "101", .valid = 0, .boxes = posterMillimetres, .shown = "50", .focused = true},
        {.name = "the copies", .error = 809, .checkedButton = 0, .decimals = 0, .how = 0,
         .typed = "x", .valid = 0, .boxes = ErrorBox(809, {}), .shown = "50", .focused = true},
        {.name = "the page size", .error = 446, .checkedButton = 0, .decimals = 0, .how = 0,
         .typed = "101", .valid = 0, .boxes = ErrorBox(446, {}), .shown = "50", .focused = true},
        {.name = "a kind that reports nothing", .error = 447, .checkedButton = 0, .decimals = 0, .how = 0,
         .typed = "101", .valid = 0, .boxes = {}, .shown = "50", .focused = true},
        {.name = "with decimals only when asked", .error = 809, .checkedButton = 0, .decimals = 1, .how = 0,
         .typed = "101", .valid = 0, .boxes = {}, .shown = "101", .focused = false},
        {.name = "with decimals when asked", .error = 809, .checkedButton = 0, .decimals = 1,
         .how = HLVSCROLL_CHECK_REPORT, .typed = "10.1", .valid = 0, .boxes = ErrorBox(809, {}), .shown = "5.0",
         .focused = true},
        {.name = "a value in range", .error = 809, .checkedButton = 0, .decimals = 1, .how = HLVSCROLL_CHECK_REPORT,
         .typed = "10", .valid = 1, .boxes = {}, .shown = "10", .focused = false},
    };
    for (const TCheckCase& c : cases) {
        SCOPED_TRACE(c.name);
        Open({.decimals = c.decimals});
        if (c.checkedButton)
            CheckDlgButton(m_page, c.checkedButton, BST_CHECKED);
        SetChecks(c.error);
        QvUserType(Edit(), c.typed);
        EXPECT_EQ(c.valid, Send(HLVSCROLL_CHECK, c.how));
        EXPECT_EQ(c.valid, Send(HLVSCROLL_GET_VALID));
        EXPECT_EQ(c.boxes, TakeBoxes());
        EXPECT_EQ(c.focused, GetFocus() == Edit());
        EXPECT_EQ(c.shown, Shown());
    }
}

namespace {

struct TArrowCase {
    const char* name;
    const char* typed;   // null: the value as shown
    BOOL up;
    bool byKey = false;  // the arrow key in the edit box, else a click
    std::string shown;
    bool reported;
};

} // namespace

TEST_F(SpinControl, AnArrowStepsFromTheShownValueOrPutsTheFallbackBack)
{
    const TArrowCase cases[] = {
        {.name = "up from the value shown", .typed = nullptr, .up = TRUE, .shown = "2,6 mm", .reported = false},
        {.name = "down from the value shown", .typed = nullptr, .up = FALSE, .shown = "2,4 mm", .reported = false},
        {.name = "by the Up key", .typed = nullptr, .up = TRUE, .byKey = true, .shown = "2,6 mm", .reported = false},
        {.name = "by the Down key above the maximum", .typed = "10,1 mm", .up = FALSE, .byKey = true,
         .shown = "2,0 mm", .reported = true},
        {.name = "from a value typed", .typed = "7,5 mm", .up = TRUE, .shown = "7,6 mm", .reported = false},
        {.name = "from whole units typed", .typed = "3", .up = TRUE, .shown = "3,1 mm", .reported = false},
        {.name = "above the maximum", .typed = "10,1 mm", .up = TRUE, .shown = "2,0 mm", .reported = true},
        {.name = "no number", .typed = "2;5", .up = FALSE, .shown = "2,0 mm", .reported = true},
    };
    for (const TArrowCase& c : cases) {
        SCOPED_TRACE(c.name);
        Open({.decimal = ",", .thousand = ".", .decimals = 1, .unit = "mm"});
        SetChecks(809, 0, 100, 20);
        Send(HLVSCROLL_SET_VALUE, 25);
        ASSERT_EQ("2,5 mm", Shown());
        if (c.typed)
            QvUserType(Edit(), c.typed);
        if (c.byKey)
            QvUiKey(Edit(), c.up ? VK_UP : VK_DOWN);
        else
            QvUserStepUpDown(Arrows(), c.up);
        EXPECT_EQ(c.shown, Shown());
        EXPECT_EQ(c.reported ? ErrorBox(809, {}) : std::vector<TBox>{}, TakeBoxes());
        EXPECT_EQ(c.reported, GetFocus() == Edit());
    }
}

TEST_F(SpinControl, TellsItsPageOfTheFocusAndOfChangesOnlyOnceTheUserHasFocusedOrSpunIt)
{
    Open({});
    SetChecks(809);
    HWND other = GetDlgItem(m_page, INCH_BUTTON);
    struct TStep {
        const char* name;
        std::function<void()> action;
        std::optional<std::vector<WORD>> codes;   // none: not pinned
    };
    const TStep steps[] = {
        {"typed before any change", [&] { QvUserType(Edit(), "5"); }, std::vector<WORD>{}},
        {"focused", [&] { SetFocus(m_spin); }, std::vector<WORD>{HLVSCROLLN_SETFOCUS}},
        {"typed once focused", [&] { QvUserType(Edit(), "6"); }, std::vector<WORD>{HLVSCROLLN_CHANGE}},
        {"left", [&] { SetFocus(other); }, std::vector<WORD>{}},
        {"changes forgotten", [&] { Send(HLVSCROLL_CLEAR_CHANGES); }, std::vector<WORD>{}},
        {"typed after that", [&] { QvUserType(Edit(), "7"); }, std::vector<WORD>{}},
        {"spun", [&] { QvUserStepUpDown(Arrows(), TRUE); }, std::nullopt},
        {"typed once spun", [&] { QvUserType(Edit(), "9"); }, std::vector<WORD>{HLVSCROLLN_CHANGE}},
    };
    for (const TStep& step : steps) {
        SCOPED_TRACE(step.name);
        g_codes.clear();
        step.action();
        QvUiPumpUntilIdle();
        if (step.codes) {
            EXPECT_EQ(*step.codes, g_codes);
        }
    }
    EXPECT_TRUE(QvTakeMessageBoxes().empty());
}

TEST_F(SpinControl, LeavingTheEditBoxChecksTheValue)
{
    struct TLeaveCase {
        const char* name;
        WORD decimals;
        const char* typed;
        LRESULT valid;
        std::string shown;
        bool reported;
    };
    const TLeaveCase cases[] = {
        {"a whole number in range", 0, "40", 1, "40", false},
        {"a whole number out of range", 0, "140", 0, "50", true},
        {"a value with decimals in range", 1, "4.5", 1, "4.5", false},
        {"whole units typed with decimals", 1, "4", 1, "4.0", false},
        {"a value with decimals out of range", 1, "40.5", 0, "5.0", true},
    };
    for (const TLeaveCase& c : cases) {
        SCOPED_TRACE(c.name);
        Open({.decimals = c.decimals});
        SetChecks(809);
        SetFocus(m_spin);
        QvUserType(Edit(), c.typed);
        SetFocus(GetDlgItem(m_page, INCH_BUTTON));
        EXPECT_EQ(c.valid, Send(HLVSCROLL_GET_VALID));
        EXPECT_EQ(c.shown, Shown());
        EXPECT_EQ(c.reported ? ErrorBox(809, {}) : std::vector<TBox>{}, TakeBoxes());
    }
}

TEST_F(SpinControl, LaysOutItsChildrenByTheBordersAndDrawsASunkenFrame)
{
    struct TLayoutCase {
        int border;
        int width;
        int height;
        RECT edit;     // in the control's client coordinates
        RECT arrows;
    };
    const TLayoutCase cases[] = {
        {1, 120, 22, {3, 3, 102, 19}, {102, 1, 119, 21}},
        {2, 90, 30, {4, 4, 71, 26}, {71, 2, 88, 28}},
    };
    for (const TLayoutCase& c : cases) {
        SCOPED_TRACE(c.border);
        QvSetSystemMetric(SM_CXBORDER, c.border);
        QvSetSystemMetric(SM_CYBORDER, c.border);
        Open({});
        MoveWindow(m_spin, 0, 0, c.width, c.height, TRUE);
        EXPECT_EQ(Corners(c.edit), ChildCorners(Edit()));
        EXPECT_EQ(Corners(c.arrows), ChildCorners(Arrows()));
        QvSetSystemMetric(SM_CXBORDER, -1);
        QvSetSystemMetric(SM_CYBORDER, -1);
    }
    Open({});
    MoveWindow(m_spin, 0, 0, 120, 22, TRUE);
    const COLORREF grey = RGB(0x7A, 0x7A, 0x7A), black = RGB(0, 0, 0), white = RGB(0xFF, 0xFF, 0xFF);
    EXPECT_EQ((std::vector<COLORREF>{grey, grey, black, black, white}),
              PicturePixels(m_spin, std::vector<POINT>{{60, 1}, {1, 10}, {60, 2}, {2, 10}, {60, 20}}));
}

TEST_F(SpinControl, HandsTheFocusEnablingFontHelpAndNextControlOnAsItsPageNeeds)
{
    Open({});
    SetFocus(m_spin);
    EXPECT_EQ(Edit(), GetFocus());
    EnableWindow(m_spin, FALSE);
    EXPECT_EQ((std::vector<BOOL>{FALSE, FALSE}), (std::vector<BOOL>{IsWindowEnabled(Edit()), IsWindowEnabled(Arrows())}));
    EnableWindow(m_spin, TRUE);
    EXPECT_EQ((std::vector<BOOL>{TRUE, TRUE}), (std::vector<BOOL>{IsWindowEnabled(Edit()), IsWindowEnabled(Arrows())}));

    HGDIOBJ font = GetStockObject(ANSI_VAR_FONT);
    Send(WM_SETFONT, reinterpret_cast<WPARAM>(font), TRUE);
    EXPECT_EQ(reinterpret_cast<LRESULT>(font), SendMessageA(Edit(), WM_GETFONT, 0, 0));
    EXPECT_EQ(SendMessageA(m_page, WM_GETFONT, 0, 0), Send(WM_GETFONT));

    g_handedOn.clear();
    HELPINFO help = {sizeof help, HELPINFO_WINDOW, HLVSCROLL_EDIT_ID, Edit(), 0, {}};
    Send(WM_HELP, 0, reinterpret_cast<LPARAM>(&help));
    Send(WM_NEXTDLGCTL, 0, FALSE);
    ASSERT_EQ(2u, g_handedOn.size());
    EXPECT_EQ(UINT(WM_HELP), g_handedOn[0].message);
    EXPECT_EQ(HANDLE(m_spin), g_handedOn[0].item);
    EXPECT_EQ(UINT(WM_NEXTDLGCTL), g_handedOn[1].message);
}
