#pragma once
// The engine's driver list, filled once as the engine initialises: read from
// the hand-written "Drivers.ini" of the configuration folder, or built from
// the INF files of the product's driver folders.
#include "base/StdStr.h"

// Empties the process-wide driver list first. Without the file, the driver
// folders of 98, NT 4 and 2000 are the product description's, with their
// language texts resolved, under the media root (the folder above the
// program's); the list then holds exactly what their INF files describe.
void LoadDriversIni(bool fromFile);
