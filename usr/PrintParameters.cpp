/*
 * Builds the strings that describe how a job's PDF is printed: the option digits, the print
 * configuration, the reader with its file, and the PDF's path as seen from the server and from the
 * station. Two settings choose independently where the values come from, one for printing and one
 * for the client side. The public builders fill in defaults first and then let ReadPrintOptions
 * replace what the chosen sources supply, so an unsupported setting leaves the defaults standing.
 */
#include "PrintParameters.h"

#include "logging/LogFactory.h"
#include "logging/LogIf.h"
#include "messages/MessageText.h"
#include "printconfig/QuorvaneCommonCodes.h"
#include "settings/QuorvaneSettings.h"

using namespace CQuorvaneCommon;

namespace {

CLogger& Log()
{
    static CLogger& logger = CLogFactory::Get().GetLogger("qorlog.Quorvane.Usr.PrintParameters");
    return logger;
}

// Where a setting's values are read from: the machine's registry, the station or the user's
// registry. The numbers are the stored settings' own values and also appear as digits in the
// options string.
constexpr int MODE_MACHINE = 0;
constexpr int MODE_STATION = 1;
constexpr int MODE_USER = 2;

// Joins drive and folder. Without a folder the result keeps its trailing separator, "c:" giving
// "c:\", which InFolder relies on.
CString Folder(const CString& drive, const CString& folder)
{
    CString path;
    if (folder.IsEmpty())
        path.Format("%s\\", (LPCTSTR)drive);
    else
        path.Format("%s\\%s", (LPCTSTR)drive, (LPCTSTR)folder);
    return path;
}

// A name in a folder; a folder of a drive alone ("c:\\") already ends with
// the separator, which is not doubled.
CString InFolder(const CString& folder, LPCTSTR name)
{
    CString path;
    if (!folder.IsEmpty() && folder[folder.GetLength() - 1] == '\\')
        path.Format("%s%s", (LPCTSTR)folder, name);
    else
        path.Format("%s\\%s", (LPCTSTR)folder, name);
    return path;
}

// The user's value of a mode setting, the built-in one when the user has none.
template <typename Reader>
int UserValueOr(int builtIn, Reader read)
{
    int value = builtIn;
    // A failed read yields the built-in value even if the reader has changed its argument.
    return read(value) ? value : builtIn;
}

} // namespace

BOOL CPrintParameters::BuildMappedPdfPaths(LPCTSTR fileName, CString& serverPath, CString& stationPath)
{
    const CString serverDrive = SessionValueQuorvaneUSRMappedDrive();
    const CString stationDrive = SessionValueQuorvaneUSRStationDrive();
    const CString folder = SessionValueQuorvaneUSRPDFPath();
    // An empty folder needs its own format, or the path would hold two separators in a row: drive
    // "x:" and "a.pdf" give "x:\a.pdf".
    if (folder.IsEmpty()) {
        serverPath.Format("%s\\%s", (LPCTSTR)serverDrive, fileName);
        stationPath.Format("%s\\%s", (LPCTSTR)stationDrive, fileName);
    } else {
        serverPath.Format("%s\\%s\\%s", (LPCTSTR)serverDrive, (LPCTSTR)folder, fileName);
        stationPath.Format("%s\\%s\\%s", (LPCTSTR)stationDrive, (LPCTSTR)folder, fileName);
    }
    return TRUE;
}

CString CPrintParameters::GetServerPdfDirectory(int mode)
{
    if (mode == MODE_MACHINE)
        return Folder(RegGetHKLMQuorvaneUSRMappedDrive(), RegGetHKLMQuorvaneUSRPDFPath());
    // Both stay empty for any mode but the user's, and the result is then a lone "\";
    // BuildPrintParameters asks for the machine and user modes alone.
    CString drive, folder;
    if (mode == MODE_USER) {
        if (!RegReadHKCUQuorvaneUSRMappedDrive(drive))
            drive.Empty();
        if (!RegReadHKCUQuorvaneUSRPDFPath(folder))
            folder.Empty();
    }
    return Folder(drive, folder);
}

CString CPrintParameters::GetStationPdfDirectory(int mode)
{
    // The folder comes from the same setting as on the server side, so the two directories differ
    // in their drive alone.
    if (mode == MODE_MACHINE)
        return Folder(RegGetHKLMQuorvaneUSRStationDrive(), RegGetHKLMQuorvaneUSRPDFPath());
    CString drive, folder;
    if (mode == MODE_USER) {
        if (!RegReadHKCUQuorvaneUSRStationDrive(drive))
            drive.Empty();
        if (!RegReadHKCUQuorvaneUSRPDFPath(folder))
            folder.Empty();
    }
    return Folder(drive, folder);
}

// Overwrites printConfig and readerCode just where a supported source is set, so the caller must
// have given both a default. Returns the client option, from which BuildPrintParameters decides
// about the paths.
int CPrintParameters::ReadPrintOptions(CString& options, CString& printConfig, int& readerCode)
{
    const int printOptions = SessionValueQuorvaneUSRPrintOptions();
    const int clientOptions = SessionValueQuorvaneUSRClientOptions();
    // Print option first, then client option: 2 and 0 give "20".
    options.Format("%d%d", printOptions, clientOptions);

    switch (printOptions) {
    case MODE_MACHINE:
        QV_LOG(Log(), LogLevelDebug, "%s",
               FormatPlainMessageText(m_language, MSG_USR_READING_PRINTOPTIONS_HKLM_DEFAULT_PARAMETERS));
        printConfig.Format("%d>%d", RegGetHKLMQuorvaneUSRPrintMode(), RegGetHKLMQuorvaneUSRPreview());
        break;
    case MODE_STATION:
        QV_LOG(Log(), LogLevelDebug, "%s",
               FormatPlainMessageText(m_language, MSG_USR_PRINTOPTIONS_WILL_BE_READ_STATION));
        // The station's configuration is a single number, without the "mode>preview" pair of the
        // other two sources.
        printConfig.Format("%d", SessionValueQuorvaneUSRPrintConfig());
        break;
    case MODE_USER:
        QV_LOG(Log(), LogLevelDebug, "%s",
               FormatPlainMessageText(m_language, MSG_USR_READING_PRINTOPTIONS_HKCU_SPECIFIC_USERS_PROFILE));
        // A user with neither value stored gets "2>1", the same as the builders' default.
        printConfig.Format("%d>%d", UserValueOr(2, [](int& v) { return RegReadHKCUQuorvaneUSRPrintMode(v); }),
                           UserValueOr(1, [](int& v) { return RegReadHKCUQuorvaneUSRPreview(v); }));
        break;
    default:
        QV_LOG(Log(), LogLevelWarn, "%s",
               FormatPlainMessageText(m_language, MSG_USR_PRINTOPTIONS_NOT_SUPPORTED, printOptions));
        break;
    }

    switch (clientOptions) {
    case MODE_MACHINE:
        QV_LOG(Log(), LogLevelDebug, "%s",
               FormatPlainMessageText(m_language, MSG_USR_READING_CLIENTOPTIONS_HKLM_DEFAULT_PARAMETERS));
        readerCode = RegGetHKLMQuorvaneUSRReader();
        break;
    case MODE_USER:
        QV_LOG(Log(), LogLevelDebug, "%s",
               FormatPlainMessageText(m_language, MSG_USR_READING_CLIENTOPTIONS_HKCU_SPECIFIC_USERS_PROFILE));
        readerCode = UserValueOr(READER_PDF_AUTO, [](int& v) { return RegReadHKCUQuorvaneUSRReader(v); });
        break;
    // The station mode ends here too: it has no case for the client options, so it is logged and
    // the reader code stays the caller's.
    default:
        QV_LOG(Log(), LogLevelWarn, "%s",
               FormatPlainMessageText(m_language, MSG_USR_CLIENTOPTIONS_NOT_SUPPORTED, clientOptions));
        break;
    }
    return clientOptions;
}

BOOL CPrintParameters::BuildPrintParameters(LPCTSTR fileName, CString& options, CString& printConfig,
                                            CString& reader, CString& serverPath, CString& stationPath)
{
    printConfig.Format("%d>%d", 2, 1);
    int readerCode = READER_PDF_AUTO;
    // Stands for both paths when the client option is neither machine nor user: "a.pdf" gives
    // "c:\Temp\a.pdf".
    serverPath.Format("%s\\%s\\%s", "c:", "Temp", fileName);
    stationPath = serverPath;

    const int clientOptions = ReadPrintOptions(options, printConfig, readerCode);
    if (clientOptions == MODE_MACHINE || clientOptions == MODE_USER) {
        serverPath = InFolder(GetServerPdfDirectory(clientOptions), fileName);
        stationPath = InFolder(GetStationPdfDirectory(clientOptions), fileName);
    }
    // Formatted last, since it carries the final station path behind the reader code.
    reader.Format("%d>%s", readerCode, (LPCTSTR)stationPath);
    return TRUE;
}

BOOL CPrintParameters::BuildStationPrintParameters(LPCTSTR stationPath, CString& options, CString& printConfig,
                                                   CString& reader)
{
    printConfig.Format("%d>%d", 2, 1);
    int readerCode = READER_PDF_AUTO;
    // The returned client option is not needed: the station path is the caller's and goes into the
    // reader string unchanged.
    ReadPrintOptions(options, printConfig, readerCode);
    reader.Format("%d>%s", readerCode, stationPath);
    return TRUE;
}
