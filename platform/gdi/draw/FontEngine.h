#pragma once
// Fonts of LOGFONT through pango, fontconfig and FreeType, inside the drawing
// module only. Measuring and rendering use the same unhinted metrics and
// unrounded glyph positions, so a text's extent is what renders at any size.
#include <mutex>
#include <string>

// Windows' TRUE and FALSE first: glib keeps them when they are there.
#include "platform/gdi/internal/Drawing.h"

#include <cairo.h>
#include <pango/pangocairo.h>

// Where the lines of an underlined or struck-out font lie: distances above
// the baseline (negative below) and thicknesses, in device units.
struct TFontLines {
    double underlinePosition = 0;
    double underlineThickness = 0;
    double strikePosition = 0;
    double strikeThickness = 0;
};

class CFontEngine
{
public:
    static CFontEngine& Get();

    // The font family that stands for the face (fontconfig finds the
    // metric-compatible face for Arial, Times New Roman and Courier New).
    static std::string Family(const LOGFONTA& font);
    // As IGdiDrawing's.
    double EmSize(const LOGFONTA& font, double height, int dpiY);
    TTextMeasure Measure(const LOGFONTA& font, double emSize, const std::string& text);
    TFontSizes Sizes(const LOGFONTA& font, double emSize);
    TFontLines Lines(const LOGFONTA& font, double emSize);

    // A context for drawing, with the same metrics as Measure; the caller
    // unrefs it. Hold Lock() while using it and its layouts.
    PangoContext* NewContext();
    // A layout of the text for drawing on cr with the context made for it;
    // the caller unrefs it.
    PangoLayout* NewLayout(cairo_t* cr, PangoContext* context, const LOGFONTA& font, double emSize,
                           const std::string& text);
    std::recursive_mutex& Lock() { return m_lock; }

private:
    CFontEngine();
    PangoFontDescription* Description(const LOGFONTA& font, double emSize) const;
    void Configure(PangoContext* context) const;
    PangoLayout* Layout(PangoContext* context, const LOGFONTA& font, double emSize, const std::string& text) const;

    std::recursive_mutex m_lock;
    PangoFontMap* m_fontMap = nullptr;
    PangoContext* m_context = nullptr;
    cairo_font_options_t* m_options = nullptr;
};
