#pragma once
// The frame of the commands that send one composite request to a print
// service or a print daemon: the parser with the server's argument first,
// the start line, one connection, the request, and the failure or success
// lines. Each difference between the commands is a field of the frame.
#include <functional>
#include <vector>

#include "UtilCommon.h"
#include "printconfig/PrintSvcClient.h"

// A positional parameter as the usage shows it.
struct TSvcParameter {
    LPCTSTR name;
    LPCTSTR description;
};
// The server that most commands name first, and the local file that many send.
extern const TSvcParameter kSvcHostParameter;
extern const TSvcParameter kSvcLocalFileParameter;

// What the start line and the request work with.
struct TSvcCall {
    TSvcCall(const CCommandLineParser& commandLine, const CString& serverArgument)
        : parser(commandLine), argument(serverArgument)
    {
    }

    const CCommandLineParser& parser;
    CString argument;  // the server's argument as typed
    CString host;      // and its parts, once the connection split them
    CString port;
    CPrintSvcClient client;
    // Read before the connection, so that a transfer report counts it.
    DWORD startTick = 0;

    CString Parameter(LPCTSTR name) const { return parser.GetParameterValue(name); }
};

struct TSvcRequestCommand {
    TSvcParameter server = kSvcHostParameter;
    // The command's parameters after the server's.
    std::vector<TSvcParameter> parameters = {};
    // Options declared between the parameters and verbose.
    std::function<void(CCommandLineParser& parser)> declareOptions = {};
    // The start line, filled with the parameters after the server's and then
    // the server's argument; or, for any other start, the hook, which ends
    // the command with 1 when it answers FALSE (having said why).
    LPCTSTR startFormat = NULL;
    std::function<BOOL(const TSvcCall& call)> start = {};
    // The connection carries the run's next connection number, counted from
    // 1; otherwise the client's default.
    BOOL numberedConnection = FALSE;
    // The request on the connected client; it logs what it got when it
    // succeeds.
    std::function<BOOL(TSvcCall& call)> request = {};
    // The failure line: the value of failureSubject when the command names
    // one, then host and port when failureNamesServer, then the client's
    // last-error text.
    LPCTSTR failureFormat = NULL;
    LPCTSTR failureSubject = NULL;
    BOOL failureNamesServer = FALSE;
    // Logged after the request's own lines, when set.
    LPCTSTR successText = NULL;
};

// The whole command: 0 for success, 1 for failure, or the frame's result
// for a help switch or refused arguments.
int RunSvcRequestCommand(int count, LPCTSTR* arguments, const CCommand& command, const TSvcRequestCommand& shape);
