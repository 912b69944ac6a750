/*
 * Keeps the state of one port and of the job it is printing: the remote hosts and which of them is
 * current, the job's names and times, the sizes for the statistics and the file of the spool copy.
 * SetJobInfos fills the job's fields from the spooler, and cancelling, restarting and the
 * statistics line work from them, so it has to run first for a new job. SetRemoteHostDown moves
 * the current host on after a failure and CheckRemoteHostsUp brings a host back once it has been
 * down long enough. Methods that measure time take the present moment from their caller, apart
 * from the two that stamp it themselves.
 */
#include "PortData.h"

#include <vector>

#include "MonitorLog.h"
#include "MonitorWideText.h"
#include "platform/spooler/WinSpool.h"
#include "platform/win32/File.h"
#include "platform/win32/LastError.h"
#include "platform/win32/Token.h"
#include "platform/win32/WinError.h"
#include "printconfig/MonitorUtilities.h"
#include "printconfig/PrinterConfig.h"
#include "printconfig/SpoolerInfo.h"
#include "settings/QuorvaneSettings.h"

namespace {

CLogger& Log()
{
    return MonitorLog::MonitorCommon();
}

CString CutText(const CString& text, size_t maxChars)
{
    return CutToWideLength(text, maxChars);
}

// The non-empty entries of a comma-separated host list, in their order.
std::vector<CString> SplitHostList(LPCTSTR list)
{
    std::vector<CString> hosts;
    CString text(list ? list : "");
    int start = 0;
    // The end position itself is still allowed, so an empty text or one ending in a comma gets a
    // last pass that finds an empty entry and drops it. "a,,b" gives "a" and "b". Spaces around a
    // name are kept.
    while (start <= text.GetLength()) {
        int end = text.Find(',', start);
        if (end < 0)
            end = text.GetLength();
        const CString entry = text.Mid(start, end - start);
        if (!entry.IsEmpty())
            hosts.push_back(entry);
        start = end + 1;
    }
    return hosts;
}

// A statistics column holds no column separator and no line break, so the
// line keeps its sixteen columns whatever a user named a document.
CString StatisticsValue(const CString& text)
{
    CString value(text);
    // A document named "a;b" is written as "a,b".
    value.Replace(';', ',');
    value.Replace('\r', ' ');
    value.Replace('\n', ' ');
    return value;
}

// Gives the time from the second argument to the first. It works on a copy because SetToDifference
// changes the object it is called on.
CString FormatDuration(const CDateTime& to, const CDateTime& from)
{
    CDateTime duration(to);
    duration.SetToDifference(from);
    return duration.Format(1, "+");
}

} // namespace

CPortData::CRemoteHost::CRemoteHost(LPCTSTR name) : m_name(name ? name : ""), m_downSince(0)
{
}

CPortData::CPortData(LPCWSTR portName)
    : m_startTime(0), m_submitTime(0), m_portName(MonitorText::FromWide(portName, MaxPortNameLength))
{
    m_printClient.SetReplyTimeout(60);
    // Read once for the life of the object; nothing here reads the setting again.
    m_maxConnectRetries = CQuorvaneCommon::RegGetHKLMQuorvaneMonUsrClientMaxRetry();
    QV_LOG(Log(), LogLevelDebug, "CPortData::CPortData PortName:%s", (LPCTSTR)m_portName);
}

CPortData::~CPortData()
{
    QV_LOG(Log(), LogLevelDebug, "CPortData::~CPortData PortName:%s", (LPCTSTR)m_portName);
}

// The host found on the printer itself goes before the port's list. While it is set, moving the
// current index does not change the answer.
CString CPortData::GetCurrentRemoteHost() const
{
    if (!m_printerRemoteHost.IsEmpty())
        return m_printerRemoteHost;
    // Without this test the index 0 would be read from an empty array.
    if (m_remoteHosts.GetSize() == 0)
        return "[NoRemoteHost]";
    return m_remoteHosts[(INT_PTR)m_currentHostIndex].m_name;
}

// With the local-name setting the answer is the printer's local name, or the spooler's printer
// name when that is empty. Otherwise it is the configured remote printer, or the local name when
// none is configured; that one may be empty too.
CString CPortData::GetRemotePrinter() const
{
    const int useLocal = m_portConfig.GetUseLocalPrinterName();
    QV_LOG(Log(), LogLevelDebug,
           "PortData:GetRemotePrinter(IsUseLocalPrinterName:%u) PrinterName:'%s', PrinterLocalName:'%s', "
           "PortConfigRemotePrinter:'%s'",
           (unsigned)useLocal, (LPCTSTR)m_printerName, (LPCTSTR)m_printerLocalName,
           (LPCTSTR)m_portConfig.GetRemotePrinter());
    if (useLocal)
        return m_printerLocalName.IsEmpty() ? m_printerName : m_printerLocalName;
    const CString remotePrinter = m_portConfig.GetRemotePrinter();
    return remotePrinter.IsEmpty() ? m_printerLocalName : remotePrinter;
}

void CPortData::SetRemoteHostDown()
{
    // Also keeps the modulo below from dividing by zero.
    if (m_remoteHosts.GetSize() == 0)
        return;
    CRemoteHost& host = m_remoteHosts[(INT_PTR)m_currentHostIndex];
    QV_LOG(Log(), LogLevelWarn, "Setting remote host '%s' down.", (LPCTSTR)host.m_name);
    host.m_down = 1;
    // CheckRemoteHostsUp measures the time out of use from this moment.
    host.m_downSince.SetToNow();
    // Goes round the list: of three hosts, index 2 is followed by (2 + 1) % 3 = 0. The next host
    // is taken whether or not it is marked down, and a single host stays current.
    m_currentHostIndex = (m_currentHostIndex + 1) % (DWORD)m_remoteHosts.GetSize();
    QV_LOG(Log(), LogLevelInfo, "Remote host is now '%s'.", (LPCTSTR)m_remoteHosts[(INT_PTR)m_currentHostIndex].m_name);
}

// Replaces the host list only when its names differ, and returns TRUE when it did. Order and
// letter case do not count: "A,B" against "b,a" is unchanged, so the current host and the down
// marks are kept.
BOOL CPortData::ReloadRemoteHosts(LPCTSTR remoteHostList)
{
    const std::vector<CString> entries = SplitHostList(remoteHostList);
    BOOL unchanged = entries.size() == (size_t)m_remoteHosts.GetSize();
    for (size_t i = 0; unchanged && i < entries.size(); ++i) {
        BOOL found = FALSE;
        for (INT_PTR j = 0; !found && j < m_remoteHosts.GetSize(); ++j)
            found = entries[i].CompareNoCase(m_remoteHosts[j].m_name) == 0;
        unchanged = found;
    }
    // The second direction is needed because of duplicates: "a,a" against a stored "a,b" has the
    // same count and each entry is found, but "b" is missing from the new list.
    for (INT_PTR j = 0; unchanged && j < m_remoteHosts.GetSize(); ++j) {
        BOOL found = FALSE;
        for (size_t i = 0; !found && i < entries.size(); ++i)
            found = entries[i].CompareNoCase(m_remoteHosts[j].m_name) == 0;
        unchanged = found;
    }
    if (unchanged)
        return FALSE;
    QV_LOG(Log(), LogLevelInfo, "Reloading remote hosts from stored configuration (RemoteHost:%s)...",
           remoteHostList ? remoteHostList : "");
    // The old index may lie beyond the end of a shorter list.
    m_currentHostIndex = 0;
    m_remoteHosts.RemoveAll();
    for (const CString& entry : entries)
        m_remoteHosts.Add(CRemoteHost(entry));
    return TRUE;
}

// Brings back at most one host a call, the first in list order whose time is over, and makes it
// the current one. Others that are due wait for the next call.
void CPortData::CheckRemoteHostsUp(const CDateTime& now)
{
    for (INT_PTR i = 0; i < m_remoteHosts.GetSize(); ++i) {
        CRemoteHost& host = m_remoteHosts[i];
        // Strictly longer than the limit: with a limit of 60 seconds a host down for 60 stays
        // down, and at 61 it comes up.
        if (host.m_down && now.DiffSeconds(host.m_downSince) > (LONG)m_maxTimeRemoteHostDown) {
            QV_LOG(Log(), LogLevelInfo, "Setting remote host '%s' up.", (LPCTSTR)host.m_name);
            host.m_down = 0;
            host.m_downSince.SetToEpoch();
            m_currentHostIndex = (DWORD)i;
            return;
        }
    }
}

// Fills the job's fields and the printer's settings that go with the port type. On FALSE the
// printer name, document name, job id and session are already those of the new job, while the
// other fields keep their earlier content.
BOOL CPortData::SetJobInfos(LPCTSTR printerName, LPCTSTR docName, DWORD jobId)
{
    QV_LOG(Log(), LogLevelDebug, "SetJobInfos job id:%d, PrinterName:%s, DocName:%s", (int)jobId, printerName, docName);
    m_printerName = CutText(printerName, MaxNameLength);
    m_docName = CutText(docName, MaxNameLength);
    // Cuts at the last point only: "report.final.docx" becomes "report.final".
    const int point = m_docName.ReverseFind('.');
    if (point >= 0)
        m_docName = m_docName.Left(point);
    m_jobId = jobId;
    // Depends on the calling thread's token, so this method must run on the thread that
    // impersonates the job's user.
    m_sessionId = QuerySessionId();
    QV_LOG(Log(), LogLevelDebug, "Session ID queried: %u", (unsigned)m_sessionId);

    HANDLE printer = NULL;
    if (!OpenPrinterEx(m_printerName, &printer, NULL)) {
        QV_LOG(Log(), LogLevelError, "SetJobInfos/OpenPrinter:'%s' (%s)", (LPCTSTR)m_printerName,
               (LPCTSTR)GetErrorCodeText(GetLastError()));
        return FALSE;
    }
    QV_LOG(Log(), LogLevelDebug, "Port type is %s", m_portConfig.GetPortTypeName());
    std::vector<BYTE> buffer;
    const SpoolerReadStep step = ReadJobInfo2(printer, jobId, buffer);
    // Only a failure at the size step ends the method. Another failing step leaves the user,
    // machine and driver names and the submit time as they were, and the work goes on to the
    // printer's settings.
    if (step == SpoolerReadStep::Size) {
        QV_LOG(Log(), LogLevelError, "SetJobInfos/GetJob PrinterName:'%s', JobId:%d (%s)", (LPCTSTR)m_printerName,
               (int)jobId, (LPCTSTR)GetErrorCodeText(GetLastError()));
        ClosePrinter(printer);
        return FALSE;
    }
    if (step == SpoolerReadStep::None) {
        // The record and the texts it points to lie in the buffer, so the fields take copies. The
        // spooler may leave these pointers NULL.
        const JOB_INFO_2* job = (const JOB_INFO_2*)buffer.data();
        m_driverName = CutText(job->pDriverName ? job->pDriverName : "", MaxNameLength);
        m_machineName = CutText(job->pMachineName ? job->pMachineName : "", MaxHostLength);
        m_userName = CutText(job->pUserName ? job->pUserName : "", MaxNameLength);
        m_submitTime = job->Submitted;
        // JOB_INFO_2 gives the submit time in UTC.
        m_submitTime.ToLocalTime();
        QV_LOG(Log(), LogLevelDebug, "JobInfos  UserName:%s, MachineName:%s, Submit:%s", (LPCTSTR)m_userName,
               (LPCTSTR)m_machineName, (LPCTSTR)m_submitTime.Format(0));
    }

    const PortType portType = m_portConfig.GetPortType();
    CString value;
    // For these two types the printer's local name replaces the remote printer in the port's
    // configuration in memory, where GetRemotePrinter finds it.
    if (portType == PortTypeQuorvaneS || portType == PortTypeQuorvaneChannel) {
        if (CPrinterConfig::GetLocalName(printer, value)) {
            m_portConfig.SetRemotePrinter(value);
            QV_LOG(Log(), LogLevelDebug, "For PortQuorvaneS: printer name is '%s'", (LPCTSTR)value);
        }
    } else if (portType == PortTypeQuorvaneD) {
        // For this type the configuration stays as it is; the name and the host go into fields of
        // their own, and the host then goes before the port's list in GetCurrentRemoteHost. A
        // value that is not found leaves the earlier one in place.
        if (CPrinterConfig::GetLocalName(printer, value)) {
            m_printerLocalName = CutText(value, MaxNameLength);
            QV_LOG(Log(), LogLevelDebug, "For PortQuorvaneD: remote printer name is '%s'", (LPCTSTR)m_printerLocalName);
        }
        if (CPrinterConfig::GetRemoteHost(printer, value)) {
            m_printerRemoteHost = CutText(value, MaxHostLength);
            QV_LOG(Log(), LogLevelDebug, "For PortQuorvaneD: remote host is '%s'", (LPCTSTR)m_printerRemoteHost);
        }
    }
    ClosePrinter(printer);
    return TRUE;
}

// Gives the session of the user the thread impersonates. The result is 0 on failure, which is also
// a real session number, so only the log tells the two apart.
DWORD CPortData::QuerySessionId()
{
    HANDLE threadToken = NULL;
    // TRUE has the access checked against the process and not the impersonated user. The call
    // fails when the thread impersonates nobody.
    if (!OpenThreadToken(GetCurrentThread(), TOKEN_IMPERSONATE | TOKEN_DUPLICATE, TRUE, &threadToken)) {
        QV_LOG(Log(), LogLevelError, "QuerySessionId: OpenThreadToken: error:'%s'",
               (LPCTSTR)GetErrorCodeText(GetLastError()));
        return 0;
    }
    HANDLE primaryToken = NULL;
    DWORD sessionId = 0;
    if (!DuplicateTokenEx(threadToken, TOKEN_ALL_ACCESS, NULL, SecurityImpersonation, TokenPrimary,
                          &primaryToken)) {
        QV_LOG(Log(), LogLevelError, "QuerySessionId: DuplicateTokenEx: error:'%s'",
               (LPCTSTR)GetErrorCodeText(GetLastError()));
    } else {
        DWORD size = 0;
        if (!GetTokenInformation(primaryToken, TokenSessionId, &sessionId, sizeof(sessionId), &size)) {
            QV_LOG(Log(), LogLevelError, "QuerySessionId: GetTokenInformation: error:'%s'",
                   (LPCTSTR)GetErrorCodeText(GetLastError()));
            // A failed query must not leave a half-set value behind.
            sessionId = 0;
        }
        CloseHandle(primaryToken);
    }
    CloseHandle(threadToken);
    return sessionId;
}

// Returns the number of jobs and, on the way, refreshes the two direct-printing fields. When the
// printer cannot be opened the count is 0 and both fields keep their earlier values.
DWORD CPortData::GetJobsInQueueAndDirectPrintingFlag(LPCTSTR printerName)
{
    HANDLE printer = NULL;
    if (!OpenPrinterEx(printerName, &printer, NULL)) {
        QV_LOG(Log(), LogLevelError,
               "Unable to open printer '%s' [GetJobsInQueueAndDirectPrintingFlag] to enum jobs (%s)", printerName,
               (LPCTSTR)GetErrorCodeText(GetLastError()));
        return 0;
    }
    DWORD count = 0, needed = 0, returned = 0;
    // Called without a buffer to learn the size. Success then means an empty queue, and the count
    // stays 0.
    if (!EnumJobs(printer, 0, 9999, 3, NULL, 0, &needed, &returned)) {
        if (GetLastError() == ERROR_INSUFFICIENT_BUFFER)
            count = needed / sizeof(JOB_INFO_3);
        else
            QV_LOG(Log(), LogLevelError, "Unable to enum jobs for '%s' (%s)", printerName,
                   (LPCTSTR)GetErrorCodeText(GetLastError()));
    }
    m_directPrinting = (DWORD)CPrinterConfig::IsDirectPrinting(printer);
    m_isDirectNetUSB = (DWORD)CPrinterConfig::IsDirectNetUSB(printer);
    if (!ClosePrinter(printer))
        QV_LOG(Log(), LogLevelError, "Unable to close printer '%s' [GetJobsInQueueAndDirectPrintingFlag] (%s)",
               printerName, (LPCTSTR)GetErrorCodeText(GetLastError()));
    return count;
}

// Takes the job out of the queue and writes its statistics line as failed. The line is written
// even when the printer cannot be opened or the spooler refuses to cancel.
void CPortData::CancelJob(LPCTSTR message)
{
    QV_LOG_CONN(Log(), LogLevelWarn, m_jobSequence,
                "cancelling job id '%u' for printer name '%s' due to previous errors : %s.", (unsigned)m_jobId,
                (LPCTSTR)m_printerName, message);
    QV_LOG_CONN(Log(), LogLevelInfo, m_jobSequence, "Opening printer '%s' [CancelJob]...", (LPCTSTR)m_printerName);
    HANDLE printer = NULL;
    if (OpenPrinterEx(m_printerName, &printer, NULL)) {
        QV_LOG_CONN(Log(), LogLevelInfo, m_jobSequence, "Flagging job to cancel+delete it...");
        if (SetJob(printer, m_jobId, 0, NULL, JOB_CONTROL_CANCEL)) {
            // Deleting and reporting the job as sent follow only a cancel that worked. The last
            // command tells the spooler that the port has finished with the job; the results of
            // both are not tested.
            SetJob(printer, m_jobId, 0, NULL, JOB_CONTROL_DELETE);
            SetJob(printer, m_jobId, 0, NULL, JOB_CONTROL_SENT_TO_PRINTER);
        } else {
            QV_LOG_CONN(Log(), LogLevelError, m_jobSequence, "unable to cancel job id '%u' (%s)", (unsigned)m_jobId,
                        (LPCTSTR)GetErrorCodeText(GetLastError()));
        }
        if (!ClosePrinter(printer))
            QV_LOG_CONN(Log(), LogLevelError, m_jobSequence, "Unable to close printer '%s' (%s)",
                        (LPCTSTR)m_printerName, (LPCTSTR)GetErrorCodeText(GetLastError()));
    } else {
        QV_LOG_CONN(Log(), LogLevelError, m_jobSequence, "Unable to open printer '%s' (%s)", (LPCTSTR)m_printerName,
                    (LPCTSTR)GetErrorCodeText(GetLastError()));
    }
    WriteStatistics(TRUE, message);
}

// Returns whether the spooler accepted the restart. No statistics line is written here, unlike in
// CancelJob.
BOOL CPortData::RestartJob(LPCTSTR message)
{
    QV_LOG_CONN(Log(), LogLevelWarn, m_jobSequence, "restarting job id '%u' for printer name '%s' : %s.",
                (unsigned)m_jobId, (LPCTSTR)m_printerName, message);
    HANDLE printer = NULL;
    if (!OpenPrinterEx(m_printerName, &printer, NULL)) {
        QV_LOG_CONN(Log(), LogLevelError, m_jobSequence, "Unable to open printer '%s' (%s)", (LPCTSTR)m_printerName,
                    (LPCTSTR)GetErrorCodeText(GetLastError()));
        return FALSE;
    }
    const BOOL restarted = SetJob(printer, m_jobId, 0, NULL, JOB_CONTROL_RESTART);
    if (!restarted)
        QV_LOG_CONN(Log(), LogLevelError, m_jobSequence, "unable to restart job id '%u' (%s)", (unsigned)m_jobId,
                    (LPCTSTR)GetErrorCodeText(GetLastError()));
    if (!ClosePrinter(printer))
        QV_LOG_CONN(Log(), LogLevelError, m_jobSequence, "Unable to close printer '%s' (%s)", (LPCTSTR)m_printerName,
                    (LPCTSTR)GetErrorCodeText(GetLastError()));
    return restarted;
}

// Builds the line from the fields and the given time without changing anything. The last column
// holds the speed, or "KO" with the message for a failed job.
CString CPortData::FormatStatistics(BOOL failed, LPCTSTR message, const CDateTime& now) const
{
    CString ratio;
    // An empty job would divide by zero and gets this fixed text. Otherwise 250 compressed bytes
    // of 1000 give "25.00%".
    if (m_spoolSize == 0)
        ratio = "-1.00%";
    else
        ratio.Format("%0.2lf%%", (double)m_compressedSpoolSize * 100.0 / (double)m_spoolSize);
    CString speed;
    if (failed) {
        speed = "KO";
        if (message && *message)
            speed += CString("-") + StatisticsValue(message);
    } else {
        LONG seconds = now.DiffSeconds(m_submitTime);
        // Avoids a division by zero, and a negative speed when the clock was set back.
        if (seconds < 1)
            seconds = 1;
        // Kilobytes a second since the job was submitted, so waiting in the queue counts: 204800
        // bytes after 10 seconds give "20.000".
        speed.Format("%0.3lf", (double)m_spoolSize / (double)seconds / 1024.0);
    }
    CString line;
    // The three durations are the wait from submission to start, the work from start to now, and
    // the two together.
    line.Format("%s;%s;%s;%s;%s;%s;%u;%u;%s;%s;%s;%s;%s;%s;%s", (LPCTSTR)StatisticsValue(m_portName),
                m_portConfig.GetPortTypeName(), (LPCTSTR)StatisticsValue(GetCurrentRemoteHost()),
                (LPCTSTR)StatisticsValue(m_printerName), (LPCTSTR)StatisticsValue(m_userName),
                (LPCTSTR)StatisticsValue(m_docName), (unsigned)m_spoolSize, (unsigned)m_compressedSpoolSize,
                (LPCTSTR)ratio, (LPCTSTR)m_submitTime.Format(0), (LPCTSTR)FormatDuration(m_startTime, m_submitTime),
                (LPCTSTR)m_startTime.Format(0), (LPCTSTR)FormatDuration(now, m_startTime),
                (LPCTSTR)FormatDuration(now, m_submitTime), (LPCTSTR)speed);
    return line;
}

BOOL CPortData::WriteStatistics(BOOL failed, LPCTSTR message)
{
    const CString line = FormatStatistics(failed, message, CDateTime(-1));
    QV_LOG_CONN(Log(), LogLevelInfo, m_jobSequence, "writing statistics '%s'...", (LPCTSTR)line);
    // The statistics logger may be NULL; the line then goes to the common log alone. It is passed
    // as an argument and not as the format, since a document name may hold a percent sign.
    if (CLogger* statistics = MonitorLog::Statistics())
        QV_LOG(statistics, LogLevelInfo, "%s", (LPCTSTR)line);
    return TRUE;
}

// At least 1, also when the clock was set back, because IsOverBandwidth divides by it.
DWORD CPortData::GetSecondsSinceStart(const CDateTime& now) const
{
    const LONG seconds = now.DiffSeconds(m_startTime);
    return seconds < 1 ? 1 : (DWORD)seconds;
}

// Sets seconds and speed in either case, also when the port has no limit.
BOOL CPortData::IsOverBandwidth(const CDateTime& now, DWORD& seconds, DWORD& speed) const
{
    seconds = GetSecondsSinceStart(now);
    // 1000000 bytes in 10 seconds give 1000000 / (100 * 10) = 1000, which passes a limit of 999
    // but not one of 1000. The 64-bit factor keeps the product from overflowing.
    speed = (DWORD)((ULONGLONG)m_spoolSize / (100ull * seconds));
    // 0 means no limit.
    const DWORD limit = m_portConfig.GetMaxBandwidth();
    return limit != 0 && speed > limit;
}

BOOL CPortData::CreateSpoolCopy(LPCTSTR directory)
{
    // A copy left by an earlier load of the monitor carries the same job
    // sequence: it is kept, and this job's copy takes another name.
    const DWORD MaxSuffix = 9999;
    // Job sequence 7 first tries a name ending in "-spool-7.spl", then "-spool-7-1.spl" and so on
    // up to 9999. After a failure m_spoolFilePath still holds the last name tried.
    for (DWORD suffix = 0; suffix <= MaxSuffix; ++suffix) {
        if (suffix == 0)
            m_spoolFilePath.Format("%s\\%s-spool-%u.spl", directory, QuorvaneMonitorName, (unsigned)m_jobSequence);
        else
            m_spoolFilePath.Format("%s\\%s-spool-%u-%u.spl", directory, QuorvaneMonitorName,
                                   (unsigned)m_jobSequence, (unsigned)suffix);
        // CREATE_NEW tests for the name and creates the file in one step, so two writers cannot
        // get the same one. Others may read the file while it is being written.
        HANDLE file = CreateFileA(m_spoolFilePath, GENERIC_WRITE, FILE_SHARE_READ, NULL, CREATE_NEW,
                                  FILE_ATTRIBUTE_NORMAL, NULL);
        if (file != INVALID_HANDLE_VALUE)
            return Attach(file);
        // Only a name already taken is worth another try; a missing directory, say, would fail
        // under the next name too.
        if (GetLastError() != ERROR_FILE_EXISTS && GetLastError() != ERROR_ALREADY_EXISTS)
            return FALSE;
    }
    return FALSE;
}

// Needs the file that CreateSpoolCopy opened. A write that stores fewer bytes than asked counts as
// a failure.
BOOL CPortData::WriteSpoolCopy(LPCVOID data, DWORD length)
{
    DWORD written = 0;
    return WriteFile((HANDLE)m_hFile, data, length, &written, NULL) && written == length;
}
