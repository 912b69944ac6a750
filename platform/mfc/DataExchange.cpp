/*
 * Moves values between a dialog's controls and variables, in the direction m_bSaveAndValidate
 * gives: true reads the controls, false fills them. Each DDX function looks up its control through
 * the exchange object, which remembers it for the DDV check that follows, so a check must come
 * directly after its transfer. The first failure sets a flag that makes the later calls return at
 * once. A failure while reading also puts the focus on the remembered control.
 */
#include "platform/mfc/DataExchange.h"

#include <strings.h>

#include <cctype>
#include <cerrno>
#include <cstdlib>
#include <algorithm>
#include <string>
#include <vector>

#include "platform/mfc/WinApp.h"
#include "platform/ui/Controls.h"
#include "platform/ui/Dialog.h"

namespace {

bool IsClass(HWND window, const char* className)
{
    char name[64] = "";
    // Window class names ignore case, so "Button" and "BUTTON" must match.
    return GetClassNameA(window, name, sizeof(name)) > 0 && ::strcasecmp(name, className) == 0;
}

CString TextOf(HWND window)
{
    CString text;
    if (CWnd* object = CWnd::FromHandle(window))
        object->GetWindowText(text);
    return text;
}

// A whole decimal number between blanks; false for anything else, and for a
// number outside the type.
bool ParseSigned(const CString& text, int& value)
{
    const char* start = text;
    char* end = nullptr;
    errno = 0;
    const long long number = std::strtoll(start, &end, 10);
    // The wider type lets a number just past the range be seen: 2147483648 fits in it and is
    // refused here, while still longer ones set ERANGE. Empty text leaves end at start.
    if (end == start || errno == ERANGE || number < INT32_MIN || number > INT32_MAX)
        return false;
    // strtoll skips leading blanks itself but stops at trailing ones, so "12 " passes and "12a"
    // does not.
    while (std::isspace(static_cast<unsigned char>(*end)))
        ++end;
    if (*end)
        return false;
    value = int(number);
    return true;
}

bool ParseUnsigned(const CString& text, UINT& value)
{
    const char* start = text;
    while (std::isspace(static_cast<unsigned char>(*start)))
        ++start;
    // strtoull would take "-1" for the largest number.
    if (*start == '-')
        return false;
    char* end = nullptr;
    errno = 0;
    const unsigned long long number = std::strtoull(start, &end, 10);
    // 4294967295 is the largest number accepted.
    if (end == start || errno == ERANGE || number > UINT32_MAX)
        return false;
    while (std::isspace(static_cast<unsigned char>(*end)))
        ++end;
    if (*end)
        return false;
    value = UINT(number);
    return true;
}

bool IsRadio(HWND window)
{
    // The button type is a number in the low style bits, not a set of flags, so it is masked out
    // and compared whole.
    const DWORD type = DWORD(GetWindowLongA(window, GWL_STYLE)) & BS_TYPEMASK;
    return IsClass(window, "BUTTON") && (type == BS_RADIOBUTTON || type == BS_AUTORADIOBUTTON);
}

// The windows of the control's parent from the control on, in the order they
// were made, which is the order of the template.
std::vector<HWND> SiblingsFrom(HWND control)
{
    struct Collect {
        HWND parent;
        std::vector<HWND> windows;
    } collect{GetParent(control), {}};
    EnumChildWindows(collect.parent, [](HWND window, LPARAM lParam) -> BOOL {
        Collect* into = reinterpret_cast<Collect*>(lParam);
        // EnumChildWindows also visits children of children; only direct children of the dialog
        // belong to the sequence.
        if (GetParent(window) == into->parent)
            into->windows.push_back(window);
        return TRUE;
    }, reinterpret_cast<LPARAM>(&collect));
    // If the control isn't found, start is the end and the result is empty.
    auto start = std::find(collect.windows.begin(), collect.windows.end(), control);
    return std::vector<HWND>(start, collect.windows.end());
}

// An edit control's number: shown as decimal text, read back only when the
// whole text is a number of the type; otherwise the exchange fails with the
// text.
template <typename T>
void ExchangeNumber(CDataExchange* exchange, int id, T& value, bool (*parse)(const CString&, T&), LPCTSTR failure)
{
    if (exchange->Failed())
        return;
    HWND control = exchange->PrepareEditCtrl(id);
    if (!control)
        return;
    if (!exchange->m_bSaveAndValidate) {
        SetWindowTextA(control, std::to_string(value).c_str());
        return;
    }
    // Parsing goes into a local, so the caller's variable keeps its old value when the text is
    // refused.
    T read = 0;
    if (!parse(TextOf(control), read)) {
        exchange->Fail(failure);
        return;
    }
    value = read;
}

// A control state that one message reads and another sets (a check, a
// selection index).
void ExchangeByMessages(CDataExchange* exchange, int id, int& value, UINT get, UINT set)
{
    if (exchange->Failed())
        return;
    HWND control = exchange->PrepareCtrl(id);
    if (!control)
        return;
    if (exchange->m_bSaveAndValidate)
        value = int(SendMessageA(control, get, 0, 0));
    else
        SendMessageA(control, set, WPARAM(value), 0);
}

} // namespace

CDataExchange::CDataExchange(CWnd* dialog, BOOL saveAndValidate)
    : m_bSaveAndValidate(saveAndValidate), m_pDlgWnd(dialog)
{
}

HWND CDataExchange::PrepareCtrl(int id)
{
    HWND control = m_pDlgWnd ? ::GetDlgItem(m_pDlgWnd->m_hWnd, id) : NULL;
    // A missing control counts as a failure of the whole exchange. The remembered control stays
    // the earlier one.
    if (!control) {
        m_failed = TRUE;
        return NULL;
    }
    m_lastControl = control;
    m_lastIsEdit = FALSE;
    return control;
}

HWND CDataExchange::PrepareEditCtrl(int id)
{
    HWND control = PrepareCtrl(id);
    // PrepareCtrl has just cleared the flag, so it is set afterwards.
    m_lastIsEdit = control != NULL;
    return control;
}

void CDataExchange::Fail()
{
    m_failed = TRUE;
    // While filling the dialog there is no user entry to correct, so only the flag is set.
    if (!m_bSaveAndValidate || !m_lastControl)
        return;
    ::SetFocus(m_lastControl);
    // Start 0 and end -1 select the whole text, so typing replaces the wrong entry.
    if (m_lastIsEdit)
        ::SendMessageA(m_lastControl, EM_SETSEL, 0, -1);
}

void CDataExchange::Fail(LPCTSTR text)
{
    // The box comes first because it takes the focus while open; the control gets it afterwards.
    AfxMessageBox(text, MB_ICONEXCLAMATION);
    Fail();
}

void DDX_Text(CDataExchange* exchange, int id, CString& value)
{
    if (exchange->Failed())
        return;
    HWND control = exchange->PrepareEditCtrl(id);
    if (!control)
        return;
    if (exchange->m_bSaveAndValidate)
        value = TextOf(control);
    else
        SetWindowTextA(control, value);
}

void DDX_Text(CDataExchange* exchange, int id, int& value)
{
    ExchangeNumber(exchange, id, value, ParseSigned, "Please enter an integer.");
}

void DDX_Text(CDataExchange* exchange, int id, UINT& value)
{
    ExchangeNumber(exchange, id, value, ParseUnsigned, "Please enter a positive integer.");
}

void DDX_Check(CDataExchange* exchange, int id, int& value)
{
    ExchangeByMessages(exchange, id, value, BM_GETCHECK, BM_SETCHECK);
}

// Maps a group of radio buttons to the zero-based position of the checked one, given the id of the
// group's first button. With three buttons and the second checked, reading gives 1; with none
// checked it gives -1. Filling with -1 clears them all.
void DDX_Radio(CDataExchange* exchange, int id, int& value)
{
    if (exchange->Failed())
        return;
    HWND control = exchange->PrepareCtrl(id);
    if (!control)
        return;
    if (exchange->m_bSaveAndValidate)
        value = -1;
    // The group runs from this button to the next window with WS_GROUP.
    int index = 0;
    for (HWND button : SiblingsFrom(control)) {
        // The first button normally has WS_GROUP itself, so it is exempt; otherwise the loop would
        // end before it began.
        if (button != control && (GetWindowLongA(button, GWL_STYLE) & WS_GROUP))
            break;
        // Labels or other controls between the buttons are passed over without using up an index.
        if (!IsRadio(button))
            continue;
        if (exchange->m_bSaveAndValidate) {
            // The test for a negative value keeps the first checked button if several are checked.
            if (value < 0 && SendMessageA(button, BM_GETCHECK, 0, 0) == BST_CHECKED)
                value = index;
        } else {
            SendMessageA(button, BM_SETCHECK, index == value ? BST_CHECKED : BST_UNCHECKED, 0);
        }
        ++index;
    }
}

// No selection is CB_ERR, which is -1, and setting -1 clears the selection, so the value survives
// both directions.
void DDX_CBIndex(CDataExchange* exchange, int id, int& index)
{
    ExchangeByMessages(exchange, id, index, CB_GETCURSEL, CB_SETCURSEL);
}

void DDX_CBString(CDataExchange* exchange, int id, CString& value)
{
    if (exchange->Failed())
        return;
    HWND control = exchange->PrepareEditCtrl(id);
    if (!control)
        return;
    // The combo styles are the values 1 to 3 in the low two bits; testing a single bit would
    // confuse the drop-down list with the other kinds.
    const bool list = (DWORD(GetWindowLongA(control, GWL_STYLE)) & 0x3) == CBS_DROPDOWNLIST;
    if (exchange->m_bSaveAndValidate) {
        const LRESULT selected = SendMessageA(control, CB_GETCURSEL, 0, 0);
        // A drop-down list has no edit field, so its text is taken from the selected entry, or is
        // empty without one. The other kinds may hold typed text that is in no entry.
        if (list) {
            value.Empty();
            if (selected != CB_ERR) {
                std::string text(size_t(SendMessageA(control, CB_GETLBTEXTLEN, WPARAM(selected), 0)) + 1, '\0');
                const LRESULT length =
                    SendMessageA(control, CB_GETLBTEXT, WPARAM(selected), reinterpret_cast<LPARAM>(text.data()));
                value = CString(text.data(), length == CB_ERR ? 0 : int(length));
            }
        } else {
            value = TextOf(control);
        }
        return;
    }
    // Starting after -1 searches from the first entry, for one that begins with the value. Without
    // a match the text goes into the edit field; a drop-down list has none and keeps its
    // selection.
    if (SendMessageA(control, CB_SELECTSTRING, WPARAM(-1), reinterpret_cast<LPARAM>(LPCTSTR(value))) == CB_ERR &&
        !list)
        SetWindowTextA(control, value);
}

void DDX_LBIndex(CDataExchange* exchange, int id, int& index)
{
    ExchangeByMessages(exchange, id, index, LB_GETCURSEL, LB_SETCURSEL);
}

void DDX_Control(CDataExchange* exchange, int id, CWnd& control)
{
    // A control that already has its window is left alone, so the exchange can run repeatedly
    // while the subclassing happens once.
    if (exchange->Failed() || control.m_hWnd)
        return;
    HWND window = exchange->PrepareCtrl(id);
    if (window && !control.SubclassWindow(window))
        exchange->Fail();
}

void DDV_MaxChars(CDataExchange* exchange, const CString& value, int count)
{
    if (exchange->Failed())
        return;
    HWND control = exchange->GetLastControl();
    // When filling, the limit is given to the control so that typing stops there; the length check
    // below applies to the reading pass.
    if (!exchange->m_bSaveAndValidate) {
        if (control)
            SendMessageA(control, IsClass(control, "COMBOBOX") ? CB_LIMITTEXT : EM_LIMITTEXT, WPARAM(count), 0);
        return;
    }
    // The limit itself is allowed: with a count of 5, five characters pass and six fail.
    if (value.GetLength() > count) {
        CString text;
        text.Format("Please enter no more than %d characters.", count);
        exchange->Fail(text);
    }
}

// Both bounds are allowed values. The check runs only when reading, so an out-of-range starting
// value is still shown.
void DDV_MinMaxInt(CDataExchange* exchange, int value, int minimum, int maximum)
{
    if (exchange->Failed() || !exchange->m_bSaveAndValidate)
        return;
    if (value < minimum || value > maximum) {
        CString text;
        text.Format("Please enter an integer between %d and %d.", minimum, maximum);
        exchange->Fail(text);
    }
}

void DDV_MinMaxUInt(CDataExchange* exchange, UINT value, UINT minimum, UINT maximum)
{
    if (exchange->Failed() || !exchange->m_bSaveAndValidate)
        return;
    if (value < minimum || value > maximum) {
        CString text;
        // The unsigned format matters for bounds above 2147483647, which %d would show as
        // negative.
        text.Format("Please enter an integer between %u and %u.", minimum, maximum);
        exchange->Fail(text);
    }
}
