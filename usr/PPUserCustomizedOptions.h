#pragma once
// The Customized options(1) page of the agent's sheet: the user's own default
// printer and time-outs. Each setting has a customize check box: checked, the
// user's value is written; unchecked, it is deleted and the machine's applies
// again.
#include "ComboBoxPrinter.h"
#include "platform/mfc/PropertyPage.h"

constexpr UINT IDD_PP_USER_CUSTOMIZED_OPTIONS = 135;
constexpr int IDC_CUSTOM_PRINTER_NAME = 1004;
constexpr int IDC_CUSTOM_DEFAULT_PRINTER_CHECK = 1054;
constexpr int IDC_CUSTOM_DEFAULT_PRINTER = 1055;
constexpr int IDC_CUSTOM_PRINTER_NAME_CHECK = 1056;
constexpr int IDC_CUSTOM_PREVIEW_TIMEOUT_CHECK = 1058;
constexpr int IDC_CUSTOM_PRINT_TIMEOUT_CHECK = 1061;
constexpr int IDC_CUSTOM_PREVIEW_TIMEOUT = 1072;
constexpr int IDC_CUSTOM_PREVIEW_TIMEOUT_LABEL = 1073;
constexpr int IDC_CUSTOM_PRINT_TIMEOUT_LABEL = 1074;
constexpr int IDC_CUSTOM_PRINT_TIMEOUT = 1075;
constexpr int IDC_CUSTOM_DDE_PRINT = 1084;
constexpr int IDC_CUSTOM_DDE_PRINT_CHECK = 1085;
constexpr int IDC_CUSTOM_READER_TIMEOUT_CHECK = 1086;
constexpr int IDC_CUSTOM_READER_TIMEOUT_LABEL = 1087;
constexpr int IDC_CUSTOM_READER_TIMEOUT = 1088;
// Also ticked by the engine when the user answers the default-printer
// question with "Don't ask me again".
constexpr int IDC_CUSTOM_DONT_ASK_DEFAULT_PRINTER = 1093;

class CPPUserCustomizedOptions : public CPropertyPage
{
public:
    CPPUserCustomizedOptions();

    BOOL OnInitDialog() override;
    BOOL OnApply() override;

    void LoadSettings();
    // With marking the sheet learns that the page has changes.
    void UpdateControls(BOOL mark);
    void SaveSettings();

protected:
    void DoDataExchange(CDataExchange* exchange) override;
    DECLARE_MESSAGE_MAP()
    void OnControlChange();

private:
    CComboBoxPrinter m_printer;
    CString m_previewTimeout;
    CString m_printTimeout;
    CString m_readerTimeout;
};
