#pragma once
// The General page of the agent's sheet: the options of this run that the
// engine reads when it routes a job, and the button that hides the window.
#include "platform/mfc/PropertyPage.h"

constexpr UINT IDD_PP_GENERAL = 132;
constexpr UINT IDC_DISPLAY_ON_SERVER = 1015;
constexpr UINT IDC_NO_STATION_COMMUNICATION = 1016;
constexpr UINT IDC_KEEP_INTERMEDIATE_FILE = 1017;
// Also the sheet's own command that hides it.
constexpr UINT IDC_HIDE_WINDOW = 1022;

class CPPGeneral : public CPropertyPage
{
public:
    CPPGeneral();

    // The run's options are stored nowhere, so they start unchecked in every
    // run; FALSE while the page has no window.
    BOOL IsDisplayOnServer() const { return IsChecked(IDC_DISPLAY_ON_SERVER); }
    BOOL IsNoStationCommunication() const { return IsChecked(IDC_NO_STATION_COMMUNICATION); }
    BOOL IsKeepIntermediateFile() const { return IsChecked(IDC_KEEP_INTERMEDIATE_FILE); }

protected:
    DECLARE_MESSAGE_MAP()
    void OnHideWindow();

private:
    BOOL IsChecked(UINT id) const;
};
