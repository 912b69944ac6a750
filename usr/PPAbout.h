#pragma once
// The About page of the agent's sheet: the program's version, the maker's
// notice and links to the maker's web site and contact address.
#include "Hyperlink.h"
#include "UsrResourceIds.h"
#include "platform/mfc/PropertyPage.h"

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
