#pragma once
// The send loop of the network-printer streams.
#include "network/Sock.h"
#include "platform/win32/Types.h"

// Sends every byte, going on after a send that took only part of them, as
// a socket under load may: only a socket error, or a send that takes
// nothing, fails. sent: the bytes that went out; sendCalls grows by one per
// send.
BOOL SendContinued(CSock& sock, const void* data, DWORD length, DWORD& sent, DWORD& sendCalls);
