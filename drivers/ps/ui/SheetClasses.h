#pragma once
// The eight window classes of the driver's own property pages, registered
// under the language resource module as the pages' templates name them.
#include "platform/win32/Types.h"

void RegisterBMWClass(HINSTANCE instance);
void RegisterPaperClass(HINSTANCE instance);
void RegisterSimpleTextClass(HINSTANCE instance);
void RegisterScrollClass(HINSTANCE instance);
void RegisterMCSBClass(HINSTANCE instance);
void RegisterLCBClass(HINSTANCE instance);
void RegisterHlvCBClass(HINSTANCE instance);
void RegisterPrinterBmpClass(HINSTANCE instance);

// All eight in the pages' order, and their removal by name in the same
// order; a failed registration or removal is not reported.
void RegisterSheetClasses(HINSTANCE instance);
void UnregisterSheetClasses(HINSTANCE instance);
