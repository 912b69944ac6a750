/*
 * Edits the user's client options: the session's values are loaded into the controls, and the
 * user's own are written under HKCU when the page is applied. LoadSettings and SaveSettings move
 * the data, and both end in UpdateControls, which enables controls by the client compatibility
 * selected on the Customized options(2) page. That call also marks the page as changed, so
 * OnInitDialog and OnApply deal with the mark afterwards.
 */
#include "PPUserClientOptions.h"

#include "PSQuorvaneUSR.h"
#include "PageControls.h"
#include "platform/mfc/DataExchange.h"
#include "settings/QuorvaneSettings.h"

namespace {

// Each value of the setting with its radio button; loading and saving share the table, so both
// directions agree.
const TRadioValue kClientOptions[] = {{0, IDC_CLIENT_OPTIONS_DEFAULT}, {2, IDC_CLIENT_OPTIONS_FOLLOWING}};

// The reader list is in the catalogue's English whatever the session's language.
const short kReaderLanguage = -1;

} // namespace

CPPUserClientOptions::CPPUserClientOptions() : CPropertyPage(IDD_PP_USER_CLIENT_OPTIONS)
{
}

void CPPUserClientOptions::DoDataExchange(CDataExchange* exchange)
{
    CPropertyPage::DoDataExchange(exchange);
    DDX_Control(exchange, IDC_CLIENT_DRIVE, m_drive);
    DDX_Control(exchange, IDC_CLIENT_READER, m_reader);
    DDX_Text(exchange, IDC_CLIENT_FOLDER, m_localFolder);
    DDX_CBString(exchange, IDC_CLIENT_DRIVE, m_mappedDrive);
}

BOOL CPPUserClientOptions::OnInitDialog()
{
    // Attaches m_drive and m_reader to their controls by way of DoDataExchange, so it has to run
    // before LoadSettings fills them.
    CPropertyPage::OnInitDialog();
    m_sheet = dynamic_cast<CPSQuorvaneUSR*>(GetSheet());
    LoadSettings();
    // Follows LoadSettings, which leaves the page marked although the user has touched nothing.
    PostPageUnchanged(*this);
    return TRUE;
}

void CPPUserClientOptions::LoadSettings()
{
    const int options = CheckRadioValue(*this, kClientOptions, CQuorvaneCommon::SessionValueQuorvaneUSRClientOptions());
    if (options)
        ::SetFocus(::GetDlgItem(m_hWnd, options));
    m_localFolder.Format("%s\\%s", (LPCTSTR)CQuorvaneCommon::SessionValueQuorvaneUSRStationDrive(),
                         (LPCTSTR)CQuorvaneCommon::SessionValueQuorvaneUSRPDFPath());
    SetControlChecked(*this, IDC_CLIENT_CREATE_FOLDER, CQuorvaneCommon::SessionValueQuorvaneUSRCreateDestFolder());
    m_mappedDrive = CQuorvaneCommon::SessionValueQuorvaneUSRMappedDrive();
    // The list is filled before UpdateData(FALSE), because DDX_CBString then looks for
    // m_mappedDrive in it.
    m_drive.Fill(m_mappedDrive);
    m_reader.Fill(kReaderLanguage, CQuorvaneCommon::SessionValueQuorvaneUSRReader());
    UpdateData(FALSE);
    UpdateControls(TRUE);
}

void CPPUserClientOptions::UpdateControls(BOOL mark)
{
    // A compatibility of 1 leaves the folder controls enabled and the reader disabled, 2 enables
    // both, and 3, also the value without a sheet, leaves just the reader.
    const int compatibility = m_sheet ? m_sheet->GetCustomizedOptions2Page().GetSelectedClientCompatibility() : 3;
    EnableControl(*this, IDC_CLIENT_FOLDER_LABEL, IsControlChecked(*this, IDC_CLIENT_OPTIONS_FOLLOWING));
    // The folder on the workstation's drives takes a client below 3, the
    // reader one above 1.
    const int folderControls[] = {IDC_CLIENT_DESTINATION_GROUP, IDC_CLIENT_FOLDER, IDC_CLIENT_DRIVE_LABEL,
                                  IDC_CLIENT_DRIVE, IDC_CLIENT_CREATE_FOLDER};
    for (int id : folderControls)
        EnableControl(*this, id, compatibility < 3);
    EnableControl(*this, IDC_CLIENT_READER_LABEL, compatibility > 1);
    EnableControl(*this, IDC_CLIENT_READER, compatibility > 1);
    if (mark)
        SetModified(TRUE);
}

void CPPUserClientOptions::SaveSettings()
{
    // Brings the typed folder and drive into the members, which the lines below read.
    UpdateData(TRUE);
    CQuorvaneCommon::RegSetHKCUQuorvaneUSRClientOptions(CheckedRadioValue(*this, kClientOptions));
    // "d:\Spool\PDF" is the drive "d:" and the path "Spool\PDF"; without a
    // path the machine's applies again.
    const int backslash = m_localFolder.Find('\\');
    // In the example the backslash is at 2, so Left(2) is the drive and Mid(3) the path. A text
    // without a backslash gives -1 and leaves both empty.
    const CString drive = backslash < 0 ? CString() : m_localFolder.Left(backslash);
    const CString path = backslash < 0 ? CString() : m_localFolder.Mid(backslash + 1);
    CQuorvaneCommon::RegSetHKCUQuorvaneUSRStationDrive(drive);
    if (!path.IsEmpty())
        CQuorvaneCommon::RegSetHKCUQuorvaneUSRPDFPath(path);
    else
        CQuorvaneCommon::RegDeleteHKCUQuorvaneUSRPDFPath();
    CQuorvaneCommon::RegSetHKCUQuorvaneUSRCreateDestFolder(IsControlChecked(*this, IDC_CLIENT_CREATE_FOLDER) ? 1 : 0);
    CQuorvaneCommon::RegSetHKCUQuorvaneUSRMappedDrive(m_mappedDrive);
    CQuorvaneCommon::RegSetHKCUQuorvaneUSRReader(m_reader.Value());
    UpdateControls(TRUE);
}

BOOL CPPUserClientOptions::OnApply()
{
    SaveSettings();
    // Takes back the mark that SaveSettings sets through UpdateControls(TRUE).
    SetModified(FALSE);
    return CPropertyPage::OnApply();
}

// Switching to the page is no change of the user's, so the controls are updated without a mark.
BOOL CPPUserClientOptions::OnSetActive()
{
    // A compatibility chosen on Customized options(2) counts from here on.
    UpdateControls(FALSE);
    return CPropertyPage::OnSetActive();
}

void CPPUserClientOptions::OnControlChange()
{
    UpdateControls(TRUE);
}

// The drive can be typed as well as picked from the list, and each way has its own notification.
BEGIN_MESSAGE_MAP(CPPUserClientOptions, CPropertyPage)
ON_BN_CLICKED(IDC_CLIENT_OPTIONS_DEFAULT, OnControlChange)
ON_BN_CLICKED(IDC_CLIENT_OPTIONS_FOLLOWING, OnControlChange)
ON_BN_CLICKED(IDC_CLIENT_CREATE_FOLDER, OnControlChange)
ON_EN_CHANGE(IDC_CLIENT_FOLDER, OnControlChange)
ON_CBN_EDITCHANGE(IDC_CLIENT_DRIVE, OnControlChange)
ON_CBN_SELCHANGE(IDC_CLIENT_DRIVE, OnControlChange)
ON_CBN_SELCHANGE(IDC_CLIENT_READER, OnControlChange)
END_MESSAGE_MAP()
