#pragma once
// The compatibility levels of the workstation's client program, 1 to 3.
#include "platform/mfc/Controls.h"

class CComboBoxClientCompatibility : public CComboBox
{
public:
    // "1", "2", "3"; another value selects nothing.
    void Fill(int value);
    // The selected level; 3 when nothing is selected.
    int Value() const;
};
