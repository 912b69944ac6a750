#pragma once
// A printer's default DEVMODE as the client API hands it over: the spooler
// keeps the wide form; the A forms of the calls give and take the 8-bit one,
// whose two names are 32 bytes instead of 32 UTF-16 units. Both carry their
// private bytes after the public part.
#include <vector>

#include "platform/win32/Types.h"

// The bytes of a caller's DEVMODEW or DEVMODEA, as far as its sizes say;
// empty for a null pointer or sizes no DEVMODE has.
std::vector<BYTE> QvDevModeOfCaller(const void* devMode, bool wide);
// The 8-bit form of a kept wide DEVMODE.
std::vector<BYTE> QvNarrowDevMode(const std::vector<BYTE>& wide);
