// Stands in for the file mappings of the Windows API; FileMapping.h says
// where they differ. The mapping's record (size, protection, what backs it)
// lives in its object's page, its views are host mappings of the data file
// that this process opened for it.
#include "platform/win32/FileMapping.h"

#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstring>
#include <map>
#include <string>
#include <mutex>

#include "platform/win32/LastError.h"
#include "platform/win32/internal/FileDescriptor.h"
#include "platform/win32/internal/NamedObject.h"

namespace {

// Creates, opens, maps and unmaps shared memory sections on top of named objects and mmap.
// CreateFileMappingA checks the request and hands InitialiseMapping a start record, which becomes
// this state in the object's page. MapViewOfFile reads the state back, and OpenData uses its path,
// device and inode to reach the data where the object has no descriptor yet. Views are kept in a
// process-wide table under their base address, because UnmapViewOfFile receives nothing else.
// Errors travel through the last-error value beside a NULL or FALSE result.
struct TMappingState {
    uint64_t size;
    uint32_t protect;
    uint32_t paging;
    uint64_t device;
    uint64_t inode;
    char hostPath[3072];
};
static_assert(sizeof(TMappingState) <= CNamedObject::kStateSize, "the record fits its page");

// Lets a failing path set the error and return in one statement; T takes the caller's result type,
// hence the casts on NULL at the call sites.
template <class T>
T Fail(DWORD error, T result)
{
    SetLastError(error);
    return result;
}

struct TMappingStart {
    int fileFd;          // -1: the paging file
    uint64_t size;
    DWORD protect;
};

// Fills the state page and leaves a descriptor of the data in m_dataFd, so the creating process
// skips the reopening in OpenData.
BOOL InitialiseMapping(CNamedObject& object, void* context)
{
    const auto* start = static_cast<const TMappingStart*>(context);
    auto* state = static_cast<TMappingState*>(object.State());
    state->size = start->size;
    state->protect = start->protect;
    state->paging = start->fileFd < 0;
    if (state->paging) {
        // Without a data path the memory is an anonymous memory file. With one, O_EXCL refuses a
        // file that already exists, so old contents are never taken over.
        int fd = object.DataPath().empty()
                     ? ::memfd_create("mapping", MFD_CLOEXEC)
                     : ::open(object.DataPath().c_str(), O_RDWR | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
        // fchmod sets the exact mode whatever the umask removed, and ftruncate gives the new file
        // its full size, reading as zeros.
        if (fd < 0 || ::fchmod(fd, 0600) != 0 || ::ftruncate(fd, (off_t)start->size) != 0) {
            // errno is translated before close, which could overwrite it.
            SetLastError(errno == ENOSPC || errno == EFBIG ? ERROR_NOT_ENOUGH_MEMORY : QvErrnoToWin32(errno));
            if (fd >= 0)
                ::close(fd);
            return FALSE;
        }
        object.m_dataFd = fd;
        return TRUE;
    }
    struct stat info;
    char link[64];
    std::snprintf(link, sizeof(link), "/proc/self/fd/%d", start->fileFd);
    // readlink cuts a long path silently, so a result that fills the limit counts as too long:
    // with 3072 bytes the limit is 3071, and 3070 is the longest path accepted.
    const ssize_t length = ::readlink(link, state->hostPath, sizeof(state->hostPath) - 1);
    if (length <= 0 || (size_t)length >= sizeof(state->hostPath) - 1 || ::fstat(start->fileFd, &info) != 0)
        return Fail(ERROR_FILENAME_EXCED_RANGE, FALSE);
    state->device = info.st_dev;
    state->inode = info.st_ino;
    // The duplicate keeps the data reachable after the caller closes its file handle, with the
    // same access mode as that handle.
    object.m_dataFd = ::fcntl(start->fileFd, F_DUPFD_CLOEXEC, 0);
    return object.m_dataFd >= 0 ? TRUE : Fail(QvErrnoToWin32(errno), FALSE);
}

// The data file of a mapping another process made, opened once for this one.
bool OpenData(CNamedObject& object, std::mutex& lock)
{
    std::lock_guard<std::mutex> guard(lock);
    if (object.m_dataFd >= 0)
        return true;
    const auto* state = static_cast<const TMappingState*>(object.State());
    // PAGE_WRITECOPY also opens read-only, since private pages can be written without write access
    // to the file.
    const int mode = state->protect == PAGE_READWRITE ? O_RDWR : O_RDONLY;
    // The record may come from another account's process: its path is
    // taken only up to the end of its field.
    const std::string hostPath(state->hostPath, ::strnlen(state->hostPath, sizeof(state->hostPath)));
    int fd = state->paging ? ::open(object.DataPath().c_str(), mode | O_NOFOLLOW | O_CLOEXEC)
                           : ::open(hostPath.c_str(), mode | O_CLOEXEC);
    if (fd < 0) {
        SetLastError(errno == ENOENT ? ERROR_FILE_NOT_FOUND : QvErrnoToWin32(errno));
        return false;
    }
    struct stat info;
    // The path may by now lead to another file; only the device and inode recorded at creation
    // identify the right one, and a mismatch is reported as not found.
    if (!state->paging && (::fstat(fd, &info) != 0 || info.st_dev != state->device || info.st_ino != state->inode)) {
        ::close(fd);
        SetLastError(ERROR_FILE_NOT_FOUND);
        return false;
    }
    object.m_dataFd = fd;
    return true;
}

class CMappingHandle : public QvHandleObject
{
public:
    CMappingHandle(std::shared_ptr<CNamedObject> object, DWORD granted) : m_object(std::move(object)), m_granted(granted) {}

    const std::shared_ptr<CNamedObject>& Object() const { return m_object; }
    DWORD Granted() const { return m_granted; }

private:
    std::shared_ptr<CNamedObject> m_object;
    DWORD m_granted;
};

// The reference to the object lets a view outlive the mapping handle it was made from.
struct TView {
    size_t length;
    std::shared_ptr<CNamedObject> object;
};

struct TViews {
    std::mutex lock;
    std::map<const void*, TView> views;
};

TViews& Views()
{
    // Never deleted, so views can still be unmapped while other statics are being destroyed at
    // exit.
    static TViews* views = new TViews;
    return *views;
}

HANDLE NewMappingHandle(const TNamedObjectResult& found)
{
    if (!found.object)
        return NULL;
    // Windows callers read the last error even after success, to learn of ERROR_ALREADY_EXISTS, so
    // the value left by the open is put back after the handle is made.
    const DWORD error = GetLastError();
    HANDLE value = QvNewHandle(std::make_shared<CMappingHandle>(found.object, found.granted));
    if (value)
        SetLastError(error);
    return value;
}

} // namespace

extern "C" HANDLE WINAPI CreateFileMappingA(HANDLE file, LPSECURITY_ATTRIBUTES security, DWORD protect,
                                            DWORD maximumSizeHigh, DWORD maximumSizeLow, LPCSTR name)
{
    const DWORD page = protect & 0xFF;
    // Exactly one page protection is accepted: PAGE_READONLY | PAGE_READWRITE is 0x06 and fails.
    // The permitted SEC_ flags pass the check but are not carried further.
    if ((page != PAGE_READONLY && page != PAGE_READWRITE && page != PAGE_WRITECOPY) ||
        (protect & ~DWORD(0xFF | SEC_COMMIT | SEC_RESERVE | SEC_NOCACHE)))
        return Fail(ERROR_INVALID_PARAMETER, (HANDLE)NULL);
    TMappingStart start{-1, (uint64_t(maximumSizeHigh) << 32) | maximumSizeLow, page};
    if (file == INVALID_HANDLE_VALUE) {
        // There is no file to take a size from, so zero is refused; the upper bound keeps the size
        // within a signed off_t.
        if (start.size == 0 || start.size > (uint64_t)LLONG_MAX)
            return Fail(ERROR_INVALID_PARAMETER, (HANDLE)NULL);
    } else {
        start.fileFd = QvFileDescriptor(file);
        if (start.fileFd < 0)
            return NULL;
        // Mapping needs read access even for a writable view, so a write-only file is refused
        // whatever the protection.
        const int mode = ::fcntl(start.fileFd, F_GETFL) & O_ACCMODE;
        if (mode == O_WRONLY || (page == PAGE_READWRITE && mode != O_RDWR))
            return Fail(ERROR_ACCESS_DENIED, (HANDLE)NULL);
        struct stat info;
        if (::fstat(start.fileFd, &info) != 0)
            return Fail(QvErrnoToWin32(errno), (HANDLE)NULL);
        if (start.size == 0) {
            if (info.st_size == 0)
                return Fail(ERROR_FILE_INVALID, (HANDLE)NULL);
            start.size = (uint64_t)info.st_size;
        } else if (start.size > (uint64_t)info.st_size) {
            // Only a writable mapping may grow its file: asking 4096 bytes of a 100-byte file
            // extends it under PAGE_READWRITE and fails under the other protections.
            if (page != PAGE_READWRITE || start.size > (uint64_t)LLONG_MAX)
                return Fail(ERROR_NOT_ENOUGH_MEMORY, (HANDLE)NULL);
            if (::ftruncate(start.fileFd, (off_t)start.size) != 0)
                return Fail(QvErrnoToWin32(errno), (HANDLE)NULL);
        }
    }
    TNamedObjectRequest request{QvObjectKind::Mapping};
    request.name = name;
    request.security = security;
    request.desiredAccess = SECTION_ALL_ACCESS;
    request.create = true;
    // Memory that only the paging file backs carries no file rights of its
    // own, so nobody but its creator reaches it.
    request.ownerOnly = file == INVALID_HANDLE_VALUE;
    request.initialise = InitialiseMapping;
    // Points into this stack frame, so the callback may use it only during the QvOpenNamedObject
    // call below.
    request.context = &start;
    return NewMappingHandle(QvOpenNamedObject(request));
}

extern "C" HANDLE WINAPI CreateFileMappingW(HANDLE file, LPSECURITY_ATTRIBUTES security, DWORD protect,
                                            DWORD maximumSizeHigh, DWORD maximumSizeLow, LPCWSTR name)
{
    return QvWithWideName(name, [&](const char* utf8) {
        return CreateFileMappingA(file, security, protect, maximumSizeHigh, maximumSizeLow, utf8);
    });
}

extern "C" HANDLE WINAPI OpenFileMappingA(DWORD desiredAccess, BOOL, LPCSTR name)
{
    TNamedObjectRequest request{QvObjectKind::Mapping};
    request.name = name;
    request.desiredAccess = desiredAccess;
    return NewMappingHandle(QvOpenNamedObject(request));
}

extern "C" HANDLE WINAPI OpenFileMappingW(DWORD desiredAccess, BOOL inheritHandle, LPCWSTR name)
{
    return QvWithWideName(name, [&](const char* utf8) { return OpenFileMappingA(desiredAccess, inheritHandle, utf8); });
}

extern "C" LPVOID WINAPI MapViewOfFile(HANDLE mapping, DWORD desiredAccess, DWORD fileOffsetHigh, DWORD fileOffsetLow,
                                       SIZE_T numberOfBytesToMap)
{
    std::shared_ptr<CMappingHandle> handle = QvHandleAs<CMappingHandle>(mapping);
    if (!handle)
        return NULL;
    // The second test catches zero as well as execute bits alone, since 0 masked with anything
    // equals 0.
    if (desiredAccess & ~DWORD(SECTION_ALL_ACCESS | FILE_MAP_COPY | FILE_MAP_EXECUTE) ||
        (desiredAccess & (FILE_MAP_EXECUTE | SECTION_MAP_EXECUTE)) == desiredAccess)
        return Fail(ERROR_INVALID_PARAMETER, (LPVOID)NULL);
    if (desiredAccess & FILE_MAP_EXECUTE)
        return Fail(ERROR_ACCESS_DENIED, (LPVOID)NULL);
    CNamedObject& object = *handle->Object();
    const auto* state = static_cast<const TMappingState*>(object.State());
    // FILE_MAP_COPY shares its bit with SECTION_QUERY, so only the flag alone
    // asks for a copy.
    const bool copy = desiredAccess == FILE_MAP_COPY;
    const bool write = (desiredAccess & FILE_MAP_WRITE) != 0 && !copy;
    // A copy needs only read access, because its writes never reach the shared data.
    const DWORD needed = write ? SECTION_MAP_WRITE : SECTION_MAP_READ;
    if ((handle->Granted() & needed) != needed || (write && state->protect != PAGE_READWRITE))
        return Fail(ERROR_ACCESS_DENIED, (LPVOID)NULL);
    const uint64_t offset = (uint64_t(fileOffsetHigh) << 32) | fileOffsetLow;
    if (offset % QV_ALLOCATION_GRANULARITY)
        return Fail(ERROR_MAPPED_ALIGNMENT, (LPVOID)NULL);
    // One lock serves all mappings, so two threads mapping the same object cannot both open its
    // data and lose a descriptor.
    static std::mutex dataLock;
    if (!OpenData(object, dataLock))
        return NULL;
    struct stat info;
    if (::fstat(object.m_dataFd, &info) != 0)
        return Fail(QvErrnoToWin32(errno), (LPVOID)NULL);
    // Past the mapping or past what its file still holds, the pages would
    // fault on access instead of failing here.
    const uint64_t end = std::min<uint64_t>(state->size, (uint64_t)info.st_size);
    // Zero asks for the rest: with end at 100000 and offset 65536 that is 34464 bytes, and an
    // explicit 40000 is refused below. Testing offset against end first keeps the unsigned
    // subtraction from wrapping.
    const uint64_t length = numberOfBytesToMap ? numberOfBytesToMap : (offset < end ? end - offset : 0);
    if (offset >= end || length == 0 || length > end - offset)
        return Fail(ERROR_ACCESS_DENIED, (LPVOID)NULL);
    const int protection = PROT_READ | (write || copy ? PROT_WRITE : 0);
    // MAP_PRIVATE keeps a copy's writes in this process; MAP_SHARED shows them to the other views
    // of the data.
    void* view = ::mmap(nullptr, length, protection, copy ? MAP_PRIVATE : MAP_SHARED, object.m_dataFd, (off_t)offset);
    if (view == MAP_FAILED)
        return Fail(errno == ENOMEM ? ERROR_NOT_ENOUGH_MEMORY : QvErrnoToWin32(errno), (LPVOID)NULL);
    TViews& views = Views();
    std::lock_guard<std::mutex> guard(views.lock);
    views.views[view] = TView{length, handle->Object()};
    return view;
}

extern "C" BOOL WINAPI UnmapViewOfFile(LPCVOID baseAddress)
{
    TView taken;
    {
        TViews& views = Views();
        std::lock_guard<std::mutex> guard(views.lock);
        // Only the exact address MapViewOfFile returned matches; one inside a view is an invalid
        // address.
        auto found = views.views.find(baseAddress);
        if (found == views.views.end())
            return Fail(ERROR_INVALID_ADDRESS, FALSE);
        // The entry goes before the memory is unmapped: once the address is free, another thread's
        // mmap may receive it and record its own view there. The moved reference keeps the object
        // alive until the function returns, outside the lock.
        taken = std::move(found->second);
        views.views.erase(found);
    }
    ::munmap(const_cast<void*>(baseAddress), taken.length);
    return TRUE;
}
