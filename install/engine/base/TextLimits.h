#pragma once
// How much of a text file the installer takes in, so that a crafted script or
// settings file cannot exhaust memory: longer lines are reported and skipped,
// keys and sections past the bounds are refused. One setting per process.
#include <cstddef>

struct TextLimits
{
    size_t maxLineLength = 65536;
    size_t maxSectionKeys = 100000;
    size_t maxSections = 100000;
};

const TextLimits& GetTextLimits();
void SetTextLimits(const TextLimits& limits);
