// Stands in for the thread functions of the Windows API over std::thread.
#include "platform/win32/Thread.h"

#include <unistd.h>

#include <chrono>
#include <condition_variable>
#include <mutex>
#include <system_error>
#include <thread>

namespace {

// Shared by the running thread and its handle, so either may go first.
struct ThreadState {
    std::mutex lock;
    std::condition_variable changed;
    DWORD id = 0;
    bool done = false;
    DWORD exitCode = STILL_ACTIVE;
};

class ThreadObject : public QvHandleObject
{
public:
    explicit ThreadObject(std::shared_ptr<ThreadState> state) : m_state(std::move(state)) {}

    DWORD Wait(DWORD milliseconds) override
    {
        std::unique_lock<std::mutex> guard(m_state->lock);
        auto isDone = [this] { return m_state->done; };
        if (milliseconds == INFINITE)
            m_state->changed.wait(guard, isDone);
        else if (!m_state->changed.wait_for(guard, std::chrono::milliseconds(milliseconds), isDone))
            return WAIT_TIMEOUT;
        return WAIT_OBJECT_0;
    }

    DWORD ExitCode()
    {
        std::lock_guard<std::mutex> guard(m_state->lock);
        return m_state->exitCode;
    }

private:
    std::shared_ptr<ThreadState> m_state;
};

} // namespace

extern "C" HANDLE WINAPI CreateThread(LPSECURITY_ATTRIBUTES, SIZE_T, LPTHREAD_START_ROUTINE start, LPVOID parameter,
                                      DWORD creationFlags, LPDWORD threadId)
{
    constexpr DWORD kCreateSuspended = 0x00000004;
    if (!start || (creationFlags & kCreateSuspended)) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return NULL;
    }
    auto state = std::make_shared<ThreadState>();
    try {
        std::thread([state, start, parameter] {
            {
                std::lock_guard<std::mutex> guard(state->lock);
                state->id = (DWORD)::gettid();
            }
            state->changed.notify_all();
            DWORD code = start(parameter);
            {
                std::lock_guard<std::mutex> guard(state->lock);
                state->exitCode = code;
                state->done = true;
            }
            state->changed.notify_all();
        }).detach();
    } catch (const std::system_error&) {
        SetLastError(ERROR_NOT_ENOUGH_MEMORY);
        return NULL;
    }
    // The id is known only once the thread runs; waiting for it makes the id
    // handed back valid at once.
    DWORD id;
    {
        std::unique_lock<std::mutex> guard(state->lock);
        state->changed.wait(guard, [&state] { return state->id != 0; });
        id = state->id;
    }
    if (threadId)
        *threadId = id;
    return QvNewHandle(std::make_shared<ThreadObject>(state));
}

extern "C" BOOL WINAPI GetExitCodeThread(HANDLE thread, LPDWORD exitCode)
{
    std::shared_ptr<ThreadObject> object = QvHandleAs<ThreadObject>(thread);
    if (!object)
        return FALSE;
    if (!exitCode) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    *exitCode = object->ExitCode();
    return TRUE;
}

extern "C" DWORD WINAPI GetCurrentThreadId(void)
{
    return (DWORD)::gettid();
}
