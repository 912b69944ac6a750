#pragma once
// A plug-in of a printer's driver, as the core loads it: the INI among the
// driver's dependent files names its module, class and role ("Render" for
// the rendering plug-in, "UI" for the user-interface one); the
// module is loaded by absolute path from the driver directory, its class
// factory makes the object, and its signature and version are read. Unload
// releases the object and frees the module only when it says it may go.
#include <string>
#include <vector>

#include "platform/pscore/PrintOem.h"
#include "platform/pscore/PrintOemUI.h"

struct TPlugInInfo {
    std::string module;  // absolute Windows path in the driver directory
    CLSID classId = {};
    DWORD signature = 0;
    DWORD version = 0;
};

class CPlugInHost
{
public:
    CPlugInHost() = default;
    CPlugInHost(const CPlugInHost&) = delete;
    CPlugInHost& operator=(const CPlugInHost&) = delete;
    ~CPlugInHost() { Unload(); }

    // TRUE with no plug-in when no dependent file is an INI of the role;
    // FALSE when one is named and cannot be loaded.
    BOOL Load(const std::vector<std::string>& dependentFiles);
    BOOL LoadUi(const std::vector<std::string>& dependentFiles);
    void Unload();

    IPrintOemPS2* PlugIn() const { return m_plugIn; }
    IPrintOemUI2* UiPlugIn() const { return m_uiPlugIn; }
    const TPlugInInfo& Info() const { return m_info; }
    DWORD GetLastError() const { return m_lastError; }

private:
    BOOL Fail(DWORD error);
    BOOL LoadRole(const std::vector<std::string>& dependentFiles, const char* role);

    HMODULE m_module = nullptr;
    LPFNCANUNLOADNOW m_canUnloadNow = nullptr;
    IPrintOemPS2* m_plugIn = nullptr;
    IPrintOemUI2* m_uiPlugIn = nullptr;
    TPlugInInfo m_info;
    DWORD m_lastError = 0;
};

// A class id written as "{XXXXXXXX-XXXX-XXXX-XXXX-XXXXXXXXXXXX}".
bool QvParseClassId(const std::string& text, CLSID* id);
