#pragma once
// What the Windows Sockets functions of the platform share: whether a start-up
// is in force, and how a failure reaches the thread's last error.
#include "platform/winsock/WinSock.h"

// False, with WSANOTINITIALISED as the last error, while no WSAStartup is in
// force.
bool QvWsaStarted();
// Makes the WSA code the thread's last error; returns SOCKET_ERROR.
int QvWsaFail(int error);
// The host's type of the socket (SOCK_STREAM...); false when the number is no
// open socket.
bool QvWsaSocketType(int fd, int& type);

// What the socket calls tell the network-event watcher (EventSelect.cpp);
// each returns at once while no socket has ever had an event association.

// The number was closed, or is a new socket's: its association is gone.
void QvWsaEventForget(int fd);
// connect or listen changed what the socket can report.
void QvWsaEventChanged(int fd);
// An accepted socket takes the listening socket's association.
void QvWsaEventInherit(int listener, int accepted);
// The call that re-enables the events ran: recv or recvfrom for FD_READ and
// accept for FD_ACCEPT whatever their outcome, a send that failed with
// WSAEWOULDBLOCK for FD_WRITE. The events may be recorded again.
void QvWsaEventReenable(int fd, long events);

// The same news for the sockets that post their events to a window
// (AsyncSelect.cpp).
void QvWsaAsyncForget(int fd);
void QvWsaAsyncChanged(int fd);
void QvWsaAsyncInherit(int listener, int accepted);
void QvWsaAsyncReenable(int fd, long events);
