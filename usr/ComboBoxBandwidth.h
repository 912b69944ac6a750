#pragma once
// The bandwidth limits of a user's jobs in Kbit/s, "unlimited" first; the
// list keeps its own order.
#include "platform/mfc/Controls.h"

class CComboBoxBandwidth : public CComboBox
{
public:
    // "unlimited" in the language (-1: the catalogue's English), then the
    // limits; the entry of the value is selected, else "unlimited".
    void Fill(short language, int value);
    // The selected entry's leading number: 0 for "unlimited" and when
    // nothing is selected.
    int Value() const;
};
