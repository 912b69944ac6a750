// The track bar ("msctls_trackbar32") of the common controls (see
// CommCtrl.h): a range of 0 to 100 until set, a line of 1 and a page of a
// fifth of the range, as on Windows. The messages set the position without
// telling the parent; only a user's move does, a drag of the thumb with its
// position in the high word, signed as a range below zero needs.
#include <algorithm>
#include <memory>
#include <string>

#include "platform/ui/CommCtrl.h"
#include "platform/ui/internal/Control.h"
#include "platform/ui/internal/WindowAccess.h"

namespace {

class TrackBar : public QvControl
{
public:
    LRESULT OnMessage(UINT message, WPARAM wParam, LPARAM lParam) override
    {
        switch (message) {
        case WM_GETDLGCODE: return DLGC_WANTARROWS;
        case TBM_GETPOS: return m_position;
        case TBM_SETPOS: m_position = Clamped(int(lParam)); return 0;
        case TBM_GETRANGEMIN: return m_min;
        case TBM_GETRANGEMAX: return m_max;
        case TBM_SETRANGE: SetRange(short(LOWORD(lParam)), short(HIWORD(lParam))); return 0;
        case TBM_SETRANGEMIN: SetRange(int(lParam), m_max); return 0;
        case TBM_SETRANGEMAX: SetRange(m_min, int(lParam)); return 0;
        case TBM_SETLINESIZE: return Exchange(m_line, int(lParam));
        case TBM_GETLINESIZE: return m_line;
        case TBM_SETPAGESIZE:
            m_pageSet = true;
            return Exchange(m_page, int(lParam));
        case TBM_GETPAGESIZE: return m_page;
        // Only a bar with TBS_AUTOTICKS places ticks by a frequency.
        case TBM_SETTICFREQ:
            if (GetStyle() & TBS_AUTOTICKS)
                m_frequency = std::max(1, int(wParam));
            return 0;
        case TBM_GETNUMTICS: return TickCount();
        default: return QvControl::OnMessage(message, wParam, lParam);
        }
    }

    // A key the user pressed on the bar: the move, then the end of it.
    BOOL Move(UINT code)
    {
        int target;
        switch (code) {
        case TB_LINEUP: target = m_position - m_line; break;
        case TB_LINEDOWN: target = m_position + m_line; break;
        case TB_PAGEUP: target = m_position - m_page; break;
        case TB_PAGEDOWN: target = m_position + m_page; break;
        case TB_TOP: target = m_min; break;
        case TB_BOTTOM: target = m_max; break;
        default: return FALSE;
        }
        m_position = Clamped(target);
        const UINT scroll = (GetStyle() & TBS_VERT) ? WM_VSCROLL : WM_HSCROLL;
        const LPARAM self = reinterpret_cast<LPARAM>(GetHandle());
        SendParent(scroll, MAKEWPARAM(WORD(code), 0), self);
        SendParent(scroll, MAKEWPARAM(TB_ENDTRACK, 0), self);
        return TRUE;
    }

    // The thumb dragged to a position and let go there: the track, the
    // position it was let go at, then the end of it.
    BOOL Drag(int position)
    {
        m_position = Clamped(position);
        const UINT scroll = (GetStyle() & TBS_VERT) ? WM_VSCROLL : WM_HSCROLL;
        const LPARAM self = reinterpret_cast<LPARAM>(GetHandle());
        const WORD at = WORD(m_position);
        SendParent(scroll, MAKEWPARAM(TB_THUMBTRACK, at), self);
        SendParent(scroll, MAKEWPARAM(TB_THUMBPOSITION, at), self);
        SendParent(scroll, MAKEWPARAM(TB_ENDTRACK, 0), self);
        return TRUE;
    }

    std::string DescribeState() const override { return "position=" + std::to_string(m_position); }

private:
    static int Exchange(int& kept, int value)
    {
        const int previous = kept;
        kept = value;
        return previous;
    }

    int Clamped(int position) const { return std::clamp(position, m_min, std::max(m_min, m_max)); }

    void SetRange(int low, int high)
    {
        m_min = low;
        m_max = high;
        if (!m_pageSet)
            m_page = std::max(1, (std::max(m_min, m_max) - m_min) / 5);
        m_position = Clamped(m_position);
    }

    // The two ends and, with TBS_AUTOTICKS, one at every step of the
    // frequency between them.
    int TickCount() const
    {
        if (GetStyle() & TBS_NOTICKS)
            return 0;
        const int span = std::max(m_min, m_max) - m_min;
        const int inner = (GetStyle() & TBS_AUTOTICKS) && span > 0 ? (span - 1) / m_frequency : 0;
        return 2 + inner;
    }

    int m_min = 0;
    int m_max = 100;
    int m_position = 0;
    int m_line = 1;
    int m_page = 20;
    bool m_pageSet = false;
    int m_frequency = 1;
};

} // namespace

std::unique_ptr<QvWindowObject> QvMakeTrackBar()
{
    return std::make_unique<TrackBar>();
}

BOOL QvUserMoveTrackBar(HWND trackBar, UINT code)
{
    BOOL moved = FALSE;
    QvWithWindowObject(trackBar, [&](QvWindowObject& object) {
        auto* control = dynamic_cast<TrackBar*>(&object);
        if (control && control->IsEnabled())
            moved = control->Move(code);
    });
    return moved;
}

BOOL QvUserDragTrackBar(HWND trackBar, int position)
{
    BOOL moved = FALSE;
    QvWithWindowObject(trackBar, [&](QvWindowObject& object) {
        auto* control = dynamic_cast<TrackBar*>(&object);
        if (control && control->IsEnabled())
            moved = control->Drag(position);
    });
    return moved;
}
