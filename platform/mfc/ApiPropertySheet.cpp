// The property sheet of the Windows API (platform/ui/PrSht.h) on the
// framework's sheet: a page of a dialog procedure is a CPropertyPage whose
// window is the dialog of the caller's template and procedure, attached but
// not subclassed, so the sheet's notifications reach the procedure through
// the dialog manager and come back through DWLP_MSGRESULT.
#include <cstddef>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "platform/mfc/PropertyPage.h"
#include "platform/mfc/PropertySheet.h"
#include "platform/ui/PrSht.h"
#include "platform/ui/Resource.h"
#include "platform/win32/LastError.h"
#include "platform/win32/Utf16.h"
#include "platform/win32/WinError.h"

namespace {

// A record before the activation context was added is still a whole page.
const size_t kSmallestPageRecord = offsetof(PROPSHEETPAGEW, hActCtx);

std::u16string ResourceText(HINSTANCE module, LPCWSTR text)
{
    if (!text)
        return std::u16string();
    if (!IS_INTRESOURCE(text))
        return std::u16string(text);
    WCHAR buffer[256] = {};
    LoadStringW(module, UINT(reinterpret_cast<ULONG_PTR>(text)), buffer, 256);
    return buffer;
}

class CApiPropertyPage : public CPropertyPage
{
public:
    explicit CApiPropertyPage(const PROPSHEETPAGEW& record) : CPropertyPage(0U)
    {
        std::memcpy(&m_record, &record, std::min<size_t>(record.dwSize, sizeof(m_record)));
        m_record.dwSize = sizeof(m_record);
        if (!(m_record.dwFlags & PSP_USEFUSIONCONTEXT))
            m_record.hActCtx = NULL;
        // The sheet keeps its own copies of the texts, as the caller's may go.
        if (IS_INTRESOURCE(record.pszTemplate)) {
            m_templateName = MAKEINTRESOURCEA(WORD(reinterpret_cast<ULONG_PTR>(record.pszTemplate)));
        } else {
            m_template = record.pszTemplate;
            m_templateUtf8 = QvUtf8(record.pszTemplate);
            m_record.pszTemplate = m_template.c_str();
            m_templateName = m_templateUtf8.c_str();
        }
        if (m_record.dwFlags & PSP_USETITLE) {
            m_title = ResourceText(record.hInstance, record.pszTitle);
            m_record.pszTitle = m_title.c_str();
            SetCaption(QvUtf8(m_title.c_str()).c_str());
        } else {
            // The tab shows the template's caption before the page is made.
            m_record.pszTitle = NULL;
            std::shared_ptr<const QvResources> resources = QvModuleResources(record.hInstance);
            if (resources) {
                auto found = resources->dialogs.find(QvResourceKey(m_templateName));
                if (found != resources->dialogs.end())
                    SetCaption(found->second.caption.c_str());
            }
        }
        m_record.pszIcon = NULL;
    }

    BOOL Create(UINT, CWnd* parent) override
    {
        if (m_hWnd || !parent)
            return FALSE;
        // The procedure sees the sheet's copy of its record at WM_INITDIALOG.
        HWND window = CreateDialogParamA(m_record.hInstance, m_templateName, parent->m_hWnd, m_record.pfnDlgProc,
                                         reinterpret_cast<LPARAM>(&m_record));
        return window && Attach(window);
    }

    BOOL GetTemplateSize(SIZE* size) const override
    {
        return QvGetDialogTemplateSize(m_record.hInstance, m_templateName, size);
    }

    BOOL DestroyWindow() override
    {
        HWND window = Detach();
        return window && ::DestroyWindow(window);
    }

    DWORD GetFlags() const { return m_record.dwFlags; }

private:
    PROPSHEETPAGEW m_record{};
    std::u16string m_template;
    std::string m_templateUtf8;
    LPCSTR m_templateName = nullptr;
    std::u16string m_title;
};

class CApiPropertySheet : public CPropertySheet
{
public:
    CApiPropertySheet(const PROPSHEETHEADERW& header)
        : CPropertySheet(NULL, CWnd::FromHandle(header.hwndParent), header.nStartPage)
    {
        std::u16string caption = ResourceText(header.hInstance, header.pszCaption);
        if (header.dwFlags & PSH_PROPTITLE)
            caption += u" Properties";
        SetTitle(QvUtf8(caption.c_str()).c_str());
        m_psh.dwFlags = header.dwFlags;
    }

    BOOL WasApplied() const { return m_applied; }

    BOOL CreateEx(DWORD exStyle, LPCTSTR className, LPCTSTR windowName, DWORD style, const RECT& rect, CWnd* parent,
                  UINT id) override
    {
        if (!(m_psh.dwFlags & PSH_NOCONTEXTHELP))
            exStyle |= WS_EX_CONTEXTHELP;
        return CPropertySheet::CreateEx(exStyle, className, windowName, style, rect, parent, id);
    }

protected:
    LRESULT DefWindowProc(UINT message, WPARAM wParam, LPARAM lParam) override
    {
        // An Apply that went through counts as changes saved, even when the
        // sheet is cancelled afterwards.
        const bool applyButton = message == WM_COMMAND && (wParam & 0xFFFF) == ID_APPLY_NOW &&
                                 ((wParam >> 16) & 0xFFFF) == BN_CLICKED;
        if (applyButton || message == PSM_APPLY) {
            const LRESULT applied = CPropertySheet::DefWindowProc(PSM_APPLY, 0, 0);
            m_applied = m_applied || applied;
            return applyButton ? 0 : applied;
        }
        return CPropertySheet::DefWindowProc(message, wParam, lParam);
    }

private:
    BOOL m_applied = FALSE;
};

} // namespace

struct _PSP {
    explicit _PSP(const PROPSHEETPAGEW& record) : page(record) {}
    CApiPropertyPage page;
};

HPROPSHEETPAGE WINAPI CreatePropertySheetPageW(LPCPROPSHEETPAGEW page)
{
    if (!page || page->dwSize < kSmallestPageRecord || !page->pfnDlgProc || !page->pszTemplate) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return NULL;
    }
    return new _PSP(*page);
}

BOOL WINAPI DestroyPropertySheetPage(HPROPSHEETPAGE page)
{
    if (!page)
        return FALSE;
    delete page;
    return TRUE;
}

INT_PTR WINAPI PropertySheetW(LPCPROPSHEETHEADERW header)
{
    if (!header || header->dwSize < sizeof(PROPSHEETHEADERW) || (header->nPages && !header->phpage)) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return -1;
    }
    std::vector<std::unique_ptr<_PSP>> pages;
    // Records follow each other by their own sizes, as a caller may append
    // its data to each.
    const BYTE* record = reinterpret_cast<const BYTE*>(header->ppsp);
    for (UINT i = 0; i < header->nPages; ++i) {
        if (header->dwFlags & PSH_PROPSHEETPAGE) {
            const PROPSHEETPAGEW* page = reinterpret_cast<const PROPSHEETPAGEW*>(record);
            pages.emplace_back(CreatePropertySheetPageW(page));
            if (page->dwSize < kSmallestPageRecord)
                break;
            record += page->dwSize;
        } else {
            pages.emplace_back(header->phpage[i]);
        }
        if (!pages.back())
            pages.pop_back();
    }
    CApiPropertySheet sheet(*header);
    for (auto& page : pages)
        sheet.AddPage(&page->page);
    const INT_PTR ending = sheet.DoModal();
    if (ending == -1)
        return -1;
    return ending == IDOK || sheet.WasApplied() ? 1 : 0;
}
