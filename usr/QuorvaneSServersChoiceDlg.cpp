/*
 * Offers the caller's array of print-server entries to CChoiceDlg, which counts, adds and
 * identifies them by index through these overrides.
 */
#include "QuorvaneSServersChoiceDlg.h"

#include "messages/MessageText.h"

BEGIN_MESSAGE_MAP(CQuorvaneSServersChoiceDlg, CChoiceDlg)
ON_CBN_SELCHANGE(IDC_QUORVANESSERVERS_LIST, OnSelectionChange)
END_MESSAGE_MAP()

CQuorvaneSServersChoiceDlg::CQuorvaneSServersChoiceDlg(TQuorvaneSServerArray* servers, short language, CWnd* parent)
    : CChoiceDlg(TChoiceIds{IDD_QUORVANESSERVERS_CHOICE, IDC_QUORVANESSERVERS_LIST, IDC_QUORVANESSERVERS_LABEL,
                            MSG_USR_PRINTING_SITE_CHOICE, MSG_SITES_LIST},
                 language, parent),
      m_servers(servers)
{
}

int CQuorvaneSServersChoiceDlg::ElementCount() const
{
    // The other overrides use the array untested and rely on indexes below this count.
    return m_servers ? int(m_servers->GetSize()) : 0;
}

int CQuorvaneSServersChoiceDlg::AddElement(int element)
{
    return m_list.AddEntry(m_servers->GetAt(element));
}

CString CQuorvaneSServersChoiceDlg::ElementKey(int element) const
{
    // The key is the address text, not the label, so entries with equal labels but different
    // servers stay distinct.
    return m_servers->GetAt(element).Servers;
}
