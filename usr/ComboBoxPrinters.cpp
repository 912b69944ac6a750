/*
 * Turns a printer record into one line of text and keeps those lines in a combo box.
 */
#include "ComboBoxPrinters.h"

CString CComboBoxPrinters::DisplayText(const TPrinter& printer)
{
    // Name Laser, label Main and location Floor 2 give "Laser@Main (Floor 2)"; without the label
    // it is "Laser (Floor 2)".
    CString text = printer.PrinterName;
    if (!printer.ServerLabel.IsEmpty())
        text += "@" + printer.ServerLabel;
    if (!printer.Location.IsEmpty())
        text += " (" + printer.Location + ")";
    return text;
}

int CComboBoxPrinters::AddPrinter(const TPrinter& printer)
{
    return AddString(DisplayText(printer));
}

void CComboBoxPrinters::Clear()
{
    // Going backwards keeps the remaining indexes valid, as a deletion shifts the later entries
    // down.
    for (int index = GetCount() - 1; index >= 0; --index)
        DeleteString(UINT(index));
}
