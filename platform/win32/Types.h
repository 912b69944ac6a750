/*
 * Gives the platform's code the Windows type names with their Windows widths on top of the host
 * compiler's own types. Records and function signatures are built from the integer names, while
 * resources are passed around as pointers, most of them to struct types that have only a name
 * here. The packing macros split and join integers by casts and shifts, so they run no function
 * and keep no state. The two assertions at the end stop the build if the widths of the basic units
 * ever drift. Other headers take their types from here, so changing a typedef changes record
 * layouts and signatures throughout the platform.
 */
#pragma once
// Base types, handles and macros of the Windows API. TCHAR is char: all text
// is UTF-8, so there is one build where Windows has an 8-bit and a wide one.
// WCHAR is char16_t for the fixed UTF-16LE fields of binary records.
// The plain name of an A/W pair is an inline function or an alias over its A
// form, never a macro, which would rename the product's members of that name.

#include <cstddef>
#include <cstdint>

// Keeps the symbol visible outside its shared library even when the build hides symbols by
// default.
#define QVAPI __attribute__((visibility("default")))

#ifndef WINAPI
#define WINAPI
#endif
#ifndef CALLBACK
#define CALLBACK
#endif
#define FAR
#define NEAR
#define CONST const
#define VOID void
#ifndef IN
#define IN
#endif
#ifndef OUT
#define OUT
#endif
#ifndef OPTIONAL
#define OPTIONAL
#endif

// An int, not a bool: any nonzero value counts as true, so test it against zero and not for
// equality with TRUE.
typedef int BOOL;
typedef unsigned char BYTE;
typedef unsigned short WORD;
// Fixed at 32 bits, because unsigned long is 64 bits wide on 64-bit Linux and would change every
// record that holds one. LONG and ULONG below are fixed for the same reason.
typedef uint32_t DWORD;
typedef uint64_t DWORD64;
typedef uint64_t ULONGLONG;
typedef int64_t LONGLONG;
typedef uint64_t DWORDLONG;
typedef int32_t LONG;
typedef uint32_t ULONG;
typedef int INT;
typedef unsigned int UINT;
typedef short SHORT;
typedef unsigned short USHORT;
typedef char CHAR;
typedef unsigned char UCHAR;
typedef char16_t WCHAR;
typedef char TCHAR;
typedef float FLOAT;
// One byte wide, unlike BOOL: storing an int such as 256 keeps the low byte and turns a true value
// into 0.
typedef BYTE BOOLEAN;
typedef intptr_t INT_PTR;
typedef uintptr_t UINT_PTR;
typedef intptr_t LONG_PTR;
typedef uintptr_t ULONG_PTR;
// As wide as a pointer despite its name, so a pointer survives the round trip through it; through
// a plain DWORD it would lose its upper half on a 64-bit host.
typedef ULONG_PTR DWORD_PTR;
typedef DWORD_PTR* PDWORD_PTR;
typedef ULONG_PTR SIZE_T;
typedef LONG_PTR SSIZE_T;
// Signed, so failure codes, which have the top bit set, compare as less than zero.
typedef LONG HRESULT;
typedef DWORD LCID;
typedef WORD LANGID;
typedef DWORD ACCESS_MASK;
typedef ACCESS_MASK REGSAM;

typedef void* PVOID;
typedef void* LPVOID;
typedef const void* LPCVOID;
typedef BOOL* PBOOL;
typedef BOOL* LPBOOL;
typedef BYTE* PBYTE;
typedef BYTE* LPBYTE;
typedef WORD* PWORD;
typedef WORD* LPWORD;
typedef DWORD* PDWORD;
typedef DWORD* LPDWORD;
typedef LONG* PLONG;
typedef LONG* LPLONG;
typedef INT* LPINT;
typedef UINT* PUINT;
typedef ULONG* PULONG;
typedef CHAR* PSTR;
typedef CHAR* LPSTR;
typedef const CHAR* PCSTR;
typedef const CHAR* LPCSTR;
// Points to 16-bit units. A wide literal written with L has 32-bit units on Linux and does not
// convert to this; the u prefix gives the matching type.
typedef WCHAR* PWSTR;
typedef WCHAR* LPWSTR;
typedef const WCHAR* PCWSTR;
typedef const WCHAR* LPCWSTR;
typedef TCHAR* PTSTR;
typedef TCHAR* LPTSTR;
typedef const TCHAR* PCTSTR;
typedef const TCHAR* LPCTSTR;

// An untyped pointer: the typed handles below convert to it silently, but going back needs a cast
// in C++.
typedef void* HANDLE;
typedef HANDLE* PHANDLE;
typedef HANDLE* LPHANDLE;
// Pointers to distinct struct types, so the compiler rejects a window passed where a module is
// wanted. HINSTANCE and HCURSOR are plain aliases and mix freely with HMODULE and HICON.
typedef struct QvModule* HMODULE;
typedef HMODULE HINSTANCE;
typedef struct QvWindow* HWND;
typedef struct QvMenu* HMENU;
typedef struct QvIcon* HICON;
typedef HICON HCURSOR;
typedef struct QvBrush* HBRUSH;
typedef struct QvBitmap* HBITMAP;
typedef struct QvDC* HDC;
// Untyped so that one parameter can take a brush, pen, font, bitmap or region without a cast.
typedef void* HGDIOBJ;
typedef struct QvPen* HPEN;
typedef struct QvFont* HFONT;
typedef struct QvRgn* HRGN;
typedef DWORD COLORREF;
// Red sits in the lowest byte and blue in the third: RGB(0x12, 0x34, 0x56) gives 0x00563412. Each
// part is cut to a byte first, so 256 counts as 0.
#define RGB(r, g, b) ((COLORREF)(((BYTE)(r) | ((WORD)((BYTE)(g)) << 8)) | (((DWORD)(BYTE)(b)) << 16)))
typedef WORD ATOM;
typedef struct QvKey* HKEY;
typedef HKEY* PHKEY;
typedef HANDLE HLOCAL;
typedef HANDLE HGLOBAL;
// In C++ the empty parameter list means no arguments, so cast the pointer to the function's real
// type before calling it.
typedef int (*FARPROC)();
typedef PVOID PSID;

typedef UINT_PTR WPARAM;
typedef LONG_PTR LPARAM;
typedef LONG_PTR LRESULT;

#define TRUE 1
#define FALSE 0
#ifndef NULL
#define NULL nullptr
#endif

#define MAX_PATH 260
#define INFINITE 0xFFFFFFFFu
// The value -1 is widened to pointer size before the cast, so all bits of the handle are set. It
// differs from NULL, and a check for one does not catch the other.
#define INVALID_HANDLE_VALUE ((HANDLE)(LONG_PTR)-1)

#define _T(x) x
#define TEXT(x) x
#define __T(x) x

#define LOBYTE(w) ((BYTE)(((DWORD_PTR)(w)) & 0xff))
#define HIBYTE(w) ((BYTE)((((DWORD_PTR)(w)) >> 8) & 0xff))
#define LOWORD(l) ((WORD)(((DWORD_PTR)(l)) & 0xffff))
// The result is unsigned: the upper half of 0xFFFE0005 comes out as 65534, and a caller that
// packed a signed -2 there must cast it to SHORT.
#define HIWORD(l) ((WORD)((((DWORD_PTR)(l)) >> 16) & 0xffff))
// The low byte comes first: MAKEWORD(0x34, 0x12) gives 0x1234.
#define MAKEWORD(a, b) ((WORD)(((BYTE)(((DWORD_PTR)(a)) & 0xff)) | ((WORD)((BYTE)(((DWORD_PTR)(b)) & 0xff))) << 8))
// The low word comes first: MAKELONG(2, 1) gives 0x00010002, or 65538. The result is signed, so a
// high word of 0x8000 or more makes it negative.
#define MAKELONG(a, b) ((LONG)(((WORD)(((DWORD_PTR)(a)) & 0xffff)) | ((DWORD)((WORD)(((DWORD_PTR)(b)) & 0xffff))) << 16))

// The primary language fills the low 10 bits and the sublanguage the 6 above: LANG_ENGLISH with
// SUBLANG_DEFAULT gives 0x0409. The result is an int, and a sublanguage above 63 would spill past
// 16 bits.
#define MAKELANGID(p, s) ((((WORD)(s)) << 10) | (WORD)(p))
#define LANG_NEUTRAL 0x00
#define LANG_ENGLISH 0x09
#define LANG_SPANISH 0x0a
#define LANG_FRENCH 0x0c
#define LANG_ITALIAN 0x10
#define SUBLANG_DEFAULT 0x01
#define SUBLANG_NEUTRAL 0x00

// Two views of the same 8 bytes. LowPart must come first for them to agree on a little-endian
// host: a QuadPart of 0x100000002 reads as HighPart 1 and LowPart 2. Only the high half carries
// the sign.
typedef union _LARGE_INTEGER {
    struct {
        DWORD LowPart;
        LONG HighPart;
    };
    LONGLONG QuadPart;
} LARGE_INTEGER, *PLARGE_INTEGER;

typedef union _ULARGE_INTEGER {
    struct {
        DWORD LowPart;
        DWORD HighPart;
    };
    ULONGLONG QuadPart;
} ULARGE_INTEGER, *PULARGE_INTEGER;

// The 32-bit rectangle and size of records that cross processes.
typedef struct _RECTL {
    LONG left;
    LONG top;
    LONG right;
    LONG bottom;
} RECTL, *PRECTL, *LPRECTL;

typedef struct tagSIZEL {
    LONG cx;
    LONG cy;
} SIZEL, *PSIZEL, *LPSIZEL;

// On a 64-bit host the compiler pads 4 bytes after nLength to align the pointer, so take the size
// with sizeof rather than by adding up the fields.
typedef struct _SECURITY_ATTRIBUTES {
    DWORD nLength;
    LPVOID lpSecurityDescriptor;
    BOOL bInheritHandle;
} SECURITY_ATTRIBUTES, *PSECURITY_ATTRIBUTES, *LPSECURITY_ATTRIBUTES;

// Guards the UTF-16 fields of binary records: a 4-byte unit, as wchar_t has on Linux, would shift
// every field after the text.
static_assert(sizeof(WCHAR) == 2, "WCHAR is a UTF-16 unit");
static_assert(sizeof(DWORD) == 4 && sizeof(WORD) == 2 && sizeof(LONG) == 4, "Windows integer sizes");
