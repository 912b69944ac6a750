/*
 * Loads and unloads the monitor when its module is attached to or detached from a process. Loading
 * reads the settings and makes the directories, then configures the logging, sets its files and
 * sizes, and only then starts the appenders. Until they run, the findings are gathered in one
 * text, which goes to the event log; the banners follow in the log itself. An instance that finds
 * the main log file held by another process gets its own file and leaves the statistics alone.
 * Unloading releases the system calls and writes a farewell.
 */
#include "MonitorMain.h"

#include <cstdlib>

#include "EventSource.h"
#include "MonitorLog.h"
#include "MonitorProcess.h"
#include "foundation/DateTime.h"
#include "foundation/PathUtil.h"
#include "foundation/SystemInfo.h"
#include "logging/LogFactory.h"
#include "network/Sock.h"
#include "printconfig/MonitorUtilities.h"
#include "printconfig/QuorvaneCommonProduct.h"
#include "settings/CommonLogger.h"
#include "settings/QuorvaneCommonLogConfig.h"
#include "settings/QuorvaneSettings.h"
#include "platform/win32/Environment.h"
#include "platform/win32/EventLog.h"
#include "platform/win32/File.h"
#include "platform/win32/Module.h"

namespace {

const TCHAR ModuleName[] = "QuorvaneMon";
// The logging library knows the monitor by this name.
const TCHAR LoggingProgramName[] = "QuorvanMon";
const TCHAR EventSourceName[] = "Quorvane Monitor";
const TCHAR StatisticsCategory[] = "qorlog.Quorvane.QuorvaneMon.Statistics";
const TCHAR MonitorCategories[] = "qorlog.Quorvane.QuorvaneMon";
const DWORD EventLoaded = 1;
const DWORD EventLoadedWithErrors = 2;

CString ModuleHandleText(HMODULE module)
{
    // Eight hexadecimal digits, as the log and the file names show a handle.
    CString text;
    // Only the low 32 bits are kept: 0x7FF812340000 gives "12340000".
    text.Format("%08lX", (unsigned long)(DWORD)(UINT_PTR)module);
    return text;
}

// Another process writes the file: it is there and cannot be opened for
// writing beside that process's writer.
BOOL IsHeldByAnotherProcess(const CString& path)
{
    // Sharing only reading makes the open fail while another handle has write access.
    // OPEN_EXISTING keeps the probe from creating the file.
    HANDLE file = CreateFileA(path, GENERIC_WRITE, FILE_SHARE_READ, NULL, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, NULL);
    if (file != INVALID_HANDLE_VALUE) {
        CloseHandle(file);
        return FALSE;
    }
    // A missing file or denied access gives another error and counts as not held.
    return GetLastError() == ERROR_SHARING_VIOLATION;
}

CString EnvironmentText(LPCTSTR name)
{
    TCHAR buffer[1024] = "";
    const DWORD length = GetEnvironmentVariableA(name, buffer, sizeof(buffer));
    // For a value that does not fit, the function returns the size needed, so 1024 or more means
    // that the buffer holds no usable text. A missing variable gives 0; both cases give an empty
    // text.
    return length > 0 && length < sizeof(buffer) ? CString(buffer) : CString();
}

CString SizeInKilobytes(const CString& bytes)
{
    CString text;
    // The division rounds down: 1500 bytes give 1, and a text without digits gives 0.
    text.Format("%llu", std::strtoull(bytes, NULL, 10) / 1024);
    return text;
}

} // namespace

LPCTSTR GetMonitorVersionText()
{
    return "4.7.0220";
}

CString GetMonitorBuildStamp()
{
    // Both macros are set when this file is compiled, so a build that does not recompile it keeps
    // the old stamp.
    return CString(__DATE__) + "-" + __TIME__;
}

CString GetDefaultLogConfiguration()
{
    return CQuorvaneCommon::GetMonitorDefaultLogConfig();
}

CString GetMainLogFileName()
{
    CString name;
    name.Format("%s\\%s.log", (LPCTSTR)CQuorvaneCommon::RegGetHKLMQuorvaneMonLogDir(), ModuleName);
    return name;
}

CString GetInstanceLogFileName(HMODULE module)
{
    CString name;
    name.Format("%s\\%s-%s.log", (LPCTSTR)CQuorvaneCommon::RegGetHKLMQuorvaneMonLogDir(), ModuleName,
                (LPCTSTR)ModuleHandleText(module));
    return name;
}

CString GetStatisticsFileName()
{
    CString name;
    name.Format("%s\\%s.stat.csv", (LPCTSTR)CQuorvaneCommon::RegGetHKLMQuorvaneMonLogDir(), ModuleName);
    return name;
}

CString GetLogConfigurationFileName()
{
    return CQuorvaneCommon::RegGetHKLMQuorvaneInstallDir() + "\\" + ModuleName + ".qorlog.xml";
}

BOOL MonitorDllMain(HMODULE module, DWORD reason)
{
    // Set before either branch, because loading and unloading both ask GetMonitorModule for it.
    SetMonitorModule(module);
    if (reason == DLL_PROCESS_ATTACH)
        return LoadMonitor();
    if (reason == DLL_PROCESS_DETACH)
        return UnloadMonitor();
    return TRUE;
}

BOOL LoadMonitor()
{
    const HMODULE module = GetMonitorModule();
    CSock::StartupWinsock();

    const BOOL debugMode = CQuorvaneCommon::RegGetHKLMQuorvaneMonDebugMode() != 0;
    const CString installDir = CQuorvaneCommon::RegGetHKLMQuorvaneInstallDir();
    const CString logDir = CQuorvaneCommon::RegGetHKLMQuorvaneMonLogDir();
    const CString workDir = CQuorvaneCommon::RegGetHKLMQuorvaneMonWorkDir();
    // The log directory must be there before the appenders start and open their files in it.
    CreateDirectoryPath(logDir);
    CreateDirectoryPath(workDir);

    CString eventText, line;
    eventText.Format("\nQuorvaneMon version:%s\nInstall dir:%s\n", GetMonitorVersionText(), (LPCTSTR)installDir);
    line.Format("QuorvaneMonLogDir:%s\n", (LPCTSTR)logDir);
    eventText += line;

    CLogFactory& factory = CLogFactory::Get();
    CString loadError;
    const BOOL loaded = factory.LoadConfiguration(LoggingProgramName, GetDefaultLogConfiguration(), loadError, TRUE,
                                                  GetLogConfigurationFileName());
    if (loaded)
        eventText += "Info: Logging configuration successfully loaded";
    else
        eventText += "Error while loading logging factory :\n" + loadError;
    eventText += "\n";

    // The configuration may lack this appender, hence the NULL tests here and below.
    CAppenderSkeleton* statistics = factory.FindAppender("CSVStatistics");
    if (statistics)
        statistics->SetParam("File", GetStatisticsFileName());

    CString mainLogFile = GetMainLogFileName();
    // Tested before the appenders start: afterwards this instance's own open log file could cause
    // the same sharing error.
    const BOOL secondInstance = IsHeldByAnotherProcess(mainLogFile);
    if (secondInstance) {
        // A second instance: its own log file, and the statistics stay the
        // first one's. Its statistics appender is not started either: the
        // first instance holds that file too, and a start that must fail
        // would report this ordinary case as a failed load.
        mainLogFile = GetInstanceLogFileName(module);
        factory.RemoveLogger(StatisticsCategory);
        if (statistics)
            statistics->SetParam("AutoStart", "false");
    }
    CString maxFileSize, maxBackupIndex;
    if (CAppenderSkeleton* main = factory.FindAppender("DefaultAppender")) {
        main->SetParam("File", mainLogFile);
        // Read back so that the report and the banner show the value the appender holds.
        mainLogFile = main->GetParam("File");
        CString number;
        // The setting is in kilobytes, the parameter in bytes: 2048 becomes 2097152, which
        // SizeInKilobytes turns back into 2048 for the report.
        number.Format("%u", (unsigned)(CQuorvaneCommon::RegGetHKLMQuorvaneMonLogMaxFileSize() * 1024u));
        main->SetParam("MaxFileSize", number);
        number.Format("%u", (unsigned)CQuorvaneCommon::RegGetHKLMQuorvaneMonLogMaxBackupIndex());
        main->SetParam("MaxBackupIndex", number);
        maxFileSize = SizeInKilobytes(main->GetParam("MaxFileSize"));
        maxBackupIndex = main->GetParam("MaxBackupIndex");
    }

    // Dumped after the changes above, so that the report comes after the file names and sizes have
    // been set.
    eventText += "Info: DumpLogConfig:\n" + factory.DumpConfiguration() + "\n";

    // Placed after the load, so debug mode overrides the level the configuration gives this
    // category.
    if (debugMode)
        factory.GetLogger(MonitorCategories).SetPriority(LogLevelDebug);

    CString startError;
    const BOOL started = factory.StartAppenders(startError);
    if (started)
        eventText += "Info: Logging factory successfully started";
    else
        eventText += "Error while starting logging factory :\n" + startError;
    eventText += "\nLog file location:\n" + mainLogFile + ", ";
    line.Format("rolling parameters: MaxFileSize:%s KBs, MaxBackupIndex:%s\n", (LPCTSTR)maxFileSize,
                (LPCTSTR)maxBackupIndex);
    eventText += line;

    {
        CEventSource source(EventSourceName, installDir);
        // A failed registration only loses the event; the load goes on.
        if (source.Register(NULL)) {
            // One failure, in the load or in the start, is enough for the warning type and event
            // 2.
            const BOOL clean = loaded && started;
            source.Report(clean ? EVENTLOG_INFORMATION_TYPE : EVENTLOG_WARNING_TYPE,
                          clean ? EventLoaded : EventLoadedWithErrors, eventText);
            source.Deregister();
        }
    }

    CLogger& log = MonitorLog::Monitor();
    MonitorLog::MonitorCommon();
    // GetLogger returns a reference and so would bring back the logger that a second instance has
    // just removed.
    if (!secondInstance)
        factory.GetLogger(StatisticsCategory);
    MonitorLog::MonitorQuorvane();
    MonitorLog::MonitorRegistry();
    CDateTime now;
    now.SetToNow();
    SetMonitorLoadTime(now);
    CQuorvaneCommon::SetCommonModuleName(ModuleName);

    const CString notice = CQuorvaneCommon::GetCopyrightText();
    QV_LOG(log, LogLevelInfo, "%s", "");
    QV_LOG(log, LogLevelInfo, "%s", (LPCTSTR)CString('=', 58));
    QV_LOG(log, LogLevelInfo, "[%s] Loading QuorvaneMon Version %s %s...", (LPCTSTR)ModuleHandleText(module),
           GetMonitorVersionText(), (LPCTSTR)notice);
    QV_LOG(log, LogLevelInfo, "Release Build date:%s", (LPCTSTR)GetMonitorBuildStamp());
    QV_LOG(log, LogLevelInfo, "%s called from %s", (LPCTSTR)GetModuleFilePath(module),
           (LPCTSTR)GetModuleFilePath(NULL));
    QV_LOG(log, LogLevelInfo, "Main log file name:%s", (LPCTSTR)mainLogFile);
    QV_LOG(log, LogLevelInfo, "Stat file name    :%s", (LPCTSTR)GetStatisticsFileName());
    QV_LOG(log, LogLevelInfo, "Misc. informations:\n%s", (LPCTSTR)GetSystemVersionReport());
    QV_LOG(log, LogLevelInfo, "ComputerName:%s, UserName:%s", (LPCTSTR)EnvironmentText("COMPUTERNAME"),
           (LPCTSTR)EnvironmentText("USERNAME"));
    if (debugMode)
        log.Info("Debug Trace mode activated.");
    // Already in the event text, the errors are repeated in the log now that the appenders have
    // been started.
    if (!loadError.IsEmpty())
        QV_LOG(log, LogLevelError, "Error while loading logging factory:\n%s", (LPCTSTR)loadError);
    if (!startError.IsEmpty())
        QV_LOG(log, LogLevelError, "Error while starting logging factory:\n%s", (LPCTSTR)startError);
    if (CQuorvaneCommon::IsXenDesktopOrSimulated())
        log.Info("QuorvaneMon is running under a XenDesktop environment");

    // Thread notifications would only store the module handle again, so they are turned off.
    DisableThreadLibraryCalls(module);
    // The monitor is a wide module: it opens printers without the client's cache.
    LoadNewSystemCallsW();
    log.Info("QuorvaneMon loaded.");
    // FALSE from a process attach would make the system refuse the module, so the failures above
    // do not change the result.
    return TRUE;
}

BOOL UnloadMonitor()
{
    FreeNewSystemCalls();
    // FindLogger may give NULL, unlike MonitorLog::Monitor; the farewell is then left out and the
    // unload asks for no new logger.
    if (CLogger* log = CLogFactory::Get().FindLogger("qorlog.Quorvane.QuorvaneMon.Monitor")) {
        QV_LOG(log, LogLevelInfo, "[%s] Unloading QuorvaneMon - Version %s %s...",
               (LPCTSTR)ModuleHandleText(GetMonitorModule()), GetMonitorVersionText(),
               (LPCTSTR)CQuorvaneCommon::GetCopyrightText());
        QV_LOG(log, LogLevelInfo, "%s", (LPCTSTR)CString('-', 58));
    }
    return TRUE;
}
