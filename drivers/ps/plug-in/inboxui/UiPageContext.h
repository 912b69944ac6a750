#pragma once
// The state the plug-in's pages, their dialogs and the core driver's
// callback share for one property sheet. It lives in the heap the core
// driver hands the plug-in, zero-filled when made: every field is plain
// data, so a page finds it as the sheet left it.
#include "platform/compstui/CompStui.h"
#include "platform/pscore/PrintOemUI.h"
#include "render/PlugInDevMode.h"

class UiPlugIn;

// The cover-page part of a fax record, from the sender's name to the
// component bits.
constexpr size_t kCoverPageOffset = offsetof(PlugInFaxInfo, senderName);
constexpr size_t kCoverPageBytes = sizeof(PlugInFaxInfo) - kCoverPageOffset;
static_assert(kCoverPageBytes == 3972);

struct UiPageContext {
    HANDLE sheet;
    POEMUIPSPARAM params;          // null while only CommonUIProp made it
    PFNCOMPROPSHEET callback;
    IPrintCoreUI2* core;
    UiPlugIn* owner;
    BYTE coverScratch[kCoverPageBytes];
    PlugInFaxInfo storedFax;
    PlugInWatermark watermarkScratch;
    DWORD addMode;                 // 1 while a new watermark is being made
    WCHAR priorName[128];
    DWORD noPermission;            // DM_NOPERMISSION of the sheet's flags
    DWORD watermarkOrder;
    LPWSTR helpFile;               // in the heap, or null
    DWORD changed;                 // a plug-in page has applied settings
    PlugInColour colourCopy;
    double editedVertical;
    double editedHorizontal;
    BYTE editedUnits;
    DWORD editedPosition;
    double lastVertical;
    double lastHorizontal;
    DWORD millimetres;
    WCHAR newProfileName[128];
    WCHAR oldProfileName[128];
    PlugInDevMode settings;        // the pages' image between activation and apply
    POPTITEM optItems;
    DWORD driverItems;
    DWORD plugInItems;
    DWORD dialogResult;            // 1 accepted, 2 cancelled
    WCHAR dynamicText[128];
    HANDLE heap;                   // where the context and its help file live
};

// Copies the part into the image or back: every field but the escape
// refusal, which belongs to the job, and the reserved tail.
void CopySettingsImage(const PlugInDevMode* from, PlugInDevMode* to);

// A zero-filled context in the heap, or null.
UiPageContext* MakePageContext(HANDLE heap);
// Frees the context and its help file into their heap.
void FreePageContext(UiPageContext* context);
