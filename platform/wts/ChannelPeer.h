#pragma once
// The workstation's side of the virtual channels: the client program serves a
// channel of a session by listening on it, and each channel open of the
// server's session libraries is one connection it accepts. Messages keep
// their boundaries both ways. The handles are platform handles; close them
// with QvChannelClose (or CloseHandle). Closing a listener stops serving the
// channel; connections already accepted stay open.
#include "platform/win32/Types.h"

// Serves the named channel of the session. NULL with ERROR_ALREADY_EXISTS when
// another listener serves it, ERROR_INVALID_PARAMETER for an empty name.
QVAPI HANDLE QvChannelListen(DWORD sessionId, const char* name);
// The next connection, waiting up to milliseconds (0 polls, INFINITE waits);
// NULL with WAIT_TIMEOUT when none came.
QVAPI HANDLE QvChannelAccept(HANDLE listener, DWORD milliseconds);
// One message, as the session libraries' channel read: FALSE with
// ERROR_INSUFFICIENT_BUFFER when it is longer than size (it stays for the next
// read), WAIT_TIMEOUT when none came in time, ERROR_BROKEN_PIPE once the other
// side has closed.
QVAPI BOOL QvChannelRead(HANDLE channel, DWORD milliseconds, void* buffer, DWORD size, DWORD* read);
// One message of size bytes.
QVAPI BOOL QvChannelWrite(HANDLE channel, const void* data, DWORD size, DWORD* written);
QVAPI BOOL QvChannelClose(HANDLE handle);
