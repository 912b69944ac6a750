#pragma once
// The input of the per-page escape that announces a logical page when pages
// are placed several to a sheet or in reverse order: its page number, the
// public DEVMODE its sender points to, its page box and its scale.
#include "Watermark.h"

// The record is read up to its scale, the last of its parts used here.
constexpr size_t kWatermarkEscapeRecordSize = 108;

struct TWatermarkEscapeRecord {
    int page;
    DEVMODEW dm;  // the public part only, zero past the sender's dmSize
    TWatermarkPageBox pageBox;
};

// FALSE unless the record holds all 108 bytes, its DEVMODE pointer is set
// and that DEVMODE's size lies between its print quality and the public
// part's size, the page box's corners lie within a million device units and
// the scale is a finite value above 0 and at most 4.
BOOL ReadWatermarkEscapeRecord(const void* data, size_t size, TWatermarkEscapeRecord* record);
