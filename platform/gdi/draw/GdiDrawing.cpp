// GDI's drawing module qvgdidraw.so (platform/gdi/internal/Drawing.h): text
// measured by pango, display lists rendered by cairo into PNG pictures and
// PostScript or PDF documents, and single pages into encapsulated PostScript
// for printer-driver modules. The platform loads it by name on first use;
// its one export gives the interface.
#include <cairo-pdf.h>
#include <cairo-ps.h>

#include "platform/gdi/draw/FontEngine.h"
#include "platform/gdi/draw/FontFamilies.h"
#include "platform/gdi/draw/Renderer.h"
#include "platform/gdi/internal/Drawing.h"

namespace {

struct TWriteTarget {
    TDocumentWriter writer;
    void* closure;
};

cairo_status_t WriteTo(void* closure, const unsigned char* data, unsigned int length)
{
    auto* target = static_cast<TWriteTarget*>(closure);
    return target->writer(target->closure, data, length) ? CAIRO_STATUS_SUCCESS : CAIRO_STATUS_WRITE_ERROR;
}

cairo_status_t WriteFile(void* closure, const unsigned char* data, unsigned int length)
{
    return std::fwrite(data, 1, length, static_cast<FILE*>(closure)) == length ? CAIRO_STATUS_SUCCESS
                                                                              : CAIRO_STATUS_WRITE_ERROR;
}

class CCairoDocument : public IGdiDocument
{
public:
    CCairoDocument(bool pdf, double width, double height, const std::string& title, TDocumentWriter writer,
                   void* closure)
        : m_target{writer, closure}
    {
        if (pdf) {
            m_surface = cairo_pdf_surface_create_for_stream(WriteTo, &m_target, width, height);
            cairo_pdf_surface_set_metadata(m_surface, CAIRO_PDF_METADATA_TITLE, title.c_str());
        } else {
            m_surface = cairo_ps_surface_create_for_stream(WriteTo, &m_target, width, height);
            cairo_ps_surface_dsc_comment(m_surface, ("%%Title: " + title).c_str());
        }
    }
    ~CCairoDocument() override { cairo_surface_destroy(m_surface); }

    bool AddPage(const std::vector<TGdiRecord>& records, size_t begin, size_t end, int dpiX, int dpiY) override
    {
        cairo_t* cr = cairo_create(m_surface);
        cairo_scale(cr, 72.0 / dpiX, 72.0 / dpiY);
        QvRenderRecords(cr, records, begin, end);
        cairo_show_page(cr);
        const bool rendered = cairo_status(cr) == CAIRO_STATUS_SUCCESS;
        cairo_destroy(cr);
        return rendered;
    }

    bool Finish() override
    {
        cairo_surface_finish(m_surface);
        return cairo_surface_status(m_surface) == CAIRO_STATUS_SUCCESS;
    }

private:
    TWriteTarget m_target;
    cairo_surface_t* m_surface = nullptr;
};

class CCairoDrawing : public IGdiDrawing
{
public:
    double EmSize(const LOGFONTA& font, double height, int dpiY) override
    {
        return CFontEngine::Get().EmSize(font, height, dpiY);
    }

    TTextMeasure Measure(const LOGFONTA& font, double emSize, const std::string& text) override
    {
        return CFontEngine::Get().Measure(font, emSize, text);
    }

    TFontSizes Sizes(const LOGFONTA& font, double emSize) override { return CFontEngine::Get().Sizes(font, emSize); }

    bool WritePng(const std::vector<TGdiRecord>& records, int width, int height, FILE* file) override
    {
        cairo_surface_t* surface = cairo_image_surface_create(CAIRO_FORMAT_RGB24, width, height);
        cairo_t* cr = cairo_create(surface);
        cairo_set_source_rgb(cr, 1, 1, 1);
        cairo_paint(cr);
        QvRenderRecords(cr, records, 0, records.size());
        cairo_destroy(cr);
        const bool written = cairo_surface_write_to_png_stream(surface, WriteFile, file) == CAIRO_STATUS_SUCCESS;
        cairo_surface_destroy(surface);
        return written;
    }

    bool Paint(const std::vector<TGdiRecord>& records, size_t begin, size_t end, uint32_t* pixels, int width,
               int height) override
    {
        cairo_surface_t* surface = cairo_image_surface_create_for_data(reinterpret_cast<unsigned char*>(pixels),
                                                                       CAIRO_FORMAT_RGB24, width, height, width * 4);
        cairo_t* cr = cairo_create(surface);
        QvRenderRecords(cr, records, begin, end);
        const bool painted = cairo_status(cr) == CAIRO_STATUS_SUCCESS;
        cairo_destroy(cr);
        cairo_surface_flush(surface);
        cairo_surface_destroy(surface);
        // The byte cairo leaves unused may be set; GDI's pixels have it 0.
        for (size_t i = 0, count = size_t(width) * size_t(height); i < count; ++i)
            pixels[i] &= 0x00FFFFFFu;
        return painted;
    }

    std::unique_ptr<IGdiDocument> NewDocument(bool pdf, double width, double height, const std::string& title,
                                              TDocumentWriter writer, void* closure) override
    {
        return std::make_unique<CCairoDocument>(pdf, width, height, title, writer, closure);
    }

    bool WriteEps(const std::vector<TGdiRecord>& records, size_t begin, size_t end, int dpiX, int dpiY, double width,
                  double height, TDocumentWriter writer, void* closure) override
    {
        TWriteTarget target{writer, closure};
        cairo_surface_t* surface = cairo_ps_surface_create_for_stream(WriteTo, &target, width, height);
        cairo_ps_surface_set_eps(surface, TRUE);
        cairo_t* cr = cairo_create(surface);
        cairo_scale(cr, 72.0 / dpiX, 72.0 / dpiY);
        QvRenderRecords(cr, records, begin, end);
        cairo_show_page(cr);
        cairo_destroy(cr);
        cairo_surface_finish(surface);
        const bool written = cairo_surface_status(surface) == CAIRO_STATUS_SUCCESS;
        cairo_surface_destroy(surface);
        return written;
    }

    std::vector<TFontFamily> Families() override
    {
        std::lock_guard<std::recursive_mutex> guard(CFontEngine::Get().Lock());
        return QvHostFontFamilies();
    }
};

} // namespace

extern "C" QVAPI void* WINAPI QvGdiDrawingModule()
{
    static CCairoDrawing drawing;
    return static_cast<IGdiDrawing*>(&drawing);
}
