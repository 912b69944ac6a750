#pragma once
// The shell's folder browser around a record of its own: the caption, root,
// initial folder and prompt going in, the chosen folder and its icon coming
// out, and a check of each selection that says whether OK may be pressed.
#include "platform/mfc/String.h"
#include "platform/mfc/Wnd.h"

class CDirDialog
{
public:
    CDirDialog() = default;
    virtual ~CDirDialog() = default;

    // TRUE with the chosen folder's path and image index; FALSE when the
    // user cancels or the choice cannot be made (the caller keeps its value).
    BOOL Browse(CWnd* owner);

    // Whether OK may be pressed on the newly selected folder; the status
    // text shown under the prompt, when asked for, is filled here.
    virtual BOOL SelChanged(LPCTSTR path, CString& status);

    CString m_caption;        // empty keeps the browser's own
    CString m_selectedFolder; // out
    CString m_root;           // empty for the whole namespace
    CString m_initialFolder;
    CString m_prompt;
    int m_imageIndex = 0;     // out
    int m_statusText = 0;
    UINT m_browseFlags = 601;

private:
    static int CALLBACK BrowseCallback(HWND window, UINT message, LPARAM lParam, LPARAM data);
};
