// Stands in for the name functions of Windows Sockets with the host's
// resolver and service database; its EAI_ codes become the WSA codes Windows
// returns. The service lookups and the address texts need no start-up, where
// Windows' service lookups fail with WSANOTINITIALISED without one.
#include "platform/winsock/internal/WinSockState.h"

#include <ifaddrs.h>
#include <net/if.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <string>
#include <vector>

// The host's functions behind these Windows names are called here.
#undef gethostname
#undef gethostbyname
#undef getaddrinfo
#undef getnameinfo
#undef getservbyname
#undef getservbyport
#undef inet_pton
#undef inet_ntop

namespace {

// Must run directly after the failed lookup, because EAI_SYSTEM is resolved through errno.
int AddrInfoErrorToWsa(int error)
{
    switch (error) {
    case 0: return 0;
    case EAI_AGAIN: return WSATRY_AGAIN;
    case EAI_BADFLAGS: return WSAEINVAL;
    case EAI_FAIL: return WSANO_RECOVERY;
    case EAI_FAMILY: return WSAEAFNOSUPPORT;
    case EAI_MEMORY: return ERROR_NOT_ENOUGH_MEMORY;
    case EAI_NONAME: return WSAHOST_NOT_FOUND;
#ifdef EAI_NODATA
    case EAI_NODATA: return WSANO_DATA;
#endif
#ifdef EAI_ADDRFAMILY
    // The name exists but has no address of the family asked for.
    case EAI_ADDRFAMILY: return WSANO_DATA;
#endif
    case EAI_SERVICE: return WSATYPE_NOT_FOUND;
    case EAI_SOCKTYPE: return WSAESOCKTNOSUPPORT;
    case EAI_OVERFLOW: return WSAEFAULT;
    // The host's code says only that errno holds the cause, so errno must not have changed since
    // the lookup.
    case EAI_SYSTEM: return QvErrnoToWsaError(errno);
    default: return WSANO_RECOVERY;
    }
}

// Delivers the code both ways: as the return value for callers that hand it on, and as the last
// error for QvWsaGetHostByName, which can return only null.
int FailLookup(int error)
{
    int wsa = AddrInfoErrorToWsa(error);
    SetLastError(DWORD(wsa));
    return wsa;
}

std::string HostName()
{
    // The zero fill and the length one short keep the name terminated even if the host cuts it.
    char name[256] = {};
    if (::gethostname(name, sizeof name - 1) != 0)
        return "localhost";
    return name;
}

// The thread's gethostbyname result, which stays valid until its next call.
struct HostEntry {
    // entry points into the other members, so they are filled first and must not change again
    // until the thread's next lookup.
    std::string name;
    std::vector<in_addr> addresses;
    std::vector<char*> addressList;
    // Holds just the terminator: callers get an empty alias list, not a null one.
    char* aliases[1] = {nullptr};
    hostent entry{};
};

thread_local HostEntry t_hostEntry;

// The thread's getservbyname or getservbyport result, as Windows keeps one per
// thread; the reentrant host calls fill it, so threads never share a buffer.
struct ServiceEntry {
    servent entry{};
    // FindService enlarges this when needed, and the thread keeps the larger size for its later
    // lookups.
    std::vector<char> buffer = std::vector<char>(1024);
};

thread_local ServiceEntry t_serviceEntry;

// A service database line longer than this is no line of it.
const size_t kMaxServiceBuffer = 1 << 20;

// Runs one reentrant host lookup, passed in as a callable, and doubles the buffer each time the
// host answers ERANGE: 1024, 2048 and so on up to 1048576 bytes. ERANGE at that size ends the
// search with WSANO_RECOVERY. The pointer returned belongs to the calling thread and is
// overwritten by its next service lookup, by name or by port.
template <typename Lookup>
struct servent* FindService(Lookup lookup)
{
    ServiceEntry& result = t_serviceEntry;
    for (;;) {
        servent* found = nullptr;
        const int error = lookup(&result.entry, result.buffer.data(), result.buffer.size(), &found);
        if (error == ERANGE && result.buffer.size() < kMaxServiceBuffer) {
            result.buffer.resize(result.buffer.size() * 2);
            continue;
        }
        if (error == 0 && found)
            return found;
        // The host reports a missing entry either as success with a null result or as ENOENT; both
        // mean no data.
        SetLastError(DWORD(error == 0 || error == ENOENT ? WSANO_DATA : WSANO_RECOVERY));
        return nullptr;
    }
}

// Keeps the order in which addresses first appear and drops repeats, so an address carried by two
// interfaces is listed once.
void AddAddress(std::vector<in_addr>& addresses, in_addr address)
{
    for (const in_addr& known : addresses)
        if (known.s_addr == address.s_addr)
            return;
    addresses.push_back(address);
}

// The local computer's IPv4 addresses, as Windows lists them for a NULL name:
// its interfaces' addresses, or the loopback address when it has none.
std::vector<in_addr> LocalAddresses()
{
    std::vector<in_addr> addresses;
    ifaddrs* interfaces = nullptr;
    if (::getifaddrs(&interfaces) == 0) {
        for (ifaddrs* i = interfaces; i; i = i->ifa_next) {
            // An interface can have no address at all, so the pointer is tested first; the family
            // test is what permits the cast to sockaddr_in below.
            if (i->ifa_addr && i->ifa_addr->sa_family == AF_INET && (i->ifa_flags & IFF_UP)
                && !(i->ifa_flags & IFF_LOOPBACK))
                AddAddress(addresses, reinterpret_cast<const sockaddr_in*>(i->ifa_addr)->sin_addr);
        }
        ::freeifaddrs(interfaces);
    }
    // Also covers a failed getifaddrs, so the list is never empty.
    if (addresses.empty())
        addresses.push_back(in_addr{htonl(INADDR_LOOPBACK)});
    return addresses;
}

} // namespace

int QvWsaGetHostName(char* name, int namelen)
{
    if (!QvWsaStarted())
        return SOCKET_ERROR;
    if (!name || namelen < 0)
        return QvWsaFail(WSAEFAULT);
    char host[256] = {};
    if (::gethostname(host, sizeof host - 1) != 0)
        return QvWsaFail(QvErrnoToWsaError(errno));
    size_t length = std::strlen(host);
    // The name is not cut to fit: "host" needs a namelen of 5, and with 4 the call fails and
    // leaves the buffer untouched.
    if (length + 1 > size_t(namelen))
        return QvWsaFail(WSAEFAULT);
    std::memcpy(name, host, length + 1);
    return 0;
}

struct hostent* QvWsaGetHostByName(const char* name)
{
    if (!QvWsaStarted())
        return nullptr;
    HostEntry& result = t_hostEntry;
    // The result is gathered in locals first. A failed lookup thus leaves the thread's previous
    // entry intact, and name may itself point into that entry.
    std::vector<in_addr> addresses;
    std::string canonical;
    if (!name || !*name) {
        canonical = HostName();
        addresses = LocalAddresses();
    } else {
        addrinfo hints{};
        hints.ai_family = AF_INET;
        // Naming one socket type keeps the host from listing each address once per type.
        hints.ai_socktype = SOCK_STREAM;
        hints.ai_flags = AI_CANONNAME;
        addrinfo* list = nullptr;
        int error = ::getaddrinfo(name, nullptr, &hints, &list);
        if (error != 0) {
            FailLookup(error);
            return nullptr;
        }
        // The host gives the canonical name in the first list element; without one, the name asked
        // for is used.
        canonical = (list->ai_canonname && *list->ai_canonname) ? list->ai_canonname : name;
        for (addrinfo* i = list; i; i = i->ai_next)
            AddAddress(addresses, reinterpret_cast<const sockaddr_in*>(i->ai_addr)->sin_addr);
        ::freeaddrinfo(list);
    }
    result.name = canonical;
    result.addresses = addresses;
    result.addressList.clear();
    // The loop variable must be a reference: the list has to point at the elements of
    // result.addresses, not at copies, and that vector must not grow afterwards.
    for (in_addr& address : result.addresses)
        result.addressList.push_back(reinterpret_cast<char*>(&address));
    result.addressList.push_back(nullptr);
    result.entry.h_name = result.name.data();
    result.entry.h_aliases = result.aliases;
    result.entry.h_addrtype = AF_INET;
    result.entry.h_length = int(sizeof(in_addr));
    result.entry.h_addr_list = result.addressList.data();
    return &result.entry;
}

// Returns the error code itself, not SOCKET_ERROR. On success the list is the host's own
// allocation, to be released with freeaddrinfo.
int QvWsaGetAddrInfo(const char* node, const char* service, const struct addrinfo* hints, struct addrinfo** result)
{
    if (!QvWsaStarted())
        return WSANOTINITIALISED;
    if (!result) {
        SetLastError(WSAEINVAL);
        return WSAEINVAL;
    }
    int error = ::getaddrinfo(node, service, hints, result);
    return error ? FailLookup(error) : 0;
}

int QvWsaGetNameInfo(const struct sockaddr* addr, socklen_t addrlen, char* host, DWORD hostlen, char* serv,
                     DWORD servlen, int flags)
{
    if (!QvWsaStarted())
        return WSANOTINITIALISED;
    int error = ::getnameinfo(addr, addrlen, host, socklen_t(hostlen), serv, socklen_t(servlen), flags);
    return error ? FailLookup(error) : 0;
}

// A null proto goes through to the host, which then accepts the service under any protocol.
struct servent* QvWsaGetServByName(const char* name, const char* proto)
{
    if (!name) {
        SetLastError(WSAEFAULT);
        return nullptr;
    }
    return FindService([name, proto](servent* entry, char* buffer, size_t size, servent** found) {
        return ::getservbyname_r(name, proto, entry, buffer, size, found);
    });
}

// The port is in network byte order, as the host's call takes it too: htons(80), not 80.
struct servent* QvWsaGetServByPort(int port, const char* proto)
{
    return FindService([port, proto](servent* entry, char* buffer, size_t size, servent** found) {
        return ::getservbyport_r(port, proto, entry, buffer, size, found);
    });
}

extern "C" INT WINAPI InetPtonA(INT Family, PCSTR pszAddrString, PVOID pAddrBuf)
{
    if (Family != AF_INET && Family != AF_INET6) {
        SetLastError(WSAEAFNOSUPPORT);
        return -1;
    }
    if (!pszAddrString || !pAddrBuf) {
        SetLastError(WSAEFAULT);
        return -1;
    }
    // 1 means parsed and 0 means the text is no address of that family, which sets no error; -1 is
    // kept for bad arguments.
    return ::inet_pton(Family, pszAddrString, pAddrBuf) == 1 ? 1 : 0;
}

extern "C" PCSTR WINAPI InetNtopA(INT Family, const VOID* pAddr, PSTR pStringBuf, size_t StringBufSize)
{
    if (Family != AF_INET && Family != AF_INET6) {
        SetLastError(WSAEAFNOSUPPORT);
        return nullptr;
    }
    if (!pAddr || !pStringBuf || StringBufSize == 0) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return nullptr;
    }
    // Clamped before it is narrowed: a size of 2^32 would otherwise become 0 in a 32-bit
    // socklen_t. INET6_ADDRSTRLEN is enough for the longest text of either family.
    const socklen_t size = socklen_t(std::min<size_t>(StringBufSize, INET6_ADDRSTRLEN));
    if (!::inet_ntop(Family, pAddr, pStringBuf, size)) {
        SetLastError(errno == ENOSPC ? DWORD(ERROR_INVALID_PARAMETER) : DWORD(QvErrnoToWsaError(errno)));
        return nullptr;
    }
    return pStringBuf;
}
