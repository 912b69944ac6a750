#pragma once
// Console key input of the C runtime of Windows. When standard input is a
// terminal, the first _kbhit switches it to give each key at once without
// echo and puts it back at exit (a signal that ends the process leaves it so);
// _getch alone switches it only for its read.
// Otherwise keys are the bytes of standard input (a pipe or a file), so a
// test can type them. At the end of input _kbhit reports no key and _getch
// gives EOF where Windows would wait.
#include "platform/win32/Types.h"

extern "C" {
// Nonzero when a key can be read at once; never waits.
QVAPI int _kbhit(void);
QVAPI int _getch(void);
}
