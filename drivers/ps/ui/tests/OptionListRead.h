#pragma once
// What a "hlv_combobox" shows, read back through its own messages: its
// items' texts and current item, and each item's constraint flag from the
// record its inner box keeps as the item's data. A row of a
// "multiplecatbox" is the "hlv_combobox" of that id in its right column.
#include <string>
#include <vector>

#include "platform/ui/Controls.h"
#include "ui/HlvComboBox.h"

struct TOptionList {
    std::vector<std::string> texts;
    std::vector<bool> marks;
    int current = -1;
};

inline std::vector<std::string> OptionTexts(HWND combo)
{
    std::vector<std::string> texts;
    const LRESULT count = SendMessageA(combo, CB_GETCOUNT, 0, 0);
    for (LRESULT i = 0; i < count; ++i) {
        const LRESULT length = SendMessageA(combo, CB_GETLBTEXTLEN, WPARAM(i), 0);
        std::string text(size_t(length < 0 ? 0 : length) + 1, '\0');
        SendMessageA(combo, CB_GETLBTEXT, WPARAM(i), LPARAM(text.data()));
        text.resize(text.find('\0'));
        texts.push_back(text);
    }
    return texts;
}

inline std::vector<bool> OptionMarks(HWND combo)
{
    std::vector<bool> marks;
    HWND inner = GetDlgItem(combo, HLVCB_INNER_BOX);
    const LRESULT count = SendMessageA(inner, CB_GETCOUNT, 0, 0);
    for (LRESULT i = 0; i < count; ++i) {
        const LRESULT data = SendMessageA(inner, CB_GETITEMDATA, WPARAM(i), 0);
        const THlvCBItem* item = data == CB_ERR ? nullptr : reinterpret_cast<const THlvCBItem*>(data);
        marks.push_back(item && item->constrained != 0);
    }
    return marks;
}

inline int OptionCurrent(HWND combo)
{
    return int(SendMessageA(combo, CB_GETCURSEL, 0, 0));
}

inline TOptionList ReadOptionList(HWND combo)
{
    return TOptionList{OptionTexts(combo), OptionMarks(combo), OptionCurrent(combo)};
}

// Row row of a "multiplecatbox": its right column is child 2.
inline HWND CategoryRow(HWND categoryBox, int row)
{
    return GetDlgItem(GetDlgItem(categoryBox, 2), row);
}
