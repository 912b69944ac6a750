#include "platform/mfc/PropPageFrameDefault.h"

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
