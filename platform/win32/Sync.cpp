// Stands in for the critical sections and mutexes of the Windows API: both
// recursive, as a thread that owns one may enter it again. A mutex is free
// when its page is new, all zeros.
#include "platform/win32/Sync.h"

#include <fcntl.h>
#include <linux/futex.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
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

// The owner is one word of its thread id and the low bits of the thread's
// start time, so a thread id the host gave again to a new thread is not
// taken for the owner. Nothing in the page is an address: another process
// that shares it can disturb the mutex but never this process's memory.
struct TMutexState {
    std::atomic<uint64_t> owner;      // 0: free
    std::atomic<uint32_t> releases;   // the word waiters sleep on
    std::atomic<uint32_t> sleepers;
    uint32_t count;                   // the owner's takings, touched by the owner only
};
static_assert(std::atomic<uint64_t>::is_always_lock_free, "the owner word is a plain word");

// How long a waiter sleeps before it looks whether the owner still lives.
constexpr DWORD kOwnerCheckMilliseconds = 50;

// The start time of a task in clock ticks since boot (field 22 of its stat
// line), 0 when it is gone or has ended and waits to be reaped, or ~0 when
// the host does not show it.
uint64_t TaskStart(const char* statPath)
{
    const int fd = ::open(statPath, O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return errno == ENOENT || errno == ESRCH ? 0 : ~uint64_t(0);
    char line[1024];
    const ssize_t n = ::read(fd, line, sizeof(line) - 1);
    ::close(fd);
    if (n <= 0)
        return 0;
    line[n] = 0;
    // The name in parentheses may hold spaces; the fields follow its end.
    const char* field = std::strrchr(line, ')');
    if (field && (field[1] != ' ' || field[2] == 'Z' || field[2] == 'X'))
        return 0;
    for (int i = 2; field && i < 22; ++i)
        field = std::strchr(field + 1, ' ');
    return field ? std::strtoull(field + 1, nullptr, 10) : ~uint64_t(0);
}

uint64_t Me()
{
    thread_local const uint64_t me = [] {
        const uint32_t tid = (uint32_t)::gettid();
        const uint64_t start = TaskStart("/proc/thread-self/stat");
        return (uint64_t((uint32_t)start) << 32) | tid;
    }();
    return me;
}

bool OwnerLives(uint64_t owner)
{
    char path[64];
    std::snprintf(path, sizeof(path), "/proc/%u/stat", (unsigned)(uint32_t)owner);
    const uint64_t start = TaskStart(path);
    if (start == ~uint64_t(0))
        return true;
    return start != 0 && (uint32_t)start == (uint32_t)(owner >> 32);
}

long Futex(std::atomic<uint32_t>* word, int operation, uint32_t value, const timespec* timeout)
{
    // Not the private form: the word may be shared with other processes.
    return ::syscall(SYS_futex, reinterpret_cast<uint32_t*>(word), operation, value, timeout, nullptr, 0);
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
        TMutexState& mutex = State();
        const uint64_t me = Me();
        if (mutex.owner.load() == me) {
            if (mutex.count == UINT32_MAX) {
                SetLastError(ERROR_NOT_ENOUGH_MEMORY);
                return WAIT_FAILED;
            }
            ++mutex.count;
            return WAIT_OBJECT_0;
        }
        const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(milliseconds);
        for (;;) {
            const uint32_t releases = mutex.releases.load();
            uint64_t owner = 0;
            if (mutex.owner.compare_exchange_strong(owner, me)) {
                mutex.count = 1;
                return WAIT_OBJECT_0;
            }
            // An owner that ended holding it leaves it to the first waiter
            // that notices.
            if (!OwnerLives(owner) && mutex.owner.compare_exchange_strong(owner, me)) {
                mutex.count = 1;
                return WAIT_ABANDONED;
            }
            DWORD slice = kOwnerCheckMilliseconds;
            if (milliseconds != INFINITE) {
                const auto now = std::chrono::steady_clock::now();
                if (now >= end)
                    return WAIT_TIMEOUT;
                const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(end - now).count() + 1;
                slice = (DWORD)std::min<long long>(slice, left);
            }
            const timespec timeout{slice / 1000, long(slice % 1000) * 1000000};
            mutex.sleepers.fetch_add(1);
            if (mutex.owner.load() != 0)
                Futex(&mutex.releases, FUTEX_WAIT, releases, &timeout);
            mutex.sleepers.fetch_sub(1);
        }
    }

    BOOL Release()
    {
        TMutexState& mutex = State();
        if (mutex.owner.load() != Me()) {
            SetLastError(ERROR_NOT_OWNER);
            return FALSE;
        }
        if (--mutex.count > 0)
            return TRUE;
        mutex.owner.store(0);
        mutex.releases.fetch_add(1);
        // Every sleeper wakes, so one killed after it was woken cannot keep
        // the others asleep; one of them takes it.
        if (mutex.sleepers.load() != 0)
            Futex(&mutex.releases, FUTEX_WAKE, INT_MAX, nullptr);
        return TRUE;
    }

private:
    TMutexState& State() { return *static_cast<TMutexState*>(m_object->State()); }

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
