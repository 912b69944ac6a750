// Stands in for the event objects of the Windows API over futex words in the
// object's page: the signalled flag, a count of the sets that waiters sleep
// on, and the number of sleepers, so a set with nobody waiting makes no call.
#include "platform/win32/Event.h"

#include <linux/futex.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <chrono>
#include <climits>

#include "platform/win32/LastError.h"
#include "platform/win32/internal/NamedObject.h"

namespace {

// Both creating and opening go through OpenEventObject, which gets the shared state from the
// named-object layer and wraps it, with the granted rights, in a CEventHandle that sets, resets
// and waits. Waiters sleep on the sets count, not on the flag. Set must store the flag before
// raising the count, and a waiter must count itself a sleeper before reading either; the
// sequentially consistent order of these atomics keeps a wake-up from being lost.
struct TEventState {
    std::atomic<uint32_t> signalled;
    // The value means nothing in itself; a waiter only asks whether it has changed since it was
    // read.
    std::atomic<uint32_t> sets;
    // A waiter killed in its sleep leaves this too high, which costs needless wake calls but loses
    // no wake-up.
    std::atomic<uint32_t> sleepers;
    uint32_t manualReset;
};
static_assert(std::atomic<uint32_t>::is_always_lock_free, "futex words must be plain words");

struct TEventStart {
    BOOL manualReset;
    BOOL initialState;
};

BOOL InitialiseEvent(CNamedObject& object, void* context)
{
    auto* event = static_cast<TEventState*>(object.State());
    const auto* start = static_cast<const TEventStart*>(context);
    event->manualReset = start->manualReset != FALSE;
    // Any nonzero BOOL is stored as 1, because Take exchanges exactly 1 for 0: a stored 5 would
    // never release an auto-reset waiter.
    event->signalled.store(start->initialState != FALSE);
    return TRUE;
}

long Futex(std::atomic<uint32_t>* word, int operation, uint32_t value, const timespec* timeout)
{
    // Not the private form: the word may be shared with other processes.
    return ::syscall(SYS_futex, reinterpret_cast<uint32_t*>(word), operation, value, timeout, nullptr, 0);
}

class CEventHandle : public QvHandleObject
{
public:
    CEventHandle(std::shared_ptr<CNamedObject> object, DWORD granted) : m_object(std::move(object)), m_granted(granted) {}

    BOOL Set()
    {
        if (!Allowed(EVENT_MODIFY_STATE))
            return FALSE;
        TEventState& event = State();
        event.signalled.store(1);
        // Raised even when the flag was already 1, so a waiter about to sleep on the older count
        // is turned back by the futex call and looks again.
        event.sets.fetch_add(1);
        // Every sleeper wakes, so one killed after it was woken cannot keep
        // the others asleep; the auto-reset flag still lets one of them pass.
        if (event.sleepers.load() != 0)
            Futex(&event.sets, FUTEX_WAKE, INT_MAX, nullptr);
        return TRUE;
    }

    BOOL Reset()
    {
        if (!Allowed(EVENT_MODIFY_STATE))
            return FALSE;
        State().signalled.store(0);
        return TRUE;
    }

    DWORD Wait(DWORD milliseconds) override
    {
        if (!Allowed(SYNCHRONIZE))
            return WAIT_FAILED;
        TEventState& event = State();
        // For INFINITE this end is meaningless and is not looked at below.
        const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(milliseconds);
        for (;;) {
            // Tried before the time is checked, so a wait of 0 is a plain poll and a signalled
            // event wins over a deadline that has passed.
            if (Take(event))
                return WAIT_OBJECT_0;
            if (milliseconds == 0)
                return WAIT_TIMEOUT;
            timespec left{};
            if (milliseconds != INFINITE) {
                const auto now = std::chrono::steady_clock::now();
                if (now >= end)
                    return WAIT_TIMEOUT;
                // FUTEX_WAIT takes a relative time, so the rest is worked out anew each round and
                // early wake-ups do not lengthen the wait. With 2250 ms left, tv_sec is 2 and
                // tv_nsec 250000000.
                const auto rest = std::chrono::duration_cast<std::chrono::nanoseconds>(end - now).count();
                left.tv_sec = rest / 1000000000;
                left.tv_nsec = rest % 1000000000;
            }
            // Counted as a sleeper before the last look, so a set after it
            // either is seen or wakes the futex.
            event.sleepers.fetch_add(1);
            // Read before the last Take: if a set comes after that look, the count no longer
            // matches and FUTEX_WAIT returns at once.
            const uint32_t sets = event.sets.load();
            const bool taken = Take(event);
            if (!taken)
                Futex(&event.sets, FUTEX_WAIT, sets, milliseconds == INFINITE ? nullptr : &left);
            event.sleepers.fetch_sub(1);
            if (taken)
                return WAIT_OBJECT_0;
        }
    }

private:
    TEventState& State() { return *static_cast<TEventState*>(m_object->State()); }

    bool Allowed(DWORD right)
    {
        if (m_granted & right)
            return true;
        SetLastError(ERROR_ACCESS_DENIED);
        return false;
    }

    // A manual-reset event is only looked at. For an auto-reset one the flag goes from 1 to 0 in
    // one atomic step, so one waiter wins it; two sets with no wait between them still release
    // just one.
    static bool Take(TEventState& event)
    {
        if (event.manualReset)
            return event.signalled.load() != 0;
        uint32_t expected = 1;
        return event.signalled.compare_exchange_strong(expected, 0);
    }

    std::shared_ptr<CNamedObject> m_object;
    DWORD m_granted;
};

HANDLE OpenEventObject(const char* name, LPSECURITY_ATTRIBUTES security, DWORD access, bool create,
                       TEventStart start)
{
    TNamedObjectRequest request{QvObjectKind::Event};
    request.name = name;
    request.security = security;
    request.desiredAccess = access;
    request.create = create;
    request.initialise = InitialiseEvent;
    request.context = &start;
    TNamedObjectResult found = QvOpenNamedObject(request);
    if (!found.object)
        return NULL;
    // The last error may carry news for the caller, such as ERROR_ALREADY_EXISTS, so it is put
    // back after QvNewHandle; if no handle could be made, the error of that failure stands.
    const DWORD error = GetLastError();
    HANDLE value = QvNewHandle(std::make_shared<CEventHandle>(found.object, found.granted));
    if (value)
        SetLastError(error);
    return value;
}

} // namespace

extern "C" HANDLE WINAPI CreateEventA(LPSECURITY_ATTRIBUTES security, BOOL manualReset, BOOL initialState, LPCSTR name)
{
    return OpenEventObject(name, security, EVENT_ALL_ACCESS, true, TEventStart{manualReset, initialState});
}

extern "C" HANDLE WINAPI CreateEventW(LPSECURITY_ATTRIBUTES security, BOOL manualReset, BOOL initialState,
                                      LPCWSTR name)
{
    return QvWithWideName(name, [&](const char* utf8) { return CreateEventA(security, manualReset, initialState, utf8); });
}

extern "C" HANDLE WINAPI OpenEventA(DWORD desiredAccess, BOOL, LPCSTR name)
{
    return OpenEventObject(name, nullptr, desiredAccess, false, TEventStart{});
}

extern "C" HANDLE WINAPI OpenEventW(DWORD desiredAccess, BOOL inheritHandle, LPCWSTR name)
{
    return QvWithWideName(name, [&](const char* utf8) { return OpenEventA(desiredAccess, inheritHandle, utf8); });
}

extern "C" BOOL WINAPI SetEvent(HANDLE event)
{
    std::shared_ptr<CEventHandle> handle = QvHandleAs<CEventHandle>(event);
    return handle ? handle->Set() : FALSE;
}

extern "C" BOOL WINAPI ResetEvent(HANDLE event)
{
    std::shared_ptr<CEventHandle> handle = QvHandleAs<CEventHandle>(event);
    return handle ? handle->Reset() : FALSE;
}
