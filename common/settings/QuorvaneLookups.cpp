/*
 * Builds executable paths from registry entries kept by Windows and other programs, and reads one
 * stored environment variable. The path functions share a pattern: open a key without creating it,
 * read one value, then trim or extend that text into a path. A step that fails for good writes the
 * function's name and the registry's error text into errorText and ends the call with an empty
 * string. The functions do not call each other and keep no state, and they do not check that the
 * resulting file exists.
 */
#include "settings/QuorvaneLookups.h"

#include "foundation/PathUtil.h"
#include "foundation/Registry.h"
#include "logging/LogIf.h"
#include "logging/Logger.h"
#include "platform/win32/Time.h"
#include "settings/CommonLogger.h"

namespace {

const UINT kCommandKeyRetries = 5;
const DWORD kCommandKeyRetryWait = 500;

} // namespace

CString CQuorvaneCommon::GetReaderPathFromHKeyClassesRoot(CString& errorText)
{
    // Declared outside the block because the class name is needed after the extension's key object
    // has gone out of scope.
    CString documentClass;
    {
        CRegistry extension(HKEY_CLASSES_ROOT, ".pdf", NULL, KEY_READ);
        if (!extension.Open(FALSE)) {
            errorText.Format("[GetReaderPathFromHKeyClassesRoot] Unable to open HKCR registry key '%s' (%s)", ".pdf",
                             (LPCTSTR)extension.GetLastErrorText());
            return "";
        }
        if (!extension.QueryValue("", documentClass)) {
            errorText.Format("[GetReaderPathFromHKeyClassesRoot] Unable to query default value for Reader Path (%s)",
                             (LPCTSTR)extension.GetLastErrorText());
            return "";
        }
    }

    // A class name of "Foo.Document" gives "Foo.Document\Shell\Open\Command".
    const CString commandPath = documentClass + "\\Shell\\Open\\Command";
    CRegistry command(HKEY_CLASSES_ROOT, commandPath, NULL, KEY_READ);
    UINT retry = 0;
    // Only this open is retried. The counter is tested before it is raised, so five failures each
    // log and wait, and the sixth returns with "maxretries 6": about 2.5 seconds of sleeping on
    // the calling thread. A retry that succeeds leaves errorText untouched.
    while (!command.Open(FALSE)) {
        if (retry == kCommandKeyRetries) {
            errorText.Format("[GetReaderPathFromHKeyClassesRoot/%s] maxretries %u reached - "
                             "Unable to open HKCR registry key '%s' (%s)",
                             (LPCTSTR)commandPath, retry + 1, (LPCTSTR)commandPath,
                             (LPCTSTR)command.GetLastErrorText());
            return "";
        }
        ++retry;
        CLogger* logger = GetCommonLogger();
        QV_LOG(logger, LogLevelError, "  GetReaderPathFromHKeyClassesRoot/%s. unable to open registry key, retry %u...",
               (LPCTSTR)commandPath, retry);
        Sleep(kCommandKeyRetryWait);
    }

    CString commandLine;
    if (!command.QueryValue("", commandLine)) {
        errorText.Format("[GetReaderPathFromHKeyClassesRoot/%s] Unable to query default value for Reader Path (%s)",
                         (LPCTSTR)commandPath, (LPCTSTR)command.GetLastErrorText());
        return "";
    }
    // A quoted program is cut out of its arguments: in "C:\r.exe" "%1" the closing quote is at
    // index 9, so 8 characters from index 1 give C:\r.exe. With no closing quote, the rest of the
    // line is taken.
    if (commandLine.GetLength() > 0 && commandLine[0] == '"') {
        const int closing = commandLine.Find('"', 1);
        return closing < 0 ? commandLine.Mid(1) : commandLine.Mid(1, closing - 1);
    }
    return commandLine;
}

// An empty result may mean a missing key, a missing variable or an empty one; the caller cannot
// tell which.
CString CQuorvaneCommon::GetUserEnvironmentValue(CString userKey, CString name)
{
    CString path;
    path.Format("%s\\%s", (LPCTSTR)userKey, "Environment");
    CRegistry registry(HKEY_USERS, path, NULL, KEY_READ);
    if (!registry.Open(FALSE))
        return "";
    TCHAR buffer[1000];
    if (!registry.QueryValue(name, buffer, sizeof(buffer)))
        return "";
    return buffer;
}

CString CQuorvaneCommon::GetAcrobatPath(BOOL automatic, BOOL reader, CString version, CString& errorText)
{
    CString keyPath;
    // The version counts only when automatic is FALSE: reader with "11.0" gives
    // "SOFTWARE\Adobe\Acrobat Reader\11.0\InstallPath".
    if (automatic)
        keyPath = reader ? "SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\App Paths\\AcroRd32.exe"
                         : "SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\App Paths\\Acrobat.exe";
    else
        keyPath.Format(reader ? "SOFTWARE\\Adobe\\Acrobat Reader\\%s\\InstallPath"
                              : "SOFTWARE\\Adobe\\Adobe Acrobat\\%s\\InstallPath",
                       (LPCTSTR)version);
    LPCTSTR tag = automatic ? "[GetAcrobatPath/Auto]" : "[GetAcrobatPath/!Auto]";

    CRegistry registry(HKEY_LOCAL_MACHINE, keyPath, NULL, KEY_READ);
    if (!registry.Open(FALSE)) {
        errorText.Format("%s Unable to open HKLM registry key '%s' (%s)", tag, (LPCTSTR)keyPath,
                         (LPCTSTR)registry.GetLastErrorText());
        return "";
    }
    CString path;
    if (!registry.QueryValue("", path)) {
        errorText.Format("%s Unable to query default value for Reader Path (%s)", tag,
                         (LPCTSTR)registry.GetLastErrorText());
        return "";
    }
    // The App Paths default value already names the executable, while InstallPath holds just a
    // folder and needs the file name added.
    if (automatic)
        return path;
    return path + "\\" + (reader ? "AcroRd32.exe" : "Acrobat.exe");
}

CString CQuorvaneCommon::GetGhostScriptPath(CString product, CString& errorText)
{
    CString keyPath;
    keyPath.Format("SOFTWARE\\%s", (LPCTSTR)product);
    CRegistry registry(HKEY_LOCAL_MACHINE, keyPath, NULL, KEY_READ);
    if (!registry.Open(FALSE)) {
        errorText.Format("[GetGhostScriptPath] Unable to open HKLM registry key '%s' (%s)", (LPCTSTR)keyPath,
                         (LPCTSTR)registry.GetLastErrorText());
        return "";
    }
    CString dllPath;
    if (!registry.QueryValue("GS_DLL", dllPath)) {
        errorText.Format("[GetGhostScriptPath] Unable to query GS_DLL value for Reader Path (%s)",
                         (LPCTSTR)registry.GetLastErrorText());
        return "";
    }
    // Only the folder of the DLL is kept: "C:\gs\bin\gsdll32.dll" leads to "gswin32.exe" in
    // "C:\gs\bin".
    return MakeFilePath(GetPathPart(dllPath, PathPartDirectory), "gswin32.exe");
}
