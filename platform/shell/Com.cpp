/*
 * Keeps a nesting count and a threading model per thread: the first CoInitializeEx fixes the
 * model, and CoCreateInstance works only while the calling thread's count is above zero. Creation
 * itself is handed to QvCreateShellLink.
 */
#include "platform/shell/Com.h"

#include "platform/shell/Shell.h"

// Made by the shell link's own file; the one class CoCreateInstance knows.
HRESULT QvCreateShellLink(REFIID iid, void** object);

namespace {

struct ThreadCom {
    int count = 0;
    DWORD model = COINIT_APARTMENTTHREADED;
};
thread_local ThreadCom t_com;

}

extern "C" HRESULT WINAPI CoInitializeEx(LPVOID, DWORD coInit)
{
    // COINIT_MULTITHREADED is 0, so this one bit decides the model; other flags are ignored when a
    // nested call is compared.
    DWORD model = coInit & COINIT_APARTMENTTHREADED;
    if (t_com.count > 0) {
        if (model != t_com.model)
            return RPC_E_CHANGED_MODE;
        ++t_com.count;
        return S_FALSE;
    }
    t_com.model = model;
    t_com.count = 1;
    return S_OK;
}

extern "C" void WINAPI CoUninitialize()
{
    if (t_com.count > 0)
        --t_com.count;
}

extern "C" HRESULT WINAPI CoCreateInstance(REFCLSID clsid, LPUNKNOWN outer, DWORD context, REFIID iid, LPVOID* object)
{
    if (object == NULL)
        return E_POINTER;
    *object = NULL;
    if (t_com.count == 0)
        return CO_E_NOTINITIALIZED;
    if (!IsEqualCLSID(clsid, CLSID_ShellLink) || (context & CLSCTX_INPROC_SERVER) == 0)
        return REGDB_E_CLASSNOTREG;
    if (outer != NULL)
        return CLASS_E_NOAGGREGATION;
    return QvCreateShellLink(iid, object);
}
