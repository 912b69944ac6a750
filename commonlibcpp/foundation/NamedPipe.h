#pragma once
// Both ends of a named pipe, given by its short name under "\\.\pipe\": a
// server that serves its clients on a thread of its own through three
// callbacks, and a client that opens, writes, reads or transacts. The
// destructor never closes the handle; Close does.
#include "platform/mfc/String.h"
#include "platform/shell/Windows.h"

class CNamedPipe
{
public:
    // FALSE ends the service of the pipe.
    typedef BOOL (*ConnectCallback)(CNamedPipe* pipe, LPVOID userData);
    // Data is waiting; the callback is expected to read it.
    typedef void (*DataCallback)(CNamedPipe* pipe, LPVOID userData);
    // FALSE makes the server flush the pipe once more before it disconnects.
    typedef BOOL (*DisconnectCallback)(CNamedPipe* pipe, LPVOID userData);

    CNamedPipe();
    virtual ~CNamedPipe();
    CNamedPipe(const CNamedPipe&) = delete;
    CNamedPipe& operator=(const CNamedPipe&) = delete;

    BOOL Create(LPCTSTR name, DWORD openMode, DWORD pipeMode, DWORD maxInstances, DWORD outBufferSize,
                DWORD inBufferSize, DWORD defaultTimeOut, LPSECURITY_ATTRIBUTES security = NULL);
    BOOL Open(LPCTSTR name, DWORD desiredAccess);
    void Close();
    BOOL IsOpen() const { return m_hPipe != INVALID_HANDLE_VALUE; }
    // "[None]" until Create or Open formed the full name.
    const CString& GetName() const { return m_name; }

    BOOL Connect(LPOVERLAPPED overlapped = NULL);
    BOOL Disconnect();
    BOOL Flush();

    BOOL Read(LPVOID buffer, DWORD count, DWORD& read, LPOVERLAPPED overlapped = NULL);
    // count in, the count read out.
    BOOL Read(LPVOID buffer, DWORD& count);
    BOOL Write(LPCVOID buffer, DWORD count, DWORD& written, LPOVERLAPPED overlapped = NULL);
    BOOL Write(LPCVOID buffer, DWORD count);
    BOOL Peek(LPVOID buffer, DWORD size, DWORD& read, DWORD& totalAvailable, DWORD& leftInMessage);
    BOOL Transact(LPVOID inBuffer, DWORD inSize, LPVOID outBuffer, DWORD outSize, DWORD& read,
                  LPOVERLAPPED overlapped = NULL);

    static BOOL Call(LPCTSTR name, LPVOID inBuffer, DWORD inSize, LPVOID outBuffer, DWORD outSize, DWORD& read,
                     DWORD timeOut);
    static BOOL WaitForPipe(LPCTSTR name, DWORD timeOut);

    BOOL GetHandleState(LPDWORD state, LPDWORD curInstances, LPDWORD maxCollectionCount, LPDWORD collectDataTimeout,
                        LPTSTR userName, DWORD userNameSize);
    // 0 when the system leaves them, or on failure.
    DWORD GetCollectDataTimeout();
    DWORD GetCurrentInstances();
    DWORD GetMaxCollectionCount();
    // Empty when the system gives none.
    CString GetClientUserName();
    BOOL IsBlocking();
    BOOL IsMessageReadMode();

    BOOL GetInfo(LPDWORD flags, LPDWORD outBufferSize, LPDWORD inBufferSize, LPDWORD maxInstances);
    DWORD GetOutBufferSize();
    DWORD GetInBufferSize();
    DWORD GetMaxInstances();
    BOOL IsServer();

    BOOL SetHandleState(LPDWORD mode, LPDWORD maxCollectionCount, LPDWORD collectDataTimeout);
    BOOL SetCollectDataTimeout(DWORD timeOut);
    BOOL SetMaxCollectionCount(DWORD count);
    BOOL SetMode(BOOL blocking, BOOL messageReadMode);

    DWORD ClearFlag()
    {
        m_status = 0;
        return 0;
    }

    // The thread serves one client (loop clear) or one client after the other
    // on the same handle (loop set); the object must outlive it.
    BOOL StartServerThread(ConnectCallback onConnect, DataCallback onData, DisconnectCallback onDisconnect,
                           LPVOID userData, BOOL loop);

private:
    static DWORD WINAPI ServeOneClient(LPVOID self);
    static DWORD WINAPI ServeClients(LPVOID self);
    // Returns once the peek fails: the client has gone.
    void ServeData();

    ConnectCallback m_onConnect = nullptr;
    DataCallback m_onData = nullptr;
    DisconnectCallback m_onDisconnect = nullptr;
    LPVOID m_userData = nullptr;
    HANDLE m_hPipe = INVALID_HANDLE_VALUE;
    CString m_name;
    DWORD m_status = 0;
};
