/*
 * Holds the program's application object and drives it from start to exit. The constructor records
 * the object in gApp; AfxWinMain gives it the arguments, calls InitInstance and enters Run, which
 * handles messages until WM_QUIT and leaves through ExitInstance. A module's object stays out of
 * gApp and is driven by CWinAppModule::Entry at load and unload. The program's object must exist
 * before AfxWinMain is called, which otherwise returns -1.
 */
#include "platform/mfc/WinApp.h"

#include <algorithm>

#include "platform/mfc/Menu.h"
#include "platform/win32/Module.h"
#include "platform/ui/MessageBox.h"

namespace {

CWinApp* gApp = nullptr;

// A blank or a quote inside an argument needs quotes for the line to split
// back into the same arguments.
CString Quoted(const CString& argument)
{
    // An empty argument is quoted too, as it would otherwise vanish from the line.
    if (!argument.IsEmpty() && argument.FindOneOf(" \t\"") < 0)
        return argument;
    CString quoted("\"");
    for (int i = 0; i < argument.GetLength(); ++i) {
        if (argument[i] == '"')
            quoted += '\\';
        quoted += argument[i];
    }
    quoted += '"';
    return quoted;
}

} // namespace

CWinApp::CWinApp(LPCTSTR appName)
{
    if (appName) {
        m_appName = appName;
        // Points into m_appName, so it must be set again whenever that string changes.
        m_pszAppName = m_appName;
    }
    gApp = this;
}

CWinApp::CWinApp(LPCTSTR appName, ModuleApp)
{
    if (appName) {
        m_appName = appName;
        m_pszAppName = m_appName;
    }
}

CWinApp::~CWinApp()
{
    // A module's object was never recorded, so its end leaves the program's object in place.
    if (gApp == this)
        gApp = nullptr;
}

void CWinApp::SetCommandLine(int argc, char** argv)
{
    m_argc = argc;
    m_argv = argv;
    m_cmdLine.Empty();
    for (int i = 1; i < argc; ++i) {
        if (i > 1)
            m_cmdLine += ' ';
        m_cmdLine += Quoted(argv[i]);
    }
    m_lpCmdLine = m_cmdLine;
    if (m_appName.IsEmpty() && argc > 0 && argv[0]) {
        CString name(argv[0]);
        // ReverseFind gives -1 when nothing is found, so a bare name is kept from 0.
        // "/usr/bin/tool.exe" has its last slash at 8, Mid(9) gives "tool.exe" and the dot at 4
        // leaves "tool"; a dot at 0 is kept as part of the name.
        name = name.Mid(std::max(name.ReverseFind('/'), name.ReverseFind('\\')) + 1);
        const int dot = name.ReverseFind('.');
        m_appName = dot > 0 ? name.Left(dot) : name;
        m_pszAppName = m_appName;
    }
}

BOOL CWinApp::InitInstance()
{
    return TRUE;
}

int CWinApp::ExitInstance()
{
    return m_exitCode;
}

BOOL CWinApp::PreTranslateMessage(MSG*)
{
    return FALSE;
}

BOOL CWinApp::OnIdle(LONG)
{
    CWnd::DeleteTempMap();
    CMenu::DeleteTempMap();
    return FALSE;
}

int CWinApp::Run()
{
    MSG message{};
    LONG idleCount = 0;
    for (;;) {
        // Idle work runs only while the queue is empty and OnIdle asks for more; after that
        // GetMessageA waits. The peek leaves the message in the queue for it.
        while (!PeekMessageA(&message, NULL, 0, 0, PM_NOREMOVE))
            if (!OnIdle(idleCount++))
                break;
        if (!GetMessageA(&message, NULL, 0, 0))
            break;
        idleCount = 0;
        if (!PreTranslateMessage(&message)) {
            TranslateMessage(&message);
            DispatchMessageA(&message);
        }
    }
    m_exitCode = int(message.wParam);
    return ExitInstance();
}

CWinAppModule::CWinAppModule(CWinApp& app) : m_app(app)
{
    QvRegisterDllEntry(&CWinAppModule::Entry, this);
}

CWinAppModule::~CWinAppModule()
{
    QvUnregisterDllEntry(this);
}

BOOL WINAPI CWinAppModule::Entry(HINSTANCE instance, DWORD reason, LPVOID context)
{
    CWinApp& app = static_cast<CWinAppModule*>(context)->m_app;
    if (reason == DLL_PROCESS_ATTACH) {
        // Set first, so that InitInstance can already use the module's handle.
        app.m_hInstance = instance;
        app.InitInstance();
    } else if (reason == DLL_PROCESS_DETACH) {
        app.ExitInstance();
    }
    return TRUE;
}

CWinApp* AfxGetApp()
{
    return gApp;
}

CWnd* AfxGetMainWnd()
{
    return gApp ? gApp->m_pMainWnd : nullptr;
}

int AfxMessageBox(LPCTSTR text, UINT type)
{
    CWnd* main = AfxGetMainWnd();
    return MessageBoxA(main ? main->m_hWnd : NULL, text, gApp ? gApp->m_pszAppName : "", type);
}

int AfxWinMain(int argc, char** argv)
{
    CWinApp* app = AfxGetApp();
    if (!app)
        return -1;
    app->SetCommandLine(argc, argv);
    if (!app->InitInstance()) {
        // A program that did its work in InitInstance ends here.
        return app->ExitInstance();
    }
    return app->Run();
}
