// One owner's devices against the senders: which slots are tried, skipped or
// refused, and what the owner's result becomes. Nothing here reaches a
// network: the sends fail before connecting, and the senders' own exchanges
// are the web client tests'.
#include "util/UserNotification.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "foundation/Registry.h"
#include "settings/QuorvaneSettings.h"
#include "testing/LogCapture.h"

namespace {

// The capture is made and attached on the first call and never deleted, so it outlives each test
// that logs to it. Every call clears it, which keeps lines of an earlier case from satisfying a
// later one.
qvtest::LogCapture& RecordUtilLog()
{
    static qvtest::LogCapture* capture = [] {
        auto* added = new qvtest::LogCapture("NotificationCapture");
        added->Attach("qorlog.Quorvane.QuorvaneUtil");
        return added;
    }();
    capture->Clear();
    return *capture;
}

struct Slot {
    int index;
    const char* os;
    std::string id;
};

// Builds a full set of slots from the few a case names. A slot whose index is outside 0 to
// kDeviceSlots - 1 matches nothing and is dropped without notice; of two with the same index, the
// later one wins.
void FillDevices(CArchiveOwner::CDevices& devices, const std::vector<Slot>& slots)
{
    for (int i = 0; i < CArchiveOwner::kDeviceSlots; ++i) {
        CArchiveOwner::CDevice device;
        // Unlisted slots are added too, with a column name but no system or id set. The ShortId
        // case relies on this name: index 3 must show up in the log as deviceid3.
        device.ColumnName.Format("deviceid%d", i);
        for (const Slot& slot : slots) {
            if (slot.index == i) {
                device.DeviceOS = slot.os;
                device.DeviceId = slot.id.c_str();
            }
        }
        devices.Add(device);
    }
}

// One character short of the 64 the sender expects, so the length check refuses it before any
// connection.
const std::string kIos63(63, 'a');
const std::string kAndroidId = "fcm-registration-0123456789abcdef";

struct NotifyCase {
    const char* name;
    std::vector<Slot> slots;
    BOOL result;
    std::vector<std::string> lines;   // each among the utility's lines
    // Compared for equality with the log, so false also demands that the "no deviceId registered"
    // line is absent.
    bool noneTried;
};

class UserNotification : public ::testing::TestWithParam<NotifyCase> {};

TEST_P(UserNotification, TriesEveryValidDeviceAndFailsOnlyOnAFailedSend)
{
    const NotifyCase& c = GetParam();
    // An empty key stops every Android send before it leaves the machine.
    {
        CRegistry key(HKEY_LOCAL_MACHINE, QV_SETTINGS_KEY_Svc);
        ASSERT_TRUE(key.Open(TRUE));
        ASSERT_TRUE(key.SetValue("QuorvaneMobileServerGoogleAppAuthorizationId", ""));
    }
    // Must come before the send, since the call empties the capture.
    qvtest::LogCapture& log = RecordUtilLog();
    CArchiveOwner::CDevices devices;
    FillDevices(devices, c.slots);
    EXPECT_EQ(c.result, SendUserNotification("S-1-5-21-7", "alice", "Printed", devices));
    for (const std::string& line : c.lines)
        EXPECT_TRUE(log.Has(line)) << line << "\n" << log.Text();
    EXPECT_EQ(c.noneTried, log.Has("Unable to notify user {S-1-5-21-7}/alice as no deviceId registered yet"))
        << log.Text();
}

// A slot skipped as invalid or a system that is not supported leaves the result TRUE; a send that
// fails makes it FALSE. "Android" is unsupported while "android" gets as far as the key check, so
// the system name is matched by case. An unsupported device still counts as tried, hence noneTried
// is false for it.
INSTANTIATE_TEST_SUITE_P(Cases, UserNotification, ::testing::Values(
    NotifyCase{"NoDevice", {}, TRUE, {}, true},
    NotifyCase{"ShortId", {{3, "ios", "0123456789"}}, TRUE,
               {"Notification to device index [deviceid3] as it is not valid"}, true},
    NotifyCase{"CapitalAndroid", {{0, "Android", kAndroidId}}, TRUE,
               {"Sending notification to [Android]" + kAndroidId + " ...",
                "Unable to send notification as DeviceOS not supported: Android"},
               false},
    NotifyCase{"BadIosToken", {{1, "ios", kIos63}}, FALSE,
               {"Unable to send notification to {S-1-5-21-7}/alice (Bad deviceId length (63 provided, 64 expected))"},
               false},
    NotifyCase{"GoogleNotConfigured", {{9, "android", kAndroidId}}, FALSE,
               {"Unable to send notification to {S-1-5-21-7}/alice (Google application authorization id is not "
                "configured (value 'QuorvaneMobileServerGoogleAppAuthorizationId'))"},
               false},
    // A failure does not stop the devices after it.
    NotifyCase{"EveryDevice", {{0, "ios", kIos63}, {4, "windows", kAndroidId}, {7, "android", kAndroidId}}, FALSE,
               {"Unable to send notification to {S-1-5-21-7}/alice (Bad deviceId length (63 provided, 64 expected))",
                "Unable to send notification as DeviceOS not supported: windows",
                "Sending notification to [android]" + kAndroidId + " ..."},
               false}),
    [](const ::testing::TestParamInfo<NotifyCase>& info) { return std::string(info.param.name); });

} // namespace
