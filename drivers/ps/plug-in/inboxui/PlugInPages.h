#pragma once
// The dialog procedures of the plug-in's pages. Each page's lParam is the
// sheet's UiPageContext; a page that finds none does nothing at its
// initialisation and ignores notifications.
#include "platform/ui/Dialog.h"

// The pages whose own controls are not wired yet (output options,
// colour): the conduct all plug-in pages share, the
// sheet frame's context help taken away while they are active, help,
// and every control disabled without permission.
INT_PTR CALLBACK PlugInPageProc(HWND page, UINT message, WPARAM wParam, LPARAM lParam);
// The monochrome quality page, which leaves the sheet frame as it finds it.
INT_PTR CALLBACK MonochromePageProc(HWND page, UINT message, WPARAM wParam, LPARAM lParam);
// The about pages of both sheets: the driver's name, the plug-in's version
// and the driver's files with their versions.
INT_PTR CALLBACK AboutPageProc(HWND page, UINT message, WPARAM wParam, LPARAM lParam);

// Adds or takes away WS_EX_CONTEXTHELP on the sheet frame, redrawing the
// frame when it changes.
void ShowFrameContextHelp(HWND frame, BOOL show);
