#include "ODBCDataSources.h"

#include <string>

#include "ODBCUtils.h"
#include "logging/LogIf.h"
#include "platform/win32/Environment.h"
#include "platform/win32/File.h"
#include "platform/win32/LastError.h"
#include "platform/win32/Machine.h"
#include "platform/win32/Process.h"

namespace ODBC {

namespace {

const char kIniVariable[] = "ODBCINI";

// The file ODBCINI names now (the driver manager reads a host path); empty
// when it names none.
std::string NamedIniFile(bool& named)
{
    char value[4096];
    const DWORD length = GetEnvironmentVariable(kIniVariable, value, sizeof value);
    named = length != 0 || GetLastError() != ERROR_ENVVAR_NOT_FOUND;
    return length != 0 && length < sizeof value ? std::string(value) : std::string();
}

// Written aside and moved in place, so a process starting at the same moment
// reads the whole file or none, and the first one's file stays.
void WriteArchiveDataSource(const std::string& machine, const std::string& ini)
{
    // StepAPI: the driver steps through a result as it is fetched rather than
    // loading all of its rows at execution.
    const std::string text = "[QuorvaneArchive]\nDescription=Quorvane archive database\nDriver=SQLite3\nDatabase="
        + machine + "/QuorvaneArchive.sqlite3\nTimeout=5000\nStepAPI=1\n";
    const std::string target = QvWindowsPath(ini);
    const std::string aside = target + "." + std::to_string(GetCurrentProcessId());
    HANDLE file = CreateFile(aside.c_str(), GENERIC_WRITE, 0, NULL, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, NULL);
    if (file == INVALID_HANDLE_VALUE) {
        UtilsLog().Warn("Unable to write the machine's data sources %s (%u)", ini.c_str(), GetLastError());
        return;
    }
    DWORD written = 0;
    const BOOL wrote = WriteFile(file, text.data(), (DWORD)text.size(), &written, NULL) && written == text.size();
    const BOOL closed = CloseHandle(file);
    if (!wrote || !closed || !MoveFileEx(aside.c_str(), target.c_str(), 0)) {
        if (GetLastError() != ERROR_ALREADY_EXISTS)
            UtilsLog().Warn("Unable to write the machine's data sources %s (%u)", ini.c_str(), GetLastError());
        DeleteFile(aside.c_str());
        return;
    }
    QV_LOG(UtilsLog(), LogLevelTrace, "Machine's data sources written to %s", ini.c_str());
}

} // namespace

void PrepareMachineDataSources()
{
    const std::string machine = QvMachineDir();
    const std::string ini = machine + "/odbc.ini";
    bool named = false;
    const std::string current = NamedIniFile(named);
    if (!named)
        SetEnvironmentVariable(kIniVariable, ini.c_str());
    else if (current != ini)
        return;
    if (GetFileAttributes(QvWindowsPath(ini).c_str()) != INVALID_FILE_ATTRIBUTES)
        return;
    WriteArchiveDataSource(machine, ini);
}

} // namespace ODBC
