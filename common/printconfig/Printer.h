#pragma once
#include "foundation/SecurityDescriptor.h"
#include "platform/mfc/Array.h"
#include "platform/mfc/String.h"
#include "platform/shell/Windows.h"
#include "platform/spooler/WinSpool.h"

// Receives one progress or error text of EnumPrintersForAccount.
typedef void (*PRINTER_MESSAGE_CALLBACK)(LPCTSTR message, LPVOID data);

// One printer of the spooler, by name and handle, and who may use it: its
// security descriptor and the rights of accounts and SIDs on it. A grant or
// a revoke leaves one access-allowed ACE per SID and never lifts a denial:
// the SID's access-denied ACEs stay where they are and no right they name is
// added to its allowed ACE.
class CPrinter
{
public:
    explicit CPrinter(LPCTSTR printerName);
    // Takes over an open handle; the object closes it.
    explicit CPrinter(HANDLE printer);
    ~CPrinter();
    CPrinter(const CPrinter&) = delete;
    CPrinter& operator=(const CPrinter&) = delete;

    void Clean();
    BOOL Close();
    BOOL OpenPrinter(ACCESS_MASK desiredAccess);
    // Null defaults give the spooler's default access.
    BOOL OpenPrinter(LPPRINTER_DEFAULTS defaults = nullptr);
    HANDLE GetHandle() const { return m_printer; }
    const CString& GetName() const { return m_name; }

    // A new object owning a copy of the printer's descriptor; the caller
    // deletes it.
    BOOL GetSecurityDescriptor(CSecurityDescriptor** securityDescriptor);
    // A LocalAlloc copy of the printer's descriptor; the caller frees it.
    BOOL GetSecurityDescriptor(PSECURITY_DESCRIPTOR* securityDescriptor);
    BOOL SetPrinterSecurityDescriptor(CSecurityDescriptor& securityDescriptor);
    BOOL SetSecurityDescriptor(PSECURITY_DESCRIPTOR securityDescriptor);

    BOOL GrantRights(LPCTSTR account, ACCESS_MASK mask);
    // The SID-text form has a name of its own: both forms take a text and a mask.
    BOOL GrantRightsForSid(LPCTSTR sidText, ACCESS_MASK mask);
    BOOL RevokeRights(LPCTSTR account, ACCESS_MASK mask);
    // Every allowed right of the SID given as text; its denials stay.
    BOOL RevokeRights(LPCTSTR sidText);
    BOOL RevokeAllRights();
    BOOL RevokeAllRights(CSecurityDescriptor& securityDescriptor);
    BOOL HasRights(PSID sid, ACCESS_MASK mask);
    BOOL GetPrinterRights(CStringArray& rights);

private:
    // The account (a name, or a SID as text) gains or loses the rights on
    // the printer's own descriptor.
    BOOL ChangeRights(LPCTSTR who, BOOL isSidText, BOOL grant, ACCESS_MASK mask);
    BOOL Grant(CSecurityDescriptor& securityDescriptor, PSID sid, ACCESS_MASK mask);
    BOOL Revoke(CSecurityDescriptor& securityDescriptor, PSID sid, ACCESS_MASK mask);

    HANDLE m_printer = nullptr;
    CString m_name;
};

// One entry per ACE, in ACE order: "account!SID!right names!mask".
BOOL EnumPrinterRights(CSecurityDescriptor& securityDescriptor, CStringArray& rights);

// Appends the printers of the monitor (every printer for an empty monitor
// name) on which the account may print. Printers that cannot be opened are
// reported through the error callback and skipped; either callback may be
// null.
BOOL EnumPrintersForAccount(LPCTSTR account, LPCTSTR monitorName, CStringArray& printers,
                            PRINTER_MESSAGE_CALLBACK progress, PRINTER_MESSAGE_CALLBACK error, LPVOID data,
                            DWORD enumFlags);

// Names of the set bits, joined by ",".
CString PrinterEnumFlagsToString(DWORD flags);
CString PrinterStatusToString(DWORD status);
