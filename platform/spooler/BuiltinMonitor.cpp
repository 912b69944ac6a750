/*
 * Packs a list of ports into the caller's buffer as PORT_INFO records, and turns the raw bytes of
 * an Xcv call into text. The packing follows the spooler's two-call pattern: a first call learns
 * the size needed, a second one with enough room gets the records.
 */
#include "platform/spooler/internal/BuiltinMonitor.h"

#include <vector>

#include "platform/spooler/WinSpool.h"
#include "platform/spooler/internal/InfoPacker.h"
#include "platform/spooler/internal/WideText.h"

BOOL QvPackMonitorPorts(const std::vector<QvPortState>& ports, DWORD level, LPBYTE buffer, DWORD size,
                        LPDWORD needed, LPDWORD returned)
{
    if (!needed || !returned) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    *needed = 0;
    *returned = 0;
    if (level != 1 && level != 2) {
        SetLastError(ERROR_INVALID_LEVEL);
        return FALSE;
    }
    // The record size chosen here and the offsets used in the loop must belong to the same level's
    // structure.
    QvInfoPacker packer(level == 1 ? sizeof(PORT_INFO_1W) : sizeof(PORT_INFO_2W), true);
    for (const QvPortState& port : ports) {
        packer.AddRecord();
        if (level == 1) {
            packer.Text(offsetof(PORT_INFO_1W, pName), port.portName);
            continue;
        }
        packer.Text(offsetof(PORT_INFO_2W, pPortName), port.portName);
        packer.Text(offsetof(PORT_INFO_2W, pMonitorName), port.monitorName);
        packer.Text(offsetof(PORT_INFO_2W, pDescription), port.description);
        packer.Dword(offsetof(PORT_INFO_2W, fPortType), port.portType);
    }
    *needed = packer.Needed();
    // The size needed is already set when this fails, so the caller can allocate and call again.
    // Without ports nothing is needed, and a non-null buffer of size 0 succeeds with no records.
    if (!buffer || size < *needed || (*needed > 0 && !packer.Write(buffer, size))) {
        SetLastError(ERROR_INSUFFICIENT_BUFFER);
        return FALSE;
    }
    *returned = packer.Count();
    return TRUE;
}

// Joins the bytes in pairs, low byte first, so the data needs no alignment. An odd last byte is
// dropped: 5 bytes give 2 characters.
std::string QvXcvText(const BYTE* data, DWORD size)
{
    if (!data)
        return {};
    std::u16string wide(size / 2, u'\0');
    for (size_t i = 0; i < wide.size(); ++i)
        wide[i] = (char16_t)(data[2 * i] | data[2 * i + 1] << 8);
    return QvNarrow(wide.data(), wide.size());
}
