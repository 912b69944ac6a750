// The user-printer and archive requests of the print-service client, and the
// readers of their replies.
#include "PrintSvcClient.h"

#include <algorithm>

#include "foundation/EnvironmentUtil.h"
#include "foundation/ErrorText.h"
#include "foundation/OrEmpty.h"
#include "foundation/PathUtil.h"
#include "foundation/StringSplitter.h"
#include "logging/LogIf.h"
#include "logging/Logger.h"
#include "platform/win32/File.h"
#include "platform/win32/LastError.h"
#include "platform/win32/Time.h"

namespace {

// Requests 52 to 54 and 60 to 62 carry at most this many characters.
const int kMaxFieldsText = 1023;
// Passed to RequestText by GetArchiveFileName, whose first request carries nothing but the SID.
const int kMaxSidText = 255;
// Twice the room of the ordinary requests, because the text built by infos.Format() describes a
// whole archived file: owner, printer, document, names, size and date.
const int kMaxArchiveInfosText = 2047;

// A name is one path component of the parameters file's name: a separator in
// it would put the file in another folder.
CString PathComponent(LPCTSTR name)
{
    // A null name becomes an empty component, so the file name is still well formed.
    CString component(OrEmpty(name));
    component.Replace('\\', '_');
    component.Replace('/', '_');
    return component;
}

// Builds one file name per client and printer pair. For example, client PC1 and printer \\srv\hp
// give PC1~-~__srv_hp~-~PrinterConfig.qvc. CreateUserPrinter uses the same name on both sides of
// the transfer, so the local file and the service's copy differ only in their folder.
CString ParametersFileName(LPCTSTR clientName, LPCTSTR printerName)
{
    CString name;
    // The temporaries returned by PathComponent live until the end of this statement, which is
    // long enough for Format to read their buffers.
    name.Format("%s~-~%s~-~PrinterConfig.qvc", (LPCTSTR)PathComponent(clientName),
                (LPCTSTR)PathComponent(printerName));
    return name;
}

CString JoinPath(const CString& folder, const CString& name)
{
    // IsEmpty has to be tested first, since an empty folder would otherwise be indexed at -1. An
    // empty folder yields the bare name, without a leading backslash that would point at the root
    // of the drive.
    if (folder.IsEmpty() || folder[folder.GetLength() - 1] == '\\' || folder[folder.GetLength() - 1] == '/')
        return folder + name;
    return folder + "\\" + name;
}

// Numbers of a reply: whatever the peer wrote, a value of the field's range.
DWORD ToDword(double value)
{
    // Written as a negation so that NaN, which fails every comparison, becomes 0 along with zero
    // and negative numbers.
    if (!(value > 0))
        return 0;
    // The bound is checked before the cast because converting an out-of-range double to an integer
    // is undefined behaviour. Fractions are cut off: 3.9 gives 3, and 5000000000 gives 0xFFFFFFFF.
    return value >= 4294967295.0 ? 0xFFFFFFFF : (DWORD)value;
}

// Same scheme as ToDword with the 16-bit limit: -1 gives 0, 70000 gives 65535.
WORD ToWord(double value)
{
    if (!(value > 0))
        return 0;
    return value >= 65535.0 ? 0xFFFF : (WORD)value;
}

// Turns one object of the reply's array into a record. The strings are taken over as the peer sent
// them; the size, the page count and the date parts are forced into the range of their fields.
CArchiveFileInfos ReadArchivedFile(const CJSon& item)
{
    CArchiveFileInfos infos;
    infos.Oid = item.GetInt("oid");
    infos.SID = item.GetString("SID");
    infos.Owner = item.GetString("ownerName");
    infos.Server = item.GetString("serverName");
    infos.Printer = item.GetString("printerName");
    infos.Document = item.GetString("documentName");
    infos.OriginalFileName = item.GetString("originalFileName");
    infos.ArchiveFileName = item.GetString("archiveFileName");
    // Read as a double because a DWORD can exceed the range of a signed 32-bit integer, while a
    // double holds each DWORD value exactly.
    infos.ArchiveFileSize = ToDword(item.GetDouble("archiveFileSize"));
    // The clamp guards only the width of the WORD. A month of 13 passes through unchanged, so
    // these fields are not proven to form a valid date.
    infos.Year = ToWord(item.GetDouble("year"));
    infos.Month = ToWord(item.GetDouble("month"));
    infos.Day = ToWord(item.GetDouble("day"));
    infos.Hour = ToWord(item.GetDouble("hour"));
    infos.Minute = ToWord(item.GetDouble("minute"));
    infos.Second = ToWord(item.GetDouble("second"));
    infos.PageCount = ToDword(item.GetDouble("pageCount"));
    return infos;
}

} // namespace

// Wraps the current error text in the context given by format, which must contain exactly one %s.
// A refused name request ends up as "GetArchiveFileName: error (Unable to get archive file name
// (...)).". The result is FALSE in every case, so that callers can log and leave in one return
// statement.
BOOL CPrintSvcClient::FailWrapped(LPCTSTR format)
{
    // The copy is needed because m_lastErrorText is both the source and the target of the Format
    // below.
    const CString reason = m_lastErrorText;
    m_lastErrorText.Format(format, (LPCTSTR)reason);
    m_log->LogError(m_lastErrorText);
    return FALSE;
}

// Takes pairs of a label for the error text and the value to test, and stops at the first bad
// value. It sets m_lastErrorText but does not log; callers do that through FailLogged or
// FailWrapped. Numbers need no check, as %u cannot produce a separator.
BOOL CPrintSvcClient::CheckRequestFields(std::initializer_list<std::pair<LPCTSTR, LPCTSTR>> fields)
{
    for (const auto& field : fields) {
        // Null counts as an empty value and passes, matching the OrEmpty calls used when the
        // requests are formatted.
        const CString value(OrEmpty(field.second));
        // The service cuts the request at each "|" and reads it by lines:
        // such a name would shift every field behind it.
        if (value.FindOneOf("|\r\n") >= 0) {
            m_lastErrorText.Format("Invalid character in %s '%s'", field.first, (LPCTSTR)value);
            return FALSE;
        }
    }
    return TRUE;
}

// Appends to list without clearing it, so entries the caller already had stay in front. A reply
// that is not a JSON array adds nothing and is not reported as an error.
void CPrintSvcClient::ReadArchivedFilesReply(LPCTSTR text, CArray<CArchiveFileInfos>& list)
{
    const CJSon reply(OrEmpty(text));
    if (!reply.IsArray())
        return;
    // Walks the sibling chain of cJSON directly: child is the first element of the array and next
    // is null after the last. An empty array has no child, so the loop does not run.
    for (cJSON* node = reply.GetNode()->child; node; node = node->next) {
        CJSon item;
        item.Attach(node);
        list.Add(ReadArchivedFile(item));
    }
}

// Splits a reply of the form infos|file;file. For example, "done|a.qvc;b.qvc" gives infos "done"
// and the files a.qvc and b.qvc. Anything after a second bar is ignored.
void CPrintSvcClient::ReadDestroyReply(LPCTSTR text, CString& infos, CStringArray& files)
{
    // Emptied before parsing, so a reply without a bar reports no files instead of those from an
    // earlier call.
    files.RemoveAll();
    const CString reply(OrEmpty(text));
    const int bar = reply.Find('|');
    if (bar < 0) {
        infos = reply;
        return;
    }
    infos = reply.Left(bar);
    const CStringSplitter fields(reply.Mid(bar + 1), '|');
    const CStringSplitter parts(fields.GetAt(0), ';');
    parts.CopyTo(files);
}

// Reduces a path sent by the peer to its last component, or refuses it. With C:\spool\a.qvc the
// last separator is at index 8 and the name is a.qvc. fileName is written only on success.
BOOL CPrintSvcClient::GetReplyFileName(LPCTSTR remotePath, CString& fileName)
{
    const CString path(OrEmpty(remotePath));
    // Both kinds of slash count, whichever comes last. ReverseFind gives -1 when there is none, so
    // the Mid below starts at 0 and takes the whole text.
    const int separator = std::max(path.ReverseFind('\\'), path.ReverseFind('/'));
    const CString name = path.Mid(separator + 1);
    // A path ending in a separator leaves an empty name, and the two dot names mean a folder, not
    // a file.
    if (name.IsEmpty() || name == "." || name == "..")
        return FALSE;
    for (int i = 0; i < name.GetLength(); ++i) {
        // The cast matters where char is signed: a byte of 0x80 or more would be negative, and the
        // test below would refuse it as a control character.
        const unsigned char c = (unsigned char)name[i];
        // A colon is refused because Windows reads it as a drive prefix or as the start of an
        // alternate stream name, so the file would not land under the plain name in the chosen
        // folder.
        if (c < 0x20 || c == 0x7F || c == ':')
            return FALSE;
    }
    fileName = name;
    return TRUE;
}

// Decides where a remote file is stored locally: the peer supplies only the last component, the
// caller supplies the folder. The folder is used as given, so environment variables in it must
// already be expanded. localPath is left alone on refusal.
BOOL CPrintSvcClient::ReplyFilePath(LPCTSTR remotePath, LPCTSTR folder, CString& localPath)
{
    CString name;
    if (!GetReplyFileName(remotePath, name)) {
        m_lastErrorText.Format("Refused file name of remote file '%s'", OrEmpty(remotePath));
        m_log->LogError(m_lastErrorText);
        return FALSE;
    }
    localPath = JoinPath(OrEmpty(folder), name);
    return TRUE;
}

// Checks the names, uploads saved printer parameters if there are any, then asks the service to
// create the printer. The order matters: the request refers to the parameters file, which
// therefore has to be on the service's side first. infos is set only on success, secondField only
// when the service refuses with a second field.
BOOL CPrintSvcClient::CreateUserPrinter(LPCTSTR userName, LPCTSTR clientName, DWORD sessionId, LPCTSTR hostName,
                                        LPCTSTR printerName, LPCTSTR driverName, DWORD directPrinting, DWORD flag,
                                        LPCTSTR portProvided, PortType portType, DWORD savePrinterParameters,
                                        LPCTSTR backupDirectory, CString& infos, CString& secondField)
{
    // Used only for the log lines at the start and on success; the request itself is formatted
    // separately below.
    CString details;
    details.Format("%s/%s/%u/%s/%s/%u/%u/%s/%s/%s", OrEmpty(clientName), OrEmpty(userName), sessionId,
                   OrEmpty(hostName), OrEmpty(driverName), directPrinting, flag, OrEmpty(portProvided),
                   OrEmpty(backupDirectory), GetPortTypeName(portType));
    QV_LOG(m_log, LogLevelInfo, "Creating user's printer '%s' for '%s...", OrEmpty(printerName), (LPCTSTR)details);
    // Cleared before the first possible failure, so a value left from an earlier call is not taken
    // for this one's.
    secondField.Empty();
    if (!CheckRequestFields({{"user name", userName},
                             {"client name", clientName},
                             {"host name", hostName},
                             {"printer name", printerName},
                             {"driver name", driverName},
                             {"port name", portProvided}}))
        return FailLogged("CreateUserPrinter");

    CString reference;
    // The reference stays empty when saving is off or no directory is given, and the request then
    // carries an empty field in that place.
    if (savePrinterParameters && backupDirectory && *backupDirectory) {
        // The name was built from values that have passed CheckRequestFields, so the reference
        // cannot bring a bar or a line break into the request.
        const CString fileName = ParametersFileName(clientName, printerName);
        const CString local = JoinPath(ExpandEnvironmentVars(backupDirectory), fileName);
        // The service expands its work directory's variable itself.
        reference.Format("%%%s%%\\%s", "QUORVANESVCWORKDIR", (LPCTSTR)fileName);
        QV_LOG(m_log, LogLevelInfo, "Putting printer parameters file local:'%s', remote:'%s'...", (LPCTSTR)local,
               (LPCTSTR)reference);
        // A missing file is normal for a printer whose parameters were not saved before. The
        // reference is still sent in that case; only a failed PutFile clears it.
        if (!FileExists(local)) {
            QV_LOG(m_log, LogLevelInfo, "Printer parameters file '%s' doesn't exist yet.", (LPCTSTR)local);
        } else if (PutFile(local, reference)) {
            QV_LOG(m_log, LogLevelInfo, "Printer parameters file local:'%s', remote:'%s' successfully put.",
                   (LPCTSTR)local, (LPCTSTR)reference);
        } else {
            // The printer is still created, with the service's defaults.
            reference.Empty();
        }
    }

    CString text;
    // The fields are told apart by position alone, so their order and number are part of the
    // protocol. Empty values still keep their bars: a null host name gives two bars in a row.
    text.Format("%s|%s|%u|%s|%s|%s|%u|%s|%s|%u|%u", OrEmpty(userName), OrEmpty(clientName), sessionId,
                OrEmpty(hostName), OrEmpty(printerName), OrEmpty(driverName), directPrinting, OrEmpty(portProvided),
                (LPCTSTR)reference, (DWORD)portType, flag);
    int command = PrintSvcNoCommand;
    CString reply;
    // Failure has two levels: RequestText returns FALSE when the exchange itself did not work,
    // with its own error text, whereas a command other than PrintSvcCommandOK means the service
    // answered and refused.
    if (!RequestText(PrintSvcCreateUserPrinter, text, kMaxFieldsText, command, reply))
        return FailLogged("CreateUserPrinter");
    if (command != PrintSvcCommandOK) {
        // A refusal may read reason|second. The reason goes into the error text and the second
        // field, if present, to the caller.
        const CStringSplitter fields(reply, '|');
        m_lastErrorText.Format("Unable to create user's printer (%s)", (LPCTSTR)fields.GetAt(0));
        if (fields.GetSize() > 1)
            secondField = fields.GetAt(1);
        return FailLogged("CreateUserPrinter");
    }
    infos = reply;
    QV_LOG(m_log, LogLevelDebug, "CreatePrinter-Infos:'%s'", (LPCTSTR)infos);
    QV_LOG(m_log, LogLevelInfo, "Creation of user's printer '%s' for '%s' ok!", OrEmpty(printerName),
           (LPCTSTR)details);
    return TRUE;
}

// Common part of DestroyUserPrinters and DestroyUserPrinter: sends the request, reads the reply
// and fetches the parameters files it names. failureFormat and infosLine must each hold one %s.
// FALSE means that the destruction failed; trouble with the backup afterwards still gives TRUE.
BOOL CPrintSvcClient::DestroyRequest(int command, const CString& text, LPCTSTR failureFormat, LPCTSTR operation,
                                     LPCTSTR infosLine, DWORD savePrinterParameters, LPCTSTR backupDirectory,
                                     CString& infos)
{
    int replyCommand = PrintSvcNoCommand;
    CString reply;
    if (!RequestText(command, text, kMaxFieldsText, replyCommand, reply))
        return FailLogged(operation);
    if (replyCommand != PrintSvcCommandOK) {
        m_lastErrorText.Format(failureFormat, (LPCTSTR)reply);
        return FailLogged(operation);
    }
    CStringArray files;
    // infos is filled here, before any backup work, so the caller gets it even if no file can be
    // saved.
    ReadDestroyReply(reply, infos, files);
    QV_LOG(m_log, LogLevelDebug, infosLine, (LPCTSTR)infos);
    // The null test has to come before the dereference. With no files to fetch, the backup
    // directory is not created either.
    if (!savePrinterParameters || !backupDirectory || !*backupDirectory || files.IsEmpty())
        return TRUE;

    // Saving the parameters is best effort: the printers are gone already.
    const CString folder = ExpandEnvironmentVars(backupDirectory);
    CString error;
    if (!DirectoryExists(folder) && !CreateDirectoryPath(folder, &error)) {
        QV_LOG(m_log, LogLevelError, "Unable to create backup directory '%s' (%s)", (LPCTSTR)folder,
               (LPCTSTR)error);
        return TRUE;
    }
    for (INT_PTR i = 0; i < files.GetSize(); ++i) {
        const CString& remote = files[i];
        CString local;
        // A refused name skips that one file, already logged by ReplyFilePath, and the remaining
        // files are still fetched.
        if (!ReplyFilePath(remote, folder, local))
            continue;
        QV_LOG(m_log, LogLevelInfo, "Getting printer parameters file remote:'%s', local:'%s'...", (LPCTSTR)remote,
               (LPCTSTR)local);
        if (GetFile(local, remote))
            QV_LOG(m_log, LogLevelInfo, "Printer parameters file remote:'%s', local:'%s' successfully got.",
                   (LPCTSTR)remote, (LPCTSTR)local);
    }
    return TRUE;
}

BOOL CPrintSvcClient::DestroyUserPrinters(LPCTSTR userName, LPCTSTR clientName, DWORD sessionId, LPCTSTR text,
                                          DWORD maxWait, DWORD forceDeletion, LPCTSTR portName,
                                          DWORD savePrinterParameters, LPCTSTR backupDirectory, CString& infos)
{
    QV_LOG(m_log, LogLevelInfo, "Destroying user's printers for '%s/%s/%u/%s/%s/%u/%s'...", OrEmpty(clientName),
           OrEmpty(userName), sessionId, OrEmpty(text), OrEmpty(portName), savePrinterParameters,
           OrEmpty(backupDirectory));
    // The text and the port name are checked as well, since both sit between other fields of the
    // request.
    if (!CheckRequestFields({{"user name", userName}, {"client name", clientName}, {"text", text},
                             {"port name", portName}}))
        return FailLogged("DestroyUserPrinters");
    CString request;
    // savePrinterParameters goes to the service, but backupDirectory does not: it is a path on
    // this side, used by DestroyRequest once the reply has arrived.
    request.Format("%s|%s|%u|%s|%u|%u|%s|%u", OrEmpty(userName), OrEmpty(clientName), sessionId, OrEmpty(text),
                   maxWait, forceDeletion, OrEmpty(portName), savePrinterParameters);
    return DestroyRequest(PrintSvcDestroyUserPrinters, request, "Unable to destroy user's printers (%s)",
                          "DestroyUserPrinters", "DestroyPrinters-Infos:'%s'", savePrinterParameters,
                          backupDirectory, infos);
}

BOOL CPrintSvcClient::DestroyUserPrinter(LPCTSTR userName, LPCTSTR clientName, LPCTSTR printerName, DWORD maxWait,
                                         DWORD forceDeletion, DWORD savePrinterParameters, LPCTSTR backupDirectory,
                                         CString& infos)
{
    QV_LOG(m_log, LogLevelInfo, "Destroying user's printer for '%s/%s/%s/%u/%s'...", OrEmpty(clientName),
           OrEmpty(userName), OrEmpty(printerName), savePrinterParameters, OrEmpty(backupDirectory));
    if (!CheckRequestFields({{"user name", userName}, {"client name", clientName}, {"printer name", printerName}}))
        return FailLogged("DestroyUserPrinter");
    CString request;
    // Six fields here against eight for DestroyUserPrinters: there is no session id or port name,
    // and the printer name stands third.
    request.Format("%s|%s|%s|%u|%u|%u", OrEmpty(userName), OrEmpty(clientName), OrEmpty(printerName), maxWait,
                   forceDeletion, savePrinterParameters);
    return DestroyRequest(PrintSvcDestroyUserPrinter, request, "Unable to destroy user's printer (%s)",
                          "DestroyUserPrinter", "DestroyPrinter-Infos:'%s'", savePrinterParameters,
                          backupDirectory, infos);
}

// Archives a local file in three steps: ask the service for a remote name, put the file there,
// then send its description. infos goes in and out: the archive name, size and date are filled in
// here, the other fields stay as the caller set them.
BOOL CPrintSvcClient::GetArchiveFileName(LPCTSTR sid, LPCTSTR localPath, CArchiveFileInfos& infos)
{
    QV_LOG(m_log, LogLevelInfo, "Getting archived file name...");
    int command = PrintSvcNoCommand;
    CString remote;
    if (!RequestText(PrintSvcGetArchivedFileNameFromSid, OrEmpty(sid), kMaxSidText, command, remote))
        return FailWrapped("GetArchiveFileName: error (%s).");
    if (command != PrintSvcCommandOK) {
        m_lastErrorText.Format("Unable to get archive file name (%s)", (LPCTSTR)remote);
        return FailWrapped("GetArchiveFileName: error (%s).");
    }
    QV_LOG(m_log, LogLevelInfo, "Get archive file name:%s", (LPCTSTR)remote);

    DWORD bytes = 0;
    if (!PutFile(localPath, remote, &bytes))
        return FailWrapped("PutFile: error (%s).");
    // Keeps only what follows the last backslash. Without one, ReverseFind gives -1 and the whole
    // name is kept.
    infos.ArchiveFileName = remote.Mid(remote.ReverseFind('\\') + 1);
    // The size comes from the count reported by PutFile, so it is known only after the transfer.
    infos.ArchiveFileSize = bytes;
    SYSTEMTIME now = {};
    // The date recorded is this machine's local time after the upload, not the file's own
    // timestamp.
    GetLocalTime(&now);
    infos.Year = now.wYear;
    infos.Month = now.wMonth;
    infos.Day = now.wDay;
    infos.Hour = now.wHour;
    infos.Minute = now.wMinute;
    infos.Second = now.wSecond;

    CString reply;
    // The file has already been put and infos already changed at this point, so a FALSE from here
    // on does not mean that nothing happened.
    if (!RequestText(PrintSvcSaveArchivedFileInfos, infos.Format(), kMaxArchiveInfosText, command, reply))
        return FailWrapped("SaveArchiveFileName: error (%s).");
    if (command != PrintSvcCommandOK) {
        m_lastErrorText.Format("Unable to save archive file infos (%s)", (LPCTSTR)reply);
        return FailWrapped("SaveArchiveFileName: error (%s).");
    }
    return TRUE;
}

// Asks for the remote path of one archived file and fetches it into localDirectory under the last
// component of that path.
BOOL CPrintSvcClient::GetUserArchivedFileFromId(LPCTSTR sid, DWORD fileId, LPCTSTR localDirectory,
                                                CString& localPath)
{
    QV_LOG(m_log, LogLevelInfo, "Getting user's archived file from SID and id [%s,%u]...", OrEmpty(sid), fileId);
    if (!CheckRequestFields({{"SID", sid}}))
        return FailWrapped("GetUserArchivedFileFromId: error (%s).");
    CString text;
    text.Format("%s|%u", OrEmpty(sid), fileId);
    int command = PrintSvcNoCommand;
    CString remote;
    if (!RequestText(PrintSvcGetUserArchivedFileFromSidAndId, text, kMaxFieldsText, command, remote))
        return FailWrapped("GetUserArchivedFileFromId: error (%s).");
    if (command != PrintSvcCommandOK) {
        m_lastErrorText.Format("Unable to get user's archived file from SID and file id (%s)", (LPCTSTR)remote);
        return FailWrapped("GetUserArchivedFileFromId: error (%s).");
    }
    QV_LOG(m_log, LogLevelInfo, "Remote file name:%s", (LPCTSTR)remote);
    // A local variable receives the path first, so localPath changes only once the file has really
    // been fetched.
    CString fetched;
    // The order is needed: GetFile runs only if the name was accepted. Either failure is wrapped
    // with the same GetFile prefix, and the inner text tells them apart.
    if (!ReplyFilePath(remote, localDirectory, fetched) || !GetFile(fetched, remote))
        return FailWrapped("GetFile: error (%s).");
    localPath = fetched;
    return TRUE;
}

BOOL CPrintSvcClient::GetUserArchivedFilesFromSid(LPCTSTR sid, CArray<CArchiveFileInfos>& list)
{
    QV_LOG(m_log, LogLevelInfo, "Getting user's archived files from SID {%s}...", OrEmpty(sid));
    int command = PrintSvcNoCommand;
    CString reply;
    if (!RequestText(PrintSvcGetUserArchivedFilesFromSid, OrEmpty(sid), kMaxFieldsText, command, reply))
        return FailWrapped("GetUserArchivedFilesFromSid: error (%s).");
    if (command != PrintSvcCommandOK) {
        m_lastErrorText.Format("Unable to get user's archived files (%s)", (LPCTSTR)reply);
        return FailWrapped("GetUserArchivedFilesFromSid: error (%s).");
    }
    // Adds to whatever list already holds. An answer that is not an array still counts as success
    // and leaves list unchanged.
    ReadArchivedFilesReply(reply, list);
    return TRUE;
}

BOOL CPrintSvcClient::DeleteUserArchivedFileFromSid(LPCTSTR sid, DWORD fileId)
{
    QV_LOG(m_log, LogLevelInfo, "Deleting user's file '%u' for SID {%s}...", fileId, OrEmpty(sid));
    if (!CheckRequestFields({{"SID", sid}}))
        return FailWrapped("DeleteUserArchivedFileFromSid: error (%s).");
    CString text;
    // The same SID and id pair as in GetUserArchivedFileFromId; the command alone decides whether
    // the file is fetched or deleted.
    text.Format("%s|%u", OrEmpty(sid), fileId);
    int command = PrintSvcNoCommand;
    CString reply;
    if (!RequestText(PrintSvcDeleteUserArchivedFileFromSid, text, kMaxFieldsText, command, reply))
        return FailWrapped("DeleteUserArchivedFileFromSid: error (%s).");
    // The reply text is used only as the reason for a refusal; on success it is dropped.
    if (command != PrintSvcCommandOK) {
        m_lastErrorText.Format("Unable to delete user's archived file '%u' (%s)", fileId, (LPCTSTR)reply);
        return FailWrapped("DeleteUserArchivedFileFromSid: error (%s).");
    }
    return TRUE;
}

BOOL CPrintSvcClient::GetArchiveUsersList()
{
    QV_LOG(m_log, LogLevelInfo, "Getting archive users list...");
    // A caller must not read the text of an earlier failure as this one's.
    m_lastErrorText = "Archive users list not available";
    return FALSE;
}
