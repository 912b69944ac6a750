/*
 * Sends one message to each usable registration of an owner and folds the outcomes into one
 * result. The loop sorts the device slots first: blank ones are passed over in silence, ids that
 * fail the length test are logged, and the rest go to the sender picked by the operating system
 * text. One failed send makes the result FALSE for good, yet the remaining devices still get their
 * turn.
 */
#include "UserNotification.h"

#include "UtilCommon.h"
#include "logging/LogIf.h"
#include "logging/Logger.h"
#include "web/AppleApis.h"
#include "web/GoogleApis.h"
#include "web/MobileSettings.h"

namespace {

// A device id shorter than this is no registration of either service.
const int kMinDeviceIdLength = 32;

} // namespace

BOOL IsValidDeviceId(const CString& deviceId)
{
    return deviceId.GetLength() >= kMinDeviceIdLength;
}

BOOL SendUserNotification(LPCTSTR sid, LPCTSTR ownerName, LPCTSTR message, const CArchiveOwner::CDevices& devices)
{
    CLogger& log = UtilLog();
    BOOL result = TRUE;
    BOOL tried = FALSE;
    for (int i = 0; i < devices.GetSize(); ++i) {
        const CArchiveOwner::CDevice& device = devices[i];
        if (device.DeviceOS.IsEmpty() && device.DeviceId.IsEmpty())
            continue;
        if (!IsValidDeviceId(device.DeviceId)) {
            QV_LOG(log, LogLevelWarn, "Notification to device index [%s] as it is not valid",
                   (LPCTSTR)device.ColumnName);
            continue;
        }
        // Set before the system is looked at, so a valid id with an unsupported system still
        // counts as registered and keeps the closing warning away.
        tried = TRUE;
        QV_LOG(log, LogLevelInfo, "Sending notification to [%s]%s ...", (LPCTSTR)device.DeviceOS,
               (LPCTSTR)device.DeviceId);
        BOOL sent;
        CString errorText;
        // The match is case-sensitive: "Android" would end in the unsupported branch, which logs
        // an error but leaves the result as it was.
        if (device.DeviceOS == "android") {
            CGoogleApis google;
            sent = google.SendNotification(RegGetHKLMQuorvaneMobileServerGoogleAppAuthorizationId(), device.DeviceId,
                                           message, errorText);
        } else if (device.DeviceOS == "ios") {
            CAppleApis apple;
            sent = apple.SendNotification(RegGetHKLMQuorvaneMobileServerAPNSClientCertificatePath(),
                                          RegGetHKLMQuorvaneMobileServerAPNSClientCertificatePassword(),
                                          device.DeviceId, message, errorText);
        } else {
            QV_LOG(log, LogLevelError, "Unable to send notification as DeviceOS not supported: %s",
                   (LPCTSTR)device.DeviceOS);
            continue;
        }
        if (sent) {
            QV_LOG(log, LogLevelInfo, "Notification has been sent to {%s}/%s with '[%s]%s' successfully", sid,
                   ownerName, (LPCTSTR)device.DeviceOS, (LPCTSTR)device.DeviceId);
        } else {
            QV_LOG(log, LogLevelError, "Unable to send notification to {%s}/%s (%s)", sid, ownerName,
                   (LPCTSTR)errorText);
            result = FALSE;
        }
    }
    if (!tried)
        QV_LOG(log, LogLevelWarn, "Unable to notify user {%s}/%s as no deviceId registered yet", sid, ownerName);
    // Also TRUE when no device was tried, a case that only the warning above reveals.
    return result;
}
