/*
 * Shows the user's print choices as three radio groups and a preview box, and writes them to the
 * user's own settings when the page is applied. The buttons hold the state: LoadSettings fills
 * them from the session's values and SaveSettings reads them back through the same value tables.
 * UpdateControls greys the groups that the chosen option or the client compatibility rules out,
 * and runs after loading, clicking, saving and activation.
 */
#include "PPUserPrintOptions.h"

#include "PSQuorvaneUSR.h"
#include "PageControls.h"
#include "settings/QuorvaneSettings.h"

namespace {

const TRadioValue kPrintOptions[] = {
    {0, IDC_PRINT_OPTIONS_DEFAULT}, {1, IDC_PRINT_OPTIONS_CLIENT}, {2, IDC_PRINT_OPTIONS_USER}};
const TRadioValue kPrintConfig[] = {{0, IDC_PRINT_CONFIG_MODULE_INI}, {1, IDC_PRINT_CONFIG_PROFILE}};
// Each row pairs a stored value with its button, so rows need not follow value order: 5 stands
// between 2 and 3. Renumbering a row would change what an already stored value selects.
const TRadioValue kPrintMode[] = {{0, IDC_PRINT_MODE_NONE},          {1, IDC_PRINT_MODE_DEFAULT_PRINTER},
                                  {2, IDC_PRINT_MODE_CHOOSE_PRINTER}, {5, IDC_PRINT_MODE_PRINT_TO},
                                  {3, IDC_PRINT_MODE_SAVE},           {4, IDC_PRINT_MODE_MAIL}};

} // namespace

CPPUserPrintOptions::CPPUserPrintOptions() : CPropertyPage(IDD_PP_USER_PRINT_OPTIONS)
{
}

BOOL CPPUserPrintOptions::OnInitDialog()
{
    CPropertyPage::OnInitDialog();
    m_sheet = dynamic_cast<CPSQuorvaneUSR*>(GetSheet());
    LoadSettings();
    // LoadSettings ends in UpdateControls(TRUE), which marks the page as changed although the user
    // did nothing, so this has to come after it.
    PostPageUnchanged(*this);
    return TRUE;
}

void CPPUserPrintOptions::LoadSettings()
{
    const int options = CheckRadioValue(*this, kPrintOptions, CQuorvaneCommon::SessionValueQuorvaneUSRPrintOptions());
    if (options)
        ::SetFocus(::GetDlgItem(m_hWnd, options));
    CheckRadioValue(*this, kPrintConfig, CQuorvaneCommon::SessionValueQuorvaneUSRPrintConfig());
    CheckRadioValue(*this, kPrintMode, CQuorvaneCommon::SessionValueQuorvaneUSRPrintMode());
    SetControlChecked(*this, IDC_PRINT_PREVIEW, CQuorvaneCommon::SessionValueQuorvaneUSRPreview());
    UpdateControls(TRUE);
}

void CPPUserPrintOptions::UpdateControls(BOOL mark)
{
    // Without a sheet the level counts as 3, which leaves the choices open. Level 1 greys all the
    // buttons, level 2 allows them.
    const int compatibility = m_sheet ? m_sheet->GetCustomizedOptions2Page().GetSelectedClientCompatibility() : 3;
    const BOOL allowed = compatibility > 1;
    for (const TRadioValue& button : kPrintOptions)
        EnableControl(*this, button.Control, allowed);
    // With option 1 checked the configuration buttons are enabled and the mode buttons greyed,
    // with option 2 the reverse, with option 0 both are greyed.
    const BOOL config = allowed && IsControlChecked(*this, IDC_PRINT_OPTIONS_CLIENT);
    for (const TRadioValue& button : kPrintConfig)
        EnableControl(*this, button.Control, config);
    const BOOL user = allowed && IsControlChecked(*this, IDC_PRINT_OPTIONS_USER);
    for (const TRadioValue& button : kPrintMode)
        EnableControl(*this, button.Control, user);
    EnableControl(*this, IDC_PRINT_PREVIEW, user);
    if (mark)
        SetModified(TRUE);
}

void CPPUserPrintOptions::SaveSettings()
{
    // All four, changed or not: the user's values then hold whatever the
    // machine's become.
    CQuorvaneCommon::RegSetHKCUQuorvaneUSRPrintOptions(CheckedRadioValue(*this, kPrintOptions));
    CQuorvaneCommon::RegSetHKCUQuorvaneUSRPrintConfig(CheckedRadioValue(*this, kPrintConfig));
    CQuorvaneCommon::RegSetHKCUQuorvaneUSRPrintMode(CheckedRadioValue(*this, kPrintMode));
    CQuorvaneCommon::RegSetHKCUQuorvaneUSRPreview(IsControlChecked(*this, IDC_PRINT_PREVIEW) ? 1 : 0);
    UpdateControls(TRUE);
}

BOOL CPPUserPrintOptions::OnApply()
{
    SaveSettings();
    // SaveSettings marks the page as changed again through UpdateControls, so the mark is cleared
    // after it.
    SetModified(FALSE);
    return CPropertyPage::OnApply();
}

BOOL CPPUserPrintOptions::OnSetActive()
{
    // A compatibility chosen on Customized options(2) counts from here on.
    UpdateControls(FALSE);
    return CPropertyPage::OnSetActive();
}

void CPPUserPrintOptions::OnControlChange()
{
    UpdateControls(TRUE);
}

// All twelve buttons share one handler. A new button needs an entry here besides its table row, or
// clicking it would neither mark the page nor refresh the greying.
BEGIN_MESSAGE_MAP(CPPUserPrintOptions, CPropertyPage)
ON_BN_CLICKED(IDC_PRINT_OPTIONS_DEFAULT, OnControlChange)
ON_BN_CLICKED(IDC_PRINT_OPTIONS_CLIENT, OnControlChange)
ON_BN_CLICKED(IDC_PRINT_OPTIONS_USER, OnControlChange)
ON_BN_CLICKED(IDC_PRINT_CONFIG_PROFILE, OnControlChange)
ON_BN_CLICKED(IDC_PRINT_CONFIG_MODULE_INI, OnControlChange)
ON_BN_CLICKED(IDC_PRINT_MODE_NONE, OnControlChange)
ON_BN_CLICKED(IDC_PRINT_MODE_DEFAULT_PRINTER, OnControlChange)
ON_BN_CLICKED(IDC_PRINT_MODE_CHOOSE_PRINTER, OnControlChange)
ON_BN_CLICKED(IDC_PRINT_MODE_SAVE, OnControlChange)
ON_BN_CLICKED(IDC_PRINT_PREVIEW, OnControlChange)
ON_BN_CLICKED(IDC_PRINT_MODE_MAIL, OnControlChange)
ON_BN_CLICKED(IDC_PRINT_MODE_PRINT_TO, OnControlChange)
END_MESSAGE_MAP()
