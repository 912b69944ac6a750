// The commands that ask a print service or a print daemon one question: its
// version, the user name it runs for (read and set) and the announcement a
// print daemon sends of its identifier.
#include "SvcConnection.h"
#include "SvcRequestCommand.h"
#include "UtilCommands.h"
#include "logging/LogIf.h"
#include "network/SockAddressList.h"
#include "platform/winsock/WinSock.h"

namespace {

const TSvcParameter kUserName = {"UserName", "UserName"};
const TSvcParameter kIdentifier = {"ZOdozeVIdentifier", "ZOdozeV Identifier"};
// A daemon announces the port it is reached on at its site, the protocol's own.
LPCTSTR kAnnouncedPort = "4558";

// This computer's IPv4 address as the print daemon announces its own: the
// last address of the local host name.
CString GetAnnouncedAddress()
{
    CSockAddressList addresses;
    addresses.Resolve(GetLocalHostName());
    return FormatSockAddress(addresses.GetAt(AF_INET, addresses.GetCount()));
}

} // namespace

int SvcGetVersion(int count, LPCTSTR* arguments, const CCommand& command)
{
    static const TSvcRequestCommand shape = {
        .startFormat = "Getting version on '%s'...",
        .numberedConnection = TRUE,
        .request =
            [](TSvcCall& call) {
                CString version;
                if (!DescribeServiceVersion(call.client, version))
                    return FALSE;
                QV_LOG(UtilLog(), LogLevelInfo, "%s", (LPCTSTR)version);
                return TRUE;
            },
        .failureFormat = "error while getting version on %s:%s (%s)",
        .failureNamesServer = TRUE,
    };
    return RunSvcRequestCommand(count, arguments, command, shape);
}

// A refused or unanswered request fails the command: a script that sets the
// service's user must learn that it did not happen.
int SvcGetUserName(int count, LPCTSTR* arguments, const CCommand& command)
{
    static const TSvcRequestCommand shape = {
        .startFormat = "Getting user name on '%s'...",
        .numberedConnection = TRUE,
        .request =
            [](TSvcCall& call) {
                CString userName;
                if (!call.client.GetUserName(userName))
                    return FALSE;
                QV_LOG(UtilLog(), LogLevelInfo, "UserName:'%s'", (LPCTSTR)userName);
                return TRUE;
            },
        .failureFormat = "error while getting username (%s)",
        .successText = "Command successfully executed.",
    };
    return RunSvcRequestCommand(count, arguments, command, shape);
}

int SvcSetUsername(int count, LPCTSTR* arguments, const CCommand& command)
{
    static const TSvcRequestCommand shape = {
        .parameters = {kUserName},
        .startFormat = "Setting user name '%s' on '%s'...",
        .numberedConnection = TRUE,
        .request =
            [](TSvcCall& call) {
                const CString userName = call.Parameter(kUserName.name);
                if (!call.client.SetUserName(userName))
                    return FALSE;
                QV_LOG(UtilLog(), LogLevelInfo, "UserName '%s' set for Service", (LPCTSTR)userName);
                return TRUE;
            },
        .failureFormat = "error while setting username (%s)",
        .successText = "Command successfully executed.",
    };
    return RunSvcRequestCommand(count, arguments, command, shape);
}

int SvcZOdozeVIdent(int count, LPCTSTR* arguments, const CCommand& command)
{
    static const TSvcRequestCommand shape = {
        .parameters = {kIdentifier},
        .startFormat = "Registering network parameters for ZOdozeV identifier '%s' on '%s'...",
        .request =
            [](TSvcCall& call) {
                const CString identifier = call.Parameter(kIdentifier.name);
                CString attachedPorts;
                if (!call.client.ZOdozeVIdent(identifier, GetAnnouncedAddress(), kAnnouncedPort, attachedPorts))
                    return FALSE;
                QV_LOG(UtilLog(), LogLevelInfo, "ZOdozeV identifier '%s' successfully registered. Attached ports:%s", (LPCTSTR)identifier, (LPCTSTR)attachedPorts);
                return TRUE;
            },
        .failureFormat = "error while registering ZOdozeV identifier '%s' on %s:%s (%s)",
        .failureSubject = kIdentifier.name,
        .failureNamesServer = TRUE,
    };
    return RunSvcRequestCommand(count, arguments, command, shape);
}
