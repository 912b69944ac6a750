#include "foundation/EnvironmentUtil.h"

#include <strings.h>

#include <algorithm>
#include <cctype>
#include <cstring>
#include <vector>

#include "platform/registry/WinReg.h"
#include "platform/win32/Environment.h"
#include "platform/win32/LastError.h"

namespace {

const int kValueLimit = 2999;
const int kReferenceLimit = 259;
const int kExpandedLimit = 16383;
const int kReplaceBuffer = 500;

BOOL HasCharacter(const CString& text, int (*test)(int))
{
    for (int i = 0; i < text.GetLength(); i++)
        if (test((unsigned char)text[i]))
            return TRUE;
    return FALSE;
}

// The value of the variable named between two "%" signs, both cut to the
// size a reference can hold.
CString ReferenceValue(const CString& name)
{
    return GetEnvironmentValue(name.Left(kReferenceLimit)).Left(kReferenceLimit);
}

} // namespace

CString GetEnvironmentValue(LPCTSTR name)
{
    std::vector<char> buffer(kValueLimit + 1);
    DWORD length = GetEnvironmentVariable(name, buffer.data(), (DWORD)buffer.size());
    if (length >= buffer.size()) {
        buffer.resize(length);
        length = GetEnvironmentVariable(name, buffer.data(), (DWORD)buffer.size());
        if (length >= buffer.size())
            return CString();
    }
    return CString(buffer.data(), (int)length).Left(kValueLimit);
}

BOOL SetEnvironmentValue(LPCTSTR name, LPCTSTR value)
{
    return SetEnvironmentVariable(name, value);
}

BOOL SetUserEnvironmentValue(LPCTSTR name, LPCTSTR value)
{
    HKEY key = NULL;
    LONG result = RegOpenKeyEx(HKEY_CURRENT_USER, "Environment", 0, KEY_ALL_ACCESS, &key);
    if (result == ERROR_SUCCESS) {
        result = RegSetValueEx(key, name, 0, REG_SZ, (const BYTE*)value, (DWORD)strlen(value) + 1);
        RegCloseKey(key);
    }
    if (result != ERROR_SUCCESS) {
        SetLastError((DWORD)result);
        return FALSE;
    }
    return TRUE;
}

BOOL ExpandFirstEnvironmentVar(LPCTSTR text, CString& value, int& position, int& length)
{
    CString source(text);
    int first = source.Find('%');
    int second = first >= 0 ? source.Find('%', first + 1) : -1;
    if (second < 0)
        return FALSE;
    position = first;
    length = second - first + 1;
    value = ReferenceValue(source.Mid(first + 1, second - first - 1));
    return !value.IsEmpty();
}

CString ExpandEnvironmentVars(LPCTSTR text, BOOL matchCase)
{
    CString source(text);
    CString result;
    int position = 0;
    for (;;) {
        int first = source.Find('%', position);
        int second = first >= 0 ? source.Find('%', first + 1) : -1;
        if (second < 0)
            break;
        CString value = ReferenceValue(source.Mid(first + 1, second - first - 1));
        // An unknown variable ends the expansion: it and the rest stay as written.
        if (value.IsEmpty())
            break;
        if (matchCase) {
            CString reference = source.Mid(first, second - first + 1);
            BOOL upper = HasCharacter(reference, isupper);
            BOOL lower = HasCharacter(reference, islower);
            if (!upper)
                value.MakeLower();
            else if (!lower)
                value.MakeUpper();
        }
        result += source.Mid(position, first - position);
        result += value;
        position = second + 1;
    }
    result += source.Mid(position);
    return result.Left(kExpandedLimit);
}

LPCTSTR FindSubString(LPCTSTR text, LPCTSTR sought, BOOL ignoreCase)
{
    if (text == NULL || sought == NULL)
        return NULL;
    if (!ignoreCase)
        return strstr(text, sought);
    size_t length = strlen(sought);
    for (LPCTSTR p = text; *p; p++)
        if (strncasecmp(p, sought, length) == 0)
            return p;
    return length == 0 ? text : NULL;
}

int ReplaceSubString(LPTSTR buffer, LPCTSTR sought, LPCTSTR replacement, BOOL ignoreCase)
{
    size_t soughtLength = sought ? strlen(sought) : 0;
    if (soughtLength == 0)
        return 0;
    char result[kReplaceBuffer];
    size_t used = 0;
    auto append = [&](LPCTSTR from, size_t count) {
        count = std::min(count, (size_t)kReplaceBuffer - 1 - used);
        memcpy(result + used, from, count);
        used += count;
    };
    int replaced = 0;
    LPCTSTR scan = buffer;
    for (LPCTSTR hit; (hit = FindSubString(scan, sought, ignoreCase)) != NULL; scan = hit + soughtLength) {
        append(scan, (size_t)(hit - scan));
        append(replacement, strlen(replacement));
        replaced++;
    }
    append(scan, strlen(scan));
    result[used] = '\0';
    memcpy(buffer, result, used + 1);
    return replaced;
}

CString IntToString(int value)
{
    CString text;
    text.Format("%d", value);
    return text;
}
