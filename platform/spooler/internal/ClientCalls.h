#pragma once
// What every winspool client call shares: failing with the last error, the
// handle ids of the engine, A and W text, the local server test and the
// delivery of packed records into the caller's buffer.
#include <cctype>
#include <string>

#include "platform/spooler/SpoolerEngine.h"
#include "platform/spooler/internal/InfoPacker.h"
#include "platform/win32/CodePage.h"
#include "platform/win32/LastError.h"
#include "platform/win32/Machine.h"

namespace QvClient {

inline BOOL Fail(DWORD error)
{
    SetLastError(error);
    return FALSE;
}

inline BOOL Result(DWORD error)
{
    return error == ERROR_SUCCESS ? TRUE : Fail(error);
}

inline QvSpoolHandle Id(HANDLE handle)
{
    return (QvSpoolHandle)(uintptr_t)handle;
}

inline HANDLE FromId(QvSpoolHandle id)
{
    return (HANDLE)(uintptr_t)id;
}

inline std::string Narrow(const char* text)
{
    return text ? std::string(text) : std::string();
}

inline std::string Narrow(const WCHAR* text)
{
    if (!text || !*text)
        return {};
    int bytes = WideCharToMultiByte(CP_UTF8, 0, text, -1, nullptr, 0, nullptr, nullptr);
    std::string result(bytes > 0 ? bytes : 1, '\0');
    WideCharToMultiByte(CP_UTF8, 0, text, -1, result.data(), bytes, nullptr, nullptr);
    result.resize(result.size() - 1);
    return result;
}

inline std::u16string Wide(const std::string& text)
{
    if (text.empty())
        return {};
    int units = MultiByteToWideChar(CP_UTF8, 0, text.data(), (int)text.size(), nullptr, 0);
    std::u16string result(units, u'\0');
    MultiByteToWideChar(CP_UTF8, 0, text.data(), (int)text.size(), result.data(), units);
    return result;
}

// A server name of the caller: none, or this computer's.
inline bool LocalServer(const std::string& name)
{
    if (name.empty())
        return true;
    if (name.compare(0, 2, "\\\\") != 0)
        return false;
    std::string computer = QvComputerName();
    std::string given = name.substr(2);
    if (given.size() != computer.size())
        return false;
    for (size_t i = 0; i < given.size(); ++i)
        if (std::toupper((unsigned char)given[i]) != std::toupper((unsigned char)computer[i]))
            return false;
    return true;
}

// The caller's buffer gets the records, or the size they need.
inline BOOL Deliver(const QvInfoPacker& packer, LPBYTE buffer, DWORD size, LPDWORD needed, LPDWORD returned)
{
    *needed = packer.Needed();
    if (!buffer && size > 0)
        return Fail(ERROR_INVALID_USER_BUFFER);
    if (size < *needed)
        return Fail(ERROR_INSUFFICIENT_BUFFER);
    if (*needed > 0 && !packer.Write(buffer, size)) {
        // Only a buffer that is not aligned as malloc aligns gets here.
        *needed = size + 8;
        return Fail(ERROR_INSUFFICIENT_BUFFER);
    }
    if (returned)
        *returned = packer.Count();
    return TRUE;
}

} // namespace QvClient
