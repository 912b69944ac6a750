#pragma once
// CPropPageFrameDefault of the tree sheet kit: the frame as a window of its
// own, with the image list of its caption, which holds the current page's
// icon (one image) or nothing. It paints the caption area (a horizontal
// gradient, the icon and the text) and, in place of a page, the message; a
// derived frame draws either in its own way. The area of a page it shows is
// left to the page.
#include "platform/mfc/CommonControls.h"
#include "platform/mfc/DC.h"
#include "platform/mfc/PropPageFrame.h"

class QVAPI CPropPageFrameDefault : public CWnd, public CPropPageFrame
{
public:
    CPropPageFrameDefault();
    ~CPropPageFrameDefault() override;

    BOOL Create(DWORD style, const RECT& rect, CWnd* parent, UINT id) override;
    CWnd* GetWnd() override { return this; }

    // The page icon of the caption: the image list then holds it alone.
    void SetCaption(LPCTSTR caption, HICON icon = NULL) override;
    CImageList& GetImages() { return m_images; }

protected:
    DECLARE_MESSAGE_MAP()
    void OnPaint();
    void Invalidate() override;
    // The page's own area is the page's to paint: the frame erases nothing.
    LRESULT DefWindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;

    virtual void DrawCaption(CDC* dc, CRect rect, LPCTSTR text, HICON icon);
    virtual void DrawMsg(CDC* dc, CRect rect, LPCTSTR text);
    // A colour gradient over the rectangle, from left to right.
    void FillGradientRectH(CDC* dc, const RECT& rect, COLORREF left, COLORREF right);

private:
    CImageList m_images;
};
