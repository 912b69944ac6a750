/*
 * Turns port names into handles, lists the registered ports and adds ports under generated names,
 * handing back a status code each time. A port handle is the address of a CPortData object,
 * allocated on open and deleted on close. The listing and the addition read the names from the
 * Ports key through one helper. The listing reads them twice, first to measure and then to fill
 * the caller's buffer; the addition marks the numbers found and passes the first free one to
 * AddPortByName.
 */
#include "MonitorCommon.h"

#include <cstring>
#include <new>
#include <string>
#include <vector>

#include "MonitorLog.h"
#include "MonitorRegistry.h"
#include "MonitorWideText.h"
#include "MonitorXcv.h"
#include "PortData.h"
#include "platform/spooler/WinSpool.h"

const TCHAR QuorvanePortPrefix[] = "QuorvanePort";

namespace {

const TCHAR QuorvanePortDescription[] = "Quorvane Port";
// Port names are read into buffers of this many characters.
const DWORD PortNameBuffer = 64;
// AddPort looks at the numbers of this many ports at most.
const DWORD MaxNumberedPorts = 500;

CLogger& Log()
{
    return MonitorLog::MonitorCommon();
}

DWORD WideBytes(const std::u16string& text)
{
    // The 1 counts the terminating zero: "QuorvanePort01:" has 15 characters and takes 16 * 2 = 32
    // bytes.
    return (DWORD)((text.size() + 1) * sizeof(WCHAR));
}

// The port names of the open Ports key, in the store's order.
std::vector<CString> ReadPortNames(HANDLE hMonitor, HKEY key, DWORD limit)
{
    std::vector<CString> names;
    CString name;
    // The limit is tested before the read, so a limit of 500 asks for indexes 0 to 499 at most.
    // The first failed read ends the list.
    for (DWORD index = 0; index < limit && monregEnumPorts(hMonitor, key, index, name, PortNameBuffer); ++index)
        names.push_back(name);
    return names;
}

// The number that follows the last marker of the name without its last
// character; -1 when the marker is absent.
int PortNumberOf(const CString& portName, TCHAR marker)
{
    // "QuorvanePort07:" loses its colon here; the last 't' is at index 11, and the digits after it
    // give 7. A marker with no digit after it gives 0.
    const CString name = portName.Left(portName.GetLength() - 1);
    const int at = name.ReverseFind(marker);
    if (at < 0)
        return -1;
    int number = 0;
    for (int i = at + 1; i < name.GetLength() && name[i] >= '0' && name[i] <= '9'; ++i) {
        // The cut to 501 after each digit keeps the next value at 5019 or less, so a long run of
        // digits cannot overflow the int.
        number = number * 10 + (name[i] - '0');
        // Larger numbers block nothing the search looks at.
        if (number > (int)MaxNumberedPorts + 1)
            number = MaxNumberedPorts + 1;
    }
    return number;
}

} // namespace

DWORD monitorOpenPort(LPCWSTR portName, PHANDLE handle)
{
    if (handle)
        *handle = NULL;
    QV_LOG(Log(), LogLevelDebug, "monitorOpenPort(Port Name:%s)", (LPCTSTR)MonitorText::OrNotGiven(portName));
    if (!portName || !*portName || !handle)
        return ERROR_INVALID_PARAMETER;
    // The caller owns the object through its handle until monitorClosePort deletes it. With
    // nothrow a failed allocation gives a null pointer, which is reported as a status.
    CPortData* port = new (std::nothrow) CPortData(portName);
    if (!port) {
        Log().Error("monitorOpenPort: memory allocation error");
        return ERROR_NOT_ENOUGH_MEMORY;
    }
    *handle = (HANDLE)port;
    QV_LOG(Log(), LogLevelDebug, "monitorOpenPort(Port Name:%s) (hPort=%08Xh) ended.", (LPCTSTR)port->GetPortName(),
           (unsigned)(UINT_PTR)port);
    return ERROR_SUCCESS;
}

DWORD monitorClosePort(HANDLE handle)
{
    QV_LOG(Log(), LogLevelDebug, "monitorClosePort hPort=%08Xh", (unsigned)(UINT_PTR)handle);
    // Deleting a null pointer does nothing, so a NULL handle also reports success. Any other
    // handle must come from monitorOpenPort and be closed once.
    delete (CPortData*)handle;
    return ERROR_SUCCESS;
}

DWORD monitorEnumPorts(HANDLE hMonitor, DWORD level, LPBYTE buffer, DWORD size, LPDWORD needed, LPDWORD count)
{
    DWORD neededSize = 0, written = 0;
    if (needed)
        *needed = 0;
    if (count)
        *count = 0;
    if (level != 1 && level != 2) {
        QV_LOG(Log(), LogLevelError, "EnumPorts level %d not supported", (int)level);
        return ERROR_INVALID_LEVEL;
    }
    if (!needed || !count)
        return ERROR_INVALID_PARAMETER;
    HKEY key = monregOpenPortsRd(hMonitor);
    if (!key) {
        Log().Info("EnumPorts no ports defined yet");
        return ERROR_SUCCESS;
    }
    const std::u16string monitorName = MonitorText::ToWide(QuorvaneMonitorName);
    const std::u16string description = MonitorText::ToWide(QuorvanePortDescription);
    const DWORD recordSize = level == 1 ? sizeof(PORT_INFO_1W) : sizeof(PORT_INFO_2W);

    const std::vector<CString> firstPass = ReadPortNames(hMonitor, key, 0xFFFFFFFF);
    for (const CString& name : firstPass) {
        QV_LOG(Log(), LogLevelTrace, "EnumPorts (pass 1) portname:%s desc:%s", (LPCTSTR)name, QuorvanePortDescription);
        // With 8-byte pointers a level 1 record for "QuorvanePort01:" adds 8 + 32 = 40 bytes.
        neededSize += recordSize + WideBytes(MonitorText::ToWide(name));
        if (level == 2)
            neededSize += WideBytes(monitorName) + WideBytes(description);
    }
    *needed = neededSize;
    QV_LOG(Log(), LogLevelDebug, "EnumPorts ports count:%u", (unsigned)firstPass.size());

    DWORD status = ERROR_SUCCESS;
    // No ports need no buffer: a size query then succeeds, as when there is no Ports key.
    if ((!buffer && neededSize > 0) || neededSize > size) {
        QV_LOG(Log(), LogLevelDebug, "EnumPorts ERROR_INSUFFICIENT_BUFFER %d<%d", (int)size, (int)neededSize);
        status = ERROR_INSUFFICIENT_BUFFER;
    } else {
        // Records grow from the start and texts from the end; together they
        // never take more than the first pass measured.
        DWORD used = 0;
        LPBYTE textEnd = buffer + size;
        auto putText = [&](const std::u16string& text) -> LPWSTR {
            // Captured by reference, textEnd moves down with each text, so the next one ends where
            // this one begins.
            textEnd -= WideBytes(text);
            std::memcpy(textEnd, text.c_str(), WideBytes(text));
            return (LPWSTR)textEnd;
        };
        const std::vector<CString> secondPass = ReadPortNames(hMonitor, key, 0xFFFFFFFF);
        for (const CString& name : secondPass) {
            const std::u16string wideName = MonitorText::ToWide(name);
            DWORD entrySize = recordSize + WideBytes(wideName);
            if (level == 2)
                entrySize += WideBytes(monitorName) + WideBytes(description);
            // The bound is the measured size, which is known to fit the buffer. A port added since
            // the first pass therefore cannot push records and texts into each other.
            if (used + entrySize > neededSize)
                break;
            used += entrySize;
            LPBYTE record = buffer + written * recordSize;
            if (level == 1) {
                PORT_INFO_1W info = {putText(wideName)};
                std::memcpy(record, &info, sizeof(info));
            } else {
                PORT_INFO_2W info = {};
                info.pPortName = putText(wideName);
                info.pMonitorName = putText(monitorName);
                info.pDescription = putText(description);
                info.fPortType = PORT_TYPE_WRITE;
                std::memcpy(record, &info, sizeof(info));
            }
            QV_LOG(Log(), LogLevelTrace, "EnumPorts (pass 2) portname:%s desc:%s", (LPCTSTR)name,
                   QuorvanePortDescription);
            ++written;
        }
        *count = written;
        // The first comparison sees a fill cut short by the bound, the second a list that shrank:
        // with 3 names measured and 2 read again, written is 2 and differs only from the first
        // pass.
        if (written != secondPass.size() || written != firstPass.size()) {
            QV_LOG(Log(), LogLevelError, "Ports count for pass 1 & 2 are not identical (%u != %u)",
                   (unsigned)firstPass.size(), (unsigned)written);
            status = ERROR_INTERNAL_ERROR;
        }
    }
    monregClose(hMonitor, key);
    QV_LOG(Log(), LogLevelDebug, "EnumPorts - level:%d, needed:%u, available:%u, PortsCount:%u (msg:%s).", (int)level,
           (unsigned)neededSize, (unsigned)size, (unsigned)written, (LPCTSTR)GetErrorCodeText(status));
    return status;
}

DWORD AddPortUniqueName(HANDLE hMonitor, LPCWSTR serverName, HWND, LPCWSTR)
{
    // Ports are added on the local computer only.
    if (serverName && *serverName)
        return ERROR_ACCESS_DENIED;
    Log().Debug("Getting a unique port name...");
    // sizeof counts the terminating zero, so 13 - 2 = 11 is the index of the prefix's last letter,
    // 't'.
    const TCHAR marker = QuorvanePortPrefix[sizeof(QuorvanePortPrefix) - 2];
    std::vector<bool> used(MaxNumberedPorts + 1, false);
    DWORD number = 1;
    if (HKEY key = monregOpenPortsRd(hMonitor)) {
        for (const CString& name : ReadPortNames(hMonitor, key, MaxNumberedPorts)) {
            const int taken = PortNumberOf(name, marker);
            if (taken >= 1 && taken <= (int)MaxNumberedPorts)
                used[taken] = true;
        }
        monregClose(hMonitor, key);
        // With 1, 2 and 4 in use this stops at 3. The range test comes first and keeps the index
        // inside the vector's 501 slots.
        while (number <= MaxNumberedPorts && used[number])
            ++number;
    }
    CString portName;
    portName.Format("%s%02u:", QuorvanePortPrefix, (unsigned)number);
    return AddPortByName(hMonitor, portName);
}
