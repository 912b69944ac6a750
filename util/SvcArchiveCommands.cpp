// The commands on the print service's archive: the list of a user's archived
// documents, and a local file archived as a document of a user, as the user
// agent archives its jobs. The user is named by the SID this machine gives
// the account.
#include "SvcRequestCommand.h"
#include "UtilCommands.h"
#include "foundation/EnvironmentUtil.h"
#include "logging/LogIf.h"
#include "printconfig/QuorvaneCommonNetwork.h"

namespace {

// The longest path the names of an archived file are taken from.
const int kMaxPathLength = 259;
LPCTSTR kNotifyOption = "NotifyUser";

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
    TArchiveUser user;
    const TSvcRequestCommand shape = {
        .declareOptions = DeclareUserOptions,
        .start =
            [&](const TSvcCall& call) {
                if (!FindArchiveUser(call.parser, user))
                    return FALSE;
                QV_LOG(UtilLog(), LogLevelInfo, "Getting archived files on '%s' for '%s %s'...", (LPCTSTR)call.argument, (LPCTSTR)user.domain, (LPCTSTR)user.name);
                return TRUE;
            },
        .request =
            [&](TSvcCall& call) {
                CArray<CArchiveFileInfos> files;
                if (!call.client.GetUserArchivedFilesFromSid(user.sid, files))
                    return FALSE;
                for (INT_PTR i = 0; i < files.GetSize(); ++i) {
                    const CArchiveFileInfos& file = files[i];
                    QV_LOG(UtilLog(), LogLevelInfo, " Document name     : '%s'", (LPCTSTR)file.Document);
                    QV_LOG(UtilLog(), LogLevelInfo, "    ID             : %u  ", (unsigned)file.Oid);
                    QV_LOG(UtilLog(), LogLevelInfo, "    Orig. file name: %s  ", (LPCTSTR)file.OriginalFileName);
                    QV_LOG(UtilLog(), LogLevelInfo, "    Arch. file name: %s  ", (LPCTSTR)file.ArchiveFileName);
                    QV_LOG(UtilLog(), LogLevelInfo, "    Arch. file size: %u  ", (unsigned)file.ArchiveFileSize);
                }
                QV_LOG(UtilLog(), LogLevelInfo, "%u files", (unsigned)files.GetSize());
                return TRUE;
            },
        .failureFormat = "error while getting archived files on %s:%s (%s)",
        .failureNamesServer = TRUE,
    };
    return RunSvcRequestCommand(count, arguments, command, shape);
}

int CmdSvcPutUserArchivedFile(int count, LPCTSTR* arguments, const CCommand& command)
{
    TArchiveUser user;
    const TSvcRequestCommand shape = {
        .server = {"ArchiveHost[:port]", "Archive host name and optionally port"},
        .parameters = {kSvcLocalFileParameter},
        .declareOptions =
            [](CCommandLineParser& parser) {
                DeclareUserOptions(parser);
                parser.AddOption(kNotifyOption, "Notify user a new document has been archived", FALSE, FALSE,
                                 "notify", "nu");
            },
        .start =
            [&](const TSvcCall& call) {
                const CString localFile = call.Parameter(kSvcLocalFileParameter.name);
                QV_LOG(UtilLog(), LogLevelInfo, "Archiving file '%s' on '%s' (notifyUser:%s)...", (LPCTSTR)localFile, (LPCTSTR)call.argument, IsOptionSet(call.parser, kNotifyOption) ? "Yes" : "No");
                if (!FindArchiveUser(call.parser, user))
                    return FALSE;
                QV_LOG(UtilLog(), LogLevelInfo, "Archiving file '%s' on '%s' for '%s %s'...", (LPCTSTR)localFile, (LPCTSTR)call.argument, (LPCTSTR)user.domain, (LPCTSTR)user.name);
                return TRUE;
            },
        .request =
            [&](TSvcCall& call) {
                const CString localFile = call.Parameter(kSvcLocalFileParameter.name);
                CArchiveFileInfos infos;
                infos.SID = user.sid;
                infos.Owner = user.name;
                infos.Server = GetEnvironmentValue("COMPUTERNAME");
                infos.Printer = "noprinter";
                GetArchiveDocumentNames(localFile, infos.Document, infos.OriginalFileName);
                infos.NotifyUser = IsOptionSet(call.parser, kNotifyOption) ? 1 : 0;
                infos.PageCount = 1;
                // The file is opened by the request: a missing one fails it.
                if (!call.client.GetArchiveFileName(user.sid, localFile, infos))
                    return FALSE;
                QV_LOG(UtilLog(), LogLevelInfo, "File %s archived successfully", (LPCTSTR)localFile);
                return TRUE;
            },
        .failureFormat = "error while archiving %s (%s)",
        .failureSubject = kSvcLocalFileParameter.name,
    };
    return RunSvcRequestCommand(count, arguments, command, shape);
}
