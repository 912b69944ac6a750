/*
 * Lets the user replace single session settings by values of their own, and give them up again. An
 * entry of four accessors stands for most of these settings, so the same load and save helpers
 * serve them; the printer name and the don't-ask option are handled apart. LoadSettings fills
 * controls and members, UpdateControls enables each value by its customize check box, and
 * SaveSettings writes or deletes. The time-outs pass through CString members, so UpdateData has to
 * come after loading and before saving.
 */
#include "PPUserCustomizedOptions.h"

#include "PageControls.h"
#include "platform/mfc/DataExchange.h"
#include "settings/QuorvaneSettings.h"

namespace CQC = CQuorvaneCommon;

namespace {

// The accessors of one setting of the user's.
struct TUserSetting {
    // Returns whether the user has a value of their own; the number read counts just in that case.
    BOOL (*ReadUser)(int& value);
    int (*SessionValue)();
    BOOL (*SetUser)(const int& value);
    BOOL (*DeleteUser)();
};

// The name is pasted onto four prefixes: QuorvaneUSRTempoPrint gives
// RegReadHKCUQuorvaneUSRTempoPrint, SessionValueQuorvaneUSRTempoPrint, and the set and delete
// functions likewise. A new setting needs all four under that pattern, with the signatures of
// TUserSetting.
#define QV_USER_SETTING(name)                                                                                          \
    TUserSetting { &CQC::RegReadHKCU##name, &CQC::SessionValue##name, &CQC::RegSetHKCU##name, &CQC::RegDeleteHKCU##name }

const TUserSetting kDefaultPrinter = QV_USER_SETTING(QuorvaneUSRDefaultPrinter);
const TUserSetting kTempoPreview = QV_USER_SETTING(QuorvaneUSRTempoPreview);
const TUserSetting kTempoPrint = QV_USER_SETTING(QuorvaneUSRTempoPrint);
const TUserSetting kTempoARToTop = QV_USER_SETTING(QuorvaneUSRTempoARToTop);
const TUserSetting kDDEPrint = QV_USER_SETTING(QuorvaneUSRDDEPrint);

#undef QV_USER_SETTING

// Each customize check box and the controls it enables.
struct TEnabling {
    int Customize;
    // A 0 fills an unused place and is skipped by UpdateControls.
    int Controls[2];
};
const TEnabling kEnablings[] = {
    {IDC_CUSTOM_DEFAULT_PRINTER_CHECK, {IDC_CUSTOM_DEFAULT_PRINTER, 0}},
    {IDC_CUSTOM_PRINTER_NAME_CHECK, {IDC_CUSTOM_PRINTER_NAME, 0}},
    {IDC_CUSTOM_PREVIEW_TIMEOUT_CHECK, {IDC_CUSTOM_PREVIEW_TIMEOUT_LABEL, IDC_CUSTOM_PREVIEW_TIMEOUT}},
    {IDC_CUSTOM_PRINT_TIMEOUT_CHECK, {IDC_CUSTOM_PRINT_TIMEOUT_LABEL, IDC_CUSTOM_PRINT_TIMEOUT}},
    {IDC_CUSTOM_READER_TIMEOUT_CHECK, {IDC_CUSTOM_READER_TIMEOUT_LABEL, IDC_CUSTOM_READER_TIMEOUT}},
    {IDC_CUSTOM_DDE_PRINT_CHECK, {IDC_CUSTOM_DDE_PRINT, 0}},
};

// The customize check box says whether the user has a value of their own;
// the value control shows it, else the session's.
void LoadCheck(const CWnd& page, int customize, int check, const TUserSetting& setting)
{
    int value = 0;
    const BOOL own = setting.ReadUser(value);
    SetControlChecked(page, customize, own);
    // With no value of the user's and a session value of 1, the customize box is unchecked and the
    // value box beside it checked.
    SetControlChecked(page, check, own ? value : setting.SessionValue());
}

void LoadNumber(const CWnd& page, int customize, CString& text, const TUserSetting& setting)
{
    int value = 0;
    const BOOL own = setting.ReadUser(value);
    SetControlChecked(page, customize, own);
    // Goes to the member string alone; the edit control gets it with the UpdateData(FALSE) in
    // LoadSettings.
    text.Format("%u", unsigned(own ? value : setting.SessionValue()));
}

// Checked, the user's value is written; unchecked, it is deleted.
void SaveCheck(const CWnd& page, int customize, int check, const TUserSetting& setting)
{
    // Without the customize check the state of the value box is ignored, so a ticked but disabled
    // box stores nothing.
    if (IsControlChecked(page, customize))
        setting.SetUser(IsControlChecked(page, check) ? 1 : 0);
    else
        setting.DeleteUser();
}

void SaveNumber(const CWnd& page, int customize, const CString& text, const TUserSetting& setting)
{
    if (IsControlChecked(page, customize))
        setting.SetUser(LeadingNumber(text));
    else
        setting.DeleteUser();
}

} // namespace

CPPUserCustomizedOptions::CPPUserCustomizedOptions() : CPropertyPage(IDD_PP_USER_CUSTOMIZED_OPTIONS)
{
}

void CPPUserCustomizedOptions::DoDataExchange(CDataExchange* exchange)
{
    CPropertyPage::DoDataExchange(exchange);
    DDX_Control(exchange, IDC_CUSTOM_PRINTER_NAME, m_printer);
    DDX_Text(exchange, IDC_CUSTOM_PREVIEW_TIMEOUT, m_previewTimeout);
    DDX_Text(exchange, IDC_CUSTOM_PRINT_TIMEOUT, m_printTimeout);
    DDX_Text(exchange, IDC_CUSTOM_READER_TIMEOUT, m_readerTimeout);
}

BOOL CPPUserCustomizedOptions::OnInitDialog()
{
    CPropertyPage::OnInitDialog();
    LoadSettings();
    // Follows LoadSettings, whose UpdateControls(TRUE) marks the page before the user has changed
    // anything.
    PostPageUnchanged(*this);
    return TRUE;
}

void CPPUserCustomizedOptions::LoadSettings()
{
    LoadCheck(*this, IDC_CUSTOM_DEFAULT_PRINTER_CHECK, IDC_CUSTOM_DEFAULT_PRINTER, kDefaultPrinter);

    CString printerName;
    // Unlike the settings with a TUserSetting, no session value stands in for a missing name: the
    // list is filled with what the read left in printerName.
    SetControlChecked(*this, IDC_CUSTOM_PRINTER_NAME_CHECK,
                      CQC::RegReadHKCUQuorvaneUSRDefaultPrinterName(printerName));
    m_printer.Fill(printerName, CStringArray(), FALSE);

    int dontAsk = 0;
    // The result is not looked at: dontAsk starts at 0, and the box relies on the read leaving it
    // so when there is no value.
    CQC::RegReadHKCUQuorvaneUSRDontAskForChooseDefaultPrinterForUser(dontAsk);
    SetControlChecked(*this, IDC_CUSTOM_DONT_ASK_DEFAULT_PRINTER, dontAsk);

    LoadNumber(*this, IDC_CUSTOM_PREVIEW_TIMEOUT_CHECK, m_previewTimeout, kTempoPreview);
    LoadNumber(*this, IDC_CUSTOM_PRINT_TIMEOUT_CHECK, m_printTimeout, kTempoPrint);
    LoadNumber(*this, IDC_CUSTOM_READER_TIMEOUT_CHECK, m_readerTimeout, kTempoARToTop);
    LoadCheck(*this, IDC_CUSTOM_DDE_PRINT_CHECK, IDC_CUSTOM_DDE_PRINT, kDDEPrint);
    UpdateData(FALSE);
    // Reads the customize boxes back from the window, so it has to follow the loads that set them.
    UpdateControls(TRUE);
}

void CPPUserCustomizedOptions::UpdateControls(BOOL mark)
{
    for (const TEnabling& enabling : kEnablings) {
        const BOOL checked = IsControlChecked(*this, enabling.Customize);
        for (int id : enabling.Controls)
            if (id)
                EnableControl(*this, id, checked);
    }
    if (mark)
        SetModified(TRUE);
}

void CPPUserCustomizedOptions::SaveSettings()
{
    UpdateData(TRUE);
    SaveCheck(*this, IDC_CUSTOM_DEFAULT_PRINTER_CHECK, IDC_CUSTOM_DEFAULT_PRINTER, kDefaultPrinter);
    if (IsControlChecked(*this, IDC_CUSTOM_PRINTER_NAME_CHECK))
        CQC::RegSetHKCUQuorvaneUSRDefaultPrinterName(m_printer.SelectedText());
    else
        CQC::RegDeleteHKCUQuorvaneUSRDefaultPrinterName();
    // This option has no customize box, so 1 or 0 is written at every save and the value is not
    // deleted.
    CQC::RegSetHKCUQuorvaneUSRDontAskForChooseDefaultPrinterForUser(
        IsControlChecked(*this, IDC_CUSTOM_DONT_ASK_DEFAULT_PRINTER) ? 1 : 0);
    SaveNumber(*this, IDC_CUSTOM_PREVIEW_TIMEOUT_CHECK, m_previewTimeout, kTempoPreview);
    SaveNumber(*this, IDC_CUSTOM_PRINT_TIMEOUT_CHECK, m_printTimeout, kTempoPrint);
    SaveNumber(*this, IDC_CUSTOM_READER_TIMEOUT_CHECK, m_readerTimeout, kTempoARToTop);
    SaveCheck(*this, IDC_CUSTOM_DDE_PRINT_CHECK, IDC_CUSTOM_DDE_PRINT, kDDEPrint);
    UpdateControls(TRUE);
}

BOOL CPPUserCustomizedOptions::OnApply()
{
    SaveSettings();
    // Comes after SaveSettings, which marks the page through UpdateControls(TRUE).
    SetModified(FALSE);
    return CPropertyPage::OnApply();
}

void CPPUserCustomizedOptions::OnControlChange()
{
    UpdateControls(TRUE);
}

// EN_CHANGE also arrives when the program itself sets the text, as UpdateData(FALSE) does during
// loading, whereas CBN_SELCHANGE comes from the user's choice.
BEGIN_MESSAGE_MAP(CPPUserCustomizedOptions, CPropertyPage)
ON_BN_CLICKED(IDC_CUSTOM_DEFAULT_PRINTER_CHECK, OnControlChange)
ON_BN_CLICKED(IDC_CUSTOM_DEFAULT_PRINTER, OnControlChange)
ON_BN_CLICKED(IDC_CUSTOM_PRINTER_NAME_CHECK, OnControlChange)
ON_BN_CLICKED(IDC_CUSTOM_PREVIEW_TIMEOUT_CHECK, OnControlChange)
ON_BN_CLICKED(IDC_CUSTOM_PRINT_TIMEOUT_CHECK, OnControlChange)
ON_BN_CLICKED(IDC_CUSTOM_DDE_PRINT, OnControlChange)
ON_BN_CLICKED(IDC_CUSTOM_DDE_PRINT_CHECK, OnControlChange)
ON_BN_CLICKED(IDC_CUSTOM_READER_TIMEOUT_CHECK, OnControlChange)
ON_BN_CLICKED(IDC_CUSTOM_DONT_ASK_DEFAULT_PRINTER, OnControlChange)
ON_CBN_SELCHANGE(IDC_CUSTOM_PRINTER_NAME, OnControlChange)
ON_EN_CHANGE(IDC_CUSTOM_PREVIEW_TIMEOUT, OnControlChange)
ON_EN_CHANGE(IDC_CUSTOM_PRINT_TIMEOUT, OnControlChange)
ON_EN_CHANGE(IDC_CUSTOM_READER_TIMEOUT, OnControlChange)
END_MESSAGE_MAP()
