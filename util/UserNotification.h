#pragma once
// One message to every valid registered device of one owner, through the
// sender its operating system names.
#include "archive/ArchiveOwner.h"
#include "platform/mfc/String.h"
#include "platform/win32/Types.h"

// TRUE when no send failed; every device is tried whatever became of the
// others.
BOOL SendUserNotification(LPCTSTR sid, LPCTSTR ownerName, LPCTSTR message, const CArchiveOwner::CDevices& devices);

// Whether the id can be a registration of either service: not empty and at
// least 32 characters.
BOOL IsValidDeviceId(const CString& deviceId);
