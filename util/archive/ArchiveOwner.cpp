/*
 * Copies an owner with its device list and splits a stored device text into its parts.
 */
#include "ArchiveOwner.h"

CArchiveOwner& CArchiveOwner::operator=(const CArchiveOwner& other)
{
    if (this == &other)
        return *this;
    OwnerId = other.OwnerId;
    OwnerName = other.OwnerName;
    SID = other.SID;
    Devices.Copy(other.Devices);
    CreationDate = other.CreationDate;
    LastLogin = other.LastLogin;
    LangId = other.LangId;
    return *this;
}

// "A@@B@@C" gives A, B and C, and "A@@B" leaves the last connection empty. A text without "@@"
// clears all three, so nothing of an earlier value remains and the slot counts as free.
void CArchiveOwner::CDevice::ParseValue(const CString& value)
{
    DeviceOS.Empty();
    DeviceId.Empty();
    LastConnection.Empty();
    const int osEnd = value.Find("@@");
    if (osEnd < 0)
        return;
    DeviceOS = value.Left(osEnd);
    const int idStart = osEnd + 2;
    const int idEnd = value.Find("@@", idStart);
    if (idEnd < 0) {
        DeviceId = value.Mid(idStart);
        return;
    }
    DeviceId = value.Mid(idStart, idEnd - idStart);
    const int lastStart = idEnd + 2;
    const int lastEnd = value.Find("@@", lastStart);
    LastConnection = lastEnd < 0 ? value.Mid(lastStart) : value.Mid(lastStart, lastEnd - lastStart);
}
