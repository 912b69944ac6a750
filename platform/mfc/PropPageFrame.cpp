#include "platform/mfc/PropPageFrame.h"

CPropPageFrame::~CPropPageFrame() = default;

void CPropPageFrame::ShowCaption(BOOL show)
{
    m_showCaption = show;
    Invalidate();
}

void CPropPageFrame::SetCaption(LPCTSTR caption, HICON icon)
{
    m_caption = caption;
    m_icon = icon;
    Invalidate();
}

void CPropPageFrame::SetMsgText(LPCTSTR text)
{
    m_message = text;
    Invalidate();
}

CRect CPropPageFrame::CalcCaptionArea(const CRect& client) const
{
    if (!m_showCaption)
        return CRect(client.left, client.top, client.right, client.top);
    return CRect(client.left, client.top, client.right, client.top + m_captionHeight);
}

CRect CPropPageFrame::CalcMsgArea(const CRect& client) const
{
    const CRect caption = CalcCaptionArea(client);
    // A gap of 3 pixels keeps the page off the caption's edge.
    return CRect(client.left, m_showCaption ? caption.bottom + 3 : client.top, client.right, client.bottom);
}
