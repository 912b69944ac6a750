#pragma once
// The Customized options(2) page of the agent's sheet: the user's own client
// compatibility, bandwidth, Ghostscript path and debug mode, each with its
// customize check box. Without a value of the user's the page shows its own
// defaults, not the machine's values.
#include "ComboBoxBandwidth.h"
#include "ComboBoxClientCompatibility.h"
#include "UsrResourceIds.h"
#include "platform/mfc/PropertyPage.h"

class CPPUserCustomizedOptions2 : public CPropertyPage
{
public:
    CPPUserCustomizedOptions2();

    BOOL OnInitDialog() override;
    BOOL OnApply() override;

    void LoadSettings();
    // With marking the sheet learns that the page has changes.
    void UpdateControls(BOOL mark);
    void SaveSettings();

    // The compatibility chosen in the page's combo box, which the other
    // pages' enabling follows: 3 when none is chosen or the page has no
    // window yet.
    int GetSelectedClientCompatibility() const;

protected:
    void DoDataExchange(CDataExchange* exchange) override;
    DECLARE_MESSAGE_MAP()
    void OnControlChange();
    void OnBrowse();

private:
    CString m_gsPath;
    CString m_converter;
    CComboBoxClientCompatibility m_compatibility;
    CComboBoxBandwidth m_bandwidth;
};
