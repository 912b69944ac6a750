#include "SheetClasses.h"

#include "BitmapControl.h"
#include "OptionLists.h"
#include "PaperControl.h"
#include "PrinterBitmap.h"
#include "SimpleTextPreview.h"
#include "SpinControl.h"
#include "platform/ui/Resource.h"
#include "platform/ui/SystemMetrics.h"
#include "platform/ui/Window.h"

namespace {

struct TSheetClass {
    const char* name;
    int windowBytes;   // the 32-bit layout's count, 4 more for each pointer slot
    WNDPROC procedure;
    int background;    // the system colour of the class brush, -1 for none
};

// In the order the pages register and remove them.
const TSheetClass kSheetClasses[] = {
    {"HlvBmp", 4 + 4, &HallvikBitmapControl, COLOR_BTNFACE},
    {"HlvPaper", 8 + 4 * 8, &HallvikPaperControl, COLOR_BTNFACE},
    {"HlvpsSimpleText", 4 + 4, &HallvikSimpleTextControl, COLOR_BTNFACE},
    {"HlvScroll", 28 + 2 * 4, &HallvikScrollControl, COLOR_BTNFACE},
    {"multiplecatbox", 6 + 4, &MCSBControl, COLOR_WINDOW},
    {"listofcomboboxes", 18 + 2 * 4, &LCBControl, COLOR_WINDOW},
    {"hlv_combobox", 12 + 2 * 4, &HlvCBControl, COLOR_WINDOW},
    {"HlvPtrBmp", 12 + 4, &HallvikPrinterBmpControl, -1},
};

void RegisterSheetClass(const TSheetClass& sheetClass, HINSTANCE instance)
{
    WNDCLASSA windowClass = {};
    windowClass.style = CS_VREDRAW | CS_HREDRAW;
    windowClass.lpfnWndProc = sheetClass.procedure;
    windowClass.cbWndExtra = sheetClass.windowBytes;
    windowClass.hInstance = instance;
    windowClass.hCursor = LoadCursorA(nullptr, IDC_ARROW);
    windowClass.hbrBackground = sheetClass.background < 0 ? nullptr : (HBRUSH)(INT_PTR)(sheetClass.background + 1);
    windowClass.lpszClassName = sheetClass.name;
    RegisterClassA(&windowClass);
}

} // namespace

void RegisterBMWClass(HINSTANCE instance)
{
    RegisterSheetClass(kSheetClasses[0], instance);
}

void RegisterPaperClass(HINSTANCE instance)
{
    RegisterSheetClass(kSheetClasses[1], instance);
}

void RegisterSimpleTextClass(HINSTANCE instance)
{
    RegisterSheetClass(kSheetClasses[2], instance);
}

void RegisterScrollClass(HINSTANCE instance)
{
    RegisterSheetClass(kSheetClasses[3], instance);
}

void RegisterMCSBClass(HINSTANCE instance)
{
    RegisterSheetClass(kSheetClasses[4], instance);
}

void RegisterLCBClass(HINSTANCE instance)
{
    RegisterSheetClass(kSheetClasses[5], instance);
}

void RegisterHlvCBClass(HINSTANCE instance)
{
    RegisterSheetClass(kSheetClasses[6], instance);
}

void RegisterPrinterBmpClass(HINSTANCE instance)
{
    RegisterSheetClass(kSheetClasses[7], instance);
}

void RegisterSheetClasses(HINSTANCE instance)
{
    RegisterBMWClass(instance);
    RegisterPaperClass(instance);
    RegisterSimpleTextClass(instance);
    RegisterScrollClass(instance);
    RegisterMCSBClass(instance);
    RegisterLCBClass(instance);
    RegisterHlvCBClass(instance);
    RegisterPrinterBmpClass(instance);
}

void UnregisterSheetClasses(HINSTANCE instance)
{
    for (const TSheetClass& sheetClass : kSheetClasses)
        UnregisterClassA(sheetClass.name, instance);
}
