#pragma once
// The monitor's ends of the agent connections whose jobs have been handed
// over whole. The agent learns who sent a job from the sender's end of the
// connection, so each end stays open until the agent has closed its own, at
// most a few seconds; this happens on a thread of the closer's own, so that
// an agent that is late to close holds no port and no later job.
#include <condition_variable>
#include <mutex>
#include <thread>
#include <vector>

#include "platform/mfc/String.h"
#include "platform/win32/Types.h"
#include "platform/winsock/WinSock.h"

class CUsrCloser
{
public:
    // How long an end waits for the agent to close.
    static const DWORD WaitForAgentMs = 5000;

    // The monitor's one closer, made at its first use.
    static CUsrCloser& Get();

    CUsrCloser() = default;
    // Closes every end still held at once.
    ~CUsrCloser();
    CUsrCloser(const CUsrCloser&) = delete;
    CUsrCloser& operator=(const CUsrCloser&) = delete;

    // Takes the connection, whose sending side has been shut down; it is
    // closed once the agent has closed its end, or after WaitForAgentMs.
    void Add(SOCKET socket, unsigned sequence, const CString& name);

private:
    struct TEnd {
        SOCKET socket;
        unsigned sequence;
        CString name;
        DWORD added;
    };

    void Run();
    // Whether the agent has closed the end (what it sent is dropped).
    static BOOL AgentClosed(SOCKET socket);

    std::mutex m_lock;
    std::condition_variable m_changed;
    std::vector<TEnd> m_ends;
    std::thread m_thread;
    bool m_stopping = false;
};
