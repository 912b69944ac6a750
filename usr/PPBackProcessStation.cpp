// The engine's deliveries to the user's workstation over the session's
// first-generation channel: a PDF copied there and printed by its reader, a
// raw job copied there (or sent on to a network or USB printer the
// workstation reaches), and a raw job streamed compressed to one of its
// Windows printers. Each opens the channel, does its work and closes it.
#include <algorithm>

#include "PPBackProcess.h"
#include "PSConversion.h"
#include "PrintParameters.h"
#include "foundation/DateTime.h"
#include "foundation/ErrorText.h"
#include "foundation/PathUtil.h"
#include "logging/LogSafeText.h"
#include "messages/MessageText.h"
#include "platform/win32/File.h"
#include "platform/win32/Time.h"
#include "printconfig/PortTypes.h"
#include "printconfig/PortsBandwidth.h"
#include "settings/QuorvaneSettings.h"

using namespace CQuorvaneCommon;

namespace {

// Compatibility levels of the workstation's client program: 1 and 2 read a
// PDF written to a server drive that maps theirs, 3 speaks the protocol.
constexpr int LEVEL_MAPPED_COUNTER = 1;
// Level 1 gets a numbered PDF and a request of counter and directory; level 2 gets a time-stamped
// PDF and the print options in the request.
constexpr int LEVEL_MAPPED_PARAMETERS = 2;
// The one level DeliverRaw accepts. DeliverPdf reports any value outside 1 to 3 as unsupported.
constexpr int LEVEL_PROTOCOL = 3;

// The print-request field that carries the DDE flag for a PDF says raw data.
constexpr unsigned RAW_DATA_MODE = 2;

// The result also decides who removes the file: after ShownOnServer the callers leave it alone,
// after the other two they clean up.
enum class EStationEntry { Deliver, ShownOnServer, NoCommunication };

// What both file deliveries do first: the client's level, then the General
// page's choices, which may keep the file away from the workstation.
EStationEntry EnterStationDelivery(CPPBackProcess& page, LPCTSTR filePath, int& level)
{
    level = SessionValueQuorvaneUSRClientCompatibility();
    page.ReportMessage(ALERT_NONE, REPORT_DEBUG, MSG_USR_CLIENT_COMPATIBILITY, level);
    if (page.IsDisplayOnServer()) {
        page.DoPDFAction(filePath, 1, "", nullptr);
        return EStationEntry::ShownOnServer;
    }
    if (page.IsNoStationCommunication()) {
        page.ReportMessage(ALERT_NONE, REPORT_DEBUG, MSG_USR_NO_DIALOG_USERS_STATION);
        return EStationEntry::NoCommunication;
    }
    return EStationEntry::Deliver;
}

// A failed open leaves the system's error text in the channel.
BOOL OpenStationChannel(CPPBackProcess& page)
{
    CIndWtsCtxApiQuorvane& channel = page.GetChannel();
    if (!channel.OpenChannel(CurrentSessionId)) {
        page.ReportMessage(ALERT_THIN_CLIENT, REPORT_ERROR, MSG_USR_UNABLE_OPEN_VIRTUAL_CHANNEL,
                           (LPCTSTR)channel.GetLastErrorText());
        return FALSE;
    }
    page.ReportMessage(ALERT_NONE, REPORT_INFO, MSG_USR_SENDING_DATAS_STATION);
    return TRUE;
}

// A failed close is reported and nothing more: the job's outcome has been settled by then.
void CloseStationChannel(CPPBackProcess& page)
{
    if (page.GetChannel().CloseChannel())
        page.ReportMessage(ALERT_NONE, REPORT_DEBUG, MSG_USR_VIRTUAL_CHANNEL_CLOSED);
    else
        page.ReportMessage(ALERT_THIN_CLIENT, REPORT_ERROR, MSG_USR_UNABLE_CLOSE_VIRTUAL_CHANNEL);
}

// The limit of file copies over the channel, and its log line.
DWORD ReportBandwidth(CPPBackProcess& page, LPCTSTR printer)
{
    const int setting = SessionValueQuorvaneUSRBandWidth();
    // Zero and negative settings both become 0, which is logged as unlimited; 512 is logged as
    // "512 Kb/s". Without the test, a cast of -1 would give a limit of over four billion.
    const DWORD bandwidth = setting > 0 ? DWORD(setting) : 0;
    CString text;
    if (bandwidth == 0)
        text = FormatPlainMessageText(page.GetLanguage(), MSG_UNLIMITED);
    else
        text.Format("%u Kb/s", (unsigned)bandwidth);
    page.ReportMessage(ALERT_NONE, REPORT_DEBUG, MSG_USR_CHOOSEN_BANDWIDTH, (LPCTSTR)text);
    if (printer && *printer)
        page.ReportMessage(ALERT_NONE, REPORT_DEBUG, MSG_USR_MAPPED_PRINTER, printer);
    return bandwidth;
}

// Whole seconds since the start, at least 1, and the time as text.
DWORD ElapsedSeconds(const CDateTime& start, CString& text)
{
    CDateTime spent(-1);
    spent.SetToDifference(start);
    text = spent.Format(1, "+");
    // Callers divide by this value, so a copy that ends within the same second must not yield 0.
    return std::max<DWORD>(1, spent.GetTotalSeconds());
}

void ReportCopySpeed(CPPBackProcess& page, LPCTSTR target, DWORD size, const CDateTime& start)
{
    CString duration;
    const DWORD seconds = ElapsedSeconds(start, duration);
    // A file of 4,000,000 bytes copied in 8 seconds gives 4,000,000 / 8 / 1000 * 10 = 5000. As
    // times under one second count as 1, small files show a lower speed than they really had.
    page.ReportMessage(ALERT_NONE, REPORT_DEBUG, MSG_USR_FILE_COPIED_STATION_DURATION_SPEED_KBITS, target,
                       (LPCTSTR)duration, double(size) / double(seconds) / 1000.0 * 10.0);
}

// The path of a server file in the client's work directory.
CString StationWorkPath(const CString& variable, LPCTSTR localPath)
{
    // With the variable "WORK" and the local file "C:\spool\a.pdf" the result is "%WORK%\a.pdf".
    // The variable belongs to the workstation, so its name is left unexpanded here.
    return "%" + variable + "%\\" + GetPathPart(localPath, PathPartFileName);
}

// The name of a level-2 PDF: the local time down to the millisecond.
CString TimeStampedPdfName()
{
    SYSTEMTIME now;
    GetLocalTime(&now);
    CString name;
    // Padding keeps the stamp at 17 digits: the time 9:05:07 and 42 milliseconds ends it with
    // "090507042". Two names made within the same millisecond would be equal.
    name.Format("Quorvane.%04u%02u%02u%02u%02u%02u%03u.pdf", now.wYear, now.wMonth, now.wDay, now.wHour, now.wMinute,
                now.wSecond, now.wMilliseconds);
    return name;
}

// Copies the PDF over the server drive that maps the workstation's; the
// failure text for the user, when it fails.
BOOL CopyToMappedDrive(CPPBackProcess& page, const CString& pdf, const CString& serverPath, DWORD size,
                       CString& failure)
{
    const CDateTime start(-1);
    // FALSE lets the copy replace a file of the same name. The system's error text is fetched
    // while the message is built, before the report can change the thread's last error.
    if (!CopyFileA(pdf, serverPath, FALSE)) {
        failure = FormatPlainMessageText(page.GetLanguage(), MSG_USR_UNABLE_COPY_FILE, (LPCTSTR)pdf,
                                         (LPCTSTR)serverPath, ::GetLastErrorText());
        page.ReportText(ALERT_NONE, REPORT_ERROR, "%s", (LPCTSTR)failure);
        return FALSE;
    }
    ReportCopySpeed(page, serverPath, size, start);
    return TRUE;
}

// The older clients read the request as one raw text with its zero byte.
BOOL WriteMappedRequest(CPPBackProcess& page, const CString& request)
{
    // GetLength leaves out the ending zero, which the client expects: a request of 11 characters
    // is sent as 12 bytes, and the written count is compared with 12.
    const DWORD length = DWORD(request.GetLength()) + 1;
    page.ReportMessage(ALERT_NONE, REPORT_DEBUG, MSG_USR_PRINTING_COMMAND_SEND, (LPCTSTR)request);
    DWORD written = 0;
    const BOOL ok = page.GetChannel().WriteChannel(reinterpret_cast<const BYTE*>((LPCTSTR)request), length, written);
    // Taken before any report is made, since later calls may overwrite the thread's last error.
    const DWORD error = ok ? ERROR_SUCCESS : GetLastError();
    // A failed write that left no error code goes on to the count check, which reports the bytes
    // written instead of an empty system message.
    if (!ok && error != ERROR_SUCCESS) {
        page.ReportMessage(ALERT_THIN_CLIENT, REPORT_ERROR, MSG_USR_UNABLE_WRITE_VIRTUAL_CHANNEL,
                           GetSystemErrorText(error));
        return FALSE;
    }
    if (written != length) {
        page.ReportMessage(ALERT_THIN_CLIENT, REPORT_ERROR, MSG_USR_BYTES_WRITTEN_INSTEAD, (int)written,
                           (unsigned)length);
        return FALSE;
    }
    page.ReportMessage(ALERT_NONE, REPORT_INFO, MSG_USR_DATA_HAS_BEEN_SENT_STATION);
    return TRUE;
}

// The level 3 counterpart of WriteMappedRequest, for PDF and raw jobs alike. FilePrint takes the
// request as text, so no length or zero byte is handled here.
BOOL SendPrintRequest(CPPBackProcess& page, const CString& request)
{
    page.ReportMessage(ALERT_NONE, REPORT_DEBUG, MSG_USR_PRINTING_COMMAND_SEND, (LPCTSTR)request);
    if (!page.GetChannel().FilePrint(request)) {
        page.ReportMessage(ALERT_THIN_CLIENT, REPORT_ERROR, MSG_USR_UNABLE_WRITE_VIRTUAL_CHANNEL, ::GetLastErrorText());
        return FALSE;
    }
    page.ReportMessage(ALERT_NONE, REPORT_INFO, MSG_USR_DATA_HAS_BEEN_SENT_STATION);
    return TRUE;
}

// The workstation's reader gets the time to print before the next request.
void WaitAfterPrintRequest(CPPBackProcess& page, DWORD milliseconds)
{
    page.ReportMessage(ALERT_NONE, REPORT_DEBUG, MSG_USR_EXECUTING_PRINTING_TEMPORISATION_MS, (unsigned)milliseconds);
    // Blocks the calling thread for the full time; nothing ends the wait early.
    Sleep(milliseconds);
}

} // namespace

DWORD CPPBackProcess::ComputePrintWait(DWORD tempoPrint, DWORD pdfSize)
{
    // A 64-bit product: a large PDF must not wrap to a short wait, and the
    // result stays below INFINITE, which would never end.
    const ULONGLONG wait = ULONGLONG(tempoPrint) * pdfSize / 1000;
    return DWORD(std::min<ULONGLONG>(wait, INFINITE - 1));
}

// Delivers the PDF and then removes it, but only if the caller says it was made by conversion; a
// PDF that came from elsewhere is left in place. Removal follows failed deliveries as well. Null
// paths are treated as empty strings.
void CPPBackProcess::PrintPDFOnStation(LPCTSTR pdfPath, LPCTSTR printer, int copies, BOOL converted)
{
    const CString pdf = pdfPath ? pdfPath : "";
    const CString target = printer ? printer : "";
    DWORD size = 0;
    // An unreadable size counts as 0, which makes the computed print wait 0 too; the delivery is
    // still tried.
    if (!FindFileSize(pdf, size))
        size = 0;

    int level = 0;
    const EStationEntry entry = EnterStationDelivery(*this, pdf, level);
    if (entry == EStationEntry::Deliver)
        DeliverPdf(pdf, target, copies, level, size);
    // The PDF actions may still be reading it (an opened reader): they own it.
    if (converted && entry != EStationEntry::ShownOnServer) {
        CPSConversion conversion(GetLanguage(), GetSafeHwnd(), m_startupPath);
        // The keep setting has to reach the conversion object before the removal call, as this
        // object is new and knows nothing of the page's choice.
        conversion.SetKeepIntermediateFiles(IsKeepIntermediateFile());
        conversion.RemoveConvertedFile(pdf);
    }
}

// Checks what the level needs, opens the channel once, sends one print request per copy and closes
// the channel. Returns before the open need no close; after it, all paths, including the break on
// a failed transfer, lead to the close at the end.
void CPPBackProcess::DeliverPdf(const CString& pdf, const CString& printer, int copies, int level, DWORD size)
{
    // Levels 1 and 2 depend on the mapped drive of a Citrix session, so other sessions are refused
    // before anything is copied.
    if ((level == LEVEL_MAPPED_COUNTER || level == LEVEL_MAPPED_PARAMETERS) && !m_channel.IsIca()) {
        ReportMessage(ALERT_MISC, REPORT_ERROR, MSG_ONLY_CITRIX_API_SUPPORTED_PROGRAM_VERSION);
        return;
    }
    if (!m_channel.IsStarted()) {
        ReportMessage(ALERT_MISC, REPORT_ERROR, MSG_USR_VC_COMM_API_NOT_LOADED);
        return;
    }

    // Negative settings become 0 before the cast; otherwise -1 would turn into 4,294,967,295
    // milliseconds.
    const DWORD tempoPrint = DWORD(std::max(0, SessionValueQuorvaneUSRTempoPrint()));
    const DWORD tempoPreview = DWORD(std::max(0, SessionValueQuorvaneUSRTempoPreview()));
    const DWORD tempoARToTop = DWORD(std::max(0, SessionValueQuorvaneUSRTempoARToTop()));
    const unsigned ddePrint = SessionValueQuorvaneUSRDDEPrint() ? 1 : 0;
    // Computed once, because all copies print the same file.
    const DWORD printWait = ComputePrintWait(tempoPrint, size);
    ReportMessage(ALERT_NONE, REPORT_DEBUG, MSG_USR_PRINT_TIMEOUT_MS_KB_SLEEPING_TIME, (unsigned)tempoPrint,
                  (unsigned)printWait);
    ReportMessage(ALERT_NONE, REPORT_DEBUG, MSG_USR_PREVIEW_TIMEOUT_MS, (unsigned)tempoPreview);
    ReportMessage(ALERT_NONE, REPORT_DEBUG, MSG_USR_SEARCH_AR_WINDOW_TIMEOUT_MS, (unsigned)tempoARToTop);
    ReportMessage(ALERT_NONE, REPORT_DEBUG, MSG_USR_DDE_PRINT, ddePrint ? "yes" : "no");
    ReportMessage(ALERT_NONE, REPORT_DEBUG, MSG_USR_CLIENT_PROTOCOL_CLIENT_BUILD, m_channel.GetClientProtocolName(),
                  (unsigned)m_channel.GetClientBuildNumber());

    if (!OpenStationChannel(*this))
        return;

    const BOOL mapped = level == LEVEL_MAPPED_COUNTER || level == LEVEL_MAPPED_PARAMETERS;
    CPrintParameters parameters(GetLanguage());
    // At level 3 the file travels once and later copies only repeat the request. The mapped levels
    // copy it anew under another name for each copy.
    BOOL putDone = FALSE;
    // With a count of 0 or less the loop is skipped: the channel is opened and closed and nothing
    // prints.
    for (int copy = 1; copy <= copies; ++copy) {
        ReportMessage(ALERT_NONE, REPORT_DEBUG, MSG_USR_PRINTING_COPY_NUMBER, copy);
        BOOL sent = FALSE;
        CString stationPath, request;
        if (mapped) {
            CString serverPath;
            if (level == LEVEL_MAPPED_COUNTER) {
                CString name;
                name.Format("Quorvane%u.pdf", (unsigned)m_copyCounter);
                parameters.BuildMappedPdfPaths(name, serverPath, stationPath);
                // Counter 12 gives the file "Quorvane12.pdf" and a request of "12&" and the
                // station directory. The file name itself isn't sent, so the number in the request
                // must be the one used in the name.
                request.Format("%u&%s", (unsigned)m_copyCounter, (LPCTSTR)GetPathPart(stationPath, PathPartDirectory));
            } else {
                CString options, printConfig, reader;
                parameters.BuildPrintParameters(TimeStampedPdfName(), options, printConfig, reader, serverPath,
                                                stationPath);
                // Fields are told apart by position between the question marks, so an empty option
                // still needs its place.
                request.Format("%s?%s?%s?%u?%u", (LPCTSTR)options, (LPCTSTR)printConfig, (LPCTSTR)reader,
                               (unsigned)tempoPreview, ddePrint);
            }
            ReportMessage(ALERT_NONE, REPORT_DEBUG, MSG_USR_MAPPEDS_PDF_FILE, (LPCTSTR)serverPath);
            ReportMessage(ALERT_NONE, REPORT_DEBUG, MSG_USR_STATIONS_PDF_FILE, (LPCTSTR)stationPath);
            CString failure;
            // A failed copy sends no request and skips the wait, but the loop goes on with the
            // next copy, unlike a failed PutFile below.
            if (CopyToMappedDrive(*this, pdf, serverPath, size, failure))
                sent = WriteMappedRequest(*this, request);
            else
                ShowError(failure);
            // Advanced even after a failure, so the next copy or job doesn't reuse the number.
            if (level == LEVEL_MAPPED_COUNTER)
                ++m_copyCounter;
        } else if (level == LEVEL_PROTOCOL) {
            const DWORD bandwidth = ReportBandwidth(*this, printer);
            stationPath = StationWorkPath(m_stationWorkDirVariable, pdf);
            if (!putDone) {
                const CDateTime start(-1);
                CString error;
                if (!m_channel.PutFile(pdf, stationPath, bandwidth, error)) {
                    const CString text =
                        FormatPlainMessageText(GetLanguage(), MSG_USR_UNABLE_COPY_FILE_USING_VIRTUAL_CHANNEL,
                                               (LPCTSTR)pdf, (LPCTSTR)GetPathPart(pdf, PathPartFileName),
                                               (LPCTSTR)error);
                    ReportText(ALERT_NONE, REPORT_ERROR, "%s", (LPCTSTR)text);
                    ShowError(text);
                    // Without the file on the workstation no copy can print.
                    break;
                }
                putDone = TRUE;
                ReportCopySpeed(*this, stationPath, size, start);
            }
            CString options, printConfig, reader;
            parameters.BuildStationPrintParameters(stationPath, options, printConfig, reader);
            // Adds two fields to the level 2 layout: the window time-out and, last, the printer.
            // DeliverRaw builds the same seven fields, so a change of order must be made in both
            // places.
            request.Format("%s?%s?%s?%u?%u?%u?%s", (LPCTSTR)options, (LPCTSTR)printConfig, (LPCTSTR)reader,
                           (unsigned)tempoPreview, ddePrint, (unsigned)tempoARToTop, (LPCTSTR)printer);
            sent = SendPrintRequest(*this, request);
        } else {
            ReportMessage(ALERT_THIN_CLIENT, REPORT_ERROR, MSG_USR_CLIENT_COMPATIBILITY_NOT_SUPPORTED_VERSION, level);
            continue;
        }
        // The wait comes after the last copy as well, which gives the reader time before the
        // channel closes and the caller removes the converted PDF.
        if (sent && printWait != 0)
            WaitAfterPrintRequest(*this, printWait);
        if (sent && level == LEVEL_PROTOCOL) {
            DWORD exists = 0;
            m_channel.IsFileExist(stationPath, exists);
        }
    }
    CloseStationChannel(*this);
}

// The order matters: archiving reads the spool file, so it comes before the delivery and before
// the removal at the end. The archive is served even when the General page keeps the file from the
// workstation.
void CPPBackProcess::PrintRawOnStation(LPCTSTR spoolPath, const CPrintDatasUSR& record, LPCTSTR printer)
{
    const CString spool = spoolPath ? spoolPath : "";
    const CString target = printer ? printer : "";
    ReportText(ALERT_NONE, REPORT_DEBUG, "Printing raw file '%s' on station (PortType:%s)...", (LPCTSTR)spool,
               GetPortTypeName(PortType(record.Header.PortType)));
    if (record.Header.Flags & USR_FLAG_ARCHIVED)
        ArchiveFile(this, spool, record, 1);

    int level = 0;
    const EStationEntry entry = EnterStationDelivery(*this, spool, level);
    if (entry == EStationEntry::Deliver)
        DeliverRaw(spool, record, target, level);
    // Delivered or not, the job has left the agent; the PDF actions may
    // still be reading a file shown on the server: they own it.
    if (entry != EStationEntry::ShownOnServer)
        RemoveJobFile(spool);
}

// Both checks come before the open, so a refused job leaves the channel untouched. After the open,
// success and failure both reach the close at the end.
void CPPBackProcess::DeliverRaw(const CString& spool, const CPrintDatasUSR& record, const CString& target, int level)
{
    if (level != LEVEL_PROTOCOL) {
        ReportMessage(ALERT_MISC, REPORT_ERROR, MSG_USR_CLIENT_COMPATIBILITY_NOT_SUPPORTED_VERSION, level);
        return;
    }
    if (!m_channel.IsStarted()) {
        ReportMessage(ALERT_MISC, REPORT_ERROR, MSG_USR_VC_COMM_API_NOT_LOADED);
        return;
    }
    if (!OpenStationChannel(*this))
        return;

    const DWORD bandwidth = ReportBandwidth(*this, target);
    const CString stationPath = StationWorkPath(m_stationWorkDirVariable, spool);
    CPrintParameters parameters(GetLanguage());
    CString options, printConfig, reader;
    parameters.BuildStationPrintParameters(stationPath, options, printConfig, reader);

    CString error;
    // NetFile takes the printer as its target and finishes the job in one call. The other branch
    // needs two steps: a copy to the work directory, then a request to print it.
    if (record.Header.IsDirectNetUSB) {
        DWORD bytesRead = 0, bytesSent = 0;
        if (m_channel.NetFile(spool, target, bandwidth, bytesRead, bytesSent, error)) {
            ReportMessage(ALERT_NONE, REPORT_DEBUG, MSG_USR_FILE_USING_VIRTUAL_CHANNEL_OK, (LPCTSTR)spool,
                          (LPCTSTR)target);
        } else {
            const CString text = FormatPlainMessageText(GetLanguage(), MSG_USR_UNABLE_SEND_FILE_USING_VIRTUAL_CHANNEL,
                                                        (LPCTSTR)spool, (LPCTSTR)target, (LPCTSTR)error);
            ReportText(ALERT_NONE, REPORT_ERROR, "%s", (LPCTSTR)text);
            ShowError(text);
        }
    } else {
        const CDateTime start(-1);
        if (m_channel.PutFile(spool, stationPath, bandwidth, error)) {
            // Only the speed line uses the size; if it can't be read the speed shows as 0 and
            // printing goes on.
            DWORD size = 0;
            FindFileSize(spool, size);
            ReportCopySpeed(*this, stationPath, size, start);
            CString request;
            // For the printer "P1" the request ends in "?0?2?0?P1": no preview time, 2 in the DDE
            // place to mark raw data, no window time-out, then the printer.
            request.Format("%s?%s?%s?%u?%u?0?%s", (LPCTSTR)options, (LPCTSTR)printConfig, (LPCTSTR)reader, 0u,
                           RAW_DATA_MODE, (LPCTSTR)target);
            SendPrintRequest(*this, request);
        } else {
            const CString text = FormatPlainMessageText(GetLanguage(), MSG_USR_UNABLE_COPY_FILE_USING_VIRTUAL_CHANNEL,
                                                        (LPCTSTR)spool, (LPCTSTR)GetPathPart(spool, PathPartFileName),
                                                        (LPCTSTR)error);
            ReportText(ALERT_NONE, REPORT_ERROR, "%s", (LPCTSTR)text);
            ShowError(text);
        }
    }
    CloseStationChannel(*this);
}

// Doesn't ask for the client level or the General page's choices, unlike the two file deliveries.
// The spool is removed whether or not the stream succeeded, so a failed job can't be sent again
// from it unless intermediate files are kept.
void CPPBackProcess::PrintThroughClientChannel(LPCTSTR spoolPath, const CPrintDatasUSR& record)
{
    const CString spool = spoolPath ? spoolPath : "";
    ReportText(ALERT_NONE, REPORT_INFO,
               "Sending spool to '%s' (DocName:'%s') through client channel (RemotePrinter:'%s')",
               record.Header.PrinterName, (LPCTSTR)LogSafeText(record.Header.DocName), record.Header.RemotePrinter);
    StreamToClientPrinter(spool, record);
    RemoveJobFile(spool);
}

void CPPBackProcess::RemoveJobFile(const CString& spool)
{
    if (IsKeepIntermediateFile())
        return;
    // A file that is already gone counts as removed. Other failures give a warning and don't
    // change the outcome of the job.
    if (!DeleteFileA(spool) && GetLastError() != ERROR_FILE_NOT_FOUND)
        ReportText(ALERT_NONE, REPORT_WARNING, "Unable to delete file '%s' (%s)", (LPCTSTR)spool,
                   ::GetLastErrorText());
}

// Sends the spool with a limit chosen by the client's address, not by the session's bandwidth
// setting that ReportBandwidth reads for file copies.
void CPPBackProcess::StreamToClientPrinter(const CString& spool, const CPrintDatasUSR& record)
{
    if (!m_channel.IsStarted()) {
        ReportMessage(ALERT_MISC, REPORT_ERROR, MSG_USR_VC_COMM_API_NOT_LOADED);
        return;
    }
    if (!OpenStationChannel(*this))
        return;

    DWORD address = 0;
    if (!m_channel.GetClientIpAddress(address, CurrentSessionId))
        address = 0;
    DWORD limit = 0;
    CString entry;
    // The address is in network byte order: the lookup needs it converted to host order, while
    // in_addr below takes it as it came. If the address can't be obtained, the lookup is made with
    // 0.
    if (FindPortBandwidth(ntohl(address), limit, &entry)) {
        in_addr client;
        client.s_addr = address;
        ReportText(ALERT_NONE, REPORT_INFO,
                   "Client IP address '%s' matches with '%s' entry. Max. bandwidth will be set to %u Kb/s.",
                   inet_ntoa(client), (LPCTSTR)entry, (unsigned)limit);
    } else {
        // Puts back 0 when no entry matches, whatever the lookup may have left in the variable.
        limit = 0;
    }

    const CDateTime start(-1);
    DWORD bytesRead = 0, bytesSent = 0;
    CString error;
    if (m_channel.PrintFile(spool, record.Header.RemotePrinter, record.Header.DocName, TRUE, limit, bytesRead,
                           bytesSent, error)) {
        CString spent;
        const DWORD seconds = ElapsedSeconds(start, spent);
        // The share saved by compression: 1000 bytes read and 250 sent give 75. An empty spool is
        // set to 100 to avoid dividing by zero, and data that grew gives a negative figure.
        const double gain = bytesRead == 0 ? 100.0 : 100.0 - 100.0 * double(bytesSent) / double(bytesRead);
        ReportText(ALERT_NONE, REPORT_INFO,
                   "Spool successfully printed on 'client://%s' Size:%u bytes (inflate:%u bytes), Time spent:%ss, "
                   "CompressionRatio:%0.2lf%% Speed:%0.3lf Kb/s (max. speed:%u Kb/s)",
                   record.Header.RemotePrinter, (unsigned)bytesSent, (unsigned)bytesRead, (LPCTSTR)spent, gain,
                   double(bytesSent) / double(seconds) / 1000.0 * 10.0, (unsigned)limit);
    } else {
        ReportText(ALERT_THIN_CLIENT, REPORT_ERROR, "Unable to send spool file '%s' to client (%s)", (LPCTSTR)spool,
                   (LPCTSTR)error);
    }
    CloseStationChannel(*this);
}
