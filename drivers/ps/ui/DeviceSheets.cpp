// The printer's sheet: the printer-sticky settings, saved into the printer's
// data with its stored default DEVMODE when the user applies them, and the
// older entry that opens it, read-only for a user who may not write the
// printer's data.
#include "DevModeServices.h"
#include "HlvSpooler.h"
#include "OwnPages.h"
#include "PrinterRecords.h"
#include "PropSheetEntries.h"
#include "PropSheetServices.h"
#include "SheetFrame.h"
#include "platform/registry/WinReg.h"

#include <algorithm>
#include <cstring>

namespace {

// The printer's stored default DEVMODE, else the spooler's, saved with the
// sheet's printer data.
void SavePrinter(UiData* uiData)
{
    if (uiData->halftoneSetup)
        SaveDeviceHalftoneSetup(uiData->printer, uiData->halftoneSetup);
    auto* info = (PRINTER_INFO_2W*)MyGetPrinter(uiData->printer, 2);
    DWORD size = 0;
    LPBYTE stored = GetPrinterDataFromRegistry(uiData->printer, &size, RECORD_DEF_PSDEVMODE);
    // A stored record shorter than the driver's is taken as far as it goes.
    PSDEVMODE devMode = {};
    if (stored)
        std::memcpy(&devMode, stored, size < sizeof(devMode) ? size : sizeof(devMode));
    else if (info && info->pDevMode)
        std::memcpy(&devMode, info->pDevMode,
                    std::min<size_t>(sizeof(devMode), size_t(info->pDevMode->dmSize) + info->pDevMode->dmDriverExtra));
    SaveEnvironment(uiData->printer, info, &devMode, &uiData->printerData, uiData->ppd, ENV_PRINTERDATA_CHANGED);
    FreeRecord(stored);
    FreeRecord(info);
}

LONG Start(PPROPSHEETUI_INFO info, LPARAM lParam, const DEVICEPROPERTYHEADER* header)
{
    UiData* uiData = FillUiData(header->hPrinter, nullptr);
    if (!uiData)
        return -1;
    uiData->printerProperties = 1;
    uiData->mayChange = (header->Flags & DPS_NOPERMISSION) ? 0 : 1;
    uiData->enableApply = 0;
    PrepareDataForCommonUi(uiData);
    return StartSheet(uiData, info, lParam, &PrinterPages);
}

} // namespace

LONG CALLBACK PsDevicePropertySheets(PPROPSHEETUI_INFO info, LPARAM lParam)
{
    auto* header = info ? reinterpret_cast<PDEVICEPROPERTYHEADER>(info->lParamInit) : nullptr;
    if (!header)
        return -1;
    if (info->Reason == PROPSHEETUI_REASON_INIT)
        return Start(info, lParam, header);
    UiData* uiData = SheetUiData(info);
    if (!uiData)
        return -1;
    switch (info->Reason) {
    case PROPSHEETUI_REASON_GET_INFO_HEADER:
        FillInfoHeader(reinterpret_cast<PPROPSHEETUI_INFO_HEADER>(lParam), PSUIHDRF_PROPTITLE | PSUIHDRF_NOAPPLYNOW,
                       header->pszPrinterName);
        PassStage(uiData, info, lParam);
        return 1;
    case PROPSHEETUI_REASON_SET_RESULT: {
        const auto* result = reinterpret_cast<const SETRESULT_INFO*>(lParam);
        if (result->Result == CPSUI_OK)
            SavePrinter(uiData);
        info->Result = result->Result;
        PassStage(uiData, info, lParam);
        return 1;
    }
    case PROPSHEETUI_REASON_DESTROY:
        if (uiData->saveSettings)
            SavePrinter(uiData);
        return EndSheet(uiData, info, lParam);
    }
    return -1;
}

void WritePrtPropOKRegKey(HANDLE printer, BOOL saved)
{
    if (!printer)
        return;
    DWORD value = saved ? 1 : 0;
    SetPrinterDataW(printer, u"DCDPrtPropOK", REG_DWORD, reinterpret_cast<LPBYTE>(&value), sizeof(value));
}

BOOL PsPrinterProperties(HWND window, HANDLE printer)
{
    DEVICEPROPERTYHEADER header = {};
    header.cbSize = sizeof(header);
    header.hPrinter = printer;
    DWORD permission = 1;
    if (HlvSetPrinterData(printer, u"Permission", REG_DWORD, reinterpret_cast<LPBYTE>(&permission),
                          sizeof(permission))
        != ERROR_SUCCESS)
        header.Flags |= DPS_NOPERMISSION;
    DWORD result = 0;
    return CallCompstui(window, &PsDevicePropertySheets, reinterpret_cast<LPARAM>(&header), &result) != 0;
}
