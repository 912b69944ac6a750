/*
 * Turns the rows of UtilCommands.def into the table of commands, prints that table as usage text,
 * and runs the handler whose name matches the first argument. The rows are compiled into a
 * constant array and copied once into the CArray that both the usage text and the dispatch read. A
 * row without a name is a group title: the list prints it as a heading and the dispatch passes
 * over it. ExecuteCommand is the entry point; it gives the handler only the arguments after the
 * command's name and returns the handler's result as the exit code.
 */
#include "CommandTable.h"

#include "UtilCommands.h"
#include "foundation/PathUtil.h"
#include "logging/LogIf.h"

const TCHAR UtilCoreVersion[] = "4.7.0220";

namespace {

const TCHAR kUtilVersion[] = "0.8";
const TCHAR kLoggingLibraryVersion[] = "0.4 Aug 11 2020-13:46:41";
// A group title is underlined with as many dashes, up to this many.
const int kUnderlineLimit = 48;

// Both macros fill CCommand in its field order: name, syntax, help, handler. A title goes into
// help with a NULL name, which marks the row as a group. The comma at the end is part of the
// macro, so rows in the .def file need no separator. Both have to be defined before the include.
#define UTIL_GROUP(title) {NULL, NULL, title, NULL},
#define UTIL_COMMAND(name, handler, syntax, help) {name, syntax, help, handler},
const CCommand kCommands[] = {
#include "UtilCommands.def"
};
#undef UTIL_COMMAND
#undef UTIL_GROUP

void LogUsage(BOOL withHidden)
{
    CString line;
    line.Format("%s <Command> [Options] <arguments> [Options]\n   %s <Command> for help on a command", GetProgramName(),
                GetProgramName());
    QV_LOG(UtilLog(), LogLevelInfo, "Usage: %s\n%s", (LPCTSTR)line, (LPCTSTR)BuildCommandList(withHidden));
}

} // namespace

// Filled only while empty, so later calls return the same array and the references callers hold
// stay valid. The order of the .def file is kept, and with it the grouping.
const CArray<CCommand>& GetCommandTable()
{
    static CArray<CCommand> table;
    if (table.GetSize() == 0) {
        for (const CCommand& command : kCommands)
            table.Add(command);
    }
    return table;
}

CString BuildCommandList(const CArray<CCommand>& table, BOOL withHidden)
{
    CString list = "Where Commands are:\n";
    for (INT_PTR i = 0; i < table.GetSize(); ++i) {
        const CCommand& entry = table[i];
        const CString help = entry.help ? entry.help : "";
        // A title is listed even when each command under it is hidden and left out. A title of 6
        // characters gets 6 dashes, one of 60 gets 48.
        if (entry.name == NULL) {
            const int dashes = help.GetLength() < kUnderlineLimit ? help.GetLength() : kUnderlineLimit;
            list += "     " + help + "\n     " + CString('-', dashes) + "\n";
            continue;
        }
        // A command is hidden when its help is empty or starts with "#". Mid(1) removes that mark
        // before printing and gives an empty text for empty help. The temporary it returns lives
        // until Format has finished.
        const BOOL hidden = help.IsEmpty() || help[0] == '#';
        if (hidden && !withHidden)
            continue;
        CString line;
        line.Format("           %-20s : %s%s\n", entry.name, hidden ? (LPCTSTR)help.Mid(1) : (LPCTSTR)help,
                    hidden ? " [#]" : "");
        list += line;
    }
    return list;
}

CString BuildCommandList(BOOL withHidden)
{
    return BuildCommandList(GetCommandTable(), withHidden);
}

int ExecuteCommand(int count, LPCTSTR* arguments)
{
    const CArray<CCommand>& table = GetCommandTable();
    QV_LOG(UtilLog(), LogLevelInfo, "%s version %s [core %s]%s\n", GetProgramName(), kUtilVersion, UtilCoreVersion, "");
    QV_LOG(UtilLog(), LogLevelDebug, "QorLogLib version: %s", kLoggingLibraryVersion);
    if (count < 2) {
        // Usage gives exit code 1 even when asked for, so 0 is left to a command that ran.
        LogUsage(FALSE);
        return 1;
    }
    const CString name = arguments[1];
    if (name.CompareNoCase("-?") == 0 || name.CompareNoCase("-h") == 0) {
        LogUsage(FALSE);
        return 1;
    }
    if (name.CompareNoCase("-??") == 0 || name.CompareNoCase("-hh") == 0) {
        LogUsage(TRUE);
        return 1;
    }
    for (INT_PTR i = 0; i < table.GetSize(); ++i) {
        const CCommand& command = table[i];
        // The NULL test has to come first, as group rows have no name to compare. Case is ignored,
        // and the first matching row wins.
        if (command.name == NULL || name.CompareNoCase(command.name) != 0)
            continue;
        QV_LOG(UtilLog(), LogLevelDebug, "Executing '%s'...", command.name);
        // Skips the program's and the command's names: with three arguments on the whole line, the
        // handler gets a count of 1 and the third as its arguments[0].
        const int result = command.handler(count - 2, arguments + 2, command);
        if (result != 0)
            QV_LOG(UtilLog(), LogLevelError, "Error while executing command '%s'.", command.name);
        else
            QV_LOG(UtilLog(), LogLevelInfo, "Command '%s' successfully executed.", command.name);
        return result;
    }
    QV_LOG(UtilLog(), LogLevelError, "Unknown command '%s'", (LPCTSTR)name);
    return 1;
}
