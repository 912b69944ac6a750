/*
 * Wraps a named Win32 mutex, which the constructor opens without owning it and which Wait and
 * Release take and give back.
 */
#include "Mutex.h"

#include "base/DebugLog.h"
#include "base/OSInfo.h"
#include "platform/win32/File.h"
#include "platform/win32/Handle.h"
#include "platform/win32/Sync.h"

Mutex::Mutex(const CStdStr& name)
{
    const CStdStr used = OSInfo().IsWin2000OrXP() ? "Global\\" + name : name;
    m_handle = CreateMutexA(NULL, FALSE, used.c_str());
    // Read at once, before another call can replace it. It matters on success too, where
    // ERROR_ALREADY_EXISTS tells an opened mutex from a new one.
    const DWORD error = GetLastError();
    if (m_handle == NULL) {
        GetDebugLog() << "Mutex::ctor: Could not get a handle to the mutex." << std::endl;
        GetDebugLog() << "\tMutex name: " << used << std::endl;
        GetDebugLog() << "\tError code: " << error << std::endl;
        return;
    }
    m_existed = error == ERROR_ALREADY_EXISTS;
}

Mutex::~Mutex()
{
    if (m_handle == NULL)
        return;
    // When this thread does not own the mutex, the release just fails and changes nothing.
    Release();
    CloseHandle(m_handle);
}

bool Mutex::Wait(DWORD milliseconds)
{
    if (m_handle == NULL)
        return false;
    const DWORD result = WaitForSingleObject(m_handle, milliseconds);
    if (result == WAIT_ABANDONED)
        ReleaseMutex(m_handle);
    return result == WAIT_OBJECT_0;
}

bool Mutex::Release()
{
    return m_handle != NULL && ReleaseMutex(m_handle);
}
