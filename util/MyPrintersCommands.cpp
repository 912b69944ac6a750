// The printers that the user who runs the utility sees on this machine, the
// spooler's local printers and the user's connections: listed, their names
// kept in a file, or removed one by one.
#include <cstdio>

#include "PrinterInfos.h"
#include "UtilCommands.h"
#include "foundation/ErrorText.h"
#include "foundation/FileText.h"
#include "logging/LogIf.h"
#include "platform/win32/Conio.h"
#include "platform/win32/LastError.h"
#include "printconfig/PrinterConfig.h"
#include "printconfig/QuorvaneCommonSystem.h"

namespace {

const TCHAR kFilterDescription[] = "Filter for names to list (this option can be specified multiple times)";

// Shared by both commands, so that the filter option reads the same in each. The repeat flag is
// set on the option object before the parser gets it, as the plain AddOption calls below pass no
// such flag.
void AddFilterOption(CCommandLineParser& parser)
{
    CProgramOption filters("FilterNames", kFilterDescription, TRUE, FALSE);
    filters.m_repeatable = TRUE;
    parser.AddOption(filters);
}

// With no filter given, each name passes: the listing then stores the whole list, and the removal
// goes over all the printers rather than none.
BOOL PassesFilters(const CStringArray& filters, const CString& name)
{
    return filters.IsEmpty() || CQuorvaneCommon::MatchPrinterFilters(filters, name, TRUE);
}

} // namespace

// Displays each printer found and, when a file name was given, stores the names that pass the
// filters. The filters bear on the file alone: a printer they exclude is still displayed and
// counted.
int CmdEnumMyPrinters(int count, LPCTSTR* arguments, const CCommand& command)
{
    CCommandLineParser parser;
    parser.AddOption("delaystart", "Delay before starting execution (in sec.)", TRUE, FALSE);
    parser.AddOption("FileName", "File name to store printer names", TRUE, FALSE);
    AddFilterOption(parser);
    parser.AddOption("AllPrinterInfo", "Get all printer's info", FALSE, FALSE, "api");
    int result = 0;
    if (!BeginCommand(parser, count, arguments, command, result))
        return result;

    // The delay comes before the enumeration, so the list shows the printers as they are once the
    // wait is over.
    WaitSecondsForEscape("starting to print", GetNumberOption(parser, "delaystart", 0));
    TPrinterArray printers;
    CPrinterConfig::EnumPrinters(printers, TRUE);
    const CString path = parser.GetOptionValue("FileName");
    CFileText file;
    if (!path.IsEmpty()) {
        QV_LOG(UtilLog(), LogLevelInfo, "Printer names will be stored in '%s'", (LPCTSTR)path);
        // A file that cannot be created does not end the command: the loop below finds it not open
        // and only displays the printers.
        if (!file.OpenOrCreate(path, CFile::modeCreate | CFile::modeWrite))
            QV_LOG(UtilLog(), LogLevelError, "Unable to create file '%s' (%s)", (LPCTSTR)path,
                   GetSystemErrorText(GetLastError()));
    }
    const CStringArray& filters = parser.GetOptionValues("FilterNames");
    const BOOL details = IsOptionSet(parser, "AllPrinterInfo");
    UtilLog().Info("My all printers are:");
    for (INT_PTR i = 0; i < printers.GetSize(); ++i) {
        const CString& name = printers[i].PrinterName;
        DisplayPrinterInfos((DWORD)i + 1, printers[i], details);
        if (!file.IsOpen())
            continue;
        if (!PassesFilters(filters, name)) {
            QV_LOG(UtilLog(), LogLevelInfo, "'%s' will be excluded in file '%s'", (LPCTSTR)name, (LPCTSTR)path);
            continue;
        }
        try {
            file.PutLine(name);
        } catch (CFileException* error) {
            TCHAR reason[512] = "";
            error->GetErrorMessage(reason, sizeof reason);
            error->Delete();
            QV_LOG(UtilLog(), LogLevelError, "Unable to write file '%s' (%s)", (LPCTSTR)path, reason);
            // Giving the file up here lets the remaining printers still be displayed, with one
            // write error logged instead of one for each name left.
            file.Abort();
        }
    }
    QV_LOG(UtilLog(), LogLevelInfo, "%u printers", (unsigned)printers.GetSize());
    file.Abort();
    return 0;
}

// Works on a list read once before the loop, so a deletion does not shift the entries still to
// come. A printer has to pass the filters, the question, the simulation test and the reading of
// its configuration, in that order, before it is deleted.
int CmdRemoveMyPrinters(int count, LPCTSTR* arguments, const CCommand& command)
{
    CCommandLineParser parser;
    parser.AddOption("Simulate", "Do not remove printer, simulate only", FALSE, FALSE, "simul", "sim");
    parser.AddOption("NoPrompt", "Do not prompt before deleting the printer", FALSE, FALSE, "nop");
    AddFilterOption(parser);
    // Accepted as scripts give it; the printer's port always stays.
    parser.AddOption("DeletePort", "Delete printer's port", FALSE, FALSE, "delport");
    int result = 0;
    if (!BeginCommand(parser, count, arguments, command, result))
        return result;
    const BOOL simulate = IsOptionSet(parser, "Simulate");
    const BOOL prompt = !IsOptionSet(parser, "NoPrompt");
    const CStringArray& filters = parser.GetOptionValues("FilterNames");

    TPrinterArray printers;
    CPrinterConfig::EnumPrinters(printers, TRUE);
    UtilLog().Info("Removing my printers...");
    for (INT_PTR i = 0; i < printers.GetSize(); ++i) {
        const CString& name = printers[i].PrinterName;
        if (!PassesFilters(filters, name)) {
            QV_LOG(UtilLog(), LogLevelInfo, " '%s' won't be removed as it doesn't match filter(s)", (LPCTSTR)name);
            continue;
        }
        QV_LOG(UtilLog(), LogLevelInfo, " Removing printer '%s'...", (LPCTSTR)name);
        if (prompt) {
            // The question is the user's own, not a line of the log.
            std::printf(" Are you sure you want to remove printer '%s' [y/N/<esc>(to cancel)] ? ", (LPCTSTR)name);
            // The question ends without a newline, so it could stay in the output buffer while
            // _getch waits; the flush puts it on the screen first.
            std::fflush(stdout);
            const int key = _getch();
            std::fputs("\n", stdout);
            std::fflush(stdout);
            // Escape spares this printer and those after it; the ones removed earlier in the loop
            // stay removed.
            if (key == kEscapeKey) {
                UtilLog().Info("Action cancelled by user.");
                break;
            }
            // Any other key than y or Y counts as a no, and the loop goes on with the next
            // printer.
            if (key != 'y' && key != 'Y')
                continue;
        }
        // Tested after the question, so a simulation still asks for each printer unless NoPrompt
        // is set too.
        if (simulate) {
            QV_LOG(UtilLog(), LogLevelInfo, "  Printer '%s' should be removed.", (LPCTSTR)name);
            continue;
        }
        CPrinterConfig config;
        // Nothing below uses the values read. The reading serves as a condition: a printer whose
        // configuration cannot be read is left in place.
        if (!config.ReadPrinterConfig(name)) {
            QV_LOG(UtilLog(), LogLevelError, "  Unable to read printer config for '%s' (%s)", (LPCTSTR)name,
                   GetSystemErrorText(GetLastError()));
            continue;
        }
        // With no check of the queue made, the deletion reports the printer
        // busy once the spooler took it: only another error is a refusal.
        if (!CPrinterConfig::DeletePrinter(name, 0, TRUE) && GetLastError() != ERROR_BUSY)
            QV_LOG(UtilLog(), LogLevelError, "  Unable to remove printer '%s' (%s)", (LPCTSTR)name,
                   GetSystemErrorText(GetLastError()));
    }
    return 0;
}

