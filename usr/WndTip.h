#pragma once
// A window of a few lines of text above all others that never takes the
// activation or the mouse: the agent's waiting message. It stands at one of
// nine places of the screen, or just above an anchor window, and can hide
// itself after a time.
#include "MyFont.h"
#include "platform/mfc/Array.h"
#include "platform/mfc/String.h"
#include "platform/mfc/Wnd.h"

constexpr UINT_PTR WNDTIP_HIDE_TIMER = 1234;

class CWndTip : public CWnd
{
public:
    struct CTextLine {
        CString m_text;
        int m_x = 0;        // offset of the line in the text area
        int m_height = 0;   // text height plus the line spacing
        int m_width = 0;
    };
    typedef CArray<CTextLine> CTextLines;

    CWndTip();

    // The tip's window, hidden, laid out and placed; with an anchor it stands
    // above the anchor. FALSE with the reason kept when no window was made.
    BOOL Create(CWnd* anchor);
    // One line per line feed of the text.
    void SetText(LPCTSTR text);
    void SetMargins(int horizontal, int vertical);
    // 1 to 9: the corners, the middles of the edges and the centre of the
    // screen, row by row from the top left; any other mode leaves the tip
    // where it is.
    void SetPositionMode(int mode);
    // Shows without activating, or hides; a time-out in ms hides it again.
    void Show(BOOL show, UINT timeout);

    const CTextLines& GetLines() const { return m_lines; }
    const CString& GetLastErrorText() const { return m_lastError; }

    // The owner's to set; the next layout or painting uses them.
    COLORREF m_backgroundColour;
    COLORREF m_textColour;
    int m_borderless = 0;      // read by Create
    int m_xOffset = 0;         // distances from the screen's edges
    int m_yOffset = 0;
    int m_lineSpacing = 2;
    int m_alignment = 0;       // 0 left, 1 centred, 2 right

protected:
    void OnPaint();
    void OnTimer(UINT_PTR id);
    LRESULT OnNcHitTest(CPoint point);
    DECLARE_MESSAGE_MAP()

private:
    void BuildLines();
    void Layout();
    void Position();
    void Redraw();
    void StopHideTimer();

    CMyFont m_font;
    int m_horizontalMargin = 0;
    int m_verticalMargin = 0;
    int m_positionMode = 0;
    UINT_PTR m_hideTimer = 0;
    CString m_text = "This is window tip sample";
    CTextLines m_lines;
    CWnd* m_anchor = nullptr;
    CString m_lastError;
};
