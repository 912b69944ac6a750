#pragma once
// The base units of a dialog font, inside the platform library.
#include <string>

#include "platform/gdi/WinGdi.h"

// The average character width and the height in pixels of the font of that
// size and face on the screen, as the dialog manager maps dialog units with:
// 4 horizontal units are the width, 8 vertical ones the height.
SIZE QvDialogBaseUnits(int pointSize, const std::string& face);
