#pragma once
// The spooler's host process: the engine of this machine folder, served to
// the winspool client API of every other process over the host's socket.
#include "platform/win32/Types.h"

// Starts the engine (the registered monitors, the queued jobs), serves
// connections, each on a thread of its own, until SIGTERM or SIGINT, then
// closes every connection's handles and stops the engine as a restart of the
// spooler would: queued jobs stay in their spool files. The exit code: 0
// after a stop, 1 when the host could not start (another host runs on the
// machine folder, or the socket cannot be made).
QVAPI int QvRunSpoolerHost();
