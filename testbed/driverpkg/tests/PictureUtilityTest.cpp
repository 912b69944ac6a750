// The picture utility's stand-in and the per-model picture modules as the
// driver finds them in its directory: the journal of both entries, the
// palette's scripted answers, the schematic it paints, and the package's
// check that neither outlives a case.
#include <gtest/gtest-spi.h>
#include <gtest/gtest.h>

#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "platform/gdi/WinGdi.h"
#include "platform/ui/Resource.h"
#include "platform/ui/Window.h"
#include "platform/win32/Module.h"
#include "testing/DriverPackage.h"
#include "ui/PrinterBitmap.h"

namespace {

const char kPpd[] = "*PPD-Adobe: \"4.3\"\n*NickName: \"Hallvik Pictures\"\n";

std::string PictureName(int code)
{
    char name[16];
    std::snprintf(name, sizeof name, "KQBM%02d.DLL", code);
    return name;
}

// The utility and one picture module loaded from the driver directory, as
// the driver loads them; freed at the end unless a case frees them first.
class PictureUtility : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(m_package->Installed()) << m_package->Error();
        m_utility = LoadLibraryA(DriverPackage::DriverFile("KQDRVBT.DLL").c_str());
        ASSERT_NE(nullptr, m_utility) << GetLastError();
        m_pictures = LoadLibraryExA(DriverPackage::DriverFile("KQBM04.DLL").c_str(), nullptr,
                                    LOAD_LIBRARY_AS_DATAFILE);
        ASSERT_NE(nullptr, m_pictures) << GetLastError();
        m_managePal = reinterpret_cast<PFN_ManagePal>(reinterpret_cast<void*>(GetProcAddress(m_utility, "ManagePal")));
        m_paintPrt = reinterpret_cast<PFN_PaintPrt>(reinterpret_cast<void*>(GetProcAddress(m_utility, "PaintPrt")));
        ASSERT_NE(nullptr, m_managePal);
        ASSERT_NE(nullptr, m_paintPrt);
    }
    void TearDown() override
    {
        Free();
        m_package.reset();
    }
    void Free()
    {
        if (m_pictures)
            FreeLibrary(m_pictures);
        if (m_utility)
            FreeLibrary(m_utility);
        m_pictures = m_utility = nullptr;
    }

    std::unique_ptr<DriverPackage> m_package = std::make_unique<DriverPackage>("KQDRVPB.PPD", kPpd);
    HMODULE m_utility = nullptr;
    HMODULE m_pictures = nullptr;
    PFN_ManagePal m_managePal = nullptr;
    PFN_PaintPrt m_paintPrt = nullptr;
};

// A memory DC on a 32-bit bitmap filled with a colour no schematic uses.
class Canvas
{
public:
    static constexpr int kWidth = 160;
    static constexpr int kHeight = 110;
    static constexpr COLORREF kSentinel = RGB(1, 2, 3);

    Canvas()
    {
        m_dc = CreateCompatibleDC(nullptr);
        BITMAPINFO info = {};
        info.bmiHeader.biSize = sizeof(BITMAPINFOHEADER);
        info.bmiHeader.biWidth = kWidth;
        info.bmiHeader.biHeight = -kHeight;
        info.bmiHeader.biPlanes = 1;
        info.bmiHeader.biBitCount = 32;
        m_bitmap = CreateDIBSection(m_dc, &info, DIB_RGB_COLORS, reinterpret_cast<void**>(&m_bits), nullptr, 0);
        m_old = SelectObject(m_dc, m_bitmap);
    }
    ~Canvas()
    {
        SelectObject(m_dc, m_old);
        DeleteObject(m_bitmap);
        DeleteDC(m_dc);
    }
    HDC Dc() const { return m_dc; }
    void Clear()
    {
        const RECT all = {0, 0, kWidth, kHeight};
        HBRUSH brush = CreateSolidBrush(kSentinel);
        FillRect(m_dc, &all, brush);
        DeleteObject(brush);
    }
    // The pixels, rows top-down, as COLORREFs: read from the section's
    // bits, which GDI writes back after each drawing.
    std::vector<COLORREF> Pixels() const
    {
        std::vector<COLORREF> pixels;
        for (int i = 0; i < kWidth * kHeight; ++i)
            pixels.push_back(RGB(m_bits[i] >> 16 & 0xFF, m_bits[i] >> 8 & 0xFF, m_bits[i] & 0xFF));
        return pixels;
    }

private:
    HDC m_dc = nullptr;
    HBITMAP m_bitmap = nullptr;
    DWORD* m_bits = nullptr;
    HGDIOBJ m_old = nullptr;
};

} // namespace

// Each call is one journal line with what it was given; the palette answers
// what the script says for its code and 0 for any other.
TEST_F(PictureUtility, JournalsEveryCallAndAnswersThePaletteFromTheScript)
{
    DriverPackage::SetPictureScript("palette 783 1\npalette 1025 7\n");
    Canvas canvas;
    HWND window = CreateWindowExA(0, "STATIC", "", WS_POPUP, 0, 0, 10, 10, nullptr, nullptr, nullptr, nullptr);
    ASSERT_NE(nullptr, window);
    const struct {
        HDC dc;
        HWND window;
        int code;
        int answer;
        const char* line;
    } palette[] = {
        {.dc = canvas.Dc(), .window = window, .code = 783, .answer = 1, .line = "ManagePal\t783\t1\t1"},
        {.dc = canvas.Dc(), .window = window, .code = 1025, .answer = 7, .line = "ManagePal\t1025\t1\t1"},
        {.dc = nullptr, .window = window, .code = 2, .answer = 0, .line = "ManagePal\t2\t0\t1"},
        {.dc = canvas.Dc(), .window = nullptr, .code = 785, .answer = 0, .line = "ManagePal\t785\t1\t0"},
    };
    std::vector<std::string> lines;
    for (const auto& c : palette) {
        EXPECT_EQ(c.answer, m_managePal(c.dc, c.window, c.code)) << c.code;
        lines.push_back(c.line);
    }
    EXPECT_EQ(lines, DriverPackage::TakePictureJournal());
    DestroyWindow(window);

    // A block of 128 bytes whose first seven words are the record: the rest
    // is neither read into the journal nor written.
    DWORD block[PTRBMP_PAINT_BLOCK / sizeof(DWORD)];
    for (DWORD i = 0; i < PTRBMP_PAINT_BLOCK / sizeof(DWORD); ++i)
        block[i] = 0xA5A50000 + i;
    const DWORD record[] = {0x00004F0C, 0x00000249, 0x00003001, 0, 0, 0x00030001, 0};
    std::copy(std::begin(record), std::end(record), block);
    const std::vector<DWORD> before(std::begin(block), std::end(block));
    const struct {
        HMODULE again;
        HMODULE pictures;
        const DWORD* record;
        int size;
        int painted;
        const char* line;
    } paints[] = {
        {.again = m_pictures, .pictures = m_pictures, .record = block, .size = 128, .painted = 1,
         .line = "PaintPrt\t3\t3\t95\t55\t96\t59\t0\t0\t100\t128\t0\t1\tModel 04\t"
                 "00004F0C\t00000249\t00003001\t00000000\t00000000\t00030001\t00000000"},
        {.again = nullptr, .pictures = m_pictures, .record = block, .size = 128, .painted = 1,
         .line = "PaintPrt\t3\t3\t95\t55\t96\t59\t0\t0\t100\t128\t0\t0\tModel 04\t"
                 "00004F0C\t00000249\t00003001\t00000000\t00000000\t00030001\t00000000"},
        {.again = nullptr, .pictures = nullptr, .record = block, .size = 128, .painted = 1,
         .line = "PaintPrt\t3\t3\t95\t55\t96\t59\t0\t0\t100\t128\t0\t0\t(none)\t"
                 "00004F0C\t00000249\t00003001\t00000000\t00000000\t00030001\t00000000"},
        {.again = m_pictures, .pictures = m_pictures, .record = block, .size = 27, .painted = 0,
         .line = "PaintPrt\t3\t3\t95\t55\t96\t59\t0\t0\t100\t27\t0\t1\tModel 04\t(no record)"},
        {.again = m_pictures, .pictures = m_pictures, .record = nullptr, .size = 128, .painted = 0,
         .line = "PaintPrt\t3\t3\t95\t55\t96\t59\t0\t0\t100\t128\t0\t1\tModel 04\t(no record)"},
    };
    lines.clear();
    for (const auto& c : paints) {
        EXPECT_EQ(c.painted, m_paintPrt(canvas.Dc(), c.pictures, c.again, 3, 3, 95, 55, 96, 59, 0, 0, 100, c.record,
                                        c.size, 0))
            << c.line;
        lines.push_back(c.line);
    }
    EXPECT_EQ(lines, DriverPackage::TakePictureJournal());
    EXPECT_EQ(before, std::vector<DWORD>(std::begin(block), std::end(block)));
}

// The schematic stays inside its rectangle, leaves the DC's objects as they
// were, and each part of the configuration changes what it shows.
TEST_F(PictureUtility, PaintsEachPartOfTheConfigurationInsideItsRectangle)
{
    Canvas canvas;
    const RECT area = {10, 8, 130, 98};
    const DWORD base[PTRBMP_RECORD_WORDS] = {0x00004100, 0, 0, 0, 0, 0, 0}; // first tray, bin 1
    auto paint = [&](const DWORD* record) {
        canvas.Clear();
        const HGDIOBJ font = GetCurrentObject(canvas.Dc(), OBJ_FONT);
        const HGDIOBJ pen = GetCurrentObject(canvas.Dc(), OBJ_PEN);
        const HGDIOBJ brush = GetCurrentObject(canvas.Dc(), OBJ_BRUSH);
        EXPECT_EQ(1, m_paintPrt(canvas.Dc(), m_pictures, m_pictures, area.left, area.top, area.right - area.left,
                                area.bottom - area.top, 100, 80, 0, 0, 100, record, PTRBMP_PAINT_BLOCK, 0));
        EXPECT_EQ(font, GetCurrentObject(canvas.Dc(), OBJ_FONT));
        EXPECT_EQ(pen, GetCurrentObject(canvas.Dc(), OBJ_PEN));
        EXPECT_EQ(brush, GetCurrentObject(canvas.Dc(), OBJ_BRUSH));
        return canvas.Pixels();
    };
    const std::vector<COLORREF> plain = paint(base);
    for (int y = 0; y < Canvas::kHeight; ++y) {
        for (int x = 0; x < Canvas::kWidth; ++x) {
            const bool inside = x >= area.left && x < area.right && y >= area.top && y < area.bottom;
            ASSERT_EQ(inside, plain[size_t(y * Canvas::kWidth + x)] != Canvas::kSentinel)
                << "(" << x << ", " << y << ")";
        }
    }
    const struct {
        const char* part;
        DWORD word;
        DWORD bits;
    } changes[] = {
        {.part = "second tray", .word = 0, .bits = 0x00000040},
        {.part = "fifth tray", .word = 0, .bits = 0x00000002},
        {.part = "duplex unit", .word = 0, .bits = 0x00000400},
        {.part = "multi-purpose feeder", .word = 0, .bits = 0x00000800},
        {.part = "envelope feeder", .word = 0, .bits = 0x00001000},
        {.part = "bin 6", .word = 0, .bits = 0x20000000},
        {.part = "bin 7", .word = 1, .bits = 0x00000002},
        {.part = "bin 20", .word = 2, .bits = 0x00000200},
        {.part = "first cartridge", .word = 2, .bits = 0x00001000},
        {.part = "second cartridge", .word = 2, .bits = 0x00002000},
        {.part = "the first tray selected", .word = 5, .bits = 0x00000001},
        {.part = "bin 1 selected", .word = 5, .bits = 0x00010000},
    };
    for (const auto& c : changes) {
        DWORD record[PTRBMP_RECORD_WORDS];
        std::copy(std::begin(base), std::end(base), record);
        record[c.word] |= c.bits;
        EXPECT_NE(plain, paint(record)) << c.part;
    }
    // A rectangle of no width or height paints nothing.
    for (const SIZE size : {SIZE{0, 90}, SIZE{120, 0}, SIZE{-5, 90}}) {
        canvas.Clear();
        EXPECT_EQ(0, m_paintPrt(canvas.Dc(), m_pictures, m_pictures, area.left, area.top, size.cx, size.cy, 100, 80, 0,
                                0, 100, base, PTRBMP_PAINT_BLOCK, 0));
        EXPECT_EQ(std::vector<COLORREF>(plain.size(), Canvas::kSentinel), canvas.Pixels());
    }
    // What only the block's words past the record hold changes nothing.
    DWORD block[PTRBMP_PAINT_BLOCK / sizeof(DWORD)] = {};
    std::copy(std::begin(base), std::end(base), block);
    block[PTRBMP_RECORD_WORDS] = 0xFFFFFFFF;
    EXPECT_EQ(plain, paint(block));
}

// The package installs one picture module for each picture code beside the
// utility; each holds its model's name and is seen loaded until freed.
TEST_F(PictureUtility, EachPictureCodeHasItsModuleInTheDriverDirectory)
{
    std::vector<std::string> expected;
    for (int code : {0, 1, 2, 4, 5, 6, 7, 9, 10, 11, 12, 14, 15, 16, 17})
        expected.push_back(PictureName(code));
    EXPECT_EQ(expected, DriverPackage::PictureModules());
    for (const std::string& name : expected) {
        HMODULE module = LoadLibraryExA(DriverPackage::DriverFile(name.c_str()).c_str(), nullptr,
                                        LOAD_LIBRARY_AS_DATAFILE);
        ASSERT_NE(nullptr, module) << name;
        char model[32] = "";
        EXPECT_LT(0, LoadStringA(module, 1, model, sizeof model)) << name;
        EXPECT_EQ("Model " + name.substr(4, 2), std::string(model));
        EXPECT_TRUE(QvIsDataFileLoaded(name.c_str())) << name;
        EXPECT_TRUE(FreeLibrary(module));
    }
    EXPECT_TRUE(QvIsDataFileLoaded("KQBM04.DLL")) << "the fixture's load still holds";
    EXPECT_NE(nullptr, GetModuleHandleA("KQDRVBT.DLL"));
}

// A case that leaves the utility or a picture module loaded fails at the
// package's end.
TEST_F(PictureUtility, APackageEndingWithTheModulesLoadedFailsTheCase)
{
    static std::unique_ptr<DriverPackage>* s_package;
    s_package = &m_package;
    FreeLibrary(m_pictures);
    m_pictures = nullptr;
    EXPECT_NONFATAL_FAILURE(s_package->reset(), "KQDRVBT is still loaded");
    FreeLibrary(m_utility);
    m_utility = nullptr;

    m_package = std::make_unique<DriverPackage>("KQDRVPB.PPD", kPpd);
    ASSERT_TRUE(m_package->Installed()) << m_package->Error();
    m_pictures = LoadLibraryExA(DriverPackage::DriverFile("KQBM17.DLL").c_str(), nullptr, LOAD_LIBRARY_AS_DATAFILE);
    ASSERT_NE(nullptr, m_pictures);
    EXPECT_NONFATAL_FAILURE(s_package->reset(), "KQBM17.DLL is still loaded");
    Free();
    m_package = std::make_unique<DriverPackage>("KQDRVPB.PPD", kPpd);
}
