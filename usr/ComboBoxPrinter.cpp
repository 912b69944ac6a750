/*
 * Builds a printer list from two sources, the caller's extra names and the spooler's enumeration,
 * and reads the selected name back. Both sources pass through one helper that adds a name and
 * selects it on a match. The enumeration comes first in time, but its names are added last, so the
 * extra names are there even if the spooler fails.
 */
#include "ComboBoxPrinter.h"

#include <vector>

#include "logging/LogFactory.h"
#include "logging/LogIf.h"
#include "platform/spooler/WinSpool.h"
#include "printconfig/SpoolerInfo.h"

namespace {

CLogger& Log()
{
    static CLogger& logger = CLogFactory::Get().GetLogger("qorlog.Quorvane.QuorvaneUsr.ComboBoxPrinter");
    return logger;
}

} // namespace

void CComboBoxPrinter::Fill(LPCTSTR selected, const CStringArray& extraNames, BOOL withConnections)
{
    ResetContent();
    const DWORD flags = PRINTER_ENUM_LOCAL | (withConnections ? PRINTER_ENUM_CONNECTIONS : 0);
    DWORD returned = 0;
    std::vector<BYTE> buffer;
    // A failed enumeration only leaves the printers out of the list.
    const SpoolerReadStep step = ReadPrinterEnumeration(flags, buffer, returned);
    if (step != SpoolerReadStep::None) {
        QV_LOG(Log(), LogLevelDebug,
               step == SpoolerReadStep::Size ? "CComboBoxPrinter::Fill EnumPrinters(2) size error %lu"
                                             : "CComboBoxPrinter::Fill EnumPrinters(2) error %lu",
               (unsigned long)GetLastError());
        // With the count at 0 the loop over the records never touches what the failed call left in
        // the buffer.
        returned = 0;
    }

    // A null selection counts as an empty name.
    const CString wanted = selected ? selected : "";
    BOOL any = FALSE;
    // The list may be sorted: the selection follows the entry it was set on.
    auto add = [&](LPCTSTR name) {
        const int index = AddString(name);
        if (index >= 0 && wanted.CompareNoCase(name) == 0) {
            SetCurSel(index);
            any = TRUE;
        }
    };
    for (int i = 0; i < extraNames.GetSize(); ++i)
        add(extraNames[i]);
    // The records' name pointers lead into this same buffer, so it must stay alive and unchanged
    // until the last name is added.
    const PRINTER_INFO_2* printers = reinterpret_cast<const PRINTER_INFO_2*>(buffer.data());
    for (DWORD i = 0; i < returned; ++i)
        if (printers[i].pPrinterName)
            add(printers[i].pPrinterName);
    if (!any)
        SetCurSel(0);
}

CString CComboBoxPrinter::SelectedText() const
{
    CString text;
    if (GetLBText(GetCurSel(), text) == CB_ERR)
        return CString();
    return text;
}
