#pragma once
// The callers' texts may be null where the Parts let them be absent; every
// formatting and copy below takes the empty text for them instead.
#include "platform/win32/Types.h"

inline LPCTSTR OrEmpty(LPCTSTR text)
{
    return text ? text : "";
}
