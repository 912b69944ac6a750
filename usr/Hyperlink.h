#pragma once
// A static text that opens its target as a link does: an address, a file or
// a program, with parameters. Shift opens the target in the viewer program
// instead, Control copies it to the clipboard.
#include "MyFont.h"
#include "platform/mfc/Controls.h"

class CDC;

constexpr UINT HYPERLINK_OPEN_ON_CLICK = 1;
constexpr UINT HYPERLINK_OPEN_ON_DOUBLE_CLICK = 2;

class CHyperlink : public CStatic
{
public:
    CHyperlink();

    // The parameters may be none.
    void SetTarget(LPCTSTR target, LPCTSTR parameters = nullptr);
    // The underlined or the plain font, redrawn when the flag changes.
    void SetUnderline(BOOL underline);
    // Opens the target with the show state, as the keys held say; a target
    // that cannot be started is told in a message box. Whether it was opened
    // (or copied).
    BOOL Open(int show);

    UINT m_activation = HYPERLINK_OPEN_ON_CLICK;
    CString m_viewer = "tail.exe";
    COLORREF m_color = 0xFF0000;

protected:
    // The control's fonts, the notify style and the link cursor, taken when
    // the object subclasses the control.
    void PreSubclassWindow() override;
    HBRUSH CtlColor(CDC* dc, UINT ctlColor);
    BOOL OnSetCursor(CWnd* window, UINT hitTest, UINT message);
    void OnLButtonUp(UINT flags, CPoint point);
    void OnLButtonDblClk(UINT flags, CPoint point);
    void OnRButtonUp(UINT flags, CPoint point);
    DECLARE_MESSAGE_MAP()

private:
    // A copy of a cursor of another module, destroyed with the control.
    class CCursorCopy
    {
    public:
        CCursorCopy() = default;
        ~CCursorCopy();
        CCursorCopy(const CCursorCopy&) = delete;
        CCursorCopy& operator=(const CCursorCopy&) = delete;
        void Take(HCURSOR cursor);
        HCURSOR Get() const { return m_cursor; }

    private:
        HCURSOR m_cursor = NULL;
    };

    void LoadLinkCursor();
    // Starts the file with the parameters, or tells the user why not.
    BOOL Start(const CString& file, const CString& parameters, int show);
    BOOL CopyToClipboard(const CString& text);
    void Inform(const CString& text);

    CString m_target;
    CString m_parameters;
    BOOL m_underline = FALSE;
    CCursorCopy m_linkCursor;
    CMyFont m_underlinedFont;
    HFONT m_plainFont = NULL;
};
