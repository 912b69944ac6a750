// The page lists files by the package's names alone and reads each only as
// data: a companion that is missing or carries no version shows "N/A", so
// the page opens whatever the driver directory holds.
#include "AboutPage.h"

#include <algorithm>
#include <cstring>
#include <memory>
#include <new>
#include <string>

#include "CompanionFiles.h"
#include "ErrorMessages.h"
#include "ModuleInit.h"
#include "OptionControls.h"
#include "SheetStrings.h"
#include "StrCopy.h"
#include "UiData.h"
#include "platform/ui/CommCtrl.h"
#include "platform/ui/Dialog.h"
#include "platform/ui/PrSht.h"
#include "platform/ui/Resource.h"
#include "platform/ui/SystemMetrics.h"
#include "platform/ui/WinVer.h"
#include "platform/win32/File.h"
#include "platform/win32/Memory.h"

const WCHAR* const gszVerString[] = {u"FileVersion"};
const WCHAR gszNA[] = u"N/A";

namespace {

enum : int { ABOUT_NO_MEMORY = 600 };
// The version entry's path: "\StringFileInfo\", eight hex digits, "\" and
// the entry's name.
enum : size_t { VERSION_PATH_CHARS = 360 };

// The partner's edition carries the partner's name first and no copyright
// line of the maker's.
const char16_t kPartnerName[] = u"Vannic";
const char kCopyright[] = "Copyright (C) 2001-2026 Hallvik. All rights reserved.";

// The files of the driver directory in the page's order. The rendering
// module is built and shipped with this module, so its row shows this
// module's version.
struct TPackageFile {
    LPCWSTR (*name)();
    LPCWSTR (*versionFrom)();
};
const TPackageFile kDriverFiles[] = {
    {GetFileName_DrvDDIRIPHandlerDLL, GetFileName_DrvUIHandlerDLL},
    {GetFileName_DrvUIHandlerDLL, nullptr},
    {GetFileName_DrvUIHandlerLangResDLL, nullptr},
    {GetFileName_DrvFontResDLL, nullptr},
    {GetFileName_CFIUtilUtilDLL, nullptr},
    {GetFileName_DrvShellExtensionDLL, nullptr},
    {GetFileName_BiDiUpdateUtilDLL, nullptr},
    {GetFileName_PrtBitmapUtilDLL, nullptr},
    {GetFileName_StatusWindowEXE, nullptr},
    {GetFileName_PostInstallUtil, nullptr},
    {GetFileName_MainToolkitUIUtilDLL, nullptr},
    {GetFileName_MainToolkitUILangResUtilDLL, nullptr},
    {GetFileName_MainToolkitUtilDLL, nullptr},
    {GetFileName_EDFUtilDLL, nullptr},
};
// The printer's own module lies in the system directory.
const TPackageFile kSystemFiles[] = {{GetFileName_TavroDLL, nullptr}};

void AppendHex(std::u16string& text, DWORD value, int digits)
{
    static const char16_t kDigits[] = u"0123456789abcdef";
    for (int shift = (digits - 1) * 4; shift >= 0; shift -= 4)
        text += kDigits[(value >> shift) & 0xF];
}

char16_t AsciiLower(char16_t c)
{
    return c >= u'A' && c <= u'Z' ? char16_t(c + (u'a' - u'A')) : c;
}

BOOL IsPartnerEdition(LPCWSTR driverName)
{
    if (!driverName)
        return FALSE;
    // A shorter name ends at its terminator, which matches no letter.
    for (size_t n = 0; kPartnerName[n]; ++n)
        if (AsciiLower(driverName[n]) != AsciiLower(kPartnerName[n]))
            return FALSE;
    return TRUE;
}

// The file's version in the directory, or gszNA.
void FileVersion(LPCWSTR directory, LPCWSTR name, LPWSTR version)
{
    if (directory) {
        std::u16string path = directory;
        path += u'\\';
        path += name;
        if (path.size() < MAX_PATH
            && GetVerInfo(path.c_str(), gszVerString[VER_FILE_VERSION], version, ABOUT_TEXT_CHARS))
            return;
    }
    CopyStringW(version, gszNA, ABOUT_TEXT_CHARS);
}

void AddRow(HWND listView, LPCWSTR name, LPCWSTR version)
{
    LVITEMW item = {};
    item.mask = LVIF_TEXT;
    item.iItem = ListView_GetItemCount(listView);
    item.pszText = const_cast<LPWSTR>(name);
    const LRESULT row = SendMessageW(listView, LVM_INSERTITEMW, 0, reinterpret_cast<LPARAM>(&item));
    if (row < 0)
        return;
    LVITEMW text = {};
    text.iSubItem = 1;
    text.pszText = const_cast<LPWSTR>(version);
    SendMessageW(listView, LVM_SETITEMTEXTW, WPARAM(row), reinterpret_cast<LPARAM>(&text));
}

void AddFiles(HWND listView, LPCWSTR directory, const TPackageFile* files, size_t count)
{
    WCHAR version[ABOUT_TEXT_CHARS];
    for (size_t n = 0; n < count; ++n) {
        FileVersion(directory, (files[n].versionFrom ? files[n].versionFrom : files[n].name)(), version);
        AddRow(listView, files[n].name(), version);
    }
}

void ShowHeader(HWND dialog, const UiData* uiData, LPCWSTR directory)
{
    SetDlgItemTextW(dialog, IDC_ABOUT_DRIVER_NAME, uiData->driverName ? uiData->driverName : u"");
    WCHAR label[ABOUT_TEXT_CHARS] = {};
    LoadStringW(GetLangResModule(), IDS_ABOUT_VERSION, label, ABOUT_TEXT_CHARS);
    WCHAR version[ABOUT_TEXT_CHARS];
    FileVersion(directory, GetFileName_DrvUIHandlerDLL(), version);
    const std::u16string line = std::u16string(label) + u" " + version;
    SetDlgItemTextW(dialog, IDC_ABOUT_VERSION, line.c_str());
    if (!IsPartnerEdition(uiData->driverName))
        SetDlgItemTextA(dialog, IDC_ABOUT_COPYRIGHT, kCopyright);
}

} // namespace

BOOL GetVerInfo(LPCWSTR path, LPCWSTR entryName, LPWSTR out, DWORD size)
{
    if (!out || !size)
        return FALSE;
    out[0] = 0;
    const DWORD blockSize = GetFileVersionInfoSizeW(path, nullptr);
    if (!blockSize)
        return FALSE;
    std::unique_ptr<BYTE[]> block(new (std::nothrow) BYTE[blockSize]);
    std::unique_ptr<char16_t[]> entryPath(new (std::nothrow) char16_t[VERSION_PATH_CHARS]);
    if (!block || !entryPath) {
        PSError(ABOUT_NO_MEMORY);
        return FALSE;
    }
    LPVOID translations = nullptr;
    UINT length = 0;
    if (!GetFileVersionInfoW(path, 0, blockSize, block.get())
        || !VerQueryValueW(block.get(), u"\\VarFileInfo\\Translation", &translations, &length)
        || length < sizeof(DWORD))
        return FALSE;
    WORD pair[2];
    std::memcpy(pair, translations, sizeof(pair));
    std::u16string entry = u"\\StringFileInfo\\";
    AppendHex(entry, pair[0], 4);
    AppendHex(entry, pair[1], 4);
    entry += u'\\';
    entry += entryName;
    if (entry.size() >= VERSION_PATH_CHARS)
        return FALSE;
    std::memcpy(entryPath.get(), entry.c_str(), (entry.size() + 1) * sizeof(char16_t));
    LPVOID text = nullptr;
    if (!VerQueryValueW(block.get(), entryPath.get(), &text, &length) || !text || length == 0)
        return FALSE;
    // The length counts the terminator; the copy never reads past it.
    const DWORD chars = std::min<DWORD>(length - 1, size - 1);
    DWORD n = 0;
    for (const auto* from = static_cast<const WCHAR*>(text); n < chars && from[n]; ++n)
        out[n] = from[n];
    out[n] = 0;
    return n > 0;
}

void AddFileVersionInfoToListCntrl(HWND listView, LPCWSTR directory, const PPDOBJ* ppd)
{
    if (ppd && ppd->path) {
        WCHAR version[ABOUT_TEXT_CHARS];
        if (ppd->fileVersion && *ppd->fileVersion)
            CopyStr2Unicode(version, ppd->fileVersion, ABOUT_TEXT_CHARS);
        else
            FileVersion(directory, StripDirPrefixW(ppd->path), version);
        AddRow(listView, StripDirPrefixW(ppd->path), version);
    }
    AddFiles(listView, directory, kDriverFiles, sizeof(kDriverFiles) / sizeof(kDriverFiles[0]));
    WCHAR system[MAX_PATH] = {};
    const UINT length = GetSystemDirectoryW(system, MAX_PATH);
    AddFiles(listView, length > 0 && length < MAX_PATH ? system : nullptr, kSystemFiles,
             sizeof(kSystemFiles) / sizeof(kSystemFiles[0]));
}

void InitFileVersionListCntrl(HWND dialog, LPCWSTR directory, const PPDOBJ* ppd)
{
    HWND listView = GetDlgItem(dialog, IDC_ABOUT_FILES);
    RECT client = {};
    GetClientRect(listView, &client);
    const int width = (client.right - client.left - GetSystemMetrics(SM_CXVSCROLL)) / 2;
    const int widths[] = {width, width};
    AddListViewColumns(listView, widths, 2, IDS_ABOUT_FILE_COLUMN, LVCF_FMT | LVCF_WIDTH | LVCF_TEXT | LVCF_SUBITEM,
                       LVCFMT_LEFT);
    AddFileVersionInfoToListCntrl(listView, directory, ppd);
}

INT_PTR CALLBACK fnAboutDlg(HWND dialog, UINT message, WPARAM, LPARAM lParam)
{
    if (message != WM_INITDIALOG)
        return FALSE;
    // The page keeps its UiData as every page does, but is not counted
    // among those that apply: the sheet's result would wait for it.
    const auto* sheetPage = reinterpret_cast<const PROPSHEETPAGEW*>(lParam);
    auto* uiData = sheetPage ? reinterpret_cast<UiData*>(sheetPage->lParam) : nullptr;
    SetWindowLongPtrA(dialog, DWLP_USER, reinterpret_cast<LONG_PTR>(uiData));
    if (!uiData)
        return TRUE;
    HANDLE heap = HeapCreate(0, 0, 0);
    LPWSTR directory = heap ? GetOurDirectory(uiData->printer, heap) : nullptr;
    ShowHeader(dialog, uiData, directory);
    InitFileVersionListCntrl(dialog, directory, uiData->ppd);
    ListView_SetItemState(GetDlgItem(dialog, IDC_ABOUT_FILES), 0, LVIS_FOCUSED, LVIS_FOCUSED);
    if (heap)
        HeapDestroy(heap);
    return TRUE;
}
