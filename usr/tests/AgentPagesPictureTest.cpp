// What a person sees of the agent's pages: every label shows its whole text
// in the dialog font within its control, and a page's icon shows its pixels
// in the page's caption.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <iterator>
#include <set>
#include <string>
#include <vector>

#include "platform/gdi/Snapshot.h"
#include "platform/gdi/WinGdi.h"
#include "platform/ui/Controls.h"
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

} // namespace
