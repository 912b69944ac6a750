#pragma once
// What the Windows Sockets functions of the platform share: whether a start-up
// is in force, and how a failure reaches the thread's last error.
#include "platform/winsock/WinSock.h"

// False, with WSANOTINITIALISED as the last error, while no WSAStartup is in
// force.
bool QvWsaStarted();
// Makes the WSA code the thread's last error; returns SOCKET_ERROR.
int QvWsaFail(int error);
