// The scroll bar control ("SCROLLBAR") of platform/ui/Controls.h. Its range,
// page and position are only kept: a user's click, drag or key tells the
// parent what was asked with WM_VSCROLL (WM_HSCROLL for SBS_HORZ) and the
// parent moves the position itself, as on Windows. The arrows are as long as
// the bar is wide (half the bar each when it is shorter than two), and the
// thumb is the arrow's length without a page, else the page's share of the
// track, never shorter than kMinimumThumb pixels; a thumb that does not fit
// in the track is not shown.
#include <algorithm>
#include <memory>
#include <string>

#include "platform/ui/Controls.h"
#include "platform/ui/Keyboard.h"
#include "platform/ui/SystemMetrics.h"
#include "platform/ui/internal/Control.h"

namespace {

const int kMinimumThumb = 8;

// Where a point of the bar lies, along its length.
enum class EPart { None, LineUp, PageUp, Thumb, PageDown, LineDown };

class ScrollBar : public QvControl
{
public:
    LRESULT OnMessage(UINT message, WPARAM wParam, LPARAM lParam) override
    {
        switch (message) {
        // As Windows' scroll bar, it keeps the arrow keys from the dialog's
        // navigation.
        case WM_GETDLGCODE: return DLGC_WANTARROWS;
        case SBM_SETPOS: return SetPosition(int(wParam));
        case SBM_GETPOS: return m_position;
        case SBM_SETRANGE:
        case SBM_SETRANGEREDRAW: return SetRange(int(wParam), int(lParam));
        case SBM_GETRANGE:
            if (auto* low = reinterpret_cast<LPINT>(wParam))
                *low = m_min;
            if (auto* high = reinterpret_cast<LPINT>(lParam))
                *high = m_max;
            return 0;
        case SBM_ENABLE_ARROWS: {
            const UINT arrows = UINT(wParam) & ESB_DISABLE_BOTH;
            const bool changed = arrows != m_disabledArrows;
            m_disabledArrows = arrows;
            return changed ? TRUE : FALSE;
        }
        case SBM_SETSCROLLINFO: return SetInfo(reinterpret_cast<const SCROLLINFO*>(lParam));
        case SBM_GETSCROLLINFO: return GetInfo(reinterpret_cast<SCROLLINFO*>(lParam));
        case SBM_GETSCROLLBARINFO: return GetBarInfo(reinterpret_cast<SCROLLBARINFO*>(lParam));
        case WM_LBUTTONDOWN: Press(Along(lParam)); return 0;
        case WM_MOUSEMOVE: Drag(Along(lParam)); return 0;
        case WM_LBUTTONUP: Release(); return 0;
        case WM_KEYDOWN: Key(wParam); return 0;
        case WM_KEYUP:
            if (KeyCode(wParam) >= 0 && IsEnabled())
                Tell(SB_ENDSCROLL, 0);
            return 0;
        default: return QvControl::OnMessage(message, wParam, lParam);
        }
    }

    std::string DescribeState() const override
    {
        return "range=" + std::to_string(m_min) + ".." + std::to_string(m_max) + " position=" +
               std::to_string(m_position);
    }

private:
    bool Vertical() const { return (GetStyle() & SBS_VERT) != 0; }

    // The bar's length and the arrows' length, in pixels.
    int Length() const
    {
        RECT client{};
        GetClientRect(GetHandle(), &client);
        return Vertical() ? client.bottom - client.top : client.right - client.left;
    }
    int ArrowLength() const
    {
        const int metric = GetSystemMetrics(Vertical() ? SM_CYVSCROLL : SM_CXHSCROLL);
        return std::min(metric, Length() / 2);
    }

    // The highest position the page lets the thumb reach.
    int MaxPosition() const { return std::max(m_min, m_max - std::max(int(m_page) - 1, 0)); }

    // The thumb's offset from the bar's start at this position and its
    // length; false when the bar shows none.
    bool Thumb(int position, int& start, int& length) const
    {
        const int arrow = ArrowLength();
        const int track = Length() - 2 * arrow;
        if (m_max <= m_min || track <= 0)
            return false;
        const long long span = (long long)m_max - m_min + 1;
        length = m_page == 0 ? GetSystemMetrics(Vertical() ? SM_CYVTHUMB : SM_CXHTHUMB)
                             : std::max(kMinimumThumb, int(track * (long long)m_page / span));
        if (length > track)
            return false;
        const int steps = MaxPosition() - m_min;
        start = arrow + (steps > 0 ? int((long long)(track - length) * (position - m_min) / steps) : 0);
        return true;
    }

    // The position the thumb stands for when its start is at this offset.
    int PositionAt(int thumbStart, int thumbLength) const
    {
        const int free = Length() - 2 * ArrowLength() - thumbLength;
        const int steps = MaxPosition() - m_min;
        if (free <= 0 || steps <= 0)
            return m_min;
        const int offset = std::clamp(thumbStart - ArrowLength(), 0, free);
        return m_min + int(((long long)offset * steps + free / 2) / free);
    }

    int Along(LPARAM point) const { return Vertical() ? short(HIWORD(point)) : short(LOWORD(point)); }

    EPart PartAt(int offset) const
    {
        const int arrow = ArrowLength();
        if (offset < 0 || offset >= Length())
            return EPart::None;
        if (offset < arrow)
            return EPart::LineUp;
        if (offset >= Length() - arrow)
            return EPart::LineDown;
        int start = 0, length = 0;
        if (!Thumb(m_position, start, length))
            return EPart::None;
        if (offset < start)
            return EPart::PageUp;
        return offset < start + length ? EPart::Thumb : EPart::PageDown;
    }

    // What a click on a part asks, -1 for nothing: a disabled arrow asks nothing.
    int PartCode(EPart part) const
    {
        switch (part) {
        case EPart::LineUp: return (m_disabledArrows & ESB_DISABLE_LTUP) ? -1 : SB_LINEUP;
        case EPart::LineDown: return (m_disabledArrows & ESB_DISABLE_RTDN) ? -1 : SB_LINEDOWN;
        case EPart::PageUp: return SB_PAGEUP;
        case EPart::PageDown: return SB_PAGEDOWN;
        default: return -1;
        }
    }

    bool Usable() const { return IsEnabled() && m_disabledArrows != ESB_DISABLE_BOTH; }

    void Press(int offset)
    {
        if (!Usable())
            return;
        const EPart part = PartAt(offset);
        if (part == EPart::Thumb) {
            int start = 0, length = 0;
            Thumb(m_position, start, length);
            m_grab = offset - start;
            m_thumbLength = length;
            m_trackPosition = m_position;
            m_dragging = true;
            return;
        }
        const int code = PartCode(part);
        if (code < 0)
            return;
        m_pressed = true;
        Tell(code, 0);
    }

    void Drag(int offset)
    {
        if (!m_dragging)
            return;
        const int position = PositionAt(offset - m_grab, m_thumbLength);
        if (position == m_trackPosition)
            return;
        m_trackPosition = position;
        Tell(SB_THUMBTRACK, position);
    }

    void Release()
    {
        if (m_dragging) {
            m_dragging = false;
            Tell(SB_THUMBPOSITION, m_trackPosition);
            Tell(SB_ENDSCROLL, 0);
        } else if (m_pressed) {
            m_pressed = false;
            Tell(SB_ENDSCROLL, 0);
        }
    }

    static int KeyCode(WPARAM key)
    {
        switch (key) {
        case VK_UP:
        case VK_LEFT: return SB_LINEUP;
        case VK_DOWN:
        case VK_RIGHT: return SB_LINEDOWN;
        case VK_PRIOR: return SB_PAGEUP;
        case VK_NEXT: return SB_PAGEDOWN;
        case VK_HOME: return SB_TOP;
        case VK_END: return SB_BOTTOM;
        default: return -1;
        }
    }

    void Key(WPARAM key)
    {
        const int code = KeyCode(key);
        if (code >= 0 && Usable())
            Tell(code, 0);
    }

    void Tell(int code, int position) const
    {
        SendParent(Vertical() ? WM_VSCROLL : WM_HSCROLL, MAKEWPARAM(WORD(code), WORD(position)),
                   reinterpret_cast<LPARAM>(GetHandle()));
    }

    // The previous position.
    int SetPosition(int position)
    {
        const int previous = m_position;
        m_position = std::clamp(position, m_min, MaxPosition());
        return previous;
    }

    // The previous position when the new range moved it, else 0.
    LRESULT SetRange(int low, int high)
    {
        m_min = low;
        m_max = high;
        m_page = std::min(m_page, UINT(std::max(0LL, (long long)m_max - m_min + 1)));
        const int previous = m_position;
        SetPosition(m_position);
        return m_position != previous ? previous : 0;
    }

    LRESULT SetInfo(const SCROLLINFO* info)
    {
        if (!info)
            return m_position;
        if (info->fMask & SIF_RANGE) {
            m_min = info->nMin;
            m_max = info->nMax;
        }
        if (info->fMask & (SIF_RANGE | SIF_PAGE)) {
            const UINT page = (info->fMask & SIF_PAGE) ? info->nPage : m_page;
            m_page = std::min(page, UINT(std::max(0LL, (long long)m_max - m_min + 1)));
        }
        SetPosition((info->fMask & SIF_POS) ? info->nPos : m_position);
        return m_position;
    }

    LRESULT GetInfo(SCROLLINFO* info) const
    {
        if (!info || !(info->fMask & SIF_ALL))
            return FALSE;
        if (info->fMask & SIF_RANGE) {
            info->nMin = m_min;
            info->nMax = m_max;
        }
        if (info->fMask & SIF_PAGE)
            info->nPage = m_page;
        if (info->fMask & SIF_POS)
            info->nPos = m_position;
        if (info->fMask & SIF_TRACKPOS)
            info->nTrackPos = m_dragging ? m_trackPosition : m_position;
        return TRUE;
    }

    LRESULT GetBarInfo(SCROLLBARINFO* info) const
    {
        if (!info)
            return FALSE;
        GetWindowRect(GetHandle(), &info->rcScrollBar);
        info->dxyLineButton = ArrowLength();
        int start = 0, length = 0;
        // A dragged thumb shows where it is taken, not the position yet.
        const bool thumb = Thumb(m_dragging ? m_trackPosition : m_position, start, length);
        info->xyThumbTop = thumb ? start : 0;
        info->xyThumbBottom = thumb ? start + length : 0;
        const DWORD off = IsEnabled() ? 0 : STATE_SYSTEM_UNAVAILABLE;
        std::fill(std::begin(info->rgstate), std::end(info->rgstate), off);
        if (m_disabledArrows & ESB_DISABLE_LTUP)
            info->rgstate[1] |= STATE_SYSTEM_UNAVAILABLE;
        if (m_disabledArrows & ESB_DISABLE_RTDN)
            info->rgstate[5] |= STATE_SYSTEM_UNAVAILABLE;
        if (!thumb)
            info->rgstate[3] |= STATE_SYSTEM_INVISIBLE;
        if (m_dragging)
            info->rgstate[3] |= STATE_SYSTEM_PRESSED;
        return TRUE;
    }

    int m_min = 0;
    int m_max = 0;
    UINT m_page = 0;
    int m_position = 0;
    UINT m_disabledArrows = ESB_ENABLE_BOTH;
    bool m_pressed = false;
    bool m_dragging = false;
    int m_grab = 0;
    int m_thumbLength = 0;
    int m_trackPosition = 0;
};

// The scroll bar control behind a call with SB_CTL; window scroll bars are
// not modelled, so the other bars fail.
bool IsControlBar(HWND window, int bar)
{
    if (!IsWindow(window)) {
        SetLastError(ERROR_INVALID_WINDOW_HANDLE);
        return false;
    }
    if (bar != SB_CTL) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return false;
    }
    return true;
}

} // namespace

std::unique_ptr<QvWindowObject> QvMakeScrollBar()
{
    return std::make_unique<ScrollBar>();
}

extern "C" int WINAPI SetScrollPos(HWND window, int bar, int position, BOOL redraw)
{
    return IsControlBar(window, bar) ? int(SendMessageA(window, SBM_SETPOS, WPARAM(position), redraw)) : 0;
}

extern "C" int WINAPI GetScrollPos(HWND window, int bar)
{
    return IsControlBar(window, bar) ? int(SendMessageA(window, SBM_GETPOS, 0, 0)) : 0;
}

extern "C" BOOL WINAPI SetScrollRange(HWND window, int bar, int low, int high, BOOL redraw)
{
    if (!IsControlBar(window, bar))
        return FALSE;
    SendMessageA(window, redraw ? SBM_SETRANGEREDRAW : SBM_SETRANGE, WPARAM(low), LPARAM(high));
    return TRUE;
}

extern "C" BOOL WINAPI GetScrollRange(HWND window, int bar, LPINT low, LPINT high)
{
    if (!IsControlBar(window, bar))
        return FALSE;
    SendMessageA(window, SBM_GETRANGE, reinterpret_cast<WPARAM>(low), reinterpret_cast<LPARAM>(high));
    return TRUE;
}

extern "C" int WINAPI SetScrollInfo(HWND window, int bar, const SCROLLINFO* info, BOOL redraw)
{
    if (!IsControlBar(window, bar))
        return 0;
    return int(SendMessageA(window, SBM_SETSCROLLINFO, WPARAM(redraw), reinterpret_cast<LPARAM>(info)));
}

extern "C" BOOL WINAPI GetScrollInfo(HWND window, int bar, SCROLLINFO* info)
{
    if (!IsControlBar(window, bar))
        return FALSE;
    return BOOL(SendMessageA(window, SBM_GETSCROLLINFO, 0, reinterpret_cast<LPARAM>(info)));
}

extern "C" BOOL WINAPI EnableScrollBar(HWND window, UINT bar, UINT arrows)
{
    if (!IsControlBar(window, int(bar)))
        return FALSE;
    return BOOL(SendMessageA(window, SBM_ENABLE_ARROWS, WPARAM(arrows), 0));
}
