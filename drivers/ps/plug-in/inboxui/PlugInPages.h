#pragma once
// The dialog procedures of the plug-in's pages. Each page's lParam is the
// sheet's UiPageContext; a page that finds none does nothing at its
// initialisation and ignores notifications.
#include <string>

#include "PageTools.h"
#include "platform/ui/Dialog.h"

struct UiPageContext;

// The about pages of both sheets: the driver's name, the plug-in's version
// and the driver's files with their versions.
INT_PTR CALLBACK AboutPageProc(HWND page, UINT message, WPARAM wParam, LPARAM lParam);

// Every control of the page disabled without permission.
void ApplyPermission(HWND page, const UiPageContext* context);
// The conduct every plug-in page shares (the context at WM_INITDIALOG, the
// frame's context help, permission at activation, help); true when the
// message was handled, with the context given at its initialisation.
enum FrameConduct { FrameHelpOff, FrameHelpOffWhileActive, FrameUntouched };
bool SharedConduct(HWND page, UINT message, LPARAM lParam, FrameConduct frame, UiPageContext** initialised);

// Adds or takes away WS_EX_CONTEXTHELP on the sheet frame, redrawing the
// frame when it changes.
void ShowFrameContextHelp(HWND frame, BOOL show);
