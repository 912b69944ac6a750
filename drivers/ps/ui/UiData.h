#pragma once
// UiData: a printer's user-interface state for one call or one set of
// property sheets: its parsed PPD (through the PPD cache), its current
// PSDEVMODE and PRINTERDATA and the lists the sheets show. The record and
// everything hanging from it live in a private heap of its own.
#include "PsDevMode.h"
#include "platform/compstui/CompStui.h"
#include "platform/registry/WinReg.h"
#include "platform/win32/Types.h"

struct CommonUiBinding;
struct CONSTRAINTENTRY;

enum : DWORD { UIDATA_HEAP_SIZE = 8192, UIDATA_PAPER_NAME = 64, UIDATA_BIN_NAME = 24 };

struct UiResolution
{
    DWORD x;
    DWORD y;
};

struct UiData
{
    UiData* startMark;
    DWORD printerProperties;        // 1 for the printer's sheets, 0 for a document's
    DWORD mayChange;
    DWORD conflictsIgnored;
    HANDLE printer;
    PPDOBJ* ppd;
    HANDLE heap;
    PFNCOMPROPSHEET comPropSheet;
    HANDLE comPropSheetHandle;
    LPWSTR driverName;
    PRINTERDATA printerData;
    PSDEVMODE devMode;
    DWORD paperCount;
    WCHAR (*paperNames)[UIDATA_PAPER_NAME];
    WORD* paperNumbers;
    WORD* paperIndexes;
    DWORD binCount;
    WCHAR (*binNames)[UIDATA_BIN_NAME];
    DWORD resolutionCount;
    UiResolution* resolutions;
    LPBYTE halftoneSetup;
    UiData* endMark;
    DWORD saveSettings;
    DWORD saved;
    WORD applyCount;
    WORD pageCount;
    HMODULE printerBitmapUtility;
    HMODULE printerBitmapResources;
    FARPROC managePal;
    FARPROC paintPrt;
    LPWSTR printerName;
    DWORD enableApply;
    CommonUiBinding* commonUi;
    // The user's printer key that the DEVMODE's offset 596 stands for, opened
    // by this process; FreeUiData closes it.
    HKEY userKey;
    // The PPD's constraint table with its tray encodings resolved for the
    // installed options it was resolved for, made in the record's heap on
    // first use: the cached PPD is shared by printers with other trays.
    CONSTRAINTENTRY* constraints;
    BYTE constraintsResolvedFor[FEATURE_SELECTIONS];
    // What the sheet's Cancel puts back: the user's "EnableSummary" and the
    // printer's "SWEnable" as they were when the page that changes them was
    // made or last applied. Each sheet keeps its own, so two sheets of one
    // program never restore each other's.
    DWORD origEnableSummary;
    BYTE origSWEnable;
};

// A new record for the printer, its DEVMODE the printer's defaults merged
// with the input when one is given; null on any failure.
UiData* FillUiData(HANDLE printer, const DEVMODEW* input);
// Whether both marks hold the record's own address.
BOOL IsValidUiData(const UiData* uiData);
// Releases the PPD, closes the user key and destroys the private heap.
void FreeUiData(UiData* uiData);
