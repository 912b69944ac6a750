#include "ComboBoxBandwidth.h"

#include <cstdlib>

#include "messages/MessageText.h"

namespace {

// Kbit/s, after "unlimited", in the order the user reads them.
const char* const kBandwidths[] = {"16", "32", "64", "128", "256", "384", "512", "768", "1024", "1536", "2048",
                                   "3072", "4096", "8192"};

} // namespace

void CComboBoxBandwidth::Fill(short language, int value)
{
    ResetContent();
    AddString(GetMessageText(DWORD(language), MSG_LEVEL_NONE, MSG_UNLIMITED));
    int selected = 0;
    for (const char* bandwidth : kBandwidths) {
        const int index = AddString(bandwidth);
        if (std::atoi(bandwidth) == value)
            selected = index;
    }
    SetCurSel(selected);
}

int CComboBoxBandwidth::Value() const
{
    CString text;
    if (GetLBText(GetCurSel(), text) == CB_ERR)
        return 0;
    // "unlimited", in any language, has no number.
    return int(std::strtol(text, nullptr, 10));
}
