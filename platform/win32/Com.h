#pragma once
// The base of COM that in-process servers and their hosts share: IUnknown and
// IClassFactory in their published slot order, over the GUIDs of
// platform/win32/Guid.h. A module that serves classes exports its own
// DllGetClassObject; there is no registry of classes and no marshalling.
#include "platform/win32/Guid.h"
#include "platform/win32/Types.h"
#include "platform/win32/WinError.h"

typedef WCHAR OLECHAR;
typedef OLECHAR* LPOLESTR;
typedef const OLECHAR* LPCOLESTR;

#define STDMETHODCALLTYPE

// Interfaces are abstract classes without virtual destructors, so their
// tables hold exactly the published slots.
struct IUnknown {
    virtual HRESULT STDMETHODCALLTYPE QueryInterface(REFIID iid, void** object) = 0;
    virtual ULONG STDMETHODCALLTYPE AddRef() = 0;
    virtual ULONG STDMETHODCALLTYPE Release() = 0;

protected:
    ~IUnknown() = default;
};
typedef IUnknown* LPUNKNOWN;

struct IClassFactory : public IUnknown {
    virtual HRESULT STDMETHODCALLTYPE CreateInstance(IUnknown* outer, REFIID iid, void** object) = 0;
    virtual HRESULT STDMETHODCALLTYPE LockServer(BOOL lock) = 0;

protected:
    ~IClassFactory() = default;
};

// The two exports of an in-process server.
typedef HRESULT(STDMETHODCALLTYPE* LPFNGETCLASSOBJECT)(REFCLSID clsid, REFIID iid, LPVOID* object);
typedef HRESULT(STDMETHODCALLTYPE* LPFNCANUNLOADNOW)();

extern "C" {
QVAPI extern const IID IID_IUnknown;
QVAPI extern const IID IID_IClassFactory;
}
