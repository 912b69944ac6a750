/*
 * Edits the user's own conversion and client settings, showing built-in defaults where the user
 * has none. The compatibility combo box drives more than its own setting: it decides whether the
 * bandwidth can be customized here, and the Client options page asks for it through
 * GetSelectedClientCompatibility. LoadSettings ends in UpdateControls, while SaveSettings leaves
 * that to OnApply. The path and the converter pass through members by UpdateData; the two combo
 * boxes are filled and read directly.
 */
#include "PPUserCustomizedOptions2.h"

#include "DirDialog.h"
#include "PageControls.h"
#include "platform/mfc/DataExchange.h"
#include "settings/QuorvaneSettings.h"
#include "settings/SettingsDefaults.h"

namespace CQC = CQuorvaneCommon;

namespace {

const TCHAR kDefaultConverter[] = "ps2pdf14.bat";
const int kDefaultCompatibility = 3;
const int kUnlimitedBandwidth = 0;
// The bandwidth list is in the catalogue's English whatever the session's language.
const short kBandwidthLanguage = -1;

// Each customize check box and the controls it enables; the bandwidth's
// also follow the compatibility.
struct TEnabling {
    int Customize;
    int Controls[4];
};
// The bandwidth has no row because its controls depend on two conditions, which UpdateControls
// tests itself.
const TEnabling kEnablings[] = {
    {IDC_CUSTOM_COMPATIBILITY_CHECK, {IDC_CUSTOM_COMPATIBILITY_LABEL, IDC_CUSTOM_COMPATIBILITY, 0, 0}},
    {IDC_CUSTOM_GS_PATH_CHECK, {IDC_CUSTOM_GS_PATH, IDC_CUSTOM_GS_BROWSE, IDC_CUSTOM_CONVERTER_LABEL, IDC_CUSTOM_CONVERTER}},
    {IDC_CUSTOM_DEBUG_MODE_CHECK, {IDC_CUSTOM_DEBUG_MODE, 0, 0, 0}},
};

} // namespace

CPPUserCustomizedOptions2::CPPUserCustomizedOptions2() : CPropertyPage(IDD_PP_USER_CUSTOMIZED_OPTIONS2)
{
}

void CPPUserCustomizedOptions2::DoDataExchange(CDataExchange* exchange)
{
    CPropertyPage::DoDataExchange(exchange);
    DDX_Text(exchange, IDC_CUSTOM_GS_PATH, m_gsPath);
    DDX_Text(exchange, IDC_CUSTOM_CONVERTER, m_converter);
    DDX_Control(exchange, IDC_CUSTOM_COMPATIBILITY, m_compatibility);
    DDX_Control(exchange, IDC_CUSTOM_BANDWIDTH, m_bandwidth);
}

BOOL CPPUserCustomizedOptions2::OnInitDialog()
{
    CPropertyPage::OnInitDialog();
    LoadSettings();
    // Has to follow LoadSettings, which leaves the page marked as changed.
    PostPageUnchanged(*this);
    return TRUE;
}

void CPPUserCustomizedOptions2::LoadSettings()
{
    CString gsPath;
    // The box follows the path alone. The converter has no check box of its own but shares this
    // one, as SaveSettings writes or deletes the two together.
    SetControlChecked(*this, IDC_CUSTOM_GS_PATH_CHECK, CQC::RegReadHKCUQuorvaneUSRGSPath(gsPath));
    m_gsPath = gsPath.IsEmpty() ? QvSettingDefaults::ProgramDirFile("GS") : gsPath;
    CString converter;
    CQC::RegReadHKCUQuorvaneUSRPS2PDFConverter(converter);
    m_converter = converter.IsEmpty() ? CString(kDefaultConverter) : converter;

    int debugMode = 0;
    const BOOL ownDebugMode = CQC::RegReadHKCUQuorvaneUSRDebugMode(debugMode);
    SetControlChecked(*this, IDC_CUSTOM_DEBUG_MODE_CHECK, ownDebugMode);
    // A stored 0 checks the customize box and leaves this one unchecked; with no stored value both
    // are unchecked.
    SetControlChecked(*this, IDC_CUSTOM_DEBUG_MODE, ownDebugMode && debugMode);

    int compatibility = 0;
    const BOOL ownCompatibility = CQC::RegReadHKCUQuorvaneUSRClientCompatibility(compatibility);
    SetControlChecked(*this, IDC_CUSTOM_COMPATIBILITY_CHECK, ownCompatibility);
    // Filled before UpdateControls runs, which reads the compatibility back from the combo box.
    m_compatibility.Fill(ownCompatibility ? compatibility : kDefaultCompatibility);

    int bandwidth = 0;
    const BOOL ownBandwidth = CQC::RegReadHKCUQuorvaneUSRBandWidth(bandwidth);
    SetControlChecked(*this, IDC_CUSTOM_BANDWIDTH_CHECK, ownBandwidth);
    m_bandwidth.Fill(kBandwidthLanguage, ownBandwidth ? bandwidth : kUnlimitedBandwidth);

    UpdateData(FALSE);
    UpdateControls(TRUE);
}

int CPPUserCustomizedOptions2::GetSelectedClientCompatibility() const
{
    // The combo box has a window once DoDataExchange has attached it; until then its selection
    // cannot be asked for.
    return m_hWnd && m_compatibility.m_hWnd ? m_compatibility.Value() : kDefaultCompatibility;
}

void CPPUserCustomizedOptions2::UpdateControls(BOOL mark)
{
    for (const TEnabling& enabling : kEnablings) {
        const BOOL checked = IsControlChecked(*this, enabling.Customize);
        for (int id : enabling.Controls)
            if (id)
                EnableControl(*this, id, checked);
    }
    // A workstation client below 3 has no bandwidth limit to customize; from
    // 3 on the value controls follow their check box as the others do.
    const BOOL bandwidth = m_compatibility.Value() > 2;
    // With 2 chosen, the check box and its value controls are all disabled; with 3 the check box
    // is enabled, and the value controls also need it checked.
    EnableControl(*this, IDC_CUSTOM_BANDWIDTH_CHECK, bandwidth);
    const BOOL bandwidthValue = bandwidth && IsControlChecked(*this, IDC_CUSTOM_BANDWIDTH_CHECK);
    EnableControl(*this, IDC_CUSTOM_BANDWIDTH_LABEL, bandwidthValue);
    EnableControl(*this, IDC_CUSTOM_BANDWIDTH, bandwidthValue);
    if (mark)
        SetModified(TRUE);
}

void CPPUserCustomizedOptions2::SaveSettings()
{
    UpdateData(TRUE);
    if (IsControlChecked(*this, IDC_CUSTOM_GS_PATH_CHECK)) {
        CQC::RegSetHKCUQuorvaneUSRGSPath(m_gsPath);
        CQC::RegSetHKCUQuorvaneUSRPS2PDFConverter(m_converter);
    } else {
        CQC::RegDeleteHKCUQuorvaneUSRGSPath();
        CQC::RegDeleteHKCUQuorvaneUSRPS2PDFConverter();
    }
    if (IsControlChecked(*this, IDC_CUSTOM_DEBUG_MODE_CHECK))
        CQC::RegSetHKCUQuorvaneUSRDebugMode(IsControlChecked(*this, IDC_CUSTOM_DEBUG_MODE) ? 1 : 0);
    else
        CQC::RegDeleteHKCUQuorvaneUSRDebugMode();
    if (IsControlChecked(*this, IDC_CUSTOM_COMPATIBILITY_CHECK))
        CQC::RegSetHKCUQuorvaneUSRClientCompatibility(m_compatibility.Value());
    else
        CQC::RegDeleteHKCUQuorvaneUSRClientCompatibility();
    // Follows the check box alone, so a box left checked still stores its value when a client
    // below 3 has it disabled.
    if (IsControlChecked(*this, IDC_CUSTOM_BANDWIDTH_CHECK))
        CQC::RegSetHKCUQuorvaneUSRBandWidth(m_bandwidth.Value());
    else
        CQC::RegDeleteHKCUQuorvaneUSRBandWidth();
}

BOOL CPPUserCustomizedOptions2::OnApply()
{
    SaveSettings();
    // Marks the page, so SetModified(FALSE) has to come after it.
    UpdateControls(TRUE);
    SetModified(FALSE);
    return CPropertyPage::OnApply();
}

void CPPUserCustomizedOptions2::OnBrowse()
{
    CDirDialog browser;
    // Without a chosen folder the page stays as it is, unmarked.
    if (!browser.Browse(this))
        return;
    // Takes over what has been typed so far. The UpdateData(FALSE) below writes both text fields
    // back, and a converter name just typed would otherwise be replaced by the old one.
    UpdateData(TRUE);
    m_gsPath = browser.m_selectedFolder;
    UpdateData(FALSE);
    UpdateControls(TRUE);
}

// A newly chosen compatibility reaches the bandwidth controls this way at once, before anything is
// saved; the Client options page picks it up when it is next activated.
void CPPUserCustomizedOptions2::OnControlChange()
{
    UpdateControls(TRUE);
}

BEGIN_MESSAGE_MAP(CPPUserCustomizedOptions2, CPropertyPage)
ON_BN_CLICKED(IDC_CUSTOM_GS_PATH_CHECK, OnControlChange)
ON_BN_CLICKED(IDC_CUSTOM_DEBUG_MODE_CHECK, OnControlChange)
ON_BN_CLICKED(IDC_CUSTOM_DEBUG_MODE, OnControlChange)
ON_BN_CLICKED(IDC_CUSTOM_COMPATIBILITY_CHECK, OnControlChange)
ON_BN_CLICKED(IDC_CUSTOM_BANDWIDTH_CHECK, OnControlChange)
ON_BN_CLICKED(IDC_CUSTOM_GS_BROWSE, OnBrowse)
ON_CBN_SELCHANGE(IDC_CUSTOM_COMPATIBILITY, OnControlChange)
ON_CBN_SELCHANGE(IDC_CUSTOM_BANDWIDTH, OnControlChange)
ON_EN_CHANGE(IDC_CUSTOM_GS_PATH, OnControlChange)
END_MESSAGE_MAP()
