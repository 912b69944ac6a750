// Stands in for the environment functions of the Windows API: the host
// environment, looked up without regard to case. Calls here are serialised;
// host code that calls setenv directly at the same time is not.
#include "platform/win32/Environment.h"

#include <strings.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

namespace {

std::mutex& EnvironmentLock()
{
    static std::mutex* lock = new std::mutex;
    return *lock;
}

// The names of the variables whose name matches without regard to case, the
// exact spelling first.
std::vector<std::string> MatchingNames(const char* name)
{
    std::vector<std::string> names;
    if (::getenv(name))
        names.push_back(name);
    size_t length = std::strlen(name);
    for (char** entry = environ; entry && *entry; ++entry) {
        const char* equals = std::strchr(*entry, '=');
        if (!equals || (size_t)(equals - *entry) != length || ::strncasecmp(*entry, name, length) != 0)
            continue;
        std::string found(*entry, length);
        if (found != name)
            names.push_back(found);
    }
    return names;
}

std::optional<std::string> Lookup(const char* name)
{
    std::vector<std::string> names = MatchingNames(name);
    if (names.empty())
        return std::nullopt;
    return std::string(::getenv(names.front().c_str()));
}

} // namespace

extern "C" DWORD WINAPI GetEnvironmentVariableA(LPCSTR name, LPSTR buffer, DWORD size)
{
    if (!name || !*name) {
        SetLastError(ERROR_ENVVAR_NOT_FOUND);
        return 0;
    }
    std::optional<std::string> value;
    {
        std::lock_guard<std::mutex> guard(EnvironmentLock());
        value = Lookup(name);
    }
    if (!value) {
        SetLastError(ERROR_ENVVAR_NOT_FOUND);
        return 0;
    }
    if (!buffer || size < value->size() + 1)
        return (DWORD)value->size() + 1;
    std::memcpy(buffer, value->c_str(), value->size() + 1);
    // An empty value also gives 0; the cleared error tells it from a missing one.
    if (value->empty())
        SetLastError(ERROR_SUCCESS);
    return (DWORD)value->size();
}

extern "C" BOOL WINAPI SetEnvironmentVariableA(LPCSTR name, LPCSTR value)
{
    if (!name || !*name || std::strchr(name, '=')) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    std::lock_guard<std::mutex> guard(EnvironmentLock());
    std::vector<std::string> names = MatchingNames(name);
    if (!value) {
        if (names.empty()) {
            SetLastError(ERROR_ENVVAR_NOT_FOUND);
            return FALSE;
        }
        for (const std::string& existing : names)
            ::unsetenv(existing.c_str());
        return TRUE;
    }
    // One variable remains, under the spelling it already had.
    std::string target = names.empty() ? std::string(name) : names.front();
    for (size_t i = 1; i < names.size(); ++i)
        ::unsetenv(names[i].c_str());
    if (::setenv(target.c_str(), value, 1) != 0) {
        SetLastError(QvErrnoToWin32(errno));
        return FALSE;
    }
    return TRUE;
}

extern "C" DWORD WINAPI ExpandEnvironmentStringsA(LPCSTR source, LPSTR destination, DWORD size)
{
    if (!source) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return 0;
    }
    std::string result;
    {
        std::lock_guard<std::mutex> guard(EnvironmentLock());
        const char* p = source;
        while (*p) {
            const char* close = *p == '%' ? std::strchr(p + 1, '%') : nullptr;
            if (!close) {
                result += *p++;
                continue;
            }
            std::string name(p + 1, close);
            std::optional<std::string> value = name.empty() ? std::nullopt : Lookup(name.c_str());
            if (value) {
                result += *value;
                p = close + 1;
            } else {
                // An unknown reference stays as written; its closing "%" may
                // open the next one.
                result += '%';
                result += name;
                p = close;
            }
        }
    }
    DWORD needed = (DWORD)result.size() + 1;
    if (destination && size >= needed)
        std::memcpy(destination, result.c_str(), needed);
    return needed;
}
