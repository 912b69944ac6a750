/*
 * Finds the INI of the wanted role among a driver's files, loads the module it names and obtains
 * the plug-in's interface through the module's class factory. Every failure after the INI is found
 * goes through Fail, which undoes the partial load by calling Unload. Hosts in the process share
 * g_holders, a count per module under g_holdersLock, which decides when a module is asked whether
 * it can go. Interfaces must be released before that question is put.
 */
#include "PlugInHost.h"

#include <strings.h>

#include <cstdio>
#include <cstring>
#include <map>
#include <mutex>

#include "platform/win32/LastError.h"
#include "platform/win32/Module.h"
#include "platform/win32/Profile.h"
#include "platform/win32/WinError.h"

namespace {

const char kSection[] = "PlugIn";
const char kRenderRole[] = "Render";
const char kUiRole[] = "UI";

bool EndsWithNoCase(const std::string& text, const char* tail)
{
    const size_t length = std::strlen(tail);
    return text.size() >= length && strcasecmp(text.c_str() + text.size() - length, tail) == 0;
}

// Keeps the trailing separator so a file name can be appended directly: "C:\drv\a.ini" gives
// "C:\drv\", and a bare name gives an empty text.
std::string Folder(const std::string& path)
{
    const size_t slash = path.find_last_of("\\/");
    return slash == std::string::npos ? std::string() : path.substr(0, slash + 1);
}

// Cuts at a colon too, so both "..\x\p.dll" and "c:p.dll" come down to "p.dll" and cannot lead out
// of the INI's folder.
std::string BaseName(const std::string& name)
{
    const size_t slash = name.find_last_of("\\/:");
    return slash == std::string::npos ? name : name.substr(slash + 1);
}

// A missing key reads as an empty text, which matches no role and makes LoadRole reject an empty
// module name.
std::string ProfileText(const std::string& file, const char* key)
{
    char value[MAX_PATH] = {};
    GetPrivateProfileStringA(kSection, key, "", value, sizeof(value), file.c_str());
    return value;
}

// The hosts holding each plug-in module, so the last one to let go asks
// the module whether its objects are all gone: a PDEV made by a reset lives
// beside the one it replaces, with objects of the same module.
std::mutex g_holdersLock;
std::map<HMODULE, int> g_holders;

}

// The 38 characters are 32 hex digits, four dashes and two braces. sscanf does not count %n among
// its 11 results, and end stays 0 unless the closing brace matched, so the check on end catches a
// missing brace. The id is written only once everything has matched.
bool QvParseClassId(const std::string& text, CLSID* id)
{
    unsigned long data1 = 0;
    unsigned data2 = 0, data3 = 0;
    unsigned bytes[8] = {};
    int end = 0;
    if (text.size() != 38
        || std::sscanf(text.c_str(), "{%8lx-%4x-%4x-%2x%2x-%2x%2x%2x%2x%2x%2x}%n", &data1, &data2, &data3, &bytes[0],
                       &bytes[1], &bytes[2], &bytes[3], &bytes[4], &bytes[5], &bytes[6], &bytes[7], &end)
               != 11
        || end != 38)
        return false;
    id->Data1 = DWORD(data1);
    id->Data2 = WORD(data2);
    id->Data3 = WORD(data3);
    for (int i = 0; i < 8; ++i)
        id->Data4[i] = BYTE(bytes[i]);
    return true;
}

// The caller's ::GetLastError() is evaluated before Unload runs, so freeing the module cannot
// overwrite the error being reported.
BOOL CPlugInHost::Fail(DWORD error)
{
    m_lastError = error;
    Unload();
    return FALSE;
}

BOOL CPlugInHost::Load(const std::vector<std::string>& dependentFiles)
{
    return LoadRole(dependentFiles, kRenderRole);
}

BOOL CPlugInHost::LoadUi(const std::vector<std::string>& dependentFiles)
{
    return LoadRole(dependentFiles, kUiRole);
}

// The first INI with the role wins and later ones are not looked at. Whatever the host held before
// is let go first, even when no INI is then found.
BOOL CPlugInHost::LoadRole(const std::vector<std::string>& dependentFiles, const char* role)
{
    Unload();
    std::string ini;
    for (const std::string& file : dependentFiles)
        if (EndsWithNoCase(file, ".ini") && strcasecmp(ProfileText(file, "Role").c_str(), role) == 0) {
            ini = file;
            break;
        }
    if (ini.empty())
        return TRUE;
    // The module's name is data: only its base name counts, in the INI's own
    // folder, the driver directory.
    const std::string module = BaseName(ProfileText(ini, "Module"));
    if (module.empty() || !QvParseClassId(ProfileText(ini, "ClassId"), &m_info.classId))
        return Fail(ERROR_INVALID_DATA);
    m_info.module = Folder(ini) + module;
    m_module = LoadLibraryA(m_info.module.c_str());
    if (!m_module)
        return Fail(::GetLastError());
    {
        // Counted right after loading, before any step that can fail, because Unload lowers the
        // count whenever m_module is set.
        std::lock_guard<std::mutex> lock(g_holdersLock);
        ++g_holders[m_module];
    }
    auto getClassObject =
        reinterpret_cast<LPFNGETCLASSOBJECT>(reinterpret_cast<void*>(GetProcAddress(m_module, "DllGetClassObject")));
    m_canUnloadNow =
        reinterpret_cast<LPFNCANUNLOADNOW>(reinterpret_cast<void*>(GetProcAddress(m_module, "DllCanUnloadNow")));
    if (!getClassObject || !m_canUnloadNow)
        return Fail(ERROR_PROC_NOT_FOUND);
    IClassFactory* factory = nullptr;
    HRESULT result = getClassObject(m_info.classId, IID_IClassFactory, reinterpret_cast<void**>(&factory));
    if (result != S_OK || !factory)
        return Fail(ERROR_INVALID_DATA);
    IUnknown* object = nullptr;
    result = factory->CreateInstance(nullptr, IID_IUnknown, reinterpret_cast<void**>(&object));
    // Released before the result is checked, so the factory is not leaked when no object was made.
    factory->Release();
    if (result != S_OK || !object)
        return Fail(ERROR_INVALID_DATA);
    // This compares addresses, not text, so role must be one of the constants above and not an
    // equal string from elsewhere.
    const bool ui = role == kUiRole;
    result = ui ? object->QueryInterface(IID_IPrintOemUI2, reinterpret_cast<void**>(&m_uiPlugIn))
                : object->QueryInterface(IID_IPrintOemPS2, reinterpret_cast<void**>(&m_plugIn));
    // The interface just queried holds its own reference and keeps the object alive; if the query
    // failed, this lets the object go before Fail unloads its module.
    object->Release();
    if (result != S_OK || (ui ? !m_uiPlugIn : !m_plugIn))
        return Fail(ERROR_INVALID_DATA);
    const auto getInfo = [&](DWORD mode, DWORD* value) {
        DWORD needed = 0;
        return ui ? m_uiPlugIn->GetInfo(mode, value, sizeof(DWORD), &needed)
                  : m_plugIn->GetInfo(mode, value, sizeof(DWORD), &needed);
    };
    if (getInfo(OEMGI_GETSIGNATURE, &m_info.signature) != S_OK || getInfo(OEMGI_GETVERSION, &m_info.version) != S_OK)
        return Fail(ERROR_INVALID_DATA);
    return TRUE;
}

// Releasing comes first, since Release runs the module's code and a live object would make the
// module refuse to go. On an empty host this does nothing, so repeated calls and the destructor
// are harmless.
void CPlugInHost::Unload()
{
    if (m_plugIn) {
        m_plugIn->Release();
        m_plugIn = nullptr;
    }
    if (m_uiPlugIn) {
        m_uiPlugIn->Release();
        m_uiPlugIn = nullptr;
    }
    if (m_module) {
        std::lock_guard<std::mutex> lock(g_holdersLock);
        // With two hosts on one module the first brings the count from 2 to 1 and frees its load
        // reference without asking, as the other's reference keeps the module mapped. The second
        // reaches 0 and must ask.
        const bool last = --g_holders[m_module] == 0;
        if (last)
            g_holders.erase(m_module);
        // The last holder of a module that still serves an object or a lock
        // keeps it mapped; freeing it would leave those pointing nowhere. One
        // without the export never made an object.
        if (!last || !m_canUnloadNow || m_canUnloadNow() == S_OK)
            FreeLibrary(m_module);
    }
    m_module = nullptr;
    m_canUnloadNow = nullptr;
}
