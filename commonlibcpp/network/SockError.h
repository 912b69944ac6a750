#pragma once
// Texts of the Winsock error codes and of the network library's own codes, as
// every socket user prints them.
#include "platform/mfc/String.h"
#include "platform/win32/Types.h"

// The network library's own error codes, kept beside the Winsock ones in a
// socket's last error.
enum SockErrorCode : int {
    SockErrorSslConnect = 9889,       // the TLS handshake failed
    SockErrorProxyReply = 9898,       // a proxy reply could not be read
    SockErrorProxyRequest = 9899,     // the proxy request could not be sent
    SockErrorInUse = 9947,            // the object already holds a socket
    SockErrorClosed = 9948,           // the peer closed the connection
    SockErrorTimeout = 9949,          // a timed receive ran out of time
    SockErrorAsyncLock = 9996,        // asynchronous worker: read buffer not locked
    SockErrorAsyncReadErrors = 9997,  // asynchronous worker: too many read errors
    SockErrorAsyncCreate = 9998,      // asynchronous worker: not created
    SockErrorAsyncStarted = 9999,     // asynchronous worker: already started
};

// "<text> (<code>)" for the known codes. Any other code gives the system text of
// the calling thread's current last error, whatever code was asked for.
CString GetSockErrorText(int code);
// GetSockErrorText of WSAGetLastError().
CString GetLastSockErrorText();
