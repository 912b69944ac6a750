#pragma once
// The user's choice of one entry of the print-server list, by its label,
// when the printer discovery at logon finds more than one for the client.
#include "ChoiceDlg.h"
#include "ComboBoxQuorvaneSServers.h"
#include "QuorvaneSServer.h"
#include "UsrResourceIds.h"

class CQuorvaneSServersChoiceDlg : public CChoiceDlg
{
public:
    // The entries stay the caller's; NULL is an empty list. The preselection
    // is compared with an entry's servers text.
    CQuorvaneSServersChoiceDlg(TQuorvaneSServerArray* servers, short language, CWnd* parent = nullptr);

protected:
    CComboBox& List() override { return m_list; }
    int ElementCount() const override;
    int AddElement(int element) override;
    CString ElementKey(int element) const override;
    void EmptyList() override { m_list.ResetContent(); }
    DECLARE_MESSAGE_MAP()

private:
    CComboBoxQuorvaneSServers m_list;
    TQuorvaneSServerArray* m_servers;
};
