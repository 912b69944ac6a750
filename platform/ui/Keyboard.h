#pragma once
// The key state of the Windows API: no keyboard is there, so every key is up
// until the test API, or a program playing the user, says otherwise through
// QvSetKeyState. One state serves both calls and every thread.
#include "platform/ui/Window.h"

#define VK_LBUTTON 0x01
#define VK_RBUTTON 0x02
#define VK_PRIOR 0x21
#define VK_NEXT 0x22
#define VK_END 0x23
#define VK_HOME 0x24
#define VK_LEFT 0x25
#define VK_UP 0x26
#define VK_RIGHT 0x27
#define VK_DOWN 0x28
#define VK_DELETE 0x2E
#define VK_F1 0x70
#define VK_F4 0x73
#define VK_LSHIFT 0xA0
#define VK_RSHIFT 0xA1
#define VK_LCONTROL 0xA2
#define VK_RCONTROL 0xA3

extern "C" {
// The high bit (a negative result) while the key is down.
QVAPI SHORT WINAPI GetKeyState(int key);
QVAPI SHORT WINAPI GetAsyncKeyState(int key);
}

// Presses or releases a key; VK_SHIFT and VK_CONTROL follow their left and
// right keys, and each press of a key flips its toggle bit (the low bit).
QVAPI void QvSetKeyState(int key, bool down);
// Every key up and untoggled, as at the start.
QVAPI void QvResetKeyState();
