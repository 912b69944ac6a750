#pragma once
// CPropertyPage of MFC: a page of a CPropertySheet, a modeless child dialog
// of a template that the sheet makes on its first activation. The sheet's
// notifications come as WM_NOTIFY and turn into the virtual members:
// PSN_SETACTIVE OnSetActive (FALSE refuses the page), PSN_KILLACTIVE
// OnKillActive (FALSE keeps the page: the default saves and checks the
// controls), PSN_APPLY OnApply (FALSE keeps the sheet open on this page; the
// default runs OnOK), PSN_RESET OnReset (the default runs OnCancel),
// PSN_QUERYCANCEL OnQueryCancel.
#include "platform/mfc/Dialog.h"
#include "platform/ui/PrSht.h"

class CPropertySheet;

class QVAPI CPropertyPage : public CDialog
{
public:
    // captionId 0 takes the caption of the template.
    explicit CPropertyPage(UINT templateId, UINT captionId = 0);
    CPropertyPage(UINT templateId, LPCTSTR caption);

    // Tells the sheet that the page has changes to apply (PSM_CHANGED) or
    // none (PSM_UNCHANGED), which enables or disables Apply.
    void SetModified(BOOL changed = TRUE);
    BOOL IsModified() const { return m_modified; }
    // Sends PSM_QUERYSIBLINGS through the sheet to the other pages.
    LRESULT QuerySiblings(WPARAM wParam, LPARAM lParam);

    virtual BOOL OnSetActive();
    virtual BOOL OnKillActive();
    virtual BOOL OnApply();
    virtual void OnReset();
    virtual BOOL OnQueryCancel();
    void OnOK() override;
    void OnCancel() override;

    // The caption shown on the page's tab (and by the tree of a tree sheet).
    const CString& GetCaption() const { return m_strCaption; }
    void SetCaption(LPCTSTR caption) { m_strCaption = caption; }

    BOOL OnNotify(WPARAM wParam, LPARAM lParam, LRESULT* result) override;

    // The size of the page's template, by which the sheet sizes its page
    // area; FALSE when the template is not there.
    virtual BOOL GetTemplateSize(SIZE* size) const;

    PROPSHEETPAGE m_psp{};

protected:
    CPropertySheet* GetSheet() const;

private:
    friend class CPropertySheet;
    CString m_strCaption;
    BOOL m_modified = FALSE;
    BOOL m_firstSetActive = TRUE;
};
