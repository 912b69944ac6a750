// The help button of a frame with WS_EX_CONTEXTHELP, as a property sheet's
// pages add and remove it and have the frame drawn again.
#include <gtest/gtest.h>

#include <string>

#include "platform/gdi/Snapshot.h"
#include "platform/gdi/WinGdi.h"
#include "platform/ui/Window.h"

namespace {

std::string FrameList(HWND window)
{
    HDC dc = QvSnapshotDC(window);
    const std::string list = dc ? QvGdiDisplayList(dc) : std::string();
    if (dc)
        DeleteDC(dc);
    return list;
}

TEST(FrameHelpButton, FollowsTheExtendedStyleAfterWmNcPaint)
{
    HWND window = CreateWindowExA(0, "STATIC", "Sheet", WS_POPUP | WS_CAPTION | WS_SYSMENU, 0, 0, 300, 200, NULL,
                                  NULL, NULL, NULL);
    ASSERT_NE(nullptr, window);
    struct TFrameCase {
        LONG_PTR exStyle;
        bool button;
    };
    for (const TFrameCase& c : {TFrameCase{WS_EX_CONTEXTHELP, true}, TFrameCase{0, false},
                                TFrameCase{WS_EX_CONTEXTHELP, true}}) {
        SetWindowLongPtrA(window, GWL_EXSTYLE, c.exStyle);
        EXPECT_EQ(0, SendMessageA(window, WM_NCPAINT, 1, 0));
        const std::string list = FrameList(window);
        EXPECT_EQ(c.button, list.find("\"?\"") != std::string::npos) << list;
        EXPECT_NE(std::string::npos, list.find("\"Sheet\"")) << list;
    }
    DestroyWindow(window);
}

} // namespace
