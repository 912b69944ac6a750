#pragma once
// Initialization files of the Windows API: GetPrivateProfileString over INI
// files, and GetProfileString over win.ini of the Windows folder, whose
// section "intl" is the machine's locale profile (LocaleProfile.h).
//
// A file is UTF-16LE when it starts with FF FE, UTF-8 after EF BB BF, else
// text of the ANSI code page (GetACP); the A forms give UTF-8 as every A
// form of the platform does. A file named without a folder is one of the
// Windows folder. Sections and keys are found without regard to ASCII case,
// the first of a name counts; blanks around names and values go, as do the
// quotes around a value enclosed in a pair of ' or ". Lines starting with
// ";" and lines without "=" are no keys. Where it differs from Windows: a
// line counts up to its 65536th byte and the rest of it is ignored, and a
// file is read up to 16 MiB.
#include <string>
#include <vector>

#include "platform/win32/LastError.h"
#include "platform/win32/Types.h"

// The sections and keys of a profile file, in the file's order.
struct QvProfileSection {
    std::string name;
    std::vector<std::pair<std::string, std::string>> keys;
};

// Reads a profile file's bytes, decoded as the header above says with
// ansiCodePage for text without a mark; any bytes give some sections, the
// longest line bounded.
QVAPI std::vector<QvProfileSection> QvParseProfile(const std::string& bytes, UINT ansiCodePage);
// The value of a key, or null; sections and keys without regard to case.
QVAPI const std::string* QvProfileValue(const std::vector<QvProfileSection>& sections, const char* section,
                                        const char* key);

extern "C" {
// The value of key in section, or defaultValue (trailing blanks removed, ""
// for NULL); a NULL section lists the sections, a NULL key the section's
// keys, each with its terminator and one more after the last. The number of
// characters copied without the terminator: size - 1 for a value cut to the
// buffer, size - 2 for a list cut. A missing file gives the default with
// ERROR_FILE_NOT_FOUND.
QVAPI DWORD WINAPI GetPrivateProfileStringA(LPCSTR section, LPCSTR key, LPCSTR defaultValue, LPSTR buffer,
                                            DWORD size, LPCSTR fileName);
QVAPI DWORD WINAPI GetPrivateProfileStringW(LPCWSTR section, LPCWSTR key, LPCWSTR defaultValue, LPWSTR buffer,
                                            DWORD size, LPCWSTR fileName);
QVAPI DWORD WINAPI GetProfileStringA(LPCSTR section, LPCSTR key, LPCSTR defaultValue, LPSTR buffer, DWORD size);
QVAPI DWORD WINAPI GetProfileStringW(LPCWSTR section, LPCWSTR key, LPCWSTR defaultValue, LPWSTR buffer, DWORD size);
}

inline DWORD GetPrivateProfileString(LPCSTR section, LPCSTR key, LPCSTR defaultValue, LPSTR buffer, DWORD size,
                                     LPCSTR fileName)
{
    return GetPrivateProfileStringA(section, key, defaultValue, buffer, size, fileName);
}
inline DWORD GetProfileString(LPCSTR section, LPCSTR key, LPCSTR defaultValue, LPSTR buffer, DWORD size)
{
    return GetProfileStringA(section, key, defaultValue, buffer, size);
}
