/*
 * Wraps the window, dialog and string calls that the plug-in's pages and dialogs share. A window
 * keeps its context pointer in DWLP_USER, where StoredContext finds it again, and texts travel as
 * std::u16string so that callers handle no buffers. The error boxes build on PlugInString and then
 * move the focus, while the list helpers build on ListItemText. A missing control or a failed
 * string load leads to empty text or to nothing being done.
 */
#include "PageTools.h"

#include <vector>

#include "PlugInPages.h"
#include "UiPlugIn.h"
#include "platform/gdi/WinGdi.h"
#include "platform/ui/Controls.h"
#include "platform/ui/MessageBox.h"
#include "platform/ui/PrSht.h"
#include "platform/ui/Resource.h"

UiPageContext* StoredContext(HWND window)
{
    return reinterpret_cast<UiPageContext*>(GetWindowLongPtrA(window, DWLP_USER));
}

void StoreContext(HWND window, UiPageContext* context)
{
    // Only the pointer is stored, so the context must outlive its use by the window.
    SetWindowLongPtrA(window, DWLP_USER, reinterpret_cast<LONG_PTR>(context));
}

void AnswerNotice(HWND window, LONG_PTR result)
{
    // The sheet takes the answer from this slot only if the dialog procedure itself returns TRUE.
    SetWindowLongPtrA(window, DWLP_MSGRESULT, result);
}

std::u16string PlugInString(UINT id)
{
    // The buffer holds 1023 characters and the null; a longer string is cut.
    WCHAR buffer[1024] = {};
    const int length = LoadStringW(UiModuleHandle(), id, buffer, 1024);
    return length > 0 ? std::u16string(buffer, size_t(length)) : std::u16string();
}

std::u16string FormatString(const std::u16string& pattern, std::initializer_list<std::u16string> values)
{
    std::u16string text = pattern;
    size_t from = 0;
    for (const std::u16string& value : values) {
        const size_t at = text.find(u"%s", from);
        if (at == std::u16string::npos)
            break;
        text.replace(at, 2, value);
        // The search goes on behind the inserted value, so a "%s" inside a value stays as it is:
        // "%s on %s" with "a%s" and "b" gives "a%s on b".
        from = at + value.size();
    }
    return text;
}

std::u16string ControlText(HWND dialog, int id)
{
    HWND control = GetDlgItem(dialog, id);
    if (!control)
        return std::u16string();
    const int length = GetWindowTextLengthW(control);
    std::vector<WCHAR> buffer(size_t(length) + 1, 0);
    const int got = GetWindowTextW(control, buffer.data(), length + 1);
    // The reported length may exceed the real one, so the string is built from the characters
    // actually copied.
    return std::u16string(buffer.data(), size_t(got > 0 ? got : 0));
}

void SetControlText(HWND dialog, int id, const std::u16string& text)
{
    SetDlgItemTextW(dialog, id, text.c_str());
}

BOOL IsChecked(HWND dialog, int id)
{
    return IsDlgButtonChecked(dialog, id) == BST_CHECKED;
}

void EnableControl(HWND dialog, int id, BOOL enable)
{
    if (HWND control = GetDlgItem(dialog, id))
        EnableWindow(control, enable);
}

// Empty text counts as blank too.
bool IsBlank(const std::u16string& text)
{
    return text.find_first_not_of(u" \t") == std::u16string::npos;
}

std::u16string WithoutTrailingBlanks(const std::u16string& text)
{
    // For "ab  " the last non-blank is at 1, so two characters remain. Leading blanks stay.
    const size_t last = text.find_last_not_of(u" \t");
    return last == std::u16string::npos ? std::u16string() : text.substr(0, last + 1);
}

// An empty name passes, so callers that need one must test for it separately.
bool IsSafeRegistryName(const std::u16string& name)
{
    for (char16_t c : name)
        if (c < 0x20 || c == 0x7F || c == u'\\')
            return false;
    return true;
}

namespace {

// Folds ASCII and Latin-1 letters, whose capitals lie 0x20 lower: 0xE9 becomes 0xC9. 0xF7 is the
// division sign and has no capital; characters outside these ranges compare exactly.
char16_t Folded(char16_t c)
{
    if ((c >= u'a' && c <= u'z') || (c >= 0xE0 && c <= 0xFE && c != 0xF7))
        return char16_t(c - 0x20);
    return c;
}

BOOL CALLBACK DisableChild(HWND child, LPARAM)
{
    EnableWindow(child, FALSE);
    return TRUE;
}

}

bool SameNameIgnoringCase(const std::u16string& a, const std::u16string& b)
{
    if (a.size() != b.size())
        return false;
    for (size_t i = 0; i < a.size(); ++i)
        if (Folded(a[i]) != Folded(b[i]))
            return false;
    return true;
}

void ShowErrorText(HWND owner, const std::u16string& text, int focus, UINT caption)
{
    const std::u16string title = caption ? PlugInString(caption) : std::u16string();
    // A null caption makes the system show its own error title.
    MessageBoxW(owner, text.c_str(), caption ? title.c_str() : nullptr, MB_OK | MB_ICONERROR);
    if (HWND control = GetDlgItem(owner, focus))
        SetFocus(control);
}

void ShowError(HWND owner, UINT text, int focus, UINT caption)
{
    ShowErrorText(owner, PlugInString(text), focus, caption);
}

void TellSheetChanged(HWND page)
{
    if (HWND sheet = GetParent(page))
        SendMessageA(sheet, PSM_CHANGED, reinterpret_cast<WPARAM>(page), 0);
}

void DisableAllControls(HWND page)
{
    EnumChildWindows(page, &DisableChild, 0);
}

void ActivatePlugInPage(HWND page, const UiPageContext* context)
{
    // The help button belongs to the sheet's frame, hence the parent.
    ShowFrameContextHelp(GetParent(page), FALSE);
    if (context->noPermission)
        DisableAllControls(page);
}

void GrowListExtent(HWND list, size_t length)
{
    HDC dc = GetDC(list);
    if (!dc)
        return;
    // A fresh DC carries the system font, so the list's own font is selected for measuring. A null
    // font means the list uses the system font already.
    HFONT font = reinterpret_cast<HFONT>(SendMessageA(list, WM_GETFONT, 0, 0));
    HGDIOBJ previous = font ? SelectObject(dc, font) : nullptr;
    TEXTMETRICA metrics = {};
    if (GetTextMetricsA(dc, &metrics)) {
        // The widest character times the length gives an upper estimate: 12 pixels and 20
        // characters ask for 240. A smaller result never shrinks the extent.
        const LONG wanted = metrics.tmMaxCharWidth * LONG(length);
        if (wanted > LONG(SendMessageA(list, LB_GETHORIZONTALEXTENT, 0, 0)))
            SendMessageA(list, LB_SETHORIZONTALEXTENT, WPARAM(wanted), 0);
    }
    if (previous)
        SelectObject(dc, previous);
    ReleaseDC(list, dc);
}

std::u16string ListItemText(HWND list, LRESULT index)
{
    if (index < 0)
        return std::u16string();
    const LRESULT length = SendMessageW(list, LB_GETTEXTLEN, WPARAM(index), 0);
    if (length < 0)
        return std::u16string();
    std::vector<WCHAR> buffer(size_t(length) + 1, 0);
    SendMessageW(list, LB_GETTEXT, WPARAM(index), reinterpret_cast<LPARAM>(buffer.data()));
    return std::u16string(buffer.data());
}

LRESULT FindExactListItem(HWND list, const std::u16string& name)
{
    // An error answers -1, which skips the loop. LB_FINDSTRINGEXACT would ignore case, so the
    // texts are compared here.
    const LRESULT count = SendMessageA(list, LB_GETCOUNT, 0, 0);
    for (LRESULT i = 0; i < count; ++i)
        if (ListItemText(list, i) == name)
            return i;
    return -1;
}
