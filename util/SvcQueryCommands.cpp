// The commands that ask a print service or a print daemon one question: its
// version, the user name it runs for (read and set) and the announcement a
// print daemon sends of its identifier.
#include "SvcConnection.h"
#include "UtilCommands.h"
#include "logging/LogIf.h"
#include "network/SockAddressList.h"
#include "platform/winsock/WinSock.h"
#include "printconfig/PrintSvcClient.h"

namespace {

LPCTSTR kHostParameter = "Host[:port]";
LPCTSTR kHostDescription = "Host name and optional port";
// A daemon announces the port it is reached on at its site, the protocol's own.
LPCTSTR kAnnouncedPort = "4558";

// The connection numbers the utility gives its clients, counted from 1.
DWORD NextConnectionNumber()
{
    static DWORD next = 1;
    return next++;
}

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
    CCommandLineParser parser;
    parser.AddParameter(kHostParameter, kHostDescription);
    AddVerboseOption(parser);
    int result = 0;
    if (!BeginCommand(parser, count, arguments, command, result))
        return result;
    const CString argument = parser.GetParameterValue(kHostParameter);
    QV_LOG(UtilLog(), LogLevelInfo, "Getting version on '%s'...", (LPCTSTR)argument);
    CPrintSvcClient client;
    client.SetConnectionNumber(NextConnectionNumber());
    CString host, port;
    if (!ConnectSvcClient(client, argument, host, port))
        return 1;
    CString version;
    if (!DescribeServiceVersion(client, host, port, version))
        return 1;
    QV_LOG(UtilLog(), LogLevelInfo, "%s", (LPCTSTR)version);
    client.Close();
    return 0;
}

// A refused or unanswered request fails the command: a script that sets the
// service's user must learn that it did not happen.
int SvcGetUserName(int count, LPCTSTR* arguments, const CCommand& command)
{
    CCommandLineParser parser;
    parser.AddParameter(kHostParameter, kHostDescription);
    AddVerboseOption(parser);
    int result = 0;
    if (!BeginCommand(parser, count, arguments, command, result))
        return result;
    const CString argument = parser.GetParameterValue(kHostParameter);
    QV_LOG(UtilLog(), LogLevelInfo, "Getting user name on '%s'...", (LPCTSTR)argument);
    CPrintSvcClient client;
    client.SetConnectionNumber(NextConnectionNumber());
    CString host, port;
    if (!ConnectSvcClient(client, argument, host, port))
        return 1;
    CString userName;
    if (!client.GetUserName(userName)) {
        QV_LOG(UtilLog(), LogLevelError, "error while getting username (%s)", (LPCTSTR)client.GetLastErrorText());
        return 1;
    }
    QV_LOG(UtilLog(), LogLevelInfo, "UserName:'%s'", (LPCTSTR)userName);
    UtilLog().Info("Command successfully executed.");
    return 0;
}

int SvcSetUsername(int count, LPCTSTR* arguments, const CCommand& command)
{
    CCommandLineParser parser;
    parser.AddParameter(kHostParameter, kHostDescription);
    parser.AddParameter("UserName", "UserName");
    AddVerboseOption(parser);
    int result = 0;
    if (!BeginCommand(parser, count, arguments, command, result))
        return result;
    const CString argument = parser.GetParameterValue(kHostParameter);
    const CString userName = parser.GetParameterValue("UserName");
    QV_LOG(UtilLog(), LogLevelInfo, "Setting user name '%s' on '%s'...", (LPCTSTR)userName, (LPCTSTR)argument);
    CPrintSvcClient client;
    client.SetConnectionNumber(NextConnectionNumber());
    CString host, port;
    if (!ConnectSvcClient(client, argument, host, port))
        return 1;
    if (!client.SetUserName(userName)) {
        QV_LOG(UtilLog(), LogLevelError, "error while setting username (%s)", (LPCTSTR)client.GetLastErrorText());
        return 1;
    }
    QV_LOG(UtilLog(), LogLevelInfo, "UserName '%s' set for Service", (LPCTSTR)userName);
    UtilLog().Info("Command successfully executed.");
    return 0;
}

int SvcZOdozeVIdent(int count, LPCTSTR* arguments, const CCommand& command)
{
    CCommandLineParser parser;
    parser.AddParameter(kHostParameter, kHostDescription);
    parser.AddParameter("ZOdozeVIdentifier", "ZOdozeV Identifier");
    AddVerboseOption(parser);
    int result = 0;
    if (!BeginCommand(parser, count, arguments, command, result))
        return result;
    const CString argument = parser.GetParameterValue(kHostParameter);
    const CString identifier = parser.GetParameterValue("ZOdozeVIdentifier");
    QV_LOG(UtilLog(), LogLevelInfo, "Registering network parameters for ZOdozeV identifier '%s' on '%s'...",
           (LPCTSTR)identifier, (LPCTSTR)argument);
    CPrintSvcClient client;
    CString host, port;
    if (!ConnectSvcClient(client, argument, host, port))
        return 1;
    CString attachedPorts;
    if (!client.ZOdozeVIdent(identifier, GetAnnouncedAddress(), kAnnouncedPort, attachedPorts)) {
        QV_LOG(UtilLog(), LogLevelError, "error while registering ZOdozeV identifier '%s' on %s:%s (%s)",
               (LPCTSTR)identifier, (LPCTSTR)host, (LPCTSTR)port, (LPCTSTR)client.GetLastErrorText());
        return 1;
    }
    QV_LOG(UtilLog(), LogLevelInfo, "ZOdozeV identifier '%s' successfully registered. Attached ports:%s",
           (LPCTSTR)identifier, (LPCTSTR)attachedPorts);
    client.Close();
    return 0;
}
