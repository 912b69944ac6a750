#pragma once
// The agent's listening socket on a thread of its own. It accepts each
// connection as soon as it comes and tells who sent it while the sender still
// holds its end, whatever the engine page's thread is busy with (a conversion
// keeps that thread for seconds, and a sender may let go of its end soon
// after its last byte); the page takes the connections over through a window
// message and reads them there.
#include <atomic>
#include <deque>
#include <mutex>
#include <thread>

#include "platform/mfc/String.h"
#include "platform/win32/Types.h"
#include "platform/winsock/WinSock.h"

// A connection accepted for the page, or one that was lost on the way.
struct TJobConnection
{
    SOCKET socket = INVALID_SOCKET;   // INVALID_SOCKET: lost, for the reason given
    CString senderAccount;
    CString lostReason;
};

class CJobListener
{
public:
    CJobListener() = default;
    ~CJobListener();
    CJobListener(const CJobListener&) = delete;
    CJobListener& operator=(const CJobListener&) = delete;

    // Listens on 127.0.0.1:port and starts accepting; each connection taken
    // or lost posts the message to the window. FALSE with the reason in
    // GetLastErrorText, nothing left open.
    BOOL Start(DWORD port, HWND window, UINT message);
    // Ends the thread and closes the listener and what the page has not taken.
    void Stop();
    // The oldest connection the page has not taken yet; FALSE when none.
    BOOL TakeConnection(TJobConnection& connection);
    const CString& GetLastErrorText() const { return m_lastError; }

private:
    BOOL Fail(const CString& error);
    void Run();
    void AcceptPending();
    void Identify(SOCKET accepted);
    void Hand(const TJobConnection& connection);

    // Waits on the listener, or as long as a back-off lasts, until the
    // listener is readable (TRUE) or the thread is to end.
    BOOL Wait(int milliseconds, BOOL listener);
    BOOL CreateWakeSocket();

    SOCKET m_socket = INVALID_SOCKET;
    // A datagram socket connected to itself: no other process can send to
    // it, and a byte sent by Stop ends a wait of the thread at once.
    SOCKET m_wake = INVALID_SOCKET;
    std::atomic<bool> m_stop{false};
    std::thread m_thread;
    HWND m_window = NULL;
    UINT m_message = 0;
    std::mutex m_lock;
    std::deque<TJobConnection> m_connections;
    CString m_lastError;
};
