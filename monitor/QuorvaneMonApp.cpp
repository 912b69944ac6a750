/*
 * Wraps the monitor's load and unload inside the base application's life: load after the base's
 * start, unload before its exit.
 */
#include "QuorvaneMonApp.h"

#include "MonitorMain.h"
#include "platform/win32/Module.h"

CQuorvaneMonApp::CQuorvaneMonApp() : CWinApp("QuorvaneMon", ModuleApp())
{
}

BOOL CQuorvaneMonApp::InitInstance()
{
    CWinApp::InitInstance();
    MonitorDllMain(m_hInstance, DLL_PROCESS_ATTACH);
    return TRUE;
}

int CQuorvaneMonApp::ExitInstance()
{
    MonitorDllMain(m_hInstance, DLL_PROCESS_DETACH);
    return CWinApp::ExitInstance();
}
