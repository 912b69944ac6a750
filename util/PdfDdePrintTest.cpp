// The test command that prints a PDF file on a printer by remote-controlling
// the PDF reader over DDE.
#include "DdeClient.h"
#include "UtilCommands.h"
#include "logging/LogIf.h"
#include "settings/QuorvaneLookups.h"

namespace {

// A print can keep the reader busy for long.
const DWORD kTransactionTimeout = 3600000;
const TCHAR kAssociationArgument[] = ".pdf";

// The reader's command syntax has no escape for a double quote inside an
// argument: such a name would end the argument and add commands of its own.
BOOL HoldsQuote(const CString& text)
{
    return text.Find('"') >= 0;
}

} // namespace

int CmdPDFDdePrintTest(int count, LPCTSTR* arguments, const CCommand& command)
{
    CCommandLineParser parser;
    parser.AddParameter("PDFReaderPath",
                        "PDF Reader path or simply '.pdf' in order to use default association to PDF extension");
    parser.AddParameter("PDFFilePathToPrint", "PDF file to print");
    parser.AddParameter("PrinterName", "Printer name");
    int result = 0;
    if (!BeginCommand(parser, count, arguments, command, result))
        return result;

    CString reader = parser.GetParameterValue("PDFReaderPath");
    const CString pdfFile = parser.GetParameterValue("PDFFilePathToPrint");
    const CString printer = parser.GetParameterValue("PrinterName");
    if (reader.CompareNoCase(kAssociationArgument) == 0) {
        UtilLog().Info("Trying to extract PDF reader path from associated extension '.pdf'...");
        CString lookupError;
        reader = CQuorvaneCommon::GetReaderPathFromHKeyClassesRoot(lookupError);
        QV_LOG(UtilLog(), LogLevelInfo, "PDF reader path found : '%s'.", (LPCTSTR)reader);
    }
    QV_LOG(UtilLog(), LogLevelInfo, "Trying to print '%s' with '%s' through DDE...", (LPCTSTR)pdfFile, (LPCTSTR)reader);
    if (HoldsQuote(pdfFile) || HoldsQuote(printer)) {
        QV_LOG(UtilLog(), LogLevelError, "Unable to print file '%s' on '%s' (%s).", (LPCTSTR)pdfFile, (LPCTSTR)printer,
               "a PDF file path or printer name holding a double quote cannot be passed to the PDF reader");
        return 1;
    }

    CDdeClient client(kTransactionTimeout);
    if (!client.DdeClientInitialize()) {
        QV_LOG(UtilLog(), LogLevelError, "Unable to initialize DDE (%s).", (LPCTSTR)client.GetLastErrorText());
        return 1;
    }
    if (!client.DdeClientConnect(reader)) {
        QV_LOG(UtilLog(), LogLevelError, "Unable to connect to DDE server (%s).", (LPCTSTR)client.GetLastErrorText());
        return 1;
    }
    CString openCommand, printCommand, closeCommand;
    openCommand.Format("[DocOpen(\"%s\")]", (LPCTSTR)pdfFile);
    printCommand.Format("[FilePrintTo(\"%s\",\"%s\",\"%s\",\"%s\")]", (LPCTSTR)pdfFile, (LPCTSTR)printer, "Driver",
                        "LPT1");
    closeCommand.Format("[DocClose(\"%s\")]", (LPCTSTR)pdfFile);
    const BOOL printed = client.DdeClientExecute(openCommand) && client.DdeClientExecute(printCommand) &&
                         client.DdeClientExecute(closeCommand);
    // Ending the conversation leaves texts of its own in the client; the
    // user needs the one of the command that failed.
    const CString failure = client.GetLastErrorText();
    client.DdeClientDisconnect();
    client.DdeClientUninitialize();

    if (printed) {
        QV_LOG(UtilLog(), LogLevelInfo, "PDF file '%s' successfully printed with '%s' through DDE.", (LPCTSTR)pdfFile,
               (LPCTSTR)reader);
        return 0;
    }
    QV_LOG(UtilLog(), LogLevelError, "Unable to print file '%s' on '%s' (%s).", (LPCTSTR)pdfFile, (LPCTSTR)printer,
           (LPCTSTR)failure);
    return 1;
}
