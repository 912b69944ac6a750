#pragma once
// The shared substrate of the kernel objects that processes find by name
// (mutexes, events, file mappings), for their stand-ins in Sync.cpp,
// Event.cpp and FileMapping.cpp. An object is a page in a file of its
// namespace folder, <machine>/kobj/global for "Global\" names and
// <machine>/kobj/session<n> for "Local\" and bare ones; each process that
// holds a handle maps the page and keeps a shared flock on its file. The
// kind's state lives in the page as futex words and plain numbers, never an
// address, so a process that shares the page can disturb the object but
// not another process's memory, and a killed one leaves nothing locked. Dead
// objects (no flock held any more) are removed at every create and open,
// under the namespace's own lock. An unnamed object is the same page in
// anonymous memory.
#include <cstdint>
#include <memory>
#include <string>

#include "platform/win32/LastError.h"
#include "platform/win32/Types.h"

enum class QvObjectKind : uint32_t { Mutex = 1, Event = 2, Mapping = 3 };

// One object as this process sees it; every handle of the process to the
// object shares it.
class CNamedObject
{
public:
    static constexpr size_t kStateSize = 4096;

    CNamedObject(QvObjectKind kind, int fd, void* page, std::string dataName);
    ~CNamedObject();
    CNamedObject(const CNamedObject&) = delete;
    CNamedObject& operator=(const CNamedObject&) = delete;

    QvObjectKind Kind() const { return m_kind; }
    // The kind's own record, kStateSize bytes, zero when the object is new.
    void* State() const;
    // The host path of a file beside the object for its data (a paging-file
    // mapping's bytes), empty for an unnamed object.
    const std::string& DataPath() const { return m_dataName; }
    // The open data file of a mapping in this process, closed with the object.
    int m_dataFd = -1;

private:
    QvObjectKind m_kind;
    int m_fd;
    void* m_page;
    std::string m_dataName;
};

// What a create or open asks for and what it found.
struct TNamedObjectRequest {
    QvObjectKind kind;
    const char* name = nullptr;          // UTF-8; null or empty: an unnamed object
    LPSECURITY_ATTRIBUTES security = nullptr;
    DWORD desiredAccess = 0;             // generic rights mapped by the caller's kind
    bool create = false;                 // create when missing, else only open
    // Only the creator's account opens it, whatever its descriptor says.
    bool ownerOnly = false;
    // Fills the state of a new object, still alone under the namespace's
    // lock; FALSE, with the last error set, fails the create and removes it.
    BOOL (*initialise)(CNamedObject& object, void* context) = nullptr;
    void* context = nullptr;
};

struct TNamedObjectResult {
    std::shared_ptr<CNamedObject> object;
    bool existed = false;
    DWORD granted = 0;                   // the rights the caller's account holds
};

// Creates or opens the object; on failure the result holds no object and the
// last error is set: ERROR_INVALID_NAME (a name that is no key),
// ERROR_FILENAME_EXCED_RANGE, ERROR_FILE_NOT_FOUND (open of a missing name),
// ERROR_INVALID_HANDLE (the name is another kind's), ERROR_ACCESS_DENIED,
// ERROR_INVALID_SECURITY_DESCR. A found object that asked ownerOnly refuses
// every other account; the caller's ownerOnly only applies to a new one.
TNamedObjectResult QvOpenNamedObject(const TNamedObjectRequest& request);

// The rights a kind's generic bits stand for, added to the specific ones.
DWORD QvMapGenericRights(QvObjectKind kind, DWORD access);
// A UTF-16 name as UTF-8, for the W forms; false for text that is no
// UTF-16 (ERROR_INVALID_NAME).
bool QvObjectNameFromWide(LPCWSTR name, std::string& utf8);

// What open gives for the UTF-8 form of a wide name (null stays null); null
// with ERROR_INVALID_NAME for text that is no UTF-16.
template <class F>
HANDLE QvWithWideName(LPCWSTR name, F open)
{
    std::string utf8;
    if (name && !QvObjectNameFromWide(name, utf8)) {
        SetLastError(ERROR_INVALID_NAME);
        return NULL;
    }
    return open(name ? utf8.c_str() : nullptr);
}
