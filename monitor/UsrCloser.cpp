/*
 * Holds handed-over sockets in a list and closes each one when the peer has closed or its time is
 * up. Add fills the list from the callers' threads and starts the worker on first use; Run polls
 * the list there. One mutex guards the list and the stop flag, and the destructor must stop and
 * join the worker before it closes what is left.
 */
#include "UsrCloser.h"

#include <chrono>

#include "MonitorLog.h"
#include "network/Sock.h"
#include "platform/win32/Time.h"

namespace {

// How often the ends are looked at.
const auto PollPeriod = std::chrono::milliseconds(20);

CLogger& Log()
{
    return MonitorLog::MonitorQuorvane();
}

} // namespace

CUsrCloser& CUsrCloser::Get()
{
    static CUsrCloser closer;
    return closer;
}

CUsrCloser::~CUsrCloser()
{
    {
        std::lock_guard<std::mutex> guard(m_lock);
        m_stopping = true;
    }
    m_changed.notify_all();
    if (m_thread.joinable())
        m_thread.join();
    for (const TEnd& end : m_ends)
        closesocket(end.socket);
}

void CUsrCloser::Add(SOCKET socket, unsigned sequence, const CString& name)
{
    {
        std::lock_guard<std::mutex> guard(m_lock);
        m_ends.push_back(TEnd{socket, sequence, name, GetTickCount()});
        if (!m_thread.joinable())
            m_thread = std::thread([this] { Run(); });
    }
    m_changed.notify_all();
}

BOOL CUsrCloser::AgentClosed(SOCKET socket)
{
    char ignored[256];
    while (CSock::WaitSocketReadable(socket, 0) == 1) {
        const int received = recv(socket, ignored, sizeof(ignored), 0);
        // Zero is an orderly close and a negative result an error; either way nothing more will
        // come from the agent.
        if (received <= 0)
            return TRUE;
    }
    return FALSE;
}

void CUsrCloser::Run()
{
    std::unique_lock<std::mutex> guard(m_lock);
    while (!m_stopping) {
        if (m_ends.empty()) {
            m_changed.wait(guard, [this] { return m_stopping || !m_ends.empty(); });
            continue;
        }
        for (size_t i = 0; i < m_ends.size();) {
            const TEnd& end = m_ends[i];
            const BOOL closed = AgentClosed(end.socket);
            // Unsigned subtraction survives the tick counter's wrap: added at 0xFFFFFF00 and now
            // 0x100 gives 512 ms.
            const BOOL late = !closed && GetTickCount() - end.added >= WaitForAgentMs;
            if (!closed && !late) {
                ++i;
                continue;
            }
            if (late)
                QV_LOG_CONN(Log(), LogLevelWarn, end.sequence, "QuorvaneUSR did not close the connection within %u s",
                            (unsigned)(WaitForAgentMs / 1000));
            closesocket(end.socket);
            QV_LOG_CONN(Log(), LogLevelInfo, end.sequence, "socket '%s' closed.", (LPCTSTR)end.name);
            // The next end moves into position i, so i must not advance. The reference end is
            // invalid from here on, which is why the name is logged first.
            m_ends.erase(m_ends.begin() + (long)i);
        }
        m_changed.wait_for(guard, PollPeriod, [this] { return m_stopping; });
    }
}
