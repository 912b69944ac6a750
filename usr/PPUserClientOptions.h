#pragma once
// The Client options page of the agent's sheet: where the workstation keeps
// the PDF files of the jobs, and the reader that opens them. Which of them a
// workstation can use follows its client compatibility.
#include "ComboBoxDrive.h"
#include "ComboBoxReader.h"
#include "UsrResourceIds.h"
#include "platform/mfc/PropertyPage.h"

class CPSQuorvaneUSR;

class CPPUserClientOptions : public CPropertyPage
{
public:
    CPPUserClientOptions();

    BOOL OnInitDialog() override;
    BOOL OnApply() override;
    BOOL OnSetActive() override;

    void LoadSettings();
    // With marking the sheet learns that the page has changes.
    void UpdateControls(BOOL mark);
    void SaveSettings();

protected:
    void DoDataExchange(CDataExchange* exchange) override;
    DECLARE_MESSAGE_MAP()
    void OnControlChange();

private:
    CPSQuorvaneUSR* m_sheet = nullptr;
    CComboBoxDrive m_drive;
    CComboBoxReader m_reader;
    // "<drive>\<path>" on the workstation.
    CString m_localFolder;
    CString m_mappedDrive;
};
