#pragma once
// The host's font families for the font enumeration, inside the drawing
// module only.
#include <vector>

#include "platform/gdi/internal/Drawing.h"

// Each family once, sorted by name; empty when fontconfig has none.
std::vector<TFontFamily> QvHostFontFamilies();
