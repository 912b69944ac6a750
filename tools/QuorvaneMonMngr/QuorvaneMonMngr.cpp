// The monitor manager's program: its start-up, the command table with the
// number of words each command takes, and the usage text.
#include <cstdio>

#include "MonitorManager.h"
#include "foundation/EnvironmentUtil.h"
#include "foundation/PathUtil.h"
#include "logging/LogFactory.h"
#include "logging/LogIf.h"
#include "printconfig/MonitorUtilities.h"
#include "printconfig/QuorvaneCommonProduct.h"
#include "settings/CommonLogger.h"
#include "settings/QuorvaneCommonLogConfig.h"

namespace {

// Both versions go into the banner that RunCommand prints, and MonMngrTest.cpp compares that line
// word for word, so a new value here needs the same change in the test.
const TCHAR kProgramVersion[] = "0.8";
const TCHAR kCoreVersion[] = "4.7.0220";

// The handler's BOOL is not looked at by RunCommand: a command that the spooler refuses reports
// that in its own output, and the program still ends with 0.
typedef BOOL (CMonitorManager::*TCommandHandler)(const TMonMngrArgs& args);
// FALSE with the error line when a word the command takes has no valid value.
typedef BOOL (*TArgumentsCheck)(LPCTSTR command, const TMonMngrArgs& args, CString& error);

// A command with the range of words it takes after its name.
struct TMonMngrCommand {
    // Matched whole and in exact case, so "-AM" does not find "-am".
    LPCTSTR Name;
    // Both bounds are inclusive and leave out the command's own name: {1, 1} means exactly one
    // word.
    int MinArgs;
    int MaxArgs;
    // A null handler marks a command that RunCommand answers itself, without the manager.
    TCommandHandler Handler;
    // Rows that leave this out get nullptr and skip the check. It runs after the count check, so
    // it may index args up to MinArgs without testing the size.
    TArgumentsCheck Check = nullptr;
};

// A count read as unsigned would turn "-1" into billions of ports.
BOOL CheckSharedPortCount(LPCTSTR command, const TMonMngrArgs& args, CString& error)
{
    unsigned count = 0;
    // args[0] exists because the only row that uses this check, "-aps", has MinArgs 1. Reading the
    // count here refuses a bad word before the handler has touched the spooler.
    if (ReadSharedPortCount(args[0], count))
        return TRUE;
    // Quotes the word as it was typed, not the number read from it, so "4294967297" shows up whole
    // in the message.
    error.Format("command '%s' count '%s' is not a number from 1 to %u", command, (LPCTSTR)args[0],
                 MonMngrMaxSharedPorts);
    return FALSE;
}

// Member pointers let one lookup serve all the commands. Names must stay unique, since
// RunCommand's search does not stop at the first match. The usage text is kept by hand, apart from
// this table, so a changed row needs its line there changed too.
const TMonMngrCommand kCommands[] = {
    {"-am", 0, 2, &CMonitorManager::InstallMonitor},
    {"-rm", 0, 1, &CMonitorManager::UninstallMonitor},
    {"-rmf", 0, 1, &CMonitorManager::UninstallMonitorForced},
    {"-em", 0, 0, &CMonitorManager::ListMonitors},
    {"-ap", 0, 1, &CMonitorManager::AddOnePort},
    {"-aps", 1, 1, &CMonitorManager::AddSharedPorts, &CheckSharedPortCount},
    {"-rp", 1, 1, &CMonitorManager::RemovePort},
    {"-rps", 0, 0, &CMonitorManager::RemoveSharedPorts},
    {"-rpf", 1, 1, &CMonitorManager::RemovePortForced},
    {"-rpfa", 0, 1, &CMonitorManager::RemoveAllPortsForced},
    {"-ep", 0, 1, &CMonitorManager::ListPorts},
    {"-at", 3, 6, &CMonitorManager::AddPrinterOnPort},
    {"-atp", 2, 6, &CMonitorManager::AddPrinterAndPort},
    {"-atpi", 3, 3, &CMonitorManager::AddPrinterWithSpoolProgram},
    {"-atisp", 7, 8, &CMonitorManager::AddProductPrinterOfType},
    {"-rt", 1, 1, &CMonitorManager::RemovePrinter},
    {"-et", 0, 1, &CMonitorManager::ListPrinters},
    {"-ad", 5, 6, &CMonitorManager::AddDriver},
    {"-rd", 1, 1, &CMonitorManager::RemoveDriver},
    {"-ed", 0, 1, &CMonitorManager::ListDrivers},
    {"-cd", 2, 3, &CMonitorManager::CopyPrinterDriverFiles},
    {"-es", 0, 0, &CMonitorManager::ListPrintProcessors},
    {"-ey", 1, 1, &CMonitorManager::ListPrintProcessorDatatypes},
    {"-gdp", 0, 0, &CMonitorManager::ShowDefaultPrinter},
    {"-sdp", 1, 1, &CMonitorManager::ChangeDefaultPrinter},
    {"-gpdd", 0, 0, &CMonitorManager::ShowPrinterDriverDirectory},
    {"-gppd", 0, 0, &CMonitorManager::ShowPrintProcessorDirectory},
    // Handled by the program itself: the logging's own configuration.
    {"-dumplogconfig", 0, 0, nullptr},
};

// This is a format string, not plain text: it holds six %s, one in the first line and one in each
// of the five examples. A new example with the program's name needs another argument in LogUsage,
// and a literal percent sign would have to be doubled. The tests compare the printed result with
// usage.txt, so both change together.
const TCHAR kUsage[] =
    "Usage: %s <command> [Options]\n"
    " where commands are:\n"
    "\n"
    "Monitors:\n"
    "---------\n"
    "  -am [MonitorName] [DllName] : Add print monitor (default is 'Quorvane Monitor')\n"
    "  -rm [MonitorName]           : Remove print monitor (default is 'Quorvane Monitor')\n"
    "  -rmf [MonitorName]          : Remove print monitor and all associated objects (default is 'Quorvane Monitor')\n"
    "  -em                         : Enumerate monitors\n"
    "\n"
    "Ports:\n"
    "------\n"
    "  -ap [MonitorName]           : Add port (default is 'Quorvane Monitor')\n"
    "  -aps <Count>                : Add shared port for compatible mode\n"
    "  -apz <args...>              : Add Quorvane port (no args for help)\n"
    "  -rp <PortName>              : Remove port\n"
    "  -rps                        : Remove shared port for compatible mode\n"
    "  -rpf <PortName>             : Remove port and all associated printers\n"
    "  -rpfa [MonitorName]         : Remove all ports and all their associated printers (default is 'Quorvane "
    "Monitor')\n"
    "  -ep [MonitorName]           : Enumerate ports\n"
    "\n"
    "Printer drivers:\n"
    "----------------\n"
    "  -ad <PrinterDriverName> <DriverFilePath> <DataFilePath> <ConfigFilePath> <HelpFilePath> "
    "[@DependentFile1[,DependentFile2,...,DependentFileN]]\n"
    "                              : Add printer driver\n"
    "  -rd <PrinterDriverName>     : Remove printer driver\n"
    "  -ed [Printer driver name FilterString]          : Enumerate printer drivers\n"
    "  -cd <PrinterDriverName> <destination directory> [Yes (for generate dependent files)]: Copy printer driver's "
    "files and dependances to specified destination directory\n"
    "\n"
    "Printers:\n"
    "---------\n"
    "  -at <PrinterName> <PortName> <DriverName> [-P<PrintProcessor>] [-C<comment>] [-L<location>]\n"
    "                              : Add printer (default PrintProcessor is 'WinPrint')\n"
    "  -atp <PrinterName> <DriverName> [-M<MonitorName>] [-P<PrintProcessor>] [-C<comment>] [-L<location>]\n"
    "                              : Add printer + create port (default Monitor is 'Quorvane Monitor', default "
    "PrintProcessor is 'WinPrint')\n"
    "  -atpi <PrinterName> <DriverName> <SpoolProgram>\n"
    "                              : Add printer + create port on monitor 'QOROLD Port Monitor' with specified "
    "spool program\n"
    "  -atisp <PrinterName> <type (Remote|Mapping|PDF)> <DriverName> <DriverFilePath> <DataFilePath> "
    "<ConfigFilePath> <HelpFilePath> [@DependentFile1[,DependentFile2,...,DependentFileN]]\n"
    "                              : Add printer + create port on monitor 'QOROLD Port Monitor' with specified "
    "spool program\n"
    "  -rt <PrinterName>           : Remove printer\n"
    "  -et [MonitorName]           : Enumerate printers\n"
    "\n"
    "Print processors:\n"
    "-----------------\n"
    "  -es                         : Enumerate print processors\n"
    "  -ey <PrintProcessor>        : Enumerate print processor data types\n"
    "\n"
    "Default printer:\n"
    "----------------\n"
    "  -gdp                        : Get default printer\n"
    "  -sdp <PrinterName>          : Set default printer\n"
    "\n"
    "Directories:\n"
    "------------\n"
    "  -gpdd                       : Get printer driver directory\n"
    "  -gppd                       : Get print processor directory\n"
    "\n"
    "\n"
    " Examples: \n"
    "  To install a new print monitor:\n"
    "     %s -am \"my monitor\" <path>\\myMonitor.DLL\n"
    "\n"
    "  To enum \"my monitor\" ports:\n"
    "     %s -ep \"my monitor\"\n"
    "\n"
    "  To add a new printer driver \"my printer driver\":\n"
    "     %s -ad \"my printer driver\" <path>\\PSCRIPT5.DLL <path>\\MODL4410.PPD <path>\\PS5UI.DLL "
    "<path>\\PSCRIPT.HLP\n"
    "\n"
    "  To install a new printer \"My printer\":\n"
    "     %s -at \"My printer\" myPort1: \"my printer driver\"\n"
    "\n"
    "  To set default printer to \"My printer\":\n"
    "     %s -sdp \"My printer\"";

void LogUsage(CLogger& log, LPCTSTR program)
{
    // Six times the same name, one for each %s in kUsage; a mismatch would make the formatting
    // read an argument that was not passed.
    QV_LOG(log, LogLevelInfo, kUsage, program, program, program, program, program, program);
}

// Returns 1 when the command line itself is refused, each time after the usage text, and 0 once a
// command has been carried out or answered here. The checks go from the name to the word count to
// the words' values, and each relies on the one before it.
int RunCommand(CMonitorManager& manager, CLogger& log, int argc, char** argv)
{
    const CString program = GetProgramName();
    // Logged before any check, so a refused command line shows the banner as well.
    QV_LOG(log, LogLevelInfo, "%s version %s [core %s]\n%s\n", (LPCTSTR)program, kProgramVersion, kCoreVersion,
           (LPCTSTR)CQuorvaneCommon::GetCopyrightText());
    QV_LOG(log, LogLevelInfo, "%s was launched by username %s@%s\n", (LPCTSTR)program,
           (LPCTSTR)GetEnvironmentValue("USERNAME"), (LPCTSTR)GetEnvironmentValue("USERDOMAIN"));
    // Must come before the lookup, which reads argv[1]. No error line is written here, only the
    // usage text.
    if (argc < 2) {
        LogUsage(log, program);
        return 1;
    }
    // Comes before the lookup so that a refused command line leaves its words in a debug log too,
    // as in "Argv[01]=-em".
    for (int i = 0; i < argc; ++i)
        QV_LOG(log, LogLevelDebug, "Argv[%02d]=%s", i, argv[i]);

    const TMonMngrCommand* command = nullptr;
    // Wrapping the name in a CString makes == compare the characters; two plain pointers would be
    // compared by address.
    for (const TMonMngrCommand& row : kCommands)
        if (CString(row.Name) == argv[1])
            command = &row;
    if (!command) {
        QV_LOG(log, LogLevelError, "unknown command '%s'", argv[1]);
        LogUsage(log, program);
        return 1;
    }
    // Takes off the program and the command name: "-aps 3" arrives with argc 3 and gives a count
    // of 1.
    const int count = argc - 2;
    // For "-am a b c" the count is 3 against a maximum of 2, which prints "too more arguments(3)
    // (0 < args < 2)". The message writes "<" although the bounds themselves are allowed, and the
    // tests hold this wording.
    if (count < command->MinArgs || count > command->MaxArgs) {
        QV_LOG(log, LogLevelError, "command '%s' too %s arguments(%d) (%d < args < %d)", argv[1],
               count < command->MinArgs ? "few" : "more", count, command->MinArgs, command->MaxArgs);
        LogUsage(log, program);
        return 1;
    }
    // Has to return before the call at the end, because calling through a null member pointer is
    // undefined.
    if (!command->Handler) {
        CLogFactory& factory = CLogFactory::Get();
        QV_LOG(log, LogLevelInfo, "Dump log config:%s", (LPCTSTR)factory.GetConfigurationText());
        QV_LOG(log, LogLevelInfo, "Dump log config:%s", (LPCTSTR)factory.DumpConfiguration());
        return 0;
    }
    // Starts after the command name, so a handler's args[0] is argv[2].
    TMonMngrArgs args;
    for (int i = 2; i < argc; ++i)
        args.push_back(argv[i]);
    // The short circuit skips rows without a check, and error stays alive for the body that logs
    // it.
    if (CString error; command->Check && !command->Check(argv[1], args, error)) {
        // Passed through "%s" rather than as the format, since it repeats the user's word, which
        // may hold a percent sign.
        QV_LOG(log, LogLevelError, "%s", (LPCTSTR)error);
        LogUsage(log, program);
        return 1;
    }
    (manager.*command->Handler)(args);
    return 0;
}

} // namespace

// Start-up order matters: the logging is loaded and started first, because all later output goes
// through it, and the clean-up at the end runs in reverse.
int main(int argc, char** argv)
{
    CString errorText;
    CLogFactory& factory = CLogFactory::Get();
    if (!factory.LoadConfiguration("QuorvaneMonMngr", CQuorvaneCommon::GetMonMngrDefaultLogConfig(), errorText,
                                   TRUE)) {
        // Written with printf because no logger can be used yet; the same holds for the failure
        // below.
        std::printf("Error: unable to load logging factory : %s\n", (LPCTSTR)errorText);
        return 1;
    }
    if (!factory.StartAppenders(errorText)) {
        std::printf("Error: unable to start logging factory: %s\n", (LPCTSTR)errorText);
        return 1;
    }
    CQuorvaneCommon::SetCommonModuleName("QuorvaneMonMngr");
    // Paired with FreeNewSystemCalls near the end. The early returns above all come before this
    // call, so they have nothing to undo.
    LoadNewSystemCalls();
    int result = 1;
    {
        // The inner block ends the manager's life before the system calls are freed and the
        // appenders stopped, so its destructor still finds both in place.
        CMonitorManager manager;
        CLogger& log = factory.GetLogger("qorlog.Quorvane.QuorvaneMonMngr");
        result = RunCommand(manager, log, argc, argv);
    }
    FreeNewSystemCalls();
    // What this call reports does not change the exit code, which stays that of the command.
    factory.StopAppenders(errorText);
    return result;
}
