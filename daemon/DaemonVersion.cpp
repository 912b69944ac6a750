/*
 * Supplies the build date and time and the noted start time, which is shared between threads and
 * therefore touched only under its lock.
 */
#include "DaemonVersion.h"

#include <cstring>
#include <mutex>

namespace {

std::mutex g_startLock;
CDateTime g_startTime;  // the local time now, at load

} // namespace

LPCTSTR GetDaemonBuildDate()
{
    return __DATE__;
}

LPCTSTR GetDaemonBuildTime()
{
    return __TIME__;
}

CString GetDaemonBuildStamp()
{
    static const char* const months = "JanFebMarAprMayJunJulAugSepOctNovDec";
    const char* date = GetDaemonBuildDate();  // "Aug 11 2020", the day blank-padded
    const char* time = GetDaemonBuildTime();  // "13:47:28"
    const char* found = std::strstr(months, CString(date).Left(3));
    // The offset in the three-letter list gives the month: "Aug" is found at 21, and 21 / 3 + 1 =
    // 8.
    int month = found ? (int)(found - months) / 3 + 1 : 0;
    // A blank-padded day such as " 5" becomes "05".
    char day0 = date[4] == ' ' ? '0' : date[4];
    CString stamp;
    stamp.Format("%c%c%c%c/%c%c/%c%c %c%c:%c%c:%c%c", date[7], date[8], date[9], date[10], '0' + month / 10,
                 '0' + month % 10, day0, date[5], time[0], time[1], time[3], time[4], time[6], time[7]);
    return stamp;
}

void NoteDaemonStartTime()
{
    std::lock_guard<std::mutex> guard(g_startLock);
    g_startTime.SetToNow();
}

CDateTime GetDaemonStartTime()
{
    std::lock_guard<std::mutex> guard(g_startLock);
    return g_startTime;
}
