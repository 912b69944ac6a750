// The document's sheet: the settings of one document, a copy of the
// printer's merged with the caller's DEVMODE, given back in the caller's
// DEVMODE version and saved when the user applies them.
#include "DevModeConvert.h"
#include "DevModeServices.h"
#include "OwnPages.h"
#include "PpdCache.h"
#include "PropSheetEntries.h"
#include "PropSheetServices.h"
#include "SheetFrame.h"

namespace {

// The caller wants the DEVMODE back.
bool WantsDevMode(const DOCUMENTPROPERTYHEADER* header)
{
    // Either flag is enough. A call with just DM_PROMPT shows the sheet but writes nothing back
    // and saves nothing.
    return (header->fMode & (DM_UPDATE | DM_COPY)) != 0;
}

// Fills the caller's pdmOut first, with pdmIn passed along for the version to write, then saves
// the driver's own full PSDEVMODE for the printer.
void SaveDocument(UiData* uiData, const DOCUMENTPROPERTYHEADER* header)
{
    ConvertDevmodeOut(&uiData->devMode.dm, header->pdmIn, header->pdmOut);
    SaveEnvironment(uiData->printer, nullptr, &uiData->devMode, &uiData->printerData, uiData->ppd,
                    ENV_DEVMODE_CHANGED);
}

// Everything the pages read from UiData has to be set before StartSheet receives it.
LONG Start(PPROPSHEETUI_INFO info, LPARAM lParam, const DOCUMENTPROPERTYHEADER* header)
{
    UiData* uiData = FillUiData(header->hPrinter, header->pdmIn);
    if (!uiData)
        return -1;
    uiData->printerProperties = 0;
    // DM_NOPERMISSION marks the settings as not changeable by this user.
    uiData->mayChange = (header->fMode & DM_NOPERMISSION) ? 0 : 1;
    PrepareDataForCommonUi(uiData);
    DevModeFieldsToOptions(&uiData->devMode, uiData->devMode.dm.dmFields, uiData->ppd);
    return StartSheet(uiData, info, lParam, &DocumentPages);
}

} // namespace

LONG CALLBACK PsDocumentPropertySheets(PPROPSHEETUI_INFO info, LPARAM lParam)
{
    // With an info block the header comes from lParamInit; without one, lParam is the header
    // itself.
    auto* header = reinterpret_cast<PDOCUMENTPROPERTYHEADER>(info ? info->lParamInit : lParam);
    if (!header)
        return -1;
    if (!info)
        return SimpleDocumentProperties(header);
    // INIT creates the UiData, so it is handled before SheetUiData looks for it.
    if (info->Reason == PROPSHEETUI_REASON_INIT)
        return Start(info, lParam, header);
    UiData* uiData = SheetUiData(info);
    if (!uiData)
        return -1;
    switch (info->Reason) {
    case PROPSHEETUI_REASON_GET_INFO_HEADER:
        FillInfoHeader(reinterpret_cast<PPROPSHEETUI_INFO_HEADER>(lParam), PSUIHDRF_PROPTITLE,
                       header->pszPrinterName);
        PassStage(uiData, info, lParam);
        return 1;
    case PROPSHEETUI_REASON_SET_RESULT: {
        const auto* result = reinterpret_cast<const SETRESULT_INFO*>(lParam);
        // A cancelled sheet still reports its result below but saves nothing.
        if (result->Result == CPSUI_OK && WantsDevMode(header))
            SaveDocument(uiData, header);
        info->Result = result->Result;
        PassStage(uiData, info, lParam);
        return 1;
    }
    case PROPSHEETUI_REASON_DESTROY:
        // Saving comes before EndSheet, the last call that is given this UiData.
        if (uiData->saveSettings && WantsDevMode(header))
            SaveDocument(uiData, header);
        return EndSheet(uiData, info, lParam);
    }
    return -1;
}

// Answers without any sheet. A zero mode or a missing output buffer is a size query; otherwise the
// merged DEVMODE is converted out and the UiData freed here.
LONG SimpleDocumentProperties(PDOCUMENTPROPERTYHEADER header)
{
    header->cbOut = sizeof(PSDEVMODE);
    if (!header->fMode || !header->pdmOut)
        return sizeof(PSDEVMODE);
    UiData* uiData = FillUiData(header->hPrinter, header->pdmIn);
    if (!uiData)
        return -1;
    if (WantsDevMode(header))
        ConvertDevmodeOut(&uiData->devMode.dm, header->pdmIn, header->pdmOut);
    FreeUiData(uiData);
    return 1;
}

LONG PsDocumentProperties(HWND window, HANDLE printer, LPWSTR deviceName, PDEVMODEW output, PDEVMODEW input,
                          DWORD mode)
{
    // The header lives on this stack frame, and its address reaches PsDocumentPropertySheets
    // through CallCompstui, which returns after the sheet has closed.
    DOCUMENTPROPERTYHEADER header = {};
    header.cbSize = sizeof(header);
    header.hPrinter = printer;
    header.pszPrinterName = deviceName;
    header.pdmIn = input;
    header.pdmOut = output;
    header.fMode = mode;
    if (!(mode & DM_PROMPT))
        return SimpleDocumentProperties(&header);
    DWORD result = 0;
    return CallCompstui(window, &PsDocumentPropertySheets, reinterpret_cast<LPARAM>(&header), &result);
}
