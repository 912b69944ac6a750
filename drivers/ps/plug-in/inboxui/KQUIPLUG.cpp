// KQUIPLUG.so: the user-interface plug-in's module, which serves its one
// class to the core driver and shows nothing but the two exports of an
// in-process server.
#include "UiPlugIn.h"
#include "platform/win32/Module.h"

namespace {

BOOL WINAPI ModuleEntry(HINSTANCE instance, DWORD reason, LPVOID)
{
    if (reason == DLL_PROCESS_ATTACH)
        UiModuleAttached(instance);
    else if (reason == DLL_PROCESS_DETACH)
        UiModuleDetached();
    return TRUE;
}

struct TEntryRegistration {
    TEntryRegistration() { QvRegisterDllEntry(&ModuleEntry, this); }
    ~TEntryRegistration() { QvUnregisterDllEntry(this); }
};
const TEntryRegistration g_entry;

}

extern "C" __attribute__((visibility("default"))) HRESULT DllGetClassObject(REFCLSID clsid, REFIID iid,
                                                                            LPVOID* object)
{
    if (object)
        *object = nullptr;
    if (!IsEqualCLSID(clsid, CLSID_UiPlugIn))
        return CLASS_E_CLASSNOTAVAILABLE;
    UiPlugInFactory* factory = UiPlugInFactory::Create();
    if (!factory)
        return E_OUTOFMEMORY;
    const HRESULT result = factory->QueryInterface(iid, object);
    factory->Release();
    return result;
}

extern "C" __attribute__((visibility("default"))) HRESULT DllCanUnloadNow()
{
    return UiModuleCanUnload() ? S_OK : S_FALSE;
}
