// The progress bar ("msctls_progress32") of the common controls (see
// CommCtrl.h): a position kept within its range, shown and never told.
#include <algorithm>
#include <memory>
#include <string>

#include "platform/ui/CommCtrl.h"
#include "platform/ui/internal/Control.h"

namespace {

class ProgressBar : public QvControl
{
public:
    LRESULT OnMessage(UINT message, WPARAM wParam, LPARAM lParam) override
    {
        switch (message) {
        case PBM_SETRANGE: {
            // The old range packed as the message returns it: low limit in the low word, high
            // limit in the high word.
            const LRESULT previous = MAKELONG(WORD(m_low), WORD(m_high));
            // Through short, so that a word of 0xFFFF means -1 and not 65535.
            m_low = int(short(LOWORD(lParam)));
            m_high = int(short(HIWORD(lParam)));
            // The old position may lie outside the new range: 80 becomes 50 when the range shrinks
            // to 0..50.
            m_position = Clamped(m_position);
            return previous;
        }
        case PBM_SETPOS: {
            const int previous = m_position;
            m_position = Clamped(int(wParam));
            return previous;
        }
        case PBM_GETPOS: return m_position;
        case PBM_GETRANGE:
            // The record is optional; the return value gives one limit either way.
            if (auto* range = reinterpret_cast<PPBRANGE>(lParam)) {
                range->iLow = m_low;
                range->iHigh = m_high;
            }
            return wParam ? m_low : m_high;
        default: return QvControl::OnMessage(message, wParam, lParam);
        }
    }

    std::string DescribeState() const override
    {
        return "position=" + std::to_string(m_position) + " range=" + std::to_string(m_low) + ".." +
               std::to_string(m_high);
    }

private:
    // std::clamp needs its low limit not above its high one. A reversed range such as 50..10 is
    // treated as 50..50.
    int Clamped(int position) const { return std::clamp(position, m_low, std::max(m_low, m_high)); }

    int m_low = 0;
    int m_high = 100;
    int m_position = 0;
};

} // namespace

std::unique_ptr<QvWindowObject> QvMakeProgressBar()
{
    return std::make_unique<ProgressBar>();
}
