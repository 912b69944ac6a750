#pragma once
// A named system mutex that the installer's processes share. On Windows 2000
// and XP the name is the machine's ("Global\" in front), so the processes of
// every session meet at it; elsewhere it is the session's.
#include "base/StdStr.h"
#include "platform/win32/Types.h"

class Mutex
{
public:
    // Creates the mutex, or opens it when it is there, without taking it.
    // When no handle can be had the debug log says why, and every Wait fails.
    explicit Mutex(const CStdStr& name);
    // Releases what this thread still holds, then closes the handle.
    ~Mutex();
    Mutex(const Mutex&) = delete;
    Mutex& operator=(const Mutex&) = delete;

    // True only when the mutex was taken within the time. An owner that
    // ended holding it leaves the guarded state unknown: that gives false
    // too, and the ownership the system handed over with it is given back
    // so that the next waiter is not locked out.
    bool Wait(DWORD milliseconds);
    // True when there is a handle and this thread's hold was given up.
    bool Release();

    // Whether the mutex was already there when this object was made.
    bool Existed() const { return m_existed; }
    bool IsValid() const { return m_handle != NULL; }

private:
    HANDLE m_handle = NULL;
    bool m_existed = false;
};
