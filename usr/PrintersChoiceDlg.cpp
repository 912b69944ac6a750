/*
 * Offers the caller's printer array to CChoiceDlg, which reaches the printers by index through
 * these overrides; the printer's name serves as the key of an element.
 */
#include "PrintersChoiceDlg.h"

#include "messages/MessageText.h"

BEGIN_MESSAGE_MAP(CPrintersChoiceDlg, CChoiceDlg)
ON_CBN_SELCHANGE(IDC_PRINTERS_LIST, OnSelectionChange)
END_MESSAGE_MAP()

CPrintersChoiceDlg::CPrintersChoiceDlg(TPrinterArray* printers, short language, CWnd* parent)
    : CChoiceDlg(TChoiceIds{IDD_PRINTERS_CHOICE, IDC_PRINTERS_LIST, IDC_PRINTERS_LABEL, MSG_PRINTER_CHOICE,
                            MSG_PRINTERS_LIST},
                 language, parent),
      m_printers(printers)
{
}

int CPrintersChoiceDlg::ElementCount() const
{
    // AddElement and ElementKey use the array without testing it, so they rely on being called
    // only with indexes below this count.
    return m_printers ? int(m_printers->GetSize()) : 0;
}

int CPrintersChoiceDlg::AddElement(int element)
{
    return m_list.AddPrinter(m_printers->GetAt(element));
}

CString CPrintersChoiceDlg::ElementKey(int element) const
{
    return m_printers->GetAt(element).PrinterName;
}
