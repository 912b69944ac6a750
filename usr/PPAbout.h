#pragma once
// The About page of the agent's sheet: the program's version, the maker's
// notice and links to the maker's web site and contact address.
#include "Hyperlink.h"
#include "platform/mfc/PropertyPage.h"

constexpr UINT IDD_PP_ABOUT = 100;
constexpr int IDC_ABOUT_VERSION = 1065;
constexpr int IDC_ABOUT_COPYRIGHT = 1066;
constexpr int IDC_ABOUT_WEB_SITE = 1090;
constexpr int IDC_ABOUT_CONTACT = 1091;

// The maker's addresses that the links show and open.
constexpr TCHAR ABOUT_WEB_SITE[] = "https://www.maltro.example/quorvane";
constexpr TCHAR ABOUT_CONTACT_ADDRESS[] = "support@maltro.example";

class CPPAbout : public CPropertyPage
{
public:
    CPPAbout();

    BOOL OnInitDialog() override;

protected:
    void DoDataExchange(CDataExchange* exchange) override;

private:
    CString m_version;
    CString m_copyright;
    CHyperlink m_webSite;
    CHyperlink m_contact;
};
