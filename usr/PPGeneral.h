#pragma once
// The General page of the agent's sheet: who and where the session is, the
// options of this run that the engine reads when it routes a job, and the
// buttons that hide the window, print the test page, open the work
// directory and show the settings report. It writes no setting.
#include "UsrResourceIds.h"
#include "platform/mfc/PropertyPage.h"

class CPSQuorvaneUSR;

class CPPGeneral : public CPropertyPage
{
public:
    CPPGeneral();

    // The run's options are stored nowhere, so they start unchecked in every
    // run; FALSE while the page has no window.
    BOOL IsDisplayOnServer() const { return IsChecked(IDC_DISPLAY_ON_SERVER); }
    BOOL IsNoStationCommunication() const { return IsChecked(IDC_NO_STATION_COMMUNICATION); }
    BOOL IsKeepIntermediateFile() const { return IsChecked(IDC_KEEP_INTERMEDIATE_FILE); }

    BOOL OnInitDialog() override;

    CString m_userName;
    CString m_sessionId;
    CString m_clientProtocol;

protected:
    void DoDataExchange(CDataExchange* exchange) override;
    DECLARE_MESSAGE_MAP()
    void OnHideWindow();
    void OnWorkDir();
    void OnOptions();
    void OnPrintTest();

private:
    BOOL IsChecked(UINT id) const;

    CPSQuorvaneUSR* m_sheet = nullptr;
};
