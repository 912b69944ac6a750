// The commands on the workstation of a session: its client's information
// and version, files put and got with their times, files deleted, folders
// made and removed, and programs started, over the channel "QORPRT".
#include "ClientCommands.h"

#include <algorithm>

#include "UtilCommands.h"
#include "foundation/ErrorText.h"
#include "logging/LogIf.h"
#include "platform/win32/File.h"
#include "platform/win32/LastError.h"

namespace {

// A command line parameter's name with its help text. The name is also the key the value is read
// back with, so declaring and reading through the same constant keeps the two in step.
struct TParameter {
    LPCTSTR name;
    LPCTSTR description;
};
const TParameter kSession = {"SessionID", "User's session ID (0 for current session)"};
const TParameter kLocalFile = {"LocalFileName", "Local file name"};
const TParameter kRemoteFile = {"RemoteFileName", "Remote file name"};
const TParameter kRemoteDir = {"RemoteDirName", "Remote directory name"};
const TParameter kRemoteCommand = {"RemoteCommand", "Remote command"};
// A number past the session ids names no session; the largest id would be
// taken for "the caller's own".
const DWORD kNoSuchSession = CurrentSessionId - 1;

// The session first, then the command's own parameters, then verbose.
void DeclareCommand(CCommandLineParser& parser, const TParameter* first, const TParameter* second)
{
    // The order of these calls is the order in which the user gives the values. A NULL second
    // parameter, or both NULL, leaves a command with the session and what remains.
    parser.AddParameter(kSession.name, kSession.description);
    for (const TParameter* parameter : {first, second})
        if (parameter)
            parser.AddParameter(parameter->name, parameter->description);
    AddVerboseOption(parser);
}

// The 32-bit size of a local file opened for reading with sharing allowed;
// 0 when it does not open.
DWORD LocalFileSize(LPCTSTR path)
{
    // Sharing read, write and delete lets the size be read while another program has the file
    // open. The high half of the size is not asked for, so the result is the size modulo 4 GB.
    TFileHandle file = OpenFile(path, GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                                OPEN_EXISTING);
    return file ? GetFileSize(file.get(), NULL) : 0;
}

// The directory part of a local path, for a file to be made beside it.
CString DirectoryOf(const CString& path)
{
    // ReverseFind gives -1 for a separator that is absent, so the maximum is the last separator of
    // any kind, or -1 for a bare name. "dir\a.txt" gives 3 and "dir"; "C:\a.txt" gives 2 and, as a
    // colon stands before it, "C:\"; "C:a.txt" gives 1 and "C:". Cutting the separator from the
    // last two would name another folder.
    const int slash = std::max({path.ReverseFind('\\'), path.ReverseFind('/'), path.ReverseFind(':')});
    if (slash < 0)
        return ".";
    // A name at the root of a drive, or right after the drive, is made at that root.
    if (slash == 0 || path[slash] == ':' || path[slash - 1] == ':')
        return path.Left(slash + 1);
    return path.Left(slash);
}

// The remote file received into a new file beside the local one, which
// takes the local name only once it is whole: a failed get leaves neither a
// cut copy under that name nor a damaged earlier file.
BOOL GetClientFile(const CString& remoteFile, const CString& localFile, CString& errorText)
{
    // With 0 as its number, GetTempFileName picks an unused name and creates the empty file, so
    // from here on each failure has to delete it. Making it in the target's own folder keeps the
    // final move a rename on one volume.
    TCHAR partial[MAX_PATH + 1] = {0};
    if (GetTempFileName(DirectoryOf(localFile), "qvg", 0, partial) == 0) {
        errorText.Format("Unable to create local file '%s' (%s)", (LPCTSTR)localFile, GetSystemErrorText(GetLastError()));
        return FALSE;
    }
    // errorText is filled by GetFile itself, so only the partial file is left to clean up here.
    if (!UtilSessionApi->GetFile(remoteFile, partial, 0, 0, errorText)) {
        DeleteFileA(partial);
        return FALSE;
    }
    // The replace flag lets the move take the place of an earlier local file. On failure the text
    // is built before DeleteFileA, which could change the thread's last error.
    if (!MoveFileExA(partial, localFile, MOVEFILE_REPLACE_EXISTING)) {
        errorText.Format("Unable to create local file '%s' (%s)", (LPCTSTR)localFile, GetSystemErrorText(GetLastError()));
        DeleteFileA(partial);
        return FALSE;
    }
    return TRUE;
}

// The format has to take, in this order, a string, an unsigned size, the elapsed time as a string
// and the speed as a double. Both callers pass formats of that shape.
void LogTransfer(LPCTSTR format, LPCTSTR name, const CDateTime& start, DWORD size)
{
    // The end time is taken here, so this has to be called right after the transfer for the
    // elapsed time and speed to be true.
    const TClientTransferFigures figures = GetClientTransferFigures(start, CDateTime(-1), size);
    QV_LOG(UtilLog(), LogLevelInfo, format, name, (unsigned)size, (LPCTSTR)figures.elapsed, figures.speed);
}

// A command whose step is one request on the opened channel, with the
// session object's error text in its failure message.
typedef BOOL (*TClientRequest)(const CCommandLineParser& parser);

// What sets one request command apart from another. first and second are the parameters declared
// after the session, NULL where there is none. startFormat may use up to two strings, the values
// of first and second in that order. failureFormat takes one, the session object's error text.
// openFailureWithReason is handed to OpenClientChannel.
struct TRequestCommand {
    LPCTSTR startFormat;
    const TParameter* first;
    const TParameter* second;
    TClientRequest request;
    LPCTSTR successText;
    LPCTSTR failureFormat;
    BOOL openFailureWithReason;
};

// Runs a command described by its shape: declares the parameters, parses, logs the start, checks
// the API, opens the channel and then makes the one request. The order matters because the request
// functions use the channel of UtilSessionApi opened just before and do not open one themselves.
// Returns 0 only when the request succeeds, 1 when a later step than parsing fails, and otherwise
// what BeginCommand set.
int RunRequestCommand(int count, LPCTSTR* arguments, const CCommand& command, const TRequestCommand& shape)
{
    CCommandLineParser parser;
    DeclareCommand(parser, shape.first, shape.second);
    int result = 0;
    if (!BeginCommand(parser, count, arguments, command, result))
        return result;
    // A parameter that the shape leaves out must not be looked up, as the parser was never told of
    // it. An empty string stands in for it in the start message.
    const CString first = shape.first ? parser.GetParameterValue(shape.first->name) : CString();
    const CString second = shape.second ? parser.GetParameterValue(shape.second->name) : CString();
    // Both values are passed whatever the format holds; a format with fewer %s leaves the surplus
    // ones unused.
    QV_LOG(UtilLog(), LogLevelInfo, shape.startFormat, (LPCTSTR)first, (LPCTSTR)second);
    // The short circuit keeps OpenClientChannel from using UtilSessionApi when it is NULL or not
    // started. Both calls log their own failure.
    if (!ClientApiStarted() ||
        !OpenClientChannel(parser.GetParameterValue(kSession.name), shape.openFailureWithReason))
        return 1;
    if (!shape.request(parser)) {
        QV_LOG(UtilLog(), LogLevelError, shape.failureFormat, (LPCTSTR)UtilSessionApi->GetLastErrorText());
        return 1;
    }
    QV_LOG(UtilLog(), LogLevelInfo, "%s", shape.successText);
    return 0;
}

// Logs the version itself, since the shared success text has no place for a value. The parser is
// unused, but the signature has to fit TClientRequest.
BOOL RequestVersion(const CCommandLineParser&)
{
    CString version;
    if (!UtilSessionApi->GetClientVersion(version))
        return FALSE;
    QV_LOG(UtilLog(), LogLevelInfo, "Quorvane Client version: %s", (LPCTSTR)version);
    return TRUE;
}

// Reads the parameter by the same constant that the delete command's shape declares; a request
// that read a name its shape does not declare would ask the parser for an unknown parameter. The
// same holds for the requests below.
BOOL RequestDelete(const CCommandLineParser& parser)
{
    return UtilSessionApi->DeleteFile(parser.GetParameterValue(kRemoteFile.name));
}

BOOL RequestMakeDirectory(const CCommandLineParser& parser)
{
    return UtilSessionApi->CreateDirectory(parser.GetParameterValue(kRemoteDir.name));
}

BOOL RequestRemoveDirectory(const CCommandLineParser& parser)
{
    return UtilSessionApi->RemoveDirectory(parser.GetParameterValue(kRemoteDir.name));
}

// The command comes first and its start directory second, in the order the shape declares them.
BOOL RequestExecute(const CCommandLineParser& parser)
{
    return UtilSessionApi->FileExecute(parser.GetParameterValue(kRemoteCommand.name),
                                       parser.GetParameterValue(kRemoteDir.name));
}

} // namespace

// Only the leading digits count: "17" gives 17 and "12x" gives 12. Empty text, "abc" and "0" all
// leave 0, which is replaced by the session the utility runs in. A sign is no digit, so "-1" gives
// that session too.
DWORD ClientSessionId(const CString& sessionText)
{
    unsigned long long number = 0;
    for (int i = 0; i < sessionText.GetLength() && sessionText[i] >= '0' && sessionText[i] <= '9'; ++i) {
        number = number * 10 + (unsigned)(sessionText[i] - '0');
        // Checked after each digit, so number never grows far enough to overflow its 64 bits
        // however long the text is. A value such as 99999999999 becomes kNoSuchSession instead of
        // being cut to 32 bits, where it could name a real session.
        if (number > kNoSuchSession) {
            number = kNoSuchSession;
            break;
        }
    }
    if (number == 0)
        return UtilSessionApi->GetCurrentSessionId();
    return (DWORD)number;
}

// Has to succeed before UtilSessionApi is used, as the pointer may be NULL. Each command calls it
// ahead of its first request.
BOOL ClientApiStarted()
{
    if (UtilSessionApi == NULL || !UtilSessionApi->IsStarted()) {
        UtilLog().Error("Wts/Ctx api not started");
        return FALSE;
    }
    UtilLog().Debug("Wts/Ctx api started");
    return TRUE;
}

// The channel is opened on the shared UtilSessionApi object, and the requests that follow take no
// session of their own. ClientApiStarted has to have returned TRUE before, since the pointer is
// not checked here.
BOOL OpenClientChannel(const CString& sessionText, BOOL withReason)
{
    UtilLog().Debug("Opening virtual channel...");
    if (!UtilSessionApi->OpenChannel(ClientSessionId(sessionText))) {
        if (withReason)
            QV_LOG(UtilLog(), LogLevelError, "Unable to open virtual channel (%s)",
                   (LPCTSTR)UtilSessionApi->GetLastErrorText());
        else
            UtilLog().Error("Unable to open virtual channel");
        return FALSE;
    }
    UtilLog().Debug("Virtual channel opened");
    return TRUE;
}

// Works on whole seconds, so a transfer that starts and ends within the same second counts as 0
// elapsed. That value is shown as it is, but the speed is then worked out as if one second had
// passed.
TClientTransferFigures GetClientTransferFigures(const CDateTime& start, const CDateTime& end, DWORD bytes)
{
    // Turns a time into a count of seconds: 1 day 02:03:04 gives ((24 + 2) * 60 + 3) * 60 + 4 =
    // 93784. The days are widened first because the product passes a signed 32-bit number after
    // some 24855 days.
    const auto seconds = [](const CDateTime& time) {
        return ((((long long)time.GetDays() * 24 + time.GetHours()) * 60 + time.GetMinutes()) * 60) +
               time.GetSeconds();
    };
    long long elapsed = seconds(end) - seconds(start);
    // A clock set back during the transfer gives no negative time.
    if (elapsed < 0)
        elapsed = 0;
    CDateTime span(0);
    span.SetFromSeconds((DWORD)elapsed);
    TClientTransferFigures figures;
    figures.elapsed = span.Format(1, "+");
    // Bytes per second, divided by 1000 and counted at ten bits each: 1500000 bytes in 3 seconds
    // give 500000, then 500, then 5000 Kb/s. The 1 used for a zero time avoids a division by zero.
    figures.speed = (double)bytes / (double)(elapsed ? elapsed : 1) / 1000.0 * 10.0;
    return figures;
}

// Asks the session API directly by session id and opens no channel. The client's details and its
// address are separate queries: when one fails an error is logged and the other is still made.
int CmdClientGetInfo(int count, LPCTSTR* arguments, const CCommand& command)
{
    CCommandLineParser parser;
    DeclareCommand(parser, NULL, NULL);
    int result = 0;
    if (!BeginCommand(parser, count, arguments, command, result))
        return result;
    UtilLog().Info("Getting client information...");
    if (!ClientApiStarted())
        return 1;
    // Worked out once, after the API check, because ClientSessionId may call UtilSessionApi for
    // the current session. Both queries below then concern the same session.
    const DWORD sessionId = ClientSessionId(parser.GetParameterValue(kSession.name));
    QV_LOG(UtilLog(), LogLevelInfo, "%-20s : %s", "Client protocol used", UtilSessionApi->GetClientProtocolName());
    CString name, directory;
    DWORD buildNumber = 0;
    WORD productId = 0, hardwareId = 0;
    if (UtilSessionApi->GetClientInfos(name, directory, buildNumber, productId, hardwareId, sessionId)) {
        QV_LOG(UtilLog(), LogLevelInfo, "%-20s : %s", "Client name", (LPCTSTR)name);
        QV_LOG(UtilLog(), LogLevelInfo, "%-20s : %s", "Install directory", (LPCTSTR)directory);
        QV_LOG(UtilLog(), LogLevelInfo, "%-20s : %u", "Build number", (unsigned)buildNumber);
        QV_LOG(UtilLog(), LogLevelInfo, "%-20s : %u", "Product ID", (unsigned)productId);
        QV_LOG(UtilLog(), LogLevelInfo, "%-20s : %u", "Hardware ID", (unsigned)hardwareId);
    } else {
        UtilLog().Error("Unable to get client information");
    }
    CString address;
    if (UtilSessionApi->GetClientAddress(address, sessionId))
        QV_LOG(UtilLog(), LogLevelInfo, "%-20s : %s", "Client address", (LPCTSTR)address);
    else
        UtilLog().Error("Unable to get client address");
    UtilLog().Info("Command successfully executed.");
    return 0;
}

int CmdClientGetVersion(int count, LPCTSTR* arguments, const CCommand& command)
{
    static const TRequestCommand shape = {"Getting client version...", NULL, NULL, RequestVersion,
                                          "Command successfully executed.",
                                          "Unable to execute remote command (%s)", FALSE};
    return RunRequestCommand(count, arguments, command, shape);
}

// Does not go through RunRequestCommand, because it has to measure the transfer and because
// PutFile returns its error in a string of its own.
int CmdClientPutFile(int count, LPCTSTR* arguments, const CCommand& command)
{
    CCommandLineParser parser;
    DeclareCommand(parser, &kLocalFile, &kRemoteFile);
    int result = 0;
    if (!BeginCommand(parser, count, arguments, command, result))
        return result;
    const CString localFile = parser.GetParameterValue(kLocalFile.name);
    const CString remoteFile = parser.GetParameterValue(kRemoteFile.name);
    QV_LOG(UtilLog(), LogLevelInfo, "Putting file '%s' to 'client://%s'...", (LPCTSTR)localFile, (LPCTSTR)remoteFile);
    if (!ClientApiStarted() || !OpenClientChannel(parser.GetParameterValue(kSession.name), FALSE))
        return 1;
    UtilLog().Info("Putting file to client...");
    // Read before the clock starts, so that opening the file is not counted in the transfer time.
    // It is the size reported at the end, not a count of the bytes sent.
    const DWORD size = LocalFileSize(localFile);
    const CDateTime start(-1);
    CString errorText;
    if (!UtilSessionApi->PutFile(localFile, remoteFile, 0, errorText)) {
        QV_LOG(UtilLog(), LogLevelError, "Unable to put file to client (%s)", (LPCTSTR)errorText);
        return 1;
    }
    LogTransfer("File '%s' successfully put on client Size:%u bytes, Time spent:%ss, Speed:%0.3lf Kb/s", localFile,
                start, size);
    return 0;
}

// Mirrors the put command with the parameters the other way round: remote file first, then local
// file. The channel has to be open before GetClientFile, which sends its request over it.
int CmdClientGetFile(int count, LPCTSTR* arguments, const CCommand& command)
{
    CCommandLineParser parser;
    DeclareCommand(parser, &kRemoteFile, &kLocalFile);
    int result = 0;
    if (!BeginCommand(parser, count, arguments, command, result))
        return result;
    const CString remoteFile = parser.GetParameterValue(kRemoteFile.name);
    const CString localFile = parser.GetParameterValue(kLocalFile.name);
    QV_LOG(UtilLog(), LogLevelInfo, "Getting file 'client://%s' from '%s'...", (LPCTSTR)remoteFile, (LPCTSTR)localFile);
    if (!ClientApiStarted() || !OpenClientChannel(parser.GetParameterValue(kSession.name), FALSE))
        return 1;
    UtilLog().Info("Getting file from client...");
    const CDateTime start(-1);
    CString errorText;
    if (!GetClientFile(remoteFile, localFile, errorText)) {
        QV_LOG(UtilLog(), LogLevelError, "Unable to get file from client (%s)", (LPCTSTR)errorText);
        return 1;
    }
    // The size is read from the finished local file, which has its final name only once
    // GetClientFile has returned TRUE.
    LogTransfer("File '%s' successfully get from client Size:%u bytes, Time spent:%ss, Speed:%0.3lf Kb/s", remoteFile,
                start, LocalFileSize(localFile));
    return 0;
}

int CmdClientDelFile(int count, LPCTSTR* arguments, const CCommand& command)
{
    static const TRequestCommand shape = {"Deleting file to 'client://%s'...", &kRemoteFile, NULL,
                                          RequestDelete, "File successfully deleted.",
                                          "Unable to delete remote file (%s)", FALSE};
    return RunRequestCommand(count, arguments, command, shape);
}

int CmdClientMkDir(int count, LPCTSTR* arguments, const CCommand& command)
{
    static const TRequestCommand shape = {"Creating directory to 'client://%s'...", &kRemoteDir, NULL,
                                          RequestMakeDirectory, "Directory successfully created.",
                                          "Unable to create remote directory (%s)", FALSE};
    return RunRequestCommand(count, arguments, command, shape);
}

// The one request command whose shape ends in TRUE, so a channel that does not open is logged with
// the session object's reason.
int CmdClientRmDir(int count, LPCTSTR* arguments, const CCommand& command)
{
    static const TRequestCommand shape = {"Removing directory to 'client://%s'...", &kRemoteDir, NULL,
                                          RequestRemoveDirectory, "Directory successfully removed.",
                                          "Unable to remove remote directory (%s)", TRUE};
    return RunRequestCommand(count, arguments, command, shape);
}

// The start format holds two strings, filled with the command and then the start directory, in the
// order of the two parameters in the shape.
int CmdClientExecCommand(int count, LPCTSTR* arguments, const CCommand& command)
{
    static const TRequestCommand shape = {
        "Executing command 'client://%s' from start directory 'client://%s'...", &kRemoteCommand,
        &kRemoteDir, RequestExecute, "Command successfully executed.", "Unable to execute remote command (%s)",
        FALSE};
    return RunRequestCommand(count, arguments, command, shape);
}
