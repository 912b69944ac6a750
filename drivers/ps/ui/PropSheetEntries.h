#pragma once
// The driver's side of compstui's sheets: the functions the library calls
// at each stage of a document's or a printer's sheet, which build the
// sheet's UiData on its start, keep it in the sheet record and save the
// settings when the sheet closes, drawn by the common-UI component when
// there is one and by the driver's own pages otherwise; and the older
// entries that run the library themselves. The module exports them under
// the spooler's names (KQDRVUI.cpp).
#include "platform/compstui/CompStui.h"
#include "platform/spooler/WinDdiUi.h"
#include "platform/win32/Types.h"

// A stage of a document's sheet, or without a sheet record the settings
// alone for the DOCUMENTPROPERTYHEADER in lParam; 1 (or the DEVMODE's size)
// for success, -1 for failure.
LONG CALLBACK PsDocumentPropertySheets(PPROPSHEETUI_INFO info, LPARAM lParam);
// A stage of a printer's sheet, its DEVICEPROPERTYHEADER the sheet's
// initial parameter; 1 or -1.
LONG CALLBACK PsDevicePropertySheets(PPROPSHEETUI_INFO info, LPARAM lParam);

// The document settings without a sheet: the DEVMODE's size, or 1 once
// the caller's output holds the printer's settings merged with its input.
LONG SimpleDocumentProperties(PDOCUMENTPROPERTYHEADER header);
// With DM_PROMPT compstui's result for the document's sheet, else the
// settings without a sheet.
LONG PsDocumentProperties(HWND window, HANDLE printer, LPWSTR deviceName, PDEVMODEW output, PDEVMODEW input,
                          DWORD mode);
// The printer's sheet, read-only for a user who may not write its data;
// whether compstui showed it.
BOOL PsPrinterProperties(HWND window, HANDLE printer);

// "DCDPrtPropOK": whether the printer's sheet saved its settings.
void WritePrtPropOKRegKey(HANDLE printer, BOOL saved);
