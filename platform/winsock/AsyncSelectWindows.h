#pragma once
// What WSAAsyncSelect needs of the windows, which stand above the sockets: the
// message loop of a window's thread, which watches descriptors for it, and the
// posting of a window message. The windows hand themselves over when the first
// thread's message queue is made; before that there is no window to post to.
// Inside the platform library only (not exported).
#include <functional>
#include <memory>

#include "platform/win32/Types.h"

// The message loop of one window's thread.
class QvSocketLoop
{
public:
    virtual ~QvSocketLoop() = default;
    // The loop polls fd for events and calls ready on its own thread with
    // what poll reported; setting a watch again replaces it. Once the thread
    // has ended, nothing is watched.
    virtual void Watch(int fd, short events, std::function<void(short)> ready) = 0;
    virtual void Unwatch(int fd) = 0;
};

class QvAsyncSelectWindows
{
public:
    // The loop of the window's thread; null when it is no window or its
    // thread has ended.
    virtual std::shared_ptr<QvSocketLoop> LoopOf(HWND window) = 0;
    // As PostMessage: false when the window is gone.
    virtual bool Post(HWND window, UINT message, WPARAM wParam, LPARAM lParam) = 0;

protected:
    ~QvAsyncSelectWindows() = default;
};

void QvSetAsyncSelectWindows(QvAsyncSelectWindows* windows);
