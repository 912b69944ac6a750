// Stands in for the event objects of the Windows API over a mutex and a
// condition variable.
#include "platform/win32/Event.h"

#include <chrono>
#include <condition_variable>
#include <mutex>

namespace {

class EventObject : public QvHandleObject
{
public:
    EventObject(bool manualReset, bool signalled) : m_manualReset(manualReset), m_signalled(signalled) {}

    void Set()
    {
        {
            std::lock_guard<std::mutex> guard(m_lock);
            m_signalled = true;
        }
        if (m_manualReset)
            m_changed.notify_all();
        else
            m_changed.notify_one();
    }

    void Reset()
    {
        std::lock_guard<std::mutex> guard(m_lock);
        m_signalled = false;
    }

    DWORD Wait(DWORD milliseconds) override
    {
        std::unique_lock<std::mutex> guard(m_lock);
        auto isSignalled = [this] { return m_signalled; };
        if (milliseconds == INFINITE)
            m_changed.wait(guard, isSignalled);
        else if (!m_changed.wait_for(guard, std::chrono::milliseconds(milliseconds), isSignalled))
            return WAIT_TIMEOUT;
        if (!m_manualReset)
            m_signalled = false;
        return WAIT_OBJECT_0;
    }

private:
    const bool m_manualReset;
    bool m_signalled;
    std::mutex m_lock;
    std::condition_variable m_changed;
};

} // namespace

extern "C" HANDLE WINAPI CreateEventA(LPSECURITY_ATTRIBUTES, BOOL manualReset, BOOL initialState, LPCSTR name)
{
    if (name != NULL) {
        SetLastError(ERROR_NOT_SUPPORTED);
        return NULL;
    }
    SetLastError(ERROR_SUCCESS);
    return QvNewHandle(std::make_shared<EventObject>(manualReset != FALSE, initialState != FALSE));
}

extern "C" BOOL WINAPI SetEvent(HANDLE event)
{
    std::shared_ptr<EventObject> object = QvHandleAs<EventObject>(event);
    if (!object)
        return FALSE;
    object->Set();
    return TRUE;
}

extern "C" BOOL WINAPI ResetEvent(HANDLE event)
{
    std::shared_ptr<EventObject> object = QvHandleAs<EventObject>(event);
    if (!object)
        return FALSE;
    object->Reset();
    return TRUE;
}
