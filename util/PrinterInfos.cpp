/*
 * Writes one printer of a list to the utility logger at Info level, as a single name line or with
 * its properties on indented lines below.
 */
#include "PrinterInfos.h"

#include "UtilCommon.h"
#include "logging/LogIf.h"
#include "logging/LogLevel.h"
#include "printconfig/PrinterCreation.h"

void DisplayPrinterInfos(DWORD index, const TPrinter& printer, BOOL details)
{
    CLogger& log = UtilLog();
    // Checked once for the whole block, ahead of the status text that GetPrinterStatusText has to
    // produce.
    if (!QvLogPasses(log, LogLevelInfo))
        return;
    // The number is padded to two digits, 3 showing as "03", while 120 keeps its three.
    QV_LOG(log, LogLevelInfo, " Printer name[%02u] : %s%s", index, (LPCTSTR)printer.PrinterName,
           printer.IsDefault ? " (*)" : "");
    if (!details)
        return;
    QV_LOG(log, LogLevelInfo, "    Location     : %s", (LPCTSTR)printer.Location);
    QV_LOG(log, LogLevelInfo, "    Comment      : %s", (LPCTSTR)printer.Comment);
    QV_LOG(log, LogLevelInfo, "    Port name    : %s", (LPCTSTR)printer.PortName);
    QV_LOG(log, LogLevelInfo, "    Driver       : %s", (LPCTSTR)printer.DriverName);
    QV_LOG(log, LogLevelInfo, "    Share name   : %s", (LPCTSTR)printer.ShareName);
    QV_LOG(log, LogLevelInfo, "    Default      : %s", printer.IsDefault ? "Yes" : "No");
    QV_LOG(log, LogLevelInfo, "    Jobs [Status]: %u [%s]", printer.Jobs,
           (LPCTSTR)GetPrinterStatusText(printer.Status));
}
