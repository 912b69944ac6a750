#pragma once
// CWinApp of MFC, with the thread part of CWinThread: the one application
// object of a program, whose InitInstance does the start-up and whose Run is
// the message loop of the user-interface thread. AfxWinMain is what the
// program's main calls: it keeps the command line, runs InitInstance and,
// when that returns TRUE, Run; with FALSE the program ends after
// ExitInstance, as a dialog-based program does. Differences from MFC: no
// document templates, profile, help or OLE.
//
// A module (a shared library loaded at run time, as an MFC DLL) has its own
// application object: constructed with CWinApp::ModuleApp, it never becomes
// the one AfxGetApp gives, which stays the program's. MFC runs a DLL's
// InitInstance from the DLL's entry point at its load and its ExitInstance
// at its unload; here a CWinAppModule, a static object of the module beside
// its application object, is that entry point: LoadLibrary runs
// InitInstance once every static object of the module is made, FreeLibrary
// of the last load (or the end of the process) runs ExitInstance before any
// is destroyed (QvRegisterDllEntry, platform/win32/Module.h). A module loaded
// without LoadLibrary is not run. The module's handle is in m_hInstance from
// InitInstance on.
#include "platform/mfc/Wnd.h"

class QVAPI CWinApp : public CCmdTarget
{
public:
    // There is one: the constructor makes it the one AfxGetApp gives.
    explicit CWinApp(LPCTSTR appName = NULL);
    // The application object of a module: AfxGetApp is left to the program's.
    struct ModuleApp {};
    CWinApp(LPCTSTR appName, ModuleApp);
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
    HINSTANCE m_hInstance = NULL;  // the module of the application object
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

// The entry point of a module with an application object: InitInstance at
// the module's load (its result is the application's to act on),
// ExitInstance at its unload.
class QVAPI CWinAppModule
{
public:
    explicit CWinAppModule(CWinApp& app);
    ~CWinAppModule();
    CWinAppModule(const CWinAppModule&) = delete;
    CWinAppModule& operator=(const CWinAppModule&) = delete;

private:
    static BOOL WINAPI Entry(HINSTANCE instance, DWORD reason, LPVOID context);

    CWinApp& m_app;
};

QVAPI CWinApp* AfxGetApp();
// The main window of the application, NULL when there is no application.
QVAPI CWnd* AfxGetMainWnd();
// A message box owned by the main window, captioned with the program's name.
QVAPI int AfxMessageBox(LPCTSTR text, UINT type = MB_OK);
// Runs the application object of the program; the program's exit code.
QVAPI int AfxWinMain(int argc, char** argv);
