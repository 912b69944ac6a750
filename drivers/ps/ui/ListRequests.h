#pragma once
// The request handlers that fill the component's lists with what the printer
// or the system holds, and serve the settings chosen from them: the overlays
// stored on the printer (with their download and list update through the
// toolkit), the user forms the PPD can print, the TrueType faces and device
// font families of the substitution table, the font download format and the
// character sets. Each request takes the request and answers as
// RequestHandler.h says.
//
// Tree lists, each made of clones of a template, a node per item named after
// it: "\PrinterSpec\Overlays" (named by a number, the overlay in "resId"),
// "\PrinterSpec\Paper\UserPapers" and "\PrinterSpec\Paper\UserEnvelopes"
// (the form's name), "\PSDevmode\FontSubstitution\Options" (the TrueType
// face) and "\PSDevmode\DevFontSubs" (the device font family).
#include "CommonUi.h"
#include "UiData.h"
#include "platform/win32/Types.h"

// The name a choice of no overlay stands for in the tree.
#define OVERLAY_NONE_CHOICE u"!none_$!"

// Overlays. A name is at most 63 ANSI bytes; no overlay is stored as the
// language module's text for it, "(None)".
void EnumOverlays(UiData* uiData, SettingsNode* node);
BOOL isValidOverlay(UiData* uiData, LPCWSTR name);
void AddOverlayFeature(LPCWSTR name, SettingsNode* node);
void updateOverlayFeatures(UiRequest* request, SettingsNode* root);
// The toolkit's result.
int downloadOverlay(UiData* uiData, HWND window);
int updateOverlayList(UiData* uiData, HWND window);
// "None", "All", "OddEven" or "FirstOther".
BOOL getOverlayPage(UiData* uiData, LPWSTR buffer, DWORD length);
BOOL setOverlayPage(UiData* uiData, LPCWSTR text);
// FALSE when the stored name does not convert.
BOOL getOverlay1(UiData* uiData, LPWSTR buffer, DWORD length);
// OVERLAY_NONE_CHOICE stores no overlay; FALSE when the name does not fit.
BOOL setOverlay1(UiData* uiData, LPCWSTR name, BOOL allPages);
BOOL getOverlay2(UiData* uiData, LPWSTR buffer, DWORD length);
BOOL setOverlay2(UiData* uiData, LPCWSTR name);
// "Over" or "Under".
BOOL getOverlayPlacement(UiData* uiData, LPWSTR buffer, DWORD length);
BOOL setOverlayPlacement(UiData* uiData, LPCWSTR text);

// Forms: sizes in thousandths of a millimetre.
void EnumCustomForms(UiData* uiData, SettingsNode* node);
void AddCustomForm(SettingsNode* node, LPCWSTR name, LONG width, LONG height, WORD paperId, BOOL envelope);

// Fonts.
void downloadFonts(UiData* uiData, HWND window);
BOOL EnumTTSubFonts(UiData* uiData, SettingsNode* node);
void AddTTSubFont(LPCWSTR face, SettingsNode* node);
void EnumDevFontFamilies(UiData* uiData, SettingsNode* node);
void AddDevSubFont(LPCWSTR family, SettingsNode* node);

// The substitution table. A substitute of at most 31 characters; "Download"
// stands for downloading the face, stored as an empty substitute. Changes
// are saved only with the UiData's may-change flag.
enum : DWORD { SUBSTITUTE_CHARS = 32 };
// The printer's own pairs, in stored order (FreeSubTable).
struct TTSUBSTENTRY* getSubTableFromReg(UiData* uiData);
// The face's substitute in the current table; FALSE when it has none.
BOOL getSubFont(UiData* uiData, LPCWSTR face, WCHAR (&substitute)[SUBSTITUTE_CHARS]);
BOOL setSubFont(UiData* uiData, LPCWSTR face, LPCWSTR substitute);
// Back to the defaults; TRUE when saved.
BOOL SetDefaultSubTable(UiData* uiData);

LONG do_EnumUserForms(UiRequest* request);
LONG do_EnumOverlays(UiRequest* request);
LONG doOverlayPage(UiRequest* request);
LONG doOverlay1(UiRequest* request);
LONG doOverlay2(UiRequest* request);
LONG doOverlayPlacement(UiRequest* request);
LONG do_FontDownloadFormat(UiRequest* request);
LONG do_CharSet(UiRequest* request);
LONG do_EnumTTSubTable(UiRequest* request);
LONG do_DevFontFamilies(UiRequest* request);
LONG do_SubFontUpdate(UiRequest* request);
LONG do_DownloadOverlay(UiRequest* request);
LONG do_UpdateOverlayList(UiRequest* request);
LONG do_DownloadFonts(UiRequest* request);
LONG do_DefSubTable(UiRequest* request);
