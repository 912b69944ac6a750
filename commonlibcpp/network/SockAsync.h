#pragma once
// A CSock with a worker thread that watches its socket and reports accepted
// connections, received data and the end of the connection, to a callback or
// the object's virtual handlers (callback mode), or as messages sent to a
// window (message mode). The worker waits on the socket and on a wake-up socket
// of its own, so it reacts to data at once without spinning, and an owner that
// closes or stops the object wakes it, waits until it has ended and only then
// closes the socket: the worker never touches a descriptor its owner closed.
// The object cannot be copied: a copy would hold the same worker and socket,
// and each of the two would stop that worker and close that socket on its
// own; one worker and one socket must have exactly one owner.
#include <atomic>
#include <memory>
#include <mutex>

#include "network/Sock.h"
#include "platform/win32/Thread.h"
#include "platform/win32/Types.h"

enum AsyncEventCode : int {
    AsyncEventReceive = 1,   // data: the receive buffer, count: the bytes received
    AsyncEventClose = 3,     // data: the receive buffer, count: 0
    AsyncEventAccept = 4,    // data: the new CSockAsync, count: the low 32 bits of the user value
};

typedef void (*AsyncCallback)(int event, UINT_PTR userValue, void* data, DWORD count);

class CSockAsync : public CSock
{
public:
    explicit CSockAsync(LPCTSTR name = "");
    CSockAsync(SOCKET socket, LPCTSTR name);
    // Stops the worker and closes the socket.
    virtual ~CSockAsync();
    CSockAsync(const CSockAsync&) = delete;
    CSockAsync& operator=(const CSockAsync&) = delete;

    // Callback mode without a callback: these run on the worker thread. The
    // accepted object belongs to the handler; it holds no socket when the
    // accept failed.
    virtual void OnAccept(UINT_PTR userValue, CSockAsync* accepted);
    virtual void OnClose(UINT_PTR userValue);
    virtual void OnReceive(UINT_PTR userValue, const BYTE* buffer, DWORD count);

    // Only while no worker runs (FALSE otherwise, or for a size below 1).
    BOOL SetBufferSize(int size);
    // FALSE with WSAENOTSOCK without a socket, SockErrorAsyncStarted while a
    // worker runs, SockErrorAsyncCreate when the thread cannot be made.
    BOOL StartAsyncCallback(AsyncCallback callback, UINT_PTR userValue);
    // Each event is sent (SendMessage) and answered before the worker goes
    // on: accept (0, the new object), data (count, buffer), and close (0, 0)
    // after the socket was closed. The window procedure may close or delete
    // the object while it handles any of them.
    BOOL StartAsyncMessage(HWND window, UINT receiveMessage, UINT closeMessage, UINT acceptMessage);
    // Ends the worker and waits for it; the socket stays open. From the
    // worker itself (inside an event) it only lets the worker go. TRUE.
    BOOL StopAsync();
    // Stops the worker, then closes the socket; the result is CSock::Close's.
    BOOL Close();
    BOOL IsAsyncRunning() const;

private:
    static DWORD WINAPI AsyncCallbackThreadProc(LPVOID parameter);
    static DWORD WINAPI AsyncMessageThreadProc(LPVOID parameter);
    BOOL Start(LPTHREAD_START_ROUTINE procedure, LPCTSTR operation);
    DWORD RunWorker(bool messageMode);
    // Waits for data or the wake-up; false when the worker is to end.
    bool WaitForEvent();
    // A short pause after an accept that failed for want of descriptors or
    // buffers, cut short by the wake-up; false when the worker is to end.
    bool WaitOutShortage(const std::shared_ptr<std::atomic<bool>>& stop);
    // false when the owner stopped the worker meanwhile (the object may then
    // be gone, so the worker leaves without touching it).
    bool RaiseAccept(bool messageMode, CSockAsync* accepted, const std::shared_ptr<std::atomic<bool>>& stop);
    bool RaiseReceive(bool messageMode, DWORD count, const std::shared_ptr<std::atomic<bool>>& stop);
    bool SendEvent(UINT message, WPARAM wParam, LPARAM lParam, const std::shared_ptr<std::atomic<bool>>& stop);
    // The peer closed or too many receives failed: the close event and the
    // closing of the socket, in the order of the mode.
    void EndFromWorker(bool messageMode);
    // From the worker: closes the socket and lets the worker go, unless the
    // owner is stopping it meanwhile.
    void CloseFromWorker();
    void ReleaseWorker();

    mutable std::mutex m_lock;   // the worker handle and the hand-over of the socket
    HANDLE m_hThreadAsync = NULL;
    std::unique_ptr<BYTE[]> m_buffer;
    int m_bufferSize = 500;
    DWORD m_readFailures = 0;
    AsyncCallback m_callback = nullptr;
    UINT_PTR m_userValue = 0;
    HWND m_window = NULL;
    UINT m_receiveMessage = 0;
    UINT m_closeMessage = 0;
    UINT m_acceptMessage = 0;
    bool m_messageMode = false;
    // Shared with the worker, which may outlive the object by the return of
    // its last message.
    std::shared_ptr<std::atomic<bool>> m_stop = std::make_shared<std::atomic<bool>>(false);
    std::atomic<bool> m_inSend{false};
    SOCKET m_wake = INVALID_SOCKET;
};
