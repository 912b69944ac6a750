// Compiled with the port monitor's own flags: the user agent's own headers
// are out of reach, so this file must not compile.
#include "usr/PPBackProcess.h"
