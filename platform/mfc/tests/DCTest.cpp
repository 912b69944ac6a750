#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "platform/gdi/Snapshot.h"
#include "platform/mfc/DC.h"
#include "platform/mfc/GdiObject.h"

namespace {

// A window that paints itself through a CPaintDC, as the drivers' preview
// frames do on WM_PAINT.
class CPreviewWnd : public CWnd
{
protected:
    void OnPaint()
    {
        CPaintDC dc(this);
        CRect client;
        ::GetClientRect(m_hWnd, &client);
        dc.FillSolidRect(&client, RGB(255, 255, 255));
        CFont font;
        LOGFONTA logical{};
        logical.lfHeight = -12;
        logical.lfWeight = FW_BOLD;
        std::strcpy(logical.lfFaceName, "Arial");
        font.CreateFontIndirect(&logical);
        CFont* old = dc.SelectObject(&font);
        dc.SetBkMode(TRANSPARENT);
        dc.TextOut(5, 6, "Preview");
        dc.SelectObject(old);
    }
    DECLARE_MESSAGE_MAP()
};

BEGIN_MESSAGE_MAP(CPreviewWnd, CWnd)
ON_WM_PAINT()
END_MESSAGE_MAP()

TEST(MfcPainting, WhatOnPaintDrawsIsInTheWindowsPicture)
{
    CPreviewWnd window;
    ASSERT_TRUE(window.CreateEx(0, NULL, "preview", WS_POPUP, CRect(0, 0, 80, 30), nullptr, 0));
    HDC picture = QvSnapshotDC(window.m_hWnd);
    ASSERT_NE(nullptr, picture);
    const std::string list = QvGdiDisplayList(picture);
    DeleteDC(picture);
    EXPECT_NE(std::string::npos, list.find("FillRect 0 0 80 30 brush=BS_SOLID,#FFFFFF")) << list;
    EXPECT_NE(std::string::npos, list.find("TextOut 5 6 \"Preview\" font=\"Arial\",-12,700")) << list;
    // The font went out of the DC and was deleted with its CFont.
    EXPECT_EQ(std::string::npos, list.find("ERROR"));
    window.DestroyWindow();
}

TEST(MfcGdiObjects, CreatingAgainDeletesTheFontHeldAndSelectionGivesTheOldBack)
{
    CFont font;
    ASSERT_TRUE(font.CreatePointFont(100, "Times New Roman"));
    LOGFONTA logical{};
    ASSERT_EQ(int(sizeof logical), font.GetLogFont(&logical));
    EXPECT_EQ(-13, logical.lfHeight);   // 10 points at 96 dpi
    HGDIOBJ first = font.m_hObject;
    logical.lfUnderline = TRUE;
    ASSERT_TRUE(font.CreateFontIndirect(&logical));
    EXPECT_NE(first, font.m_hObject);
    EXPECT_EQ(0u, GetObjectType(first));

    CDC dc;
    ASSERT_TRUE(dc.CreateCompatibleDC(nullptr));
    CFont* old = dc.SelectObject(&font);
    ASSERT_NE(nullptr, old);
    EXPECT_EQ(font.m_hObject, dc.SelectObject(old)->m_hObject);
    EXPECT_EQ(old->m_hObject, GetCurrentObject(dc, OBJ_FONT));
}

} // namespace
