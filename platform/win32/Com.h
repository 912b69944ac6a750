#pragma once
// The part of COM the shell objects need: GUIDs, IUnknown, per-thread
// initialisation and in-process creation. The only class is the shell link
// (platform/win32/Shell.h); there is no registry of classes, no marshalling
// and no apartment other than the calling thread's.
#include "platform/win32/Types.h"
#include "platform/win32/WinError.h"

typedef struct _GUID {
    DWORD Data1;
    WORD Data2;
    WORD Data3;
    BYTE Data4[8];
} GUID;
typedef GUID IID;
typedef GUID CLSID;
typedef const GUID& REFGUID;
typedef const IID& REFIID;
typedef const CLSID& REFCLSID;
typedef WCHAR OLECHAR;
typedef OLECHAR* LPOLESTR;
typedef const OLECHAR* LPCOLESTR;

inline bool IsEqualGUID(REFGUID a, REFGUID b)
{
    if (a.Data1 != b.Data1 || a.Data2 != b.Data2 || a.Data3 != b.Data3)
        return false;
    for (int i = 0; i < 8; ++i)
        if (a.Data4[i] != b.Data4[i])
            return false;
    return true;
}
#define IsEqualIID IsEqualGUID
#define IsEqualCLSID IsEqualGUID

#define STDMETHODCALLTYPE

struct IUnknown {
    virtual HRESULT STDMETHODCALLTYPE QueryInterface(REFIID iid, void** object) = 0;
    virtual ULONG STDMETHODCALLTYPE AddRef() = 0;
    virtual ULONG STDMETHODCALLTYPE Release() = 0;

protected:
    ~IUnknown() = default;
};
typedef IUnknown* LPUNKNOWN;

#define COINIT_MULTITHREADED 0x0
#define COINIT_APARTMENTTHREADED 0x2

#define CLSCTX_INPROC_SERVER 0x1

extern "C" {
QVAPI extern const IID IID_IUnknown;

// S_OK for the thread's first initialisation, S_FALSE for each further one of
// the same model, RPC_E_CHANGED_MODE (not counted) for the other model. Every
// successful call is balanced by one CoUninitialize.
QVAPI HRESULT WINAPI CoInitializeEx(LPVOID reserved, DWORD coInit);
QVAPI void WINAPI CoUninitialize();
// CO_E_NOTINITIALIZED on a thread without COM; REGDB_E_CLASSNOTREG for any
// class but CLSID_ShellLink or without CLSCTX_INPROC_SERVER.
QVAPI HRESULT WINAPI CoCreateInstance(REFCLSID clsid, LPUNKNOWN outer, DWORD context, REFIID iid, LPVOID* object);
}
