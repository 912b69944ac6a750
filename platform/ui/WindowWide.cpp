// The W forms of the window, dialog item and message box calls: each
// converts its texts and calls the A form, so both share one body; the
// window model keeps its texts in UTF-8.
#include <string>

#include "platform/ui/Controls.h"
#include "platform/ui/Dialog.h"
#include "platform/ui/MessageBox.h"
#include "platform/ui/Resource.h"
#include "platform/ui/Window.h"
#include "platform/win32/Utf16.h"

namespace {

std::string Narrow(LPCWSTR text)
{
    return QvUtf8(text);
}

// The whole text, also of another process's window, whose length the A
// form does not give: the buffer grows until the text fits.
std::u16string WindowText(HWND window)
{
    std::string text(256, '\0');
    for (;;) {
        const int copied = GetWindowTextA(window, text.data(), int(text.size()));
        if (copied < int(text.size()) - 1) {
            text.resize(size_t(copied > 0 ? copied : 0));
            return QvUtf16(text);
        }
        text.assign(text.size() * 2, '\0');
    }
}

// Whether a list or combo box keeps strings, so that its items' lParam is
// a text rather than the owner's data.
bool KeepsStrings(HWND window, bool combo)
{
    const LONG_PTR style = GetWindowLongPtrA(window, GWL_STYLE);
    const LONG_PTR ownerDrawn = combo ? (CBS_OWNERDRAWFIXED | CBS_OWNERDRAWVARIABLE)
                                      : (LBS_OWNERDRAWFIXED | LBS_OWNERDRAWVARIABLE);
    const LONG_PTR hasStrings = combo ? CBS_HASSTRINGS : LBS_HASSTRINGS;
    return !(style & ownerDrawn) || (style & hasStrings);
}

// An item's text through the A messages of its length and text.
std::u16string ItemText(HWND window, UINT lengthMessage, UINT textMessage, WPARAM index, LRESULT* failure)
{
    const LRESULT length = SendMessageA(window, lengthMessage, index, 0);
    if (length < 0) {
        *failure = length;
        return std::u16string();
    }
    std::string text(size_t(length) + 1, '\0');
    const LRESULT copied = SendMessageA(window, textMessage, index, reinterpret_cast<LPARAM>(text.data()));
    if (copied < 0) {
        *failure = copied;
        return std::u16string();
    }
    text.resize(size_t(copied));
    *failure = 0;
    return QvUtf16(text);
}

// A template's name as the A form takes it: an id stays an id, kept in name.
LPCSTR TemplateName(LPCWSTR templateName, std::string& name)
{
    if (IS_INTRESOURCE(templateName))
        return reinterpret_cast<LPCSTR>(templateName);
    name = Narrow(templateName);
    return name.c_str();
}

} // namespace

extern "C" {

BOOL WINAPI SetWindowTextW(HWND window, LPCWSTR text)
{
    return SetWindowTextA(window, text ? Narrow(text).c_str() : nullptr);
}

int WINAPI GetWindowTextW(HWND window, LPWSTR buffer, int size)
{
    if (!buffer || size <= 0)
        return 0;
    return QvCopyWide(WindowText(window), buffer, size);
}

int WINAPI GetWindowTextLengthW(HWND window)
{
    return int(WindowText(window).size());
}

LRESULT WINAPI SendMessageW(HWND window, UINT message, WPARAM wParam, LPARAM lParam)
{
    const bool list = message == LB_ADDSTRING || message == LB_INSERTSTRING || message == LB_FINDSTRING ||
                      message == LB_FINDSTRINGEXACT || message == LB_SELECTSTRING || message == LB_GETTEXT ||
                      message == LB_GETTEXTLEN;
    const bool combo = message == CB_ADDSTRING || message == CB_INSERTSTRING || message == CB_FINDSTRING ||
                       message == CB_FINDSTRINGEXACT || message == CB_SELECTSTRING || message == CB_GETLBTEXT ||
                       message == CB_GETLBTEXTLEN;
    if (message == WM_SETTEXT) {
        const LPCWSTR text = reinterpret_cast<LPCWSTR>(lParam);
        return SendMessageA(window, message, wParam, text ? reinterpret_cast<LPARAM>(Narrow(text).c_str()) : 0);
    }
    if (message == WM_GETTEXT || message == WM_GETTEXTLENGTH) {
        const std::u16string text = WindowText(window);
        if (message == WM_GETTEXTLENGTH)
            return LRESULT(text.size());
        return QvCopyWide(text, reinterpret_cast<LPWSTR>(lParam), int(wParam));
    }
    if ((!list && !combo) || !IsWindow(window) || !KeepsStrings(window, combo))
        return SendMessageA(window, message, wParam, lParam);
    if (message == LB_GETTEXT || message == LB_GETTEXTLEN || message == CB_GETLBTEXT || message == CB_GETLBTEXTLEN) {
        LRESULT failure = 0;
        const std::u16string text = ItemText(window, list ? LB_GETTEXTLEN : CB_GETLBTEXTLEN,
                                             list ? LB_GETTEXT : CB_GETLBTEXT, wParam, &failure);
        if (failure)
            return failure;
        if (message == LB_GETTEXTLEN || message == CB_GETLBTEXTLEN)
            return LRESULT(text.size());
        // The caller's buffer holds the item's length as LB_GETTEXTLEN gave it.
        return QvCopyWide(text, reinterpret_cast<LPWSTR>(lParam), int(text.size()) + 1);
    }
    const LPCWSTR text = reinterpret_cast<LPCWSTR>(lParam);
    return SendMessageA(window, message, wParam, text ? reinterpret_cast<LPARAM>(Narrow(text).c_str()) : 0);
}

INT_PTR WINAPI DialogBoxParamW(HINSTANCE module, LPCWSTR templateName, HWND owner, DLGPROC procedure, LPARAM initParam)
{
    std::string name;
    return DialogBoxParamA(module, TemplateName(templateName, name), owner, procedure, initParam);
}

HWND WINAPI CreateDialogParamW(HINSTANCE module, LPCWSTR templateName, HWND owner, DLGPROC procedure, LPARAM initParam)
{
    std::string name;
    return CreateDialogParamA(module, TemplateName(templateName, name), owner, procedure, initParam);
}

BOOL WINAPI SetDlgItemTextW(HWND dialog, int id, LPCWSTR text)
{
    return SetDlgItemTextA(dialog, id, text ? Narrow(text).c_str() : nullptr);
}

UINT WINAPI GetDlgItemTextW(HWND dialog, int id, LPWSTR buffer, int size)
{
    if (buffer && size > 0)
        buffer[0] = u'\0';
    HWND item = GetDlgItem(dialog, id);
    return item ? UINT(GetWindowTextW(item, buffer, size)) : 0;
}

LRESULT WINAPI SendDlgItemMessageW(HWND dialog, int id, UINT message, WPARAM wParam, LPARAM lParam)
{
    HWND item = GetDlgItem(dialog, id);
    if (!item)
        return SendDlgItemMessageA(dialog, id, message, wParam, lParam);
    return SendMessageW(item, message, wParam, lParam);
}

int WINAPI MessageBoxW(HWND owner, LPCWSTR text, LPCWSTR caption, UINT type)
{
    return MessageBoxA(owner, text ? Narrow(text).c_str() : nullptr, caption ? Narrow(caption).c_str() : nullptr,
                       type);
}
}
