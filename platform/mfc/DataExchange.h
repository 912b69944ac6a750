#pragma once
// CDataExchange of MFC and the DDX_ and DDV_ functions the dialogs use.
// UpdateData runs a window's DoDataExchange with one CDataExchange: loading
// (FALSE) puts the members into the controls, saving (TRUE) reads and checks
// them. A value that cannot be read or fails its check shows a message box,
// puts the focus on the control (selecting an edit's text) and fails the
// exchange: the rest of DoDataExchange then does nothing and UpdateData gives
// FALSE. Difference from MFC: the failure is a state of the exchange, not an
// exception. Each DDV_ function checks the control of the DDX_ call before it.
#include "platform/mfc/Wnd.h"

class QVAPI CDataExchange
{
public:
    CDataExchange(CWnd* dialog, BOOL saveAndValidate);

    // The dialog's control of that id, which the next DDV_ call checks; NULL,
    // failing the exchange, when the dialog has no such control.
    HWND PrepareCtrl(int id);
    HWND PrepareEditCtrl(int id);
    // Fails the exchange with the focus on the last prepared control.
    void Fail();
    // Shows the text, then fails the exchange.
    void Fail(LPCTSTR text);

    BOOL Failed() const { return m_failed; }
    BOOL Succeeded() const { return !m_failed; }
    HWND GetLastControl() const { return m_lastControl; }

    BOOL m_bSaveAndValidate;
    CWnd* m_pDlgWnd;

private:
    HWND m_lastControl = NULL;
    BOOL m_lastIsEdit = FALSE;
    BOOL m_failed = FALSE;
};

QVAPI void DDX_Text(CDataExchange* exchange, int id, CString& value);
QVAPI void DDX_Text(CDataExchange* exchange, int id, int& value);
QVAPI void DDX_Text(CDataExchange* exchange, int id, UINT& value);
// A check box: 0 unchecked, 1 checked, 2 indeterminate.
QVAPI void DDX_Check(CDataExchange* exchange, int id, int& value);
// The radio group that begins with the control: the index of its checked
// button, -1 when none is.
QVAPI void DDX_Radio(CDataExchange* exchange, int id, int& value);
QVAPI void DDX_CBIndex(CDataExchange* exchange, int id, int& index);
// The text of a combo box: its edit text, or the selected entry of a drop-down
// list; loading selects the first entry that begins with the text.
QVAPI void DDX_CBString(CDataExchange* exchange, int id, CString& value);
QVAPI void DDX_LBIndex(CDataExchange* exchange, int id, int& index);
// Subclasses the control with the object, once.
QVAPI void DDX_Control(CDataExchange* exchange, int id, CWnd& control);

// Loading limits the edit or combo box to that many characters.
QVAPI void DDV_MaxChars(CDataExchange* exchange, const CString& value, int count);
QVAPI void DDV_MinMaxInt(CDataExchange* exchange, int value, int minimum, int maximum);
QVAPI void DDV_MinMaxUInt(CDataExchange* exchange, UINT value, UINT minimum, UINT maximum);
