#pragma once
// The user's choice of one printer of a list: the default printer at logon,
// or a printer of a print server.
#include "ChoiceDlg.h"
#include "ComboBoxPrinters.h"
#include "UsrResourceIds.h"
#include "printconfig/PrintersList.h"

class CPrintersChoiceDlg : public CChoiceDlg
{
public:
    // The printers stay the caller's; NULL is an empty list.
    CPrintersChoiceDlg(TPrinterArray* printers, short language, CWnd* parent = nullptr);

protected:
    CComboBox& List() override { return m_list; }
    int ElementCount() const override;
    int AddElement(int element) override;
    CString ElementKey(int element) const override;
    void EmptyList() override { m_list.Clear(); }
    DECLARE_MESSAGE_MAP()

private:
    CComboBoxPrinters m_list;
    TPrinterArray* m_printers;
};
