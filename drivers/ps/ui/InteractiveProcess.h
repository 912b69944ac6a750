#pragma once
// What kind of process has loaded the driver: the spooler's, which acts with
// its own account's rights and has no one at its screen, or a program a
// user sits in front of.

// Whether this process is the one the running "Spooler" service runs. When
// the service manager cannot tell, the process is taken for the spooler's.
bool InSpooler();
// Whether a box raised here reaches a user: not the spooler's process and
// not one of the services' session 0, which has no desktop a user sees.
// When the session cannot be read, the process is taken for a service's.
bool IsInteractiveProcess();
