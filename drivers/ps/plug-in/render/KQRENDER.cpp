// KQRENDER.so: the rendering plug-in's module, which serves its one class to
// the core driver and shows nothing but the two exports of an in-process
// server.
#include "RenderPlugIn.h"

extern "C" __attribute__((visibility("default"))) HRESULT DllGetClassObject(REFCLSID clsid, REFIID iid,
                                                                            LPVOID* object)
{
    if (object)
        *object = nullptr;
    if (!IsEqualCLSID(clsid, CLSID_RenderPlugIn))
        return CLASS_E_CLASSNOTAVAILABLE;
    RenderPlugInFactory* factory = RenderPlugInFactory::Create();
    if (!factory)
        return E_OUTOFMEMORY;
    const HRESULT result = factory->QueryInterface(iid, object);
    factory->Release();
    return result;
}

extern "C" __attribute__((visibility("default"))) HRESULT DllCanUnloadNow()
{
    return RenderModuleCanUnload() ? S_OK : S_FALSE;
}
