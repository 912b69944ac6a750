/*
 * Fills a drive list from the disk connections that the Windows networking API reports. The
 * enumeration is opened, read by one call into a stack buffer and closed before that call's result
 * is examined. After that the local names go into the list and one of them is selected.
 */
#include "ComboBoxDrive.h"

#include "logging/LogFactory.h"
#include "logging/LogIf.h"
#include "platform/shell/WNet.h"

namespace {

CLogger& Log()
{
    static CLogger& logger = CLogFactory::Get().GetLogger("qorlog.Quorvane.QuorvaneUsr.ComboBoxDrive");
    return logger;
}

// Room for the records of the connected drives and their names, read at once.
constexpr DWORD kEnumBufferSize = 4800;

} // namespace

void CComboBoxDrive::Fill(LPCTSTR selectedDrive)
{
    ResetContent();
    HANDLE enumeration = NULL;
    DWORD result = WNetOpenEnum(RESOURCE_CONNECTED, RESOURCETYPE_DISK, 0, NULL, &enumeration);
    if (result != NO_ERROR) {
        QV_LOG(Log(), LogLevelDebug, "CComboBoxDrive::Fill WNetOpenEnum error %lu", (unsigned long)result);
        return;
    }
    // Records with pointers: the buffer is aligned for them.
    alignas(NETRESOURCEA) BYTE buffer[kEnumBufferSize];
    // The count of 0xFFFFFFFF asks for as many records as fit; the call replaces it with the
    // number it wrote, which bounds the loop below.
    DWORD count = 0xFFFFFFFF, size = sizeof buffer;
    result = WNetEnumResource(enumeration, &count, buffer, &size);
    WNetCloseEnum(enumeration);
    if (result != NO_ERROR) {
        // Running out of items just means that nothing is connected, so it is not logged.
        if (result != ERROR_NO_MORE_ITEMS)
            QV_LOG(Log(), LogLevelDebug, "CComboBoxDrive::Fill WNetEnumResource error %lu", (unsigned long)result);
        return;
    }

    const CString wanted = selectedDrive ? selectedDrive : "";
    BOOL any = FALSE;
    const NETRESOURCEA* resources = reinterpret_cast<const NETRESOURCEA*>(buffer);
    for (DWORD i = 0; i < count; ++i) {
        // A connection made without a drive letter has no local name to offer.
        if (!resources[i].lpLocalName)
            continue;
        const int index = AddString(resources[i].lpLocalName);
        if (index >= 0 && wanted.CompareNoCase(resources[i].lpLocalName) == 0) {
            SetCurSel(index);
            any = TRUE;
        }
    }
    if (!any && GetCount() > 0)
        SetCurSel(0);
}
