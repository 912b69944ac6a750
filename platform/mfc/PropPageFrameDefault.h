#pragma once
// CPropPageFrameDefault of the tree sheet kit: the frame as a window of its
// own, with the image list of its caption, which holds the current page's
// icon (one image) or nothing. Nothing is painted yet: the caption's drawing
// (a gradient fill, the icon and the text) will paint the state kept here.
#include "platform/mfc/CommonControls.h"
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

private:
    CImageList m_images;
};
