// Stands in for GDI's bitmaps and DIBs (platform/gdi/WinGdi.h): pixels kept
// as cairo's RGB24 surfaces have them, every DIB header checked against what
// it may claim before a pixel is read.
#include <algorithm>
#include <atomic>
#include <climits>
#include <cmath>
#include <cstdint>
#include <cstring>

#include "platform/gdi/internal/Bitmap.h"
#include "platform/gdi/internal/DeviceContext.h"
#include "platform/gdi/internal/Drawing.h"
#include "platform/win32/LastError.h"
#include "platform/win32/WinError.h"

namespace {

std::atomic<size_t> g_pixelLimit{size_t(64) << 20};

DWORD Read32(const BYTE* at)
{
    return DWORD(at[0]) | DWORD(at[1]) << 8 | DWORD(at[2]) << 16 | DWORD(at[3]) << 24;
}

WORD Read16(const BYTE* at)
{
    return WORD(at[0] | at[1] << 8);
}

bool KnownBitCount(int bits)
{
    return bits == 1 || bits == 4 || bits == 8 || bits == 24 || bits == 32;
}

bool WithinLimit(long long width, long long height)
{
    return width > 0 && height > 0 && width <= INT_MAX && height <= INT_MAX &&
           (unsigned long long)width * (unsigned long long)height <= g_pixelLimit.load();
}

size_t DibStride(int width, int bits)
{
    return ((size_t(width) * size_t(bits) + 31) / 32) * 4;
}

// A DDB's rows are whole 16-bit words, as CreateBitmap takes them.
size_t DdbStride(int width, int bits)
{
    return ((size_t(width) * size_t(bits) + 15) / 16) * 2;
}

// Pixels of rows in the layout of Windows' bitmaps (BGR bytes, indices packed
// from the high bit) to 0x00RRGGBB.
uint32_t ReadPixel(const BYTE* row, int x, int bits, const std::vector<COLORREF>& colors)
{
    switch (bits) {
    case 1: return QvColorPixel(colors[(row[x >> 3] >> (7 - (x & 7))) & 1]);
    case 4: return QvColorPixel(colors[(row[x >> 1] >> ((x & 1) ? 0 : 4)) & 0xF]);
    case 8: return QvColorPixel(colors[row[x]]);
    case 24: return uint32_t(row[3 * x + 2]) << 16 | uint32_t(row[3 * x + 1]) << 8 | row[3 * x];
    default: return uint32_t(row[4 * x + 2]) << 16 | uint32_t(row[4 * x + 1]) << 8 | row[4 * x];
    }
}

// Remembers the last colour looked up: pictures repeat their colours.
class CNearest
{
public:
    explicit CNearest(const std::vector<COLORREF>& palette) : m_palette(palette) {}
    size_t operator()(uint32_t pixel)
    {
        if (!m_known || pixel != m_pixel) {
            m_pixel = pixel;
            m_index = QvNearestColor(m_palette, pixel);
            m_known = true;
        }
        return m_index;
    }

private:
    const std::vector<COLORREF>& m_palette;
    bool m_known = false;
    uint32_t m_pixel = 0;
    size_t m_index = 0;
};

void WriteRow(BYTE* row, const uint32_t* pixels, int width, int bits, CNearest& nearest)
{
    if (bits <= 8)
        std::memset(row, 0, (size_t(width) * size_t(bits) + 7) / 8);
    for (int x = 0; x < width; ++x) {
        const uint32_t p = pixels[x];
        switch (bits) {
        case 1: row[x >> 3] |= BYTE((nearest(p) & 1) << (7 - (x & 7))); break;
        case 4: row[x >> 1] |= BYTE((nearest(p) & 0xF) << ((x & 1) ? 0 : 4)); break;
        case 8: row[x] = BYTE(nearest(p)); break;
        case 24:
            row[3 * x] = BYTE(p);
            row[3 * x + 1] = BYTE(p >> 8);
            row[3 * x + 2] = BYTE(p >> 16);
            break;
        default:
            row[4 * x] = BYTE(p);
            row[4 * x + 1] = BYTE(p >> 8);
            row[4 * x + 2] = BYTE(p >> 16);
            row[4 * x + 3] = 0;
            break;
        }
    }
}

// The bitmap behind a handle, or null.
std::shared_ptr<TGdiBitmap> BitmapOf(HGDIOBJ handle)
{
    std::shared_ptr<TGdiObject> object = QvGdiObject(handle);
    return object && object->kind == TGdiKind::Bitmap ? object->image : nullptr;
}

int CompatibleBits(const QvDC* dc)
{
    if (!dc)
        return 32;
    if (dc->kind == TDcKind::Memory) {
        std::shared_ptr<TGdiBitmap> surface = QvSurfaceOf(*dc);
        return surface ? surface->bitsPixel : 1;
    }
    return dc->profile.bitsPixel;
}

HBITMAP Fail(DWORD error)
{
    SetLastError(error);
    return NULL;
}

} // namespace

size_t QvSetBitmapPixelLimit(size_t pixels)
{
    return pixels ? g_pixelLimit.exchange(pixels) : g_pixelLimit.load();
}

size_t QvBitmapPixelLimit()
{
    return g_pixelLimit.load();
}

std::vector<COLORREF> QvDefaultPalette(int bitsPixel)
{
    std::vector<COLORREF> palette;
    switch (bitsPixel) {
    case 1: palette = {RGB(0, 0, 0), RGB(255, 255, 255)}; break;
    case 4:
        palette = {RGB(0, 0, 0),       RGB(128, 0, 0),   RGB(0, 128, 0),   RGB(128, 128, 0),
                   RGB(0, 0, 128),     RGB(128, 0, 128), RGB(0, 128, 128), RGB(192, 192, 192),
                   RGB(128, 128, 128), RGB(255, 0, 0),   RGB(0, 255, 0),   RGB(255, 255, 0),
                   RGB(0, 0, 255),     RGB(255, 0, 255), RGB(0, 255, 255), RGB(255, 255, 255)};
        break;
    case 8:
        for (int r = 0; r < 6; ++r)
            for (int g = 0; g < 6; ++g)
                for (int b = 0; b < 6; ++b)
                    palette.push_back(RGB(r * 51, g * 51, b * 51));
        for (int i = 0; i < 40; ++i) {
            const int grey = (i + 1) * 255 / 41;
            palette.push_back(RGB(grey, grey, grey));
        }
        break;
    default: break;
    }
    return palette;
}

size_t QvNearestColor(const std::vector<COLORREF>& palette, uint32_t pixel)
{
    const int r = int(pixel >> 16 & 0xFF), g = int(pixel >> 8 & 0xFF), b = int(pixel & 0xFF);
    size_t best = 0;
    long bestDistance = LONG_MAX;
    for (size_t i = 0; i < palette.size(); ++i) {
        const int dr = GetRValue(palette[i]) - r, dg = GetGValue(palette[i]) - g, db = GetBValue(palette[i]) - b;
        const long distance = long(dr) * dr + long(dg) * dg + long(db) * db;
        if (distance < bestDistance) {
            best = i;
            bestDistance = distance;
            if (distance == 0)
                break;
        }
    }
    return best;
}

std::shared_ptr<TGdiBitmap> QvNewBitmap(int width, int height, int bitsPixel)
{
    if (!KnownBitCount(bitsPixel) || width <= 0 || height <= 0)
        return nullptr;
    if (!WithinLimit(width, height)) {
        SetLastError(ERROR_NOT_ENOUGH_MEMORY);
        return nullptr;
    }
    auto bitmap = std::make_shared<TGdiBitmap>();
    bitmap->width = width;
    bitmap->height = height;
    bitmap->bitsPixel = bitsPixel;
    bitmap->palette = QvDefaultPalette(bitsPixel);
    // New bitmaps are black, as Windows leaves them.
    bitmap->pixels.assign(size_t(width) * size_t(height), 0);
    return bitmap;
}

void QvBitmapChanged(TGdiBitmap& bitmap)
{
    if (bitmap.bitsPixel <= 8) {
        CNearest nearest(bitmap.palette);
        for (uint32_t& pixel : bitmap.pixels)
            pixel = QvColorPixel(bitmap.palette[nearest(pixel)]);
    }
    if (!bitmap.dibSection)
        return;
    CNearest nearest(bitmap.palette);
    for (int y = 0; y < bitmap.height; ++y) {
        const int row = bitmap.topDown ? y : bitmap.height - 1 - y;
        WriteRow(bitmap.bits.get() + size_t(row) * bitmap.stride, bitmap.pixels.data() + size_t(y) * bitmap.width,
                 bitmap.width, bitmap.bitsPixel, nearest);
    }
}

void QvBitmapRead(TGdiBitmap& bitmap)
{
    if (!bitmap.dibSection)
        return;
    std::vector<COLORREF> colors = bitmap.palette;
    colors.resize(bitmap.bitsPixel <= 8 ? size_t(1) << bitmap.bitsPixel : 0, RGB(0, 0, 0));
    for (int y = 0; y < bitmap.height; ++y) {
        const int row = bitmap.topDown ? y : bitmap.height - 1 - y;
        const BYTE* bits = bitmap.bits.get() + size_t(row) * bitmap.stride;
        uint32_t* out = bitmap.pixels.data() + size_t(y) * bitmap.width;
        for (int x = 0; x < bitmap.width; ++x)
            out[x] = ReadPixel(bits, x, bitmap.bitsPixel, colors);
    }
}

bool QvReadDibHeader(const void* info, size_t available, UINT usage, TDibFormat& format, std::string& reason,
                     bool withColors)
{
    format = TDibFormat();
    const BYTE* at = static_cast<const BYTE*>(info);
    if (!at || available < 4)
        return (reason = "no header", false);
    if (usage != DIB_RGB_COLORS && usage != DIB_PAL_COLORS)
        return (reason = "usage " + std::to_string(usage), false);
    const DWORD size = Read32(at);
    long long width = 0, height = 0;
    int planes = 0;
    DWORD used = 0, compression = BI_RGB, imageSize = 0;
    size_t entry = 4;
    if (size == sizeof(BITMAPCOREHEADER)) {
        if (available < size)
            return (reason = "header past the data", false);
        width = Read16(at + 4);
        height = Read16(at + 6);
        planes = Read16(at + 8);
        format.bitCount = Read16(at + 10);
        entry = usage == DIB_PAL_COLORS ? sizeof(WORD) : sizeof(RGBTRIPLE);
    } else if (size >= sizeof(BITMAPINFOHEADER) && size <= 124) {
        if (available < size)
            return (reason = "header past the data", false);
        width = LONG(Read32(at + 4));
        height = LONG(Read32(at + 8));
        planes = Read16(at + 12);
        format.bitCount = Read16(at + 14);
        compression = Read32(at + 16);
        imageSize = Read32(at + 20);
        used = Read32(at + 32);
        entry = usage == DIB_PAL_COLORS ? sizeof(WORD) : sizeof(RGBQUAD);
    } else {
        return (reason = "header size " + std::to_string(size), false);
    }
    if (planes != 1 || !KnownBitCount(format.bitCount))
        return (reason = "bit count " + std::to_string(format.bitCount) + " in " + std::to_string(planes) + " planes",
                false);
    if (compression != BI_RGB)
        return (reason = "compression " + std::to_string(compression), false);
    if (height < 0) {
        format.topDown = true;
        height = -height;
    }
    if (width <= 0 || height <= 0)
        return (reason = "size " + std::to_string(width) + "x" + std::to_string(height), false);
    if (!WithinLimit(width, height))
        return (reason = "size past the pixel limit", false);
    const size_t most = format.bitCount <= 8 ? size_t(1) << format.bitCount : 256;
    if (used > most)
        return (reason = "colour count " + std::to_string(used), false);
    const size_t count = used ? used : (format.bitCount <= 8 ? most : 0);
    format.width = int(width);
    format.height = int(height);
    format.headerSize = size + (withColors ? count * entry : 0);
    if (format.headerSize > available)
        return (reason = "colour table past the data", false);
    format.stride = DibStride(format.width, format.bitCount);
    format.imageSize = format.stride * size_t(format.height);
    if (imageSize && imageSize < format.imageSize)
        return (reason = "image size " + std::to_string(imageSize) + " shorter than its rows", false);
    if (format.bitCount <= 8) {
        // Indices past the table given are black.
        format.colors.assign(most, RGB(0, 0, 0));
        for (size_t i = 0; withColors && i < count; ++i) {
            const BYTE* c = at + size + i * entry;
            if (usage == DIB_PAL_COLORS)
                format.indices.push_back(Read16(c));
            else
                format.colors[i] = RGB(c[2], c[1], c[0]);
        }
    }
    return true;
}

void QvResolvePaletteIndices(TDibFormat& format, const std::vector<PALETTEENTRY>& palette)
{
    for (size_t i = 0; i < format.indices.size() && i < format.colors.size(); ++i) {
        const WORD index = format.indices[i];
        format.colors[i] = index < palette.size()
                               ? RGB(palette[index].peRed, palette[index].peGreen, palette[index].peBlue)
                               : RGB(0, 0, 0);
    }
}

void QvDecodeDib(const TDibFormat& format, const BYTE* bits, std::vector<uint32_t>& pixels)
{
    pixels.resize(size_t(format.width) * size_t(format.height));
    for (int row = 0; row < format.height; ++row) {
        const int y = format.topDown ? row : format.height - 1 - row;
        const BYTE* in = bits + size_t(row) * format.stride;
        uint32_t* out = pixels.data() + size_t(y) * format.width;
        for (int x = 0; x < format.width; ++x)
            out[x] = ReadPixel(in, x, format.bitCount, format.colors);
    }
}

extern "C" HBITMAP WINAPI CreateBitmap(int width, int height, UINT planes, UINT bitCount, const void* bits)
{
    if (planes != 1 || !KnownBitCount(int(bitCount)) || width < 0 || height < 0)
        return Fail(ERROR_INVALID_PARAMETER);
    if (width == 0 || height == 0)
        return QvAddBitmap(QvNewBitmap(1, 1, 1));
    std::shared_ptr<TGdiBitmap> bitmap = QvNewBitmap(width, height, int(bitCount));
    if (!bitmap)
        return NULL;
    if (bits) {
        const size_t stride = DdbStride(width, int(bitCount));
        std::vector<COLORREF> colors = bitmap->palette;
        colors.resize(bitCount <= 8 ? size_t(1) << bitCount : 0, RGB(0, 0, 0));
        for (int y = 0; y < height; ++y) {
            const BYTE* row = static_cast<const BYTE*>(bits) + size_t(y) * stride;
            for (int x = 0; x < width; ++x)
                bitmap->pixels[size_t(y) * width + x] = ReadPixel(row, x, int(bitCount), colors);
        }
    }
    return QvAddBitmap(bitmap);
}

extern "C" HBITMAP WINAPI CreateCompatibleBitmap(HDC dc, int width, int height)
{
    CDcLock locked(dc);
    if (!locked || width < 0 || height < 0)
        return Fail(ERROR_INVALID_PARAMETER);
    if (width == 0 || height == 0)
        return QvAddBitmap(QvNewBitmap(1, 1, 1));
    return QvAddBitmap(QvNewBitmap(width, height, CompatibleBits(&*locked)));
}

extern "C" HBITMAP WINAPI CreateDIBitmap(HDC dc, const BITMAPINFOHEADER* header, DWORD init, const void* bits,
                                         const BITMAPINFO* info, UINT usage)
{
    CDcLock locked(dc);
    if (dc && !locked)
        return Fail(ERROR_INVALID_PARAMETER);
    TDibFormat format;
    std::string reason;
    // The header alone gives the size: no colour table follows it.
    if (!QvReadDibHeader(header, SIZE_MAX, DIB_RGB_COLORS, format, reason, false))
        return Fail(ERROR_INVALID_PARAMETER);
    std::shared_ptr<TGdiBitmap> bitmap = QvNewBitmap(format.width, format.height, CompatibleBits(dc ? &*locked : nullptr));
    if (!bitmap)
        return NULL;
    if (init & CBM_INIT) {
        TDibFormat given;
        if (!bits || !QvReadDibHeader(info, SIZE_MAX, usage, given, reason) || (usage == DIB_PAL_COLORS && !locked))
            return Fail(ERROR_INVALID_PARAMETER);
        if (usage == DIB_PAL_COLORS)
            QvResolvePaletteIndices(given, QvPaletteOf(*locked));
        std::vector<uint32_t> pixels;
        QvDecodeDib(given, static_cast<const BYTE*>(bits), pixels);
        // The rows given land at the top or bottom, as their order says.
        const int rows = std::min(given.height, bitmap->height), columns = std::min(given.width, bitmap->width);
        for (int y = 0; y < rows; ++y) {
            const int from = given.topDown ? y : given.height - rows + y;
            const int to = given.topDown ? y : bitmap->height - rows + y;
            std::copy_n(pixels.data() + size_t(from) * given.width, columns,
                        bitmap->pixels.data() + size_t(to) * bitmap->width);
        }
        QvBitmapChanged(*bitmap);
    }
    return QvAddBitmap(bitmap);
}

extern "C" HBITMAP WINAPI CreateDIBSection(HDC dc, const BITMAPINFO* info, UINT usage, void** bits, HANDLE section,
                                           DWORD offset)
{
    if (bits)
        *bits = nullptr;
    TDibFormat format;
    std::string reason;
    CDcLock locked(dc);
    if (section || offset || !QvReadDibHeader(info, SIZE_MAX, usage, format, reason) ||
        (usage == DIB_PAL_COLORS && !locked))
        return Fail(ERROR_INVALID_PARAMETER);
    if (usage == DIB_PAL_COLORS)
        QvResolvePaletteIndices(format, QvPaletteOf(*locked));
    std::shared_ptr<TGdiBitmap> bitmap = QvNewBitmap(format.width, format.height, format.bitCount);
    if (!bitmap)
        return NULL;
    if (format.bitCount <= 8)
        bitmap->palette = format.colors;
    bitmap->dibSection = true;
    bitmap->topDown = format.topDown;
    bitmap->stride = format.stride;
    bitmap->bits.reset(new BYTE[format.imageSize]());
    QvBitmapRead(*bitmap);
    HBITMAP handle = QvAddBitmap(bitmap);
    if (handle && bits)
        *bits = bitmap->bits.get();
    return handle;
}

extern "C" int WINAPI GetDIBits(HDC dc, HBITMAP handle, UINT start, UINT lines, LPVOID bits, LPBITMAPINFO info,
                                UINT usage)
{
    CDcLock guard(dc);
    std::shared_ptr<TGdiBitmap> bitmap = BitmapOf(handle);
    if (!bitmap || !info || usage != DIB_RGB_COLORS) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return 0;
    }
    BITMAPINFOHEADER& header = info->bmiHeader;
    const bool core = header.biSize == sizeof(BITMAPCOREHEADER);
    if (!core && (header.biSize < sizeof(BITMAPINFOHEADER) || header.biSize > 124)) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return 0;
    }
    auto* coreHeader = reinterpret_cast<BITMAPCOREHEADER*>(info);
    int bitCount = core ? coreHeader->bcBitCount : header.biBitCount;
    if (!bits && bitCount == 0) {
        // The bitmap's own format, without a colour table.
        if (core) {
            coreHeader->bcWidth = WORD(bitmap->width);
            coreHeader->bcHeight = WORD(bitmap->height);
            coreHeader->bcPlanes = 1;
            coreHeader->bcBitCount = WORD(bitmap->bitsPixel);
        } else {
            header.biWidth = bitmap->width;
            header.biHeight = bitmap->height;
            header.biPlanes = 1;
            header.biBitCount = WORD(bitmap->bitsPixel);
            header.biCompression = BI_RGB;
            header.biSizeImage = DWORD(DibStride(bitmap->width, bitmap->bitsPixel) * size_t(bitmap->height));
            header.biClrUsed = header.biClrImportant = 0;
        }
        return bitmap->height;
    }
    const long long width = core ? coreHeader->bcWidth : header.biWidth;
    long long height = core ? coreHeader->bcHeight : header.biHeight;
    const bool topDown = height < 0;
    height = topDown ? -height : height;
    if (!KnownBitCount(bitCount) || (!core && header.biCompression != BI_RGB) || width <= 0 || height <= 0 ||
        !WithinLimit(width, height)) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return 0;
    }
    const std::vector<COLORREF> palette =
        bitCount == bitmap->bitsPixel ? bitmap->palette : QvDefaultPalette(bitCount);
    const size_t stride = DibStride(int(width), bitCount);
    if (!core)
        header.biSizeImage = DWORD(stride * size_t(height));
    if (bitCount <= 8) {
        const size_t count = size_t(1) << bitCount;
        BYTE* table = reinterpret_cast<BYTE*>(info) + (core ? sizeof(BITMAPCOREHEADER) : header.biSize);
        for (size_t i = 0; i < count; ++i) {
            const COLORREF c = i < palette.size() ? palette[i] : RGB(0, 0, 0);
            BYTE* e = table + i * (core ? 3 : 4);
            e[0] = GetBValue(c);
            e[1] = GetGValue(c);
            e[2] = GetRValue(c);
            if (!core)
                e[3] = 0;
        }
        if (!core)
            header.biClrUsed = 0;
    }
    if (!bits)
        return int(height);
    QvBitmapRead(*bitmap);
    const int rows = int(std::min<long long>(height, bitmap->height));
    const int columns = int(std::min<long long>(width, bitmap->width));
    std::vector<uint32_t> line(size_t(width), 0);
    CNearest nearest(palette);
    int copied = 0;
    for (UINT k = start; k < start + lines && k < UINT(rows); ++k) {
        // Row k counts from the bottom of a bottom-up DIB.
        const int y = topDown ? int(k) : bitmap->height - 1 - int(k);
        std::copy_n(bitmap->pixels.data() + size_t(y) * bitmap->width, columns, line.data());
        WriteRow(static_cast<BYTE*>(bits) + size_t(k - start) * stride, line.data(), int(width), bitCount, nearest);
        ++copied;
    }
    return copied;
}

namespace {

COLORREF PicturePixel(QvDC& dc, int x, int y)
{
    const int width = dc.profile.physicalWidth, height = dc.profile.physicalHeight;
    const TDevicePoint at = QvToDevice(dc, x, y);
    const long px = std::lround(at.x), py = std::lround(at.y);
    if (px < 0 || py < 0 || px >= width || py >= height)
        return CLR_INVALID;
    if (dc.picturePixels.empty() || dc.pictureRecords != dc.records.size()) {
        IGdiDrawing* drawing = QvGdiDrawing();
        if (!drawing)
            return CLR_INVALID;
        dc.picturePixels.assign(size_t(width) * size_t(height), 0x00FFFFFFu);
        if (!drawing->Paint(dc.records, 0, dc.records.size(), dc.picturePixels.data(), width, height)) {
            dc.picturePixels.clear();
            return CLR_INVALID;
        }
        dc.pictureRecords = dc.records.size();
    }
    return QvPixelColor(dc.picturePixels[size_t(py) * size_t(width) + size_t(px)]);
}

} // namespace

extern "C" COLORREF WINAPI GetPixel(HDC dc, int x, int y)
{
    CDcLock locked(dc);
    std::shared_ptr<TGdiBitmap> surface = locked ? QvSurfaceOf(*locked) : nullptr;
    if (!surface)
        return locked && locked->picture ? PicturePixel(*locked, x, y) : CLR_INVALID;
    const TDevicePoint at = QvToDevice(*locked, x, y);
    const long px = std::lround(at.x), py = std::lround(at.y);
    if (px < 0 || py < 0 || px >= surface->width || py >= surface->height)
        return CLR_INVALID;
    QvBitmapRead(*surface);
    return QvPixelColor(surface->pixels[size_t(py) * surface->width + size_t(px)]);
}

extern "C" COLORREF WINAPI SetPixel(HDC dc, int x, int y, COLORREF color)
{
    CDcLock locked(dc);
    if (!locked)
        return COLORREF(-1);
    std::shared_ptr<TGdiBitmap> surface = QvSurfaceOf(*locked);
    const TDevicePoint at = QvToDevice(*locked, x, y);
    const long px = std::lround(at.x), py = std::lround(at.y);
    if (surface && (px < 0 || py < 0 || px >= surface->width || py >= surface->height))
        return COLORREF(-1);
    // One pixel's fill, which renders into a surface and shows elsewhere.
    TGdiRecord record;
    record.op = TGdiRecord::Fill;
    record.line = "SetPixel " + std::to_string(x) + " " + std::to_string(y) + " " + QvDescribeColor(color);
    record.brush = LOGBRUSH{BS_SOLID, color, 0};
    record.points = {TDevicePoint{double(px), double(py)}, TDevicePoint{double(px + 1), double(py + 1)}};
    QvRecord(*locked, std::move(record));
    if (!surface)
        return color;
    return QvPixelColor(surface->pixels[size_t(py) * surface->width + size_t(px)]);
}

HBITMAP QvCreateBitmapFromPackedDib(const BYTE* dib, size_t size)
{
    TDibFormat format;
    std::string reason;
    if (!QvReadDibHeader(dib, size, DIB_RGB_COLORS, format, reason) || size - format.headerSize < format.imageSize)
        return Fail(ERROR_INVALID_PARAMETER);
    std::shared_ptr<TGdiBitmap> bitmap = QvNewBitmap(format.width, format.height, 32);
    if (!bitmap)
        return NULL;
    QvDecodeDib(format, dib + format.headerSize, bitmap->pixels);
    return QvAddBitmap(bitmap);
}

bool QvPackedDibOfBmpFile(const std::vector<BYTE>& file, std::vector<BYTE>& dib)
{
    dib.clear();
    const size_t fileHeader = sizeof(BITMAPFILEHEADER);
    if (file.size() < fileHeader + 4 || file[0] != 'B' || file[1] != 'M')
        return false;
    const size_t offset = Read32(file.data() + 10);
    TDibFormat format;
    std::string reason;
    if (!QvReadDibHeader(file.data() + fileHeader, file.size() - fileHeader, DIB_RGB_COLORS, format, reason))
        return false;
    // The rows start behind the table at the earliest, and end inside the file.
    if (offset < fileHeader + format.headerSize || offset > file.size() || file.size() - offset < format.imageSize)
        return false;
    dib.assign(file.begin() + fileHeader, file.begin() + long(fileHeader + format.headerSize));
    dib.insert(dib.end(), file.begin() + long(offset), file.begin() + long(offset + format.imageSize));
    return true;
}
