/*
 * Lets the user pick one element from a combo box and keeps its index. OnInitDialog sets the
 * texts, fills the list and selects an entry; UpdateOk then enables the OK button only while
 * something is selected, and OnSelectionChange calls it again. OnOK turns the selected entry back
 * into an element index, while OnCancel leaves that index untouched. Both empty the list before
 * they end the dialog.
 */
#include "ChoiceDlg.h"

#include "logging/LogFactory.h"
#include "logging/LogIf.h"
#include "messages/MessageText.h"
#include "platform/mfc/DataExchange.h"

namespace {

CLogger& Log()
{
    // Looked up on the first call and kept, not while the program's static objects are being
    // built.
    static CLogger& logger = CLogFactory::Get().GetLogger("qorlog.Quorvane.QuorvaneUsr.ChoiceDlg");
    return logger;
}

} // namespace

CChoiceDlg::CChoiceDlg(const TChoiceIds& ids, short language, CWnd* parent)
    : CDialog(ids.templateId, parent), m_ids(ids), m_language(language)
{
}

void CChoiceDlg::DoDataExchange(CDataExchange* exchange)
{
    DDX_Check(exchange, IDC_CHOICE_DONT_ASK_AGAIN, m_dontAskAgain);
}

BOOL CChoiceDlg::OnInitDialog()
{
    const DWORD language = DWORD(m_language);
    SetWindowText(m_caption.IsEmpty() ? GetMessageText(language, MSG_LEVEL_NONE, m_ids.captionMessage) : m_caption);
    SetDlgItemText(m_ids.labelId, GetMessageText(language, MSG_LEVEL_NONE, m_ids.labelMessage) + ":");
    SetDlgItemText(IDC_CHOICE_DONT_ASK_AGAIN, GetMessageText(language, MSG_LEVEL_NONE, MSG_DONT_ASK_ME_AGAIN));
    // The list must be ours before it is filled.
    List().SubclassDlgItem(UINT(m_ids.listId), this);
    CComboBox& list = List();
    for (int element = 0; element < ElementCount(); ++element) {
        const int entry = AddElement(element);
        if (entry < 0)
            continue;
        // An entry's position can differ from its element's index, when the list sorts or an
        // element was skipped, so the index travels with the entry.
        list.SetItemData(entry, DWORD_PTR(element));
        // The selection follows its entry when a later one sorts before it.
        if (ElementKey(element).CompareNoCase(m_preselected) == 0)
            list.SetCurSel(entry);
    }
    // Without a match for the preselected key the first entry is taken; an empty list keeps -1.
    if (list.GetCurSel() < 0 && list.GetCount() > 0)
        list.SetCurSel(0);
    if (!m_showDontAsk)
        ::ShowWindow(::GetDlgItem(m_hWnd, IDC_CHOICE_DONT_ASK_AGAIN), SW_HIDE);
    UpdateData(FALSE);
    // SetCurSel sends no change notification, so the button has to be set by hand here.
    UpdateOk();
    QV_LOG(Log(), LogLevelDebug, "CChoiceDlg::OnInitDialog template:%u entries:%d selected:%d", m_ids.templateId,
           list.GetCount(), list.GetCurSel());
    return TRUE;
}

void CChoiceDlg::OnSelectionChange()
{
    UpdateOk();
}

void CChoiceDlg::UpdateOk()
{
    ::EnableWindow(::GetDlgItem(m_hWnd, IDOK), List().GetCurSel() >= 0);
}

void CChoiceDlg::OnOK()
{
    // An IDOK that does not come from the disabled button must not end it
    // without a choice either.
    const int entry = List().GetCurSel();
    if (entry < 0 || !UpdateData(TRUE))
        return;
    // Must be read before EmptyList, which takes the entries and their data away.
    m_chosenIndex = int(List().GetItemData(entry));
    QV_LOG(Log(), LogLevelDebug, "CChoiceDlg::OnOK template:%u chosen:%d dontAskAgain:%d", m_ids.templateId,
           m_chosenIndex, m_dontAskAgain);
    EmptyList();
    EndDialog(IDOK);
}

void CChoiceDlg::OnCancel()
{
    EmptyList();
    EndDialog(IDCANCEL);
}
