#include "platform/mfc/PropPageFrameDefault.h"

#include "platform/ui/SystemMetrics.h"

namespace {

COLOR16 Channel(BYTE value)
{
    return COLOR16(value << 8);
}

} // namespace

CPropPageFrameDefault::CPropPageFrameDefault() = default;

CPropPageFrameDefault::~CPropPageFrameDefault() = default;

BOOL CPropPageFrameDefault::Create(DWORD style, const RECT& rect, CWnd* parent, UINT id)
{
    if (!CreateEx(0, NULL, "", style | WS_CHILD, rect, parent, id))
        return FALSE;
    return m_images.Create(16, 16, ILC_COLOR32 | ILC_MASK, 0, 1);
}

void CPropPageFrameDefault::SetCaption(LPCTSTR caption, HICON icon)
{
    CPropPageFrame::SetCaption(caption, icon);
    if (!m_images.m_hImageList)
        return;
    ImageList_Remove(m_images.m_hImageList, -1);
    if (icon)
        m_images.Add(icon);
}

void CPropPageFrameDefault::Invalidate()
{
    if (m_hWnd)
        ::InvalidateRect(m_hWnd, NULL, TRUE);
}

LRESULT CPropPageFrameDefault::DefWindowProc(UINT message, WPARAM wParam, LPARAM lParam)
{
    if (message == WM_ERASEBKGND)
        return TRUE;
    return CWnd::DefWindowProc(message, wParam, lParam);
}

void CPropPageFrameDefault::OnPaint()
{
    CPaintDC dc(this);
    CRect client;
    GetClientRect(&client);
    if (GetShowCaption())
        DrawCaption(&dc, CalcCaptionArea(client), GetCaption(), GetCaptionIcon());
    if (!GetMsgText().IsEmpty())
        DrawMsg(&dc, CalcMsgArea(client), GetMsgText());
}

void CPropPageFrameDefault::FillGradientRectH(CDC* dc, const RECT& rect, COLORREF left, COLORREF right)
{
    TRIVERTEX vertices[2] = {
        {rect.left, rect.top, Channel(GetRValue(left)), Channel(GetGValue(left)), Channel(GetBValue(left)), 0},
        {rect.right, rect.bottom, Channel(GetRValue(right)), Channel(GetGValue(right)), Channel(GetBValue(right)), 0},
    };
    GRADIENT_RECT mesh{0, 1};
    dc->GradientFill(vertices, 2, &mesh, 1, GRADIENT_FILL_RECT_H);
}

void CPropPageFrameDefault::DrawCaption(CDC* dc, CRect rect, LPCTSTR text, HICON icon)
{
    const int saved = dc->SaveDC();
    FillGradientRectH(dc, rect, GetSysColor(COLOR_ACTIVECAPTION), GetSysColor(COLOR_BTNFACE));
    int left = rect.left + 4;
    if (icon && m_images.GetImageCount() == 1) {
        int cx = 0;
        int cy = 0;
        ImageList_GetIconSize(m_images.m_hImageList, &cx, &cy);
        m_images.Draw(dc, 0, CPoint(left, rect.top + (rect.Height() - cy) / 2), ILD_TRANSPARENT);
        left += cx + 4;
    }
    dc->SetTextColor(GetSysColor(COLOR_CAPTIONTEXT));
    dc->SetBkMode(TRANSPARENT);
    dc->SelectStockObject(DEFAULT_GUI_FONT);
    CRect textArea(left, rect.top, rect.right - 4, rect.bottom);
    dc->DrawText(text, &textArea, DT_LEFT | DT_VCENTER | DT_SINGLELINE | DT_NOPREFIX | DT_END_ELLIPSIS);
    dc->RestoreDC(saved);
}

void CPropPageFrameDefault::DrawMsg(CDC* dc, CRect rect, LPCTSTR text)
{
    const int saved = dc->SaveDC();
    dc->FillSolidRect(&rect, GetSysColor(COLOR_BTNFACE));
    dc->SetTextColor(GetSysColor(COLOR_GRAYTEXT));
    dc->SetBkMode(TRANSPARENT);
    dc->SelectStockObject(DEFAULT_GUI_FONT);
    CRect textArea(rect.left + 8, rect.top + 8, rect.right - 8, rect.bottom - 8);
    dc->DrawText(text, &textArea, DT_CENTER | DT_WORDBREAK | DT_NOPREFIX);
    dc->RestoreDC(saved);
}

BEGIN_MESSAGE_MAP(CPropPageFrameDefault, CWnd)
ON_WM_PAINT()
END_MESSAGE_MAP()
