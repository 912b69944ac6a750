/*
 * Keeps the singly linked, hashed lists on which the PPD's groups and options are built. A node
 * gets its hash when it is linked in, and lookups compare that hash before the text, so a name
 * must not change afterwards. The UIGROUP functions treat options as list nodes through casts,
 * which needs the list fields to come first in OPTIONHEAD.
 */
#include "PpdObj.h"
#include "PpdKeyword.h"

#include <cstring>

void LISTOBJ_Add(LISTOBJ** head, LISTOBJ* node)
{
    node->hash = HashKeyword(node->name);
    node->next = nullptr;
    LISTOBJ** link = head;
    while (*link)
        link = &(*link)->next;
    *link = node;
}

void LISTOBJ_Append(LISTOBJ** head, LISTOBJ** tail, LISTOBJ* node)
{
    node->hash = HashKeyword(node->name);
    node->next = nullptr;
    if (*tail)
        (*tail)->next = node;
    else
        *head = node;
    *tail = node;
}

LISTOBJ* LISTOBJ_Find(LISTOBJ* list, LPCSTR name)
{
    WORD index;
    return LISTOBJ_FindItemIndex(list, name, &index);
}

namespace {
const char kReplaceable[] = "Replaceable";
const size_t kReplaceableLength = sizeof(kReplaceable) - 1;
// Digits read after the word; the rest of a longer text is not looked at.
const size_t kNumberChars = 11;

// Accepts one optional leading digit, the word and a number from 1 to 4999. "Replaceable1" gives
// 4095 + 0 + 1 = 4096 and "2Replaceable10" gives 4095 + 2 + 10 = 4107; other text gives 0xFFFF.
WORD ReplaceableIndex(LPCSTR name)
{
    DWORD digit = 0;
    if (name[0] != 'R') {
        if (name[0] < '0' || name[0] > '9')
            return 0xFFFF;
        digit = name[0] - '0';
        ++name;
    }
    if (strncmp(name, kReplaceable, kReplaceableLength) != 0)
        return 0xFFFF;
    const char* text = name + kReplaceableLength;
    ULONGLONG number = 0;
    for (size_t i = 0; i < kNumberChars && text[i] >= '0' && text[i] <= '9'; ++i)
        number = number * 10 + (text[i] - '0');
    if (number < 1 || number > 4999)
        return 0xFFFF;
    return (WORD)(4095 + digit + number);
}
}

LISTOBJ* LISTOBJ_FindItemIndex(LISTOBJ* list, LPCSTR name, WORD* index)
{
    *index = 0xFFFF;
    if (!name)
        return nullptr;
    const DWORD hash = HashKeyword(name);
    WORD position = 0;
    for (LISTOBJ* node = list; node; node = node->next, ++position) {
        if (node->hash == hash && strcmp(node->name, name) == 0) {
            *index = position;
            return node;
        }
    }
    // Such a name gets an index although no node carries it, so a null result can come with an
    // index other than 0xFFFF.
    if (strstr(name, kReplaceable))
        *index = ReplaceableIndex(name);
    return nullptr;
}

// A callback that returns zero ends the walk, and its node is the result; null means the whole
// list was visited.
LISTOBJ* LISTOBJ_Enum(LISTOBJ* list, LISTOBJ_CALLBACK callback, void* context)
{
    for (LISTOBJ* node = list; node; node = node->next) {
        if (!callback(node, context))
            return node;
    }
    return nullptr;
}

DWORD LISTOBJ_Count(const LISTOBJ* list)
{
    DWORD count = 0;
    for (; list; list = list->next)
        ++count;
    return count;
}

LISTOBJ* LISTOBJ_FindIndexed(LISTOBJ* list, DWORD n)
{
    for (; list && n; --n)
        list = list->next;
    return list;
}

DWORD UIGROUP_CountOptions(const UIGROUP* group)
{
    return group ? LISTOBJ_Count((const LISTOBJ*)group->options) : 0;
}

OPTIONHEAD* UIGROUP_GetOptions(const UIGROUP* group)
{
    return group ? group->options : nullptr;
}

OPTIONHEAD* UIGROUP_GetDefaultOption(const UIGROUP* group)
{
    if (!group || !group->options)
        return nullptr;
    return (OPTIONHEAD*)LISTOBJ_FindIndexed((LISTOBJ*)group->options, group->defaultOption.index);
}
