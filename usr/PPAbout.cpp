#include "PPAbout.h"

#include "UsrVersion.h"
#include "platform/mfc/DataExchange.h"
#include "printconfig/QuorvaneCommonProduct.h"

CPPAbout::CPPAbout() : CPropertyPage(IDD_PP_ABOUT)
{
}

void CPPAbout::DoDataExchange(CDataExchange* exchange)
{
    CPropertyPage::DoDataExchange(exchange);
    DDX_Text(exchange, IDC_ABOUT_VERSION, m_version);
    DDX_Text(exchange, IDC_ABOUT_COPYRIGHT, m_copyright);
    DDX_Control(exchange, IDC_ABOUT_WEB_SITE, m_webSite);
    DDX_Control(exchange, IDC_ABOUT_CONTACT, m_contact);
}

BOOL CPPAbout::OnInitDialog()
{
    // The base class runs the first data exchange, which ties the two link controls to their
    // windows; SetWindowText on them works only after that.
    CPropertyPage::OnInitDialog();
    m_version.Format("QuorvaneUSR %s", USR_VERSION);
    m_copyright = CQuorvaneCommon::GetCopyrightText();
    m_webSite.SetTarget(ABOUT_WEB_SITE);
    m_webSite.SetWindowText(ABOUT_WEB_SITE);
    m_webSite.SetUnderline(TRUE);
    m_contact.SetTarget(CString("mailto:") + ABOUT_CONTACT_ADDRESS);
    m_contact.SetWindowText(ABOUT_CONTACT_ADDRESS);
    m_contact.SetUnderline(TRUE);
    // A second exchange shows the two texts set since.
    UpdateData(FALSE);
    return TRUE;
}
