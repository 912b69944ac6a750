#pragma once
// The frame of the agent's pages: the kit's frame with the product's own
// caption bar, a gradient from white into the active caption colour between
// a light and a dark edge, the page's icon and its caption in black.
#include "platform/mfc/PropPageFrameDefault.h"

class CMyPropPageFrameDefault : public CPropPageFrameDefault
{
protected:
    void DrawCaption(CDC* dc, CRect rect, LPCTSTR text, HICON icon) override;
};
