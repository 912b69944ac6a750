#pragma once
// One virtual channel of a session, opened through a binding of a session
// library (which the channel does not own); every call is one library call
// and gives the library's result, nothing when the library is not loaded.
#include "SessionApi.h"

class CCtxApi;
class CVdpApi;
class CWtsApi;

class CSessionVirtualChannel
{
public:
    virtual ~CSessionVirtualChannel();
    CSessionVirtualChannel(const CSessionVirtualChannel&) = delete;
    CSessionVirtualChannel& operator=(const CSessionVirtualChannel&) = delete;

    // The name is cut to 127 characters.
    BOOL Open(DWORD sessionId, LPCTSTR name);
    BOOL Close();
    BOOL Read(DWORD timeOutMs, BYTE* buffer, DWORD size, DWORD& bytesRead);
    BOOL Write(const BYTE* data, DWORD size, DWORD& bytesWritten);
    BOOL PurgeInput();
    BOOL PurgeOutput();
    BOOL Query(DWORD virtualClass, PVOID* buffer, DWORD* size);
    BOOL IsOpen() const { return m_channel != nullptr; }

protected:
    explicit CSessionVirtualChannel(CSessionApi& api) : m_api(api) {}

private:
    CSessionApi& m_api;
    HANDLE m_channel = nullptr;
};

class CWtsVirtualChannel : public CSessionVirtualChannel
{
public:
    explicit CWtsVirtualChannel(CWtsApi& api);
};

class CCtxVirtualChannel : public CSessionVirtualChannel
{
public:
    explicit CCtxVirtualChannel(CCtxApi& api);
};

class CVdpVirtualChannel : public CSessionVirtualChannel
{
public:
    explicit CVdpVirtualChannel(CVdpApi& api);
};
