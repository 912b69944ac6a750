/*
 * Holds the process-wide text limits, returned by reference and replaced whole.
 */
#include "TextLimits.h"

namespace {
TextLimits g_limits;
}

const TextLimits& GetTextLimits() { return g_limits; }

void SetTextLimits(const TextLimits& limits) { g_limits = limits; }
