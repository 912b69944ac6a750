// The entry point as a driver binds to it: the library itself is the module
// "compstui.so", loaded for each sheet and let go after it, so a machine that
// lacks the module or its function (platform/win32/Module.h) fails the call
// as a driver on such a machine would fail to find it.
#include "platform/compstui/CompStui.h"

#include "platform/win32/LastError.h"
#include "platform/win32/Module.h"

LONG WINAPI CommonPropertySheetUIW(HWND hWndOwner, PFNPROPSHEETUI pfnPropSheetUI, LPARAM lParam, LPDWORD pResult)
{
    HMODULE library = LoadLibraryA("compstui.dll");
    if (!library)
        return ERR_CPSUI_GETLASTERROR;
    typedef LONG(WINAPI * Entry)(HWND, PFNPROPSHEETUI, LPARAM, LPDWORD);
    Entry entry = reinterpret_cast<Entry>(reinterpret_cast<void*>(GetProcAddress(library, "CommonPropertySheetUIW")));
    if (!entry) {
        const DWORD error = GetLastError();
        FreeLibrary(library);
        SetLastError(error);
        return ERR_CPSUI_GETLASTERROR;
    }
    const LONG result = entry(hWndOwner, pfnPropSheetUI, lParam, pResult);
    FreeLibrary(library);
    return result;
}
