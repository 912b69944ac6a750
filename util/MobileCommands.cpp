// The mobile commands: a test notification to one device or to every device
// of an owner, and the owners' registered devices listed, checked and freed
// in the archive database.
#include "ArchiveDBAccess.h"
#include "UserNotification.h"
#include "UtilCommands.h"
#include "foundation/DateTime.h"
#include "foundation/EnvironmentUtil.h"
#include "logging/LogIf.h"
#include "logging/LogLevel.h"
#include "logging/Logger.h"
#include "web/AppleApis.h"
#include "web/GoogleApis.h"
#include "web/MobileSettings.h"

namespace {

// An Apple device token is 32 bytes in hexadecimal.
const int kAppleTokenLength = 64;
// Longer ids are shown by their ends unless asked whole.
const int kShownWholeLength = 50;
// Two ends of 23 and the four dots make 50 characters, so a shortened id is as long as the longest
// one shown whole. Of a 64-character Apple token the middle 18 are left out.
const int kShownEndLength = 23;

// Shared by the two commands that send a message, so that MessageOf finds the option under the
// same name in both.
void DeclareMessageOption(CCommandLineParser& parser)
{
    parser.AddOption("Message", "Override default message", TRUE, FALSE, "m");
}

// Names the sending computer and the time, so that whoever receives the test can tell where and
// when it was sent.
CString DefaultMessage()
{
    CString message;
    message.Format("Test notification message from '%s' [%s]", (LPCTSTR)GetEnvironmentValue("COMPUTERNAME"),
                   (LPCTSTR)CDateTime(-1).Format(0));
    return message;
}

// The default is built only when the option was not given; a given text is sent as it stands.
CString MessageOf(const CCommandLineParser& parser)
{
    return IsOptionSet(parser, "Message") ? parser.GetOptionValue("Message") : DefaultMessage();
}

// For display only: the shortened form no longer identifies the device, so sending and checking
// must use the id itself.
CString ShownDeviceId(const CString& deviceId, BOOL full)
{
    if (full || deviceId.GetLength() <= kShownWholeLength)
        return deviceId;
    return deviceId.Left(kShownEndLength) + "...." + deviceId.Right(kShownEndLength);
}

// The heading over an owner's device list, and the confirmation of whose device is about to be
// removed.
void LogOwner(const CArchiveOwner& owner)
{
    QV_LOG(UtilLog(), LogLevelInfo, "UserName '%s': SID '%s' [created:%s, lastlogin:%s]", (LPCTSTR)owner.OwnerName,
           (LPCTSTR)owner.SID, (LPCTSTR)owner.CreationDate, (LPCTSTR)owner.LastLogin);
}

// The parsed command connected to the archive database; FALSE (result set)
// when the command ends here.
class CDatabaseCommand
{
public:
    // The command declares its own parameters here, and the database options with
    // AddArchiveDBOptions, before it calls Begin: Connect takes the access data from this parser.
    CCommandLineParser parser;
    // Usable only after Connect has returned TRUE.
    CArchiveDBCon db;

    // The && keeps a command that ends at parsing, for instance with help, from opening a
    // connection; result then holds what BeginCommand put there.
    BOOL Begin(int count, LPCTSTR* arguments, const CCommand& command, int& result)
    {
        return BeginCommand(parser, count, arguments, command, result) && Connect(result);
    }

    // Separate from Begin for the command that has to check an argument between parsing and
    // connecting.
    BOOL Connect(int& result)
    {
        TArchiveDBAccess access;
        if (TakeArchiveDBAccess(parser, access) && ConnectArchiveDB(db, access))
            return TRUE;
        // The same exit code whether the access data could not be taken or the connection failed.
        result = 1;
        return FALSE;
    }

    // The owner of the name; FALSE with the failure logged, its reason only
    // when asked.
    BOOL FindOwner(CArchiveOwner& owner, BOOL withReason)
    {
        // Works only for commands that declared the "UserName" parameter; the consistency check
        // has none and does not call this.
        const CString name = parser.GetParameterValue("UserName");
        QV_LOG(UtilLog(), LogLevelInfo, "Querying for Username '%s'...", (LPCTSTR)name);
        CString errorText;
        if (db.FindOwner(owner, NULL, name, errorText))
            return TRUE;
        if (withReason)
            QV_LOG(UtilLog(), LogLevelError, "Unable to find an owner with username '%s' (%s)", (LPCTSTR)name,
                   (LPCTSTR)errorText);
        else
            QV_LOG(UtilLog(), LogLevelError, "Unable to find an owner with username '%s'", (LPCTSTR)name);
        return FALSE;
    }
};

} // namespace

// Sends one message straight to a device id, without the archive database, so it works for devices
// that are not registered there too.
int CmdTestMobileNotification(int count, LPCTSTR* arguments, const CCommand& command)
{
    CCommandLineParser parser;
    parser.AddParameter("DeviceId", "DeviceId");
    parser.AddOption("DeviceType", "Device type Android|iOS (default is Android)", TRUE, FALSE, "dt");
    // Built as an object, unlike the other options, because its alias and its secret mark have to
    // be set before it is added to the parser.
    CProgramOption authorizationId("GoogleAppAuthId", "Override default Google app auth. id", TRUE, FALSE);
    authorizationId.m_aliases.Add("gaai");
    authorizationId.m_secret = TRUE;
    parser.AddOption(authorizationId);
    DeclareMessageOption(parser);
    int result = 0;
    if (!BeginCommand(parser, count, arguments, command, result))
        return result;
    const CString deviceId = parser.GetParameterValue("DeviceId");
    // An explicit type wins. Without one the length decides: an id of exactly 64 characters is
    // taken for iOS, any other length for Android. An Android id that happens to have 64
    // characters therefore needs the option.
    const CString type = IsOptionSet(parser, "DeviceType")          ? parser.GetOptionValue("DeviceType")
                         : deviceId.GetLength() == kAppleTokenLength ? CString("iOS")
                                                                     : CString("Android");
    const BOOL google = type.CompareNoCase("Android") == 0;
    // After this test, "not google" can only mean iOS, which the else branch below relies on.
    if (!google && type.CompareNoCase("iOS") != 0) {
        QV_LOG(UtilLog(), LogLevelError, "Unknown device type '%s'", (LPCTSTR)type);
        return 1;
    }
    const CString message = MessageOf(parser);
    CString errorText;
    // Assigned in both branches, so that success and failure are reported once for either service.
    BOOL sent;
    if (google) {
        // Hides the option object of the same name declared above; from here to the end of the
        // block the name means the id itself, from the option or else from the registry.
        const CString authorizationId = IsOptionSet(parser, "GoogleAppAuthId")
                                            ? parser.GetOptionValue("GoogleAppAuthId")
                                            : RegGetHKLMQuorvaneMobileServerGoogleAppAuthorizationId();
        // Logs fixed asterisks in place of the id, so the real one does not reach the log and its
        // length does not show.
        QV_LOG(UtilLog(), LogLevelInfo,
               "Sending notification message '%s' to Android device '%s' with app. auth. id: '%s'...", (LPCTSTR)message,
               (LPCTSTR)deviceId, "********");
        CGoogleApis sender;
        sent = sender.SendNotification(authorizationId, deviceId, message, errorText);
    } else {
        QV_LOG(UtilLog(), LogLevelInfo, "Sending notification message '%s' to iOS device '%s'...", (LPCTSTR)message,
               (LPCTSTR)deviceId);
        CAppleApis sender;
        sent = sender.SendNotification(RegGetHKLMQuorvaneMobileServerAPNSClientCertificatePath(),
                                       RegGetHKLMQuorvaneMobileServerAPNSClientCertificatePassword(), deviceId,
                                       message, errorText);
    }
    if (!sent) {
        QV_LOG(UtilLog(), LogLevelError, "Unable to send notification to {%s} (%s)", (LPCTSTR)deviceId,
               (LPCTSTR)errorText);
        return 1;
    }
    QV_LOG(UtilLog(), LogLevelInfo, "Notification has been sent to {%s} successfully", (LPCTSTR)deviceId);
    return 0;
}

// Sends one message to the devices of an owner in the archive database: the name leads to the
// owner, the owner's SID to the devices, and both go to SendUserNotification.
int CmdTestUserNotification(int count, LPCTSTR* arguments, const CCommand& command)
{
    CDatabaseCommand run;
    run.parser.AddParameter("UserName", "UserName");
    DeclareMessageOption(run.parser);
    AddArchiveDBOptions(run.parser);
    AddVerboseOption(run.parser);
    int result = 0;
    if (!run.Begin(count, arguments, command, result))
        return result;
    CArchiveOwner owner;
    if (!run.FindOwner(owner, TRUE))
        return 1;
    // Fills owner.Devices and owner.LangId for the SID just found, so it has to come after
    // FindOwner and before the sending, which takes the device list from here.
    if (!run.db.GetOwnerDevices(owner.SID, owner.Devices, owner.LangId)) {
        QV_LOG(UtilLog(), LogLevelError, "Unable to get all registered devices for username '%s' (%s)",
               (LPCTSTR)run.parser.GetParameterValue("UserName"), (LPCTSTR)run.db.GetLastErrorText());
        return 1;
    }
    // The web requests log through a logger of their own, which is raised to debug level here,
    // before the sending; later it would miss the requests.
    if (IsOptionSet(run.parser, "verbose"))
        CHTTPEx::GetLogger().SetPriority(LogLevelDebug);
    if (!SendUserNotification(owner.SID, owner.OwnerName, MessageOf(run.parser), owner.Devices)) {
        UtilLog().Error("Error while sending test notification message.");
        return 1;
    }
    UtilLog().Info("Test notification message sent successfully to all user's devices.");
    return 0;
}

// Lists the owner's devices with the ids shortened unless DeviceIdFull is given. It only reads
// from the database.
int CmdShowMobileUserDevices(int count, LPCTSTR* arguments, const CCommand& command)
{
    CDatabaseCommand run;
    run.parser.AddParameter("UserName", "UserName");
    AddArchiveDBOptions(run.parser);
    run.parser.AddOption("DeviceIdFull", "Display full device id", FALSE, FALSE);
    int result = 0;
    if (!run.Begin(count, arguments, command, result))
        return result;
    CArchiveOwner owner;
    if (!run.FindOwner(owner, TRUE))
        return 1;
    const BOOL full = IsOptionSet(run.parser, "DeviceIdFull");
    LogOwner(owner);
    UtilLog().Info("  Devices:");
    // Counted apart from the loop index, since slots without a device are passed over.
    unsigned shown = 0;
    for (INT_PTR i = 0; i < owner.Devices.GetSize(); ++i) {
        const CArchiveOwner::CDevice& device = owner.Devices[i];
        // An empty DeviceOS marks a slot that holds no device. The index shown is the position in
        // the array and not a running number: with slots 0 and 2 in use, the lines say 0 and 2 and
        // the count says 2.
        if (device.DeviceOS.IsEmpty())
            continue;
        QV_LOG(UtilLog(), LogLevelInfo, "   [index:%2u] OS:%-7s lastcon:%-19s DeviceID:'%s'", (unsigned)i,
               (LPCTSTR)device.DeviceOS, (LPCTSTR)device.LastConnection, (LPCTSTR)ShownDeviceId(device.DeviceId, full));
        ++shown;
    }
    QV_LOG(UtilLog(), LogLevelInfo, "  %u device(s) registered", shown);
    return 0;
}

// Frees one device slot of an owner. The order is parse, check the index, connect, find the owner,
// clear, so that a mistyped index costs no connection and changes nothing.
int CmdUnregisterMobileUserDevice(int count, LPCTSTR* arguments, const CCommand& command)
{
    CDatabaseCommand run;
    run.parser.AddParameter("UserName", "UserName");
    run.parser.AddParameter("DeviceIndex", "DeviceIndex");
    AddArchiveDBOptions(run.parser);
    int result = 0;
    // BeginCommand and not run.Begin, which would connect before the index has been checked.
    if (!BeginCommand(run.parser, count, arguments, command, result))
        return result;
    // Text that is no number would free the first slot.
    const CString indexText = run.parser.GetParameterValue("DeviceIndex");
    DWORD index = 0;
    if (!ParseCount(indexText, 0xFFFFFFFF, index)) {
        QV_LOG(UtilLog(), LogLevelError, "Invalid device index '%s' (a number from 0 to 9)", (LPCTSTR)indexText);
        return 1;
    }
    if (!run.Connect(result))
        return result;
    CArchiveOwner owner;
    // Without the reason: the message then says only that there is no owner of that name.
    if (!run.FindOwner(owner, FALSE))
        return 1;
    LogOwner(owner);
    QV_LOG(UtilLog(), LogLevelInfo, "Removing device with index %u...", (unsigned)index);
    CString errorText;
    // The slot is addressed by the owner's id from the database and not by the name typed in.
    if (!run.db.ClearOwnerDevice(owner.OwnerId, (DWORD)index, errorText)) {
        QV_LOG(UtilLog(), LogLevelError, "Error occured while unregistering deviceIndex %u for {%s} (%s)",
               (unsigned)index, (LPCTSTR)owner.OwnerName, (LPCTSTR)errorText);
        return 1;
    }
    QV_LOG(UtilLog(), LogLevelInfo, "Unregistering deviceIndex %u for {%s} successful", (unsigned)index,
           (LPCTSTR)owner.OwnerName);
    return 0;
}

// Goes through the devices of all owners and judges each id with IsValidDeviceId. It reports only:
// nothing is changed, and invalid ids do not alter the exit code.
int CmdCheckMobileUserDevicesConsistency(int count, LPCTSTR* arguments, const CCommand& command)
{
    CDatabaseCommand run;
    AddArchiveDBOptions(run.parser);
    run.parser.AddOption("DeviceIdFull", "Display full device id", FALSE, FALSE);
    run.parser.AddOption("InvalidDeviceOnly", "Display only invalid devices", FALSE, FALSE);
    int result = 0;
    if (!run.Begin(count, arguments, command, result))
        return result;
    const BOOL full = IsOptionSet(run.parser, "DeviceIdFull");
    const BOOL invalidOnly = IsOptionSet(run.parser, "InvalidDeviceOnly");
    UtilLog().Info("Querying all registered devices...");
    CArchiveOwners owners;
    CString errorText;
    // One query brings the owners together with their devices, so the loops below need no further
    // access to the database.
    if (!run.db.QueryOwners(owners, NULL, NULL, errorText)) {
        QV_LOG(UtilLog(), LogLevelError, "Unable to enumerate all owners in DB (%s)", (LPCTSTR)errorText);
        return 1;
    }
    QV_LOG(UtilLog(), LogLevelInfo, "%u owners in DB", (unsigned)owners.GetSize());
    for (INT_PTR o = 0; o < owners.GetSize(); ++o) {
        const CArchiveOwner& owner = owners[o];
        // With InvalidDeviceOnly the heading and the count are left out, so an owner without
        // invalid devices leaves no trace in the output.
        if (!invalidOnly) {
            LogOwner(owner);
            UtilLog().Info("  Devices:");
        }
        unsigned registered = 0;
        for (INT_PTR i = 0; i < owner.Devices.GetSize(); ++i) {
            const CArchiveOwner::CDevice& device = owner.Devices[i];
            if (device.DeviceOS.IsEmpty())
                continue;
            ++registered;
            // Judges the whole id; the shortened one, with dots in its middle, is made only for
            // the log line.
            const BOOL valid = IsValidDeviceId(device.DeviceId);
            const CString shown = ShownDeviceId(device.DeviceId, full);
            // In the full list the owner stands in the heading above. The short list has no
            // headings, so its lines carry the owner's id and name themselves.
            if (!invalidOnly)
                QV_LOG(UtilLog(), LogLevelInfo, "   [index:%2u] OS:%-7s lastcon:%-19s DeviceID:'%s' [Valid:%s]",
                       (unsigned)i, (LPCTSTR)device.DeviceOS, (LPCTSTR)device.LastConnection, (LPCTSTR)shown,
                       valid ? "Yes" : "No");
            else if (!valid)
                QV_LOG(UtilLog(), LogLevelInfo,
                       "   [index:%2u] {%3u}%-20s OS:%-7s lastcon:%-19s DeviceID:'%s' [Valid:%s]", (unsigned)i,
                       (unsigned)owner.OwnerId, (LPCTSTR)owner.OwnerName, (LPCTSTR)device.DeviceOS,
                       (LPCTSTR)device.LastConnection, (LPCTSTR)shown, "No");
        }
        // Counts every occupied slot, valid or not, as CmdShowMobileUserDevices does.
        if (!invalidOnly)
            QV_LOG(UtilLog(), LogLevelInfo, "  %u device(s) registered", registered);
    }
    return 0;
}
