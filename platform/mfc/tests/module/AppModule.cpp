// A module with an application object of its own, as an MFC DLL has: it writes
// what its InitInstance and ExitInstance saw to the file QV_APP_MODULE_LOG names.
#include <cstdio>
#include <cstdlib>

#include "platform/mfc/WinApp.h"
#include "platform/win32/Module.h"

namespace {

HINSTANCE s_seenAtLoad = NULL;

void Note(const char* what, CWinApp* app)
{
    const char* path = std::getenv("QV_APP_MODULE_LOG");
    if (!path)
        return;
    if (FILE* file = std::fopen(path, "a")) {
        if (!s_seenAtLoad)
            s_seenAtLoad = GetModuleHandleA("qvappmodule.dll");
        const bool own = app->m_hInstance && app->m_hInstance == s_seenAtLoad;
        std::fprintf(file, "%s own-app:%d own-module:%d name:%s\n", what, AfxGetApp() == app, own, app->m_pszAppName);
        std::fclose(file);
    }
}

class CAppModule : public CWinApp
{
public:
    CAppModule() : CWinApp("AppModule", ModuleApp()) {}
    BOOL InitInstance() override
    {
        Note("InitInstance", this);
        return TRUE;
    }
    int ExitInstance() override
    {
        Note("ExitInstance", this);
        return 0;
    }
};

CAppModule theApp;
CWinAppModule theModule(theApp);

} // namespace
