/*
 * Runs a whole print service command from a TSvcRequestCommand description, so that a command
 * supplies only its texts and its request. Arguments are parsed first, then the start line or
 * start hook runs, then the connection is made, and the request gets the connected client. A
 * TSvcCall carries the parser, server argument, host, port and client through these steps.
 * LogStart runs before the connection and so can use only the typed argument, while LogFailure can
 * also use the host and port.
 */
#include "SvcRequestCommand.h"

#include "SvcConnection.h"
#include "logging/LogIf.h"
#include "logging/LogLevel.h"
#include "platform/win32/Time.h"

const TSvcParameter kSvcHostParameter = {"Host[:port]", "Host name and optional port"};
const TSvcParameter kSvcLocalFileParameter = {"LocalFileName", "Local file name"};

namespace {

// The connection numbers the utility gives its clients, counted from 1.
DWORD NextConnectionNumber()
{
    static DWORD next = 1;
    return next++;
}

// The formats take up to four texts; those they do not use are ignored.
void LogTexts(int level, LPCTSTR format, std::vector<CString> texts)
{
    // Padding with empty strings makes the four indexes below valid for shorter lists; a fifth
    // text would be dropped.
    texts.resize(4);
    UtilLog().LogFormat(level, format, (LPCTSTR)texts[0], (LPCTSTR)texts[1], (LPCTSTR)texts[2], (LPCTSTR)texts[3]);
}

void LogStart(const TSvcRequestCommand& shape, const TSvcCall& call)
{
    std::vector<CString> texts;
    for (const TSvcParameter& parameter : shape.parameters)
        texts.push_back(call.Parameter(parameter.name));
    // The server's argument goes last, so SvcSetUsername's "'%s' on '%s'" gets the user name, then
    // the server.
    texts.push_back(call.argument);
    LogTexts(LogLevelInfo, shape.startFormat, texts);
}

void LogFailure(const TSvcRequestCommand& shape, const TSvcCall& call)
{
    std::vector<CString> texts;
    if (shape.failureSubject)
        texts.push_back(call.Parameter(shape.failureSubject));
    if (shape.failureNamesServer) {
        texts.push_back(call.host);
        texts.push_back(call.port);
    }
    texts.push_back(call.client.GetLastErrorText());
    LogTexts(LogLevelError, shape.failureFormat, texts);
}

} // namespace

int RunSvcRequestCommand(int count, LPCTSTR* arguments, const CCommand& command, const TSvcRequestCommand& shape)
{
    CCommandLineParser parser;
    parser.AddParameter(shape.server.name, shape.server.description);
    for (const TSvcParameter& parameter : shape.parameters)
        parser.AddParameter(parameter.name, parameter.description);
    if (shape.declareOptions)
        shape.declareOptions(parser);
    AddVerboseOption(parser);
    int result = 0;
    if (!BeginCommand(parser, count, arguments, command, result))
        return result;

    TSvcCall call(parser, parser.GetParameterValue(shape.server.name));
    if (shape.start) {
        if (!shape.start(call))
            return 1;
    } else {
        LogStart(shape, call);
    }
    if (shape.numberedConnection)
        call.client.SetConnectionNumber(NextConnectionNumber());
    call.startTick = GetTickCount();
    if (!ConnectSvcClient(call.client, call.argument, call.host, call.port))
        return 1;
    // Only a failed request gets the shape's failure line; a failed start or connection has
    // returned 1 before this.
    if (!shape.request(call)) {
        LogFailure(shape, call);
        return 1;
    }
    if (shape.successText)
        QV_LOG(UtilLog(), LogLevelInfo, "%s", shape.successText);
    call.client.Close();
    return 0;
}
