/*
 * Translates the printers of a remote server into a local name and driver, by a map read from a
 * sectioned text file, and composes a first version of that file. Reading fills the driver map,
 * the default driver and the printer map, and a lookup only consults them, so the file must be
 * read before printers are looked up. Composing uses none of that state: it works from the lists
 * it is given, and it leaves out entries that the reading side would not give back unchanged.
 */
#include "PrintersMap.h"

#include "IniFileSection.h"
#include "foundation/DateTime.h"
#include "foundation/StringSplitter.h"

// Both markers stand in the local driver field in place of a driver name and are compared exactly,
// so "{default}" would be taken for a driver called that.
const TCHAR CPrintersMap::kDefaultMarker[] = "{DEFAULT}";
const TCHAR CPrintersMap::kMappingMarker[] = "{MAPPING}";

namespace {

const TCHAR kDriverMapSection[] = "DriverMap";
const TCHAR kPrintersSection[] = "Printers";
const TCHAR kDriverMapKey[] = "DriverMap";
const TCHAR kDefaultDriverKey[] = "DefaultPrinterDriver";
const TCHAR kPrinterKey[] = "Printer";
const TCHAR kFieldSeparator = '|';
// The reader takes a line whole up to this many characters.
const int kMaxEntryLineLength = 498;

const TCHAR kRemoteDriverField[] = "<Printer driver on QuorvaneD server>";
const TCHAR kLocalDriverField[] = "<Printer driver on this server>";

CString Trimmed(LPCTSTR text)
{
    // Works on a copy, so the caller's text is left as it was; entries written with blanks around
    // "|" lose them here.
    CString trimmed(text);
    trimmed.Trim();
    return trimmed;
}

// One comment line whatever the text holds: a line end in it would start an
// entry of its own.
CString OneLine(const CString& text)
{
    CString line(text);
    line.Replace('\r', ' ');
    line.Replace('\n', ' ');
    return line;
}

// Whether the field reads back from an entry as it is written into it.
BOOL IsWritableField(const CString& field)
{
    // A "|" would shift the fields after it, a line end would split the entry, and outer blanks
    // would be trimmed away on reading: " Office" would come back as "Office".
    return field.FindOneOf("|\r\n") < 0 && Trimmed(field) == field;
}

BOOL IsMarker(const CString& text)
{
    return text == CPrintersMap::kDefaultMarker || text == CPrintersMap::kMappingMarker;
}

// An exact comparison, case included: a local "DriverA" does not match a remote "drivera", which
// then falls back to the default driver.
BOOL HasDriver(const CStringArray& drivers, const CString& name)
{
    for (INT_PTR i = 0; i < drivers.GetSize(); ++i)
        if (drivers[i] == name)
            return TRUE;
    return FALSE;
}

} // namespace

INT_PTR CDriverMapArray::Add(LPCTSTR remoteDriver, LPCTSTR localDriver)
{
    return Add(CDriverMap(Trimmed(remoteDriver), Trimmed(localDriver)));
}

INT_PTR CPrinterMapArray::Add(LPCTSTR remotePrinter, LPCTSTR remoteDriver, LPCTSTR localPrinter,
                              LPCTSTR localDriver)
{
    return Add(CPrinterMap(Trimmed(remotePrinter), Trimmed(remoteDriver), Trimmed(localPrinter),
                           Trimmed(localDriver)));
}

BOOL CPrintersMap::ReadDriverMapFile(LPCTSTR path, CString& errorText)
{
    CIniFileSection driverMap(kDriverMapSection);
    CIniFileSection printers(kPrintersSection);
    // Both sections are collected before an entry is interpreted; a failure here leaves the map
    // untouched, with the reader's own error text.
    if (!CIniFileSection::ReadSections(path, {&driverMap, &printers}, errorText))
        return FALSE;
    CString key, value;
    for (int i = 0; driverMap.GetEntry(i, key, value); ++i) {
        // Keys are matched without regard to case. When the default driver is given several times
        // the last one stands, and keys that are not known are passed over.
        if (key.CompareNoCase(kDefaultDriverKey) == 0) {
            m_defaultPrinterDriver = value;
            continue;
        }
        if (key.CompareNoCase(kDriverMapKey) != 0)
            continue;
        const CStringSplitter fields(value, kFieldSeparator);
        // Fewer than two fields is an error, while further ones are ignored: "A | B | C" maps A to
        // B.
        if (fields.GetSize() < 2) {
            errorText.Format("Bad format on line '%s=%s' in section '%s'", (LPCTSTR)key, (LPCTSTR)value,
                             kDriverMapSection);
            return FALSE;
        }
        m_driverMaps.Add(fields.GetAt(0), fields.GetAt(1));
    }
    for (int i = 0; printers.GetEntry(i, key, value); ++i) {
        if (key.CompareNoCase(kPrinterKey) != 0)
            continue;
        const CStringSplitter fields(value, kFieldSeparator);
        if (fields.GetSize() < 4) {
            errorText.Format("Bad format on line '%s=%s' in section '%s'", (LPCTSTR)key, (LPCTSTR)value,
                             kPrintersSection);
            return FALSE;
        }
        m_printerMaps.Add(fields.GetAt(0), fields.GetAt(1), fields.GetAt(2), fields.GetAt(3));
    }
    return TRUE;
}

// The map file has priority over the drivers installed here, which are consulted only for a
// printer without an entry. The two output names are set before the driver is settled, so on FALSE
// they hold intermediate values and only errorText is of use.
BOOL CPrintersMap::MapRemotePrinter(LPCTSTR remotePrinter, LPCTSTR remoteDriver, const CStringArray& localDrivers,
                                    CString& localPrinter, CString& localDriver, CString& errorText) const
{
    const CString printerName(remotePrinter);
    for (INT_PTR i = 0; i < m_printerMaps.GetSize(); ++i) {
        const CPrinterMap& entry = m_printerMaps[i];
        // The first match decides, so a later entry for the same printer has no effect, even when
        // the first one ends in an error.
        if (entry.m_remotePrinter != printerName)
            continue;
        localPrinter = entry.m_localPrinter;
        localDriver = entry.m_localDriver;
        // Replaced at lookup time by the file's default driver; without one the printer cannot be
        // mapped.
        if (localDriver == kDefaultMarker) {
            if (m_defaultPrinterDriver.IsEmpty()) {
                errorText.Format("For '%s', no default driver defined", (LPCTSTR)localPrinter);
                return FALSE;
            }
            localDriver = m_defaultPrinterDriver;
            return TRUE;
        }
        if (localDriver == kMappingMarker) {
            for (INT_PTR j = 0; j < m_driverMaps.GetSize(); ++j) {
                // Searches by the remote driver written in the entry, not by the one the caller
                // passed: "Office | DrvA | Desk | {MAPPING}" with "DrvA | DrvB" gives DrvB
                // whatever the server reports.
                if (m_driverMaps[j].m_remoteDriver == entry.m_remoteDriver) {
                    localDriver = m_driverMaps[j].m_localDriver;
                    return TRUE;
                }
            }
            errorText.Format("No any driver map found for '%s'", (LPCTSTR)entry.m_remoteDriver);
            return FALSE;
        }
        // A driver named outright is returned as it stands, without looking it up in localDrivers.
        return TRUE;
    }
    localPrinter = printerName;
    localDriver = remoteDriver;
    if (HasDriver(localDrivers, localDriver))
        return TRUE;
    if (!m_defaultPrinterDriver.IsEmpty()) {
        localDriver = m_defaultPrinterDriver;
        return TRUE;
    }
    errorText.Format("No any local drivers match '%s' for '%s' and no default driver defined", (LPCTSTR)localDriver,
                     (LPCTSTR)printerName);
    return FALSE;
}

// Both output lists are emptied first, so they hold the result of this call alone.
void CPrintersMap::BuildMapFileLines(const CDateTime& now, LPCTSTR computerName, const CStringArray& localDrivers,
                                     const TPrinterArray& remotePrinters, CStringArray& lines, CStringArray& skipped)
{
    lines.RemoveAll();
    skipped.RemoveAll();
    CString line;
    line.Format("; Printers map file generated by QuorvaneUtil [%s]", (LPCTSTR)now.Format(0));
    lines.Add(line);
    lines.Add(";");
    lines.Add("; Comment char is ';'");
    lines.Add(";");
    line.Format("; Below is the list of printer drivers already installed on QVS [%s]", (LPCTSTR)OneLine(computerName));
    lines.Add(line);
    lines.Add("; -------------------------------------------------------------------------");
    for (INT_PTR i = 0; i < localDrivers.GetSize(); ++i)
        lines.Add("; " + OneLine(localDrivers[i]));
    lines.Add("; End of printer drivers list");
    lines.Add("");
    lines.Add("");
    lines.Add("[DriverMap]");
    lines.Add("; Set below your default printer driver. Should be one of the list above ");
    // Written with nothing behind "=", for the operator to fill in: until then, entries set to the
    // default marker fail to map.
    line.Format("%s=%s", kDefaultDriverKey, "");
    lines.Add(line);
    lines.Add("; ");
    lines.Add("; Set below printer driver mapping");
    lines.Add("; Format");
    line.Format("; DriverMap=%s %c %s", kRemoteDriverField, kFieldSeparator, kLocalDriverField);
    lines.Add(line);
    lines.Add("");
    lines.Add("");
    lines.Add("[Printers]");
    lines.Add("; Format");
    line.Format("; Printer=%s %c %s %c %s %c %s", "<Printer name on QuorvaneD server>", kFieldSeparator,
                kRemoteDriverField, kFieldSeparator, "<Printer name on this server>", kFieldSeparator,
                kLocalDriverField);
    lines.Add(line);
    line.Format("; NB %s can set to %s in order to map with the default driver defined in '%s'", kLocalDriverField,
                kDefaultMarker, kDefaultDriverKey);
    lines.Add(line);
    line.Format("; NB2 %s can set to %s in order to map with a driver defined in '%s' entry", kLocalDriverField,
                kMappingMarker, kDriverMapKey);
    lines.Add(line);
    lines.Add(";");
    for (INT_PTR i = 0; i < remotePrinters.GetSize(); ++i) {
        const TPrinter& printer = remotePrinters[i];
        // For printer Office with driver DrvA the entry is "Printer=Office | DrvA | Office | DrvA"
        // when DrvA is installed here, and ends in "{DEFAULT}" when it is not.
        const BOOL known = HasDriver(localDrivers, printer.DriverName);
        const CString localDriver = known ? printer.DriverName : CString(kDefaultMarker);
        line.Format("%s=%s %c %s %c %s %c %s", kPrinterKey, (LPCTSTR)printer.PrinterName, kFieldSeparator,
                    (LPCTSTR)printer.DriverName, kFieldSeparator, (LPCTSTR)printer.PrinterName, kFieldSeparator,
                    (LPCTSTR)localDriver);
        // A driver spelt like a marker would read back as the marker.
        const BOOL writable = IsWritableField(printer.PrinterName) && IsWritableField(printer.DriverName)
                              && !(known && IsMarker(printer.DriverName)) && line.GetLength() <= kMaxEntryLineLength;
        // The length checked is that of the whole line, key included. A rejected printer goes by
        // name into skipped, so each remote printer ends up in exactly one of the two lists.
        if (writable)
            lines.Add(line);
        else
            skipped.Add(printer.PrinterName);
    }
}
