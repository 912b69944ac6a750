// A 20-page text document drawn with GDI calls on a printer DC and printed as
// PostScript through the spooler to the "nul:" port, against cairo and pango
// drawing the same lines into PostScript directly in the same run: the price
// of recording the calls and of the job, as a ratio.
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

// Windows' TRUE and FALSE before glib's.
#include "platform/gdi/WinGdi.h"
#include "platform/registry/RegImport.h"
#include "platform/spooler/WinSpool.h"

#include <cairo-ps.h>
#include <pango/pangocairo.h>

namespace {

const int kPages = 20;
const int kLinesPerPage = 60;
const int kRounds = 5;
// Direct scales by 72 / 600 = 0.12 points per pixel, so both sides place their text in 600 dpi
// pixels. Its page of 4961 x 7016 of them comes to about 595 x 842 points, which is A4.
const int kDpi = 600;

// The key's last part, "Bench Driver", has to match the pDriverName that AddBenchPrinter passes.
const char kDriverFixture[] = R"(Windows Registry Editor Version 5.00

[HKEY_LOCAL_MACHINE\SYSTEM\CurrentControlSet\Control\Print\Environments\Windows x64\Drivers\Version-3\Bench Driver]
"Driver"="bench.dll"
)";

std::string Line(int page, int line)
{
    return "Page " + std::to_string(page + 1) + ", line " + std::to_string(line + 1) +
           ": Quorvane prints this text through the port monitor and the agent.";
}

double Seconds(const std::chrono::steady_clock::time_point& start)
{
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

// closure points at the byte count of Direct. The data is counted and dropped, so the direct way's
// time holds no disk writes.
cairo_status_t Discard(void* closure, const unsigned char*, unsigned int length)
{
    *static_cast<size_t*>(closure) += length;
    return CAIRO_STATUS_SUCCESS;
}

// The same lines with cairo and pango alone; seconds, or -1.
double Direct(size_t& bytes)
{
    const auto start = std::chrono::steady_clock::now();
    // Set back for each document, so the figure main prints is the size of one document and not
    // the sum of the rounds.
    bytes = 0;
    const double scale = 72.0 / kDpi;
    cairo_surface_t* surface = cairo_ps_surface_create_for_stream(Discard, &bytes, 4961 * scale, 7016 * scale);
    PangoFontMap* map = pango_cairo_font_map_new();
    PangoContext* context = pango_font_map_create_context(map);
    PangoFontDescription* font = pango_font_description_from_string("Arial");
    // An absolute size is in Pango units of the surface's own space, so this is 83 pixels, or
    // about 10 points after the scale of 0.12. It matches the lfHeight of -83 in ThroughGdi.
    pango_font_description_set_absolute_size(font, 83.0 * PANGO_SCALE);
    for (int page = 0; page < kPages; ++page) {
        cairo_t* cr = cairo_create(surface);
        cairo_scale(cr, scale, scale);
        // Has to follow cairo_scale: the context takes over the transformation of cr, and the
        // layouts made from it below are measured for that scale.
        pango_cairo_update_context(cr, context);
        for (int line = 0; line < kLinesPerPage; ++line) {
            PangoLayout* layout = pango_layout_new(context);
            pango_layout_set_font_description(layout, font);
            const std::string text = Line(page, line);
            pango_layout_set_text(layout, text.c_str(), int(text.size()));
            cairo_move_to(cr, 600 + 100, 600 + 100 + line * 100);
            pango_cairo_show_layout(cr, layout);
            g_object_unref(layout);
        }
        cairo_show_page(cr);
        cairo_destroy(cr);
    }
    // Finishing sends the rest of the document through Discard, so the status and the byte count
    // are read only after it.
    cairo_surface_finish(surface);
    const bool ok = cairo_surface_status(surface) == CAIRO_STATUS_SUCCESS;
    cairo_surface_destroy(surface);
    pango_font_description_free(font);
    g_object_unref(context);
    g_object_unref(map);
    return ok ? Seconds(start) : -1;
}

// The lines as TextOut on the printer DC of "Bench"; seconds, or -1.
double ThroughGdi()
{
    const auto start = std::chrono::steady_clock::now();
    HDC dc = CreateDCA("WINSPOOL", "Bench", NULL, NULL);
    if (!dc)
        return -1;
    DOCINFOA doc{sizeof(DOCINFOA), "Bench document", NULL, NULL, 0};
    // StartDocA gives a job number above 0 on success. From here ok carries the first failure: the
    // loops and EndDoc are skipped, but the font and the DC are still released.
    bool ok = StartDocA(dc, &doc) > 0;
    LOGFONTA logical{};
    // A negative height asks for the size of the characters themselves, without the internal
    // leading that a positive cell height includes.
    logical.lfHeight = -83;
    std::snprintf(logical.lfFaceName, LF_FACESIZE, "Arial");
    HFONT font = CreateFontIndirectA(&logical);
    HGDIOBJ old = SelectObject(dc, font);
    // No background box is painted behind the text, as pango paints none in Direct.
    SetBkMode(dc, TRANSPARENT);
    for (int page = 0; ok && page < kPages; ++page) {
        ok = StartPage(dc) > 0;
        for (int line = 0; ok && line < kLinesPerPage; ++line) {
            const std::string text = Line(page, line);
            ok = TextOutA(dc, 600, 600 + line * 100, text.c_str(), int(text.size()));
        }
        ok = ok && EndPage(dc) > 0;
    }
    // The font must be out of the DC before DeleteObject, as GDI does not delete an object
    // properly while it is selected.
    SelectObject(dc, old);
    DeleteObject(font);
    ok = ok && EndDoc(dc) > 0;
    DeleteDC(dc);
    return ok ? Seconds(start) : -1;
}

// The driver's registry entry is imported before AddPrinterA, which refers to it by name.
bool AddBenchPrinter()
{
    std::string error;
    if (!QvRegImport(kDriverFixture, &error)) {
        std::fprintf(stderr, "bench_Gdi: %s\n", error.c_str());
        return false;
    }
    PRINTER_INFO_2A info = {};
    info.pPrinterName = const_cast<char*>("Bench");
    info.pPortName = const_cast<char*>("nul:");
    info.pDriverName = const_cast<char*>("Bench Driver");
    HANDLE printer = AddPrinterA(nullptr, 2, reinterpret_cast<LPBYTE>(&info));
    if (!printer)
        return false;
    // This closes only the handle. The printer stays, and ThroughGdi opens it by the name "Bench".
    ClosePrinter(printer);
    return true;
}

} // namespace

int main()
{
    // mkdtemp writes the folder's final name over the six X's, so this has to be a writable array.
    char folder[] = "/tmp/qvbench-gdi-XXXXXX";
    if (!::mkdtemp(folder))
        return 1;
    ::setenv("QUORVANE_MACHINE_DIR", (std::string(folder) + "/machine").c_str(), 1);
    if (!AddBenchPrinter()) {
        std::fprintf(stderr, "bench_Gdi: the printer cannot be added (%u)\n", GetLastError());
        return 1;
    }
    double directBest = 1e9, gdiBest = 1e9;
    size_t bytes = 0;
    for (int round = 0; round < kRounds; ++round) {
        // The two ways take turns within a round, so a busy spell of the machine is likelier to
        // touch both than to favour one.
        const double direct = Direct(bytes);
        const double gdi = ThroughGdi();
        if (direct < 0 || gdi < 0) {
            std::fprintf(stderr, "bench_Gdi: a document failed\n");
            return 1;
        }
        directBest = std::min(directBest, direct);
        gdiBest = std::min(gdiBest, gdi);
    }
    // bytes comes from Direct, so this is the size of cairo's PostScript and not of the spooled
    // job.
    std::printf("bench_Gdi: %d pages of %d lines, %zu bytes of PostScript\n", kPages, kLinesPerPage, bytes);
    std::printf("  cairo and pango directly:       %.3f s\n", directBest);
    std::printf("  GDI calls, recorded and spooled: %.3f s\n", gdiBest);
    std::printf("  ratio GDI / direct: %.2f\n", gdiBest / directBest);
    std::system(("rm -rf " + std::string(folder)).c_str());
    return 0;
}
