#include "SheetClasses.h"

#include "Placeholders.h"
#include "platform/ui/Resource.h"
#include "platform/ui/Window.h"

namespace {

struct TSheetClass {
    const char* name;
    int windowBytes;
    WNDPROC procedure;
};

// In the order the pages register and remove them.
const TSheetClass kSheetClasses[] = {
    {"HlvBmp", 4, &BMWControl},
    {"HlvPaper", 24, &PaperControl},
    {"HlvpsSimpleText", 4, &SimpleTextControl},
    {"HlvScroll", 28, &ScrollControl},
    {"multiplecatbox", 6, &MCSBControl},
    {"listofcomboboxes", 18, &LCBControl},
    {"hlv_combobox", 12, &HlvCBControl},
    {"HlvPtrBmp", 12, &PrinterBmpControl},
};

void RegisterSheetClass(const TSheetClass& sheetClass, HINSTANCE instance)
{
    WNDCLASSA windowClass = {};
    windowClass.style = CS_VREDRAW | CS_HREDRAW;
    windowClass.lpfnWndProc = sheetClass.procedure;
    windowClass.cbWndExtra = sheetClass.windowBytes;
    windowClass.hInstance = instance;
    windowClass.hCursor = LoadCursorA(nullptr, IDC_ARROW);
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
