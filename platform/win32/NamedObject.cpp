// Stands in for the object namespace of Windows' kernel for the named
// mutexes, events and file mappings; internal/NamedObject.h says how an
// object is kept. A name is a key, never a path: "Global\" or "Local\" once
// at its start, then a text without "\", "/" or "..", kept as a file name
// whose bytes other than letters, digits, "_" and "-" are written as "%XX".
#include "platform/win32/internal/NamedObject.h"

#include <dirent.h>
#include <fcntl.h>
#include <strings.h>
#include <sys/file.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cstring>
#include <map>
#include <mutex>
#include <vector>

#include "platform/win32/Account.h"
#include "platform/win32/LastError.h"
#include "platform/win32/Machine.h"
#include "platform/win32/Security.h"
#include "platform/win32/Token.h"

namespace {

constexpr uint32_t kMagic = 0x4F4B5651;  // "QVKO"
constexpr size_t kMaxDescriptor = 2048;
// The file names must stay below the host's 255 bytes with ".mem" added.
constexpr size_t kMaxEncoded = 240;
constexpr size_t kMaxNameCharacters = MAX_PATH;
constexpr DWORD MAXIMUM_ALLOWED = 0x02000000;

struct TObjectPage {
    uint32_t magic;
    uint32_t kind;
    uint32_t ownerOnly;
    uint32_t descriptorLength;   // 0: made without a descriptor
    char creator[256];
    BYTE descriptor[kMaxDescriptor];
    alignas(64) BYTE state[CNamedObject::kStateSize];
};
constexpr size_t kPageSize = (sizeof(TObjectPage) + 4095) / 4096 * 4096;

DWORD Fail(DWORD error)
{
    SetLastError(error);
    return error;
}

// A descriptor closed when it goes out of scope.
struct Fd {
    int fd = -1;
    explicit Fd(int value = -1) : fd(value) {}
    Fd(const Fd&) = delete;
    Fd& operator=(const Fd&) = delete;
    ~Fd()
    {
        if (fd >= 0)
            ::close(fd);
    }
    int Release()
    {
        int value = fd;
        fd = -1;
        return value;
    }
};

struct TParsedName {
    bool global = false;
    std::string key;
};

DWORD ParseName(const char* name, TParsedName& parsed)
{
    std::string rest = name;
    if (::strncasecmp(name, "Global\\", 7) == 0) {
        parsed.global = true;
        rest.erase(0, 7);
    } else if (::strncasecmp(name, "Local\\", 6) == 0) {
        rest.erase(0, 6);
    }
    // A second prefix, a folder or a step up would make the name a path.
    if (rest.empty() || rest.find_first_of("\\/") != std::string::npos || rest.find("..") != std::string::npos)
        return ERROR_INVALID_NAME;
    size_t characters = 0;
    for (unsigned char c : rest)
        characters += (c & 0xC0) != 0x80;
    if (characters > kMaxNameCharacters)
        return ERROR_FILENAME_EXCED_RANGE;
    static const char kHex[] = "0123456789ABCDEF";
    for (unsigned char c : rest) {
        if ((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_' || c == '-') {
            parsed.key += (char)c;
        } else {
            parsed.key += '%';
            parsed.key += kHex[c >> 4];
            parsed.key += kHex[c & 15];
        }
    }
    return parsed.key.size() > kMaxEncoded ? ERROR_FILENAME_EXCED_RANGE : ERROR_SUCCESS;
}

// A folder every account may add to and only an entry's owner may remove
// from, as /tmp is.
bool MakeSharedFolder(const std::string& path)
{
    if (::mkdir(path.c_str(), 01777) != 0 && errno != EEXIST)
        return false;
    struct stat info;
    if (::lstat(path.c_str(), &info) != 0 || !S_ISDIR(info.st_mode))
        return false;
    if (info.st_uid == ::geteuid() && (info.st_mode & 07777) != 01777)
        ::chmod(path.c_str(), 01777);
    return true;
}

int OpenNamespace(bool global)
{
    const std::string root = QvMachineDir() + "/kobj";
    const std::string folder = root + (global ? "/global" : "/session" + std::to_string(QvProcessSessionId()));
    if (!MakeSharedFolder(root) || !MakeSharedFolder(folder))
        return -1;
    return ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
}

// Removes the objects no process holds any more. Another account's dead
// object stays until its owner or an administrator comes by.
void Sweep(int dir)
{
    int listFd = ::dup(dir);
    DIR* list = listFd >= 0 ? ::fdopendir(listFd) : nullptr;
    if (!list) {
        if (listFd >= 0)
            ::close(listFd);
        return;
    }
    std::vector<std::string> dead;
    while (const dirent* entry = ::readdir(list)) {
        std::string name = entry->d_name;
        if (name[0] == '.' || name.find('.') != std::string::npos)
            continue;
        Fd object(::openat(dir, name.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC));
        if (object.fd >= 0 && ::flock(object.fd, LOCK_EX | LOCK_NB) == 0)
            dead.push_back(name);
    }
    ::closedir(list);
    for (const std::string& name : dead) {
        ::unlinkat(dir, (name + ".mem").c_str(), 0);
        ::unlinkat(dir, name.c_str(), 0);
    }
}

std::vector<BYTE> SelfRelative(PSECURITY_DESCRIPTOR sd, DWORD& error)
{
    std::vector<BYTE> bytes;
    SECURITY_DESCRIPTOR_CONTROL control = 0;
    DWORD revision = 0;
    if (!IsValidSecurityDescriptor(sd) || !GetSecurityDescriptorControl(sd, &control, &revision)) {
        error = ERROR_INVALID_SECURITY_DESCR;
        return bytes;
    }
    if (control & SE_SELF_RELATIVE) {
        const BYTE* from = static_cast<const BYTE*>(sd);
        bytes.assign(from, from + GetSecurityDescriptorLength(sd));
    } else {
        DWORD length = 0;
        MakeSelfRelativeSD(sd, nullptr, &length);
        bytes.resize(length);
        if (length == 0 || !MakeSelfRelativeSD(sd, bytes.data(), &length)) {
            error = ERROR_INVALID_SECURITY_DESCR;
            bytes.clear();
            return bytes;
        }
    }
    // The page keeps a bounded copy; larger descriptors are refused.
    if (bytes.size() > kMaxDescriptor) {
        error = ERROR_INVALID_PARAMETER;
        bytes.clear();
    }
    return bytes;
}

DWORD AllRights(QvObjectKind kind)
{
    switch (kind) {
    case QvObjectKind::Mutex:
        return STANDARD_RIGHTS_REQUIRED | SYNCHRONIZE | 0x0001;
    case QvObjectKind::Event:
        return STANDARD_RIGHTS_REQUIRED | SYNCHRONIZE | 0x0003;
    case QvObjectKind::Mapping:
        return STANDARD_RIGHTS_REQUIRED | 0x001F;
    }
    return 0;
}

// Whether a part at the offset lies within the descriptor's bytes.
bool PartFits(const std::vector<BYTE>& descriptor, DWORD offset, bool acl)
{
    if (offset == 0)
        return true;
    if ((uint64_t)offset + (acl ? sizeof(ACL) : 8) > descriptor.size())
        return false;
    const BYTE* part = descriptor.data() + offset;
    const uint64_t size = acl ? reinterpret_cast<const ACL*>(part)->AclSize : 8 + 4 * uint64_t(part[1]);
    return offset + size <= descriptor.size();
}

// A self-relative descriptor whose parts all lie within its bytes: another
// account may have written the page.
bool WholeDescriptor(const std::vector<BYTE>& descriptor)
{
    if (descriptor.size() < sizeof(SECURITY_DESCRIPTOR_RELATIVE))
        return false;
    const auto* head = reinterpret_cast<const SECURITY_DESCRIPTOR_RELATIVE*>(descriptor.data());
    return (head->Control & SE_SELF_RELATIVE) && PartFits(descriptor, head->Owner, false) &&
           PartFits(descriptor, head->Group, false) && PartFits(descriptor, head->Sacl, true) &&
           PartFits(descriptor, head->Dacl, true);
}

// The rights the calling account holds on the object of the page.
DWORD Granted(const TObjectPage& page, QvObjectKind kind)
{
    const std::string account = QvAccountName();
    const std::string creator(page.creator, ::strnlen(page.creator, sizeof(page.creator)));
    const bool isCreator = ::strcasecmp(account.c_str(), creator.c_str()) == 0;
    if (page.ownerOnly || page.descriptorLength == 0)
        return isCreator ? AllRights(kind) : 0;
    if (page.descriptorLength > kMaxDescriptor)
        return 0;
    std::vector<BYTE> descriptor(page.descriptor, page.descriptor + page.descriptorLength);
    if (!WholeDescriptor(descriptor))
        return 0;
    BOOL present = FALSE, defaulted = FALSE;
    PACL dacl = nullptr;
    if (!GetSecurityDescriptorDacl(descriptor.data(), &present, &dacl, &defaulted))
        return 0;
    if (!present || !dacl)
        return AllRights(kind);
    BYTE sid[SECURITY_MAX_SID_SIZE];
    DWORD sidLength = sizeof(sid);
    char domain[256];
    DWORD domainLength = sizeof(domain);
    SID_NAME_USE use;
    if (!LookupAccountNameA(nullptr, account.c_str(), sid, &sidLength, domain, &domainLength, &use))
        return 0;
    TRUSTEE_A trustee;
    BuildTrusteeWithSidA(&trustee, sid);
    ACCESS_MASK rights = 0;
    if (GetEffectiveRightsFromAclA(dacl, &trustee, &rights) != ERROR_SUCCESS)
        return 0;
    return QvMapGenericRights(kind, rights) & AllRights(kind);
}

struct TCache {
    std::mutex lock;
    std::map<std::string, std::weak_ptr<CNamedObject>> objects;
};

TCache& Cache()
{
    static TCache* cache = new TCache;
    return *cache;
}

std::shared_ptr<CNamedObject> NewUnnamed(const TNamedObjectRequest& request)
{
    void* page = ::mmap(nullptr, kPageSize, PROT_READ | PROT_WRITE, MAP_SHARED | MAP_ANONYMOUS, -1, 0);
    if (page == MAP_FAILED) {
        Fail(ERROR_NOT_ENOUGH_MEMORY);
        return nullptr;
    }
    auto object = std::make_shared<CNamedObject>(request.kind, -1, page, std::string());
    if (request.initialise && !request.initialise(*object, request.context))
        return nullptr;
    return object;
}

} // namespace

CNamedObject::CNamedObject(QvObjectKind kind, int fd, void* page, std::string dataName)
    : m_kind(kind), m_fd(fd), m_page(page), m_dataName(std::move(dataName))
{
}

CNamedObject::~CNamedObject()
{
    ::munmap(m_page, kPageSize);
    if (m_fd >= 0)
        ::close(m_fd);
    if (m_dataFd >= 0)
        ::close(m_dataFd);
}

void* CNamedObject::State() const
{
    return static_cast<TObjectPage*>(m_page)->state;
}

DWORD QvMapGenericRights(QvObjectKind kind, DWORD access)
{
    DWORD read = STANDARD_RIGHTS_READ, write = STANDARD_RIGHTS_WRITE, execute = STANDARD_RIGHTS_EXECUTE;
    switch (kind) {
    case QvObjectKind::Mutex:
        read |= 0x0001;
        execute |= SYNCHRONIZE;
        break;
    case QvObjectKind::Event:
        read |= 0x0001;
        write |= 0x0002;
        execute |= SYNCHRONIZE;
        break;
    case QvObjectKind::Mapping:
        read |= 0x0001 | 0x0004;
        write |= 0x0002;
        execute |= 0x0008;
        break;
    }
    DWORD mapped = access & ~(GENERIC_READ | GENERIC_WRITE | GENERIC_EXECUTE | GENERIC_ALL);
    if (access & GENERIC_READ)
        mapped |= read;
    if (access & GENERIC_WRITE)
        mapped |= write;
    if (access & GENERIC_EXECUTE)
        mapped |= execute;
    if (access & GENERIC_ALL)
        mapped |= AllRights(kind);
    return mapped;
}

TNamedObjectResult QvOpenNamedObject(const TNamedObjectRequest& request)
{
    TNamedObjectResult result;
    std::vector<BYTE> descriptor;
    if (request.create && request.security && request.security->lpSecurityDescriptor) {
        DWORD error = ERROR_SUCCESS;
        descriptor = SelfRelative(request.security->lpSecurityDescriptor, error);
        if (descriptor.empty()) {
            Fail(error);
            return result;
        }
    }
    if (!request.name || !*request.name) {
        if (!request.create) {
            Fail(ERROR_INVALID_PARAMETER);
            return result;
        }
        result.object = NewUnnamed(request);
        result.granted = AllRights(request.kind);
        return result;
    }
    TParsedName parsed;
    if (DWORD error = ParseName(request.name, parsed)) {
        Fail(error);
        return result;
    }
    Fd dir(OpenNamespace(parsed.global));
    Fd lock(dir.fd >= 0 ? ::openat(dir.fd, ".lock", O_RDONLY | O_CREAT | O_NOFOLLOW | O_CLOEXEC, 0644) : -1);
    if (lock.fd < 0 || ::flock(lock.fd, LOCK_EX) != 0) {
        Fail(QvErrnoToWin32(errno));
        return result;
    }
    ::fchmod(lock.fd, 0644);
    Sweep(dir.fd);

    char folder[64];
    std::snprintf(folder, sizeof(folder), "/proc/self/fd/%d", dir.fd);
    char real[4096] = {};
    const ssize_t realLength = ::readlink(folder, real, sizeof(real) - 1);
    const std::string path = std::string(real, realLength > 0 ? (size_t)realLength : 0) + "/" + parsed.key;

    TCache& cache = Cache();
    std::lock_guard<std::mutex> guard(cache.lock);
    std::shared_ptr<CNamedObject> object;
    if (auto cached = cache.objects.find(path); cached != cache.objects.end()) {
        object = cached->second.lock();
        if (!object)
            cache.objects.erase(cached);
    }
    if (!object) {
        Fd file(::openat(dir.fd, parsed.key.c_str(), O_RDWR | O_NOFOLLOW | O_CLOEXEC));
        bool made = false;
        if (file.fd < 0 && errno == ENOENT && request.create) {
            const mode_t mode = descriptor.empty() || request.ownerOnly ? 0600 : 0666;
            file.fd = ::openat(dir.fd, parsed.key.c_str(), O_RDWR | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, mode);
            made = file.fd >= 0;
            if (made && (::fchmod(file.fd, mode) != 0 || ::ftruncate(file.fd, kPageSize) != 0)) {
                Fail(QvErrnoToWin32(errno));
                ::unlinkat(dir.fd, parsed.key.c_str(), 0);
                return result;
            }
        }
        struct stat info;
        if (file.fd < 0 || ::fstat(file.fd, &info) != 0) {
            Fail(errno == ENOENT ? ERROR_FILE_NOT_FOUND : QvErrnoToWin32(errno));
            return result;
        }
        if (!S_ISREG(info.st_mode) || (size_t)info.st_size < kPageSize) {
            Fail(ERROR_INVALID_HANDLE);
            return result;
        }
        void* mapped = ::mmap(nullptr, kPageSize, PROT_READ | PROT_WRITE, MAP_SHARED, file.fd, 0);
        if (mapped == MAP_FAILED) {
            Fail(QvErrnoToWin32(errno));
            return result;
        }
        auto* page = static_cast<TObjectPage*>(mapped);
        if (made) {
            page->kind = (uint32_t)request.kind;
            page->ownerOnly = request.ownerOnly;
            std::snprintf(page->creator, sizeof(page->creator), "%s", QvAccountName().c_str());
            page->descriptorLength = (uint32_t)descriptor.size();
            if (!descriptor.empty())
                std::memcpy(page->descriptor, descriptor.data(), descriptor.size());
        }
        ::flock(file.fd, LOCK_SH);
        object = std::make_shared<CNamedObject>((QvObjectKind)page->kind, file.Release(), mapped,
                                                path + ".mem");
        if (made) {
            if (request.initialise && !request.initialise(*object, request.context)) {
                const DWORD error = GetLastError();
                ::unlinkat(dir.fd, parsed.key.c_str(), 0);
                ::unlinkat(dir.fd, (parsed.key + ".mem").c_str(), 0);
                SetLastError(error);
                return result;
            }
            // Only a finished page names its kind, so a page left half made
            // by a killed creator is no object to an opener.
            std::atomic_thread_fence(std::memory_order_release);
            page->magic = kMagic;
            cache.objects[path] = object;
            result.object = object;
            result.granted = AllRights(request.kind);
            SetLastError(ERROR_SUCCESS);
            return result;
        }
        if (page->magic != kMagic) {
            Fail(ERROR_INVALID_HANDLE);
            return result;
        }
        cache.objects[path] = object;
    }
    const auto* page = reinterpret_cast<const TObjectPage*>(static_cast<BYTE*>(object->State())
                                                            - offsetof(TObjectPage, state));
    if (object->Kind() != request.kind) {
        Fail(ERROR_INVALID_HANDLE);
        return result;
    }
    const DWORD held = Granted(*page, request.kind);
    // A handle carries the rights it asked for, or all those held.
    const DWORD wanted = request.desiredAccess & MAXIMUM_ALLOWED
                             ? held
                             : QvMapGenericRights(request.kind, request.desiredAccess);
    if (held == 0 || wanted == 0 || (wanted & ~held) != 0) {
        Fail(ERROR_ACCESS_DENIED);
        return result;
    }
    result.granted = wanted;
    result.object = object;
    result.existed = true;
    SetLastError(request.create ? ERROR_ALREADY_EXISTS : ERROR_SUCCESS);
    return result;
}

bool QvObjectNameFromWide(LPCWSTR name, std::string& utf8)
{
    utf8.clear();
    for (const WCHAR* p = name; *p; ++p) {
        uint32_t c = *p;
        if (c >= 0xD800 && c <= 0xDBFF) {
            if (p[1] < 0xDC00 || p[1] > 0xDFFF)
                return false;
            c = 0x10000 + ((c - 0xD800) << 10) + (p[1] - 0xDC00);
            ++p;
        } else if (c >= 0xDC00 && c <= 0xDFFF) {
            return false;
        }
        if (c < 0x80) {
            utf8 += (char)c;
        } else if (c < 0x800) {
            utf8 += (char)(0xC0 | (c >> 6));
            utf8 += (char)(0x80 | (c & 0x3F));
        } else if (c < 0x10000) {
            utf8 += (char)(0xE0 | (c >> 12));
            utf8 += (char)(0x80 | ((c >> 6) & 0x3F));
            utf8 += (char)(0x80 | (c & 0x3F));
        } else {
            utf8 += (char)(0xF0 | (c >> 18));
            utf8 += (char)(0x80 | ((c >> 12) & 0x3F));
            utf8 += (char)(0x80 | ((c >> 6) & 0x3F));
            utf8 += (char)(0x80 | (c & 0x3F));
        }
    }
    return true;
}
