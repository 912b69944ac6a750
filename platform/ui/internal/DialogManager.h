#pragma once
// What the controls need of the dialog manager, inside the platform library.
#include <memory>
#include <vector>

#include "platform/ui/WindowObject.h"

// The control's group: its siblings from the nearest WS_GROUP at or before it
// up to the next WS_GROUP, in the order they were made.
std::vector<HWND> QvDialogGroup(HWND control);
// The object of a window of the dialog class.
std::unique_ptr<QvWindowObject> QvMakeDialogWindow();
