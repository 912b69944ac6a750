/*
 * Runs the shell's folder browser and copies the user's choice into the object's members. Browse
 * tidies the initial folder, turns the optional root into an item list, and passes the object
 * itself to the shell as callback data. While the browser is open, BrowseCallback uses that
 * pointer to set the initial selection and caption and to put each new selection to SelChanged.
 * The output members change only after the user has chosen a folder.
 */
#include "DirDialog.h"

#include <string>

#include "logging/LogFactory.h"
#include "logging/LogIf.h"
#include "platform/shell/Shell.h"
#include "platform/shell/ShellApi.h"
#include "platform/win32/CodePage.h"

namespace {

CLogger& Log()
{
    static CLogger& logger = CLogFactory::Get().GetLogger("qorlog.Quorvane.QuorvaneUsr.DirDialog");
    return logger;
}

// The item lists of a browse, given back to the shell's allocator on every path.
class CItemLists
{
public:
    // Takes over the caller's reference to the allocator without adding one; the destructor gives
    // it back.
    explicit CItemLists(IMalloc* allocator) : m_allocator(allocator) {}
    ~CItemLists()
    {
        if (m_chosen)
            m_allocator->Free(m_chosen);
        if (m_root)
            m_allocator->Free(m_root);
        // Released last, because freeing the two lists still needs it.
        m_allocator->Release();
    }
    CItemLists(const CItemLists&) = delete;
    CItemLists& operator=(const CItemLists&) = delete;

    IMalloc* m_allocator;
    LPITEMIDLIST m_root = NULL;
    LPITEMIDLIST m_chosen = NULL;
};

// The root as the shell parses it: wide characters, at most MAX_PATH of them.
bool ParseRoot(const CString& root, LPITEMIDLIST& list)
{
    IShellFolder* desktop = NULL;
    if (FAILED(SHGetDesktopFolder(&desktop)) || !desktop)
        return false;
    OLECHAR wide[MAX_PATH] = {};
    // The length of -1 converts the terminating null as well. A root that does not fit gives 0, so
    // the result stays E_INVALIDARG and the parse is skipped.
    const int converted = MultiByteToWideChar(CP_ACP, 0, root, -1, wide, MAX_PATH);
    HRESULT result = E_INVALIDARG;
    if (converted > 0) {
        ULONG eaten = 0;
        result = desktop->ParseDisplayName(NULL, NULL, wide, &eaten, &list, NULL);
    }
    desktop->Release();
    if (FAILED(result)) {
        QV_LOG(Log(), LogLevelError, "CDirDialog::Browse cannot parse the root %s (0x%08lX)", (LPCTSTR)root,
               (unsigned long)result);
        // The holder frees any list that is not NULL, so a failed parse must not leave a stale
        // pointer in it.
        list = NULL;
        return false;
    }
    return true;
}

} // namespace

BOOL CDirDialog::SelChanged(LPCTSTR, CString&)
{
    // The base class accepts every selection and leaves the status empty; a derived class
    // overrides this to restrict the choice.
    return TRUE;
}

BOOL CDirDialog::Browse(CWnd* owner)
{
    if (!m_initialFolder.IsEmpty()) {
        m_initialFolder.TrimRight();
        const int length = m_initialFolder.GetLength();
        if (length > 0 && m_initialFolder[length - 1] == '\\')
            m_initialFolder = m_initialFolder.Left(length - 1);
        else if (length > 1 && m_initialFolder.Right(2) == "//")
            m_initialFolder = m_initialFolder.Left(length - 1);
    }

    IMalloc* allocator = NULL;
    if (FAILED(SHGetMalloc(&allocator)) || !allocator) {
        Log().Error("CDirDialog::Browse no shell allocator");
        return FALSE;
    }
    // From here on the holder cleans up on each return.
    CItemLists lists(allocator);
    if (!m_root.IsEmpty() && !ParseRoot(m_root, lists.m_root))
        return FALSE;

    // The shell is not told the size of this buffer; it expects room for MAX_PATH characters.
    char displayName[MAX_PATH] = "";
    BROWSEINFO info{};
    info.hwndOwner = owner ? owner->GetSafeHwnd() : NULL;
    info.pidlRoot = lists.m_root;
    info.pszDisplayName = displayName;
    info.lpszTitle = m_prompt;
    info.ulFlags = m_browseFlags | (m_statusText ? BIF_STATUSTEXT : 0);
    info.lpfn = &CDirDialog::BrowseCallback;
    info.lParam = reinterpret_cast<LPARAM>(this);
    // The call returns when the browser closes, so the pointer in lParam stays valid for all
    // callbacks. A cancelled browse gives NULL.
    lists.m_chosen = SHBrowseForFolder(&info);
    if (!lists.m_chosen)
        return FALSE;

    m_imageIndex = info.iImage;
    char path[MAX_PATH] = "";
    // Virtual folders have an item list but no path, so they end here as a failure.
    if (!SHGetPathFromIDList(lists.m_chosen, path)) {
        QV_LOG(Log(), LogLevelError, "CDirDialog::Browse the chosen folder %s has no file-system path", displayName);
        return FALSE;
    }
    m_selectedFolder = path;
    return TRUE;
}

int CALLBACK CDirDialog::BrowseCallback(HWND window, UINT message, LPARAM lParam, LPARAM data)
{
    CDirDialog* dialog = reinterpret_cast<CDirDialog*>(data);
    switch (message) {
    case BFFM_INITIALIZED:
        // TRUE tells the browser that the selection is a path string and not an item list.
        if (!dialog->m_initialFolder.IsEmpty())
            ::SendMessageA(window, BFFM_SETSELECTION, TRUE, reinterpret_cast<LPARAM>((LPCTSTR)dialog->m_initialFolder));
        if (!dialog->m_caption.IsEmpty())
            ::SetWindowTextA(window, dialog->m_caption);
        break;
    case BFFM_SELCHANGED: {
        char path[MAX_PATH] = "";
        // A selection without a path reaches SelChanged as an empty string, so an override must
        // expect one.
        if (!SHGetPathFromIDList(reinterpret_cast<LPCITEMIDLIST>(lParam), path))
            path[0] = '\0';
        CString status;
        const BOOL ok = dialog->SelChanged(path, status);
        if (dialog->m_statusText)
            ::SendMessageA(window, BFFM_SETSTATUSTEXT, 0, reinterpret_cast<LPARAM>((LPCTSTR)status));
        ::SendMessageA(window, BFFM_ENABLEOK, 0, ok);
        break;
    }
    default: break;
    }
    return 0;
}
