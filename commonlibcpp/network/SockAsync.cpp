#include "network/SockAsync.h"

#include <string>

#include "logging/LogIf.h"
#include "network/SockLog.h"
#include "platform/ui/Window.h"
#include "platform/win32/File.h"
#include "platform/win32/Thread.h"

namespace {

// The object whose worker runs on this thread, so that a stop or a close from
// inside an event is known to come from the worker itself.
thread_local const CSockAsync* t_worker = nullptr;

// Failed receives in a row after which the worker gives the connection up.
const DWORD kReadFailureLimit = 10;

// An accept that fails for want of descriptors or buffers leaves the
// connection waiting, so the listening socket stays readable: without a
// pause the worker would take a core trying again until the shortage ends.
const int kShortageBackOffMs = 100;

bool IsShortage(int error)
{
    return error == WSAEMFILE || error == WSAENOBUFS;
}

// A UDP socket on loopback connected to itself: a datagram it sends wakes a
// wait on it, as a socket, beside the worker's socket. Being connected, it
// takes datagrams from itself only, so no other program can wake the worker.
SOCKET OpenWakeSocket()
{
    SOCKET wake = socket(AF_INET, SOCK_DGRAM, IPPROTO_UDP);
    if (wake == INVALID_SOCKET)
        return INVALID_SOCKET;
    SOCKADDR_IN self{};
    self.sin_family = AF_INET;
    self.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    int length = sizeof self;
    // The owner's wake-up never blocks; one datagram is all it sends.
    u_long nonBlocking = 1;
    if (bind(wake, (SOCKADDR*)&self, sizeof self) != 0 || getsockname(wake, (SOCKADDR*)&self, &length) != 0 ||
        connect(wake, (SOCKADDR*)&self, sizeof self) != 0 || ioctlsocket(wake, FIONBIO, &nonBlocking) != 0) {
        closesocket(wake);
        return INVALID_SOCKET;
    }
    return wake;
}

} // namespace

CSockAsync::CSockAsync(LPCTSTR name) : CSock(name), m_buffer(new BYTE[500])
{
    QV_LOG(GetSockLogger(), LogLevelTrace, "%s Async::CSockAsync()", GetName());
}

CSockAsync::CSockAsync(SOCKET socket, LPCTSTR name) : CSock(socket, name), m_buffer(new BYTE[500])
{
    QV_LOG(GetSockLogger(), LogLevelTrace, "%s Async::CSockAsync(SOCKET)", GetName());
}

CSockAsync::~CSockAsync()
{
    QV_LOG(GetSockLogger(), LogLevelTrace, "%s Async::~CSockAsync()", GetName());
    Close();
}

void CSockAsync::OnAccept(UINT_PTR, CSockAsync*)
{
    QV_LOG(GetSockLogger(), LogLevelTrace, "CSockAsync::OnAccept\n");
}

void CSockAsync::OnClose(UINT_PTR)
{
    QV_LOG(GetSockLogger(), LogLevelTrace, "CSockAsync::OnClose\n");
}

void CSockAsync::OnReceive(UINT_PTR, const BYTE*, DWORD)
{
    QV_LOG(GetSockLogger(), LogLevelTrace, "CSockAsync::OnReceive\n");
}

BOOL CSockAsync::SetBufferSize(int size)
{
    if (size < 1 || IsAsyncRunning())
        return FALSE;
    m_buffer.reset(new BYTE[size]);
    m_bufferSize = size;
    return TRUE;
}

BOOL CSockAsync::IsAsyncRunning() const
{
    std::lock_guard<std::mutex> guard(m_lock);
    return m_hThreadAsync != NULL;
}

BOOL CSockAsync::StartAsyncCallback(AsyncCallback callback, UINT_PTR userValue)
{
    if (!HasSocket() || IsAsyncRunning()) {
        SetLastErrorCode(HasSocket() ? (int)SockErrorAsyncStarted : (int)WSAENOTSOCK);
        QV_LOG(GetSockLogger(), LogLevelError,
               "%s Async::StartAsyncCallback error %s", GetName(), (LPCTSTR)GetLastErrorText());
        return FALSE;
    }
    m_callback = callback;
    m_userValue = userValue;
    m_messageMode = false;
    return Start(AsyncCallbackThreadProc, "StartAsyncCallback");
}

BOOL CSockAsync::StartAsyncMessage(HWND window, UINT receiveMessage, UINT closeMessage, UINT acceptMessage)
{
    if (!HasSocket() || IsAsyncRunning()) {
        SetLastErrorCode(HasSocket() ? (int)SockErrorAsyncStarted : (int)WSAENOTSOCK);
        QV_LOG(GetSockLogger(), LogLevelError,
               "%s Async::StartAsyncMessage error %s", GetName(), (LPCTSTR)GetLastErrorText());
        return FALSE;
    }
    m_window = window;
    m_receiveMessage = receiveMessage;
    m_closeMessage = closeMessage;
    m_acceptMessage = acceptMessage;
    m_messageMode = true;
    return Start(AsyncMessageThreadProc, "StartAsyncMessage");
}

BOOL CSockAsync::Start(LPTHREAD_START_ROUTINE procedure, LPCTSTR operation)
{
    m_wake = OpenWakeSocket();
    if (m_wake == INVALID_SOCKET) {
        SetLastErrorCode(SockErrorAsyncCreate);
        QV_LOG(GetSockLogger(), LogLevelError,
               "%s Async::%s error %s", GetName(), operation, (LPCTSTR)GetLastErrorText());
        return FALSE;
    }
    m_stop = std::make_shared<std::atomic<bool>>(false);
    m_inSend = false;
    m_readFailures = 0;
    std::lock_guard<std::mutex> guard(m_lock);
    m_hThreadAsync = CreateThread(NULL, 0, procedure, this, 0, NULL);
    if (m_hThreadAsync == NULL) {
        closesocket(m_wake);
        m_wake = INVALID_SOCKET;
        SetLastErrorCode(SockErrorAsyncCreate);
        QV_LOG(GetSockLogger(), LogLevelError,
               "%s Async::%s error %s", GetName(), operation, (LPCTSTR)GetLastErrorText());
        return FALSE;
    }
    return TRUE;
}

DWORD WINAPI CSockAsync::AsyncCallbackThreadProc(LPVOID parameter)
{
    return static_cast<CSockAsync*>(parameter)->RunWorker(false);
}

DWORD WINAPI CSockAsync::AsyncMessageThreadProc(LPVOID parameter)
{
    return static_cast<CSockAsync*>(parameter)->RunWorker(true);
}

bool CSockAsync::WaitForEvent()
{
    // Bytes the TLS layer holds already are not seen by a wait on the socket.
    if (IsTlsMode() && IsReadable(0, 0))
        return !*m_stop;
    for (;;) {
        WSAPOLLFD ready[2] = {{GetSocket(), POLLRDNORM, 0}, {m_wake, POLLRDNORM, 0}};
        const int result = WSAPoll(ready, 2, -1);
        if (*m_stop)
            return false;
        if (result > 0 && ready[0].revents != 0)
            return true;
        if (result == SOCKET_ERROR)
            return false;
    }
}

bool CSockAsync::WaitOutShortage(const std::shared_ptr<std::atomic<bool>>& stop)
{
    if (*stop)
        return false;
    WSAPOLLFD wake = {m_wake, POLLRDNORM, 0};
    WSAPoll(&wake, 1, kShortageBackOffMs);
    return !*stop;
}

DWORD CSockAsync::RunWorker(bool messageMode)
{
    t_worker = this;
    const std::shared_ptr<std::atomic<bool>> stop = m_stop;
    const char* procedure = messageMode ? "AsyncMessageThreadProc" : "AsyncCallbackThreadProc";
    // The last lines may come after the object is gone (a handler may delete
    // it), so they use copies.
    const std::string name = GetName();
    QV_LOG(GetSockLogger(), LogLevelTrace, messageMode ?
           "%s Async::%s started pParam=%08lXh\n" : "%s Async::%s started pParam=%08lXh",
           name.c_str(), procedure, (unsigned long)(UINT_PTR)this);
    while (!*stop && HasSocket()) {
        if (!WaitForEvent())
            break;
        if (IsListening()) {
            CSockAsync* accepted = new CSockAsync("Accept");
            const bool shortage = !Accept(*accepted, "") && IsShortage(GetLastErrorCode());
            if (!RaiseAccept(messageMode, accepted, stop))
                break;
            if (shortage && !WaitOutShortage(stop))
                break;
            continue;
        }
        int count = 0;
        BOOL received = Recv(m_buffer.get(), m_bufferSize, count);
        if (received && count > 0) {
            // Data that came is handed on, even to an owner that is stopping.
            m_readFailures = 0;
            if (!RaiseReceive(messageMode, (DWORD)count, stop))
                break;
            continue;
        }
        // An owner that stops the worker may have ended the stream itself.
        if (*stop)
            break;
        if (received) {
            m_readFailures = 0;
            EndFromWorker(messageMode);
            break;
        }
        QV_LOG(GetSockLogger(), LogLevelError,
               "%s Async::%s error %s%s", name.c_str(), procedure, (LPCTSTR)GetLastErrorText(),
               messageMode ? "\n" : "");
        if (++m_readFailures > kReadFailureLimit) {
            SetLastErrorCode(SockErrorAsyncReadErrors);
            QV_LOG(GetSockLogger(), LogLevelError,
                   "%s Async::%s error %s\n", name.c_str(), procedure, (LPCTSTR)GetLastErrorText());
            EndFromWorker(messageMode);
            break;
        }
    }
    QV_LOG(GetSockLogger(), LogLevelTrace, "%s Async::%s terminated\n", name.c_str(), procedure);
    t_worker = nullptr;
    return 0;
}

bool CSockAsync::SendEvent(UINT message, WPARAM wParam, LPARAM lParam, const std::shared_ptr<std::atomic<bool>>& stop)
{
    m_inSend = true;
    SendMessageA(m_window, message, wParam, lParam);
    // An owner that stopped the worker from inside the handler may have
    // deleted the object already.
    if (*stop)
        return false;
    m_inSend = false;
    return true;
}

bool CSockAsync::RaiseAccept(bool messageMode, CSockAsync* accepted, const std::shared_ptr<std::atomic<bool>>& stop)
{
    if (messageMode)
        return SendEvent(m_acceptMessage, 0, (LPARAM)accepted, stop);
    if (m_callback)
        m_callback(AsyncEventAccept, m_userValue, accepted, (DWORD)m_userValue);
    else
        OnAccept(m_userValue, accepted);
    return true;
}

bool CSockAsync::RaiseReceive(bool messageMode, DWORD count, const std::shared_ptr<std::atomic<bool>>& stop)
{
    if (messageMode)
        return SendEvent(m_receiveMessage, count, (LPARAM)m_buffer.get(), stop);
    if (m_callback)
        m_callback(AsyncEventReceive, m_userValue, m_buffer.get(), count);
    else
        OnReceive(m_userValue, m_buffer.get(), count);
    return true;
}

void CSockAsync::EndFromWorker(bool messageMode)
{
    if (messageMode) {
        const HWND window = m_window;
        const UINT closeMessage = m_closeMessage;
        CloseFromWorker();
        SendMessageA(window, closeMessage, 0, 0);
        return;
    }
    if (m_callback)
        m_callback(AsyncEventClose, m_userValue, m_buffer.get(), 0);
    else
        OnClose(m_userValue);
    CloseFromWorker();
}

void CSockAsync::CloseFromWorker()
{
    std::lock_guard<std::mutex> guard(m_lock);
    // An owner that is stopping the worker closes the socket once it ended.
    if (*m_stop)
        return;
    QV_LOG(GetSockLogger(), LogLevelTrace, "%s Async::Close()", GetName());
    CSock::Close();
    QV_LOG(GetSockLogger(), LogLevelTrace, "%s Async::StopAsync()", GetName());
    if (m_hThreadAsync != NULL) {
        QV_LOG(GetSockLogger(), LogLevelTrace, "%s Async::StopAsync() m_hThreadAsync!=0", GetName());
        ReleaseWorker();
    }
}

// With the lock held: the handle and the wake-up socket go; the worker, if it
// still runs, touches neither again.
void CSockAsync::ReleaseWorker()
{
    CloseHandle(m_hThreadAsync);
    m_hThreadAsync = NULL;
    closesocket(m_wake);
    m_wake = INVALID_SOCKET;
}

BOOL CSockAsync::StopAsync()
{
    QV_LOG(GetSockLogger(), LogLevelTrace, "%s Async::StopAsync()", GetName());
    HANDLE worker = NULL;
    {
        std::lock_guard<std::mutex> guard(m_lock);
        if (m_hThreadAsync == NULL)
            return TRUE;
        QV_LOG(GetSockLogger(), LogLevelTrace, "%s Async::StopAsync() m_hThreadAsync!=0", GetName());
        *m_stop = true;
        // From inside an event, or from the window procedure while it answers
        // the worker's message: the worker cannot end before this returns, so
        // it is let go, and leaves when its event returns.
        const bool inWorkersMessage = m_messageMode && m_inSend && InSendMessage() &&
                                      GetWindowThreadProcessId(m_window, NULL) == GetCurrentThreadId();
        if (t_worker == this || inWorkersMessage) {
            ReleaseWorker();
            return TRUE;
        }
        const char wake = 1;
        send(m_wake, &wake, 1, 0);
        // A TLS read blocks inside the TLS layer; ending the stream ends it.
        if (IsTlsMode() && HasSocket())
            shutdown(GetSocket(), SD_BOTH);
        worker = m_hThreadAsync;
    }
    // A worker may be waiting for this very thread to answer its message, so
    // the wait answers sent messages meanwhile.
    while (WaitForSingleObject(worker, m_messageMode ? 10 : INFINITE) == WAIT_TIMEOUT) {
        MSG message;
        PeekMessageA(&message, NULL, 0, 0, PM_NOREMOVE);
    }
    QV_LOG(GetSockLogger(), LogLevelTrace, "%s Async::StopAsync() thread terminated", GetName());
    std::lock_guard<std::mutex> guard(m_lock);
    ReleaseWorker();
    return TRUE;
}

BOOL CSockAsync::Close()
{
    if (t_worker == this) {
        CloseFromWorker();
        return TRUE;
    }
    QV_LOG(GetSockLogger(), LogLevelTrace, "%s Async::Close()", GetName());
    StopAsync();
    return CSock::Close();
}
