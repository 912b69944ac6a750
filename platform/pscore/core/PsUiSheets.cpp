// The PostScript core as a driver's user-interface module (the driver's
// configuration file, platform/spooler/WinDdiUi.h), its sheets: the DEVMODE
// services and sheet of DocumentPropertiesW and the device sheet, each with
// the user-interface plug-in's items and pages.
#include <cstring>
#include <memory>

#include "PsUi.h"
#include "StandardPage.h"
#include "platform/spooler/WinDdiUi.h"
#include "platform/spooler/WinSpool.h"
#include "platform/win32/LastError.h"
#include "platform/win32/Module.h"
#include "platform/win32/WinError.h"

namespace {

struct TSheet;

// The plug-in's sheet parameters, by which its pages' function finds the
// sheet again.
struct TSheetParams {
    OEMUIPSPARAM sheets;
    TSheet* owner;
};

// One sheet of the core's page and the plug-in's pages, from its start to
// its destruction.
struct TSheet {
    CPsUi ui;
    CStandardPage page;
    bool device = false;
    PDOCUMENTPROPERTYHEADER document = nullptr;
    OEMCUIPPARAM items = {};
    OPTITEM noItems[1] = {};
    TSheetParams params = {};
    COMPROPSHEETUI group = {};
    std::u16string title;
    LRESULT result = CPSUI_CANCEL;

    static TSheet* FromSheets(LPARAM lParamInit)
    {
        auto* params = reinterpret_cast<TSheetParams*>(lParamInit);
        return params ? params->owner : nullptr;
    }
};

LONG CALLBACK ItemCallback(PCPSUICBPARAM param)
{
    auto* sheet = param ? reinterpret_cast<TSheet*>(param->UserData) : nullptr;
    if (!sheet)
        return CPSUICB_ACTION_NONE;
    if (param->Reason == CPSUICB_REASON_APPLYNOW)
        sheet->page.Apply(sheet->ui);
    LONG action = param->Reason == CPSUICB_REASON_APPLYNOW ? CPSUICB_ACTION_ITEMS_APPLIED : CPSUICB_ACTION_NONE;
    if (sheet->items.OEMCUIPCallback)
        action = sheet->items.OEMCUIPCallback(param, &sheet->items);
    // Items the plug-in changed through the core (a loaded profile) show
    // again on the page, whatever the plug-in answered.
    if (action == CPSUICB_ACTION_NONE && sheet->ui.TakeItemsChanged())
        action = CPSUICB_ACTION_OPTIF_CHANGED;
    return action;
}

// The plug-in's own pages, as a function of the sheet's.
LONG CALLBACK PlugInSheets(PPROPSHEETUI_INFO info, LPARAM lParam)
{
    TSheet* sheet = info ? TSheet::FromSheets(info->lParamInit) : nullptr;
    IPrintOemUI2* plugIn = sheet ? sheet->ui.PlugIn() : nullptr;
    if (!plugIn)
        return -1;
    const HRESULT answer = sheet->device ? plugIn->DevicePropertySheets(info, lParam)
                                         : plugIn->DocumentPropertySheets(info, lParam);
    return SUCCEEDED(answer) ? 1 : -1;
}

// The sheet's start: the settings, the core's page with the plug-in's word
// on its items, then the plug-in's pages.
LONG StartSheet(PPROPSHEETUI_INFO info, bool device)
{
    auto sheet = std::make_unique<TSheet>();
    sheet->device = device;
    HANDLE printer = nullptr;
    DWORD flags = 0;
    if (device) {
        auto* header = reinterpret_cast<PDEVICEPROPERTYHEADER>(info->lParamInit);
        if (!header)
            return -1;
        printer = header->hPrinter;
        flags = (header->Flags & DPS_NOPERMISSION) ? DM_NOPERMISSION : 0;
    } else {
        sheet->document = reinterpret_cast<PDOCUMENTPROPERTYHEADER>(info->lParamInit);
        if (!sheet->document)
            return -1;
        printer = sheet->document->hPrinter;
        flags = sheet->document->fMode & DM_NOPERMISSION;
    }
    if (!sheet->ui.Open(printer, CPsUi::NameOf(printer))
        || !sheet->ui.Settle(sheet->document ? sheet->document->pdmIn : nullptr))
        return -1;
    sheet->page.Build(sheet->ui, device);
    sheet->ui.RecordItems(sheet->page.Items(), sheet->page.Count());
    OEMCUIPPARAM& items = sheet->items;
    items.cbSize = sizeof(items);
    items.poemuiobj = sheet->ui.UiObj();
    items.hPrinter = printer;
    items.pPrinterName = sheet->ui.PrinterName();
    items.hOEMHeap = sheet->ui.Heap();
    items.pPublicDM = sheet->ui.DevMode().Public();
    items.pOEMDM = sheet->ui.DevMode().PlugInPart();
    items.dwFlags = flags;
    IPrintOemUI2* plugIn = sheet->ui.PlugIn();
    const DWORD mode = device ? OEMCUIP_PRNPROP : OEMCUIP_DOCPROP;
    if (plugIn && SUCCEEDED(plugIn->CommonUIProp(mode, &items))) {
        // The plug-in adds no items of its own to the core's.
        items.pDrvOptItems = sheet->page.Items();
        items.cDrvOptItems = sheet->page.Count();
        items.pOEMOptItems = sheet->noItems;
        items.cOEMOptItems = 0;
        plugIn->CommonUIProp(mode, &items);
    }
    COMPROPSHEETUI& group = sheet->group;
    group.cbSize = sizeof(group);
    group.hInstCaller = GetModuleHandleA(sheet->ui.ConfigFile().c_str());
    group.pCallerName = const_cast<LPWSTR>(reinterpret_cast<LPCWSTR>(u"PostScript"));
    group.UserData = reinterpret_cast<ULONG_PTR>(sheet.get());
    group.pfnCallBack = &ItemCallback;
    group.pOptItem = sheet->page.Items();
    group.cOptItem = WORD(sheet->page.Count());
    ULONG shown = 0;
    if (!info->pfnComPropSheet(info->hComPropSheet, CPSFUNC_ADD_PCOMPROPSHEETUIW, reinterpret_cast<LPARAM>(&group),
                               reinterpret_cast<LPARAM>(&shown)))
        return -1;
    if (plugIn) {
        sheet->params.owner = sheet.get();
        OEMUIPSPARAM& sheets = sheet->params.sheets;
        sheets.cbSize = sizeof(sheets);
        sheets.poemuiobj = items.poemuiobj;
        sheets.hPrinter = printer;
        sheets.pPrinterName = items.pPrinterName;
        sheets.hOEMHeap = items.hOEMHeap;
        sheets.pPublicDM = items.pPublicDM;
        sheets.pOEMDM = items.pOEMDM;
        sheets.dwFlags = flags;
        info->pfnComPropSheet(info->hComPropSheet, CPSFUNC_ADD_PFNPROPSHEETUIW,
                              reinterpret_cast<LPARAM>(&PlugInSheets), reinterpret_cast<LPARAM>(&sheet->params));
    }
    sheet->title = sheet->ui.PrinterName();
    info->UserData = reinterpret_cast<ULONG_PTR>(sheet.release());
    info->Result = CPSUI_CANCEL;
    return 1;
}

// The sheet's end: an accepted document sheet gives its DEVMODE to the
// caller and, asked to, makes it the printer's default.
void EndSheet(TSheet* sheet)
{
    PDOCUMENTPROPERTYHEADER header = sheet->document;
    if (header && sheet->result == CPSUI_OK) {
        sheet->page.Apply(sheet->ui);
        const std::vector<BYTE>& bytes = sheet->ui.DevMode().Bytes();
        if (header->pdmOut && header->cbOut >= bytes.size())
            std::memcpy(header->pdmOut, bytes.data(), bytes.size());
        if (header->fMode & DM_UPDATE)
            sheet->ui.StoreAsDefault();
    }
    delete sheet;
}

LONG Sheet(PPROPSHEETUI_INFO info, LPARAM lParam, bool device)
{
    if (!info || info->Version != PROPSHEETUI_INFO_VERSION) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return -1;
    }
    auto* sheet = reinterpret_cast<TSheet*>(info->UserData);
    switch (info->Reason) {
    case PROPSHEETUI_REASON_INIT:
        return StartSheet(info, device);
    case PROPSHEETUI_REASON_GET_INFO_HEADER: {
        auto* header = reinterpret_cast<PPROPSHEETUI_INFO_HEADER>(lParam);
        if (header && sheet)
            header->pTitle = reinterpret_cast<LPWSTR>(sheet->title.data());
        return 1;
    }
    case PROPSHEETUI_REASON_SET_RESULT: {
        auto* result = reinterpret_cast<PSETRESULT_INFO>(lParam);
        if (result && sheet)
            sheet->result = result->Result;
        info->Result = result ? ULONG_PTR(result->Result) : info->Result;
        return 1;
    }
    case PROPSHEETUI_REASON_DESTROY:
        if (sheet)
            EndSheet(sheet);
        info->UserData = 0;
        return 1;
    }
    return 0;
}

// DocumentPropertiesW without a sheet: the DEVMODE's size, or the printer's
// settings with the caller's over them, given back and, asked to, kept.
LONG DocumentSettings(PDOCUMENTPROPERTYHEADER header)
{
    if (!header || header->cbSize < sizeof(DOCUMENTPROPERTYHEADER)) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return -1;
    }
    CPsUi ui;
    if (!ui.Open(header->hPrinter, CPsUi::NameOf(header->hPrinter)) || !ui.Settle(header->pdmIn))
        return -1;
    const std::vector<BYTE>& bytes = ui.DevMode().Bytes();
    if (!header->pdmOut && !(header->fMode & DM_UPDATE))
        return LONG(bytes.size());
    if (header->pdmOut) {
        if (header->cbOut < bytes.size()) {
            SetLastError(ERROR_INSUFFICIENT_BUFFER);
            return -1;
        }
        std::memcpy(header->pdmOut, bytes.data(), bytes.size());
    }
    if ((header->fMode & DM_UPDATE) && !ui.StoreAsDefault())
        return -1;
    return 1;
}

}

extern "C" QVAPI LONG DrvDocumentPropertySheets(PPROPSHEETUI_INFO info, LPARAM lParam)
{
    if (!info)
        return DocumentSettings(reinterpret_cast<PDOCUMENTPROPERTYHEADER>(lParam));
    return Sheet(info, lParam, false);
}

extern "C" QVAPI LONG DrvDevicePropertySheets(PPROPSHEETUI_INFO info, LPARAM lParam)
{
    return Sheet(info, lParam, true);
}
