/*
 * Maps command and remote exit codes to names, and exit names back to codes, by linear search of
 * two constant tables. Each command row holds a client and a daemon name, and one shared search
 * picks the side through a pointer to member. A miss gives a fixed fallback.
 */
#include "PrintFrame.h"

#include <strings.h>

namespace {

struct KindName {
    int command;
    LPCTSTR name;
};

struct CommandNames {
    int command;
    LPCTSTR clientName;
    LPCTSTR daemonName;
};

// Expands the same list as the PrintSvcCommand enum, so a command added there gets its row here.
const CommandNames kCommandNames[] = {
#define PRINT_SVC_COMMAND(name, code, clientName, daemonName) {name, clientName, daemonName},
#include "printconfig/PrintSvcCommands.def"
#undef PRINT_SVC_COMMAND
};

LPCTSTR NameOnSide(int command, LPCTSTR CommandNames::*side)
{
    for (const CommandNames& entry : kCommandNames) {
        // A row with a null name on this side ends the search with the fallback text.
        if (entry.command == command)
            return entry.*side ? entry.*side : "Unknown command";
    }
    return "Unknown command";
}

const KindName kExitKinds[] = {
    {PrintSvcExitUnknown, "Unknown"},
    {PrintSvcExitExit, "Exit"},
    {PrintSvcExitRestart, "Restart"},
};

} // namespace

LPCTSTR GetPrintSvcCommandName(int command)
{
    return NameOnSide(command, &CommandNames::clientName);
}

LPCTSTR GetPrintDaemonCommandName(int command)
{
    return NameOnSide(command, &CommandNames::daemonName);
}

LPCTSTR GetRemoteExitKindName(int kind)
{
    for (const KindName& entry : kExitKinds) {
        if (entry.command == kind)
            return entry.name;
    }
    return "Unknown";
}

int GetRemoteExitKindCode(LPCTSTR name)
{
    for (const KindName& entry : kExitKinds) {
        // A null name matches no row and gives PrintSvcExitUnknown.
        if (name && strcasecmp(entry.name, name) == 0)
            return entry.command;
    }
    return PrintSvcExitUnknown;
}

CString GetRemoteExitKindNames()
{
    CString names;
    names.Format("%s|%s", GetRemoteExitKindName(PrintSvcExitExit), GetRemoteExitKindName(PrintSvcExitRestart));
    return names;
}
