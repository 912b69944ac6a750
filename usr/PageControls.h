#pragma once
// What the settings pages of the agent's sheet do with their controls: check
// boxes and radio groups by control id, enabling by id, and the number a
// time-out edit holds.
#include <cstdlib>
#include <climits>

#include "platform/mfc/Wnd.h"
#include "platform/ui/Dialog.h"
#include "platform/ui/PrSht.h"

// One button of a radio group and the setting's value it stands for.
struct TRadioValue {
    int Value;
    int Control;
};

inline BOOL IsControlChecked(const CWnd& page, int id)
{
    return ::IsDlgButtonChecked(page.m_hWnd, id) == BST_CHECKED;
}

inline void SetControlChecked(const CWnd& page, int id, BOOL checked)
{
    ::CheckDlgButton(page.m_hWnd, id, checked ? BST_CHECKED : BST_UNCHECKED);
}

inline void EnableControl(const CWnd& page, int id, BOOL enable)
{
    ::EnableWindow(::GetDlgItem(page.m_hWnd, id), enable);
}

// Checks the button of the value alone; a value without a button leaves the
// group unchecked. The checked button, or 0.
template <size_t N> int CheckRadioValue(const CWnd& page, const TRadioValue (&group)[N], int value)
{
    int checked = 0;
    for (const TRadioValue& button : group) {
        SetControlChecked(page, button.Control, button.Value == value);
        if (button.Value == value)
            checked = button.Control;
    }
    return checked;
}

// The value of the first checked button in the group's order, 0 when none is.
template <size_t N> int CheckedRadioValue(const CWnd& page, const TRadioValue (&group)[N])
{
    for (const TRadioValue& button : group)
        if (IsControlChecked(page, button.Control))
            return button.Value;
    return 0;
}

// Loading marks the page, which is no change of the user's: the sheet hears
// so once every page has loaded.
inline void PostPageUnchanged(const CWnd& page)
{
    ::PostMessageA(::GetParent(page.m_hWnd), PSM_UNCHANGED, WPARAM(page.m_hWnd), 0);
}

// The leading decimal integer of the text, 0 when it does not begin with one.
inline int LeadingNumber(const CString& text)
{
    const long value = std::strtol(text, nullptr, 10);
    return value > INT_MAX ? INT_MAX : value < INT_MIN ? INT_MIN : int(value);
}
