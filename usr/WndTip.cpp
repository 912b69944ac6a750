/*
 * Shows a small topmost text window that takes neither the focus nor the mouse. The text is cut
 * into lines by BuildLines, measured and aligned by Layout, which also sizes the window, and
 * placed on the screen by Position. They have to run in that order, since each uses what the one
 * before it left. Setters called before Create only store their values, and Create then applies
 * them. Show starts the optional time-out, and OnPaint draws from the offsets and heights that
 * Layout stored.
 */
#include "WndTip.h"

#include <algorithm>

#include "foundation/ErrorText.h"
#include "foundation/StringSplitter.h"
#include "logging/LogFactory.h"
#include "logging/LogIf.h"
#include "platform/mfc/DC.h"
#include "platform/ui/Resource.h"
#include "platform/ui/SystemMetrics.h"
#include "platform/ui/SystemParameters.h"
#include "platform/win32/WinError.h"

namespace {

CLogger& Log()
{
    static CLogger& logger = CLogFactory::Get().GetLogger("qorlog.Quorvane.QuorvaneUsr.WndTip");
    return logger;
}

const char kClassName[] = "QorWndTipClass";

BOOL RegisterTipClass()
{
    // The registration runs once per process and its result is kept, a failure included. A class
    // that already exists counts as success.
    static const BOOL registered = [] {
        WNDCLASSA windowClass{};
        windowClass.style = CS_SAVEBITS | CS_DBLCLKS;
        windowClass.lpfnWndProc = &::DefWindowProcA;
        windowClass.hCursor = ::LoadCursorA(NULL, IDC_ARROW);
        // A class brush can be given as a system colour index plus one, which is the Windows
        // convention.
        windowClass.hbrBackground = reinterpret_cast<HBRUSH>(UINT_PTR(COLOR_INFOBK + 1));
        windowClass.lpszClassName = kClassName;
        return ::RegisterClassA(&windowClass) != 0 || ::GetLastError() == ERROR_CLASS_ALREADY_EXISTS ? TRUE : FALSE;
    }();
    return registered;
}

} // namespace

BEGIN_MESSAGE_MAP(CWndTip, CWnd)
ON_WM_PAINT()
ON_WM_TIMER()
ON_WM_NCHITTEST()
END_MESSAGE_MAP()

CWndTip::CWndTip() : m_backgroundColour(::GetSysColor(COLOR_INFOBK)), m_textColour(::GetSysColor(COLOR_INFOTEXT))
{
    NONCLIENTMETRICSA metrics{};
    metrics.cbSize = sizeof(metrics);
    // If the metrics cannot be read the font stays empty, and Layout and OnPaint both fall back on
    // the font of their DC.
    if (::SystemParametersInfoA(SPI_GETNONCLIENTMETRICS, sizeof(metrics), &metrics, 0))
        m_font.CreateFontIndirect(&metrics.lfStatusFont);
}

BOOL CWndTip::Create(CWnd* anchor)
{
    const DWORD style = WS_POPUP | (m_borderless ? 0 : WS_BORDER);
    const DWORD exStyle = WS_EX_TOPMOST | WS_EX_TOOLWINDOW;
    // Created with no size and without WS_VISIBLE: Layout gives it a size and Show makes it
    // appear.
    if (!RegisterTipClass() || !CreateEx(exStyle, kClassName, "WndTip Window", style, CRect(0, 0, 0, 0), nullptr, 0)) {
        m_lastError.Format("cannot create the tip window (%s)", ::GetLastErrorText());
        QV_LOG(Log(), LogLevelError, "CWndTip::Create %s", (LPCTSTR)m_lastError);
        return FALSE;
    }
    // Only the pointer is kept. Layout reads the window handle through it, so the CWnd object must
    // outlive its use here.
    m_anchor = anchor;
    // A text set before the window existed is shown too.
    BuildLines();
    Layout();
    Position();
    return TRUE;
}

void CWndTip::SetText(LPCTSTR text)
{
    if (m_text == text)
        return;
    m_text = text;
    if (!m_hWnd)
        return;
    BuildLines();
    Layout();
    Position();
}

void CWndTip::SetMargins(int horizontal, int vertical)
{
    m_horizontalMargin = horizontal;
    m_verticalMargin = vertical;
    if (!m_hWnd)
        return;
    Layout();
    Position();
    Redraw();
}

void CWndTip::SetPositionMode(int mode)
{
    m_positionMode = mode;
    if (!m_hWnd)
        return;
    Layout();
    Position();
    Redraw();
}

// Fills in the text alone; widths, heights and offsets stay unset until Layout measures the lines.
void CWndTip::BuildLines()
{
    m_lines.RemoveAll();
    const CStringSplitter parts(m_text, '\n');
    for (INT_PTR i = 0; i < parts.GetSize(); ++i) {
        CTextLine line;
        line.m_text = parts.GetAt(i);
        m_lines.Add(line);
    }
}

// Measures every line before aligning any, because centring and right alignment need the widest
// one. With widths 40 and 100, the first line starts at 30 when centred and at 60 when aligned
// right; with a horizontal margin of 4 the window becomes 2 * 4 + 100 + 5 = 113 wide.
void CWndTip::Layout()
{
    if (!m_hWnd)
        return;
    int textWidth = 0;
    int linesHeight = 0;
    {
        CClientDC dc(this);
        // The same font as in OnPaint, or the measured widths would not fit the drawn text.
        HGDIOBJ oldFont = m_font.m_hObject ? ::SelectObject(dc, m_font.m_hObject) : NULL;
        for (INT_PTR i = 0; i < m_lines.GetSize(); ++i) {
            CTextLine& line = m_lines[i];
            const CSize size = dc.GetTextExtent(line.m_text);
            line.m_width = size.cx;
            line.m_height = size.cy + m_lineSpacing;
            line.m_x = 0;
            textWidth = std::max(textWidth, line.m_width);
            linesHeight += line.m_height;
        }
        if (oldFont)
            ::SelectObject(dc, oldFont);
    }
    for (INT_PTR i = 0; i < m_lines.GetSize(); ++i) {
        CTextLine& line = m_lines[i];
        if (m_alignment == 1)
            line.m_x = (textWidth - line.m_width) / 2;
        else if (m_alignment == 2)
            line.m_x = textWidth - line.m_width;
    }
    const int width = 2 * m_horizontalMargin + textWidth + 5;
    const int height = linesHeight + 2 * m_verticalMargin + 3;
    CRect anchor;
    if (m_anchor && ::IsWindow(m_anchor->m_hWnd)) {
        m_anchor->GetWindowRect(&anchor);
        // Puts the tip's bottom edge on the anchor's top edge. Position may move it again
        // afterwards.
        MoveWindow(anchor.left, anchor.top - height, width, height, FALSE);
    } else {
        SetWindowPos(nullptr, 0, 0, width, height, SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
    }
    ::InvalidateRect(m_hWnd, NULL, TRUE);
}

void CWndTip::Position()
{
    if (!m_hWnd)
        return;
    CRect rect;
    GetWindowRect(&rect);
    const int w = rect.Width(), h = rect.Height();
    const int screenWidth = ::GetSystemMetrics(SM_CXSCREEN), screenHeight = ::GetSystemMetrics(SM_CYSCREEN);
    const int left = m_xOffset, centre = screenWidth / 2 - w / 2, right = screenWidth - m_xOffset - w;
    const int top = m_yOffset, middle = screenHeight / 2 - h / 2, bottom = screenHeight - m_yOffset - h;
    // Any other mode leaves the tip where Layout put it, such as above its anchor.
    if (m_positionMode < 1 || m_positionMode > 9)
        return;
    // Modes 1 to 9 run row by row from the top left. Mode 6 gives column 5 % 3 = 2 and row 5 / 3 =
    // 1, the middle of the right edge; on a screen 1920 wide, with an offset of 10 and a tip 200
    // wide, x is 1710.
    const int column = (m_positionMode - 1) % 3, row = (m_positionMode - 1) / 3;
    const int x = column == 0 ? left : column == 1 ? centre : right;
    const int y = row == 0 ? top : row == 1 ? middle : bottom;
    SetWindowPos(nullptr, x, y, 0, 0, SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
}

// UpdateWindow has the tip painted at once instead of when the message queue runs empty.
void CWndTip::Redraw()
{
    ::InvalidateRect(m_hWnd, NULL, TRUE);
    ::UpdateWindow(m_hWnd);
}

void CWndTip::StopHideTimer()
{
    // Zero means that no timer is running, so a repeated call does nothing.
    if (m_hideTimer) {
        KillTimer(m_hideTimer);
        m_hideTimer = 0;
    }
}

void CWndTip::Show(BOOL show, UINT timeout)
{
    if (!m_hWnd)
        return;
    // Each showing has its own time-out: an earlier one must not hide a tip
    // shown again for good.
    StopHideTimer();
    if (!show) {
        ShowWindow(SW_HIDE);
        return;
    }
    ShowWindow(SW_SHOWNOACTIVATE);
    // Without a time-out the tip stays until it is hidden by a call.
    if (timeout != 0)
        m_hideTimer = SetTimer(WNDTIP_HIDE_TIMER, timeout);
    // Laid out again at each showing, because the anchor may have moved since the last one.
    Layout();
    Position();
    Redraw();
}

void CWndTip::OnTimer(UINT_PTR id)
{
    if (id != WNDTIP_HIDE_TIMER) {
        CWnd::OnTimer(id);
        return;
    }
    // A Windows timer repeats until it is killed, and one showing needs only a single tick.
    StopHideTimer();
    ShowWindow(SW_HIDE);
}

LRESULT CWndTip::OnNcHitTest(CPoint)
{
    // Lets the mouse through to the window of the same thread that lies beneath the tip.
    return HTTRANSPARENT;
}

void CWndTip::OnPaint()
{
    // Constructed before the early returns, because it validates the update region; without it
    // Windows would keep sending WM_PAINT.
    CPaintDC dc(this);
    CRect client;
    GetClientRect(&client);
    if (client.Width() <= 0 || client.Height() <= 0)
        return;
    // Drawn aside and copied in one piece, so that the tip never flickers.
    // The DC goes first, so that the bitmap is no longer selected when it goes.
    CBitmap bitmap;
    CDC memory;
    if (!memory.CreateCompatibleDC(&dc) || !bitmap.CreateCompatibleBitmap(dc, client.Width(), client.Height()))
        return;
    CBitmap* oldBitmap = memory.SelectObject(&bitmap);
    memory.FillSolidRect(&client, m_backgroundColour);
    HGDIOBJ oldFont = m_font.m_hObject ? ::SelectObject(memory, m_font.m_hObject) : NULL;
    memory.SetTextColor(m_textColour);
    memory.SetBkMode(TRANSPARENT);
    int y = 0;
    for (INT_PTR i = 0; i < m_lines.GetSize(); ++i) {
        const CTextLine& line = m_lines[i];
        // The 2 pixels on the left come out of the 5 that Layout adds to the width. y advances by
        // the stored height, which includes the line spacing.
        memory.TextOut(line.m_x + m_horizontalMargin + 2, y + m_verticalMargin, line.m_text);
        y += line.m_height;
    }
    if (oldFont)
        ::SelectObject(memory, oldFont);
    dc.BitBlt(0, 0, client.Width(), client.Height(), &memory, 0, 0, SRCCOPY);
    memory.SelectObject(oldBitmap);
}
