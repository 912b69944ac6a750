// The picture modules are the package's, found beside this module: the
// utility by its fixed name, the model's module by the PPD's name for it or
// the printer's picture code. A name from the PPD is data, so only a bare
// file name of the driver's folder is taken, and the model's module is
// mapped as a data file: none of its code runs.
#include "PrinterBitmap.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <iterator>
#include <string>

#include "CompanionFiles.h"
#include "HlvSpooler.h"
#include "PrinterBitmapRecord.h"
#include "PsDevMode.h"
#include "SheetStrings.h"
#include "UiAccess.h"
#include "platform/gdi/WinGdi.h"
#include "platform/win32/CodePage.h"
#include "platform/win32/Event.h"
#include "platform/win32/File.h"
#include "platform/win32/Memory.h"
#include "platform/win32/Module.h"

namespace {

// ManagePal's codes: the window goes, its palette is asked for, or asked
// for while the background-palette workaround's event exists.
enum : int { PALETTE_DESTROY = 2, PALETTE_QUERY = WM_QUERYNEWPALETTE, PALETTE_WORKAROUND = 1025 };

// Picture codes of "BitmapId" whose printers take their cartridges in pairs.
enum : BYTE { CODE_PAIRED_FIRST = 5, CODE_PAIRED_SECOND = 6 };
enum : DWORD { BITMAP_ID_BYTES = 256 };

// The codes that have a model module; the module is "KQBM" and the code in
// two digits.
const BYTE kPictureCodes[] = {0, 1, 2, 4, 5, 6, 7, 9, 10, 11, 12, 14, 15, 16, 17};

const COLORREF kFrameGrey = RGB(0x7A, 0x7A, 0x7A);

UiData* PageData(HWND window)
{
    return reinterpret_cast<UiData*>(GetWindowLongPtrA(window, PTRBMP_PAGE_DATA));
}

TPtrBmpView ViewOf(HWND window)
{
    return TPtrBmpView{GetWindowWord(window, PTRBMP_INPUT_POSITION), GetWindowWord(window, PTRBMP_OUTPUT_SELECTION),
                       GetWindowWord(window, PTRBMP_CARTRIDGE_PAIR), GetWindowWord(window, PTRBMP_DISPLAY_MODE)};
}

// The first byte of the printer's "BitmapId"; FALSE when it cannot be read.
BOOL ReadBitmapId(HANDLE printer, BYTE* code)
{
    if (!printer)
        return FALSE;
    BYTE data[BITMAP_ID_BYTES] = {};
    DWORD type = 0, needed = 0;
    if (HlvGetPrinterData(printer, u"BitmapId", &type, data, sizeof(data), &needed) != ERROR_SUCCESS || needed == 0)
        return FALSE;
    *code = data[0];
    return TRUE;
}

// A name of the driver's own folder: no folder, drive or parent in it.
bool IsBareFileName(LPCSTR name)
{
    return std::strpbrk(name, "\\/:") == nullptr && std::strstr(name, "..") == nullptr;
}

BOOL CopyName(LPCWSTR name, size_t length, LPWSTR buffer, DWORD size)
{
    if (length + 1 > size)
        return FALSE;
    std::memcpy(buffer, name, (length + 1) * sizeof(WCHAR));
    return TRUE;
}

// The driver's folder with its trailing backslash; empty when it cannot be had.
std::u16string DriverFolder(const UiData* uiData)
{
    LPWSTR folder = GetOurDirectory(uiData->printer, uiData->heap);
    if (!folder)
        return std::u16string();
    WCHAR path[MAX_PATH + 1] = {};
    const size_t length = std::char_traits<char16_t>::length(folder);
    if (length < MAX_PATH)
        std::memcpy(path, folder, length * sizeof(WCHAR));
    HeapFree(uiData->heap, 0, folder);
    if (length == 0 || length >= MAX_PATH)
        return std::u16string();
    AddBackSlashToPath(path);
    return path;
}

int PaletteCode()
{
    HANDLE workaround = OpenEventA(SYNCHRONIZE, FALSE, kPtrBmpWorkaroundEvent);
    if (!workaround)
        return PALETTE_QUERY;
    CloseHandle(workaround);
    return PALETTE_WORKAROUND;
}

int CallManagePal(HWND window, const UiData* uiData, int code)
{
    HDC dc = GetDC(window);
    const int changed = reinterpret_cast<PFN_ManagePal>(reinterpret_cast<void*>(uiData->managePal))(dc, window, code);
    ReleaseDC(window, dc);
    return changed;
}

// The InputSlot option the DEVMODE selects: by the feature's selection when
// the source holds a Windows bin number, else by the source's place among
// the slots (the first slot is kept as the form's source).
WPARAM CurrentInputOption(const UiData* uiData)
{
    const UIGROUP* slots = uiData->ppd ? uiData->ppd->predefined[GROUP_INPUTSLOT] : nullptr;
    const PSDEVMODE& devMode = uiData->devMode;
    if ((devMode.optionFlags2 & PSDM2_WIN_BIN_INDEX) && slots && slots->classIndex < FEATURE_SELECTIONS)
        return devMode.features[slots->classIndex];
    if (devMode.dm.dmDefaultSource == DMBIN_FORMSOURCE)
        return 0;
    return WPARAM(LONG_PTR(devMode.dm.dmDefaultSource) - 255);
}

// The selection of "KWOutputBin", else of "OutputBin"; 0 without either.
WORD CurrentOutputOption(const UiData* uiData)
{
    if (!uiData->ppd)
        return 0;
    for (LPCSTR name : {"KWOutputBin", "OutputBin"}) {
        const UIGROUP* feature = FindFeatureByKeyword(uiData, name);
        if (feature && !feature->printerFeature)
            return feature->classIndex < FEATURE_SELECTIONS ? uiData->devMode.features[feature->classIndex] : 0;
    }
    return 0;
}

void Line(HDC dc, int fromX, int fromY, int toX, int toY)
{
    MoveToEx(dc, fromX, fromY, nullptr);
    LineTo(dc, toX, toY);
}

void DrawSunkenFrame(HDC dc, const RECT& r)
{
    HPEN black = CreatePen(PS_SOLID, 1, RGB(0, 0, 0));
    HPEN grey = CreatePen(PS_SOLID, 1, kFrameGrey);
    HPEN white = CreatePen(PS_SOLID, 1, RGB(255, 255, 255));
    HGDIOBJ old = SelectObject(dc, black);
    Line(dc, r.left + 2, r.top + 2, r.right - 2, r.top + 2);
    Line(dc, r.left + 2, r.top + 2, r.left + 2, r.bottom - 2);
    SelectObject(dc, grey);
    Line(dc, r.left + 1, r.top + 1, r.right - 1, r.top + 1);
    Line(dc, r.left + 1, r.top + 1, r.left + 1, r.bottom - 1);
    SelectObject(dc, white);
    Line(dc, r.left + 2, r.bottom - 2, r.right - 2, r.bottom - 2);
    Line(dc, r.right - 1, r.top + 1, r.right - 1, r.bottom - 1);
    SelectObject(dc, old);
    DeleteObject(black);
    DeleteObject(grey);
    DeleteObject(white);
}

void Paint(HWND window)
{
    PAINTSTRUCT paint = {};
    HDC dc = BeginPaint(window, &paint);
    RECT client = {};
    GetClientRect(window, &client);
    DrawSunkenFrame(dc, client);
    const UiData* uiData = PageData(window);
    if (uiData && uiData->paintPrt && uiData->printerBitmapResources) {
        // The painter is told the block is 128 bytes: it gets all of them,
        // the record in its first words and the rest zero.
        DWORD block[PTRBMP_PAINT_BLOCK / sizeof(DWORD)] = {};
        static_assert(sizeof(block) == PTRBMP_PAINT_BLOCK);
        PtrBmpConfigRecord(uiData, ViewOf(window), block);
        const int w = client.right - client.left, h = client.bottom - client.top;
        HMODULE pictures = uiData->printerBitmapResources;
        auto paintPrt = reinterpret_cast<PFN_PaintPrt>(reinterpret_cast<void*>(uiData->paintPrt));
        paintPrt(dc, pictures, pictures, client.left + 3, client.top + 3, w - 5, h - 5, w - w / 64 - w / 32,
                 h - h / 64 - h / 32, 0, 0, 100, block, PTRBMP_PAINT_BLOCK, 0);
    }
    EndPaint(window, &paint);
}

LRESULT Attach(HWND window, WPARAM displayMode, UiData* given)
{
    if (given)
        SetWindowLongPtrA(window, PTRBMP_PAGE_DATA, reinterpret_cast<LONG_PTR>(given));
    SetWindowWord(window, PTRBMP_DISPLAY_MODE, WORD(displayMode));
    UiData* uiData = PageData(window);
    if (!uiData || !LoadBitmapDLLs(uiData))
        return 0;
    BYTE code = 0;
    const bool paired =
        ReadBitmapId(uiData->printer, &code) && (code == CODE_PAIRED_FIRST || code == CODE_PAIRED_SECOND);
    SetWindowWord(window, PTRBMP_CARTRIDGE_PAIR, paired ? 1 : 0);
    CallManagePal(window, uiData, PaletteCode());
    SendMessageA(window, PTRBMP_SET_INPUT, CurrentInputOption(uiData), 0);
    SetWindowWord(window, PTRBMP_OUTPUT_SELECTION, CurrentOutputOption(uiData));
    InvalidateRect(window, nullptr, FALSE);
    return 0;
}

LRESULT QueryNewPalette(HWND window)
{
    const UiData* uiData = PageData(window);
    if (uiData && uiData->managePal && !CallManagePal(window, uiData, PaletteCode()))
        return 0;
    InvalidateRect(window, nullptr, FALSE);
    return 1;
}

void Destroy(HWND window)
{
    UiData* uiData = PageData(window);
    if (uiData) {
        if (uiData->managePal)
            CallManagePal(window, uiData, PALETTE_DESTROY);
        UnloadBitmapDLLs(uiData);
    }
    SetWindowLongPtrA(window, PTRBMP_PAGE_DATA, 0);
}

} // namespace

LRESULT CALLBACK HallvikPrinterBmpControl(HWND window, UINT message, WPARAM wParam, LPARAM lParam)
{
    switch (message) {
    case PTRBMP_ATTACH:
        return Attach(window, wParam, reinterpret_cast<UiData*>(lParam));
    case PTRBMP_SET_INPUT: {
        const UiData* uiData = PageData(window);
        SetWindowWord(window, PTRBMP_INPUT_POSITION, uiData ? PtrBmpInputPosition(uiData, wParam) : 0);
        InvalidateRect(window, nullptr, TRUE);
        return 0;
    }
    case PTRBMP_SET_OUTPUT:
        SetWindowWord(window, PTRBMP_OUTPUT_SELECTION, WORD(wParam));
        InvalidateRect(window, nullptr, TRUE);
        return 0;
    case PTRBMP_REPAINT:
        InvalidateRect(window, nullptr, TRUE);
        return 0;
    case WM_PAINT:
        Paint(window);
        return 0;
    case WM_ERASEBKGND:
        return 1;
    case WM_QUERYNEWPALETTE:
        return QueryNewPalette(window);
    case WM_PALETTECHANGED:
    case WM_CREATE:
        return 0;
    case WM_DESTROY:
        Destroy(window);
        return 0;
    default:
        return DefWindowProcA(window, message, wParam, lParam);
    }
}

BOOL GetBitmapDllName(HANDLE printer, const PPDOBJ* ppd, LPWSTR buffer, DWORD size)
{
    if (!buffer || size == 0)
        return FALSE;
    if (ppd && ppd->bitmapDll && ppd->bitmapDll[0]) {
        if (!IsBareFileName(ppd->bitmapDll))
            return FALSE;
        const int units = MultiByteToWideChar(CP_ACP, 0, ppd->bitmapDll, -1, nullptr, 0);
        if (units <= 0 || DWORD(units) > size)
            return FALSE;
        return MultiByteToWideChar(CP_ACP, 0, ppd->bitmapDll, -1, buffer, int(size)) == units;
    }
    BYTE code = 0;
    if (!ReadBitmapId(printer, &code)) {
        if (!ppd || ppd->bitmapId <= 0 || ppd->bitmapId > 0xFF)
            return FALSE;
        code = BYTE(ppd->bitmapId);
    }
    if (std::find(std::begin(kPictureCodes), std::end(kPictureCodes), code) == std::end(kPictureCodes))
        return FALSE;
    char name[16] = {};
    std::snprintf(name, sizeof(name), "KQBM%02u.DLL", unsigned(code));
    const std::u16string wide(name, name + std::strlen(name));
    return CopyName(wide.c_str(), wide.size(), buffer, size);
}

int LoadBitmapDLLs(UiData* uiData)
{
    if (!uiData)
        return 0;
    if (uiData->printerBitmapUtility && uiData->printerBitmapResources && uiData->managePal && uiData->paintPrt)
        return 1;
    const std::u16string folder = DriverFolder(uiData);
    if (folder.empty())
        return 0;
    HMODULE utility = LoadLibraryW((folder + GetFileName_PrtBitmapUtilDLL()).c_str());
    if (!utility)
        return 0;
    WCHAR name[MAX_PATH] = {};
    HMODULE pictures = nullptr;
    if (GetBitmapDllName(uiData->printer, uiData->ppd, name, MAX_PATH))
        pictures = LoadLibraryExW((folder + name).c_str(), nullptr, LOAD_LIBRARY_AS_DATAFILE);
    FARPROC managePal = GetProcAddress(utility, "ManagePal");
    FARPROC paintPrt = GetProcAddress(utility, "PaintPrt");
    if (!pictures || !managePal || !paintPrt) {
        if (pictures)
            FreeLibrary(pictures);
        FreeLibrary(utility);
        return 0;
    }
    uiData->printerBitmapUtility = utility;
    uiData->printerBitmapResources = pictures;
    uiData->managePal = managePal;
    uiData->paintPrt = paintPrt;
    return 1;
}

void UnloadBitmapDLLs(UiData* uiData)
{
    if (!uiData)
        return;
    if (uiData->printerBitmapResources)
        FreeLibrary(uiData->printerBitmapResources);
    if (uiData->printerBitmapUtility)
        FreeLibrary(uiData->printerBitmapUtility);
    uiData->printerBitmapUtility = nullptr;
    uiData->printerBitmapResources = nullptr;
    uiData->managePal = nullptr;
    uiData->paintPrt = nullptr;
}
