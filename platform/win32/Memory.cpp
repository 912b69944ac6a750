// Stands in for the local and global heaps of the Windows API with the C heap.
#include "platform/win32/Memory.h"

#include <cstdlib>
#include <map>
#include <mutex>
#include <vector>

namespace {

struct GlobalBlock {
    std::vector<char> bytes;
    DWORD locks = 0;
};

struct GlobalTable {
    std::mutex lock;
    std::map<UINT_PTR, GlobalBlock> blocks;
    UINT_PTR next = 0x40004;
};

GlobalTable& Globals()
{
    static GlobalTable* table = new GlobalTable;
    return *table;
}

} // namespace

extern "C" HLOCAL WINAPI LocalAlloc(UINT flags, SIZE_T bytes)
{
    if (flags & ~UINT(LMEM_ZEROINIT)) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return nullptr;
    }
    // A block of 0 bytes is still a distinct block on Windows.
    size_t size = bytes ? bytes : 1;
    void* block = (flags & LMEM_ZEROINIT) ? std::calloc(1, size) : std::malloc(size);
    if (!block)
        SetLastError(ERROR_NOT_ENOUGH_MEMORY);
    return block;
}

extern "C" HLOCAL WINAPI LocalFree(HLOCAL memory)
{
    std::free(memory);
    return nullptr;
}

extern "C" HGLOBAL WINAPI GlobalAlloc(UINT flags, SIZE_T bytes)
{
    if (flags & ~UINT(GMEM_MOVEABLE | GMEM_ZEROINIT)) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return nullptr;
    }
    GlobalTable& table = Globals();
    std::lock_guard<std::mutex> guard(table.lock);
    if (!(flags & GMEM_MOVEABLE)) {
        // A fixed block is named by its address; even one of 0 bytes has one.
        GlobalBlock block;
        block.bytes.assign(bytes ? bytes : 1, 0);
        UINT_PTR address = (UINT_PTR)block.bytes.data();
        block.bytes.resize(bytes);
        table.blocks.emplace(address, std::move(block));
        return (HGLOBAL)address;
    }
    UINT_PTR handle = table.next;
    table.next += 4;
    // Blocks are always zeroed; GMEM_ZEROINIT only makes that a promise.
    table.blocks[handle].bytes.assign(bytes, 0);
    return (HGLOBAL)handle;
}

extern "C" LPVOID WINAPI GlobalLock(HGLOBAL memory)
{
    GlobalTable& table = Globals();
    std::lock_guard<std::mutex> guard(table.lock);
    auto found = table.blocks.find((UINT_PTR)memory);
    if (found == table.blocks.end()) {
        SetLastError(ERROR_INVALID_HANDLE);
        return nullptr;
    }
    ++found->second.locks;
    // A block of 0 bytes has no address to give, as on Windows.
    return found->second.bytes.empty() ? nullptr : found->second.bytes.data();
}

extern "C" BOOL WINAPI GlobalUnlock(HGLOBAL memory)
{
    GlobalTable& table = Globals();
    std::lock_guard<std::mutex> guard(table.lock);
    auto found = table.blocks.find((UINT_PTR)memory);
    if (found == table.blocks.end()) {
        SetLastError(ERROR_INVALID_HANDLE);
        return FALSE;
    }
    if (found->second.locks == 0) {
        SetLastError(ERROR_NOT_LOCKED);
        return FALSE;
    }
    if (--found->second.locks > 0)
        return TRUE;
    SetLastError(ERROR_SUCCESS);
    return FALSE;
}

extern "C" SIZE_T WINAPI GlobalSize(HGLOBAL memory)
{
    GlobalTable& table = Globals();
    std::lock_guard<std::mutex> guard(table.lock);
    auto found = table.blocks.find((UINT_PTR)memory);
    if (found == table.blocks.end()) {
        SetLastError(ERROR_INVALID_HANDLE);
        return 0;
    }
    return found->second.bytes.size();
}

extern "C" HGLOBAL WINAPI GlobalFree(HGLOBAL memory)
{
    GlobalTable& table = Globals();
    std::lock_guard<std::mutex> guard(table.lock);
    if (table.blocks.erase((UINT_PTR)memory) == 0) {
        SetLastError(ERROR_INVALID_HANDLE);
        return memory;
    }
    return nullptr;
}
