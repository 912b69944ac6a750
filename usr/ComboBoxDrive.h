#pragma once
// The network drives the user has connected, for the folder where the
// workstation keeps the PDF files. A drop-down with an edit field: the page
// reads what the edit holds.
#include "platform/mfc/Controls.h"

class CComboBoxDrive : public CComboBox
{
public:
    // The local names of the connected disk resources; the one equal to
    // the drive, ignoring case, is selected, else the first. An enumeration
    // that cannot be opened or read leaves the list empty.
    void Fill(LPCTSTR selectedDrive);
};
