/*
 * Adds printers to the spooler with the product's values and optional rights, cancels their jobs,
 * reads their state and deletes them. Creation runs in a fixed order: add the printer, restrict
 * its rights, then write the product values, and a printer whose rights cannot be set is removed
 * again. Deletion alternates between reading status and job count and cancelling what is queued,
 * until the queue is empty or the attempts are used up. Failures travel as FALSE plus the thread's
 * last error, so a code is put aside before logging and set again afterwards, as logging may
 * overwrite it.
 */
#include "PrinterCreation.h"

#include <vector>

#include "foundation/ErrorText.h"
#include "foundation/OrEmpty.h"
#include "foundation/SecurityDescriptor.h"
#include "foundation/SystemInfo.h"
#include "logging/LogFactory.h"
#include "logging/LogIf.h"
#include "logging/Logger.h"
#include "platform/win32/Time.h"
#include "printconfig/Printer.h"
#include "printconfig/PrinterConfig.h"
#include "printconfig/SpoolerInfo.h"

namespace {

CLogger& Log()
{
    // Looked up at the first call and kept as a reference, so it does not depend on the
    // initialization order of other global objects.
    static CLogger& logger = CLogFactory::Get().GetLogger("qorlog.Quorvane.PrinterConfig");
    return logger;
}

// The well-known SID of the Everyone group. Comparing the SID text rather than the account name
// keeps the match independent of the system's language.
const TCHAR kEveryoneSid[] = "S-1-1-0";
// Upper bound on the jobs one EnumJobs call may return. Jobs beyond it stay queued until the next
// round enumerates again.
const DWORD kMaxCancelledJobs = 10000;

// One status bit and the sentence shown for it. The order of the table rows is also the order of
// the sentences in the resulting text.
struct StatusText {
    DWORD bit;
    LPCTSTR text;
};

// In the order the bits are tested.
const StatusText kStatusTexts[] = {
    {PRINTER_STATUS_BUSY, "The printer is busy"},
    {PRINTER_STATUS_DOOR_OPEN, "The printer door is open"},
    {PRINTER_STATUS_ERROR, "The printer is in an error state"},
    {PRINTER_STATUS_INITIALIZING, "The printer is initializing"},
    {PRINTER_STATUS_IO_ACTIVE, "The printer is in an active input/output state"},
    {PRINTER_STATUS_MANUAL_FEED, "The printer is in a manual feed state"},
    {PRINTER_STATUS_NO_TONER, "The printer is out of toner"},
    {PRINTER_STATUS_NOT_AVAILABLE, "The printer is not available for printing"},
    {PRINTER_STATUS_OFFLINE, "The printer is offline"},
    {PRINTER_STATUS_OUT_OF_MEMORY, "The printer has run out of memory"},
    {PRINTER_STATUS_OUTPUT_BIN_FULL, "The printer's output bin is full"},
    {PRINTER_STATUS_PAGE_PUNT, "The printer cannot print the current page"},
    {PRINTER_STATUS_PAPER_JAM, "Paper is jammed in the printer"},
    {PRINTER_STATUS_PAPER_OUT, "The printer is out of paper"},
    {PRINTER_STATUS_PAPER_PROBLEM, "The printer has a paper problem"},
    {PRINTER_STATUS_PAUSED, "The printer is paused"},
    {PRINTER_STATUS_PENDING_DELETION, "The printer is being deleted"},
    {PRINTER_STATUS_POWER_SAVE, "The printer is in power save mode"},
    {PRINTER_STATUS_PRINTING, "The printer is printing"},
    {PRINTER_STATUS_PROCESSING, "The printer is processing a print job"},
    {PRINTER_STATUS_SERVER_UNKNOWN, "The printer status is unknown"},
    {PRINTER_STATUS_TONER_LOW, "The printer is low on toner"},
    {PRINTER_STATUS_USER_INTERVENTION, "The printer has an error that requires the user to do something"},
    {PRINTER_STATUS_WAITING, "The printer is waiting"},
    {PRINTER_STATUS_WARMING_UP, "The printer is warming up"},
};

// Level 3 of SetPrinter carries nothing but the descriptor, so the printer's other settings stay
// as they are.
BOOL SetSecurity(HANDLE printer, PSECURITY_DESCRIPTOR descriptor)
{
    PRINTER_INFO_3 info = {descriptor};
    if (!::SetPrinter(printer, 3, reinterpret_cast<LPBYTE>(&info), 0)) {
        const DWORD error = GetLastError();
        QV_LOG(Log(), LogLevelError, "Unable to set printer security descriptor (%s)", GetSystemErrorText(error));
        SetLastError(error);
        return FALSE;
    }
    return TRUE;
}

// The new printer's descriptor without everyone's entries and with all
// rights for the account.
BOOL RestrictToAccount(HANDLE printer, LPCTSTR printerName, LPCTSTR accountName)
{
    // Must live until the final SetSecurity, because the descriptor edited below points into it.
    std::vector<BYTE> buffer;
    if (ReadPrinterInfo2(printer, buffer) != SpoolerReadStep::None) {
        const DWORD error = GetLastError();
        QV_LOG(Log(), LogLevelError, "Unable to get printer infos on '%s' (%s)", printerName,
               GetSystemErrorText(error));
        SetLastError(error);
        return FALSE;
    }
    PSECURITY_DESCRIPTOR current = PrinterInfo2Of(buffer).pSecurityDescriptor;
    if (!current) {
        QV_LOG(Log(), LogLevelError, "Unable to get printer infos on '%s' (%s)", printerName,
               GetSystemErrorText(ERROR_INVALID_SECURITY_DESCR));
        // The read itself succeeded, so no spooler error describes this case and the code is set
        // by hand for the caller to log.
        SetLastError(ERROR_INVALID_SECURITY_DESCR);
        return FALSE;
    }
    // The descriptor lies in the buffer, which outlives the object.
    CSecurityDescriptor descriptor(current, FALSE);
    DWORD count = 0;
    if (!descriptor.GetAceCount(count))
        return FALSE;
    // Runs from the last entry to the first because deleting one moves the later ones down. With 3
    // entries and everyone's at 1 and 2, it deletes 2, then 1, then looks at 0; counting upwards
    // would skip the entry that slid into the freed place. The test before the decrement also
    // makes a count of 0 safe for the unsigned index.
    for (DWORD i = count; i-- > 0;) {
        PSID sid = nullptr;
        CString sidText;
        // An entry that cannot be read ends the whole operation instead of being skipped, since it
        // could be one of everyone's.
        if (!descriptor.GetAceSid(i, sid) || !CSecurityDescriptor::SidToString(sid, sidText))
            return FALSE;
        if (sidText != kEveryoneSid)
            continue;
        QV_LOG(Log(), LogLevelInfo, "Removing rights on '%s' for everyone...", printerName);
        if (!descriptor.DeleteAce(i))
            return FALSE;
    }
    if (!descriptor.AddAccessAllowedAceForAccount(accountName, PRINTER_ALL_ACCESS)) {
        const DWORD error = GetLastError();
        QV_LOG(Log(), LogLevelError, "Unable to add rights for user '%s' (%s)", accountName, GetSystemErrorText(error));
        SetLastError(error);
        return FALSE;
    }
    // The edits so far touched only the descriptor in memory. Any earlier return leaves the
    // printer's rights in the spooler unchanged.
    return SetSecurity(printer, descriptor.GetDescriptor());
}

} // namespace

// Passes neither a descriptor nor an account, so the printer keeps the rights the spooler gives it
// by default.
BOOL AddProductPrinter(LPCTSTR printerName, LPCTSTR localName, LPCTSTR remoteHost, LPCTSTR portName,
                       LPCTSTR driverName, LPCTSTR substitutionDriverName, int directPrinting, int directNetUSB,
                       LPCTSTR location, LPCTSTR comment)
{
    return AddProductPrinterEx(printerName, localName, remoteHost, portName, driverName, substitutionDriverName,
                               directPrinting, directNetUSB, location, comment, nullptr, nullptr);
}

// A given descriptor takes precedence and the account is then ignored; with neither, no rights are
// changed. On success the last error is ERROR_SUCCESS, even if writing a product value failed.
BOOL AddProductPrinterEx(LPCTSTR printerName, LPCTSTR localName, LPCTSTR remoteHost, LPCTSTR portName,
                         LPCTSTR driverName, LPCTSTR substitutionDriverName, int directPrinting, int directNetUSB,
                         LPCTSTR location, LPCTSTR comment, PSECURITY_DESCRIPTOR securityDescriptor,
                         LPCTSTR accountName)
{
    // PRINTER_INFO_2 takes writable text pointers, so the arguments are copied into strings, with
    // null becoming empty. These strings must stay alive and unchanged until the last AddPrinter
    // call, because the structure only points into them.
    CString name = OrEmpty(printerName);
    CString port = OrEmpty(portName);
    CString driver = OrEmpty(driverName);
    CString substitution = OrEmpty(substitutionDriverName);
    CString where = OrEmpty(location);
    CString remark = OrEmpty(comment);
    const CString account = OrEmpty(accountName);

    // Older systems print through the built-in processor in raw form; newer
    // ones choose their own.
    const DWORD majorVersion = GetOSMajorVersion();
    CString printProcessor = majorVersion < 6 ? "WinPrint" : "";
    CString dataType = majorVersion < 6 ? "RAW" : "";
    QV_LOG(Log(), LogLevelInfo,
           "Adding printer '%s' on port '%s' (Driver:%s [Substitution:%s], LocalName:%s, RemoteHost:%s, "
           "DirectPrinting:%d, DirectNetUSB:%d, Location:%s, Comment:%s, PrintProcessor:%s)...",
           (LPCTSTR)name, (LPCTSTR)port, (LPCTSTR)driver, (LPCTSTR)substitution, OrEmpty(localName),
           OrEmpty(remoteHost), directPrinting, directNetUSB, (LPCTSTR)where, (LPCTSTR)remark,
           printProcessor.IsEmpty() ? "[NotSpecified]" : (LPCTSTR)printProcessor);

    PRINTER_INFO_2 info = {};
    info.pPrinterName = name.GetBuffer();
    info.pPortName = port.GetBuffer();
    info.pDriverName = driver.GetBuffer();
    info.pLocation = where.GetBuffer();
    info.pComment = remark.GetBuffer();
    info.pSecurityDescriptor = securityDescriptor;
    // For version 5 the fields are set to WinPrint and RAW; for 6 or 10 both stay null from the
    // zeroed structure, which leaves the choice to the spooler.
    if (!printProcessor.IsEmpty()) {
        info.pPrintProcessor = printProcessor.GetBuffer();
        info.pDatatype = dataType.GetBuffer();
    }
    const DWORD start = GetTickCount();
    QV_LOG(Log(), LogLevelTrace, "Before calling AddPrinter...");
    HANDLE added = ::AddPrinter(nullptr, 2, reinterpret_cast<LPBYTE>(&info));
    QV_LOG(Log(), LogLevelTrace, "After calling AddPrinter...");
    if (!added && GetLastError() == ERROR_UNKNOWN_PRINTER_DRIVER && !substitution.IsEmpty()) {
        QV_LOG(Log(), LogLevelInfo,
               "Unable to create printer '%s' with driver '%s', trying to create it with substitution driver '%s'...",
               (LPCTSTR)name, (LPCTSTR)driver, (LPCTSTR)substitution);
        // Only the driver changes for the second try. As the field now points at the substitution,
        // the failure log below names the driver that was tried last.
        info.pDriverName = substitution.GetBuffer();
        added = ::AddPrinter(nullptr, 2, reinterpret_cast<LPBYTE>(&info));
    }
    if (!added) {
        const DWORD error = GetLastError();
        QV_LOG(Log(), LogLevelError, "Unable to add printer '%s' (Driver:%s) (%s)", (LPCTSTR)name, info.pDriverName,
               GetSystemErrorText(error));
        SetLastError(error);
        return FALSE;
    }
    CPrinter printer(added);

    BOOL restricted = TRUE;
    if (securityDescriptor) {
        restricted = SetSecurity(printer.GetHandle(), securityDescriptor);
    } else if (!account.IsEmpty()) {
        // The time covers both AddPrinter calls when the substitution driver was used. The
        // unsigned difference stays right when the tick counter wraps round to 0.
        QV_LOG(Log(), LogLevelInfo, "Printer '%s' added (TimeSpent:%ums), setting rights with user '%s'...",
               (LPCTSTR)name, (unsigned)(GetTickCount() - start), (LPCTSTR)account);
        restricted = RestrictToAccount(printer.GetHandle(), name, account);
    }
    if (!restricted) {
        // Left in place, the printer would serve whom the spooler's default
        // rights let in, not whom the caller asked for.
        const DWORD error = GetLastError();
        QV_LOG(Log(), LogLevelError, "Printer '%s' deleted again: its rights could not be restricted (%s)",
               (LPCTSTR)name, GetSystemErrorText(error));
        if (!::DeletePrinter(printer.GetHandle()))
            QV_LOG(Log(), LogLevelError, "DeletePrinter/DeletePrinter %s", GetLastErrorText());
        // The caller gets the reason the rights failed, not the outcome of the deletion just made.
        SetLastError(error);
        return FALSE;
    }

    CPrinterConfig::SetProductValues(printer.GetHandle(), localName, directPrinting, directNetUSB, remoteHost);
    QV_LOG(Log(), LogLevelInfo, "Printer '%s' added successfully.", (LPCTSTR)name);
    SetLastError(ERROR_SUCCESS);
    return TRUE;
}

// TRUE means the jobs could be enumerated, not that they are gone. A caller has to read the job
// count again to learn that, as the deletion loop does.
BOOL CancelPrinterJobs(HANDLE printer)
{
    std::vector<BYTE> buffer;
    DWORD count = 0;
    const SpoolerReadStep step =
        ReadSpoolerEnumeration(buffer, count, [printer](LPBYTE data, DWORD size, LPDWORD needed, LPDWORD returned) {
            // Level 3 entries are small and contain the job id, which is all SetJob needs here.
            return ::EnumJobs(printer, 0, kMaxCancelledJobs, 3, data, size, needed, returned);
        });
    if (step != SpoolerReadStep::None) {
        const DWORD error = GetLastError();
        QV_LOG(Log(), LogLevelError,
               step == SpoolerReadStep::Size ? "Unable to enumerate(1) jobs (%s)" : "Unable to enumerate(2) jobs (%s)",
               GetSystemErrorText(error));
        SetLastError(error);
        return FALSE;
    }
    const auto* jobs = reinterpret_cast<const JOB_INFO_3*>(buffer.data());
    for (DWORD i = 0; i < count; ++i) {
        const DWORD id = jobs[i].JobId;
        QV_LOG(Log(), LogLevelWarn, " Flagging job id:%u to cancel+delete it...", (unsigned)id);
        // The first refused cancel ends the pass, leaving the remaining jobs alone while the
        // result is still TRUE. The deletion loop meets them again in its next round.
        if (!::SetJob(printer, id, 0, nullptr, JOB_CONTROL_CANCEL)) {
            QV_LOG(Log(), LogLevelError, "Unable to flag job id '%u' (%s)", (unsigned)id, GetLastErrorText());
            break;
        }
        // A job the cancel took away already refuses these.
        ::SetJob(printer, id, 0, nullptr, JOB_CONTROL_DELETE);
        ::SetJob(printer, id, 0, nullptr, JOB_CONTROL_SENT_TO_PRINTER);
    }
    return TRUE;
}

// Both values come from one read of the printer, so they belong to the same moment. On failure the
// output arguments are left untouched.
BOOL GetPrinterStatusAndJobs(HANDLE printer, DWORD& status, DWORD& jobs)
{
    std::vector<BYTE> buffer;
    const SpoolerReadStep step = ReadPrinterInfo2(printer, buffer);
    if (step != SpoolerReadStep::None) {
        const DWORD error = GetLastError();
        QV_LOG(Log(), LogLevelError,
               step == SpoolerReadStep::Size ? "GetPrinterStatusAndJobs/GetPrinter(1) %s"
                                             : "GetPrinterStatusAndJobs/GetPrinter(2) %s",
               GetSystemErrorText(error));
        SetLastError(error);
        return FALSE;
    }
    status = PrinterInfo2Of(buffer).Status;
    jobs = PrinterInfo2Of(buffer).cJobs;
    SetLastError(ERROR_SUCCESS);
    return TRUE;
}

// Joins the sentences of the set bits with commas and no space. Paused plus paper out gives "The
// printer is out of paper,The printer is paused", in table order. Status 0, or bits without a row,
// give an empty text.
CString GetPrinterStatusText(DWORD status)
{
    CString text;
    for (const StatusText& row : kStatusTexts) {
        if (!(status & row.bit))
            continue;
        if (!text.IsEmpty())
            text += ',';
        text += row.text;
    }
    return text;
}

BOOL CPrinterConfig::DeletePrinter(LPCTSTR printerName, DWORD attempts, BOOL force,
                                   const TPrinterDeletionWaits& waits)
{
    printerName = OrEmpty(printerName);
    // Full access is requested at opening because the same handle later cancels jobs and deletes
    // the printer.
    PRINTER_DEFAULTS defaults = {nullptr, nullptr, PRINTER_ALL_ACCESS};
    CPrinter printer(printerName);
    if (!printer.OpenPrinter(&defaults)) {
        const DWORD error = GetLastError();
        QV_LOG(Log(), LogLevelError, "Unable to open printer '%s' %s)", printerName, GetSystemErrorText(error));
        SetLastError(error);
        return FALSE;
    }

    // Stands unless a check replaces it: with 0 attempts the loop never runs, and when each round
    // finds jobs none of them changes it.
    DWORD result = ERROR_BUSY;
    BOOL cancelled = FALSE;
    // With 3 attempts and 2 jobs that vanish after the first cancel, round 1 cancels and pauses,
    // round 2 finds the queue empty and ends the loop with success. With 1 attempt the same jobs
    // are cancelled but not checked again, so the result stays ERROR_BUSY.
    for (DWORD attempt = 1; attempt <= attempts; ++attempt) {
        DWORD status = 0;
        DWORD jobs = 0;
        if (!GetPrinterStatusAndJobs(printer.GetHandle(), status, jobs)) {
            result = GetLastError();
            break;
        }
        if (jobs > 0) {
            QV_LOG(Log(), LogLevelInfo, "Jobs are still present in queue [%u job(s)] on '%s', trying to cancel them...",
                   (unsigned)jobs, printerName);
            // Happens without force as well, so a call that finally refuses the deletion may
            // already have emptied the queue. The result is not needed, as the next round counts
            // the jobs anew.
            CancelPrinterJobs(printer.GetHandle());
            Sleep(waits.CancelRoundMs);
            cancelled = TRUE;
            continue;
        }
        // Any status bit counts as busy once the queue is empty, and the loop ends at once without
        // using the remaining attempts.
        if (status != 0) {
            QV_LOG(Log(), LogLevelWarn, "No jobs but printer busy (status '%s') on '%s'",
                   (LPCTSTR)PrinterStatusToString(status), printerName);
            result = ERROR_BUSY;
            break;
        }
        QV_LOG(Log(), LogLevelInfo, "Printer '%s' ready for removing.", printerName);
        result = ERROR_SUCCESS;
        break;
    }
    if (result != ERROR_SUCCESS && !force) {
        SetLastError(result);
        return FALSE;
    }

    // Skipped when no round found jobs, so deleting an idle printer takes no pause at all.
    if (cancelled) {
        QV_LOG(Log(), LogLevelInfo, "Waiting for %u seconds before deletion...",
               (unsigned)(waits.BeforeDeletionMs / 1000));
        Sleep(waits.BeforeDeletionMs);
    }
    QV_LOG(Log(), LogLevelInfo, "Deleting printer '%s' (ForcePrinterDeletion:%d)...", printerName, force ? 1 : 0);
    // The leading scope operator selects the spooler's function; inside this class the plain name
    // means the member itself.
    if (!::DeletePrinter(printer.GetHandle())) {
        // Forced or not, a printer that is still there was not deleted.
        result = GetLastError();
        QV_LOG(Log(), LogLevelError, "DeletePrinter/DeletePrinter %s", GetSystemErrorText(result));
    }
    // A successful deletion does not reset the code. A forced call that found the printer busy
    // therefore removes it and still returns FALSE with ERROR_BUSY, so FALSE alone does not tell
    // that the printer exists.
    SetLastError(result);
    return result == ERROR_SUCCESS;
}
