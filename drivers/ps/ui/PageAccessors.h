#pragma once
// The accessor pairs of the page, paper, duplex and page-layout settings
// that do more than one field: texts, PPD selections that follow the
// DEVMODE, and the page-layout mode that the pages per sheet, last page
// first, booklet and poster settings share. Setters answer 1 when they
// stored, 0 when they refused and changed nothing.
#include "UiData.h"
#include "platform/win32/Types.h"

int getCollate(const UiData* uiData);
BOOL setCollate(UiData* uiData, int value);

int getPageSize(const UiData* uiData);
// The number must be in the UiData's paper list.
BOOL setPageSize(UiData* uiData, int paper);

// The InputSlot option's keyword.
BOOL getPaperSource(UiData* uiData, LPWSTR buffer, DWORD length);
BOOL setPaperSource(UiData* uiData, LPCWSTR keyword);

// "_" and the selected Resolution option's keyword.
BOOL getResolution(UiData* uiData, LPWSTR buffer, DWORD length);
BOOL setResolution(UiData* uiData, int dpi, int mark, int kind);

// "Simplex", "Longedge" or "Shortedge"; set 1 to 3.
BOOL getDuplex(UiData* uiData, LPWSTR buffer, DWORD length);
BOOL setDuplex(UiData* uiData, int duplex);

// "NoMargins" or "PrinterDefault".
BOOL getMargins(UiData* uiData, LPWSTR buffer, DWORD length);
BOOL setMargins(UiData* uiData, LPCWSTR text);

// The form substitution mode's word; set the mode's number.
BOOL getSubForms(UiData* uiData, LPWSTR buffer, DWORD length);
BOOL setSubForms(UiData* uiData, int mode);

// "_<n>up"; set n, one of 1, 2, 3, 4, 6, 9, 12 and 16.
BOOL getMultiPage(UiData* uiData, LPWSTR buffer, DWORD length);
BOOL setMultiPage(UiData* uiData, int pages);
// The page-layout mode after a change of the pages per sheet or of last
// page first; booklet and poster keep theirs.
void setMultiPageForEDF(UiData* uiData);

// "Down" or "Across".
BOOL getPageLayout(UiData* uiData, LPWSTR buffer, DWORD length);
BOOL setPageLayout(UiData* uiData, LPCWSTR text);

int getPrinterMultiPage(const UiData* uiData);
BOOL setPrinterMultiPage(UiData* uiData, int value);
int getLastPageFirst(const UiData* uiData);
BOOL setLastPageFirst(UiData* uiData, int value);
int getBooklet(const UiData* uiData);
BOOL setBooklet(UiData* uiData, int value);
int getPoster(const UiData* uiData);
BOOL setPoster(UiData* uiData, int value);

// "_" and the sheets per bundle.
BOOL getSheetsPerBundle(UiData* uiData, LPWSTR buffer, DWORD length);
BOOL setSheetsPerBundle(UiData* uiData, int sheets);

// "Left" or "Right".
BOOL getBindingEdge(UiData* uiData, LPWSTR buffer, DWORD length);
BOOL setBindingEdge(UiData* uiData, LPCWSTR text);

// "_2x2", "_3x3" or "_4x4".
BOOL getPosterSize(UiData* uiData, LPWSTR buffer, DWORD length);
BOOL setPosterSize(UiData* uiData, LPCWSTR text);

// The HolePunch option's keyword and, for "True", the number of holes.
BOOL getHolePunch(UiData* uiData, LPWSTR buffer, DWORD length, WORD* holes);
BOOL setHolePunch(UiData* uiData, LPCWSTR keyword, int holes);

// A PPD feature's selected option keyword: among the installable options
// (printer features) with the flag, else among the document features; a
// feature of the other kind is not found.
BOOL getOptFeat(UiData* uiData, LPCWSTR feature, LPWSTR buffer, DWORD length, BOOL installable);
BOOL setOptFeat(UiData* uiData, LPCWSTR feature, LPCWSTR option, BOOL installable);
