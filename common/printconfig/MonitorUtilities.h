#pragma once
// The process's preparation of printer opening, made once when a program
// starts and undone when it ends.
#include "platform/win32/Types.h"

// TRUE. The extended open call takes wide texts; this build's texts are
// 8-bit, so it is never looked for and printers open with the plain call.
BOOL LoadNewSystemCalls();
// TRUE: the 8-bit build loads no library and binds no call for it to free.
BOOL FreeNewSystemCalls();
