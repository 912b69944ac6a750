#pragma once
// The agent's version: its banner's, its session line's and its About
// page's; the window title shows its first two parts.
#include "platform/win32/Types.h"

constexpr TCHAR USR_VERSION[] = "4.7.0220";
constexpr TCHAR USR_TITLE_VERSION[] = "4.7";
