// Fonts of LOGFONT through pango (platform/gdi/draw/FontEngine.h).
#include "platform/gdi/draw/FontEngine.h"

#include <strings.h>

#include <cmath>

namespace {

// The faces of Windows' dialogs and system font, which Debian has no
// metric-compatible face for: they are drawn as Arial.
const char* const kInterfaceFaces[] = {"MS Shell Dlg", "MS Shell Dlg 2", "MS Sans Serif", "Microsoft Sans Serif",
                                       "System", "Tahoma", "Segoe UI"};

// Large enough that the font's proportions are measured exactly.
const double kReferenceSize = 1000.0;

std::string ValidText(const std::string& text)
{
    if (g_utf8_validate(text.data(), gssize(text.size()), nullptr))
        return text;
    gchar* valid = g_utf8_make_valid(text.data(), gssize(text.size()));
    std::string result = valid;
    g_free(valid);
    return result;
}

} // namespace

CFontEngine& CFontEngine::Get()
{
    static CFontEngine* engine = new CFontEngine;
    return *engine;
}

CFontEngine::CFontEngine()
{
    m_fontMap = pango_cairo_font_map_new();
    m_options = cairo_font_options_create();
    cairo_font_options_set_hint_metrics(m_options, CAIRO_HINT_METRICS_OFF);
    cairo_font_options_set_hint_style(m_options, CAIRO_HINT_STYLE_NONE);
    m_context = pango_font_map_create_context(m_fontMap);
    Configure(m_context);
}

void CFontEngine::Configure(PangoContext* context) const
{
    pango_cairo_context_set_font_options(context, m_options);
    pango_context_set_round_glyph_positions(context, FALSE);
}

std::string CFontEngine::Family(const LOGFONTA& font)
{
    std::string face(font.lfFaceName, strnlen(font.lfFaceName, LF_FACESIZE));
    for (const char* known : kInterfaceFaces)
        if (strcasecmp(face.c_str(), known) == 0)
            return "Arial";
    if (!face.empty())
        return face;
    const int family = font.lfPitchAndFamily & 0xF0;
    if (family == FF_ROMAN)
        return "Times New Roman";
    if (family == FF_MODERN || (font.lfPitchAndFamily & 0x03) == FIXED_PITCH)
        return "Courier New";
    return "Arial";
}

PangoFontDescription* CFontEngine::Description(const LOGFONTA& font, double emSize) const
{
    PangoFontDescription* description = pango_font_description_new();
    pango_font_description_set_family(description, Family(font).c_str());
    const int weight = font.lfWeight == FW_DONTCARE ? FW_NORMAL : int(font.lfWeight);
    pango_font_description_set_weight(description, PangoWeight(std::min(1000, std::max(100, weight))));
    pango_font_description_set_style(description, font.lfItalic ? PANGO_STYLE_ITALIC : PANGO_STYLE_NORMAL);
    pango_font_description_set_absolute_size(description, std::max(1.0, emSize) * PANGO_SCALE);
    return description;
}

PangoLayout* CFontEngine::Layout(PangoContext* context, const LOGFONTA& font, double emSize,
                                 const std::string& text) const
{
    PangoLayout* layout = pango_layout_new(context);
    PangoFontDescription* description = Description(font, emSize);
    pango_layout_set_font_description(layout, description);
    pango_font_description_free(description);
    // Underline and strike-out are drawn by the renderer (TFontLines): pango
    // scales their thickness by the device's transform once too often.
    const std::string valid = ValidText(text);
    pango_layout_set_text(layout, valid.data(), int(valid.size()));
    return layout;
}

double CFontEngine::EmSize(const LOGFONTA& font, double height, int dpiY)
{
    if (height < 0)
        return -height;
    if (height == 0)
        return 10.0 * dpiY / 72.0;
    std::lock_guard<std::recursive_mutex> guard(m_lock);
    PangoFontDescription* description = Description(font, kReferenceSize);
    PangoFontMetrics* metrics = pango_context_get_metrics(m_context, description, nullptr);
    const double cell =
        double(pango_font_metrics_get_ascent(metrics) + pango_font_metrics_get_descent(metrics)) / PANGO_SCALE;
    pango_font_metrics_unref(metrics);
    pango_font_description_free(description);
    return cell > 0 ? height * kReferenceSize / cell : height;
}

TTextMeasure CFontEngine::Measure(const LOGFONTA& font, double emSize, const std::string& text)
{
    std::lock_guard<std::recursive_mutex> guard(m_lock);
    PangoLayout* layout = Layout(m_context, font, emSize, text);
    PangoRectangle logical{};
    pango_layout_get_extents(layout, nullptr, &logical);
    TTextMeasure measure;
    measure.width = double(logical.width) / PANGO_SCALE;
    measure.ascent = double(pango_layout_get_baseline(layout)) / PANGO_SCALE;
    measure.descent = double(logical.height) / PANGO_SCALE - measure.ascent;
    g_object_unref(layout);
    return measure;
}

TFontSizes CFontEngine::Sizes(const LOGFONTA& font, double emSize)
{
    std::lock_guard<std::recursive_mutex> guard(m_lock);
    PangoFontDescription* description = Description(font, emSize);
    PangoFontMetrics* metrics = pango_context_get_metrics(m_context, description, nullptr);
    TFontSizes sizes;
    sizes.ascent = double(pango_font_metrics_get_ascent(metrics)) / PANGO_SCALE;
    sizes.descent = double(pango_font_metrics_get_descent(metrics)) / PANGO_SCALE;
    sizes.averageWidth = double(pango_font_metrics_get_approximate_char_width(metrics)) / PANGO_SCALE;
    pango_font_metrics_unref(metrics);
    pango_font_description_free(description);
    // The widest of the printable ASCII characters stands for the widest glyph.
    double widest = 0;
    for (char c = 0x20; c < 0x7F; ++c)
        widest = std::max(widest, Measure(font, emSize, std::string(1, c)).width);
    sizes.maximumWidth = widest;
    return sizes;
}

TFontLines CFontEngine::Lines(const LOGFONTA& font, double emSize)
{
    std::lock_guard<std::recursive_mutex> guard(m_lock);
    PangoFontDescription* description = Description(font, emSize);
    PangoFontMetrics* metrics = pango_context_get_metrics(m_context, description, nullptr);
    TFontLines lines;
    lines.underlinePosition = double(pango_font_metrics_get_underline_position(metrics)) / PANGO_SCALE;
    lines.underlineThickness = double(pango_font_metrics_get_underline_thickness(metrics)) / PANGO_SCALE;
    lines.strikePosition = double(pango_font_metrics_get_strikethrough_position(metrics)) / PANGO_SCALE;
    lines.strikeThickness = double(pango_font_metrics_get_strikethrough_thickness(metrics)) / PANGO_SCALE;
    pango_font_metrics_unref(metrics);
    pango_font_description_free(description);
    return lines;
}

PangoContext* CFontEngine::NewContext()
{
    std::lock_guard<std::recursive_mutex> guard(m_lock);
    PangoContext* context = pango_font_map_create_context(m_fontMap);
    Configure(context);
    return context;
}

PangoLayout* CFontEngine::NewLayout(cairo_t* cr, PangoContext* context, const LOGFONTA& font, double emSize,
                                    const std::string& text)
{
    std::lock_guard<std::recursive_mutex> guard(m_lock);
    pango_cairo_update_context(cr, context);
    return Layout(context, font, emSize, text);
}
