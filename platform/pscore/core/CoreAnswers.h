#pragma once
// How the core's services answer a plug-in: a multi-string or a text into
// the caller's buffer, E_OUTOFMEMORY with the needed size when the buffer is
// missing or short; a multi-string is texts each ended by a zero, closed by
// one more.
#include <cstring>
#include <string>
#include <vector>

#include "platform/win32/Com.h"
#include "platform/win32/Types.h"

inline HRESULT QvCoreAnswer(const std::string& bytes, PBYTE data, DWORD size, DWORD* needed)
{
    if (!needed)
        return E_INVALIDARG;
    *needed = DWORD(bytes.size());
    if (!data || size < bytes.size())
        return E_OUTOFMEMORY;
    std::memcpy(data, bytes.data(), bytes.size());
    return S_OK;
}

inline std::string QvMultiString(const std::vector<std::string>& texts)
{
    std::string bytes;
    for (const std::string& text : texts)
        bytes += text + '\0';
    return bytes + '\0';
}

// The texts of a multi-string of at most size bytes.
inline std::vector<std::string> QvTextsOf(PCSTR multi, DWORD size)
{
    std::vector<std::string> texts;
    if (!multi)
        return texts;
    const char* at = multi;
    const char* end = multi + size;
    while (at < end && *at) {
        const size_t length = strnlen(at, size_t(end - at));
        texts.emplace_back(at, length);
        at += length + 1;
    }
    return texts;
}
