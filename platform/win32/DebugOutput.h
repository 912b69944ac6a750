#pragma once
// Debugger output of the Windows API. No debugger listens here: the text goes
// into a capture of the process that tests take with QvTakeDebugOutput, and is
// also copied to the standard error when QUORVANE_DEBUG_STDERR is "1".
#include <string>

#include "platform/win32/Types.h"

extern "C" {
QVAPI void WINAPI OutputDebugStringA(LPCSTR outputString);
}

inline void OutputDebugString(LPCSTR outputString) { OutputDebugStringA(outputString); }

// The text written since the last take, in order, and empties the capture. The
// capture keeps only the last 1 MiB, so a program that writes to the debugger
// for days holds no more than that.
QVAPI std::string QvTakeDebugOutput();
