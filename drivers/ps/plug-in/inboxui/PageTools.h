#pragma once
// What the plug-in's pages and their dialogs share: the context a page or
// dialog keeps, the module's strings, error boxes and the texts of controls.
#include <string>

#include "UiPageContext.h"
#include "platform/ui/Dialog.h"

// The context stored at WM_INITDIALOG, or null.
UiPageContext* StoredContext(HWND window);
void StoreContext(HWND window, UiPageContext* context);
// A notification's answer.
void AnswerNotice(HWND window, LONG_PTR result);

std::u16string PlugInString(UINT id);
// The pattern with each "%s" replaced in turn by the values.
std::u16string FormatString(const std::u16string& pattern, std::initializer_list<std::u16string> values);

std::u16string ControlText(HWND dialog, int id);
void SetControlText(HWND dialog, int id, const std::u16string& text);
BOOL IsChecked(HWND dialog, int id);
void EnableControl(HWND dialog, int id, BOOL enable);

bool IsBlank(const std::u16string& text);
std::u16string WithoutTrailingBlanks(const std::u16string& text);
// A name the user typed that may become a registry key or value name: no
// control character and no backslash, which would point into another key.
bool IsSafeRegistryName(const std::u16string& name);
// Case folded as the registry compares names.
bool SameNameIgnoringCase(const std::u16string& a, const std::u16string& b);

// An error box of the string: without caption, or with the string of the
// caption id; the focus then goes to the control.
void ShowError(HWND owner, UINT text, int focus, UINT caption = 0);
void ShowErrorText(HWND owner, const std::u16string& text, int focus, UINT caption);

// Tells the sheet that a page's settings changed.
void TellSheetChanged(HWND page);
// Takes the sheet frame's context help away while a plug-in page is active
// and disables every control without permission.
void ActivatePlugInPage(HWND page, const UiPageContext* context);
void DisableAllControls(HWND page);

// The horizontal extent of a list box grows to hold a name of this many
// characters in its font.
void GrowListExtent(HWND list, size_t length);
// The text of a list box's item; empty for none.
std::u16string ListItemText(HWND list, LRESULT index);
// The index of the item whose text is exactly the name, or -1.
LRESULT FindExactListItem(HWND list, const std::u16string& name);
