#pragma once
// CWinApp of MFC, with the thread part of CWinThread: the one application
// object of a program, whose InitInstance does the start-up and whose Run is
// the message loop of the user-interface thread. AfxWinMain is what the
// program's main calls: it keeps the command line, runs InitInstance and,
// when that returns TRUE, Run; with FALSE the program ends after
// ExitInstance, as a dialog-based program does. Differences from MFC: no
// document templates, profile, help or OLE.
#include "platform/mfc/Wnd.h"

class QVAPI CWinApp : public CCmdTarget
{
public:
    // There is one: the constructor makes it the one AfxGetApp gives.
    explicit CWinApp(LPCTSTR appName = NULL);
    ~CWinApp() override;

    virtual BOOL InitInstance();
    // The exit code of the program: the code of the WM_QUIT that ended Run.
    virtual int ExitInstance();
    // Dispatches the thread's messages until WM_QUIT, with idle time between.
    virtual int Run();
    // TRUE when the message was handled and must not be dispatched.
    virtual BOOL PreTranslateMessage(MSG* message);
    // Frees the temporary window objects; FALSE: no more idle work.
    virtual BOOL OnIdle(LONG count);

    // Keeps the program's arguments, name first, as AfxWinMain got them.
    void SetCommandLine(int argc, char** argv);

    CWnd* m_pMainWnd = nullptr;
    LPCTSTR m_pszAppName = "";    // the program's name without folder and extension
    LPCTSTR m_lpCmdLine = "";     // the arguments after the name, separated by blanks
    int m_argc = 0;
    char** m_argv = nullptr;

protected:
    int m_exitCode = 0;    // the code of the WM_QUIT that ended Run

private:
    CString m_appName;
    CString m_cmdLine;
};

QVAPI CWinApp* AfxGetApp();
// The main window of the application, NULL when there is no application.
QVAPI CWnd* AfxGetMainWnd();
// A message box owned by the main window, captioned with the program's name.
QVAPI int AfxMessageBox(LPCTSTR text, UINT type = MB_OK);
// Runs the application object of the program; the program's exit code.
QVAPI int AfxWinMain(int argc, char** argv);
