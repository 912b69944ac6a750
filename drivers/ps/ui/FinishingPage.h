#pragma once
// The document sheet's finishing page, and the page layout controls the
// print page shows: the normal, booklet and poster groups, their pictures
// and the poster overlap in its units.
#include "PsDevMode.h"
#include "UiData.h"
#include "platform/gdi/WinGdi.h"
#include "platform/ui/Window.h"
#include "platform/win32/Types.h"

INT_PTR CALLBACK fnFinishingDlg(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam);

void UpdateFeatureWindows(HWND page, UiData* uiData);
void UpdateNormalWindow(HWND page, int show, UiData* uiData);
void UpdateBookletWindow(HWND page, int show);
void UpdatePosterWindow(HWND page, int show);
void SetupBookletWindow(HWND page, const PSDEVMODE* devMode);
void SetupPosterWindow(HWND page, const PSDEVMODE* devMode);
void InitPosterOverlap(HWND page, const PSDEVMODE* devMode);
void EnableBookletOnDuplexer(HWND page, UiData* uiData);
void DrawBitmaps(HWND page, HDC dc, int controlId);
HBITMAP MapBitmapName(int controlId);
