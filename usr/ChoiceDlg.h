#pragma once
// What the agent's two choice dialogs share: a caller's list in a sorted
// combo box, the caller's preselection, and back the chosen element's
// position in the caller's array and whether the user wants to be asked again.
#include "UsrResourceIds.h"
#include "platform/mfc/Controls.h"
#include "platform/mfc/Dialog.h"
#include "platform/mfc/String.h"

class CChoiceDlg : public CDialog
{
public:
    CString m_caption;            // in; empty gives the dialog's own caption
    CString m_preselected;        // in; compared ignoring case, the last match wins
    int m_chosenIndex = -1;       // out on IDOK: an index into the caller's array
    int m_showDontAsk = 0;        // in; 0 hides the don't-ask check box
    int m_dontAskAgain = 0;       // out on IDOK

    BOOL OnInitDialog() override;
    void OnOK() override;
    void OnCancel() override;

protected:
    // The ids of the list and its label, and the catalogue's texts of the
    // default caption and of the label.
    struct TChoiceIds {
        UINT templateId;
        int listId;
        int labelId;
        int captionMessage;
        int labelMessage;
    };
    CChoiceDlg(const TChoiceIds& ids, short language, CWnd* parent);

    virtual CComboBox& List() = 0;
    virtual int ElementCount() const = 0;
    // Adds the caller's element to the list; the index of its entry.
    virtual int AddElement(int element) = 0;
    // What the preselection is compared with.
    virtual CString ElementKey(int element) const = 0;
    virtual void EmptyList() = 0;

    void DoDataExchange(CDataExchange* exchange) override;
    void OnSelectionChange();

private:
    void UpdateOk();

    TChoiceIds m_ids;
    short m_language;
};
