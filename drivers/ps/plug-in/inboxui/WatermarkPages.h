#pragma once
// The watermark page of the document sheet and the dialogs it opens: make,
// pick and change, delete, the dynamic variables and the position. Each
// gets the sheet's UiPageContext as its parameter and does nothing without.
#include "platform/ui/Dialog.h"

INT_PTR CALLBACK WatermarkPageProc(HWND page, UINT message, WPARAM wParam, LPARAM lParam);
INT_PTR CALLBACK WatermarkDefinitionProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam);
INT_PTR CALLBACK WatermarkPickProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam);
INT_PTR CALLBACK WatermarkDeleteProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam);
INT_PTR CALLBACK DynamicVariablesProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam);
INT_PTR CALLBACK WatermarkPositionProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam);

// The templates of the dialogs.
enum WatermarkDialogId : WORD {
    DialogDefinition = 132,
    DialogPick = 136,
    DialogDelete = 135,
    DialogVariables = 101,
    DialogPosition = 221,
};
