/*
 * Copies a server's configuration, with its ports and printers, to a JSON file and back through
 * CPrintSvcClient, and restarts the service after an import. An export connects, gathers the data,
 * closes the connection and only then writes the file. An import checks the file before it
 * connects, sends the configuration, then makes a new port for each printer and the printer on it.
 * The functions that do the work return BOOL with a finished message; the two command handlers at
 * the end parse the options, log that message and turn it into an exit code.
 */
#include "ConfigExportImport.h"

#include <cerrno>
#include <climits>
#include <cstring>
#include <cstdlib>
#include <memory>
#include <vector>

#include "UtilCommands.h"
#include "foundation/DateTime.h"
#include "foundation/JSon.h"
#include "foundation/PathUtil.h"
#include "foundation/ErrorText.h"
#include "foundation/SystemInfo.h"
#include "logging/LogIf.h"
#include "messages/MessageText.h"
#include "platform/service/WinSvc.h"
#include "platform/win32/File.h"
#include "platform/win32/Time.h"
#include "printconfig/PortConfig.h"
#include "printconfig/PrintSvcClient.h"
#include "printconfig/PrinterConfig.h"

namespace {

// The service's key name, compared without regard to case in the list of services and used to open
// it for the restart.
const TCHAR kServiceName[] = "QuorvaneSvc";
// Written to each export file as exportVersion. The import accepts any value above 0 and only logs
// it.
const int kExportVersion = 1;
// Pause between two status reads in WaitForServiceStop, so that the wait does not keep a processor
// busy.
const DWORD kStopPollMilliseconds = 100;

// The result texts are the catalogue's, in English and without level prefix.
template <typename... TArguments>
CString Message(int id, TArguments... arguments)
{
    // The arguments go on to a formatted text, so callers cast each CString to LPCTSTR rather than
    // pass the object.
    return FormatPlainMessageText(LANG_ENGLISH, id, arguments...);
}

// The folder of a path, "." when it names none.
CString GetFolder(const CString& path)
{
    // Takes whichever separator comes last and keeps it: "C:\x\a.json" gives "C:\x\", and "a.json"
    // gives ".". Keeping it means a file at a drive's root gives "C:\" and not "C:", the drive's
    // current folder.
    const int backslash = path.ReverseFind('\\');
    const int slash = path.ReverseFind('/');
    const int separator = backslash > slash ? backslash : slash;
    return separator < 0 ? CString(".") : path.Left(separator + 1);
}

// The text replaces the file whole, or the file is left as it was: it is
// written beside it in a file of the owner's alone and then put in its
// place. The system error of a failure is the thread's last error.
BOOL WritePrivateFile(const CString& path, const char* text, DWORD size)
{
    TCHAR temporary[MAX_PATH + 1] = {};
    // Creates the empty file under an unused name in the target's folder, which keeps the later
    // move on the same volume. From here on the file exists and has to be moved or deleted.
    if (!GetTempFileName(GetFolder(path), "qvx", 0, temporary))
        return FALSE;
    BOOL written = FALSE;
    {
        // The inner block closes the handle before the move. The file is opened without sharing,
        // so MoveFileEx would fail while it was still open.
        TFileHandle file = OpenFile(temporary, GENERIC_WRITE, 0, TRUNCATE_EXISTING);
        DWORD done = 0;
        // A write that stores fewer bytes than asked also counts as failed, so a cut text never
        // reaches the final name.
        written = file && WriteFile(file.get(), text, size, &done, NULL) && done == size;
    }
    if (written && MoveFileEx(temporary, path, MOVEFILE_REPLACE_EXISTING))
        return TRUE;
    // DeleteFile may change the thread's last error, so the first failure is kept and put back for
    // the caller, who turns it into the message.
    const DWORD error = GetLastError();
    DeleteFile(temporary);
    SetLastError(error);
    return FALSE;
}

// The ports and printers when the server has a component that makes them.
BOOL HasPortsPrinters(const CJSon& config)
{
    // Either flag is enough. The export asks for ports and printers only when this holds.
    return config.GetBool("QuorvaneThinInstalled") || config.GetBool("QuorvaneSInstalled");
}

// The last port of the list with that name, exactly; NULL when none has it.
cJSON* FindExportedPort(const CJSon& ports, const CString& name)
{
    if (!ports.IsArray())
        return NULL;
    // The walk goes on to the end instead of stopping at a match, which is what makes the last of
    // several equal names win. The node returned is still part of the ports tree and is valid only
    // as long as that tree.
    cJSON* found = NULL;
    for (cJSON* node = ports.GetNode()->child; node; node = node->next) {
        CJSon port;
        port.Attach(node);
        if (port.GetString("name") == name)
            found = node;
    }
    return found;
}

// A new port with the exported port's configuration and the printer on it.
// FALSE, logged, at the first refusal, with no new port left behind and the
// refusal's text as the error.
BOOL ImportPrinter(CPrintSvcClient& client, const CJSon& printer, const CString& name, const CJSon& port,
                   CString& error)
{
    // Four steps in a fixed order: create a port, give it the exported configuration, create the
    // printer on it, and delete the port again if either of the last two fails. AddPort hands back
    // the new port's name, so the name in the file is used only to find the configuration.
    CPortConfig portConfig;
    portConfig.ReadJson(port);
    QV_LOG(UtilLog(), LogLevelInfo, "Requesting port creation (type:%s) for printer '%s'...",
           portConfig.GetPortTypeName(), (LPCTSTR)name);
    CString newPort;
    // Nothing has been made yet when this fails, so it returns directly, without the clean-up at
    // the end.
    if (!client.AddPort(newPort)) {
        error = client.GetLastErrorText();
        QV_LOG(UtilLog(), LogLevelError, "Unable to create port for '%s' (%s)", (LPCTSTR)name, (LPCTSTR)error);
        return FALSE;
    }
    QV_LOG(UtilLog(), LogLevelInfo, "Port '%s' created for printer '%s', setting configuration...", (LPCTSTR)newPort,
           (LPCTSTR)name);
    BOOL made = client.SetPortConfig(newPort, portConfig);
    if (!made) {
        QV_LOG(UtilLog(), LogLevelError, "Unable to update port configuration for '%s' (%s)", (LPCTSTR)newPort,
               (LPCTSTR)client.GetLastErrorText());
    } else {
        QV_LOG(UtilLog(), LogLevelInfo, "Creating printer '%s' on port '%s'...", (LPCTSTR)name, (LPCTSTR)newPort);
        CPrinterConfig printerConfig;
        printerConfig.ReadJson(printer);
        // Set after ReadJson, so that the port name from the export cannot replace the new one.
        // The printer has to point at the port just made on this server.
        printerConfig.SetPortName(newPort);
        made = client.AddPrinter(name, printerConfig);
        if (made)
            QV_LOG(UtilLog(), LogLevelInfo, "Printer '%s' created with port '%s'.", (LPCTSTR)name, (LPCTSTR)newPort);
        else
            QV_LOG(UtilLog(), LogLevelError, "Unable to add printer '%s' (%s)", (LPCTSTR)name,
                   (LPCTSTR)client.GetLastErrorText());
    }
    if (made)
        return TRUE;
    // A port left without its printer would be one more of the monitor's
    // to clean by hand. Whatever its deletion gives, the refusal is the error.
    error = client.GetLastErrorText();
    // Called once the error text has been copied, so that this request cannot replace the reason
    // that is reported.
    client.DeletePort(newPort);
    return FALSE;
}

// Closes a service manager or service handle when its owner goes out of scope. unique_ptr does not
// call it for NULL, so a failed open needs no special care.
struct TServiceHandleCloser {
    void operator()(SC_HANDLE handle) const { CloseServiceHandle(handle); }
};
using TServiceHandle = std::unique_ptr<void, TServiceHandleCloser>;

// Until the service has stopped, within the bound. FALSE with the system
// error when its status cannot be read or it is still running at the end.
BOOL WaitForServiceStop(SC_HANDLE service)
{
    // The unsigned difference of two tick counts stays right when the counter wraps to 0: from
    // 0xFFFFFF00 to 0x00000100 it gives 0x200, or 512 ms.
    const DWORD start = GetTickCount();
    SERVICE_STATUS status = {};
    // The status is read before the time is checked, so a service already stopped succeeds at once
    // and a stop seen on the last read still counts. When the read itself fails the loop ends and
    // its system error is left for the caller.
    while (QueryServiceStatus(service, &status)) {
        if (status.dwCurrentState == SERVICE_STOPPED)
            return TRUE;
        if (GetTickCount() - start >= kServiceStopWaitSeconds * 1000) {
            SetLastError(ERROR_SERVICE_REQUEST_TIMEOUT);
            return FALSE;
        }
        Sleep(kStopPollMilliseconds);
    }
    return FALSE;
}

} // namespace

// Reads the leading number: "12x" gives 12, text without a number gives 0, and -1 is accepted as
// the mark for all printers. "-5" is refused with an error text, and count is then left as it was.
BOOL ParsePrintersCount(LPCTSTR text, int& count, CString& errorText)
{
    char* end = NULL;
    // strtol sets errno on overflow but does not clear it on success, so an old ERANGE would
    // otherwise be taken for this number's.
    errno = 0;
    long value = std::strtol(text, &end, 10);
    if (end == text)
        value = 0;
    if (value < kAllPrinters) {
        errorText.Format("PrintersCount '%s' is negative: give a number of printers, or -1 for all of them", text);
        return FALSE;
    }
    // Where long has 32 bits, a number too large comes back as LONG_MAX with ERANGE, and
    // 99999999999 becomes INT_MAX. An overflow on the negative side was already refused above, so
    // ERANGE here can only mean too large.
    count = value > INT_MAX || errno == ERANGE ? INT_MAX : (int)value;
    return TRUE;
}

// message is set on each path, success included, and the caller only has to log it. The target
// file is not touched until all data has been received and turned into text, so a failed request
// leaves an earlier export in place.
BOOL ExportServerConfig(LPCTSTR host, LPCTSTR exportFile, BOOL noPrinters, int printersCount, CString& message)
{
    QV_LOG(UtilLog(), LogLevelInfo, "Exporting server's configuration for '%s' to '%s'...", host, exportFile);
    CPrintSvcClient client;
    client.SetReplyTimeout(kConfigReplyTimeout);
    if (!client.Connect(host)) {
        message = Message(MSG_ADM_UNABLE_CONNECT, host, (LPCTSTR)client.GetSocketErrorText());
        return FALSE;
    }
    // A configuration that could not be read is no configuration to copy:
    // an empty one would wipe the target's at the import.
    CJSon config;
    if (!client.GetServerConfig(FALSE, config)) {
        message = Message(MSG_ADM_UNABLE_EXPORT_SERVERS_CONFIGURATION, exportFile, (LPCTSTR)client.GetLastErrorText());
        return FALSE;
    }
    // When the reply is no JSON object, the file is still written but without the serverConfig
    // member, and no ports or printers are asked for.
    const BOOL hasConfig = config.IsObject();
    // Three conditions have to hold: a configuration was received, it names a component that makes
    // ports and printers, and the user did not exclude them. A failure of this second request
    // fails the whole export, so no file is written without the printers that were asked for.
    if (hasConfig && HasPortsPrinters(config) && !noPrinters) {
        CJSon portsPrinters;
        if (!client.GetPortsPrintersConfig(FALSE, TRUE, printersCount, portsPrinters)) {
            message =
                Message(MSG_ADM_UNABLE_EXPORT_SERVERS_CONFIGURATION, exportFile, (LPCTSTR)client.GetLastErrorText());
            return FALSE;
        }
        // Placed inside the server's configuration and not beside it; the import looks for
        // portsPrinters under serverConfig.
        config.AddObject("portsPrinters", portsPrinters);
    }
    client.Close();

    CJSon root;
    // The import refuses a file unless these three members are there: a version above 0, and an
    // origin and a date that are not empty. Renaming one here means renaming it there.
    root.AddInt("exportVersion", kExportVersion);
    root.AddString("exportFrom", GetComputerNameString());
    root.AddString("exportDate", CDateTime::FormatNow(0));
    if (hasConfig)
        root.AddObject("serverConfig", config);
    char* text = cJSON_Print(root.GetNode());
    const BOOL written = text && WritePrivateFile(exportFile, text, (DWORD)strlen(text));
    // Read before cJSON_free, which could change the last error. cJSON_Print returns NULL when it
    // cannot build the text and sets no system error, so a fixed code stands for that case.
    const DWORD error = text ? GetLastError() : ERROR_NOT_ENOUGH_MEMORY;
    cJSON_free(text);
    if (!written) {
        message = Message(MSG_ADM_UNABLE_EXPORT_SERVERS_CONFIGURATION, exportFile,
                          (LPCTSTR)CString(GetSystemErrorText(error)));
        return FALSE;
    }
    message = Message(MSG_ADM_SERVERS_CONFIGURATION_SUCCESSFULLY_EXPORTED, exportFile);
    return TRUE;
}

// Steps run in order and the first failure ends the import. There is no rollback: when a printer
// fails, the configuration already sent and the printers already made stay on the server, and
// message carries the reason.
BOOL ImportServerConfig(LPCTSTR host, LPCTSTR importFile, BOOL noPrinters, CString& message)
{
    QV_LOG(UtilLog(), LogLevelInfo, "Importing server's configuration to '%s' from '%s'...", host, importFile);
    CJSon root;
    if (!root.LoadFile(importFile)) {
        message = Message(MSG_ADM_UNABLE_PARSE_IMPORT_FILE, importFile,
                          (LPCTSTR)CString(GetSystemErrorText(GetLastError())));
        return FALSE;
    }
    CJSon serverConfig, serverVersion;
    serverConfig.AttachMember(root, "serverConfig");
    // The version is read only for the log line below, where the catalogue's "not available" text
    // replaces an empty one. It does not decide whether the file is accepted.
    serverVersion.AttachMember(serverConfig, "serverVersion");
    CString version = serverVersion.GetString("version");
    if (version.IsEmpty())
        version = GetMessageText(LANG_ENGLISH, MSG_LEVEL_NONE, MSG_ADM_NOT_AVAILABLE);
    const int format = root.GetInt("exportVersion");
    const CString from = root.GetString("exportFrom");
    const CString date = root.GetString("exportDate");
    // Checked before the connection is made, so a file that is valid JSON but no export changes
    // nothing on the server.
    if (from.IsEmpty() || date.IsEmpty() || format <= 0) {
        message = Message(MSG_ADM_BAD_FILE_FORMAT_EXPORTDATE_EXPORTFROM_VERSION, importFile, (LPCTSTR)date,
                          (LPCTSTR)from, (unsigned)format);
        return FALSE;
    }
    QV_LOG(UtilLog(), LogLevelInfo, "File exported at %s from %s[%s] (format:%u)", (LPCTSTR)date, (LPCTSTR)from,
           (LPCTSTR)version, (unsigned)format);

    CPrintSvcClient client;
    client.SetReplyTimeout(kConfigReplyTimeout);
    QV_LOG(UtilLog(), LogLevelInfo, "Trying to connect to '%s'...", host);
    if (!client.Connect(host)) {
        message = Message(MSG_ADM_UNABLE_CONNECT, host, (LPCTSTR)client.GetLastErrorText());
        return FALSE;
    }
    UtilLog().Info("Importing config...");
    if (!client.SetServerConfig(serverConfig)) {
        message = Message(MSG_ADM_UNABLE_SET_SERVERS_CONFIGURATION, host, (LPCTSTR)client.GetLastErrorText());
        return FALSE;
    }
    // The ports and printers follow only once the server has accepted its configuration.
    if (!noPrinters) {
        CJSon portsPrinters, printers, ports;
        portsPrinters.AttachMember(serverConfig, "portsPrinters");
        printers.AttachMember(portsPrinters, "printers");
        ports.AttachMember(portsPrinters, "ports");
        QV_LOG(UtilLog(), LogLevelInfo, "%u printer(s) to be imported...",
               (unsigned)(printers.IsArray() ? printers.GetCount() : 0));
        // When the file holds no printers array the loop does not run, and the import succeeds
        // with the configuration alone.
        for (cJSON* node = printers.IsArray() ? printers.GetNode()->child : NULL; node; node = node->next) {
            CJSon printer;
            printer.Attach(node);
            const CString name = printer.GetString("name");
            const CString portName = printer.GetString("portName");
            QV_LOG(UtilLog(), LogLevelInfo, "Processing printer '%s'...", (LPCTSTR)name);
            CJSon port;
            // The printer is matched to its port by the exported name. Each printer then gets a
            // new port of its own, so two printers that shared one port in the export end up on
            // two ports with the same configuration.
            port.Attach(FindExportedPort(ports, portName));
            if (!port.GetNode()) {
                message.Format("Unable to retrieve associated port '%s' for printer '%s'", (LPCTSTR)portName,
                               (LPCTSTR)name);
                return FALSE;
            }
            CString error;
            if (!ImportPrinter(client, printer, name, port, error)) {
                message = Message(MSG_ADM_ERRORS_WHILE_IMPORTING_CONFIGURATION, (LPCTSTR)error);
                return FALSE;
            }
        }
    }
    message = Message(MSG_ADM_FILE_SUCCESSFULLY_IMPORTED, importFile, host);
    return TRUE;
}

// Looks through the machine's list of services, for which the right to enumerate is enough. A NULL
// or empty name means the local machine. FALSE also covers a manager that cannot be opened or a
// list that cannot be read.
BOOL IsPrintServiceInstalled(LPCTSTR machine)
{
    TServiceHandle manager(OpenSCManager(machine && *machine ? machine : NULL, NULL, SC_MANAGER_ENUMERATE_SERVICE));
    if (!manager)
        return FALSE;
    DWORD needed = 0, count = 0, resume = 0;
    // Called without a buffer to learn the size: it is expected to fail with ERROR_MORE_DATA and
    // to set needed. Success would mean that there is nothing to list.
    if (EnumServicesStatus(manager.get(), SERVICE_WIN32, SERVICE_STATE_ALL, NULL, 0, &needed, &count, &resume))
        return FALSE;
    // The list may grow between the calls: the resume handle goes on from
    // where the buffer was full.
    std::vector<ENUM_SERVICE_STATUS> buffer;
    while (GetLastError() == ERROR_MORE_DATA) {
        // The division rounds down, and the extra element makes up for it: with 1000 bytes needed
        // and 48 per entry, 20 entries would hold only 960, while 21 hold 1008. The services'
        // names lie in the same buffer, so it holds fewer services than it has elements.
        buffer.resize(needed / sizeof(ENUM_SERVICE_STATUS) + 1);
        const BOOL done =
            EnumServicesStatus(manager.get(), SERVICE_WIN32, SERVICE_STATE_ALL, buffer.data(),
                               (DWORD)(buffer.size() * sizeof(ENUM_SERVICE_STATUS)), &needed, &count, &resume);
        // The names point into buffer, so they are compared before the next round resizes it.
        for (DWORD i = 0; i < count; ++i)
            if (CString(buffer[i].lpServiceName).CompareNoCase(kServiceName) == 0)
                return TRUE;
        // Ends when the list is complete, or when a call returned no entry, which would otherwise
        // repeat without getting further.
        if (done || count == 0)
            return FALSE;
    }
    return FALSE;
}

// Returns nothing: each failure is only logged, and the import's result stands. The service is
// stopped first if it is not already, then started.
void RestartPrintService(LPCTSTR host)
{
    CString machine = host;
    // The host may carry a port for the print client, which the service manager does not take:
    // "srv1:5000" becomes "srv1". The port is cut before the comparison, so "localhost:5000" also
    // becomes this computer's name.
    const int colon = machine.Find(':');
    if (colon >= 0)
        machine = machine.Left(colon);
    if (machine == "localhost")
        machine = GetComputerNameString();
    QV_LOG(UtilLog(), LogLevelInfo, "Now restarting Quorvane service on '%s'...", (LPCTSTR)machine);
    if (!IsPrintServiceInstalled(machine)) {
        QV_LOG(UtilLog(), LogLevelWarn, "Service '%s' doesn't exist", kServiceName);
        return;
    }
    LPCTSTR machineName = machine.IsEmpty() ? NULL : (LPCTSTR)machine;
    TServiceHandle manager(OpenSCManager(machineName, NULL, SC_MANAGER_ALL_ACCESS));
    // When the manager did not open, OpenService is not called, and the last error read below is
    // still the one from OpenSCManager.
    TServiceHandle service(manager ? OpenService(manager.get(), kServiceName, SERVICE_ALL_ACCESS) : NULL);
    if (!service) {
        // Copied once, because two log lines use it and the calls between them could change the
        // thread's last error.
        const CString error = GetSystemErrorText(GetLastError());
        QV_LOG(UtilLog(), LogLevelError, "Unable to access to service '%s' on '%s' (%s)", kServiceName,
               (LPCTSTR)machine, (LPCTSTR)error);
        QV_LOG(UtilLog(), LogLevelInfo, "Starting service '%s'...", kServiceName);
        QV_LOG(UtilLog(), LogLevelError, "Unable to start service '%s' (%s)", kServiceName, (LPCTSTR)error);
        return;
    }
    SERVICE_STATUS status = {};
    // A service already stopped goes straight to the start. A running one is told to stop and
    // waited for. One in another state, such as stopping, is only waited for, as no further stop
    // request is sent. When the wait fails that is logged, and the start is still tried.
    if (QueryServiceStatus(service.get(), &status) && status.dwCurrentState != SERVICE_STOPPED) {
        // A service takes its time to stop, and refuses a start until it has.
        BOOL stopped = TRUE;
        if (status.dwCurrentState == SERVICE_RUNNING) {
            QV_LOG(UtilLog(), LogLevelInfo, "Stopping service '%s'...", kServiceName);
            stopped = ControlService(service.get(), SERVICE_CONTROL_STOP, &status);
        }
        if (stopped && WaitForServiceStop(service.get()))
            QV_LOG(UtilLog(), LogLevelInfo, "Service '%s' stopped.", kServiceName);
        else
            QV_LOG(UtilLog(), LogLevelError, "Unable to stop service '%s' (%s)", kServiceName,
                   GetSystemErrorText(GetLastError()));
    }
    QV_LOG(UtilLog(), LogLevelInfo, "Starting service '%s'...", kServiceName);
    // StartService returns without waiting for the service to reach the running state, so the line
    // logged on success means that the start was accepted.
    if (StartService(service.get(), 0, NULL))
        QV_LOG(UtilLog(), LogLevelInfo, "Service '%s' started.", kServiceName);
    else
        QV_LOG(UtilLog(), LogLevelError, "Unable to start service '%s' (%s)", kServiceName,
               GetSystemErrorText(GetLastError()));
}

namespace {

// The options shared by export and import; only the file parameter and the help texts differ. The
// getters below look the options up by these same names.
void DeclareConfigOptions(CCommandLineParser& parser, LPCTSTR fileParameter, LPCTSTR fileDescription,
                          LPCTSTR noPrintersDescription)
{
    AddVerboseOption(parser);
    parser.AddParameter(fileParameter, fileDescription);
    parser.AddOption("Host", "Host name and optional port", TRUE, FALSE, "h");
    parser.AddOption("NoPrinters", noPrintersDescription, FALSE, FALSE, "np");
}

CString GetHostOption(const CCommandLineParser& parser)
{
    // Tests whether the option was given at all. The default "localhost" is also what
    // RestartPrintService replaces with the computer's name.
    return parser.GetOption(parser.FindOption("Host")).m_set ? parser.GetOptionValue("Host") : CString("localhost");
}

BOOL GetNoPrintersOption(const CCommandLineParser& parser)
{
    return parser.GetOption(parser.FindOption("NoPrinters")).m_set;
}

// The message goes through "%s" and not as the format itself, since it may hold file names or
// server texts with a percent sign.
int LogOutcome(BOOL done, const CString& message)
{
    if (done) {
        QV_LOG(UtilLog(), LogLevelInfo, "%s", (LPCTSTR)message);
        return 0;
    }
    QV_LOG(UtilLog(), LogLevelError, "%s", (LPCTSTR)message);
    return 1;
}

} // namespace

int CmdExportConfigServer(int count, LPCTSTR* arguments, const CCommand& command)
{
    CCommandLineParser parser;
    DeclareConfigOptions(parser, "ExportConfigFile", "Export Configuration File",
                         "Don't include printers in export file");
    // The index returned is kept to ask later whether the option was given. Import has no such
    // option, so it is declared here and not with the shared ones.
    const int printersCountOption = parser.AddOption("PrintersCount", "Max printers to be exported", TRUE, FALSE, "pc");
    int result = 0;
    if (!BeginCommand(parser, count, arguments, command, result))
        return result;
    // Stays at all printers when the option is absent. ParsePrintersCount runs only when a value
    // was given, and a refused one ends the command before any connection is made.
    int printersCount = kAllPrinters;
    CString errorText;
    if (parser.GetOption(printersCountOption).m_set
        && !ParsePrintersCount(parser.GetOptionValue("PrintersCount"), printersCount, errorText)) {
        // Refused as the parser refuses an argument.
        QV_LOG(UtilLog(), LogLevelInfo, "Error: %s\n", (LPCTSTR)errorText);
        QV_LOG(UtilLog(), LogLevelInfo, "%s %s %s", GetProgramName(), command.name, command.syntax);
        return 1;
    }
    CString message;
    // The temporary strings from the getters live until the call has returned, so the pointers
    // passed to ExportServerConfig stay valid throughout.
    const BOOL done = ExportServerConfig(GetHostOption(parser), parser.GetParameterValue("ExportConfigFile"),
                                         GetNoPrintersOption(parser), printersCount, message);
    return LogOutcome(done, message);
}

int CmdImportConfigServer(int count, LPCTSTR* arguments, const CCommand& command)
{
    CCommandLineParser parser;
    DeclareConfigOptions(parser, "ImportConfigFile", "Import Configuration File", "Don't import printers");
    int result = 0;
    if (!BeginCommand(parser, count, arguments, command, result))
        return result;
    // Kept in a variable because it is needed twice, for the import and then for the restart on
    // the same machine.
    const CString host = GetHostOption(parser);
    CString message;
    const BOOL done =
        ImportServerConfig(host, parser.GetParameterValue("ImportConfigFile"), GetNoPrintersOption(parser), message);
    // Fixed before the restart, which runs only after a successful import and has no way to change
    // it.
    result = LogOutcome(done, message);
    // The service takes the new configuration at its start; the import's
    // result does not depend on the restart.
    if (done)
        RestartPrintService(host);
    return result;
}
