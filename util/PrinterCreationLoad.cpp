// The load test of the local print service's printer creation: printers made
// for a number of users at a steady pace, their server names kept in a file,
// a wait for the operator or for that file to go, then every printer of the
// run destroyed.
#include "UtilCommands.h"
#include "channels/IndWtsCtxApi.h"
#include "foundation/EnvironmentUtil.h"
#include "foundation/ErrorText.h"
#include "foundation/PathUtil.h"
#include "foundation/StringSplitter.h"
#include "logging/LogIf.h"
#include "messages/MessageText.h"
#include "network/SockAddressList.h"
#include "network/SockPort.h"
#include "platform/mfc/Array.h"
#include "platform/spooler/WinSpool.h"
#include "platform/win32/File.h"
#include "platform/win32/LastError.h"
#include "platform/win32/Time.h"
#include "printconfig/MonitorPrinters.h"
#include "printconfig/PortTypes.h"
#include "printconfig/PrintSvcClient.h"
#include "printconfig/PrinterConfig.h"
#include "settings/QuorvaneSettings.h"

namespace {

// Given to the client before each connection of the run, for creations and destructions alike.
const DWORD kReplyTimeout = 60;
// Session ids count up from here when forced: the first user gets 9000, the third 9002.
const DWORD kFirstForcedSessionId = 9000;
// The pause between two looks at the keyboard in both waits; the time limit is counted in these
// pauses, ten to the second.
const DWORD kPollMilliseconds = 100;
// The catalogue's English texts, whatever the machine's language.
const DWORD kMessageLanguage = 65535;
const int kEscape = 27;
// The longest line of the printers file, as a text file line is cut.
const int kMaxLineBytes = 8000;
// The machine-wide listing takes in local printers and connections to shared ones, so its count
// can include printers the run did not make.
const DWORD kEnumFlags = PRINTER_ENUM_LOCAL | PRINTER_ENUM_CONNECTIONS;

// One test user: what the destruction of the user's printers needs.
struct CPrinterInfos {
    CString UserName;
    CString ClientName;
    CString RemoteHost;
    CString PortName;
    CString ParametersDirectory;
    DWORD SessionId = 0;
    DWORD ParametersFlag = 1;
};

// Text that is no count, or a count above the limit, gives FALSE after an error line naming the
// parameter, so the caller only has to end the command.
BOOL ReadCount(const CString& text, LPCTSTR name, DWORD limit, DWORD& value)
{
    if (ParseCount(text, limit, value))
        return TRUE;
    QV_LOG(UtilLog(), LogLevelError, "Invalid value '%s' for '%s' (a count from 0 to %u is expected)", (LPCTSTR)text,
           name, (unsigned)limit);
    return FALSE;
}

// Where every connection of the run goes: the service's listening address on
// this machine.
struct TServiceAddress {
    CSockAddressList Addresses;
    CSockPort Port;
    CString AddressText;
    CString PortText;
};

TServiceAddress GetServiceAddress()
{
    const CString setting = CQuorvaneCommon::RegGetHKLMQuorvaneSvcQVDListenAddr();
    QV_LOG(UtilLog(), LogLevelDebug, "Local QuorvaneSvc listening address:%s", (LPCTSTR)setting);
    const CStringSplitter pieces(setting, ':');
    CString address = pieces.GetAt(0);
    // The service listens on every interface; this machine reaches it on loopback.
    if (address == "0.0.0.0")
        address = "127.0.0.1";
    TServiceAddress service;
    service.Addresses.Resolve(address);
    service.Port = CSockPort(pieces.GetAt(1), "tcp");
    // The two texts serve the log messages alone; connections use the resolved list and the port
    // object.
    service.AddressText = service.Addresses.FormatAddress();
    service.PortText = GetServiceName(service.Port.GetPort(), "tcp");
    return service;
}

// FALSE, with message 625 logged, when the service cannot be reached.
BOOL ConnectService(CPrintSvcClient& client, const TServiceAddress& service, DWORD connectionNumber)
{
    client.SetReplyTimeout(kReplyTimeout);
    // Creations pass numbers from 1 and get the "connecting" line; the destruction passes 0, which
    // sets no number on the client and logs nothing unless the connection fails.
    if (connectionNumber) {
        client.SetConnectionNumber(connectionNumber);
        QV_LOG(UtilLog(), LogLevelInfo, "%s",
               FormatMessageText(kMessageLanguage, MSG_LEVEL_NONE, MSG_USR_CONNECTING_LOCAL_QUORVANESVC_SERVER,
                                 (LPCTSTR)service.AddressText, (LPCTSTR)service.PortText));
    }
    if (client.ConnectAddress(service.Addresses, service.Port))
        return TRUE;
    QV_LOG(UtilLog(), LogLevelError, "%s",
           FormatMessageText(kMessageLanguage, MSG_LEVEL_ERROR, MSG_USR_UNABLE_CONNECT_QUORVANE_SERVER,
                             (LPCTSTR)service.AddressText, (LPCTSTR)service.PortText,
                             (LPCTSTR)client.GetLastErrorText()));
    return FALSE;
}

// The printers file is the run's to write: created or emptied, never reached
// through a link that would lead the writes to another file.
TFileHandle CreatePrintersFile(LPCTSTR path)
{
    // Sharing for reading, writing and deletion lets another process follow the list, or delete
    // it, while the run still holds it open.
    HANDLE handle = CreateFileA(path, GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, NULL,
                                CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL | FILE_FLAG_OPEN_REPARSE_POINT, NULL);
    // CreateFileA reports failure with INVALID_HANDLE_VALUE, which is not zero; turned into NULL,
    // it makes the holder test as empty, and that is what the callers check.
    return TFileHandle(handle == INVALID_HANDLE_VALUE ? NULL : handle);
}

// Appends one name at the handle's current position, so the file lists the printers in creation
// order. A name of 9000 bytes is cut to 8000, making 8002 with its line end. A short write counts
// as a failure, and a failure is only logged: the load goes on.
void WritePrintersFileLine(HANDLE file, LPCTSTR path, const CString& name)
{
    const CString line = name.Left(kMaxLineBytes) + "\r\n";
    DWORD written = 0;
    if (!WriteFile(file, (LPCTSTR)line, (DWORD)line.GetLength(), &written, NULL) ||
        written != (DWORD)line.GetLength())
        QV_LOG(UtilLog(), LogLevelError, "Unable to write file '%s' (%s)", path, GetSystemErrorText(GetLastError()));
}

void ShowPrinters()
{
    // Enumerated afresh on each call, so a key pressed during a wait shows the status and job
    // counts of that moment.
    TPrinterArray printers;
    CPrinterConfig::EnumPrinters(printers, TRUE);
    QV_LOG(UtilLog(), LogLevelInfo, "User's printers count : %u", (unsigned)printers.GetSize());
    for (INT_PTR i = 0; i < printers.GetSize(); ++i)
        QV_LOG(UtilLog(), LogLevelInfo, "  %s (Status:%u, Jobs:%u)", (LPCTSTR)printers[i].PrinterName,
               (unsigned)printers[i].Status, (unsigned)printers[i].Jobs);
}

// The machine's printer names; FALSE, logged, when they cannot be listed.
BOOL GetMachinePrinterNames(CStringArray& names)
{
    if (GetPrinterNamesForMonitor(names, NULL, kEnumFlags))
        return TRUE;
    QV_LOG(UtilLog(), LogLevelError, "Unable to enumerate printers (%s)", GetSystemErrorText(GetLastError()));
    return FALSE;
}

BOOL PrintersFileGone(LPCTSTR path)
{
    // Failing to read the attributes counts as gone, whatever the cause, and so does a directory
    // found at the path: only an existing file keeps the wait going.
    const DWORD attributes = GetFileAttributesA(path);
    return attributes == INVALID_FILE_ATTRIBUTES || (attributes & FILE_ATTRIBUTE_DIRECTORY);
}

// Returns in the same way for a deleted file, the ESC key and the time limit, since the caller
// goes on to the destruction in each case. A maximum of 0 seconds means no limit.
void WaitForFileDeletion(LPCTSTR path, DWORD maxWaitSeconds)
{
    DWORD limit = 0;
    if (maxWaitSeconds) {
        QV_LOG(UtilLog(), LogLevelInfo,
               "Waiting for deletion of '%s' (%u sec. max.), hit ESC key to not wait for file deletion...", path,
               (unsigned)maxWaitSeconds);
        // 30 seconds make 30 * 1000 / 100 = 300 polls. The product fits a DWORD because the
        // command line accepts no more than 4294967 seconds.
        limit = maxWaitSeconds * 1000 / kPollMilliseconds;
    } else {
        QV_LOG(UtilLog(), LogLevelInfo, "Waiting for deletion of '%s', hit ESC key to not wait for file deletion...",
               path);
    }
    ShowWaitingLines();
    // Used for the elapsed time in the log, not for the limit: polls are counted, so the work done
    // between two pauses comes on top and the time logged can exceed the maximum. The unsigned
    // difference stays right when the tick counter wraps.
    const DWORD start = GetTickCount();
    for (DWORD polls = 0;; ++polls) {
        // Tested before the key and the file, so a limit of 300 ends the wait after 300 full
        // rounds. Zero skips the test.
        if (limit && polls >= limit) {
            QV_LOG(UtilLog(), LogLevelInfo, "Max. wait. time reached, exiting (%u seconds)...",
                   (unsigned)((GetTickCount() - start) / 1000));
            return;
        }
        const int key = ReadKey();
        if (key == kEscape)
            return;
        // Zero is taken as no key pressed; a key other than ESC lists the printers and the wait
        // resumes without resetting its poll count.
        if (key) {
            ShowPrinters();
            ShowWaitingLines();
        }
        if (PrintersFileGone(path)) {
            QV_LOG(UtilLog(), LogLevelInfo, "File '%s' has been deleted, exiting from loop...", path);
            return;
        }
        Sleep(kPollMilliseconds);
    }
}

// The wait used when no automatic destruction was asked for: it has no time limit, and ESC alone
// ends it. Another key shows the printers and repeats the prompt, which the listing may have
// pushed out of view.
void WaitForEscape()
{
    UtilLog().Info("Hit ESC key in order to destroy all printers that have just been created, other key for "
                   "displaying...");
    ShowWaitingLines();
    for (;;) {
        const int key = ReadKey();
        if (key == kEscape)
            return;
        if (key) {
            ShowPrinters();
            UtilLog().Info("Hit ESC key to destroy all printers that have just been created, other key for "
                           "displaying...");
            ShowWaitingLines();
        }
        Sleep(kPollMilliseconds);
    }
}

// The run's settings, as the command line gives them.
struct TLoadOptions {
    DWORD Users = 0;
    DWORD PrintersPerUser = 0;
    DWORD DelaySeconds = 0;
    DWORD MaxWaitSeconds = 0;
    BOOL AutoDestroy = FALSE;
    BOOL DisplayPrinters = FALSE;
    BOOL ForceDeletion = TRUE;
    BOOL ForceSessionId = FALSE;
    CString PrintersFile;
    CString RemoteHost;
    CStringArray Drivers;
    CStringArray PrinterNames;
};

void SplitList(const CString& text, CStringArray& list)
{
    const CStringSplitter pieces(text, ',');
    // Copy replaces what the list held, so a second call would not add to the first.
    list.Copy(pieces);
}

// One creation for the user; the user's port name follows what the service
// answered.
void CreatePrinter(CPrintSvcClient& client, CPrinterInfos& user, const CString& printerName, const CString& driver,
                   HANDLE printersFile, LPCTSTR printersFilePath)
{
    // Taken before the request, so the time logged at the end covers the service's answer and the
    // writing of the file line, but not the connection made by the caller.
    const DWORD start = GetTickCount();
    QV_LOG(UtilLog(), LogLevelInfo,
           "Trying to create printer '%s' for user '%s' (RemoteHost:'%s', Driver:'%s', "
           "PrinterParametersDir:'%s')...",
           (LPCTSTR)printerName, (LPCTSTR)user.UserName, (LPCTSTR)user.RemoteHost, (LPCTSTR)driver,
           (LPCTSTR)user.ParametersDirectory);
    CString infos, existing;
    // FALSE has two meanings, told apart by the last argument: with an existing printer named
    // there the run carries on with it, and with that text empty the creation has failed, the
    // user's port name is left alone and nothing goes into the file.
    if (!client.CreateUserPrinter(user.UserName, user.ClientName, user.SessionId, user.RemoteHost, printerName,
                                  driver, 1, 0, user.PortName, PortTypeQuorvaneD, user.ParametersFlag,
                                  user.ParametersDirectory, infos, existing)) {
        if (existing.IsEmpty()) {
            QV_LOG(UtilLog(), LogLevelError, "%s",
                   FormatMessageText(kMessageLanguage, MSG_LEVEL_ERROR, MSG_USR_UNABLE_CREATE_PRINTER,
                                     (LPCTSTR)printerName, (LPCTSTR)client.GetLastErrorText()));
            return;
        }
        QV_LOG(UtilLog(), LogLevelWarn, "Printer '%s' is already existing [%s], continuing...", (LPCTSTR)printerName,
               (LPCTSTR)existing);
        // Puts the existing printer's name into the two-field form of a normal answer, so that the
        // splitting below serves both cases.
        infos.Format("[UnknownPort]|%s", (LPCTSTR)existing);
    }
    // The answer is read as port, then server printer name: "P1|Office" sets the user's port to
    // "P1" and writes "Office" to the file. The port is passed on with the user's next creation
    // and, in the end, with the destruction.
    const CStringSplitter fields(infos, '|');
    user.PortName = fields.GetAt(0);
    QV_LOG(UtilLog(), LogLevelInfo, "Port name for user : '%s'", (LPCTSTR)user.PortName);
    // Stays for the log line when the answer has fewer than two fields; no line is then written to
    // the file.
    CString serverPrinterName = "[FormatError]";
    if (fields.GetSize() >= 2) {
        serverPrinterName = fields.GetAt(1);
        if (printersFile)
            WritePrintersFileLine(printersFile, printersFilePath, serverPrinterName);
    }
    QV_LOG(UtilLog(), LogLevelInfo,
           "ClientPrinter '%s' (ServerPrinterName:'%s') successfully created (TimeSpent:%ums).", (LPCTSTR)printerName,
           (LPCTSTR)serverPrinterName, (unsigned)(GetTickCount() - start));
}

// FALSE when the service could not be reached: the run ends there.
BOOL CreatePrinters(const TLoadOptions& options, const TServiceAddress& service, TFileHandle& printersFile,
                    CArray<CPrinterInfos>& users)
{
    // Both lists are walked in turn across all users.
    INT_PTR driverIndex = 0, nameIndex = 0;
    DWORD connectionNumber = 0;
    BOOL stopped = FALSE;
    for (DWORD userNumber = 0; userNumber < options.Users; ++userNumber) {
        // A stop seen in the printer loop below takes effect here for the remaining users.
        if (ReadKey() == kEscape || stopped) {
            UtilLog().Info("Printers creation has been stopped by user.");
            break;
        }
        CPrinterInfos user;
        // Forced ids make each user distinct: 9000 with "TestUser001", 9001 with "TestUser002".
        // Otherwise every user of the run carries the current session id and the name in USERNAME.
        user.SessionId = options.ForceSessionId ? kFirstForcedSessionId + userNumber
                                                : CIndWtsCtxApi::QueryCurrentSessionId();
        user.ParametersDirectory = MakeFilePath(GetEnvironmentValue("TEMP"), "QuorvaneParameters");
        if (options.ForceSessionId)
            user.UserName.Format("TestUser%03u", (unsigned)userNumber + 1);
        else
            user.UserName = GetEnvironmentValue("USERNAME");
        user.ClientName.Format("%s-computer", (LPCTSTR)user.UserName);
        user.RemoteHost = options.RemoteHost;

        for (DWORD printerNumber = 0; printerNumber < options.PrintersPerUser; ++printerNumber) {
            // Leaves the printer loop only: the user is still added below, so the printers already
            // made for it are destroyed with the others.
            if (ReadKey() == kEscape) {
                stopped = TRUE;
                break;
            }
            CString driver;
            if (!options.Drivers.IsEmpty()) {
                driver = options.Drivers[driverIndex];
                driverIndex = (driverIndex + 1) % options.Drivers.GetSize();
            }
            CString printerName;
            if (options.PrinterNames.IsEmpty()) {
                // The second printer of the first forced user is "Printer2-TestUser001". The
                // number restarts with each user, and the user name keeps forced users' printers
                // apart.
                printerName.Format("Printer%u-%s", (unsigned)printerNumber + 1, (LPCTSTR)user.UserName);
            } else {
                printerName = options.PrinterNames[nameIndex];
                nameIndex = (nameIndex + 1) % options.PrinterNames.GetSize();
            }

            // Each creation has a client and a connection of its own, closed before the pause, so
            // ten users with five printers make fifty connections numbered 1 to 50.
            CPrintSvcClient client;
            if (!ConnectService(client, service, ++connectionNumber)) {
                printersFile.reset();
                return FALSE;
            }
            CreatePrinter(client, user, printerName, driver, printersFile.get(), options.PrintersFile);
            client.Close();
            // The pace is a pause after each creation, the last included, on top of the time the
            // creation took. The product cannot wrap, as the delay was limited when read. ESC
            // pressed meanwhile is seen at the next ReadKey.
            Sleep(options.DelaySeconds * 1000);
        }
        // Added after its creations, because the array stores a copy: added earlier, it would lack
        // the port name the service answered.
        users.Add(user);
    }
    return TRUE;
}

// FALSE when the service could not be reached, which leaves the remaining
// users' printers in place; destroyed tells whether every destruction the
// service was asked for succeeded.
BOOL DestroyPrinters(const TLoadOptions& options, const TServiceAddress& service,
                     const CArray<CPrinterInfos>& users, BOOL& destroyed)
{
    // Set first, so an empty list counts as success; one refused destruction turns it FALSE for
    // good while the loop goes on to the next user.
    destroyed = TRUE;
    for (INT_PTR i = 0; i < users.GetSize(); ++i) {
        const CPrinterInfos& user = users[i];
        QV_LOG(UtilLog(), LogLevelInfo, "Destroying all printers for '%s/%s/%u'...", (LPCTSTR)user.UserName,
               (LPCTSTR)user.ClientName, (unsigned)user.SessionId);
        // One connection per user, not per printer: a single request covers all the printers of
        // that user and session.
        CPrintSvcClient client;
        if (!ConnectService(client, service, 0))
            return FALSE;
        CString infos;
        // The run waited for its printers itself: the service is not asked to wait for their jobs.
        if (client.DestroyUserPrinters(user.UserName, user.ClientName, user.SessionId, user.RemoteHost, 0,
                                       options.ForceDeletion ? 1 : 0, user.PortName, user.ParametersFlag,
                                       user.ParametersDirectory, infos)) {
            QV_LOG(UtilLog(), LogLevelInfo, "Autocreated printers successfully destroyed for '%s/%s/%u' [%s].",
                   (LPCTSTR)user.UserName, (LPCTSTR)user.ClientName, (unsigned)user.SessionId, (LPCTSTR)infos);
        } else {
            QV_LOG(UtilLog(), LogLevelError, "Unable to destroy user's printers for '%s/%s/%u' (%s)",
                   (LPCTSTR)user.UserName, (LPCTSTR)user.ClientName, (unsigned)user.SessionId,
                   (LPCTSTR)client.GetLastErrorText());
            destroyed = FALSE;
        }
        client.Close();
    }
    return TRUE;
}

} // namespace

// Parses and checks the options, creates the printers file, makes the printers, closes the file,
// waits, then destroys. Returns 1 for a bad count, a file that cannot be created, an unreachable
// service or a failed destruction; otherwise 0, or BeginCommand's result when that ends the
// command early.
int TestPrinterCreation(int count, LPCTSTR* arguments, const CCommand& command)
{
    CCommandLineParser parser;
    parser.AddParameter("users", "Users count");
    parser.AddParameter("printers", "Printers creation count");
    parser.AddParameter("drivername", "Printer's driver name (separated with comma if many)");
    parser.AddParameter("delay", "Delay between each creation (in seconds)");
    // Among these options the first flag is TRUE for exactly those whose value is read below; the
    // others are only tested for presence.
    parser.AddOption("printerfile", "File for saving printers name after their creation", TRUE, FALSE);
    parser.AddOption("forcesessionid", "Force Session ID (will be incremented for each user)", FALSE, FALSE);
    parser.AddOption("remotehost", "Set remote host with the specified host name", TRUE, FALSE);
    parser.AddOption("clienthost", "Set remote host with 'client host' (default : localhost)", FALSE, FALSE);
    parser.AddOption("remoteprintername", "Remote printers's name (separated with comma if many)", TRUE, FALSE);
    parser.AddOption("autodestroyprinters", "Destroy printers if printers file deleted", FALSE, FALSE);
    parser.AddOption("autodestroymaxwaittime", "Auto destroy printers max. wait. time", TRUE, FALSE);
    parser.AddOption("displayprinters", "Display user's printers after creation", FALSE, FALSE);
    parser.AddOption("dontforceprinterdeletion", "Don't force printer deletion if busied", FALSE, FALSE);
    AddRunOptions(parser);
    int result = 0;
    if (!BeginCommand(parser, count, arguments, command, result))
        return result;
    const auto isSet = [&](LPCTSTR name) { return IsOptionSet(parser, name); };

    // Seconds beyond these limits would wrap once turned into milliseconds.
    TLoadOptions options;
    // Kept apart from the options until a printers file is known: without one the value is still
    // checked, then ignored.
    DWORD maxWaitSeconds = 0;
    // Read in order and stopped at the first bad value, so one error line is logged. The delay and
    // the maximum wait may reach 4294967 seconds, and 4294967 * 1000 still fits a DWORD.
    if (!ReadCount(parser.GetParameterValue("users"), "users", 0xFFFFFFFF, options.Users) ||
        !ReadCount(parser.GetParameterValue("printers"), "printers", 0xFFFFFFFF, options.PrintersPerUser) ||
        !ReadCount(parser.GetParameterValue("delay"), "delay", 0xFFFFFFFF / 1000, options.DelaySeconds) ||
        (isSet("autodestroymaxwaittime") &&
         !ReadCount(parser.GetOptionValue("autodestroymaxwaittime"), "autodestroymaxwaittime", 0xFFFFFFFF / 1000,
                    maxWaitSeconds)))
        return 1;
    // Both waiting options concern the printers file alone.
    options.PrintersFile = parser.GetOptionValue("printerfile");
    if (!options.PrintersFile.IsEmpty()) {
        options.PrintersFile = ExpandEnvironmentVars(options.PrintersFile);
        options.AutoDestroy = isSet("autodestroyprinters");
        options.MaxWaitSeconds = maxWaitSeconds;
    }

    ApplyRunOptions(parser);
    const TServiceAddress service = GetServiceAddress();

    options.DisplayPrinters = isSet("displayprinters");
    options.ForceDeletion = !isSet("dontforceprinterdeletion");
    if (isSet("remoteprintername"))
        SplitList(parser.GetOptionValue("remoteprintername"), options.PrinterNames);
    options.ForceSessionId = isSet("forcesessionid");
    options.RemoteHost = "localhost";
    // "clienthost" wins when both host options are given, and "localhost" stays when the client
    // address cannot be queried.
    if (isSet("clienthost")) {
        CString address;
        if (CIndWtsCtxApi::QueryClientAddress(address, CurrentSessionId))
            options.RemoteHost = address;
    } else if (isSet("remotehost")) {
        options.RemoteHost = parser.GetOptionValue("remotehost");
    }
    SplitList(parser.GetParameterValue("drivername"), options.Drivers);

    TFileHandle printersFile;
    // Done before the first connection, so a path that cannot be created ends the command with no
    // printer made.
    if (!options.PrintersFile.IsEmpty()) {
        QV_LOG(UtilLog(), LogLevelInfo, "Creating printers file '%s'...", (LPCTSTR)options.PrintersFile);
        printersFile = CreatePrintersFile(options.PrintersFile);
        if (!printersFile) {
            QV_LOG(UtilLog(), LogLevelError, "Unable to create file '%s' (%s)", (LPCTSTR)options.PrintersFile,
                   GetSystemErrorText(GetLastError()));
            return 1;
        }
    }

    CArray<CPrinterInfos> users;
    if (!CreatePrinters(options, service, printersFile, users))
        return 1;

    // Closed ahead of the wait: the list is then complete for whoever reads it, and the run no
    // longer holds the file whose deletion it may wait for.
    if (printersFile) {
        QV_LOG(UtilLog(), LogLevelInfo, "Closing printers file '%s'...", (LPCTSTR)options.PrintersFile);
        printersFile.reset();
    }
    CStringArray names;
    if (options.DisplayPrinters && GetMachinePrinterNames(names)) {
        QV_LOG(UtilLog(), LogLevelInfo, "User's printers count after creation : %u", (unsigned)names.GetSize());
        for (INT_PTR i = 0; i < names.GetSize(); ++i)
            QV_LOG(UtilLog(), LogLevelInfo, "  %s", (LPCTSTR)names[i]);
    }

    result = 0;
    // Empty when zero users were asked for or ESC came before the first one; there is then nothing
    // to wait for or destroy, and the result stays 0.
    if (!users.IsEmpty()) {
        if (options.AutoDestroy)
            WaitForFileDeletion(options.PrintersFile, options.MaxWaitSeconds);
        else
            WaitForEscape();
        BOOL destroyed = FALSE;
        // An unreachable service ends the command here, without the last listing; a refused
        // destruction still reaches it and only changes the result to 1.
        if (!DestroyPrinters(options, service, users, destroyed))
            return 1;
        if (!destroyed)
            result = 1;
    }

    if (options.DisplayPrinters && GetMachinePrinterNames(names))
        QV_LOG(UtilLog(), LogLevelInfo, "User's printers count after deletion : %u", (unsigned)names.GetSize());
    return result;
}
