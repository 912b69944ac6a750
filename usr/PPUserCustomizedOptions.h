#pragma once
// The Customized options(1) page of the agent's sheet: the user's own default
// printer and time-outs. Each setting has a customize check box: checked, the
// user's value is written; unchecked, it is deleted and the machine's applies
// again.
#include "ComboBoxPrinter.h"
#include "UsrResourceIds.h"
#include "platform/mfc/PropertyPage.h"

class CPPUserCustomizedOptions : public CPropertyPage
{
public:
    CPPUserCustomizedOptions();

    BOOL OnInitDialog() override;
    BOOL OnApply() override;

    void LoadSettings();
    // With marking the sheet learns that the page has changes.
    void UpdateControls(BOOL mark);
    void SaveSettings();

protected:
    void DoDataExchange(CDataExchange* exchange) override;
    DECLARE_MESSAGE_MAP()
    void OnControlChange();

private:
    CComboBoxPrinter m_printer;
    CString m_previewTimeout;
    CString m_printTimeout;
    CString m_readerTimeout;
};
