#pragma once
// CPropPageFrame of the tree sheet kit: the frame around the current page of
// a CTreePropSheet. It shows the page's caption (with its icon) in a caption
// area above the page, or a message in place of the page when the selected
// tree item has no page of its own. It keeps what a later painting needs: the
// caption text and icon, the message, and the areas they take.
#include "platform/mfc/Wnd.h"

class QVAPI CPropPageFrame
{
public:
    virtual ~CPropPageFrame();

    virtual BOOL Create(DWORD style, const RECT& rect, CWnd* parent, UINT id) = 0;
    virtual CWnd* GetWnd() = 0;

    // The caption area's height, 0 when no caption is shown.
    void ShowCaption(BOOL show);
    BOOL GetShowCaption() const { return m_showCaption; }
    void SetCaptionHeight(int height) { m_captionHeight = height; }
    int GetCaptionHeight() const { return m_captionHeight; }
    virtual void SetCaption(LPCTSTR caption, HICON icon = NULL);
    const CString& GetCaption() const { return m_caption; }
    HICON GetCaptionIcon() const { return m_icon; }

    // The message shown instead of a page; empty while a page is shown.
    void SetMsgText(LPCTSTR text);
    const CString& GetMsgText() const { return m_message; }

    // Where the caption and the page (or the message) stand in the frame's
    // client area of that size.
    virtual CRect CalcCaptionArea(const CRect& client) const;
    virtual CRect CalcMsgArea(const CRect& client) const;

protected:
    // A change of caption or message, for the frame window to show.
    virtual void Invalidate() {}

private:
    BOOL m_showCaption = FALSE;
    int m_captionHeight = 20;
    CString m_caption;
    HICON m_icon = NULL;
    CString m_message;
};
