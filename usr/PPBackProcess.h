#pragma once
// The agent's engine page, shown as "Trace": its job listener on the loopback
// interface and the socket notifications that fill the job list, the 250 ms
// timer that routes one finished job per tick in arrival order, and the
// routes to the workstation and to the PDF actions. The listener, routing,
// the workstation deliveries and the PDF actions each have a source file of
// their own.
#include <functional>
#include <map>
#include <memory>

#include "JobListener.h"
#include "PrintDatasUSRArray.h"
#include "QuorvaneSServer.h"
#include "UsrResourceIds.h"
#include "channels/IndWtsCtxApiQuorvane.h"
#include "foundation/DateTime.h"
#include "platform/mfc/Array.h"
#include "platform/mfc/Controls.h"
#include "platform/mfc/PropertyPage.h"
#include "platform/mfc/String.h"
#include "platform/shell/CommDlg.h"
#include "platform/win32/Types.h"
#include "platform/winsock/WinSock.h"
#include "printconfig/PortTypes.h"
#include "printconfig/PrintersList.h"

class CJSon;
class CPrintSvcClient;
class CPSQuorvaneUSR;
class CWndTip;

// The window message of the listener's and the connections' notifications.
constexpr UINT WM_QV_SOCKET_EVENT = 11025;
// Posted by the sheet once it is set up: the tasks after the start.
constexpr UINT WM_QV_POST_INIT = 11026;
// Posted by the listener's thread: connections for the page to take over.
constexpr UINT WM_QV_JOB_CONNECTION = 11027;
// A connection that has not sent its whole header by then is closed.
constexpr DWORD JOB_HEADER_TIMEOUT = 30000;
constexpr UINT_PTR BACKPROCESS_TIMER = 1;
constexpr UINT BACKPROCESS_TIMER_PERIOD = 250;

// Alert types of the reports (see printconfig/Alerts.h); 99001 never alerts.
constexpr UINT ALERT_MISC = 1;
constexpr UINT ALERT_PRINTERS_CREATION = 2;
constexpr UINT ALERT_THIN_CLIENT = 3;
constexpr UINT ALERT_QUORVANES = 4;
constexpr UINT ALERT_NONE = 99001;

// Report levels: 1 Info, 2 Warning, 3 Error (also an alert), 4 Debug.
constexpr int REPORT_INFO = 1;
constexpr int REPORT_WARNING = 2;
constexpr int REPORT_ERROR = 3;
constexpr int REPORT_DEBUG = 4;

class CPPBackProcess : public CPropertyPage
{
public:
    CPPBackProcess();
    ~CPPBackProcess() override;
    CPPBackProcess(const CPPBackProcess&) = delete;
    CPPBackProcess& operator=(const CPPBackProcess&) = delete;

    // The sheet whose language, start options and General page the engine
    // reads; without one (a page alone) the session's language and unchecked
    // boxes apply.
    void SetSheet(CPSQuorvaneUSR* sheet) { m_sheet = sheet; }
    // Ends the agent when a request to close it arrives; the sheet's own end
    // unless another is given.
    void SetCloseRequestHandler(std::function<void()> handler) { m_onCloseRequest = std::move(handler); }

    BOOL OnInitDialog() override;
    void DoDataExchange(CDataExchange* exchange) override;

    // Job listener and job records: print jobs are taken from the spooler's
    // account, from administrators and from the session's own user, requests
    // from the agent's own user only.
    BOOL CreateJobListener();
    void OnSocketEvent(SOCKET socket, LPARAM lParam);
    CPrintDatasUSRArray& GetJobs() { return m_jobs; }
    WORD GetNextJobNumber() const { return m_jobNumber; }
    void SetNextJobNumber(WORD number) { m_jobNumber = number; }
    const CString& GetLastErrorText() const { return m_lastError; }

    // Routing: the timer's step, which routes the first job of the list
    // once it is ready, and the decision for one job taken out of it.
    void RouteNextJob();
    void ComputePrintingDatas(CPrintDatasUSR& record);
    // "[NoDefaultPrinter]" when there is none.
    CString GetDefaultPrinterName();
    // "<server printer name=remote printer name>" entries, first match wins.
    CStringArray& GetPrinterMapping() { return m_printerMapping; }

    // Routes. Each reports its own outcome; routing looks at none of them.
    // converted: the PDF is the conversion's, removed once delivered unless
    // intermediate files are kept; a send-to file is the user's own and stays.
    virtual void PrintPDFOnStation(LPCTSTR pdfPath, LPCTSTR printer, int copies, BOOL converted = FALSE);
    // The wait after each print request: tempoPrint ms per 1000 bytes.
    static DWORD ComputePrintWait(DWORD tempoPrint, DWORD pdfSize);
    virtual void PrintRawOnStation(LPCTSTR spoolPath, const CPrintDatasUSR& record, LPCTSTR printer);
    virtual void PrintThroughClientChannel(LPCTSTR spoolPath, const CPrintDatasUSR& record);
    // A job for a print server: the port's server and printer, else the
    // user's choice among the print-server printers found at logon.
    virtual void PrintOnServer(LPCTSTR spoolPath, const CPrintDatasUSR& record);
    // One connection to the server ("host[:port]") that prints the file raw
    // (direct) or as a PDF with its copies.
    void SendToServer(LPCTSTR server, LPCTSTR printer, LPCTSTR documentName, LPCTSTR filePath, BOOL direct,
                      DWORD copies);
    virtual void ConvertAndArchive(LPCTSTR spoolPath, const CPrintDatasUSR& record);
    // form 0: the PostScript job of the record, converted first; form 1: the
    // file given, used as it is.
    virtual void DoPDFAction(LPCTSTR filePath, int form, LPCTSTR spoolPath, const CPrintDatasUSR* record);
    // The PDF beside the job file and the copies the job asks for; the job
    // file is deleted unless the General page keeps intermediate files.
    BOOL ConvertPSToPDF(LPCTSTR spoolPath, const CPrintDatasUSR& record, LPCTSTR pdfPassword, CString& pdfPath,
                        int& copies);

    // Logs the text at the level and, at REPORT_ERROR, sends it as an alert
    // of the type; the message comes in the agent's language, without prefix.
    void ReportMessage(UINT alertType, int level, int messageId, ...);
    void ReportText(UINT alertType, int level, LPCTSTR format, ...) __attribute__((format(printf, 4, 5)));

    // The session interface and its first-generation channel.
    CIndWtsCtxApiQuorvane& GetChannel() { return m_channel; }
    // "QUORVANEWORKDIR", or "QOROLDWORKDIR" with an old client.
    void SetStationWorkDirVariable(LPCTSTR name) { m_stationWorkDirVariable = name; }
    const CString& GetStationWorkDirVariable() const { return m_stationWorkDirVariable; }

    // The user's printers: what the print servers and the workstation list
    // for the user at logon, and the printers the local print service creates
    // from them and removes again.
    TPrinterArray& GetUserPrinters() { return m_userPrinters; }
    // creationStarted: the discovered printers were to be created. The names
    // of the printers and ports created are appended, comma-separated.
    BOOL CreateUserPrinters(BOOL& creationStarted, BOOL alertUsers, CString& printersCreated,
                            CString& portsCreated);
    BOOL CreatePrinterOnLocalService(LPCTSTR clientName, LPCTSTR server, LPCTSTR printerName, LPCTSTR driverName,
                                     BOOL directPrinting, LPCTSTR portProvided, PortType portType, BOOL alertUsers,
                                     CString& portUsed, CString& createdName);
    // The terminal printers that a Linux workstation's client lists.
    BOOL CreateLinuxClientPrinters(BOOL alertUsers, CString& printersCreated);
    BOOL CreateTerminalPrinters(LPCTSTR clientName, DWORD sessionId, const CJSon& printers, BOOL showErrors,
                                CString& printersCreated);
    // Removes what the user's settings record as created, at the start and
    // at the end of the agent.
    void DestroyUserPrinters();

    // The tasks after the start, once: the workstation's greeting, the
    // send-to shortcut, the user's printers and the default printer.
    LRESULT PostInitTasks();
    void CreateSendToLink();
    void RemoveSendToLink();
    CString GetSendToLinkPath();
    void HideWaitingMessage();

    // The test-print button: the print dialog, then the test page as a
    // document of its own on the printer chosen.
    void PrintTestPage();

    // The connection number of the next print-service connection of the
    // process: 1 for the first.
    static int NextConnectionNumber();
    // Connects the client with the reply time-out and the next connection
    // number; on failure the reason is the client's last-error text.
    static BOOL ConnectService(CPrintSvcClient& client, const CString& host, const CString& port);
    // The catalogue text with its Error prefix, reported with the alert type
    // and, when asked, shown to the user in an error box.
    void ReportServiceError(UINT alertType, BOOL showToUser, int messageId, ...);
    // The reply time-out of the print-service connections, in seconds.
    static DWORD GetServiceReplyTimeout();
    // The user and account identifier that requests to the print service
    // name: the process token's, which the session's environment cannot
    // change.
    static CString GetAccountUserName();
    static BOOL GetAccountSidText(CString& sidText);
    // The session of the agent's own process, which its port and the
    // print service's user printers are numbered by.
    static DWORD GetAgentSessionId();

    // What the engine reads of its sheet.
    DWORD GetLanguage() const;
    // The General page's check boxes 1015, 1016 and 1017.
    BOOL IsDisplayOnServer() const;
    BOOL IsNoStationCommunication() const;
    BOOL IsKeepIntermediateFile() const;

protected:
    DECLARE_MESSAGE_MAP()
    void OnTimer(UINT_PTR id);
    void OnDestroy();
    void OnLogFile();
    void OnLogDirectory();
    void OnDefaultPrinterChange();
    LRESULT OnSocketMessage(WPARAM wParam, LPARAM lParam);
    LRESULT OnJobConnectionMessage(WPARAM wParam, LPARAM lParam);
    LRESULT OnPostInitMessage(WPARAM wParam, LPARAM lParam);

private:
    // Listener.
    // The connections the listener's thread has accepted or lost.
    void TakeConnections();
    // Connections that have not sent their whole header in time are closed,
    // after what has come meanwhile has been read.
    void CloseIdleConnections();
    // A job that cannot be taken is never lost in silence: the log, the
    // alert of its type and, when the users are to be told, an error box.
    void ReportLostJob(const CString& reason);
    void OnRead(SOCKET socket);
    void OnClose(SOCKET socket);
    // Bytes just read go into the header, which starts the job once it is
    // whole, or into the job file; FALSE when the job has been failed.
    BOOL TakeBytes(SOCKET socket, CPrintDatasUSR* record, const BYTE* bytes, int count);
    // The header is whole: what it asks for happens.
    BOOL StartJob(CPrintDatasUSR& record);
    // Closes the connection and the file of a job that cannot go on and
    // takes it out of the list, so that the jobs behind it are routed.
    void FailJob(CPrintDatasUSR* record);
    // A print job whose connection broke before the job's end (its sender
    // died or reset it), reported as a lost job since it is not printed.
    // Requests and connections without a job have their own reports.
    void ReportLostJob(const CPrintDatasUSR& record, const CString& error);
    // The account the spooler runs as; empty when it cannot be told, which
    // refuses every print job.
    CString GetSpoolerAccount();
    BOOL MayHandOverJobs(const CString& account);

    // Start-up, timer and routing.
    void CreateServerPdfDirectory();
    void FillDefaultPrinters();
    void DumpDiagnostics();
    void PurgeLogFiles();
    // The printer the job goes to on the workstation, or empty.
    CString MapPrinter(const CPrintDatasUSR& record);
    BOOL SaveOriginalPS(const CString& spoolPath);
    // One of the first 100 lines holds "%!PS-Adobe-3.0", in any letter case.
    BOOL IsPostScriptFile(const CString& path);
    void RoutePostScript(const CString& spoolPath, const CPrintDatasUSR& record, const CString& mappedPrinter);
    void RouteRaw(const CString& spoolPath, const CPrintDatasUSR& record, const CString& mappedPrinter);
    // The log file of the "DefaultAppender", or empty after the warning box.
    CString GetLogFilePath();

    void Report(UINT alertType, int level, const CString& text);
    // The copies of a PDF at the client's compatibility level, over the
    // channel opened for them.
    void DeliverPdf(const CString& pdf, const CString& printer, int copies, int level, DWORD size);
    void DeliverRaw(const CString& spool, const CPrintDatasUSR& record, const CString& target, int level);
    void StreamToClientPrinter(const CString& spool, const CPrintDatasUSR& record);
    // A job file that has left the agent goes, unless the General page keeps
    // intermediate files.
    void RemoveJobFile(const CString& spool);
    void ShowError(const CString& text);

    CPSQuorvaneUSR* m_sheet = nullptr;
    std::function<void()> m_onCloseRequest;
    CString m_ownAccount;
    CPrintDatasUSRArray m_jobs;
    CJobListener m_listener;
    std::map<SOCKET, DWORD> m_headerDeadlines;   // tick counts, by connection
    BOOL m_showingLostJob = FALSE;               // one box at a time
    WORD m_jobNumber = 1;
    CString m_lastError;

    CDateTime m_startTime;
    CString m_startupPath;
    int m_dumpTicks = 0;     // every 41st tick writes the dumps
    int m_purgeTicks = 0;    // every 481st tick purges the old log files
    CStringArray m_printerMapping;
    CIndWtsCtxApiQuorvane m_channel;
    CString m_stationWorkDirVariable = "QUORVANEWORKDIR";
    DWORD m_copyCounter = 0;      // numbers the PDFs of compatibility level 1
    CString m_lastSaveDirectory;  // where the last PDF was saved as
    CEdit m_logEdit;
    CComboBox m_defaultPrinter;

    TPrinterArray m_userPrinters;
    CString m_chosenServer;
    CString m_chosenPrinter;
    std::unique_ptr<CWndTip> m_waitingTip;
};

// The archive server files the file under the user's account identifier.
void ArchiveFile(CPPBackProcess* engine, LPCTSTR filePath, const CPrintDatasUSR& record, DWORD pageCount);

// One page of the agent's printer test (page of pageCount) on the printer
// the dialog chose, drawn on dc between its own start and end of page.
void DrawTestPage(CPPBackProcess* engine, int page, int pageCount, const PRINTDLG& dialog, HDC dc);

// The printers the servers list for the user, filtered, with the server and
// label that listed them; always TRUE.
BOOL GetUserPrintersFromServers(CPPBackProcess* engine, TQuorvaneSServerArray& servers, TPrinterArray& printers,
                                CString& serversUsed, BOOL alertUsers);
// TRUE when any filter exists.
BOOL LoadPrinterFilters(CStringArray& exclusionFilters, CStringArray& inclusionFilters);

// mode 1: the name to remember; mode 0: the present printer a remembered
// name stands for.
CString NormalizeDefaultPrinterName(LPCTSTR name, int mode);

// The entries that Windows keeps in the user's registry for printers that no
// longer exist.
void DeleteNonUserPrintersInRegistry(CPPBackProcess* engine);
void DeleteUnusedPrinterEntries(CPPBackProcess* engine, const CStringArray& presentPrinters, LPCTSTR keyPath,
                                BOOL simulation);
