/*
 * Turns a PostScript job into a PDF beside it. ConvertPSToPDF leads: PreparePostScript rewrites
 * the head of the job through a temporary file, RunPS2PDFConverter sets the environment and runs
 * the batch converter, and GetPSNumCopies then reads the copies before the job file is deleted.
 * Errors pass through Fail, which stores the text for GetLastErrorText, logs it and sends an
 * alert. Handles are owned by CFileHandle, and CLineReader serves both the line-wise reading of
 * the head and the block copy of the rest.
 */
#include "PSConversion.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "foundation/DateTime.h"
#include "foundation/EnvironmentUtil.h"
#include "foundation/ErrorText.h"
#include "foundation/PathUtil.h"
#include "foundation/ProcessUtil.h"
#include "logging/LogFactory.h"
#include "logging/LogIf.h"
#include "messages/MessageText.h"
#include "platform/ui/MessageBox.h"
#include "platform/ui/Window.h"
#include "platform/win32/Environment.h"
#include "platform/win32/File.h"
#include "printconfig/Alerts.h"
#include "settings/QuorvaneSettings.h"

using namespace CQuorvaneCommon;

namespace {

CLogger& Log()
{
    // The logger is looked up at the first call and the reference kept, so later log lines skip
    // the lookup.
    static CLogger& logger = CLogFactory::Get().GetLogger("qorlog.Quorvane.Usr.PSConversion");
    return logger;
}

const char kCreatorTag[] = "%%Creator:";
const char kNumCopiesTag[] = "%%BeginNonPPDFeature: NumCopies ";
// The limit counts pieces as ReadLine returns them, not true lines. The head therefore holds at
// most 25 times 2047, or 51175, bytes of text, however long its lines are.
constexpr int kHeadLines = 25;
constexpr size_t kHeadLineBytes = 2047;
constexpr size_t kCopiesLineBytes = 999;
constexpr size_t kCopyBlockBytes = 1024 * 1024;

// A file read in lines over a buffer of its own; also copies the rest of it.
class CLineReader
{
public:
    // The handle stays the caller's: the reader never closes it, so it must remain open as long as
    // the reader is used.
    explicit CLineReader(HANDLE file) : m_file(file) {}

    // The next line of at most maxBytes bytes. ended tells whether the line
    // reached its line end (removed with a CR before it) or was cut at the
    // size; FALSE at the end of the file.
    BOOL ReadLine(size_t maxBytes, std::string& line, BOOL& ended)
    {
        line.clear();
        ended = FALSE;
        while (line.size() < maxBytes) {
            if (m_next == m_size && !Fill())
                break;
            // The buffered bytes up to the line end or the limit go at once.
            const char* start = m_buffer + m_next;
            // Neither the buffer nor the limit may be overrun: with 10 bytes buffered and room for
            // 3 in the line, only 3 are searched and taken.
            const size_t count = std::min(m_size - m_next, maxBytes - line.size());
            const char* end = static_cast<const char*>(std::memchr(start, '\n', count));
            if (end) {
                line.append(start, end);
                m_next += (size_t)(end - start) + 1;
                // The CR is looked for in the line and not in the buffer, because it may have come
                // with the previous fill while the LF opens the new one.
                if (!line.empty() && line.back() == '\r')
                    line.pop_back();
                ended = TRUE;
                return TRUE;
            }
            line.append(start, count);
            m_next += count;
        }
        // A line end right after the limit still ends this line, so that a
        // CR LF is never split between two pieces.
        if (line.size() == maxBytes) {
            // With a limit of 2047, 2046 bytes of text and a CR fill the line, and the LF is the
            // next byte. It is consumed and the CR dropped.
            if (Peek(0) == '\n') {
                m_next += 1;
                if (line.back() == '\r')
                    line.pop_back();
                ended = TRUE;
            } else if (Peek(0) == '\r' && Peek(1) == '\n') {
                // Here 2047 bytes of text fill the line and CR LF follows. Left in the buffer, the
                // pair would come back from the next call as an empty line.
                m_next += 2;
                ended = TRUE;
            }
        }
        // An empty line with a line end is still a line. FALSE needs both no bytes and no line
        // end, which happens at the end of the file or after a failed read.
        return !line.empty() || ended;
    }

    // The bytes not yet read into the other file; FALSE when a read or a
    // write fails.
    BOOL CopyRest(HANDLE target)
    {
        // What ReadLine buffered beyond the last line must go out first: the file position is
        // already behind those bytes, so reading on from the file would drop them.
        if (!Write(target, m_buffer + m_next, (DWORD)(m_size - m_next)))
            return FALSE;
        m_next = m_size;
        // The bulk of a large job goes in blocks larger than the line buffer:
        // fewer calls for the same bytes.
        std::vector<char> block(kCopyBlockBytes);
        for (;;) {
            DWORD read = 0;
            if (!ReadFile(m_file, block.data(), (DWORD)block.size(), &read, NULL))
                return FALSE;
            // A read that failed while the head was read fails the copy too.
            if (read == 0)
                return !m_readFailed;
            if (!Write(target, block.data(), read))
                return FALSE;
        }
    }

private:
    static BOOL Write(HANDLE target, const char* bytes, DWORD count)
    {
        DWORD written = 0;
        // Nothing to write counts as success without a call. A write that stores fewer bytes than
        // asked for counts as a failure.
        return !count || (WriteFile(target, bytes, count, &written, NULL) && written == count);
    }

    // The byte at that distance ahead (0 or 1), -1 past the end of the file.
    int Peek(size_t ahead)
    {
        // When too few bytes are left, the remainder moves to the front of the buffer and the file
        // fills the space behind it, so a CR in the last buffered byte can be seen together with
        // the LF after it.
        if (m_size - m_next <= ahead) {
            std::memmove(m_buffer, m_buffer + m_next, m_size - m_next);
            m_size -= m_next;
            m_next = 0;
            DWORD read = 0;
            if (!ReadFile(m_file, m_buffer + m_size, (DWORD)(sizeof(m_buffer) - m_size), &read, NULL))
                m_readFailed = TRUE;
            else
                m_size += read;
        }
        // The cast keeps a byte of 0xFF at 255. As a signed char it would become -1 and look like
        // the end of the file.
        return m_size - m_next > ahead ? (unsigned char)m_buffer[m_next + ahead] : -1;
    }

    // Overwrites the whole buffer, so it may be called only when all buffered bytes have been
    // used, as ReadLine checks. A failed read looks like the end of the file to the caller and is
    // remembered in m_readFailed.
    BOOL Fill()
    {
        DWORD read = 0;
        if (!ReadFile(m_file, m_buffer, sizeof(m_buffer), &read, NULL)) {
            m_readFailed = TRUE;
            read = 0;
        }
        m_next = 0;
        m_size = read;
        return read > 0;
    }

    HANDLE m_file;
    char m_buffer[64 * 1024];
    // The unread bytes lie from m_next up to m_size, and m_next never passes m_size. Equal values
    // mean that the buffer is used up.
    size_t m_next = 0;
    size_t m_size = 0;
    // Never reset. ReadLine cannot tell a read error from the end of the file, so CopyRest reports
    // it at the end of the copy.
    BOOL m_readFailed = FALSE;
};

// Closes the handle when it goes.
class CFileHandle
{
public:
    explicit CFileHandle(HANDLE handle) : m_handle(handle) {}
    ~CFileHandle() { Close(); }
    // Two owners of one handle would close it twice.
    CFileHandle(const CFileHandle&) = delete;
    CFileHandle& operator=(const CFileHandle&) = delete;
    // CreateFileA reports failure with INVALID_HANDLE_VALUE and not with NULL, so that value
    // stands for no file.
    BOOL IsOpen() const { return m_handle != INVALID_HANDLE_VALUE; }
    HANDLE Get() const { return m_handle; }
    void Close()
    {
        if (IsOpen())
            CloseHandle(m_handle);
        // Makes a second Close, such as the destructor's after an explicit one, do nothing.
        m_handle = INVALID_HANDLE_VALUE;
    }

private:
    HANDLE m_handle;
};

BOOL ContainsNoCase(const std::string& text, const char* part)
{
    const size_t length = std::strlen(part);
    // Written as a sum because the sizes are unsigned: subtracting the length from a shorter text
    // would wrap round to a huge number.
    for (size_t at = 0; at + length <= text.size(); ++at)
        if (strncasecmp(text.c_str() + at, part, length) == 0)
            return TRUE;
    return FALSE;
}

// Gives 0 for a file that cannot be found as well as for an empty one, which is enough for the log
// lines that use it.
DWORD SizeOf(LPCTSTR path)
{
    DWORD size = 0;
    return FindFileSize(path, size) ? size : 0;
}

BOOL WriteAll(HANDLE file, const std::string& bytes)
{
    DWORD written = 0;
    return WriteFile(file, bytes.data(), (DWORD)bytes.size(), &written, NULL) && written == bytes.size();
}

} // namespace

int GetPSNumCopies(LPCTSTR psPath)
{
    CFileHandle file(CreateFileA(psPath, GENERIC_READ, FILE_SHARE_READ, NULL, OPEN_EXISTING, 0, NULL));
    if (!file.IsOpen())
        return 1;
    CLineReader reader(file.Get());
    std::string line;
    BOOL ended = FALSE;
    while (reader.ReadLine(kCopiesLineBytes, line, ended)) {
        const size_t at = line.find(kNumCopiesTag);
        // atoi stops at the first character that is no digit, so "NumCopies 3" followed by other
        // text gives 3. The first match ends the reading.
        if (at != std::string::npos)
            return std::atoi(line.c_str() + at + std::strlen(kNumCopiesTag));
    }
    return 1;
}

CPSConversion::CPSConversion(DWORD language, HWND owner, LPCTSTR startupPath)
    : m_language(language), m_owner(owner), m_startupPath(startupPath ? startupPath : "")
{
}

void CPSConversion::Report(int level, UINT alertType, LPCTSTR text)
{
    QV_LOG(Log(), level, "%s", text);
    // Lower level values are the graver ones: errors also go out as alerts, while debug and
    // information texts are only logged.
    if (level <= LogLevelError)
        SendAlert(m_language, text, alertType);
}

// Always returns FALSE, so that a caller can report and leave in one statement. The text has to be
// complete before the call, since the system's last error may change during reporting.
BOOL CPSConversion::Fail(UINT alertType, LPCTSTR text)
{
    m_lastError = text;
    Report(LogLevelError, alertType, text);
    return FALSE;
}

BOOL CPSConversion::PreparePostScript(LPCTSTR psPath)
{
    CString text;
    text.Format("Parsing file '%s'...", psPath);
    Report(LogLevelDebug, ALERT_TYPE_NONE, text);
    CFileHandle source(CreateFileA(psPath, GENERIC_READ, FILE_SHARE_READ, NULL, OPEN_EXISTING, 0, NULL));
    if (!source.IsOpen())
        return Fail(ALERT_TYPE_MISCELLANEOUS,
                    FormatPlainMessageText(m_language, MSG_UNABLE_OPEN_FILE, psPath, ::GetLastErrorText()));
    const DWORD oldSize = GetFileSize(source.Get(), NULL);
    QV_LOG(Log(), LogLevelDebug, "Parsing PS file '%s' (%u bytes)...", psPath, oldSize);

    // The temporary file lies in the job's own folder, so the later move is a plain rename: "a.ps"
    // is written as "a.temp". CREATE_ALWAYS replaces one left from before.
    const CString tempPath = MakeFilePath(GetPathPart(psPath, PathPartDirectory),
                                          GetPathPart(psPath, PathPartBaseName), "temp");
    CFileHandle target(CreateFileA(tempPath, GENERIC_WRITE, 0, NULL, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, NULL));
    if (!target.IsOpen()) {
        text.Format("Unable to create file '%s' (%s)", (LPCTSTR)tempPath, ::GetLastErrorText());
        return Fail(ALERT_TYPE_MISCELLANEOUS, text);
    }

    CLineReader reader(source.Get());
    std::string line;
    BOOL ended = FALSE;
    BOOL written = TRUE;
    // Only a whole line is rewritten: a piece of a longer one would lose the
    // data around its creator text.
    BOOL lineStart = TRUE;
    // A line of 3000 bytes arrives as 2047 bytes with ended FALSE, then 953 bytes with ended TRUE.
    // The first is not whole and the second does not start a line, so neither is rewritten.
    for (int n = 0; written && n < kHeadLines && reader.ReadLine(kHeadLineBytes, line, ended); ++n) {
        // The tag may stand anywhere in the line and in any case. The whole line is replaced, not
        // just the text after the tag.
        if (lineStart && ended && ContainsNoCase(line, kCreatorTag))
            line = std::string(kCreatorTag) + " Quorvane 4.7";
        // A line longer than the limit goes on unchanged in the next piece:
        // a line end between the pieces would change the job's data.
        if (ended)
            line += "\r\n";
        written = WriteAll(target.Get(), line);
        lineStart = ended;
    }
    if (!written || !reader.CopyRest(target.Get())) {
        // The text is built before the file is closed and deleted, as those calls could replace
        // the error it quotes.
        text.Format("Unable to write file '%s' (%s)", (LPCTSTR)tempPath, ::GetLastErrorText());
        target.Close();
        DeleteFileA(tempPath);
        return Fail(ALERT_TYPE_MISCELLANEOUS, text);
    }
    const DWORD newSize = GetFileSize(target.Get(), NULL);
    QV_LOG(Log(), LogLevelDebug, "PS file '%s' has now %lu bytes (Diff:%ld) after parsing.", psPath,
           (unsigned long)newSize, (long)newSize - (long)oldSize);
    // Both handles must be closed first: neither was opened with delete sharing, so Windows would
    // refuse to delete or rename the files.
    source.Close();
    target.Close();
    QV_LOG(Log(), LogLevelDebug, "Deleting and renaming file '%s' to '%s'...", (LPCTSTR)tempPath, psPath);

    // MoveFileA does not replace an existing file, so the original has to go before the rename.
    // From here until the move the job exists only as the temporary file, which a failed move
    // leaves in place.
    if (!DeleteFileA(psPath)) {
        text.Format("Unable to delete file '%s'", psPath);
        return Fail(ALERT_TYPE_MISCELLANEOUS, text);
    }
    if (!MoveFileA(tempPath, psPath)) {
        text.Format("Unable to move file '%s' to '%s'", (LPCTSTR)tempPath, psPath);
        return Fail(ALERT_TYPE_MISCELLANEOUS, text);
    }
    text.Format("File '%s' moved to '%s' (%u bytes).", (LPCTSTR)tempPath, psPath, newSize);
    Report(LogLevelDebug, ALERT_TYPE_NONE, text);
    return TRUE;
}

// Changes the environment of the agent's own process, which a child process inherits by default.
// The message named by failureId takes the value and the system's error text.
BOOL CPSConversion::SetVariable(LPCTSTR name, const CString& value, int failureId)
{
    if (SetEnvironmentVariableA(name, value))
        return TRUE;
    return Fail(ALERT_TYPE_MISCELLANEOUS,
                FormatPlainMessageText(m_language, failureId, (LPCTSTR)value, ::GetLastErrorText()));
}

CString CPSConversion::WritePasswordArguments(const CString& tempDirectory, LPCTSTR pdfPassword,
                                              CString& argumentPath)
{
    // Ghostscript's argument files quote with double quotes and end options at
    // line ends: a password holding either could not be passed whole.
    if (std::strpbrk(pdfPassword, "\"\r\n")) {
        Fail(ALERT_TYPE_MISCELLANEOUS, "The PDF password holds a double quote or a line end, which the converter "
                                       "cannot take");
        return CString();
    }
    // The temporary file is made readable by the user alone.
    char name[MAX_PATH] = "";
    // With 0 as the number the call picks an unused name and also creates the empty file, which
    // reserves the name.
    if (GetTempFileNameA(tempDirectory, "qgs", 0, name) == 0) {
        CString text;
        text.Format("Unable to create file '%s' (%s)", (LPCTSTR)tempDirectory, ::GetLastErrorText());
        Fail(ALERT_TYPE_MISCELLANEOUS, text);
        return CString();
    }
    argumentPath = name;
    CString options;
    options.Format("-sOwnerPassword=\"%s\" -sUserPassword=\"%s\" -dEncryptionR=3 -dKeyLength=128\n", pdfPassword,
                   pdfPassword);
    // TRUNCATE_EXISTING writes into the file just created and keeps its permissions. It fails if
    // the file has gone, where a creating mode would make a new one.
    CFileHandle file(CreateFileA(argumentPath, GENERIC_WRITE, 0, NULL, TRUNCATE_EXISTING, 0, NULL));
    if (!file.IsOpen() || !WriteAll(file.Get(), std::string((LPCTSTR)options))) {
        CString text;
        text.Format("Unable to write file '%s' (%s)", (LPCTSTR)argumentPath, ::GetLastErrorText());
        file.Close();
        DeleteFileA(argumentPath);
        argumentPath.Empty();
        Fail(ALERT_TYPE_MISCELLANEOUS, text);
        return CString();
    }
    // The caller gets two forms: the bare file name for the command line, and the full path in
    // argumentPath for deleting the file after the run.
    return GetPathPart(argumentPath, PathPartFileName);
}

BOOL CPSConversion::RunPS2PDFConverter(LPCTSTR gsDirectory, LPCTSTR psPath, LPCTSTR pdfPassword, LPCTSTR pdfPath)
{
    CString value, text;
    // For a Ghostscript folder "C:\gs" this gives "C:\gs\lib;C:\gs\fonts".
    value.Format("%s\\lib;%s\\fonts", gsDirectory, gsDirectory);
    if (!SetVariable("GS_LIB", value, MSG_USR_UNABLE_INITIALIZE_ENV_VAR_563))
        return FALSE;
    QV_LOG(Log(), LogLevelDebug, "%s", FormatPlainMessageText(m_language, MSG_USR_ENV_VAR_GS_LIB, (LPCTSTR)value));
    // Set from scratch at each conversion, so that it never grows.
    value.Format("%s\\bin;%s\\lib;%s", gsDirectory, gsDirectory, (LPCTSTR)m_startupPath);
    if (!SetVariable("PATH", value, MSG_USR_UNABLE_INITIALIZE_ENV_VAR_565))
        return FALSE;
    QV_LOG(Log(), LogLevelDebug, "%s", FormatPlainMessageText(m_language, MSG_USR_ENV_VAR_PATH, (LPCTSTR)value));

    CString batch;
    batch.Format("%s\\lib\\%s", gsDirectory, (LPCTSTR)SessionValueQuorvaneUSRPS2PDFConverter());
    // Checked beforehand so that a wrong folder or converter setting is reported with the batch
    // file's path instead of as a failed start.
    if (!FileExists(batch))
        return Fail(ALERT_TYPE_MISCELLANEOUS,
                    FormatPlainMessageText(m_language, MSG_USR_UNABLE_FIND_CONVERSIONS_BATCH, (LPCTSTR)batch));

    QV_LOG(Log(), LogLevelDebug, "PSFile '%s' size before conversion :%u bytes", psPath, SizeOf(psPath));
    const CString temp = GetEnvironmentValue("TEMP");
    QV_LOG(Log(), LogLevelDebug, "TEMP var. is %s", (LPCTSTR)temp);
    if (!SetVariable("TMPDIR", temp, MSG_USR_UNABLE_INITIALIZE_ENV_VAR_563))
        return FALSE;
    QV_LOG(Log(), LogLevelDebug, "TMPDIR var. is %s", (LPCTSTR)temp);

    // A quote in a path would end its argument early and let the rest of the
    // name pass for options of the converter.
    for (LPCTSTR path : {psPath, pdfPath}) {
        if (std::strchr(path, '"')) {
            text.Format("The path '%s' holds a double quote, which the converter's command line cannot take", path);
            return Fail(ALERT_TYPE_MISCELLANEOUS, text);
        }
    }
    CDateTime start;
    start.SetToNow();
    CString extra, argumentPath;
    if (pdfPassword && *pdfPassword) {
        // The converter runs in the temporary folder, where the name is found.
        const CString argumentFile = WritePasswordArguments(temp, pdfPassword, argumentPath);
        if (argumentFile.IsEmpty())
            return FALSE;
        // Without a password this stays empty and the command line has just the batch file and the
        // two paths. With one, an argument such as "@qgs1.tmp" comes before them.
        extra.Format(" \"@%s\"", (LPCTSTR)argumentFile);
    }
    // A PDF left by an earlier run would pass for this run's result.
    DeleteFileA(pdfPath);
    CString commandLine;
    commandLine.Format("\"%s\" %s \"%s\" \"%s\"", (LPCTSTR)batch, (LPCTSTR)extra, psPath, pdfPath);
    QV_LOG(Log(), LogLevelDebug, "%s",
           FormatPlainMessageText(m_language, MSG_USR_EXECUTING_CONVERSION_BATCH, (LPCTSTR)commandLine));

    const BOOL started = RunProcess(commandLine, temp, TRUE, SW_HIDE);
    // The error text is taken at once, because deleting the argument file below may overwrite the
    // system's last error.
    const CString startError = started ? CString() : CString(::GetLastErrorText());
    // Done before the start is judged, so the password file goes whether or not the converter ran.
    // A failed deletion is logged and does not fail the conversion.
    if (!argumentPath.IsEmpty() && !DeleteFileA(argumentPath))
        QV_LOG(Log(), LogLevelError, "Unable to delete file '%s' (%s)", (LPCTSTR)argumentPath, ::GetLastErrorText());
    if (!started)
        return Fail(ALERT_TYPE_MISCELLANEOUS, FormatPlainMessageText(m_language, MSG_USR_UNABLE_EXECUTE,
                                                                     (LPCTSTR)batch, (LPCTSTR)temp,
                                                                     (LPCTSTR)startError));

    QV_LOG(Log(), LogLevelDebug, "PSFile '%s' size after conversion :%u bytes", psPath, SizeOf(psPath));
    CDateTime end;
    end.SetToNow();
    end.SetToDifference(start);
    // A difference is a duration: days, then the time of day.
    QV_LOG(Log(), LogLevelDebug, "%s",
           FormatPlainMessageText(m_language, MSG_USR_CONVERSION_DURATION, (LPCTSTR)end.Format(1, "+")));

    // The converter's own result is not looked at: success means that the PDF exists, which counts
    // as proof because an older one was deleted before the run.
    if (!FileExists(pdfPath))
        return Fail(ALERT_TYPE_MISCELLANEOUS,
                    FormatPlainMessageText(m_language, MSG_USR_FILE_HAS_NOT_BEEN_GENERATED, pdfPath));
    Report(LogLevelInfo, ALERT_TYPE_NONE, FormatPlainMessageText(m_language, MSG_USR_CONVERSION_OK));
    return TRUE;
}

BOOL CPSConversion::ConvertPSToPDF(LPCTSTR psPath, LPCTSTR pdfPassword, CString& pdfPath, int& copies)
{
    Report(LogLevelInfo, ALERT_TYPE_NONE, FormatPlainMessageText(m_language, MSG_USR_CONVERTING_FILE, psPath));
    // A failure here has already been logged and sent as an alert by Fail. It shows no message
    // box, unlike a failure of the converter, and leaves pdfPath and copies untouched.
    if (!PreparePostScript(psPath))
        return FALSE;

    const CString gsDirectory = SessionValueQuorvaneUSRGSPath();
    QV_LOG(Log(), LogLevelDebug, "%s", FormatPlainMessageText(m_language, MSG_USR_GS_PATH, (LPCTSTR)gsDirectory));
    pdfPath = MakeFilePath(GetPathPart(psPath, PathPartDirectory), GetPathPart(psPath, PathPartBaseName), "pdf");
    QV_LOG(Log(), LogLevelDebug, "%s", FormatPlainMessageText(m_language, MSG_USR_SERVERS_PDF_FILE, (LPCTSTR)pdfPath));

    if (!RunPS2PDFConverter(gsDirectory, psPath, pdfPassword ? pdfPassword : "", pdfPath)) {
        const CString text = FormatPlainMessageText(m_language, MSG_USR_UNABLE_CONVERT_FILE, psPath,
                                                    (LPCTSTR)pdfPath);
        // Replaces the precise reason, which Fail has already reported, with a text naming both
        // files. It is logged directly and not through Report, so no second alert goes out.
        m_lastError = text;
        QV_LOG(Log(), LogLevelError, "%s", (LPCTSTR)text);
        const CString caption = FormatPlainMessageText(m_language, MSG_ERROR);
        MessageBoxA(m_owner, text, caption, MB_OK | MB_ICONERROR);
        return FALSE;
    }

    // Has to be read before the job file is deleted below. On a failed conversion copies keeps the
    // caller's value.
    copies = GetPSNumCopies(psPath);
    QV_LOG(Log(), LogLevelDebug, "%s", FormatPlainMessageText(m_language, MSG_USR_NUMBER_COPIES_PS_FILE, copies));
    if (!m_keepFiles) {
        QV_LOG(Log(), LogLevelDebug, "%s", FormatPlainMessageText(m_language, MSG_USR_DELETING_FILE, psPath));
        // The PDF is already there, so a job file that cannot be deleted is reported but the
        // conversion still succeeds. Report is used because Fail would set the last error.
        if (!DeleteFileA(psPath))
            Report(LogLevelError, ALERT_TYPE_MISCELLANEOUS,
                   FormatPlainMessageText(m_language, MSG_USR_UNABLE_DELETE_FILE, psPath, ::GetLastErrorText()));
    }
    return TRUE;
}

BOOL CPSConversion::RemoveConvertedFile(LPCTSTR pdfPath)
{
    if (m_keepFiles)
        return TRUE;
    // A PDF that no longer exists also counts as a failure here, since DeleteFileA fails on a
    // missing file.
    if (DeleteFileA(pdfPath))
        return TRUE;
    CString text = FormatPlainMessageText(m_language, MSG_USR_UNABLE_DELETE_FILE, pdfPath, ::GetLastErrorText());
    return Fail(ALERT_TYPE_MISCELLANEOUS, text);
}
