#pragma once
// The Print options page of the agent's sheet: which parameters a job is
// printed with, what is done with it and whether it is previewed. Its values
// live in its buttons; a workstation client below compatibility 2 has none
// of these choices.
#include "UsrResourceIds.h"
#include "platform/mfc/PropertyPage.h"

class CPSQuorvaneUSR;

class CPPUserPrintOptions : public CPropertyPage
{
public:
    CPPUserPrintOptions();

    BOOL OnInitDialog() override;
    BOOL OnApply() override;
    BOOL OnSetActive() override;

    void LoadSettings();
    // With marking the sheet learns that the page has changes.
    void UpdateControls(BOOL mark);
    void SaveSettings();

protected:
    DECLARE_MESSAGE_MAP()
    void OnControlChange();

private:
    CPSQuorvaneUSR* m_sheet = nullptr;
};
