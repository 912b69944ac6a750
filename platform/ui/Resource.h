#pragma once
// Resources of a module: dialog templates, string tables, icons, bitmaps and
// cursors. Windows keeps them inside the module's file; here they are a text
// file beside it, named after the module without its extension and ending in
// ".rc.txt": the program "QuorvaneUsr" reads "QuorvaneUsr.rc.txt", the module
// "KQDRVUI.so" (or "KQDRVUI.dll") reads "KQDRVUI.rc.txt" of its folder. The
// build puts it there with qv_add_resources(<target> <file>) of
// cmake/QvResources.cmake. The file is read once, on the first call that needs
// it; a module without one has no resources, and a file that does not parse
// gives none either (QvModuleResourceError says why).
//
// The text, one statement a line; blank lines and lines starting with "#" or
// "//" are skipped; names (ids that are no numbers) and keywords in any case:
//
//   STRING 22 "&Quit..."
//   ICON 128 "quorvane.ico" 32 32          file name, width and height
//   BITMAP 154 "treeimages.bmp" 32 16
//   CURSOR 106 "link.cur" 32 32
//   DIALOG 146 0 0 220 120                  id, then x y cx cy in dialog units
//   STYLE DS_MODALFRAME | WS_POPUP | WS_CAPTION | WS_SYSMENU
//   EXSTYLE WS_EX_CONTROLPARENT
//   CAPTION "Quorvane : choose an action"
//   FONT 8 "MS Shell Dlg"
//   CONTROL 1080 BUTTON "Open file" 7 7 100 10 BS_AUTORADIOBUTTON | WS_GROUP | WS_TABSTOP
//   CONTROL 1097 EDIT "" 7 20 100 12 ES_PASSWORD | WS_TABSTOP EXSTYLE WS_EX_CLIENTEDGE
//   END
//
// Texts are in double quotes with the escapes \" \\ \n \r \t. Numbers are
// decimal or 0x hexadecimal; a style is flags by their Windows names and
// numbers joined by "|", where "NOT FLAG" removes a flag. Every control is
// WS_CHILD and WS_VISIBLE unless its style says NOT WS_VISIBLE. Images are
// known by name and size only: drawing them is for later.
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
QVAPI HBITMAP WINAPI LoadBitmapA(HINSTANCE module, LPCSTR name);
// IMAGE_BITMAP, IMAGE_ICON or IMAGE_CURSOR of the module, or with
// LR_LOADFROMFILE the file of that name, which is not read; cx and cy, when
// not 0, are the size asked for.
QVAPI HANDLE WINAPI LoadImageA(HINSTANCE module, LPCSTR name, UINT type, int cx, int cy, UINT flags);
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
};

// Resources by key: "#<number>" for numeric ids, the upper-case name else.
struct QvResources {
    std::map<std::string, QvDialogTemplate> dialogs;
    std::map<UINT, std::string> strings;
    std::map<std::string, QvImageResource> images[3];   // by IMAGE_ type
};

// The key of a resource name or MAKEINTRESOURCE id; "#123" stands for 123.
QVAPI std::string QvResourceKey(LPCSTR name);
// false with "line <n>: <reason>" in error; out then holds nothing.
QVAPI bool QvParseResources(const std::string& text, QvResources& out, std::string& error);
// The module's resources (NULL: the program's); null when it has none.
QVAPI std::shared_ptr<const QvResources> QvModuleResources(HMODULE module);
// Why the module's resource file did not parse; empty when it did or there is none.
QVAPI std::string QvModuleResourceError(HMODULE module);

// What an icon, cursor or bitmap handle stands for, for painting later.
struct QvImageInfo {
    UINT type;
    std::string key;      // the resource key, or the file name with LR_LOADFROMFILE
    std::string file;
    int width;
    int height;
};
QVAPI BOOL QvGetImageInfo(HANDLE image, QvImageInfo* info);
