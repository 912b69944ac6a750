#include "SystemInfo.h"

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
