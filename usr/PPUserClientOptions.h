#pragma once
// The Client options page of the agent's sheet: where the workstation keeps
// the PDF files of the jobs, and the reader that opens them. Which of them a
// workstation can use follows its client compatibility.
#include "ComboBoxDrive.h"
#include "ComboBoxReader.h"
#include "platform/mfc/PropertyPage.h"

class CPSQuorvaneUSR;

constexpr UINT IDD_PP_USER_CLIENT_OPTIONS = 133;
constexpr int IDC_CLIENT_OPTIONS_DEFAULT = 1010;
constexpr int IDC_CLIENT_OPTIONS_FOLLOWING = 1012;
constexpr int IDC_CLIENT_DESTINATION_GROUP = 1036;
constexpr int IDC_CLIENT_FOLDER = 1041;
constexpr int IDC_CLIENT_DRIVE_LABEL = 1042;
constexpr int IDC_CLIENT_DRIVE = 1043;
constexpr int IDC_CLIENT_CREATE_FOLDER = 1044;
constexpr int IDC_CLIENT_READER_LABEL = 1045;
constexpr int IDC_CLIENT_READER = 1046;
constexpr int IDC_CLIENT_FOLDER_LABEL = 1047;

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
