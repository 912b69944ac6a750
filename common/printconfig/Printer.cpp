/*
 * Opens spooler printers and reads, tests and rewrites the rights in their security descriptors. A
 * rights change is a read-modify-write: ChangeRights fetches a private copy of the descriptor,
 * resolves the account or SID text to a SID, edits the copy in Grant or Revoke and writes it back
 * through SetSecurityDescriptor. These steps share m_printer, so the object needs OpenPrinter
 * first, or a handle given to its constructor; without one they fail with ERROR_INVALID_HANDLE.
 * EnumPrintersForAccount follows the reading half of that path over a list of printers, and the
 * last two functions turn flag words into text.
 */
#include "Printer.h"

#include <memory>
#include <vector>

#include "foundation/ErrorText.h"
#include "foundation/OrEmpty.h"
#include "logging/LogFactory.h"
#include "logging/LogIf.h"
#include "logging/Logger.h"
#include "printconfig/MonitorPrinters.h"
#include "printconfig/MonitorUtilities.h"
#include "printconfig/SpoolerInfo.h"

namespace {

CLogger& Log()
{
    // The reference is a function static, so the logger is looked up on the first call and reused
    // afterwards.
    static CLogger& logger = CLogFactory::Get().GetLogger("qorlog.common.printer");
    return logger;
}



// What EnumPrintersForAccount opens each printer with, and what the account
// must hold on it.
const ACCESS_MASK kCheckAccess = READ_CONTROL | PRINTER_ACCESS_USE;

struct FlagName {
    DWORD bits;
    LPCTSTR name;
};

// Row order is the order of the names in the text JoinNames builds, whatever the order in which
// the bits were set.
const FlagName kStatusNames[] = {
    {0x1, "paused"}, {0x2, "error"}, {0x4, "pending deletion"}, {0x8, "paper jam"}, {0x10, "paper out"},
    {0x20, "manual feed"}, {0x40, "paper problem"}, {0x80, "offline"}, {0x100, "io active"}, {0x200, "busy"},
    {0x400, "printing"}, {0x800, "output bin full"}, {0x1000, "not available"}, {0x2000, "waiting"},
    {0x4000, "processing"}, {0x8000, "initializing"}, {0x10000, "warning up"}, {0x20000, "toner low"},
    {0x40000, "no toner"}, {0x80000, "page punt"}, {0x100000, "user intervention"}, {0x200000, "out of memory"},
    {0x400000, "door open"}, {0x800000, "server unknown"}, {0x1000000, "power save"},
    {0x2000000, "server offline"}, {0x4000000, "driver update needed"},
};

// The rows are not in bit order: 0x44 gives "Network,Connections" although 0x4 is the lower bit.
const FlagName kEnumFlagNames[] = {
    {0x2, "Local"}, {0x40, "Network"}, {0x4, "Connections"}, {0x20, "Shared"}, {0x10, "Remote"},
};

// Takes the table by reference so that N follows its row count and no length has to be passed. A
// status of 0x90 gives "paper out,offline"; zero gives an empty text, and bits without a row leave
// no trace.
template<size_t N>
CString JoinNames(DWORD value, const FlagName (&rows)[N])
{
    CString text;
    for (const FlagName& row : rows) {
        // Comparing with row.bits, not with zero, would also demand the full pattern of a row that
        // held several bits.
        if ((value & row.bits) == row.bits) {
            if (!text.IsEmpty())
                text += ',';
            text += row.name;
        }
    }
    return text;
}

// Callbacks are optional, so the null test sits here and the callers report without checking.
void Report(PRINTER_MESSAGE_CALLBACK callback, LPVOID data, const CString& message)
{
    if (callback)
        callback(message, data);
}

// The SIDs that the CSecurityDescriptor lookups hand out are released with LocalFree. unique_ptr
// does not call the deleter for a null pointer, so an empty holder needs no care.
struct SidDeleter {
    void operator()(void* sid) const { LocalFree(sid); }
};
typedef std::unique_ptr<void, SidDeleter> SidHolder;

} // namespace

// Stores the name without contacting the spooler; the handle stays null until OpenPrinter
// succeeds.
CPrinter::CPrinter(LPCTSTR printerName)
    : m_name(printerName)
{
    QV_LOG(Log(), LogLevelTrace, "CPrinter::CPrinter(%s)", (LPCTSTR)m_name);
}

// The handle is not asked for its printer's name, so GetName and the log lines show the fixed
// text.
CPrinter::CPrinter(HANDLE printer)
    : m_printer(printer)
    , m_name("Undefined")
{
    QV_LOG(Log(), LogLevelTrace, "CPrinter::CPrinter(h=%08lX)", (unsigned long)(UINT_PTR)printer);
}

// Closes a handle that is still held, which is what lets callers return early after OpenPrinter
// without closing it themselves.
CPrinter::~CPrinter()
{
    Clean();
    QV_LOG(Log(), LogLevelTrace, "CPrinter::~CPrinter");
}

void CPrinter::Clean()
{
    QV_LOG(Log(), LogLevelTrace, "CPrinter::Clean(h=%08lX) ClosePrinter", (unsigned long)(UINT_PTR)m_printer);
    if (m_printer) {
        ::ClosePrinter(m_printer);
        // Forgetting the handle makes a second Clean, or the destructor after it, do nothing
        // instead of closing it twice.
        m_printer = nullptr;
    }
}

// Hands back ClosePrinter's own result, which Clean does not report. The handle is forgotten even
// when the call fails, so the destructor does not try it again.
BOOL CPrinter::Close()
{
    BOOL ok = ::ClosePrinter(m_printer);
    m_printer = nullptr;
    return ok;
}

BOOL CPrinter::OpenPrinter(ACCESS_MASK desiredAccess)
{
    QV_LOG(Log(), LogLevelDebug,
           "CPrinter::OpenPrinter(ACCESS_MASK=%08lX) '%s'", (unsigned long)desiredAccess, (LPCTSTR)m_name);
    // An object holds one handle at a time. The one already open is kept as it is; replacing it
    // here would lose it unclosed.
    if (m_printer) {
        QV_LOG(Log(), LogLevelDebug, "CPrinter::OpenPrinter(ACCESS_MASK): Printer already opened");
        return FALSE;
    }
    // The data type and the device mode stay null; the requested access is what this overload adds
    // over the default open.
    PRINTER_DEFAULTS defaults = {nullptr, nullptr, desiredAccess};
    if (!OpenPrinterEx(m_name, &m_printer, &defaults)) {
        // Saved before logging, because building and writing the log line may itself change the
        // last error that callers read.
        const DWORD error = GetLastError();
        // The member was passed as the output of the failed call; resetting it makes sure the
        // destructor closes nothing.
        m_printer = nullptr;
        QV_LOG(Log(), LogLevelError, "CPrinter::OpenPrinter(ACCESS_MASK:%08lX) '%s': %s", (unsigned long)desiredAccess,
               (LPCTSTR)m_name, GetSystemErrorText(error));
        SetLastError(error);
        return FALSE;
    }
    return TRUE;
}

// Follows the same steps as the access-mask overload, with the caller's defaults passed through
// unchanged.
BOOL CPrinter::OpenPrinter(LPPRINTER_DEFAULTS defaults)
{
    QV_LOG(Log(), LogLevelDebug, "CPrinter::OpenPrinter");
    if (m_printer) {
        QV_LOG(Log(), LogLevelDebug, "CPrinter::OpenPrinter: Printer already opened");
        return FALSE;
    }
    if (!OpenPrinterEx(m_name, &m_printer, defaults)) {
        const DWORD error = GetLastError();
        m_printer = nullptr;
        QV_LOG(Log(), LogLevelError, "CPrinter::OpenPrinter: %s", GetSystemErrorText(error));
        SetLastError(error);
        return FALSE;
    }
    return TRUE;
}

// Builds on the raw overload below. TRUE makes the new object the owner of the LocalAlloc copy, so
// the caller deletes just the object; on failure the output pointer is not written.
BOOL CPrinter::GetSecurityDescriptor(CSecurityDescriptor** securityDescriptor)
{
    QV_LOG(Log(), LogLevelTrace, "CPrinter::GetSecurityDescriptor(CSecurityDescriptor ** ppSecurityDescriptor)");
    PSECURITY_DESCRIPTOR copy = nullptr;
    if (!GetSecurityDescriptor(&copy))
        return FALSE;
    *securityDescriptor = new CSecurityDescriptor(copy, TRUE);
    return TRUE;
}

// Asks the spooler for the level 3 information, which carries just the security descriptor, and
// copies the descriptor out of the read buffer.
BOOL CPrinter::GetSecurityDescriptor(PSECURITY_DESCRIPTOR* securityDescriptor)
{
    QV_LOG(Log(), LogLevelTrace, "CPrinter::GetSecurityDescriptor(PSECURITY_DESCRIPTOR * ppSecurityDescriptor)");
    if (!m_printer) {
        QV_LOG(Log(), LogLevelDebug, "CPrinter::GetSecurityDescriptor: hPrinter==NULL");
        SetLastError(ERROR_INVALID_HANDLE);
        return FALSE;
    }
    std::vector<BYTE> buffer;
    // The read has two steps, asking for the size and then fetching the data; the step returned
    // says which one failed and picks the log text.
    const SpoolerReadStep step = ReadPrinterInfo3(m_printer, buffer);
    if (step != SpoolerReadStep::None) {
        const DWORD error = GetLastError();
        QV_LOG(Log(), LogLevelError,
               step == SpoolerReadStep::Size ? "CPrinter::GetSecurityDescriptor: GetPrinter %s"
                                             : "CPrinter::GetSecurityDescriptor GetPrinter: %s",
               GetSystemErrorText(error));
        SetLastError(error);
        return FALSE;
    }
    const auto* info = reinterpret_cast<const PRINTER_INFO_3*>(buffer.data());
    // The information lives in our buffer: the caller gets a copy of its own.
    PSECURITY_DESCRIPTOR copy = CSecurityDescriptor::CopySecurityDescriptor(info->pSecurityDescriptor);
    if (!copy) {
        // Set before the log line so that GetLastErrorText describes this error and not an older
        // one.
        SetLastError(ERROR_INVALID_SECURITY_DESCR);
        QV_LOG(Log(), LogLevelError, "CPrinter::GetSecurityDescriptor GetPrinter: %s", GetLastErrorText());
        return FALSE;
    }
    *securityDescriptor = copy;
    return TRUE;
}

BOOL CPrinter::SetPrinterSecurityDescriptor(CSecurityDescriptor& securityDescriptor)
{
    QV_LOG(Log(), LogLevelTrace, "CPrinter::SetPrinterSecurityDescriptor(CSecurityDescriptor SecurityDescriptor)");
    return SetSecurityDescriptor(securityDescriptor.GetDescriptor());
}

// Writes at level 3, which replaces the printer's security descriptor and leaves its other
// settings alone. The caller keeps ownership of the descriptor passed in.
BOOL CPrinter::SetSecurityDescriptor(PSECURITY_DESCRIPTOR securityDescriptor)
{
    QV_LOG(Log(), LogLevelTrace, "CPrinter::SetSecurityDescriptor(PSECURITY_DESCRIPTOR pSecurityDescriptor)");
    if (!m_printer) {
        QV_LOG(Log(), LogLevelDebug, "CPrinter::SetPrinterSecurityDescriptor: hPrinter==NULL");
        SetLastError(ERROR_INVALID_HANDLE);
        return FALSE;
    }
    PRINTER_INFO_3 info = {securityDescriptor};
    if (!::SetPrinter(m_printer, 3, reinterpret_cast<LPBYTE>(&info), 0)) {
        const DWORD error = GetLastError();
        QV_LOG(Log(), LogLevelError, "CPrinter::SetPrinterSecurityDescriptor: SetPrinter error %s",
               GetSystemErrorText(error));
        SetLastError(error);
        return FALSE;
    }
    return TRUE;
}

// Adds the rights in mask to what the SID is already allowed. With current 0x8, mask 0x20008 and
// nothing denied, granted is 0x20008 and one ACE with that mask replaces the old allowed ones.
// With 0x20000 denied, granted stays 0x8 and nothing is written.
BOOL CPrinter::Grant(CSecurityDescriptor& securityDescriptor, PSID sid, ACCESS_MASK mask)
{
    if (mask == 0)
        return TRUE;
    ACCESS_MASK current = 0;
    if (!securityDescriptor.GetSidAccessMask(sid, current))
        return FALSE;
    if (current != 0) {
        if (QvLogPasses(Log(), LogLevelTrace)) {
            QV_LOG(Log(), LogLevelTrace, "CurAccessMask: %08lX", (unsigned long)current);
            QV_LOG(Log(), LogLevelTrace, "CurAccessMask=%08lX GrantAccessMask=%08lX", (unsigned long)current,
                   (unsigned long)mask);
        }
        // Tests for the whole mask: holding 0x8 out of 0x20008 is not enough to stop here.
        if ((current & mask) == mask) {
            QV_LOG(Log(), LogLevelTrace, "Rights already granted --> nothing to do");
            return TRUE;
        }
    } else if (QvLogPasses(Log(), LogLevelTrace)) {
        Log().Trace("No access yet --> adding...");
    }
    // A right the SID is denied stays denied: allowing it beside the denial
    // would lift it wherever the allowed ACE comes first (an inherited denial
    // under an explicit allow).
    ACCESS_MASK denied = 0;
    if (!securityDescriptor.GetSidDeniedMask(sid, denied))
        return FALSE;
    const ACCESS_MASK granted = current | (mask & ~denied);
    // The result is TRUE here as well, so success means that there was nothing more to write, not
    // that the SID now holds every right in mask.
    if (granted == current) {
        QV_LOG(Log(), LogLevelDebug, "Rights denied to the SID (%08lX) --> nothing to do", (unsigned long)denied);
        return TRUE;
    }
    // The old allowed ACEs go before the new one is added, because granted already contains their
    // rights. Up to the last call just the copy in memory changes, so a failure on the way leaves
    // the printer as it was.
    if (current != 0 && !securityDescriptor.DeleteSidAllowedAces(sid))
        return FALSE;
    QV_LOG(Log(), LogLevelTrace, "AddAccessAllowedAce mask:%08lX", (unsigned long)granted);
    if (!securityDescriptor.AddAccessAllowedAce(granted, sid))
        return FALSE;
    return SetPrinterSecurityDescriptor(securityDescriptor);
}

// Takes the rights in mask out of what the SID is allowed. With current 0x20008 and mask 0x8, left
// is 0x20000 and goes back as a single ACE; a mask that covers all of current leaves the SID
// without an allowed ACE.
BOOL CPrinter::Revoke(CSecurityDescriptor& securityDescriptor, PSID sid, ACCESS_MASK mask)
{
    if (mask == 0)
        return TRUE;
    ACCESS_MASK current = 0;
    if (!securityDescriptor.GetSidAccessMask(sid, current))
        return FALSE;
    if (current == 0) {
        QV_LOG(Log(), LogLevelTrace, "Aucune affectation en cours --> rien a faire");
        return TRUE;
    }
    QV_LOG(Log(), LogLevelTrace,
           "CurAccessMask=%08lX RevokeAccessMask=%08lX", (unsigned long)current, (unsigned long)mask);
    // Nothing overlaps, so the descriptor is not rewritten and the call counts as a success.
    if ((current & mask) == 0) {
        QV_LOG(Log(), LogLevelTrace, "Rights not granted --> nothing to do");
        return TRUE;
    }
    // Only the allowed ACEs go: removing a denial would hand the SID what a
    // group's allowed ACE grants.
    if (!securityDescriptor.DeleteSidAllowedAces(sid))
        return FALSE;
    const ACCESS_MASK left = current & ~mask;
    QV_LOG(Log(), LogLevelTrace, "AddAccessAllowedAce mask:%08lX", (unsigned long)left);
    // A remainder of zero adds no ACE, since one that allows nothing would only lengthen the list.
    if (left != 0 && !securityDescriptor.AddAccessAllowedAce(left, sid))
        return FALSE;
    return SetPrinterSecurityDescriptor(securityDescriptor);
}

namespace {

// The SID of an account or of a SID text, released with the holder.
SidHolder SidOfAccount(LPCTSTR account)
{
    // Ownership of the SID passes to the holder on success; a failed lookup returns an empty
    // holder, which ChangeRights takes as its signal to stop.
    PSID sid = nullptr;
    if (!CSecurityDescriptor::GetSidFromAccount(account, sid))
        return nullptr;
    return SidHolder(sid);
}

SidHolder SidOfText(LPCTSTR sidText)
{
    QV_LOG(Log(), LogLevelDebug, "Getting Sid from TextualSid...");
    PSID sid = nullptr;
    if (!CSecurityDescriptor::GetSidFromTextualSid(sidText, sid))
        return nullptr;
    QV_LOG(Log(), LogLevelDebug, "Sid from TextualSid ok.");
    return SidHolder(sid);
}

} // namespace

// Common path of the grant and revoke calls. The handle must have been opened with access to read
// and to change the descriptor, otherwise the spooler refuses one of the two steps.
BOOL CPrinter::ChangeRights(LPCTSTR who, BOOL isSidText, BOOL grant, ACCESS_MASK mask)
{
    CSecurityDescriptor* descriptor = nullptr;
    if (!GetSecurityDescriptor(&descriptor))
        return FALSE;
    // Takes over the raw pointer at once, so each return below deletes the descriptor, a failed
    // SID lookup included.
    std::unique_ptr<CSecurityDescriptor> owner(descriptor);
    SidHolder sid = isSidText ? SidOfText(who) : SidOfAccount(who);
    if (!sid)
        return FALSE;
    return grant ? Grant(*descriptor, sid.get(), mask) : Revoke(*descriptor, sid.get(), mask);
}

BOOL CPrinter::GrantRights(LPCTSTR account, ACCESS_MASK mask)
{
    QV_LOG(Log(), LogLevelDebug, "Granting printer rights for account:'%s', AccessMask:%08lX...", OrEmpty(account),
           (unsigned long)mask);
    return ChangeRights(account, FALSE, TRUE, mask);
}

BOOL CPrinter::GrantRightsForSid(LPCTSTR sidText, ACCESS_MASK mask)
{
    QV_LOG(Log(), LogLevelDebug,
           "Granting printer rights for sid:'%s', AccessMask:%08lX...", OrEmpty(sidText), (unsigned long)mask);
    return ChangeRights(sidText, TRUE, TRUE, mask);
}

BOOL CPrinter::RevokeRights(LPCTSTR account, ACCESS_MASK mask)
{
    QV_LOG(Log(), LogLevelDebug, "Revoking printer rights for account:'%s', AccessMask:%08lX...", OrEmpty(account),
           (unsigned long)mask);
    return ChangeRights(account, FALSE, FALSE, mask);
}

// The overload with one argument expects a SID as text, while the one with a mask expects an
// account name; dropping the mask from a call therefore changes what the text means.
BOOL CPrinter::RevokeRights(LPCTSTR sidText)
{
    QV_LOG(Log(), LogLevelDebug, "Revoking printer rights for sid:'%s'...", OrEmpty(sidText));
    // With every bit set in the mask, Revoke computes a remainder of zero and puts no allowed ACE
    // back.
    return ChangeRights(sidText, TRUE, FALSE, 0xFFFFFFFF);
}

BOOL CPrinter::RevokeAllRights()
{
    QV_LOG(Log(), LogLevelDebug, "Revoking all printer rights for printer:'%s'...", (LPCTSTR)m_name);
    CSecurityDescriptor* descriptor = nullptr;
    if (!GetSecurityDescriptor(&descriptor))
        return FALSE;
    std::unique_ptr<CSecurityDescriptor> owner(descriptor);
    return RevokeAllRights(*descriptor);
}

// Edits the caller's descriptor object first and writes it to the printer afterwards, so a failed
// deletion leaves the printer's rights unchanged.
BOOL CPrinter::RevokeAllRights(CSecurityDescriptor& securityDescriptor)
{
    QV_LOG(Log(), LogLevelInfo, "Revoking all rights for printer:'%s'...", (LPCTSTR)m_name);
    if (!securityDescriptor.DeleteAllSidsFromDacl())
        return FALSE;
    return SetPrinterSecurityDescriptor(securityDescriptor);
}

// FALSE covers both a missing right and a descriptor that could not be read; the result alone does
// not tell them apart.
BOOL CPrinter::HasRights(PSID sid, ACCESS_MASK mask)
{
    CSecurityDescriptor* descriptor = nullptr;
    if (!GetSecurityDescriptor(&descriptor))
        return FALSE;
    std::unique_ptr<CSecurityDescriptor> owner(descriptor);
    return descriptor->HasAccess(sid, mask);
}

BOOL CPrinter::GetPrinterRights(CStringArray& rights)
{
    // Cleared before the read, so a failure leaves an empty list and not entries of an earlier
    // call.
    rights.RemoveAll();
    CSecurityDescriptor* descriptor = nullptr;
    if (!GetSecurityDescriptor(&descriptor))
        return FALSE;
    std::unique_ptr<CSecurityDescriptor> owner(descriptor);
    return EnumPrinterRights(*descriptor, rights);
}

BOOL EnumPrinterRights(CSecurityDescriptor& securityDescriptor, CStringArray& rights)
{
    rights.RemoveAll();
    QV_LOG(Log(), LogLevelDebug, "Enumerating printer rights from SD...");
    DWORD count = 0;
    if (!securityDescriptor.GetAceCount(count))
        return FALSE;
    for (DWORD i = 0; i < count; ++i) {
        // Declared inside the loop so that an ACE whose names cannot be resolved shows empty
        // fields, not those of the ACE before it.
        CString account;
        CString sidText;
        PSID sid = nullptr;
        // An ACE without a readable SID still gets its entry, which keeps the position in the list
        // equal to the ACE's index.
        if (securityDescriptor.GetAceSid(i, sid)) {
            CSecurityDescriptor::GetAccountFromSid(sid, account);
            CSecurityDescriptor::SidToString(sid, sidText);
        }
        ACCESS_MASK mask = 0;
        securityDescriptor.GetAceAccessMask(i, mask);
        CString entry;
        // The mask has a fixed width of eight hex digits: 0x20008 ends the entry as "!00020008".
        entry.Format("%s!%s!%s!%08lX", (LPCTSTR)account, (LPCTSTR)sidText,
                     (LPCTSTR)CSecurityDescriptor::AccessMaskToString(mask, 4), (unsigned long)mask);
        QV_LOG(Log(), LogLevelDebug, "Adding rights:%s", (LPCTSTR)entry);
        rights.Add(entry);
    }
    return TRUE;
}

// Resolves the account once, then opens each printer in turn and checks its descriptor. FALSE
// means the account could not be resolved; a printer that fails to open does not change the
// result. The output list is not cleared first.
BOOL EnumPrintersForAccount(LPCTSTR account, LPCTSTR monitorName, CStringArray& printers,
                            PRINTER_MESSAGE_CALLBACK progress, PRINTER_MESSAGE_CALLBACK error, LPVOID data,
                            DWORD enumFlags)
{
    account = OrEmpty(account);
    CString message;
    message.Format("Enumerate printers for %s...", account);
    Report(progress, data, message);

    PSID found = nullptr;
    if (!CSecurityDescriptor::GetSidFromAccount(account, found)) {
        message.Format("GetSidFromAccount (%s)", GetLastErrorText());
        Report(error, data, message);
        return FALSE;
    }
    // Owns the SID until the function returns; the loop keeps using the raw pointer in found.
    SidHolder sid(found);
    CString sidText;
    CString lookedUp;
    // These two texts serve the progress message alone, so their lookups are not checked.
    CSecurityDescriptor::SidToString(found, sidText);
    CSecurityDescriptor::GetAccountFromSid(found, lookedUp);
    message.Format("OriginalAccount:%s SID:%s LookupAccount:%s", account, (LPCTSTR)sidText, (LPCTSTR)lookedUp);
    Report(progress, data, message);

    CStringArray names;
    GetPrinterNamesForMonitor(names, monitorName, enumFlags);
    for (INT_PTR i = 0; i < names.GetSize(); ++i) {
        const CString& name = names[i];
        CPrinter printer(name);
        message.Format("Opening printer '%s'...", (LPCTSTR)name);
        Report(progress, data, message);
        // This access is asked for the caller of the function, who needs READ_CONTROL to read the
        // descriptor. The account's own right is tested separately by HasRights.
        if (!printer.OpenPrinter(kCheckAccess)) {
            message.Format("OpenPrinter(%s) (%s)", (LPCTSTR)name, GetLastErrorText());
            Report(error, data, message);
            continue;
        }
        message.Format("Printer '%s' opened. Checking if user '%s' granted to this printer...", (LPCTSTR)name,
                       account);
        Report(progress, data, message);
        if (printer.HasRights(found, PRINTER_ACCESS_USE)) {
            message.Format("Access granted for '%s' on '%s'", account, (LPCTSTR)name);
            Report(progress, data, message);
            printers.Add(name);
        }
        // Closed here so that the message below is true when it is sent; the destructor then finds
        // a null handle.
        printer.Close();
        message.Format("Printer '%s' closed.", (LPCTSTR)name);
        Report(progress, data, message);
    }
    return TRUE;
}

// For example, 0x6 gives "Local,Connections".
CString PrinterEnumFlagsToString(DWORD flags)
{
    return JoinNames(flags, kEnumFlagNames);
}

CString PrinterStatusToString(DWORD status)
{
    return JoinNames(status, kStatusNames);
}
