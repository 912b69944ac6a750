#pragma once
// The current user's country as the pages need it.
#include "platform/win32/Types.h"

// Whether the user's country code ("iCountry" of the user's international
// settings, 1 when not set) is Japan's, Korea's, China's, Hong Kong's or Taiwan's.
BOOL IsFarEast();
