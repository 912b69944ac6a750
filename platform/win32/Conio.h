#pragma once
// Console key input of the C runtime of Windows. _getch reads one byte of
// standard input; when that is a terminal, it is switched for the read to
// give each key at once and not to echo it. At the end of input it gives EOF
// where Windows would wait.
#include "platform/win32/Types.h"

extern "C" {
QVAPI int _getch(void);
}
