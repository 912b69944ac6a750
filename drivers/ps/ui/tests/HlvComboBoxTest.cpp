// "hlv_combobox" in its test template: its combo-box messages through the
// inner box with an item record per item, the constraint flags and their
// forbidden sign, the notifications passed on as its own, the item height,
// WM_GETDLGCODE's rule for its children, and its focus.
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <string>
#include <vector>

#include "LanguageModule.h"
#include "WindowPixels.h"
#include "OptionListRead.h"
#include "platform/gdi/Snapshot.h"
#include "platform/gdi/WinGdi.h"
#include "platform/ui/Controls.h"
#include "platform/ui/Dialog.h"
#include "platform/ui/Keyboard.h"
#include "platform/ui/Resource.h"
#include "platform/ui/SystemMetrics.h"
#include "platform/ui/UiTest.h"
#include "platform/win32/LastError.h"
#include "platform/win32/TestClock.h"
#include "testing/DriverPackage.h"
#include "ui/HlvComboBox.h"
#include "ui/ModuleInit.h"
#include "ui/OptionControlMessages.h"

namespace {

enum : int { TEMPLATE = 9103, CONTROL = 100 };

struct TCommand {
    WORD id;
    WORD code;
    HWND from;
    bool operator==(const TCommand& other) const
    {
        return id == other.id && code == other.code && from == other.from;
    }
};

void PrintTo(const TCommand& command, std::ostream* out)
{
    *out << "{" << command.id << ", " << command.code << ", " << command.from << "}";
}

std::vector<TCommand> g_commands;

INT_PTR CALLBACK RecordingDialog(HWND, UINT message, WPARAM wParam, LPARAM lParam)
{
    if (message == WM_COMMAND)
        g_commands.push_back(TCommand{LOWORD(wParam), HIWORD(wParam), HWND(lParam)});
    return message == WM_INITDIALOG;
}

// The template's dialog on the package's language module, as a page of it.
class HlvComboBox : public LanguageModuleCase
{
protected:
    void SetUp() override
    {
        LanguageModuleCase::SetUp();
        if (HasFatalFailure())
            return;
        m_dialog = CreateDialogParamA(GetLangResModule(), MAKEINTRESOURCEA(TEMPLATE), nullptr, &RecordingDialog, 0);
        ASSERT_NE(nullptr, m_dialog) << GetLastError();
        m_control = GetDlgItem(m_dialog, CONTROL);
        ASSERT_NE(nullptr, m_control);
        m_inner = GetDlgItem(m_control, HLVCB_INNER_BOX);
        ASSERT_NE(nullptr, m_inner);
        g_commands.clear();
    }
    void TearDown() override
    {
        if (m_dialog)
            DestroyWindow(m_dialog);
        LanguageModuleCase::TearDown();
    }

    void Fill(HWND control, std::initializer_list<const char*> texts)
    {
        SendMessageA(control, CB_RESETCONTENT, 0, 0);
        for (const char* text : texts)
            SendMessageA(control, CB_ADDSTRING, 0, LPARAM(text));
    }

    static std::vector<LRESULT> Values(HWND control)
    {
        std::vector<LRESULT> values;
        const LRESULT count = SendMessageA(control, CB_GETCOUNT, 0, 0);
        for (LRESULT i = 0; i < count; ++i)
            values.push_back(SendMessageA(control, CB_GETITEMDATA, WPARAM(i), 0));
        return values;
    }

    HWND m_dialog = nullptr;
    HWND m_control = nullptr;
    HWND m_inner = nullptr;
};

// Each message on the same three items, the last flagged and the first
// holding the value 5: its answer, and the items, flags, values and
// selection after it.
TEST_F(HlvComboBox, MessagesGoToTheInnerBoxWithARecordPerItem)
{
    struct TMessageCase {
        const char* name = "";
        UINT message = 0;
        WPARAM wParam = 0;
        const char* text = nullptr;   // as lParam, else value
        LPARAM value = 0;
        LRESULT result = 0;
        std::vector<std::string> texts = {};
        std::vector<bool> marks = {};
        std::vector<LRESULT> values = {};
        int current = -1;
    };
    const std::vector<std::string> three{"Letter", "A4", "Legal"};
    const std::vector<bool> lastMarked{false, false, true};
    const std::vector<LRESULT> firstValued{5, 0, 0};
    const TMessageCase cases[] = {
        {.name = "count", .message = CB_GETCOUNT, .result = 3, .texts = three, .marks = lastMarked,
         .values = firstValued},
        {.name = "add makes a clear record", .message = CB_ADDSTRING, .text = "B5", .result = 3,
         .texts = {"Letter", "A4", "Legal", "B5"}, .marks = {false, false, true, false}, .values = {5, 0, 0, 0},
         .current = -1},
        {.name = "insert at the front", .message = CB_INSERTSTRING, .wParam = 0, .text = "B5", .result = 0,
         .texts = {"B5", "Letter", "A4", "Legal"}, .marks = {false, false, false, true}, .values = {0, 5, 0, 0},
         .current = -1},
        {.name = "insert at the end", .message = CB_INSERTSTRING, .wParam = WPARAM(-1), .text = "B5", .result = 3,
         .texts = {"Letter", "A4", "Legal", "B5"}, .marks = {false, false, true, false}, .values = {5, 0, 0, 0},
         .current = -1},
        {.name = "insert past the end", .message = CB_INSERTSTRING, .wParam = 9, .text = "B5", .result = CB_ERR,
         .texts = three, .marks = lastMarked, .values = firstValued},
        {.name = "delete: the records stay with their items", .message = CB_DELETESTRING, .wParam = 0, .result = 2,
         .texts = {"A4", "Legal"}, .marks = {false, true}, .values = {0, 0}},
        {.name = "delete of no item", .message = CB_DELETESTRING, .wParam = 7, .result = CB_ERR, .texts = three,
         .marks = lastMarked, .values = firstValued},
        {.name = "reset", .message = CB_RESETCONTENT, .result = CB_OKAY},
        {.name = "find by prefix", .message = CB_FINDSTRING, .wParam = WPARAM(-1), .text = "leg", .result = 2,
         .texts = three, .marks = lastMarked, .values = firstValued},
        {.name = "find wraps round", .message = CB_FINDSTRING, .wParam = 2, .text = "L", .result = 0, .texts = three,
         .marks = lastMarked, .values = firstValued},
        {.name = "find exact", .message = CB_FINDSTRINGEXACT, .wParam = WPARAM(-1), .text = "a4", .result = 1,
         .texts = three, .marks = lastMarked, .values = firstValued},
        {.name = "select by prefix", .message = CB_SELECTSTRING, .wParam = WPARAM(-1), .text = "A", .result = 1,
         .texts = three, .marks = lastMarked, .values = firstValued, .current = 1},
        {.name = "set the selection", .message = CB_SETCURSEL, .wParam = 2, .result = 2, .texts = three,
         .marks = lastMarked, .values = firstValued, .current = 2},
        {.name = "text length", .message = CB_GETLBTEXTLEN, .wParam = 2, .result = 5, .texts = three,
         .marks = lastMarked, .values = firstValued},
        {.name = "item data is the user value", .message = CB_GETITEMDATA, .wParam = 0, .result = 5, .texts = three,
         .marks = lastMarked, .values = firstValued},
        {.name = "item data of no item", .message = CB_GETITEMDATA, .wParam = 9, .result = CB_ERR, .texts = three,
         .marks = lastMarked, .values = firstValued},
        {.name = "set item data", .message = CB_SETITEMDATA, .wParam = 1, .value = 77, .result = 1, .texts = three,
         .marks = lastMarked, .values = {5, 77, 0}},
        {.name = "set item data without a record", .message = CB_SETITEMDATA, .wParam = 9, .value = 77,
         .result = -1, .texts = three, .marks = lastMarked, .values = firstValued},
        {.name = "flag one", .message = HLVCB_MARK, .wParam = 1, .value = 1, .result = 1, .texts = three,
         .marks = {false, true, true}, .values = firstValued},
        {.name = "clear one", .message = HLVCB_MARK, .wParam = 2, .value = 0, .result = 1, .texts = three,
         .marks = {false, false, false}, .values = firstValued},
        {.name = "flag no item", .message = HLVCB_MARK, .wParam = 3, .value = 1, .result = 0, .texts = three,
         .marks = lastMarked, .values = firstValued},
        {.name = "flag all", .message = HLVCB_MARK_ALL, .value = 1, .result = 1, .texts = three,
         .marks = {true, true, true}, .values = firstValued},
        {.name = "clear all", .message = HLVCB_MARK_ALL, .value = 0, .result = 1, .texts = three,
         .marks = {false, false, false}, .values = firstValued},
        {.name = "the bottom line", .message = HLVCB_BOTTOM_LINE, .result = 0, .texts = three, .marks = lastMarked,
         .values = firstValued},
    };
    for (const TMessageCase& c : cases) {
        SCOPED_TRACE(c.name);
        Fill(m_control, {"Letter", "A4", "Legal"});
        SendMessageA(m_control, CB_SETITEMDATA, 0, 5);
        SendMessageA(m_control, HLVCB_MARK, 2, 1);
        EXPECT_EQ(c.result, SendMessageA(m_control, c.message, c.wParam, c.text ? LPARAM(c.text) : c.value));
        const TOptionList after = ReadOptionList(m_control);
        EXPECT_EQ(c.texts, after.texts);
        EXPECT_EQ(c.marks, after.marks);
        EXPECT_EQ(c.values, Values(m_control));
        EXPECT_EQ(c.current, after.current);
        EXPECT_EQ(OptionTexts(m_inner), after.texts) << "the inner box holds the items";
    }
    EXPECT_TRUE(g_commands.empty()) << "the records are the control's own";

    // The core's 8-bit texts are kept as they came.
    Fill(m_control, {"A4 \xC3\xA9t\xC3\xA9"});
    EXPECT_EQ(std::vector<std::string>{"A4 \xC3\xA9t\xC3\xA9"}, OptionTexts(m_control));

    // Records made and given back by every way an item goes, the control's
    // destruction with its items included: the sanitizer's leak check and
    // double-free check see each.
    HWND second = CreateWindowExA(0, "hlv_combobox", "", WS_CHILD | WS_VISIBLE, 0, 40, 100, 20, m_dialog,
                                  (HMENU)101, GetLangResModule(), nullptr);
    ASSERT_NE(nullptr, second) << GetLastError();
    Fill(second, {"one", "two", "three"});
    SendMessageA(second, CB_DELETESTRING, 1, 0);
    Fill(second, {"four", "five"});
    EXPECT_EQ(2, SendMessageA(GetDlgItem(second, HLVCB_INNER_BOX), CB_GETCOUNT, 0, 0));
    EXPECT_TRUE(DestroyWindow(second));
}

// The inner box's notifications 1 to 10 reach the dialog as the control's
// own, from the control's window; others, and commands from elsewhere, not.
TEST_F(HlvComboBox, TheInnerBoxsNotificationsAreTheControls)
{
    struct TNotifyCase {
        WORD id;
        WORD code;
        bool fromInner;
        bool passed;
    };
    const TNotifyCase cases[] = {
        {HLVCB_INNER_BOX, CBN_SELCHANGE, true, true},     {HLVCB_INNER_BOX, CBN_DBLCLK, true, true},
        {HLVCB_INNER_BOX, CBN_SETFOCUS, true, true},      {HLVCB_INNER_BOX, CBN_KILLFOCUS, true, true},
        {HLVCB_INNER_BOX, CBN_EDITCHANGE, true, true},    {HLVCB_INNER_BOX, CBN_EDITUPDATE, true, true},
        {HLVCB_INNER_BOX, CBN_DROPDOWN, true, true},      {HLVCB_INNER_BOX, CBN_CLOSEUP, true, true},
        {HLVCB_INNER_BOX, CBN_SELENDOK, true, true},      {HLVCB_INNER_BOX, CBN_SELENDCANCEL, true, true},
        {HLVCB_INNER_BOX, 0, true, false},                {HLVCB_INNER_BOX, 11, true, false},
        {HLVCB_INNER_BOX, WORD(CBN_ERRSPACE), true, false}, {HLVCB_LABEL, CBN_SELCHANGE, false, false},
    };
    for (const TNotifyCase& c : cases) {
        SCOPED_TRACE(testing::Message() << c.id << "/" << c.code);
        g_commands.clear();
        SendMessageA(m_control, WM_COMMAND, MAKEWPARAM(c.id, c.code), LPARAM(c.fromInner ? m_inner : m_dialog));
        const std::vector<TCommand> expected =
            c.passed ? std::vector<TCommand>{{CONTROL, c.code, m_control}} : std::vector<TCommand>{};
        EXPECT_EQ(expected, g_commands);
    }

    // What the user does in the inner box, as the dialog hears it.
    Fill(m_control, {"Letter", "A4", "Legal"});
    struct TUserCase {
        const char* name;
        std::function<void()> act;
        std::vector<WORD> codes;
        int current;
    };
    const TUserCase users[] = {
        {"focus", [&] { SetFocus(m_control); }, {CBN_SETFOCUS}, -1},
        {"a click drops the list", [&] { QvUserClick(m_inner); }, {CBN_DROPDOWN}, -1},
        {"Escape closes it", [&] { QvUiKey(m_inner, VK_ESCAPE); }, {CBN_SELENDCANCEL, CBN_CLOSEUP}, -1},
        {"F4 drops it, an item by key, Enter takes it",
         [&] {
             for (WPARAM key : {VK_F4, VK_DOWN, VK_RETURN})
                 QvUiKey(m_inner, key);
         },
         {CBN_DROPDOWN, CBN_SELCHANGE, CBN_SELENDOK, CBN_CLOSEUP}, 0},
        {"the next item by key", [&] { QvUiKey(m_inner, VK_DOWN); }, {CBN_SELCHANGE}, 1},
        {"an item chosen", [&] { QvUserChoose(m_inner, 2); }, {CBN_SELCHANGE}, 2},
        {"focus gone", [&] { SetFocus(GetDlgItem(m_dialog, IDOK)); }, {CBN_KILLFOCUS}, 2},
    };
    SetFocus(GetDlgItem(m_dialog, IDOK));
    for (const TUserCase& c : users) {
        SCOPED_TRACE(c.name);
        g_commands.clear();
        c.act();
        QvUiPumpUntilIdle();
        std::vector<TCommand> expected;
        for (WORD code : c.codes)
            expected.push_back(TCommand{CONTROL, code, m_control});
        EXPECT_EQ(expected, g_commands);
        EXPECT_EQ(c.current, OptionCurrent(m_control));
    }
}

// The item height is the height of "test" in the font of the window that
// holds the control, else of the one above it.
TEST_F(HlvComboBox, ItemsAreAsHighAsTestInTheHoldersFont)
{
    HFONT large = CreateFontA(-30, 0, 0, 0, FW_NORMAL, 0, 0, 0, 0, 0, 0, 0, 0, "Arial");
    HFONT small = CreateFontA(-10, 0, 0, 0, FW_NORMAL, 0, 0, 0, 0, 0, 0, 0, 0, "Arial");
    auto heightOf = [&](HFONT font) {
        HDC dc = GetDC(m_dialog);
        HGDIOBJ previous = SelectObject(dc, font);
        SIZE size = {};
        GetTextExtentPoint32A(dc, "test", 4, &size);
        SelectObject(dc, previous);
        ReleaseDC(m_dialog, dc);
        return LRESULT(size.cy);
    };
    SendMessageA(m_dialog, WM_SETFONT, WPARAM(large), FALSE);
    HWND plain = CreateWindowExA(0, "STATIC", "", WS_CHILD, 0, 0, 200, 100, m_dialog, (HMENU)200, nullptr, nullptr);
    HWND withFont = CreateWindowExA(0, "STATIC", "", WS_CHILD, 0, 0, 200, 100, m_dialog, (HMENU)201, nullptr, nullptr);
    SendMessageA(withFont, WM_SETFONT, WPARAM(small), FALSE);
    struct THeightCase {
        const char* name;
        HWND holder;
        HFONT font;
    };
    const THeightCase cases[] = {
        {"in the dialog", m_dialog, large},
        {"in a window without a font: the dialog's", plain, large},
        {"in a window with its own font", withFont, small},
    };
    for (const THeightCase& c : cases) {
        SCOPED_TRACE(c.name);
        HWND control = CreateWindowExA(0, "hlv_combobox", "", WS_CHILD, 0, 0, 100, 20, c.holder, (HMENU)102,
                                       GetLangResModule(), nullptr);
        ASSERT_NE(nullptr, control);
        Fill(control, {"Letter"});
        EXPECT_EQ(heightOf(c.font), SendMessageA(control, CB_GETITEMHEIGHT, 0, 0));
        DestroyWindow(control);
    }
    DestroyWindow(plain);
    DestroyWindow(withFont);
    SendMessageA(m_dialog, WM_SETFONT, 0, FALSE);
    DeleteObject(large);
    DeleteObject(small);
}

// The control wants every key; its inner box keeps its own answer while
// the control's answer (as its holder may have changed it) has bit 0x8000,
// and takes Tab and every key otherwise.
TEST_F(HlvComboBox, DialogCodesOfTheControlAndItsInnerBox)
{
    static LRESULT holderAnswer = 0;
    static WNDPROC original = nullptr;
    struct TCodeCase {
        const char* name;
        bool subclassed;
        LRESULT holder;
        bool innerOwn;   // else 6
    };
    const TCodeCase cases[] = {
        {"the control's own answer", false, 0, true},
        {"a holder's answer with the bit", true, 0x8000, true},
        {"a holder's answer without it", true, DLGC_WANTALLKEYS, false},
        {"a holder's nothing", true, 0, false},
    };
    HWND plain = CreateWindowExA(0, "COMBOBOX", "", WS_CHILD | CBS_DROPDOWNLIST | CBS_OWNERDRAWFIXED | CBS_HASSTRINGS,
                                 0, 0, 100, 110, m_dialog, (HMENU)300, nullptr, nullptr);
    MSG tab{m_inner, WM_KEYDOWN, VK_TAB, 0, 0, {0, 0}};
    for (WPARAM key : {WPARAM(0), WPARAM(VK_TAB)}) {
        const LPARAM message = key ? LPARAM(&tab) : 0;
        EXPECT_EQ(32774, SendMessageA(m_control, WM_GETDLGCODE, key, message));
        for (const TCodeCase& c : cases) {
            SCOPED_TRACE(testing::Message() << c.name << ", key " << key);
            holderAnswer = c.holder;
            if (c.subclassed)
                original = (WNDPROC)SetWindowLongPtrA(
                    m_control, GWLP_WNDPROC, LONG_PTR(+[](HWND window, UINT m, WPARAM w, LPARAM l) -> LRESULT {
                        return m == WM_GETDLGCODE ? holderAnswer : CallWindowProcA(original, window, m, w, l);
                    }));
            const LRESULT own = SendMessageA(plain, WM_GETDLGCODE, key, message);
            EXPECT_EQ(c.innerOwn ? own : 6, SendMessageA(m_inner, WM_GETDLGCODE, key, message));
            if (c.subclassed)
                SetWindowLongPtrA(m_control, GWLP_WNDPROC, LONG_PTR(original));
        }
    }
    DestroyWindow(plain);
}

// The items the control drew in its last picture: where, in which state.
struct TDrawn {
    UINT item;
    UINT state;
    RECT rect;
};
std::vector<TDrawn> g_drawn;
WNDPROC g_drawing = nullptr;

LRESULT CALLBACK DrawRecorder(HWND window, UINT message, WPARAM wParam, LPARAM lParam)
{
    if (message == WM_DRAWITEM) {
        const DRAWITEMSTRUCT* item = reinterpret_cast<const DRAWITEMSTRUCT*>(lParam);
        g_drawn.push_back(TDrawn{item->itemID, item->itemState, item->rcItem});
    }
    return CallWindowProcA(g_drawing, window, message, wParam, lParam);
}

// The pixels of a picture that differ from the background within the
// rectangle: their bounding box, empty when none.
RECT Differing(HDC picture, const RECT& within, COLORREF background)
{
    RECT box{within.right, within.bottom, within.left, within.top};
    for (LONG y = within.top; y < within.bottom; ++y) {
        for (LONG x = within.left; x < within.right; ++x) {
            if (GetPixel(picture, x, y) == background)
                continue;
            box.left = std::min(box.left, x);
            box.top = std::min(box.top, y);
            box.right = std::max(box.right, x + 1);
            box.bottom = std::max(box.bottom, y + 1);
        }
    }
    return box.left < box.right ? box : RECT{};
}

// The forbidden sign in front of a flagged item of an enabled control,
// from (left+2, top+1) to the text's start, and nothing there otherwise.
TEST_F(HlvComboBox, TheForbiddenSignStandsBeforeAFlaggedEnabledItem)
{
    g_drawing = (WNDPROC)SetWindowLongPtrA(m_control, GWLP_WNDPROC, LONG_PTR(&DrawRecorder));
    Fill(m_control, {"Letter", "A4", "Legal"});
    SendMessageA(m_control, CB_SETCURSEL, 1, 0);
    struct TSignCase {
        const char* name;
        int flagged;   // item, or -1
        bool enabled;
        bool dropped;
        int item;      // whose drawing is looked at
        bool sign;
    };
    const TSignCase cases[] = {
        {"the selected item flagged", 1, true, false, 1, true},
        {"nothing flagged", -1, true, false, 1, false},
        {"another item flagged", 0, true, false, 1, false},
        {"flagged, the control disabled", 1, false, false, 1, false},
        {"another item flagged, the list dropped", 0, true, true, 0, true},
        {"the list dropped, nothing flagged", -1, true, true, 0, false},
    };
    HDC dc = GetDC(m_control);
    SelectObject(dc, (HFONT)SendMessageA(m_dialog, WM_GETFONT, 0, 0));
    SIZE test = {};
    GetTextExtentPoint32A(dc, "test", 4, &test);
    ReleaseDC(m_control, dc);
    RECT place = {}, dialog = {};
    GetWindowRect(m_control, &place);
    GetWindowRect(m_dialog, &dialog);
    place = RECT{place.left - dialog.left, place.top - dialog.top, place.right - dialog.left,
                 place.bottom - dialog.top};
    for (const TSignCase& c : cases) {
        SCOPED_TRACE(c.name);
        SendMessageA(m_control, HLVCB_MARK_ALL, 0, 0);
        if (c.flagged >= 0)
            SendMessageA(m_control, HLVCB_MARK, WPARAM(c.flagged), 1);
        EnableWindow(m_control, c.enabled);
        SendMessageA(m_control, CB_SHOWDROPDOWN, c.dropped, 0);
        // The picture holds the dropped list when the control is as high.
        MoveWindow(m_control, place.left, place.top, place.right - place.left,
                   c.dropped ? HLVCB_INNER_HEIGHT : place.bottom - place.top, FALSE);
        g_drawn.clear();
        const CWindowPicture image(m_control);
        HDC picture = image.Dc();
        const TDrawn* drawn = nullptr;
        for (const TDrawn& each : g_drawn)
            if (int(each.item) == c.item && bool(each.state & ODS_COMBOBOXEDIT) == !c.dropped)
                drawn = &each;
        ASSERT_NE(nullptr, drawn);
        const RECT& r = drawn->rect;
        // A disabled control's white line across its bottom row, from one
        // pixel in.
        RECT client = {};
        GetClientRect(m_control, &client);
        const COLORREF white = RGB(255, 255, 255);
        if (!c.dropped) {
            EXPECT_NE(white, GetPixel(picture, client.left, client.bottom - 1));
            for (LONG x : {client.left + 2, (client.left + client.right) / 2, client.right - 3})
                EXPECT_EQ(!c.enabled, GetPixel(picture, x, client.bottom - 1) == white) << x;
        }
        const COLORREF background = GetPixel(picture, r.left, r.top);
        EXPECT_EQ(GetSysColor(!c.enabled ? COLOR_BTNFACE : (drawn->state & ODS_SELECTED) ? COLOR_HIGHLIGHT
                                                                                         : COLOR_WINDOW),
                  background);
        const LONG side = r.bottom - r.top - 1;
        const RECT before{r.left, r.top, std::min(r.right, r.left + test.cy + 1), r.bottom};
        const RECT sign = Differing(picture, before, background);
        if (c.sign) {
            EXPECT_EQ(r.left + 2, sign.left);
            EXPECT_EQ(r.top + 1, sign.top);
            EXPECT_LE(sign.right, r.left + 2 + side);
            EXPECT_LE(sign.bottom, r.top + 1 + side);
        } else {
            EXPECT_EQ(RECT{}.left, sign.right - sign.left) << "nothing before the text";
        }
    }
    EnableWindow(m_control, TRUE);
    SendMessageA(m_control, CB_SHOWDROPDOWN, FALSE, 0);
    SetWindowLongPtrA(m_control, GWLP_WNDPROC, LONG_PTR(g_drawing));
}

// Flagging the selected item asks for the box to be painted again at once;
// another item shows its flag when the list drops.
TEST_F(HlvComboBox, FlaggingTheSelectedItemRepaintsTheBox)
{
    Fill(m_control, {"Letter", "A4", "Legal"});
    SendMessageA(m_control, CB_SETCURSEL, 1, 0);
    struct TRepaintCase {
        UINT message;
        WPARAM item;
        bool repaint;
    };
    const TRepaintCase cases[] = {
        {HLVCB_MARK, 0, false}, {HLVCB_MARK, 1, true}, {HLVCB_MARK, 7, false}, {HLVCB_MARK_ALL, 0, true}};
    for (const TRepaintCase& c : cases) {
        SCOPED_TRACE(testing::Message() << c.message << "/" << c.item);
        QvUiPumpUntilIdle();
        ValidateRect(m_inner, nullptr);
        SendMessageA(m_control, c.message, c.item, 1);
        RECT update = {};
        EXPECT_EQ(c.repaint, bool(GetUpdateRect(m_inner, &update, FALSE)));
    }
}

// Outside a list that focuses labels, the control has no label and gives
// its focus to the inner box at once; enabling and disabling reach it.
TEST_F(HlvComboBox, FocusAndEnablingGoToTheInnerBox)
{
    EXPECT_EQ(nullptr, GetDlgItem(m_control, HLVCB_LABEL));
    SetFocus(m_control);
    EXPECT_EQ(m_inner, GetFocus());
    EnableWindow(m_control, FALSE);
    EXPECT_FALSE(IsWindowEnabled(m_inner));
    EnableWindow(m_control, TRUE);
    EXPECT_TRUE(IsWindowEnabled(m_inner));
}

// A row of a list that focuses labels: its label, named by the row's
// feature, holds the focus for 250 ms on the test clock, then the inner box
// has it; the label keeps the rule of WM_GETDLGCODE.
TEST_F(HlvComboBox, ARowOfAListShowsItsNameInTheLabelFirst)
{
    HWND grid = CreateWindowExA(0, "multiplecatbox", "Feature\tSetting", WS_CHILD | WS_VISIBLE, 0, 0, 300, 120,
                                m_dialog, (HMENU)400, GetLangResModule(), nullptr);
    ASSERT_NE(nullptr, grid) << GetLastError();
    SendMessageA(grid, MCSB_ADD_ROW, 0, LPARAM(u"Paper size"));
    HWND row = CategoryRow(grid, 0);
    ASSERT_NE(nullptr, row);
    HWND label = GetDlgItem(row, HLVCB_LABEL);
    ASSERT_NE(nullptr, label);
    HWND inner = GetDlgItem(row, HLVCB_INNER_BOX);

    QvUiAdvanceClock(0);
    SetFocus(row);
    EXPECT_EQ(label, GetFocus());
    char16_t name[32] = {};
    GetWindowTextW(label, name, 32);
    EXPECT_EQ(std::u16string(u"Paper size"), std::u16string(name));
    QvUiAdvanceClock(HLVCB_FOCUS_DELAY - 1);
    QvUiPumpUntilIdle();
    EXPECT_EQ(label, GetFocus()) << "before the time";
    QvUiAdvanceClock(1);
    QvUiPumpUntilIdle();
    EXPECT_EQ(inner, GetFocus());

    // The focus that left the label meanwhile stays where it went.
    SetFocus(row);
    ASSERT_EQ(label, GetFocus());
    SetFocus(GetDlgItem(m_dialog, IDOK));
    QvUiAdvanceClock(HLVCB_FOCUS_DELAY);
    QvUiPumpUntilIdle();
    EXPECT_EQ(GetDlgItem(m_dialog, IDOK), GetFocus());
    QvSetTestTicks(nullptr);

    // The label's own answer while the row's has bit 0x8000; every key for
    // a Tab, which the list takes for its own order.
    HWND plain = CreateWindowExA(0, "STATIC", "", WS_CHILD, 0, 0, 0, 0, m_dialog, (HMENU)401, nullptr, nullptr);
    EXPECT_EQ(SendMessageA(plain, WM_GETDLGCODE, 0, 0), SendMessageA(label, WM_GETDLGCODE, 0, 0));
    MSG tab{label, WM_KEYDOWN, VK_TAB, 0, 0, {0, 0}};
    EXPECT_EQ(6, SendMessageA(label, WM_GETDLGCODE, VK_TAB, LPARAM(&tab)));
    DestroyWindow(plain);
    DestroyWindow(grid);
}

} // namespace
