/*
 * Turns numeric codes into texts for display and log lines. Print and preview modes share one
 * template that scans a table for the code and fetches the message from the catalogue, while
 * reader names are literals in the code. Command codes are checked against the 16-bit range before
 * the channel's name lookup. A code unknown to the mode and reader lookups gives a text holding
 * the code.
 */
#include "printconfig/QuorvaneCommonCodes.h"

#include "channels/ChannelFrame.h"
#include "messages/MessageText.h"
#include "settings/QuorvaneLookups.h"

namespace {

struct TCodeText {
    int code;
    int message;
};

// Rows are found by their code, not by their position, so 5 may stand before 3 and the order
// carries no meaning.
const TCodeText kPrintModes[] = {
    {0, MSG_NO_PRINTING}, {1, MSG_DEFAULT_PRINTING}, {2, MSG_PRINTING_CHOOSE},
    {5, MSG_PRINTING_TO}, {3, MSG_SAVE_AS},          {4, MSG_SEND_EMAIL},
};

const TCodeText kPreviewModes[] = {
    {0, MSG_NO_PREVIEW},
    {1, MSG_PREVIEW},
};

struct TReader {
    int code;
    LPCTSTR name;
};

const TReader kReaders[] = {
    {CQuorvaneCommon::READER_PDF_AUTO, "PDF Auto."},
    {CQuorvaneCommon::READER_SPECIFIC, "<Specific>"},
};

// Taking the table as an array reference keeps its size N, which the range loop needs; a plain
// pointer would lose it.
template <size_t N>
CString CodeText(const TCodeText (&table)[N], DWORD language, int code, int unknownMessage)
{
    for (const TCodeText& entry : table)
        if (entry.code == code)
            return FormatPlainMessageText(language, entry.message);
    return FormatPlainMessageText(language, unknownMessage, code);
}

// The channel's list of commands ends with this code, which has no name.
const int kEndOfCommands = -1;
const WORD kEndOfCommandsCode = 0xFFFF;

} // namespace

CString CQuorvaneCommon::GetPrintModeText(DWORD language, int code)
{
    return CodeText(kPrintModes, language, code, MSG_UNKNOWN_PRINTING_MODE);
}

CString CQuorvaneCommon::GetPreviewModeText(DWORD language, int code)
{
    return CodeText(kPreviewModes, language, code, MSG_UNKNOWN_PREVIEW_MODE);
}

CString CQuorvaneCommon::GetReaderName(DWORD language, int code)
{
    // The names found here are the same in every language; the language matters only for the
    // unknown text.
    for (const TReader& reader : kReaders)
        if (reader.code == code)
            return reader.name;
    return FormatPlainMessageText(language, MSG_UNKNOWN_READER, code);
}

BOOL CQuorvaneCommon::GetReaderPath(DWORD language, int code, CString& readerPath, CString& errorText)
{
    // Only this code leads to a program. READER_SPECIFIC has a name but no path here: it gives
    // "[Reader not defined 99]" and FALSE.
    if (code == READER_PDF_AUTO) {
        // No association means no reader: the caller must not start an empty path.
        readerPath = GetReaderPathFromHKeyClassesRoot(errorText);
        return !readerPath.IsEmpty();
    }
    readerPath.Format("[Reader not defined %u]", (unsigned)code);
    errorText = FormatPlainMessageText(language, MSG_UNRECOGNIZED_READER, code);
    return FALSE;
}

CString CQuorvaneCommon::GetVcCommandName(int code)
{
    // Must come before the range test, which would refuse -1 as negative.
    if (code == kEndOfCommands)
        return GetChannelCommandName(EChannelProtocol::QorPrt, kEndOfCommandsCode);
    // Codes beyond 16 bits must not wrap onto a command's name.
    if (code < 0 || code >= kEndOfCommandsCode)
        return "[Unknown VC command]";
    // Only 0 to 65534 get here, so the cast loses nothing; without the test above, 65539 would be
    // named as command 3.
    return GetChannelCommandName(EChannelProtocol::QorPrt, (WORD)code);
}
