/*
 * Converts between an array of printers and the one-line text that carries them. Parsing cuts the
 * text first at "*" and then at "!", and fills each printer by field position; formatting appends
 * the same fields in the same positions. The field order therefore stands twice, in
 * ParsePrintersList and in FormatPrinterEntry, and both must change together. Neither direction
 * fails as a whole: an entry that cannot be read or written is dropped and the rest go on.
 */
#include "PrintersList.h"

#include "foundation/OrEmpty.h"
#include "foundation/StringSplitter.h"
#include "logging/LogFactory.h"
#include "logging/LogIf.h"
#include "logging/Logger.h"

namespace {

CLogger& Log()
{
    static CLogger& logger = CLogFactory::Get().GetLogger("qorlog.Quorvane.PrinterConfig");
    return logger;
}

const TCHAR kPrinterSeparator = '*';
const TCHAR kFieldSeparator = '!';
const TCHAR kSeparatorStandIn = '_';

int FlagOf(const CStringSplitter& fields, INT_PTR index)
{
    return fields.GetAt(index) == "1" ? 1 : 0;
}

// The value of the field's leading digits, as the C library reads a number
// ("12abc" is 12, "abc" is 0); FALSE when they do not fit 32 bits, which
// would otherwise wrap to another count.
BOOL NumberOf(const CStringSplitter& fields, INT_PTR index, DWORD& value)
{
    const CString field = fields.GetAt(index);
    ULONGLONG number = 0;
    // The loop ends at the first character that is no digit, so a sign ends it at once: "-5" reads
    // as 0.
    for (LPCTSTR p = field; *p >= '0' && *p <= '9'; ++p) {
        number = number * 10 + (ULONGLONG)(*p - '0');
        // Tested after each digit, so the 64-bit number cannot overflow however long the field is:
        // "4294967295" passes, "4294967296" is refused at its tenth digit.
        if (number > 0xFFFFFFFFull)
            return FALSE;
    }
    value = (DWORD)number;
    return TRUE;
}

bool HoldsSeparator(const CString& text)
{
    return text.Find(kPrinterSeparator) >= 0 || text.Find(kFieldSeparator) >= 0;
}

CString WithoutSeparators(CString text)
{
    // The text is a copy, so the caller's printer keeps its separators: "a*b!c" is written as
    // "a_b_c".
    text.Replace(kPrinterSeparator, kSeparatorStandIn);
    text.Replace(kFieldSeparator, kSeparatorStandIn);
    return text;
}

void AddField(CString& entry, LPCTSTR text)
{
    entry += text;
    entry += kFieldSeparator;
}

LPCTSTR FlagText(int flag)
{
    return flag ? "1" : "0";
}

} // namespace

void ParsePrintersList(TPrinterArray& printers, LPCTSTR text)
{
    // The old contents go first, so a text that yields no printer leaves an empty array.
    printers.RemoveAll();
    CStringSplitter pieces(OrEmpty(text), kPrinterSeparator);
    for (INT_PTR i = 0; i < pieces.GetSize(); ++i) {
        // Empty pieces are what joining leaves at either end or twice over.
        if (pieces[i].IsEmpty())
            continue;
        CStringSplitter fields(pieces[i], kFieldSeparator);
        if (fields.GetAt(0).IsEmpty()) {
            QV_LOG(Log(), LogLevelWarn, "ParsePrintersList: entry %d '%s' names no printer, skipped", (int)i,
                   (LPCTSTR)pieces[i]);
            continue;
        }
        TPrinter printer;
        // Read before the printer is added, so a refused number drops the whole entry instead of
        // listing it with a wrong count.
        if (!NumberOf(fields, 7, printer.Status) || !NumberOf(fields, 8, printer.Jobs)) {
            QV_LOG(Log(), LogLevelWarn,
                   "ParsePrintersList: entry %d '%s' has a status or jobs count out of range, skipped", (int)i,
                   (LPCTSTR)pieces[i]);
            continue;
        }
        printer.PrinterName = fields.GetAt(0);
        printer.Comment = fields.GetAt(1);
        printer.Location = fields.GetAt(2);
        printer.DriverName = fields.GetAt(3);
        printer.DirectPrinting = FlagOf(fields, 4);
        printer.ShareName = fields.GetAt(5);
        printer.IsDefault = FlagOf(fields, 6);
        // The port comes after the two numbers: "P!c!l!D!1!S!0!0!3!LPT1:!0!" gives status 0, 3
        // jobs and port "LPT1:".
        printer.PortName = fields.GetAt(9);
        printer.ExtraFlag = FlagOf(fields, 10);
        printers.Add(printer);
    }
}

CString FormatPrinterEntry(const TPrinter& printer)
{
    if (HoldsSeparator(printer.PrinterName) || HoldsSeparator(printer.DriverName) || HoldsSeparator(printer.ShareName)
        || HoldsSeparator(printer.PortName)) {
        QV_LOG(Log(), LogLevelWarn,
               "FormatPrinterEntry: printer '%s' (driver '%s', share '%s', port '%s') holds '%c' or '%c' in a name, "
               "left out of the list",
               (LPCTSTR)printer.PrinterName, (LPCTSTR)printer.DriverName, (LPCTSTR)printer.ShareName,
               (LPCTSTR)printer.PortName, kFieldSeparator, kPrinterSeparator);
        return CString();
    }
    CString entry;
    CString number;
    AddField(entry, printer.PrinterName);
    AddField(entry, WithoutSeparators(printer.Comment));
    AddField(entry, WithoutSeparators(printer.Location));
    AddField(entry, printer.DriverName);
    AddField(entry, FlagText(printer.DirectPrinting));
    AddField(entry, printer.ShareName);
    AddField(entry, FlagText(printer.IsDefault));
    // Unsigned, because NumberOf takes no sign: a status of 0x80000000 must travel as
    // "2147483648", since "-2147483648" would come back as 0.
    number.Format("%u", (unsigned)printer.Status);
    AddField(entry, number);
    number.Format("%u", (unsigned)printer.Jobs);
    AddField(entry, number);
    AddField(entry, printer.PortName);
    AddField(entry, FlagText(printer.ExtraFlag));
    return entry;
}

CString FormatPrintersList(const TPrinterArray& printers)
{
    CString list;
    for (INT_PTR i = 0; i < printers.GetSize(); ++i) {
        const CString entry = FormatPrinterEntry(printers[i]);
        // Empty means that the printer was refused. A printer with all fields empty still gives
        // "!!!!0!!0!0!0!!0!", which goes into the list and is skipped on parsing.
        if (entry.IsEmpty())
            continue;
        // The separator is written only between entries kept, so a refused printer leaves no "**"
        // behind.
        if (!list.IsEmpty())
            list += kPrinterSeparator;
        list += entry;
    }
    return list;
}
