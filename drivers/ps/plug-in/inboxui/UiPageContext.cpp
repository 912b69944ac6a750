/*
 * Creates and frees the context shared by the property pages, and copies one settings image onto
 * another.
 */
#include "UiPageContext.h"

#include <cstring>

#include "platform/win32/Memory.h"

void CopySettingsImage(const PlugInDevMode* from, PlugInDevMode* to)
{
    if (!from || !to || from == to)
        return;
    // These two fields belong to the target: they are saved before the whole-structure copy and
    // put back after it.
    const DWORD refuseEscapes = to->refuseEscapes;
    const DWORD reserved = to->reserved;
    std::memcpy(to, from, sizeof(PlugInDevMode));
    to->refuseEscapes = refuseEscapes;
    to->reserved = reserved;
}

UiPageContext* MakePageContext(HANDLE heap)
{
    if (!heap)
        return nullptr;
    auto* context = static_cast<UiPageContext*>(HeapAlloc(heap, HEAP_ZERO_MEMORY, sizeof(UiPageContext)));
    if (context)
        context->heap = heap;
    return context;
}

void FreePageContext(UiPageContext* context)
{
    if (!context)
        return;
    // Read first, because the context is itself freed from this heap.
    HANDLE heap = context->heap;
    if (context->helpFile)
        HeapFree(heap, 0, context->helpFile);
    HeapFree(heap, 0, context);
}
