#pragma once
// Creating a printer of the product on a port, with its printer data and its
// access rights; the queue state of a printer (status bits, job count, the
// texts of the bits) and the cancelling of its jobs, which deleting a printer
// once its queue is empty (CPrinterConfig::DeletePrinter) relies on.
// Spooler operations return FALSE with the cause left as the last error.
#include "platform/mfc/String.h"
#include "platform/win32/Security.h"
#include "platform/win32/Types.h"

// AddProductPrinterEx with no security descriptor and no account.
BOOL AddProductPrinter(LPCTSTR printerName, LPCTSTR localName, LPCTSTR remoteHost, LPCTSTR portName,
                       LPCTSTR driverName, LPCTSTR substitutionDriverName, int directPrinting, int directNetUSB,
                       LPCTSTR location, LPCTSTR comment);

// Creates the printer on the port, with the substitution driver when the
// spooler does not know the driver, and writes its local name, flags and
// remote host. Its rights are the security descriptor when one is given,
// else, with an account, all rights for the account and none for everyone.
// A printer whose rights cannot be made so is deleted again: it never stays
// with wider rights than asked, and the result is FALSE.
BOOL AddProductPrinterEx(LPCTSTR printerName, LPCTSTR localName, LPCTSTR remoteHost, LPCTSTR portName,
                         LPCTSTR driverName, LPCTSTR substitutionDriverName, int directPrinting, int directNetUSB,
                         LPCTSTR location, LPCTSTR comment, PSECURITY_DESCRIPTOR securityDescriptor,
                         LPCTSTR accountName);

// Cancels and deletes every job of the printer's queue; TRUE unless the jobs
// cannot be enumerated.
BOOL CancelPrinterJobs(HANDLE printer);

// The spooler's status bits and job count of the printer; the outputs stay
// as they were on failure.
BOOL GetPrinterStatusAndJobs(HANDLE printer, DWORD& status, DWORD& jobs);

// The texts of the set status bits joined by ",", in the order the table
// tests them; the empty text for none.
CString GetPrinterStatusText(DWORD status);
