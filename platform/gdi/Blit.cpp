// Stands in for GDI's block transfers (platform/gdi/WinGdi.h): BitBlt,
// StretchBlt and the DIB calls combine pixels by the raster operation into a
// memory DC's bitmap, and record them as an image for the other DCs.
#include <algorithm>
#include <cmath>
#include <cstring>

#include "platform/gdi/internal/Bitmap.h"
#include "platform/gdi/internal/DeviceContext.h"
#include "platform/win32/LastError.h"
#include "platform/win32/WinError.h"

namespace {

struct TRop {
    DWORD code;
    const char* name;
    bool source;
};

const TRop kRops[] = {
    {SRCCOPY, "SRCCOPY", true},     {SRCPAINT, "SRCPAINT", true},     {SRCAND, "SRCAND", true},
    {SRCINVERT, "SRCINVERT", true}, {NOTSRCCOPY, "NOTSRCCOPY", true}, {DSTINVERT, "DSTINVERT", false},
    {PATCOPY, "PATCOPY", false},    {BLACKNESS, "BLACKNESS", false},  {WHITENESS, "WHITENESS", false},
};

const TRop* RopOf(DWORD code)
{
    for (const TRop& rop : kRops)
        if (rop.code == code)
            return &rop;
    return nullptr;
}

const uint32_t kValid = 0xFF000000u;
const uint32_t kRgb = 0x00FFFFFFu;

std::string Ints(std::initializer_list<long> values)
{
    std::string text;
    for (long value : values) {
        text += ' ';
        text += std::to_string(value);
    }
    return text;
}

RECT Intersect(const RECT& a, const RECT& b)
{
    RECT r{std::max(a.left, b.left), std::max(a.top, b.top), std::min(a.right, b.right), std::min(a.bottom, b.bottom)};
    if (r.right <= r.left || r.bottom <= r.top)
        r = RECT{0, 0, 0, 0};
    return r;
}

// A rectangle in device pixels whose width and height keep their signs.
struct TSpan {
    long x;
    long y;
    long cx;
    long cy;
};

TSpan SpanOf(const QvDC& dc, int x, int y, int cx, int cy)
{
    const TDevicePoint a = QvToDevice(dc, x, y);
    const TDevicePoint b = QvToDevice(dc, double(x) + cx, double(y) + cy);
    const long left = std::lround(a.x), top = std::lround(a.y);
    return TSpan{left, top, std::lround(b.x) - left, std::lround(b.y) - top};
}

// Where the pixels come from: a bitmap, its rectangle, and how its colours
// meet the destination's.
struct TSource {
    const TGdiBitmap* bitmap = nullptr;
    long x = 0;                 // top-left of the rectangle, top-down pixels
    long y = 0;
    long cx = 0;                // its size, positive
    long cy = 0;
    bool monoToColor = false;   // 1-bit pixels take the text and background colours
    uint32_t black = 0;         // ... the colour of 0
    uint32_t white = kRgb;      // ... the colour of 1
    bool colorToMono = false;   // the background colour is 1, the rest 0
    uint32_t background = kRgb;
};

uint32_t Convert(const TSource& source, uint32_t pixel)
{
    if (source.monoToColor)
        return pixel ? source.white : source.black;
    if (source.colorToMono)
        return pixel == source.background ? kRgb : 0;
    return pixel;
}

// For each destination column (or row), the source columns it takes:
// [first, last), mirrored already.
struct TRange {
    long first;
    long last;
};

// The ranges of the destination's indices [from, from + taken) of count: a
// destination of any size costs only what is drawn of it.
std::vector<TRange> Ranges(long count, long sourceCount, bool mirrored, bool blocks, long from, long taken)
{
    std::vector<TRange> ranges(static_cast<size_t>(taken));
    for (long i = from; i < from + taken; ++i) {
        long first = long((long long)i * sourceCount / count);
        long last = long((long long)(i + 1) * sourceCount / count);
        if (!blocks || last <= first)
            last = first + 1;
        if (mirrored) {
            const long from = sourceCount - last, to = sourceCount - first;
            first = from;
            last = to;
        }
        ranges[size_t(i - from)] = TRange{first, last};
    }
    return ranges;
}

// Whether each destination pixel takes one source pixel, as it does unless
// a shrink combines them.
bool OnePixelEach(const TSource& source, long width, long height, int mode)
{
    return (width >= source.cx && height >= source.cy) || mode == COLORONCOLOR;
}

// One destination row of pixels that take one source pixel each: the source
// row's pixels at the columns' firsts, kValid where the source has them.
void SampleRow(const TSource& source, const std::vector<TRange>& columns, long sourceRow, uint32_t* out)
{
    const TGdiBitmap& bitmap = *source.bitmap;
    const long y = source.y + sourceRow;
    const size_t count = columns.size();
    if (y < 0 || y >= bitmap.height) {
        std::fill_n(out, count, 0u);
        return;
    }
    const uint32_t* row = bitmap.pixels.data() + size_t(y) * bitmap.width;
    const bool converts = source.monoToColor || source.colorToMono;
    for (size_t i = 0; i < count; ++i) {
        const long x = source.x + columns[i].first;
        if (x < 0 || x >= bitmap.width)
            out[i] = 0;
        else
            out[i] = kValid | (converts ? Convert(source, row[x] & kRgb) : row[x] & kRgb);
    }
}

// A part of a destination: its top-left and size, in pixels of the
// destination rectangle.
struct TWindow {
    long x;
    long y;
    long cx;
    long cy;
};

// The source's pixels at the destination's size by the stretch mode, in the
// window of it, each with kValid set where the source has a pixel: 0 outside
// its bitmap.
std::vector<uint32_t> Resample(const TSource& source, long width, long height, bool mirrorX, bool mirrorY, int mode,
                               const TWindow& window)
{
    const bool blocks = !OnePixelEach(source, width, height, mode);
    const std::vector<TRange> columns = Ranges(width, source.cx, mirrorX, blocks, window.x, window.cx);
    const std::vector<TRange> rows = Ranges(height, source.cy, mirrorY, blocks, window.y, window.cy);
    const TGdiBitmap& bitmap = *source.bitmap;
    std::vector<uint32_t> out(size_t(window.cx) * size_t(window.cy), 0);
    if (!blocks) {
        for (long j = 0; j < window.cy; ++j)
            SampleRow(source, columns, rows[size_t(j)].first, out.data() + size_t(j) * window.cx);
        return out;
    }
    for (long j = 0; j < window.cy; ++j) {
        for (long i = 0; i < window.cx; ++i) {
            uint32_t combined = mode == BLACKONWHITE ? kRgb : 0;
            unsigned long sums[3] = {0, 0, 0};
            unsigned long count = 0;
            for (long sy = rows[size_t(j)].first; sy < rows[size_t(j)].last; ++sy) {
                const long y = source.y + sy;
                if (y < 0 || y >= bitmap.height)
                    continue;
                for (long sx = columns[size_t(i)].first; sx < columns[size_t(i)].last; ++sx) {
                    const long x = source.x + sx;
                    if (x < 0 || x >= bitmap.width)
                        continue;
                    const uint32_t p = Convert(source, bitmap.pixels[size_t(y) * bitmap.width + size_t(x)] & kRgb);
                    ++count;
                    if (mode == BLACKONWHITE)
                        combined &= p;
                    else if (mode == WHITEONBLACK)
                        combined |= p;
                    sums[0] += p >> 16 & 0xFF;
                    sums[1] += p >> 8 & 0xFF;
                    sums[2] += p & 0xFF;
                }
            }
            if (!count)
                continue;
            if (mode == HALFTONE)
                combined = uint32_t((sums[0] + count / 2) / count) << 16 | uint32_t((sums[1] + count / 2) / count) << 8 |
                           uint32_t((sums[2] + count / 2) / count);
            out[size_t(j) * window.cx + size_t(i)] = kValid | combined;
        }
    }
    return out;
}

template <class Operation>
void BlendRow(uint32_t* to, const uint32_t* from, long count, Operation operation)
{
    for (long i = 0; i < count; ++i)
        if (from[i] & kValid)
            to[i] = operation(from[i], to[i]) & kRgb;
}

void Blend(DWORD rop, uint32_t* to, const uint32_t* from, long count, uint32_t pattern)
{
    switch (rop) {
    case SRCCOPY: BlendRow(to, from, count, [](uint32_t s, uint32_t) { return s; }); break;
    case SRCPAINT: BlendRow(to, from, count, [](uint32_t s, uint32_t d) { return s | d; }); break;
    case SRCAND: BlendRow(to, from, count, [](uint32_t s, uint32_t d) { return s & d; }); break;
    case SRCINVERT: BlendRow(to, from, count, [](uint32_t s, uint32_t d) { return s ^ d; }); break;
    case NOTSRCCOPY: BlendRow(to, from, count, [](uint32_t s, uint32_t) { return ~s; }); break;
    case DSTINVERT:
        for (long i = 0; i < count; ++i)
            to[i] = ~to[i] & kRgb;
        break;
    case PATCOPY: std::fill_n(to, count, pattern); break;
    case BLACKNESS: std::fill_n(to, count, 0u); break;
    case WHITENESS: std::fill_n(to, count, kRgb); break;
    default: break;
    }
}

// A source in its bitmap, at the destination's size and wholly inside: its
// rows go straight into the destination, forwards or mirrored.
bool Direct(const TSource& source, long width, long height)
{
    return source.bitmap && width == source.cx && height == source.cy && !source.monoToColor &&
           !source.colorToMono && source.x >= 0 && source.y >= 0 && source.x + source.cx <= source.bitmap->width &&
           source.y + source.cy <= source.bitmap->height;
}

// The source row from its last pixel backwards.
template <class Operation>
void BlendReversed(uint32_t* to, const uint32_t* last, long count, Operation operation)
{
    for (long i = 0; i < count; ++i)
        to[i] = operation(last[-i], to[i]) & kRgb;
}

void BlendMirrored(DWORD rop, uint32_t* to, const uint32_t* last, long count)
{
    switch (rop) {
    case SRCCOPY: BlendReversed(to, last, count, [](uint32_t s, uint32_t) { return s; }); break;
    case SRCPAINT: BlendReversed(to, last, count, [](uint32_t s, uint32_t d) { return s | d; }); break;
    case SRCAND: BlendReversed(to, last, count, [](uint32_t s, uint32_t d) { return s & d; }); break;
    case SRCINVERT: BlendReversed(to, last, count, [](uint32_t s, uint32_t d) { return s ^ d; }); break;
    case NOTSRCCOPY: BlendReversed(to, last, count, [](uint32_t s, uint32_t) { return ~s; }); break;
    default: break;
    }
}

void BlendDirect(DWORD rop, uint32_t* to, const uint32_t* from, long count)
{
    switch (rop) {
    case SRCCOPY: std::memcpy(to, from, size_t(count) * sizeof(uint32_t)); break;
    case SRCPAINT: for (long i = 0; i < count; ++i) to[i] |= from[i] & kRgb; break;
    case SRCAND: for (long i = 0; i < count; ++i) to[i] &= from[i] | kValid; break;
    case SRCINVERT: for (long i = 0; i < count; ++i) to[i] ^= from[i] & kRgb; break;
    case NOTSRCCOPY: for (long i = 0; i < count; ++i) to[i] = ~from[i] & kRgb; break;
    default: break;
    }
}

// The transfer onto a memory DC's bitmap: the destination rectangle (its
// corners ordered) inside the bitmap and the clip gets the operation.
void OntoBitmap(QvDC& to, TGdiBitmap& target, const TRop& rop, const TSource& source, const TSpan& span, bool mirrorX,
                bool mirrorY)
{
    const long left = std::min(span.x, span.x + span.cx), top = std::min(span.y, span.y + span.cy);
    const long width = std::labs(span.cx), height = std::labs(span.cy);
    // In long arithmetic: the rectangle may lie far outside the bitmap.
    long areaLeft = std::max(left, 0L), areaTop = std::max(top, 0L);
    long areaRight = std::min(left + width, long(target.width)), areaBottom = std::min(top + height, long(target.height));
    if (to.state.clipped) {
        areaLeft = std::max(areaLeft, long(to.state.clip.left));
        areaTop = std::max(areaTop, long(to.state.clip.top));
        areaRight = std::min(areaRight, long(to.state.clip.right));
        areaBottom = std::min(areaBottom, long(to.state.clip.bottom));
    }
    if (areaRight <= areaLeft || areaBottom <= areaTop)
        return;
    const RECT area{LONG(areaLeft), LONG(areaTop), LONG(areaRight), LONG(areaBottom)};
    QvBitmapRead(target);
    const uint32_t pattern = QvColorPixel(to.state.brushInfo.lbColor);
    const long count = area.right - area.left;
    if (!rop.source) {
        for (long y = area.top; y < area.bottom; ++y)
            Blend(rop.code, target.pixels.data() + size_t(y) * target.width + area.left, nullptr, count, pattern);
    } else if (Direct(source, width, height) && source.bitmap != &target) {
        for (long y = area.top; y < area.bottom; ++y) {
            const long row = source.y + (mirrorY ? height - 1 - (y - top) : y - top);
            const uint32_t* from = source.bitmap->pixels.data() + size_t(row) * source.bitmap->width + source.x;
            uint32_t* to = target.pixels.data() + size_t(y) * target.width + area.left;
            if (mirrorX)
                BlendMirrored(rop.code, to, from + (width - 1 - (area.left - left)), count);
            else
                BlendDirect(rop.code, to, from + (area.left - left), count);
        }
    } else if (OnePixelEach(source, width, height, to.state.stretchMode)) {
        // Row by row, so that a mirror or a plain stretch needs no picture's copy.
        const std::vector<TRange> columns = Ranges(width, source.cx, mirrorX, false, area.left - left, count);
        const std::vector<TRange> rows =
            Ranges(height, source.cy, mirrorY, false, area.top - top, area.bottom - area.top);
        std::vector<uint32_t> line(static_cast<size_t>(count));
        for (long y = area.top; y < area.bottom; ++y) {
            SampleRow(source, columns, rows[size_t(y - area.top)].first, line.data());
            Blend(rop.code, target.pixels.data() + size_t(y) * target.width + area.left, line.data(), count, pattern);
        }
    } else {
        const TWindow window{area.left - left, area.top - top, count, area.bottom - area.top};
        const std::vector<uint32_t> pixels =
            Resample(source, width, height, mirrorX, mirrorY, to.state.stretchMode, window);
        for (long y = area.top; y < area.bottom; ++y)
            Blend(rop.code, target.pixels.data() + size_t(y) * target.width + area.left,
                  pixels.data() + size_t(y - area.top) * count, count, pattern);
    }
    QvBitmapChanged(target);
}

// The transfer onto a DC that records: an image of the source's pixels over
// the destination rectangle, at the source's size when it grows, so that a
// printer's page does not carry the picture at its own resolution.
TGdiRecord ImageRecord(const QvDC& to, const TRop& rop, const TSource& source, const TSpan& span, bool mirrorX,
                       bool mirrorY, const std::string& line)
{
    TGdiRecord record;
    record.op = TGdiRecord::Image;
    record.line = line;
    record.rop = rop.code;
    record.stretchMode = to.state.stretchMode;
    record.brush = to.state.brushInfo;
    const long left = std::min(span.x, span.x + span.cx), top = std::min(span.y, span.y + span.cy);
    const long width = std::labs(span.cx), height = std::labs(span.cy);
    record.points = {TDevicePoint{double(left), double(top)}, TDevicePoint{double(left + width), double(top + height)}};
    if (rop.source) {
        const long cx = std::min(width, source.cx), cy = std::min(height, source.cy);
        record.imageWidth = int(cx);
        record.imageHeight = int(cy);
        record.image =
            std::make_shared<const std::vector<uint32_t>>(
                Resample(source, cx, cy, mirrorX, mirrorY, to.state.stretchMode, TWindow{0, 0, cx, cy}));
    }
    return record;
}

TGdiRecord Mark(const std::string& line)
{
    TGdiRecord record;
    record.op = TGdiRecord::Mark;
    record.line = line;
    return record;
}

std::string BitmapLine(const TGdiBitmap* bitmap)
{
    return bitmap ? "  bitmap" + Ints({bitmap->width, bitmap->height, bitmap->bitsPixel}) : std::string();
}

// The source's lines, indented, as the display list shows what was copied.
void MarkSourceLines(QvDC& to, const std::vector<TGdiRecord>& drawn)
{
    for (const TGdiRecord& record : drawn)
        if (record.op != TGdiRecord::PageStart && record.op != TGdiRecord::PageEnd)
            QvRecord(to, Mark("  " + record.line));
}

// The pixels of the source's bitmap, or of a DIB, onto the destination.
void Transfer(QvDC& to, const TRop& rop, const TSource& source, const TSpan& span, bool mirrorX, bool mirrorY,
              const std::string& bitmapLine)
{
    if (std::shared_ptr<TGdiBitmap> target = QvSurfaceOf(to)) {
        OntoBitmap(to, *target, rop, source, span, mirrorX, mirrorY);
        if (!bitmapLine.empty())
            QvRecord(to, Mark(bitmapLine));
        return;
    }
    QvRecord(to, ImageRecord(to, rop, source, span, mirrorX, mirrorY, bitmapLine));
}

// What a memory DC without a bitmap of its own drew, copied to x, y: the
// source's point xSource, ySource lands there, inside the rectangle and clip.
void Replay(QvDC& to, const std::vector<TGdiRecord>& drawn, const RECT& area, const TDevicePoint& origin)
{
    const TDevicePoint by{double(area.left) - origin.x, double(area.top) - origin.y};
    const bool wasClipped = to.state.clipped;
    const RECT wasClip = to.state.clip;
    auto shiftRect = [&](RECT& rect) {
        rect.left += LONG(by.x);
        rect.right += LONG(by.x);
        rect.top += LONG(by.y);
        rect.bottom += LONG(by.y);
    };
    for (TGdiRecord record : drawn) {
        if (record.op == TGdiRecord::PageStart || record.op == TGdiRecord::PageEnd)
            continue;
        for (TDevicePoint& point : record.points) {
            point.x += by.x;
            point.y += by.y;
        }
        record.origin.x += by.x;
        record.origin.y += by.y;
        shiftRect(record.rect);
        RECT clip = area;
        if (record.clipped) {
            shiftRect(record.clip);
            clip = Intersect(clip, record.clip);
        }
        if (wasClipped)
            clip = Intersect(clip, wasClip);
        record.line = "  " + record.line;
        to.state.clipped = true;
        to.state.clip = clip;
        QvRecord(to, std::move(record));
    }
    to.state.clipped = wasClipped;
    to.state.clip = wasClip;
}

BOOL Invalid()
{
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
}

// How a source's colours meet the destination's: the monochrome rules.
void MatchColors(TSource& source, const QvDC& to, const TGdiBitmap* target, bool sourceIsDdb, COLORREF sourceBackground)
{
    const bool sourceMono = source.bitmap->bitsPixel == 1 && sourceIsDdb;
    const bool targetMono = target && target->bitsPixel == 1;
    if (sourceMono && !targetMono) {
        source.monoToColor = true;
        source.black = QvColorPixel(to.state.textColor);
        source.white = QvColorPixel(to.state.bkColor);
    } else if (!sourceMono && targetMono) {
        source.colorToMono = true;
        source.background = QvColorPixel(sourceBackground);
    }
}

BOOL Stretch(HDC dc, int x, int y, int cx, int cy, HDC sourceDc, int xSource, int ySource, int cxSource, int cySource,
             DWORD code, bool stretched)
{
    const TRop* rop = RopOf(code);
    CDcLock to(dc);
    if (!to || !rop)
        return Invalid();
    CDcLock from(sourceDc);
    if (rop->source && !from)
        return Invalid();
    const std::string name = stretched ? "StretchBlt" : "BitBlt";
    std::string line = name + Ints({x, y, cx, cy, xSource, ySource});
    if (stretched)
        line += Ints({cxSource, cySource});
    line += std::string(" ") + rop->name;
    const TSpan span = SpanOf(*to, x, y, cx, cy);
    std::shared_ptr<TGdiBitmap> target = QvSurfaceOf(*to);
    if (!rop->source) {
        if (target) {
            QvRecord(*to, Mark(line));
            OntoBitmap(*to, *target, *rop, TSource{}, span, false, false);
        } else {
            QvRecord(*to, ImageRecord(*to, *rop, TSource{}, span, false, false, line));
        }
        return TRUE;
    }
    // A copy, since the source may be the destination itself.
    const std::vector<TGdiRecord> drawn = from->records;
    std::shared_ptr<TGdiBitmap> pixels = QvSurfaceOf(*from);
    if (!pixels) {
        if (code != SRCCOPY || (stretched && (cx != cxSource || cy != cySource)))
            return Invalid();
        QvRecord(*to, Mark(line));
        const RECT area = QvToDeviceRect(*to, RECT{x, y, x + cx, y + cy});
        Replay(*to, drawn, area, QvToDevice(*from, xSource, ySource));
        return TRUE;
    }
    const TSpan at = SpanOf(*from, xSource, ySource, stretched ? cxSource : cx, stretched ? cySource : cy);
    TSource source;
    // The source copied first when it is the destination's own bitmap.
    TGdiBitmap copy;
    if (pixels == target) {
        copy.width = pixels->width;
        copy.height = pixels->height;
        copy.bitsPixel = pixels->bitsPixel;
        copy.pixels = pixels->pixels;
        source.bitmap = &copy;
    } else {
        QvBitmapRead(*pixels);
        source.bitmap = pixels.get();
    }
    source.x = std::min(at.x, at.x + at.cx);
    source.y = std::min(at.y, at.y + at.cy);
    source.cx = std::labs(at.cx);
    source.cy = std::labs(at.cy);
    MatchColors(source, *to, target.get(), !pixels->dibSection, from->state.bkColor);
    const bool mirrorX = (span.cx < 0) != (at.cx < 0), mirrorY = (span.cy < 0) != (at.cy < 0);
    QvRecord(*to, Mark(line));
    MarkSourceLines(*to, drawn);
    if (source.cx && source.cy && span.cx && span.cy)
        Transfer(*to, *rop, source, span, mirrorX, mirrorY, BitmapLine(pixels.get()));
    return TRUE;
}

// A DIB's header read for the DC, its palette indices given their colours.
bool ReadDib(const QvDC& dc, const BITMAPINFO* info, UINT usage, TDibFormat& format)
{
    std::string reason;
    if (!QvReadDibHeader(info, SIZE_MAX, usage, format, reason))
        return false;
    if (usage == DIB_PAL_COLORS)
        QvResolvePaletteIndices(format, QvPaletteOf(dc));
    return true;
}

// A DIB's pixels as a bitmap of its own; false for a header that is wrong.
bool DibBitmap(const QvDC& dc, const void* bits, const BITMAPINFO* info, UINT usage, TGdiBitmap& bitmap,
               TDibFormat& format)
{
    if (!bits || !ReadDib(dc, info, usage, format))
        return false;
    bitmap.width = format.width;
    bitmap.height = format.height;
    bitmap.bitsPixel = format.bitCount;
    QvDecodeDib(format, static_cast<const BYTE*>(bits), bitmap.pixels);
    return true;
}

} // namespace

extern "C" BOOL WINAPI BitBlt(HDC dc, int x, int y, int cx, int cy, HDC source, int xSource, int ySource, DWORD rop)
{
    return Stretch(dc, x, y, cx, cy, source, xSource, ySource, cx, cy, rop, false);
}

extern "C" BOOL WINAPI StretchBlt(HDC dc, int x, int y, int cx, int cy, HDC source, int xSource, int ySource,
                                  int cxSource, int cySource, DWORD rop)
{
    return Stretch(dc, x, y, cx, cy, source, xSource, ySource, cxSource, cySource, rop, true);
}

extern "C" int WINAPI SetStretchBltMode(HDC dc, int mode)
{
    CDcLock locked(dc);
    if (!locked || mode < BLACKONWHITE || mode > HALFTONE)
        return 0;
    std::swap(locked->state.stretchMode, mode);
    return mode;
}

extern "C" int WINAPI GetStretchBltMode(HDC dc)
{
    CDcLock locked(dc);
    return locked ? locked->state.stretchMode : 0;
}

extern "C" int WINAPI StretchDIBits(HDC dc, int x, int y, int cx, int cy, int xSource, int ySource, int cxSource,
                                    int cySource, const void* bits, const BITMAPINFO* info, UINT usage, DWORD code)
{
    const TRop* rop = RopOf(code);
    CDcLock to(dc);
    TGdiBitmap dib;
    TDibFormat format;
    if (!to || !rop || !DibBitmap(*to, bits, info, usage, dib, format))
        return Invalid();
    TSource source;
    source.bitmap = &dib;
    source.x = std::min(xSource, xSource + cxSource);
    source.cx = std::labs(cxSource);
    source.cy = std::labs(cySource);
    // A bottom-up DIB counts its rows from the bottom.
    const long low = std::min(ySource, ySource + cySource);
    source.y = format.topDown ? low : format.height - low - source.cy;
    std::shared_ptr<TGdiBitmap> target = QvSurfaceOf(*to);
    MatchColors(source, *to, target.get(), false, to->state.bkColor);
    const TSpan span = SpanOf(*to, x, y, cx, cy);
    const bool mirrorX = (span.cx < 0) != (cxSource < 0), mirrorY = (span.cy < 0) != (cySource < 0);
    QvRecord(*to, Mark("StretchDIBits" + Ints({x, y, cx, cy, xSource, ySource, cxSource, cySource}) + " " + rop->name));
    if (source.cx && source.cy && span.cx && span.cy)
        Transfer(*to, *rop, source, span, mirrorX, mirrorY, BitmapLine(&dib));
    return int(source.cy);
}

extern "C" int WINAPI SetDIBitsToDevice(HDC dc, int x, int y, DWORD cx, DWORD cy, int xSource, int ySource,
                                        UINT startScan, UINT lines, const void* bits, const BITMAPINFO* info,
                                        UINT usage)
{
    CDcLock to(dc);
    TDibFormat format;
    if (!to || !bits || !ReadDib(*to, info, usage, format) || startScan >= UINT(format.height) ||
        lines == 0) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return 0;
    }
    // What lies past the DIB is not drawn.
    cx = std::min(cx, DWORD(format.width));
    cy = std::min(cy, DWORD(format.height));
    // The bits hold the scans given alone: a band of the DIB.
    const int band = int(std::min<UINT>(lines, UINT(format.height) - startScan));
    TDibFormat part = format;
    part.height = band;
    part.imageSize = part.stride * size_t(band);
    TGdiBitmap dib;
    dib.width = format.width;
    dib.height = band;
    dib.bitsPixel = format.bitCount;
    QvDecodeDib(part, static_cast<const BYTE*>(bits), dib.pixels);
    const long bandTop = format.topDown ? long(startScan) : format.height - long(startScan) - band;
    TSource source;
    source.bitmap = &dib;
    source.x = xSource;
    source.cx = long(cx);
    source.cy = long(cy);
    source.y = (format.topDown ? ySource : format.height - ySource - long(cy)) - bandTop;
    std::shared_ptr<TGdiBitmap> target = QvSurfaceOf(*to);
    MatchColors(source, *to, target.get(), false, to->state.bkColor);
    const TSpan span = SpanOf(*to, x, y, int(cx), int(cy));
    QvRecord(*to, Mark("SetDIBitsToDevice" + Ints({x, y, long(cx), long(cy), xSource, ySource, long(startScan),
                                                   long(lines)})));
    if (cx && cy)
        Transfer(*to, *RopOf(SRCCOPY), source, span, false, false, BitmapLine(&dib));
    return band;
}
