#include "foundation/NamedPipe.h"

namespace {

CString FullName(LPCTSTR name)
{
    CString full;
    full.Format("\\\\.\\pipe\\%s", name);
    return full;
}

} // namespace

CNamedPipe::CNamedPipe() : m_name("[None]") {}

CNamedPipe::~CNamedPipe() = default;

BOOL CNamedPipe::Create(LPCTSTR name, DWORD openMode, DWORD pipeMode, DWORD maxInstances, DWORD outBufferSize,
                        DWORD inBufferSize, DWORD defaultTimeOut, LPSECURITY_ATTRIBUTES security)
{
    m_name = FullName(name);
    m_hPipe = CreateNamedPipe(m_name, openMode, pipeMode, maxInstances, outBufferSize, inBufferSize, defaultTimeOut,
                              security);
    return IsOpen();
}

BOOL CNamedPipe::Open(LPCTSTR name, DWORD desiredAccess)
{
    m_name = FullName(name);
    m_hPipe = CreateFile(m_name, desiredAccess, 0, NULL, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, NULL);
    return IsOpen();
}

void CNamedPipe::Close()
{
    if (IsOpen()) {
        CloseHandle(m_hPipe);
        m_hPipe = INVALID_HANDLE_VALUE;
    }
}

BOOL CNamedPipe::Connect(LPOVERLAPPED overlapped)
{
    return ConnectNamedPipe(m_hPipe, overlapped);
}

BOOL CNamedPipe::Disconnect()
{
    return DisconnectNamedPipe(m_hPipe);
}

BOOL CNamedPipe::Flush()
{
    return FlushFileBuffers(m_hPipe);
}

BOOL CNamedPipe::Read(LPVOID buffer, DWORD count, DWORD& read, LPOVERLAPPED overlapped)
{
    return ReadFile(m_hPipe, buffer, count, &read, overlapped);
}

BOOL CNamedPipe::Read(LPVOID buffer, DWORD& count)
{
    DWORD read = 0;
    BOOL ok = ReadFile(m_hPipe, buffer, count, &read, NULL);
    count = read;
    return ok;
}

BOOL CNamedPipe::Write(LPCVOID buffer, DWORD count, DWORD& written, LPOVERLAPPED overlapped)
{
    return WriteFile(m_hPipe, buffer, count, &written, overlapped);
}

BOOL CNamedPipe::Write(LPCVOID buffer, DWORD count)
{
    DWORD written = 0;
    return WriteFile(m_hPipe, buffer, count, &written, NULL);
}

BOOL CNamedPipe::Peek(LPVOID buffer, DWORD size, DWORD& read, DWORD& totalAvailable, DWORD& leftInMessage)
{
    return PeekNamedPipe(m_hPipe, buffer, size, &read, &totalAvailable, &leftInMessage);
}

BOOL CNamedPipe::Transact(LPVOID inBuffer, DWORD inSize, LPVOID outBuffer, DWORD outSize, DWORD& read,
                          LPOVERLAPPED overlapped)
{
    return TransactNamedPipe(m_hPipe, inBuffer, inSize, outBuffer, outSize, &read, overlapped);
}

BOOL CNamedPipe::Call(LPCTSTR name, LPVOID inBuffer, DWORD inSize, LPVOID outBuffer, DWORD outSize, DWORD& read,
                      DWORD timeOut)
{
    return CallNamedPipe(FullName(name), inBuffer, inSize, outBuffer, outSize, &read, timeOut);
}

BOOL CNamedPipe::WaitForPipe(LPCTSTR name, DWORD timeOut)
{
    return WaitNamedPipe(FullName(name), timeOut);
}

BOOL CNamedPipe::GetHandleState(LPDWORD state, LPDWORD curInstances, LPDWORD maxCollectionCount,
                                LPDWORD collectDataTimeout, LPTSTR userName, DWORD userNameSize)
{
    return GetNamedPipeHandleState(m_hPipe, state, curInstances, maxCollectionCount, collectDataTimeout, userName,
                                   userNameSize);
}

DWORD CNamedPipe::GetCollectDataTimeout()
{
    DWORD timeOut = 0;
    GetHandleState(NULL, NULL, NULL, &timeOut, NULL, 0);
    return timeOut;
}

DWORD CNamedPipe::GetCurrentInstances()
{
    DWORD instances = 0;
    GetHandleState(NULL, &instances, NULL, NULL, NULL, 0);
    return instances;
}

DWORD CNamedPipe::GetMaxCollectionCount()
{
    DWORD count = 0;
    GetHandleState(NULL, NULL, &count, NULL, NULL, 0);
    return count;
}

CString CNamedPipe::GetClientUserName()
{
    TCHAR userName[100] = {0};
    if (!GetHandleState(NULL, NULL, NULL, NULL, userName, 100))
        userName[0] = 0;
    return CString(userName);
}

BOOL CNamedPipe::IsBlocking()
{
    DWORD state = 0;
    GetHandleState(&state, NULL, NULL, NULL, NULL, 0);
    return (state & PIPE_NOWAIT) == 0;
}

BOOL CNamedPipe::IsMessageReadMode()
{
    DWORD state = 0;
    GetHandleState(&state, NULL, NULL, NULL, NULL, 0);
    return (state & PIPE_READMODE_MESSAGE) != 0;
}

BOOL CNamedPipe::GetInfo(LPDWORD flags, LPDWORD outBufferSize, LPDWORD inBufferSize, LPDWORD maxInstances)
{
    return GetNamedPipeInfo(m_hPipe, flags, outBufferSize, inBufferSize, maxInstances);
}

DWORD CNamedPipe::GetOutBufferSize()
{
    DWORD size = 0;
    GetInfo(NULL, &size, NULL, NULL);
    return size;
}

DWORD CNamedPipe::GetInBufferSize()
{
    DWORD size = 0;
    GetInfo(NULL, NULL, &size, NULL);
    return size;
}

DWORD CNamedPipe::GetMaxInstances()
{
    DWORD instances = 0;
    GetInfo(NULL, NULL, NULL, &instances);
    return instances;
}

BOOL CNamedPipe::IsServer()
{
    DWORD flags = 0;
    GetInfo(&flags, NULL, NULL, NULL);
    return (flags & PIPE_SERVER_END) != 0;
}

BOOL CNamedPipe::SetHandleState(LPDWORD mode, LPDWORD maxCollectionCount, LPDWORD collectDataTimeout)
{
    return SetNamedPipeHandleState(m_hPipe, mode, maxCollectionCount, collectDataTimeout);
}

BOOL CNamedPipe::SetCollectDataTimeout(DWORD timeOut)
{
    return SetHandleState(NULL, NULL, &timeOut);
}

BOOL CNamedPipe::SetMaxCollectionCount(DWORD count)
{
    return SetHandleState(NULL, &count, NULL);
}

BOOL CNamedPipe::SetMode(BOOL blocking, BOOL messageReadMode)
{
    DWORD mode = (messageReadMode ? PIPE_READMODE_MESSAGE : PIPE_READMODE_BYTE) | (blocking ? PIPE_WAIT : PIPE_NOWAIT);
    return SetHandleState(&mode, NULL, NULL);
}

BOOL CNamedPipe::StartServerThread(ConnectCallback onConnect, DataCallback onData, DisconnectCallback onDisconnect,
                                   LPVOID userData, BOOL loop)
{
    m_onConnect = onConnect;
    m_onData = onData;
    m_onDisconnect = onDisconnect;
    m_userData = userData;
    DWORD threadId = 0;
    HANDLE thread = CreateThread(NULL, 0, loop ? ServeClients : ServeOneClient, this, 0, &threadId);
    if (thread)
        CloseHandle(thread);
    return TRUE;
}

void CNamedPipe::ServeData()
{
    for (;;) {
        // Waiting a little at a time keeps the loop from spinning while the
        // client is quiet.
        while (WaitForSingleObject(m_hPipe, 10) == WAIT_TIMEOUT) {
        }
        DWORD read = 0, available = 0, left = 0;
        if (!Peek(NULL, 0, read, available, left))
            return;
        if (available)
            m_onData(this, m_userData);
    }
}

DWORD WINAPI CNamedPipe::ServeOneClient(LPVOID self)
{
    CNamedPipe* pipe = (CNamedPipe*)self;
    if (!pipe->Connect() || !pipe->m_onConnect(pipe, pipe->m_userData))
        return 1;
    pipe->ServeData();
    pipe->Flush();
    if (!pipe->m_onDisconnect(pipe, pipe->m_userData))
        pipe->Flush();
    pipe->Disconnect();
    pipe->Close();
    return 0;
}

DWORD WINAPI CNamedPipe::ServeClients(LPVOID self)
{
    CNamedPipe* pipe = (CNamedPipe*)self;
    for (;;) {
        if (!pipe->Connect())
            continue;
        if (!pipe->m_onConnect(pipe, pipe->m_userData))
            return 0;
        pipe->ServeData();
        if (!pipe->m_onDisconnect(pipe, pipe->m_userData))
            pipe->Flush();
        pipe->Disconnect();
    }
}
