// The document entry points of both tables: one job of a port from its start
// to its end. The start reads the port's configuration, the job's values
// from the spooler and the state of the remote hosts, and opens the
// transport of the port type; the writes pass the data on within the job's
// bandwidth limit; the end closes the transport, releases the job in the
// spooler and writes its statistics line. Every log line of a job carries
// its job sequence as "[%u]".
#include <atomic>

#include "MonitorCommon.h"
#include "MonitorLog.h"
#include "MonitorMain.h"
#include "MonitorProcess.h"
#include "MonitorWideText.h"
#include "PortData.h"
#include "PortDispatch.h"
#include "logging/LogFactory.h"
#include "logging/LogLevel.h"
#include "platform/spooler/WinSpool.h"
#include "platform/win32/LastError.h"
#include "platform/win32/Time.h"
#include "platform/win32/WinError.h"
#include "platform/winsock/WinSock.h"
#include "printconfig/MonitorUtilities.h"
#include "printconfig/PortsBandwidth.h"
#include "printconfig/QuorvaneCommonSystem.h"
#include "settings/QuorvaneSettings.h"

namespace {

// Used when the spooler passes no usable document information or a NULL name, so the job always
// has a text to show.
const TCHAR NoDocumentName[] = "[No document name]";
const TCHAR NotInitialized[] = "not initialized";
// Bytes shown of a write that came without a job.
const DWORD LostDataDumpSize = 128;
// The end entry's pause before it returns.
const DWORD EndDocPause = 200;

// Shared by all ports; the first job after the load is number 1.
std::atomic<DWORD> JobCounter{1};

CLogger& Log()
{
    return MonitorLog::MonitorCommon();
}

// The entry's status as the thread's last error; TRUE when it is 0.
BOOL Finish(DWORD result)
{
    // The entries call this after their last log line and LeaveTrace, because calls made in
    // between could change the thread's last error, which the spooler reads when it gets FALSE.
    SetLastError(result);
    return result == ERROR_SUCCESS;
}

CString WideOr(LPCWSTR text, LPCTSTR absent)
{
    // Only the pointer is tested: a NULL text gives the absent text, so the result can go straight
    // into a "%s".
    return text ? MonitorText::FromWide(text) : CString(absent);
}

// Levels 1 and 2 of the document information begin with the same three texts.
CString DocumentNameOf(DWORD level, LPBYTE docInfo, DWORD sequence)
{
    // The layout behind another level is not known here, so the pointer is not cast and the
    // placeholder is returned, as it is for a missing structure.
    if ((level != 1 && level != 2) || !docInfo)
        return NoDocumentName;
    const DOC_INFO_1W* info = (const DOC_INFO_1W*)docInfo;
    if (level == 1)
        QV_LOG_CONN(Log(), LogLevelDebug, sequence, "Level=%d DocumentName='%s' OutputFile='%s' DataType='%s'",
                    (int)level, (LPCTSTR)WideOr(info->pDocName, NotInitialized),
                    (LPCTSTR)WideOr(info->pOutputFile, NotInitialized),
                    (LPCTSTR)WideOr(info->pDatatype, NotInitialized));
    return info->pDocName ? MonitorText::FromWide(info->pDocName) : CString(NoDocumentName);
}

CString AddressText(DWORD networkAddress)
{
    // The address is in network byte order, as in_addr wants it: on a little-endian machine
    // 0x0A01A8C0 gives 192.168.1.10. inet_ntoa returns a buffer of its own that later calls reuse,
    // so the text is copied into the returned CString at once.
    in_addr address;
    address.s_addr = networkAddress;
    return inet_ntoa(address);
}

// The port's own limit, else the bandwidth table's entry for the address the
// transport connected to.
void ApplyBandwidth(CPortData& port, DWORD hostAddress)
{
    const unsigned sequence = port.m_jobSequence;
    // A limit set on the port itself wins, so the table is asked only when that limit is 0. A host
    // address of 0 means there is nothing to look up.
    if (port.m_portConfig.GetMaxBandwidth() == 0 && hostAddress != 0) {
        const DWORD hostOrder = ntohl(hostAddress);
        QV_LOG_CONN(Log(), LogLevelDebug, sequence,
                    "Printer name:'%s', checking if a specific bandwidth has to be applied for '%s' (%08lX)...",
                    (LPCTSTR)port.m_printerName, (LPCTSTR)AddressText(hostAddress), (unsigned long)hostOrder);
        DWORD maxBandwidth = 0;
        CString entryName;
        if (CQuorvaneCommon::FindPortBandwidth(hostOrder, maxBandwidth, &entryName)) {
            QV_LOG_CONN(Log(), LogLevelInfo, sequence,
                        "Printer name:'%s', '%s' matches in ports bandwidth table (Max. bandwidth:%u Kb/s).",
                        (LPCTSTR)port.m_printerName, (LPCTSTR)entryName, (unsigned)maxBandwidth);
            // Stored in the port's configuration because monWritePort reads the limit from there
            // at each write. An entry of 0 leaves the job unlimited.
            port.m_portConfig.SetMaxBandwidth(maxBandwidth);
        }
    }
    if (port.m_portConfig.GetMaxBandwidth() != 0)
        QV_LOG_CONN(Log(), LogLevelInfo, sequence, "Printer name:'%s', Max. bandwidth has been set to %u Kb/s.",
                    (LPCTSTR)port.m_printerName, (unsigned)port.m_portConfig.GetMaxBandwidth());
}

// The copy is an extra beside the transport: a failure here is logged and not returned, so the job
// goes on without it. The write and end entries test IsOpen() before they touch the file.
void OpenSpoolCopy(CPortData& port)
{
    const unsigned sequence = port.m_jobSequence;
    const BOOL created = port.CreateSpoolCopy(CQuorvaneCommon::RegGetHKLMQuorvaneMonWorkDir());
    QV_LOG_CONN(Log(), LogLevelInfo, sequence, "Creating spool file '%s'...", (LPCTSTR)port.m_spoolFilePath);
    if (created)
        QV_LOG_CONN(Log(), LogLevelInfo, sequence, "Spool file '%s' created.", (LPCTSTR)port.m_spoolFilePath);
    else
        QV_LOG_CONN(Log(), LogLevelError, sequence, "Unable to create spool file '%s' (%s)",
                    (LPCTSTR)port.m_spoolFilePath, (LPCTSTR)GetErrorCodeText(GetLastError()));
}

void CloseSpoolCopy(CPortData& port)
{
    const unsigned sequence = port.m_jobSequence;
    QV_LOG_CONN(Log(), LogLevelInfo, sequence, "Closing spool file '%s'...", (LPCTSTR)port.m_spoolFilePath);
    DWORD sizeHigh = 0, size = 0;
    // The size is read while the file is still open, since Abort() closes it and the line below
    // reports it.
    port.GetFileSize(sizeHigh, size);
    port.Abort();
    QV_LOG_CONN(Log(), LogLevelInfo, sequence, "Spool file '%s' closed. Size: %u bytes", (LPCTSTR)port.m_spoolFilePath,
                (unsigned)size);
}

// Cancels the job's printing and marks it sent, so the spooler lets it go.
void ReleaseJob(CPortData& port)
{
    const unsigned sequence = port.m_jobSequence;
    QV_LOG_CONN(Log(), LogLevelInfo, sequence, "Trying to open printer '%s'...", (LPCTSTR)port.m_printerName);
    HANDLE printer = NULL;
    // Without a printer handle neither command can be sent and there is nothing to close. The
    // caller is not told, so the status of the end entry stays that of the transport.
    if (!OpenPrinterEx(port.m_printerName, &printer, NULL)) {
        QV_LOG_CONN(Log(), LogLevelError, sequence, "Unable to open printer '%s' (%s)", (LPCTSTR)port.m_printerName,
                    (LPCTSTR)GetErrorCodeText(GetLastError()));
        return;
    }
    QV_LOG_CONN(Log(), LogLevelInfo, sequence, "Flagging job to release it...");
    // With level 0 and no job structure SetJob only carries out the command and changes no job
    // settings. The second command is sent only when the first was accepted, and its own result is
    // not looked at.
    if (SetJob(printer, port.m_jobId, 0, NULL, JOB_CONTROL_CANCEL))
        SetJob(printer, port.m_jobId, 0, NULL, JOB_CONTROL_SENT_TO_PRINTER);
    else
        QV_LOG_CONN(Log(), LogLevelError, sequence, "Unable to flag job id '%u' (%s)", (unsigned)port.m_jobId,
                    (LPCTSTR)GetErrorCodeText(GetLastError()));
    // Reached whether or not the commands were accepted, so the handle is given back in both
    // cases.
    if (!ClosePrinter(printer))
        QV_LOG_CONN(Log(), LogLevelError, sequence, "Unable to close printer '%s' (%s)", (LPCTSTR)port.m_printerName,
                    (LPCTSTR)GetErrorCodeText(GetLastError()));
    QV_LOG_CONN(Log(), LogLevelInfo, sequence, "Printer '%s' has been closed.", (LPCTSTR)port.m_printerName);
}

void LogResourcesUsage()
{
    // The usage line is given the seconds from the monitor's load until now.
    const CDateTime now(-1);
    CQuorvaneCommon::LogResourceUsage(Log(), (unsigned)now.DiffSeconds(GetMonitorLoadTime()));
}

} // namespace

// Builds up the port object in a fixed order: job number and per-job fields, configuration, remote
// hosts, job values, transport, and last the spool copy and the bandwidth limit. The later entries
// get the same object through hPort and rely on what is stored here. Besides bad parameters, only
// an unreadable configuration or the transport's status makes the start fail.
BOOL WINAPI CMonitorCommon::monStartDocPort(HANDLE hPort, LPWSTR pPrinterName, DWORD JobId, DWORD Level,
                                            LPBYTE pDocInfo)
{
    const TCHAR entryName[] = "CMonitorCommon::monStartDocPort";
    EnterTrace(entryName);
    // The time spent is an unsigned difference of ticks, so it stays right when the counter wraps:
    // from 0xFFFFFFF0 to 0x10 is 32 ms.
    const DWORD started = GetTickCount();
    CPortData* port = (CPortData*)hPort;
    // Tested before anything is changed, so a refused call uses up no job number and leaves the
    // port as it was.
    if (!port || !pPrinterName) {
        LeaveTrace(entryName);
        return Finish(ERROR_INVALID_PARAMETER);
    }
    port->m_maxTimeRemoteHostDown = CQuorvaneCommon::RegGetHKLMQuorvaneMonMaxTimeRemoteHostDown();
    // The debug setting is read at every start, so a change takes effect with the next job and
    // needs no reload of the monitor. The level belongs to the named logger and not to the port,
    // so jobs running on other ports are affected too.
    CLogFactory::Get().SetPriority("qorlog.Quorvane",
                                   CQuorvaneCommon::RegGetHKLMQuorvaneMonDebugMode() ? LogLevelDebug : LogLevelInfo);
    // fetch_add returns the value before the addition in one atomic step, so two ports that start
    // together get different numbers: the first job takes 1 and leaves 2 for the next.
    port->m_jobSequence = JobCounter.fetch_add(1);
    const unsigned sequence = port->m_jobSequence;
    // A port object can serve one job after another, so the clock, the byte count and the release
    // flag start anew here. The flag must be set before the transport opens, because setting it
    // later would undo a change made while opening.
    port->m_startTime.SetToNow();
    port->m_spoolSize = 0;
    port->m_releaseAtEnd = TRUE;
    const CString printerName = MonitorText::FromWide(pPrinterName);
    const CString docName = DocumentNameOf(Level, pDocInfo, sequence);

    DWORD result = ERROR_SUCCESS;
    // A failed read skips the hosts, the job values and the transport, and the start returns FALSE
    // with ERROR_INTERNAL_ERROR.
    if (!port->m_portConfig.Read(port->m_portName, QuorvaneMonitorName)) {
        QV_LOG_CONN(Log(), LogLevelError, sequence, "unable to read port config for '%s', default config will be used",
                    (LPCTSTR)port->m_portName);
        result = ERROR_INTERNAL_ERROR;
    } else {
        // The order matters: the hosts come from the configuration just read and are loaded before
        // they are checked, and the job values are set before the queue is counted, since that
        // call takes the printer name from the port.
        port->ReloadRemoteHosts(port->m_portConfig.GetEffectiveRemoteHosts());
        port->SetJobInfos(printerName, docName, JobId);
        port->CheckRemoteHostsUp(CDateTime(-1));
        const DWORD jobsInQueue = port->GetJobsInQueueAndDirectPrintingFlag(port->m_printerName);
        QV_LOG_CONN(Log(), LogLevelInfo, sequence,
                    "User name:%s, Session ID:%u, Printer name:'%s' (%u job(s) in queue), Document name:'%s', "
                    "Port name:'%s', Driver name:'%s'.",
                    (LPCTSTR)port->m_userName, (unsigned)port->m_sessionId, (LPCTSTR)port->m_printerName,
                    (unsigned)jobsInQueue, (LPCTSTR)port->m_docName, (LPCTSTR)port->m_portName,
                    (LPCTSTR)port->m_driverName);
        // Starts at 0, the value for which ApplyBandwidth leaves the table alone.
        DWORD hostAddress = 0;
        BOOL cancel = FALSE;
        CString message;
        result = OpenPortTransport(*port, hostAddress, cancel, message);
        // The transport asks for a cancel separately from its status, so this is done whatever the
        // result holds.
        if (cancel)
            port->CancelJob(message);
        if (result == ERROR_SUCCESS) {
            // Only a job whose transport opened gets a spool copy and a limit. The limit has to
            // wait until here because the address it may depend on comes from opening the
            // transport.
            if (port->m_portConfig.GetCreateSpoolFile())
                OpenSpoolCopy(*port);
            ApplyBandwidth(*port, hostAddress);
        }
    }
    // The local printer name is logged, not the port's, because SetJobInfos is not reached when
    // the configuration cannot be read.
    QV_LOG_CONN(Log(), LogLevelInfo, sequence,
                ">mc.StartDocPort PortName:'%s' PrinterName:'%s' (Ver:%s) (TimeSpent:%ums msg:%s returns %s)",
                (LPCTSTR)port->m_portName, (LPCTSTR)printerName, GetMonitorVersionText(),
                (unsigned)(GetTickCount() - started), (LPCTSTR)GetErrorCodeText(result),
                GetResultText(result == ERROR_SUCCESS));
    LeaveTrace(entryName);
    return Finish(result);
}

// Three tests can end the call early: bad parameters, a job over its limit and a port without a
// printer name. Only then does the block go to the spool copy and the transport. The limit is
// tested before both, so a block that is turned away and offered again is not copied or sent
// twice.
BOOL WINAPI CMonitorCommon::monWritePort(HANDLE hPort, LPBYTE pBuffer, DWORD cbBuf, LPDWORD pcbWritten)
{
    const TCHAR entryName[] = "CMonitorCommon::monWritePort";
    EnterTrace(entryName);
    const DWORD started = GetTickCount();
    CPortData* port = (CPortData*)hPort;
    // A NULL buffer is accepted for an empty write. Where there is a place for the count it is set
    // to 0, so a refused call does not report bytes as taken.
    if (!port || !pcbWritten || (!pBuffer && cbBuf > 0)) {
        if (pcbWritten)
            *pcbWritten = 0;
        LeaveTrace(entryName);
        return Finish(ERROR_INVALID_PARAMETER);
    }
    const unsigned sequence = port->m_jobSequence;
    const DWORD maxBandwidth = port->m_portConfig.GetMaxBandwidth();
    // A limit of 0 means none, and both the speed test and its log lines are skipped.
    if (maxBandwidth != 0) {
        DWORD seconds = 0, speed = 0;
        if (port->IsOverBandwidth(CDateTime(-1), seconds, speed)) {
            QV_LOG_CONN(Log(), LogLevelTrace, sequence,
                        "mc.WritePort PortName:'%s' PrinterName:'%s', max. bandwidth set and have to wait for "
                        "(CurSpoolSize:%u bytes, TimeSpent:%u sec., CurSpeed:%u Kb/s, BandWidth:%u Kb/s)...",
                        (LPCTSTR)port->m_portName, (LPCTSTR)port->m_printerName, (unsigned)port->m_spoolSize,
                        (unsigned)seconds, (unsigned)speed, (unsigned)maxBandwidth);
            // Nothing taken: the spooler offers the same data again.
            *pcbWritten = 0;
            // Gives up the processor for a moment, so that repeated offers of the same block do
            // not turn into a busy loop while the speed falls.
            Sleep(1);
            LeaveTrace(entryName);
            return TRUE;
        }
        QV_LOG_CONN(Log(), LogLevelInfo, sequence,
                    "-mc.WritePort PortName:'%s' PrinterName:'%s', max. bandwidth set (%u Kb/s) and can "
                    "continue...",
                    (LPCTSTR)port->m_portName, (LPCTSTR)port->m_printerName, (unsigned)maxBandwidth);
    }
    QV_LOG_CONN(Log(), LogLevelInfo, sequence, "<mc.WritePort PortName:'%s' PrinterName:'%s' DataLength:%u(%d)",
                (LPCTSTR)port->m_portName, (LPCTSTR)port->m_printerName, (unsigned)cbBuf, (int)cbBuf);
    if (port->m_printerName.IsEmpty()) {
        QV_LOG(Log(), LogLevelWarn,
               "WritePort PortName:'%s' : no printer name: %d bytes lost (maybe an initialization frame)",
               (LPCTSTR)port->m_portName, (int)cbBuf);
        // The level is tested first, so no dump is prepared that would not be logged. A write of
        // 500 bytes shows its first 128, one of 40 shows all 40.
        if (QvLogPasses(Log(), LogLevelDebug))
            Log().Dump(LogLevelDebug, "Write Port Buffer", pBuffer, cbBuf < LostDataDumpSize ? cbBuf : LostDataDumpSize);
        // The data are dropped, and said to be taken so they are not offered again.
        *pcbWritten = cbBuf;
        LeaveTrace(entryName);
        return Finish(ERROR_SUCCESS);
    }
    // The copy is written before the transport sees the block, so it can also hold data the
    // transport then fails on. A failed copy is only logged and the block still goes out.
    if (port->m_portConfig.GetCreateSpoolFile() && port->IsOpen()) {
        QV_LOG_CONN(Log(), LogLevelInfo, sequence, "Writing %u bytes in spool file...", (unsigned)cbBuf);
        if (!port->WriteSpoolCopy(pBuffer, cbBuf))
            QV_LOG_CONN(Log(), LogLevelError, sequence, "Unable to write in spool file '%s' (%s)",
                        (LPCTSTR)port->m_spoolFilePath, (LPCTSTR)GetErrorCodeText(GetLastError()));
    }
    DWORD taken = 0;
    const DWORD result = WritePortTransport(*port, pBuffer, cbBuf, taken);
    *pcbWritten = cbBuf;
    if (result == ERROR_SUCCESS)
        port->m_spoolSize += cbBuf;
    QV_LOG_CONN(Log(), LogLevelInfo, sequence,
                ">mc.WritePort PortName:'%s' PrinterName:'%s' Written:%u/%u (TimeSpent:%ums msg:%s returns %s)",
                (LPCTSTR)port->m_portName, (LPCTSTR)port->m_printerName, (unsigned)*pcbWritten, (unsigned)cbBuf,
                (unsigned)(GetTickCount() - started), (LPCTSTR)GetErrorCodeText(result),
                GetResultText(result == ERROR_SUCCESS));
    LeaveTrace(entryName);
    return Finish(result);
}

// Nothing is ever read back from a port: the caller gets a count of 0 and success, not an error.
BOOL WINAPI CMonitorCommon::monReadPort(HANDLE, LPBYTE, DWORD, LPDWORD pcbRead)
{
    const TCHAR entryName[] = "CMonitorCommon::monReadPort";
    EnterTrace(entryName);
    if (pcbRead)
        *pcbRead = 0;
    LeaveTrace(entryName);
    return Finish(ERROR_SUCCESS);
}

// Closes the transport first and then tidies up around it. The status returned is that of the
// transport alone; trouble with the release or the spool copy shows only in the log.
BOOL WINAPI CMonitorCommon::monEndDocPort(HANDLE hPort)
{
    const TCHAR entryName[] = "CMonitorCommon::monEndDocPort";
    EnterTrace(entryName);
    const DWORD started = GetTickCount();
    CPortData* port = (CPortData*)hPort;
    if (!port) {
        LeaveTrace(entryName);
        return Finish(ERROR_INVALID_PARAMETER);
    }
    const unsigned sequence = port->m_jobSequence;
    QV_LOG_CONN(Log(), LogLevelInfo, sequence, "<mc.EndDocPort PortName:'%s' PrinterName:'%s' (Ver:%s)",
                (LPCTSTR)port->m_portName, (LPCTSTR)port->m_printerName, GetMonitorVersionText());
    // Must come before the tests of m_releaseAtEnd below, so that they see the flag as the
    // transport leaves it and the job is let go only after its connection is closed.
    const DWORD result = ClosePortTransport(*port);
    if (port->m_releaseAtEnd)
        ReleaseJob(*port);
    if (port->m_portConfig.GetCreateSpoolFile() && port->IsOpen())
        CloseSpoolCopy(*port);

    // One moment is taken for both the formatted time and the seconds used for the speed, so the
    // two figures of the line agree.
    const CDateTime now(-1);
    CDateTime spent(now);
    spent.SetToDifference(port->m_startTime);
    const DWORD seconds = port->GetSecondsSinceStart(now);
    QV_LOG_CONN(Log(), LogLevelInfo, sequence,
                "SpoolSize:%u, spent time:%s(%us), speed:%0.3lf Kb/s (Max. bandwidth:%u Kb/s).",
                (unsigned)port->m_spoolSize, (LPCTSTR)spent.Format(1, "+"), (unsigned)spent.GetTotalSeconds(),
                (double)port->m_spoolSize / (double)seconds / 100.0, (unsigned)port->m_portConfig.GetMaxBandwidth());
    QV_LOG_CONN(Log(), LogLevelDebug, sequence, "Frames count:%u", (unsigned)port->m_framesCount);
    // A job the transport restarted has not ended; one it cancelled has had
    // its line.
    if (port->m_releaseAtEnd)
        port->WriteStatistics(FALSE);
    // The pause lies before the closing line, so the time spent logged there includes these 200
    // ms.
    Sleep(EndDocPause);
    QV_LOG_CONN(Log(), LogLevelInfo, sequence,
                ">mc.EndDocPort PortName:'%s' PrinterName:'%s' (Ver:%s) (TimeSpent:%ums msg:%s returns %s)",
                (LPCTSTR)port->m_portName, (LPCTSTR)port->m_printerName, GetMonitorVersionText(),
                (unsigned)(GetTickCount() - started), (LPCTSTR)GetErrorCodeText(result),
                GetResultText(result == ERROR_SUCCESS));
    // Read at every end, so the usage line can be switched on or off while the monitor stays
    // loaded.
    if (CQuorvaneCommon::RegGetHKLMQuorvaneMonDumpResourcesUsage())
        LogResourcesUsage();
    LeaveTrace(entryName);
    return Finish(result);
}

BOOL WINAPI CMonitorCommon::monSetPortTimeOuts(HANDLE hPort, LPCOMMTIMEOUTS, DWORD reserved)
{
    const TCHAR entryName[] = "CMonitorCommon::monSetPortTimeOuts";
    EnterTrace(entryName);
    const CPortData* port = (const CPortData*)hPort;
    // A NULL handle is logged with an empty name and is not refused; the status depends on the
    // reserved argument alone.
    QV_LOG(Log(), LogLevelInfo, "<mc.SetPortTimeOuts PortName:'%s' %s", port ? (LPCTSTR)port->m_portName : "",
           "##### NOT IMPLEMENTED ##### ");
    LeaveTrace(entryName);
    return Finish(reserved == 0 ? ERROR_SUCCESS : ERROR_INVALID_PARAMETER);
}
