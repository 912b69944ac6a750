#pragma once
// The dialog procedures of the plug-in's pages. Each page's lParam is the
// sheet's UiPageContext; a page that finds none does nothing at its
// initialisation and ignores notifications.
#include <string>

#include "platform/ui/Dialog.h"

struct UiPageContext;

// The pages whose own controls are not wired yet (watermarks, profiles): the conduct all plug-in pages share, the
// sheet frame's context help taken away while they are active, help,
// and every control disabled without permission.
INT_PTR CALLBACK PlugInPageProc(HWND page, UINT message, WPARAM wParam, LPARAM lParam);
// The about pages of both sheets: the driver's name, the plug-in's version
// and the driver's files with their versions.
INT_PTR CALLBACK AboutPageProc(HWND page, UINT message, WPARAM wParam, LPARAM lParam);

// What the pages share with their own procedures: the context kept at
// WM_INITDIALOG, the notification's answer, every control disabled without
// permission, and the sheet told of a change.
UiPageContext* PageContextOf(HWND page);
void AnswerNotice(HWND page, LONG_PTR result);
void ApplyPermission(HWND page, const UiPageContext* context);
void TellSheetChanged(HWND page);
// The module's string, empty when it has none.
std::u16string ModuleString(UINT id);
// The conduct every plug-in page shares (the context at WM_INITDIALOG, the
// frame's context help, permission at activation, help); true when the
// message was handled, with the context given at its initialisation.
enum FrameConduct { FrameHelpOff, FrameHelpOffWhileActive, FrameUntouched };
bool SharedConduct(HWND page, UINT message, LPARAM lParam, FrameConduct frame, UiPageContext** initialised);

// Adds or takes away WS_EX_CONTEXTHELP on the sheet frame, redrawing the
// frame when it changes.
void ShowFrameContextHelp(HWND frame, BOOL show);
