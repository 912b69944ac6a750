// The test commands that act on this machine through the local spooler and
// the shell: numbered test documents printed through GDI on printers, and
// scripts started one after the other.
#include <memory>
#include <type_traits>
#include <vector>

#include "UtilCommands.h"
#include "foundation/DateTime.h"
#include "foundation/EnvironmentUtil.h"
#include "foundation/ErrorText.h"
#include "foundation/FileText.h"
#include "foundation/OrEmpty.h"
#include "foundation/PathUtil.h"
#include "foundation/SystemInfo.h"
#include "logging/LogIf.h"
#include "platform/gdi/WinGdi.h"
#include "platform/shell/ShellApi.h"
#include "platform/ui/Window.h"
#include "platform/win32/File.h"
#include "platform/win32/LastError.h"
#include "platform/win32/Time.h"
#include "printconfig/MonitorUtilities.h"
#include "printconfig/Printer.h"
#include "printconfig/PrinterCreation.h"
#include "printconfig/SpoolerInfo.h"

namespace {

const int kSpaceKey = ' ';
const TCHAR kProgramName[] = "QuorvaneUtil";
// What the test page shows for a printer that could not be opened or read, as distinct from a
// field that was read and is empty.
const TCHAR kUnknownValue[] = "[Unknown]";
// A line of a list file, as its reader cuts it.
const UINT kListLineCharacters = 4096;
const DWORD kDefaultDocuments = 5;
const DWORD kDefaultPages = 10;
const DWORD kDefaultMaxScripts = 100;
const DWORD kDefaultScriptDelay = 10;
// The pause between two rounds over the queues, and so also about the longest time an Escape waits
// to be noticed there.
const DWORD kJobsPollMs = 5000;
// The wait between scripts is cut into steps of this length so that a key is noticed quickly. It
// has to divide 1000 evenly, as the number of steps in a second is an integer division: 1000 / 200
// = 5.
const DWORD kScriptWaitStepMs = 200;
// Where the test page's lines start, from the page's left and top edges.
const int kPageMargin = 30;

// Puts a default into an option's help text, so that the text follows the constant: with 5,
// "Documents count (default is %u)" becomes "Documents count (default is 5)". The format must hold
// exactly one %u.
CString DefaultDescription(LPCTSTR format, DWORD defaultValue)
{
    CString text;
    text.Format(format, (unsigned)defaultValue);
    return text;
}

// One entry a line, in file order; empty lines and "#" comments left out.
// Kind is what the entries are, for the log lines.
BOOL ReadNameListFile(LPCTSTR path, LPCTSTR kind, CStringArray& list)
{
    QV_LOG(UtilLog(), LogLevelInfo, "Trying to open file '%s'...", path);
    CFileText file;
    // Sharing is left open to others, so a list that another program still has open for writing
    // can be read.
    if (!file.Open(path, CFile::modeRead | CFile::shareDenyNone)) {
        QV_LOG(UtilLog(), LogLevelError, "Unable to open file '%s' (%s)", path, GetSystemErrorText(GetLastError()));
        return FALSE;
    }
    std::vector<TCHAR> line(kListLineCharacters + 1);
    INT_PTR added = 0;
    try {
        while (file.Gets(line.data(), (UINT)line.size())) {
            // Only the first character is tested: a "#" further on, or after a leading space,
            // belongs to the entry and is kept.
            if (line[0] == '\0' || line[0] == '#')
                continue;
            QV_LOG(UtilLog(), LogLevelInfo, " Adding %s '%s' to list...", kind, line.data());
            list.Add(line.data());
            ++added;
        }
    } catch (CFileException* error) {
        TCHAR reason[512] = "";
        error->GetErrorMessage(reason, sizeof reason);
        // An MFC exception caught by pointer is the catcher's to delete, and only after its text
        // has been taken.
        error->Delete();
        // Half a list would run what nobody chose to run.
        QV_LOG(UtilLog(), LogLevelError, "Unable to read file '%s' (%s)", path, reason);
        // The entries read before the error are still in the list, so the caller must not use it
        // after FALSE. Both callers return 1 at this point.
        return FALSE;
    }
    QV_LOG(UtilLog(), LogLevelInfo, "%u %s(s) added to list.", (unsigned)added, kind);
    return TRUE;
}

// The files, not the folders, that the wildcard mask matches, in the order
// the file system lists them; with the mask's folder when it names one.
void ListFilesMatching(LPCTSTR mask, CStringArray& list)
{
    QV_LOG(UtilLog(), LogLevelDebug, "Getting files matching to '%s'...", mask);
    // FindFirstFile gives bare file names, so the mask's folder has to be put back in front. The
    // mask "C:\Jobs\*.cmd" that finds "a.cmd" adds "C:\Jobs\a.cmd", while "*.cmd" adds just
    // "a.cmd", relative to the current folder.
    const BOOL withFolder = CString(mask).Find('\\') >= 0;
    const CString folder = GetPathPart(mask, PathPartDirectory);
    WIN32_FIND_DATA found = {};
    HANDLE search = FindFirstFile(mask, &found);
    // A failed search is INVALID_HANDLE_VALUE, not NULL. The loop is then skipped, and so is
    // FindClose after it.
    BOOL more = search != INVALID_HANDLE_VALUE;
    INT_PTR matches = 0;
    // The next file is fetched in the loop header, so the continue for a folder still moves the
    // search on.
    for (; more; more = FindNextFile(search, &found)) {
        if (found.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY)
            continue;
        const CString file = withFolder ? MakeFilePath(folder, found.cFileName) : CString(found.cFileName);
        QV_LOG(UtilLog(), LogLevelDebug, "Adding file '%s' to list...", (LPCTSTR)file);
        list.Add(file);
        ++matches;
    }
    if (search != INVALID_HANDLE_VALUE)
        FindClose(search);
    // No match is a warning and not an error: the caller goes on with an empty list and runs
    // nothing. A mask that matches only folders ends here too.
    if (matches == 0)
        QV_LOG(UtilLog(), LogLevelWarn, "No files match '%s'", mask);
}

// The printer's level 2 texts that the test page shows.
struct TTestPagePrinter {
    CString Driver = kUnknownValue;
    CString Port = kUnknownValue;
    CString Share = kUnknownValue;
    CString Comment = kUnknownValue;
    CString Location = kUnknownValue;
    CString PrintProcessor = kUnknownValue;
    CString DataType = kUnknownValue;
    CString Parameters = kUnknownValue;
    CString SeparatorFile = kUnknownValue;
};

// Has no failure result: when the printer cannot be opened or its data read, the fields keep their
// unknown mark and the test page is printed all the same.
TTestPagePrinter ReadTestPagePrinter(LPCTSTR printerName)
{
    TTestPagePrinter values;
    HANDLE printer = NULL;
    if (!OpenPrinterEx(printerName, &printer, NULL))
        return values;
    std::vector<BYTE> buffer;
    if (ReadPrinterInfo2(printer, buffer) == SpoolerReadStep::None) {
        const PRINTER_INFO_2& info = PrinterInfo2Of(buffer);
        // The structure's pointers lead into the buffer, which is gone when this function returns,
        // so each text is copied into a string of its own. OrEmpty stands in between because the
        // spooler may leave such pointers NULL.
        values.Driver = OrEmpty(info.pDriverName);
        values.Port = OrEmpty(info.pPortName);
        values.Share = OrEmpty(info.pShareName);
        values.Comment = OrEmpty(info.pComment);
        values.Location = OrEmpty(info.pLocation);
        values.PrintProcessor = OrEmpty(info.pPrintProcessor);
        values.DataType = OrEmpty(info.pDatatype);
        values.Parameters = OrEmpty(info.pParameters);
        values.SeparatorFile = OrEmpty(info.pSepFile);
    }
    ClosePrinter(printer);
    return values;
}

// A line of the test page; an empty text leaves one line empty.
struct TTestPageLine {
    CString Text;
    // Set for empty lines too, but DrawTestPage uses it only when there is text to draw.
    COLORREF Colour;
};

// Lets a formatted line be written inside the braces of BuildTestPage. The value is taken as
// LPCTSTR, so a CString argument is converted before it reaches the variable arguments of Format.
// The format must hold exactly one %s.
CString Texted(LPCTSTR format, LPCTSTR value)
{
    CString text;
    text.Format(format, value);
    return text;
}

// Builds the lines of one page without touching the device; DrawTestPage places them. The caller
// passes the same names, time and printer texts for each page of a document, so its pages differ
// only in their page numbers.
std::vector<TTestPageLine> BuildTestPage(int page, int pages, LPCTSTR printerName, LPCTSTR documentName,
                                         LPCTSTR spoolTime, const TTestPagePrinter& printer)
{
    const COLORREF title = RGB(0, 123, 255), general = RGB(0, 64, 128), device = RGB(32, 64, 128),
                   end = RGB(200, 0, 0);
    // Only these two lines carry the page numbers: page 2 of 10 starts with "(2/10)" in its title
    // and ends with the same pair in its last line.
    CString first, last;
    first.Format("Start of printer test page (%d/%d)", page, pages);
    last.Format("This is the end of the printer test page (%d/%d).", page, pages);
    return {
        {first, title},
        {"", title},
        {"General information:", general},
        {"--------------------", general},
        {Texted("Program version   : %s", UtilCoreVersion), general},
        {Texted("Computer name     : %s", GetComputerNameString()), general},
        {Texted("User name         : %s", GetEnvironmentValue("USERNAME")), general},
        {Texted("Document name     : %s", documentName), general},
        {Texted("Spool date/time   : %s", spoolTime), general},
        {"", general},
        {"Printer informations:", device},
        {"---------------------", device},
        {Texted("Printer name      : %s", printerName), device},
        {Texted("Driver name       : %s", printer.Driver), device},
        {Texted("Port name         : %s", printer.Port), device},
        {Texted("Share name        : %s", printer.Share), device},
        {Texted("Comment           : %s", printer.Comment), device},
        {Texted("Location          : %s", printer.Location), device},
        {Texted("Print Processor   : %s", printer.PrintProcessor), device},
        {Texted("Data type         : %s", printer.DataType), device},
        {Texted("Parameters        : %s", printer.Parameters), device},
        {Texted("Separator file    : %s", printer.SeparatorFile), device},
        {"", device},
        {"", device},
        {last, end},
    };
}

// Each line one line below the previous one, a line being the height of the
// previous text as the printer measures it.
void DrawTestPage(HDC dc, const std::vector<TTestPageLine>& lines)
{
    int y = kPageMargin;
    // Stays 0 until a text has been measured, so an empty line takes up room only after a line
    // with text. BuildTestPage keeps to this by starting with the title.
    int lineHeight = 0;
    for (const TTestPageLine& line : lines) {
        if (!line.Text.IsEmpty()) {
            SetTextColor(dc, line.Colour);
            TextOut(dc, kPageMargin, y, line.Text, line.Text.GetLength());
            SIZE size = {};
            GetTextExtentPoint32(dc, line.Text, line.Text.GetLength(), &size);
            lineHeight = size.cy;
        }
        // An empty line moves down by the height of the last text drawn. With texts 100 units
        // high, the title is at 30, the empty line takes 130, and the next text is drawn at 230.
        y += lineHeight;
    }
}

// Releases with DeleteDC, the counterpart of CreateDC, so that the returns of PrintTestDocument
// need no clean-up of their own.
struct TDcDeleter {
    void operator()(HDC dc) const { DeleteDC(dc); }
};

// Prints one document and returns FALSE, with the error logged, when the device context, the start
// or the end of the document fails. The printer's texts are read once and serve all its pages.
BOOL PrintTestDocument(LPCTSTR printerName, LPCTSTR documentName, DWORD pages)
{
    QV_LOG(UtilLog(), LogLevelInfo, "Sending print test page '%s'  to '%s'...", documentName, printerName);
    const TTestPagePrinter printer = ReadTestPagePrinter(printerName);
    // HDC is itself a pointer type, while unique_ptr wants the type pointed to, hence
    // remove_pointer_t. The last NULL gives no settings, so the document is printed with the
    // printer's defaults.
    std::unique_ptr<std::remove_pointer_t<HDC>, TDcDeleter> dc(CreateDC(NULL, printerName, "LPT1:", NULL));
    if (!dc) {
        QV_LOG(UtilLog(), LogLevelError, "Unable to create DC for printer '%s' (%s)", printerName,
               GetSystemErrorText(GetLastError()));
        return FALSE;
    }
    const DOCINFO document = {sizeof(DOCINFO), documentName, NULL, NULL, 0};
    // StartDoc answers with a job identifier above zero; zero or less is a failure, and no page
    // may be started then.
    if (StartDoc(dc.get(), &document) <= 0) {
        QV_LOG(UtilLog(), LogLevelError, "Unable to start document (%s)", GetSystemErrorText(GetLastError()));
        return FALSE;
    }
    // Text is drawn without filling the box behind it with the background colour.
    SetBkMode(dc.get(), TRANSPARENT);
    // Taken once before the loop, so that all pages of the document show the same time, however
    // long the printing takes.
    const CString spoolTime = CDateTime(-1).Format(0);
    for (DWORD page = 1; page <= pages; ++page) {
        StartPage(dc.get());
        DrawTestPage(dc.get(), BuildTestPage((int)page, (int)pages, printerName, documentName, spoolTime, printer));
        EndPage(dc.get());
    }
    if (EndDoc(dc.get()) <= 0) {
        QV_LOG(UtilLog(), LogLevelError, "Unable to end document (%s)", GetSystemErrorText(GetLastError()));
        return FALSE;
    }
    QV_LOG(UtilLog(), LogLevelInfo, "Print test terminated on '%s'", printerName);
    return TRUE;
}

// FALSE, logged, when the printer or its queue cannot be read.
BOOL ReadJobsCount(const CString& name, DWORD& jobs)
{
    CPrinter printer(name);
    if (!printer.OpenPrinter()) {
        QV_LOG(UtilLog(), LogLevelError, " Unable to open printer '%s' (%s)", (LPCTSTR)name,
               GetSystemErrorText(GetLastError()));
        return FALSE;
    }
    // The call hands back the status along with the count; only the count goes to the caller.
    DWORD status = 0;
    if (!GetPrinterStatusAndJobs(printer.GetHandle(), status, jobs)) {
        QV_LOG(UtilLog(), LogLevelError, " Unable to get printer's status and jobs count for '%s' (%s)", (LPCTSTR)name,
               GetSystemErrorText(GetLastError()));
        return FALSE;
    }
    return TRUE;
}

// Returns once a whole round finds no jobs left, or when Escape is read. A printer whose queue
// cannot be read is logged and does not count as pending, so it cannot keep the wait going for
// ever.
void WaitForJobsEnded(const CStringArray& printers)
{
    UtilLog().Info("Waiting for all printing jobs to be ended before exiting...");
    // The key is read once a round, before the queues, so Escape pressed during the pause takes
    // effect after it.
    while (ReadKey() != kEscapeKey) {
        BOOL pending = FALSE;
        // The round does not stop at the first busy printer, so that each one with jobs left is
        // logged.
        for (INT_PTR i = 0; i < printers.GetSize(); ++i) {
            DWORD jobs = 0;
            if (ReadJobsCount(printers[i], jobs) && jobs > 0) {
                QV_LOG(UtilLog(), LogLevelInfo, " Printer's jobs count : %u,  for '%s'", (unsigned)jobs,
                       (LPCTSTR)printers[i]);
                pending = TRUE;
            }
        }
        if (!pending)
            return;
        UtilLog().Info(" Some jobs are still in printing queues, waiting for them to be ended...");
        ShowWaitingLines();
        Sleep(kJobsPollMs);
    }
}

// The wait before the next script: FALSE when Escape cancels the rest.
BOOL WaitBeforeNextScript(DWORD seconds)
{
    QV_LOG(UtilLog(), LogLevelInfo,
           "Waiting for %u seconds before starting next script (%s), hit <SPACE> key to exit this loop (ESC "
           "for cancelling other executions)...",
           (unsigned)seconds, (LPCTSTR)FormatEndTime(seconds));
    ShowWaitingLines();
    // Widened before the multiplication, as five steps a second could overflow 32 bits for a very
    // large delay. 10 seconds give 10 * 5 = 50 steps of 200 ms; 0 seconds give no step, and the
    // next script starts at once without a key being read.
    const unsigned long long steps = (unsigned long long)seconds * (1000 / kScriptWaitStepMs);
    for (unsigned long long step = 0; step < steps; ++step) {
        const int key = ReadKey();
        // Space ends only this wait: the next script starts now, and the wait after it is a full
        // one again.
        if (key == kSpaceKey)
            break;
        if (key == kEscapeKey) {
            UtilLog().Info("Execution cancelled by user, exiting...");
            return FALSE;
        }
        Sleep(kScriptWaitStepMs);
    }
    return TRUE;
}

} // namespace

// Prints the documents on one printer after the other, then works through the closing steps in a
// fixed order: the delay before quitting, the removal of the list file, the wait for the queues
// and the display of their counts. Returns 1 if a document failed or the list could not be read.
int CmdPrintTest(int count, LPCTSTR* arguments, const CCommand& command)
{
    CCommandLineParser parser;
    parser.AddParameter("PrinterName", "'Printer name' or @printerfile (contains printers list)");
    parser.AddOption("doc", DefaultDescription("Documents count (default is %u)", kDefaultDocuments), TRUE, FALSE);
    parser.AddOption("page", DefaultDescription("Pages count (default is %u)", kDefaultPages), TRUE, FALSE);
    parser.AddOption("delaystart", "Delay before starting execution (in sec.)", TRUE, FALSE);
    parser.AddOption("delayquit", "Delay before quitting (in sec.)", TRUE, FALSE);
    parser.AddOption("delayprinting", "Delay between 2 printings (in millisec.)", TRUE, FALSE);
    parser.AddOption("removefile", "Remove printers file after printing", FALSE, FALSE);
    parser.AddOption("jobscount", "Count remaining jobs in printing queues before exiting", FALSE, FALSE);
    parser.AddOption("waitforjobsended", "Wait for jobs to be ended before exiting", FALSE, FALSE);
    AddRunOptions(parser);
    int result = 0;
    if (!BeginCommand(parser, count, arguments, command, result))
        return result;

    ApplyRunOptions(parser);
    const DWORD documents = GetNumberOption(parser, "doc", kDefaultDocuments);
    const DWORD pages = GetNumberOption(parser, "page", kDefaultPages);
    const DWORD printingDelay = GetNumberOption(parser, "delayprinting", 0);
    WaitSecondsForEscape("starting to print", GetNumberOption(parser, "delaystart", 0));

    const CString argument = parser.GetParameterValue("PrinterName");
    // "@list.txt" names a list file, "list.txt" once the first character is cut off. For a plain
    // printer name the cut text is meaningless, so listPath may be used only when fromFile is set.
    const BOOL fromFile = argument.Left(1) == "@";
    const CString listPath = argument.Mid(1);
    CStringArray printers;
    if (!fromFile) {
        printers.Add(argument);
    } else if (!ReadNameListFile(listPath, "printer", printers)) {
        QV_LOG(UtilLog(), LogLevelError, "Unable to parse printer file '%s'", (LPCTSTR)listPath);
        return 1;
    }

    for (INT_PTR i = 0; i < printers.GetSize(); ++i) {
        const CString& printer = printers[i];
        QV_LOG(UtilLog(), LogLevelInfo, "Printing %u document(s) with %u page(s) on '%s'...", (unsigned)documents,
               (unsigned)pages, (LPCTSTR)printer);
        for (DWORD number = 1; number <= documents; ++number) {
            CString name;
            name.Format("%s test document %u/%u", kProgramName, (unsigned)number, (unsigned)documents);
            QV_LOG(UtilLog(), LogLevelInfo, "Printing document '%s' (%u/%u)...", (LPCTSTR)name, (unsigned)number,
                   (unsigned)documents);
            // The difference of two unsigned tick counts stays right when the counter wraps: from
            // 0xFFFFFFF0 to 0x10 it gives 32 ms.
            const DWORD start = GetTickCount();
            // A failure is kept for the return value but stops nothing: the other documents and
            // printers still get their turn.
            if (!PrintTestDocument(printer, name, pages))
                result = 1;
            QV_LOG(UtilLog(), LogLevelInfo, "Document sent to spooler in %u ms.", (unsigned)(GetTickCount() - start));
            // The delay lies between two documents of the same printer. After the last one there
            // is none, and the next printer follows at once.
            if (printingDelay && number < documents) {
                QV_LOG(UtilLog(), LogLevelInfo, "Waiting for %u ms before printing next document...",
                       (unsigned)printingDelay);
                Sleep(printingDelay);
            }
        }
    }

    WaitSecondsForEscape("quitting", GetNumberOption(parser, "delayquit", 0));
    // Only a file given with "@" is removed. Its names are already in memory, so the steps below
    // can still go through the printers.
    if (fromFile && IsOptionSet(parser, "removefile")) {
        QV_LOG(UtilLog(), LogLevelInfo, "Removing printers file '%s'...", (LPCTSTR)listPath);
        DeleteFile(listPath);
    }
    // Waiting comes before counting: with both options set, the counts shown are those left after
    // the wait, not those at the end of printing.
    if (IsOptionSet(parser, "waitforjobsended"))
        WaitForJobsEnded(printers);
    if (IsOptionSet(parser, "jobscount")) {
        UtilLog().Info("Displaying jobs count:");
        for (INT_PTR i = 0; i < printers.GetSize(); ++i) {
            // Set to 0 afresh for each printer, and shown only when the queue was read, so no
            // count is carried over from the printer before.
            DWORD jobs = 0;
            if (ReadJobsCount(printers[i], jobs))
                QV_LOG(UtilLog(), LogLevelInfo, " Printer's jobs count : %u,  for '%s'", (unsigned)jobs,
                       (LPCTSTR)printers[i]);
        }
    }
    return result;
}

// Gathers the scripts from a list file, a wildcard mask or a single name, then starts them in that
// order, up to the maximum. Only an unreadable list returns 1 from here on; scripts that fail to
// start are counted in the closing log line.
int CmdExecScript(int count, LPCTSTR* arguments, const CCommand& command)
{
    CCommandLineParser parser;
    parser.AddParameter("ScriptName", "'Script name' or @ScriptFileName (contains scripts list)");
    parser.AddOption("maxscript", DefaultDescription("Max scripts to execute (default is %u)", kDefaultMaxScripts),
                     TRUE, FALSE);
    // Here the option is the pause between two scripts, whereas CmdPrintTest uses the same name
    // for a wait before it starts.
    parser.AddOption("delaystart",
                     DefaultDescription("Delay between each script starting (in sec. default is %u)",
                                        kDefaultScriptDelay),
                     TRUE, FALSE);
    parser.AddOption("simulate", "", FALSE, FALSE, "simul", "sim");
    AddRunOptions(parser);
    int result = 0;
    if (!BeginCommand(parser, count, arguments, command, result))
        return result;

    ApplyRunOptions(parser);
    const DWORD maxScripts = GetNumberOption(parser, "maxscript", kDefaultMaxScripts);
    const DWORD delay = GetNumberOption(parser, "delaystart", kDefaultScriptDelay);
    const BOOL simulate = IsOptionSet(parser, "simulate");

    const CString argument = parser.GetParameterValue("ScriptName");
    CStringArray scripts;
    // The "@" is tested first, so wildcards after it are taken as part of the list file's name.
    // Entries inside a list are not expanded either: each one is started as it stands.
    if (argument.Left(1) == "@") {
        if (!ReadNameListFile(argument.Mid(1), "script", scripts)) {
            QV_LOG(UtilLog(), LogLevelError, "Unable to parse script file '%s'", (LPCTSTR)argument.Mid(1));
            return 1;
        }
    } else if (argument.FindOneOf("?*") >= 0) {
        ListFilesMatching(argument, scripts);
    } else {
        scripts.Add(argument);
    }
    const DWORD found = (DWORD)scripts.GetSize();
    // The smaller of the two: 120 scripts with a maximum of 100 run the first 100, and a maximum
    // of 0 runs none.
    const DWORD toRun = found < maxScripts ? found : maxScripts;
    QV_LOG(UtilLog(), LogLevelInfo,
           "%u script(s) found, %u will be to executed effectively [Delay:%u sec., Max. Scripts was: %u]",
           (unsigned)found, (unsigned)toRun, (unsigned)delay, (unsigned)maxScripts);

    DWORD successes = 0, errors = 0;
    for (DWORD i = 0; i < toRun; ++i) {
        const CString& script = scripts[i];
        // The first script starts without a wait. A simulation waits between scripts like a real
        // run, so it also shows the timing.
        if (i > 0 && !WaitBeforeNextScript(delay))
            break;
        if (simulate) {
            QV_LOG(UtilLog(), LogLevelInfo, "Simulation mode, '%s' should be executed.", (LPCTSTR)script);
            continue;
        }
        QV_LOG(UtilLog(), LogLevelInfo, "Executing '%s' (%u/%u)...", (LPCTSTR)script, (unsigned)i + 1, (unsigned)toRun);
        // The script runs on its own; the utility does not wait for its end.
        const INT_PTR answer = (INT_PTR)ShellExecute(NULL, "open", script, NULL, NULL, SW_SHOWNORMAL);
        // ShellExecute returns a number in the form of a handle: above 32 means the start
        // succeeded, any other value is an error. Success says nothing about how the script itself
        // ends.
        if (answer > 32) {
            ++successes;
            QV_LOG(UtilLog(), LogLevelInfo, " '%s' successfully executed.", (LPCTSTR)script);
        } else {
            ++errors;
            QV_LOG(UtilLog(), LogLevelError, " Unable to execute '%s' (%s)", (LPCTSTR)script,
                   GetSystemErrorText(GetLastError()));
        }
    }
    // The two counts cover only scripts that were really tried: after Escape, or in a simulation,
    // they add up to less than the number announced above.
    QV_LOG(UtilLog(), LogLevelInfo, "%u script(s) successfully executed. %u errors", (unsigned)successes,
           (unsigned)errors);
    return 0;
}

