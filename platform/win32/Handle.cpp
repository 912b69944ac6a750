// Stands in for the handle table of a Windows process. Handle values count up
// in steps of four and are never given out twice, so a stale handle can never
// name a newer object.
#include "platform/win32/Handle.h"

#include <mutex>
#include <unordered_map>

#include "platform/win32/File.h"
#include "platform/win32/Process.h"

namespace {

struct HandleTable {
    std::mutex lock;
    std::unordered_map<uintptr_t, std::shared_ptr<QvHandleObject>> objects;
    uintptr_t next = 0x100;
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
    uintptr_t value = table.next;
    table.next += 4;
    table.objects.emplace(value, std::move(object));
    return (HANDLE)value;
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
