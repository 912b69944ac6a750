#pragma once
// The seam between GDI and its drawing module (qvgdidraw.so), which measures
// text with pango and renders display lists with cairo, inside the platform
// only: the module is loaded on the first call that measures or renders, so
// a program that draws nothing never maps cairo, pango or fontconfig.
#include <cstdint>
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "platform/gdi/internal/DeviceContext.h"

struct TTextMeasure {
    double width = 0;
    double ascent = 0;
    double descent = 0;
};

struct TFontSizes {
    double ascent = 0;
    double descent = 0;
    double averageWidth = 0;
    double maximumWidth = 0;
};

// A font family of the host as the font enumeration reports it.
struct TFontFamily {
    std::string name;          // the face name GDI knows it by
    std::string style;         // of its most regular face: "Regular", "Book"...
    DWORD type = 0;            // RASTER_FONTTYPE, TRUETYPE_FONTTYPE or 0 (Type 1)
    DWORD ntmFlags = 0;        // NTM_ bits of its most regular face
    LONG weight = FW_NORMAL;
    bool italic = false;
    bool fixedPitch = false;
    bool symbol = false;       // without the Latin letters
};

// Takes a document's bytes as they are made; false fails the document.
typedef bool (*TDocumentWriter)(void* closure, const unsigned char* data, unsigned int length);

// A PostScript or PDF document that gets its pages one by one.
class IGdiDocument
{
public:
    virtual ~IGdiDocument() = default;
    // Renders records [begin, end), in device units of dpiX by dpiY dots per
    // inch, as the next page; false when cairo failed.
    virtual bool AddPage(const std::vector<TGdiRecord>& records, size_t begin, size_t end, int dpiX, int dpiY) = 0;
    // Ends the document, writing what is left; false when it failed.
    virtual bool Finish() = 0;
};

class IGdiDrawing
{
public:
    // The em size in device units of a font whose lfHeight is height device
    // units: a negative height is the character height, a positive one the
    // cell height (ascent and descent), 0 the default of 10 points.
    virtual double EmSize(const LOGFONTA& font, double height, int dpiY) = 0;
    virtual TTextMeasure Measure(const LOGFONTA& font, double emSize, const std::string& text) = 0;
    virtual TFontSizes Sizes(const LOGFONTA& font, double emSize) = 0;
    // Paints the records on white into a picture of that size, written to
    // the file as PNG; false when cairo could not write it.
    virtual bool WritePng(const std::vector<TGdiRecord>& records, int width, int height, FILE* file) = 0;
    // Renders records [begin, end) into the pixels (0x00RRGGBB rows of width,
    // top-down) as they are; false when cairo failed.
    virtual bool Paint(const std::vector<TGdiRecord>& records, size_t begin, size_t end, uint32_t* pixels, int width,
                       int height) = 0;
    // A document of pages width by height points, its title in its header.
    virtual std::unique_ptr<IGdiDocument> NewDocument(bool pdf, double width, double height, const std::string& title,
                                                      TDocumentWriter writer, void* closure) = 0;
    // Records [begin, end), in device units of dpiX by dpiY dots per inch,
    // as one page of encapsulated PostScript on a page of width by height
    // points; false when cairo or the writer failed.
    virtual bool WriteEps(const std::vector<TGdiRecord>& records, size_t begin, size_t end, int dpiX, int dpiY,
                          double width, double height, TDocumentWriter writer, void* closure) = 0;
    // The host's font families, each once, sorted by name.
    virtual std::vector<TFontFamily> Families() = 0;

protected:
    ~IGdiDrawing() = default;
};

// The drawing module's interface, loaded on the first call; null when the
// module cannot be loaded, with the loader's error as the last error.
IGdiDrawing* QvGdiDrawing();
