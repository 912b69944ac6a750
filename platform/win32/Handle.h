#pragma once
// The objects behind every HANDLE of the platform: files, find handles and
// later events, threads, processes and pipes. A process-wide table maps handle
// values to live objects, so a handle that is unknown or already closed fails
// with ERROR_INVALID_HANDLE instead of reaching freed memory. Handle values
// stay below 2^32, as the 32-bit records that keep them need, and unlike
// Windows a value is given again only once all values below 2^32 have been
// given out.
#include <memory>

#include "platform/win32/LastError.h"
#include "platform/win32/Types.h"

typedef struct _OVERLAPPED OVERLAPPED, *LPOVERLAPPED;

#ifndef WAIT_OBJECT_0
#define WAIT_OBJECT_0 0x00000000L
#endif
#ifndef WAIT_ABANDONED
#define WAIT_ABANDONED 0x00000080L
#endif
#ifndef WAIT_FAILED
#define WAIT_FAILED 0xFFFFFFFFu
#endif

class QVAPI QvHandleObject
{
public:
    QvHandleObject() = default;
    virtual ~QvHandleObject();
    QvHandleObject(const QvHandleObject&) = delete;
    QvHandleObject& operator=(const QvHandleObject&) = delete;

    // Runs once, when CloseHandle takes the object out of the table; a call
    // still running on another thread keeps the object itself alive. FALSE,
    // with the last error set, when what the handle held could not be released.
    virtual BOOL Close();
    // ReadFile and WriteFile on the handle; kinds that carry no data fail
    // with ERROR_INVALID_HANDLE, as Windows does.
    virtual BOOL Read(LPVOID buffer, DWORD toRead, LPDWORD read, LPOVERLAPPED overlapped);
    virtual BOOL Write(LPCVOID buffer, DWORD toWrite, LPDWORD written, LPOVERLAPPED overlapped);
    // WaitForSingleObject on the handle: WAIT_OBJECT_0 once the object is
    // signalled, WAIT_TIMEOUT after the time-out (INFINITE waits for ever),
    // WAIT_ABANDONED for a mutex whose owner ended holding it.
    // Kinds that cannot be waited on give WAIT_FAILED with ERROR_INVALID_HANDLE.
    virtual DWORD Wait(DWORD milliseconds);
};

extern "C" {
// Dispatches to the object's Wait, so every waitable kind (threads,
// processes, pipes) answers for itself.
QVAPI DWORD WINAPI WaitForSingleObject(HANDLE handle, DWORD milliseconds);
// The handles open in the table of the calling process, named by the
// current-process pseudo-handle. Unlike Windows, no other process handle is
// taken, not even one opened on this process: ERROR_ACCESS_DENIED.
QVAPI BOOL WINAPI GetProcessHandleCount(HANDLE process, PDWORD handleCount);
}

// Enters the object in the table and gives its new handle, or null with
// ERROR_TOO_MANY_OPEN_FILES when every value below 2^32 is in use.
QVAPI HANDLE QvNewHandle(std::shared_ptr<QvHandleObject> object);
// The value the table tries next, so a test can bring the end of the range
// near.
QVAPI void QvSetNextHandleValue(uintptr_t value);
// The live object of a handle, or null with ERROR_INVALID_HANDLE.
QVAPI std::shared_ptr<QvHandleObject> QvHandleFromValue(HANDLE handle);

// The live object of a handle when it is of kind T, else null with
// ERROR_INVALID_HANDLE.
template <class T>
std::shared_ptr<T> QvHandleAs(HANDLE handle)
{
    std::shared_ptr<T> object = std::dynamic_pointer_cast<T>(QvHandleFromValue(handle));
    if (!object)
        SetLastError(ERROR_INVALID_HANDLE);
    return object;
}
