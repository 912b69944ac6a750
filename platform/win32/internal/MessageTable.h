#pragma once
// The message tables behind FormatMessageA: each a constant array of (id,
// English text) pairs sorted by id, the texts ending in CR LF as Windows'
// message tables give them.
#include <cstddef>

#include "platform/win32/Types.h"

struct QvMessageEntry {
    DWORD id;
    const char* text;
};

// Text of an id in a sorted table, NULL when the table has none.
const char* QvFindMessage(const QvMessageEntry* table, size_t count, DWORD id);

// The system's table (FORMAT_MESSAGE_FROM_SYSTEM).
const char* QvSystemMessageText(DWORD id);
// The table of the built-in module "wininet.dll".
const char* QvWinInetMessageText(DWORD id);

// Tables are checked at compile time: the lookup is a binary search.
template <size_t N>
constexpr bool QvIsSortedById(const QvMessageEntry (&table)[N])
{
    for (size_t i = 1; i < N; ++i)
        if (table[i - 1].id >= table[i].id)
            return false;
    return true;
}
