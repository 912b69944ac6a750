#include "DibFunctions.h"

#include <cstring>

namespace {

const DWORD kCoreHeader = sizeof(BITMAPCOREHEADER);
const DWORD kInfoHeader = sizeof(BITMAPINFOHEADER);
// The largest information header, of its fifth version.
const DWORD kLargestInfoHeader = 124;

// Resources keep no alignment promise: every field is read byte-wise.
DWORD Read32(LPCVOID dib, size_t offset)
{
    DWORD value;
    std::memcpy(&value, static_cast<const BYTE*>(dib) + offset, sizeof value);
    return value;
}

WORD Read16(LPCVOID dib, size_t offset)
{
    WORD value;
    std::memcpy(&value, static_cast<const BYTE*>(dib) + offset, sizeof value);
    return value;
}

BOOL IsCoreHeader(LPCVOID dib)
{
    return Read32(dib, 0) == kCoreHeader;
}

WORD BitCount(LPCVOID dib)
{
    return IsCoreHeader(dib) ? Read16(dib, 10) : Read16(dib, 14);
}

WORD ColorsOfBitCount(WORD bits)
{
    // 16 bits and more carry their colours in the pixels.
    return bits <= 8 ? WORD(1u << bits) : 0;
}

size_t ColorEntrySize(LPCVOID dib)
{
    return IsCoreHeader(dib) ? sizeof(RGBTRIPLE) : sizeof(RGBQUAD);
}

} // namespace

WORD GetDibWidth(LPCVOID dib)
{
    return IsCoreHeader(dib) ? Read16(dib, 4) : WORD(Read32(dib, 4));
}

WORD GetDibHeight(LPCVOID dib)
{
    return IsCoreHeader(dib) ? Read16(dib, 6) : WORD(Read32(dib, 8));
}

WORD GetDibNumColors(LPCVOID dib)
{
    const WORD bits = BitCount(dib);
    if (!IsCoreHeader(dib) && Read32(dib, 0) > 35 && bits != 24) {
        const DWORD used = Read32(dib, 32);
        if (used != 0)
            return WORD(used);
    }
    return ColorsOfBitCount(bits);
}

LPCVOID GetDibColorTable(LPCVOID dib)
{
    return static_cast<const BYTE*>(dib) + Read32(dib, 0);
}

LPCVOID GetDibBitsAddr(LPCVOID dib)
{
    return static_cast<const BYTE*>(GetDibColorTable(dib)) + GetDibNumColors(dib) * ColorEntrySize(dib);
}

BOOL IsUsableDib(LPCVOID dib, DWORD size)
{
    if (!dib || size < 4)
        return FALSE;
    const DWORD headerSize = Read32(dib, 0);
    if ((headerSize != kCoreHeader && (headerSize < kInfoHeader || headerSize > kLargestInfoHeader)) ||
        headerSize > size)
        return FALSE;
    const bool core = headerSize == kCoreHeader;
    const WORD bits = BitCount(dib);
    const WORD planes = core ? Read16(dib, 8) : Read16(dib, 12);
    if (planes != 1 || (bits != 1 && bits != 4 && bits != 8 && bits != 24 && (core || bits != 32)))
        return FALSE;
    // The readers give 16 bits: a wider or negative (top-down) information
    // header would be read as another size.
    if (!core) {
        const DWORD width = Read32(dib, 4), height = Read32(dib, 8);
        if (width > 0xFFFF || height > 0xFFFF || Read32(dib, 16) != BI_RGB)
            return FALSE;
        // A 24-bit picture's table would lie before the bits where the
        // readers see none.
        const DWORD used = Read32(dib, 32);
        if (used > 256 || (bits <= 8 && used > ColorsOfBitCount(bits)) || (bits == 24 && used != 0))
            return FALSE;
    }
    const size_t width = GetDibWidth(dib), height = GetDibHeight(dib);
    if (width == 0 || height == 0)
        return FALSE;
    const size_t table = size_t(GetDibNumColors(dib)) * ColorEntrySize(dib);
    const size_t stride = (width * bits + 31) / 32 * 4;
    // An image size short of the rows is one that GDI will not draw.
    const DWORD imageSize = core ? 0 : Read32(dib, 20);
    if (imageSize != 0 && imageSize < stride * height)
        return FALSE;
    return size_t(headerSize) + table + stride * height <= size;
}

void ApplyTransfer(LOGPALETTE* entries, PTRANSFERFUNC function)
{
    if (!entries || !function)
        return;
    // The entries run past the record's one declared element.
    PALETTEENTRY* table = entries->palPalEntry;
    for (WORD i = 0; i < entries->palNumEntries; ++i) {
        PALETTEENTRY& entry = table[i];
        const DWORD rgb = DWORD(entry.peRed) << 16 | DWORD(entry.peGreen) << 8 | entry.peBlue;
        const DWORD changed = function(rgb);
        entry.peRed = BYTE(changed >> 16);
        entry.peGreen = BYTE(changed >> 8);
        entry.peBlue = BYTE(changed);
    }
}
