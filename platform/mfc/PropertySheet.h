#pragma once
// CPropertySheet of MFC with the sheet itself: a window holding a tab control
// with one tab per page, the buttons OK, Cancel, Apply and Help, and the
// pages, each made when it is first activated. Changing pages sends
// PSN_KILLACTIVE to the current page (a non-zero result keeps it) and
// PSN_SETACTIVE to the new one (-1 refuses it, the old page stays). OK and
// Apply send PSN_KILLACTIVE to the current page, then PSN_APPLY to every page
// made so far, in page order, until one answers PSNRET_INVALID (that page
// becomes the current one) or PSNRET_INVALID_NOCHANGEPAGE (the current page
// stays); OK then ends the sheet with IDOK, Apply disables itself. Cancel asks
// the current page (PSN_QUERYCANCEL), sends PSN_RESET to every page made and
// ends with IDCANCEL. PSM_CHANGED and PSM_UNCHANGED from a page enable and
// disable Apply by whether any page still has changes. The sheet's own
// handling is its default processing, so a derived class sees every message
// first and hands it on. Difference from Windows: no wizard mode, and a sheet
// is modal only (DoModal).
#include <vector>

class QvModalLoop;

#include "platform/gdi/WinGdi.h"
#include "platform/mfc/CommonControls.h"
#include "platform/mfc/PropertyPage.h"

class QVAPI CPropertySheet : public CWnd
{
public:
    explicit CPropertySheet(LPCTSTR caption = NULL, CWnd* parent = nullptr, UINT selectPage = 0);
    ~CPropertySheet() override;

    void AddPage(CPropertyPage* page);
    int GetPageCount() const { return int(m_pages.size()); }
    CPropertyPage* GetPage(int index) const;
    int GetPageIndex(const CPropertyPage* page) const;
    CPropertyPage* GetActivePage() const;
    int GetActiveIndex() const;
    // FALSE when the current page refuses to be left or the new one to come.
    BOOL SetActivePage(int index);
    BOOL SetActivePage(CPropertyPage* page);
    void SetTitle(LPCTSTR title);
    CTabCtrl* GetTabControl() const;

    // The sheet's modal loop; IDOK, IDCANCEL or the code given to EndDialog.
    virtual INT_PTR DoModal();
    void EndDialog(int result);
    // As a click of the button (PSBTN_OK, PSBTN_APPLYNOW, PSBTN_CANCEL).
    void PressButton(int button);

    // Runs once the window, its buttons, its tabs and the first page exist.
    virtual BOOL OnInitDialog();

    PROPSHEETHEADER m_psh{};

protected:
    LRESULT DefWindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;
    // Where the pages stand in the sheet's client area; a derived sheet that
    // lays its pages out otherwise moves them here.
    virtual CRect GetPageRect() const;
    // Room a derived sheet keeps in the page area besides the page itself
    // (a frame's caption above it, say); none here.
    virtual SIZE GetPageAreaExtra();
    // Hook for derived sheets: the page became the current one.
    virtual void OnPageActivated(int index);

private:
    struct TPageState {
        CPropertyPage* page;
        BOOL changed = FALSE;
    };

    BOOL CreateSheetWindow();
    // The page area and the sheet around it: the largest page, at least the
    // sheet's own minimum.
    void LayOut();
    BOOL MakePage(int index);
    LRESULT Notify(CPropertyPage* page, UINT code, LPARAM lParam = 0);
    // askCurrent FALSE: the current page has already agreed to go.
    BOOL ChangePage(int index, BOOL askCurrent = TRUE);
    BOOL Apply(BOOL ok);
    void Cancel();
    void UpdateApply();
    void End(int result);
    int FindPage(HWND window) const;

    std::vector<TPageState> m_pages;
    CString m_title;
    CWnd* m_pParentWnd;
    int m_active = -1;
    UINT m_startPage;
    BOOL m_ended = FALSE;
    int m_result = IDCANCEL;
    CTabCtrl m_tab;
    QvModalLoop* m_loop = nullptr;
    CRect m_sheetRect;
    CRect m_tabRect;
    CRect m_pageRect;
    int m_buttonTop = 0;
};
