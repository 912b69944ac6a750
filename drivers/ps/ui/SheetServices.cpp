#include "SheetServices.h"

#include <cstdlib>
#include <string>

#include "CompanionFiles.h"
#include "HlvSpooler.h"
#include "ModuleInit.h"
#include "PpdObj.h"
#include "PrinterChars.h"
#include "platform/registry/WinReg.h"
#include "platform/ui/Resource.h"
#include "platform/win32/CodePage.h"
#include "platform/win32/File.h"
#include "platform/win32/Module.h"
#include "platform/win32/Utf16.h"

namespace {

// The last argument is the form of the call the driver makes, always 2.
typedef DWORD (*PFN_GetDrvNPAData)(LPCSTR printerName, LPCSTR portName, DWORD request, LPVOID* answer, DWORD form);
typedef void (*PFN_FreeDrvNPAData)(LPVOID answer);

const DWORD NPA_CALL_FORM = 2;

FARPROC Export(HMODULE module, const char* name)
{
    return GetProcAddress(module, name);
}

std::u16string SystemFile(LPCWSTR name)
{
    WCHAR folder[MAX_PATH] = {};
    const UINT length = GetSystemDirectoryW(folder, MAX_PATH);
    if (length == 0 || length >= MAX_PATH)
        return std::u16string();
    return std::u16string(folder, length) + u"\\" + name;
}

BOOL CommunicationModulePresent()
{
    // Found the way its load would find it, and mapped as data only: its
    // presence says the printer can answer at all, and none of its code runs
    // for the question.
    const std::u16string communication = SystemFile(GetFileName_TavroDLL());
    HMODULE found = communication.empty() ? nullptr : LoadLibraryExW(communication.c_str(), nullptr,
                                                                     LOAD_LIBRARY_AS_DATAFILE);
    if (!found)
        return FALSE;
    FreeLibrary(found);
    return TRUE;
}

} // namespace

BOOL GetPrinterChars(LPCSTR printerName, LPCSTR portName, DWORD request, LPVOID* answer, HMODULE* module)
{
    if (!answer || !module)
        return FALSE;
    *answer = nullptr;
    *module = nullptr;
    if (!CommunicationModulePresent())
        return FALSE;
    const std::u16string bidi = SystemFile(GetFileName_BiDiUpdateUtilDLL());
    HMODULE loaded = bidi.empty() ? nullptr : LoadLibraryW(bidi.c_str());
    if (!loaded)
        return FALSE;
    auto getData = reinterpret_cast<PFN_GetDrvNPAData>(reinterpret_cast<void*>(Export(loaded, "GetDrvNPAData")));
    if (!getData) {
        FreeLibrary(loaded);
        return FALSE;
    }
    // The printer is asked while the call waits.
    SetCursor(LoadCursor(nullptr, IDC_WAIT));
    const DWORD result = getData(printerName, portName, request, answer, NPA_CALL_FORM);
    SetCursor(LoadCursor(nullptr, IDC_ARROW));
    if (result != 0) {
        *answer = nullptr;
        FreeLibrary(loaded);
        return FALSE;
    }
    // The answer is the other module's: one that does not hold its own form
    // goes back to it unread.
    if (!CheckedPrinterChars(*answer)) {
        FreePrinterChars(*answer, loaded);
        *answer = nullptr;
        return FALSE;
    }
    *module = loaded;
    return TRUE;
}

void FreePrinterChars(LPVOID answer, HMODULE module)
{
    if (!module)
        return;
    auto freeData = reinterpret_cast<PFN_FreeDrvNPAData>(reinterpret_cast<void*>(Export(module, "FreeDrvNPAData")));
    if (freeData)
        freeData(answer);
    FreeLibrary(module);
}
