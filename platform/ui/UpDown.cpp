// The up-down control ("msctls_updown32") of the common controls (see
// CommCtrl.h). Windows' default range runs from 100 down to 0, so that the
// up arrow lowers the position until a range is set; a range whose lower end
// is above its upper end keeps that reversed sense. The buddy's decimal text
// groups the digits by threes with the user locale's thousands separator
// unless UDS_NOTHOUSANDS, and is read back with or without the separators;
// a hexadecimal one is never grouped. With UDS_ARROWKEYS the control takes
// over the buddy's window procedure, as Windows subclasses it, so that the
// Up and Down keys pressed in the buddy step the position as the arrows do.
#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "platform/ui/CommCtrl.h"
#include "platform/ui/Keyboard.h"
#include "platform/ui/internal/Control.h"
#include "platform/ui/internal/WindowAccess.h"
#include "platform/win32/Locale.h"
#include "platform/win32/Utf16.h"

namespace {

// The buddies whose keys an up-down control takes: the control (none once it
// let go while another procedure stood over its own, which then still hands
// the buddy's messages on) and the procedure the buddy had before.
struct TBuddyLink {
    HWND upDown;
    WNDPROC previous;
};

LRESULT CALLBACK BuddyProcedure(HWND buddy, UINT message, WPARAM wParam, LPARAM lParam);

class CBuddyLinks
{
public:
    // Puts the key procedure over the buddy's, or takes up the link that
    // stayed in the buddy's chain.
    void Attach(HWND buddy, HWND upDown)
    {
        {
            std::lock_guard<std::mutex> guard(m_lock);
            const auto found = m_links.find(buddy);
            if (found != m_links.end()) {
                found->second.upDown = upDown;
                return;
            }
        }
        const auto previous = reinterpret_cast<WNDPROC>(GetWindowLongPtrA(buddy, GWLP_WNDPROC));
        {
            std::lock_guard<std::mutex> guard(m_lock);
            m_links[buddy] = TBuddyLink{upDown, previous};
        }
        SetWindowLongPtrA(buddy, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(&BuddyProcedure));
    }

    // Gives the buddy its procedure back when the key procedure is still the
    // top one, else leaves the link in the chain without a control.
    void Detach(HWND buddy, HWND upDown)
    {
        const bool onTop = GetWindowLongPtrA(buddy, GWLP_WNDPROC) == reinterpret_cast<LONG_PTR>(&BuddyProcedure);
        WNDPROC previous = NULL;
        {
            std::lock_guard<std::mutex> guard(m_lock);
            const auto found = m_links.find(buddy);
            if (found == m_links.end() || found->second.upDown != upDown)
                return;
            found->second.upDown = NULL;
            previous = found->second.previous;
        }
        if (!onTop)
            return;
        SetWindowLongPtrA(buddy, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(previous));
        Forget(buddy);
    }

    bool Find(HWND buddy, TBuddyLink& link)
    {
        std::lock_guard<std::mutex> guard(m_lock);
        const auto found = m_links.find(buddy);
        if (found == m_links.end())
            return false;
        link = found->second;
        return true;
    }

    void Forget(HWND buddy)
    {
        std::lock_guard<std::mutex> guard(m_lock);
        m_links.erase(buddy);
    }

private:
    std::mutex m_lock;
    std::map<HWND, TBuddyLink> m_links;
};

CBuddyLinks& BuddyLinks()
{
    static CBuddyLinks links;
    return links;
}

LRESULT CALLBACK BuddyProcedure(HWND buddy, UINT message, WPARAM wParam, LPARAM lParam)
{
    TBuddyLink link{};
    if (!BuddyLinks().Find(buddy, link))
        return DefWindowProcA(buddy, message, wParam, lParam);
    if (link.upDown && message == WM_KEYDOWN && (wParam == VK_UP || wParam == VK_DOWN)) {
        QvUserStepUpDown(link.upDown, wParam == VK_UP);
        return 0;
    }
    if (message == WM_NCDESTROY)
        BuddyLinks().Forget(buddy);
    return CallWindowProcA(link.previous, buddy, message, wParam, lParam);
}

// The user locale's thousands separator, as the window model keeps texts.
std::string ThousandsSeparator()
{
    char16_t text[8] = u"";
    if (GetLocaleInfoW(LOCALE_USER_DEFAULT, LOCALE_STHOUSAND, reinterpret_cast<LPWSTR>(text), 8) <= 0)
        return std::string();
    return QvUtf8(reinterpret_cast<LPCWSTR>(text));
}

std::string Grouped(int value, const std::string& separator)
{
    std::string digits = std::to_string(value);
    const size_t first = digits[0] == '-' ? 1 : 0;
    for (size_t at = digits.size(); at > first + 3; at -= 3)
        digits.insert(at - 3, separator);
    return digits;
}

std::string WithoutSeparator(std::string text, const std::string& separator)
{
    if (separator.empty())
        return text;
    for (size_t at = text.find(separator); at != std::string::npos; at = text.find(separator, at))
        text.erase(at, separator.size());
    return text;
}

class UpDown : public QvControl
{
public:
    LRESULT OnMessage(UINT message, WPARAM wParam, LPARAM lParam) override
    {
        switch (message) {
        case WM_CREATE:
            if (GetStyle() & UDS_AUTOBUDDY)
                SetBuddy(WindowBefore());
            return QvControl::OnMessage(message, wParam, lParam);
        case WM_DESTROY:
            ReleaseBuddyKeys();
            return QvControl::OnMessage(message, wParam, lParam);
        case UDM_SETRANGE: SetRange(short(HIWORD(lParam)), short(LOWORD(lParam))); return 0;
        case UDM_GETRANGE: return MAKELONG(WORD(m_upper), WORD(m_lower));
        case UDM_SETRANGE32: SetRange(int(wParam), int(lParam)); return 0;
        case UDM_GETRANGE32:
            if (int* lower = reinterpret_cast<int*>(wParam))
                *lower = m_lower;
            if (int* upper = reinterpret_cast<int*>(lParam))
                *upper = m_upper;
            return 0;
        case UDM_SETPOS: return short(SetPosition(short(LOWORD(lParam))));
        case UDM_SETPOS32: return SetPosition(int(lParam));
        case UDM_GETPOS: {
            bool failed = false;
            const int position = Position(failed);
            return MAKELONG(WORD(position), failed ? 1 : 0);
        }
        case UDM_GETPOS32: {
            bool failed = false;
            const int position = Position(failed);
            if (BOOL* error = reinterpret_cast<BOOL*>(lParam))
                *error = failed ? TRUE : FALSE;
            return position;
        }
        case UDM_SETBUDDY: {
            const HWND previous = m_buddy;
            SetBuddy(reinterpret_cast<HWND>(wParam));
            return reinterpret_cast<LRESULT>(previous);
        }
        case UDM_GETBUDDY: return reinterpret_cast<LRESULT>(m_buddy);
        case UDM_SETBASE: {
            if (wParam != 10 && wParam != 16)
                return 0;
            const int previous = m_base;
            m_base = int(wParam);
            ShowInBuddy();
            return previous;
        }
        case UDM_GETBASE: return m_base;
        case UDM_SETACCEL: {
            const auto* accels = reinterpret_cast<const UDACCEL*>(lParam);
            if (!accels || wParam == 0)
                return FALSE;
            m_accels.assign(accels, accels + wParam);
            return TRUE;
        }
        case UDM_GETACCEL: {
            auto* accels = reinterpret_cast<UDACCEL*>(lParam);
            const size_t copied = accels ? std::min(size_t(wParam), m_accels.size()) : 0;
            std::copy_n(m_accels.begin(), copied, accels);
            return LRESULT(m_accels.size());
        }
        default: return QvControl::OnMessage(message, wParam, lParam);
        }
    }

    // One click of an arrow: the parent may refuse or change the step.
    BOOL Step(bool up)
    {
        bool failed = false;
        NMUPDOWN step{};
        step.iPos = Position(failed);
        const int increment = int(m_accels.empty() ? 1 : m_accels.front().nInc);
        step.iDelta = up ? increment : -increment;
        if (NotifyParent(step.hdr, UDN_DELTAPOS))
            return FALSE;
        const long long moved = (long long)step.iPos + (m_lower <= m_upper ? step.iDelta : -(long long)step.iDelta);
        const int low = std::min(m_lower, m_upper);
        const int high = std::max(m_lower, m_upper);
        int position;
        if (moved > high)
            position = (GetStyle() & UDS_WRAP) ? low : high;
        else if (moved < low)
            position = (GetStyle() & UDS_WRAP) ? high : low;
        else
            position = int(moved);
        SetPosition(position);
        const UINT scroll = (GetStyle() & UDS_HORZ) ? WM_HSCROLL : WM_VSCROLL;
        const LPARAM self = reinterpret_cast<LPARAM>(GetHandle());
        SendParent(scroll, MAKEWPARAM(SB_THUMBPOSITION, WORD(m_position)), self);
        SendParent(scroll, MAKEWPARAM(SB_ENDSCROLL, WORD(m_position)), self);
        return TRUE;
    }

    std::string DescribeState() const override { return "position=" + std::to_string(m_position); }

private:
    HWND WindowBefore() const
    {
        HWND before = NULL;
        for (HWND child : QvChildWindows(ParentHandle())) {
            if (child == GetHandle())
                break;
            before = child;
        }
        return before;
    }

    void SetRange(int lower, int upper)
    {
        m_lower = lower;
        m_upper = upper;
        m_position = Clamped(m_position);
    }

    int Clamped(int position) const { return std::clamp(position, std::min(m_lower, m_upper), std::max(m_lower, m_upper)); }

    // The previous position.
    int SetPosition(int position)
    {
        bool failed = false;
        const int previous = Position(failed);
        m_position = Clamped(position);
        ShowInBuddy();
        return previous;
    }

    // The buddy's number when it shows one, else the kept position; failed
    // when the buddy's text is no number.
    int Position(bool& failed)
    {
        failed = false;
        if (!(GetStyle() & UDS_SETBUDDYINT) || !IsWindow(m_buddy))
            return m_position;
        char read[64] = "";
        GetWindowTextA(m_buddy, read, sizeof read);
        const std::string text = m_base == 10 ? WithoutSeparator(read, ThousandsSeparator()) : std::string(read);
        char* end = nullptr;
        errno = 0;
        const long value = std::strtol(text.c_str(), &end, m_base);
        if (end == text.c_str() || *end != '\0' || errno == ERANGE) {
            failed = true;
            return m_position;
        }
        m_position = Clamped(int(std::clamp<long>(value, INT32_MIN, INT32_MAX)));
        return m_position;
    }

    void SetBuddy(HWND buddy)
    {
        ReleaseBuddyKeys();
        m_buddy = IsWindow(buddy) ? buddy : NULL;
        if (!m_buddy)
            return;
        if (GetStyle() & UDS_ARROWKEYS)
            BuddyLinks().Attach(m_buddy, GetHandle());
        PlaceBesideBuddy();
        ShowInBuddy();
    }

    void ReleaseBuddyKeys()
    {
        if (m_buddy && IsWindow(m_buddy))
            BuddyLinks().Detach(m_buddy, GetHandle());
    }

    // With UDS_ALIGNRIGHT or UDS_ALIGNLEFT the control takes the buddy's
    // height at its edge, and the buddy gives up the control's width.
    void PlaceBesideBuddy()
    {
        const DWORD style = GetStyle();
        if (!(style & (UDS_ALIGNRIGHT | UDS_ALIGNLEFT)) || GetParent(m_buddy) != ParentHandle())
            return;
        RECT own{};
        RECT buddy{};
        GetWindowRect(GetHandle(), &own);
        GetWindowRect(m_buddy, &buddy);
        RECT parent{};
        GetWindowRect(ParentHandle(), &parent);
        const int left = buddy.left - parent.left;
        const int top = buddy.top - parent.top;
        const int width = own.right - own.left;
        const int buddyWidth = std::max(0, int(buddy.right - buddy.left) - width);
        const int height = buddy.bottom - buddy.top;
        if (style & UDS_ALIGNRIGHT) {
            MoveWindow(m_buddy, left, top, buddyWidth, height, TRUE);
            MoveWindow(GetHandle(), left + buddyWidth, top, width, height, TRUE);
        } else {
            MoveWindow(GetHandle(), left, top, width, height, TRUE);
            MoveWindow(m_buddy, left + width, top, buddyWidth, height, TRUE);
        }
    }

    void ShowInBuddy() const
    {
        if (!(GetStyle() & UDS_SETBUDDYINT) || !IsWindow(m_buddy))
            return;
        std::string text;
        if (m_base == 16) {
            char hex[16];
            std::snprintf(hex, sizeof hex, "0x%04X", unsigned(m_position));
            text = hex;
        } else {
            text = Grouped(m_position, (GetStyle() & UDS_NOTHOUSANDS) ? std::string() : ThousandsSeparator());
        }
        SetWindowTextA(m_buddy, text.c_str());
    }

    int m_lower = 100;
    int m_upper = 0;
    int m_position = 0;
    int m_base = 10;
    HWND m_buddy = NULL;
    std::vector<UDACCEL> m_accels;
};

} // namespace

std::unique_ptr<QvWindowObject> QvMakeUpDown()
{
    return std::make_unique<UpDown>();
}

BOOL QvUserStepUpDown(HWND upDown, BOOL up)
{
    BOOL stepped = FALSE;
    QvWithWindowObject(upDown, [&](QvWindowObject& object) {
        auto* control = dynamic_cast<UpDown*>(&object);
        if (control && control->IsEnabled())
            stepped = control->Step(up != FALSE);
    });
    return stepped;
}
