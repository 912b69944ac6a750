// The W forms of the registry calls, each one body over its UTF-8 A form
// (WinReg.h): names and string data (REG_SZ, REG_EXPAND_SZ, REG_MULTI_SZ)
// are UTF-16 here and UTF-8 in the store, so data sizes are the UTF-16
// bytes and name counts UTF-16 characters.
#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "platform/registry/WinReg.h"
#include "platform/win32/Utf16.h"

namespace {

bool IsText(DWORD type)
{
    return type == REG_SZ || type == REG_EXPAND_SZ || type == REG_MULTI_SZ;
}

// A name argument: NULL stays NULL.
struct Name {
    explicit Name(LPCWSTR wide) : isNull(!wide), text(QvUtf8(wide)) {}
    LPCSTR Get() const { return isNull ? nullptr : text.c_str(); }
    bool isNull;
    std::string text;
};

// The stored bytes of a value as the W form gives them.
std::vector<BYTE> WideData(DWORD type, const std::vector<BYTE>& stored)
{
    if (!IsText(type) || stored.empty())
        return stored;
    const std::u16string text = QvUtf16(reinterpret_cast<const char*>(stored.data()), (int)stored.size());
    std::vector<BYTE> out(text.size() * 2);
    std::memcpy(out.data(), text.data(), out.size());
    return out;
}

// Copies data into the caller's buffer as the A forms do: a buffer too small
// is left alone and told the size; no buffer gets the size only.
LONG Deliver(const std::vector<BYTE>& data, LPBYTE buffer, LPDWORD cbData)
{
    if (buffer && *cbData < data.size()) {
        *cbData = (DWORD)data.size();
        return ERROR_MORE_DATA;
    }
    if (buffer && !data.empty())
        std::memcpy(buffer, data.data(), data.size());
    if (cbData)
        *cbData = (DWORD)data.size();
    return ERROR_SUCCESS;
}

// A name into a buffer of cch characters, as RegEnumKeyExA does: the length
// without the terminator, or ERROR_MORE_DATA and the length with it.
bool FitsName(const std::u16string& name, LPDWORD cch)
{
    if (*cch < name.size() + 1) {
        *cch = (DWORD)name.size() + 1;
        return false;
    }
    return true;
}

void CopyName(const std::u16string& name, LPWSTR buffer, LPDWORD cch)
{
    name.copy(buffer, name.size());
    buffer[name.size()] = u'\0';
    *cch = (DWORD)name.size();
}

// The longest names the store keeps, in UTF-8 bytes with the terminator.
constexpr DWORD kKeyNameBytes = 255 * 4 + 1;
constexpr DWORD kValueNameBytes = 16383 * 4 + 1;

// The value at index, name and data as the A form stores them.
LONG ValueAt(HKEY key, DWORD index, std::string* name, DWORD* type, std::vector<BYTE>* data)
{
    std::vector<char> nameBuffer(kValueNameBytes);
    for (;;) {
        DWORD cch = (DWORD)nameBuffer.size();
        DWORD size = (DWORD)data->size();
        data->resize(std::max<DWORD>(size, 1));
        size = (DWORD)data->size();
        LONG rc = RegEnumValueA(key, index, nameBuffer.data(), &cch, nullptr, type, data->data(), &size);
        if (rc == ERROR_MORE_DATA && size > data->size()) {
            data->resize(size);
            continue;
        }
        if (rc != ERROR_SUCCESS)
            return rc;
        data->resize(size);
        name->assign(nameBuffer.data(), cch);
        return ERROR_SUCCESS;
    }
}

} // namespace

extern "C" LONG WINAPI RegOpenKeyExW(HKEY hKey, LPCWSTR subKey, DWORD options, REGSAM samDesired, PHKEY result)
{
    return RegOpenKeyExA(hKey, Name(subKey).Get(), options, samDesired, result);
}

extern "C" LONG WINAPI RegCreateKeyExW(HKEY hKey, LPCWSTR subKey, DWORD reserved, LPWSTR, DWORD options,
                                       REGSAM samDesired, const LPSECURITY_ATTRIBUTES security, PHKEY result,
                                       LPDWORD disposition)
{
    // Keys have no class here.
    return RegCreateKeyExA(hKey, Name(subKey).Get(), reserved, nullptr, options, samDesired, security, result,
                           disposition);
}

extern "C" LONG WINAPI RegQueryValueExW(HKEY hKey, LPCWSTR valueName, LPDWORD reserved, LPDWORD type, LPBYTE data,
                                        LPDWORD cbData)
{
    if (data && !cbData)
        return ERROR_INVALID_PARAMETER;
    const Name name(valueName);
    std::vector<BYTE> stored;
    DWORD storedType = REG_NONE;
    for (;;) {
        DWORD size = (DWORD)stored.size();
        LONG rc = RegQueryValueExA(hKey, name.Get(), reserved, &storedType, stored.empty() ? nullptr : stored.data(),
                                   &size);
        if (rc == ERROR_SUCCESS && (size <= stored.size() || size == 0)) {
            stored.resize(size);
            break;
        }
        // Asked for the size first, or the value grew meanwhile.
        if (rc != ERROR_SUCCESS && rc != ERROR_MORE_DATA)
            return rc;
        stored.resize(size);
    }
    if (type)
        *type = storedType;
    return Deliver(WideData(storedType, stored), data, cbData);
}

extern "C" LONG WINAPI RegSetValueExW(HKEY hKey, LPCWSTR valueName, DWORD reserved, DWORD type, const BYTE* data,
                                      DWORD cbData)
{
    if (!IsText(type) || !data)
        return RegSetValueExA(hKey, Name(valueName).Get(), reserved, type, data, cbData);
    std::u16string text(cbData / 2, u'\0');
    std::memcpy(text.data(), data, text.size() * 2);
    const std::string stored = QvUtf8(text.data(), (int)text.size());
    return RegSetValueExA(hKey, Name(valueName).Get(), reserved, type, reinterpret_cast<const BYTE*>(stored.data()),
                          (DWORD)stored.size());
}

extern "C" LONG WINAPI RegEnumKeyExW(HKEY hKey, DWORD index, LPWSTR name, LPDWORD cchName, LPDWORD reserved,
                                     LPWSTR keyClass, LPDWORD cchClass, PFILETIME lastWriteTime)
{
    if (!name || !cchName)
        return ERROR_INVALID_PARAMETER;
    char narrow[kKeyNameBytes];
    DWORD cch = sizeof narrow;
    if (LONG rc = RegEnumKeyExA(hKey, index, narrow, &cch, reserved, nullptr, nullptr, lastWriteTime))
        return rc;
    if (keyClass && cchClass && *cchClass > 0)
        keyClass[0] = u'\0';
    if (cchClass)
        *cchClass = 0;
    const std::u16string wide = QvUtf16(narrow, (int)cch);
    if (!FitsName(wide, cchName))
        return ERROR_MORE_DATA;
    CopyName(wide, name, cchName);
    return ERROR_SUCCESS;
}

extern "C" LONG WINAPI RegEnumValueW(HKEY hKey, DWORD index, LPWSTR valueName, LPDWORD cchValueName,
                                     LPDWORD reserved, LPDWORD type, LPBYTE data, LPDWORD cbData)
{
    if (!valueName || !cchValueName || (data && !cbData))
        return ERROR_INVALID_PARAMETER;
    std::string narrowName;
    DWORD storedType = REG_NONE;
    std::vector<BYTE> stored;
    if (LONG rc = ValueAt(hKey, index, &narrowName, &storedType, &stored))
        return rc;
    if (type)
        *type = storedType;
    const std::u16string wideName = QvUtf16(narrowName);
    const std::vector<BYTE> wideData = WideData(storedType, stored);
    const bool nameFits = FitsName(wideName, cchValueName);
    const bool dataFits = !data || *cbData >= wideData.size();
    if (cbData && (!data || !dataFits))
        *cbData = (DWORD)wideData.size();
    // Neither buffer is written unless both fit.
    if (!nameFits || !dataFits)
        return ERROR_MORE_DATA;
    CopyName(wideName, valueName, cchValueName);
    return data ? Deliver(wideData, data, cbData) : ERROR_SUCCESS;
}

extern "C" LONG WINAPI RegDeleteValueW(HKEY hKey, LPCWSTR valueName)
{
    return RegDeleteValueA(hKey, Name(valueName).Get());
}

extern "C" LONG WINAPI RegDeleteKeyW(HKEY hKey, LPCWSTR subKey)
{
    return RegDeleteKeyA(hKey, Name(subKey).Get());
}

extern "C" LONG WINAPI RegQueryInfoKeyW(HKEY hKey, LPWSTR keyClass, LPDWORD cchClass, LPDWORD reserved,
                                        LPDWORD subKeys, LPDWORD maxSubKeyLen, LPDWORD maxClassLen, LPDWORD values,
                                        LPDWORD maxValueNameLen, LPDWORD maxValueLen,
                                        LPDWORD cbSecurityDescriptor, PFILETIME lastWriteTime)
{
    DWORD keyCount = 0, valueCount = 0;
    if (LONG rc = RegQueryInfoKeyA(hKey, nullptr, nullptr, reserved, &keyCount, nullptr, maxClassLen, &valueCount,
                                   nullptr, nullptr, cbSecurityDescriptor, lastWriteTime))
        return rc;
    if (keyClass && cchClass && *cchClass > 0)
        keyClass[0] = u'\0';
    if (cchClass)
        *cchClass = 0;
    // The longest names and data in UTF-16, which the store's UTF-8 lengths
    // do not give.
    DWORD longestKey = 0, longestName = 0, longestData = 0;
    if (maxSubKeyLen)
        for (DWORD i = 0; i < keyCount; ++i) {
            char narrow[kKeyNameBytes];
            DWORD cch = sizeof narrow;
            if (RegEnumKeyExA(hKey, i, narrow, &cch, nullptr, nullptr, nullptr, nullptr) == ERROR_SUCCESS)
                longestKey = std::max(longestKey, (DWORD)QvUtf16(narrow, (int)cch).size());
        }
    if (maxValueNameLen || maxValueLen)
        for (DWORD i = 0; i < valueCount; ++i) {
            std::string name;
            DWORD type = REG_NONE;
            std::vector<BYTE> stored;
            if (ValueAt(hKey, i, &name, &type, &stored) != ERROR_SUCCESS)
                continue;
            longestName = std::max(longestName, (DWORD)QvUtf16(name).size());
            longestData = std::max(longestData, (DWORD)WideData(type, stored).size());
        }
    for (auto [out, number] : {std::pair{subKeys, keyCount}, std::pair{maxSubKeyLen, longestKey},
                               std::pair{values, valueCount}, std::pair{maxValueNameLen, longestName},
                               std::pair{maxValueLen, longestData}})
        if (out)
            *out = number;
    return ERROR_SUCCESS;
}

extern "C" LONG WINAPI RegConnectRegistryW(LPCWSTR machineName, HKEY hKey, PHKEY result)
{
    return RegConnectRegistryA(Name(machineName).Get(), hKey, result);
}
