/*
 * Turns the raw bytes of a page escape into a checked TWatermarkEscapeRecord. Fields are copied
 * out by their offsets, the DEVMODE is reached through the pointer in the record, and the caller's
 * record is written only after the last check has passed.
 */
#include "WatermarkEscapeRecord.h"

#include <cmath>
#include <cstddef>
#include <cstring>

#include "platform/pscore/PrintOemUI.h"

namespace {

constexpr size_t kPageAt = offsetof(QVLOGICALPAGE, pageNumber);
constexpr size_t kDevModeAt = offsetof(QVLOGICALPAGE, devMode);
constexpr size_t kPageBoxAt = offsetof(QVLOGICALPAGE, box);
constexpr size_t kScaleAt = offsetof(QVLOGICALPAGE, scale);
// Stops the build if the structure's layout, for instance with another pointer size, no longer
// ends the scale at byte 108.
static_assert(kScaleAt + sizeof(float) == kWatermarkEscapeRecordSize);
// Far beyond the largest sheet at the highest resolution, and small enough
// that the placement's sums stay inside a LONG.
constexpr LONG kPageBoxLimit = 1000000;
// A logical page is reduced or at most enlarged a little.
constexpr float kLargestScale = 4;
constexpr WORD kShortestDevMode = offsetof(DEVMODEW, dmPrintQuality) + sizeof(short);

template <class T>
T Field(const BYTE* record, size_t at)
{
    // Copied bytewise because the data need not be aligned for T.
    T value;
    std::memcpy(&value, record + at, sizeof(value));
    return value;
}

bool Inside(LONG value) { return value >= -kPageBoxLimit && value <= kPageBoxLimit; }

}

BOOL ReadWatermarkEscapeRecord(const void* data, size_t size, TWatermarkEscapeRecord* record)
{
    if (!data || size < kWatermarkEscapeRecordSize || !record)
        return FALSE;
    const BYTE* bytes = static_cast<const BYTE*>(data);
    const auto* dm = Field<const BYTE*>(bytes, kDevModeAt);
    if (!dm)
        return FALSE;
    // Checked before the copy below, which uses it as its length.
    const WORD dmSize = Field<WORD>(dm, offsetof(DEVMODEW, dmSize));
    if (dmSize < kShortestDevMode || dmSize > sizeof(DEVMODEW))
        return FALSE;
    TWatermarkEscapeRecord read{};
    read.page = Field<int>(bytes, kPageAt);
    std::memcpy(&read.dm, dm, dmSize);
    const LONG left = Field<LONG>(bytes, kPageBoxAt);
    const LONG top = Field<LONG>(bytes, kPageBoxAt + 4);
    const LONG right = Field<LONG>(bytes, kPageBoxAt + 8);
    const LONG bottom = Field<LONG>(bytes, kPageBoxAt + 12);
    if (!Inside(left) || !Inside(top) || !Inside(right) || !Inside(bottom))
        return FALSE;
    read.pageBox.box = RECT{left, top, right, bottom};
    const float scale = Field<float>(bytes, kScaleAt);
    // NaN would slip through both comparisons, so it needs the test of its own.
    if (!std::isfinite(scale) || scale <= 0 || scale > kLargestScale)
        return FALSE;
    read.pageBox.scale = scale;
    *record = read;
    return TRUE;
}
