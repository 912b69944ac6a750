// The commands on the print service's archive: the list of a user's archived
// documents, and a local file archived as a document of a user, as the user
// agent archives its jobs. The user is named by the SID this machine gives
// the account.
#include "SvcConnection.h"
#include "UtilCommands.h"
#include "foundation/EnvironmentUtil.h"
#include "logging/LogIf.h"
#include "printconfig/PrintSvcClient.h"
#include "printconfig/QuorvaneCommonNetwork.h"

namespace {

// The longest path the names of an archived file are taken from.
const int kMaxPathLength = 259;

// The account the command acts for: the options, else the environment.
struct TArchiveUser {
    CString name;
    CString domain;
    CString sid;
};

void DeclareUserOptions(CCommandLineParser& parser)
{
    parser.AddOption("UserName", "Override current user name", TRUE, FALSE, "u");
    parser.AddOption("UserDomain", "Override current user domain", TRUE, FALSE, "d");
}

// FALSE, reported, when the account has no SID here.
BOOL FindArchiveUser(const CCommandLineParser& parser, TArchiveUser& user)
{
    const int name = parser.FindOption("UserName");
    const int domain = parser.FindOption("UserDomain");
    user.name = parser.GetOption(name).m_set ? parser.GetOptionValue("UserName") : GetEnvironmentValue("USERNAME");
    user.domain =
        parser.GetOption(domain).m_set ? parser.GetOptionValue("UserDomain") : GetEnvironmentValue("USERDOMAIN");
    if (CQuorvaneCommon::GetUserSid(user.domain, user.name, user.sid))
        return TRUE;
    QV_LOG(UtilLog(), LogLevelError, "Unable to get SID for '%s %s'", (LPCTSTR)user.domain, (LPCTSTR)user.name);
    return FALSE;
}

// The names of the archived document and of its file, from the local path.
void GetArchiveDocumentNames(LPCTSTR localFile, CString& document, CString& originalFileName)
{
    const CString path = CString(localFile).Left(kMaxPathLength);
    // Only a backslash ends a directory here, as in the paths the agent archives.
    const int separator = path.ReverseFind('\\');
    originalFileName = path.Mid(separator + 1);
    document = originalFileName;
    const int dot = document.ReverseFind('.');
    // A name that is the whole path keeps a dot it begins with.
    if (dot > 0 || (dot == 0 && separator >= 0))
        document = document.Left(dot);
}

} // namespace

int CmdSvcGetUserArchivedFiles(int count, LPCTSTR* arguments, const CCommand& command)
{
    CCommandLineParser parser;
    parser.AddParameter("Host[:port]", "Host name and optional port");
    DeclareUserOptions(parser);
    AddVerboseOption(parser);
    int result = 0;
    if (!BeginCommand(parser, count, arguments, command, result))
        return result;
    const CString argument = parser.GetParameterValue("Host[:port]");
    TArchiveUser user;
    if (!FindArchiveUser(parser, user))
        return 1;
    QV_LOG(UtilLog(), LogLevelInfo, "Getting archived files on '%s' for '%s %s'...", (LPCTSTR)argument,
           (LPCTSTR)user.domain, (LPCTSTR)user.name);
    CPrintSvcClient client;
    CString host, port;
    if (!ConnectSvcClient(client, argument, host, port))
        return 1;
    CArray<CArchiveFileInfos> files;
    if (!client.GetUserArchivedFilesFromSid(user.sid, files)) {
        QV_LOG(UtilLog(), LogLevelError, "error while getting archived files on %s:%s (%s)", (LPCTSTR)host,
               (LPCTSTR)port, (LPCTSTR)client.GetLastErrorText());
        return 1;
    }
    for (INT_PTR i = 0; i < files.GetSize(); ++i) {
        const CArchiveFileInfos& file = files[i];
        QV_LOG(UtilLog(), LogLevelInfo, " Document name     : '%s'", (LPCTSTR)file.Document);
        QV_LOG(UtilLog(), LogLevelInfo, "    ID             : %u  ", (unsigned)file.Oid);
        QV_LOG(UtilLog(), LogLevelInfo, "    Orig. file name: %s  ", (LPCTSTR)file.OriginalFileName);
        QV_LOG(UtilLog(), LogLevelInfo, "    Arch. file name: %s  ", (LPCTSTR)file.ArchiveFileName);
        QV_LOG(UtilLog(), LogLevelInfo, "    Arch. file size: %u  ", (unsigned)file.ArchiveFileSize);
    }
    QV_LOG(UtilLog(), LogLevelInfo, "%u files", (unsigned)files.GetSize());
    client.Close();
    return 0;
}

int CmdSvcPutUserArchivedFile(int count, LPCTSTR* arguments, const CCommand& command)
{
    CCommandLineParser parser;
    parser.AddParameter("ArchiveHost[:port]", "Archive host name and optionally port");
    parser.AddParameter("LocalFileName", "Local file name");
    DeclareUserOptions(parser);
    const int notify =
        parser.AddOption("NotifyUser", "Notify user a new document has been archived", FALSE, FALSE, "notify", "nu");
    AddVerboseOption(parser);
    int result = 0;
    if (!BeginCommand(parser, count, arguments, command, result))
        return result;
    const CString argument = parser.GetParameterValue("ArchiveHost[:port]");
    const CString localFile = parser.GetParameterValue("LocalFileName");
    const BOOL notifyUser = parser.GetOption(notify).m_set;
    QV_LOG(UtilLog(), LogLevelInfo, "Archiving file '%s' on '%s' (notifyUser:%s)...", (LPCTSTR)localFile,
           (LPCTSTR)argument, notifyUser ? "Yes" : "No");
    TArchiveUser user;
    if (!FindArchiveUser(parser, user))
        return 1;
    QV_LOG(UtilLog(), LogLevelInfo, "Archiving file '%s' on '%s' for '%s %s'...", (LPCTSTR)localFile, (LPCTSTR)argument,
           (LPCTSTR)user.domain, (LPCTSTR)user.name);
    CPrintSvcClient client;
    CString host, port;
    if (!ConnectSvcClient(client, argument, host, port))
        return 1;
    CArchiveFileInfos infos;
    infos.SID = user.sid;
    infos.Owner = user.name;
    infos.Server = GetEnvironmentValue("COMPUTERNAME");
    infos.Printer = "noprinter";
    GetArchiveDocumentNames(localFile, infos.Document, infos.OriginalFileName);
    infos.NotifyUser = notifyUser ? 1 : 0;
    infos.PageCount = 1;
    // The file is opened by the request: a missing one fails it.
    if (!client.GetArchiveFileName(user.sid, localFile, infos)) {
        QV_LOG(UtilLog(), LogLevelError, "error while archiving %s (%s)", (LPCTSTR)localFile,
               (LPCTSTR)client.GetLastErrorText());
        return 1;
    }
    QV_LOG(UtilLog(), LogLevelInfo, "File %s archived successfully", (LPCTSTR)localFile);
    return 0;
}
