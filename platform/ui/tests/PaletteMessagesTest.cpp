/*
 * Follows which windows are told of activation and palette changes, and in what order. Recorder
 * turns the three messages of interest into lines of text, naming windows by letter through
 * g_names, and adds them to the journal behind g_journal. SetUp makes the top-level windows A and
 * B and the child C, and opens the journal last. The test then runs a row of actions on the same
 * windows, emptying the journal with Take after each, so every step starts from the activation and
 * palette its predecessors left.
 */
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "platform/gdi/WinGdi.h"
#include "platform/ui/Window.h"

namespace {

// The activation and palette messages each window got, as "<window>
// <message> <wParam> <lParam>" with the windows by their letters.
std::vector<std::string>* g_journal = nullptr;
// The letter for each handle, filled once the windows exist; a line written earlier would show "?"
// instead.
std::vector<std::pair<HWND, std::string>> g_names;

// Takes a number because handles arrive both in wParam and in lParam. No window gives "0", an
// unknown one "?".
std::string NameOf(UINT_PTR handle)
{
    if (!handle)
        return "0";
    for (const auto& [window, name] : g_names)
        if (UINT_PTR(window) == handle)
            return name;
    return "?";
}

LRESULT CALLBACK Recorder(HWND window, UINT message, WPARAM wParam, LPARAM lParam)
{
    const char* name = message == WM_ACTIVATE           ? "WM_ACTIVATE"
                       : message == WM_QUERYNEWPALETTE ? "WM_QUERYNEWPALETTE"
                       : message == WM_PALETTECHANGED  ? "WM_PALETTECHANGED"
                                                        : nullptr;
    // Other messages have no name and are passed on unrecorded, as is everything while no journal
    // is open.
    if (name && g_journal) {
        std::string line = NameOf(UINT_PTR(window)) + " " + name;
        // lParam is the other window in the change, so "B WM_ACTIVATE WA_ACTIVE A" says that B
        // took over from A.
        if (message == WM_ACTIVATE)
            line += std::string(wParam == WA_ACTIVE ? " WA_ACTIVE " : " WA_INACTIVE ") + NameOf(UINT_PTR(lParam));
        // wParam is the window whose palette was realised, not the one being told.
        if (message == WM_PALETTECHANGED)
            line += " " + NameOf(wParam);
        g_journal->push_back(line);
    }
    return DefWindowProcA(window, message, wParam, lParam);
}

class PaletteMessages : public ::testing::Test
{
protected:
    void SetUp() override
    {
        WNDCLASSA windowClass = {};
        windowClass.lpfnWndProc = &Recorder;
        windowClass.lpszClassName = "QvPaletteRecorder";
        ASSERT_NE(0, RegisterClassA(&windowClass));
        // A and B start hidden, so that showing A is the first activation.
        m_a = CreateWindowExA(0, "QvPaletteRecorder", "A", WS_OVERLAPPED, 0, 0, 50, 50, NULL, NULL, NULL, NULL);
        m_b = CreateWindowExA(0, "QvPaletteRecorder", "B", WS_OVERLAPPED, 0, 0, 50, 50, NULL, NULL, NULL, NULL);
        m_child = CreateWindowExA(0, "QvPaletteRecorder", "C", WS_CHILD | WS_VISIBLE, 0, 0, 10, 10, m_a, NULL, NULL,
                                  NULL);
        ASSERT_TRUE(m_a && m_b && m_child);
        g_names = {{m_a, "A"}, {m_b, "B"}, {m_child, "C"}};
        // Opened after the names are set, which also keeps out the messages of creating the
        // windows.
        g_journal = &m_journal;
    }
    void TearDown() override
    {
        // Closed first: destroying windows can send activation messages, and m_journal goes with
        // the fixture. The class can be unregistered only when its windows are gone; C goes with
        // A.
        g_journal = nullptr;
        DestroyWindow(m_a);
        DestroyWindow(m_b);
        UnregisterClassA("QvPaletteRecorder", NULL);
    }
    // Swapping leaves the journal empty, so the next step sees its own messages alone.
    std::vector<std::string> Take()
    {
        std::vector<std::string> taken;
        taken.swap(m_journal);
        return taken;
    }

    HWND m_a = NULL, m_b = NULL, m_child = NULL;
    std::vector<std::string> m_journal;
};

TEST_F(PaletteMessages, ActivationAsksForThePaletteAndARealisedChangeIsToldToTheTopLevelWindows)
{
    struct Step {
        const char* label;
        std::function<void()> action;
        std::vector<std::string> expected;
    };
    // Kept outside the steps, because one step makes them, later ones use them and the end of the
    // test frees them.
    HPALETTE palette = NULL;
    HDC childDc = NULL;
    // A window already in front gets nothing, and SWP_NOACTIVATE keeps a placed window from taking
    // over. The realised palette is told to A and B, both naming C, while C itself hears nothing.
    const Step steps[] = {
        {"shown and activated", [&] { ShowWindow(m_a, SW_SHOW); },
         {"A WM_ACTIVATE WA_ACTIVE 0", "A WM_QUERYNEWPALETTE"}},
        {"the foreground passes on", [&] { SetForegroundWindow(m_b); },
         {"A WM_ACTIVATE WA_INACTIVE B", "B WM_ACTIVATE WA_ACTIVE A", "B WM_QUERYNEWPALETTE"}},
        {"the foreground again", [&] { SetForegroundWindow(m_b); }, {}},
        {"placed without activation", [&] { SetWindowPos(m_a, NULL, 0, 0, 60, 60, SWP_NOACTIVATE); }, {}},
        {"placed", [&] { SetWindowPos(m_a, NULL, 0, 0, 60, 60, 0); },
         {"B WM_ACTIVATE WA_INACTIVE A", "A WM_ACTIVATE WA_ACTIVE B", "A WM_QUERYNEWPALETTE"}},
        {"a new palette realised in a child's DC",
         [&] {
             // PC_RESERVED is needed for the later step: AnimatePalette changes only entries with
             // that flag.
             LOGPALETTE record = {0x300, 1, {{10, 20, 30, PC_RESERVED}}};
             palette = CreatePalette(&record);
             childDc = GetDC(m_child);
             SelectPalette(childDc, palette, FALSE);
             EXPECT_EQ(1u, RealizePalette(childDc));
         },
         {"A WM_PALETTECHANGED C", "B WM_PALETTECHANGED C"}},
        {"realised unchanged", [&] { EXPECT_EQ(0u, RealizePalette(childDc)); }, {}},
        {"realised in a memory DC",
         [&] {
             HDC memory = CreateCompatibleDC(NULL);
             HGDIOBJ old = SelectPalette(memory, palette, FALSE);
             const PALETTEENTRY changed = {1, 2, 3, PC_RESERVED};
             // Gives RealizePalette something new to map, so it returns 1 as it did for the child.
             // No window stands behind a memory DC, and so none is told.
             AnimatePalette(palette, 0, 1, &changed);
             EXPECT_EQ(1u, RealizePalette(memory));
             // The palette must leave this DC before the DC is deleted, as it is still used and
             // later deleted.
             SelectPalette(memory, HPALETTE(old), FALSE);
             DeleteDC(memory);
         },
         {}},
    };
    for (const Step& s : steps) {
        s.action();
        EXPECT_EQ(s.expected, Take()) << s.label;
    }
    // A palette still selected in a DC cannot be deleted, so the default one takes its place
    // first.
    SelectPalette(childDc, HPALETTE(GetStockObject(DEFAULT_PALETTE)), FALSE);
    ReleaseDC(m_child, childDc);
    EXPECT_TRUE(DeleteObject(palette));
}

} // namespace
