/*
 * Paints the caption bar in layers, each over the one before: the gradient, the edge lines, the
 * icon and last the text, whose area shrinks by what the icon takes. The device context is saved
 * first and restored at the end.
 */
#include "MyPropPageFrameDefault.h"

#include "platform/ui/SystemMetrics.h"

namespace {

const COLORREF kDarkEdge = RGB(21, 60, 115);

void Line(CDC* dc, int x1, int y1, int x2, int y2)
{
    dc->MoveTo(x1, y1);
    dc->LineTo(x2, y2);
}

} // namespace

void CMyPropPageFrameDefault::DrawCaption(CDC* dc, CRect rect, LPCTSTR text, HICON icon)
{
    const int saved = dc->SaveDC();
    rect.left += 4;
    rect.right -= 4;
    FillGradientRectH(dc, rect, RGB(255, 255, 255), GetSysColor(COLOR_ACTIVECAPTION));

    CPen light;
    CPen dark;
    light.CreatePen(PS_SOLID, 1, RGB(255, 255, 255));
    dark.CreatePen(PS_SOLID, 1, kDarkEdge);
    dc->SelectObject(&light);
    Line(dc, rect.left, rect.bottom - 1, rect.left, rect.top);
    Line(dc, rect.left, rect.top, rect.right, rect.top);
    dc->SelectObject(&dark);
    Line(dc, rect.right - 1, rect.top, rect.right - 1, rect.bottom);
    Line(dc, rect.left, rect.bottom - 1, rect.right, rect.bottom - 1);

    CRect textArea = rect;
    CImageList& images = GetImages();
    if (icon && images.GetImageCount() == 1) {
        int cx = 0;
        int cy = 0;
        ImageList_GetIconSize(images.GetSafeHandle(), &cx, &cy);
        // Centred in height: a 16 pixel icon in a bar of 20 starts 2 below its top.
        images.Draw(dc, 0, CPoint(8, rect.top + (rect.Height() - cy) / 2), ILD_TRANSPARENT);
        textArea.left += cx + 3;
    }
    textArea.left += 5;
    textArea.top += 2;
    dc->SetTextColor(RGB(0, 0, 0));
    dc->SetBkMode(TRANSPARENT);
    dc->SelectStockObject(SYSTEM_FONT);
    dc->DrawText(text, &textArea, DT_LEFT | DT_VCENTER | DT_SINGLELINE | DT_END_ELLIPSIS);
    // Puts the former pen back before light and dark are destroyed, as a pen must not be deleted
    // while selected.
    dc->RestoreDC(saved);
}
