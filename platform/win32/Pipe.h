#pragma once
// Named pipes of the Windows API over Unix-domain SOCK_SEQPACKET sockets, so
// message boundaries hold. Every instance of "\\.\pipe\<name>" listens on a
// socket of its own in <machine>/pipe (mode 0700, sockets 0600), and a server
// instance accepts only peers of its own host account (SO_PEERCRED); pipes
// are local to the machine. A pipe folder found with wider rights is made
// private again and cleared of the entries other accounts own (a call fails
// with ERROR_ACCESS_DENIED when one cannot be removed). Differences from
// Windows:
// - A message holds at most QV_PIPE_MAX_MESSAGE bytes: a longer write fails
//   with ERROR_INVALID_PARAMETER, a longer message that arrives is dropped and
//   the read fails with ERROR_INVALID_DATA. A zero-byte write sends nothing.
// - Waiting on a connected pipe handle returns once data or the peer's
//   hang-up is waiting, not whenever no I/O is pending, so a poll loop does
//   not spin; a server handle without a client is always signalled.
// - A client that connects before the server calls ConnectNamedPipe waits in
//   the instance's queue (one place), as on Windows it would find the instance
//   listening; a second one gets ERROR_PIPE_BUSY.
// - Handles are synchronous: FILE_FLAG_OVERLAPPED is refused and OVERLAPPED
//   records are ignored. A byte-read-mode read returns at most one message.
// - The collection count and time-out of SetNamedPipeHandleState and
//   GetNamedPipeHandleState are accepted and left alone (no remote pipes).
#include "platform/win32/Types.h"

#define PIPE_ACCESS_INBOUND 0x00000001
#define PIPE_ACCESS_OUTBOUND 0x00000002
#define PIPE_ACCESS_DUPLEX 0x00000003
#define FILE_FLAG_FIRST_PIPE_INSTANCE 0x00080000

#define PIPE_TYPE_BYTE 0x00000000
#define PIPE_TYPE_MESSAGE 0x00000004
#define PIPE_READMODE_BYTE 0x00000000
#define PIPE_READMODE_MESSAGE 0x00000002
#define PIPE_WAIT 0x00000000
#define PIPE_NOWAIT 0x00000001
#define PIPE_ACCEPT_REMOTE_CLIENTS 0x00000000
#define PIPE_REJECT_REMOTE_CLIENTS 0x00000008

#define PIPE_CLIENT_END 0x00000000
#define PIPE_SERVER_END 0x00000001

#define PIPE_UNLIMITED_INSTANCES 255
#define NMPWAIT_USE_DEFAULT_WAIT 0x00000000
#define NMPWAIT_NOWAIT 0x00000001
#define NMPWAIT_WAIT_FOREVER 0xffffffff

#define QV_PIPE_MAX_MESSAGE 65536u

typedef struct _OVERLAPPED OVERLAPPED, *LPOVERLAPPED;

extern "C" {
// ERROR_INVALID_NAME for a name outside "\\.\pipe\", ERROR_PIPE_BUSY when the
// pipe has its maximum of instances, ERROR_ACCESS_DENIED for a first instance
// that is not the first.
QVAPI HANDLE WINAPI CreateNamedPipeA(LPCSTR name, DWORD openMode, DWORD pipeMode, DWORD maxInstances,
                                     DWORD outBufferSize, DWORD inBufferSize, DWORD defaultTimeOut,
                                     LPSECURITY_ATTRIBUTES security);
// Waits for a client (ERROR_PIPE_LISTENING at once in no-wait mode);
// ERROR_PIPE_CONNECTED while one is connected.
QVAPI BOOL WINAPI ConnectNamedPipe(HANDLE pipe, LPOVERLAPPED overlapped);
// Drops the client, whose handle then fails with ERROR_BROKEN_PIPE, and
// listens again.
QVAPI BOOL WINAPI DisconnectNamedPipe(HANDLE pipe);
// ERROR_FILE_NOT_FOUND when no instance exists, ERROR_SEM_TIMEOUT when none
// became free in time.
QVAPI BOOL WINAPI WaitNamedPipeA(LPCSTR name, DWORD timeOut);
// ERROR_BROKEN_PIPE once the peer has gone and nothing is left to read.
QVAPI BOOL WINAPI PeekNamedPipe(HANDLE pipe, LPVOID buffer, DWORD bufferSize, LPDWORD bytesRead,
                                LPDWORD totalBytesAvail, LPDWORD bytesLeftThisMessage);
QVAPI BOOL WINAPI TransactNamedPipe(HANDLE pipe, LPVOID inBuffer, DWORD inBufferSize, LPVOID outBuffer,
                                    DWORD outBufferSize, LPDWORD bytesRead, LPOVERLAPPED overlapped);
QVAPI BOOL WINAPI CallNamedPipeA(LPCSTR name, LPVOID inBuffer, DWORD inBufferSize, LPVOID outBuffer,
                                 DWORD outBufferSize, LPDWORD bytesRead, DWORD timeOut);
// The client's user name is the server's own account, the only one admitted.
QVAPI BOOL WINAPI GetNamedPipeHandleStateA(HANDLE pipe, LPDWORD state, LPDWORD curInstances,
                                           LPDWORD maxCollectionCount, LPDWORD collectDataTimeout,
                                           LPSTR userName, DWORD maxUserNameSize);
QVAPI BOOL WINAPI SetNamedPipeHandleState(HANDLE pipe, LPDWORD mode, LPDWORD maxCollectionCount,
                                          LPDWORD collectDataTimeout);
QVAPI BOOL WINAPI GetNamedPipeInfo(HANDLE pipe, LPDWORD flags, LPDWORD outBufferSize, LPDWORD inBufferSize,
                                   LPDWORD maxInstances);
}

// Hooks of CreateFileA and FlushFileBuffers: whether a name is of the pipe
// namespace, the client end of such a pipe, and the flush of a pipe handle,
// which waits until the peer has read everything written (false when the
// handle is no pipe; result then untouched).
QVAPI bool QvIsPipeName(LPCSTR name);
QVAPI HANDLE QvOpenPipeClient(LPCSTR name, DWORD desiredAccess);
QVAPI bool QvFlushPipe(HANDLE pipe, BOOL& result);

inline HANDLE CreateNamedPipe(LPCSTR name, DWORD openMode, DWORD pipeMode, DWORD maxInstances, DWORD outBufferSize,
    DWORD inBufferSize, DWORD defaultTimeOut, LPSECURITY_ATTRIBUTES security)
{
    return CreateNamedPipeA(name, openMode, pipeMode, maxInstances, outBufferSize, inBufferSize, defaultTimeOut,
        security);
}
inline BOOL WaitNamedPipe(LPCSTR name, DWORD timeOut) { return WaitNamedPipeA(name, timeOut); }
inline BOOL CallNamedPipe(LPCSTR name, LPVOID inBuffer, DWORD inBufferSize, LPVOID outBuffer, DWORD outBufferSize,
    LPDWORD bytesRead, DWORD timeOut)
{
    return CallNamedPipeA(name, inBuffer, inBufferSize, outBuffer, outBufferSize, bytesRead, timeOut);
}
inline BOOL GetNamedPipeHandleState(HANDLE pipe, LPDWORD state, LPDWORD curInstances, LPDWORD maxCollectionCount,
    LPDWORD collectDataTimeout, LPSTR userName, DWORD maxUserNameSize)
{
    return GetNamedPipeHandleStateA(pipe, state, curInstances, maxCollectionCount, collectDataTimeout, userName,
        maxUserNameSize);
}
