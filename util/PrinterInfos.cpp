#include "PrinterInfos.h"

#include "UtilCommon.h"
#include "logging/LogIf.h"
#include "logging/LogLevel.h"
#include "printconfig/PrinterCreation.h"

void DisplayPrinterInfos(DWORD index, const TPrinter& printer, BOOL details)
{
    CLogger& log = UtilLog();
    if (!QvLogPasses(log, LogLevelInfo))
        return;
    log.Info(" Printer name[%02u] : %s%s", index, (LPCTSTR)printer.PrinterName, printer.IsDefault ? " (*)" : "");
    if (!details)
        return;
    log.Info("    Location     : %s", (LPCTSTR)printer.Location);
    log.Info("    Comment      : %s", (LPCTSTR)printer.Comment);
    log.Info("    Port name    : %s", (LPCTSTR)printer.PortName);
    log.Info("    Driver       : %s", (LPCTSTR)printer.DriverName);
    log.Info("    Share name   : %s", (LPCTSTR)printer.ShareName);
    log.Info("    Default      : %s", printer.IsDefault ? "Yes" : "No");
    log.Info("    Jobs [Status]: %u [%s]", printer.Jobs, (LPCTSTR)GetPrinterStatusText(printer.Status));
}
