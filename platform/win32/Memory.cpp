// Stands in for the local and global heaps of the Windows API with the C heap.
#include "platform/win32/Memory.h"
#include "platform/win32/File.h"

#include <malloc.h>

#include <cstdlib>
#include <cstring>
#include <map>
#include <mutex>
#include <unordered_map>
#include <vector>

namespace {

// Gives out memory under three sets of calls. The Local calls pass straight to the C heap. The
// Global calls keep each block in one table under a mutex, keyed by a counter value for a movable
// block and by its own address for a fixed one, so a fixed handle is also its pointer. The Heap
// calls resolve a handle to a CHeap, which records its blocks and their sizes, can cap their
// total, and frees what is left when it is destroyed.
struct GlobalBlock {
    std::vector<char> bytes;
    DWORD locks = 0;
};

struct GlobalTable {
    std::mutex lock;
    std::map<UINT_PTR, GlobalBlock> blocks;
    // The next movable handle. It only grows, so a freed movable handle is not soon given out
    // again.
    UINT_PTR next = 0x40004;
};

// The table is never deleted, so blocks and handles stay usable while static objects are destroyed
// at exit.
GlobalTable& Globals()
{
    static GlobalTable* table = new GlobalTable;
    return *table;
}

} // namespace

extern "C" HLOCAL WINAPI LocalAlloc(UINT flags, SIZE_T bytes)
{
    // Movable local blocks are refused, so the handle returned is always the block's address and
    // needs no lock.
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
    // free accepts null, so freeing a null handle succeeds.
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
        // Filled with at least one byte so that the vector has a buffer and thus an address. The
        // resize below sets the true size without giving the buffer up.
        block.bytes.assign(bytes ? bytes : 1, 0);
        UINT_PTR address = (UINT_PTR)block.bytes.data();
        block.bytes.resize(bytes);
        // Moving a vector hands over its buffer, so the address taken above still holds for the
        // block in the table.
        table.blocks.emplace(address, std::move(block));
        return (HGLOBAL)address;
    }
    UINT_PTR handle = table.next;
    table.next += 4;
    // Blocks are always zeroed; GMEM_ZEROINIT only makes that a promise.
    table.blocks[handle].bytes.assign(bytes, 0);
    return (HGLOBAL)handle;
}

// The pointer holds until the block is freed or reallocated to where its buffer moves; the handle
// of a movable block outlives such a move.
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

// FALSE has two meanings, told apart by the last error. After two locks, the first unlock gives
// TRUE, the second FALSE with ERROR_SUCCESS, and a third FALSE with ERROR_NOT_LOCKED.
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

// The size asked for, not rounded up. 0 is also the answer for an empty block; only an unknown
// handle sets ERROR_INVALID_HANDLE.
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

// Returns null on success and the handle itself on failure. The lock count is not consulted: a
// locked block is freed too, and its pointers end with it.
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

// Resizes in place where the buffer's capacity allows. Beyond that a movable block may get a new
// buffer under the same handle, while a fixed block needs GMEM_MOVEABLE and comes back under a new
// handle, since its handle is its address.
extern "C" HGLOBAL WINAPI GlobalReAlloc(HGLOBAL memory, SIZE_T bytes, UINT flags)
{
    if (flags & ~UINT(GMEM_MOVEABLE | GMEM_ZEROINIT)) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return nullptr;
    }
    GlobalTable& table = Globals();
    std::lock_guard<std::mutex> guard(table.lock);
    auto found = table.blocks.find((UINT_PTR)memory);
    if (found == table.blocks.end()) {
        SetLastError(ERROR_INVALID_HANDLE);
        return nullptr;
    }
    std::vector<char>& data = found->second.bytes;
    // Only a fixed block is keyed by its buffer's address. This must be worked out before any
    // resize, which may move the buffer.
    const bool fixed = (UINT_PTR)memory == (UINT_PTR)data.data();
    if (!fixed || bytes <= data.capacity()) {
        // A locked movable block keeps its address unless it may move.
        if (!fixed && found->second.locks && bytes > data.capacity() && !(flags & GMEM_MOVEABLE)) {
            SetLastError(ERROR_NOT_ENOUGH_MEMORY);
            return nullptr;
        }
        // Bytes gained are zeroed whatever the flags. Shrinking keeps the capacity, so a fixed
        // block of 16 bytes cut to 8 can grow to 12 again at the same address.
        data.resize(bytes, 0);
        return memory;
    }
    if (!(flags & GMEM_MOVEABLE)) {
        SetLastError(ERROR_NOT_ENOUGH_MEMORY);
        return nullptr;
    }
    GlobalBlock moved;
    moved.bytes.reserve(bytes);
    moved.bytes = data;
    moved.bytes.resize(bytes, 0);
    const UINT_PTR address = (UINT_PTR)moved.bytes.data();
    // data refers into this entry, so it may go only after its bytes are copied.
    table.blocks.erase(found);
    table.blocks.emplace(address, std::move(moved));
    return (HGLOBAL)address;
}

namespace {

// One heap behind a handle. m_blocks holds each live block with the size asked for, and m_used is
// the sum of those sizes; every change to either is made under m_lock.
class CHeap : public QvHandleObject
{
public:
    CHeap(SIZE_T maximum, bool process) : m_maximum(maximum), m_process(process) {}
    ~CHeap() override
    {
        // Blocks the program never freed go with the heap.
        for (auto& block : m_blocks)
            std::free(block.first);
    }

    LPVOID Alloc(DWORD flags, SIZE_T bytes)
    {
        std::lock_guard<std::mutex> guard(m_lock);
        if (!Fits(0, bytes))
            return nullptr;
        // Even a block of 0 bytes is a distinct block.
        void* block = (flags & HEAP_ZERO_MEMORY) ? std::calloc(1, bytes ? bytes : 1) : std::malloc(bytes ? bytes : 1);
        if (!block) {
            SetLastError(ERROR_NOT_ENOUGH_MEMORY);
            return nullptr;
        }
        m_blocks[block] = bytes;
        m_used += bytes;
        return block;
    }

    // On failure the old block stays valid and recorded. Growth is measured from the size last
    // asked for, not from what the C heap really set aside.
    LPVOID ReAlloc(DWORD flags, LPVOID memory, SIZE_T bytes)
    {
        std::lock_guard<std::mutex> guard(m_lock);
        auto found = m_blocks.find(memory);
        if (found == m_blocks.end()) {
            SetLastError(ERROR_INVALID_PARAMETER);
            return nullptr;
        }
        const SIZE_T old = found->second;
        if (!Fits(old, bytes))
            return nullptr;
        void* block = memory;
        // The C heap often rounds a block up, and growth within that room keeps the address. Past
        // this test bytes is above 0, so realloc is never asked for an empty block, which it might
        // free.
        if (bytes > malloc_usable_size(memory)) {
            if (flags & HEAP_REALLOC_IN_PLACE_ONLY) {
                SetLastError(ERROR_NOT_ENOUGH_MEMORY);
                return nullptr;
            }
            block = std::realloc(memory, bytes);
            if (!block) {
                SetLastError(ERROR_NOT_ENOUGH_MEMORY);
                return nullptr;
            }
            // Dropped even if realloc kept the address, because the entry is made again below
            // under whichever address came back.
            m_blocks.erase(found);
        }
        // Clears only what was gained: from 10 to 24 bytes, those at offsets 10 to 23.
        if ((flags & HEAP_ZERO_MEMORY) && bytes > old)
            std::memset(static_cast<char*>(block) + old, 0, bytes - old);
        m_blocks[block] = bytes;
        m_used = m_used - old + bytes;
        return block;
    }

    // An address this heap did not give out, or one already freed, is refused before it can reach
    // free.
    BOOL Free(LPVOID memory)
    {
        std::lock_guard<std::mutex> guard(m_lock);
        auto found = m_blocks.find(memory);
        if (found == m_blocks.end()) {
            SetLastError(ERROR_INVALID_PARAMETER);
            return FALSE;
        }
        m_used -= found->second;
        m_blocks.erase(found);
        std::free(memory);
        return TRUE;
    }

    bool IsProcessHeap() const { return m_process; }

    SIZE_T Size(LPCVOID memory)
    {
        std::lock_guard<std::mutex> guard(m_lock);
        auto found = m_blocks.find(const_cast<LPVOID>(memory));
        if (found == m_blocks.end()) {
            SetLastError(ERROR_INVALID_PARAMETER);
            // Not 0, which is a valid size for a block.
            return (SIZE_T)-1;
        }
        return found->second;
    }

private:
    // Called with m_lock held; old is 0 for a new block. A maximum of 0 means no limit. Otherwise
    // the old size is taken off before the new one is added: with a maximum of 1000 and 900 in
    // use, a block of 100 may grow to 200 but not to 201, and each block must also stay below
    // QV_HEAP_FIXED_BLOCK_LIMIT.
    bool Fits(SIZE_T old, SIZE_T bytes)
    {
        if (m_maximum && (bytes >= QV_HEAP_FIXED_BLOCK_LIMIT || m_used - old + bytes > m_maximum)) {
            SetLastError(ERROR_NOT_ENOUGH_MEMORY);
            return false;
        }
        return true;
    }

    std::mutex m_lock;
    const SIZE_T m_maximum;
    const bool m_process;
    SIZE_T m_used = 0;
    std::unordered_map<void*, SIZE_T> m_blocks;
};

HANDLE ProcessHeap()
{
    // Made on the first call and the same for all later ones; initialising a local static is
    // thread-safe.
    static HANDLE heap = QvNewHandle(std::make_shared<CHeap>(0, true));
    return heap;
}

} // namespace

// The initial size is only checked against the maximum; nothing is set aside for it.
// HEAP_NO_SERIALIZE is accepted, but CHeap takes its lock all the same.
extern "C" HANDLE WINAPI HeapCreate(DWORD options, SIZE_T initialSize, SIZE_T maximumSize)
{
    if ((options & ~DWORD(HEAP_NO_SERIALIZE | HEAP_GENERATE_EXCEPTIONS)) ||
        (maximumSize && initialSize > maximumSize)) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return nullptr;
    }
    return QvNewHandle(std::make_shared<CHeap>(maximumSize, false));
}

extern "C" BOOL WINAPI HeapDestroy(HANDLE heap)
{
    std::shared_ptr<CHeap> object = QvHandleAs<CHeap>(heap);
    if (!object)
        return FALSE;
    // Code throughout the process shares this heap, so no single caller may end it.
    if (object->IsProcessHeap()) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    // The object held here outlives this call, so the remaining blocks are freed on return at the
    // earliest, or later if another thread is still inside the heap.
    return CloseHandle(heap);
}

extern "C" HANDLE WINAPI GetProcessHeap(void)
{
    return ProcessHeap();
}

extern "C" LPVOID WINAPI HeapAlloc(HANDLE heap, DWORD flags, SIZE_T bytes)
{
    // The shared pointer keeps the heap alive until the call is done, even if another thread
    // destroys it meanwhile.
    std::shared_ptr<CHeap> object = QvHandleAs<CHeap>(heap);
    return object ? object->Alloc(flags, bytes) : nullptr;
}

extern "C" LPVOID WINAPI HeapReAlloc(HANDLE heap, DWORD flags, LPVOID memory, SIZE_T bytes)
{
    std::shared_ptr<CHeap> object = QvHandleAs<CHeap>(heap);
    return object ? object->ReAlloc(flags, memory, bytes) : nullptr;
}

extern "C" BOOL WINAPI HeapFree(HANDLE heap, DWORD, LPVOID memory)
{
    std::shared_ptr<CHeap> object = QvHandleAs<CHeap>(heap);
    if (!object)
        return FALSE;
    // Freeing null succeeds, but only on a valid heap, as the handle is checked first.
    return memory ? object->Free(memory) : TRUE;
}

extern "C" SIZE_T WINAPI HeapSize(HANDLE heap, DWORD, LPCVOID memory)
{
    std::shared_ptr<CHeap> object = QvHandleAs<CHeap>(heap);
    return object ? object->Size(memory) : (SIZE_T)-1;
}
