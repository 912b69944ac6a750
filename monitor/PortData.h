#pragma once
// The monitor's object of an open port: the port handle the spooler holds
// from OpenPort to ClosePort and passes to the document entry points. One
// spooler thread uses it at a time, for one job at a time. The file of the
// base class is the current job's spool copy.
//
// The transports read and write the fields directly: the connections, the
// configuration read at the job's start, the remote hosts with their state
// and the job's counters. Job fields keep the last job's values until the
// next start overwrites them.
#include <memory>

#include "foundation/DateTime.h"
#include "foundation/FileEx.h"
#include "network/Sock.h"
#include "platform/mfc/Array.h"
#include "platform/mfc/String.h"
#include "platform/win32/Types.h"
#include "printconfig/PortConfig.h"
#include "printconfig/PrintSvcClient.h"

// The stream classes belong to their transports; the port holds them by name
// only and the transport makes them at its first open.
class CSockGzip;
class CSockLPD;

class CPortData : public CFileEx
{
public:
    // One remote host of the port: a host, or a host, a colon and a port.
    class CRemoteHost
    {
    public:
        explicit CRemoteHost(LPCTSTR name = "");

        CString m_name;
        // 0 up, 1 down.
        int m_down = 0;
        // When it was marked down; the epoch while it is up.
        CDateTime m_downSince;
    };
    // In the order of the port's RemoteHost value.
    typedef CArray<CRemoteHost> CRemoteHosts;

    // The port name as the spooler gave it, cut to MaxPortNameLength characters.
    explicit CPortData(LPCWSTR portName);
    ~CPortData();
    CPortData(const CPortData&) = delete;
    CPortData& operator=(const CPortData&) = delete;

    static const size_t MaxPortNameLength = 63;
    static const size_t MaxNameLength = 511;
    static const size_t MaxHostLength = 127;
    static const DWORD NoJobId = 0xFFFFFFFF;
    static const DWORD NoSessionId = 0xFFFFFFFF;

    const CString& GetPortName() const { return m_portName; }

    // The printer's own remote host when it has one; else "[NoRemoteHost]"
    // without remote hosts; else the current remote host.
    CString GetCurrentRemoteHost() const;
    // The printer name the remote side prints to, as the port's
    // UseLocalPrinterName and RemotePrinter choose it.
    CString GetRemotePrinter() const;
    // Marks the current remote host down and moves to the next one (after the
    // last back to the first); nothing without remote hosts.
    void SetRemoteHostDown();
    // Cancels and deletes the job in the spooler, then writes the job's
    // statistics line in its failed form with the message.
    void CancelJob(LPCTSTR message);
    // Has the spooler print the job again from its beginning; FALSE when it
    // cannot be asked, the reason logged.
    BOOL RestartJob(LPCTSTR message);

    // Replaces the remote hosts, all up, by the non-empty entries of the
    // comma-separated list when they differ from it regardless of case and
    // order; an unchanged list keeps its up and down state. TRUE when reloaded.
    BOOL ReloadRemoteHosts(LPCTSTR remoteHostList);
    // Sets the first host that has been down for strictly more than
    // m_maxTimeRemoteHostDown seconds up again and makes it current.
    void CheckRemoteHostsUp(const CDateTime& now);

    // Job start: names, ids, the job's user, machine, driver and submission
    // time from the spooler, and the printer data its port type uses. FALSE
    // when the printer or the job cannot be queried; the fields the failed
    // step would set keep their values.
    BOOL SetJobInfos(LPCTSTR printerName, LPCTSTR docName, DWORD jobId);
    // The session of the calling thread's token; 0 when it cannot be read.
    DWORD QuerySessionId();
    // The number of jobs in the printer's queue (0 when they cannot be
    // counted); sets m_directPrinting and m_isDirectNetUSB.
    DWORD GetJobsInQueueAndDirectPrintingFlag(LPCTSTR printerName);

    // Whole seconds from the job's start to now, at least 1.
    DWORD GetSecondsSinceStart(const CDateTime& now) const;
    // Whether the job has gone faster than the port's limit so far: the
    // speed is the bytes taken per second in the limit's unit (100 bytes per
    // second, "Kb/s"). FALSE without a limit.
    BOOL IsOverBandwidth(const CDateTime& now, DWORD& seconds, DWORD& speed) const;

    // Creates the job's spool copy "<directory>\Quorvane Monitor-spool-<n>.spl"
    // for the job sequence n, never over an existing file: a name taken gets
    // the first free "-<k>" suffix. FALSE with the system's error as the
    // thread's last error; the path is set either way.
    BOOL CreateSpoolCopy(LPCTSTR directory);
    // Appends to the open spool copy; FALSE with the system's error.
    BOOL WriteSpoolCopy(LPCVOID data, DWORD length);

    // The job's line of the statistics file: the success form without a
    // message, the failed form with "KO" and the message. TRUE.
    BOOL WriteStatistics(BOOL failed, LPCTSTR message = NULL);
    // The text of the statistics line, without the time column the appender
    // adds; the names' separators already replaced.
    CString FormatStatistics(BOOL failed, LPCTSTR message, const CDateTime& now) const;

    CString m_spoolFilePath;
    CSock m_usrSocket;
    CPrintSvcClient m_printClient;
    std::shared_ptr<CSockGzip> m_gzipStream;
    std::shared_ptr<CSockLPD> m_plainStream;
    CPortConfig m_portConfig;
    // Seconds a remote host stays marked down.
    DWORD m_maxTimeRemoteHostDown = 21600;
    DWORD m_currentHostIndex = 0;
    CRemoteHosts m_remoteHosts;
    // Local times of the job's start and of its submission to the spooler.
    CDateTime m_startTime;
    CDateTime m_submitTime;
    DWORD m_directPrinting = 0;
    DWORD m_isDirectNetUSB = 0;
    // The number of the job in this process, the "[%u]" of its log lines.
    DWORD m_jobSequence = 0;
    CString m_portName;
    CString m_printerName;
    CString m_printerLocalName;
    CString m_printerRemoteHost;
    // The document name without its extension.
    CString m_docName;
    CString m_userName;
    CString m_machineName;
    CString m_driverName;
    DWORD m_jobId = NoJobId;
    DWORD m_sessionId = NoSessionId;
    // Bytes taken for the current job, header records included.
    DWORD m_spoolSize = 0;
    // Set by the transport when it closes: bytes given to it, bytes put on
    // the wire, send operations.
    DWORD m_uncompressedSize = 0;
    DWORD m_compressedSpoolSize = 0;
    DWORD m_framesCount = 0;
    // Failed connection attempts after which a transport cancels the job,
    // fixed when the port is opened, and the consecutive failures so far.
    DWORD m_maxConnectRetries = 0;
    DWORD m_connectRetries = 0;
    // Consecutive jobs of the port whose connection to the agent broke
    // before their end; a job is restarted on a broken connection until
    // m_maxConnectRetries is reached, then cancelled.
    DWORD m_lostHandOvers = 0;
    // Cleared by a transport that has restarted or cancelled the current job
    // itself: the job's end then leaves it in the spooler as it is.
    BOOL m_releaseAtEnd = TRUE;
};
