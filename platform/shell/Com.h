#pragma once
// The part of COM the shell objects need beside IUnknown
// (platform/win32/Com.h): per-thread initialisation and in-process creation.
// The only class is the shell link (platform/shell/Shell.h); there is no
// registry of classes, no marshalling and no apartment other than the
// calling thread's.
#include "platform/win32/Com.h"

#define COINIT_MULTITHREADED 0x0
#define COINIT_APARTMENTTHREADED 0x2

#define CLSCTX_INPROC_SERVER 0x1

extern "C" {
// S_OK for the thread's first initialisation, S_FALSE for each further one of
// the same model, RPC_E_CHANGED_MODE (not counted) for the other model. Every
// successful call is balanced by one CoUninitialize.
QVAPI HRESULT WINAPI CoInitializeEx(LPVOID reserved, DWORD coInit);
QVAPI void WINAPI CoUninitialize();
// CO_E_NOTINITIALIZED on a thread without COM; REGDB_E_CLASSNOTREG for any
// class but CLSID_ShellLink or without CLSCTX_INPROC_SERVER.
QVAPI HRESULT WINAPI CoCreateInstance(REFCLSID clsid, LPUNKNOWN outer, DWORD context, REFIID iid, LPVOID* object);
}
