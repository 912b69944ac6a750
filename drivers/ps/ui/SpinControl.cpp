/*
 * Runs a numeric field: a window that frames an edit box and an up-down bound to it as its buddy,
 * with its settings sent by message. The edit box's text is the value, while the window bytes hold
 * settings and flags. The arrows and the pages put a plain scaled integer into the box, and the
 * next paint rewrites it in the user's format, so code that changes the value also invalidates the
 * window. Leaving the box or pressing an arrow tests the text against the range, and a refused
 * text gives way to the fallback. The sign setting must arrive before a negative value.
 */
#include "SpinControl.h"

#include <cstring>
#include <new>
#include <string>
#include <vector>

#include "ErrorMessages.h"
#include "ModuleInit.h"
#include "platform/gdi/WinGdi.h"
#include "platform/ui/CommCtrl.h"
#include "platform/ui/Controls.h"
#include "platform/ui/Dialog.h"
#include "platform/ui/Help.h"
#include "platform/ui/Resource.h"
#include "platform/ui/SystemMetrics.h"

namespace {

// The window bytes: the 32-bit layout with the unit text and separator
// pointers in 8-byte slots.
enum : int {
    // Offsets into the extra window bytes, so the window class must be registered with at least
    // SPIN_WINDOW_BYTES of them. They start at zero: until a range is set, 0 is the one value that
    // passes.
    SPIN_MAXIMUM = 0,        // LONG
    SPIN_MINIMUM = 4,        // LONG
    SPIN_DECIMALS = 8,       // WORD
    SPIN_SIGNED = 10,        // WORD
    SPIN_UNIT = 12,          // char[SPIN_UNIT_BYTES]*
    SPIN_VALID = 20,         // WORD
    SPIN_USER_CHANGES = 22,  // WORD
    SPIN_SEPARATORS = 24,    // TSpinSeparators*
    SPIN_FALLBACK = 32,      // WORD
    SPIN_ERROR = 34,         // WORD
    SPIN_WINDOW_BYTES = 36,
};
static_assert(SPIN_WINDOW_BYTES == 28 + 2 * 4, "two pointer slots widened to 8 bytes");

// The arrows' range from their creation until HLVSCROLL_SET_RANGE replaces it.
enum : int { ARROWS_WIDTH = 17, ARROWS_MINIMUM = -1000, ARROWS_MAXIMUM = 10000 };
enum : LONG { POSITION_MAXIMUM = 32767, POSITION_MINIMUM = -32768 };

char* Unit(HWND window)
{
    return reinterpret_cast<char*>(GetWindowLongPtrA(window, SPIN_UNIT));
}

TSpinSeparators* Separators(HWND window)
{
    return reinterpret_cast<TSpinSeparators*>(GetWindowLongPtrA(window, SPIN_SEPARATORS));
}

// Exactly 1 means signed; another non-zero setting still reads as unsigned.
bool IsSigned(HWND window)
{
    return GetWindowWord(window, SPIN_SIGNED) == 1;
}

// A 16-bit value of the control, read signed when it allows negative values.
LONG SixteenBits(HWND window, WORD value)
{
    // The word 65531 is -5 in a signed control and 65531 in an unsigned one.
    return IsSigned(window) ? LONG(SHORT(value)) : LONG(value);
}

// Built from the window bytes at each call, so a new unit, sign or number of decimals counts from
// the next read or paint.
TSpinNumberFormat Format(HWND window)
{
    return TSpinNumberFormat{GetWindowWord(window, SPIN_DECIMALS), IsSigned(window), Unit(window),
                             Separators(window)};
}

HWND Edit(HWND window)
{
    return GetDlgItem(window, HLVSCROLL_EDIT_ID);
}

std::string EditText(HWND window)
{
    HWND edit = Edit(window);
    std::vector<char> text(size_t(GetWindowTextLengthA(edit)) + 1, '\0');
    GetWindowTextA(edit, text.data(), int(text.size()));
    return text.data();
}

// Because the up-down has UDS_SETBUDDYINT, setting its position also writes the value into the
// edit box as a plain integer, without decimals or unit.
void SetArrows(HWND window, LONG value)
{
    SendDlgItemMessageA(window, HLVSCROLL_ARROWS_ID, UDM_SETPOS32, 0, value);
}

void Notify(HWND window, WORD code)
{
    SendMessageA(GetParent(window), WM_COMMAND, MAKEWPARAM(GetDlgCtrlID(window), code),
                 reinterpret_cast<LPARAM>(window));
}

// The value the edit box stands for; a plain integer the user typed is
// taken in whole units when multiplied.
LONG ReadValue(HWND window, bool multiplied)
{
    const TSpinNumberFormat format = Format(window);
    const std::string text = EditText(window);
    const LONG plain = ReadPlainSpinInteger(text, format);
    // With one decimal, a plain "5" stands for 50 (5.0) when multiplied, but for 5 (0.5) when it
    // is a scaled integer that the program wrote.
    return ParseSpinText(text, format, multiplied ? SpinWholeUnits(plain, format) : plain);
}

// The edit box sets this flag when the user types and clears it when a program sets the text. It
// thus tells a typed "5" from a scaled 5 written by SetValue or the arrows.
bool UserModified(HWND window)
{
    return SendMessageA(Edit(window), EM_GETMODIFY, 0, 0) != 0;
}

// The limits of the two range errors that name them, each packed as whole
// units in the high 16 bits and tenths in the low: inches when the parent's
// unit button is checked, else millimetres.
struct TRangeLimits {
    // The number the page set with HLVSCROLL_SET_ERROR, which picks the entry.
    WORD error;
    // A button of the parent window, not a child of this control.
    int inchButton;
    bool lowerIsLimit;   // the text puts the minus before it; else the range starts at 0
    LONG inches;
    LONG millimetres;
};
// The packing is whole * 65536 + tenths: 228 * 65536 + 6 = 14942214 for 228.6.
const TRangeLimits kRangeLimits[] = {
    {445, 242, true, 589824, 14942214},    // 9.0 and 228.6
    {1616, 3147, false, 131072, 3276808},  // 2.0 and 50.8
};
// Errors whose message takes no values.
const WORD kPlainRangeErrors[] = {446, 448, 710, 712, 809, 811, 825};

enum : UINT { TEXT_INCHES = 701, TEXT_MILLIMETRES = 702 };

// An error number in neither table, such as the initial 0, shows nothing; Refuse has then only
// restored the fallback.
void ReportError(HWND window)
{
    const WORD error = GetWindowWord(window, SPIN_ERROR);
    for (WORD plainError : kPlainRangeErrors)
        if (error == plainError) {
            PSError(error);
            return;
        }
    for (const TRangeLimits& limits : kRangeLimits) {
        if (error != limits.error)
            continue;
        const bool inches = IsDlgButtonChecked(GetParent(window), limits.inchButton) == BST_CHECKED;
        const LONG limit = inches ? limits.inches : limits.millimetres;
        WCHAR unit[64] = {};
        LoadStringW(GetLangResModule(), inches ? TEXT_INCHES : TEXT_MILLIMETRES, unit, 64);
        // The arguments run lower limit, unit, upper limit, unit. The lower one is passed without
        // a sign even where the range reaches below zero.
        PSError(error, {FormatNumber(limits.lowerIsLimit ? limit : 0), FormatText(unit), FormatNumber(limit),
                        FormatText(unit)});
        return;
    }
}

// A value the control refuses: the user is back in the edit box with the
// fallback and told why.
void Refuse(HWND window)
{
    // Taking the focus raises EN_SETFOCUS, so a refusal also marks the control as changed by the
    // user and notifies the parent.
    SetFocus(Edit(window));
    // Done before the report, so the refused text is already gone while the message is up. The
    // fallback is kept as raw 16 bits and gets its sign only here.
    SetArrows(window, SixteenBits(window, GetWindowWord(window, SPIN_FALLBACK)));
    ReportError(window);
    // Where the box covered the control Windows paints it again, in the
    // user's format.
    InvalidateRect(window, nullptr, TRUE);
}

// Both limits are inclusive. SPIN_INVALID is tested by itself, so a range wide enough to contain
// that number still refuses a text that is no number.
bool InRange(HWND window, LONG value)
{
    return value != SPIN_INVALID && value >= GetWindowLongA(window, SPIN_MINIMUM) &&
           value <= GetWindowLongA(window, SPIN_MAXIMUM);
}

// The arrows' check, also made when the user leaves an edit box with
// decimals: the value must fit the range and the arrows' 16 bits.
bool CheckForArrows(HWND window, LONG& value)
{
    value = ReadValue(window, true);
    // The 16-bit test is stricter than Check: with a maximum of 40000, Check accepts 40000 but
    // this refuses it.
    if (!InRange(window, value) || value > POSITION_MAXIMUM || value < POSITION_MINIMUM) {
        Refuse(window);
        return false;
    }
    // The box now holds the plain integer, 125 for 12.5, until a paint formats it; both callers
    // therefore invalidate the window.
    SetArrows(window, value);
    return true;
}

// Records the result for HLVSCROLL_GET_VALID and returns it, without moving the arrows when the
// value is good.
BOOL Check(HWND window, WPARAM how)
{
    const bool valid = InRange(window, ReadValue(window, UserModified(window)));
    SetWindowWord(window, SPIN_VALID, valid ? 1 : 0);
    // With decimals and no report asked for, a bad text stays in the box and only the flag and the
    // result tell of it.
    if (!valid && (GetWindowWord(window, SPIN_DECIMALS) == 0 || how == HLVSCROLL_CHECK_REPORT))
        Refuse(window);
    return valid ? TRUE : FALSE;
}

void OnLeave(HWND window)
{
    bool valid;
    if (GetWindowWord(window, SPIN_DECIMALS) > 0) {
        LONG value = 0;
        valid = CheckForArrows(window, value);
    } else {
        // This branch has no decimals, so Check refuses a bad value even though no report is asked
        // for.
        valid = Check(window, 0) != FALSE;
    }
    // After a refusal this stays 0 although the box already holds the fallback, so the parent can
    // still learn that the entry was bad.
    SetWindowWord(window, SPIN_VALID, valid ? 1 : 0);
    InvalidateRect(window, nullptr, valid ? TRUE : FALSE);
}

// The up-down asks before it steps: from the value shown when it is one,
// else not at all, the fallback standing.
LRESULT OnArrowPress(HWND window, NMUPDOWN& step)
{
    LONG value = 0;
    const bool valid = CheckForArrows(window, value);
    if (valid)
        step.iPos = value;
    // Set before the up-down steps, so that the EN_CHANGE caused by the step reaches the parent.
    SetWindowWord(window, SPIN_USER_CHANGES, 1);
    InvalidateRect(window, nullptr, TRUE);
    // The up-down reads this as a veto: FALSE lets it step, TRUE stops it.
    return valid ? FALSE : TRUE;
}

// SPIN_USER_CHANGES gates the change notice: text a page sets beforehand goes unreported. Once
// set, the flag lasts until HLVSCROLL_CLEAR_CHANGES, and meanwhile text written by the program is
// reported too.
void OnEditNotification(HWND window, WORD code)
{
    switch (code) {
    case EN_SETFOCUS:
        SetWindowWord(window, SPIN_USER_CHANGES, 1);
        Notify(window, HLVSCROLLN_SETFOCUS);
        break;
    case EN_KILLFOCUS:
        OnLeave(window);
        break;
    case EN_CHANGE:
        if (GetWindowWord(window, SPIN_USER_CHANGES) == 1)
            Notify(window, HLVSCROLLN_CHANGE);
        break;
    default:
        break;
    }
}

// The first call, from OnCreate, also creates the arrows; later calls only move the two children.
void Layout(HWND window, int width, int height)
{
    const int borderWidth = GetSystemMetrics(SM_CXBORDER);
    const int borderHeight = GetSystemMetrics(SM_CYBORDER);
    HWND arrows = GetDlgItem(window, HLVSCROLL_ARROWS_ID);
    if (!arrows) {
        const auto instance = reinterpret_cast<HINSTANCE>(GetWindowLongPtrA(window, GWLP_HINSTANCE));
        arrows = CreateWindowExA(0, UPDOWN_CLASSA, "",
                                 WS_CHILD | WS_VISIBLE | WS_BORDER | UDS_ARROWKEYS | UDS_ALIGNRIGHT |
                                     UDS_SETBUDDYINT | UDS_NOTHOUSANDS,
                                 0, 0, ARROWS_WIDTH, height, window, (HMENU)(INT_PTR)HLVSCROLL_ARROWS_ID,
                                 instance, nullptr);
        // The edit box must exist by now. Setting the buddy may resize it, which the moves below
        // put right.
        SendMessageA(arrows, UDM_SETBUDDY, reinterpret_cast<WPARAM>(Edit(window)), 0);
        SendMessageA(arrows, UDM_SETRANGE32, WPARAM(ARROWS_MINIMUM), ARROWS_MAXIMUM);
        SendMessageA(arrows, UDM_SETPOS32, 0, 0);
    }
    // The 19 is ARROWS_WIDTH plus the 2 of left margin, so the box ends where the arrows begin: at
    // width 100 and border 1 it spans 3 to 82, and the arrows start at 82.
    MoveWindow(Edit(window), borderWidth + 2, borderHeight + 2, width - 2 * borderWidth - 19,
               height - 2 * borderHeight - 4, TRUE);
    MoveWindow(arrows, width - borderWidth - ARROWS_WIDTH, borderHeight, ARROWS_WIDTH, height - 2 * borderHeight,
               TRUE);
}

void Line(HDC dc, COLORREF color, int fromX, int fromY, int toX, int toY)
{
    HPEN pen = CreatePen(PS_SOLID, 1, color);
    HGDIOBJ previous = SelectObject(dc, pen);
    MoveToEx(dc, fromX, fromY, nullptr);
    LineTo(dc, toX, toY);
    // A pen still selected into a device context cannot be deleted, so the old one goes back
    // first.
    SelectObject(dc, previous);
    DeleteObject(pen);
}

// The edit box shows the value again in the user's separators as they are
// now, whatever was typed or stepped into it.
void Normalise(HWND window)
{
    // Refreshed in place before the format is built, so parsing and formatting use the same
    // separators.
    ReadSpinSeparators(*Separators(window));
    const TSpinNumberFormat format = Format(window);
    const std::string text = EditText(window);
    // A plain integer is not multiplied here, since the arrows and SetValue write scaled ones: 125
    // with one decimal becomes 12.5.
    const LONG value = ParseSpinText(text, format, ReadPlainSpinInteger(text, format));
    SetArrows(window, value);
    // Must follow SetArrows, which has just overwritten the box with the plain integer.
    SetWindowTextA(Edit(window), FormatSpinValue(value, format).c_str());
}

// Painting has a side effect: it rewrites the edit box through Normalise, which can raise
// EN_CHANGE. Invalidating the window is how the other methods ask for the value to be formatted.
void Paint(HWND window)
{
    PAINTSTRUCT paint = {};
    HDC dc = BeginPaint(window, &paint);
    RECT r = {};
    GetClientRect(window, &r);
    const COLORREF black = RGB(0, 0, 0), grey = RGB(0x7A, 0x7A, 0x7A), white = RGB(0xFF, 0xFF, 0xFF);
    Line(dc, black, r.left + 2, r.top + 2, r.right - 2, r.top + 2);
    Line(dc, black, r.left + 2, r.top + 2, r.left + 2, r.bottom - 2);
    Line(dc, grey, r.left + 1, r.top + 1, r.right - 1, r.top + 1);
    Line(dc, grey, r.left + 1, r.top + 1, r.left + 1, r.bottom - 1);
    Line(dc, white, r.left + 2, r.bottom - 2, r.right - 2, r.bottom - 2);
    EndPaint(window, &paint);
    Normalise(window);
}

void SetValue(HWND window, WORD value)
{
    const LONG shown = SixteenBits(window, value);
    SetArrows(window, shown);
    // Written separately because the up-down clamps its position to its range. A value outside the
    // range thus stays in the box for the next check to find.
    SetWindowTextA(Edit(window), std::to_string(shown).c_str());
    InvalidateRect(window, nullptr, TRUE);
}

// The limits are scaled like the value: with one decimal, 0 to 1000 means 0.0 to 100.0. The text
// already in the box is not checked against them here.
void SetRange(HWND window, const THlvScrollRange* range)
{
    if (!range)
        return;
    SetWindowLongA(window, SPIN_MINIMUM, range->minimum);
    SetWindowLongA(window, SPIN_MAXIMUM, range->maximum);
    SendDlgItemMessageA(window, HLVSCROLL_ARROWS_ID, UDM_SETRANGE32, WPARAM(range->minimum), range->maximum);
    InvalidateRect(window, nullptr, TRUE);
}

// The unit is copied whole up to its zero within the buffer, never past it,
// and never cut inside a character.
void SetUnit(HWND window, const char* unit)
{
    if (!unit)
        return;
    char* kept = Unit(window);
    size_t length = strnlen(unit, SPIN_UNIT_BYTES);
    if (length == SPIN_UNIT_BYTES) {
        length = SPIN_UNIT_BYTES - 1;
        // unit[length] is the first byte dropped. If it continues a UTF-8 character, the cut moves
        // back to that character's lead byte, so a two-byte character astride the limit is dropped
        // whole.
        while (length > 0 && (static_cast<unsigned char>(unit[length]) & 0xC0) == 0x80)
            --length;
    }
    std::memcpy(kept, unit, length);
    kept[length] = '\0';
}

void OnHelp(HWND window, const HELPINFO* help)
{
    if (!help)
        return;
    // Passes on a copy naming this control, so the parent sees the field rather than its inner
    // edit box and the sender's structure stays unchanged.
    HELPINFO passed = *help;
    passed.hItemHandle = window;
    SendMessageA(GetParent(window), WM_HELP, 0, reinterpret_cast<LPARAM>(&passed));
}

LRESULT OnCreate(HWND window, const CREATESTRUCTA* create)
{
    auto* unit = new (std::nothrow) char[SPIN_UNIT_BYTES]();
    auto* separators = new (std::nothrow) TSpinSeparators();
    // Both pointers are stored before the test, so that when -1 makes the creation fail, OnDestroy
    // can free whichever was allocated.
    SetWindowLongPtrA(window, SPIN_UNIT, reinterpret_cast<LONG_PTR>(unit));
    SetWindowLongPtrA(window, SPIN_SEPARATORS, reinterpret_cast<LONG_PTR>(separators));
    if (!unit || !separators)
        return -1;
    ReadSpinSeparators(*separators);
    // Created before Layout, which makes it the arrows' buddy.
    HWND edit = CreateWindowExA(0, "EDIT", "", WS_CHILD | WS_VISIBLE | WS_TABSTOP | ES_AUTOHSCROLL, 0, 0, 0, 0,
                                window, (HMENU)(INT_PTR)HLVSCROLL_EDIT_ID, create->hInstance, nullptr);
    if (!edit)
        return -1;
    // Windows sizes a new window with a first WM_SIZE, which the platform
    // leaves out: the children are laid out from the creation size here.
    Layout(window, create->cx, create->cy);
    return 0;
}

// Runs at WM_NCDESTROY, when the children are already gone, so notifications they send while
// closing still find the unit and separators.
void OnDestroy(HWND window)
{
    delete[] Unit(window);
    delete Separators(window);
    SetWindowLongPtrA(window, SPIN_UNIT, 0);
    SetWindowLongPtrA(window, SPIN_SEPARATORS, 0);
}

} // namespace

LRESULT CALLBACK HallvikScrollControl(HWND window, UINT message, WPARAM wParam, LPARAM lParam)
{
    switch (message) {
    case WM_CREATE: return OnCreate(window, reinterpret_cast<const CREATESTRUCTA*>(lParam));
    case WM_NCDESTROY: OnDestroy(window); return 0;
    case WM_SIZE: Layout(window, LOWORD(lParam), HIWORD(lParam)); return 0;
    case WM_PAINT: Paint(window); return 0;
    case WM_SETFOCUS:
        // Selects the whole text, so that typing replaces the old value.
        SendMessageA(Edit(window), EM_SETSEL, 0, -1);
        SetFocus(Edit(window));
        return 0;
    case WM_ENABLE:
        EnableWindow(Edit(window), BOOL(wParam));
        EnableWindow(GetDlgItem(window, HLVSCROLL_ARROWS_ID), BOOL(wParam));
        return 0;
    case WM_SETFONT: {
        SendMessageA(Edit(window), WM_SETFONT, wParam, lParam);
        RECT client = {};
        GetClientRect(window, &client);
        Layout(window, client.right, client.bottom);
        return 0;
    }
    case WM_GETFONT:
    case WM_NEXTDLGCTL: return SendMessageA(GetParent(window), message, wParam, lParam);
    case WM_HELP: OnHelp(window, reinterpret_cast<const HELPINFO*>(lParam)); return TRUE;
    case WM_COMMAND:
        if (LOWORD(wParam) == HLVSCROLL_EDIT_ID)
            OnEditNotification(window, HIWORD(wParam));
        return 0;
    case WM_NOTIFY: {
        auto* step = reinterpret_cast<NMUPDOWN*>(lParam);
        if (step && step->hdr.idFrom == HLVSCROLL_ARROWS_ID && step->hdr.code == UDN_DELTAPOS)
            return OnArrowPress(window, *step);
        return 0;
    }
    case HLVSCROLL_SET_VALUE: SetValue(window, WORD(wParam)); return 0;
    case HLVSCROLL_SET_RANGE: SetRange(window, reinterpret_cast<const THlvScrollRange*>(lParam)); return 0;
    case HLVSCROLL_SET_FALLBACK: SetWindowWord(window, SPIN_FALLBACK, WORD(wParam)); return 0;
    case HLVSCROLL_SET_DECIMALS: SetWindowWord(window, SPIN_DECIMALS, WORD(wParam)); return 0;
    case HLVSCROLL_SET_SIGNED: SetWindowWord(window, SPIN_SIGNED, WORD(wParam)); return 0;
    case HLVSCROLL_SET_UNIT: SetUnit(window, reinterpret_cast<const char*>(wParam)); return 0;
    // The limit holds for typing only; text set by the program may be longer.
    case HLVSCROLL_LIMIT_TEXT: SendMessageA(Edit(window), EM_LIMITTEXT, wParam, 0); return 0;
    case HLVSCROLL_GET_VALUE: {
        const LONG value = ReadValue(window, UserModified(window));
        // Reading the value resets the flag to 1 even for SPIN_INVALID, so a caller that needs the
        // last check's result must ask for HLVSCROLL_GET_VALID first.
        SetWindowWord(window, SPIN_VALID, 1);
        return value;
    }
    case HLVSCROLL_GET_VALID: return GetWindowWord(window, SPIN_VALID);
    case HLVSCROLL_SET_ERROR: SetWindowWord(window, SPIN_ERROR, WORD(wParam)); return 0;
    case HLVSCROLL_CLEAR_CHANGES: SetWindowWord(window, SPIN_USER_CHANGES, 0); return 0;
    case HLVSCROLL_CHECK: return Check(window, wParam);
    default: return DefWindowProcA(window, message, wParam, lParam);
    }
}
