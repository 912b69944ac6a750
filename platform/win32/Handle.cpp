// Stands in for the handle table of a Windows process. Handle values count up
// in steps of four and are not given out twice until the count reaches 2^32,
// so a stale handle does not name a newer object before that; then the count
// starts again from the bottom, past the values still in use.
#include "platform/win32/Handle.h"

#include <mutex>
#include <unordered_map>

#include "platform/win32/File.h"
#include "platform/win32/Process.h"

namespace {

constexpr uintptr_t kFirstHandle = 0x100;
constexpr uintptr_t kHandleLimit = uintptr_t(1) << 32;

struct HandleTable {
    std::mutex lock;
    std::unordered_map<uintptr_t, std::shared_ptr<QvHandleObject>> objects;
    uintptr_t next = kFirstHandle;
};

HandleTable& Table()
{
    // Never destroyed: handles may still be closed from other static
    // destructors at exit.
    static HandleTable* table = new HandleTable;
    return *table;
}

} // namespace

QvHandleObject::~QvHandleObject() = default;

BOOL QvHandleObject::Close()
{
    return TRUE;
}

BOOL QvHandleObject::Read(LPVOID, DWORD, LPDWORD, LPOVERLAPPED)
{
    SetLastError(ERROR_INVALID_HANDLE);
    return FALSE;
}

BOOL QvHandleObject::Write(LPCVOID, DWORD, LPDWORD, LPOVERLAPPED)
{
    SetLastError(ERROR_INVALID_HANDLE);
    return FALSE;
}

DWORD QvHandleObject::Wait(DWORD)
{
    SetLastError(ERROR_INVALID_HANDLE);
    return WAIT_FAILED;
}

extern "C" DWORD WINAPI WaitForSingleObject(HANDLE handle, DWORD milliseconds)
{
    std::shared_ptr<QvHandleObject> object = QvHandleFromValue(handle);
    return object ? object->Wait(milliseconds) : WAIT_FAILED;
}

HANDLE QvNewHandle(std::shared_ptr<QvHandleObject> object)
{
    HandleTable& table = Table();
    std::lock_guard<std::mutex> guard(table.lock);
    if (table.objects.size() >= (kHandleLimit - kFirstHandle) / 4) {
        SetLastError(ERROR_TOO_MANY_OPEN_FILES);
        return NULL;
    }
    uintptr_t value = table.next;
    while (value >= kHandleLimit || table.objects.count(value)) {
        value = value >= kHandleLimit ? kFirstHandle : value + 4;
    }
    table.next = value + 4;
    table.objects.emplace(value, std::move(object));
    return (HANDLE)value;
}

void QvSetNextHandleValue(uintptr_t value)
{
    HandleTable& table = Table();
    std::lock_guard<std::mutex> guard(table.lock);
    table.next = value & ~uintptr_t(3);
}

std::shared_ptr<QvHandleObject> QvHandleFromValue(HANDLE handle)
{
    HandleTable& table = Table();
    {
        std::lock_guard<std::mutex> guard(table.lock);
        auto it = table.objects.find((uintptr_t)handle);
        if (it != table.objects.end())
            return it->second;
    }
    SetLastError(ERROR_INVALID_HANDLE);
    return nullptr;
}

extern "C" BOOL WINAPI CloseHandle(HANDLE object)
{
    HandleTable& table = Table();
    std::shared_ptr<QvHandleObject> taken;
    {
        std::lock_guard<std::mutex> guard(table.lock);
        auto it = table.objects.find((uintptr_t)object);
        if (it == table.objects.end()) {
            SetLastError(ERROR_INVALID_HANDLE);
            return FALSE;
        }
        taken = std::move(it->second);
        table.objects.erase(it);
    }
    return taken->Close();
}

extern "C" BOOL WINAPI GetProcessHandleCount(HANDLE process, PDWORD handleCount)
{
    if (!handleCount) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    if (process != GetCurrentProcess()) {
        SetLastError(QvHandleFromValue(process) ? ERROR_ACCESS_DENIED : ERROR_INVALID_HANDLE);
        return FALSE;
    }
    HandleTable& table = Table();
    std::lock_guard<std::mutex> guard(table.lock);
    *handleCount = (DWORD)table.objects.size();
    return TRUE;
}
