#pragma once
// The Print options page of the agent's sheet: which parameters a job is
// printed with, what is done with it and whether it is previewed. Its values
// live in its buttons; a workstation client below compatibility 2 has none
// of these choices.
#include "platform/mfc/PropertyPage.h"

class CPSQuorvaneUSR;

constexpr UINT IDD_PP_USER_PRINT_OPTIONS = 137;
constexpr int IDC_PRINT_OPTIONS_DEFAULT = 1008;
constexpr int IDC_PRINT_OPTIONS_CLIENT = 1017;
constexpr int IDC_PRINT_OPTIONS_USER = 1019;
constexpr int IDC_PRINT_CONFIG_PROFILE = 1021;
constexpr int IDC_PRINT_CONFIG_MODULE_INI = 1023;
constexpr int IDC_PRINT_MODE_NONE = 1025;
constexpr int IDC_PRINT_MODE_DEFAULT_PRINTER = 1028;
constexpr int IDC_PRINT_MODE_CHOOSE_PRINTER = 1030;
constexpr int IDC_PRINT_MODE_SAVE = 1032;
constexpr int IDC_PRINT_PREVIEW = 1034;
constexpr int IDC_PRINT_MODE_MAIL = 1039;
constexpr int IDC_PRINT_MODE_PRINT_TO = 1076;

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
