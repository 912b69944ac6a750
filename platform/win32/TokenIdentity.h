#pragma once
// What the platform itself knows of tokens, for its stand-ins (not exported):
// a new token for an account and session (the spooler's token of a job's
// submitter), whom a token names, and the account the calling thread
// impersonates.
#include <string>
#include "platform/win32/Types.h"

// A new primary token handle, to be closed with CloseHandle.
HANDLE QvCreateToken(const std::string& account, DWORD sessionId);
// The account and session of a token; false with ERROR_INVALID_HANDLE for a
// handle that is no token.
bool QvTokenIdentity(HANDLE token, std::string* account, DWORD* sessionId);
// True with the account when the calling thread impersonates someone.
bool QvImpersonatedAccount(std::string* account);
