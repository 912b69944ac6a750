#pragma once
// What the dialog manager and the controls need of the window table beyond the
// Windows calls, inside the platform library only.
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "platform/ui/WindowObject.h"

// Runs what on the window's object with the window's lock held; false when
// the handle is no (longer a) window. Defined with the table.
bool QvWithWindowObject(HWND window, const std::function<void(QvWindowObject&)>& what);
// The direct child windows of parent, in the order they were made (the tab
// order of a dialog). Defined with the table.
std::vector<HWND> QvChildWindows(HWND parent);
