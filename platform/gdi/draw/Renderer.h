#pragma once
// Draws recorded calls with cairo, inside the drawing module only.
#include <vector>

#include <cairo.h>

#include "platform/gdi/internal/DeviceContext.h"

// Draws records [begin, end) on cr, whose user space is in device units.
void QvRenderRecords(cairo_t* cr, const std::vector<TGdiRecord>& records, size_t begin, size_t end);
