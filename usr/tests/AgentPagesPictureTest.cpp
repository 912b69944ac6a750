// What a person sees of the agent's pages: every label shows its whole text
// in the dialog font within its control, a page's icon shows its pixels in
// the page's caption, and the tree shows its default image's pixels beside
// the pages that have no icon.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <iterator>
#include <set>
#include <string>
#include <vector>

#include "platform/gdi/Snapshot.h"
#include "platform/gdi/WinGdi.h"
#include "platform/ui/CommCtrl.h"
#include "platform/ui/Controls.h"
#include "platform/ui/PrSht.h"
#include "platform/ui/Resource.h"
#include "platform/win32/Module.h"
#include "platform/ui/Window.h"
#include "AgentSheetTestSupport.h"

namespace {

class AgentPagesPicture : public AgentSheetTest {};


std::string WindowText(HWND window)
{
    char text[512] = "";
    GetWindowTextA(window, text, sizeof text);
    return text;
}

// The text as drawn: a single "&" marks the mnemonic and takes no room.
std::string Shown(const std::string& text)
{
    std::string shown;
    for (size_t i = 0; i < text.size(); ++i) {
        if (text[i] == '&' && i + 1 < text.size())
            ++i;
        shown += text[i];
    }
    return shown;
}

// The room a control leaves its text: a check box or radio button its box
// and the gap after it, a group box its frame either side of the caption, a
// push button its edges.
int RoomFor(HWND control)
{
    RECT client{};
    GetClientRect(control, &client);
    const int width = client.right - client.left;
    char className[64] = "";
    GetClassNameA(control, className, sizeof className);
    if (::strcasecmp(className, "BUTTON") != 0)
        return width;
    switch (DWORD(GetWindowLongA(control, GWL_STYLE)) & BS_TYPEMASK) {
    case BS_CHECKBOX: case BS_AUTOCHECKBOX: case BS_3STATE: case BS_AUTO3STATE: case BS_RADIOBUTTON:
    case BS_AUTORADIOBUTTON: return width - 17;
    case BS_GROUPBOX: return width - 16;
    default: return width - 4;
    }
}

// In each language of the catalogue.
class AgentPagesLabels : public AgentPagesPicture, public ::testing::WithParamInterface<WORD> {};

TEST_P(AgentPagesLabels, EveryLabelFitsItsControlInTheDialogFont)
{
    ASSERT_TRUE(CQuorvaneCommon::RegSetHKLMQuorvaneLanguage(GetParam()));
    CScriptedAgentSheet sheet([&](CScriptedAgentSheet& s) {
        HDC dc = CreateCompatibleDC(NULL);
        LOGFONTA logFont{};
        logFont.lfHeight = -MulDiv(8, GetDeviceCaps(dc, LOGPIXELSY), 72);
        logFont.lfWeight = FW_NORMAL;
        std::strcpy(logFont.lfFaceName, "MS Shell Dlg");
        HFONT font = CreateFontIndirectA(&logFont);
        HGDIOBJ old = SelectObject(dc, font);
        for (int page = 0; page < s.GetPageCount(); ++page) {
            ASSERT_TRUE(s.SetActivePage(page));
            HWND window = s.GetPage(page)->m_hWnd;
            for (HWND control = FindWindowExA(window, NULL, NULL, NULL); control;
                 control = FindWindowExA(window, control, NULL, NULL)) {
                const std::string text = Shown(WindowText(control));
                char className[64] = "";
                GetClassNameA(control, className, sizeof className);
                if (text.empty() || (::strcasecmp(className, "STATIC") != 0 && ::strcasecmp(className, "BUTTON") != 0))
                    continue;
                SIZE extent{};
                ASSERT_TRUE(GetTextExtentPoint32A(dc, text.c_str(), int(text.size()), &extent));
                EXPECT_LE(extent.cx, RoomFor(control))
                    << "page " << s.GetPage(page)->m_nIDTemplate << ", control " << GetDlgCtrlID(control) << " \""
                    << text << "\"";
            }
        }
        SelectObject(dc, old);
        DeleteObject(font);
        DeleteDC(dc);
    });
    sheet.m_title = "Agent of the test";
    EXPECT_EQ(kStillRunning, sheet.DoModal());
    EXPECT_TRUE(sheet.m_scriptRan);
}

INSTANTIATE_TEST_SUITE_P(Languages, AgentPagesLabels, ::testing::Values(WORD(LANG_ENGLISH), WORD(LANG_FRENCH),
                                                                         WORD(LANG_SPANISH), WORD(LANG_ITALIAN)));

// The pages with an icon, by template: its pixels lie at x 8 of the caption,
// centred, in more than one colour and not all white.
TEST_F(AgentPagesPicture, EveryPageIconShowsItsPixelsInTheCaption)
{
    const UINT withIcon[] = {132, 137, 135, 140, 100};
    CScriptedAgentSheet sheet([&](CScriptedAgentSheet& s) {
        for (int page = 0; page < s.GetPageCount(); ++page) {
            ASSERT_TRUE(s.SetActivePage(page));
            const UINT id = s.GetPage(page)->m_nIDTemplate;
            HDC dc = QvSnapshotDC(s.GetFrameControl()->GetWnd()->m_hWnd);
            const std::string list = QvGdiDisplayList(dc);
            DeleteDC(dc);
            std::set<std::string> colours = ColoursFilledIn(list, RECT{8, 2, 24, 18});
            const bool hasIcon = std::find(std::begin(withIcon), std::end(withIcon), id) != std::end(withIcon);
            colours.erase("FFFFFF");
            EXPECT_EQ(hasIcon, !colours.empty()) << "page " << id << "\n" << list;
            if (hasIcon) {
                EXPECT_GT(colours.size(), 1u) << "page " << id;
            }
        }
    });
    sheet.m_title = "Agent of the test";
    EXPECT_EQ(kStillRunning, sheet.DoModal());
    EXPECT_TRUE(sheet.m_scriptRan);
}

// A bitmap's pixels, rows top-down.
std::vector<COLORREF> PixelsOf(HBITMAP bitmap, int& width, int& height)
{
    BITMAP size{};
    if (GetObjectA(bitmap, sizeof size, &size) != int(sizeof size))
        return {};
    width = int(size.bmWidth);
    height = int(size.bmHeight);
    BITMAPINFO info{};
    info.bmiHeader.biSize = sizeof(BITMAPINFOHEADER);
    info.bmiHeader.biWidth = width;
    info.bmiHeader.biHeight = -height;
    info.bmiHeader.biPlanes = 1;
    info.bmiHeader.biBitCount = 32;
    std::vector<DWORD> bits(size_t(width) * size_t(height));
    HDC dc = CreateCompatibleDC(NULL);
    const int rows = GetDIBits(dc, bitmap, 0, UINT(height), bits.data(), &info, DIB_RGB_COLORS);
    DeleteDC(dc);
    std::vector<COLORREF> pixels;
    for (size_t i = 0; rows == height && i < bits.size(); ++i)
        pixels.push_back(RGB((bits[i] >> 16) & 0xFF, (bits[i] >> 8) & 0xFF, bits[i] & 0xFF));
    return pixels;
}

// The window's picture rendered into a bitmap.
std::vector<COLORREF> PictureOf(HWND window, int& width, int& height)
{
    RECT frame{};
    GetWindowRect(window, &frame);
    HDC picture = QvSnapshotDC(window);
    HDC dc = CreateCompatibleDC(NULL);
    HBITMAP bitmap = CreateBitmap(frame.right - frame.left, frame.bottom - frame.top, 1, 32, NULL);
    HGDIOBJ old = SelectObject(dc, bitmap);
    BitBlt(dc, 0, 0, frame.right - frame.left, frame.bottom - frame.top, picture, 0, 0, SRCCOPY);
    SelectObject(dc, old);
    DeleteDC(dc);
    DeleteDC(picture);
    std::vector<COLORREF> pixels = PixelsOf(bitmap, width, height);
    DeleteObject(bitmap);
    return pixels;
}

// The tree's first default image, the page, shows the pixels of the agent's
// strip beside each page without an icon (the strip's teal lets the tree's
// white through), once per such page, all in one column.
TEST_F(AgentPagesPicture, TheTreeShowsTheDefaultPageImageBesideThePagesWithoutIcon)
{
    int stripWidth = 0, stripHeight = 0;
    HBITMAP bitmap = LoadBitmapA(GetModuleHandleA(NULL), MAKEINTRESOURCEA(IDB_TREE_IMAGES));
    ASSERT_NE(nullptr, bitmap);
    const std::vector<COLORREF> strip = PixelsOf(bitmap, stripWidth, stripHeight);
    DeleteObject(bitmap);
    ASSERT_EQ(32, stripWidth);
    ASSERT_EQ(16, stripHeight);
    EXPECT_GT(std::set<COLORREF>(strip.begin(), strip.end()).size(), 3u) << "the strip's file lies beside the program";
    std::vector<COLORREF> page;
    for (int y = 0; y < 16; ++y)
        for (int x = 0; x < 16; ++x) {
            const COLORREF c = strip[size_t(y) * 32 + x];
            page.push_back(c == RGB(0, 128, 128) ? RGB(255, 255, 255) : c);
        }
    CScriptedAgentSheet sheet([&](CScriptedAgentSheet& s) {
        int withoutIcon = 0;
        for (int i = 0; i < s.GetPageCount(); ++i)
            withoutIcon += (s.GetPage(i)->m_psp.dwFlags & PSP_USEICONID) ? 0 : 1;
        ASSERT_EQ(2, withoutIcon) << "Client options and Trace";
        int width = 0, height = 0;
        const std::vector<COLORREF> tree = PictureOf(s.GetPageTreeControl()->m_hWnd, width, height);
        ASSERT_FALSE(tree.empty());
        std::vector<POINT> found;
        for (int top = 0; top + 16 <= height; ++top)
            for (int left = 0; left + 16 <= width; ++left) {
                bool same = true;
                for (int y = 0; y < 16 && same; ++y)
                    same = std::equal(page.begin() + y * 16, page.begin() + y * 16 + 16,
                                      tree.begin() + size_t(top + y) * size_t(width) + size_t(left));
                if (same)
                    found.push_back(POINT{left, top});
            }
        ASSERT_EQ(size_t(withoutIcon), found.size());
        EXPECT_EQ(found[0].x, found[1].x);
    });
    sheet.m_title = "Agent of the test";
    EXPECT_EQ(kStillRunning, sheet.DoModal());
    EXPECT_TRUE(sheet.m_scriptRan);
}

} // namespace
