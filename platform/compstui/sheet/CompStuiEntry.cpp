// The library's one export. Each call is a run of its own, so a page may
// open another sheet while its own is up.
#include "ComPropSheet.h"
#include "platform/win32/Module.h"

LONG WINAPI CommonPropertySheetUIW(HWND hWndOwner, PFNPROPSHEETUI pfnPropSheetUI, LPARAM lParam, LPDWORD pResult)
{
    CComPropSheet run(GetModuleHandleA("compstui.dll"));
    return run.Run(hWndOwner, pfnPropSheetUI, lParam, pResult);
}
