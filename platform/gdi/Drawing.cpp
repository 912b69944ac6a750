// Stands in for GDI's drawing and text calls: each is recorded in the DC's
// display list (platform/gdi/WinGdi.h), with its geometry in device units for
// the renderer.
#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>

#include "platform/gdi/internal/DeviceContext.h"
#include "platform/gdi/internal/Drawing.h"
#include "platform/win32/LastError.h"
#include "platform/win32/WinError.h"

namespace {

const double kPi = 3.14159265358979323846;

std::string Ints(std::initializer_list<long> values)
{
    std::string text;
    for (long value : values) {
        text += ' ';
        text += std::to_string(value);
    }
    return text;
}

std::string Quoted(const std::string& text)
{
    std::string quoted = "\"";
    for (char c : text) {
        if (c == '"' || c == '\\')
            quoted += '\\';
        if (c == '\n')
            quoted += "\\n";
        else if (c == '\r')
            quoted += "\\r";
        else if (c == '\t')
            quoted += "\\t";
        else
            quoted += c;
    }
    return quoted + "\"";
}

std::string TextOf(LPCSTR text, int count)
{
    if (!text)
        return std::string();
    return count < 0 ? std::string(text) : std::string(text, size_t(count));
}

double PenWidth(const QvDC& dc, const LOGPEN& pen)
{
    return pen.lopnWidth.x <= 0 ? 1.0 : std::max(1.0, QvLengthToDevice(dc, pen.lopnWidth.x, false));
}

TGdiRecord Shape(const QvDC& dc, TGdiRecord::Op op, const std::string& line)
{
    TGdiRecord record;
    record.op = op;
    record.line = line;
    record.pen = dc.state.penInfo;
    record.rop2 = dc.state.rop2;
    record.penWidth = PenWidth(dc, dc.state.penInfo);
    record.brush = dc.state.brushInfo;
    return record;
}

void AddFill(QvDC& dc, const std::string& line, const RECT& logical, const LOGBRUSH& brush)
{
    TGdiRecord record = Shape(dc, TGdiRecord::Fill, line);
    const RECT device = QvToDeviceRect(dc, logical);
    record.points = {TDevicePoint{double(device.left), double(device.top)},
                     TDevicePoint{double(device.right), double(device.bottom)}};
    record.brush = brush;
    QvRecord(dc, std::move(record));
}

bool BrushOf(HBRUSH handle, LOGBRUSH& brush)
{
    std::shared_ptr<TGdiObject> object = QvGdiObject(handle);
    if (!object || object->kind != TGdiKind::Brush)
        return false;
    brush = object->brush;
    return true;
}

// The current font on the device: its em size there, and the module that
// measures it.
struct DeviceFont {
    LOGFONTA font;
    double em;
    IGdiDrawing& drawing;

    TTextMeasure Measure(const std::string& text) const { return drawing.Measure(font, em, text); }
};

DeviceFont FontOf(IGdiDrawing& drawing, const QvDC& dc)
{
    const LOGFONTA& font = dc.state.fontInfo;
    const double height = QvLengthToDevice(dc, font.lfHeight, true);
    return DeviceFont{font, drawing.EmSize(font, height, dc.profile.dpiY), drawing};
}

// One line of text with its baseline origin in device units.
TGdiRecord TextRecord(const QvDC& dc, const DeviceFont& font, const std::string& text, TDevicePoint origin)
{
    TGdiRecord record;
    record.op = TGdiRecord::Text;
    record.font = font.font;
    record.emSize = font.em;
    record.angle = font.font.lfEscapement / 10.0;
    record.origin = origin;
    record.text = text;
    record.textColor = dc.state.textColor;
    record.opaque = dc.state.bkMode == OPAQUE;
    record.bkColor = dc.state.bkColor;
    record.pen = dc.state.penInfo;
    record.penWidth = PenWidth(dc, dc.state.penInfo);
    record.brush = dc.state.brushInfo;
    return record;
}

// Text at a reference point by the DC's alignment; moves the current
// position on with TA_UPDATECP.
bool RecordText(QvDC& dc, int x, int y, const std::string& text, TGdiRecord&& prototype, const std::string& line)
{
    IGdiDrawing* drawing = QvGdiDrawing();
    if (!drawing)
        return false;
    const DeviceFont font = FontOf(*drawing, dc);
    const TTextMeasure measure = font.Measure(text);
    const bool update = dc.state.textAlign & TA_UPDATECP;
    const POINT reference = update ? dc.state.position : POINT{x, y};
    const TDevicePoint at = QvToDevice(dc, reference.x, reference.y);
    const double angle = font.font.lfEscapement / 10.0 * kPi / 180.0;
    const TDevicePoint along{std::cos(angle), -std::sin(angle)};
    const TDevicePoint down{std::sin(angle), std::cos(angle)};
    double advance = 0;
    switch (dc.state.textAlign & TA_CENTER) {
    case TA_CENTER: advance = -measure.width / 2; break;
    case TA_RIGHT: advance = -measure.width; break;
    default: break;
    }
    double drop = 0;
    switch (dc.state.textAlign & TA_BASELINE) {
    case TA_BASELINE: break;
    case TA_BOTTOM: drop = -measure.descent; break;
    default: drop = measure.ascent; break;
    }
    TGdiRecord record = TextRecord(dc, font, text, TDevicePoint{at.x + advance * along.x + drop * down.x,
                                                                at.y + advance * along.y + drop * down.y});
    record.hasRect = prototype.hasRect;
    record.rect = prototype.rect;
    record.rectOpaque = prototype.rectOpaque;
    record.rectClips = prototype.rectClips;
    record.line = line;
    record.inPath = dc.inPath;
    QvRecord(dc, std::move(record));
    if (update) {
        const double width = QvLengthToLogical(dc, measure.width, false);
        const UINT horizontal = dc.state.textAlign & TA_CENTER;
        if (horizontal == TA_LEFT)
            dc.state.position.x += LONG(std::lround(width));
        else if (horizontal == TA_RIGHT)
            dc.state.position.x -= LONG(std::lround(width));
    }
    return true;
}

// The text as DrawText shows it: "&" marks the next character as the
// mnemonic (hidden here) and "&&" is one "&".
std::string WithoutPrefixes(const std::string& text)
{
    std::string shown;
    for (size_t i = 0; i < text.size(); ++i) {
        if (text[i] == '&' && i + 1 < text.size())
            ++i;
        else if (text[i] == '&')
            continue;
        shown += text[i];
    }
    return shown;
}

std::vector<std::string> Paragraphs(const std::string& text, bool singleLine)
{
    std::vector<std::string> lines(1);
    for (size_t i = 0; i < text.size(); ++i) {
        const char c = text[i];
        if (!singleLine && (c == '\n' || c == '\r')) {
            if (c == '\r' && i + 1 < text.size() && text[i + 1] == '\n')
                ++i;
            lines.emplace_back();
        } else if (c == '\t') {
            lines.back() += "        ";
        } else if (c == '\n' || c == '\r') {
            lines.back() += ' ';
        } else {
            lines.back() += c;
        }
    }
    return lines;
}

// Lines of the paragraph no wider than width, broken at spaces; a word wider
// than the whole width keeps a line of its own.
std::vector<std::string> Wrap(const DeviceFont& font, const std::string& paragraph, double width)
{
    std::vector<std::string> lines;
    std::string line;
    size_t at = 0;
    while (at <= paragraph.size()) {
        size_t end = paragraph.find(' ', at);
        if (end == std::string::npos)
            end = paragraph.size();
        const std::string word = paragraph.substr(at, end - at);
        const std::string candidate = line.empty() ? word : line + " " + word;
        if (!line.empty() && font.Measure(candidate).width > width) {
            lines.push_back(line);
            line = word;
        } else {
            line = candidate;
        }
        at = end + 1;
    }
    lines.push_back(line);
    return lines;
}

// The line cut at the end with "..." so that it fits the width.
std::string WithEllipsis(const DeviceFont& font, const std::string& line, double width)
{
    if (font.Measure(line).width <= width)
        return line;
    std::string kept = line;
    while (!kept.empty()) {
        // Drop one whole UTF-8 character.
        do
            kept.pop_back();
        while (!kept.empty() && (BYTE(kept.back()) & 0xC0) == 0x80);
        if (!kept.empty() && (BYTE(kept.back()) & 0xC0) == 0xC0)
            kept.pop_back();
        if (font.Measure(kept + "...").width <= width)
            break;
    }
    return kept + "...";
}

std::string DrawTextFlags(UINT format)
{
    struct Flag {
        UINT value;
        const char* name;
    };
    static const Flag kFlags[] = {
        {DT_CENTER, "DT_CENTER"},         {DT_RIGHT, "DT_RIGHT"},           {DT_VCENTER, "DT_VCENTER"},
        {DT_BOTTOM, "DT_BOTTOM"},         {DT_WORDBREAK, "DT_WORDBREAK"},   {DT_SINGLELINE, "DT_SINGLELINE"},
        {DT_EXPANDTABS, "DT_EXPANDTABS"}, {DT_NOCLIP, "DT_NOCLIP"},         {DT_EXTERNALLEADING, "DT_EXTERNALLEADING"},
        {DT_CALCRECT, "DT_CALCRECT"},     {DT_NOPREFIX, "DT_NOPREFIX"},     {DT_END_ELLIPSIS, "DT_END_ELLIPSIS"},
    };
    std::string text;
    UINT rest = format;
    for (const Flag& flag : kFlags)
        if (format & flag.value) {
            if (!text.empty())
                text += '|';
            text += flag.name;
            rest &= ~flag.value;
        }
    if (rest) {
        if (!text.empty())
            text += '|';
        text += std::to_string(rest);
    }
    return text.empty() ? "DT_LEFT" : text;
}

} // namespace

// ---- lines and shapes --------------------------------------------------------

extern "C" BOOL WINAPI MoveToEx(HDC dc, int x, int y, LPPOINT previous)
{
    CDcLock locked(dc);
    if (!locked)
        return FALSE;
    if (previous)
        *previous = locked->state.position;
    locked->state.position = POINT{x, y};
    return TRUE;
}

extern "C" int WINAPI SetROP2(HDC dc, int mix)
{
    CDcLock locked(dc);
    if (!locked || (mix != R2_COPYPEN && mix != R2_NOT)) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return 0;
    }
    std::swap(locked->state.rop2, mix);
    return mix;
}

extern "C" int WINAPI GetROP2(HDC dc)
{
    CDcLock locked(dc);
    return locked ? locked->state.rop2 : 0;
}

namespace {

std::string DescribeMix(int mix)
{
    return mix == R2_NOT ? " R2_NOT" : "";
}

// The style of a dotted or dashed pen runs on over the segments of one call.
void AddLine(QvDC& dc, const std::string& name, POINT from, POINT to, long styleStart = 0)
{
    TGdiRecord record = Shape(dc, TGdiRecord::Line,
                              name + Ints({from.x, from.y, to.x, to.y}) + " " + QvDescribePen(dc.state.penInfo) +
                                  DescribeMix(dc.state.rop2) + " " + QvDescribeMapMode(dc.state.mapMode));
    record.points = {QvToDevice(dc, from.x, from.y), QvToDevice(dc, to.x, to.y)};
    record.styleStart = styleStart;
    record.inPath = dc.inPath;
    QvRecord(dc, std::move(record));
}

// The pixels a cosmetic line steps through: its longer side in device units.
long Steps(const QvDC& dc, POINT from, POINT to)
{
    const TDevicePoint a = QvToDevice(dc, from.x, from.y), b = QvToDevice(dc, to.x, to.y);
    return std::max(std::labs(std::lround(b.x) - std::lround(a.x)), std::labs(std::lround(b.y) - std::lround(a.y)));
}

} // namespace

extern "C" BOOL WINAPI LineTo(HDC dc, int x, int y)
{
    CDcLock locked(dc);
    if (!locked)
        return FALSE;
    AddLine(*locked, "LineTo", locked->state.position, POINT{x, y});
    locked->state.position = POINT{x, y};
    return TRUE;
}

extern "C" BOOL WINAPI Polyline(HDC dc, const POINT* points, int count)
{
    CDcLock locked(dc);
    if (!locked || !points || count < 2) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    long styleStart = 0;
    for (int i = 1; i < count; ++i) {
        AddLine(*locked, "Polyline", points[i - 1], points[i], styleStart);
        styleStart += Steps(*locked, points[i - 1], points[i]);
    }
    return TRUE;
}

namespace {

BOOL RecordBox(HDC dc, TGdiRecord::Op op, const char* name, int left, int top, int right, int bottom)
{
    CDcLock locked(dc);
    if (!locked)
        return FALSE;
    TGdiRecord record = Shape(*locked, op,
                              name + Ints({left, top, right, bottom}) + " " + QvDescribePen(locked->state.penInfo) +
                                  " " + QvDescribeBrush(locked->state.brushInfo) + " " +
                                  QvDescribeMapMode(locked->state.mapMode));
    const RECT device = QvToDeviceRect(*locked, RECT{left, top, right, bottom});
    record.points = {TDevicePoint{double(device.left), double(device.top)},
                     TDevicePoint{double(device.right), double(device.bottom)}};
    record.inPath = locked->inPath;
    QvRecord(*locked, std::move(record));
    return TRUE;
}

} // namespace

extern "C" BOOL WINAPI Rectangle(HDC dc, int left, int top, int right, int bottom)
{
    return RecordBox(dc, TGdiRecord::Rect, "Rectangle", left, top, right, bottom);
}

extern "C" BOOL WINAPI Ellipse(HDC dc, int left, int top, int right, int bottom)
{
    return RecordBox(dc, TGdiRecord::Ellipse, "Ellipse", left, top, right, bottom);
}

extern "C" int WINAPI FillRect(HDC dc, const RECT* rect, HBRUSH brush)
{
    CDcLock locked(dc);
    LOGBRUSH info{};
    if (!locked || !rect || !BrushOf(brush, info))
        return 0;
    AddFill(*locked,
            "FillRect" + Ints({rect->left, rect->top, rect->right, rect->bottom}) + " " + QvDescribeBrush(info) + " " +
                QvDescribeMapMode(locked->state.mapMode),
            *rect, info);
    return 1;
}

extern "C" int WINAPI FrameRect(HDC dc, const RECT* rect, HBRUSH brush)
{
    CDcLock locked(dc);
    LOGBRUSH info{};
    if (!locked || !rect || !BrushOf(brush, info))
        return 0;
    const RECT& r = *rect;
    // One logical unit inside the rectangle, as four bars.
    const std::string line = "FrameRect" + Ints({r.left, r.top, r.right, r.bottom}) + " " + QvDescribeBrush(info) +
                             " " + QvDescribeMapMode(locked->state.mapMode);
    const int unit = locked->state.mapMode == MM_TEXT ? 1 : -1;
    AddFill(*locked, line, RECT{r.left, r.top, r.right, r.top + unit}, info);
    AddFill(*locked, "", RECT{r.left, r.bottom - unit, r.right, r.bottom}, info);
    AddFill(*locked, "", RECT{r.left, r.top, r.left + 1, r.bottom}, info);
    AddFill(*locked, "", RECT{r.right - 1, r.top, r.right, r.bottom}, info);
    return 1;
}

extern "C" BOOL WINAPI GradientFill(HDC dc, PTRIVERTEX vertices, ULONG vertexCount, PVOID mesh, ULONG meshCount,
                                    ULONG mode)
{
    CDcLock locked(dc);
    if (!locked || !vertices || !mesh || (mode != GRADIENT_FILL_RECT_H && mode != GRADIENT_FILL_RECT_V))
        return FALSE;
    const auto* rects = static_cast<const GRADIENT_RECT*>(mesh);
    for (ULONG i = 0; i < meshCount; ++i)
        if (rects[i].UpperLeft >= vertexCount || rects[i].LowerRight >= vertexCount)
            return FALSE;
    for (ULONG i = 0; i < meshCount; ++i) {
        const TRIVERTEX& a = vertices[rects[i].UpperLeft];
        const TRIVERTEX& b = vertices[rects[i].LowerRight];
        const COLORREF from = RGB(a.Red >> 8, a.Green >> 8, a.Blue >> 8);
        const COLORREF to = RGB(b.Red >> 8, b.Green >> 8, b.Blue >> 8);
        TGdiRecord record = Shape(*locked, TGdiRecord::Gradient,
                                  "GradientFill" + Ints({a.x, a.y, b.x, b.y}) + " " + QvDescribeColor(from) + " " +
                                      QvDescribeColor(to) +
                                      (mode == GRADIENT_FILL_RECT_V ? " GRADIENT_FILL_RECT_V" : " GRADIENT_FILL_RECT_H") +
                                      " " + QvDescribeMapMode(locked->state.mapMode));
        record.points = {QvToDevice(*locked, a.x, a.y), QvToDevice(*locked, b.x, b.y)};
        record.colors[0] = from;
        record.colors[1] = to;
        record.vertical = mode == GRADIENT_FILL_RECT_V;
        QvRecord(*locked, std::move(record));
    }
    return TRUE;
}

// ---- paths -------------------------------------------------------------------

namespace {

// A path call; draws need a path that EndPath closed, and use it up.
BOOL PathCall(HDC dc, TGdiRecord::Op op, const char* name)
{
    CDcLock locked(dc);
    if (!locked)
        return FALSE;
    const bool draws = op == TGdiRecord::PathStroke || op == TGdiRecord::PathFill || op == TGdiRecord::PathStrokeFill;
    if ((draws && !locked->hasPath) || (op == TGdiRecord::PathEnd && !locked->inPath))
        return FALSE;
    std::string line = name;
    if (op == TGdiRecord::PathStroke || op == TGdiRecord::PathStrokeFill)
        line += " " + QvDescribePen(locked->state.penInfo);
    if (op == TGdiRecord::PathFill || op == TGdiRecord::PathStrokeFill)
        line += " " + QvDescribeBrush(locked->state.brushInfo);
    QvRecord(*locked, Shape(*locked, op, line));
    locked->inPath = op == TGdiRecord::PathBegin;
    locked->hasPath = op == TGdiRecord::PathEnd;
    return TRUE;
}

} // namespace

extern "C" BOOL WINAPI BeginPath(HDC dc)
{
    return PathCall(dc, TGdiRecord::PathBegin, "BeginPath");
}

extern "C" BOOL WINAPI EndPath(HDC dc)
{
    return PathCall(dc, TGdiRecord::PathEnd, "EndPath");
}

extern "C" BOOL WINAPI StrokePath(HDC dc)
{
    return PathCall(dc, TGdiRecord::PathStroke, "StrokePath");
}

extern "C" BOOL WINAPI FillPath(HDC dc)
{
    return PathCall(dc, TGdiRecord::PathFill, "FillPath");
}

extern "C" BOOL WINAPI StrokeAndFillPath(HDC dc)
{
    return PathCall(dc, TGdiRecord::PathStrokeFill, "StrokeAndFillPath");
}

// ---- text --------------------------------------------------------------------

extern "C" BOOL WINAPI TextOutA(HDC dc, int x, int y, LPCSTR text, int count)
{
    CDcLock locked(dc);
    if (!locked || (!text && count > 0))
        return FALSE;
    const std::string shown = TextOf(text, std::max(0, count));
    return RecordText(*locked, x, y, shown, TGdiRecord{},
                      "TextOut" + Ints({x, y}) + " " + Quoted(shown) + " " + QvDescribeTextState(locked->state));
}

extern "C" BOOL WINAPI ExtTextOutA(HDC dc, int x, int y, UINT options, const RECT* rect, LPCSTR text, UINT count,
                                   const INT*)
{
    CDcLock locked(dc);
    if (!locked || (!text && count > 0))
        return FALSE;
    const std::string shown = TextOf(text, int(count));
    TGdiRecord prototype;
    std::string line = "ExtTextOut" + Ints({x, y});
    std::string flags;
    if (options & ETO_OPAQUE)
        flags = "ETO_OPAQUE";
    if (options & ETO_CLIPPED)
        flags += flags.empty() ? "ETO_CLIPPED" : "|ETO_CLIPPED";
    line += " " + (flags.empty() ? std::string("0") : flags);
    if (rect && (options & (ETO_OPAQUE | ETO_CLIPPED))) {
        line += Ints({rect->left, rect->top, rect->right, rect->bottom});
        prototype.hasRect = true;
        prototype.rect = QvToDeviceRect(*locked, *rect);
        prototype.rectOpaque = options & ETO_OPAQUE;
        prototype.rectClips = options & ETO_CLIPPED;
    }
    line += " " + Quoted(shown) + " " + QvDescribeTextState(locked->state);
    return RecordText(*locked, x, y, shown, std::move(prototype), line);
}

extern "C" int WINAPI DrawTextA(HDC dc, LPCSTR text, int count, LPRECT rect, UINT format)
{
    CDcLock locked(dc);
    if (!locked || !rect || !text)
        return 0;
    QvDC& context = *locked;
    const std::string original = TextOf(text, count);
    const std::string shown = (format & DT_NOPREFIX) ? original : WithoutPrefixes(original);
    IGdiDrawing* drawing = QvGdiDrawing();
    if (!drawing)
        return 0;
    const DeviceFont font = FontOf(*drawing, context);
    const TTextMeasure cell = font.Measure("");
    const double lineHeight = std::round(cell.ascent + cell.descent);
    const RECT box = QvToDeviceRect(context, *rect);
    const double width = box.right - box.left;

    const bool singleLine = format & DT_SINGLELINE;
    std::vector<std::string> lines;
    for (const std::string& paragraph : Paragraphs(shown, singleLine)) {
        if ((format & DT_WORDBREAK) && !singleLine) {
            for (const std::string& wrapped : Wrap(font, paragraph, width))
                lines.push_back(wrapped);
        } else {
            lines.push_back((format & DT_END_ELLIPSIS) ? WithEllipsis(font, paragraph, width) : paragraph);
        }
    }
    std::vector<double> widths;
    double widest = 0;
    for (const std::string& line : lines) {
        widths.push_back(font.Measure(line).width);
        widest = std::max(widest, widths.back());
    }
    const double height = lineHeight * double(lines.size());
    const long logicalHeight = std::lround(QvLengthToLogical(context, height, true));
    const std::string call = "DrawText" + Ints({rect->left, rect->top, rect->right, rect->bottom}) + " " +
                             DrawTextFlags(format) + " " + Quoted(original) + " " +
                             QvDescribeTextState(context.state);
    if (format & DT_CALCRECT) {
        const long logicalWidth = std::lround(QvLengthToLogical(context, std::ceil(widest), false));
        if (!(format & DT_WORDBREAK) || singleLine || logicalWidth > 0)
            rect->right = rect->left + LONG(logicalWidth);
        const bool upwards = context.state.mapMode != MM_TEXT;
        rect->bottom = rect->top + LONG(upwards ? -logicalHeight : logicalHeight);
        return int(logicalHeight);
    }
    double top = box.top;
    if (singleLine && (format & DT_VCENTER))
        top = box.top + std::floor((box.bottom - box.top - lineHeight) / 2);
    else if (singleLine && (format & DT_BOTTOM))
        top = box.bottom - lineHeight;
    for (size_t i = 0; i < lines.size(); ++i) {
        double left = box.left;
        if (format & DT_CENTER)
            left = box.left + std::floor((width - widths[i]) / 2);
        else if (format & DT_RIGHT)
            left = box.right - widths[i];
        TGdiRecord record =
            TextRecord(context, font, lines[i], TDevicePoint{left, top + lineHeight * double(i) + cell.ascent});
        record.angle = 0;
        record.line = i == 0 ? call : "";
        record.inPath = context.inPath;
        if (!(format & DT_NOCLIP)) {
            record.hasRect = true;
            record.rectClips = true;
            record.rect = box;
        }
        QvRecord(context, std::move(record));
    }
    return int(logicalHeight);
}

extern "C" BOOL WINAPI GetTextExtentPoint32A(HDC dc, LPCSTR text, int count, LPSIZE size)
{
    CDcLock locked(dc);
    if (!locked || !size || count < 0 || (!text && count > 0))
        return FALSE;
    IGdiDrawing* drawing = QvGdiDrawing();
    if (!drawing)
        return FALSE;
    const DeviceFont font = FontOf(*drawing, *locked);
    const TTextMeasure measure = font.Measure(TextOf(text, count));
    size->cx = LONG(std::lround(QvLengthToLogical(*locked, measure.width, false)));
    size->cy = LONG(std::lround(QvLengthToLogical(*locked, measure.ascent + measure.descent, true)));
    return TRUE;
}

extern "C" BOOL WINAPI GetTextMetricsA(HDC dc, LPTEXTMETRICA metrics)
{
    CDcLock locked(dc);
    if (!locked || !metrics)
        return FALSE;
    IGdiDrawing* drawing = QvGdiDrawing();
    if (!drawing)
        return FALSE;
    const DeviceFont font = FontOf(*drawing, *locked);
    const TFontSizes sizes = drawing->Sizes(font.font, font.em);
    auto vertical = [&](double device) { return LONG(std::lround(QvLengthToLogical(*locked, device, true))); };
    auto horizontal = [&](double device) { return LONG(std::lround(QvLengthToLogical(*locked, device, false))); };
    std::memset(metrics, 0, sizeof *metrics);
    // The cell is rounded as a whole, as text extents are, and the descent is
    // what is left of it.
    metrics->tmHeight = vertical(sizes.ascent + sizes.descent);
    metrics->tmAscent = vertical(sizes.ascent);
    metrics->tmDescent = metrics->tmHeight - metrics->tmAscent;
    metrics->tmInternalLeading = std::max<LONG>(0, metrics->tmHeight - vertical(font.em));
    metrics->tmAveCharWidth = horizontal(sizes.averageWidth);
    metrics->tmMaxCharWidth = horizontal(sizes.maximumWidth);
    metrics->tmWeight = font.font.lfWeight == FW_DONTCARE ? FW_NORMAL : font.font.lfWeight;
    metrics->tmDigitizedAspectX = locked->profile.dpiX;
    metrics->tmDigitizedAspectY = locked->profile.dpiY;
    metrics->tmFirstChar = 0x20;
    metrics->tmLastChar = 0xFF;
    metrics->tmDefaultChar = 0x1F;
    metrics->tmBreakChar = 0x20;
    metrics->tmItalic = font.font.lfItalic;
    metrics->tmUnderlined = font.font.lfUnderline;
    metrics->tmStruckOut = font.font.lfStrikeOut;
    metrics->tmPitchAndFamily = font.font.lfPitchAndFamily;
    metrics->tmCharSet = font.font.lfCharSet;
    return TRUE;
}

extern "C" int WINAPI GetTextFaceA(HDC dc, int size, LPSTR face)
{
    CDcLock locked(dc);
    if (!locked)
        return 0;
    const std::string name(locked->state.fontInfo.lfFaceName,
                           strnlen(locked->state.fontInfo.lfFaceName, LF_FACESIZE));
    if (!face)
        return int(name.size()) + 1;
    if (size <= 0)
        return 0;
    const size_t copied = std::min(name.size(), size_t(size - 1));
    std::memcpy(face, name.data(), copied);
    face[copied] = 0;
    return int(copied) + 1;
}
