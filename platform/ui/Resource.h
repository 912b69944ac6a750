#pragma once
// Resources of a module: dialog templates, string tables, icons, bitmaps,
// cursors, raw data and the version block. Windows keeps them inside the module's file; here they are a text
// file beside it, named after the module without its extension and ending in
// ".rc.txt": the program "QuorvaneUsr" reads "QuorvaneUsr.rc.txt", the module
// "KQDRVUI.so" (or "KQDRVUI.dll") reads "KQDRVUI.rc.txt" of its folder. The
// build puts it there with qv_add_resources(<target> <file>) of
// cmake/QvResources.cmake. The file is read once per load of the module, on
// the first call that needs it (its last FreeLibrary forgets it); a module
// without one has no resources, and a file that does not parse
// gives none either (QvModuleResourceError says why).
//
// The text, one statement a line; blank lines and lines starting with "#" or
// "//" are skipped; names (ids that are no numbers) and keywords in any case:
//
//   STRING 22 "&Quit..."
//   ICON 128 "quorvane.ico" 32 32          file name, width and height
//   BITMAP 154 "treeimages.bmp" 32 16       a BMP file beside the text
//   CURSOR 106 "link.cur" 32 32
//   DIALOG 146 0 0 220 120                  id, then x y cx cy in dialog units
//   STYLE DS_MODALFRAME | WS_POPUP | WS_CAPTION | WS_SYSMENU
//   EXSTYLE WS_EX_CONTROLPARENT
//   CAPTION "Quorvane : choose an action"
//   FONT 8 "MS Shell Dlg"
//   CONTROL 1080 BUTTON "Open file" 7 7 100 10 BS_AUTORADIOBUTTON | WS_GROUP | WS_TABSTOP
//   CONTROL 1097 EDIT "" 7 20 100 12 ES_PASSWORD | WS_TABSTOP EXSTYLE WS_EX_CLIENTEDGE
//   END
//   RCDATA 7 "table.bin"                    raw bytes of a file beside the text
//   RESOURCE 300 7 "table.bin"              the same under a numbered type (256 to 65535)
//   VERSIONINFO 1                           the version block, up to its END:
//   FILEVERSION 1,2,3,4                     (and PRODUCTVERSION) four numbers
//   FILEFLAGSMASK 0x3F                      (and FILEFLAGS, FILEOS, FILETYPE, FILESUBTYPE)
//   BLOCK "040904B0"                        a string table: language and code page in hex
//   VALUE "CompanyName" "Maltro"            a string of the last table
//   TRANSLATION 0x409 1200                  a language and code page of VarFileInfo
//   END
//
// The data files of RCDATA and RESOURCE are plain names of files in the
// module's own folder (at most 16 MiB each); a name with a folder, a drive
// or ".." does not parse. A version block's image must fit the 64 KiB its
// lengths can count.
//
// Texts are in double quotes with the escapes \" \\ \n \r \t. Numbers are
// decimal or 0x hexadecimal; a style is flags by their Windows names and
// numbers joined by "|", where "NOT FLAG" removes a flag. Every control is
// WS_CHILD and WS_VISIBLE unless its style says NOT WS_VISIBLE. An icon's
// file, a Windows icon file in the module's folder, is read when it is first
// drawn (platform/ui/IconImage.h). A bitmap's file is a plain name of the
// module's folder too (at most 16 MiB), read with the other resources:
// LoadBitmap gives a bitmap of its pixels, FindResource of RT_BITMAP its
// packed DIB (the file without its 14-byte header), as Windows keeps it. A
// file that is not there gives a black bitmap of the statement's size (and
// no RT_BITMAP data), so that a program whose pictures are not shipped still
// runs; a file whose headers do not fit what it holds gives no bitmap.
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "platform/ui/Controls.h"

#define MAKEINTRESOURCEA(i) ((LPSTR)((ULONG_PTR)((WORD)(i))))
inline LPSTR MAKEINTRESOURCE(WORD id) { return MAKEINTRESOURCEA(id); }
#define IS_INTRESOURCE(r) ((((ULONG_PTR)(r)) >> 16) == 0)

#define IDI_APPLICATION MAKEINTRESOURCEA(32512)
#define IDI_HAND MAKEINTRESOURCEA(32513)
#define IDI_QUESTION MAKEINTRESOURCEA(32514)
#define IDI_EXCLAMATION MAKEINTRESOURCEA(32515)
#define IDI_ASTERISK MAKEINTRESOURCEA(32516)
#define IDI_WINLOGO MAKEINTRESOURCEA(32517)
#define IDC_ARROW MAKEINTRESOURCEA(32512)
#define IDC_IBEAM MAKEINTRESOURCEA(32513)
#define IDC_WAIT MAKEINTRESOURCEA(32514)
#define IDC_CROSS MAKEINTRESOURCEA(32515)
#define IDC_HAND MAKEINTRESOURCEA(32649)

typedef struct HRSRC__* HRSRC;

#define MAKEINTRESOURCEW(i) ((LPWSTR)((ULONG_PTR)((WORD)(i))))

#define RT_CURSOR MAKEINTRESOURCEA(1)
#define RT_BITMAP MAKEINTRESOURCEA(2)
#define RT_ICON MAKEINTRESOURCEA(3)
#define RT_MENU MAKEINTRESOURCEA(4)
#define RT_DIALOG MAKEINTRESOURCEA(5)
#define RT_STRING MAKEINTRESOURCEA(6)
#define RT_RCDATA MAKEINTRESOURCEA(10)
#define RT_VERSION MAKEINTRESOURCEA(16)

#define LR_DEFAULTCOLOR 0x00000000
#define LR_LOADFROMFILE 0x00000010
#define LR_LOADTRANSPARENT 0x00000020
#define LR_DEFAULTSIZE 0x00000040
#define LR_CREATEDIBSECTION 0x00002000
#define LR_SHARED 0x00008000

extern "C" {
// The string's length copied, cut to size - 1 characters; 0 with
// ERROR_RESOURCE_NAME_NOT_FOUND when the module has no such string. A NULL
// module is the program.
QVAPI int WINAPI LoadStringA(HINSTANCE module, UINT id, LPSTR buffer, int size);
// A NULL module gives the system's icons and cursors (IDI_, IDC_). The same
// name gives the same handle, which lives as long as the process.
QVAPI HICON WINAPI LoadIconA(HINSTANCE module, LPCSTR name);
QVAPI HCURSOR WINAPI LoadCursorA(HINSTANCE module, LPCSTR name);
// A new bitmap each time, which the program deletes with DeleteObject; NULL
// with ERROR_INVALID_DATA for a file that is no BMP that fits its headers.
QVAPI HBITMAP WINAPI LoadBitmapA(HINSTANCE module, LPCSTR name);
QVAPI HBITMAP WINAPI LoadBitmapW(HINSTANCE module, LPCWSTR name);
// IMAGE_BITMAP, IMAGE_ICON or IMAGE_CURSOR of the module, or with
// LR_LOADFROMFILE the file of that name, which is read for a bitmap only;
// cx and cy, when not 0, are the size asked for, to which a bitmap is
// stretched.
QVAPI HANDLE WINAPI LoadImageA(HINSTANCE module, LPCSTR name, UINT type, int cx, int cy, UINT flags);
QVAPI HANDLE WINAPI LoadImageW(HINSTANCE module, LPCWSTR name, UINT type, int cx, int cy, UINT flags);
QVAPI int WINAPI LoadStringW(HINSTANCE module, UINT id, LPWSTR buffer, int size);
// Raw data, numbered types, the version block (RT_VERSION gives the
// VS_VERSIONINFO image) and the string table's blocks of sixteen (RT_STRING,
// in Windows' layout); other types are not found. A module without
// resources fails with ERROR_RESOURCE_DATA_NOT_FOUND, a type it lacks with
// ERROR_RESOURCE_TYPE_NOT_FOUND, a name with ERROR_RESOURCE_NAME_NOT_FOUND.
// A resource text has one language, which every language asked for finds.
// The data lives until the module's last FreeLibrary: nothing needs freeing.
QVAPI HRSRC WINAPI FindResourceA(HMODULE module, LPCSTR name, LPCSTR type);
QVAPI HRSRC WINAPI FindResourceW(HMODULE module, LPCWSTR name, LPCWSTR type);
QVAPI HRSRC WINAPI FindResourceExA(HMODULE module, LPCSTR type, LPCSTR name, WORD language);
QVAPI HRSRC WINAPI FindResourceExW(HMODULE module, LPCWSTR type, LPCWSTR name, WORD language);
QVAPI HGLOBAL WINAPI LoadResource(HMODULE module, HRSRC resource);
QVAPI DWORD WINAPI SizeofResource(HMODULE module, HRSRC resource);
QVAPI LPVOID WINAPI LockResource(HGLOBAL data);
// Handles of resources are shared: nothing is freed.
QVAPI BOOL WINAPI DestroyIcon(HICON icon);
QVAPI BOOL WINAPI DestroyCursor(HCURSOR cursor);
// A copy that outlives the module the icon or cursor came from; as handles are
// shared, the copy is the same handle. NULL for NULL.
QVAPI HICON WINAPI CopyIcon(HICON icon);
// No mouse pointer is drawn: the cursor is a value of the process that
// SetCursor sets (giving the one before) and GetCursor reads, the arrow at
// the start.
QVAPI HCURSOR WINAPI SetCursor(HCURSOR cursor);
QVAPI HCURSOR WINAPI GetCursor(void);
}
#define CopyCursor(cursor) ((HCURSOR)CopyIcon((HICON)(cursor)))
inline int LoadString(HINSTANCE module, UINT id, LPSTR buffer, int size)
{
    return LoadStringA(module, id, buffer, size);
}
inline HRSRC FindResource(HMODULE module, LPCSTR name, LPCSTR type) { return FindResourceA(module, name, type); }
inline HRSRC FindResourceEx(HMODULE module, LPCSTR type, LPCSTR name, WORD language)
{
    return FindResourceExA(module, type, name, language);
}
inline HICON LoadIcon(HINSTANCE module, LPCSTR name) { return LoadIconA(module, name); }
inline HCURSOR LoadCursor(HINSTANCE module, LPCSTR name) { return LoadCursorA(module, name); }
inline HBITMAP LoadBitmap(HINSTANCE module, LPCSTR name) { return LoadBitmapA(module, name); }
inline HANDLE LoadImage(HINSTANCE module, LPCSTR name, UINT type, int cx, int cy, UINT flags)
{
    return LoadImageA(module, name, type, cx, cy, flags);
}

struct QvDialogItemTemplate {
    std::string className;
    int id = 0;
    std::string text;
    RECT rect{};          // left, top, right, bottom in dialog units
    DWORD style = 0;
    DWORD exStyle = 0;
};

struct QvDialogTemplate {
    RECT rect{};          // in dialog units
    DWORD style = 0;
    DWORD exStyle = 0;
    std::string caption;
    int fontSize = 8;
    std::string fontFace = "MS Shell Dlg";
    std::vector<QvDialogItemTemplate> items;
};

struct QvImageResource {
    UINT type = IMAGE_BITMAP;   // IMAGE_BITMAP, IMAGE_ICON or IMAGE_CURSOR
    std::string file;
    int width = 0;
    int height = 0;
    // A bitmap's file, read with the module's resources: whether it is there,
    // and its packed DIB when its headers fit what it holds.
    bool present = false;
    std::vector<BYTE> dib;
};

// A string table of the version block: its key ("040904B0") and its
// strings in the order given.
struct QvVersionTable {
    std::string key;
    std::vector<std::pair<std::string, std::string>> strings;
};

struct QvVersionResource {
    DWORD fileVersion[2] = {0, 0};      // most and least significant halves
    DWORD productVersion[2] = {0, 0};
    DWORD fileFlagsMask = 0;
    DWORD fileFlags = 0;
    DWORD fileOs = 0;
    DWORD fileType = 0;
    DWORD fileSubtype = 0;
    std::vector<QvVersionTable> tables;
    std::vector<DWORD> translations;    // language in the low word, code page in the high
};

// A resource's bytes: the file the text names, read when the module's
// resources are first needed; a version block's image.
struct QvDataResource {
    std::string file;
    std::vector<BYTE> bytes;
};

// Resources by key: "#<number>" for numeric ids, the upper-case name else.
struct QvResources {
    std::map<std::string, QvDialogTemplate> dialogs;
    std::map<UINT, std::string> strings;
    std::map<std::string, QvImageResource> images[3];   // by IMAGE_ type
    std::map<std::string, QvVersionResource> versions;
    // RCDATA, numbered types and RT_VERSION, by type number and key.
    std::map<std::pair<UINT, std::string>, QvDataResource> data;
};

// The VS_VERSIONINFO image of a version block, as Windows keeps it in a
// module: little-endian, UTF-16 texts, every part 4-byte aligned; empty when
// it does not fit 64 KiB.
QVAPI std::vector<BYTE> QvVersionImage(const QvVersionResource& version);

// The key of a resource name or MAKEINTRESOURCE id; "#123" stands for 123.
QVAPI std::string QvResourceKey(LPCSTR name);
// false with "line <n>: <reason>" in error; out then holds nothing.
QVAPI bool QvParseResources(const std::string& text, QvResources& out, std::string& error);
// The module's resources (NULL: the program's); null when it has none.
QVAPI std::shared_ptr<const QvResources> QvModuleResources(HMODULE module);
// Why the module's resource file did not parse; empty when it did or there is none.
QVAPI std::string QvModuleResourceError(HMODULE module);

// What an icon, cursor or bitmap handle stands for, for painting.
struct QvImageInfo {
    UINT type;
    std::string key;      // the resource key, or the file name with LR_LOADFROMFILE
    std::string file;
    int width;
    int height;
    std::string folder;   // the module's folder, where the file of its resource lies
};
QVAPI BOOL QvGetImageInfo(HANDLE image, QvImageInfo* info);
