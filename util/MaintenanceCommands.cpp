// The commands that maintain the machine the utility runs on: the product's
// machine key emptied, the monitor's unused ports removed, the monitor's log
// checker settings, the system report and a printer's rights.
#include <cstdlib>
#include <memory>

#include "UtilCommands.h"
#include "foundation/ErrorText.h"
#include "foundation/Registry.h"
#include "foundation/StringSplitter.h"
#include "foundation/SystemInfo.h"
#include "logging/LogIf.h"
#include "printconfig/MonitorPrinters.h"
#include "printconfig/PortAdministration.h"
#include "printconfig/PortConfig.h"
#include "printconfig/Printer.h"
#include "printconfig/PrinterConfig.h"
#include "settings/QuorvaneRegistry.h"
#include "settings/QuorvaneSettings.h"

namespace {

const TCHAR kProductKey[] = QV_SETTINGS_KEY_Root;
// The option value that deletes a setting, so that its default shows again.
const TCHAR kResetValue[] = "_";
// The script path that changes nothing and only shows the settings.
const TCHAR kShowOnlyValue[] = "!";

// Recognizes the help switches for CmdCleanRegister, which has to tell a request for help from a
// request to clean before it builds a parser.
BOOL IsHelpArgument(LPCTSTR argument)
{
    const CString text(argument);
    return text.CompareNoCase("-?") == 0 || text.CompareNoCase("-h") == 0 || text.CompareNoCase("-help") == 0;
}

// "X:\..." or "\\server\share\...": the service that runs the script has
// another current directory than whoever set it.
BOOL IsAbsoluteWindowsPath(const CString& path)
{
    const auto separator = [](TCHAR c) { return c == '\\' || c == '/'; };
    // The length is tested first, so the three indexed characters exist. "C:\" passes with exactly
    // three; "C:logs" fails because its third character is no separator, as such a path depends on
    // the drive's current directory.
    if (path.GetLength() >= 3 && ((path[0] >= 'A' && path[0] <= 'Z') || (path[0] >= 'a' && path[0] <= 'z')) &&
        path[1] == ':' && separator(path[2]))
        return TRUE;
    // Two separators and then something else: "\\server\share\a.cmd" passes, while "\a.cmd" fails
    // at its second character and "\\\a" at its third. An empty path fails on its length.
    return path.GetLength() >= 3 && separator(path[0]) && separator(path[1]) && !separator(path[2]);
}

// One log checker setting: its texts and its accessors.
struct TCheckerSetting {
    // Fits into the messages of both ResetSetting and ReportWrite, after "QuorvaneMonChecker".
    LPCTSTR what;
    // Its result is not what decides on success; ResetSetting asks isStored afterwards.
    BOOL (*remove)();
    // TRUE while the registry still holds a value of its own for the setting.
    BOOL (*isStored)();
};

// This and the three functions below give the differently typed RegRead calls one signature for
// TCheckerSetting. Only whether the read succeeded matters; the value itself is dropped.
BOOL IsScriptStored()
{
    CString value;
    return CQuorvaneCommon::RegReadHKLMQuorvaneSvcQuorvaneMonLogCheckerScript(value);
}

BOOL IsIntervalStored()
{
    DWORD value = 0;
    return CQuorvaneCommon::RegReadHKLMQuorvaneSvcQuorvaneMonLogCheckerInterval(value);
}

BOOL IsRetriggerTimeStored()
{
    DWORD value = 0;
    return CQuorvaneCommon::RegReadHKLMQuorvaneSvcQuorvaneMonLogRetriggerTime(value);
}

BOOL IsAlternateFileStored()
{
    CString value;
    return CQuorvaneCommon::RegReadHKLMQuorvaneSvcQuorvaneMonLogAlternateFilePath(value);
}

// Each of these settings pairs the delete and the stored test of the same registry value. If they
// were mixed up, ResetSetting would delete one value and judge by another.
const TCheckerSetting kScriptSetting = {"script path", CQuorvaneCommon::RegDeleteHKLMQuorvaneSvcQuorvaneMonLogCheckerScript,
                                        IsScriptStored};
const TCheckerSetting kIntervalSetting = {"interval", CQuorvaneCommon::RegDeleteHKLMQuorvaneSvcQuorvaneMonLogCheckerInterval,
                                          IsIntervalStored};
const TCheckerSetting kRetriggerSetting = {"retrigger time",
                                           CQuorvaneCommon::RegDeleteHKLMQuorvaneSvcQuorvaneMonLogRetriggerTime,
                                           IsRetriggerTimeStored};
const TCheckerSetting kAlternateFileSetting = {"log alternate file path",
                                               CQuorvaneCommon::RegDeleteHKLMQuorvaneSvcQuorvaneMonLogAlternateFilePath,
                                               IsAlternateFileStored};

// Deleting a value that was never stored is no failure: what counts is that
// the default shows afterwards.
BOOL ResetSetting(const TCheckerSetting& setting)
{
    QV_LOG(UtilLog(), LogLevelInfo, "Resetting QuorvaneMonChecker %s to its default value...", setting.what);
    setting.remove();
    if (!setting.isStored())
        return TRUE;
    QV_LOG(UtilLog(), LogLevelError, "Unable to reset QuorvaneMonChecker %s in registry", setting.what);
    return FALSE;
}

// Logs a failed write and passes the result through, so that the caller can do the write, the
// report and the update of its overall result in one expression.
BOOL ReportWrite(BOOL written, const TCheckerSetting& setting)
{
    if (!written)
        QV_LOG(UtilLog(), LogLevelError, "Unable to set QuorvaneMonChecker %s in registry", setting.what);
    return written;
}

// Reads the leading decimal digits and stops at the first other character: "90s" gives 90, and
// text that does not start with a number gives 0.
DWORD DecimalValue(const CString& text)
{
    return (DWORD)std::strtoul(text, NULL, 10);
}

// Reads the values back through the RegGet functions, so it shows what is in force, defaults
// included, and not what the command line asked for.
void ShowLogCheckerSettings()
{
    UtilLog().Info("QuorvaneMonChecker parameters:");
    QV_LOG(UtilLog(), LogLevelInfo, "  Script path              : %s",
           (LPCTSTR)CQuorvaneCommon::RegGetHKLMQuorvaneSvcQuorvaneMonLogCheckerScript());
    QV_LOG(UtilLog(), LogLevelInfo, "  Check interval           : %u",
           (unsigned)CQuorvaneCommon::RegGetHKLMQuorvaneSvcQuorvaneMonLogCheckerInterval());
    QV_LOG(UtilLog(), LogLevelInfo, "  Retrigger time           : %u",
           (unsigned)CQuorvaneCommon::RegGetHKLMQuorvaneSvcQuorvaneMonLogRetriggerTime());
    CString logFile = CQuorvaneCommon::RegGetHKLMQuorvaneSvcQuorvaneMonLogAlternateFilePath();
    // With no alternate path stored, the monitor writes to its usual log, so the line shows that
    // path, built from the log directory, instead of a blank.
    if (logFile.IsEmpty())
        logFile.Format("%s\\%s.log", (LPCTSTR)CQuorvaneCommon::RegGetHKLMQuorvaneMonLogDir(), "QuorvaneMon");
    QV_LOG(UtilLog(), LogLevelInfo, "  QuorvaneMon log file path: %s", (LPCTSTR)logFile);
}

} // namespace

// Compares the monitor's ports with the ports named by the printers and deletes those that no
// printer names. Both lists are read completely before the first deletion, and a failure to read
// either one ends the command with nothing removed.
int CmdRemoveUnusedPrinterPorts(int count, LPCTSTR* arguments, const CCommand& command)
{
    CCommandLineParser parser;
    AddVerboseOption(parser);
    parser.AddOption("simulation", "Simulation only. Ports won't be removed", FALSE, FALSE, "s");
    int result = 0;
    if (!BeginCommand(parser, count, arguments, command, result))
        return result;
    const BOOL simulation = parser.GetOption(parser.FindOption("simulation")).m_set;

    UtilLog().Info("Getting all current Quorvane ports...");
    CStringArray ports;
    // GetLastError is read in the very next statement, before another system call can replace the
    // error.
    if (!EnumMonitorPortNames(ports, QuorvaneMonitorName)) {
        QV_LOG(UtilLog(), LogLevelError, "Unable to get Quorvane ports list (%s)", GetSystemErrorText(GetLastError()));
        return 1;
    }
    QV_LOG(UtilLog(), LogLevelInfo, "%u Quorvane port(s) currently allocated", (unsigned)ports.GetSize());
    UtilLog().Info("Getting all Quorvane printers...");
    TPrinterArray printers;
    // Going on without this list would be destructive: with no printers to compare with, every
    // port would look unused and be removed.
    if (!CPrinterConfig::EnumPrinters(printers, FALSE)) {
        QV_LOG(UtilLog(), LogLevelError, "Unable to get Quorvane printers list (%s)",
               GetSystemErrorText(GetLastError()));
        return 1;
    }
    QV_LOG(UtilLog(), LogLevelInfo, "%u Quorvane printer(s) currently created", (unsigned)printers.GetSize());

    // Set for each port found unused, whether it is then removed, refused or only simulated, so
    // the closing message appears only when there was nothing to do.
    BOOL anyUnused = FALSE;
    for (INT_PTR i = 0; i < ports.GetSize(); ++i) {
        const CString& port = ports[i];
        QV_LOG(UtilLog(), LogLevelDebug, "Checking if port '%s' is used...", (LPCTSTR)port);
        // The spooler finds a port whatever the case of its name: a printer
        // that spells it otherwise still prints through it.
        INT_PTR user = 0;
        // The search stops at the first printer on this port. If it runs through, user equals the
        // number of printers, which the test below takes as "not used"; the bound is checked first
        // so that the index stays valid.
        while (user < printers.GetSize() && printers[user].PortName.CompareNoCase(port) != 0)
            ++user;
        if (user < printers.GetSize()) {
            QV_LOG(UtilLog(), LogLevelDebug, "Port '%s' used by '%s' printer", (LPCTSTR)port,
                   (LPCTSTR)printers[user].PrinterName);
            continue;
        }
        anyUnused = TRUE;
        // The simulation leaves the loop body here, after the same search as a real run, so it
        // names exactly the ports that a real run would try to delete.
        if (simulation) {
            QV_LOG(UtilLog(), LogLevelInfo, "Simulation mode. Port '%s' should be removed as it is not used",
                   (LPCTSTR)port);
            continue;
        }
        QV_LOG(UtilLog(), LogLevelInfo, "Removing port '%s' as it is not used...", (LPCTSTR)port);
        // A port that cannot be deleted is logged and the loop goes on with the next one; such a
        // failure does not change the exit code.
        if (DeleteMonitorPort(port))
            QV_LOG(UtilLog(), LogLevelInfo, "Port '%s' successfully removed", (LPCTSTR)port);
        else
            QV_LOG(UtilLog(), LogLevelError, "Unable to remove port '%s' (%s)", (LPCTSTR)port,
                   GetSystemErrorText(GetLastError()));
    }
    if (!anyUnused)
        UtilLog().Info("No any unused Quorvane ports to remove.");
    return 0;
}

// Applies the script path and up to three options, each on its own, then shows the resulting
// settings. A step that fails does not stop the later ones; it only turns the exit code to 1.
int CmdSetQuorvaneMonLogChecker(int count, LPCTSTR* arguments, const CCommand& command)
{
    CCommandLineParser parser;
    AddVerboseOption(parser);
    parser.AddParameter("ScriptPath", "QuorvaneMon log checker script path ('!' to display current values, '_' to "
                                      "reset to 'blank' value)");
    // The three options with TRUE as third argument are read below with GetOptionValue. Like the
    // script path, each also accepts "_" to go back to its default.
    parser.AddOption("CheckInterval", "Check interval (in seconds)", TRUE, FALSE, "time");
    parser.AddOption("LogFilePath", "Alternate QuorvaneMon log file path", TRUE, FALSE);
    parser.AddOption("RetriggerTime", "Retrigger time before executing script (in milliseconds)", TRUE, FALSE);
    int result = 0;
    if (!BeginCommand(parser, count, arguments, command, result))
        return result;
    // Holds the parser by reference, so it must not outlive this function.
    const auto given = [&parser](LPCTSTR name) { return parser.GetOption(parser.FindOption(name)).m_set; };

    const CString script = parser.GetParameterValue("ScriptPath");
    // Checked before anything is written, so a relative or empty path leaves every setting as it
    // was, the options included. The two special values have to be let through first, as neither
    // is an absolute path.
    if (script != kShowOnlyValue && script != kResetValue && !IsAbsoluteWindowsPath(script)) {
        QV_LOG(UtilLog(), LogLevelError, "QuorvaneMonChecker script path '%s' must be an absolute path",
               (LPCTSTR)script);
        return 1;
    }
    // Starts as TRUE because nothing has failed yet: with "!" and no options it stays so and the
    // command returns 0.
    BOOL changed = TRUE;
    if (script == kResetValue) {
        // The call stands left of &&, here and in every step below. The other way round, an
        // earlier failure would short-circuit the expression and this setting would be skipped
        // without a message.
        changed = ResetSetting(kScriptSetting) && changed;
    } else if (script != kShowOnlyValue) {
        QV_LOG(UtilLog(), LogLevelInfo, "Setting QuorvaneMonChecker script path to '%s'...", (LPCTSTR)script);
        changed = ReportWrite(CQuorvaneCommon::RegSetHKLMQuorvaneSvcQuorvaneMonLogCheckerScript(script),
                              kScriptSetting) && changed;
    }
    // Runs with "!" as script path too: that value spares only the script setting, so "!" together
    // with an interval changes the interval alone.
    if (given("CheckInterval")) {
        const CString value = parser.GetOptionValue("CheckInterval");
        if (value == kResetValue) {
            changed = ResetSetting(kIntervalSetting) && changed;
        } else {
            // The number is logged after conversion, so the message shows the value that is really
            // stored: "60" and "60s" both give 60.
            const DWORD seconds = DecimalValue(value);
            QV_LOG(UtilLog(), LogLevelInfo, "Setting QuorvaneMonChecker interval to %u seconds...", (unsigned)seconds);
            changed = ReportWrite(CQuorvaneCommon::RegSetHKLMQuorvaneSvcQuorvaneMonLogCheckerInterval(seconds),
                                  kIntervalSetting) && changed;
        }
    }
    if (given("RetriggerTime")) {
        const CString value = parser.GetOptionValue("RetriggerTime");
        if (value == kResetValue) {
            changed = ResetSetting(kRetriggerSetting) && changed;
        } else {
            const DWORD milliseconds = DecimalValue(value);
            QV_LOG(UtilLog(), LogLevelInfo, "Setting QuorvaneMonChecker retrigger time to %u ms...",
                   (unsigned)milliseconds);
            changed = ReportWrite(CQuorvaneCommon::RegSetHKLMQuorvaneSvcQuorvaneMonLogRetriggerTime(milliseconds),
                                  kRetriggerSetting) && changed;
        }
    }
    if (given("LogFilePath")) {
        // Unlike the script path, this one is stored as given, without the test for an absolute
        // path.
        const CString value = parser.GetOptionValue("LogFilePath");
        if (value == kResetValue) {
            changed = ResetSetting(kAlternateFileSetting) && changed;
        } else {
            QV_LOG(UtilLog(), LogLevelInfo, "Setting QuorvaneMonChecker log alternate file path to '%s'...",
                   (LPCTSTR)value);
            changed = ReportWrite(CQuorvaneCommon::RegSetHKLMQuorvaneSvcQuorvaneMonLogAlternateFilePath(value),
                                  kAlternateFileSetting) && changed;
        }
    }
    // Shown after failures as well, so that the user sees which of the changes took effect.
    ShowLogCheckerSettings();
    return changed ? 0 : 1;
}

// Takes no options: the arguments are not even parsed, so whatever is given, the report is logged
// and 0 returned.
int CmdSystemInfo(int, LPCTSTR*, const CCommand&)
{
    UtilLog().Info("Displaying system information:");
    QV_LOG(UtilLog(), LogLevelInfo, "%s", (LPCTSTR)GetSystemVersionReport());
    return 0;
}

// Empties the product's key under HKLM, values and subkeys, but keeps the key itself. There is no
// question beforehand and no simulation.
int CmdCleanRegister(int count, LPCTSTR* arguments, const CCommand& command)
{
    // Only a help switch standing alone is honoured; any other arguments, or none, lead to the
    // cleaning below.
    if (count == 1 && IsHelpArgument(arguments[0])) {
        CCommandLineParser parser;
        AddVerboseOption(parser);
        int result = 0;
        // The returned BOOL can be ignored because the command ends here in either case; only the
        // exit code in result counts.
        BeginCommand(parser, count, arguments, command, result);
        return result;
    }

    UtilLog().Info("Cleaning Quorvane Server's HKLM registry entries...");
    // Full access, because the same open key serves to delete values, to delete subkeys and to
    // count what is left.
    CRegistry key(HKEY_LOCAL_MACHINE, kProductKey, NULL, KEY_ALL_ACCESS);
    if (!key.Open(TRUE)) {
        QV_LOG(UtilLog(), LogLevelError, "Unable to open registry key 'HKLM\\%s' (%s)", kProductKey,
               (LPCTSTR)key.GetLastErrorText());
        return 1;
    }
    // Neither result is looked at here; the counts taken afterwards decide. Both calls are needed,
    // since values and subkeys are separate contents of a key.
    key.DeleteAllValues();
    key.DeleteSubKeys();
    // The deletions go on past each refusal: what is left tells whether the
    // key really is empty.
    if (key.GetValueCount() != 0 || key.GetSubKeyCount() != 0) {
        QV_LOG(UtilLog(), LogLevelError,
               "Unable to clean registry key 'HKLM\\%s' (%lu value(s) and %lu subkey(s) left)", kProductKey,
               (unsigned long)key.GetValueCount(), (unsigned long)key.GetSubKeyCount());
        return 1;
    }
    return 0;
}

// Opens the printer, turns its security descriptor into a list of texts and logs one line for
// each.
int CmdGetPrinterRights(int count, LPCTSTR* arguments, const CCommand& command)
{
    CCommandLineParser parser;
    AddVerboseOption(parser);
    parser.AddParameter("PrinterName", "<PrinterName>");
    int result = 0;
    if (!BeginCommand(parser, count, arguments, command, result))
        return result;

    UtilLog().Info("Executing GetPrinterRights command...");
    const CString name = parser.GetParameterValue("PrinterName");
    // The test below relies on short-circuiting: the second OpenPrinter runs only after
    // ERROR_ACCESS_DENIED. A wrong printer name gives another error and is reported at once,
    // without a second attempt.
    CPrinter printer(name);
    // The descriptor takes READ_CONTROL, which the default access lacks; an
    // account refused it still opens the printer and is shown no rights.
    if (!printer.OpenPrinter(PRINTER_READ) && (GetLastError() != ERROR_ACCESS_DENIED || !printer.OpenPrinter())) {
        QV_LOG(UtilLog(), LogLevelError, "Unable to open printer '%s' (%s)", (LPCTSTR)name,
               GetSystemErrorText(GetLastError()));
        return 1;
    }
    // Stays empty when the descriptor cannot be had; the loop then logs nothing and the command
    // still returns 0.
    CStringArray rights;
    CSecurityDescriptor* descriptor = NULL;
    if (printer.GetSecurityDescriptor(&descriptor)) {
        // The descriptor is handed over to the caller, so it is owned from here on and deleted at
        // the end of this block. That is early enough, as the rights have been put into the array
        // by then.
        std::unique_ptr<CSecurityDescriptor> owned(descriptor);
        EnumPrinterRights(*owned, rights);
    }
    for (INT_PTR i = 0; i < rights.GetSize(); ++i) {
        // Each entry is one text with its fields parted by "!", of which the first four are shown.
        // The splitter has to live as long as the call that uses its fields, hence the named
        // object.
        const CStringSplitter fields(rights[i], '!');
        QV_LOG(UtilLog(), LogLevelInfo, "    Printer right : %s - %s - %s - %s", (LPCTSTR)fields.GetAt(0),
               (LPCTSTR)fields.GetAt(1), (LPCTSTR)fields.GetAt(2), (LPCTSTR)fields.GetAt(3));
    }
    printer.Close();
    return 0;
}
