// The workstation's side of the virtual channels; see ChannelPeer.h.
#include "platform/wts/ChannelPeer.h"

#include "platform/win32/File.h"
#include "platform/wts/internal/Channel.h"

// Thin handle layer over the channel endpoint and listener objects. Listening wraps a descriptor,
// its lock and its path in a listener handle, and accepting on that gives the channel handle that
// reading and writing take. Each call checks the handle's type first and returns null or FALSE
// when it does not fit.
HANDLE QvChannelListen(DWORD sessionId, const char* name)
{
    std::string path;
    int lock = -1;
    int fd = QvListenChannel(sessionId, name ? name : "", &lock, &path);
    if (fd < 0)
        return nullptr;
    return QvNewHandle(std::make_shared<QvChannelListener>(fd, lock, path));
}

HANDLE QvChannelAccept(HANDLE listener, DWORD milliseconds)
{
    auto object = QvHandleAs<QvChannelListener>(listener);
    return object ? object->Accept(milliseconds) : nullptr;
}

BOOL QvChannelRead(HANDLE channel, DWORD milliseconds, void* buffer, DWORD size, DWORD* read)
{
    auto object = QvHandleAs<QvChannelEndpoint>(channel);
    return object ? object->ReadMessage(milliseconds, buffer, size, read) : FALSE;
}

BOOL QvChannelWrite(HANDLE channel, const void* data, DWORD size, DWORD* written)
{
    auto object = QvHandleAs<QvChannelEndpoint>(channel);
    return object ? object->WriteMessage(data, size, written) : FALSE;
}

BOOL QvChannelClose(HANDLE handle)
{
    // Both channel types are tried, so a handle of another kind is refused here and stays open.
    if (!QvHandleAs<QvChannelEndpoint>(handle) && !QvHandleAs<QvChannelListener>(handle))
        return FALSE;
    return CloseHandle(handle);
}
