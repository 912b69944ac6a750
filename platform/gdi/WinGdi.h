#pragma once
// Stands in for GDI: device contexts, their objects and state, and drawing.
// Every drawing call is recorded with its exact integer arguments in logical
// units and the state it used (the display list, QvGdiDisplayList), and
// rendered through cairo and pango: a window's drawing to PNG
// (platform/gdi/Snapshot.h), a printer's pages to PostScript that goes to the
// printer as a job of the spooler. Text is measured with the same fonts that
// render it: fontconfig picks Debian's metric-compatible faces for Arial,
// Times New Roman and Courier New, so extents are those of Windows.
// Device profiles: the screen is 96 dots per inch, 32 bits per pixel; a
// printer is 600 dots per inch (dmPrintQuality or dmYResolution of its
// DEVMODE when positive) on the DEVMODE's paper (A4 unless it says
// DMPAPER_LETTER, DMPAPER_LEGAL, DMPAPER_A3, DMPAPER_A5 or a length and
// width), turned by dmOrientation, with unprintable margins of 1/6 inch.
// Differences from Windows: the mapping modes are MM_TEXT and the five fixed
// metric and English ones (no window and viewport extents); regions are
// rectangles; a memory DC without a bitmap of its own (the snapshot's, say)
// keeps its drawing as records only, and BitBlt from it copies what it drew;
// DrawText hides "&" prefixes rather than underlining the next character;
// ExtTextOut ignores the widths of lpDx; the PostScript of a page is made by
// cairo, so PASSTHROUGH escapes are not supported (QUERYESCSUPPORT says so).
// A document whose DOCINFO names an output file ending in ".pdf" is rendered
// as PDF instead of PostScript. All this holds for printers whose driver is
// no printer-driver module; the DCs of the others are the module's
// (platform/gdi/WinDdi.h).
// Bitmaps hold pixels, 0x00RRGGBB per pixel as cairo's RGB24 image surfaces
// have them, with the bit count they were made with: a bitmap of 8 bits or
// less keeps only the colours of its table (black and white for 1 bit, the 16
// VGA colours for 4, the 6x6x6 cube and 40 greys for 8 when no table is
// given). A bitmap selected into a memory DC is its surface: each drawing call
// renders into it at once and is still recorded. BitBlt and StretchBlt onto a
// window or printer DC record the pixels as an image, which the PNG and the
// PostScript show; the raster operations there are cairo's nearest blend
// modes (multiply, lighten, difference), exact for black and white only.
// Lines on a bitmap, and in a window's PNG, light whole pixels as Windows'
// do: a pen of width 0 or 1 is cosmetic, by the diamond rule (a pixel per
// column, or per row for a steep line, the start in and the end out, a line
// halfway between two pixels lighting the upper one, or the left one); its
// styles count pixels along the longer side, PS_DOT 3 on and 3 off, PS_DASH
// 18 and 6, PS_DASHDOT 9, 6, 3, 6, PS_DASHDOTDOT 9, 3, 3, 3, 3, 3, each
// LineTo starting anew and a Polyline running on round its corners. A wider
// pen is geometric and solid whatever its style: the pixels whose centres lie
// within half its width of the line, its ends round, a centre on the band's
// top or left edge in and on its bottom or right edge out: a pen 2 wide from
// (x1, y) to (x2, y), x1 < x2, covers row y - 1 from x1 to x2 and row y from
// x1 - 1 to x2, both ends in (a vertical line the same, columns for rows).
// Documents draw lines as strokes.
#include <cstddef>
#include <string>
#include <vector>

#include "platform/ui/Window.h"
#include "platform/win32/Types.h"

#define GDI_ERROR (0xFFFFFFFFL)
#define HGDI_ERROR ((HANDLE)(LONG_PTR)-1)
#define CLR_INVALID 0xFFFFFFFF

#define GetRValue(rgb) ((BYTE)(rgb))
#define GetGValue(rgb) ((BYTE)(((WORD)(rgb)) >> 8))
#define GetBValue(rgb) ((BYTE)((rgb) >> 16))

// GetDeviceCaps
#define DRIVERVERSION 0
#define TECHNOLOGY 2
#define HORZSIZE 4
#define VERTSIZE 6
#define HORZRES 8
#define VERTRES 10
#define BITSPIXEL 12
#define PLANES 14
#define NUMCOLORS 24
#define RASTERCAPS 38
#define LOGPIXELSX 88
#define LOGPIXELSY 90
#define PHYSICALWIDTH 110
#define PHYSICALHEIGHT 111
#define PHYSICALOFFSETX 112
#define PHYSICALOFFSETY 113
#define DT_RASDISPLAY 1
#define DT_RASPRINTER 2
#define RC_BITBLT 1

// Mapping and graphics modes, background modes
#define MM_TEXT 1
#define MM_LOMETRIC 2
#define MM_HIMETRIC 3
#define MM_LOENGLISH 4
#define MM_HIENGLISH 5
#define MM_TWIPS 6
#define GM_COMPATIBLE 1
#define GM_ADVANCED 2
#define TRANSPARENT 1
#define OPAQUE 2

// Text alignment
#define TA_NOUPDATECP 0
#define TA_UPDATECP 1
#define TA_LEFT 0
#define TA_RIGHT 2
#define TA_CENTER 6
#define TA_TOP 0
#define TA_BOTTOM 8
#define TA_BASELINE 24

// ExtTextOut
#define ETO_OPAQUE 0x0002
#define ETO_CLIPPED 0x0004

// DrawText
#define DT_TOP 0x00000000
#define DT_LEFT 0x00000000
#define DT_CENTER 0x00000001
#define DT_RIGHT 0x00000002
#define DT_VCENTER 0x00000004
#define DT_BOTTOM 0x00000008
#define DT_WORDBREAK 0x00000010
#define DT_SINGLELINE 0x00000020
#define DT_EXPANDTABS 0x00000040
#define DT_NOCLIP 0x00000100
#define DT_EXTERNALLEADING 0x00000200
#define DT_CALCRECT 0x00000400
#define DT_NOPREFIX 0x00000800
#define DT_END_ELLIPSIS 0x00008000

// Objects
#define OBJ_PEN 1
#define OBJ_BRUSH 2
#define OBJ_DC 3
#define OBJ_FONT 6
#define OBJ_PAL 5
#define OBJ_BITMAP 7
#define OBJ_REGION 8
#define OBJ_MEMDC 10

#define WHITE_BRUSH 0
#define LTGRAY_BRUSH 1
#define GRAY_BRUSH 2
#define DKGRAY_BRUSH 3
#define BLACK_BRUSH 4
#define NULL_BRUSH 5
#define HOLLOW_BRUSH NULL_BRUSH
#define WHITE_PEN 6
#define BLACK_PEN 7
#define NULL_PEN 8
#define ANSI_VAR_FONT 12
#define SYSTEM_FONT 13
#define DEFAULT_PALETTE 15
#define DEFAULT_GUI_FONT 17

#define PS_SOLID 0
#define PS_DASH 1
#define PS_DOT 2
#define PS_DASHDOT 3
#define PS_DASHDOTDOT 4
#define PS_NULL 5
#define PS_INSIDEFRAME 6
#define PS_STYLE_MASK 0x0000000F

#define BS_SOLID 0
#define BS_NULL 1
#define BS_HOLLOW BS_NULL

// Mixes of a pen with the pixels under it (SetROP2)
#define R2_BLACK 1
#define R2_NOTMERGEPEN 2
#define R2_MASKNOTPEN 3
#define R2_NOTCOPYPEN 4
#define R2_MASKPENNOT 5
#define R2_NOT 6
#define R2_XORPEN 7
#define R2_NOTMASKPEN 8
#define R2_MASKPEN 9
#define R2_NOTXORPEN 10
#define R2_NOP 11
#define R2_MERGENOTPEN 12
#define R2_COPYPEN 13
#define R2_MERGEPENNOT 14
#define R2_MERGEPEN 15
#define R2_WHITE 16

// Palette entries' flags
#define PC_RESERVED 0x01
#define PC_EXPLICIT 0x02
#define PC_NOCOLLAPSE 0x04

// Regions
#define ERROR 0
#define NULLREGION 1
#define SIMPLEREGION 2
#define COMPLEXREGION 3
#define RGN_AND 1
#define RGN_OR 2
#define RGN_XOR 3
#define RGN_DIFF 4
#define RGN_COPY 5

// Fonts
#define LF_FACESIZE 32
#define LF_FULLFACESIZE 64
#define FW_DONTCARE 0
#define FW_THIN 100
#define FW_LIGHT 300
#define FW_NORMAL 400
#define FW_MEDIUM 500
#define FW_SEMIBOLD 600
#define FW_BOLD 700
#define FW_EXTRABOLD 800
#define FW_HEAVY 900
#define ANSI_CHARSET 0
#define DEFAULT_CHARSET 1
#define SYMBOL_CHARSET 2
#define OEM_CHARSET 255
#define OUT_DEFAULT_PRECIS 0
#define OUT_DEVICE_PRECIS 5
#define OUT_TT_PRECIS 4
#define OUT_TT_ONLY_PRECIS 7
#define CLIP_DEFAULT_PRECIS 0
#define DEFAULT_QUALITY 0
#define DEFAULT_PITCH 0
#define FIXED_PITCH 1
#define VARIABLE_PITCH 2
#define FF_DONTCARE 0x00
#define FF_ROMAN 0x10
#define FF_SWISS 0x20
#define FF_MODERN 0x30
#define FF_SCRIPT 0x40
#define FF_DECORATIVE 0x50

// The kinds of font EnumFontFamiliesEx reports; TMPF_ bits of
// tmPitchAndFamily (set for a variable pitch, as Windows names it backwards).
#define RASTER_FONTTYPE 0x0001
#define DEVICE_FONTTYPE 0x0002
#define TRUETYPE_FONTTYPE 0x0004
#define TMPF_FIXED_PITCH 0x01
#define TMPF_VECTOR 0x02
#define TMPF_DEVICE 0x08
#define TMPF_TRUETYPE 0x04
#define NTM_ITALIC 0x00000001
#define NTM_BOLD 0x00000020
#define NTM_REGULAR 0x00000040
#define NTM_NONNEGATIVE_AC 0x00010000
#define NTM_PS_OPENTYPE 0x00020000
#define NTM_TT_OPENTYPE 0x00040000
#define NTM_TYPE1 0x00100000

// Gradients
#define GRADIENT_FILL_RECT_H 0x00000000
#define GRADIENT_FILL_RECT_V 0x00000001

// Raster operations: the nine BitBlt and StretchBlt carry out
#define SRCCOPY 0x00CC0020
#define SRCPAINT 0x00EE0086
#define SRCAND 0x008800C6
#define SRCINVERT 0x00660046
#define NOTSRCCOPY 0x00330008
#define DSTINVERT 0x00550009
#define PATCOPY 0x00F00021
#define BLACKNESS 0x00000042
#define WHITENESS 0x00FF0062

// Stretch modes
#define BLACKONWHITE 1
#define WHITEONBLACK 2
#define COLORONCOLOR 3
#define HALFTONE 4
#define STRETCH_ANDSCANS BLACKONWHITE
#define STRETCH_ORSCANS WHITEONBLACK
#define STRETCH_DELETESCANS COLORONCOLOR
#define STRETCH_HALFTONE HALFTONE

// DIBs
#define BI_RGB 0L
#define DIB_RGB_COLORS 0
#define DIB_PAL_COLORS 1
#define CBM_INIT 0x04L

// GetGuiResources
#define GR_GDIOBJECTS 0
#define GR_USEROBJECTS 1

// Printing
#define SP_ERROR (-1)
#define QUERYESCSUPPORT 8
#define PASSTHROUGH 19
#define DOWNLOADFACE 514
#define POSTSCRIPT_DATA 37
#define POSTSCRIPT_PASSTHROUGH 4115
#define POSTSCRIPT_IDENTIFY 4117
#define POSTSCRIPT_INJECTION 4118

// DEVMODE
#define CCHDEVICENAME 32
#define CCHFORMNAME 32
#define DM_ORIENTATION 0x00000001L
#define DM_PAPERSIZE 0x00000002L
#define DM_PAPERLENGTH 0x00000004L
#define DM_PAPERWIDTH 0x00000008L
#define DM_SCALE 0x00000010L
#define DM_COPIES 0x00000100L
#define DM_DEFAULTSOURCE 0x00000200L
#define DM_PRINTQUALITY 0x00000400L
#define DM_COLOR 0x00000800L
#define DM_DUPLEX 0x00001000L
#define DM_YRESOLUTION 0x00002000L
#define DM_TTOPTION 0x00004000L
#define DM_COLLATE 0x00008000L
#define DM_FORMNAME 0x00010000L
#define DM_ICMMETHOD 0x00800000L
#define DM_ICMINTENT 0x01000000L
#define DM_SPECVERSION 0x0401
#define DMCOLOR_MONOCHROME 1
#define DMCOLOR_COLOR 2
#define DMDUP_SIMPLEX 1
#define DMDUP_VERTICAL 2
#define DMDUP_HORIZONTAL 3
#define DMCOLLATE_FALSE 0
#define DMCOLLATE_TRUE 1
#define DMBIN_FORMSOURCE 15
#define DMTT_SUBDEV 3
#define DMICMMETHOD_NONE 1
#define DMICMMETHOD_SYSTEM 2
#define DMICMMETHOD_DRIVER 3
#define DMICMMETHOD_DEVICE 4
#define DMICM_SATURATE 1
#define DMICM_CONTRAST 2
#define DMICM_COLORIMETRIC 3
#define DMORIENT_PORTRAIT 1
#define DMORIENT_LANDSCAPE 2
#define DMPAPER_LETTER 1
#define DMPAPER_LEGAL 5
#define DMPAPER_A3 8
#define DMPAPER_A4 9
#define DMPAPER_A5 11

typedef const RECT* LPCRECT;

typedef struct QvPalette* HPALETTE;

typedef struct tagPALETTEENTRY {
    BYTE peRed;
    BYTE peGreen;
    BYTE peBlue;
    BYTE peFlags;   // PC_ bits
} PALETTEENTRY, *PPALETTEENTRY, *LPPALETTEENTRY;

// palNumEntries entries follow in place of the one declared.
typedef struct tagLOGPALETTE {
    WORD palVersion;
    WORD palNumEntries;
    PALETTEENTRY palPalEntry[1];
} LOGPALETTE, *PLOGPALETTE, *LPLOGPALETTE;

typedef struct tagSIZE {
    LONG cx;
    LONG cy;
} SIZE, *PSIZE, *LPSIZE;

typedef struct _POINTL {
    LONG x;
    LONG y;
} POINTL, *PPOINTL;

typedef struct tagLOGFONTA {
    LONG lfHeight;
    LONG lfWidth;
    LONG lfEscapement;
    LONG lfOrientation;
    LONG lfWeight;
    BYTE lfItalic;
    BYTE lfUnderline;
    BYTE lfStrikeOut;
    BYTE lfCharSet;
    BYTE lfOutPrecision;
    BYTE lfClipPrecision;
    BYTE lfQuality;
    BYTE lfPitchAndFamily;
    CHAR lfFaceName[LF_FACESIZE];
} LOGFONTA, *PLOGFONTA, *LPLOGFONTA;
typedef LOGFONTA LOGFONT;
typedef LPLOGFONTA LPLOGFONT;

typedef struct tagLOGFONTW {
    LONG lfHeight;
    LONG lfWidth;
    LONG lfEscapement;
    LONG lfOrientation;
    LONG lfWeight;
    BYTE lfItalic;
    BYTE lfUnderline;
    BYTE lfStrikeOut;
    BYTE lfCharSet;
    BYTE lfOutPrecision;
    BYTE lfClipPrecision;
    BYTE lfQuality;
    BYTE lfPitchAndFamily;
    WCHAR lfFaceName[LF_FACESIZE];
} LOGFONTW, *PLOGFONTW, *LPLOGFONTW;

typedef struct tagTEXTMETRICA {
    LONG tmHeight;
    LONG tmAscent;
    LONG tmDescent;
    LONG tmInternalLeading;
    LONG tmExternalLeading;
    LONG tmAveCharWidth;
    LONG tmMaxCharWidth;
    LONG tmWeight;
    LONG tmOverhang;
    LONG tmDigitizedAspectX;
    LONG tmDigitizedAspectY;
    BYTE tmFirstChar;
    BYTE tmLastChar;
    BYTE tmDefaultChar;
    BYTE tmBreakChar;
    BYTE tmItalic;
    BYTE tmUnderlined;
    BYTE tmStruckOut;
    BYTE tmPitchAndFamily;
    BYTE tmCharSet;
} TEXTMETRICA, *PTEXTMETRICA, *LPTEXTMETRICA;
typedef TEXTMETRICA TEXTMETRIC;
typedef LPTEXTMETRICA LPTEXTMETRIC;

typedef struct tagTEXTMETRICW {
    LONG tmHeight;
    LONG tmAscent;
    LONG tmDescent;
    LONG tmInternalLeading;
    LONG tmExternalLeading;
    LONG tmAveCharWidth;
    LONG tmMaxCharWidth;
    LONG tmWeight;
    LONG tmOverhang;
    LONG tmDigitizedAspectX;
    LONG tmDigitizedAspectY;
    WCHAR tmFirstChar;
    WCHAR tmLastChar;
    WCHAR tmDefaultChar;
    WCHAR tmBreakChar;
    BYTE tmItalic;
    BYTE tmUnderlined;
    BYTE tmStruckOut;
    BYTE tmPitchAndFamily;
    BYTE tmCharSet;
} TEXTMETRICW, *PTEXTMETRICW, *LPTEXTMETRICW;

// The metrics of a font as the enumeration reports it: TEXTMETRIC's fields
// and the NTM_ flags with the em square's size.
typedef struct tagNEWTEXTMETRICA {
    LONG tmHeight;
    LONG tmAscent;
    LONG tmDescent;
    LONG tmInternalLeading;
    LONG tmExternalLeading;
    LONG tmAveCharWidth;
    LONG tmMaxCharWidth;
    LONG tmWeight;
    LONG tmOverhang;
    LONG tmDigitizedAspectX;
    LONG tmDigitizedAspectY;
    BYTE tmFirstChar;
    BYTE tmLastChar;
    BYTE tmDefaultChar;
    BYTE tmBreakChar;
    BYTE tmItalic;
    BYTE tmUnderlined;
    BYTE tmStruckOut;
    BYTE tmPitchAndFamily;
    BYTE tmCharSet;
    DWORD ntmFlags;
    UINT ntmSizeEM;
    UINT ntmCellHeight;
    UINT ntmAvgWidth;
} NEWTEXTMETRICA, *PNEWTEXTMETRICA, *LPNEWTEXTMETRICA;
typedef struct tagNEWTEXTMETRICW {
    LONG tmHeight;
    LONG tmAscent;
    LONG tmDescent;
    LONG tmInternalLeading;
    LONG tmExternalLeading;
    LONG tmAveCharWidth;
    LONG tmMaxCharWidth;
    LONG tmWeight;
    LONG tmOverhang;
    LONG tmDigitizedAspectX;
    LONG tmDigitizedAspectY;
    WCHAR tmFirstChar;
    WCHAR tmLastChar;
    WCHAR tmDefaultChar;
    WCHAR tmBreakChar;
    BYTE tmItalic;
    BYTE tmUnderlined;
    BYTE tmStruckOut;
    BYTE tmPitchAndFamily;
    BYTE tmCharSet;
    DWORD ntmFlags;
    UINT ntmSizeEM;
    UINT ntmCellHeight;
    UINT ntmAvgWidth;
} NEWTEXTMETRICW, *PNEWTEXTMETRICW, *LPNEWTEXTMETRICW;
typedef NEWTEXTMETRICA NEWTEXTMETRIC;

typedef struct tagFONTSIGNATURE {
    DWORD fsUsb[4];
    DWORD fsCsb[2];
} FONTSIGNATURE, *PFONTSIGNATURE, *LPFONTSIGNATURE;

typedef struct tagNEWTEXTMETRICEXA {
    NEWTEXTMETRICA ntmTm;
    FONTSIGNATURE ntmFontSig;
} NEWTEXTMETRICEXA;
typedef struct tagNEWTEXTMETRICEXW {
    NEWTEXTMETRICW ntmTm;
    FONTSIGNATURE ntmFontSig;
} NEWTEXTMETRICEXW;
typedef NEWTEXTMETRICEXA NEWTEXTMETRICEX;

// A font as the enumeration reports it: its LOGFONT, its full name, its
// style ("Regular", "Bold"...) and the script of its character set.
typedef struct tagENUMLOGFONTEXA {
    LOGFONTA elfLogFont;
    BYTE elfFullName[LF_FULLFACESIZE];
    BYTE elfStyle[LF_FACESIZE];
    BYTE elfScript[LF_FACESIZE];
} ENUMLOGFONTEXA, *LPENUMLOGFONTEXA;
typedef struct tagENUMLOGFONTEXW {
    LOGFONTW elfLogFont;
    WCHAR elfFullName[LF_FULLFACESIZE];
    WCHAR elfStyle[LF_FACESIZE];
    WCHAR elfScript[LF_FACESIZE];
} ENUMLOGFONTEXW, *LPENUMLOGFONTEXW;
typedef ENUMLOGFONTEXA ENUMLOGFONTEX;

// Called with an ENUMLOGFONTEX as the LOGFONT and a NEWTEXTMETRICEX as the
// TEXTMETRIC (for a TrueType font; a NEWTEXTMETRIC's start for the others),
// the font's kind (the _FONTTYPE bits) and the caller's value; 0 stops.
typedef int(CALLBACK* FONTENUMPROCA)(const LOGFONTA* font, const TEXTMETRICA* metrics, DWORD type, LPARAM param);
typedef int(CALLBACK* FONTENUMPROCW)(const LOGFONTW* font, const TEXTMETRICW* metrics, DWORD type, LPARAM param);
typedef FONTENUMPROCA FONTENUMPROC;

typedef struct tagLOGPEN {
    UINT lopnStyle;
    POINT lopnWidth;
    COLORREF lopnColor;
} LOGPEN, *PLOGPEN, *LPLOGPEN;

typedef struct tagLOGBRUSH {
    UINT lbStyle;
    COLORREF lbColor;
    ULONG_PTR lbHatch;
} LOGBRUSH, *PLOGBRUSH, *LPLOGBRUSH;

typedef struct tagBITMAP {
    LONG bmType;
    LONG bmWidth;
    LONG bmHeight;
    LONG bmWidthBytes;
    WORD bmPlanes;
    WORD bmBitsPixel;
    LPVOID bmBits;
} BITMAP, *PBITMAP, *LPBITMAP;

typedef struct tagRGBQUAD {
    BYTE rgbBlue;
    BYTE rgbGreen;
    BYTE rgbRed;
    BYTE rgbReserved;
} RGBQUAD, *LPRGBQUAD;

typedef struct tagRGBTRIPLE {
    BYTE rgbtBlue;
    BYTE rgbtGreen;
    BYTE rgbtRed;
} RGBTRIPLE, *LPRGBTRIPLE;

typedef struct tagBITMAPINFOHEADER {
    DWORD biSize;
    LONG biWidth;
    LONG biHeight;   // negative: the rows run top-down
    WORD biPlanes;
    WORD biBitCount;
    DWORD biCompression;
    DWORD biSizeImage;
    LONG biXPelsPerMeter;
    LONG biYPelsPerMeter;
    DWORD biClrUsed;
    DWORD biClrImportant;
} BITMAPINFOHEADER, *LPBITMAPINFOHEADER, *PBITMAPINFOHEADER;

typedef struct tagBITMAPCOREHEADER {
    DWORD bcSize;
    WORD bcWidth;
    WORD bcHeight;
    WORD bcPlanes;
    WORD bcBitCount;
} BITMAPCOREHEADER, *LPBITMAPCOREHEADER, *PBITMAPCOREHEADER;

typedef struct tagBITMAPINFO {
    BITMAPINFOHEADER bmiHeader;
    RGBQUAD bmiColors[1];
} BITMAPINFO, *LPBITMAPINFO, *PBITMAPINFO;

typedef struct tagBITMAPCOREINFO {
    BITMAPCOREHEADER bmciHeader;
    RGBTRIPLE bmciColors[1];
} BITMAPCOREINFO, *LPBITMAPCOREINFO, *PBITMAPCOREINFO;

#pragma pack(push, 2)
typedef struct tagBITMAPFILEHEADER {
    WORD bfType;
    DWORD bfSize;
    WORD bfReserved1;
    WORD bfReserved2;
    DWORD bfOffBits;
} BITMAPFILEHEADER, *LPBITMAPFILEHEADER, *PBITMAPFILEHEADER;
#pragma pack(pop)
static_assert(sizeof(BITMAPINFOHEADER) == 40 && sizeof(BITMAPCOREHEADER) == 12 && sizeof(BITMAPFILEHEADER) == 14,
              "the BMP records of Windows");

typedef USHORT COLOR16;
typedef struct _TRIVERTEX {
    LONG x;
    LONG y;
    COLOR16 Red;
    COLOR16 Green;
    COLOR16 Blue;
    COLOR16 Alpha;
} TRIVERTEX, *PTRIVERTEX;
typedef struct _GRADIENT_RECT {
    ULONG UpperLeft;
    ULONG LowerRight;
} GRADIENT_RECT, *PGRADIENT_RECT;

typedef BOOL(CALLBACK* ABORTPROC)(HDC dc, int error);
typedef struct _DOCINFOA {
    int cbSize;
    LPCSTR lpszDocName;
    LPCSTR lpszOutput;
    LPCSTR lpszDatatype;
    DWORD fwType;
} DOCINFOA, *LPDOCINFOA;
typedef DOCINFOA DOCINFO;
typedef LPDOCINFOA LPDOCINFO;
typedef struct _DOCINFOW {
    int cbSize;
    LPCWSTR lpszDocName;
    LPCWSTR lpszOutput;
    LPCWSTR lpszDatatype;
    DWORD fwType;
} DOCINFOW, *LPDOCINFOW;

typedef struct tagPAINTSTRUCT {
    HDC hdc;
    BOOL fErase;
    RECT rcPaint;
    BOOL fRestore;
    BOOL fIncUpdate;
    BYTE rgbReserved[32];
} PAINTSTRUCT, *PPAINTSTRUCT, *LPPAINTSTRUCT;

// The public part of a DEVMODE, as it crosses processes: 156 bytes in the
// 8-bit form and 220 in the wide one, followed by dmDriverExtra private bytes.
#define QV_DEVMODE_FIELDS(CharType)                                                                                 \
    CharType dmDeviceName[CCHDEVICENAME];                                                                           \
    WORD dmSpecVersion;                                                                                             \
    WORD dmDriverVersion;                                                                                           \
    WORD dmSize;                                                                                                    \
    WORD dmDriverExtra;                                                                                             \
    DWORD dmFields;                                                                                                 \
    union {                                                                                                         \
        struct {                                                                                                    \
            short dmOrientation;                                                                                    \
            short dmPaperSize;                                                                                      \
            short dmPaperLength;                                                                                    \
            short dmPaperWidth;                                                                                     \
            short dmScale;                                                                                          \
            short dmCopies;                                                                                         \
            short dmDefaultSource;                                                                                  \
            short dmPrintQuality;                                                                                   \
        };                                                                                                          \
        struct {                                                                                                    \
            POINTL dmPosition;                                                                                      \
            DWORD dmDisplayOrientation;                                                                             \
            DWORD dmDisplayFixedOutput;                                                                             \
        };                                                                                                          \
    };                                                                                                              \
    short dmColor;                                                                                                  \
    short dmDuplex;                                                                                                 \
    short dmYResolution;                                                                                            \
    short dmTTOption;                                                                                               \
    short dmCollate;                                                                                                \
    CharType dmFormName[CCHFORMNAME];                                                                               \
    WORD dmLogPixels;                                                                                               \
    DWORD dmBitsPerPel;                                                                                             \
    DWORD dmPelsWidth;                                                                                              \
    DWORD dmPelsHeight;                                                                                             \
    union {                                                                                                         \
        DWORD dmDisplayFlags;                                                                                       \
        DWORD dmNup;                                                                                                \
    };                                                                                                              \
    DWORD dmDisplayFrequency;                                                                                       \
    DWORD dmICMMethod;                                                                                              \
    DWORD dmICMIntent;                                                                                              \
    DWORD dmMediaType;                                                                                              \
    DWORD dmDitherType;                                                                                             \
    DWORD dmReserved1;                                                                                              \
    DWORD dmReserved2;                                                                                              \
    DWORD dmPanningWidth;                                                                                           \
    DWORD dmPanningHeight;

struct _devicemodeA {
    QV_DEVMODE_FIELDS(BYTE)
};
struct _devicemodeW {
    QV_DEVMODE_FIELDS(WCHAR)
};
#undef QV_DEVMODE_FIELDS
typedef struct _devicemodeA DEVMODEA, *PDEVMODEA, *LPDEVMODEA;
typedef struct _devicemodeW DEVMODEW, *PDEVMODEW, *LPDEVMODEW;
static_assert(sizeof(DEVMODEA) == 156 && sizeof(DEVMODEW) == 220, "the DEVMODE records of Windows");

extern "C" {
// ---- device contexts ----
// "WINSPOOL" (any case), no driver, "PS5UI" or the base name of the
// printer's driver's user-interface file ("KQUIPLUG" for "KQUIPLUG.DLL")
// with a printer's name makes a printer DC; "DISPLAY" a screen DC. NULL with
// ERROR_INVALID_PRINTER_NAME for a printer the spooler does not have, with
// ERROR_INVALID_PARAMETER for another driver name.
QVAPI HDC WINAPI CreateDCA(LPCSTR driver, LPCSTR device, LPCSTR output, const DEVMODEA* devMode);
QVAPI HDC WINAPI CreateICA(LPCSTR driver, LPCSTR device, LPCSTR output, const DEVMODEA* devMode);
// The names in UTF-16; the DEVMODEW goes to the DC as it is, its private
// dmDriverExtra bytes after dmSize included.
QVAPI HDC WINAPI CreateDCW(LPCWSTR driver, LPCWSTR device, LPCWSTR output, const DEVMODEW* devMode);
// An information context is a DC of the same printer and DEVMODE: its
// device caps and fonts are the printer's.
QVAPI HDC WINAPI CreateICW(LPCWSTR driver, LPCWSTR device, LPCWSTR output, const DEVMODEW* devMode);
// A printer DC takes the DEVMODE's settings for the pages that follow (its
// device caps change with them) and its attributes go back to their
// defaults, as after CreateDC: the same handle, or NULL with
// ERROR_INVALID_HANDLE for a DC that is no printer DC and
// ERROR_INVALID_PARAMETER inside a page or without a DEVMODE. A DC whose
// printer's driver is a printer-driver module gets a new PDEV
// (platform/gdi/WinDdi.h); NULL when the module refused it, the DC keeping
// its old settings.
QVAPI HDC WINAPI ResetDCA(HDC dc, const DEVMODEA* devMode);
QVAPI HDC WINAPI ResetDCW(HDC dc, const DEVMODEW* devMode);
// A memory DC of the profile of dc (the screen's when NULL), 1 by 1 pixel
// until a bitmap is selected into it.
QVAPI HDC WINAPI CreateCompatibleDC(HDC dc);
// Any DC; a printer DC's open document is aborted first.
QVAPI BOOL WINAPI DeleteDC(HDC dc);
// The client area of a window (the screen when NULL); ReleaseDC ends it.
QVAPI HDC WINAPI GetDC(HWND window);
QVAPI int WINAPI ReleaseDC(HWND window, HDC dc);
// The window's DC for its update rectangle, which becomes valid.
QVAPI HDC WINAPI BeginPaint(HWND window, LPPAINTSTRUCT paint);
QVAPI BOOL WINAPI EndPaint(HWND window, const PAINTSTRUCT* paint);
QVAPI int WINAPI GetDeviceCaps(HDC dc, int index);
// 0 (with the DC's state unchanged) for a DC that is none.
QVAPI int WINAPI SaveDC(HDC dc);
// A negative level counts back from the newest saved state.
QVAPI BOOL WINAPI RestoreDC(HDC dc, int savedDC);

// ---- objects ----
QVAPI HFONT WINAPI CreateFontIndirectA(const LOGFONTA* font);
QVAPI HFONT WINAPI CreateFontA(int height, int width, int escapement, int orientation, int weight, DWORD italic,
                               DWORD underline, DWORD strikeOut, DWORD charSet, DWORD outPrecision,
                               DWORD clipPrecision, DWORD quality, DWORD pitchAndFamily, LPCSTR face);
QVAPI HPEN WINAPI CreatePen(int style, int width, COLORREF color);
QVAPI HPEN WINAPI CreatePenIndirect(const LOGPEN* pen);
QVAPI HBRUSH WINAPI CreateSolidBrush(COLORREF color);
QVAPI HBRUSH WINAPI CreateBrushIndirect(const LOGBRUSH* brush);
// The brush of a system colour (COLOR_ of platform/ui/SystemMetrics.h), of
// the colour GetSysColor gives now; like a stock object it is never deleted
// (DeleteObject refuses it). NULL for an index that is no system colour.
QVAPI HBRUSH WINAPI GetSysColorBrush(int index);
// ---- palettes ----
// Palettes on a true-colour surface: a DC's palette serves only to give
// DIB_PAL_COLORS indices their colours, the entries as they are at the
// drawing call. Each DC starts with DEFAULT_PALETTE, the 20 static colours.
// palVersion must be 0x300; NULL with ERROR_INVALID_PARAMETER otherwise.
QVAPI HPALETTE WINAPI CreatePalette(const LOGPALETTE* palette);
// The entries copied, 0 for a range outside the palette; entries NULL
// gives the palette's count.
QVAPI UINT WINAPI GetPaletteEntries(HPALETTE palette, UINT start, UINT count, LPPALETTEENTRY entries);
QVAPI UINT WINAPI SetPaletteEntries(HPALETTE palette, UINT start, UINT count, const PALETTEENTRY* entries);
// The colours (and flags) of the range's entries that are PC_RESERVED; the
// others stay. FALSE for a range outside the palette.
QVAPI BOOL WINAPI AnimatePalette(HPALETTE palette, UINT start, UINT count, const PALETTEENTRY* entries);
// The palette the DC held before; background is of no account on a
// true-colour surface.
QVAPI HPALETTE WINAPI SelectPalette(HDC dc, HPALETTE palette, BOOL background);
// The number of the DC's palette's entries whose colours differ from those
// it had when it was last realised (all of them the first time), so that a
// caller knows to repaint; DEFAULT_PALETTE gives 0. When entries changed in
// a window's DC, every top-level window of the process gets
// WM_PALETTECHANGED with that window as wParam. GDI_ERROR for a DC that is none.
QVAPI UINT WINAPI RealizePalette(HDC dc);
// ---- bitmaps ----
// Every bitmap is at most QvBitmapPixelLimit() pixels: a larger one fails
// with ERROR_NOT_ENOUGH_MEMORY, so that no header can ask for gigabytes.
// Of the bit count of dc's device (1 for a memory DC without a bitmap of its
// own, as Windows has it); width or height 0 gives a 1 by 1 bitmap of 1 bit.
QVAPI HBITMAP WINAPI CreateCompatibleBitmap(HDC dc, int width, int height);
// 1, 4, 8, 24 or 32 bits in one plane; bits, when given, are rows top-down,
// each a multiple of 16 bits long, indices into the default table for 8
// bits or less.
QVAPI HBITMAP WINAPI CreateBitmap(int width, int height, UINT planes, UINT bitCount, const void* bits);
// A bitmap compatible with dc, of the header's size, with the DIB's pixels
// when init has CBM_INIT. Headers are checked before a pixel is read: a size,
// bit count, colour count (at most 2 to the bit count, and 256) or image size
// that does not fit fails with ERROR_INVALID_PARAMETER.
QVAPI HBITMAP WINAPI CreateDIBitmap(HDC dc, const BITMAPINFOHEADER* header, DWORD init, const void* bits,
                                    const BITMAPINFO* info, UINT usage);
// A bitmap whose pixels are the DIB bits at *bits, which the program may
// write; GDI reads them at each call and writes them back after each drawing.
// section and offset must be NULL and 0: no file mapping holds the bits.
QVAPI HBITMAP WINAPI CreateDIBSection(HDC dc, const BITMAPINFO* info, UINT usage, void** bits, HANDLE section,
                                      DWORD offset);
// The rows start to start + lines of the bitmap (counted from the bottom for a
// bottom-up info, as Windows counts) in the format of info; bits NULL fills
// in the header (and, for 8 bits or less, its colour table) from the bitmap
// when biBitCount is 0, else biSizeImage and the table. The lines copied, 0
// with ERROR_INVALID_PARAMETER for a header that is wrong.
QVAPI int WINAPI GetDIBits(HDC dc, HBITMAP bitmap, UINT start, UINT lines, LPVOID bits, LPBITMAPINFO info,
                           UINT usage);
// The DC's surface pixel, or the pixel of a window's picture (QvSnapshotDC)
// as its PNG shows it; CLR_INVALID outside them or for another DC without a
// bitmap.
QVAPI COLORREF WINAPI GetPixel(HDC dc, int x, int y);
// The colour set, the nearest the bitmap can hold; -1 outside it.
QVAPI COLORREF WINAPI SetPixel(HDC dc, int x, int y, COLORREF color);
// The GDI objects (pens, brushes, fonts, bitmaps, regions, DCs; stock objects
// not) that the process holds now, for GR_GDIOBJECTS of the current process;
// 0 for other flags.
QVAPI DWORD WINAPI GetGuiResources(HANDLE process, DWORD flags);
QVAPI HRGN WINAPI CreateRectRgn(int left, int top, int right, int bottom);
QVAPI HRGN WINAPI CreateRectRgnIndirect(const RECT* rect);
QVAPI HGDIOBJ WINAPI GetStockObject(int index);
// The object put out of the DC, NULL for a handle that is no object; a
// region becomes the clip (a copy) and gives SIMPLEREGION or NULLREGION.
QVAPI HGDIOBJ WINAPI SelectObject(HDC dc, HGDIOBJ object);
// FALSE for a stock object and for one still selected into a DC.
QVAPI BOOL WINAPI DeleteObject(HGDIOBJ object);
QVAPI int WINAPI GetObjectA(HGDIOBJ object, int size, LPVOID buffer);
QVAPI DWORD WINAPI GetObjectType(HGDIOBJ object);
QVAPI HGDIOBJ WINAPI GetCurrentObject(HDC dc, UINT type);
// Rectangles only: ERROR when the result is not a rectangle.
QVAPI int WINAPI CombineRgn(HRGN destination, HRGN source1, HRGN source2, int mode);
QVAPI int WINAPI GetRgnBox(HRGN region, LPRECT rect);

// ---- state ----
QVAPI int WINAPI SetMapMode(HDC dc, int mode);
QVAPI int WINAPI GetMapMode(HDC dc);
QVAPI int WINAPI SetGraphicsMode(HDC dc, int mode);
QVAPI COLORREF WINAPI SetTextColor(HDC dc, COLORREF color);
QVAPI COLORREF WINAPI GetTextColor(HDC dc);
QVAPI COLORREF WINAPI SetBkColor(HDC dc, COLORREF color);
QVAPI COLORREF WINAPI GetBkColor(HDC dc);
QVAPI int WINAPI SetBkMode(HDC dc, int mode);
QVAPI int WINAPI GetBkMode(HDC dc);
QVAPI UINT WINAPI SetTextAlign(HDC dc, UINT align);
QVAPI UINT WINAPI GetTextAlign(HDC dc);
// The clip in logical units of the current mapping; NULL region for none.
QVAPI int WINAPI SelectClipRgn(HDC dc, HRGN region);
QVAPI int WINAPI IntersectClipRect(HDC dc, int left, int top, int right, int bottom);
QVAPI int WINAPI GetClipBox(HDC dc, LPRECT rect);
QVAPI BOOL WINAPI LPtoDP(HDC dc, LPPOINT points, int count);
QVAPI BOOL WINAPI DPtoLP(HDC dc, LPPOINT points, int count);

// ---- drawing ----
// R2_COPYPEN (the start) and R2_NOT, which inverts the pixels a line
// covers whatever the pen's colour; the mix is the lines' alone (LineTo,
// Polyline: their last point not drawn), shapes draw as with R2_COPYPEN.
// The mix before; 0 with ERROR_INVALID_PARAMETER for another mix.
QVAPI int WINAPI SetROP2(HDC dc, int mix);
QVAPI int WINAPI GetROP2(HDC dc);
QVAPI BOOL WINAPI MoveToEx(HDC dc, int x, int y, LPPOINT previous);
QVAPI BOOL WINAPI LineTo(HDC dc, int x, int y);
// LineTo from each point to the next, a styled pen running on round the
// corners, the current position unchanged.
QVAPI BOOL WINAPI Polyline(HDC dc, const POINT* points, int count);
QVAPI BOOL WINAPI Rectangle(HDC dc, int left, int top, int right, int bottom);
QVAPI BOOL WINAPI Ellipse(HDC dc, int left, int top, int right, int bottom);
QVAPI int WINAPI FillRect(HDC dc, const RECT* rect, HBRUSH brush);
QVAPI int WINAPI FrameRect(HDC dc, const RECT* rect, HBRUSH brush);
QVAPI BOOL WINAPI GradientFill(HDC dc, PTRIVERTEX vertices, ULONG vertexCount, PVOID mesh, ULONG meshCount,
                               ULONG mode);
// Combines the source's pixels at xSource, ySource with the rectangle of cx
// by cy at x, y by the raster operation (one of the nine above; another, or a
// DC that is none, fails with ERROR_INVALID_PARAMETER), inside the
// destination's clip. Monochrome rules: a colour source onto 1 bit gives 1
// where it has the source DC's background colour and 0 elsewhere; a 1-bit
// source onto colour takes the destination's text colour for 0 and its
// background colour for 1 (a DIB section's pixels have the colours of its own
// table instead). PATCOPY uses the destination's brush; the
// operations without a source take a NULL source. From a memory DC without a
// bitmap of its own, only SRCCOPY, unstretched, copies what it drew. The
// display list gets a "BitBlt" line, the source's lines indented, then an
// indented "bitmap <width> <height> <bits>" line for the pixels copied.
QVAPI BOOL WINAPI BitBlt(HDC dc, int x, int y, int cx, int cy, HDC source, int xSource, int ySource, DWORD rop);
// BitBlt from a rectangle of another size, by the destination's stretch mode;
// a negative width or height on one side mirrors the picture.
QVAPI BOOL WINAPI StretchBlt(HDC dc, int x, int y, int cx, int cy, HDC source, int xSource, int ySource,
                             int cxSource, int cySource, DWORD rop);
// BLACKONWHITE ANDs the rows and columns that a shrink drops into those kept,
// WHITEONBLACK ORs them, COLORONCOLOR drops them, HALFTONE averages them.
// The mode before, 0 for another mode.
QVAPI int WINAPI SetStretchBltMode(HDC dc, int mode);
QVAPI int WINAPI GetStretchBltMode(HDC dc);
// A DIB of 1, 4, 8, 24 or 32 bits (core or information header, either row
// order) stretched onto the DC as StretchBlt does; the lines drawn, 0 with
// ERROR_INVALID_PARAMETER for a header that is wrong. With DIB_PAL_COLORS
// the colour table holds 16-bit indices into the DC's palette (an index past
// it is black).
QVAPI int WINAPI StretchDIBits(HDC dc, int x, int y, int cx, int cy, int xSource, int ySource, int cxSource,
                               int cySource, const void* bits, const BITMAPINFO* info, UINT usage, DWORD rop);
// The DIB's rows startScan to startScan + lines (from the bottom of the DIB)
// at their size, SRCCOPY; the lines drawn. Colours as StretchDIBits reads them.
QVAPI int WINAPI SetDIBitsToDevice(HDC dc, int x, int y, DWORD cx, DWORD cy, int xSource, int ySource,
                                   UINT startScan, UINT lines, const void* bits, const BITMAPINFO* info, UINT usage);
// A path of lines, rectangles and text outlines between BeginPath and
// EndPath, drawn by StrokePath (the pen), FillPath (the brush) or both.
QVAPI BOOL WINAPI BeginPath(HDC dc);
QVAPI BOOL WINAPI EndPath(HDC dc);
QVAPI BOOL WINAPI StrokePath(HDC dc);
QVAPI BOOL WINAPI FillPath(HDC dc);
QVAPI BOOL WINAPI StrokeAndFillPath(HDC dc);

// ---- text ----
QVAPI BOOL WINAPI TextOutA(HDC dc, int x, int y, LPCSTR text, int count);
QVAPI BOOL WINAPI ExtTextOutA(HDC dc, int x, int y, UINT options, const RECT* rect, LPCSTR text, UINT count,
                              const INT* dx);
// The height of the text drawn; with DT_CALCRECT the rectangle's right and
// bottom become those of the text and nothing is drawn. -1 for no text.
QVAPI int WINAPI DrawTextA(HDC dc, LPCSTR text, int count, LPRECT rect, UINT format);
QVAPI BOOL WINAPI GetTextExtentPoint32A(HDC dc, LPCSTR text, int count, LPSIZE size);
// The W forms of the font and text calls take UTF-16 texts, counts in UTF-16
// units (-1: up to the terminator where the A form takes it), and draw and
// measure as the A forms do; DrawTextW's DT_CALCRECT answers alike.
QVAPI HFONT WINAPI CreateFontIndirectW(const LOGFONTW* font);
QVAPI HFONT WINAPI CreateFontW(int height, int width, int escapement, int orientation, int weight, DWORD italic,
                               DWORD underline, DWORD strikeOut, DWORD charSet, DWORD outPrecision,
                               DWORD clipPrecision, DWORD quality, DWORD pitchAndFamily, LPCWSTR face);
QVAPI BOOL WINAPI TextOutW(HDC dc, int x, int y, LPCWSTR text, int count);
QVAPI BOOL WINAPI ExtTextOutW(HDC dc, int x, int y, UINT options, const RECT* rect, LPCWSTR text, UINT count,
                              const INT* dx);
QVAPI int WINAPI DrawTextW(HDC dc, LPCWSTR text, int count, LPRECT rect, UINT format);
QVAPI BOOL WINAPI GetTextExtentPoint32W(HDC dc, LPCWSTR text, int count, LPSIZE size);
QVAPI BOOL WINAPI GetTextMetricsA(HDC dc, LPTEXTMETRICA metrics);
QVAPI int WINAPI GetTextFaceA(HDC dc, int size, LPSTR face);
// The fonts a DC offers, each family once: the host's font families
// (TrueType for the outline ones, raster for bitmap ones, 0 for Type 1) of
// the fontconfig configuration FONTCONFIG_FILE names at the call, and
// on a printer DC of a printer-driver module (platform/gdi/WinDdi.h) the
// module's device fonts (DEVICE_FONTTYPE) besides, a face the host has too
// reported as the device's; a printer DC that GDI renders has none. The
// filter's lfFaceName chooses ("": every family, else only that one) and its
// lfCharSet is the set reported (DEFAULT_CHARSET: ANSI_CHARSET,
// SYMBOL_CHARSET for a symbol font); flags must be 0. The last value the
// procedure gave, 1 when there was no font; 0 with ERROR_INVALID_PARAMETER
// for no filter or procedure or a DC that is none.
QVAPI int WINAPI EnumFontFamiliesExA(HDC dc, LPLOGFONTA filter, FONTENUMPROCA procedure, LPARAM param, DWORD flags);
// The A form's fonts, their names in UTF-16.
QVAPI int WINAPI EnumFontFamiliesExW(HDC dc, LPLOGFONTW filter, FONTENUMPROCW procedure, LPARAM param, DWORD flags);
// EnumFontFamiliesEx's families in the DC's default character set: every
// family when family is NULL or empty, else that one; TrueType families
// reported as TRUETYPE_FONTTYPE. Its answer is EnumFontFamiliesEx's.
QVAPI int WINAPI EnumFontFamiliesA(HDC dc, LPCSTR family, FONTENUMPROCA procedure, LPARAM param);
QVAPI int WINAPI EnumFontFamiliesW(HDC dc, LPCWSTR family, FONTENUMPROCW procedure, LPARAM param);

// ---- printing ----
// The job's id, or SP_ERROR: the DC is no printer DC, a document is open
// already, or the spooler refused it (its error is the last error).
QVAPI int WINAPI StartDocA(HDC dc, const DOCINFOA* doc);
QVAPI int WINAPI StartDocW(HDC dc, const DOCINFOW* doc);
QVAPI int WINAPI StartPage(HDC dc);
// Renders the page into the job; SP_ERROR when the printer refused it.
QVAPI int WINAPI EndPage(HDC dc);
QVAPI int WINAPI EndDoc(HDC dc);
QVAPI int WINAPI AbortDoc(HDC dc);
// Kept and called with 0 before each page is sent and before each escape
// handed to a printer-driver module; FALSE from it aborts the document (the
// escape then fails with SP_ERROR).
QVAPI int WINAPI SetAbortProc(HDC dc, ABORTPROC procedure);
// On a DC of a printer-driver module, the module's DrvEscape answers with
// the counted bytes (the output size 0 without an output). Escape, which is
// given no output size, hands the module the output of the escapes whose
// size is fixed: DOWNLOADFACE's 16-bit mode. Otherwise no escape is
// implemented: each gives 0, QUERYESCSUPPORT included; SP_ERROR for a DC
// that is none.
QVAPI int WINAPI Escape(HDC dc, int escape, int inputSize, LPCSTR input, LPVOID output);
QVAPI int WINAPI ExtEscape(HDC dc, int escape, int inputSize, LPCSTR input, int outputSize, LPSTR output);

QVAPI int WINAPI MulDiv(int number, int numerator, int denominator);
}

inline HDC CreateDC(LPCSTR driver, LPCSTR device, LPCSTR output, const DEVMODEA* devMode)
{
    return CreateDCA(driver, device, output, devMode);
}
inline HDC CreateIC(LPCSTR driver, LPCSTR device, LPCSTR output, const DEVMODEA* devMode)
{
    return CreateICA(driver, device, output, devMode);
}
inline HFONT CreateFontIndirect(const LOGFONTA* font) { return CreateFontIndirectA(font); }
inline HFONT CreateFont(int height, int width, int escapement, int orientation, int weight, DWORD italic,
    DWORD underline, DWORD strikeOut, DWORD charSet, DWORD outPrecision, DWORD clipPrecision, DWORD quality,
    DWORD pitchAndFamily, LPCSTR face)
{
    return CreateFontA(height, width, escapement, orientation, weight, italic, underline, strikeOut, charSet,
        outPrecision, clipPrecision, quality, pitchAndFamily, face);
}
inline int GetObject(HGDIOBJ object, int size, LPVOID buffer) { return GetObjectA(object, size, buffer); }
inline BOOL TextOut(HDC dc, int x, int y, LPCSTR text, int count) { return TextOutA(dc, x, y, text, count); }
inline BOOL ExtTextOut(HDC dc, int x, int y, UINT options, const RECT* rect, LPCSTR text, UINT count, const INT* dx)
{
    return ExtTextOutA(dc, x, y, options, rect, text, count, dx);
}
inline int DrawText(HDC dc, LPCSTR text, int count, LPRECT rect, UINT format)
{
    return DrawTextA(dc, text, count, rect, format);
}
inline BOOL GetTextExtentPoint32(HDC dc, LPCSTR text, int count, LPSIZE size)
{
    return GetTextExtentPoint32A(dc, text, count, size);
}
inline BOOL GetTextMetrics(HDC dc, LPTEXTMETRICA metrics) { return GetTextMetricsA(dc, metrics); }
inline int GetTextFace(HDC dc, int size, LPSTR face) { return GetTextFaceA(dc, size, face); }
inline int EnumFontFamilies(HDC dc, LPCSTR family, FONTENUMPROCA procedure, LPARAM param)
{
    return EnumFontFamiliesA(dc, family, procedure, param);
}
inline int EnumFontFamiliesEx(HDC dc, LPLOGFONTA filter, FONTENUMPROCA procedure, LPARAM param, DWORD flags)
{
    return EnumFontFamiliesExA(dc, filter, procedure, param, flags);
}
inline int StartDoc(HDC dc, const DOCINFOA* doc) { return StartDocA(dc, doc); }
inline HDC ResetDC(HDC dc, const DEVMODEA* devMode) { return ResetDCA(dc, devMode); }

// The most pixels a bitmap may have, 64 Mi (256 MiB of pixels) unless set;
// the setting gives the one before. 0 leaves it as it is.
QVAPI size_t QvSetBitmapPixelLimit(size_t pixels);
QVAPI size_t QvBitmapPixelLimit();
// A bitmap of the packed DIB (header, colour table and rows, as a BMP file
// has them after its 14-byte header) of size bytes, every header checked
// against the size first: NULL for a DIB that is wrong or too large.
QVAPI HBITMAP QvCreateBitmapFromPackedDib(const BYTE* dib, size_t size);
// The packed DIB of a BMP file's bytes (the file header checked, the rows
// moved up behind the colour table when bfOffBits leaves a gap); false for
// bytes that are no BMP file or whose DIB is wrong.
QVAPI bool QvPackedDibOfBmpFile(const std::vector<BYTE>& file, std::vector<BYTE>& dib);

// The display list of the DC: one line per drawing call since the DC was made
// (for a printer DC since its document started, with its pages' StartPage and
// EndPage), with exact integer arguments in logical units and the state the
// call used. Empty for a DC that is none.
QVAPI std::string QvGdiDisplayList(HDC dc);
