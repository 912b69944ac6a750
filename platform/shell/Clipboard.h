#pragma once
// The clipboard of the Windows API, one per process: nothing is shared with
// other processes, and no clipboard messages are sent. Data are global memory
// handles (platform/win32/Memory.h) that the clipboard owns once set.
#include "platform/win32/LastError.h"
#include "platform/win32/Types.h"

#define CF_TEXT 1

extern "C" {
// FALSE with ERROR_ACCESS_DENIED while another thread has it open.
QVAPI BOOL WINAPI OpenClipboard(HWND owner);
// The calls below fail with ERROR_CLIPBOARD_NOT_OPEN unless this thread has
// the clipboard open.
QVAPI BOOL WINAPI CloseClipboard(void);
// Frees the data held.
QVAPI BOOL WINAPI EmptyClipboard(void);
// Replaces (and frees) the data of the format; gives the handle back.
QVAPI HANDLE WINAPI SetClipboardData(UINT format, HANDLE memory);
// NULL when the clipboard holds nothing of the format.
QVAPI HANDLE WINAPI GetClipboardData(UINT format);
}
