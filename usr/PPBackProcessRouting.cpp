// The engine page's own life: its start-up, the routing timer with its
// periodic dumps and purges, the route decision of each finished job, the
// page's buttons and default-printer list, the reports of the whole engine,
// and what the engine reads of its sheet.
#include "PPBackProcess.h"

#include <cstdarg>
#include <cstdio>
#include <string>

#include "PSConversion.h"
#include "PSQuorvaneUSR.h"
#include "PrintParameters.h"
#include "WndTip.h"
#include "foundation/EnvironmentUtil.h"
#include "foundation/ErrorText.h"
#include "foundation/PathUtil.h"
#include "logging/LogFactory.h"
#include "logging/LogIf.h"
#include "logging/LogSafeText.h"
#include "messages/MessageText.h"
#include "platform/mfc/DataExchange.h"
#include "platform/mfc/WinApp.h"
#include "platform/shell/ShellApi.h"
#include "platform/spooler/WinSpool.h"
#include "platform/ui/Keyboard.h"
#include "platform/win32/File.h"
#include "platform/win32/Locale.h"
#include "platform/win32/Process.h"
#include "printconfig/Alerts.h"
#include "printconfig/MonitorUtilities.h"
#include "printconfig/PortTypes.h"
#include "printconfig/PrinterConfig.h"
#include "printconfig/QuorvaneCommonFiles.h"
#include "printconfig/QuorvaneCommonSystem.h"
#include "settings/QuorvaneSettings.h"

using namespace CQuorvaneCommon;

namespace {

CLogger& Log()
{
    // Uses the same logger name as the removal code, so the engine's messages can be configured
    // together.
    static CLogger& logger = CLogFactory::Get().GetLogger("qorlog.Quorvane.QuorvaneUsr.PPBackProcess");
    return logger;
}

constexpr int kDumpEveryTicks = 40;      // the dumps on the 41st tick
constexpr int kPurgeEveryTicks = 480;    // the purge on the 481st tick
constexpr int kPsTestLines = 100;
constexpr size_t kPsTestLineBytes = 2047;
// The report buffers are one character larger, for the terminating null; longer texts are cut.
constexpr size_t kReportChars = 4999;

const char kPostScriptTag[] = "%!PS-Adobe-3.0";

BOOL IsMappingType(PortType type)
{
    return type == PortTypeQuorvaneMapping || type == PortTypeQuorvaneThinMappingDirect;
}

// The types whose jobs RoutePostScript converts and RouteRaw sends on unchanged.
// PortTypeQuorvaneThinMappingDirect is not among them because ComputePrintingDatas has already
// sent it off before either of the two is reached.
BOOL IsWorkstationType(PortType type)
{
    return type == PortTypeQuorvaneThin || type == PortTypeQuorvaneMapping;
}

// The printer data value "QV_LocalName" of the printer, empty when it cannot
// be read.
CString ReadLocalName(LPCTSTR printerName)
{
    HANDLE printer = NULL;
    // Asks for no more than the right to use the printer, which an ordinary user normally has;
    // administrative access could be refused.
    PRINTER_DEFAULTS defaults = {nullptr, nullptr, PRINTER_ACCESS_USE};
    if (!OpenPrinterEx(printerName, &printer, &defaults))
        return CString();
    CString localName;
    // Emptied on failure so that a partly filled value never passes for a name. The handle is
    // closed on both outcomes.
    if (!CPrinterConfig::GetLocalName(printer, localName))
        localName.Empty();
    ClosePrinter(printer);
    return localName;
}

} // namespace

BEGIN_MESSAGE_MAP(CPPBackProcess, CPropertyPage)
ON_WM_TIMER()
ON_WM_DESTROY()
ON_BN_CLICKED(IDC_BP_LOG_FILE, OnLogFile)
ON_BN_CLICKED(IDC_BP_LOG_DIRECTORY, OnLogDirectory)
ON_BN_CLICKED(IDC_BP_TEST_PAGE, PrintTestPage)
ON_CBN_SELCHANGE(IDC_BP_DEFAULT_PRINTER, OnDefaultPrinterChange)
ON_MESSAGE(WM_QV_SOCKET_EVENT, OnSocketMessage)
ON_MESSAGE(WM_QV_JOB_CONNECTION, OnJobConnectionMessage)
ON_MESSAGE(WM_QV_POST_INIT, OnPostInitMessage)
END_MESSAGE_MAP()

CPPBackProcess::CPPBackProcess() : CPropertyPage(IDD_PP_BACKPROCESS)
{
    // When the lookup fails m_ownAccount is simply not assigned, and construction goes on.
    std::string account;
    if (QvProcessAccountName(GetCurrentProcessId(), &account))
        m_ownAccount = account.c_str();
}

void CPPBackProcess::DoDataExchange(CDataExchange* exchange)
{
    // Runs from within the base class's OnInitDialog. The two controls are attached here, so
    // OnInitDialog may use m_logEdit's window handle and fill m_defaultPrinter only after calling
    // its base.
    CPropertyPage::DoDataExchange(exchange);
    DDX_Control(exchange, IDC_BP_LOG, m_logEdit);
    DDX_Control(exchange, IDC_BP_DEFAULT_PRINTER, m_defaultPrinter);
}

// The log box is connected first so that the remaining steps show up in it. A failing step is
// logged and does not stop the page: the method returns TRUE in any case.
BOOL CPPBackProcess::OnInitDialog()
{
    CPropertyPage::OnInitDialog();
    // DumpDiagnostics reports the elapsed seconds counted from here.
    m_startTime.SetToNow();

    CLogFactory& factory = CLogFactory::Get();
    if (CAppenderSkeleton* logBox = factory.FindAppender("LOGBOX")) {
        CString window;
        // Appender parameters are texts, so the window handle travels as a decimal number.
        // OnDestroy sets it back to "0".
        window.Format("%llu", (unsigned long long)reinterpret_cast<UINT_PTR>(m_logEdit.m_hWnd));
        logBox->SetParam("HWND", window);
        logBox->SetParam("MaxLines", "2000");
    }
    Log().Debug("BackProcess initialization...");
    ReportText(ALERT_NONE, REPORT_DEBUG, "Log configuration:%s", (LPCTSTR)factory.DumpConfiguration());
    if (CAppenderSkeleton* logFile = factory.FindAppender("DefaultAppender"))
        ReportText(ALERT_NONE, REPORT_DEBUG, "Log file: %s", (LPCTSTR)logFile->GetParam("File"));

    const CString temp = GetEnvironmentValue("TEMP");
    // This changes the directory for the whole process, so relative paths used later resolve under
    // TEMP.
    if (!SetCurrentDirectoryA(temp))
        QV_LOG(Log(), LogLevelError, "Unable to make '%s' the current directory (%s)", (LPCTSTR)temp,
               ::GetLastErrorText());
    // Kept as it was at start-up; ConvertPSToPDF hands it to each conversion.
    m_startupPath = GetEnvironmentValue("PATH");
    QV_LOG(Log(), LogLevelInfo, "Original PATH:'%s'", (LPCTSTR)m_startupPath);

    const CString workDir = GetUsrWorkDir();
    if (!CreateDirectoryPath(workDir))
        QV_LOG(Log(), LogLevelError, "Unable to create the work directory '%s' (%s)", (LPCTSTR)workDir,
               ::GetLastErrorText());

    if (m_channel.IsXenDesktop())
        ReportText(ALERT_NONE, REPORT_INFO, "This is a XenDesktop virtual machine.");
    QV_LOG(Log(), LogLevelInfo, "ComputerName:%s", (LPCTSTR)GetEnvironmentValue("COMPUTERNAME"));
    QV_LOG(Log(), LogLevelInfo, "Start minimized:%s", m_sheet && m_sheet->m_startMinimized ? "Yes" : "No");
    QV_LOG(Log(), LogLevelInfo, "Hide on startup:%s", m_sheet && m_sheet->m_hideOnStartup ? "Yes" : "No");

    CreateServerPdfDirectory();

    const DWORD readTimeOut = SessionValueQuorvaneUSRVCReadTimeOut();
    QV_LOG(Log(), LogLevelInfo, "VC Read time out:%u ms", (unsigned)readTimeOut);
    m_channel.SetReadTimeOut(readTimeOut);
    QV_LOG(Log(), LogLevelInfo, "%s",
           FormatPlainMessageText(GetLanguage(), MSG_USR_CLIENT_PROTOCOL_CLIENT_BUILD,
                                  m_channel.GetClientProtocolName(), (unsigned)m_channel.GetClientBuildNumber()));

    // Without a listener no job arrives; the page still shows the log.
    CreateJobListener();

    FillDefaultPrinters();
    // Started at the end, when the log, the work directory and the printer list have been dealt
    // with, since each tick may route a job.
    SetTimer(BACKPROCESS_TIMER, BACKPROCESS_TIMER_PERIOD);
    return TRUE;
}

void CPPBackProcess::CreateServerPdfDirectory()
{
    const int clientOptions = SessionValueQuorvaneUSRClientOptions();
    const CString directory = CPrintParameters::GetServerPdfDirectory(clientOptions);
    // Which setting decides depends on the client options: 0 takes the machine's, 2 the user's.
    // With another value create stays 0 and the directory is not created here.
    int create = 0;
    if (clientOptions == 0)
        create = RegGetHKLMQuorvaneUSRCreateDestFolder();
    else if (clientOptions == 2)
        create = RegGetHKCUQuorvaneUSRCreateDestFolder();
    if (create && !CreateDirectoryPath(directory)) {
        // Taken into a string at once, because the calls made while reporting may change the
        // thread's last error.
        const CString error = ::GetLastErrorText();
        ReportMessage(ALERT_MISC, REPORT_ERROR, MSG_USR_UNABLE_CREATE_STATION_DIRECTORY, (LPCTSTR)directory,
                      (LPCTSTR)error);
    }
    // Runs whether or not the directory was created above, and removes PDF files with this name
    // pattern left from earlier.
    DeleteFilesByMask(GetLanguage(), directory, "Quorvane*.pdf");
}

void CPPBackProcess::FillDefaultPrinters()
{
    m_defaultPrinter.ResetContent();
    CStringArray names;
    EnumPrinterNames(names, TRUE);
    for (INT_PTR i = 0; i < names.GetSize(); ++i)
        m_defaultPrinter.AddString(names[i]);
    const CString current = GetCurrentDefaultPrinter();
    // The start index -1 makes the search cover the whole list. No default printer and a default
    // missing from the list both give CB_ERR, and the first entry is then shown.
    const int selected = current.IsEmpty() ? CB_ERR : m_defaultPrinter.FindStringExact(-1, current);
    // Setting the selection from code sends no CBN_SELCHANGE, so filling the list does not run
    // OnDefaultPrinterChange and leaves the user's default printer alone.
    m_defaultPrinter.SetCurSel(selected == CB_ERR ? 0 : selected);
}

// Drives the engine's periodic work. Each tick routes at most one job, so a queue of three ready
// jobs takes three ticks.
void CPPBackProcess::OnTimer(UINT_PTR id)
{
    if (id == BACKPROCESS_TIMER) {
        // The counter is raised before the test: after a reset, 40 ticks bring it to 40, which is
        // not above the limit, and the next makes it 41, runs the dumps and resets it. The purge
        // counter works the same way with 480.
        if (++m_dumpTicks > kDumpEveryTicks) {
            DumpDiagnostics();
            m_dumpTicks = 0;
        }
        if (++m_purgeTicks > kPurgeEveryTicks) {
            PurgeLogFiles();
            m_purgeTicks = 0;
        }
        CloseIdleConnections();
        RouteNextJob();
    }
    // The base class gets every timer message, including those with another id.
    CPropertyPage::OnTimer(id);
}

// The three settings are independent of each other. The last one is more than a dump: outside
// simulation mode it deletes registry values.
void CPPBackProcess::DumpDiagnostics()
{
    if (SessionValueQuorvaneUSRDumpResourcesUsage()) {
        CDateTime now;
        now.SetToNow();
        LogResourceUsage(Log(), (unsigned)now.DiffSeconds(m_startTime));
    }
    if (SessionValueQuorvaneUSRDumpUserPrinters())
        QV_LOG(Log(), LogLevelInfo, "User's printers : '%s'", (LPCTSTR)FormatLocalPrintersList(TRUE, ','));
    if (SessionValueQuorvaneUSRDeleteNonUserPrintersInRegistry())
        DeleteNonUserPrintersInRegistry(this);
}

void CPPBackProcess::PurgeLogFiles()
{
    CString mask;
    // Only files named QuorvaneUsr-*.log in the log directory are candidates, so other files there
    // are not touched.
    mask.Format("%s\\QuorvaneUsr-*.log", (LPCTSTR)RegGetHKLMQuorvaneUSRLogDirectory());
    const DWORD retention = RegGetHKLMQuorvaneUSRLogPurgeRetentionDays();
    QV_LOG(Log(), LogLevelTrace, "Purging old log files (retention:%u days) '%s'...", (unsigned)retention,
           (LPCTSTR)mask);
    CStringArray purged;
    PurgeFiles(mask, retention, purged, FALSE, &Log());
}

// Finds the first job that has a header or is ready, and routes it only if it is ready. A job
// whose header has arrived but whose data has not thus holds back those behind it, which keeps the
// order. With entries "no header", "header only", "ready", the index stops at 1 and nothing is
// routed on this tick.
void CPPBackProcess::RouteNextJob()
{
    // A connection that has sent no whole header yet holds back none of the
    // jobs behind it: any local account may open one and send nothing.
    int index = 0;
    CPrintDatasUSR first;
    while (m_jobs.GetAt(index, first) && !first.HeaderReceived && !first.Ready)
        ++index;
    // GetAt fails once the index is past the end, so an empty list, or one holding nothing but
    // connections without a header, ends here.
    if (!m_jobs.GetAt(index, first) || !first.Ready)
        return;
    // Out of the list before the route runs: a nested message loop of the
    // route may route the next job meanwhile.
    CPrintDatasUSR record;
    if (!m_jobs.TakeAt(index, record))
        return;
    ComputePrintingDatas(record);
    // Closed only after the route has returned, whichever branch it took, since the route works on
    // that file.
    record.CloseSpoolFile();
}

// Decides by port type first and by file content second. The direct types must be tested before
// IsPostScriptFile, because their data goes out unconverted even when it is PostScript. The last
// two branches share the remaining types between RoutePostScript and RouteRaw.
void CPPBackProcess::ComputePrintingDatas(CPrintDatasUSR& record)
{
    const CString spoolPath = record.spoolFileName;
    if (spoolPath.IsEmpty()) {
        Log().Warn("No spool file name to compute, exiting...");
        return;
    }
    // Such a file is already a PDF, so it skips mapping, the saved copy and conversion, and goes
    // out as one copy with no printer named.
    if (record.IsSendTo) {
        QV_LOG(Log(), LogLevelInfo, "PDF file '%s' to print directly on workstation...", (LPCTSTR)spoolPath);
        PrintPDFOnStation(spoolPath, "", 1);
        return;
    }
    const UsrHeaderInfos& header = record.Header;
    const PortType type = (PortType)header.PortType;
    QV_LOG(Log(), LogLevelInfo,
           "Printing parameters: DocName:'%s', PortType:'%s', PrinterName:'%s', SpoolFileName:'%s', "
           "IsArchived:%d, IsMapPrinting:%d, IsDirectPrinting:%d, IsDirectNetUSB:%d, RemoteHost:'%s', "
           "RemotePrinter:'%s'",
           (LPCTSTR)LogSafeText(header.DocName), GetPortTypeName(type), header.PrinterName, (LPCTSTR)spoolPath,
           (header.Flags & USR_FLAG_ARCHIVED) ? 1 : 0, IsMappingType(type) ? 1 : 0, (int)header.DirectPrinting,
           (int)header.IsDirectNetUSB, header.RemoteHost, header.RemotePrinter);
    const CString mappedPrinter = MapPrinter(record);
    QV_LOG(Log(), LogLevelTrace, "ComputePrintingDatas %s,%s", (LPCTSTR)spoolPath, (LPCTSTR)mappedPrinter);
    // When the copy is requested but cannot be made, the route ends here and the job is not
    // printed.
    if (RegGetHKLMQuorvaneUSRSaveOrigPS() && !SaveOriginalPS(spoolPath))
        return;

    // Both conditions are needed. A job of this port type without DirectPrinting falls through to
    // the content test, where PostScript still reaches PrintOnServer and other data is only logged
    // as not computable.
    if (type == PortTypeQuorvaneS && header.DirectPrinting)
        PrintOnServer(spoolPath, record);
    else if (type == PortTypeQuorvaneChannel)
        PrintThroughClientChannel(spoolPath, record);
    else if (type == PortTypeQuorvaneThinDirect)
        PrintRawOnStation(spoolPath, record, header.IsDirectNetUSB ? (LPCTSTR)mappedPrinter : "");
    else if (type == PortTypeQuorvaneThinMappingDirect)
        PrintRawOnStation(spoolPath, record, mappedPrinter);
    else if (IsPostScriptFile(spoolPath))
        RoutePostScript(spoolPath, record, mappedPrinter);
    else
        RouteRaw(spoolPath, record, mappedPrinter);
}

// Looks first in m_printerMapping, whose entries have the form name=target, and then in the
// printer's own data. The result is empty when neither gives a name, which callers pass on as no
// particular printer.
CString CPPBackProcess::MapPrinter(const CPrintDatasUSR& record)
{
    const CString printerName = record.Header.PrinterName;
    for (INT_PTR i = 0; i < m_printerMapping.GetSize(); ++i) {
        const CString& entry = m_printerMapping[i];
        // Only the first "=" separates. For "Laser=Office" it is at 5, so Left(5) is "Laser" and
        // Mid(6) is "Office". An entry without "=" is skipped, the comparison respects case, and
        // the first match wins.
        const int separator = entry.Find('=');
        if (separator >= 0 && entry.Left(separator) == printerName)
            return entry.Mid(separator + 1);
    }
    // The printer is opened only for jobs that can use a local name; for the others an empty
    // result is enough.
    if (!IsMappingType((PortType)record.Header.PortType) && !record.Header.IsDirectNetUSB)
        return CString();
    const CString localName = ReadLocalName(printerName);
    QV_LOG(Log(), LogLevelDebug, "Mapped printer for %s --> %s", (LPCTSTR)printerName, (LPCTSTR)localName);
    return localName;
}

BOOL CPPBackProcess::SaveOriginalPS(const CString& spoolPath)
{
    const CString copy = spoolPath + ".orig";
    // The size serves the log line only; the copy does not depend on it.
    DWORD size = 0;
    FindFileSize(spoolPath, size);
    QV_LOG(Log(), LogLevelInfo, "Saving orignal PS file to '%s' (%u bytes)...", (LPCTSTR)copy, (unsigned)size);
    // FALSE lets the copy replace an earlier one of the same name.
    if (CopyFileA(spoolPath, copy, FALSE))
        return TRUE;
    QV_LOG(Log(), LogLevelError, "Unable to copy '%s' to '%s' (%s)", (LPCTSTR)spoolPath, (LPCTSTR)copy,
           ::GetLastErrorText());
    return FALSE;
}

// Looks for the PostScript tag in the first 100 lines, anywhere in a line, so other data in front
// of it does not hide it. A file that cannot be opened is reported and counts as not PostScript.
BOOL CPPBackProcess::IsPostScriptFile(const CString& path)
{
    QV_LOG(Log(), LogLevelDebug, "Checking if file '%s' is PS file...", (LPCTSTR)path);
    HANDLE file = CreateFileA(path, GENERIC_READ, FILE_SHARE_READ, NULL, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, NULL);
    if (file == INVALID_HANDLE_VALUE) {
        const CString error = ::GetLastErrorText();
        ReportMessage(ALERT_MISC, REPORT_ERROR, MSG_UNABLE_OPEN_FILE, (LPCTSTR)path, (LPCTSTR)error);
        return FALSE;
    }
    // Lines as a reader of 2047-byte lines sees them: a longer line counts
    // as several.
    BOOL found = FALSE;
    int lines = 0;
    // Kept across the 8192-byte reads, so a tag that lies over the edge of two chunks is still
    // found.
    std::string line;
    char chunk[8192];
    DWORD got = 0;
    while (!found && lines < kPsTestLines && ReadFile(file, chunk, sizeof(chunk), &got, NULL) && got > 0) {
        for (DWORD i = 0; i < got && !found && lines < kPsTestLines; ++i) {
            line += chunk[i];
            // A line ends at a newline or at 2047 bytes. One of 5000 bytes is tested as 2047, 2047
            // and 906 bytes and uses up three of the 100, so at most 204,700 bytes are examined.
            if (chunk[i] != '\n' && line.size() < kPsTestLineBytes)
                continue;
            found = FindSubString(line.c_str(), kPostScriptTag, TRUE) != NULL;
            ++lines;
            line.clear();
        }
    }
    // The last line may end with the file instead of a newline; the loop has not tested it yet.
    if (!found && lines < kPsTestLines && !line.empty())
        found = FindSubString(line.c_str(), kPostScriptTag, TRUE) != NULL;
    CloseHandle(file);
    return found;
}

void CPPBackProcess::RoutePostScript(const CString& spoolPath, const CPrintDatasUSR& record,
                                     const CString& mappedPrinter)
{
    const PortType type = (PortType)record.Header.PortType;
    if (type == PortTypeQuorvanePDF) {
        DoPDFAction(spoolPath, 0, spoolPath, &record);
    } else if (type == PortTypeQuorvaneArchive) {
        ConvertAndArchive(spoolPath, record);
    } else if (IsWorkstationType(type)) {
        CString pdfPath;
        // Stays 1 unless the conversion sets another number.
        int copies = 1;
        // A failed conversion prints nothing.
        if (ConvertPSToPDF(spoolPath, record, "", pdfPath, copies))
            PrintPDFOnStation(pdfPath, mappedPrinter, copies, TRUE);
    } else if (type == PortTypeQuorvaneS) {
        PrintOnServer(spoolPath, record);
    } else {
        QV_LOG(Log(), LogLevelWarn, "Unable to compute this printing combination: PortType:%s, PS file",
               GetPortTypeName(type));
    }
}

// Without PostScript there is nothing to convert, so only the workstation types can take the data
// as it is. For the others the job ends with a warning in the log.
void CPPBackProcess::RouteRaw(const CString& spoolPath, const CPrintDatasUSR& record, const CString& mappedPrinter)
{
    const PortType type = (PortType)record.Header.PortType;
    QV_LOG(Log(), LogLevelInfo, "File '%s' is not a PS file, RAW printing...", (LPCTSTR)spoolPath);
    if (IsWorkstationType(type))
        PrintRawOnStation(spoolPath, record, mappedPrinter);
    else
        QV_LOG(Log(), LogLevelWarn, "Unable to compute this printing combination: PortType:%s, non PS file",
               GetPortTypeName(type));
}

BOOL CPPBackProcess::ConvertPSToPDF(LPCTSTR spoolPath, const CPrintDatasUSR& record, LPCTSTR pdfPassword,
                                    CString& pdfPath, int& copies)
{
    CPSConversion conversion(GetLanguage(), m_hWnd, m_startupPath);
    conversion.SetKeepIntermediateFiles(IsKeepIntermediateFile());
    if (!conversion.ConvertPSToPDF(spoolPath, pdfPassword, pdfPath, copies))
        return FALSE;
    // Archiving follows a successful conversion and has no influence on the result, so the caller
    // still gets the PDF to print.
    if (record.Header.Flags & USR_FLAG_ARCHIVED)
        ArchiveFile(this, pdfPath, record, GetPdfPageCount(pdfPath));
    return TRUE;
}

// Shows the message box itself when no path is configured, so callers just return on an empty
// result.
CString CPPBackProcess::GetLogFilePath()
{
    CString path;
    if (CAppenderSkeleton* appender = CLogFactory::Get().FindAppender("DefaultAppender"))
        path = appender->GetParam("File");
    if (path.IsEmpty())
        AfxMessageBox("Inconsistent configuration", MB_OK | MB_ICONWARNING);
    return path;
}

void CPPBackProcess::OnLogFile()
{
    const CString path = GetLogFilePath();
    if (path.IsEmpty())
        return;
    CString text;
    // GetKeyState returns a negative value while the key is held. With Shift the log opens in
    // tail.exe, otherwise in the program registered for the file.
    if (GetKeyState(VK_SHIFT) < 0) {
        CString parameters;
        // The quotes keep a path with spaces together as one argument.
        parameters.Format("\"%s\"", (LPCTSTR)path);
        const INT_PTR result = (INT_PTR)ShellExecuteA(m_hWnd, "open", "tail.exe", parameters, NULL, SW_SHOWNORMAL);
        // ShellExecute reports success by a value above 32; lower values are error codes, which
        // GetShellExecuteErrorText turns into text.
        if (result > 32)
            return;
        text.Format("Unable to open log file '%s' (%s).", (LPCTSTR)path, GetShellExecuteErrorText(result));
    } else {
        if ((INT_PTR)ShellExecuteA(m_hWnd, "open", path, NULL, NULL, SW_SHOWNORMAL) > 32)
            return;
        text.Format("Log file '%s' doesn't exist.", (LPCTSTR)path);
    }
    AfxMessageBox(text, MB_OK | MB_ICONERROR);
}

void CPPBackProcess::OnLogDirectory()
{
    const CString path = GetLogFilePath();
    if (path.IsEmpty())
        return;
    const CString directory = GetPathPart(path, PathPartDirectory);
    const INT_PTR result = (INT_PTR)ShellExecuteA(m_hWnd, "open", directory, NULL, NULL, SW_SHOWNORMAL);
    if (result <= 32)
        QV_LOG(Log(), LogLevelError, "Unable to open log directory '%s' (%s)", (LPCTSTR)directory,
               GetShellExecuteErrorText(result));
}

void CPPBackProcess::OnDefaultPrinterChange()
{
    const int selected = m_defaultPrinter.GetCurSel();
    if (selected == CB_ERR)
        return;
    CString printer;
    m_defaultPrinter.GetLBText(selected, printer);
    QV_LOG(Log(), LogLevelDebug, "Changing default printer to '%s'", (LPCTSTR)printer);
    // This sets the Windows default of the user, not just a choice within the page.
    if (!SetDefaultPrinterA(printer))
        QV_LOG(Log(), LogLevelError, "Unable to set default printer '%s' (%s)", (LPCTSTR)printer, ::GetLastErrorText());
}

// Gives a visible text instead of an empty name, so the value DestroyUserPrinters stores shows
// that there was no default.
CString CPPBackProcess::GetDefaultPrinterName()
{
    const CString name = GetCurrentDefaultPrinter();
    return name.IsEmpty() ? CString("[NoDefaultPrinter]") : name;
}

void CPPBackProcess::OnDestroy()
{
    ReportText(ALERT_NONE, REPORT_DEBUG, "Destroying page BackProcess...");
    // Stopped first so that no further tick routes a job while the page is being taken down.
    KillTimer(BACKPROCESS_TIMER);
    // The log box goes with the page: the appender must not write to it.
    if (CAppenderSkeleton* logBox = CLogFactory::Get().FindAppender("LOGBOX"))
        logBox->SetParam("HWND", "0");
    CPropertyPage::OnDestroy();
    // Comes after the log box was disconnected, so its messages reach only the other appenders.
    DestroyUserPrinters();
    RemoveSendToLink();
}

DWORD CPPBackProcess::GetLanguage() const
{
    if (m_sheet)
        return (WORD)m_sheet->GetLanguage();
    // The value 0xFFFF stands for no setting, and the user's Windows language is taken instead.
    // The mask 0x3ff keeps the primary language and drops the regional variant: 0x040C becomes
    // 0x0C.
    const WORD language = SessionValueQuorvaneLanguage();
    return language == 0xFFFF ? (DWORD)(GetUserDefaultLangID() & 0x3ff) : language;
}

BOOL CPPBackProcess::IsDisplayOnServer() const
{
    // Without a sheet the answer is FALSE, as in the next two methods, so the engine can ask at
    // any time.
    return m_sheet && m_sheet->GetGeneralPage().IsDisplayOnServer();
}

BOOL CPPBackProcess::IsNoStationCommunication() const
{
    return m_sheet && m_sheet->GetGeneralPage().IsNoStationCommunication();
}

BOOL CPPBackProcess::IsKeepIntermediateFile() const
{
    return m_sheet && m_sheet->GetGeneralPage().IsKeepIntermediateFile();
}

// The common end of ReportMessage and ReportText. Only REPORT_ERROR sends an alert; at the other
// levels alertType has no effect. An unknown level is logged as information.
void CPPBackProcess::Report(UINT alertType, int level, const CString& text)
{
    switch (level) {
    case REPORT_WARNING:
        // The finished text is passed as an argument, not as the format, so a percent sign in a
        // file or printer name is printed as it is.
        QV_LOG(Log(), LogLevelWarn, "%s", (LPCTSTR)text);
        break;
    case REPORT_ERROR:
        QV_LOG(Log(), LogLevelError, "%s", (LPCTSTR)text);
        SendAlert(GetLanguage(), text, alertType);
        break;
    case REPORT_DEBUG:
        QV_LOG(Log(), LogLevelDebug, "%s", (LPCTSTR)text);
        break;
    default:
        QV_LOG(Log(), LogLevelInfo, "%s", (LPCTSTR)text);
        break;
    }
}

// The format comes from the message table in the current language, so the arguments must fit the
// placeholders of that message in number, order and type. Strings must be cast to LPCTSTR, since a
// CString object cannot portably go through variable arguments.
void CPPBackProcess::ReportMessage(UINT alertType, int level, int messageId, ...)
{
    const CString format = GetMessageText(GetLanguage(), MSG_LEVEL_NONE, messageId);
    char text[kReportChars + 1];
    va_list args;
    va_start(args, messageId);
    // Writes at most 4999 characters and always adds the null, so a long text is cut rather than
    // overrunning the buffer.
    std::vsnprintf(text, sizeof(text), format, args);
    va_end(args);
    Report(alertType, level, text);
}

// Like ReportMessage, but with the format given by the caller and not translated. Names and other
// outside text belong in the arguments, never in the format.
void CPPBackProcess::ReportText(UINT alertType, int level, LPCTSTR format, ...)
{
    char text[kReportChars + 1];
    va_list args;
    va_start(args, format);
    std::vsnprintf(text, sizeof(text), format, args);
    va_end(args);
    Report(alertType, level, text);
}

void CPPBackProcess::ShowError(const CString& text)
{
    const CString caption = FormatPlainMessageText(GetLanguage(), MSG_ERROR);
    // The page's window owns the box, so the page is disabled until the user closes it.
    MessageBoxA(m_hWnd, text, caption, MB_OK | MB_ICONERROR);
}
