#pragma once
// The simple texts a document stamps on its pages: the two names its
// PSDEVMODE chooses are checked against the stored definitions when the
// document starts, and each page start defines them as PostScript forms in
// the job and draws them once through GDI so their fonts reach it.
#include "PsDevMode.h"
#include "UiData.h"
#include "platform/gdi/WinGdi.h"
#include "platform/win32/Types.h"

// The name (a 40-character field of the DEVMODE) becomes "(None)" when no
// definition read by the selector has it as display name.
void CheckSimpleTextSetting(UiData* uiData, DWORD selector, LPWSTR name);

// Writes both texts' setup into the job on the DC.
void SimpleTextSetup(PSDEVMODE* devMode, const DWORD* pageValues, HANDLE printer, HDC dc);

// Draws one text: in the form pass with its colour and outline brackets.
void OutputSimpleText(PSDEVMODE* devMode, const DWORD* pageValues, HANDLE printer, HDC dc, LPCWSTR name,
                      DWORD selector, BOOL formPass);
