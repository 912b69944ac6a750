/*
 * Creates, checks and releases the UiData record behind the settings sheets. Each record lives in
 * a private heap together with its name copies, so destroying that heap frees them at once, while
 * the PPD and the user's registry key are released separately. FillUiData returns either a
 * completely filled record or null.
 */
#include "UiData.h"
#include "DevModeServices.h"
#include "PpdCache.h"
#include "PrinterRecords.h"
#include "PsForms.h"

#include "platform/spooler/WinSpool.h"
#include "platform/win32/Memory.h"

#include <cstring>

namespace {

// The copy is taken from the given heap and is not freed on its own; it goes when FreeUiData
// destroys that heap.
LPWSTR CopyText(HANDLE heap, LPCWSTR text)
{
    size_t length = 0;
    while (text[length])
        ++length;
    LPWSTR copy = (LPWSTR)HeapAlloc(heap, 0, (length + 1) * sizeof(WCHAR));
    if (copy)
        memcpy(copy, text, (length + 1) * sizeof(WCHAR));
    return copy;
}

// Fills the record after its heap, marks and printer are set; false at the
// first step that fails.
bool Fill(UiData* uiData, const DEVMODEW* input, PRINTER_INFO_2W** info)
{
    // The PPD comes first because both the DEVMODE merge and the form check below need it.
    uiData->ppd = LoadPpdFile(uiData->printer, TRUE);
    if (!uiData->ppd)
        return false;
    *info = (PRINTER_INFO_2W*)MyGetPrinter(uiData->printer, 2);
    if (!*info || !(*info)->pPrinterName || !(*info)->pDriverName)
        return false;
    uiData->printerName = CopyText(uiData->heap, (*info)->pPrinterName);
    uiData->driverName = CopyText(uiData->heap, (*info)->pDriverName);
    if (!uiData->printerName || !uiData->driverName)
        return false;
    PRINTERDATA* printerData = nullptr;
    const DWORD mode = DM_COPY | (input ? DM_MODIFY : 0);
    if (!ExtDeviceModeNT(uiData->printer, uiData->printerName, input, &uiData->devMode, &printerData, uiData->ppd,
                         mode))
        return false;
    // The record is copied by value, so the block received from ExtDeviceModeNT can go back to the
    // process heap.
    uiData->printerData = *printerData;
    HeapFree(GetProcessHeap(), 0, printerData);
    FORMCHECK form = {};
    ValidateDevModeForm(uiData->printer, &uiData->devMode, &form, uiData->ppd);
    // The bits are added after the form check, so both fields count as set even when the input did
    // not mark them.
    uiData->devMode.dm.dmFields |= DM_PAPERSIZE | DM_FORMNAME;
    return true;
}

} // namespace

UiData* FillUiData(HANDLE printer, const DEVMODEW* input)
{
    HANDLE heap = HeapCreate(0, UIDATA_HEAP_SIZE, 0);
    if (!heap)
        return nullptr;
    UiData* uiData = (UiData*)HeapAlloc(heap, HEAP_ZERO_MEMORY, sizeof(UiData));
    if (!uiData) {
        HeapDestroy(heap);
        return nullptr;
    }
    // Both marks hold the record's own address, so a byte copy at another address fails
    // IsValidUiData.
    uiData->startMark = uiData->endMark = uiData;
    uiData->printer = printer;
    uiData->heap = heap;
    PRINTER_INFO_2W* info = nullptr;
    const bool filled = Fill(uiData, input, &info);
    // The names were copied, so the printer information is released on success and failure alike.
    FreeRecord(info);
    if (!filled) {
        UnloadPpdFile(uiData->ppd);
        HeapDestroy(heap);
        return nullptr;
    }
    return uiData;
}

BOOL IsValidUiData(const UiData* uiData)
{
    return uiData && uiData->startMark == uiData && uiData->endMark == uiData;
}

void FreeUiData(UiData* uiData)
{
    if (!uiData)
        return;
    UnloadPpdFile(uiData->ppd);
    if (uiData->userKey)
        RegCloseKey(uiData->userKey);
    // This must come last, since the record itself lies in this heap. The printer handle is left
    // open for its owner.
    HeapDestroy(uiData->heap);
}
