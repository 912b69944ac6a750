#include "ArchiveOwner.h"

#include <vector>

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

void CArchiveOwner::CDevice::ParseValue(const CString& value)
{
    DeviceOS.Empty();
    DeviceId.Empty();
    LastConnection.Empty();
    std::vector<CString> parts;
    int start = 0;
    for (int found; (found = value.Find("@@", start)) >= 0; start = found + 2)
        parts.push_back(value.Mid(start, found - start));
    parts.push_back(value.Mid(start));
    if (parts.size() < 2)
        return;
    DeviceOS = parts[0];
    DeviceId = parts[1];
    if (parts.size() >= 3)
        LastConnection = parts[2];
}
