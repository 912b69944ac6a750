#pragma once
// CDialog of MFC: a dialog of a template of the application's resources,
// modal (DoModal, on the dialog manager's modal loop, which keeps dispatching
// the thread's other windows, timers and sockets) or modeless (Create). The
// dialog's window comes to the object from WM_INITDIALOG on; OnInitDialog
// loads the members into the controls, OnOK saves and checks them and ends
// with IDOK only when that succeeds, OnCancel ends with IDCANCEL.
#include "platform/mfc/Wnd.h"

class QVAPI CDialog : public CWnd
{
public:
    CDialog() = default;
    explicit CDialog(UINT templateId, CWnd* parent = nullptr);

    // The result given to EndDialog; -1 when the dialog could not be made.
    virtual INT_PTR DoModal();
    // A modeless dialog, a child of parent when the template says WS_CHILD.
    virtual BOOL Create(UINT templateId, CWnd* parent = nullptr);
    void EndDialog(int result);

    virtual BOOL OnInitDialog();
    virtual void OnOK();
    virtual void OnCancel();

    UINT m_nIDTemplate = 0;
    CWnd* m_pParentWnd = nullptr;

protected:
    DECLARE_MESSAGE_MAP()

private:
    friend INT_PTR CALLBACK QvMfcDialogProc(HWND, UINT, WPARAM, LPARAM);
};

// The base of the wrappers of the system's own dialogs (file, folder), which
// give DoModal their own meaning.
class QVAPI CCommonDialog : public CDialog
{
public:
    explicit CCommonDialog(CWnd* parent) : CDialog(0, parent) {}
};

// The dialog procedure of the framework's dialogs: on WM_INITDIALOG, whose
// lParam is the CDialog, it subclasses the window and runs OnInitDialog.
INT_PTR CALLBACK QvMfcDialogProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam);

// The module whose resources the dialogs are made from; the program's own
// until another is set (NULL sets the program's again).
QVAPI HINSTANCE AfxGetResourceHandle();
QVAPI void AfxSetResourceHandle(HINSTANCE module);
