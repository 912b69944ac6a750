/*
 * Delivers print jobs, files and commands to the workstation, and fetches the printers it knows.
 * The single requests open, write and close a remote printer; PrintFile and NetFile both run
 * through StreamFile, which calls them in that order and uses a TStream to choose between the two
 * kinds of printer. Requests share one process-wide pair of records, so each reply must be used
 * before the next request. The channel must already be open, except for GetLinuxPrinters, which
 * opens it, runs a script remotely, reads back the list and closes it again.
 */
#include "IndWtsCtxApiQuorvane.h"

#include <cstdlib>
#include <cstring>
#include <memory>

#include "foundation/EnvironmentUtil.h"
#include "foundation/ErrorText.h"
#include "foundation/FileText.h"
#include "foundation/MD5Context.h"
#include "foundation/PathUtil.h"
#include "foundation/StringSplitter.h"
#include "foundation/ZlibEx.h"
#include "logging/LogFactory.h"
#include "logging/LogIf.h"

namespace {

CLogger& Log()
{
    static CLogger& logger = CLogFactory::Get().GetLogger("qorlog.Quorvane.IndWtsCtxApiQuorvane");
    return logger;
}

BYTE RequestRecord[ChannelHeaderSize + QorPrtPayloadSize];
BYTE ReplyRecord[ChannelHeaderSize + QorPrtPayloadSize];

const TChannelProtocolFormat Format = {EChannelProtocol::QorPrt, ChannelMarkerQorPrt, QorPrtPayloadSize,
                                       RequestRecord, ReplyRecord, "$$QuorvaneClientLogFile$$"};

// A null text becomes an empty one, so callers may pass null for a name they do not have.
CString Cut(LPCTSTR text, int length)
{
    CString cut(text ? text : "");
    return cut.GetLength() > length ? cut.Left(length) : cut;
}

} // namespace

// What tells a print stream to a Windows printer from one to a network printer.
struct CIndWtsCtxApiQuorvane::TStream {
    // Selects the open, write and close requests in StreamFile; all three must follow the same
    // choice, or the client would get blocks for a printer it has not opened.
    BOOL winPrinter;
    // Names the operation in the log lines and in each failure except that of opening the source
    // file.
    LPCTSTR name;
    LPCTSTR openFailureLog;
    // Takes two texts, the target and the last error, whereas the two formats below take the last
    // error alone. StreamFile passes the arguments by position, so a changed format needs the same
    // order and count.
    LPCTSTR openFailure;
    LPCTSTR writeFailure;
    LPCTSTR closeFailure;
};

CIndWtsCtxApiQuorvane::CIndWtsCtxApiQuorvane() : CIndWtsCtxApiProtocol(Format, "QORPRT", Log())
{
}

BOOL CIndWtsCtxApiQuorvane::FilePrint(LPCTSTR request)
{
    // No answer is asked for, so TRUE says that the request was written, not that anything was
    // printed.
    return VCWrite(ChannelCmdFilePrint, PutPayloadText(request), FALSE);
}

BOOL CIndWtsCtxApiQuorvane::FileExecute(LPCTSTR commandLine, LPCTSTR workingDirectory)
{
    const size_t commandLength = strlen(commandLine), directoryLength = strlen(workingDirectory);
    // A cut command line would run something else than was asked.
    if (commandLength + directoryLength + 2 > QorPrtPayloadSize)
        return Fail("Command line and working directory of %u bytes do not fit in one request",
                    unsigned(commandLength + directoryLength + 2));
    // The command line and the directory follow each other, each with its zero byte. The check
    // above counts both zero bytes, so the two copies end within the payload.
    BYTE* payload = RequestPayload();
    memcpy(payload, commandLine, commandLength + 1);
    memcpy(payload + commandLength + 1, workingDirectory, directoryLength + 1);
    // Sent without waiting for an answer: the caller learns neither the exit code nor when the
    // command has ended. GetLinuxPrinters has to allow for that.
    return VCWrite(ChannelCmdFileExecute, DWORD(commandLength + directoryLength + 2), FALSE);
}

BOOL CIndWtsCtxApiQuorvane::GetPrintersList(CString& printers)
{
    QV_LOG(m_log, LogLevelDebug, "Command:GetPrintersList");
    if (!SendText(ChannelCmdEnumPrinters, ""))
        return FALSE;
    // The whole payload is the list, zero bytes and all.
    printers = CString(reinterpret_cast<LPCTSTR>(ReplyPayload()), ReplyLength());
    QV_LOG(m_log, LogLevelDebug, "EnumPrinters:'%s'", (LPCTSTR)printers);
    return TRUE;
}

BOOL CIndWtsCtxApiQuorvane::OpenWinPrinter(LPCTSTR printer, LPCTSTR documentName, BOOL compressed)
{
    QV_LOG(m_log, LogLevelDebug, "Command:OpenWinPrinter '%s', DocName:'%s' (compressed:%d)...", printer, documentName,
           int(compressed));
    CString text;
    // The fields are joined by bars with the compression flag last, as in "laser|report|1".
    text.Format("%s|%s|%d", (LPCTSTR)Cut(printer, 1023), (LPCTSTR)Cut(documentName, 2047), compressed ? 1 : 0);
    return SendText(ChannelCmdWinPrinterOpen, text);
}

BOOL CIndWtsCtxApiQuorvane::CloseWinPrinter()
{
    QV_LOG(m_log, LogLevelDebug, "Command:CloseWinPrinter");
    // The request is its header alone, with no payload, and no answer is read.
    return VCWrite(ChannelCmdWinPrinterClose, 0, FALSE);
}

BOOL CIndWtsCtxApiQuorvane::WriteWinPrinter(const BYTE* data, DWORD size)
{
    QV_LOG(m_log, LogLevelDebug, "Command:WriteWinPrinter %d bytes", int(size));
    return SendData(ChannelCmdWinPrinterWrite, data, size);
}

BOOL CIndWtsCtxApiQuorvane::OpenNetPrinter(LPCTSTR address)
{
    QV_LOG(m_log, LogLevelDebug, "Command:OpenNetPrinter '%s' ...", address);
    CString text;
    text.Format("%s|", (LPCTSTR)Cut(address, 1023));
    return SendText(ChannelCmdNetPrinterOpen, text);
}

BOOL CIndWtsCtxApiQuorvane::CloseNetPrinter()
{
    QV_LOG(m_log, LogLevelDebug, "Command:CloseNetPrinter");
    return VCWrite(ChannelCmdNetPrinterClose, 0, FALSE);
}

BOOL CIndWtsCtxApiQuorvane::WriteNetPrinter(const BYTE* data, DWORD size)
{
    QV_LOG(m_log, LogLevelDebug, "Command:WriteNetPrinter %d bytes", int(size));
    return SendData(ChannelCmdNetPrinterWrite, data, size);
}

BOOL CIndWtsCtxApiQuorvane::PrintFile(LPCTSTR localPath, LPCTSTR printer, LPCTSTR documentName, BOOL compressed,
                                      DWORD speed, DWORD& bytesRead, DWORD& bytesSent, CString& errorText)
{
    QV_LOG(m_log, LogLevelDebug, "Command:PrintFile %s --> %s (document:%s, compressed:%d, speed:%u Kb/s)", localPath,
           printer, documentName, int(compressed), speed);
    static const TStream stream = {TRUE, "PrintFile", "PrintFile", "Unable to open remote printer '%s' (%s)",
                                   "Unable to write printing flow (%s)", "Unable to close remote printer (%s)"};
    return StreamFile(stream, localPath, printer, documentName, compressed, speed, bytesRead, bytesSent, errorText);
}

BOOL CIndWtsCtxApiQuorvane::PrintFile(LPCTSTR localPath, LPCTSTR printer, BOOL compressed, DWORD speed,
                                      DWORD& bytesRead, DWORD& bytesSent, CString& errorText)
{
    return PrintFile(localPath, printer, "QuorvaneUtil document", compressed, speed, bytesRead, bytesSent, errorText);
}

BOOL CIndWtsCtxApiQuorvane::NetFile(LPCTSTR localPath, LPCTSTR address, DWORD speed, DWORD& bytesRead,
                                    DWORD& bytesSent, CString& errorText)
{
    QV_LOG(m_log, LogLevelDebug, "Command:NetFile %s --> %s (speed:%u Kb/s)", localPath, address, speed);
    static const TStream stream = {FALSE, "NetFile", "NettFile", "Unable to open remote net '%s' (%s)",
                                   "Unable to write net flow (%s)", "Unable to close remote net (%s)"};
    return StreamFile(stream, localPath, address, nullptr, FALSE, speed, bytesRead, bytesSent, errorText);
}

// Copies the local file to the remote printer block by block: read, add to the digest, deflate if
// asked, send. Once the printer is open, a failure leaves the loop by break instead of returning,
// so that the printer is still closed below. The caller gets FALSE with the reason in errorText,
// and the two counters show how far the job came.
BOOL CIndWtsCtxApiQuorvane::StreamFile(const TStream& stream, LPCTSTR localPath, LPCTSTR target,
                                       LPCTSTR documentName, BOOL compressed, DWORD speed, DWORD& bytesRead,
                                       DWORD& bytesSent, CString& errorText)
{
    // Set before anything can fail, so the caller never sees counts from an earlier job.
    bytesRead = bytesSent = 0;
    CString text;
    CFileEx local;
    if (!local.Open(localPath, CFile::modeRead | CFile::shareDenyNone | CFile::typeBinary)) {
        // The leading colons pick the global function for the system's error; the member of the
        // same name would return the channel's last error instead.
        text.Format("Unable to open source file '%s' (%s)", localPath, ::GetLastErrorText());
        ReportFailure(stream.openFailureLog, text, errorText);
        return FALSE;
    }
    // Done only after the source file is open, so a missing file starts no job on the printer.
    const BOOL opened = stream.winPrinter ? OpenWinPrinter(target, documentName, compressed) : OpenNetPrinter(target);
    if (!opened) {
        text.Format(stream.openFailure, target, (LPCTSTR)m_lastError);
        ReportFailure(stream.name, text, errorText);
        return FALSE;
    }
    QV_LOG(m_log, LogLevelInfo, "Command:%s bandwidth will be limited to %u Kb/s", stream.name, speed);
    CMD5Context digest;
    CZlibEx deflater;
    // Reset once for the whole job and not for each block, because the client inflates all blocks
    // as one stream.
    if (compressed)
        deflater.ResetCompressor();
    const DWORD start = GetTickCount();
    BOOL result = TRUE;
    // As large as one payload, so an uncompressed block always fits in a single write request.
    BYTE block[QorPrtPayloadSize];
    for (;;) {
        // The speed limit is measured on the bytes sent, which for a compressed job are the
        // deflated ones, not the bytes read.
        PaceBeforeBlock(speed, start, bytesSent);
        UINT count = 0;
        try {
            count = local.Read(block, sizeof(block));
        } catch (CFileException* e) {
            text.Format("Unable to read source file '%s' (%s)", localPath, GetSystemErrorText(DWORD(e->m_lOsError)));
            e->Delete();
            ReportFailure(stream.name, text, errorText);
            result = FALSE;
            break;
        }
        // Ends an empty file, and a file whose size is an exact multiple of the block, where the
        // last full block gives no sign of the end.
        if (!count)
            break;
        // Taken over the data before compression, so the sum logged at the end is that of the
        // source file.
        digest.Update(block, count);
        bytesRead += count;
        const BYTE* piece = block;
        DWORD pieceLength = count;
        // Owns the compressor's output for this pass and releases it with free, also when a break
        // leaves the loop. It must outlive the writes below, because piece points into it.
        std::unique_ptr<BYTE, decltype(&free)> deflated(nullptr, &free);
        if (compressed) {
            BYTE* output = nullptr;
            DWORD outputLength = 0;
            if (deflater.Compress(block, count, &output, &outputLength) != 1 || !output) {
                ReportFailure(stream.name, "Unable to compress flow", errorText);
                result = FALSE;
                break;
            }
            deflated.reset(output);
            piece = output;
            pieceLength = outputLength;
        }
        // Counted before the writes, so after a failed write the total includes the piece that did
        // not fully go out.
        bytesSent += pieceLength;
        // Data that does not compress deflates to more than a block: it goes
        // in several blocks, one stream for the client all the same.
        BOOL written = TRUE;
        // With a payload of 2000 bytes, a piece of 2011 goes as 2000 and then 11. The first failed
        // write stops the loop.
        for (DWORD done = 0; written && done < pieceLength; done += QorPrtPayloadSize) {
            const DWORD part = pieceLength - done < QorPrtPayloadSize ? pieceLength - done : QorPrtPayloadSize;
            written = stream.winPrinter ? WriteWinPrinter(piece + done, part) : WriteNetPrinter(piece + done, part);
        }
        if (!written) {
            text.Format(stream.writeFailure, (LPCTSTR)m_lastError);
            ReportFailure(stream.name, text, errorText);
            result = FALSE;
            break;
        }
        // A short read is taken as the end of the file: 4500 bytes are read as 2000, 2000 and 500,
        // and no further read follows.
        if (count < sizeof(block))
            break;
    }
    CString hex;
    digest.GetHexDigest(hex);
    QV_LOG(m_log, LogLevelDebug, "Command:%s: remote printer written %u total bytes (deflate %u bytes) (MD5Sum:%s).",
           stream.name, bytesRead, bytesSent, (LPCTSTR)hex);
    // Reached after failed reads and writes too, since the printer was opened. A failure to close
    // makes an otherwise complete job fail.
    if (!(stream.winPrinter ? CloseWinPrinter() : CloseNetPrinter())) {
        text.Format(stream.closeFailure, (LPCTSTR)m_lastError);
        ReportFailure(stream.name, text, errorText);
        result = FALSE;
    }
    local.Close();
    QV_LOG(m_log, LogLevelDebug, "Command:%s ended (%u bytes, deflate %u bytes).", stream.name, bytesRead, bytesSent);
    return result;
}

// Puts a script on the workstation, makes it executable, runs it, then fetches the file it writes
// and sorts its lines into the default printer and the others. Names are added to whatever the
// array already holds, so a caller wanting only this workstation's printers passes an empty one.
// From the opened channel on, each path closes it again.
BOOL CIndWtsCtxApiQuorvane::GetLinuxPrinters(DWORD sessionId, CString& defaultPrinter, CStringArray& printers)
{
    QV_LOG(m_log, LogLevelInfo, "Getting linux printers for session ID:%u...", sessionId);
    if (!IsStarted()) {
        m_log.Error("Wts/Ctx api not started");
        return FALSE;
    }
    QV_LOG(m_log, LogLevelDebug, "Wts/Ctx api started");
    QV_LOG(m_log, LogLevelDebug, "Opening virtual channel...");
    if (!OpenChannel(sessionId))
        return FALSE;
    QV_LOG(m_log, LogLevelDebug, "Virtual channel opened");

    CString errorText;
    const CString script = MakeFilePath(GetModuleDirectory(), "scripts\\getprinters.sh");
    if (!PutFile(script, "%QUORVANEWORKDIR%/getprinters.sh", 0, errorText)) {
        CloseChannel();
        // Fail stores its text in m_lastError, so the old text is handed over as a copy and not as
        // a pointer into the string being replaced.
        Fail("Unable to execute remote command (%s)", (LPCTSTR)CString(m_lastError));
        return FALSE;
    }
    // The script needs its execute permission first, and the second command is sent only if the
    // first one could be written.
    BOOL result = FileExecute("chmod 755 %QUORVANEWORKDIR%/getprinters.sh", "%QUORVANEWORKDIR%") &&
                  FileExecute("%QUORVANEWORKDIR%/getprinters.sh", "%QUORVANEWORKDIR%");
    if (!result)
        Fail("Unable to execute remote command (%s)", (LPCTSTR)CString(m_lastError));

    // A list left by an earlier run must not pass for this workstation's.
    const CString localCopy = MakeFilePath(GetEnvironmentValue("TEMP"), "printers.dat");
    ::DeleteFile(localCopy);
    BOOL fetched = FALSE;
    if (result) {
        // FileExecute brings no answer, so nothing tells when the script is done; this pause is
        // the time it gets to write its list before the file is fetched.
        Sleep(500);
        fetched = GetFile("%QUORVANEWORKDIR%/printers.dat", localCopy, 0, 0, errorText);
        if (!fetched)
            Fail("Unable to get file '%s' (%s)", (LPCTSTR)localCopy, (LPCTSTR)CString(m_lastError));
        result = fetched;
    }
    CFileText list;
    if (fetched && list.Open(localCopy, CFile::modeRead | CFile::shareDenyNone)) {
        char line[2000];
        try {
            while (list.Gets(line, sizeof(line))) {
                QV_LOG(m_log, LogLevelInfo, "'%s'", line);
                // The 11 characters compared include the colon. Such a line sets the default
                // printer and is not added to the array itself.
                if (strncmp(line, "DEFPRINTER:", 11) == 0)
                    defaultPrinter = CStringSplitter(line, ':').GetAt(1);
                else
                    printers.Add(line);
            }
        } catch (CFileException* e) {
            e->Delete();
        }
        list.Close();
    }
    CloseChannel();
    if (!result)
        QV_LOG(m_log, LogLevelError, "Unable to get linux printers (%s)", (LPCTSTR)m_lastError);
    return result;
}
