#pragma once
// The printer list of the printer choice: one entry per printer, shown with
// the server it comes from and where it stands.
#include "platform/mfc/Controls.h"
#include "printconfig/PrintersList.h"

class CComboBoxPrinters : public CComboBox
{
public:
    // The index of the new entry (CB_ERR when the list refused it); in a
    // sorted list later entries may move it on.
    int AddPrinter(const TPrinter& printer);
    // Deletes every entry, from the last to the first.
    void Clear();

    // "name", then "@label" when the server has a label, then " (location)"
    // when the printer has one.
    static CString DisplayText(const TPrinter& printer);
};
