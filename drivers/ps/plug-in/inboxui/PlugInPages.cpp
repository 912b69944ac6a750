/*
 * Fills the about page of the driver's property sheets and supplies the conduct the plug-in's
 * pages have in common. AboutPageProc hands each message to SharedConduct, which at WM_INITDIALOG
 * stores the sheet's context in the page's window data and hands it back; that is the cue to fill
 * the page once. Later notifications find the context through the window, not through a global.
 * The file list and the nickname are read from the spooler and the core at that moment and copied
 * into the controls.
 */
#include "PlugInPages.h"

#include <cstdio>
#include <string>
#include <vector>

#include "PageHelp.h"
#include "UiPageContext.h"
#include "UiPlugIn.h"
#include "platform/spooler/WinSpool.h"
#include "platform/ui/CommCtrl.h"
#include "platform/ui/PrSht.h"
#include "platform/ui/Resource.h"
#include "platform/ui/WinVer.h"
#include "platform/win32/Utf16.h"

namespace {

constexpr int kFileList = 1081;
constexpr int kDriverName = 1165;
constexpr int kPlugInVersion = 1080;
constexpr UINT kNoVersionString = 55;
constexpr UINT kFileColumnString = 56;
constexpr UINT kVersionColumnString = 57;
constexpr UINT kDriverNameString = 147;
constexpr UINT kPlugInVersionString = 148;

// TRUE keeps the enumeration going; FALSE would end it after the first control.
BOOL CALLBACK DisableChild(HWND child, LPARAM)
{
    EnableWindow(child, FALSE);
    return TRUE;
}

// The pattern with its "%s" replaced by the value.
std::u16string Formatted(const std::u16string& pattern, const std::u16string& value)
{
    // Only the first "%s" is replaced, and the value goes in as plain text, so a percent sign in a
    // driver's name is harmless. "Version %s" with "1.0" gives "Version 1.0"; a pattern without
    // the mark comes back unchanged.
    const size_t at = pattern.find(u"%s");
    return at == std::u16string::npos ? pattern : pattern.substr(0, at) + value + pattern.substr(at + 2);
}

std::u16string BaseName(const std::u16string& path)
{
    const size_t slash = path.rfind(u'\\');
    return slash == std::u16string::npos ? path : path.substr(slash + 1);
}

// The file's version as its version block's first translation gives it;
// string 55 without a block; false when the block lacks the translation or
// the string, so the file gets no row.
bool FileVersion(const std::u16string& path, std::u16string* version)
{
    DWORD handle = 0;
    const DWORD size = GetFileVersionInfoSizeW(path.c_str(), &handle);
    if (size == 0) {
        *version = PlugInString(kNoVersionString);
        return true;
    }
    std::vector<BYTE> block(size);
    if (!GetFileVersionInfoW(path.c_str(), 0, size, block.data()))
        return false;
    LPVOID data = nullptr;
    UINT length = 0;
    // A translation is a language word followed by a code page word, hence at least 4 bytes.
    if (!VerQueryValueW(block.data(), u"\\VarFileInfo\\Translation", &data, &length) || length < 4)
        return false;
    const WORD* pair = static_cast<const WORD*>(data);
    char key[64];
    // The block names its string table by both words as eight hex digits: 0x0409 and 0x04B0 give
    // "040904b0". Without the padding the lookup would miss.
    std::snprintf(key, sizeof(key), "\\StringFileInfo\\%08lx\\FileVersion",
                  static_cast<unsigned long>((DWORD(pair[0]) << 16) | pair[1]));
    // The result points into block, so the text is copied to the caller's string before the block
    // goes.
    if (!VerQueryValueW(block.data(), QvUtf16(key).c_str(), &data, &length) || !data)
        return false;
    *version = static_cast<LPCWSTR>(data);
    return true;
}

void AddColumn(HWND list, int index, const std::u16string& title, int width)
{
    LVCOLUMNW column{};
    column.mask = LVCF_TEXT | LVCF_WIDTH;
    column.pszText = const_cast<LPWSTR>(title.c_str());
    column.cx = width;
    SendMessageA(list, LVM_INSERTCOLUMNW, WPARAM(index), reinterpret_cast<LPARAM>(&column));
}

void AddFileRow(HWND list, const std::u16string& path)
{
    std::u16string version;
    if (path.empty() || !FileVersion(path, &version))
        return;
    const std::u16string name = BaseName(path);
    LVITEMW item{};
    item.mask = LVIF_TEXT;
    item.iItem = int(SendMessageA(list, LVM_GETITEMCOUNT, 0, 0));
    item.pszText = const_cast<LPWSTR>(name.c_str());
    // The version goes by the index the control answers with, since a sorting list may place the
    // row elsewhere than asked.
    const LRESULT row = SendMessageA(list, LVM_INSERTITEMW, 0, reinterpret_cast<LPARAM>(&item));
    if (row < 0)
        return;
    LVITEMW text{};
    text.iSubItem = 1;
    text.pszText = const_cast<LPWSTR>(version.c_str());
    SendMessageA(list, LVM_SETITEMTEXTW, WPARAM(row), reinterpret_cast<LPARAM>(&text));
}

// Meant for one call per page, as each call adds both columns anew. They come before the check of
// params, so a page without them still shows headings over an empty list.
void ListDriverFiles(HWND page, const UiPageContext* context)
{
    HWND list = GetDlgItem(page, kFileList);
    if (!list)
        return;
    RECT rect{};
    GetClientRect(list, &rect);
    const int room = rect.right - rect.left - 25;
    AddColumn(list, 0, PlugInString(kFileColumnString), room / 3);
    // The second column takes what the division leaves: a list 326 wide has a room of 301, split
    // into 100 and 201.
    AddColumn(list, 1, PlugInString(kVersionColumnString), room - room / 3);
    if (!context->params)
        return;
    DWORD needed = 0;
    // This call only asks for the size and is expected to fail; needed stays 0 when there is
    // nothing to read.
    GetPrinterDriverW(context->params->hPrinter, nullptr, 3, nullptr, 0, &needed);
    std::vector<BYTE> record(needed);
    if (needed == 0 || !GetPrinterDriverW(context->params->hPrinter, nullptr, 3, record.data(), needed, &needed))
        return;
    // The path pointers lead into record itself, which therefore has to live until the last row is
    // added.
    const auto* info = reinterpret_cast<const DRIVER_INFO_3W*>(record.data());
    for (LPCWSTR path : {info->pConfigFile, info->pDriverPath})
        if (path)
            AddFileRow(list, path);
    // The dependent files lie end to end, with an empty string after the last. Each step passes a
    // text and its terminator: after "a.dll" the next name starts 6 units on.
    for (LPCWSTR file = info->pDependentFiles; file && *file; file += std::char_traits<char16_t>::length(file) + 1)
        AddFileRow(list, file);
}

// The printer description's nickname, through the core; empty when it
// cannot be read.
std::u16string NickName(const UiPageContext* context)
{
    if (!context->core || !context->params)
        return std::u16string();
    DWORD type = 0, needed = 0;
    context->core->GetGlobalAttribute(context->params->poemuiobj, 0, "NickName", &type, nullptr, 0, &needed);
    if (needed == 0)
        return std::u16string();
    // The extra zero byte ends the text even if the core returns it without a terminator.
    std::vector<BYTE> value(needed + 1, 0);
    if (context->core->GetGlobalAttribute(context->params->poemuiobj, 0, "NickName", &type, value.data(), needed,
                                          &needed) != S_OK)
        return std::u16string();
    return QvUtf16(reinterpret_cast<const char*>(value.data()));
}

void FillAbout(HWND page, const UiPageContext* context)
{
    ListDriverFiles(page, context);
    const std::u16string nickName = NickName(context);
    if (!nickName.empty())
        SetDlgItemTextW(page, kDriverName, Formatted(PlugInString(kDriverNameString), nickName).c_str());
    SetDlgItemTextW(page, kPlugInVersion, Formatted(PlugInString(kPlugInVersionString), u"1.0").c_str());
}

}

void ApplyPermission(HWND page, const UiPageContext* context)
{
    if (context->noPermission)
        EnumChildWindows(page, &DisableChild, 0);
}

bool SharedConduct(HWND page, UINT message, LPARAM lParam, FrameConduct frame, UiPageContext** initialised)
{
    if (message == WM_INITDIALOG) {
        const auto* sheetPage = reinterpret_cast<const PROPSHEETPAGEW*>(lParam);
        // A property page receives its PROPSHEETPAGEW at initialisation; the context is that
        // structure's own lParam, not the message's.
        auto* context = sheetPage ? reinterpret_cast<UiPageContext*>(sheetPage->lParam) : nullptr;
        SetWindowLongPtrA(page, DWLP_USER, reinterpret_cast<LONG_PTR>(context));
        *initialised = context;
        return true;
    }
    UiPageContext* context = StoredContext(page);
    if (message != WM_NOTIFY || !context)
        return false;
    switch (reinterpret_cast<const NMHDR*>(lParam)->code) {
    case PSN_SETACTIVE:
        // Both FrameHelpOff and FrameHelpOffWhileActive take the help button away here, but only
        // the latter puts it back when the page is left.
        if (frame != FrameUntouched)
            ShowFrameContextHelp(GetParent(page), FALSE);
        // Repeated at each activation, so controls enabled in the meantime are disabled again.
        ApplyPermission(page, context);
        AnswerNotice(page, 0);
        return true;
    case PSN_KILLACTIVE:
        if (frame == FrameHelpOffWhileActive)
            ShowFrameContextHelp(GetParent(page), TRUE);
        AnswerNotice(page, FALSE);
        return true;
    case PSN_HELP: ShowPageHelp(page, context->helpFile); return true;
    default: return false;
    }
}

void ShowFrameContextHelp(HWND frame, BOOL show)
{
    if (!frame)
        return;
    const LONG style = GetWindowLongA(frame, GWL_EXSTYLE);
    const bool shown = (style & WS_EX_CONTEXTHELP) != 0;
    if (bool(show) == shown)
        return;
    SetWindowLongA(frame, GWL_EXSTYLE, show ? (style | WS_EX_CONTEXTHELP) : (style & ~LONG(WS_EX_CONTEXTHELP)));
    // Changing the style does not repaint the frame by itself; a wParam of 1 asks for the whole of
    // it.
    SendMessageA(frame, WM_NCPAINT, 1, 0);
}

INT_PTR CALLBACK AboutPageProc(HWND page, UINT message, WPARAM, LPARAM lParam)
{
    UiPageContext* initialised = nullptr;
    if (!SharedConduct(page, message, lParam, FrameHelpOffWhileActive, &initialised))
        return FALSE;
    if (initialised) {
        FillAbout(page, initialised);
        ApplyPermission(page, initialised);
    }
    return TRUE;
}
