#include "platform/mfc/PropertySheet.h"

#include <algorithm>

#include "platform/mfc/WinApp.h"
#include "platform/ui/CommCtrl.h"
#include "platform/ui/Controls.h"
#include "platform/ui/Dialog.h"
#include "platform/ui/ModalLoop.h"
#include "platform/ui/Resource.h"

namespace {

// The sheet's layout in pixels: the tab control with the pages inside it and
// the row of buttons below, right-aligned. The page area is at least this
// size and grows to the largest page.
const CRect kMinimumPageRect(11, 31, 389, 249);
const int kButtonWidth = 75;
const int kButtonHeight = 23;

struct TSheetButton {
    int id;
    const char* text;
    DWORD style;
};

// Right to left, as they are laid out from the right edge.
const TSheetButton kButtons[] = {
    {IDHELP, "Help", BS_PUSHBUTTON},
    {ID_APPLY_NOW, "&Apply", BS_PUSHBUTTON | WS_DISABLED},
    {IDCANCEL, "Cancel", BS_PUSHBUTTON},
    {IDOK, "OK", BS_DEFPUSHBUTTON},
};

} // namespace

CPropertySheet::CPropertySheet(LPCTSTR caption, CWnd* parent, UINT selectPage)
    : m_title(caption), m_pParentWnd(parent), m_startPage(selectPage)
{
    m_psh.dwSize = sizeof(m_psh);
    m_psh.nStartPage = selectPage;
}

// Pages are most often members of the derived sheet, gone by now: each page
// destroyed its own window, as every CWnd does, and the sheet's window takes
// any page window left with it.
CPropertySheet::~CPropertySheet() = default;

void CPropertySheet::AddPage(CPropertyPage* page)
{
    if (!page)
        return;
    m_pages.push_back(TPageState{page});
    m_psh.nPages = UINT(m_pages.size());
    if (!m_hWnd)
        return;
    TCITEMA item{};
    item.mask = TCIF_TEXT;
    item.pszText = const_cast<LPSTR>(LPCTSTR(page->GetCaption()));
    m_tab.SendMessage(TCM_INSERTITEMA, WPARAM(m_pages.size() - 1), reinterpret_cast<LPARAM>(&item));
}

CPropertyPage* CPropertySheet::GetPage(int index) const
{
    return index >= 0 && index < GetPageCount() ? m_pages[size_t(index)].page : nullptr;
}

int CPropertySheet::GetPageIndex(const CPropertyPage* page) const
{
    for (size_t i = 0; i < m_pages.size(); ++i)
        if (m_pages[i].page == page)
            return int(i);
    return -1;
}

CPropertyPage* CPropertySheet::GetActivePage() const
{
    return m_hWnd ? GetPage(m_active) : GetPage(int(m_startPage));
}

int CPropertySheet::GetActiveIndex() const
{
    return m_hWnd ? m_active : int(m_startPage);
}

BOOL CPropertySheet::SetActivePage(int index)
{
    if (!m_hWnd) {
        if (index < 0 || index >= GetPageCount())
            return FALSE;
        m_startPage = UINT(index);
        return TRUE;
    }
    return BOOL(SendMessage(PSM_SETCURSEL, WPARAM(index), 0));
}

BOOL CPropertySheet::SetActivePage(CPropertyPage* page)
{
    const int index = GetPageIndex(page);
    return index >= 0 && SetActivePage(index);
}

void CPropertySheet::SetTitle(LPCTSTR title)
{
    m_title = title;
    if (m_hWnd)
        SetWindowText(title);
}

CTabCtrl* CPropertySheet::GetTabControl() const
{
    return m_tab.m_hWnd ? const_cast<CTabCtrl*>(&m_tab) : nullptr;
}

CRect CPropertySheet::GetPageRect() const
{
    return m_pageRect;
}

SIZE CPropertySheet::GetPageAreaExtra()
{
    return SIZE{0, 0};
}

void CPropertySheet::LayOut()
{
    LONG width = kMinimumPageRect.Width();
    LONG height = kMinimumPageRect.Height();
    for (const TPageState& state : m_pages) {
        SIZE size{};
        if (state.page->GetTemplateSize(&size)) {
            width = std::max(width, size.cx);
            height = std::max(height, size.cy);
        }
    }
    const SIZE extra = GetPageAreaExtra();
    m_pageRect = CRect(kMinimumPageRect.left, kMinimumPageRect.top, kMinimumPageRect.left + width + extra.cx,
                       kMinimumPageRect.top + height + extra.cy);
    m_tabRect = CRect(7, 7, m_pageRect.right + 4, m_pageRect.bottom + 4);
    m_buttonTop = m_tabRect.bottom + 10;
    m_sheetRect = CRect(0, 0, m_tabRect.right + 7, m_buttonTop + kButtonHeight + 14);
}

void CPropertySheet::OnPageActivated(int)
{
}

BOOL CPropertySheet::OnInitDialog()
{
    return TRUE;
}

BOOL CPropertySheet::CreateSheetWindow()
{
    LayOut();
    if (!CreateEx(0, NULL, m_title, WS_POPUP | WS_CAPTION | WS_SYSMENU | DS_MODALFRAME, m_sheetRect, nullptr, 0))
        return FALSE;
    if (!m_tab.CreateEx(0, WC_TABCONTROLA, "", WS_CHILD | WS_VISIBLE | WS_CLIPSIBLINGS, m_tabRect, this,
                        AFX_IDC_TAB_CONTROL))
        return FALSE;
    int right = m_sheetRect.Width() - 7;
    for (const TSheetButton& button : kButtons) {
        const bool shown = button.id != IDHELP || (m_psh.dwFlags & PSH_HASHELP);
        if (button.id == ID_APPLY_NOW && (m_psh.dwFlags & PSH_NOAPPLYNOW))
            continue;
        CreateWindowExA(0, "BUTTON", button.text, WS_CHILD | WS_TABSTOP | (shown ? WS_VISIBLE : 0) | button.style,
                        right - kButtonWidth, m_buttonTop, kButtonWidth, kButtonHeight, m_hWnd,
                        reinterpret_cast<HMENU>(UINT_PTR(button.id)), NULL, NULL);
        if (shown)
            right -= kButtonWidth + 6;
    }
    for (size_t i = 0; i < m_pages.size(); ++i) {
        TCITEMA item{};
        item.mask = TCIF_TEXT;
        item.pszText = const_cast<LPSTR>(LPCTSTR(m_pages[i].page->GetCaption()));
        m_tab.SendMessage(TCM_INSERTITEMA, WPARAM(i), reinterpret_cast<LPARAM>(&item));
    }
    m_active = -1;
    const int start = int(m_startPage) < GetPageCount() ? int(m_startPage) : 0;
    return GetPageCount() == 0 || ChangePage(start);
}

BOOL CPropertySheet::MakePage(int index)
{
    CPropertyPage* page = m_pages[size_t(index)].page;
    if (page->m_hWnd)
        return TRUE;
    page->m_firstSetActive = TRUE;
    if (!page->Create(page->m_nIDTemplate, this))
        return FALSE;
    // The template's caption is the tab's text, not a title bar of the page;
    // the page shows once it is activated.
    page->ModifyStyle(WS_CAPTION, 0);
    page->ShowWindow(SW_HIDE);
    const CRect area = GetPageRect();
    ::MoveWindow(page->m_hWnd, area.left, area.top, area.Width(), area.Height(), FALSE);
    if (page->GetCaption().IsEmpty()) {
        page->SetCaption(page->GetWindowText());
        TCITEMA item{};
        item.mask = TCIF_TEXT;
        item.pszText = const_cast<LPSTR>(LPCTSTR(page->GetCaption()));
        m_tab.SendMessage(TCM_SETITEMA, WPARAM(index), reinterpret_cast<LPARAM>(&item));
    }
    return TRUE;
}

LRESULT CPropertySheet::Notify(CPropertyPage* page, UINT code, LPARAM lParam)
{
    PSHNOTIFY notify{};
    notify.hdr.hwndFrom = m_hWnd;
    notify.hdr.idFrom = 0;
    notify.hdr.code = code;
    notify.lParam = lParam;
    return ::SendMessageA(page->m_hWnd, WM_NOTIFY, 0, reinterpret_cast<LPARAM>(&notify));
}

BOOL CPropertySheet::ChangePage(int index, BOOL askCurrent)
{
    if (index < 0 || index >= GetPageCount())
        return FALSE;
    if (index == m_active)
        return TRUE;
    CPropertyPage* current = GetPage(m_active);
    if (current && askCurrent && Notify(current, PSN_KILLACTIVE) != 0) {
        m_tab.SendMessage(TCM_SETCURSEL, WPARAM(m_active), 0);
        return FALSE;
    }
    if (!MakePage(index))
        return FALSE;
    CPropertyPage* page = GetPage(index);
    if (Notify(page, PSN_SETACTIVE) == -1) {
        if (current)
            m_tab.SendMessage(TCM_SETCURSEL, WPARAM(m_active), 0);
        return FALSE;
    }
    if (current)
        current->ShowWindow(SW_HIDE);
    page->ShowWindow(SW_SHOW);
    m_active = index;
    m_tab.SendMessage(TCM_SETCURSEL, WPARAM(index), 0);
    OnPageActivated(index);
    return TRUE;
}

BOOL CPropertySheet::Apply(BOOL ok)
{
    CPropertyPage* current = GetPage(m_active);
    if (current && Notify(current, PSN_KILLACTIVE) != 0)
        return FALSE;
    for (size_t i = 0; i < m_pages.size(); ++i) {
        CPropertyPage* page = m_pages[i].page;
        if (!page->m_hWnd)
            continue;
        const LRESULT answer = Notify(page, PSN_APPLY, ok);
        if (answer == PSNRET_INVALID) {
            // Its page is where the user has to mend what it refused.
            ChangePage(int(i), FALSE);
            return FALSE;
        }
        if (answer == PSNRET_INVALID_NOCHANGEPAGE)
            return FALSE;
    }
    for (TPageState& state : m_pages)
        state.changed = FALSE;
    UpdateApply();
    return TRUE;
}

void CPropertySheet::Cancel()
{
    CPropertyPage* current = GetPage(m_active);
    if (current && Notify(current, PSN_QUERYCANCEL) != 0)
        return;
    for (TPageState& state : m_pages)
        if (state.page->m_hWnd)
            Notify(state.page, PSN_RESET);
    End(IDCANCEL);
}

void CPropertySheet::UpdateApply()
{
    BOOL changed = FALSE;
    for (const TPageState& state : m_pages)
        changed = changed || state.changed;
    if (HWND apply = ::GetDlgItem(m_hWnd, ID_APPLY_NOW))
        ::EnableWindow(apply, changed);
}

int CPropertySheet::FindPage(HWND window) const
{
    for (size_t i = 0; i < m_pages.size(); ++i)
        if (window && m_pages[i].page->m_hWnd == window)
            return int(i);
    return -1;
}

void CPropertySheet::End(int result)
{
    m_ended = TRUE;
    m_result = result;
    if (m_loop)
        m_loop->End(result);
}

void CPropertySheet::EndDialog(int result)
{
    End(result);
}

void CPropertySheet::PressButton(int button)
{
    SendMessage(PSM_PRESSBUTTON, WPARAM(button), 0);
}

LRESULT CPropertySheet::DefWindowProc(UINT message, WPARAM wParam, LPARAM lParam)
{
    switch (message) {
    case WM_COMMAND: {
        const UINT code = UINT((wParam >> 16) & 0xFFFF);
        if (code != BN_CLICKED)
            break;
        switch (wParam & 0xFFFF) {
        case IDOK:
            if (Apply(TRUE))
                End(IDOK);
            return 0;
        case IDCANCEL:
            Cancel();
            return 0;
        case ID_APPLY_NOW:
            Apply(FALSE);
            return 0;
        case IDHELP:
            if (CPropertyPage* current = GetPage(m_active))
                Notify(current, PSN_HELP);
            return 0;
        }
        break;
    }
    case WM_NOTIFY: {
        const NMHDR* header = reinterpret_cast<const NMHDR*>(lParam);
        if (!header || header->hwndFrom != m_tab.m_hWnd)
            break;
        if (header->code == TCN_SELCHANGING) {
            CPropertyPage* current = GetPage(m_active);
            return current && Notify(current, PSN_KILLACTIVE) != 0;
        }
        if (header->code == TCN_SELCHANGE) {
            // The current page agreed to go while the selection was changing.
            ChangePage(int(m_tab.SendMessage(TCM_GETCURSEL, 0, 0)), FALSE);
            return 0;
        }
        break;
    }
    case WM_CLOSE:
        // As the Cancel button, through the derived sheet's handling of it.
        SendMessage(WM_COMMAND, MAKEWPARAM(IDCANCEL, BN_CLICKED), 0);
        return 0;
    case PSM_SETCURSEL: {
        int index = int(wParam);
        if (lParam) {
            index = -1;
            for (size_t i = 0; i < m_pages.size(); ++i)
                if (reinterpret_cast<LPARAM>(m_pages[i].page) == lParam)
                    index = int(i);
        }
        return ChangePage(index);
    }
    case PSM_CHANGED:
    case PSM_UNCHANGED: {
        const int index = FindPage(reinterpret_cast<HWND>(wParam));
        if (index < 0)
            return 0;
        m_pages[size_t(index)].changed = message == PSM_CHANGED;
        UpdateApply();
        return 0;
    }
    case PSM_QUERYSIBLINGS:
        for (const TPageState& state : m_pages)
            if (state.page->m_hWnd)
                if (LRESULT answer = ::SendMessageA(state.page->m_hWnd, PSM_QUERYSIBLINGS, wParam, lParam))
                    return answer;
        return 0;
    case PSM_APPLY:
        return Apply(FALSE);
    case PSM_PRESSBUTTON: {
        const int id = wParam == PSBTN_OK ? IDOK : wParam == PSBTN_APPLYNOW ? ID_APPLY_NOW
                       : wParam == PSBTN_CANCEL ? IDCANCEL : wParam == PSBTN_HELP ? IDHELP : 0;
        if (id)
            SendMessage(WM_COMMAND, MAKEWPARAM(id, BN_CLICKED), 0);
        return 0;
    }
    case PSM_GETCURRENTPAGEHWND:
        return reinterpret_cast<LRESULT>(m_active >= 0 ? GetPage(m_active)->m_hWnd : NULL);
    case PSM_GETTABCONTROL:
        return reinterpret_cast<LRESULT>(m_tab.m_hWnd);
    case PSM_SETTITLEA:
        SetTitle(reinterpret_cast<LPCSTR>(lParam));
        return 0;
    }
    return CWnd::DefWindowProc(message, wParam, lParam);
}

INT_PTR CPropertySheet::DoModal()
{
    if (m_hWnd)
        return -1;
    m_ended = FALSE;
    m_result = IDCANCEL;
    CWnd* owner = m_pParentWnd ? m_pParentWnd : AfxGetMainWnd();
    HWND ownerWindow = owner && owner != this ? owner->m_hWnd : NULL;
    INT_PTR result = -1;
    if (CreateSheetWindow()) {
        OnInitDialog();
        if (!m_ended) {
            ShowWindow(SW_SHOWNORMAL);
            QvModalLoop loop(ownerWindow, m_hWnd);
            m_loop = &loop;
            const QvModalLoop::Ending ending = loop.Run();
            m_loop = nullptr;
            // Like the framework's other modal loops: -1 when the loop ended
            // by WM_QUIT or by its window's destruction.
            if (ending == QvModalLoop::Ending::Ended)
                result = m_result;
        } else {
            result = m_result;
        }
    }
    for (TPageState& state : m_pages)
        if (state.page->m_hWnd)
            state.page->DestroyWindow();
    m_tab.DestroyWindow();
    DestroyWindow();
    m_active = -1;
    return result;
}
