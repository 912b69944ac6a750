// Draws recorded GDI calls with cairo and pango (platform/gdi/draw/Renderer.h).
#include "platform/gdi/draw/Renderer.h"

#include <algorithm>
#include <cmath>
#include <cstdint>

#include "platform/gdi/draw/FontEngine.h"
#include "platform/gdi/draw/LinePixels.h"

namespace {

const double kPi = 3.14159265358979323846;

void SetColor(cairo_t* cr, COLORREF color)
{
    cairo_set_source_rgb(cr, GetRValue(color) / 255.0, GetGValue(color) / 255.0, GetBValue(color) / 255.0);
}

bool HasPen(const TGdiRecord& record)
{
    return (record.pen.lopnStyle & PS_STYLE_MASK) != PS_NULL;
}

bool HasBrush(const TGdiRecord& record)
{
    return record.brush.lbStyle != BS_NULL;
}

void UsePen(cairo_t* cr, const TGdiRecord& record)
{
    SetColor(cr, record.pen.lopnColor);
    cairo_set_line_width(cr, record.penWidth);
    const double w = record.penWidth;
    const double dash[] = {6 * w, 2 * w};
    const double dot[] = {w, w};
    const double dashDot[] = {6 * w, 2 * w, w, 2 * w};
    const double dashDotDot[] = {6 * w, 2 * w, w, 2 * w, w, 2 * w};
    switch (record.pen.lopnStyle & PS_STYLE_MASK) {
    case PS_DASH: cairo_set_dash(cr, dash, 2, 0); break;
    case PS_DOT: cairo_set_dash(cr, dot, 2, 0); break;
    case PS_DASHDOT: cairo_set_dash(cr, dashDot, 4, 0); break;
    case PS_DASHDOTDOT: cairo_set_dash(cr, dashDotDot, 6, 0); break;
    default: cairo_set_dash(cr, nullptr, 0, 0); break;
    }
}

void Clip(cairo_t* cr, const RECT& rect)
{
    cairo_rectangle(cr, rect.left, rect.top, rect.right - rect.left, rect.bottom - rect.top);
    cairo_clip(cr);
}

// A box's outline runs inside it, half a pen width from its edges.
void BoxPath(cairo_t* cr, const TGdiRecord& record, double inset, bool ellipse)
{
    const double left = record.points[0].x + inset, top = record.points[0].y + inset;
    const double width = record.points[1].x - record.points[0].x - 2 * inset;
    const double height = record.points[1].y - record.points[0].y - 2 * inset;
    if (width <= 0 || height <= 0)
        return;
    if (!ellipse) {
        cairo_rectangle(cr, left, top, width, height);
        return;
    }
    cairo_save(cr);
    cairo_translate(cr, left + width / 2, top + height / 2);
    cairo_scale(cr, width / 2, height / 2);
    cairo_new_sub_path(cr);
    cairo_arc(cr, 0, 0, 1, 0, 2 * kPi);
    cairo_restore(cr);
}

void DrawBox(cairo_t* cr, const TGdiRecord& record, bool ellipse)
{
    if (record.inPath) {
        BoxPath(cr, record, 0, ellipse);
        return;
    }
    if (HasBrush(record)) {
        SetColor(cr, record.brush.lbColor);
        BoxPath(cr, record, 0, ellipse);
        cairo_fill(cr);
    }
    if (HasPen(record)) {
        UsePen(cr, record);
        BoxPath(cr, record, record.penWidth / 2, ellipse);
        cairo_stroke(cr);
    }
}

// A picture of pixels at their own size, where lines light whole pixels as
// Windows' do; documents keep them as strokes.
bool DrawsPixels(cairo_t* cr)
{
    if (cairo_surface_get_type(cairo_get_target(cr)) != CAIRO_SURFACE_TYPE_IMAGE)
        return false;
    cairo_matrix_t matrix;
    cairo_get_matrix(cr, &matrix);
    return matrix.xx == 1 && matrix.yy == 1 && matrix.xy == 0 && matrix.yx == 0 && matrix.x0 == 0 && matrix.y0 == 0;
}

void DrawLinePixels(cairo_t* cr, const TGdiRecord& record)
{
    // Only what the clip leaves of the picture is worked out.
    double x1 = 0, y1 = 0, x2 = 0, y2 = 0;
    cairo_clip_extents(cr, &x1, &y1, &x2, &y2);
    cairo_surface_t* target = cairo_get_target(cr);
    const RECT bounds{LONG(std::max(0.0, std::floor(x1))), LONG(std::max(0.0, std::floor(y1))),
                      LONG(std::min(double(cairo_image_surface_get_width(target)), std::ceil(x2))),
                      LONG(std::min(double(cairo_image_surface_get_height(target)), std::ceil(y2)))};
    const std::vector<TPixelRun> runs = QvLinePixels(record, bounds);
    if (runs.empty())
        return;
    cairo_save(cr);
    cairo_new_path(cr);
    for (const TPixelRun& run : runs)
        cairo_rectangle(cr, double(run.x), double(run.y), double(run.length), 1);
    if (record.rop2 == R2_NOT) {
        // The difference from white is the complement, each pixel once.
        cairo_set_source_rgb(cr, 1, 1, 1);
        cairo_set_operator(cr, CAIRO_OPERATOR_DIFFERENCE);
    } else {
        SetColor(cr, record.pen.lopnColor);
    }
    cairo_fill(cr);
    cairo_restore(cr);
}

void DrawLine(cairo_t* cr, const TGdiRecord& record)
{
    if (!record.inPath && HasPen(record) && DrawsPixels(cr)) {
        DrawLinePixels(cr, record);
        return;
    }
    // Pixel centres, so that a one-pixel line covers one row of pixels.
    const double shift = std::fmod(record.penWidth, 2.0) == 1.0 ? 0.5 : 0;
    if (!record.inPath)
        cairo_new_path(cr);
    cairo_move_to(cr, record.points[0].x + shift, record.points[0].y + shift);
    cairo_line_to(cr, record.points[1].x + shift, record.points[1].y + shift);
    if (record.inPath || !HasPen(record))
        return;
    UsePen(cr, record);
    if (record.rop2 != R2_NOT) {
        cairo_stroke(cr);
        return;
    }
    // The difference from white is the complement, and whole pixels only
    // keep it exact: the pixel centres the line covers are inverted once.
    cairo_save(cr);
    cairo_set_source_rgb(cr, 1, 1, 1);
    cairo_set_operator(cr, CAIRO_OPERATOR_DIFFERENCE);
    cairo_set_antialias(cr, CAIRO_ANTIALIAS_NONE);
    cairo_stroke(cr);
    cairo_restore(cr);
}

void DrawGradient(cairo_t* cr, const TGdiRecord& record)
{
    const TDevicePoint& a = record.points[0];
    const TDevicePoint& b = record.points[1];
    cairo_pattern_t* pattern =
        record.vertical ? cairo_pattern_create_linear(0, a.y, 0, b.y) : cairo_pattern_create_linear(a.x, 0, b.x, 0);
    for (int i = 0; i < 2; ++i)
        cairo_pattern_add_color_stop_rgb(pattern, i, GetRValue(record.colors[i]) / 255.0,
                                         GetGValue(record.colors[i]) / 255.0, GetBValue(record.colors[i]) / 255.0);
    cairo_set_source(cr, pattern);
    cairo_rectangle(cr, std::min(a.x, b.x), std::min(a.y, b.y), std::fabs(b.x - a.x), std::fabs(b.y - a.y));
    cairo_fill(cr);
    cairo_pattern_destroy(pattern);
}

// The raster operations as cairo's blend modes, which give the same pixels
// where the colours are black and white.
cairo_operator_t OperatorOf(DWORD rop)
{
    switch (rop) {
    case SRCAND: return CAIRO_OPERATOR_MULTIPLY;
    case SRCPAINT: return CAIRO_OPERATOR_LIGHTEN;
    case SRCINVERT:
    case DSTINVERT: return CAIRO_OPERATOR_DIFFERENCE;
    default: return CAIRO_OPERATOR_OVER;
    }
}

void DrawImage(cairo_t* cr, const TGdiRecord& record)
{
    const TDevicePoint& a = record.points[0];
    const TDevicePoint& b = record.points[1];
    const double width = b.x - a.x, height = b.y - a.y;
    if (width <= 0 || height <= 0)
        return;
    cairo_save(cr);
    cairo_rectangle(cr, a.x, a.y, width, height);
    cairo_clip(cr);
    cairo_set_operator(cr, OperatorOf(record.rop));
    if (!record.image) {
        switch (record.rop) {
        case PATCOPY: SetColor(cr, record.brush.lbColor); break;
        case BLACKNESS: cairo_set_source_rgb(cr, 0, 0, 0); break;
        default: cairo_set_source_rgb(cr, 1, 1, 1); break;
        }
        cairo_paint(cr);
        cairo_restore(cr);
        return;
    }
    // Pixels outside the source have no alpha: they leave the page as it is.
    const int w = record.imageWidth, h = record.imageHeight;
    cairo_surface_t* image = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, w, h);
    unsigned char* data = cairo_image_surface_get_data(image);
    const int stride = cairo_image_surface_get_stride(image);
    const bool invert = record.rop == NOTSRCCOPY;
    for (int y = 0; y < h; ++y) {
        auto* row = reinterpret_cast<uint32_t*>(data + size_t(y) * size_t(stride));
        for (int x = 0; x < w; ++x) {
            const uint32_t pixel = (*record.image)[size_t(y) * size_t(w) + size_t(x)];
            row[x] = invert && pixel ? (pixel ^ 0x00FFFFFFu) : pixel;
        }
    }
    cairo_surface_mark_dirty(image);
    cairo_translate(cr, a.x, a.y);
    cairo_scale(cr, width / w, height / h);
    cairo_set_source_surface(cr, image, 0, 0);
    cairo_pattern_set_filter(cairo_get_source(cr),
                             record.stretchMode == HALFTONE ? CAIRO_FILTER_GOOD : CAIRO_FILTER_NEAREST);
    cairo_paint(cr);
    cairo_restore(cr);
    cairo_surface_destroy(image);
}

void DrawText(cairo_t* cr, PangoContext* context, const TGdiRecord& record)
{
    CFontEngine& engine = CFontEngine::Get();
    std::lock_guard<std::recursive_mutex> guard(engine.Lock());
    if (!record.inPath) {
        cairo_save(cr);
        if (record.hasRect && record.rectOpaque) {
            SetColor(cr, record.bkColor);
            cairo_rectangle(cr, record.rect.left, record.rect.top, record.rect.right - record.rect.left,
                            record.rect.bottom - record.rect.top);
            cairo_fill(cr);
        }
        if (record.hasRect && record.rectClips)
            Clip(cr, record.rect);
    }
    cairo_save(cr);
    cairo_translate(cr, record.origin.x, record.origin.y);
    cairo_rotate(cr, -record.angle * kPi / 180.0);
    PangoLayout* layout = engine.NewLayout(cr, context, record.font, record.emSize, record.text);
    const double baseline = double(pango_layout_get_baseline(layout)) / PANGO_SCALE;
    if (record.inPath) {
        cairo_move_to(cr, 0, -baseline);
        pango_cairo_layout_path(cr, layout);
    } else {
        if (record.opaque) {
            PangoRectangle logical{};
            pango_layout_get_extents(layout, nullptr, &logical);
            SetColor(cr, record.bkColor);
            cairo_rectangle(cr, 0, -baseline, double(logical.width) / PANGO_SCALE,
                            double(logical.height) / PANGO_SCALE);
            cairo_fill(cr);
        }
        SetColor(cr, record.textColor);
        cairo_move_to(cr, 0, -baseline);
        pango_cairo_show_layout(cr, layout);
        if (record.font.lfUnderline || record.font.lfStrikeOut) {
            PangoRectangle logical{};
            pango_layout_get_extents(layout, nullptr, &logical);
            const double width = double(logical.width) / PANGO_SCALE;
            const TFontLines lines = engine.Lines(record.font, record.emSize);
            if (record.font.lfUnderline)
                cairo_rectangle(cr, 0, -lines.underlinePosition, width, lines.underlineThickness);
            if (record.font.lfStrikeOut)
                cairo_rectangle(cr, 0, -lines.strikePosition, width, lines.strikeThickness);
            cairo_fill(cr);
        }
    }
    g_object_unref(layout);
    cairo_restore(cr);
    if (!record.inPath)
        cairo_restore(cr);
}

} // namespace

void QvRenderRecords(cairo_t* cr, const std::vector<TGdiRecord>& records, size_t begin, size_t end)
{
    CFontEngine& engine = CFontEngine::Get();
    std::lock_guard<std::recursive_mutex> guard(engine.Lock());
    PangoContext* context = engine.NewContext();
    cairo_path_t* path = nullptr;      // the path EndPath closed
    cairo_path_t* building = nullptr;  // since BeginPath; other drawing between must not take it
    for (size_t i = begin; i < end && i < records.size(); ++i) {
        const TGdiRecord& record = records[i];
        if (record.inPath) {
            cairo_new_path(cr);
            if (building)
                cairo_append_path(cr, building);
        }
        const bool clips = record.clipped && !record.inPath;
        if (clips) {
            cairo_save(cr);
            Clip(cr, record.clip);
        }
        switch (record.op) {
        case TGdiRecord::Line: DrawLine(cr, record); break;
        case TGdiRecord::Rect: DrawBox(cr, record, false); break;
        case TGdiRecord::Ellipse: DrawBox(cr, record, true); break;
        case TGdiRecord::Fill:
            if (HasBrush(record)) {
                SetColor(cr, record.brush.lbColor);
                cairo_rectangle(cr, record.points[0].x, record.points[0].y, record.points[1].x - record.points[0].x,
                                record.points[1].y - record.points[0].y);
                cairo_fill(cr);
            }
            break;
        case TGdiRecord::Gradient: DrawGradient(cr, record); break;
        case TGdiRecord::Text: DrawText(cr, context, record); break;
        case TGdiRecord::PathBegin:
            if (building)
                cairo_path_destroy(building);
            building = nullptr;
            break;
        case TGdiRecord::PathEnd:
            if (path)
                cairo_path_destroy(path);
            path = building;
            building = nullptr;
            break;
        case TGdiRecord::PathStroke:
        case TGdiRecord::PathFill:
        case TGdiRecord::PathStrokeFill:
            if (path) {
                const bool fill = record.op != TGdiRecord::PathStroke && HasBrush(record);
                const bool stroke = record.op != TGdiRecord::PathFill && HasPen(record);
                cairo_new_path(cr);
                cairo_append_path(cr, path);
                if (fill) {
                    SetColor(cr, record.brush.lbColor);
                    stroke ? cairo_fill_preserve(cr) : cairo_fill(cr);
                }
                if (stroke) {
                    UsePen(cr, record);
                    cairo_stroke(cr);
                }
                cairo_new_path(cr);
                // The path is used up, as Windows' is.
                cairo_path_destroy(path);
                path = nullptr;
            }
            break;
        case TGdiRecord::Image: DrawImage(cr, record); break;
        case TGdiRecord::PageStart:
        case TGdiRecord::PageEnd:
        case TGdiRecord::Mark:
            break;
        }
        if (clips)
            cairo_restore(cr);
        if (record.inPath) {
            if (building)
                cairo_path_destroy(building);
            building = cairo_copy_path(cr);
            cairo_new_path(cr);
        }
    }
    for (cairo_path_t* left : {path, building})
        if (left)
            cairo_path_destroy(left);
    g_object_unref(context);
}
