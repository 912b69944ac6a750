// Stands in for the critical sections and mutexes of the Windows API: both
// recursive, as a thread that owns one may enter it again.
#include "platform/win32/Sync.h"

#include <cerrno>
#include <ctime>
#include <string>

#include "platform/win32/LastError.h"
#include "platform/win32/internal/NamedObject.h"

extern "C" void WINAPI InitializeCriticalSection(LPCRITICAL_SECTION section)
{
    pthread_mutexattr_t attributes;
    pthread_mutexattr_init(&attributes);
    pthread_mutexattr_settype(&attributes, PTHREAD_MUTEX_RECURSIVE);
    pthread_mutex_init(&section->Mutex, &attributes);
    pthread_mutexattr_destroy(&attributes);
}

extern "C" BOOL WINAPI InitializeCriticalSectionAndSpinCount(LPCRITICAL_SECTION section, DWORD spinCount)
{
    InitializeCriticalSection(section);
    return TRUE;
}

extern "C" void WINAPI EnterCriticalSection(LPCRITICAL_SECTION section)
{
    pthread_mutex_lock(&section->Mutex);
}

extern "C" BOOL WINAPI TryEnterCriticalSection(LPCRITICAL_SECTION section)
{
    return pthread_mutex_trylock(&section->Mutex) == 0;
}

extern "C" void WINAPI LeaveCriticalSection(LPCRITICAL_SECTION section)
{
    pthread_mutex_unlock(&section->Mutex);
}

extern "C" void WINAPI DeleteCriticalSection(LPCRITICAL_SECTION section)
{
    pthread_mutex_destroy(&section->Mutex);
}

namespace {

struct TMutexState {
    pthread_mutex_t mutex;
};

BOOL InitialiseMutex(CNamedObject& object, void*)
{
    pthread_mutexattr_t attributes;
    pthread_mutexattr_init(&attributes);
    pthread_mutexattr_settype(&attributes, PTHREAD_MUTEX_RECURSIVE);
    pthread_mutexattr_setpshared(&attributes, PTHREAD_PROCESS_SHARED);
    // The kernel marks a robust mutex whose owner thread ended, so the next
    // locker learns of it instead of waiting for ever.
    pthread_mutexattr_setrobust(&attributes, PTHREAD_MUTEX_ROBUST);
    const int rc = pthread_mutex_init(&static_cast<TMutexState*>(object.State())->mutex, &attributes);
    pthread_mutexattr_destroy(&attributes);
    if (rc != 0) {
        SetLastError(QvErrnoToWin32(rc));
        return FALSE;
    }
    return TRUE;
}

class CMutexHandle : public QvHandleObject
{
public:
    CMutexHandle(std::shared_ptr<CNamedObject> object, DWORD granted) : m_object(std::move(object)), m_granted(granted) {}

    DWORD Wait(DWORD milliseconds) override
    {
        if (!(m_granted & SYNCHRONIZE)) {
            SetLastError(ERROR_ACCESS_DENIED);
            return WAIT_FAILED;
        }
        pthread_mutex_t* mutex = &static_cast<TMutexState*>(m_object->State())->mutex;
        int rc;
        if (milliseconds == 0) {
            rc = pthread_mutex_trylock(mutex);
        } else if (milliseconds == INFINITE) {
            rc = pthread_mutex_lock(mutex);
        } else {
            timespec until;
            clock_gettime(CLOCK_MONOTONIC, &until);
            until.tv_sec += milliseconds / 1000;
            until.tv_nsec += long(milliseconds % 1000) * 1000000;
            if (until.tv_nsec >= 1000000000) {
                ++until.tv_sec;
                until.tv_nsec -= 1000000000;
            }
            rc = pthread_mutex_clocklock(mutex, CLOCK_MONOTONIC, &until);
        }
        switch (rc) {
        case 0:
            ++m_object->m_held;
            return WAIT_OBJECT_0;
        case EOWNERDEAD:
            pthread_mutex_consistent(mutex);
            ++m_object->m_held;
            return WAIT_ABANDONED;
        case EBUSY:
        case ETIMEDOUT:
            return WAIT_TIMEOUT;
        default:
            SetLastError(rc == EAGAIN ? ERROR_NOT_ENOUGH_MEMORY : ERROR_INVALID_HANDLE);
            return WAIT_FAILED;
        }
    }

    BOOL Release()
    {
        if (pthread_mutex_unlock(&static_cast<TMutexState*>(m_object->State())->mutex) != 0) {
            SetLastError(ERROR_NOT_OWNER);
            return FALSE;
        }
        --m_object->m_held;
        return TRUE;
    }

private:
    std::shared_ptr<CNamedObject> m_object;
    DWORD m_granted;
};

HANDLE OpenMutexObject(const char* name, LPSECURITY_ATTRIBUTES security, DWORD access, bool create, BOOL initialOwner)
{
    TNamedObjectRequest request{QvObjectKind::Mutex};
    request.name = name;
    request.security = security;
    request.desiredAccess = access;
    request.create = create;
    request.initialise = InitialiseMutex;
    TNamedObjectResult found = QvOpenNamedObject(request);
    if (!found.object)
        return NULL;
    const DWORD error = GetLastError();
    auto handle = std::make_shared<CMutexHandle>(found.object, found.granted);
    if (initialOwner && !found.existed && handle->Wait(INFINITE) == WAIT_FAILED)
        return NULL;
    HANDLE value = QvNewHandle(handle);
    if (value)
        SetLastError(error);
    return value;
}

} // namespace

extern "C" HANDLE WINAPI CreateMutexA(LPSECURITY_ATTRIBUTES security, BOOL initialOwner, LPCSTR name)
{
    return OpenMutexObject(name, security, MUTEX_ALL_ACCESS, true, initialOwner);
}

extern "C" HANDLE WINAPI CreateMutexW(LPSECURITY_ATTRIBUTES security, BOOL initialOwner, LPCWSTR name)
{
    return QvWithWideName(name, [&](const char* utf8) { return CreateMutexA(security, initialOwner, utf8); });
}

extern "C" HANDLE WINAPI OpenMutexA(DWORD desiredAccess, BOOL, LPCSTR name)
{
    return OpenMutexObject(name, nullptr, desiredAccess, false, FALSE);
}

extern "C" HANDLE WINAPI OpenMutexW(DWORD desiredAccess, BOOL inheritHandle, LPCWSTR name)
{
    return QvWithWideName(name, [&](const char* utf8) { return OpenMutexA(desiredAccess, inheritHandle, utf8); });
}

extern "C" BOOL WINAPI ReleaseMutex(HANDLE mutex)
{
    std::shared_ptr<CMutexHandle> handle = QvHandleAs<CMutexHandle>(mutex);
    return handle ? handle->Release() : FALSE;
}
