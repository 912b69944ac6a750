// BitBlt and StretchBlt of a 1024 x 1024 bitmap of 32 bits between memory
// DCs (SRCCOPY, SRCAND, SRCINVERT and a mirror), against cairo painting the
// same image surfaces directly in the same run (SOURCE, MULTIPLY, DIFFERENCE
// and a mirrored matrix): the price of GDI's pixel model, as a ratio per
// operation.
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include <unistd.h>

// Windows' TRUE and FALSE before glib's.
#include "platform/gdi/WinGdi.h"

#include <cairo.h>

namespace {

const int kSize = 1024;
// One transfer moves 1024 x 1024 x 4 bytes, or 4 MiB, so each timing covers 80 MiB.
const int kRepeats = 20;
const int kRounds = 5;

double Seconds(const std::chrono::steady_clock::time_point& start)
{
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

// A pixel is 0x00RRGGBB with the top byte zero, and each channel wraps at 256. For x = 40 and y =
// 100, red is 280 & 0xFF = 24, green 300 & 0xFF = 44 and blue 40 ^ 100 = 76, which gives 0x182C4C.
uint32_t Pattern(int x, int y)
{
    return uint32_t((x * 7) & 0xFF) << 16 | uint32_t((y * 3) & 0xFF) << 8 | uint32_t((x ^ y) & 0xFF);
}

// Pairs a raster operation with the cairo operator it is timed against. mirror makes ThroughGdi
// use StretchBlt and Direct a flipped matrix.
struct Operation {
    const char* name;
    DWORD rop;
    bool mirror;
    cairo_operator_t cairoOperator;
};

// The pairs compare cost, not pixels. MULTIPLY equals AND only for some values, such as 0 and 255:
// 240 and 15 give 14 multiplied but 0 with AND. DIFFERENCE of 5 and 3 is 2, where XOR gives 6.
const Operation kOperations[] = {
    {"SRCCOPY", SRCCOPY, false, CAIRO_OPERATOR_SOURCE},
    {"SRCAND", SRCAND, false, CAIRO_OPERATOR_MULTIPLY},
    {"SRCINVERT", SRCINVERT, false, CAIRO_OPERATOR_DIFFERENCE},
    {"mirror", SRCCOPY, true, CAIRO_OPERATOR_SOURCE},
};

// Each repeat makes a new context, so the operator and the mirrored matrix never pile up from one
// repeat to the next.
double Direct(const Operation& operation, cairo_surface_t* source, cairo_surface_t* target)
{
    const auto start = std::chrono::steady_clock::now();
    for (int i = 0; i < kRepeats; ++i) {
        cairo_t* cr = cairo_create(target);
        cairo_set_operator(cr, operation.cairoOperator);
        if (operation.mirror) {
            // Together these map x to 1024 - x, so the source's column 0 lands in the target's
            // column 1023.
            cairo_translate(cr, kSize, 0);
            cairo_scale(cr, -1, 1);
        }
        // cairo ties a source to the matrix in force when it is set, so the mirror has to be set
        // up before this call or the image would not be flipped.
        cairo_set_source_surface(cr, source, 0, 0);
        // Pixels are taken whole, with no blending of neighbours, so the mirror is timed as a copy
        // and not as a filter.
        cairo_pattern_set_filter(cairo_get_source(cr), CAIRO_FILTER_NEAREST);
        cairo_paint(cr);
        cairo_destroy(cr);
        // Drawing that cairo may have put off is finished here, inside the measured time.
        cairo_surface_flush(target);
    }
    return Seconds(start);
}

// For the mirror the target starts at x = kSize with a width of -kSize, so it is filled from right
// to left. The first failing transfer ends the loop, and the result is then -1 instead of a time.
double ThroughGdi(const Operation& operation, HDC source, HDC target)
{
    const auto start = std::chrono::steady_clock::now();
    bool ok = true;
    for (int i = 0; i < kRepeats && ok; ++i)
        ok = operation.mirror ? StretchBlt(target, kSize, 0, -kSize, kSize, source, 0, 0, kSize, kSize, operation.rop)
                              : BitBlt(target, 0, 0, kSize, kSize, source, 0, 0, operation.rop);
    return ok ? Seconds(start) : -1;
}

} // namespace

int main()
{
    char folder[] = "/tmp/qvbench-gdiblit-XXXXXX";
    if (!::mkdtemp(folder))
        return 1;
    ::setenv("QUORVANE_MACHINE_DIR", (std::string(folder) + "/machine").c_str(), 1);
    std::vector<uint32_t> pixels(size_t(kSize) * kSize);
    for (int y = 0; y < kSize; ++y)
        for (int x = 0; x < kSize; ++x)
            pixels[size_t(y) * kSize + x] = Pattern(x, y);

    cairo_surface_t* cairoSource = cairo_image_surface_create(CAIRO_FORMAT_RGB24, kSize, kSize);
    cairo_surface_t* cairoTarget = cairo_image_surface_create(CAIRO_FORMAT_RGB24, kSize, kSize);
    // cairo asks for a flush before its pixels are touched directly and for mark_dirty afterwards,
    // so that it keeps no stale copy of them.
    cairo_surface_flush(cairoSource);
    for (int y = 0; y < kSize; ++y) {
        // Rows are found by the stride, which cairo chooses and which may be wider than the pixels
        // of a row.
        auto* row = reinterpret_cast<uint32_t*>(cairo_image_surface_get_data(cairoSource) +
                                                size_t(y) * size_t(cairo_image_surface_get_stride(cairoSource)));
        for (int x = 0; x < kSize; ++x)
            row[x] = pixels[size_t(y) * kSize + x];
    }
    cairo_surface_mark_dirty(cairoSource);

    // GDI's 32-bit rows are blue, green, red and a spare byte: the same words.
    HDC source = CreateCompatibleDC(NULL), target = CreateCompatibleDC(NULL);
    HBITMAP sourceBitmap = CreateBitmap(kSize, kSize, 1, 32, pixels.data());
    // Made without initial pixels. SRCCOPY is the first operation in the table and fills the whole
    // bitmap before SRCAND and SRCINVERT read it.
    HBITMAP targetBitmap = CreateBitmap(kSize, kSize, 1, 32, nullptr);
    if (!sourceBitmap || !targetBitmap) {
        std::fprintf(stderr, "bench_GdiBlit: no bitmaps (%u)\n", GetLastError());
        return 1;
    }
    HGDIOBJ oldSource = SelectObject(source, sourceBitmap), oldTarget = SelectObject(target, targetBitmap);
    std::printf("bench_GdiBlit: %d x %d pixels of 32 bits, %d transfers a round, best of %d rounds\n", kSize, kSize,
                kRepeats, kRounds);
    int status = 0;
    // Targets are not reset between operations or rounds. The 20 SRCINVERT transfers of a timing
    // are an even number of XORs with one source, so they leave the target as they found it.
    for (const Operation& operation : kOperations) {
        double directBest = 1e9, gdiBest = 1e9;
        for (int round = 0; round < kRounds; ++round) {
            const double direct = Direct(operation, cairoSource, cairoTarget);
            const double gdi = ThroughGdi(operation, source, target);
            if (gdi < 0) {
                std::fprintf(stderr, "bench_GdiBlit: %s failed (%u)\n", operation.name, GetLastError());
                status = 1;
                // Gives up this operation's rounds only. The next operation still runs, and the
                // exit status stays 1.
                break;
            }
            directBest = std::min(directBest, direct);
            gdiBest = std::min(gdiBest, gdi);
        }
        std::printf("  %-9s cairo %.4f s, GDI %.4f s, ratio GDI / cairo: %.2f\n", operation.name, directBest, gdiBest,
                    gdiBest / directBest);
    }
    // The first bitmaps go back into the DCs, so that ours are no longer selected when they are
    // deleted.
    SelectObject(source, oldSource);
    SelectObject(target, oldTarget);
    DeleteDC(source);
    DeleteDC(target);
    DeleteObject(sourceBitmap);
    DeleteObject(targetBitmap);
    cairo_surface_destroy(cairoSource);
    cairo_surface_destroy(cairoTarget);
    std::system(("rm -rf " + std::string(folder)).c_str());
    return status;
}
