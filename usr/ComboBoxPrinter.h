#pragma once
// The names of the printers the spooler knows, for the user to pick one: the
// user's own default printer of Customized options(1) and the engine page's
// default printer.
#include "platform/mfc/Array.h"
#include "platform/mfc/Controls.h"

class CComboBoxPrinter : public CComboBox
{
public:
    // The extra names first, then every local printer (and every printer
    // connection when asked); the names equal to selected, ignoring case,
    // are selected, else the first entry. A failed enumeration adds no
    // printer name.
    void Fill(LPCTSTR selected, const CStringArray& extraNames, BOOL withConnections);
    // The selected entry's text; empty when none is.
    CString SelectedText() const;
};
