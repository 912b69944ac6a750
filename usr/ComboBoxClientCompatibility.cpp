/*
 * Rebuilds a list of three fixed levels with the matching one selected, and turns the selected
 * text back into a number.
 */
#include "ComboBoxClientCompatibility.h"

#include <cstdlib>

void CComboBoxClientCompatibility::Fill(int value)
{
    ResetContent();
    for (const char* level : {"1", "2", "3"}) {
        const int index = AddString(level);
        if (std::atoi(level) == value)
            SetCurSel(index);
    }
}

int CComboBoxClientCompatibility::Value() const
{
    CString text;
    if (GetLBText(GetCurSel(), text) == CB_ERR)
        return 3;
    return std::atoi(text);
}
