/*
 * Answers questions about the system and its spooler: the default printer, printer names against
 * wildcard filters, the product's port monitor, the kind of Windows and the resources in use. The
 * functions share no state and can be called in any order. A system query that fails is not
 * reported as an error but answered with a fixed value, such as "------" for the printer or TRUE
 * for a server.
 */
#include "printconfig/QuorvaneCommonSystem.h"

#include <vector>

#include "foundation/SystemInfo.h"
#include "logging/LogIf.h"
#include "logging/Logger.h"
#include "platform/spooler/WinSpool.h"
#include "platform/win32/Handle.h"
#include "platform/win32/Process.h"
#include "printconfig/SpoolerInfo.h"

namespace {

const DWORD kMaxPrinterName = 500;

} // namespace

CString CQuorvaneCommon::QueryDefaultPrinterName()
{
    if (GetOSMajorVersion() < 5)
        return "";
    // The extra byte holds the terminator. A name longer than 500 characters makes the call fail
    // and gives "------".
    char name[kMaxPrinterName + 1] = {};
    DWORD size = sizeof(name);
    if (!GetDefaultPrinter(name, &size))
        return "------";
    return name;
}

BOOL CQuorvaneCommon::MatchPrinterFilter(LPCTSTR filter, LPCTSTR printerName, BOOL ignoreCase)
{
    const CString pattern(filter ? filter : "");
    CString name(printerName ? printerName : "");
    const bool leading = pattern.GetLength() > 0 && pattern[0] == '*';
    // The length test keeps one "*" from counting twice: the filter "*" is leading only, its text
    // is empty, and it matches every name.
    const bool trailing = pattern.GetLength() > (leading ? 1 : 0) && pattern[pattern.GetLength() - 1] == '*';
    // Cuts off only the outer stars: "*Laser*" leaves "Laser" and "HP*" leaves "HP". A star
    // further inside stays an ordinary character, so "HP*5" matches only a printer of exactly that
    // name.
    CString text = pattern.Mid(leading ? 1 : 0, pattern.GetLength() - (leading ? 1 : 0) - (trailing ? 1 : 0));
    if (ignoreCase) {
        text.MakeLower();
        name.MakeLower();
    }
    if (leading && trailing)
        return name.Find(text) >= 0;
    if (leading)
        return name.GetLength() >= text.GetLength() && name.Right(text.GetLength()) == text;
    if (trailing)
        return name.GetLength() >= text.GetLength() && name.Left(text.GetLength()) == text;
    // Without an outer star the whole name must be equal, so an empty or null filter matches only
    // an empty name.
    return name == text;
}

BOOL CQuorvaneCommon::MatchPrinterFilters(const CStringArray& filters, LPCTSTR printerName, BOOL ignoreCase)
{
    // An empty list matches no printer; a caller for whom no filters means all printers has to
    // test for that itself.
    for (INT_PTR i = 0; i < filters.GetSize(); ++i)
        if (MatchPrinterFilter(filters[i], printerName, ignoreCase))
            return TRUE;
    return FALSE;
}

BOOL CQuorvaneCommon::IsProductMonitorInstalled()
{
    std::vector<BYTE> buffer;
    DWORD count = 0;
    if (ReadSpoolerEnumeration(buffer, count, [](LPBYTE data, DWORD size, LPDWORD needed, LPDWORD returned) {
            return ::EnumMonitors(nullptr, 1, data, size, needed, returned);
        }) != SpoolerReadStep::None)
        return FALSE;
    // The name pointers of the entries point into the same buffer, so it must stay alive and
    // unchanged during the loop.
    const MONITOR_INFO_1* monitors = reinterpret_cast<const MONITOR_INFO_1*>(buffer.data());
    for (DWORD i = 0; i < count; ++i)
        if (monitors[i].pName && CString(monitors[i].pName).CompareNoCase("Quorvane Monitor") == 0)
            return TRUE;
    return FALSE;
}

BOOL CQuorvaneCommon::IsServerSystem()
{
    OSVERSIONINFOEXA version = {};
    // Windows tells from this size which structure it was given, so it must be set before the call
    // for wProductType to be filled.
    version.dwOSVersionInfoSize = sizeof(version);
    if (!CallGetVersionEx(reinterpret_cast<OSVERSIONINFOA*>(&version)))
        return TRUE;
    // Compared with the workstation type, so that domain controllers, which have a type of their
    // own, count as servers too.
    return version.wProductType != VER_NT_WORKSTATION;
}

CQuorvaneCommon::TResourceUsage CQuorvaneCommon::GetResourceUsage()
{
    TResourceUsage usage;
    // Only the handle count is queried; the other fields keep what TResourceUsage starts with.
    if (!GetProcessHandleCount(GetCurrentProcess(), &usage.HandleCount))
        usage.HandleCount = 0;
    return usage;
}

void CQuorvaneCommon::LogResourceUsage(CLogger& logger, unsigned upTime)
{
    const TResourceUsage usage = GetResourceUsage();
    // Each number is written twice, with its label and then bare in the brackets in the same
    // order. The format and its twelve arguments must be changed together.
    QV_LOG(logger, LogLevelInfo,
           "Resources usage: HandleCount:%u, GDIObjCount:%u, GDIObjPeak:%u, UserObjCount:%u, UserObjPeak:%u, "
           "UpTime:%u [R:%u,%u,%u,%u,%u,%u]",
           (unsigned)usage.HandleCount, (unsigned)usage.GdiObjectCount, (unsigned)usage.GdiObjectPeak,
           (unsigned)usage.UserObjectCount, (unsigned)usage.UserObjectPeak, upTime, (unsigned)usage.HandleCount,
           (unsigned)usage.GdiObjectCount, (unsigned)usage.GdiObjectPeak, (unsigned)usage.UserObjectCount,
           (unsigned)usage.UserObjectPeak, upTime);
}
