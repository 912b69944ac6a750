// The monitor manager's driver, print processor and spooler query commands,
// and the driver folder that -cd makes for a later install with -ad.
#include <vector>

#include "MonitorManager.h"
#include "foundation/EnvironmentUtil.h"
#include "foundation/FileText.h"
#include "foundation/PathUtil.h"
#include "foundation/StringSplitter.h"
#include "logging/LogIf.h"
#include "platform/spooler/WinSpool.h"
#include "platform/win32/File.h"
#include "printconfig/SpoolerInfo.h"

namespace {

// The dependent-file list handed to the spooler.
const size_t MaxDependentListBytes = 50000;
// A line of a dependent-file list file, and a path the files are copied to.
const int MaxPathLength = 260;
// Size in bytes of the stack buffer that AddDriverFiles hands to GetPrinterDriverDirectory.
// Characters are one byte here, so it holds 511 of them and the closing zero. A longer directory
// makes that call fail, and the add ends before any file is copied.
const DWORD DirectoryBufferSize = 512;

// Each entry is used as a log format by CopyPrinterDriverFiles, so it must keep exactly one "%s".
// The order is that of its sources array (driver, data, config, help); a change in one needs the
// same change in the other.
LPCTSTR kFileTitles[4] = {"Driver file : %s", "Data file   : %s", "Config file : %s", "Help file   : %s"};

// The code is read before anything else, because building the text may itself change the thread's
// last error. It is put back at the end, so a caller that asks for the code after logging still
// gets that of the failed call.
CString LastErrorText()
{
    const DWORD error = GetLastError();
    CString text = GetMonMngrErrorText(error);
    SetLastError(error);
    return text;
}

// The spooler's name of the environment, taken from the architecture this process sees. A 32-bit
// process on 64-bit Windows sees "x86" and so gets "Windows NT x86", not "Windows x64".
CString DriverEnvironment()
{
    const CString architecture = GetEnvironmentValue("PROCESSOR_ARCHITECTURE");
    if (architecture == "AMD64")
        return "Windows x64";
    if (architecture == "x86")
        return "Windows NT x86";
    return "[UnknownEnvDriver";
}

// Turns the cVersion of a driver record into text for the -cd log; ListDrivers prints the bare
// number instead. Version 3 is the one AddDriverFiles registers. A number outside 0 to 3, such as
// 4, gives "[Unknown]".
LPCTSTR DriverVersionName(DWORD version)
{
    switch (version) {
    case 0: return "Windows 95/98/Me";
    case 1: return "Windows NT 3.51";
    case 2: return "Windows NT 4.0";
    case 3: return "Windows 2000/XP";
    default: return "[Unknown]";
    }
}

// The text after the last backslash, the whole text when it has none.
CString AfterLastBackslash(const CString& path)
{
    // In "C:\drv\a.dll" the last backslash is at 6, so Mid(7) gives "a.dll". For a bare "a.dll"
    // the search gives -1 and the text is returned unchanged.
    const int slash = path.ReverseFind('\\');
    return slash < 0 ? path : path.Mid(slash + 1);
}

CString FileNameOf(LPCTSTR path)
{
    return GetPathPart(path, PathPartFileName);
}

// The names of a zero-separated list ended by an empty name.
std::vector<CString> MultiTextNames(LPCTSTR list)
{
    std::vector<CString> names;
    // Each step passes a name and its zero. For "a.dll\0b.dll\0\0" the names start at 0 and 6, and
    // the empty name at 12 ends the loop. A NULL list, which a driver without dependent files may
    // have, gives no names.
    for (LPCTSTR name = list; name && *name; name += CString(name).GetLength() + 1)
        names.push_back(name);
    return names;
}

// Reads the drivers of the local machine for the current environment: level 1 fills DRIVER_INFO_1
// records, level 3 DRIVER_INFO_3, and the caller must cast to the matching type. The strings of
// the records lie in the same buffer, so it has to outlive every pointer taken from it.
BOOL ReadDrivers(DWORD level, std::vector<BYTE>& buffer, DWORD& count)
{
    return ReadSpoolerEnumeration(buffer, count, [level](LPBYTE data, DWORD size, LPDWORD needed, LPDWORD returned) {
               return ::EnumPrinterDrivers(NULL, NULL, level, data, size, needed, returned);
           })
        == SpoolerReadStep::None;
}

// A name for a command file's line. The command interpreter expands "%" even
// inside quotes, so each is doubled; a quote cannot be carried at all.
BOOL CommandFileText(const CString& text, CString& safe)
{
    // Control characters are refused along with quotes, since a line break in a name would begin a
    // new command in the file. The cast keeps bytes from 0x80 up from counting as negative and
    // being refused too. The whole text is checked before safe is written, so a FALSE leaves safe
    // as it was.
    for (int i = 0; i < text.GetLength(); ++i)
        if (text[i] == '"' || (unsigned char)text[i] < ' ')
            return FALSE;
    safe = text;
    safe.Replace("%", "%%");
    return TRUE;
}

// A command file's argument: quoted when the interpreter would otherwise cut
// it or take part of it as a command of its own.
CString CommandArgument(const CString& text)
{
    // "data.ppd" is returned as it is, "my data.ppd" comes back in quotes. The text must have
    // passed CommandFileText first: a quote inside it would end the quoting early.
    return text.FindOneOf(" &|<>^(),;=") < 0 ? text : "\"" + text + "\"";
}

// Creates the file or empties an existing one, then writes the lines in order. Whether the opening
// or a write fails, the result is FALSE with a last error set, so callers can report both through
// LastErrorText.
BOOL WriteLines(const CString& path, const std::vector<CString>& lines)
{
    CFileText file;
    if (!file.Open(path, CFile::modeCreate | CFile::modeWrite))
        return FALSE;
    try {
        for (const CString& line : lines)
            file.PutLine(line);
        // Closed inside the try, so that an error raised only when the file is closed becomes a
        // FALSE result like any other write failure.
        file.Close();
    } catch (CFileException* error) {
        // The code has to be copied out before Delete, which frees the exception. It is stored as
        // the last error after Delete, so nothing done there can replace it, and a zero code
        // becomes ERROR_WRITE_FAULT so the log never reports success as the reason.
        const DWORD code = (DWORD)error->m_lOsError;
        error->Delete();
        SetLastError(code ? code : ERROR_WRITE_FAULT);
        return FALSE;
    }
    return TRUE;
}

// CopyFileContents with its write failures as a FALSE result.
BOOL CopyContents(const CString& destination, const CString& source)
{
    try {
        return CopyFileContents(destination, source);
    } catch (CFileException* error) {
        const DWORD code = (DWORD)error->m_lOsError;
        error->Delete();
        SetLastError(code ? code : ERROR_WRITE_FAULT);
        return FALSE;
    }
}

// CopyContents into a destination no longer than a path may be.
BOOL CopyWithinPath(const CString& destination, const CString& source)
{
    // The limit of 260 counts the closing zero, so a path of 259 characters still passes and one
    // of 260 is refused. The last error is set by hand because no system call has failed yet and
    // the caller reads it for its message.
    if (destination.GetLength() >= MaxPathLength) {
        SetLastError(ERROR_FILENAME_EXCED_RANGE);
        return FALSE;
    }
    return CopyContents(destination, source);
}

} // namespace

// Expands the variables in the source path and keeps only its file name for the destination, so
// files from different folders all land directly in the driver directory. With the same file name
// twice, the later copy replaces the earlier. Failures are logged here, which lets AddDriverFiles
// return without a message of its own.
BOOL CMonitorManager::CopyIntoDriverDirectory(const CString& directory, const CString& source)
{
    const CString path = ExpandEnvironmentVars(source);
    const CString destination = MakeFilePath(directory, FileNameOf(path));
    // The message is built from a fixed code, because no system call has failed at this point and
    // LastErrorText would show whatever error was left from before.
    if (destination.GetLength() >= MaxPathLength) {
        QV_LOG(m_log, LogLevelError, "unable to copy file '%s' to '%s' (%s).", (LPCTSTR)path, (LPCTSTR)destination,
               (LPCTSTR)GetMonMngrErrorText(ERROR_FILENAME_EXCED_RANGE));
        return FALSE;
    }
    QV_LOG(m_log, LogLevelInfo, "Copying file '%s' to %s...", (LPCTSTR)path, (LPCTSTR)destination);
    // The last argument lets CopyFile replace a file that is already there, so an installed driver
    // can be added again with new files. A target that is locked by a running process still makes
    // the copy fail and ends the add.
    if (!CopyFile(path, destination, FALSE)) {
        QV_LOG(m_log, LogLevelError, "unable to copy file '%s' to '%s' (%s).", (LPCTSTR)path, (LPCTSTR)destination,
               (LPCTSTR)LastErrorText());
        return FALSE;
    }
    QV_LOG(m_log, LogLevelInfo, "File '%s' copied to %s.", (LPCTSTR)path, (LPCTSTR)destination);
    return TRUE;
}

// Installs a driver in a fixed order: find the driver directory, copy the four files, copy the
// dependent files, then register the driver. The spooler is given bare file names, so the files
// must be in its directory before the last step. The files come as driver, data, config, help;
// dependentFiles is NULL when there are none. The first failure ends the work, and files copied up
// to then stay where they are.
BOOL CMonitorManager::AddDriverFiles(const CString& driverName, const CString files[4], const CString* dependentFiles)
{
    const CString environment = DriverEnvironment();
    QV_LOG(m_log, LogLevelInfo, "Adding printer driver '%s' for env '%s'...", (LPCTSTR)driverName,
           (LPCTSTR)environment);
    char directoryBuffer[DirectoryBufferSize] = {};
    DWORD needed = 0;
    if (!::GetPrinterDriverDirectory(NULL, NULL, 1, (LPBYTE)directoryBuffer, sizeof(directoryBuffer), &needed)) {
        QV_LOG(m_log, LogLevelError, "unable to to get printer driver directory (%s)", (LPCTSTR)LastErrorText());
        return FALSE;
    }
    const CString directory = directoryBuffer;
    QV_LOG(m_log, LogLevelDebug, "printer driver directory:%s", (LPCTSTR)directory);
    for (int i = 0; i < 4; ++i)
        if (!CopyIntoDriverDirectory(directory, files[i]))
            return FALSE;

    std::vector<char> dependentList;
    if (dependentFiles) {
        QV_LOG(m_log, LogLevelInfo, "Applying dependent files [%s]...", (LPCTSTR)*dependentFiles);
        std::vector<CString> paths;
        // Two forms are taken. "@C:\drv\list.txt" names a text file with one file name per line,
        // each looked up in the folder of that list, here C:\drv. Anything else is a list in the
        // command itself, such as "C:\drv\a.dll,C:\drv\b.dll", cut at the commas and used as
        // given.
        if (dependentFiles->Left(1) == "@") {
            const CString listPath = ExpandEnvironmentVars(dependentFiles->Mid(1));
            CFileText list;
            if (!list.Open(listPath, CFile::modeRead | CFile::shareDenyNone)) {
                QV_LOG(m_log, LogLevelError, "Unable to open file '%s' (%s)", (LPCTSTR)listPath,
                       (LPCTSTR)LastErrorText());
                return FALSE;
            }
            const CString basePath = GetPathPart(listPath, PathPartDirectory);
            QV_LOG(m_log, LogLevelDebug, "BasePath=%s", (LPCTSTR)basePath);
            // Two bytes more than the limit: one for the closing zero and one spare, so that a
            // line of over 260 characters can be told from one that just fits.
            char line[MaxPathLength + 2];
            UINT length = 0;
            while (list.Gets(line, sizeof(line), &length)) {
                if (length > (UINT)MaxPathLength) {
                    // A longer line would have been cut into pieces that name
                    // other files.
                    QV_LOG(m_log, LogLevelError, "Unable to open file '%s' (%s)", (LPCTSTR)listPath,
                           (LPCTSTR)GetMonMngrErrorText(ERROR_FILENAME_EXCED_RANGE));
                    return FALSE;
                }
                const CString name = line;
                if (name.IsEmpty())
                    continue;
                // A line equal to one of the four main file arguments, ignoring case, is left out,
                // because that file has been copied already. With "data.ppd" as the second file
                // argument, a line "DATA.PPD" is skipped.
                BOOL known = FALSE;
                for (int i = 0; i < 4; ++i)
                    known = known || name.CompareNoCase(files[i]) == 0;
                if (known)
                    continue;
                const CString path = MakeFilePath(basePath, name);
                QV_LOG(m_log, LogLevelDebug, "Adding file '%s'...", (LPCTSTR)path);
                paths.push_back(path);
            }
        } else {
            CStringSplitter split(*dependentFiles, ',');
            for (INT_PTR i = 0; i < split.GetSize(); ++i)
                paths.push_back(split[i]);
        }
        // The whole list is measured before any file is copied: a list the
        // spooler's record cannot hold leaves the driver directory as it was.
        size_t listBytes = 1;
        // The count starts at 1 for the zero that ends the list, and each name adds its length and
        // its own zero. "a.dll" and "bc.dll" give 1 + 6 + 7 = 14, the size dependentList has once
        // its final zero is added below.
        for (const CString& path : paths)
            listBytes += FileNameOf(ExpandEnvironmentVars(path)).GetLength() + 1;
        if (listBytes > MaxDependentListBytes) {
            QV_LOG(m_log, LogLevelError, "unable to add printer driver '%s' (%s)", (LPCTSTR)driverName,
                   (LPCTSTR)GetMonMngrErrorText(ERROR_INSUFFICIENT_BUFFER));
            return FALSE;
        }
        for (const CString& path : paths) {
            QV_LOG(m_log, LogLevelInfo, "Adding dependent file '%s'...", (LPCTSTR)path);
            if (!CopyIntoDriverDirectory(directory, path))
                return FALSE;
            // The name is worked out just as CopyIntoDriverDirectory does it, expansion first and
            // file name second, so the list names the very file that was copied.
            const CString name = FileNameOf(ExpandEnvironmentVars(path));
            // The range runs one past the text, so each name brings its closing zero along and the
            // names stay separated.
            dependentList.insert(dependentList.end(), (LPCTSTR)name, (LPCTSTR)name + name.GetLength() + 1);
        }
        QV_LOG(m_log, LogLevelDebug, "Size:%d", (int)dependentList.size());
        if (QvLogPasses(m_log, LogLevelDebug))
            m_log.Dump(LogLevelDebug, "DepFiles", dependentList.data(), (DWORD)dependentList.size());
    }
    // Ends the list with an empty name. With "a.dll" alone the buffer is then 7 bytes. Without
    // names this leaves a single zero, and a second is added so that an empty list is also closed
    // by two.
    dependentList.push_back('\0');
    if (dependentList.size() < 2)
        dependentList.push_back('\0');

    // These strings own the text that info points to below, so they must live until
    // AddPrinterDriverEx has returned. Passing the temporary results straight into info would
    // leave it with dangling pointers.
    const CString driverPath = AfterLastBackslash(files[0]), dataPath = AfterLastBackslash(files[1]),
                  configPath = AfterLastBackslash(files[2]), helpPath = AfterLastBackslash(files[3]);
    // Cleared first, so the one member not set below, pMonitorName, stays NULL and the driver is
    // registered without a language monitor. The casts only satisfy the structure's non-const
    // members.
    DRIVER_INFO_3 info = {};
    info.cVersion = 3;
    info.pName = const_cast<LPSTR>((LPCTSTR)driverName);
    info.pEnvironment = const_cast<LPSTR>((LPCTSTR)environment);
    info.pDriverPath = const_cast<LPSTR>((LPCTSTR)driverPath);
    info.pDataFile = const_cast<LPSTR>((LPCTSTR)dataPath);
    info.pConfigFile = const_cast<LPSTR>((LPCTSTR)configPath);
    info.pHelpFile = const_cast<LPSTR>((LPCTSTR)helpPath);
    info.pDependentFiles = dependentList.data();
    info.pDefaultDataType = const_cast<LPSTR>("RAW");
    QV_LOG(m_log, LogLevelDebug, "DriverPath:%s", (LPCTSTR)driverPath);
    QV_LOG(m_log, LogLevelDebug, "DataPath:%s", (LPCTSTR)dataPath);
    QV_LOG(m_log, LogLevelDebug, "ConfigPath:%s", (LPCTSTR)configPath);
    QV_LOG(m_log, LogLevelDebug, "HelpPath:%s", (LPCTSTR)helpPath);
    QV_LOG(m_log, LogLevelInfo, "Adding printer driver '%s'...", (LPCTSTR)driverName);
    // The level 3 must match the DRIVER_INFO_3 passed with it. With APD_COPY_NEW_FILES the spooler
    // replaces files in use by an installed driver only where the new ones are newer.
    if (!::AddPrinterDriverEx(NULL, 3, (LPBYTE)&info, APD_COPY_NEW_FILES)) {
        QV_LOG(m_log, LogLevelError, "unable to add printer driver '%s' (%s)", (LPCTSTR)driverName,
               (LPCTSTR)LastErrorText());
        return FALSE;
    }
    QV_LOG(m_log, LogLevelInfo, "printer driver '%s' successfully added.", (LPCTSTR)driverName);
    return TRUE;
}

// Needs at least five words: the driver's name, then its driver, data, config and help files. A
// sixth, when present, gives the dependent files in either form AddDriverFiles reads. The pointer
// to it stays valid because args outlives the call.
BOOL CMonitorManager::AddDriver(const TMonMngrArgs& args)
{
    const CString files[4] = {args[1], args[2], args[3], args[4]};
    return AddDriverFiles(args[0], files, args.size() > 5 ? &args[5] : nullptr);
}

// Looks for the name, ignoring case, among the drivers of the current environment. FALSE also
// covers a list that could not be read, so it does not prove that the driver is missing.
BOOL CMonitorManager::IsDriverInstalled(LPCTSTR driverName)
{
    std::vector<BYTE> buffer;
    DWORD count = 0;
    if (!ReadDrivers(1, buffer, count))
        return FALSE;
    QV_LOG(m_log, LogLevelDebug, "Total number of printer drivers : %d", (int)count);
    const DRIVER_INFO_1* drivers = reinterpret_cast<const DRIVER_INFO_1*>(buffer.data());
    for (DWORD i = 0; i < count; ++i)
        if (drivers[i].pName && CString(drivers[i].pName).CompareNoCase(driverName) == 0) {
            QV_LOG(m_log, LogLevelDebug, "Driver name '%s' found.", drivers[i].pName);
            return TRUE;
        }
    return FALSE;
}

// Takes the driver out of the spooler's list for the current environment. DeletePrinterDriver
// leaves the driver's files on disk, which is why the uninstall command file written by
// CopyPrinterDriverFiles deletes files in a separate step.
BOOL CMonitorManager::RemoveDriver(const TMonMngrArgs& args)
{
    QV_LOG(m_log, LogLevelInfo, "removing printer driver '%s'...", (LPCTSTR)args[0]);
    if (!::DeletePrinterDriver(NULL, NULL, args[0])) {
        QV_LOG(m_log, LogLevelError, "unable to remove printer driver '%s' (%s)", (LPCTSTR)args[0],
               (LPCTSTR)LastErrorText());
        return FALSE;
    }
    QV_LOG(m_log, LogLevelInfo, "printer driver '%s' successfully removed.", (LPCTSTR)args[0]);
    return TRUE;
}

BOOL CMonitorManager::ListDrivers(const TMonMngrArgs& args)
{
    const CString filter = args.empty() ? CString() : args[0];
    QV_LOG(m_log, LogLevelInfo, "enumerating printer drivers%s%s...", filter.IsEmpty() ? "" : " with filter string:",
           (LPCTSTR)filter);
    std::vector<BYTE> buffer;
    DWORD count = 0;
    if (!ReadDrivers(3, buffer, count)) {
        QV_LOG(m_log, LogLevelError, "unable to enumerate printer drivers (%s)", (LPCTSTR)LastErrorText());
        return FALSE;
    }
    const DRIVER_INFO_3* drivers = reinterpret_cast<const DRIVER_INFO_3*>(buffer.data());
    // Both sides are turned to upper case, so the filter matches anywhere in the name whatever its
    // case: "laser" finds "Color LaserJet". An empty filter is found at position 0 of every name,
    // so without an argument all drivers are listed.
    CString upperFilter = filter;
    upperFilter.MakeUpper();
    // Holds pointers into buffer, which must not be resized while they are in use. Collecting
    // first lets the total of matching drivers be logged ahead of their details.
    std::vector<const DRIVER_INFO_3*> shown;
    for (DWORD i = 0; i < count; ++i) {
        CString name = drivers[i].pName ? drivers[i].pName : "";
        name.MakeUpper();
        if (name.Find(upperFilter) >= 0)
            shown.push_back(&drivers[i]);
    }
    QV_LOG(m_log, LogLevelInfo, "Total number of printer drivers : %d", (int)shown.size());
    for (const DRIVER_INFO_3* driver : shown) {
        QV_LOG(m_log, LogLevelInfo, "Printer driver name : %s", driver->pName);
        QV_LOG(m_log, LogLevelInfo, "%s", (LPCTSTR)CString('-', 60));
        QV_LOG(m_log, LogLevelInfo, "Version     : %d", (int)driver->cVersion);
        QV_LOG(m_log, LogLevelInfo, "Envrionment : %s", driver->pEnvironment ? driver->pEnvironment : "");
        QV_LOG(m_log, LogLevelInfo, "Driver file : %s", driver->pDriverPath ? driver->pDriverPath : "");
        QV_LOG(m_log, LogLevelInfo, "Data file   : %s", driver->pDataFile ? driver->pDataFile : "");
        QV_LOG(m_log, LogLevelInfo, "Config file : %s",
               driver->pConfigFile && *driver->pConfigFile ? driver->pConfigFile : "[None]");
        QV_LOG(m_log, LogLevelInfo, "Help file   : %s",
               driver->pHelpFile && *driver->pHelpFile ? driver->pHelpFile : "[None]");
        const std::vector<CString> dependents = MultiTextNames(driver->pDependentFiles);
        for (size_t i = 0; i < dependents.size(); ++i)
            QV_LOG(m_log, LogLevelInfo, "  Dependent file[%d]: %s", (int)i + 1, (LPCTSTR)dependents[i]);
    }
    return TRUE;
}

// Needs the driver's name and a destination folder. Each driver record of that name, ignoring
// case, has its four main files copied into the folder and described in Driver.ini. A third word
// "yes" adds the dependent files, their list and the two command files, which turn the folder into
// something AddDriver can install from later.
BOOL CMonitorManager::CopyPrinterDriverFiles(const TMonMngrArgs& args)
{
    const CString &driverName = args[0], &destination = args[1];
    QV_LOG(m_log, LogLevelInfo, "Copying driver's '%s' files to '%s'...", (LPCTSTR)driverName,
           (LPCTSTR)destination);
    const BOOL generate = args.size() > 2 && args[2].CompareNoCase("yes") == 0;
    std::vector<BYTE> buffer;
    DWORD count = 0;
    if (!ReadDrivers(3, buffer, count)) {
        QV_LOG(m_log, LogLevelError, "unable to enumerate printer drivers (%s)", (LPCTSTR)LastErrorText());
        return FALSE;
    }
    const DRIVER_INFO_3* drivers = reinterpret_cast<const DRIVER_INFO_3*>(buffer.data());
    for (DWORD d = 0; d < count; ++d) {
        const DRIVER_INFO_3& driver = drivers[d];
        if (!driver.pName || driverName.CompareNoCase(driver.pName) != 0)
            continue;
        QV_LOG(m_log, LogLevelInfo, "Printer driver name : %s", driver.pName);
        QV_LOG(m_log, LogLevelInfo, "%s", (LPCTSTR)CString('-', 60));
        QV_LOG(m_log, LogLevelInfo, "Version     : %s", DriverVersionName(driver.cVersion));
        QV_LOG(m_log, LogLevelInfo, "Envrionment : %s", driver.pEnvironment ? driver.pEnvironment : "");

        // The order driver, data, config, help is relied on by kFileTitles, by the keys of
        // Driver.ini and by the install command, all of which use the same index.
        const LPCTSTR sources[4] = {driver.pDriverPath, driver.pDataFile, driver.pConfigFile, driver.pHelpFile};
        CString names[4];
        for (int i = 0; i < 4; ++i) {
            const CString source = sources[i] ? sources[i] : "";
            names[i] = FileNameOf(source);
            const CString target = MakeFilePath(destination, names[i]);
            QV_LOG(m_log, LogLevelInfo, kFileTitles[i], (LPCTSTR)source);
            QV_LOG(m_log, LogLevelInfo, "Copying '%s' to '%s'...", (LPCTSTR)source, (LPCTSTR)target);
            if (!CopyWithinPath(target, source)) {
                QV_LOG(m_log, LogLevelError, "Unable to copy file '%s' to '%s' (%s)", (LPCTSTR)source,
                       (LPCTSTR)target, (LPCTSTR)LastErrorText());
                return FALSE;
            }
        }

        QV_LOG(m_log, LogLevelInfo, "Generating Driver.ini file...");
        const CString iniPath = MakeFilePath(destination, "Driver.ini");
        // Only file names are written, without folders, so the entries still hold after the folder
        // has been moved to another place or machine.
        if (!WriteLines(iniPath, {"[PrinterDriver]", "DriverFile=" + names[0], "DataFile=" + names[1],
                                  "ConfigFile=" + names[2], "HelpFile=" + names[3],
                                  "DependentFiles=DriverDepFiles.txt"})) {
            QV_LOG(m_log, LogLevelError, "Unable to create Driver.ini file '%s' (%s)", (LPCTSTR)iniPath,
                   (LPCTSTR)LastErrorText());
            return FALSE;
        }

        if (generate) {
            // The spooler's names go into command lines: each is checked and
            // escaped so it stays one argument and runs nothing.
            CString safeName, safeFiles[4];
            BOOL safe = CommandFileText(driverName, safeName);
            for (int i = 0; i < 4; ++i)
                safe = safe && CommandFileText(names[i], safeFiles[i]);
            // CommandFileText sets no last error, so the message is made from a fixed code. The
            // main files and Driver.ini are already in the folder at this point; only the command
            // files are withheld.
            if (!safe) {
                QV_LOG(m_log, LogLevelError, "Unable to creation file '%s' (%s)",
                       (LPCTSTR)MakeFilePath(destination, "QuorvaneMMDriverInstall.cmd"),
                       (LPCTSTR)GetMonMngrErrorText(ERROR_INVALID_NAME));
                return FALSE;
            }
            // Format turns each "%%" into one "%", so the file holds %INSTALL_DIR% and
            // %DRIVER_DIR% for the interpreter to fill in; both must be set before it is run. The
            // inserted names keep their doubled signs: a driver "Ink 50%" is written as "Ink 50%%"
            // and reaches the program as "Ink 50%". The words follow the order AddDriver expects.
            CString installCommand;
            installCommand.Format("\"%%INSTALL_DIR%%\\QuorvaneMonMngr.exe\" -ad \"%s\" \"%%DRIVER_DIR%%\\%s\" "
                                  "\"%%DRIVER_DIR%%\\%s\" \"%%DRIVER_DIR%%\\%s\" \"%%DRIVER_DIR%%\\%s\"",
                                  (LPCTSTR)safeName, (LPCTSTR)safeFiles[0], (LPCTSTR)safeFiles[1],
                                  (LPCTSTR)safeFiles[2], (LPCTSTR)safeFiles[3]);
            const std::vector<CString> dependents = MultiTextNames(driver.pDependentFiles);
            if (!dependents.empty()) {
                QV_LOG(m_log, LogLevelInfo, "Generating driver's dependent files' file...");
                const CString listPath = MakeFilePath(destination, "DriverDepFiles.txt");
                installCommand += " @\"%%DRIVER_DIR%%\\DriverDepFiles.txt\"";
                std::vector<CString> lines;
                for (size_t i = 0; i < dependents.size(); ++i) {
                    const CString target = MakeFilePath(destination, FileNameOf(dependents[i]));
                    QV_LOG(m_log, LogLevelInfo, "  Dependent file[%d]: %s", (int)i + 1, (LPCTSTR)dependents[i]);
                    QV_LOG(m_log, LogLevelInfo, "Copying '%s' to '%s'...", (LPCTSTR)dependents[i], (LPCTSTR)target);
                    if (!CopyWithinPath(target, dependents[i])) {
                        QV_LOG(m_log, LogLevelError, "Unable to copy file '%s' to '%s' (%s)",
                               (LPCTSTR)dependents[i], (LPCTSTR)target, (LPCTSTR)LastErrorText());
                        return FALSE;
                    }
                    // Only the bare name goes into the list, because AddDriverFiles joins each
                    // line to the folder the list lies in.
                    lines.push_back(FileNameOf(dependents[i]));
                }
                // Written after the loop, when every dependent file has been copied, so the list
                // does not name a file that is absent from the folder.
                if (!WriteLines(listPath, lines)) {
                    QV_LOG(m_log, LogLevelError, "Unable to create driver's dep. file '%s' (%s)",
                           (LPCTSTR)listPath, (LPCTSTR)LastErrorText());
                    return FALSE;
                }
            }

            const CString installPath = MakeFilePath(destination, "QuorvaneMMDriverInstall.cmd");
            QV_LOG(m_log, LogLevelInfo, "Generating command files %s...", (LPCTSTR)installPath);
            if (!WriteLines(installPath, {"@echo off", "echo Installing driver \"" + safeName + "\"...",
                                          "echo Executing '" + installCommand + "'...", installCommand})) {
                QV_LOG(m_log, LogLevelError, "Unable to creation file '%s' (%s)", (LPCTSTR)installPath,
                       (LPCTSTR)LastErrorText());
            }
            const CString uninstallPath = MakeFilePath(destination, "QuorvaneMMDriverUninstall.cmd");
            QV_LOG(m_log, LogLevelInfo, "Generating command files %s...", (LPCTSTR)uninstallPath);
            // The driver is unregistered first, since its files can be held while it is installed.
            // ":DoDelFile" works as a subroutine for one file name, and "goto :final" keeps the
            // run from falling into it at the end. These texts do not pass through Format, so
            // "%%i" stays doubled, as a loop variable in a command file must be. The list is
            // opened by its bare name, so the file has to be started from its own folder.
            if (!WriteLines(uninstallPath,
                            {"@echo off", "echo Uninstalling driver \"" + safeName + "\"...",
                             "\"%INSTALL_DIR%\\QuorvaneMonMngr.exe\" -rd \"" + safeName + "\"", "",
                             "Echo Deleting driver dependent files...",
                             "for /F %%i in (DriverDepFiles.txt) do call :DoDelFile %%i", "",
                             "Echo Deleting driver data file...", "call :DoDelFile " + CommandArgument(safeFiles[1]),
                             "", "goto :final", "", ":DoDelFile", "echo Deleting file %1...",
                             "rem dir /s \"%systemroot%\\system32\\spool\\DRIVERS\\%1\"",
                             "del /s \"%systemroot%\\system32\\spool\\DRIVERS\\%1\"", "goto :eof", "", ":final"})) {
                QV_LOG(m_log, LogLevelError, "Unable to creation file '%s' (%s)", (LPCTSTR)uninstallPath,
                       (LPCTSTR)LastErrorText());
            }
        }
        QV_LOG(m_log, LogLevelInfo, "%s", "");
    }
    return TRUE;
}

BOOL CMonitorManager::ListPrintProcessors(const TMonMngrArgs&)
{
    QV_LOG(m_log, LogLevelInfo, "enumerating print processors...");
    std::vector<BYTE> buffer;
    DWORD count = 0;
    if (ReadSpoolerEnumeration(buffer, count, [](LPBYTE data, DWORD size, LPDWORD needed, LPDWORD returned) {
            return ::EnumPrintProcessors(NULL, NULL, 1, data, size, needed, returned);
        }) != SpoolerReadStep::None) {
        QV_LOG(m_log, LogLevelError, "unable to enumerate print processors (%s)", (LPCTSTR)LastErrorText());
        return FALSE;
    }
    QV_LOG(m_log, LogLevelInfo, "Total number of print processors: %d", (int)count);
    // The record type must match the level 1 asked for above, and the names point into buffer.
    const PRINTPROCESSOR_INFO_1* processors = reinterpret_cast<const PRINTPROCESSOR_INFO_1*>(buffer.data());
    for (DWORD i = 0; i < count; ++i)
        QV_LOG(m_log, LogLevelInfo, "Print processor name : %s", processors[i].pName);
    return TRUE;
}

// Needs the print processor's name as its first word, for example "WinPrint". The data types
// listed are the ones that processor accepts for a job, such as "RAW".
BOOL CMonitorManager::ListPrintProcessorDatatypes(const TMonMngrArgs& args)
{
    const CString& processor = args[0];
    QV_LOG(m_log, LogLevelInfo, "enumerating print processor data types for print processor '%s'...",
           (LPCTSTR)processor);
    std::vector<BYTE> buffer;
    DWORD count = 0;
    if (ReadSpoolerEnumeration(buffer, count, [&](LPBYTE data, DWORD size, LPDWORD needed, LPDWORD returned) {
            return ::EnumPrintProcessorDatatypes(NULL, processor, 1, data, size, needed, returned);
        }) != SpoolerReadStep::None) {
        QV_LOG(m_log, LogLevelError, "unable to enumerate print processor data types (%s)", (LPCTSTR)LastErrorText());
        return FALSE;
    }
    QV_LOG(m_log, LogLevelInfo, "Total number of print processor data types: %d", (int)count);
    const DATATYPES_INFO_1* types = reinterpret_cast<const DATATYPES_INFO_1*>(buffer.data());
    for (DWORD i = 0; i < count; ++i)
        QV_LOG(m_log, LogLevelInfo, "Print processor data type name : %s", types[i].pName);
    return TRUE;
}

BOOL CMonitorManager::ShowDefaultPrinter(const TMonMngrArgs&)
{
    QV_LOG(m_log, LogLevelInfo, "getting default printer...");
    char name[512] = {};
    // GetDefaultPrinter counts in characters, and sizeof gives that number only because name is an
    // array of one-byte characters. The call also fails when no default printer is set, so that
    // case ends in the error message too.
    DWORD size = sizeof(name);
    if (!::GetDefaultPrinter(name, &size)) {
        QV_LOG(m_log, LogLevelError, "unable to get default printer (%s)", (LPCTSTR)LastErrorText());
        return FALSE;
    }
    QV_LOG(m_log, LogLevelInfo, "default printer is '%s'", name);
    return TRUE;
}

// The default printer belongs to the user running the command, so other accounts on the machine
// keep their own.
BOOL CMonitorManager::ChangeDefaultPrinter(const TMonMngrArgs& args)
{
    QV_LOG(m_log, LogLevelInfo, "setting default printer to '%s'...", (LPCTSTR)args[0]);
    if (!::SetDefaultPrinter(args[0])) {
        QV_LOG(m_log, LogLevelError, "unable to set default printer (%s)", (LPCTSTR)LastErrorText());
        return FALSE;
    }
    QV_LOG(m_log, LogLevelInfo, "default printer set to '%s'", (LPCTSTR)args[0]);
    return TRUE;
}

BOOL CMonitorManager::ShowPrinterDriverDirectory(const TMonMngrArgs&)
{
    QV_LOG(m_log, LogLevelInfo, "getting printer driver directory...");
    CString directory;
    // The text is read through ReadSpoolerText rather than into a fixed buffer as in
    // AddDriverFiles. The NULL arguments ask for the local machine and its current environment.
    const SpoolerReadStep step = ReadSpoolerText(directory, [](LPBYTE data, DWORD size, LPDWORD needed) {
        return ::GetPrinterDriverDirectory(NULL, NULL, 1, data, size, needed);
    });
    if (step != SpoolerReadStep::None) {
        // The wording depends on the step that failed, so a log line tells a failure at the Size
        // step from a later one. The two texts have to stay different for that to work.
        QV_LOG(m_log, LogLevelError,
               step == SpoolerReadStep::Size ? "unable to get printer driver directory (%s)"
                                             : "unable to to get printer driver directory (%s)",
               (LPCTSTR)LastErrorText());
        return FALSE;
    }
    QV_LOG(m_log, LogLevelInfo, "Printer driver directory: %s", (LPCTSTR)directory);
    return TRUE;
}

BOOL CMonitorManager::ShowPrintProcessorDirectory(const TMonMngrArgs&)
{
    QV_LOG(m_log, LogLevelInfo, "getting print processor directory...");
    CString directory;
    // Works as in ShowPrinterDriverDirectory, down to the separate wording for the Size step, but
    // asks for the folder that holds the print processors.
    const SpoolerReadStep step = ReadSpoolerText(directory, [](LPBYTE data, DWORD size, LPDWORD needed) {
        return ::GetPrintProcessorDirectory(NULL, NULL, 1, data, size, needed);
    });
    if (step != SpoolerReadStep::None) {
        QV_LOG(m_log, LogLevelError,
               step == SpoolerReadStep::Size ? "unable to get print processor directory (%s)"
                                             : "unable to to get print processor directory (%s)",
               (LPCTSTR)LastErrorText());
        return FALSE;
    }
    QV_LOG(m_log, LogLevelInfo, "Print processor directory: %s", (LPCTSTR)directory);
    return TRUE;
}
