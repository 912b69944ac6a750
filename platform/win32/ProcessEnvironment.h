#pragma once
// Who a process is on the stand-in machine, and which machine it belongs to,
// from what the host shows of it: for the platform's stand-ins, not exported.
// Every check that names a process (its account, its session, the loopback
// owner, tokens, the terminal-services process list) goes through here.
#include <sys/types.h>

#include <string>
#include "platform/win32/Types.h"

struct TQvProcessIdentity {
    // The account it runs as, as its token names it.
    std::string account;
    DWORD sessionId = 0;
    // The host user it runs as, whatever account it plays.
    std::string hostAccount;
};

// The account and session a process runs as. The machine's owner (the host
// user that owns the machine folder) and root play the accounts of the
// environment they were started with: QUORVANE_USER (else their host account)
// and QUORVANE_SESSION (else the console session 1); the calling process's
// own are those of its current environment. Any other host user's process
// claims nothing: it is its host account in the services' session 0, where
// no user is logged on. A host user without a passwd entry is "uid=<n>", a
// name no account can have. False with ERROR_INVALID_PARAMETER when no
// process has that id, ERROR_ACCESS_DENIED when the host does not show it.
bool QvProcessIdentity(DWORD processId, TQvProcessIdentity* identity);

// The account name of a host user: its passwd name, "uid=<n>" without one.
std::string QvHostAccountName(uid_t uid);

// Whether this process is the machine's owner's or root's, and so plays the
// account its environment names.
bool QvProcessPlaysAccounts();

// Whether the process was started on this machine folder: its start
// environment's QUORVANE_MACHINE_DIR, or the default of its HOME, names the
// folder QvMachineDir names, relative names taken from its working folder.
// False also when the host does not show its environment.
bool QvProcessOnThisMachine(DWORD processId);
