#pragma once
// One owner row of the archive database with its ten device slots.
#include "platform/mfc/Array.h"
#include "platform/mfc/String.h"
#include "platform/win32/Types.h"

class CArchiveOwner
{
public:
    // The number of device slots of an owner, columns DEVICEID0 to DEVICEID9.
    static const int kDeviceSlots = 10;

    // One device slot; its texts are empty for a free slot.
    struct CDevice {
        CString ColumnName;
        CString DeviceOS;
        CString DeviceId;
        CString LastConnection;

        // Reads a stored slot value: operating system, identifier and last
        // connection joined by "@@". Fewer than two parts leave the texts
        // empty; parts after the third are ignored.
        void ParseValue(const CString& value);
        BOOL IsFree() const { return DeviceId.IsEmpty(); }
    };

    class CDevices : public CArray<CDevice>
    {
    };

    CArchiveOwner() = default;
    CArchiveOwner(const CArchiveOwner& other) { *this = other; }
    // A list of owners grows by moving them.
    CArchiveOwner(CArchiveOwner&& other) noexcept = default;
    CArchiveOwner& operator=(const CArchiveOwner& other);

    int OwnerId = 0;
    CString OwnerName;
    CString SID;
    CDevices Devices;
    CString CreationDate;
    CString LastLogin;
    short LangId = -1;
};

class CArchiveOwners : public CArray<CArchiveOwner>
{
};
