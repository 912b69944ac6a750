/*
 * Keeps one channel handle and passes it to the function pointers of the binding given at
 * construction. Open stores the handle, the transfer calls use it, and Close or the destructor
 * gives it back. Each operation checks that the library is loaded before it uses a pointer. The
 * binding is held by reference, so it must outlive the channel.
 */
#include "VirtualChannel.h"

#include <cstring>

#include "CtxApi.h"
#include "VdpApi.h"
#include "WtsApi.h"

CSessionVirtualChannel::~CSessionVirtualChannel()
{
    // After Close the handle is null, so a channel isn't closed twice.
    if (m_channel && m_api.IsLibraryLoaded())
        m_api.Functions().VirtualChannelClose(m_channel);
}

BOOL CSessionVirtualChannel::Open(DWORD sessionId, LPCTSTR name)
{
    if (!m_api.IsLibraryLoaded())
        return FALSE;
    char channelName[128];
    // A null name becomes an empty one. strncpy writes no ending zero when the name has 127
    // characters or more, so the next line sets it: of 130 characters, 127 are kept.
    strncpy(channelName, name ? name : "", 127);
    channelName[127] = 0;
    m_channel = m_api.Functions().VirtualChannelOpen(m_api.GetServerHandle(), sessionId, channelName);
    return m_channel != nullptr;
}

BOOL CSessionVirtualChannel::Close()
{
    if (!m_api.IsLibraryLoaded())
        return FALSE;
    const BOOL result = m_api.Functions().VirtualChannelClose(m_channel);
    // Forgotten even if the library reports failure, so IsOpen turns false and the destructor
    // won't try again.
    m_channel = nullptr;
    return result;
}

BOOL CSessionVirtualChannel::Read(DWORD timeOutMs, BYTE* buffer, DWORD size, DWORD& bytesRead)
{
    // Starts at 0 so that bytesRead is defined when the library isn't loaded and the call is
    // skipped.
    ULONG count = 0;
    const BOOL result = m_api.IsLibraryLoaded() &&
                        m_api.Functions().VirtualChannelRead(m_channel, timeOutMs, reinterpret_cast<PCHAR>(buffer),
                                                             size, &count);
    bytesRead = DWORD(count);
    return result;
}

BOOL CSessionVirtualChannel::Write(const BYTE* data, DWORD size, DWORD& bytesWritten)
{
    ULONG count = 0;
    const BOOL result = m_api.IsLibraryLoaded() &&
                        m_api.Functions().VirtualChannelWrite(
                            m_channel, reinterpret_cast<PCHAR>(const_cast<BYTE*>(data)), size, &count);
    bytesWritten = DWORD(count);
    return result;
}

BOOL CSessionVirtualChannel::PurgeInput()
{
    return m_api.IsLibraryLoaded() && m_api.Functions().VirtualChannelPurgeInput(m_channel);
}

BOOL CSessionVirtualChannel::PurgeOutput()
{
    return m_api.IsLibraryLoaded() && m_api.Functions().VirtualChannelPurgeOutput(m_channel);
}

BOOL CSessionVirtualChannel::Query(DWORD virtualClass, PVOID* buffer, DWORD* size)
{
    // Without the library, buffer and size are left untouched, so look at them only after success.
    return m_api.IsLibraryLoaded() &&
           m_api.Functions().VirtualChannelQuery(m_channel, WTS_VIRTUAL_CLASS(virtualClass), buffer, size);
}

// The three constructors are defined here because converting the binding to CSessionApi needs its
// full class, which the header only declares.
CWtsVirtualChannel::CWtsVirtualChannel(CWtsApi& api) : CSessionVirtualChannel(api)
{
}

CCtxVirtualChannel::CCtxVirtualChannel(CCtxApi& api) : CSessionVirtualChannel(api)
{
}

CVdpVirtualChannel::CVdpVirtualChannel(CVdpApi& api) : CSessionVirtualChannel(api)
{
}
