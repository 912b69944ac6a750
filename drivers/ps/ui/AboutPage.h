#pragma once
// The about page, the last of both sheets: the driver's name, this module's
// version, the maker's copyright line and the package's files with their
// versions. It has no settings, so it never takes part in the apply.
#include "PpdObj.h"
#include "platform/ui/Window.h"
#include "platform/win32/Types.h"

enum : int {
    IDD_ABOUT = 165,
    IDC_ABOUT_DRIVER_NAME = 167,
    IDC_ABOUT_VERSION = 168,
    IDC_ABOUT_COPYRIGHT = 170,
    IDC_ABOUT_FILES = 173,
};
// "Version", before this module's version on the page.
enum : UINT { IDS_ABOUT_VERSION = 241 };
// The file list's column captions, "File" and "Version".
enum : UINT { IDS_ABOUT_FILE_COLUMN = 242 };
// The page's texts, with their terminator.
enum : DWORD { ABOUT_TEXT_CHARS = 257 };

// The version entries the page reads, by their names in a version block.
enum : int { VER_FILE_VERSION = 0 };
extern const WCHAR* const gszVerString[];
// What a file without a version shows.
extern const WCHAR gszNA[];

INT_PTR CALLBACK fnAboutDlg(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam);

// The file list 173 of the page: its two columns, then its rows.
void InitFileVersionListCntrl(HWND dialog, LPCWSTR directory, const PPDOBJ* ppd);
// The rows: the PPD and the package's files in the directory, then the
// printer's communication module in the system directory, each with its
// file version or gszNA.
void AddFileVersionInfoToListCntrl(HWND listView, LPCWSTR directory, const PPDOBJ* ppd);

// The named entry of the file's version block, in the block's first
// translation, into out (size characters, always terminated); FALSE when
// the file, its block or the entry is missing, after error 600 when its
// memory cannot be had.
BOOL GetVerInfo(LPCWSTR path, LPCWSTR entryName, LPWSTR out, DWORD size);
