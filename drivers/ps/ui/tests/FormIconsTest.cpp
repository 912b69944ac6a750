// The form icons and the bitmaps the lists draw: a form is an envelope by
// the language module's two words, a bitmap drawn with one colour
// transparent leaves the background there and only there, and the lock
// mark fills a square of the item's height less one, below its top.
#include <gtest/gtest.h>

#include <string>

#include "platform/gdi/WinGdi.h"
#include "platform/ui/Controls.h"
#include "platform/ui/MessageBox.h"
#include "platform/ui/Window.h"
#include "platform/win32/LastError.h"
#include "platform/win32/Module.h"
#include "testing/DriverPackage.h"
#include "ui/FormIcons.h"
#include "ui/ModuleInit.h"

namespace {

const char kPpd[] = R"(*PPD-Adobe: "4.3"
*NickName: "Hallvik Forms"
*LanguageLevel: "3"
*DefaultPageSize: A4
*PageSize A4: "<</PageSize [595 842]>>setpagedevice"
)";

const COLORREF kGreen = RGB(0, 255, 0);
const COLORREF kRed = RGB(255, 0, 0);

// One letter a pixel, a line a row: B blue, G green, R red, W white, K
// black, g the green next to pure green, ? any other.
struct TLetter {
    char letter;
    COLORREF color;
};
const TLetter kLetters[] = {{'B', RGB(0, 0, 255)},     {'G', RGB(0, 255, 0)}, {'R', RGB(255, 0, 0)},
                            {'W', RGB(255, 255, 255)}, {'K', RGB(0, 0, 0)},   {'g', RGB(0, 254, 0)}};

// A memory DC drawing into a 32-bit bitmap of its own, painted from a
// picture of letters.
class TSurface
{
public:
    TSurface(int width, int height, const std::string& picture) : m_width(width), m_height(height)
    {
        m_dc = CreateCompatibleDC(nullptr);
        m_bitmap = CreateBitmap(width, height, 1, 32, nullptr);
        m_old = SelectObject(m_dc, m_bitmap);
        for (int y = 0; y < height; ++y)
            for (int x = 0; x < width; ++x)
                for (const TLetter& l : kLetters)
                    if (l.letter == picture[size_t(y * (width + 1) + x)])
                        SetPixel(m_dc, x, y, l.color);
    }
    ~TSurface()
    {
        SelectObject(m_dc, m_old);
        if (m_bitmap)
            DeleteObject(m_bitmap);
        DeleteDC(m_dc);
    }
    TSurface(const TSurface&) = delete;
    TSurface& operator=(const TSurface&) = delete;

    HDC Dc() const { return m_dc; }
    // The bitmap, put out of the DC, for the caller to draw and delete.
    HBITMAP TakeBitmap()
    {
        SelectObject(m_dc, m_old);
        HBITMAP bitmap = m_bitmap;
        m_bitmap = nullptr;
        return bitmap;
    }
    std::string Picture() const
    {
        std::string out;
        for (int y = 0; y < m_height; ++y) {
            for (int x = 0; x < m_width; ++x) {
                char letter = '?';
                for (const TLetter& l : kLetters)
                    if (l.color == GetPixel(m_dc, x, y))
                        letter = l.letter;
                out += letter;
            }
            out += '\n';
        }
        return out;
    }

private:
    int m_width;
    int m_height;
    HDC m_dc = nullptr;
    HBITMAP m_bitmap = nullptr;
    HGDIOBJ m_old = nullptr;
};

std::string Filled(int width, int height, char letter)
{
    std::string out;
    for (int y = 0; y < height; ++y)
        out += std::string(size_t(width), letter) + '\n';
    return out;
}

class FormIcons : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(m_package.Installed()) << m_package.Error();
        m_module = m_package.Load();
        ASSERT_NE(nullptr, m_module) << GetLastError();
    }
    void TearDown() override
    {
        if (m_attached)
            DrvProcessDetach();
        if (m_module)
            m_package.Unload(m_module);
        QvTakeMessageBoxes();
    }

    DriverPackage m_package{"KQDRVP1.PPD", kPpd};
    HMODULE m_module = nullptr;
    bool m_attached = false;
};

} // namespace

TEST_F(FormIcons, AFormIsAnEnvelopeByAWordOfItsName)
{
    // Before the attach no language module gives the words: no name is an envelope.
    EXPECT_EQ(DWORD(FORM_ICON_SHEET), GetFormIconID(u"Env"));
    ASSERT_TRUE(DrvProcessAttach(m_module));
    m_attached = true;
    struct TNameCase {
        const char16_t* name;
        DWORD icon;
    };
    const TNameCase cases[] = {
        {u"Env", FORM_ICON_ENVELOPE},
        {u"ENV #10", FORM_ICON_ENVELOPE},
        {u"Monarch env", FORM_ICON_ENVELOPE},
        {u"Envelope C5", FORM_ICON_ENVELOPE},
        {u"envelopes", FORM_ICON_ENVELOPE},
        {u"Env10", FORM_ICON_SHEET},
        {u"Envoy", FORM_ICON_SHEET},
        {u"En", FORM_ICON_SHEET},
        {u"Letter", FORM_ICON_SHEET},
        {u"", FORM_ICON_SHEET},
    };
    for (const TNameCase& c : cases) {
        SCOPED_TRACE(std::string(c.name, c.name + std::char_traits<char16_t>::length(c.name)));
        EXPECT_EQ(c.icon, GetFormIconID(c.name));
    }
}

TEST_F(FormIcons, TheTransparentColourKeepsTheBackgroundAndEveryOtherColourIsDrawn)
{
    TSurface source(3, 2,
                    "GRW\n"
                    "KGg\n");
    HBITMAP bitmap = source.TakeBitmap();
    TSurface target(6, 4, Filled(6, 4, 'B'));
    SetTextColor(target.Dc(), kRed);
    SetBkColor(target.Dc(), kGreen);
    // The width and height given are not the bitmap's: its own size is drawn.
    DisplayTransparentBitmap(target.Dc(), bitmap, 2, 1, 1, 1, kGreen);
    EXPECT_EQ("BBBBBB\n"
              "BBBRWB\n"
              "BBKBgB\n"
              "BBBBBB\n",
              target.Picture());
    EXPECT_EQ(kRed, GetTextColor(target.Dc()));
    EXPECT_EQ(kGreen, GetBkColor(target.Dc()));
    DeleteObject(bitmap);
}

TEST_F(FormIcons, TheLockMarkFillsTheItemsHeightLessOneBelowItsTop)
{
    // The dialog's module is this program, whose resources hold the mark.
    HWND dialog = CreateWindowExA(0, "STATIC", "", 0, 0, 0, 100, 100, nullptr, nullptr, GetModuleHandleA(nullptr),
                                  nullptr);
    ASSERT_NE(nullptr, dialog);
    HWND list = CreateWindowExA(0, "LISTBOX", "", WS_CHILD, 0, 0, 60, 60, dialog, nullptr, nullptr, nullptr);
    ASSERT_NE(nullptr, list);
    TSurface target(24, 22, Filled(24, 22, 'B'));
    SetStretchBltMode(target.Dc(), HALFTONE);
    DRAWITEMSTRUCT item = {};
    item.hwndItem = list;
    item.hDC = target.Dc();
    item.rcItem = RECT{2, 3, 22, 20};   // 17 high
    DisplayAdminIcon(&item);
    // The 2 by 2 mark stretched to 16: red but for its lower right quarter,
    // which the mask leaves to the background.
    std::string expected;
    for (int y = 0; y < 22; ++y) {
        for (int x = 0; x < 24; ++x) {
            const bool inside = x >= 2 && x < 18 && y >= 4 && y < 20;
            const bool lowerRight = x >= 10 && y >= 12;
            expected += inside && !lowerRight ? 'R' : 'B';
        }
        expected += '\n';
    }
    EXPECT_EQ(expected, target.Picture());
    EXPECT_EQ(HALFTONE, GetStretchBltMode(target.Dc()));
    DestroyWindow(dialog);
}
