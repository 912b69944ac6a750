#pragma once
// The printer picture control "HlvPtrBmp": the printer model in its
// configuration (trays, the selected tray, the duplex unit, bins, the
// selected bin, cartridges), painted by the package's picture utility
// KQDRVBT from the per-model picture module's images and a configuration
// record built from the PPD's installable options and the page's choices.
#include "PpdObj.h"
#include "UiData.h"
#include "platform/ui/Window.h"
#include "platform/win32/Types.h"

// Messages; wParam / lParam as noted.
enum : UINT {
    PTRBMP_ATTACH = 1024,        // display mode / UiData*
    PTRBMP_SET_INPUT = 1025,     // input option index
    PTRBMP_SET_OUTPUT = 1026,    // output option index
    PTRBMP_REPAINT = 1027,
};

// The window data: the page data in an 8-byte slot, then four 16-bit fields.
enum : int {
    PTRBMP_PAGE_DATA = 0,
    PTRBMP_INPUT_POSITION = 8,
    PTRBMP_OUTPUT_SELECTION = 10,
    PTRBMP_CARTRIDGE_PAIR = 12,
    PTRBMP_DISPLAY_MODE = 14,
    PTRBMP_WINDOW_BYTES = 16,
};

// The record PaintPrt is given: seven words, in a zero-filled block of
// PTRBMP_PAINT_BLOCK bytes.
enum : DWORD { PTRBMP_RECORD_WORDS = 7, PTRBMP_PAINT_BLOCK = 128 };

// The picture utility's entries.
typedef int (*PFN_ManagePal)(HDC dc, HWND window, int code);
typedef int (*PFN_PaintPrt)(HDC dc, HMODULE pictures, HMODULE picturesAgain, int x, int y, int width, int height,
                            int pictureWidth, int pictureHeight, int zero1, int zero2, int hundred,
                            const DWORD* record, int recordSize, int zero3);

// While an event of this name exists in the session, the picture asks its
// palette with the workaround's code: the job summary keeps one open.
inline constexpr char kPtrBmpWorkaroundEvent[] = "HLV_EVNT_BGP_WORKAROUND";

LRESULT CALLBACK HallvikPrinterBmpControl(HWND window, UINT message, WPARAM wParam, LPARAM lParam);

// The per-model picture module's file name for the printer; 1 when given.
BOOL GetBitmapDllName(HANDLE printer, const PPDOBJ* ppd, LPWSTR buffer, DWORD size);
// Loads KQDRVBT and the per-model module into the UiData's four fields: 1
// when all four are set.
int LoadBitmapDLLs(UiData* uiData);
void UnloadBitmapDLLs(UiData* uiData);
