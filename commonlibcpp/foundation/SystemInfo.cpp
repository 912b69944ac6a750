#include "SystemInfo.h"

#include <cstdio>
#include <cstdlib>

#include "foundation/Registry.h"
#include "foundation/StringSplitter.h"
#include "platform/win32/Account.h"
#include "platform/win32/Conio.h"
#include "platform/win32/Environment.h"
#include "platform/win32/Module.h"
#include "platform/win32/Process.h"
#include "platform/win32/Security.h"

CString FormatSystemTime(const SYSTEMTIME* time, BOOL withMilliseconds)
{
    SYSTEMTIME now;
    if (!time) {
        GetLocalTime(&now);
        time = &now;
    }
    CString text;
    if (withMilliseconds)
        text.Format("%04d/%02d/%02d %02d:%02d:%02d.%03d", time->wYear, time->wMonth, time->wDay, time->wHour,
                    time->wMinute, time->wSecond, time->wMilliseconds);
    else
        text.Format("%04d/%02d/%02d %02d:%02d:%02d", time->wYear, time->wMonth, time->wDay, time->wHour,
                    time->wMinute, time->wSecond);
    return text;
}

namespace {

CString EnvironmentValue(LPCTSTR name)
{
    char buffer[1024];
    DWORD n = GetEnvironmentVariableA(name, buffer, sizeof(buffer));
    return n > 0 && n < sizeof(buffer) ? CString(buffer) : CString();
}

FARPROC Kernel32Function(LPCSTR name)
{
    HMODULE kernel32 = GetModuleHandleA("kernel32.dll");
    return kernel32 ? GetProcAddress(kernel32, name) : NULL;
}

template <class F>
F Kernel32(LPCSTR name)
{
    return reinterpret_cast<F>(reinterpret_cast<void (*)()>(Kernel32Function(name)));
}

void AppendProcessorBlock(CString& report, const SYSTEM_INFO& info)
{
    CString line;
    line.Format("Num processors         : %d\n", (int)info.dwNumberOfProcessors);
    report += line;
    line.Format("Processor identifier   : %s\n", (LPCTSTR)EnvironmentValue("PROCESSOR_IDENTIFIER"));
    report += line;
    line.Format("Processor architecture : %s\n", ProcessorArchitectureName(info.wProcessorArchitecture));
    report += line;
    line.Format("Processor type         : %s\n", ProcessorTypeName(info.dwProcessorType));
    report += line;
    line.Format("Processor level        : %u\n", (unsigned)info.wProcessorLevel);
    report += line;
    line.Format("Processor revision     : %04x\n", (unsigned)info.wProcessorRevision);
    report += line;
}

} // namespace

CString GetDateString(BOOL withSeparators)
{
    SYSTEMTIME now;
    GetLocalTime(&now);
    CString text;
    text.Format(withSeparators ? "%04d-%02d-%02d" : "%04d%02d%02d", now.wYear, now.wMonth, now.wDay);
    return text;
}

CString GetTimeStampString(BOOL withSeparators, BOOL withMilliseconds)
{
    SYSTEMTIME now;
    GetLocalTime(&now);
    const char* format = withSeparators ? (withMilliseconds ? "%04d-%02d-%02d_%02d-%02d-%02d.%03d"
                                                            : "%04d-%02d-%02d_%02d-%02d-%02d")
                                        : (withMilliseconds ? "%04d%02d%02d%02d%02d%02d%03d"
                                                            : "%04d%02d%02d%02d%02d%02d");
    CString text;
    text.Format(format, now.wYear, now.wMonth, now.wDay, now.wHour, now.wMinute, now.wSecond, now.wMilliseconds);
    return text;
}

CString GetComputerNameString()
{
    char name[100];
    DWORD size = sizeof(name);
    return GetComputerNameA(name, &size) ? CString(name) : CString();
}

CString GetUserDomainName()
{
    CString domain = EnvironmentValue("USERDOMAIN");
    if (!domain.IsEmpty())
        return domain;
    CRegistry key(HKEY_LOCAL_MACHINE, "SOFTWARE\\Microsoft\\Windows NT\\CurrentVersion\\Winlogon", NULL, KEY_READ);
    char cached[50] = "";
    if (key.Open() && key.QueryValue("CachePrimaryDomain", cached, sizeof(cached)))
        return CString(cached);
    return CString();
}

BOOL GetAccountSidString(LPCTSTR accountName, CString& sidText)
{
    BYTE sid[SECURITY_MAX_SID_SIZE];
    DWORD sidSize = sizeof(sid);
    char domain[256];
    DWORD domainSize = sizeof(domain);
    SID_NAME_USE use;
    if (!LookupAccountNameA(NULL, accountName, sid, &sidSize, domain, &domainSize, &use))
        return FALSE;
    const BYTE* authority = GetSidIdentifierAuthority(sid)->Value;
    ULONGLONG authorityValue = 0;
    for (int i = 0; i < 6; ++i)
        authorityValue = (authorityValue << 8) | authority[i];
    sidText.Format("S-%u-%llu", (unsigned)((const BYTE*)sid)[0], (unsigned long long)authorityValue);
    UCHAR count = *GetSidSubAuthorityCount(sid);
    for (UCHAR i = 0; i < count; ++i) {
        CString part;
        part.Format("-%u", (unsigned)*GetSidSubAuthority(sid, i));
        sidText += part;
    }
    return TRUE;
}

BOOL LookupSidAccount(LPCTSTR sidText, CString& accountName, CString& domainName)
{
    CStringSplitter pieces(sidText, '-');
    INT_PTR count = pieces.GetSize() - 3;
    if (count < 1)
        return FALSE;
    if (count > 8)
        count = 8;
    DWORD sub[8] = {};
    for (INT_PTR i = 0; i < count && i < 5; ++i)
        sub[i] = (DWORD)std::strtoul(pieces.GetAt(i + 3), NULL, 10);
    SID_IDENTIFIER_AUTHORITY nt = SECURITY_NT_AUTHORITY;
    PSID sid = NULL;
    if (!AllocateAndInitializeSid(&nt, (BYTE)count, sub[0], sub[1], sub[2], sub[3], sub[4], sub[5], sub[6], sub[7],
                                  &sid))
        return FALSE;
    char name[200], domain[100];
    DWORD nameSize = sizeof(name), domainSize = sizeof(domain);
    SID_NAME_USE use;
    BOOL found = IsValidSid(sid) && LookupAccountSidA(NULL, sid, name, &nameSize, domain, &domainSize, &use);
    FreeSid(sid);
    if (!found)
        return FALSE;
    accountName = name;
    domainName = domain;
    return TRUE;
}

LPCTSTR GetBuildTag()
{
    return "64Bits/MBCS";
}

BOOL CallGetVersionEx(OSVERSIONINFOA* versionInfo)
{
    auto getVersionEx = Kernel32<BOOL(WINAPI*)(LPOSVERSIONINFOA)>("GetVersionExA");
    return getVersionEx ? getVersionEx(versionInfo) : FALSE;
}

DWORD GetOSMajorVersion()
{
    OSVERSIONINFOA version{};
    version.dwOSVersionInfoSize = sizeof(version);
    return CallGetVersionEx(&version) ? version.dwMajorVersion : 0;
}

DWORD GetOSMinorVersion()
{
    OSVERSIONINFOA version{};
    version.dwOSVersionInfoSize = sizeof(version);
    return CallGetVersionEx(&version) ? version.dwMinorVersion : 0;
}

BOOL IsWindowsNT()
{
    OSVERSIONINFOA version{};
    version.dwOSVersionInfoSize = sizeof(version);
    return CallGetVersionEx(&version) && version.dwPlatformId == VER_PLATFORM_WIN32_NT;
}

BOOL IsWow64(HANDLE process)
{
    auto isWow64Process = Kernel32<BOOL(WINAPI*)(HANDLE, PBOOL)>("IsWow64Process");
    BOOL wow64 = FALSE;
    return isWow64Process && isWow64Process(process ? process : GetCurrentProcess(), &wow64) && wow64;
}

BOOL IsVisualStudioDirSet()
{
    return !EnvironmentValue("VisualStudioDir").IsEmpty();
}

void WaitKeyUnderVisualStudio()
{
    if (!IsVisualStudioDirSet())
        return;
    std::printf("Hit any key to exit from this program\n");
    std::fflush(stdout);
    _getch();
}

LPCTSTR ProductTypeName(BYTE productType)
{
    switch (productType) {
    case VER_NT_WORKSTATION: return "Windows NT workstation";
    case VER_NT_DOMAIN_CONTROLLER: return "Domain controller";
    case VER_NT_SERVER: return "Windows NT server";
    default: return "[Unable to determine product type]";
    }
}

LPCTSTR ProcessorArchitectureName(WORD architecture)
{
    switch (architecture) {
    case PROCESSOR_ARCHITECTURE_INTEL: return "x86";
    case PROCESSOR_ARCHITECTURE_IA64: return "Intel Itanium Processor Family (IPF)";
    case PROCESSOR_ARCHITECTURE_AMD64: return "x64 (AMD or Intel)";
    default: return "[Unknown processor architecture]";
    }
}

LPCTSTR ProcessorTypeName(DWORD processorType)
{
    switch (processorType) {
    case PROCESSOR_INTEL_386: return "386";
    case PROCESSOR_INTEL_486: return "486";
    case PROCESSOR_INTEL_PENTIUM: return "Pentium";
    case PROCESSOR_INTEL_IA64: return "IA64";
    case PROCESSOR_AMD_X8664: return "AMD_X8664";
    default: return "[Unknown processor type]";
    }
}

CString GetSystemVersionReport()
{
    OSVERSIONINFOEXA version{};
    version.dwOSVersionInfoSize = sizeof(version);
    if (!CallGetVersionEx((OSVERSIONINFOA*)&version))
        return "[Unable to get version infos]";
    CString report, line;
    line.Format("-- Compilation: %s\n", GetBuildTag());
    report += line;
    report += "-- OS Version and revision:\n";
    line.Format("Version      : %d.%d (Build %d %s)\n", (int)version.dwMajorVersion, (int)version.dwMinorVersion,
                (int)version.dwBuildNumber, version.szCSDVersion);
    report += line;
    line.Format("Product type : %s\n", ProductTypeName(version.wProductType));
    report += line;
    line.Format("Platform ID  : %u\n", (unsigned)version.dwPlatformId);
    report += line;
    SYSTEM_INFO info;
    GetSystemInfo(&info);
    line.Format("-- %s\n", "System infos:");
    report += line;
    AppendProcessorBlock(report, info);
    if (auto getNativeSystemInfo = Kernel32<void(WINAPI*)(LPSYSTEM_INFO)>("GetNativeSystemInfo")) {
        SYSTEM_INFO native;
        getNativeSystemInfo(&native);
        line.Format("-- %s\n", "Native system infos:");
        report += line;
        AppendProcessorBlock(report, native);
    }
    line.Format("Running on Wow64 system: %s\n", IsWow64() ? "Yes" : "No");
    report += line;
    return report;
}
